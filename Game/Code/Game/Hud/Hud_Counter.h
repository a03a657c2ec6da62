// Hud_Counter: a coin counter of the HUD: an icon and a number that appear when the count changes.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Scripting/Support/Menu_Layout.h"

#include <string>

namespace JQZ_Ombrelite_Jul_2007 {
class Font_Object;
class Screen_Quad;
}

/// A value that rises from where it stands to a peak, holds there, and falls to its end.
struct Hud_Envelope {
    enum Phase { Stopped, Rising, Holding, Falling };

    float start = 0.0f, end = 0.0f, peak = 0.0f, current = 0.0f;
    float hold = 0.0f, rise = 0.0f, fall = 0.0f;
    Phase phase = Stopped;
    float time = 0.0f;

    /// Starts again from the current value.
    void Restart(float to_peak, float to_end, float rise_seconds, float hold_seconds, float fall_seconds);
    /// Runs the time on; time left over from one phase goes on in the next.
    void Advance(float dt);
};

class Hud_Counter {
public:
    /// What the counter does this frame.
    enum Mode { Hidden = 0, On_Change = 1, Emphasised = 2 };
    static constexpr JQZ_ORVO::u32 Max_Chars = 32;

    /// The icon and the text placed in the boxes of the "InGame" layout page; without a box or the
    /// HUD's layer the counter keeps its state but draws nothing.
    Hud_Counter(const char* icon_box, const char* text_box);
    ~Hud_Counter();
    Hud_Counter(const Hud_Counter&) = delete;
    Hud_Counter& operator=(const Hud_Counter&) = delete;

    void Update(Mode mode, JQZ_ORVO::u32 value, float dt);

    float Get_Alpha() const { return m_alpha.current; }
    float Get_Scale() const { return m_scale.current; }
    const std::string& Get_Text() const { return m_text; }
    /// True when the last update drew the counter.
    bool Is_Drawn() const { return m_drawn; }

private:
    void Make_Drawing();

    const char* m_icon_box;
    const char* m_text_box;
    bool m_drawing_made = false;
    Menu_Layout_Box m_box;
    bool m_has_box = false;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_icon;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Font_Object> m_text_object;
    JQZ_ORVO::u32 m_value = 0;
    std::string m_text;
    Hud_Envelope m_alpha;
    Hud_Envelope m_scale;
    float m_icon_x = 0.0f, m_icon_y = 0.0f;
    bool m_drawn = false;
};
