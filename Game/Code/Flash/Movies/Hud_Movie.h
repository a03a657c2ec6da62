// Hud_Movie: the native "hud" movie: meters, polarity and boss keys per player, the boss bar and
// name, the co-op revive marker and the pick-up notices.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Movie/Movie.h"
#include "Render/Font_Object.h"
#include "Scenery/Screen_Quad.h"

#include <string>

/// Takes the HUD's calls; its meters ease towards the values they were given as the movie
/// advances, and show as quads in menu layer 1 over the game.
class Hud_Movie final : public Movie_View {
public:
    static constexpr int Max_Players = 2;
    /// How much of a meter's distance to its value is covered per second.
    static constexpr float Ease_Rate = 6.0f;

    enum Meter { Health, Flow, Boss, Meter_Count };

    ~Hud_Movie() override;
    /// The fraction a meter shows now (player ignored for the boss bar).
    float Get_Shown(int player, Meter meter) const;
    /// The fraction a meter is heading for.
    float Get_Target(int player, Meter meter) const;
    int Get_Player_Count() const { return m_players; }
    bool Is_Boss_Active() const { return m_boss_active; }
    const std::string& Get_Boss_Name() const { return m_boss_name; }
    bool Has_Flow(int player) const { return player >= 0 && player < Max_Players && m_has_flow[player]; }
    bool Has_Boss_Key(int player) const { return player >= 0 && player < Max_Players && m_boss_key[player]; }
    /// The player's polarity as last sent (-1 dark, 0 neutral, 1 light).
    int Get_Flow_Align(int player) const { return player >= 0 && player < Max_Players ? m_flow_align[player] : 0; }

    /// The co-op resurrection as last sent.
    struct Coop_Status {
        bool running = false;       ///< a resurrection runs
        bool local_rescues = false; ///< this machine's player is the rescuer
        float other_x = -1.0f, other_y = -1.0f; ///< the partner on screen, [0, 1]
        float local_x = -1.0f, local_y = -1.0f;
        int seconds = -1;
    };
    const Coop_Status& Get_Coop_Status() const { return m_coop; }

    static constexpr int Max_Notices = 3;
    /// The kinds of pick-up a notice tells of: small coin, coin, multiplier, health pack, flow, meta.
    static constexpr int Notice_Kinds = 6;
    /// Seconds a pick-up notice shows.
    static constexpr float Notice_Seconds = 2.5f;
    /// A pick-up shown in the corner for a while: newest first.
    struct Notice {
        bool active = false;
        int kind = 0, count = 0, total = 0;
        float age = 0.0f;
    };
    const Notice& Get_Notice(int i) const { return m_notices[i]; }

    /// What the movie put on screen at its last Present: each element's alpha (0: not drawn) and
    /// its texts.
    struct Shown {
        float health[Max_Players] = {}, flow[Max_Players] = {};
        float light[Max_Players] = {}, dark[Max_Players] = {};
        float boss_key[Max_Players] = {};
        float boss_bar = 0.0f;
        std::string boss_name;
        float revive = 0.0f;
        float revive_x = 0.0f, revive_y = 0.0f; ///< menu units
        std::string revive_text;
        float notice[Max_Notices] = {};
        std::string notice_text[Max_Notices];
    };
    const Shown& Get_Shown_State() const { return m_drawn; }

    /// A point of the gameplay view's [0, 1] square in menu units (16:9, y up).
    static void Screen_To_Menu(float u, float v, float& x, float& y);

    void Present(bool shown) override;

protected:
    void On_Advance(float dt) override;
    bool On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string* result) override;

private:
    void Make_Quads();
    void Write_Texts();

    int m_players = 1;
    float m_target[Max_Players][Meter_Count] = {};
    float m_shown[Max_Players][Meter_Count] = {};
    bool m_has_flow[Max_Players] = {};
    bool m_boss_key[Max_Players] = {};
    bool m_boss_active = false;
    std::string m_boss_name;
    int m_flow_align[Max_Players] = {};
    Coop_Status m_coop;
    Notice m_notices[Max_Notices];
    Shown m_drawn;
    bool m_quads_made = false;
    // Per player a back and a fill for health and flow; then the boss bar's back and fill.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_quads[Max_Players * 4 + 2];
    // Per player the light and the dark polarity mark and the boss key; the revive marker; per
    // notice an icon of each kind, the one of its pick-up's kind shown.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_light[Max_Players], m_dark[Max_Players],
        m_key[Max_Players], m_revive, m_notice_icon[Max_Notices][Notice_Kinds];
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Font_Object> m_boss_text, m_revive_text, m_notice_text[Max_Notices];
};
