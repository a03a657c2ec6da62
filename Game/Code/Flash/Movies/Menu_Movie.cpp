// Menu_Movie: the background scenes' choice, drift, fade and transition sweep, and their quads; the
// main menu's landmarks of the journey.
#include "Flash/Movies/Menu_Movie.h"

#include "Core/MiniMD5.h"
#include "Game/Hud/Hud_Text.h"
#include "Game/Overlay/Menu_Font_Cache.h"
#include "Game/Overlay/Menu_Layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

/// Menu layer 2: over the game and the HUD, under the menus' panels and texts.
constexpr int Background_View = 7;
/// The menus' movie draws after the whole of its layer (the loading pictures and titles of a level
/// starting under a page included), as the render sequence puts its layer after view 7: its quads
/// take the slots above the layer's texts, back to front.
constexpr JQZ_ORVO::u32 Sky_Slot = Menu_Font_Cache::Text_Render_Slot + 1;
constexpr JQZ_ORVO::u32 Landmark_Slot = Sky_Slot + 1;
constexpr JQZ_ORVO::u32 Hills_Slot = Sky_Slot + 2;
constexpr JQZ_ORVO::u32 Emblem_Slot = Sky_Slot + 3;
constexpr float Half_Width = 16.0f / 9.0f;
/// A layer's picture is twice as wide as the screen.
constexpr float Layer_Width = 4.0f * Half_Width;
/// The title's emblem at the top, clear of the title's lines.
constexpr float Emblem_Half = 0.2f, Emblem_Y = 0.62f;

} // namespace

Menu_Movie::~Menu_Movie() = default;

int Menu_Movie::Scene_Of(int value)
{
    if (value == 1)
        return 1;
    if (value >= 2 && value <= 7)
        return 2;
    if (value >= 8 && value <= 10)
        return value - 5;
    return 0;
}

int Menu_Movie::Pictures_Of(int scene)
{
    switch (scene) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 5: return 0;
    default: return -1;
    }
}

int Menu_Movie::Progress_Of(int value)
{
    return value >= 2 && value <= 2 + Progress_Pictures ? value - 2 : 0;
}

bool Menu_Movie::On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string*)
{
    if (std::strcmp(path, "_root.CALLBACK_set_background") == 0) {
        if (!Args_Match(args, count, "nn"))
            return false;
        const double value = args[0].number;
        const int next = value >= 0.0 && value <= 10.0 ? int(value) : 0;
        // An animated change brings the new scene in; otherwise it stands at once.
        if (Scene_Of(next) != Scene_Of(m_value))
            m_fade = args[1].number != 0.0 ? 0.0f : 1.0f;
        m_value = next;
        return true;
    }
    if (std::strcmp(path, "_root.CALLBACK_set_animation_transition_phase") == 0) {
        if (!Args_Match(args, count, "n"))
            return false;
        const double phase = args[0].number;
        m_phase = std::isfinite(phase) ? float(std::clamp(phase, 0.0, 1.0)) : 0.0f;
        return true;
    }
    return false;
}

void Menu_Movie::On_Advance(float dt)
{
    dt = std::max(dt, 0.0f);
    // Wraps long before a float loses the drift's precision.
    m_time = std::fmod(m_time + dt, 3600.0f);
    m_fade = std::min(1.0f, m_fade + dt / Fade_Seconds);
}

