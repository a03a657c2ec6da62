// Menu logic through a scripted controller: key repeat, the manager's requests, fades and
// invitations, its guards, lists, popups, the font pools, the text modifiers, the background and
// the cursor.
#include "Scripted_Controller.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Engine/Level.h"
#include "Flash/Flash_Overlay.h"
#include "Menu/Menu_Background.h"
#include "Game/Overlay/Menu_Font_Cache.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Menu_Screen.h"
#include "Menu/Popup_Screen.h"
#include "Menu/Selection_Cursor.h"
#include "Game/Overlay/Text_Color.h"
#include "Network/Session/Online_Matching.h"
#include "System/Input/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

// One logic step in seconds. The loops below count time in steps, so 60 of them make a second and
// 600 make ten.
constexpr float Step = 1.0f / 60.0f;

// Record_Sound is a plain function with no object to write to, so the names go into a global;
// SetUp empties it so that one test's sounds don't reach the next.
std::vector<std::string> g_sounds;
void Record_Sound(const char* name) { g_sounds.push_back(name); }

// The background's movie: records each call as "path(arguments)" and whether it is shown.
class Recording_Movie final : public Flash_Overlay {
public:
    // Walks the format by hand and appends one value per conversion, so a format with two %d and
    // the arguments 2 and 0 is kept as path(2,0), whatever literal text the format holds between
    // them.
    void Invoke_Args(const char* path, const char* format, va_list args) override
    {
        std::string call = std::string(path) + "(";
        for (const char* f = format; *f; ++f) {
            // Literal characters are skipped. A percent sign at the very end is skipped too, which
            // keeps the step to the next character below from landing on the terminator.
            if (*f != '%' || !f[1])
                continue;
            char number[32] = "";
            // Variadic arguments must be read in the type they were promoted to, so a float is
            // fetched as a double. Formats may use bare %d and %f only: another letter takes no
            // argument from the list, and the values after it would shift.
            if (*++f == 'd')
                std::snprintf(number, sizeof(number), "%d", va_arg(args, int));
            else if (*f == 'f')
                std::snprintf(number, sizeof(number), "%g", va_arg(args, double));
            // A call that still ends in its opening bracket has no argument yet, so the first
            // value gets no comma before it.
            call += std::string(call.back() == '(' ? "" : ",") + number;
        }
        calls.push_back(call + ")");
    }
    // Keeps the last state only; tests read it after a step and can't tell from it how often it
    // was set.
    void Set_Visible(bool shown) override { visible = shown; }
    // The calls since the last look.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        // The swap leaves the record empty, so each expectation covers just the calls made since
        // the one before it.
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> calls;
    bool visible = false;
};

// A screen with a fixed list; it asks for what the test hands it on its next logic step.
class Test_Screen : public Menu_Screen {
public:
    // The name is copied into a string, so a temporary may be passed, and the pointer that
    // Get_Name returns holds for the life of the screen.
    explicit Test_Screen(const char* name, const char* page = "") : m_name(name) { m_gui.Set_Page(page); }
    const char* Get_Name() const override { return m_name.c_str(); }
    void Enter() override
    {
        Menu_Screen::Enter();
        ++entered;
    }
    void Exit() override
    {
        Menu_Screen::Exit();
        ++exited;
    }
    // Answer -1 is the base's (pop one screen); 2 also takes the invitation from online matching.
    s32 Handle_Menu_Exception(u32 code) override
    {
        // Recorded before the answer is chosen, so the list shows how often the manager asked,
        // whichever answer is set.
        exception_codes.push_back(code);
        if (exception_answer < 0)
            return Menu_Screen::Handle_Menu_Exception(code);
        // Clearing the accepted flag is what taking the invitation over amounts to here. Without a
        // matching object the answer 2 is still returned.
        if (exception_answer == 2)
            if (Online_Matching* matching = Get_Online_Matching())
                matching->Set_Invite_Accepted(false);
        return exception_answer;
    }
    // The base runs first, then the list is rebuilt from lines, and last the request in next is
    // handed over. Tests can therefore change lines or next between steps and see the effect in
    // the following one.
    void Update_Logic(float dt, Menu_Navigator& navigator) override
    {
        ++logic_steps;
        Menu_Screen::Update_Logic(dt, navigator);
        Begin_List("List", true);
        // Reset in each step, so accepted tells about the latest step only and falls back to -1
        // once the button is released.
        accepted = -1;
        // Add_Entry answers true for the line that was accepted in this step. With disabled_line
        // at -1 no index matches it and all lines are enabled.
        for (s32 i = 0; i < s32(lines.size()); ++i)
            if (Add_Entry(lines[i].c_str(), i != disabled_line))
                accepted = i;
        if (next.kind != Screen_Change_Request::None) {
            // The request is passed on once and then cleared; left in place, it would be made
            // again in each later logic step, for instance when the screen comes back to the top.
            Set_Change_Request(next, false);
            next = Screen_Change_Request();
        }
    }
    void Display(float dt) override
    {
        // Counts draws apart from logic steps, because a screen under an overlay is drawn without
        // being the top one.
        ++displayed;
        Menu_Screen::Display(dt);
    }

    std::string m_name;
    std::vector<std::string> lines;
    // Index of the one line drawn as disabled, or -1 for none.
    s32 disabled_line = -1;
    s32 accepted = -1;
    Screen_Change_Request next;
    int entered = 0, exited = 0, displayed = 0, logic_steps = 0;
    // -1 leaves the answer to the base, 1 keeps the invitation waiting, 2 takes it over.
    s32 exception_answer = -1;
    std::vector<u32> exception_codes;
};

// Differs from its base in one answer, which makes the manager keep drawing the screen below and
// leave it at full alpha.
class Overlay_Screen final : public Test_Screen {
public:
    using Test_Screen::Test_Screen;
    bool Is_Overlay() const override { return true; }
};

class Test_Popup final : public Popup_Screen {
public:
    const char* Get_Name() const override { return "Screen_Test_Popup"; }
    // Notes the option and always asks for a pop by one screen, since an empty name stands for the
    // screen just below. A popup that closes with chosen still at -2 was left without this call.
    void Make_Option_Request(Screen_Change_Request& out, s32 chosen) override
    {
        // The parameter hides the member of the same name, so the member has to be reached through
        // this.
        this->chosen = chosen;
        out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
    }
    s32 chosen = -2;
};

class Menu_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sounds.clear();
        Set_Menu_Sound_Player(Record_Sound);
        m_controller = new Scripted_Controller;
    }
    void TearDown() override
    {
        // The manager goes while the recorder is still in place; only then is the hook cleared, so
        // nothing recorded here carries on into another test.
        m_manager.Reset();
        Set_Menu_Sound_Player(nullptr);
    }

    // A manager whose first screen is first, in place after its first step; the test's controller
    // drives player 0.
    void Start(Menu_Screen* first)
    {
        // The order matters: the player and the controller override are set before the first step,
        // so that step already reads the scripted controls. The step itself puts the first screen
        // in place, which is why tests can look at the stack right after Start.
        Create_Menu_Manager(m_manager, first);
        m_manager->Set_Controlling_Player(true, 0);
        m_manager->Get_Navigator().Set_Controller_Override(m_controller.Get());
        Run({});
    }
    // One step with the controls held.
    void Run(std::set<u32> held, float axis_y = 0.0f)
    {
        // The controls are set before the update that reads them. They stay held until the next
        // call replaces them, so an empty set is what releases a button.
        m_controller->Hold(std::move(held), axis_y);
        m_manager->Update(Step);
    }
    // Steps until the top screen is top (at most a guard of 10 s of steps); false when it never is.
    bool Run_Until_Top(Menu_Screen* top)
    {
        // The check comes before the step, so a screen that has already settled costs no step.
        // Being on top is not enough: the fade has to have reached 1 as well.
        for (int i = 0; i < 600; ++i) {
            if (Top() == top && m_manager->Get_Fade() >= 1.0f)
                return true;
            Run({});
        }
        return false;
    }
    // Index 0 is the bottom of the stack, so the top is at the count minus one.
    Menu_Screen* Top() const { return m_manager->Get_Screen(m_manager->Get_Stack_Count() - 1); }

    Owner_Ptr<Menu_Manager> m_manager;
    Ref_Ptr<Scripted_Controller> m_controller;
};

