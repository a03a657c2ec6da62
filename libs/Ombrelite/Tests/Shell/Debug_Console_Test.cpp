// The debug console: paging keys, focus, page order and lifetime, the title it draws.
#include "Core/Log_Capture.h"
#include "Debug/Debug_Console.h"
#include "Exceptions/Assertion_Report.h"
#include "Input/Dummy_Devices.h"
#include "Input/Input.h"
#include "Input/Key_Codes.h"
#include "Render/Tridex_View.h"
#include "Scenery/View_Setup.h"
#include "Shell_Test_Support.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Pivrex_Sep_2002::Keyboard;

namespace {

constexpr int F1 = JQZ_Pivrex_Sep_2002::Key_F1;
// F2 and F3 are derived from F1, which relies on the key codes being consecutive.
constexpr int F2 = F1 + 1;
constexpr int F3 = F1 + 2;

// The keys the test presses for the next step, and how often the queue was emptied.
struct Key_Script {
    std::set<int> pressed;
    int clears = 0;
};

class Scripted_Keyboard : public JQZ_Pivrex_Sep_2002::Dummy_Keyboard {
public:
    explicit Scripted_Keyboard(std::shared_ptr<Key_Script> script) : m_script(std::move(script)) {}
    bool Was_Pressed(JQZ_ORVO::s32 key) override { return m_script->pressed.count(key) != 0; }
    void Clear_Queue() override { ++m_script->clears; }

private:
    std::shared_ptr<Key_Script> m_script;
};

class Scripted_Input : public JQZ_Pivrex_Sep_2002::Input {
public:
    void Poll() override {}
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Controller> Create_Controller(JQZ_ORVO::s32) override { return {}; }
    // The new keyboard shares the script with this input, so a test can change the keys after the
    // console has taken the keyboard.
    JQZ_ORVO::Owner_Ptr<Keyboard> Create_Keyboard() override
    {
        return JQZ_ORVO::Owner_Ptr<Keyboard>(new Scripted_Keyboard(m_script));
    }
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Mouse> Create_Mouse() override { return {}; }

    std::shared_ptr<Key_Script> m_script = std::make_shared<Key_Script>();
};

// Records what happens to it; the test keeps a reference of its own.
class Recording_Page : public Debug_Console_UI_Simple {
public:
    Recording_Page(int order, const char* name) : m_order(order), m_name(name) {}
    JQZ_ORVO::s32 Get_Order() override { return m_order; }
    const char* Get_Name() override { return m_name.c_str(); }
    void Update(Keyboard& keyboard, float) override
    {
        ++m_updates;
        m_last_keyboard = &keyboard;
        // The cast succeeds only for the scripted keyboard, so this records whether the page was
        // given real input in its latest update.
        m_last_saw_real_keyboard = dynamic_cast<Scripted_Keyboard*>(&keyboard) != nullptr;
    }
    void On_Activate() override { m_events.push_back("+"); }
    void On_Deactivate() override { m_events.push_back("-"); }
    // Prints exactly one line, so a drawn page adds one text after the title.
    void Draw() override { Print("line one", 1.0f, Debug_Colour{1, 1, 1, 1}); }

    int m_order;
    std::string m_name;
    int m_updates = 0;
    Keyboard* m_last_keyboard = nullptr;
    bool m_last_saw_real_keyboard = false;
    std::vector<std::string> m_events;
};

struct Drawn_Text {
    float x, y;
    // A copy, because the characters passed to Draw_Text need not outlive the call.
    std::string text;
    Debug_Colour colour;
};

// The console only hands its renderer's view on.
class Console_View : public Tridex_View {
public:
    Minidex* Get_Scene() override { return nullptr; }
    void Update_From_Camera() override {}
    void Prepare(Tridex_Object_Processor&) override {}
    const View_Setup& Get_View_Setup() override { return m_setup; }
    View_Setup m_setup{JQZ_ORVO::Mtx44::Identity(), JQZ_ORVO::Mtx44::Identity(), 1.0f, 0.1f, 10.0f, 1.0f};
};

class Recording_Renderer : public Debug_Console_Renderer {
public:
    // The list belongs to the test and is written through this pointer, so it has to exist
    // whenever a frame is drawn.
    explicit Recording_Renderer(std::vector<Drawn_Text>* texts) : m_texts(texts) {}
    void Step(float) override {}
    void Update_Frame(float) override {}
    // Each frame starts by emptying the list, so after Update_Frame it holds that frame alone.
    void Clear_Vertices() override { m_texts->clear(); }
    void Draw_Text(float x, float y, const char* text, float, const Debug_Colour& colour) override
    {
        m_texts->push_back({x, y, text, colour});
    }
    float Get_Line_Height(float scale) override { return 16.0f * scale; }
    void Commit_Vertices() override {}
    Tridex_View* Get_View() override { return &m_view; }

