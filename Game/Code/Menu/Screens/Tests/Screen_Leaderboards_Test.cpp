// The leaderboards screen under the menu manager, driven through a scripted controller, over
// scripted rankings and the platform's user on the file-backed layer.
#include "Menu/Menu_Manager.h"
#include "Scripted_Controller.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Challenge/Screen_Leaderboards.h"
#include "Network/Online_Platform.h"
#include "Network/Tests/Installed_Texts.h"
#include "Network/Tests/Online_Layer_Test.h"
#include "Network/Rankings/Tests/Scripted_Rankings.h"
#include "System/Input/Controller.h"

#include <set>
#include <string>
#include <vector>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Drives a leaderboards screen frame by frame through a real menu manager and checks what it
// shows. The fixture makes an online context current, scripts two boards of rankings and has a
// plain base screen push the leaderboards, so a test starts with them on top. Each step goes
// through Run, which sets the held controls on the scripted controller and then updates the
// manager by one sixtieth of a second. Rows may arrive some steps after a change, so tests wait
// for the status line before they look at them.
constexpr float Board_Step = 1.0f / 60.0f;


class Base_Screen final : public Menu_Screen {
public:
    const char* Get_Name() const override { return "Screen_Main"; }
    void Update_Logic(float dt, Menu_Navigator& navigator) override
    {
        Menu_Screen::Update_Logic(dt, navigator);
        // The request is handed over once and then cleared; left set, it would be made again on
        // the next update.
        if (next.kind != Screen_Change_Request::None) {
            Set_Change_Request(next, false);
            next = Screen_Change_Request();
        }
    }
    Screen_Change_Request next;
};

// Global because the menu takes its sound player as a plain function, which has no fixture to
// write to.
std::vector<std::string> g_board_sounds;
void Record_Board_Sound(const char* name) { g_board_sounds.push_back(name); }

class Screen_Leaderboards_Test : public Online_Layer_Test {
protected:
    void SetUp() override
    {
        Online_Layer_Test::SetUp();
        m_context = Make_Context();
        m_context->Make_Current();
        Create_Online_Platform(m_platform);
        m_rankings = std::make_unique<Scripted_Rankings>();
        // Board 0 has more rows than the twelve of a page and board 1 fewer. No other board is
        // filled, which is why board 14 later reads "Total: 0".
        m_rankings->boards[0] = Scripted_Rankings::Make_Rows(30);
        m_rankings->boards[1] = Scripted_Rankings::Make_Rows(5);
        g_board_sounds.clear();
        Set_Menu_Sound_Player(Record_Board_Sound);
        m_controller = new Scripted_Controller;

        m_base = new Base_Screen;
        m_screen = new Screen_Leaderboards;
        Create_Menu_Manager(m_manager, m_base.Get());
        m_manager->Set_Controlling_Player(true, 0);
        m_manager->Get_Navigator().Set_Controller_Override(m_controller.Get());
        Run({});
        // The push is made by the base screen itself in its next Update_Logic, so it takes the
        // same way as a change asked for by any screen.
        m_base->next = Make_Push_Request(m_screen.Get(), Screen_Change_Request::Cut);
        for (int i = 0; i < 600 && Top() != m_screen.Get(); ++i)
            Run({});
        // A fatal failure here keeps the test body from running on the wrong screen.
        ASSERT_EQ(m_screen.Get(), Top());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the manager goes before the screens it ran,
        // and the platform before the context that was current when it was created.
        m_manager.Reset();
        m_screen.Reset();
        m_base.Reset();
        Set_Menu_Sound_Player(nullptr);
        m_rankings.reset();
        m_platform.Reset();
        m_context.reset();
        Online_Layer_Test::TearDown();
    }
    void Run(std::set<u32> held)
    {
        m_controller->Hold(std::move(held));
        m_manager->Update(Board_Step);
    }
    // A press and its release.
    void Press(u32 control)
    {
        // The empty step matters: without it, two presses of the same control in a row would look
        // like one long hold.
        Run({control});
        Run({});
    }
    Menu_Screen* Top() const { return m_manager->Get_Screen(m_manager->Get_Stack_Count() - 1); }
    // Steps until the status line reads text (false when it never does).
    bool Run_Until_Status(const std::string& text)
    {
        // The text is compared before each step, so a status that already matches costs no step.
        for (int i = 0; i < 30; ++i) {
            if (text == m_screen->Get_Shown_Status().C_Str())
                return true;
            Run({});
        }
        return false;
    }
    std::vector<s32> Shown_Rows() const
    {
        std::vector<s32> rows;
        for (const auto& row : m_screen->Get_Shown_Rows())
            rows.push_back(row.row);
        return rows;
    }
    // Both ends are included: Range(0, 11) gives twelve rows.
    static std::vector<s32> Range(s32 first, s32 last)
    {
        std::vector<s32> rows;
        for (s32 r = first; r <= last; ++r)
            rows.push_back(r);
        return rows;
    }

