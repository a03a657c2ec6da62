// The Flash manager's debug console page: the memory lines, the totals in green within the budget
// and red past it, and a titled graph of each movie sampled in the current frame.
#include "Flash/Flash_Debug_Page.h"
#include "Flash/Flash_Manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using JQZ_Ombrelite_Jul_2007::Debug_Colour;

namespace {

/// Keeps what a page draws.
class Recording_Renderer final : public JQZ_Ombrelite_Jul_2007::Debug_Console_Renderer {
public:
    struct Text {
        std::string text;
        float y, scale;
        Debug_Colour colour;
    };
    struct Line {
        float x0, y0, x1, y1;
    };
    std::vector<Text> texts;
    std::vector<Line> lines;

    void Step(float) override {}
    void Update_Frame(float) override {}
    void Clear_Vertices() override {}
    void Draw_Text(float, float y, const char* text, float scale, const Debug_Colour& colour) override
    {
        // The text is copied into a std::string, so a record stays valid even if the page formats
        // its next line into the same buffer.
        texts.push_back({text, y, scale, colour});
    }
    // At scale 1 a line is 16 units high and at scale 0.5 it is 8. The tests' expected positions
    // are built on these two figures.
    float Get_Line_Height(float scale) override { return 16.0f * scale; }
    void Draw_Line(const Debug_Colour&, float x0, float y0, float x1, float y1, float) override
    {
        lines.push_back({x0, y0, x1, y1});
    }
    void Commit_Vertices() override {}
    JQZ_Ombrelite_Jul_2007::Tridex_View* Get_View() override { return nullptr; }
};

// Exact comparison works because the tests ask only for channels of 0 and 1, which a float holds
// exactly. Alpha must be fully opaque.
bool Is(const Debug_Colour& c, float r, float g, float b) { return c.r == r && c.g == g && c.b == b && c.a == 1.0f; }

} // namespace

TEST(Flash_Debug_Page_Test, The_Managers_Page_Shows_Zeros_In_Green)
{
    JQZ_ORVO::Owner_Ptr<Flash_Manager> manager;
    Create_Flash_Manager(manager);
    JQZ_Ombrelite_Jul_2007::Debug_Console_Page* page = manager->Get_Debug_Page();
    ASSERT_NE(nullptr, page);
    EXPECT_STREQ("Scaleform GFx flash stuff", page->Get_Name());
    EXPECT_EQ(100, page->Get_Order());
    Recording_Renderer renderer;
    page->Render(renderer, 47.6f);
    const char* expected[] = {"Memory footprint: 0 MB, 0 KB, 0 bytes", "Memory usage: 0 MB, 0 KB, 0 bytes",
                              "TOTAL CPU: 0.000ms (0 swf active) (ingame budget 1.250ms)",
                              "TOTAL Advance CPU: 0.000ms, Render CPU: 0.000ms"};
    // This has to stop the test on a mismatch: the loop below runs to the number of drawn texts
    // and would index past expected if the page drew more.
    ASSERT_EQ(std::size(expected), renderer.texts.size());
    for (size_t i = 0; i < renderer.texts.size(); ++i) {
        EXPECT_EQ(expected[i], renderer.texts[i].text);
        // The first line sits at the y given to Render and each later one is a line height lower:
        // 47.6, 63.6, 79.6, 95.6.
        EXPECT_FLOAT_EQ(47.6f + 16.0f * float(i), renderer.texts[i].y);
    }
    EXPECT_TRUE(Is(renderer.texts[2].colour, 0, 1, 0));
    EXPECT_TRUE(Is(renderer.texts[3].colour, 0, 1, 0));
    EXPECT_TRUE(renderer.lines.empty());
}

