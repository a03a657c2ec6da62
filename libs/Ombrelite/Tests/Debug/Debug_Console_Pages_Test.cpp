// The console with its built-in pages and its renderer: paging, focus and keys drive what is drawn.
#include "Overlay_Test_Support.h"

#include "Debug/Debug_Console.h"
#include "Debug/Debug_Console_Pages.h"
#include "Debug/Ingame_Profiler.h"
#include "Input/Key_Codes.h"
#include "Render/Frame_Stats.h"

#include <gtest/gtest.h>

using namespace Overlay_Test;
using JQZ_ORVO::s32;

namespace {

constexpr int F1 = JQZ_Pivrex_Sep_2002::Key_F1;
// The F keys are taken to have consecutive codes, so each is an offset from F1. F4 is left out
// because no test presses it.
constexpr int F2 = F1 + 1, F3 = F1 + 2, F5 = F1 + 4, F6 = F1 + 5;

// Compares exactly, without a tolerance, so a colour has to reach the vertices unrounded for the
// expected literals to match.
bool Same(const Debug_Colour& a, const Debug_Colour& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Drives a real console from both ends. Step feeds scripted keys to the console's logic, and Frame
// lets it draw and decodes the renderer's vertices back into text lines and a shape count. The
// tests therefore check what would appear on screen as well as the page state behind it.
class Debug_Console_Pages_Test : public ::testing::Test {
protected:
    Debug_Console_Pages_Test() : m_display(800, 600)
    {
        Create_Debug_Console(m_owner);
        // The tests need calls of the implementation class, such as Get_Renderer, so the pointer
        // is cast down once here. It is borrowed, as is m_renderer: m_owner keeps the console
        // alive.
        m_console = static_cast<Debug_Console_Impl*>(m_owner.Get());
        m_console->Set_Enabled(true);
        m_console->Create_Renderer(nullptr, 0);
        m_renderer = static_cast<Debug_Console_Renderer_Impl*>(m_console->Get_Renderer());
    }
    ~Debug_Console_Pages_Test() override
    {
        // The console goes first, while the device, input and display members still exist.
        // Clearing listener 3 afterwards leaves no callback of this test's log page registered for
        // the next test.
        m_owner.Reset();
        JQZ_Core_Dec_2005::Set_Log_Listener(3, {});
    }

    // Runs one logic step with the given keys pressed. The scripted keyboard shares this key set
    // with m_input, so filling it is enough for the console to see the presses.
    void Step(std::initializer_list<int> keys = {})
    {
        m_input.m_keys->keys = keys;
        m_console->Step(1.0f / 60.0f);
        // Emptied at once, so a press lasts one step and a Frame call that follows sees no key
        // down.
        m_input.m_keys->keys.clear();
    }
    // Shows the console and goes forward to the page named name.
    void Show_Page(const char* name)
    {
        // F1 toggles the console, so pressing it while the console is shown would hide it.
        if (!m_console->Is_Shown())
            Step({F1});
        // Eight presses make a full circle through the eight pages, so an unknown name ends in the
        // failure below and not in an endless loop. That ASSERT leaves this helper only; the
        // calling test carries on.
        for (int i = 0; i < 8 && std::string(Current()->Get_Name()) != name; ++i)
            Step({F3});
        ASSERT_EQ(std::string(name), Current()->Get_Name());
    }
    Debug_Console_Page* Current() { return m_console->Get_Page(m_console->Get_Current_Page()); }
    // Draws one frame and reads it back. While the console is hidden nothing is redrawn, so the
    // result is then the previous frame's text.
    std::vector<Drawn_Line> Frame(int* shapes = nullptr)
    {
        m_console->Update_Frame(1.0f / 60.0f);
        return Read_Text(m_renderer->Get_Vertices(), m_renderer->Get_Vertex_Count(), shapes);
    }
    // The band of shape k (0 the first shape after the text).
    void Shape_Extent(s32 k, float& x0, float& y0, float& x1, float& y1)
    {
        s32 seen = -1;
        const Debug_Console_Vertex* v = m_renderer->Get_Vertices();
        for (s32 q = 0; q + 6 <= m_renderer->Get_Vertex_Count(); q += 6) {
            // A quad whose first vertex has the texel 0.01, 0.01 is a shape; other quads are
            // glyphs. The short circuit keeps glyphs from advancing seen, so with k = 1 the first
            // shape sets it to 0 and is skipped, and the second sets it to 1 and is measured.
            if (!(v[q].u == 0.01f && v[q].v == 0.01f) || ++seen != k)
                continue;
            // The limits start inverted, so the first vertex replaces all four.
            x0 = y0 = 1e9f;
            x1 = y1 = -1e9f;
            for (s32 i = 0; i < 6; ++i) {
                x0 = std::min(x0, v[q + i].x);
                x1 = std::max(x1, v[q + i].x);
                y0 = std::min(y0, v[q + i].y);
                y1 = std::max(y1, v[q + i].y);
            }
            return;
        }
        // Reached when there are k shapes or fewer. The outputs then keep the values the caller
        // passed in.
        ADD_FAILURE() << "no shape " << k;
    }

    // Declared first and so destroyed last: the recording device outlives the renderer that draws
    // on it.
    Device_World m_world;
    Scripted_Input m_input; // before the console: it takes its keyboard
    Sized_Display m_display;
    JQZ_ORVO::Owner_Ptr<Debug_Console> m_owner;
    Debug_Console_Impl* m_console = nullptr;
    Debug_Console_Renderer_Impl* m_renderer = nullptr;
};

} // namespace

TEST_F(Debug_Console_Pages_Test, The_Eight_Built_In_Pages_Sort_By_Order_Then_Name)
{
    const char* expected[] = {"Safe area",    "Audio stats",             "Controller stats", "Performance",
                              "Debug values", "Debug values [foldered]", "Statistics",       "Debug log"};
    // Has to stop the test on a mismatch, because the loop asks for pages 0 to 7.
    ASSERT_EQ(8u, m_console->Get_Page_Count());
    for (JQZ_ORVO::u32 i = 0; i < 8; ++i)
        EXPECT_EQ(std::string(expected[i]), m_console->Get_Page(i)->Get_Name()) << i;
    // The console's own references keep them through its steps.
    Step();
    EXPECT_EQ(8u, m_console->Get_Page_Count());
}

TEST_F(Debug_Console_Pages_Test, Paging_And_Focus_Drive_What_Is_Drawn)
{
    EXPECT_EQ(nullptr, m_console->Get_Render_View());
    Step({F1});
    ASSERT_TRUE(m_console->Is_Shown());
    EXPECT_EQ(m_renderer->Get_View(), m_console->Get_Render_View());

    int shapes = 0;
    std::vector<Drawn_Line> lines = Frame(&shapes);
    ASSERT_EQ(3u, lines.size());
    // Spaces make no quads and cannot be read back, so Glyphs strips them from the expected text
    // too.
    EXPECT_EQ(Glyphs("DEBUG CONSOLE [F2/F3] (1/8): Safe area"), lines[0].text);
    EXPECT_EQ(0.0f, lines[0].x);
    EXPECT_EQ(30.0f, lines[0].y);
    EXPECT_TRUE(Same({1, 1, 0, 1}, lines[0].colour));
    EXPECT_EQ(Glyphs("[F5] Larger [F6] Smaller"), lines[1].text);
    // The title line is 17.6 units high and the next one 16, which gives 30, 47.6 and 63.6.
    EXPECT_FLOAT_EQ(47.6f, lines[1].y);
    EXPECT_TRUE(Same({1, 0.5f, 0, 1}, lines[1].colour));
    EXPECT_EQ(Glyphs("Safe area 85%"), lines[2].text);
    EXPECT_FLOAT_EQ(63.6f, lines[2].y);
    EXPECT_EQ(4, shapes); // the safe-area frame

    // F2 from the first page wraps to the last: the log, which saw the console shown.
    Step({F2});
    lines = Frame();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Glyphs("DEBUG CONSOLE [F2/F3] (8/8): Debug log"), lines[0].text);
    bool logged = false;
    for (size_t i = 1; i < lines.size(); ++i)
        logged |= lines[i].text.find(Glyphs("Debug console shown")) != std::string::npos;
    EXPECT_TRUE(logged);

