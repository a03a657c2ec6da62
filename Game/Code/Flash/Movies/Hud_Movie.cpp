// Hud_Movie: the HUD's calls, the meters' easing and their quads.
#include "Flash/Movies/Hud_Movie.h"

#include "Core/MiniMD5.h"
#include "Menu/Menu_Layers.h"
#include "Scenery/Screen_Quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

/// Menu layer 1 shows over the game.
constexpr int Hud_View = 6;

struct Bar {
    float left, top, right, bottom;
};
// Player 1's bars at the top left; player 2's mirror them at the top right.
constexpr Bar Health_Bar = {-1.70f, 0.93f, -0.90f, 0.87f};
constexpr Bar Flow_Bar = {-1.70f, 0.85f, -1.10f, 0.81f};
constexpr Bar Boss_Bar = {-0.80f, -0.82f, 0.80f, -0.88f};

float Fraction(double value, double maximum)
{
    if (!(maximum > 0.0) || !(value > 0.0))
        return 0.0f;
    return float(std::min(value / maximum, 1.0));
}

int Index(const Movie_Value& v, int count)
{
    const double n = v.number;
    return n >= 0.0 && n < count ? int(n) : -1;
}

} // namespace

Hud_Movie::~Hud_Movie() = default;

float Hud_Movie::Get_Shown(int player, Meter meter) const
{
    if (meter == Boss)
        player = 0;
    return player >= 0 && player < Max_Players && meter < Meter_Count ? m_shown[player][meter] : 0.0f;
}

float Hud_Movie::Get_Target(int player, Meter meter) const
{
    if (meter == Boss)
        player = 0;
    return player >= 0 && player < Max_Players && meter < Meter_Count ? m_target[player][meter] : 0.0f;
}

bool Hud_Movie::On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string*)
{
    if (std::strcmp(path, "_root.initialize") == 0) {
        if (!Args_Match(args, count, "n") || (args[0].number != 1.0 && args[0].number != 2.0))
            return false;
        m_players = int(args[0].number);
        return true;
    }
    if (std::strcmp(path, "_root.levelReset") == 0)
        return count == 0;
    if (std::strcmp(path, "_root.changeStatus") == 0) {
        if (!Args_Match(args, count, "nnnnnn"))
            return false;
        const int player = Index(args[0], m_players);
        if (player < 0)
            return false;
        m_target[player][Health] = Fraction(args[1].number, args[2].number);
        // A player without flow powers reports -1 for both.
        m_has_flow[player] = args[4].number > 0.0;
        m_target[player][Flow] = Fraction(args[3].number, args[4].number);
        return true;
    }
    if (std::strcmp(path, "_root.eventUpdateCoopStatus") == 0)
        return Args_Match(args, count, "nnnnnnn");
    if (std::strcmp(path, "_root.setBossKeyStatus") == 0) {
        if (!Args_Match(args, count, "nn"))
            return false;
        m_boss_key[0] = args[0].number != 0.0;
        m_boss_key[1] = args[1].number != 0.0;
        return true;
    }
    if (std::strcmp(path, "_root.changeBossStatus") == 0) {
        if (!Args_Match(args, count, "nnt"))
            return false;
        m_boss_active = args[0].number != 0.0;
        m_target[0][Boss] = Fraction(args[1].number, 100.0);
        m_boss_name = args[2].text;
        return true;
    }
    if (std::strcmp(path, "_root.eventCollectableCollected") == 0)
        return Args_Match(args, count, "nnn");
    return false;
}

void Hud_Movie::On_Advance(float dt)
{
    const float step = std::min(1.0f, Ease_Rate * std::max(dt, 0.0f));
    for (int p = 0; p < Max_Players; ++p)
        for (int m = 0; m < Meter_Count; ++m) {
            float& shown = m_shown[p][m];
            const float target = m_target[p][m];
            shown += (target - shown) * step;
            // Close enough is there: the meter stops rewriting its quad.
            if (std::fabs(target - shown) < 0.001f)
                shown = target;
        }
}

void Hud_Movie::Make_Quads()
{
    if (m_quads_made)
        return;
    if (!Get_Menu_Layers())
        return;
    const JQZ_ORVO::u32 back = Generate_MiniMD5("MENU_BG_LIST");
    const JQZ_ORVO::u32 keys[2] = {Generate_MiniMD5("HUD_HEALTH"), Generate_MiniMD5("HUD_FLOW")};
    const Bar bars[2] = {Health_Bar, Flow_Bar};
    for (int p = 0; p < m_players; ++p)
        for (int b = 0; b < 2; ++b) {
            const Bar& bar = bars[b];
            const float mirror = p == 0 ? 1.0f : -1.0f;
            const float c0[2] = {std::min(bar.left * mirror, bar.right * mirror), bar.top};
            const float c1[2] = {std::max(bar.left * mirror, bar.right * mirror), bar.bottom};
            const float f0[2] = {c0[0] + 0.01f, c0[1] - 0.01f};
            const float f1[2] = {c1[0] - 0.01f, c1[1] + 0.01f};
            Create_Menu_Layer_Quad(m_quads[p * 4 + b * 2], Hud_View, back, c0, c1, 0.0f, Menu_Quad_Render_Slot);
            Create_Menu_Layer_Quad(m_quads[p * 4 + b * 2 + 1], Hud_View, keys[b], f0, f1, 0.0f,
                                   Menu_Quad_Render_Slot + 1);
        }
    const float c0[2] = {Boss_Bar.left, Boss_Bar.top}, c1[2] = {Boss_Bar.right, Boss_Bar.bottom};
    const float f0[2] = {c0[0] + 0.01f, c0[1] - 0.01f}, f1[2] = {c1[0] - 0.01f, c1[1] + 0.01f};
    Create_Menu_Layer_Quad(m_quads[Max_Players * 4], Hud_View, back, c0, c1, 0.0f, Menu_Quad_Render_Slot);
    Create_Menu_Layer_Quad(m_quads[Max_Players * 4 + 1], Hud_View, keys[0], f0, f1, 0.0f, Menu_Quad_Render_Slot + 1);
    // Without the stream or the layer no quad was made: try again at a later frame.
    m_quads_made = bool(m_quads[0]);
}

void Hud_Movie::Present(bool shown)
{
    if (shown)
        Make_Quads();
    auto show = [](JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& quad, bool on, float fill) {
        if (!quad)
            return;
        quad->Set_Alpha(on ? 1.0f : 0.0f);
        quad->Set_Fill(fill);
    };
    for (int p = 0; p < Max_Players; ++p) {
        const bool player_on = shown && p < m_players;
        show(m_quads[p * 4], player_on, 1.0f);
        show(m_quads[p * 4 + 1], player_on, m_shown[p][Health]);
        show(m_quads[p * 4 + 2], player_on && m_has_flow[p], 1.0f);
        show(m_quads[p * 4 + 3], player_on && m_has_flow[p], m_shown[p][Flow]);
    }
    show(m_quads[Max_Players * 4], shown && m_boss_active, 1.0f);
    show(m_quads[Max_Players * 4 + 1], shown && m_boss_active, m_shown[0][Boss]);
}
