// Hud_Movie: the HUD's calls, the meters' easing, and the quads and texts that show them.
#include "Flash/Movies/Hud_Movie.h"

#include "Core/MiniMD5.h"
#include "Game/Hud/Hud_Text.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Scenery/Screen_Quad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
// The boss's bar at the top between the players' meters, its name under it: the picture's foot is
// the floor the fight is fought on.
constexpr Bar Boss_Bar = {-0.80f, 0.93f, 0.80f, 0.87f};
// Left of the meters: the player's polarity; right of the flow meter: his boss key.
constexpr Bar Polarity_Mark = {-1.77f, 0.93f, -1.72f, 0.81f};
constexpr Bar Key_Mark = {-1.06f, 0.86f, -1.00f, 0.80f};
/// Half the revive marker's and a notice icon's side.
constexpr float Revive_Half = 0.05f, Notice_Half = 0.03f;
/// The first notice's centre, a row under the coin counter (the layout's "HUDCoin1" row, 0.70 to
/// 0.78), so that a pick-up's notice and the count of coins never share a place; later ones stack
/// below it.
constexpr float Notice_X = -1.67f, Notice_Y = 0.60f, Notice_Step = 0.09f;
/// A warm white: the font draws at twice the colour.
constexpr float Text_White[4] = {0.46f, 0.45f, 0.42f, 1.0f};

// What a notice says for kinds 0 to 5 (small coin, coin, multiplier, health pack, flow, meta), and
// the icon it shows beside it.
const char* const g_notice_names[6] = {"+%d", "+%d", "x%d", "+%d", "+%d", "%d/%d"};
const char* const g_notice_icons[6] = {"HUD_NOTICE_SMALL_COIN", "HUD_NOTICE_COIN", "HUD_NOTICE_MULTIPLIER",
                                       "HUD_NOTICE_HEALTH",     "HUD_NOTICE_FLOW", "HUD_NOTICE_META"};

void Show_Quad(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& quad, float alpha)
{
    if (quad)
        quad->Set_Alpha(alpha);
}

void Make_Bar_Quad(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& out, const Bar& bar, float mirror,
                   JQZ_ORVO::u32 key, JQZ_ORVO::u32 slot)
{
    const float c0[2] = {std::min(bar.left * mirror, bar.right * mirror), bar.top};
    const float c1[2] = {std::max(bar.left * mirror, bar.right * mirror), bar.bottom};
    Create_Menu_Layer_Quad(out, Hud_View, key, c0, c1, 0.0f, slot);
}

void Make_Centred_Quad(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& out, float half, JQZ_ORVO::u32 key)
{
    const float c0[2] = {-half, half}, c1[2] = {half, -half};
    Create_Menu_Layer_Quad(out, Hud_View, key, c0, c1, 0.0f, Menu_Quad_Render_Slot + 1);
}

void Write(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Font_Object>& node, const std::string& text, float x, float y,
           float size, float alpha, JQZ_ORVO::u32 horizontal)
{
    if (!node)
        return;
    node->Set_Visible(alpha > 0.0f && !text.empty());
    if (alpha <= 0.0f || text.empty())
        return;
    const float colour[4] = {Text_White[0], Text_White[1], Text_White[2], Text_White[3] * alpha};
    JQZ_Ombrelite_Jul_2007::Font_Text_Lock lock = node->Begin_Text();
    lock.Clear();
    lock.Write_Text(text.c_str(), JQZ_ORVO::Vec2{x, y}, JQZ_ORVO::Vec2{size, size}, colour, horizontal, 1, 1000.0f,
                    1.0f, 0, nullptr);
    lock.Unlock();
}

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
    if (std::strcmp(path, "_root.levelReset") == 0) {
        if (count != 0)
            return false;
        // A level entered again starts without the last one's notices and marker.
        for (Notice& notice : m_notices)
            notice = Notice();
        m_coop = Coop_Status();
        return true;
    }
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
        m_flow_align[player] = args[5].number > 0.0 ? 1 : (args[5].number < 0.0 ? -1 : 0);
        return true;
    }
    if (std::strcmp(path, "_root.eventUpdateCoopStatus") == 0) {
        if (!Args_Match(args, count, "nnnnnnn"))
            return false;
        auto unit = [](double v) { return std::isfinite(v) ? float(std::clamp(v, -1.0, 1.0)) : -1.0f; };
        m_coop.local_rescues = args[0].number != 0.0;
        m_coop.other_x = unit(args[1].number);
        m_coop.other_y = unit(args[2].number);
        m_coop.running = args[3].number != 0.0;
        m_coop.local_x = unit(args[4].number);
        m_coop.local_y = unit(args[5].number);
        m_coop.seconds = int(std::clamp(args[6].number, -1.0, 999.0));
        return true;
    }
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
    if (std::strcmp(path, "_root.eventCollectableCollected") == 0) {
        if (!Args_Match(args, count, "nnn"))
            return false;
        const int kind = Index(args[0], 6);
        if (kind < 0)
            return false;
        // The newest pick-up comes first; the oldest of a full list leaves. A pick-up of a kind
        // already shown replaces that notice, so a run of relics reads as one counting line.
        int freed = Max_Notices - 1;
        for (int i = 0; i < Max_Notices; ++i)
            if (m_notices[i].active && m_notices[i].kind == kind) {
                freed = i;
                break;
            }
        for (int i = freed; i > 0; --i)
            m_notices[i] = m_notices[i - 1];
        auto whole = [](double v) { return std::isfinite(v) ? int(std::clamp(v, -99999.0, 99999.0)) : 0; };
        m_notices[0] = {true, kind, whole(args[1].number), whole(args[2].number), 0.0f};
        return true;
    }
    return false;
}

