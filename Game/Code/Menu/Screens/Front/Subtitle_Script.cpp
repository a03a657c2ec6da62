// Subtitle_Script: the `subtitle` function, the line list and the line timing.
#include "Menu/Screens/Front/Subtitle_Script.h"

#include "Core/Log.h"
#include "Scripting/Scripting.h"
#include "System/Audio/Audio_Event.h"
#include "System/Localization/Localization_Ids.h"

#include "lauxlib.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Turns a cinematic's Lua script into a fixed list of timed lines and plays them back. The
// constructor runs the script, whose subtitle calls arrive here and go on to Add_Line, so the list
// is filled before the first Update. Update then adds up the time, picks the current line, starts
// its sound and works out its alpha.
int Lua_Subtitle(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    // The luaL_check calls raise a Lua error on a wrong argument, so a bad call adds no line.
    const float start = float(luaL_checknumber(state, 1));
    const float end = float(luaL_checknumber(state, 2));
    const char* name = luaL_checkstring(state, 3);
    static_cast<Subtitle_Script*>(instance)->Add_Line(start, end, name);
    return 0;
}

} // namespace

Subtitle_Script::Subtitle_Script(const char* cinematic)
{
    JQZ_Ombrelite_Jul_2007::Scripting* scripting = JQZ_Ombrelite_Jul_2007::Scripting::Instance();
    // The list stays empty, and Update then only advances the time.
    if (!scripting)
        return;
    char name[256];
    std::snprintf(name, sizeof name, "subtitles.%s.lua", cinematic ? cinematic : "");
    scripting->Start_Instance_By_Name("system.base.lua", this);
    scripting->Run_Script_By_Name(name, this);
    Collect_Garbage();
}

Subtitle_Script::~Subtitle_Script() { m_sound.Stop(); }

void Subtitle_Script::Register_Functions(lua_State*)
{
    Register_Instance_Function("subtitle", Lua_Subtitle);
}

bool Subtitle_Script::Add_Line(float start, float end, const char* name)
{
    if (m_count >= Max_Lines) {
        JQZ_LOG_ERROR("Subtitle_Script: no room for line '%s', %u lines in use.", name ? name : "", Max_Lines);
        return false;
    }
    std::string lower = name ? name : "";
    // Only the text lookup uses lower case; the audio event is looked up with the name as written.
    // The unsigned char matters because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    Line& line = m_lines[m_count++];
    line.start = start;
    line.end = end;
    line.text_id = Localization_Ids::Find_String_Id(lower.c_str());
    line.audio_event = Audio_Event::Find_By_Name(name ? name : "");
    return true;
}

void Subtitle_Script::Update(float dt)
{
    m_time += dt;
    const Line* current = nullptr;
    // The end is exclusive, so a line ending at 3.0 and one starting at 3.0 do not overlap. Where
    // lines do overlap, the one added last wins.
    for (u32 i = 0; i < m_count; ++i)
        if (m_lines[i].start <= m_time && m_time < m_lines[i].end)
            current = &m_lines[i];
    if (current && current != m_current) {
        ++m_line_starts;
        // The previous line's sound plays out.
        if (current->audio_event >= 0)
            m_sound = Audio_Event::Play(current->audio_event);
    }
    m_current = current;
    // Between lines m_alpha keeps its last value, so it means something only while there is a
    // current line.
    if (!m_current)
        return;
    // For a line from 1.0 to 3.0 the alpha is 0.5 at 1.1, 1 at 2.0 and 0.5 again at 2.9.
    if (m_time - m_current->start < Fade_Seconds)
        m_alpha = std::clamp((m_time - m_current->start) / Fade_Seconds, 0.0f, 1.0f);
    else
        m_alpha = 1.0f - std::clamp((m_time - (m_current->end - Fade_Seconds)) / Fade_Seconds, 0.0f, 1.0f);
}
