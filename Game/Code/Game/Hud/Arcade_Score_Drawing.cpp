// Arcade_Score_Drawing: the score's shown state laid out in its layout boxes.
#include "Game/Hud/Arcade_Score_Drawing.h"

#include "Core/MiniMD5.h"
#include "Game/Arcade_Score.h"
#include "Game/Hud/Hud_Text.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Render/Font_Object.h"
#include "Scenery/Screen_Quad.h"
#include "Scripting/Support/Menu_Layout.h"

#include <cstdio>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;
using JQZ_Ombrelite_Jul_2007::Font_Object;
using JQZ_Ombrelite_Jul_2007::Screen_Quad;

/// The text nodes, boxes and bar quads in menu layer 1.
struct Arcade_Score_Drawing::Nodes {
    Owner_Ptr<Font_Object> time;
    Menu_Layout_Box time_box;
    // Indexed by player. In a game for one the second entries stay empty, so each use checks its
    // node first.
    Owner_Ptr<Font_Object> score[2], high_score[2], multiplier[2];
    Menu_Layout_Box score_box[2], high_score_box[2], multiplier_box[2];
    Owner_Ptr<Screen_Quad> bar_back[2], bar_fill[2];
    // The centre of each player's bar box, kept because the bar is placed again at its current
    // scale on each draw.
    float bar_x[2] = {}, bar_y[2] = {};
    Owner_Ptr<Font_Object> popup[Arcade_Score::Max_Popups];
};

Arcade_Score_Drawing::Arcade_Score_Drawing() = default;

// Defined here because Nodes is only declared in the header and has to be complete where its owner
// destroys it.
Arcade_Score_Drawing::~Arcade_Score_Drawing() = default;

// Makes the nodes once, on the first call with something to show and a menu layer to hold them,
// then copies the shown state into them on every call.
void Arcade_Score_Drawing::Draw(const Arcade_Score& score)
{
    using Shown_Text = Arcade_Score::Shown_Text;
    constexpr u32 Text_Chars = Arcade_Score::Text_Chars;
    // Only the time, the two scores and the popups can bring the nodes into being; a multiplier or
    // bar alone does not.
    const bool any = score.Get_Time_Text().visible || score.Get_Score_Text(0).visible ||
                     score.Get_Score_Text(1).visible;
    bool popups = false;
    for (int i = 0; i < Arcade_Score::Max_Popups; ++i)
        popups = popups || score.Get_Popup_Text(i).visible;
    if (!m_nodes) {
        // Returning before m_nodes is set means a later call tries again, for instance once the
        // menu layers exist.
        if (!(any || popups) || !Get_Menu_Layers())
            return;
        m_nodes.Reset(new Nodes);
        Nodes& n = *m_nodes;
        Hud_Text::Copy_Box("InGameArcade", "CurrentTime", n.time_box);
        Hud_Text::Create_Text(n.time, Text_Chars);
        // The player count is read only here, when the nodes are made, and must not exceed the two
        // entries of the arrays. Box names count from one: player 0 has "Plr1Score".
        for (u32 p = 0; p < score.Get_Player_Count(); ++p) {
            char name[Text_Chars];
            std::snprintf(name, sizeof name, "Plr%uScore", p + 1);
            Hud_Text::Copy_Box("InGameArcade", name, n.score_box[p]);
            std::snprintf(name, sizeof name, "Plr%uHighScore", p + 1);
            Hud_Text::Copy_Box("InGameArcade", name, n.high_score_box[p]);
            std::snprintf(name, sizeof name, "Plr%uMultiplier", p + 1);
            Hud_Text::Copy_Box("InGameArcade", name, n.multiplier_box[p]);
            Hud_Text::Create_Text(n.score[p], Text_Chars);
            Hud_Text::Create_Text(n.high_score[p], Text_Chars);
            Hud_Text::Create_Text(n.multiplier[p], Text_Chars);
            std::snprintf(name, sizeof name, "Plr%uMultiplierBox", p + 1);
            Menu_Layout_Box bar;
            // Without a box both quads stay empty and the bar is left out when drawing.
            if (Hud_Text::Copy_Box("InGameArcade", name, bar)) {
                n.bar_x[p] = (bar.left + bar.right) / 2;
                n.bar_y[p] = (bar.top + bar.bottom) / 2;
                Hud_Text::Create_Quad(n.bar_back[p], JQZ_Core_Dec_2005::Generate_MiniMD5("MULTIPLIER_BAR_1"), bar, true,
                                      Menu_Quad_Render_Slot);
                // The fill takes the render slot after the back's.
                Hud_Text::Create_Quad(n.bar_fill[p], JQZ_Core_Dec_2005::Generate_MiniMD5("MULTIPLIER_BAR_2"), bar, true,
                                      Menu_Quad_Render_Slot + 1);
            }
        }
        for (Owner_Ptr<Font_Object>& popup : n.popup)
            Hud_Text::Create_Text(popup, Arcade_Score::Popup_Chars);
    }
    Nodes& n = *m_nodes;
    auto lay_out = [](Owner_Ptr<Font_Object>& node, const Menu_Layout_Box& box, const Shown_Text& shown, bool wrap) {
        if (!node)
            return;
        node->Set_Visible(shown.visible);
        // A hidden text keeps its old layout; it is laid out again only while visible.
        if (shown.visible)
            Layout_Text_In_Box(*node, box, shown.text.c_str(), shown.colour, nullptr, 0.0f, wrap, shown.scale, nullptr,
                               nullptr);
    };
    lay_out(n.time, n.time_box, score.Get_Time_Text(), true);
    // Runs over both players whatever the count, so the score must answer for player 1 even in a
    // game for one.
    for (u32 p = 0; p < 2; ++p) {
        lay_out(n.score[p], n.score_box[p], score.Get_Score_Text(p), false);
        lay_out(n.multiplier[p], n.multiplier_box[p], score.Get_Multiplier_Text(p), false);
        const Arcade_Score::Shown_Bar& bar = score.Get_Bar(p);
        Owner_Ptr<Screen_Quad>* quads[2] = {&n.bar_back[p], &n.bar_fill[p]};
        // The quads have no visible flag here; a bar disappears through an alpha of zero.
        for (Owner_Ptr<Screen_Quad>* quad : quads)
            if (*quad) {
                (*quad)->Set_Alpha(bar.alpha);
                Hud_Text::Place_Quad(**quad, n.bar_x[p], n.bar_y[p], bar.scale);
            }
        if (n.bar_fill[p])
            n.bar_fill[p]->Set_Fill(bar.fill);
    }
    // Popups have no layout box: each is written at the position and scale the score gives it.
    for (int i = 0; i < Arcade_Score::Max_Popups; ++i) {
        Owner_Ptr<Font_Object>& node = n.popup[i];
        const Shown_Text& shown = score.Get_Popup_Text(i);
        if (!node)
            continue;
        node->Set_Visible(shown.visible);
        if (!shown.visible)
            continue;
        JQZ_Ombrelite_Jul_2007::Font_Text_Lock lock = node->Begin_Text();
        // Clearing first makes this call's text replace the one from the call before.
        lock.Clear();
        lock.Write_Text(shown.text.c_str(), shown.position, JQZ_ORVO::Vec2{shown.scale, shown.scale}, shown.colour, 1,
                        1, 1000.0f, 1.0f, 0, nullptr);
        lock.Unlock();
    }
}