    // From page 8 the first F3 wraps to page 1 and the second reaches page 2.
    Step({F3});
    Step({F3});
    lines = Frame();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(Glyphs("DEBUG CONSOLE [F2/F3] (2/8): Audio stats"), lines[0].text);
    EXPECT_EQ(Glyphs("FMOD stats disabled!"), lines[1].text);
    // Six vertices per decoded glyph account for the whole buffer, so the page drew no shapes
    // besides its text.
    EXPECT_EQ(static_cast<s32>(6 * (lines[0].text.size() + lines[1].text.size())), m_renderer->Get_Vertex_Count());

    // Without the keyboard the title dims, and the keys no longer page.
    m_console->Set_Keyboard_Focus(false);
    Step({F3});
    lines = Frame();
    EXPECT_EQ(Glyphs("DEBUG CONSOLE [F2/F3] (2/8): Audio stats"), lines[0].text);
    EXPECT_TRUE(Same({0.4f, 0.4f, 0, 0.9f}, lines[0].colour));

    // Hidden, the view is gone and the mesh keeps what it had.
    m_console->Set_Keyboard_Focus(true);
    Step({F1});
    EXPECT_EQ(nullptr, m_console->Get_Render_View());
    const s32 count = m_renderer->Get_Vertex_Count();
    Frame();
    EXPECT_EQ(count, m_renderer->Get_Vertex_Count());
}