TEST(Flash_Debug_Page_Test, Movies_Sampled_This_Frame_Are_Totalled_And_Graphed)
{
    Flash_Debug_Page page;
    // Each unit shows the whole amount cut to an integer, not a remainder: 5000 bytes is 4 KB and
    // 0 MB, and 3 << 20 bytes is 3 MB or 3072 KB.
    page.Set_Memory(3u << 20, 5000);
    // Sampled before Next_Frame, so this movie must be missing from the totals, the active count
    // and the graphs below.
    page.Record_Sample("menu", 0.1f, 0.1f);
    page.Next_Frame();
    page.Record_Sample("hud", 0.5f, 1.0f);
    // A second sample in the same frame replaces the first in the totals, giving 0.25 + 2.0 = 2.25
    // ms rather than 3.75, while the graph keeps both as points. Both graphs share one maximum,
    // 2.000, though advancing alone peaked at 0.5.
    page.Record_Sample("hud", 0.25f, 2.0f);
    Recording_Renderer renderer;
    page.Render(renderer, 0.0f);

    std::vector<std::string> texts;
    for (const Recording_Renderer::Text& t : renderer.texts)
        texts.push_back(t.text);
    const std::vector<std::string> expected = {"Memory footprint: 3 MB, 3072 KB, 3145728 bytes",
                                               "Memory usage: 0 MB, 4 KB, 5000 bytes",
                                               "TOTAL CPU: 2.250ms (1 swf active) (ingame budget 1.250ms)",
                                               "TOTAL Advance CPU: 0.250ms, Render CPU: 2.000ms",
                                               "hud: Advance CPU: 0.250 (max: 2.000)",
                                               "Graph scale: 2.000ms",
                                               "hud: Render CPU: 2.000 (max: 2.000)",
                                               "Graph scale: 2.000ms"};
    EXPECT_EQ(expected, texts);
    ASSERT_EQ(expected.size(), renderer.texts.size());
    EXPECT_TRUE(Is(renderer.texts[2].colour, 1, 0, 0)) << "past the budget";
    EXPECT_EQ(0.7f, renderer.texts[4].scale);
    EXPECT_EQ(0.5f, renderer.texts[5].scale);

    // The render graph lies in its 70-unit band under its title, scaled to the maximum: 2 ms at
    // the top, 1 ms half way.
    const float band = renderer.texts[7].y + 8.0f;
    // y grows downwards, so a value v lies at band + 70 * (1 - v / max). The lower bound on y0
    // passes over lines drawn higher up, such as those of the advance graph.
    const auto in_band = [&](const Recording_Renderer::Line& l) { return l.y0 >= band && l.y1 <= band + 70.0f; };
    const auto render_line = std::find_if(renderer.lines.begin(), renderer.lines.end(), in_band);
    ASSERT_NE(renderer.lines.end(), render_line);
    EXPECT_FLOAT_EQ(band + 35.0f, render_line->y0);
    EXPECT_FLOAT_EQ(band, render_line->y1);
    EXPECT_FLOAT_EQ(0.0f, render_line->x0);
    // The width of 800 units is split into 299 gaps between 300 points, so the second sample lies
    // about 2.68 units from the left edge.
    EXPECT_FLOAT_EQ(800.0f / 299.0f, render_line->x1);

    // The next frame samples nothing: no movie is active.
    page.Next_Frame();
    // A fresh recorder is needed because Recording_Renderer only appends and would still hold the
    // earlier frame's texts and lines.
    Recording_Renderer later;
    page.Render(later, 0.0f);
    ASSERT_GE(later.texts.size(), 3u);
    EXPECT_EQ("TOTAL CPU: 0.000ms (0 swf active) (ingame budget 1.250ms)", later.texts[2].text);
    EXPECT_TRUE(later.lines.empty());
}

TEST(Flash_Debug_Page_Test, A_Movie_Past_The_Tables_Room_Is_Refused)
{
    Flash_Debug_Page page;
    // Each distinct name takes a slot, so the names 0 to Max_Movies - 1 fill the table. After that
    // a new name gets false, while a name already in it finds its own slot.
    for (int i = 0; i < Flash_Debug_Page::Max_Movies; ++i)
        EXPECT_TRUE(page.Record_Sample(std::to_string(i).c_str(), 0.0f, 0.0f));
    EXPECT_FALSE(page.Record_Sample("one more", 0.0f, 0.0f));
    EXPECT_TRUE(page.Record_Sample("3", 0.0f, 0.0f)) << "a known movie still samples";
}
