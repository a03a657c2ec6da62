// Menu_Frame_Fixture: a run of the real program whose captured frame a test reads in menu units.
#pragma once

#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace Testing {

/// The 16:9 picture letterboxed in the 320 x 240 window; menu x runs from -16/9 to 16/9 across it
/// and y from 1 (top) to -1.
class Menu_Frame_Fixture : public ::testing::Test {
public:
    static constexpr int Width = 320, Height = 240, Picture_Top = 30, Picture_Height = 180;
    static constexpr double Menu_Half_Width = 16.0 / 9.0;

    static int Pixel_X(double x) { return static_cast<int>(std::lround((x / Menu_Half_Width + 1) / 2 * Width)); }
    static int Pixel_Y(double y) { return static_cast<int>(std::lround(Picture_Top + (1 - y) / 2 * Picture_Height)); }

protected:
    using Rgb = Testing::Rgb;

    explicit Menu_Frame_Fixture(const char* run_prefix) : m_prefix(run_prefix) {}

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare(m_prefix, error)) << error;
        m_run.Write_Stream();
    }
    void TearDown() override
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
    }

    Rgb At(int px, int py) const { return Pixel_At(*m_pixels, px, py); }
    static bool Is_Dark(const Rgb& c) { return c.r < 0x40 && c.g < 0x40 && c.b < 0x40; }
    /// The level map's parchment, E0C890, as the menu layer may dim it.
    static bool Is_Parchment(const Rgb& c) { return c.r > 0x90 && c.r > c.g + 0x08 && c.g > c.b + 0x18; }
    /// Pixels passing test in the menu rectangle [x0, x1] x [y_low, y_high].
    template <class Test> int Count_In(Test test, double x0, double x1, double y_low, double y_high) const
    {
        int n = 0;
        for (int py = Pixel_Y(y_high); py <= Pixel_Y(y_low); ++py)
            for (int px = Pixel_X(x0); px <= Pixel_X(x1); ++px)
                n += test(At(px, py));
        return n;
    }

    const char* m_prefix;
    Program_Run m_run;
    SDL_Surface* m_pixels = nullptr;
};

} // namespace Testing
