// Level_Sinks: what gameplay tells presentation (HUD tips, score, screen effects, text layers).
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Font_Object;
}

/// The HUD as gameplay sees it: tips and the boss bar.
class Hud_Sink {
public:
    virtual ~Hud_Sink() = default;
    virtual void Set_Visible(bool visible) = 0;
    /// A numbered tip for player (0xFF: the local player), given once per player.
    virtual void Show_Tip(JQZ_ORVO::u32 tip, JQZ_ORVO::u32 player) = 0;
    /// A numbered tip for this machine each time it is asked for (the HUD's own filters apply).
    virtual void Queue_Tip_Id(JQZ_ORVO::u32 tip) { Show_Tip(tip, 0xFF); }
    /// A ready-made text behind the tips already queued.
    virtual void Queue_Tip(const char* text) = 0;
    virtual void Queue_Tip_Text_Id(JQZ_ORVO::u32 text_id) = 0;
    virtual void Set_Boss_Status(bool active, float health, float health_max, JQZ_ORVO::u32 name_text_id) = 0;

    // Map markers (the spider turret's lamps): an icon at a world position while the marker lives.
    /// Adds a marker of icon at (x, y); its id, or -1 when this HUD keeps none.
    virtual JQZ_ORVO::s32 Add_Map_Marker(JQZ_ORVO::u32 /*icon*/, float /*x*/, float /*y*/) { return -1; }
    virtual void Remove_Map_Marker(JQZ_ORVO::s32 /*marker*/) {}
};

/// The arcade and challenge score as gameplay feeds it.
class Score_Sink {
public:
    virtual ~Score_Sink() = default;
    virtual JQZ_ORVO::s64 Get_Score(JQZ_ORVO::u32 player) const = 0;
    virtual JQZ_ORVO::u32 Get_Multiplier(JQZ_ORVO::u32 player) const = 0;
    virtual void Add_Score(JQZ_ORVO::u32 player, JQZ_ORVO::s32 points, JQZ_ORVO::s32 popup_style, float x, float y,
                           float direction, bool apply_multiplier, bool show_popup) = 0;
    virtual void Change_Multiplier(JQZ_ORVO::u32 player, JQZ_ORVO::u32 reason) = 0;
    virtual void Set_Multiplier_Bar(JQZ_ORVO::u32 player, float value) = 0;
};

/// Full-screen shader effects that gameplay starts or steers.
class Screen_Effects {
public:
    virtual ~Screen_Effects() = default;
    virtual void Start_Effect(JQZ_ORVO::u32 effect_id) = 0;
    /// A player's polarity tint (also_shared: the shared slot takes it too).
    virtual void Set_Player_Flow(JQZ_ORVO::s32 player, bool also_shared, JQZ_ORVO::s32 flow) = 0;
    /// The radial effects' centre in screen UV.
    virtual void Set_Radial_Center(const float centre[2]) = 0;
};

/// Text drawn over the game in a menu layer (signs, popups).
class Text_Layer {
public:
    virtual ~Text_Layer() = default;
    /// A font object of the layer's cache for a text of length characters; null when the layer has none.
    virtual JQZ_Ombrelite_Jul_2007::Font_Object* Get_Layer_Text_Object(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 length,
                                                                      JQZ_ORVO::u32 font_index) = 0;
};

/// The HUD calls doing nothing, over the interface that declares them (Hud_Sink or one built on it).
template <class Hud>
class Null_Hud_Calls : public Hud {
public:
    void Set_Visible(bool) override {}
    void Show_Tip(JQZ_ORVO::u32, JQZ_ORVO::u32) override {}
    void Queue_Tip(const char*) override {}
    void Queue_Tip_Text_Id(JQZ_ORVO::u32) override {}
    void Set_Boss_Status(bool, float, float, JQZ_ORVO::u32) override {}
};

/// The screen-effect calls doing nothing, over Screen_Effects or one built on it.
template <class Effects>
class Null_Screen_Effect_Calls : public Effects {
public:
    void Start_Effect(JQZ_ORVO::u32) override {}
    void Set_Player_Flow(JQZ_ORVO::s32, bool, JQZ_ORVO::s32) override {}
    void Set_Radial_Center(const float[2]) override {}
};

/// Every sink doing nothing: a game without HUD, and tests that do not watch presentation.
class Null_Level_Sinks : public Null_Hud_Calls<Hud_Sink>,
                         public Score_Sink,
                         public Null_Screen_Effect_Calls<Screen_Effects>,
                         public Text_Layer {
public:
    JQZ_ORVO::s64 Get_Score(JQZ_ORVO::u32) const override { return 0; }
    JQZ_ORVO::u32 Get_Multiplier(JQZ_ORVO::u32) const override { return 1; }
    void Add_Score(JQZ_ORVO::u32, JQZ_ORVO::s32, JQZ_ORVO::s32, float, float, float, bool, bool) override {}
    void Change_Multiplier(JQZ_ORVO::u32, JQZ_ORVO::u32) override {}
    void Set_Multiplier_Bar(JQZ_ORVO::u32, float) override {}
    JQZ_Ombrelite_Jul_2007::Font_Object* Get_Layer_Text_Object(JQZ_ORVO::s32, JQZ_ORVO::u32, JQZ_ORVO::u32) override
    {
        return nullptr;
    }
};
