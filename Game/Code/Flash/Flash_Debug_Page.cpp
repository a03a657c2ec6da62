// Flash_Debug_Page: the memory lines, the totals against the budget and each movie's two graphs.
#include "Flash/Flash_Debug_Page.h"

#include "Core/Log.h"

#include <algorithm>
#include <cstdio>

using JQZ_ORVO::u32;
using JQZ_Ombrelite_Jul_2007::Debug_Colour;
using JQZ_Ombrelite_Jul_2007::Debug_Console_Renderer;

namespace {
constexpr Debug_Colour White = {1, 1, 1, 1};
constexpr Debug_Colour Green = {0, 1, 0, 1};
constexpr Debug_Colour Red = {1, 0, 0, 1};
} // namespace

// While the ring is filling, start stays 0 and samples append behind it. Once full, the new value
// replaces the oldest one and start moves on: sample 301 lands in index 0 and start becomes 1, so
// Latest reads (1 + 300 - 1) % 300 = 0, the value just written.
void Flash_Debug_Page::Ring::Add(float value)
{
    if (count < Ring_Size) {
        samples[(start + count) % Ring_Size] = value;
        ++count;
        return;
    }
    samples[start] = value;
    start = (start + 1) % Ring_Size;
}

// Movies are matched by the text of their name. Records are never removed, so once 16 names are in
// use a new name is refused, while known names keep recording.
bool Flash_Debug_Page::Record_Sample(const char* movie, float advance_ms, float render_ms)
{
    if (!movie)
        return false;
    Movie_Samples* record = nullptr;
    for (int i = 0; i < m_movie_count && !record; ++i)
        if (m_movies[i].name == movie)
            record = &m_movies[i];
    if (!record) {
        if (m_movie_count >= Max_Movies) {
            JQZ_LOG_ERROR("Flash debug page: no room for the samples of movie '%s'", movie);
            return false;
        }
        record = &m_movies[m_movie_count++];
        record->name = movie;
    }
    record->advance.Add(advance_ms);
    record->render.Add(render_ms);
    // One maximum serves both rings and never drops, so the advance and render graphs of a movie
    // share a scale and a single spike keeps both flattened.
    record->maximum = std::max({record->maximum, advance_ms, render_ms});
    // Draw compares this stamp with m_current_frame, so after Next_Frame the movie is left out
    // until it is sampled again.
    record->frame = m_current_frame;
    return true;
}

void Flash_Debug_Page::Draw()
{
    char line[256];
    const u32 sizes[2] = {m_footprint, m_usage};
    const char* const names[2] = {"Memory footprint", "Memory usage"};
    // Each figure is the whole size in its unit, not a remainder: 5000000 bytes prints as 4 MB,
    // 4882 KB, 5000000 bytes.
    for (int i = 0; i < 2; ++i) {
        std::snprintf(line, sizeof line, "%s: %u MB, %u KB, %u bytes", names[i], sizes[i] >> 20, sizes[i] >> 10,
                      sizes[i]);
        Print(line, 1.0f, White);
    }
    float advance = 0.0f, render = 0.0f;
    int active = 0;
    for (int i = 0; i < m_movie_count; ++i)
        if (m_movies[i].frame == m_current_frame) {
            advance += m_movies[i].advance.Latest();
            render += m_movies[i].render.Latest();
            ++active;
        }
    const float total = advance + render;
    // The budget itself already counts as over: 0.75 ms advance plus 0.5 ms render gives 1.25 and
    // turns red.
    const Debug_Colour& colour = total < Budget_Ms ? Green : Red;
    std::snprintf(line, sizeof line, "TOTAL CPU: %02.3fms (%d swf active) (ingame budget %02.3fms)", double(total),
                  active, double(Budget_Ms));
    Print(line, 1.0f, colour);
    std::snprintf(line, sizeof line, "TOTAL Advance CPU: %02.3fms, Render CPU: %02.3fms", double(advance),
                  double(render));
    Print(line, 1.0f, colour);
    for (int i = 0; i < m_movie_count; ++i)
        if (m_movies[i].frame == m_current_frame) {
            Draw_Block(m_movies[i], "Advance", m_movies[i].advance);
            Draw_Block(m_movies[i], "Render", m_movies[i].render);
        }
}

void Flash_Debug_Page::Draw_Block(const Movie_Samples& movie, const char* block, const Ring& ring)
{
    char line[256];
    std::snprintf(line, sizeof line, "%s: %s CPU: %02.3f (max: %02.3f)", movie.name.c_str(), block,
                  double(ring.Latest()), double(movie.maximum));
    Print(line, 0.7f, White);
    // The floor of 1 ms prevents a division by zero and keeps tiny times from filling the graph.
    const float scale = std::max(movie.maximum, 1.0f);
    std::snprintf(line, sizeof line, "Graph scale: %02.3fms", double(scale));
    Print(line, 0.5f, White);
    float top = 0.0f;
    Debug_Console_Renderer* renderer = Get_Renderer(&top);
    float x = 0.0f, y = 0.0f;
    Get_Pen(&x, &y);
    // The oldest sample at the left; a full ring spans the whole width.
    const float step = Graph_Width / float(Ring_Size - 1);
    // Each line joins two neighbouring samples, so a ring with fewer than two draws nothing.
    for (int i = 0; i + 1 < ring.count; ++i) {
        const float y0 = y + Graph_Height - std::min(ring.At(i) / scale, 1.0f) * Graph_Height;
        const float y1 = y + Graph_Height - std::min(ring.At(i + 1) / scale, 1.0f) * Graph_Height;
        renderer->Draw_Line(White, x + step * float(i), y0, x + step * float(i + 1), y1, 1.0f);
    }
    // Moves the pen below the graph so that the next block does not draw over it.
    Set_Pen(x, y + Graph_Height);
}