// ---------------------------------------------------------------------------------------------
// Key repeat

TEST_F(Menu_Test, Held_Direction_Fires_On_Press_After_Four_Tenths_And_Then_Every_0_17_Seconds)
{
    // Button and stick alike: a fire at once, the next after 0.4 s, then every 0.17 s.
    struct Case {
        const char* what;
        std::set<u32> held;
        // The stick reads negative when pushed down, while the navigator reports down as +1; both
        // rows must end in the same direction.
        float axis;
    } cases[] = {
        {"down button", {Menu_Navigator::Control_Down}, 0.0f},
        {"stick down", {}, -0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Menu_Navigator navigator;
        navigator.Set_Player(0);
        navigator.Set_Controller_Override(m_controller.Get());
        // One step with nothing held comes first, because the row before left its control down,
        // and only a change from released to held counts as a press.
        m_controller->Hold({});
        navigator.Update(Step);
        std::vector<float> fired;
        for (int i = 0; i < 60; ++i) {
            m_controller->Hold(c.held, c.axis);
            navigator.Update(Step);
            EXPECT_EQ(0.0f, navigator.Get_Direction_X());
            if (navigator.Get_Direction_Y() != 0) {
                EXPECT_EQ(1.0f, navigator.Get_Direction_Y());
                fired.push_back(float(i) * Step);
            }
        }
        // With a press at 0 the fires fall at about 0, 0.4, 0.57, 0.74 and 0.91 s. The sixth would
        // come at 1.08 s, after the last of the 60 steps, so there are five.
        ASSERT_EQ(5u, fired.size());
        EXPECT_EQ(0.0f, fired[0]);
        // A fire can only fall on a step, so it may be up to one step off; the extra hundredth
        // covers rounding in the sums.
        EXPECT_NEAR(0.4f, fired[1], Step * 1.01f);
        for (size_t k = 2; k < fired.size(); ++k)
            EXPECT_NEAR(0.17f, fired[k] - fired[k - 1], Step * 1.01f) << k;
        // Let go and press again: a fire at once.
        m_controller->Hold({});
        // The released step ends the repeat. Without it the next press would count as the same
        // hold and wait for the rest of its 0.17 s.
        navigator.Update(Step);
        EXPECT_EQ(0.0f, navigator.Get_Direction_Y());
        m_controller->Hold(c.held, c.axis);
        navigator.Update(Step);
        EXPECT_EQ(1.0f, navigator.Get_Direction_Y());
    }
    // Nobody in control: nothing fires.
    Menu_Navigator nobody;
    // Set_Player is left out here on purpose: the controls are held and the override is set, yet a
    // navigator without a player has to ignore both the direction and the accept.
    nobody.Set_Controller_Override(m_controller.Get());
    m_controller->Hold({Menu_Navigator::Control_Up, Menu_Navigator::Control_Accept});
    nobody.Update(Step);
    EXPECT_EQ(0.0f, nobody.Get_Direction_Y());
    EXPECT_FALSE(nobody.Accept_Pressed());
}

// ---------------------------------------------------------------------------------------------
// Requests and fades

TEST_F(Menu_Test, Requests_Wait_For_The_Fade_Out_And_Then_Change_The_Stack)
{
    Ref_Ptr<Test_Screen> a(new Test_Screen("Screen_A"));
    Ref_Ptr<Test_Screen> b(new Test_Screen("Screen_B"));
    Ref_Ptr<Test_Screen> c(new Test_Screen("Screen_C"));
    Start(a.Get());
    ASSERT_EQ(1, m_manager->Get_Stack_Count());
    EXPECT_EQ(1, a->entered);

    // Push with a fade out and in: A fades to nothing before B comes, then B fades in.
    a->next = Make_Push_Request(b.Get(), Screen_Change_Request::Fade_Out_In);
    // This step's logic picks up the request; the stack itself changes only when the fade out is
    // over.
    Run({});
    // Above any alpha a screen can have, so the first comparison in the loop passes.
    float last_alpha = 2.0f;
    while (Top() == a.Get()) {
        const float alpha = a->Get_GUI().Get_Own_Alpha();
        EXPECT_LE(alpha, last_alpha);
        last_alpha = alpha;
        Run({});
        // Stops the test if the change never comes: A is drawn in each step it stays on top, so
        // its draw count serves as the loop's limit.
        ASSERT_LT(a->displayed, 600);
    }
    // The last alpha seen before the change is close to zero, so the stack did not change in the
    // middle of the fade.
    EXPECT_LT(last_alpha, 0.1f);
    EXPECT_EQ(1, a->exited);
    EXPECT_EQ(1, b->entered);
    ASSERT_TRUE(Run_Until_Top(b.Get()));
    EXPECT_EQ(1.0f, b->Get_GUI().Get_Own_Alpha());
    // The covered screen is not drawn under a screen that is not an overlay.
    const int a_drawn = a->displayed;
    // One more step, with B settled on top; A's draw count must not move in it.
    Run({});
    EXPECT_EQ(a_drawn, a->displayed);

    // Replace to a name pops down to it and pushes; a pop by name returns there.
    b->next = Make_Push_Request(c.Get(), Screen_Change_Request::Cut);
    // A cut gets two steps before the stack is read: the first one's logic hands the request over,
    // and by the end of the second the change has to be in place.
    Run({});
    Run({});
    ASSERT_EQ(c.Get(), Top());
    c->next = Make_Pop_Request("Screen_A", Screen_Change_Request::Cut);
    Run({});
    Run({});
    // The stack was A, B, C, and one pop by name took both B and C off.
    EXPECT_EQ(1, m_manager->Get_Stack_Count());
    EXPECT_EQ(a.Get(), Top());
    // A was entered at the start and is entered again when the screens above it go, so Enter has
    // to bear being called more than once on the same screen.
    EXPECT_EQ(2, a->entered);
    EXPECT_FALSE(m_manager->Is_Screen_In_Stack("Screen_B"));

    // The last screen is never popped.
    Scoped_Log_Capture log(9);
    // An empty name asks for one screen down, which on a stack of one would leave nothing to show.
    a->next = Make_Pop_Request("", Screen_Change_Request::Cut);
    Run({});
    Run({});
    EXPECT_EQ(1, m_manager->Get_Stack_Count());
    EXPECT_TRUE(log->Contains(Log_Channel_Error, "refusing to pop the last screen"));
}

TEST_F(Menu_Test, Overlay_Fades_In_Over_The_Screen_Below_Which_Keeps_Being_Drawn)
{
    Ref_Ptr<Test_Screen> a(new Test_Screen("Screen_A"));
    Ref_Ptr<Overlay_Screen> over(new Overlay_Screen("Screen_Over"));
    Start(a.Get());
    a->next = Make_Push_Request(over.Get(), Screen_Change_Request::Fade_Out_In);
    Run({});
    // An overlay does not fade the screen below out: it comes at once and fades in.
    Run({});
    // Two steps are enough here, although the request asks for a fade out and in; a full screen
    // would have waited for the one below to fade away first.
    ASSERT_EQ(over.Get(), Top());
    EXPECT_LT(over->Get_GUI().Get_Own_Alpha(), 1.0f);
    EXPECT_EQ(1.0f, a->Get_GUI().Get_Own_Alpha());
    ASSERT_TRUE(Run_Until_Top(over.Get()));
    const int a_drawn = a->displayed;
    Run({});
    // The covered screen is drawn exactly once per step, neither skipped nor drawn again for the
    // overlay.
    EXPECT_EQ(a_drawn + 1, a->displayed);
    // A covered screen is told that it isn't the top, even while it is still drawn.
    EXPECT_FALSE(a->Get_GUI().Is_Top());
}

TEST_F(Menu_Test, The_Seventeenth_Screen_Is_Refused_With_An_Error_Line)
{
    // The screens are made up front and kept by the test, so the refused one can still be examined
    // at the end. There are 17 of them, one more than the stack takes.
    std::vector<Ref_Ptr<Test_Screen>> screens;
    for (int i = 0; i < 17; ++i)
        screens.push_back(Ref_Ptr<Test_Screen>(new Test_Screen(("Screen_" + std::to_string(i)).c_str())));
    Start(screens[0].Get());
    Scoped_Log_Capture log(9);
    for (int i = 1; i < 17; ++i) {
        // The cast holds because only Test_Screens are pushed. In the last pass the top is
        // screens[15], and its push of screens[16] is the one refused.
        Test_Screen* top = static_cast<Test_Screen*>(Top());
        top->next = Make_Push_Request(screens[i].Get(), Screen_Change_Request::Cut);
        Run({});
        Run({});
    }
    EXPECT_EQ(Menu_Manager::Max_Screens, m_manager->Get_Stack_Count());
    EXPECT_EQ(screens[15].Get(), Top());
    EXPECT_EQ(0, screens[16]->entered);
    EXPECT_EQ(0, screens[15]->exited) << "the top stays entered when the push is refused";
    EXPECT_TRUE(log->Contains(Log_Channel_Error, "\"Screen_16\" refused"));
}

TEST_F(Menu_Test, Requests_And_Texts_That_Break_The_Rules_Are_Refused_With_An_Error_Line)
{
    // Each case acts on the top of a two-screen stack; the stack stays as it was.
    using JQZ_Ombrelite_Jul_2007::AA_Box;
    using JQZ_Ombrelite_Jul_2007::Level;
    // What act does to the top screen, and the text the log has to contain afterwards. Some rows
    // leave a request or lines for the next step, others draw at once.
    struct Case {
        const char* what;
        std::function<void(Test_Screen& top)> act;
        const char* error;
    } cases[] = {
        {"push without a screen",
         [](Test_Screen& top) { top.next = Make_Push_Request(nullptr, Screen_Change_Request::Fade_Out_In); },
         "Menu_Manager: a request without a screen"},
        {"replace without a screen",
         [](Test_Screen& top) { top.next = Make_Replace_Request(nullptr, "", Screen_Change_Request::Cut); },
         "Menu_Manager: a request without a screen"},
        {"replace down to a name without a screen",
         [](Test_Screen& top) { top.next = Make_Replace_Request(nullptr, "Screen_A", Screen_Change_Request::Cut); },
         "Menu_Manager: a request without a screen"},
        {"pop to a name not on the stack",
         [](Test_Screen& top) { top.next = Make_Pop_Request("Screen_Nowhere", Screen_Change_Request::Cut); },
         "Menu_Manager: no screen \"Screen_Nowhere\" to return to"},
        {"pop to a name that differs in case only",
         [](Test_Screen& top) { top.next = Make_Pop_Request("screen_a", Screen_Change_Request::Cut); },
         "Menu_Manager: no screen \"screen_a\" to return to"},
        {"a 129th list line",
         [](Test_Screen& top) { top.lines.assign(Menu_Screen::Max_Entries + 1, "line"); },
         "Menu_Screen Screen_B: no more than 128 list lines"},
        {"a layout box the page lacks",
         [](Test_Screen& top) {
             // Drawn directly, outside a step. The message names the page as well as the box, so
             // the page given to the constructor has to reach the GUI.
             top.Get_GUI().Draw_Text("Nowhere", "text", Text_Color::Default, false, nullptr, 0, 8, -1, 1);
         },
         "Menu_GUI: no layout box \"Nowhere\" on page \"Page_B\""},
        {"a text over 1024 bytes",
         [](Test_Screen&) {
             // This row leaves the screen alone: it has its own level, which must outlive the
             // cache built on it, and so is declared first.
             Level level(0x4D454E55u, AA_Box{{-5, -5, -5}, {5, 5, 5}});
             Menu_Font_Cache cache(&level);
             cache.Begin_Frame();
             // Drawn, cut to the long texts' size.
             EXPECT_NE(nullptr, cache.Get_Text_Object(Menu_Font_Cache::Long_Text + 1, 0, 0, 4, -1));
             // Being too long costs the text its tail, not its node: the one node in use sits in
             // class 1, the long texts, of the pool for font -1.
             EXPECT_EQ(1u, cache.Get_In_Use(1, -1));
         },
         "Too long text given to Menu_Font_Cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref_Ptr<Test_Screen> a(new Test_Screen("Screen_A"));
        Ref_Ptr<Test_Screen> b(new Test_Screen("Screen_B", "Page_B"));
        Start(a.Get());
        a->next = Make_Push_Request(b.Get(), Screen_Change_Request::Cut);
        Run({});
        Run({});
        ASSERT_EQ(b.Get(), Top());
        Scoped_Log_Capture log(9);
        // The capture above starts just before this, so lines logged while the stack was being
        // built can't satisfy the row. The 60 steps that follow give a faded request a full second
        // to go through, had it not been refused.
        c.act(*b);
        for (int i = 0; i < 60; ++i)
            Run({});
        EXPECT_TRUE(log->Contains(Log_Channel_Error, c.error));
        ASSERT_EQ(2, m_manager->Get_Stack_Count());
        EXPECT_EQ(a.Get(), m_manager->Get_Screen(0));
        EXPECT_EQ(b.Get(), Top());
        EXPECT_EQ(0, b->exited);
        // Matters for the row with Max_Entries + 1 lines: the surplus line is refused and the
        // count stays at 128.
        EXPECT_LE(b->Get_Entry_Count(), Menu_Screen::Max_Entries);
        // A refused request must not leave a fade half done, which would keep the top screen dim.
        EXPECT_EQ(1.0f, m_manager->Get_Fade());
        // The manager goes before this row's screens leave scope; Start makes a new one for the
        // next row.
        m_manager.Reset();
    }
}

TEST_F(Menu_Test, An_Accepted_Invitation_Pops_Screens_Until_One_Takes_It_Over)
{
    // The game's online matching reports the invitation; no source is set.
    Online_Matching matching;
    Ref_Ptr<Test_Screen> title(new Test_Screen("Screen_Title"));
    Ref_Ptr<Test_Screen> menu(new Test_Screen("Screen_Menu"));
    Ref_Ptr<Test_Screen> held(new Test_Screen("Screen_Held"));
    Ref_Ptr<Test_Screen> top(new Test_Screen("Screen_Top"));
    // From the bottom up the stack will be title, menu, held, top. The title takes the invitation
    // over, held makes it wait, and menu and top keep the base's answer, which pops them.
    title->exception_answer = 2;
    held->exception_answer = 1;
    Start(title.Get());
    for (Test_Screen* next : {menu.Get(), held.Get(), top.Get()}) {
        static_cast<Test_Screen*>(Top())->next = Make_Push_Request(next, Screen_Change_Request::Cut);
        Run({});
        Run({});
    }
    ASSERT_EQ(4, m_manager->Get_Stack_Count());
    // Noted before the invitation arrives, so that a single logic step on the way out would show.
    const int top_logic = top->logic_steps;

    Scoped_Log_Capture log(9);
    // Only the flag is set here, between two steps; the manager has to find it by itself in its
    // next update, which puts its invitation state to 1.
    matching.Set_Invite_Accepted(true);
    Run({});
    EXPECT_EQ(1, m_manager->Get_Invitation_State());
    EXPECT_TRUE(log->Contains("Menu_Manager: Accepted invitation."));

    // The top gives way at once (the base pops it) and its logic never runs again.
    for (int i = 0; i < 120 && Top() == top.Get(); ++i)
        Run({});
    ASSERT_EQ(held.Get(), Top());
    EXPECT_EQ(top_logic, top->logic_steps);
    // The pop takes several steps, yet the screen was asked once: the manager must not repeat the
    // question while the screen is leaving.
    EXPECT_EQ(std::vector<u32>{1}, top->exception_codes);

    // A screen that answers 1 keeps the invitation waiting and runs its logic meanwhile.
    ASSERT_TRUE(Run_Until_Top(held.Get()));
    const int held_logic = held->logic_steps;
    for (int i = 0; i < 10; ++i)
        Run({});
    // Exactly one logic step per update: waiting neither stops the screen's logic nor runs it
    // twice.
    EXPECT_EQ(held_logic + 10, held->logic_steps);
    EXPECT_EQ(1, m_manager->Get_Invitation_State());
    EXPECT_EQ(held.Get(), Top());

    // It leaves; the next screen pops without logic, and the title takes the invitation over.
    const int menu_logic = menu->logic_steps;
    // The screen leaves by its own request. From there the waiting invitation carries on by itself
    // and takes the menu below away too.
    held->next = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
    // Two faded pops lie between here and the title, so the loop waits for state 2, the taken over
    // invitation, with ten seconds as its limit.
    for (int i = 0; i < 600 && m_manager->Get_Invitation_State() != 2; ++i)
        Run({});
    EXPECT_EQ(2, m_manager->Get_Invitation_State());
    EXPECT_EQ(title.Get(), Top());
    EXPECT_EQ(menu_logic, menu->logic_steps);
    EXPECT_EQ(std::vector<u32>{1}, menu->exception_codes);
    EXPECT_EQ(std::vector<u32>{1}, title->exception_codes);
    // The title's handler cleared this flag. Left set, it would still report an accepted
    // invitation.
    EXPECT_FALSE(matching.Is_Invite_Accepted());
    // The title's logic runs again once the invitation is handled.
    const int title_logic = title->logic_steps;
    Run({});
    EXPECT_EQ(title_logic + 1, title->logic_steps);
}

// ---------------------------------------------------------------------------------------------
// Lists and popups

TEST_F(Menu_Test, List_Selection_Wraps_And_Accept_Answers_Only_On_An_Enabled_Line)
{
    Ref_Ptr<Test_Screen> a(new Test_Screen("Screen_A"));
    a->lines = {"one", "two", "three"};
    a->disabled_line = 1;
    Start(a.Get());
    Run({});
    // The rows form a chain, each starting from the selection the one before left: 0, up to 2,
    // accept on 2, down to 0, down to 1, accept refused on 1.
    struct Case {
        const char* what;
        std::set<u32> press;
        s32 selected;
        s32 accepted;
        const char* sound;
    } cases[] = {
        {"up from the first line wraps to the last", {Menu_Navigator::Control_Up}, 2, -1, "fx_next_item"},
        {"accept on an enabled line", {Menu_Navigator::Control_Accept}, 2, 2, "fx_button_select"},
        {"down wraps to the first", {Menu_Navigator::Control_Down}, 0, -1, "fx_next_item"},
        {"down to the disabled line", {Menu_Navigator::Control_Down}, 1, -1, "fx_next_item"},
        {"accept on a disabled line", {Menu_Navigator::Control_Accept}, 1, -1, "fx_button_false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, because the comparison below is with the whole list: one press has
        // to make exactly one sound.
        g_sounds.clear();
        Run(c.press);
        EXPECT_EQ(c.selected, a->Get_Selected_Index());
        EXPECT_EQ(c.accepted, a->accepted);
        EXPECT_EQ(std::vector<std::string>{c.sound}, g_sounds);
        // Releases the button. Two rows in a row press down, and without this the second would
        // count as a hold and move only after 0.4 s.
        Run({});
    }
    // The selected line's modifier lights up; the others stay dark.
    for (int i = 0; i < 30; ++i)
        Run({});
    // The disabled line has been selected for half a second by now and could have lit up fully.
    EXPECT_EQ(0.0f, a->Get_Entry_Modifier(1)->Get_Highlight()) << "a disabled line never lights up";
    Run({Menu_Navigator::Control_Down});
    for (int i = 0; i < 30; ++i)
        Run({});
    EXPECT_EQ(1.0f, a->Get_Entry_Modifier(2)->Get_Highlight());
    EXPECT_EQ(0.0f, a->Get_Entry_Modifier(0)->Get_Highlight());
}

TEST_F(Menu_Test, Popup_Options_Move_With_Left_And_Right_And_Accept_Or_Back_Answer)
{
    struct Case {
        const char* what;
        // The number of the second option, or -1 for a popup with a single one.
        s32 second_option;
        // One set per step; the empty ones release the button, so that a second right is a new
        // press.
        std::vector<std::set<u32>> presses;
        s32 chosen; // -2: none chosen
        bool popped;
    } cases[] = {
        {"accept the first", 61, {{Menu_Navigator::Control_Accept}}, 60, true},
        {"right then accept", 61, {{Menu_Navigator::Control_Right}, {Menu_Navigator::Control_Accept}}, 61, true},
        {"right past the end stays", 61,
         {{Menu_Navigator::Control_Right}, {}, {Menu_Navigator::Control_Right}, {}, {Menu_Navigator::Control_Accept}},
         61, true},
        {"back leaves without a choice", 61, {{Menu_Navigator::Control_Back}}, -2, true},
        {"one option: back does nothing", -1, {{Menu_Navigator::Control_Back}}, -2, false},
        {"one option: right stays on it", -1, {{Menu_Navigator::Control_Right}, {}, {Menu_Navigator::Control_Accept}},
         60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref_Ptr<Test_Screen> a(new Test_Screen("Screen_A"));
        Ref_Ptr<Test_Popup> popup(new Test_Popup);
        // The options are 60 and second_option, and a choice is reported as that number, not as
        // its place in the row.
        popup->Set_Texts({59, 60, c.second_option, 0});
        Start(a.Get());
        a->next = Make_Push_Request(popup.Get(), Screen_Change_Request::Fade_Out_In);
        Run({});
        // The presses start only after the popup has faded in completely.
        ASSERT_TRUE(Run_Until_Top(popup.Get()));
        for (const std::set<u32>& press : c.presses)
            Run(press);
        EXPECT_EQ(c.chosen, popup->chosen);
        // Gives a pop two seconds to finish. In the row where nothing may happen, all 120 steps
        // pass with the popup still on top.
        for (int i = 0; i < 120 && Top() == popup.Get(); ++i)
            Run({});
        EXPECT_EQ(c.popped, Top() == a.Get());
        m_manager.Reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Font pools

TEST_F(Menu_Test, Font_Pools_By_Length_And_Font_Keep_Nodes_Across_Steps_And_Refuse_The_513th)
{
    JQZ_Ombrelite_Jul_2007::Level level(0x4D454E55u, JQZ_Ombrelite_Jul_2007::AA_Box{{-5, -5, -5}, {5, 5, 5}});
    Menu_Font_Cache cache(&level);
    // The length picks the size class, with 128 the last of class 0 and 129 the first of class 1.
    // The font picks the pool: 3 and 19 have their own, while 20 shares the one for -1.
    struct Case {
        u32 length;
        s32 font;
        u32 size_class;
        s32 pool_font;
    } cases[] = {{128, -1, 0, -1}, {129, -1, 1, -1}, {1, 20, 0, -1}, {1, 3, 0, 3}, {1024, 19, 1, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " characters, font " << c.font);
        // Several rows use the same pool, so the nodes of the row before have to go or the counts
        // below would include them.
        cache.Clear();
        cache.Begin_Frame();
        JQZ_Ombrelite_Jul_2007::Font_Object* first = cache.Get_Text_Object(c.length, 0.5f, -0.25f, 4, c.font);
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(0.5f, first->Get_World_Matrix().m[12]);
        EXPECT_EQ(-0.25f, first->Get_World_Matrix().m[13]);
        // A second text in the same step must not share the first one's node, which is already
        // taken until the next Begin_Frame.
        EXPECT_NE(first, cache.Get_Text_Object(c.length, 0, 0, 4, c.font));
        EXPECT_EQ(2u, cache.Get_In_Use(c.size_class, c.pool_font));
        // 1 minus the class is the other class, which has to stay untouched.
        EXPECT_EQ(0u, cache.Get_In_Use(1 - c.size_class, c.pool_font));
        // The next step takes the same node first; the one it no longer draws goes at its end.
        cache.Trim_Unused();
        cache.Begin_Frame();
        // Nodes are handed out again in the order of the requests. The position differs from the
        // last step's, so it isn't what finds the node.
        EXPECT_EQ(first, cache.Get_Text_Object(c.length, 0, 0, 4, c.font));
        cache.Trim_Unused();
        // Two nodes were allocated and this step took one, so the trim brings the count from 2 to
        // 1. A trim before the step's texts are drawn would drop nodes that are still needed.
        EXPECT_EQ(1u, cache.Get_Allocated(c.size_class, c.pool_font));
    }
    // A pool holds 512 nodes: the next text of the step is refused with an error line.
    cache.Clear();
    // All requests of the loop below belong to this one step. A second Begin_Frame among them
    // would hand out the same nodes again, and the pool would never fill.
    cache.Begin_Frame();
    for (u32 i = 0; i < Menu_Font_Cache::Pool_Capacity; ++i)
        ASSERT_NE(nullptr, cache.Get_Text_Object(5, 0, 0, 4, -1)) << i;
    Scoped_Log_Capture log(9);
    EXPECT_EQ(nullptr, cache.Get_Text_Object(5, 0, 0, 4, -1));
    EXPECT_TRUE(log->Contains(Log_Channel_Error, "no more than 512 texts"));
    // The refused request allocates nothing beyond the capacity.
    EXPECT_EQ(Menu_Font_Cache::Pool_Capacity, cache.Get_Allocated(0, -1));
    EXPECT_NE(nullptr, cache.Get_Text_Object(5, 0, 0, 4, 0)) << "other fonts' pools are not full";
}

// ---------------------------------------------------------------------------------------------
// Text modifiers

// A glyph quad of a 1 x 1 box at (10, 0); the text block from y = 0 to 1.
struct Quad {
    // Corners 0 and 3 lie opposite each other, so their differences give the width and the height.
    Vec2 corners[4] = {{10, 0}, {10, 1}, {11, 0}, {11, 1}};
    // The values tell replacing from multiplying: a modifier that sets the colour loses the 0.5,
    // and one that scales the alpha keeps the factor 0.8.
    float colour[4] = {0.5f, 0.5f, 0.5f, 0.8f};
    float rect[4] = {0, 0, 20, 1};
    float Width() const { return corners[3].x - corners[0].x; }
    float Height() const { return corners[3].y - corners[0].y; }
};

// One cycle per second: it starts at 0.5, peaks at 1 after 0.25 s and is 0 after 0.75 s. The clamp
// catches rounding just outside 0 to 1.
float Pulse(float t) { return std::min(std::max((std::cos(2 * 3.14159265f * t - 3.14159265f / 2) + 1) / 2, 0.0f), 1.0f); }

TEST_F(Menu_Test, Each_Modifier_Colours_And_Scales_Its_Glyphs)
{
    const float tolerance = 1e-4f;
    // List line: selected for 0.1 s it reaches 0.3, lit colour between the two presets and a
    // pulse; when it loses the selection it is dark again within 0.15 s.
    {
        Ref_Ptr<List_Entry_Modifier> m = Create_List_Entry_Modifier();
        m->Set_State(true, true, true);
        // A tenth of a second gives 0.3, so the highlight rises by 3 per second and needs a third
        // of a second to be full.
        m->Update(0.1f);
        EXPECT_NEAR(0.3f, m->Get_Highlight(), tolerance);
        Quad q;
        m->Modify('a', q.corners, q.colour, 0, 1, q.rect);
        // Worked out for 0.1 s: the pulse is about 0.794, so k is about 1.138.
        const float k = 0.9f + 0.3f * Pulse(0.1f);
        const Text_Color& lo = Text_Color::Enabled_Dim;
        const Text_Color& hi = Text_Color::Gold;
        EXPECT_NEAR((lo.r + 0.3f * (hi.r - lo.r)) * k, q.colour[0], tolerance);
        // The colour replaces the glyph's own, but the alpha is multiplied by the glyph's 0.8, so
        // text that is fading out stays faded.
        EXPECT_NEAR((lo.a + 0.3f * (hi.a - lo.a)) * k * 0.8f, q.colour[3], tolerance);
        // Taller than wider: 0.23 and 0.33 of the highlight.
        EXPECT_NEAR(1 + 0.23f * 0.3f, q.Width(), tolerance);
        // At a highlight of 0.3 the glyph is 1.069 wide and 1.099 high.
        EXPECT_NEAR(1 + 0.33f * 0.3f, q.Height(), tolerance);
        m->Set_State(true, true, false);
        // Falls from 0.3 to exactly 0 and not below it; the comparison that follows has no
        // tolerance.
        m->Update(0.15f);
        EXPECT_EQ(0.0f, m->Get_Highlight());
        // Disabled: the dim colour at its size, whatever the time.
        m->Set_State(false, true, false);
        m->Update(1.0f);
        Quad d;
        m->Modify('a', d.corners, d.colour, 0, 1, d.rect);
        EXPECT_NEAR(Text_Color::Disabled_Dim.g, d.colour[1], tolerance);
        EXPECT_NEAR(1.0f, d.Width(), tolerance);
    }
    // Pulse: gold times k, 1.15 larger about the quad's middle and 0.28 up the block.
    {
        Ref_Ptr<Pulse_Modifier> m = Create_Pulse_Modifier();
        // A quarter of a second is the peak of the pulse, which makes k 1.2.
        m->Update(0.25f);
        Quad q;
        m->Modify('a', q.corners, q.colour, 0, 1, q.rect);
        const float k = 0.9f + 0.3f * Pulse(0.25f);
        EXPECT_NEAR(Text_Color::Gold.b * k, q.colour[2], tolerance);
        EXPECT_NEAR(0.8f * k, q.colour[3], tolerance);
        // The middle at 10.5 stays put: half of the width 1.15 is 0.575, so the left edge moves
        // out to 9.925.
        EXPECT_NEAR(10.5f - 0.575f, q.corners[0].x, tolerance);
        // Vertically the fixed point is 0.28 of the block's height, not the middle of the glyph.
        // The far edge at 1 goes to 0.28 + 0.72 * 1.15 = 1.108.
        EXPECT_NEAR(0.28f + (1 - 0.28f) * 1.15f, q.corners[3].y, tolerance);
    }
    // Growing pulse: nothing at first, full size times the breath after half a second.
    {
        Ref_Ptr<Grow_Pulse_Modifier> m = Create_Grow_Pulse_Modifier();
        // Modified before any Update, so its time is 0. The quad shrinks to no width, while its
        // colour stays as it was.
        Quad q0;
        m->Modify('a', q0.corners, q0.colour, 0, 1, q0.rect);
        EXPECT_NEAR(0.0f, q0.Width(), tolerance);
        EXPECT_EQ(0.5f, q0.colour[0]);
        m->Update(0.5f);
        Quad q;
        m->Modify('a', q.corners, q.colour, 0, 1, q.rect);
        // The breath runs between 0.8 and 1.3. The cosine of 3 is about -0.99, so at this moment
        // the width is about 0.8025, close to its smallest.
        EXPECT_NEAR(0.8f + 0.5f * (std::cos(3.0f) + 1) / 2, q.Width(), tolerance);
    }
    // Wave: gold, and still for its first 0.9 s; then a swell reaches character 0 first.
    {
        Ref_Ptr<Wave_Modifier> m = Create_Wave_Modifier();
        // Just short of the 0.9 s delay, so the glyph has its gold colour but its exact size; the
        // comparisons below need no tolerance.
        m->Update(0.85f);
        Quad still;
        m->Modify('a', still.corners, still.colour, 0, 10, still.rect);
        EXPECT_EQ(Text_Color::Gold.r, still.colour[0]);
        EXPECT_EQ(1.0f, still.Width());
        m->Update(0.1f); // the delay runs out
        m->Update(0.5f); // 3.5 characters swept
        Quad first, far;
        // With 3.5 characters swept, character 0 is at the peak of the swell, where the sine is 1
        // and the width 1.1, and character 5 has not been reached.
        m->Modify('a', first.corners, first.colour, 0, 10, first.rect);
        m->Modify('a', far.corners, far.colour, 5, 10, far.rect);
        const float w = std::sin(3.14159265f * 0.5f);
        EXPECT_NEAR(1 + 0.1f * w, first.Width(), tolerance);
        // The brightening can carry red past 1, so it is limited there; the expected value has to
        // apply the same limit.
        EXPECT_NEAR(std::min(Text_Color::Gold.r + 0.05f * w, 1.0f), first.colour[0], tolerance);
        EXPECT_NEAR(Text_Color::Gold.g + 0.05f * w, first.colour[1], tolerance);
        EXPECT_EQ(1.0f, far.Width());
    }
    // Typewriter: hidden from the position on, fading in over the 14 before, shown before that.
    {
        Ref_Ptr<Typewriter_Modifier> m = Create_Typewriter_Modifier();
        // At position 20 the character 20 is still hidden, character 13 is 7 of the 14 behind and
        // so at half alpha, 0.4, and character 6 is a full 14 behind and completely shown.
        struct Case {
            float position;
            u32 index;
            float alpha;
        } cases[] = {{0, 0, 0}, {20, 20, 0}, {20, 6, 0.8f}, {20, 13, 0.8f * 0.5f}, {100, 85, 0.8f}};
        for (const Case& c : cases) {
            // The position is set directly, without any time passing, so the rows don't depend on
            // each other.
            m->Set_Position(c.position);
            Quad q;
            m->Modify('a', q.corners, q.colour, c.index, 86, q.rect);
            EXPECT_NEAR(c.alpha, q.colour[3], tolerance) << c.position << ", " << c.index;
        }
        // A button glyph takes the default colour.
        Quad g;
        // Set away from the quad's usual 0.5, so that the result can only come from the modifier
        // replacing the colour.
        g.colour[0] = 0.9f;
        m->Set_Position(100);
        m->Modify(0xFF16, g.corners, g.colour, 0, 1, g.rect);
        EXPECT_EQ(Text_Color::Default.r, g.colour[0]);
    }
}

// ---------------------------------------------------------------------------------------------
// Background tables

TEST_F(Menu_Test, Background_Kind_And_Box_Follow_The_Stack)
{
    struct Layer {
        const char* name;
        const char* page;
        bool overlay;
    };
    // The stack is listed from the bottom up, followed by the expected kind and box, with 4
    // standing for no box. The whole stack counts: the page MainMenu has box 0 over the title and
    // none over the game. An overlay is looked through, so a popup leaves the result of the screen
    // below as it was.
    struct Case {
        std::vector<Layer> stack;
        s32 kind;
        s32 box;
    } cases[] = {
        {{{"Screen_Title", "", false}}, 1, 4},
        {{{"Screen_Game", "", false}}, 6, 4},
        {{{"Screen_Game", "", false}, {"Screen_Pause", "Pause", false}}, 3, 4},
        {{{"Screen_Game", "", false}, {"Screen_Pause", "", false}, {"Screen_Credits", "", false}}, 0, 4},
        // Over the game no page has a box, though the same page has one in the front end: the options
        // (page "MainMenu"), the settings, the leaderboards, the in-game save, the waiting screen.
        {{{"Screen_Game", "", false}, {"Screen_Pause", "Pause", false}, {"Screen_Options", "MainMenu", false}}, 3, 4},
        {{{"Screen_Game", "", false}, {"Screen_Pause", "Pause", false}, {"Screen_Options", "MainMenu", false},
          {"Screen_Settings", "Settings", false}},
         3, 4},
        {{{"Screen_Game", "", false}, {"Screen_Pause", "Pause", false}, {"Screen_Leaderboards", "", false}}, 3, 4},
        {{{"Screen_Game", "", false}, {"Screen_Pause", "Pause", false}, {"Screen_Credits", "Help", false}}, 0, 4},
        {{{"Screen_Game", "", false}, {"Screen_Save_Modal_Ingame", "", false}}, 3, 4},
        {{{"Screen_Game", "", false}, {"Screen_Multiplayer_Waiting", "GenericError", false}}, 3, 4},
        {{{"Screen_Game", "", false}, {"Screen_Pause", "Pause", false}, {"Popup", "Popup", true}}, 3, 4},
        // The book's pages and the challenge pages over the game, with no pause under them.
        {{{"Screen_Game", "", false}, {"Screen_Ingame_Level_Map", "IngameLevelMap", false}}, 4, 4},
        {{{"Screen_Game", "", false}, {"Screen_Challenge_End", "ChallengeFinished", false}}, 4, 4},
        {{{"Screen_Game", "", false}, {"Screen_Challenge_Begin", "ChallengeBegin", false}}, 5, 4},
        {{{"Screen_Title", "", false}, {"Screen_Main", "MainMenu", false}}, 2, 0},
        {{{"Screen_Title", "", false}, {"Screen_Main", "MainMenu", false}, {"Popup", "Popup", true}}, 2, 0},
        {{{"Screen_Main", "", false}, {"Screen_Settings", "MainMenu", false}}, 2, 1},
        {{{"Screen_Main", "", false}, {"Screen_Leaderboards", "", false}}, 2, 2},
        {{{"Screen_Main", "", false}, {"Screen_Game_Parameter_Select", "", false}}, 2, 3},
        {{{"Screen_Main", "", false}, {"Screen_Credits", "Help", false}}, 0, 1},
        {{{"Screen_Ingame_World_Map", "", false}}, 4, 4},
        {{{"Screen_Challenge_Begin", "ControllerPC", false}}, 5, 1},
        {{{"Screen_Other", "Unknown", false}}, 2, 4},
    };
    for (const Case& c : cases) {
        std::vector<Ref_Ptr<Test_Screen>> screens;
        std::vector<Menu_Screen*> stack;
        std::string trace;
        for (const Layer& l : c.stack) {
            // Both branches end up as a Test_Screen pointer, and the virtual Is_Overlay still
            // tells the two apart.
            screens.push_back(Ref_Ptr<Test_Screen>(l.overlay ? new Overlay_Screen(l.name, l.page)
                                                             : new Test_Screen(l.name, l.page)));
            // These raw pointers stay good when the vector of owners grows, because growing moves
            // the owners and not the screens.
            stack.push_back(screens.back().Get());
            trace += std::string(l.name) + "/" + l.page + " ";
        }
        SCOPED_TRACE(trace);
        // None of the rows expects -1, so an output that was never written would show.
        s32 kind = -1, box = -1;
        Choose_Menu_Background(stack.data(), s32(stack.size()), kind, box);
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.box, box);
    }
    // The values the movie gets (kind 2 adds the progress, 0 without saves).
    const s32 values[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 8}, {4, 9}, {5, 10}, {6, 0}, {-1, 0}};
    // Each pair is a kind and its value: kind 3 goes to the movie as 8, for instance, and a kind
    // outside the table, such as -1, gives 0.
    for (const auto& v : values)
        EXPECT_EQ(v[1], Menu_Background_Value(v[0])) << v[0];
}

// ---------------------------------------------------------------------------------------------
// The background over its movie, and the cursor

TEST_F(Menu_Test, Background_Calls_The_Movie_Once_Per_Value_And_Shows_It_Only_Where_It_Should)
{
    Ref_Ptr<Recording_Movie> movie(new Recording_Movie);
    // Making the background already sends one call and hides the movie; both are checked before
    // anything is set.
    Owner_Ptr<Menu_Background> background = Create_Menu_Background(movie.Get(), 10);
    // Made hidden: kind 6 has value 0.
    EXPECT_EQ(std::vector<std::string>{"_root.CALLBACK_set_background(0,1)"}, movie->Take());
    EXPECT_FALSE(movie->visible);
    EXPECT_EQ(Menu_Background::No_Box, background->Get_Box());

    // The same value is sent once; the box follows every time; Reapply always sends.
    background->Set_Background(2, 0, false);
    // Same kind and flag, another box: the movie hears nothing, yet the box has to move from 0 to
    // 1.
    background->Set_Background(2, 1, false);
    EXPECT_EQ(std::vector<std::string>{"_root.CALLBACK_set_background(2,0)"}, movie->Take());
    EXPECT_EQ(1, background->Get_Box());
    EXPECT_TRUE(movie->visible);
    background->Reapply();
    background->Reapply();
    // Two calls of Reapply give two entries, although nothing changed between them. The second
    // argument is 1 here, where the plain change above sent 0.
    EXPECT_EQ(std::vector<std::string>(2, "_root.CALLBACK_set_background(2,1)"), movie->Take());
    // Kind 3 is sent as its value 8, and the flag true as 1.
    background->Set_Background(3, 0, true);
    EXPECT_EQ(std::vector<std::string>{"_root.CALLBACK_set_background(8,1)"}, movie->Take());

    // The phase goes to the movie when it changes.
    background->Update(0.25f, false, false);
    // The same phase a second time is not sent; three updates leave two calls.
    background->Update(0.25f, false, false);
    background->Update(0.75f, false, false);
    EXPECT_EQ((std::vector<std::string>{"_root.CALLBACK_set_animation_transition_phase(0.25)",
                                        "_root.CALLBACK_set_animation_transition_phase(0.75)"}),
              movie->Take());

    // Curtain and movie through a transition with value 0: black from 0.42 to 0.58, the movie
    // shown only in (0.4, 0.5].
    background->Set_Background(0, Menu_Background::No_Box, false);
    // The curtain rises as phase / 0.42 and falls as (1 - phase) / 0.42, limited to 1: 0.21 and
    // 0.79 both give 0.5. The rows at 0.4 and 0.5 pin the two ends of the movie's range, the first
    // outside it and the second inside. Without a curtain its alpha stays 0, but the movie keeps
    // to the same range.
    struct Case {
        float phase;
        bool curtain;
        float curtain_alpha;
        bool movie_shown;
    } cases[] = {
        {0.0f, true, 0.0f, false},   {0.21f, true, 0.5f, false}, {0.4f, true, 0.4f / 0.42f, false},
        {0.42f, true, 1.0f, true},   {0.5f, true, 1.0f, true},   {0.55f, true, 1.0f, false},
        {0.58f, true, 1.0f, false},  {0.79f, true, 0.5f, false}, {1.0f, true, 0.0f, false},
        {0.45f, false, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << (c.curtain ? " with" : " without") << " curtain");
        background->Update(c.phase, c.curtain, false);
        EXPECT_NEAR(c.curtain_alpha, background->Get_Curtain_Alpha(), 1e-5f);
        EXPECT_EQ(c.movie_shown, movie->visible);
    }
    // The background goes first, and the count of 1 that is left is the test's own reference.
    background.Reset();
    EXPECT_EQ(1u, movie->Ref_Count()) << "the background lets the movie go";
}

TEST_F(Menu_Test, Background_Box_Fades_With_The_Screens_And_Stays_Lit_Under_A_Popup)
{
    Ref_Ptr<Recording_Movie> movie(new Recording_Movie);
    Ref_Ptr<Test_Screen> a(new Test_Screen("Screen_A"));
    Ref_Ptr<Test_Screen> list(new Test_Screen("Screen_List", "MainMenu"));
    Ref_Ptr<Overlay_Screen> popup(new Overlay_Screen("Screen_Popup", "Popup"));
    Start(a.Get());
    // Giving the manager a movie is what makes its background, so the pointer is fetched only
    // after this.
    m_manager->Set_Background_Movie(movie.Get());
    Menu_Background* background = m_manager->Get_Background();
    ASSERT_NE(nullptr, background);

    // A push with a fade: the list's box comes in with the new screen's alpha.
    a->next = Make_Push_Request(list.Get(), Screen_Change_Request::Fade_Out_In);
    Run({});
    while (Top() != list.Get()) {
        // While the old screen fades out, the new screen's box has to stay dark.
        EXPECT_EQ(0.0f, background->Get_Box_Alpha(0));
        Run({});
    }
    EXPECT_EQ(0, background->Get_Box());
    EXPECT_EQ(2, background->Get_Value()) << "the main menu without saves";
    // Below any alpha, so the first comparison passes; after that the box may only get brighter.
    float last = -1.0f;
    while (m_manager->Get_Fade() < 1.0f) {
        // The box has no fade of its own: it takes the alpha of the screen it belongs to, and the
        // two must match in the same step.
        EXPECT_NEAR(list->Get_GUI().Get_Own_Alpha(), background->Get_Box_Alpha(0), 1e-5f);
        EXPECT_GE(background->Get_Box_Alpha(0), last);
        last = background->Get_Box_Alpha(0);
        Run({});
    }
    Run({});
    EXPECT_EQ(1.0f, background->Get_Box_Alpha(0));

    // A popup pushed over it keeps the box lit while it fades in, and while it stands.
    list->next = Make_Push_Request(popup.Get(), Screen_Change_Request::Fade_Out_In);
    // A second covers the popup's whole fade and some time after it. The box belongs to the list
    // below, so it must not dip with the popup's alpha, and no other box may light up.
    for (int i = 0; i < 60; ++i) {
        Run({});
        EXPECT_EQ(1.0f, background->Get_Box_Alpha(0)) << i;
        for (u32 other = 1; other < Menu_Background::Box_Count; ++other)
            EXPECT_EQ(0.0f, background->Get_Box_Alpha(other));
    }
    EXPECT_EQ(popup.Get(), Top());
}

TEST_F(Menu_Test, A_Curtain_Transition_Keeps_The_Screens_Lit_And_Goes_Black_Between_Them)
{
    Ref_Ptr<Recording_Movie> movie(new Recording_Movie);
    Ref_Ptr<Test_Screen> a(new Test_Screen("Screen_A"));
    Ref_Ptr<Test_Screen> b(new Test_Screen("Screen_B"));
    Start(a.Get());
    m_manager->Set_Background_Movie(movie.Get());
    Menu_Background* background = m_manager->Get_Background();
    ASSERT_NE(nullptr, background);
    const s32 styles[] = {1, 2};
    // The first pass pushes B over A, and the second pops back to A, so both directions of a stack
    // change run behind the curtain, each with its own style.
    for (const s32 style : styles) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        Test_Screen* from = static_cast<Test_Screen*>(Top());
        Test_Screen* to = from == a.Get() ? b.Get() : a.Get();
        Screen_Change_Request request = from == a.Get() ? Make_Push_Request(b.Get(), Screen_Change_Request::Fade_Out_In)
                                                        : Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
        // The functions that make requests take no style, so it is set on the finished request.
        request.style = style;
        from->next = request;
        Run({});
        ASSERT_EQ(style, m_manager->Get_Fade_Style());
        // Counted from the step after the request. Style 1 runs at 1.7 per second, about 35 steps
        // in all, and style 2 at 0.35 per second, about 171; both stay far below the loop's limit
        // of 600.
        int steps = 0;
        bool black_at_change = false;
        while (m_manager->Get_Fade() < 1.0f && steps < 600) {
            // The screens are not faded: the curtain hides the change.
            EXPECT_EQ(1.0f, static_cast<Test_Screen*>(Top())->Get_GUI().Get_Own_Alpha());
            // Noted before the step, so the one step in which the stack changes is recognised and
            // the curtain is read in that same step.
            const bool before = Top() == from;
            Run({});
            ++steps;
            if (before && Top() == to)
                black_at_change = background->Get_Curtain_Alpha() == 1.0f;
        }
        EXPECT_TRUE(black_at_change) << "the stack changes behind a black curtain";
        EXPECT_EQ(to, Top());
        // The curtain has to be gone completely by the time the fade reports its end.
        EXPECT_EQ(0.0f, background->Get_Curtain_Alpha());
        // Out and in at the style's rate: the whole transition's steps.
        EXPECT_NEAR((1.0f / (style == 2 ? 0.35f : 1.7f)) / Step, float(steps), 2.0f);
    }
}

TEST_F(Menu_Test, Cursor_Frames_The_Selected_Line_Bobs_And_Hides_Under_Another_Screen)
{
    // Placement beside the text's ends, below its centre, bobbing outwards at 7 radians a second.
    Ref_Ptr<Selection_Cursor> cursor(new Selection_Cursor);
    // The text is centred on x = 0.2 at height 0.5 and is 0.4 wide, so it runs from 0.0 to 0.4.
    cursor->Set_Position(JQZ_ORVO::Vec3{0.2f, 0.5f, 0.4f});
    cursor->Update(0.5f, 1.0f);
    EXPECT_EQ(0.0f, cursor->Get_Alpha()) << "nothing before it was first shown";
    cursor->Show(true);
    struct Case {
        float time;
    } cases[] = {{0.0f}, {0.1f}, {3.14159265f / 7.0f}};
    // Update takes the time since the last call while the rows give absolute times, so the
    // difference is passed on.
    float elapsed = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " s");
        cursor->Update(c.time - elapsed, 0.75f);
        elapsed = c.time;
        // Starts at its widest, 0.01, and is at -0.01 after pi / 7 s, half a cycle. The half
        // second spent before Show doesn't count: the first row expects the start of the cycle.
        const float bob = 0.01f * std::cos(7.0f * c.time);
        float x0, y0, x1, y1;
        cursor->Get_Arrow_Position(0, x0, y0);
        cursor->Get_Arrow_Position(1, x1, y1);
        // At time 0 the left arrow is at 0 - 0.08 - 0.01 = -0.09 and the right one at 0.4 + 0.096
        // + 0.01 = 0.506. The bob has opposite signs on the two sides, so the arrows move apart
        // and together instead of swaying.
        EXPECT_NEAR(0.2f - 0.2f - 0.08f - bob, x0, 1e-5f);
        EXPECT_NEAR(0.2f + 0.2f + 0.096f + bob, x1, 1e-5f);
        EXPECT_NEAR(0.5f - 0.028f, y0, 1e-6f);
        EXPECT_EQ(y0, y1);
        EXPECT_EQ(0.75f, cursor->Get_Alpha());
    }
    cursor->Show(false);
    // Hiding shows in the alpha only after an update, even though the alpha passed in is still
    // 0.75.
    cursor->Update(Step, 0.75f);
    EXPECT_EQ(0.0f, cursor->Get_Alpha());

    // On the stack: the selected line's cursor shows on the top screen only.
    Ref_Ptr<Test_Screen> a(new Test_Screen("Screen_A"));
    Ref_Ptr<Overlay_Screen> over(new Overlay_Screen("Screen_Over"));
    a->lines = {"one", "two"};
    over->lines = {"yes"};
    Start(a.Get());
    Run({});
    EXPECT_TRUE(a->Get_Cursor().Is_Shown());
    EXPECT_EQ(1.0f, a->Get_Cursor().Get_Alpha());
    a->next = Make_Push_Request(over.Get(), Screen_Change_Request::Fade_Out_In);
    Run({});
    ASSERT_TRUE(Run_Until_Top(over.Get()));
    // One more step after the overlay has settled, so both cursors have been updated with the
    // finished fade.
    Run({});
    EXPECT_TRUE(a->Get_Cursor().Is_Shown()) << "the covered screen still draws its list";
    // Being shown and being visible are separate here: the covered screen's cursor is still
    // switched on, and only its alpha takes it off the picture.
    EXPECT_EQ(0.0f, a->Get_Cursor().Get_Alpha());
    EXPECT_EQ(1.0f, over->Get_Cursor().Get_Alpha());
}

} // namespace