    std::vector<Drawn_Text>* m_texts;
    Console_View m_view;
};

class Debug_Console_Test : public ::testing::Test {
protected:
    Debug_Console_Test() : m_console(new Debug_Console_Impl) {}
    // The console is deleted in the destructor's body, before m_input is destroyed.
    ~Debug_Console_Test() override { delete m_console; }

    // Runs one step of a sixtieth of a second with the given keys down, then releases them so that
    // they cannot act again in a later step. An empty list gives a step without input.
    void Press_And_Step(std::initializer_list<int> keys)
    {
        m_input.m_script->pressed = keys;
        m_console->Step(1.0f / 60.0f);
        m_input.m_script->pressed.clear();
    }
    // Keep the returned reference: the console drops a page that nobody else holds at its next
    // step, so ignoring the result would lose the page.
    JQZ_ORVO::Ref_Ptr<Recording_Page> Add(int order, const char* name)
    {
        JQZ_ORVO::Ref_Ptr<Recording_Page> page(new Recording_Page(order, name));
        m_console->Add_Page(page.Get());
        return page;
    }
    // Needs at least one page, because the current index is 0 even when there are none.
    std::string Current_Name() { return m_console->Get_Page(m_console->Get_Current_Page())->Get_Name(); }

    Scripted_Input m_input; // made first: the console takes its keyboard
    Debug_Console_Impl* m_console;
};

TEST_F(Debug_Console_Test, Starts_Disabled_Hidden_Focused_Without_Pages)
{
    EXPECT_EQ(m_console, Debug_Console::Instance());
    EXPECT_FALSE(m_console->Is_Enabled());
    EXPECT_FALSE(m_console->Is_Shown());
    // Focus is on from the start, so enabling the console is enough to make it read the real
    // keyboard.
    EXPECT_TRUE(m_console->Has_Keyboard_Focus());
    EXPECT_EQ(0u, m_console->Get_Page_Count());
    EXPECT_EQ(nullptr, m_console->Get_Render_View());
}

TEST_F(Debug_Console_Test, Disabled_It_Ignores_F1_Yet_Empties_The_Keyboard_Queue)
{
    auto page = Add(0, "Page");
    Press_And_Step({F1});
    Press_And_Step({F1});
    EXPECT_FALSE(m_console->Is_Shown());
    EXPECT_FALSE(page->m_last_saw_real_keyboard);
    EXPECT_EQ(2, page->m_updates);
    // The queue is emptied once in each step even while disabled, so old key presses do not pile
    // up until the console is enabled.
    EXPECT_EQ(2, m_input.m_script->clears);
    // The page was handed the console's stand-in keyboard, never the real one.
    EXPECT_EQ(page->m_last_keyboard, &m_console->Get_Keyboard());
    EXPECT_EQ(nullptr, dynamic_cast<Scripted_Keyboard*>(&m_console->Get_Keyboard()));
}

TEST_F(Debug_Console_Test, Only_Enabled_And_Focused_It_Reads_The_Real_Keyboard)
{
    Keyboard& stand_in = m_console->Get_Keyboard();
    ASSERT_EQ(nullptr, dynamic_cast<Scripted_Keyboard*>(&stand_in));
    m_console->Set_Enabled(true);
    EXPECT_NE(nullptr, dynamic_cast<Scripted_Keyboard*>(&m_console->Get_Keyboard()));
    m_console->Set_Keyboard_Focus(false);
    EXPECT_EQ(&stand_in, &m_console->Get_Keyboard());
    m_console->Set_Keyboard_Focus(true);
    m_console->Set_Enabled(false);
    EXPECT_EQ(&stand_in, &m_console->Get_Keyboard());
}

TEST_F(Debug_Console_Test, F1_Shows_And_Hides_And_Logs_Only_Real_Changes)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(7, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    auto page = Add(0, "Page");
    m_console->Set_Enabled(true);
    Press_And_Step({F1});
    EXPECT_TRUE(m_console->Is_Shown());
    EXPECT_TRUE(page->Is_Active());
    // A step without keys updates the page once more, now that it is shown and active, so it
    // receives the real keyboard.
    Press_And_Step({});
    EXPECT_TRUE(page->m_last_saw_real_keyboard);
    // The console is already shown, so this changes nothing and adds no line to the two expected
    // at the end.
    m_console->Set_Shown(true);
    Press_And_Step({F1});
    EXPECT_FALSE(m_console->Is_Shown());
    EXPECT_FALSE(page->Is_Active());
    EXPECT_EQ((std::vector<std::string>{"Debug console shown", "Debug console hidden"}), log->Texts());
}

TEST_F(Debug_Console_Test, Pages_Sort_By_Order_Then_Name_And_The_First_Added_Becomes_Current)
{
    auto perf = Add(0, "Performance");
    auto log_page = Add(2, "Debug log");
    auto safe = Add(-1, "Safe area");
    auto audio = Add(0, "Audio stats");
    ASSERT_EQ(4u, m_console->Get_Page_Count());
    // The order value decides first, -1 before 0 before 2. The two pages with order 0 are then
    // sorted by name, so Audio stats comes before Performance although it was added later.
    const char* expected[] = {"Safe area", "Audio stats", "Performance", "Debug log"};
    for (JQZ_ORVO::u32 i = 0; i < 4; ++i)
        EXPECT_STREQ(expected[i], m_console->Get_Page(i)->Get_Name());
    // Index 0 was current when the first page came and stays 0.
    EXPECT_EQ(0, m_console->Get_Current_Page());
    // Performance was activated when it was the only page. Later pages sorted in front of it move
    // it to index 2, but adding them does not pass the activation on, although index 0 now names
    // Safe area.
    EXPECT_TRUE(perf->Is_Active());
    EXPECT_FALSE(safe->Is_Active());
}

TEST_F(Debug_Console_Test, F2_And_F3_Page_Around_Both_Ends)
{
    auto a = Add(0, "A");
    auto b = Add(0, "B");
    auto c = Add(0, "C");
    m_console->Set_Enabled(true);
    m_console->Set_Shown(true);
    // F2 goes back one page and F3 forward. From index 0 of three pages F2 wraps to 2, the first
    // F3 wraps from 2 to 0, and the second goes on to 1.
    Press_And_Step({F2});
    EXPECT_EQ("C", Current_Name());
    EXPECT_TRUE(c->Is_Active());
    EXPECT_FALSE(a->Is_Active());
    Press_And_Step({F3});
    EXPECT_EQ("A", Current_Name());
    Press_And_Step({F3});
    EXPECT_EQ("B", Current_Name());
    EXPECT_TRUE(b->Is_Active());
    // A is activated when added, left by F2, entered again by the first F3 and left by the second,
    // which gives two pairs of events.
    EXPECT_EQ((std::vector<std::string>{"+", "-", "+", "-"}), a->m_events);
    // Only the active page sees the real keyboard.
    EXPECT_TRUE(b->m_last_saw_real_keyboard);
    EXPECT_FALSE(c->m_last_saw_real_keyboard);
}

TEST_F(Debug_Console_Test, Without_Focus_Pages_Get_The_Dummy_Keyboard)
{
    auto a = Add(0, "A");
    m_console->Set_Enabled(true);
    m_console->Set_Shown(true);
    m_console->Set_Keyboard_Focus(false);
    // F1 would hide the console if it were read, so its staying shown proves that the key was
    // ignored. The queue is still emptied.
    Press_And_Step({F1});
    EXPECT_TRUE(m_console->Is_Shown());
    EXPECT_FALSE(a->m_last_saw_real_keyboard);
    EXPECT_EQ(1, m_input.m_script->clears);
}

TEST_F(Debug_Console_Test, A_Page_Nobody_Else_Holds_Leaves_At_The_Next_Step)
{
    auto a = Add(0, "A");
    auto b = Add(0, "B");
    auto c = Add(0, "C");
    m_console->Set_Enabled(true);
    m_console->Set_Shown(true);
    Press_And_Step({F3});
    EXPECT_EQ("B", Current_Name());
    // Now the console holds the last reference to C. The page stays in the list until the next
    // step looks for such pages.
    c.Reset();
    Press_And_Step({});
    ASSERT_EQ(2u, m_console->Get_Page_Count());
    // The index drops by one whichever page left.
    EXPECT_EQ("A", Current_Name());
    EXPECT_TRUE(a->Is_Active());
    a.Reset();
    b.Reset();
    Press_And_Step({});
    EXPECT_EQ(0u, m_console->Get_Page_Count());
    // With every page gone the index stops at 0 and does not become negative.
    EXPECT_EQ(0, m_console->Get_Current_Page());
}

TEST_F(Debug_Console_Test, Remove_Page_Makes_The_First_Page_Current)
{
    auto a = Add(0, "A");
    auto b = Add(0, "B");
    m_console->Remove_Page(a.Get());
    ASSERT_EQ(1u, m_console->Get_Page_Count());
    EXPECT_EQ(0, m_console->Get_Current_Page());
    EXPECT_TRUE(b->Is_Active());
    // Only the test's own reference is left, so the console released its reference at once and did
    // not wait for a step.
    EXPECT_EQ(1u, a->Ref_Count());
}

TEST_F(Debug_Console_Test, Draws_The_Title_And_The_Current_Page_When_Shown)
{
    std::vector<Drawn_Text> texts;
    // The console takes ownership of the renderer; the test sees what is drawn only through the
    // list.
    m_console->Set_Renderer(JQZ_ORVO::Owner_Ptr<Debug_Console_Renderer>(new Recording_Renderer(&texts)));
    m_console->Update_Frame(0.01f);
    // While hidden, the console draws nothing and offers no view, even though a renderer is set.
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(nullptr, m_console->Get_Render_View());

    m_console->Set_Enabled(true);
    m_console->Set_Shown(true);
    EXPECT_NE(nullptr, m_console->Get_Render_View());
    m_console->Update_Frame(0.01f);
    ASSERT_EQ(1u, texts.size());
    // Without pages the title still appears, with zero for both numbers and no key hint.
    EXPECT_EQ("DEBUG CONSOLE [0/0]:", texts[0].text);

    auto a = Add(0, "Alpha");
    auto b = Add(1, "Beta");
    m_console->Update_Frame(0.01f);
    ASSERT_EQ(2u, texts.size());
    // The page number shown counts from 1, so index 0 of two pages reads 1/2.
    EXPECT_EQ("DEBUG CONSOLE [F2/F3] (1/2): Alpha", texts[0].text);
    EXPECT_EQ(30.0f, texts[0].y);
    EXPECT_EQ(1.0f, texts[0].colour.r);
    EXPECT_EQ("line one", texts[1].text);
    // The page's text begins below the title: 30 + 17.6 = 47.6. With this renderer's 16 units per
    // line, a step of 17.6 is what a scale of 1.1 gives.
    EXPECT_FLOAT_EQ(47.6f, texts[1].y);

    m_console->Set_Keyboard_Focus(false);
    m_console->Update_Frame(0.01f);
    // Losing the focus dims the title: its red falls from 1.0 to 0.4, with alpha at 0.9.
    EXPECT_FLOAT_EQ(0.4f, texts[0].colour.r);
    EXPECT_FLOAT_EQ(0.9f, texts[0].colour.a);
}

// Counts a report in the integer passed as context and answers "ignore", so the code that raised
// it carries on and the test can make its next call.
int Count_Reports(const char*, void* context)
{
    ++*static_cast<int*>(context);
    return JQZ_ORVO::Assertion_Answer_Ignore_Now;
}

TEST(Debug_Console_UI_Simple, Printing_Outside_Render_Is_Reported)
{
    int reports = 0;
    JQZ_ORVO::Set_Assertion_Answer_Override(Count_Reports, &reports);
    JQZ_ORVO::Ref_Ptr<Recording_Page> page(new Recording_Page(0, "P"));
    page->Print("x", 1.0f, Debug_Colour{1, 1, 1, 1});
    // Given values beforehand, so they are defined whatever Get_Pen does outside a render.
    float x = 0, y = 0;
    page->Get_Pen(&x, &y);
    page->Set_Pen(1, 2);
    EXPECT_EQ(nullptr, page->Get_Renderer(&y));
    // The override holds the address of a local variable, so it is removed before the test
    // returns. The count of 4 is one report for each of Print, Get_Pen, Set_Pen and Get_Renderer.
    JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);
    EXPECT_EQ(4, reports);
}

} // namespace
