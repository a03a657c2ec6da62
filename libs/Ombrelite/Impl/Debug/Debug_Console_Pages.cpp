// The built-in pages: safe area, audio, controller, performance, the empty value pages and the log.
#include "Debug/Debug_Console_Pages.h"

#include "Debug/Ingame_Profiler.h"
#include "Display/Display_Control.h"
#include "Input/Devices.h"
#include "Input/Input.h"
#include "Input/Key_Codes.h"
#include "Render/Frame_Stats.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_Pivrex_Sep_2002::Keyboard;

namespace {

// Fills the console's built-in pages with printed lines. Some pages react to F5 and F6 in Update,
// and Draw then shows the state they left. The performance page samples timings into its rings
// once per Update_Frame, and activation clears them. The controller page creates its device
// objects on activation and drops them on deactivation. The log page is filled through the log
// listener, and its Draw works on a copy taken under the log's lock.
constexpr s32 Key_F5 = JQZ_Pivrex_Sep_2002::Key_F1 + 4;
constexpr s32 Key_F6 = JQZ_Pivrex_Sep_2002::Key_F1 + 5;
constexpr Debug_Colour Orange = {1.0f, 0.5f, 0.0f, 1.0f};
constexpr Debug_Colour White = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Debug_Colour Red = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr Debug_Colour Yellow = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr Debug_Colour Safe_Frame = {1.0f, 0.0f, 0.0f, 0.4f};
constexpr s32 Controller_Slots = 8;
constexpr float Column_Width = 266.66666f;

template <class... Args>
void Print_Format(Debug_Console_UI_Simple& page, const Debug_Colour& colour, const char* format, Args... args)
{
    // snprintf cuts longer text at 255 characters and still terminates it, so an overlong line
    // loses its end and nothing is overrun.
    char text[256];
    snprintf(text, sizeof(text), format, args...);
    page.Print(text, 1.0f, colour);
}

// Bytes in use on the heap.
s32 Heap_Usage()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<s32>(info.uordblks);
}

} // namespace

// Overwrites the oldest sample once the ring is full, then scans the stored samples again for the
// extremes. The full scan is needed because the overwritten sample may have been the minimum or
// maximum. Until the ring is full the samples fill slots 0 to count - 1, so the scan never reads
// an unwritten slot.
void Debug_Sample_Ring::Add(float x)
{
    samples[write_index] = x;
    write_index = write_index == Size - 1 ? 0 : write_index + 1;
    count = std::min(count + 1, Size);
    minimum = maximum = x;
    for (s32 i = 0; i < count; ++i) {
        minimum = std::min(minimum, samples[i]);
        maximum = std::max(maximum, samples[i]);
    }
}

// The old samples stay in the array; a count of 0 keeps them out of the next scan.
void Debug_Sample_Ring::Reset()
{
    write_index = 0;
    count = 0;
    minimum = 0.0f;
    maximum = 0.0f;
}

// ---- Safe area -------------------------------------------------------------------------------

void Debug_Console_Page_Safe_Area::Update(Keyboard& keyboard, float)
{
    if (!Is_Active())
        return;
    if (keyboard.Was_Pressed(Key_F5))
        ++m_percent;
    if (keyboard.Was_Pressed(Key_F6))
        --m_percent;
    // Clamping after both keys keeps the value in 0 to 100, which the frame below relies on: at
    // 100 the margin is 0 and at 0 the frame shrinks to the centre.
    m_percent = std::clamp(m_percent, 0, 100);
}

void Debug_Console_Page_Safe_Area::Draw()
{
    Print("[F5] Larger [F6] Smaller", 1.0f, Orange);
    Print_Format(*this, White, "Safe area %d%%", m_percent);
    Display_Control* display = Display_Control::Instance();
    const Display_Settings* settings = display ? display->Get_Settings() : nullptr;
    if (!settings || settings->height <= 0)
        return;
    // Square pixels: the factor of the output is 1. The picture is letterboxed to the game's 16:9
    // at every window shape, so the frame takes the picture's shape, not the window's.
    const float factor = 1.0f;
    // Width of the picture in console units, where 800 units span an aspect of 4:3. For 16:9 that
    // is 1.7778 * 800 / 1.3333 = 1066.7, so the full frame runs from x = -133.3 to 933.3.
    const float f = factor * Target_Aspect * 800.0f / (4.0f / 3.0f);
    // Share of the picture cut from each side. At 90% it is 10 * 0.01 * 0.5 = 0.05, which leaves
    // 30 units free at top and bottom and 53.3 at left and right.
    const float g = static_cast<float>(100 - m_percent) * 0.01f * 0.5f;
    Get_Renderer(nullptr)->Draw_Rect(Safe_Frame, 400.0f - f / 2 + g * f, 600.0f * g, 400.0f + f / 2 - g * f,
                                     600.0f - 600.0f * g, 3.0f);
}

// ---- Audio stats -----------------------------------------------------------------------------

void Debug_Console_Page_Audio_Stats::On_Activate()
{
    for (Debug_Sample_Ring& ring : m_rings)
        ring.Reset();
}

