// Shrine_Obj and Upgrade_Shrine: the shrine that refills a player standing in it with health or
// flow balls, and the shrine that sells each player one permanent upgrade for coins.
#pragma once

#include "Animations/Blend_Animator.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <string>

/// One health ball a second, or five flow balls, to the first player standing in it who lacks them.
class Shrine_Obj : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 41;
    enum Flags : JQZ_ORVO::u32 { flag_used = 0x1, flag_seen = 0x2 };

    Shrine_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Shrine_Obj() override;

    void Initialize() override;
    void Update(float dt) override;
    /// A player (sender 0 or 1) steps in (kind 1) or out (kind 0).
    void On_Invoke(const Event_Invoke& invoke) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    bool Is_Shown_On_Map() override { return m_show_on_map && (m_flags & flag_seen) != 0; }

    /// Player index stands in it, lives and lacks what the shrine gives.
    bool Can_Refill(JQZ_ORVO::u32 index) const;
    bool Is_Health_Mode() const { return m_health_mode; }
    bool Is_Inside(JQZ_ORVO::u32 index) const { return index < 2 && m_inside[index]; }
    JQZ_ORVO::u32 Get_Flags() const { return m_flags; }
    /// The crystal's blend animation, when the data has one (it loops while on screen).
    JQZ_Ombrelite_Jul_2007::Blend_Animator* Get_Crystal_Animation() const { return m_crystal_anim.Get(); }

private:
    bool m_health_mode = false;
    bool m_inside[2] = {false, false};
    Station_Effect m_glow;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_crystal;
    // Declared after the crystal: it goes first, while the blend mesh it drives still stands.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator> m_crystal_anim;
    float m_tick_timer = 0.0f;
    JQZ_ORVO::u32 m_flags = 0;
    Looped_Audio_Event m_loop_sound;
    Player_Meeting_Log m_met{"shrine"};
};

/// Sells one upgrade of maximum health (type 0) or flow (type 1) to each player once; the player
/// character makes the purchase through the operations below.
class Upgrade_Shrine : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 42;
    enum Upgrade_Type : JQZ_ORVO::s32 { upgrade_health = 0, upgrade_flow = 1 };
    static constexpr JQZ_ORVO::u32 flag_seen = 0x1;

    Upgrade_Shrine(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Upgrade_Shrine() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    bool Is_Shown_On_Map() override { return m_show_on_map && (m_flags & flag_seen) != 0; }

    /// The type is one this shrine can sell (health or flow).
    bool Is_Valid_Type() const { return m_upgrade_type == upgrade_health || m_upgrade_type == upgrade_flow; }
    /// Player index has not used it and some player stands in it.
    bool Can_Use(JQZ_ORVO::u32 index) const;
    JQZ_ORVO::u32 Get_Coins_Required(JQZ_ORVO::u32 index) const { return index < 2 ? m_coins_required[index] : 0; }
    void Set_Used(JQZ_ORVO::u32 index);
    /// The purchase effect at that player; the local player's purchase fades the orb out.
    void Play_Used(JQZ_ORVO::u32 index);
    /// The local player has not used it.
    bool Is_Available() const;
    JQZ_ORVO::s32 Get_Upgrade_Type() const { return m_upgrade_type; }
    JQZ_ORVO::u32 Get_Flags() const { return m_flags; }
    bool Is_Orb_Shown() const { return m_orb_shown; }
    float Get_Fade_Time() const { return m_fade_time; }
    /// Reads the prices of the players' next upgrade from the upgrade tables.
    void Refresh_Prices();
    /// The localised text that offers this shrine's upgrade (a "%d" stands for the price).
    JQZ_ORVO::u32 Get_Offer_Text_Id() const { return m_upgrade_type == upgrade_flow ? 303u : 304u; }
    /// text with its first "%d" replaced by price; nothing else in it is read as a format.
    static std::string Offer_Message(const char* text, JQZ_ORVO::u32 price);

private:
    void Show_Orb(bool on);

    JQZ_ORVO::u32 m_flags = 0;
    JQZ_ORVO::s32 m_upgrade_type = 3;
    JQZ_ORVO::u32 m_coins_required[2] = {0, 0};
    bool m_prepared = false;
    Station_Effect m_smoke;
    float m_fade_time = 0.0f;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_orb;
    bool m_orb_shown = false;
    Looped_Audio_Event m_loop_sound;
};
