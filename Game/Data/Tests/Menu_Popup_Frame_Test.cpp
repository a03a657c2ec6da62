// A tutorial popup as the real program draws it: in the quarry steps the map hint comes two seconds
// after entry and holds the game; a frame captured afterwards shows its box and its title's glyph
// strokes inside the line the layout gives the title, and nothing bright around that line.
#include "Menu_Frame_Fixture.h"

#include <cstdlib>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Menu_Popup_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Menu_Popup_Frame_Test() : Menu_Frame_Fixture("menu_popup_") {}
    // Grey text over the dark box: every channel well above the box's, and about equal.
    static bool Is_Ink(const Rgb& c)
    {
        return c.r > 0x50 && c.g > 0x50 && c.b > 0x50 && std::abs(c.r - c.g) < 0x20 && std::abs(c.g - c.b) < 0x20;
    }
    // Ink pixels in the menu rectangle [x0, x1] x [y_low, y_high].
    int Ink_In(double x0, double x1, double y_low, double y_high) const { return Count_In(Is_Ink, x0, x1, y_low, y_high); }
};

} // namespace

TEST_F(Menu_Popup_Frame_Test, Map_Hint_Draws_Its_Box_And_Its_Title_In_The_Title_Line)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_run.Dir() + "/popup.bmp";
    // The popup holds the game once shown, so any frame after it shows it; the frame counted here
    // lies well after the two seconds, and the log tells whether the popup had come by then.
    Program_Run::Options options = Program_Run::Capture_Options(capture, "240");
    options.arguments.push_back("-startup_level:levels.quarry_steps");
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    ASSERT_NE(std::string::npos, m_run.Console().find("levels.quarry_steps: the map explained")) << m_run.Console();
    m_pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
    ASSERT_EQ(Width, m_pixels->w);
    ASSERT_EQ(Height, m_pixels->h);

    // The box (-1 to 1, 0.35 to -0.75, low under the HUD's tip box): dark inside, away from its
    // texts; the sky beside it.
    struct Point {
        const char* what;
        double x, y;
        bool dark;
    } points[] = {
        {"box, right of the title", 0.8, 0.3, true},
        {"box, below the message", 0.5, -0.5, true},
        {"box, left edge", -0.97, 0.3, true},
        {"sky right of the box", 1.1, 0.3, false},
        {"sky left of the box", -1.1, 0.3, false},
    };
    for (const Point& p : points) {
        const Rgb c = At(Pixel_X(p.x), Pixel_Y(p.y));
        const bool dark = c.r < 0x40 && c.g < 0x40 && c.b < 0x40;
        EXPECT_EQ(p.dark, dark) << p.what << ": " << c.r << ", " << c.g << ", " << c.b;
    }

    // The title "The map", left-aligned at -0.42 in its line from 0.25 down to 0.13: strokes inside
    // the line near its left, none above the line, none left of it, none past a short title's end.
    EXPECT_GT(Ink_In(-0.42, -0.1, 0.13, 0.25), 20) << "no title strokes in the title line";
    EXPECT_EQ(0, Ink_In(-0.42, 0.9, 0.27, 0.33)) << "strokes above the title line";
    EXPECT_EQ(0, Ink_In(-0.5, -0.45, 0.13, 0.25)) << "strokes left of the title box";
    EXPECT_EQ(0, Ink_In(0.2, 0.9, 0.13, 0.25)) << "the title runs too far: glyphs too wide";
    // The message's first line starts under the title, in the message box from 0.06 down.
    EXPECT_GT(Ink_In(-0.42, 0.2, -0.03, 0.06), 20) << "no message strokes in its first line";
}