void Debug_Console_Page_Audio_Stats::Draw() { Print("FMOD stats disabled!", 1.0f, White); }

// ---- Controller stats ------------------------------------------------------------------------

Debug_Console_Page_Controller_Stats::Debug_Console_Page_Controller_Stats() = default;

Debug_Console_Page_Controller_Stats::~Debug_Console_Page_Controller_Stats() { Release(); }

// The axes, buttons and triggers were made by the controller, so they go before it.
void Debug_Console_Page_Controller_Stats::Release()
{
    m_axes.clear();
    m_buttons.clear();
    m_triggers.clear();
    m_controller.Reset();
}

// Starts from an empty page, so when there is no input system or no controller in the slot,
// nothing of the previous controller is left and Draw prints just the heading.
void Debug_Console_Page_Controller_Stats::Rebuild()
{
    Release();
    JQZ_Pivrex_Sep_2002::Input* input = JQZ_Pivrex_Sep_2002::Input::Instance();
    if (!input)
        return;
    m_controller = input->Create_Controller(m_index);
    if (!m_controller)
        return;
    for (s32 i = 0; i < m_controller->Get_Axis_Count(); ++i)
        m_axes.push_back(m_controller->Create_Axis(i));
    for (s32 i = 0; i < m_controller->Get_Button_Count(); ++i)
        m_buttons.push_back(m_controller->Create_Button(i));
    for (s32 i = 0; i < m_controller->Get_Trigger_Count(); ++i)
        m_triggers.push_back(m_controller->Create_Trigger(i));
}

void Debug_Console_Page_Controller_Stats::On_Activate() { Rebuild(); }
void Debug_Console_Page_Controller_Stats::On_Deactivate() { Release(); }

void Debug_Console_Page_Controller_Stats::Update(Keyboard& keyboard, float)
{
    if (keyboard.Was_Pressed(Key_F5)) {
        // Adding the slot count less one steps back without going negative: from slot 0, (0 + 7) %
        // 8 = 7.
        m_index = (m_index + Controller_Slots - 1) % Controller_Slots;
        Rebuild();
    }
    if (keyboard.Was_Pressed(Key_F6)) {
        m_index = (m_index + 1) % Controller_Slots;
        Rebuild();
    }
}

void Debug_Console_Page_Controller_Stats::Draw()
{
    Print_Format(*this, Orange, "Controller #%d      [F5] Previous    [F6] Next", m_index + 1);
    if (!m_controller)
        return;
    float x = 0.0f, top = 0.0f;
    Get_Pen(&x, &top);
    // Prints one list as a column from the common top. An empty list takes no width, so the next
    // one moves left into its place. Three columns of 266.67 units fill the 800 units of the
    // console.
    auto column = [&](size_t size, auto&& line) {
        if (size == 0)
            return;
        Set_Pen(x, top);
        for (size_t i = 0; i < size; ++i)
            line(static_cast<int>(i));
        x += Column_Width;
    };
    column(m_axes.size(), [&](int i) {
        Print_Format(*this, White, "Axis #%d: %7.4f", i + 1, m_axes[i] ? static_cast<double>(m_axes[i]->Get_Value()) : 0.0);
    });
    column(m_buttons.size(), [&](int i) {
        const bool down = m_buttons[i] && m_buttons[i]->Is_Down();
        Print_Format(*this, White, "Button #%d: %s", i + 1, down ? "down" : "up");
    });
    column(m_triggers.size(), [&](int i) {
        Print_Format(*this, White, "Trigger #%d: %5.2f", i + 1,
                     m_triggers[i] ? static_cast<double>(m_triggers[i]->Get_Value()) : 0.0);
    });
}

// ---- Performance -----------------------------------------------------------------------------

void Debug_Console_Page_Performance::On_Activate()
{
    for (Debug_Sample_Ring& ring : m_rings)
        ring.Reset();
}

void Debug_Console_Page_Performance::Update(Keyboard& keyboard, float)
{
    if (keyboard.Was_Pressed(Key_F5)) {
        Frame_Stats& stats = Get_Frame_Stats();
        // The flag is flipped first and then read back, so that the profiler's bars always follow
        // it and the two cannot drift apart through this key.
        stats.Set_Fps_Counter(!stats.Get_Fps_Counter());
        // The counter is the profiler's bars of each frame's times.
        if (Ingame_Profiler* profiler = Ingame_Profiler::Instance())
            profiler->Set_Enabled(stats.Get_Fps_Counter());
    }
    if (keyboard.Was_Pressed(Key_F6))
        m_heap_stats = !m_heap_stats;
}

// Samples are taken while the page is active, so the minimum and maximum shown in Draw cover the
// time since it was opened, at most one ring's length of frames.
void Debug_Console_Page_Performance::Update_Frame(float)
{
    if (!Is_Active())
        return;
    const Frame_Timings& timings = Get_Frame_Timings();
    // The ring numbers are fixed by their readers: Draw takes ring 0 for the FPS line, and 1 and 2
    // for the update and render maxima.
    m_rings[0].Add(Get_Frame_Stats().Get_Leading_Float());
    m_rings[1].Add(timings.update_ms);
    m_rings[2].Add(timings.render_ms);
    m_rings[3].Add(timings.other_ms);
}

