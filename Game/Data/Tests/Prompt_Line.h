// Prompt_Line: a right-aligned prompt line in a captured 320 x 240 menu frame, checked for where
// its glyph strokes lie.
#pragma once

#include "Menu_Frame_Fixture.h"

#include <SDL.h>

#include <gtest/gtest.h>
#include <string>

namespace Testing {

/// A prompt line of a menu box: its rows, a stretch that the texts under test fill (where the
/// line's first prompts stand, so that a screen which has not yet reached them fails), and the
/// stretch of the box left of where the line starts, a glyph or more short of it (menu units).
struct Prompt_Line {
    double y_low, y_high;
    double text_x0, text_x1;
    double blank_x0, blank_x1;
};

/// The prompts' white strokes, brighter than any ground of the menus (their scenes stay dim or,
/// the main menus' day, under 0xA0; their panels are a pale slate).
inline bool Is_Prompt_Ink(const Rgb& c) { return c.r > 0xB0 && c.g > 0xB0 && c.b > 0xB0; }

/// Ink pixels of the capture in the menu rectangle [x0, x1] x [y_low, y_high].
inline int Prompt_Ink_In(const SDL_Surface& pixels, double x0, double x1, double y_low, double y_high)
{
    using Geometry = Menu_Frame_Fixture;
    int n = 0;
    for (int py = Geometry::Pixel_Y(y_high); py <= Geometry::Pixel_Y(y_low); ++py)
        for (int px = Geometry::Pixel_X(x0); px <= Geometry::Pixel_X(x1); ++px)
            n += Is_Prompt_Ink(Pixel_At(pixels, px, py));
    return n;
}

/// Strokes in the text stretch and none in the blank one: a text that reads the text database's
/// long placeholder pushes the line's start into it.
inline void Expect_Prompt_Line(const std::string& capture, const Prompt_Line& line)
{
    SCOPED_TRACE(capture);
    SDL_Surface* pixels = Load_Capture(capture);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    EXPECT_EQ(Menu_Frame_Fixture::Width, pixels->w);
    EXPECT_EQ(Menu_Frame_Fixture::Height, pixels->h);
    if (pixels->w == Menu_Frame_Fixture::Width && pixels->h == Menu_Frame_Fixture::Height) {
        EXPECT_GT(Prompt_Ink_In(*pixels, line.text_x0, line.text_x1, line.y_low, line.y_high), 10) << "no prompt strokes";
        EXPECT_EQ(0, Prompt_Ink_In(*pixels, line.blank_x0, line.blank_x1, line.y_low, line.y_high))
            << "the prompt line runs too far left";
    }
    SDL_FreeSurface(pixels);
}

} // namespace Testing