TEST_F(Debug_Console_Pages_Test, Safe_Area_Keys_Clamp_The_Percent_And_Move_The_Frame)
{
    struct Case {
        int key;
        int presses;
        s32 percent;
        float x0, y0, x1, y1; // the frame's outer edges
    };
    // The frame is the letterboxed 16:9 picture shrunk by the margin: 1066.7 console units across
    // at any window shape (the console's 800 x 600 screen is 4:3).
    constexpr float Picture = 600.0f * 16.0f / 9.0f;
    // The rows build on each other, one percent per press, starting at 85: three F5 give 88,
    // twenty more stop at 100, fifty F6 give 50 and forty more give 10. At 88 percent the margin
    // is 6 percent a side, so y runs from 36 to 564.
    const Case cases[] = {
        {F5, 3, 88, 400 - Picture * 0.44f, 600 * 0.06f, 400 + Picture * 0.44f, 600 - 600 * 0.06f},
        {F5, 20, 100, 400 - Picture / 2, 0, 400 + Picture / 2, 600},
        {F6, 50, 50, 400 - Picture / 4, 150, 400 + Picture / 4, 450},
        {F6, 40, 10, 400 - Picture * 0.05f, 270, 400 + Picture * 0.05f, 330},
    };
    Show_Page("Safe area");
    auto* page = static_cast<Debug_Console_Page_Safe_Area*>(Current());
    for (const Case& c : cases) {
        for (int i = 0; i < c.presses; ++i)
            Step({c.key});
        EXPECT_EQ(c.percent, page->Get_Percent());
        int shapes = 0;
        const std::vector<Drawn_Line> lines = Frame(&shapes);
        ASSERT_EQ(4, shapes) << c.percent;
        EXPECT_EQ(Glyphs("Safe area " + std::to_string(c.percent) + "%"), lines[2].text);
        float x0, y0, x1, y1, unused;
        // One variable can take several unwanted results, because each output is computed from
        // itself and the vertices alone.
        Shape_Extent(0, x0, y0, unused, y1); // the left band
        Shape_Extent(1, unused, unused, x1, unused); // the right band
        EXPECT_NEAR(c.x0, x0, 1e-3f) << c.percent;
        EXPECT_NEAR(c.x1, x1, 1e-3f) << c.percent;
        EXPECT_NEAR(c.y0, y0, 1e-3f) << c.percent;
        EXPECT_NEAR(c.y1, y1, 1e-3f) << c.percent;
    }

    // Thirty presses from 10 percent would reach -20; the value stops at 0.
    for (int i = 0; i < 30; ++i)
        Step({F6});
    EXPECT_EQ(0, page->Get_Percent());

    // The same frame at every window shape: the picture is letterboxed to 16:9.
    for (int i = 0; i < 100; ++i)
        Step({F5});
    for (const Display_Size& size : {Make_Display_Size(800, 600), Make_Display_Size(1600, 900),
                                     Make_Display_Size(2560, 1080), Make_Display_Size(300, 900)}) {
        // Get_Settings returns a pointer to this member, so the next frame sees the new window
        // size.
        m_display.m_settings = size;
        Frame();
        float x0, x1, unused;
        Shape_Extent(0, x0, unused, unused, unused);
        Shape_Extent(1, unused, unused, x1, unused);
        // 1600 / 3 is 533.33, half the picture's 1066.67 units, so at 100 percent the frame
        // reaches past both sides of the 800-unit screen.
        EXPECT_NEAR(400 - 1600.0f / 3, x0, 1e-2f) << size.width << " x " << size.height;
        EXPECT_NEAR(400 + 1600.0f / 3, x1, 1e-2f) << size.width << " x " << size.height;
    }
}

