// Hud_Movie: the native "hud" movie: health and flow meters per player and the boss bar.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Movie/Movie.h"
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

    void Present(bool shown) override;

protected:
    void On_Advance(float dt) override;
    bool On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string* result) override;

private:
    void Make_Quads();

    int m_players = 1;
    float m_target[Max_Players][Meter_Count] = {};
    float m_shown[Max_Players][Meter_Count] = {};
    bool m_has_flow[Max_Players] = {};
    bool m_boss_key[Max_Players] = {};
    bool m_boss_active = false;
    std::string m_boss_name;
    bool m_quads_made = false;
    // Per player a back and a fill for health and flow; then the boss bar's back and fill.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_quads[Max_Players * 4 + 2];
};
