// Flash_Debug_Page: the debug console's page of the movies' memory and per-movie times.
#pragma once

#include "Base/Types.h"
#include "Debug/Debug_Console_Page.h"

#include <string>

/// Shows the movies' memory, the frame's total advance and render times against the in-game
/// budget, and for every movie sampled in the current frame a graph of its last 300 times. The
/// manager records no samples, so the page shows zeros until something records them.
class Flash_Debug_Page : public JQZ_Ombrelite_Jul_2007::Debug_Console_UI_Simple {
public:
    static constexpr int Ring_Size = 300;
    static constexpr int Max_Movies = 16;
    /// Milliseconds per frame the movies may take together.
    static constexpr float Budget_Ms = 1.25f;
    static constexpr float Graph_Width = 800.0f;
    static constexpr float Graph_Height = 70.0f;

    JQZ_ORVO::s32 Get_Order() override { return 100; }
    const char* Get_Name() override { return "Scaleform GFx flash stuff"; }
    void Draw() override;

    /// Starts a new frame: only movies sampled after this count as active.
    void Next_Frame() { ++m_current_frame; }
    /// Adds one advance and one render time (milliseconds) of movie to its rings; a movie beyond
    /// the table's room is refused with an error line.
    bool Record_Sample(const char* movie, float advance_ms, float render_ms);
    void Set_Memory(JQZ_ORVO::u32 footprint, JQZ_ORVO::u32 usage)
    {
        m_footprint = footprint;
        m_usage = usage;
    }

private:
    struct Ring {
        float samples[Ring_Size] = {};
        int start = 0;
        int count = 0;
        void Add(float value);
        float Latest() const { return count ? samples[(start + count - 1) % Ring_Size] : 0.0f; }
        float At(int i) const { return samples[(start + i) % Ring_Size]; }
    };
    struct Movie_Samples {
        std::string name;
        Ring advance;
        Ring render;
        float maximum = 0.0f;
        JQZ_ORVO::u32 frame = 0;
    };
    void Draw_Block(const Movie_Samples& movie, const char* block, const Ring& ring);

    int m_movie_count = 0;
    JQZ_ORVO::u32 m_footprint = 0;
    JQZ_ORVO::u32 m_usage = 0;
    JQZ_ORVO::u32 m_current_frame = 1;
    Movie_Samples m_movies[Max_Movies];
};