void Menu_Movie::Make_Quads()
{
    if (m_quads_made || !Get_Menu_Layers())
        return;
    const float c0[2] = {0.0f, 1.0f}, c1[2] = {Layer_Width, -1.0f};
    // Back to front in slots of their own (a slot orders quads by depth, and these are all flat):
    // the sky, the journey's landmarks standing on its range, the hills.
    for (int s = 0; s < Picture_Sets; ++s)
        for (int l = 0; l < Layer_Count; ++l) {
            char key[32];
            std::snprintf(key, sizeof key, l == 0 ? "MENU_SKY_%d" : "MENU_HILLS_%d", s + 1);
            for (auto& quad : m_layers[s][l])
                Create_Menu_Layer_Quad(quad, Background_View, Generate_MiniMD5(key), c0, c1, 0.0f,
                                       l == 0 ? Sky_Slot : Hills_Slot);
        }
    for (int p = 0; p < Progress_Pictures; ++p) {
        char key[32];
        std::snprintf(key, sizeof key, "MENU_PROGRESS_%d", p + 1);
        for (auto& quad : m_progress[p])
            Create_Menu_Layer_Quad(quad, Background_View, Generate_MiniMD5(key), c0, c1, 0.0f, Landmark_Slot);
    }
    Create_Menu_Layer_Full_Screen_Quad(m_page, Background_View, Generate_MiniMD5("MENU_PAGE"), 0.0f, Landmark_Slot);
    const float e0[2] = {-Emblem_Half, Emblem_Half}, e1[2] = {Emblem_Half, -Emblem_Half};
    Create_Menu_Layer_Quad(m_emblem, Background_View, Generate_MiniMD5("TITLE_EMBLEM"), e0, e1, 0.0f, Emblem_Slot);
    // Without the stream or the layer nothing was made: try again at a later frame.
    m_quads_made = bool(m_layers[0][0][0]);
}

void Menu_Movie::Present(bool shown)
{
    if (shown)
        Make_Quads();
    Shown& d = m_drawn;
    d = Shown();
    d.scene = shown ? Scene_Of(m_value) : 0;
    d.pictures = Pictures_Of(d.scene);
    d.progress = d.scene == 2 ? Progress_Of(m_value) : 0;
    // While screens change the front hills sink away and come back, and the sky dims with them.
    const float sweep = std::sin(m_phase * std::numbers::pi_v<float>);
    // Over the game the scenes are veils: the level stays in sight behind the page.
    const float strength = (d.scene == 3 || d.scene == 5 ? Veil_Alpha : 1.0f) * m_fade;
    for (int l = 0; l < Layer_Count; ++l) {
        const float drift = std::fmod(m_time * Drift_Speed[l] * (1.0f + 2.0f * sweep), Layer_Width);
        d.layer_x[l] = -Half_Width - drift;
        if (d.pictures >= 0)
            d.layer_alpha[l] = strength * (l == 0 ? 1.0f - 0.35f * sweep : 1.0f);
    }
    d.hills_y = -0.6f * sweep;
    d.emblem_alpha = d.scene == 1 ? m_fade * (1.0f - sweep) : 0.0f;
    // The book's page stands still: the maps lie on it.
    d.page_alpha = d.scene == 4 ? Page_Alpha * m_fade : 0.0f;
    for (int s = 0; s < Picture_Sets; ++s)
        for (int l = 0; l < Layer_Count; ++l)
            for (int half = 0; half < 2; ++half) {
                auto& quad = m_layers[s][l][half];
                if (!quad)
                    continue;
                const bool on = d.pictures == s;
                quad->Set_Alpha(on ? d.layer_alpha[l] : 0.0f);
                if (on)
                    Hud_Text::Place_Quad(*quad, d.layer_x[l] + Layer_Width * float(half), l == 1 ? d.hills_y : 0.0f,
                                         1.0f);
            }
    // The landmarks stand on the sky's range: they drift and dim with it.
    for (int p = 0; p < Progress_Pictures; ++p)
        for (int half = 0; half < 2; ++half) {
            auto& quad = m_progress[p][half];
            if (!quad)
                continue;
            const bool on = d.progress == p + 1;
            quad->Set_Alpha(on ? d.layer_alpha[0] : 0.0f);
            if (on)
                Hud_Text::Place_Quad(*quad, d.layer_x[0] + Layer_Width * float(half), 0.0f, 1.0f);
        }
    if (m_page)
        m_page->Set_Alpha(d.page_alpha);
    if (m_emblem) {
        m_emblem->Set_Alpha(d.emblem_alpha);
        Hud_Text::Place_Quad(*m_emblem, 0.0f, Emblem_Y, 1.0f);
    }
}