TEST_F(Debug_Console_Pages_Test, Controller_Stats_Pages_Through_Eight_Slots)
{
    Show_Page("Controller stats");
    auto* page = static_cast<Debug_Console_Page_Controller_Stats*>(Current());
    // Slot 1 has no controller: the header only.
    std::vector<Drawn_Line> lines = Frame();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(Glyphs("Controller #1      [F5] Previous    [F6] Next"), lines[1].text);

    struct Case {
        int key;
        s32 index;
    };
    // Starting from index 0, F5 wraps back to 7 and F6 wraps forward to 0, then goes on to 1 and
    // 2. Index 2 is the one slot where the scripted input returns a controller.
    for (const Case& c : {Case{F5, 7}, Case{F6, 0}, Case{F6, 1}, Case{F6, 2}}) {
        Step({c.key});
        EXPECT_EQ(c.index, page->Get_Index()) << c.index;
        // The last index asked for shows that the page requested the controller of its new slot.
        EXPECT_EQ(c.index, m_input.m_asked.back()) << c.index;
    }

    // Slot 3's controller: axes in the first column, buttons in the next, no trigger column.
    lines = Frame();
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(Glyphs("Controller #3      [F5] Previous    [F6] Next"), lines[1].text);
    const float top = lines[1].y + 16.0f;
    // Axis values are 0.25 * (i + 1), and the columns are a third of 800 units apart. The button
    // is read as a line of its own because y jumps back from top + 16 to top; with a single axis
    // it would share that axis's y and be joined to its text.
    const struct {
        const char* text;
        float x, y;
    } expected[] = {{"Axis #1:  0.2500", 0, top}, {"Axis #2:  0.5000", 0, top + 16}, {"Button #1: down", 266.66666f, top}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Glyphs(expected[i].text), lines[2 + i].text);
        EXPECT_FLOAT_EQ(expected[i].x, lines[2 + i].x) << expected[i].text;
        EXPECT_FLOAT_EQ(expected[i].y, lines[2 + i].y) << expected[i].text;
    }
}