void Debug_Console_Page_Performance::Draw()
{
    const Frame_Stats& stats = Get_Frame_Stats();
    const Frame_Timings& timings = Get_Frame_Timings();
    Print(stats.Get_Fps_Counter() ? "[F5] Disable FPS counter" : "[F5] Enable FPS counter", 1.0f, Orange);
    Print(m_heap_stats ? "[F6] Disable heap stats" : "[F6] Enable heap stats", 1.0f, Orange);
    Print_Format(*this, White, "FPS: %5.2f (min: %5.2f, max: %5.2f, upd: %d, skip: %d)",
                 static_cast<double>(stats.Get_Leading_Float()), static_cast<double>(m_rings[0].minimum),
                 static_cast<double>(m_rings[0].maximum), stats.Get_Steps_Run(), stats.Get_Skipped_Count());
    Print_Format(*this, White,
                 "CPU: Cycle: %5.2fms (%dx:%d) (max: %5.2fms), Render: %5.2fms (max: %5.2fms), Wait: %5.2fms",
                 static_cast<double>(timings.update_ms), stats.Get_Steps_Run(), stats.Get_Skipped_Count(),
                 static_cast<double>(m_rings[1].maximum), static_cast<double>(timings.render_ms),
                 static_cast<double>(m_rings[2].maximum), static_cast<double>(timings.wait_ms));
    if (!m_heap_stats) {
        Print("Malloc heap stats disabled", 1.0f, White);
        return;
    }
    const s32 usage = Heap_Usage();
    // The maximum is updated here in Draw, with heap stats on. A peak between two draws, or while
    // the stats are off, is not seen.
    m_max_heap_usage = std::max(m_max_heap_usage, static_cast<u32>(usage));
    const s32 max_usage = static_cast<s32>(m_max_heap_usage);
    // The divisions round down: 1572864 bytes print as 1mb and 1536kb.
    Print_Format(*this, White, "%s %3dmb (%6dkb, %9d bytes)", "Malloc heap: usage            ", usage / 1048576,
                 usage / 1024, usage);
    Print_Format(*this, White, "%s %3dmb (%6dkb, %9d bytes)", "Malloc heap: max tracked usage", max_usage / 1048576,
                 max_usage / 1024, max_usage);
}

// ---- Debug log -------------------------------------------------------------------------------

void Debug_Console_Page_Debug_Log::Log::Write(s32 type, const char* line)
{
    // Text, type and indices change under one lock, so Copy_Lines never sees a half-written line.
    std::lock_guard<std::mutex> lock(m_mutex);
    char* slot = m_lines[m_next];
    // At most Line_Size - 1 characters are taken, which leaves room for the terminator. A null
    // line is stored as an empty one and still uses up a slot.
    const size_t length = line ? strnlen(line, Line_Size - 1) : 0;
    if (length)
        memcpy(slot, line, length);
    slot[length] = '\0';
    m_types[m_next] = type;
    m_count = std::min(m_count + 1, Lines);
    m_next = (m_next + 1) % Lines;
}

// Copies the lines oldest first, so the caller can work on them without the lock. Both arrays need
// room for Lines entries.
void Debug_Console_Page_Debug_Log::Log::Copy_Lines(char (*out_lines)[Line_Size], s32* out_types, s32* out_count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (s32 i = 0; i < m_count; ++i) {
        // Until the ring is full m_next equals m_count, and k is simply i. Once it is full, i = 0
        // gives m_next itself, the slot next to be overwritten and so the oldest. Adding Lines
        // keeps the left side of % from going negative.
        const s32 k = (m_next + i - m_count + Lines) % Lines;
        memcpy(out_lines[i], m_lines[k], Line_Size);
        out_types[i] = m_types[k];
    }
    *out_count = m_count;
}

Debug_Console_Page_Debug_Log::Debug_Console_Page_Debug_Log() : m_log(new Log)
{
    // The log has to exist before it is registered, as lines may arrive from this call on.
    JQZ_Core_Dec_2005::Set_Log_Listener(3, m_log);
}

void Debug_Console_Page_Debug_Log::Draw()
{
    char lines[Log::Lines][Log::Line_Size];
    s32 types[Log::Lines];
    s32 count = 0;
    // Printing from the copy keeps the mutex free. It is not recursive, so a line logged from
    // within Print would otherwise block on it.
    m_log->Copy_Lines(lines, types, &count);
    for (s32 i = 0; i < count; ++i) {
        const Debug_Colour& colour = types[i] == JQZ_Core_Dec_2005::Log_Channel_Error     ? Red
                                     : types[i] == JQZ_Core_Dec_2005::Log_Channel_Warning ? Yellow
                                                                                          : White;
        Print(lines[i], 1.0f, colour);
    }
}

} // namespace JQZ_Ombrelite_Jul_2007
