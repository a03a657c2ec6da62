// The in-game profiler: section timings and their bars.
#include "Debug/Ingame_Profiler.h"

#include "Display/Display_Control.h"
#include "Engine/DG_System.h"
#include "Engine/Game_Runner_Control.h"
#include "Engine/System_Cycler.h"
#include "Scenery/Generated_Mesh.h"

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_Core_Dec_2005::Timer_Reading;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Times the update and render parts of a frame and draws them as bars measured against the length
// of one update step. The calls run in the order Begin_Frame, Start_Update, Start_Render,
// End_Render, Draw; Start_Render also ends the update section. Draw appends its bars from left to
// right through a shared cursor and vertex count, into a mesh whose node is handed in from
// outside.
constexpr s32 Update_Section = 0;
constexpr s32 Render_Section = 1;
constexpr s32 Sections_Per_Frame = 3;

constexpr float Bar_Width = 0.035f;
constexpr float Peak_Bar_Width = 0.015f;
constexpr float Bar_Alpha = 0.5f;
constexpr float Peak_Bar_Alpha = 0.7f;
constexpr float Bottom = -1.0f;

} // namespace

Ingame_Profiler::Ingame_Profiler(Cycler_Clock* clock) : m_clock(clock) {}

Ingame_Profiler::~Ingame_Profiler()
{
    // The plain pointer looks into the node, so it is cleared before the node goes.
    m_mesh = nullptr;
    m_mesh_node.Reset();
}

Timer_Reading Ingame_Profiler::Now() const
{
    return m_clock ? m_clock->Now() : JQZ_Core_Dec_2005::Read_Timer();
}

void Ingame_Profiler::Set_Mesh_Node(JQZ_ORVO::Owner_Ptr<DG_Node> node)
{
    // The pointer has to be taken before the move, which leaves the parameter empty. An empty node
    // sets both members to null.
    m_mesh = dynamic_cast<Tridex_Generated_Mesh*>(node.Get());
    m_mesh_node = std::move(node);
}

void Ingame_Profiler::Begin_Frame()
{
    m_sections_drawn = Sections_Per_Frame;
    // Bar appends at this count, so without the reset each frame's bars would land behind those of
    // the last.
    m_vertex_count = 0;
}

void Ingame_Profiler::Start_Section(s32 k, float red, float green, float blue)
{
    Section& s = m_sections[k];
    s.red = red;
    s.green = green;
    s.blue = blue;
    s.start = Now();
    // Until End_Section runs, the section counts as taking no time and gets a bar of height 0.
    s.time = 0.0f;
}

void Ingame_Profiler::End_Section(s32 k)
{
    Section& s = m_sections[k];
    s.time = JQZ_Core_Dec_2005::Timer_Seconds_Between(Now(), s.start);
}

void Ingame_Profiler::Start_Update() { Start_Section(Update_Section, 1.0f, 0.6f, 0.6f); }

void Ingame_Profiler::Start_Render()
{
    End_Section(Update_Section);
    Start_Section(Render_Section, 0.6f, 0.6f, 1.0f);
}

void Ingame_Profiler::End_Render() { End_Section(Render_Section); }

void Ingame_Profiler::Bar(Generated_Mesh_Lock& lock, u32 capacity, const float colour[3], float alpha, float width,
                          float height)
{
    const float x0 = m_cursor_x;
    const float x1 = m_cursor_x + width;
    // Bars stand on y = -1, so a height of 0.5 ends at y = -0.5.
    const float top = height + Bottom;
    struct Corner {
        float x, y, u, v;
    };
    // Bottom left, bottom right, top left; top left, bottom right, top right.
    const Corner corners[6] = {{x0, Bottom, 0, 0}, {x1, Bottom, 0, 1}, {x0, top, 1, 0},
                               {x0, top, 1, 0},    {x1, Bottom, 0, 1}, {x1, top, 1, 1}};
    for (s32 i = 0; i < 6; ++i) {
        const u32 v = static_cast<u32>(m_vertex_count + i);
        if (v >= capacity)
            break; // a node too small for this many bars keeps what fits
        lock.Set_Position(v, JQZ_ORVO::Vec3{corners[i].x, corners[i].y, 0.0f});
        lock.Set_UV(v, corners[i].u, corners[i].v);
        lock.Set_Color(v, 2.0f * colour[0], 2.0f * colour[1], 2.0f * colour[2], alpha);
    }
    m_vertex_count += 6;
    m_cursor_x += width;
}

void Ingame_Profiler::Bar_Pair(Generated_Mesh_Lock& lock, u32 capacity, const float colour[3], float height,
                               float peak_height)
{
    Bar(lock, capacity, colour, Bar_Alpha, Bar_Width, height);
    Bar(lock, capacity, colour, Peak_Bar_Alpha, Peak_Bar_Width, peak_height);
}

void Ingame_Profiler::Draw()
{
    if (!m_enabled)
        return;
    Game_Runner_Control* control = Game_Runner_Control::Instance();
    // Length of one update step in seconds, or 1 without a runner. At 60 updates a second, a
    // section of 8.33 ms gets a height of 0.00833 * 60 = 0.5.
    const float step = control ? 1.0f / control->Get_Update_Rate() : 1.0f;
    Display_Control* display = Display_Control::Instance();
    // The first bar starts at minus the display's aspect, about -1.78 for 16:9, or at -1 without a
    // display.
    m_cursor_x = display ? -display->Get_Settings()->aspect : -1.0f;

    Generated_Mesh_Lock lock(m_mesh);
    const Generated_Mesh_Lock_Data& data = lock.Get_Data();
    const u32 capacity = data.begin ? static_cast<u32>(data.end - data.begin) : 0;

    const float white[3] = {1.0f, 1.0f, 1.0f};
    // The white pair has height 1 and marks a full step: a section whose bar is taller took longer
    // than one update may last.
    Bar_Pair(lock, capacity, white, 1.0f, 1.0f);
    for (s32 k = 0; k < m_sections_drawn; ++k) {
        Section& s = m_sections[k];
        s.peak_hold += 1;
        // The peak follows a longer time at once, but a shorter one replaces it just after
        // Peak_Hold_Frames frames without a new peak, so that a spike stays readable.
        if (s.peak_hold > Peak_Hold_Frames || s.time > s.peak) {
            s.peak = s.time;
            s.peak_hold = 0;
        }
        const float colour[3] = {s.red, s.green, s.blue};
        Bar_Pair(lock, capacity, colour, s.time / step, s.peak / step);
    }
    lock.Set_Vertex_Range(0, static_cast<u32>(m_vertex_count));
}

} // namespace JQZ_Ombrelite_Jul_2007