    // These formats make the status strings the tests wait for: 30 rows put into "Total: %s" read
    // "Total: 30".
    Installed_Texts m_texts{{{"leaderboard_total_rows", "Total: %s"}, {"leaderboard_loading_ps3", "Loading"}}};
    std::unique_ptr<Online_Context> m_context;
    Owner_Ptr<Online_Platform> m_platform;
    std::unique_ptr<Scripted_Rankings> m_rankings;
    Ref_Ptr<Scripted_Controller> m_controller;
    Ref_Ptr<Base_Screen> m_base;
    Ref_Ptr<Screen_Leaderboards> m_screen;
    Owner_Ptr<Menu_Manager> m_manager;
};

TEST_F(Screen_Leaderboards_Test, Shows_Twelve_Rows_And_Wraps_The_Selection_With_The_Page_Following)
{
    EXPECT_EQ(Screen_Leaderboards::State_Showing, m_screen->Get_State());
    ASSERT_TRUE(Run_Until_Status("Total: 30"));
    EXPECT_EQ(Range(0, 11), Shown_Rows());
    EXPECT_TRUE(m_screen->Get_Shown_Rows()[0].selected);
    // Ranks count from 1 while rows and the scripted names count from 0, so row 0 shows "1."
    // beside "P0".
    EXPECT_STREQ("1.", m_screen->Get_Shown_Rows()[0].rank.C_Str());
    EXPECT_STREQ("P0", m_screen->Get_Shown_Rows()[0].name.C_Str());
    EXPECT_STREQ("100000", m_screen->Get_Shown_Rows()[0].score.C_Str());
    EXPECT_EQ(0x100000u | 0x4000u | 2u, m_screen->Get_Shown_Prompts());

    // The cases run in order, each from the selection the last one left: 0, 29, 28, 29, 0. With
    // row 29 selected the page starts at 29 - 11 = 18, and moving to 28 leaves it there, since
    // that row is already in view.
    struct Case {
        const char* what;
        u32 control;
        s32 selected, first;
    } cases[] = {
        {"up from row 0 selects the last row", Menu_Navigator::Control_Up, 29, 18},
        {"up within the page", Menu_Navigator::Control_Up, 28, 18},
        {"down", Menu_Navigator::Control_Down, 29, 18},
        {"down from the last row wraps to the first", Menu_Navigator::Control_Down, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_board_sounds.clear();
        Press(c.control);
        EXPECT_EQ(c.selected, m_screen->Get_Selected_Row());
        EXPECT_EQ(c.first, m_screen->Get_First_Row());
        EXPECT_EQ(Range(c.first, c.first + 11), Shown_Rows());
        // The whole list is compared, so a second sound, even one from the release step, fails as
        // a missing one does.
        EXPECT_EQ(std::vector<std::string>{"fx_next_item"}, g_board_sounds);
    }

    // The profile of the selected player: the sound, and the screen carries on.
    g_board_sounds.clear();
    Press(Screen_Leaderboards::Action_Show_Profile);
    EXPECT_EQ(std::vector<std::string>{"fx_next_item"}, g_board_sounds);
    EXPECT_EQ(Screen_Leaderboards::State_Showing, m_screen->Get_State());
}

TEST_F(Screen_Leaderboards_Test, Boards_And_Filters_Change_Around_And_Reset_The_Selection)
{
    ASSERT_TRUE(Run_Until_Status("Total: 30"));
    // Moves the selection off row 0, so that the first board change has something to reset.
    Press(Menu_Navigator::Control_Up);
    ASSERT_EQ(29, m_screen->Get_Selected_Row());
    struct Case {
        const char* what;
        u32 control;
        s32 board, filter;
        const char* status;
    } cases[] = {
        {"board 0 steps back to 14", Screen_Leaderboards::Action_Previous_Board, 14, 0, "Total: 0"},
        {"board 14 steps on to 0", Screen_Leaderboards::Action_Next_Board, 0, 0, "Total: 30"},
        {"next board", Screen_Leaderboards::Action_Next_Board, 1, 0, "Total: 5"},
        {"friends only", Screen_Leaderboards::Action_Change_Filter, 1, 1, "Total: 0"},
        {"all players again", Screen_Leaderboards::Action_Change_Filter, 1, 0, "Total: 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Press(c.control);
        EXPECT_EQ(c.board, m_screen->Get_Board());
        EXPECT_EQ(c.filter, m_screen->Get_Filter_Index());
        // Checked before waiting for the new rows: the reset belongs to the press and not to the
        // arrival of the data.
        EXPECT_EQ(0, m_screen->Get_Selected_Row());
        EXPECT_EQ(0, m_screen->Get_First_Row());
        ASSERT_TRUE(Run_Until_Status(c.status));
        if (std::string(c.status) == "Total: 0") {
            EXPECT_TRUE(Shown_Rows().empty());
            EXPECT_EQ(0u, m_screen->Get_Shown_Prompts() & 0x4000u) << "no profile to show";
        }
    }
}

TEST_F(Screen_Leaderboards_Test, Signing_Out_Shows_The_Error_Until_A_Retry_Finds_The_Player_Back_And_Back_Leaves)
{
    ASSERT_TRUE(Run_Until_Status("Total: 30"));
    Online_Config offline = Make_Config();
    offline.m_logged_on = false;
    // m_context stays alive while this one is current, so the player can be signed in again below
    // by making it current once more.
    auto signed_out = Make_Context(offline);
    signed_out->Make_Current();
    Run({});
    Run({});
    EXPECT_EQ(Screen_Leaderboards::State_Error, m_screen->Get_State());
    EXPECT_TRUE(m_screen->Was_Error_Shown());
    EXPECT_TRUE(Shown_Rows().empty());
    EXPECT_EQ(0x80u | 2u, m_screen->Get_Shown_Prompts());
    // A retry while still signed out comes back to the error.
    Press(Screen_Leaderboards::Action_Retry);
    Run({});
    EXPECT_EQ(Screen_Leaderboards::State_Error, m_screen->Get_State());

    m_context->Make_Current();
    Press(Screen_Leaderboards::Action_Retry);
    Run({});
    EXPECT_EQ(Screen_Leaderboards::State_Showing, m_screen->Get_State());
    ASSERT_TRUE(Run_Until_Status("Total: 30"));

    // Rankings unavailable: the error text while the screen stays.
    m_rankings->available = false;
    Run({});
    EXPECT_TRUE(m_screen->Was_Error_Shown());
    // The error is shown here as it was after signing out; the state tells the two apart, since
    // only signing out led to State_Error.
    EXPECT_EQ(Screen_Leaderboards::State_Showing, m_screen->Get_State());

    Press(Menu_Navigator::Control_Back);
    for (int i = 0; i < 600 && Top() != m_base.Get(); ++i)
        Run({});
    EXPECT_EQ(m_base.Get(), Top());
    // The base screen on top is not enough: the leaderboards must have left the stack altogether.
    EXPECT_FALSE(m_manager->Is_Screen_In_Stack("Screen_Leaderboards"));
}

} // namespace
