// Subtitle_Script: the timed lines of a cinematic, read from "subtitles.<name>.lua".
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "Scripting/Script_Instance.h"

/// Runs the cinematic's subtitle script, in which `subtitle`(start, end, name) appends a line, and
/// follows the lines by time: the current line, its alpha, and its sound. Main thread only.
class Subtitle_Script final : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    /// Lines a script may give; further `subtitle` calls are refused with an error line.
    static constexpr JQZ_ORVO::u32 Max_Lines = 32;
    /// Seconds over which a line fades in and out.
    static constexpr float Fade_Seconds = 0.2f;

    struct Line {
        float start = 0.0f;           ///< seconds
        float end = 0.0f;             ///< seconds
        JQZ_ORVO::s32 text_id = -1;   ///< localisation id, -1 none
        JQZ_ORVO::s32 audio_event = -1; ///< game audio event, -1 none
    };

    /// Starts a state from "system.base.lua" and runs "subtitles.<cinematic>.lua" in it. Without
    /// the scripting service, the script or its calls, there are no lines.
    explicit Subtitle_Script(const char* cinematic);
    /// Stops the sound of the line spoken last.
    ~Subtitle_Script() override;

    void Register_Functions(lua_State* state) override;
    /// Appends a line; false (logged) when the list is full.
    bool Add_Line(float start, float end, const char* name);
    /// Advances the script time by dt and follows the lines.
    void Update(float dt);

    JQZ_ORVO::u32 Get_Line_Count() const { return m_count; }
    const Line& Get_Line(JQZ_ORVO::u32 index) const { return m_lines[index]; }
    /// The current line, or null.
    const Line* Get_Current_Line() const { return m_current; }
    float Get_Line_Alpha() const { return m_alpha; }
    float Get_Time() const { return m_time; }
    /// How often a line became current (each time its sound was started, when it has one).
    JQZ_ORVO::u32 Get_Line_Starts() const { return m_line_starts; }

private:
    Line m_lines[Max_Lines];
    JQZ_ORVO::u32 m_count = 0;
    const Line* m_current = nullptr;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_sound;
    float m_alpha = 0.0f;
    float m_time = 0.0f;
    JQZ_ORVO::u32 m_line_starts = 0;
};