TEST_F(Debug_Console_Pages_Test, Performance_Shows_Rates_Times_And_Heap_On_Request)
{
    Frame_Stats& stats = Get_Frame_Stats();
    // The statistics and timings are shared by the whole program, so copies are kept and put back
    // at the end of the test.
    const Frame_Stats saved_stats = stats;
    const Frame_Timings saved_timings = Get_Frame_Timings();
    stats.Set_Steps_Run(2);
    stats.Set_Skipped_Count(1);
    Get_Frame_Timings() = Frame_Timings{12.5f, 3.25f, 0.0f, 1.5f};
    // The FPS counter is the profiler's bars.
    Ingame_Profiler profiler;

    Show_Page("Performance");
    // The current rate comes last and lies between the other two, so current, minimum and maximum
    // all differ in the text. The extra Frame below samples 45 again and changes none of them.
    for (float fps : {30.0f, 60.0f, 45.0f}) {
        stats.Set_Leading_Float(fps);
        Frame();
    }
    std::vector<Drawn_Line> lines = Frame();
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(Glyphs("[F5] Enable FPS counter"), lines[1].text);
    EXPECT_EQ(Glyphs("[F6] Enable heap stats"), lines[2].text);
    EXPECT_EQ(Glyphs("FPS: 45.00 (min: 30.00, max: 60.00, upd: 2, skip: 1)"), lines[3].text);
    EXPECT_EQ(Glyphs("CPU: Cycle: 12.50ms (2x:1) (max: 12.50ms), Render:  3.25ms (max:  3.25ms), Wait:  1.50ms"),
              lines[4].text);
    EXPECT_EQ(Glyphs("Malloc heap stats disabled"), lines[5].text);

    Step({F5});
    Step({F6});
    EXPECT_TRUE(stats.Get_Fps_Counter());
    EXPECT_TRUE(profiler.Is_Enabled());
    lines = Frame();
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ(Glyphs("[F5] Disable FPS counter"), lines[1].text);
    EXPECT_EQ(Glyphs("[F6] Disable heap stats"), lines[2].text);
    // Heap figures vary from run to run, so the check covers just the start of each line.
    EXPECT_EQ(0u, lines[5].text.find(Glyphs("Malloc heap: usage"))) << lines[5].text;
    EXPECT_EQ(0u, lines[6].text.find(Glyphs("Malloc heap: max tracked usage"))) << lines[6].text;
    Step({F5});
    EXPECT_FALSE(stats.Get_Fps_Counter());
    EXPECT_FALSE(profiler.Is_Enabled());

    stats = saved_stats;
    Get_Frame_Timings() = saved_timings;
}

TEST_F(Debug_Console_Pages_Test, The_Log_Page_Shows_The_Last_29_Lines_Oldest_First)
{
    Show_Page("Debug log");
    auto* page = static_cast<Debug_Console_Page_Debug_Log*>(Current());
    // Nothing else writes to the page's listener from here on.
    JQZ_Core_Dec_2005::Set_Log_Listener(3, {});
    for (int i = 0; i < 31; ++i)
        page->Get_Log().Write(i % 3 == 0 ? 4 : i % 3 == 1 ? 5 : 0, ("line" + std::to_string(i)).c_str());
    // This is the 32nd line written, so line0 to line2 have dropped out and line3 comes first. Its
    // 200 characters are cut to 127.
    page->Get_Log().Write(0, std::string(200, 'x').c_str());

    const std::vector<Drawn_Line> lines = Frame();
    ASSERT_EQ(30u, lines.size()); // the title and 29 lines
    EXPECT_EQ("line3", lines[1].text);
    EXPECT_TRUE(Same({1, 0, 0, 1}, lines[1].colour)); // error
    EXPECT_EQ("line4", lines[2].text);
    EXPECT_TRUE(Same({1, 1, 0, 1}, lines[2].colour)); // warning
    EXPECT_EQ("line5", lines[3].text);
    EXPECT_TRUE(Same({1, 1, 1, 1}, lines[3].colour));
    EXPECT_EQ("line30", lines[28].text);
    EXPECT_EQ(std::string(127, 'x'), lines[29].text);
}

// The ring is filled with 5, -1 and 58 twos. Each extreme is then overwritten in turn, so the
// limits must come from the samples still held and not from a running record.
TEST(Debug_Sample_Ring, Keeps_Minimum_And_Maximum_Of_The_Last_60_Samples)
{
    Debug_Sample_Ring ring;
    ring.Add(5.0f);
    EXPECT_EQ(5.0f, ring.minimum);
    EXPECT_EQ(5.0f, ring.maximum);
    ring.Add(-1.0f);
    for (int i = 0; i < 58; ++i)
        ring.Add(2.0f);
    EXPECT_EQ(60, ring.count);
    EXPECT_EQ(-1.0f, ring.minimum);
    EXPECT_EQ(5.0f, ring.maximum);
    ring.Add(3.0f); // replaces the 5
    EXPECT_EQ(3.0f, ring.maximum);
    ring.Add(2.0f); // replaces the -1
    EXPECT_EQ(2.0f, ring.minimum);
    EXPECT_EQ(60, ring.count);
    ring.Reset();
    EXPECT_EQ(0, ring.count);
    // A limit left over from before the reset would show here, since the old minimum of 2 is below
    // 7.
    ring.Add(7.0f);
    EXPECT_EQ(7.0f, ring.minimum);
    EXPECT_EQ(7.0f, ring.maximum);
}