void Hud_Movie::Screen_To_Menu(float u, float v, float& x, float& y)
{
    x = (u * 2.0f - 1.0f) * (16.0f / 9.0f);
    y = 1.0f - v * 2.0f;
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
    for (Notice& notice : m_notices)
        if (notice.active) {
            notice.age += std::max(dt, 0.0f);
            notice.active = notice.age < Notice_Seconds;
        }
}

void Hud_Movie::Make_Quads()
{
    if (m_quads_made)
        return;
    if (!Get_Menu_Layers())
        return;
    const JQZ_ORVO::u32 back = Generate_MiniMD5("HUD_BAR_BACK");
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
    const JQZ_ORVO::u32 light = Generate_MiniMD5("HUD_LIGHT"), dark = Generate_MiniMD5("HUD_DARK"),
                        key = Generate_MiniMD5("HUD_BOSS_KEY");
    for (int p = 0; p < m_players; ++p) {
        const float mirror = p == 0 ? 1.0f : -1.0f;
        Make_Bar_Quad(m_light[p], Polarity_Mark, mirror, light, Menu_Quad_Render_Slot + 1);
        Make_Bar_Quad(m_dark[p], Polarity_Mark, mirror, dark, Menu_Quad_Render_Slot + 1);
        Make_Bar_Quad(m_key[p], Key_Mark, mirror, key, Menu_Quad_Render_Slot + 1);
    }
    Make_Centred_Quad(m_revive, Revive_Half, Generate_MiniMD5("HUD_REVIVE"));
    for (auto& icons : m_notice_icon)
        for (int k = 0; k < Notice_Kinds; ++k)
            Make_Centred_Quad(icons[k], Notice_Half, Generate_MiniMD5(g_notice_icons[k]));
    Hud_Text::Create_Text(m_boss_text, 64);
    Hud_Text::Create_Text(m_revive_text, 8);
    for (auto& text : m_notice_text)
        Hud_Text::Create_Text(text, 16);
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

    // What shows now, as the tests and the quads read it.
    Shown& d = m_drawn;
    d = Shown();
    for (int p = 0; p < Max_Players; ++p) {
        const bool on = shown && p < m_players;
        d.health[p] = on ? 1.0f : 0.0f;
        d.flow[p] = on && m_has_flow[p] ? 1.0f : 0.0f;
        d.light[p] = d.flow[p] > 0.0f && m_flow_align[p] > 0 ? 1.0f : 0.0f;
        d.dark[p] = d.flow[p] > 0.0f && m_flow_align[p] < 0 ? 1.0f : 0.0f;
        d.boss_key[p] = on && m_boss_key[p] ? 1.0f : 0.0f;
        Show_Quad(m_light[p], d.light[p]);
        Show_Quad(m_dark[p], d.dark[p]);
        Show_Quad(m_key[p], d.boss_key[p]);
    }
    d.boss_bar = shown && m_boss_active ? 1.0f : 0.0f;
    if (d.boss_bar > 0.0f)
        d.boss_name = m_boss_name;
    // A running resurrection marks the partner: the one to reach, or the one coming to help.
    if (shown && m_players == 2 && m_coop.running && m_coop.other_x >= 0.0f && m_coop.other_y >= 0.0f) {
        d.revive = 1.0f;
        Screen_To_Menu(m_coop.other_x, m_coop.other_y, d.revive_x, d.revive_y);
        d.revive_text = std::to_string(std::max(m_coop.seconds, 0));
    }
    Show_Quad(m_revive, d.revive);
    if (m_revive && d.revive > 0.0f)
        Hud_Text::Place_Quad(*m_revive, d.revive_x, d.revive_y, 1.0f);
    for (int i = 0; i < Max_Notices; ++i) {
        const Notice& n = m_notices[i];
        if (!shown || !n.active)
            continue;
        // Fades out over its last half second.
        d.notice[i] = std::clamp((Notice_Seconds - n.age) / 0.5f, 0.0f, 1.0f);
        char text[32];
        if (n.kind == 5)
            std::snprintf(text, sizeof text, g_notice_names[5], n.count, n.total);
        else
            std::snprintf(text, sizeof text, g_notice_names[n.kind], n.count);
        d.notice_text[i] = text;
    }
    for (int i = 0; i < Max_Notices; ++i)
        for (int k = 0; k < Notice_Kinds; ++k) {
            auto& icon = m_notice_icon[i][k];
            const float alpha = m_notices[i].kind == k ? d.notice[i] : 0.0f;
            Show_Quad(icon, alpha);
            if (icon && alpha > 0.0f)
                Hud_Text::Place_Quad(*icon, Notice_X, Notice_Y - Notice_Step * float(i), 1.0f);
        }
    Write_Texts();
}

void Hud_Movie::Write_Texts()
{
    const Shown& d = m_drawn;
    Write(m_boss_text, d.boss_name, 0.0f, Boss_Bar.bottom - 0.08f, 0.09f, d.boss_bar, 1);
    Write(m_revive_text, d.revive_text, d.revive_x, d.revive_y + Revive_Half + 0.05f, 0.08f, d.revive, 1);
    for (int i = 0; i < Max_Notices; ++i)
        Write(m_notice_text[i], d.notice_text[i], Notice_X + Notice_Half + 0.03f, Notice_Y - Notice_Step * float(i),
              0.08f, d.notice[i], 0);
}
