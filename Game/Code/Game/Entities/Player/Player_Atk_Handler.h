// Player_Atk_Handler: one melee attack at a time: its hit box, its hit frame, the hit reaction,
// the combo window and the sword glow.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Entities/Core/Player_Contact.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "K_Olva/Vec2.h"

class Collision_Object;
class Player_Actor;

/// One per character (its m_atk_handler). The character hands over its melee hit box at creation.
class Player_Atk_Handler {
public:
    static constexpr JQZ_ORVO::u32 no_reaction = 0xbadf00d;

    Player_Atk_Handler(Player_Actor* player, Collision_Object* hit_box);
    Player_Atk_Handler(const Player_Atk_Handler&) = delete;
    Player_Atk_Handler& operator=(const Player_Atk_Handler&) = delete;

    /// A melee type (1, 2, 4, 8) in a mode up to atk_mode_ladder; anything else is refused.
    bool Start_Attack(JQZ_ORVO::u32 type, JQZ_ORVO::u32 mode);
    void Stop_Attack();
    void Update(float dt);

    JQZ_ORVO::u32 Get_Attack_Id() const { return m_cur_attack_id; }
    JQZ_ORVO::u32 Get_Attack_Mode() const { return m_mode; }
    bool Has_Hit_Started() const { return m_cur_atk_started != 0; }
    bool Is_Settled() const { return m_settled != 0; }
    bool Can_Combo_Attack() const;
    /// The bone name id of the hand that holds the sword.
    JQZ_ORVO::u32 Get_Hand_Bone() const { return m_hand_bone; }
    const JQZ_ORVO::Vec2& Get_Hit_Box_Offset() const { return m_hit_box_offset; }
    const Player_Hit_Result& Get_Hit_Result() const { return m_hit_result; }
    JQZ_ORVO::u32 Get_Hit_Reaction_Id() const { return m_hit_reaction_id; }
    bool Is_Reaction_Pending() const { return m_reaction_pending != 0; }
    float Get_Glow_Alpha() const { return m_glow_alpha; }
    float Get_Hit_Time() const { return m_hit_time; }
    Collision_Object* Get_Hit_Box() const { return m_hit_box.Get(); }
    /// The animation index Start_Attack chose.
    JQZ_ORVO::u32 Get_Anim_Index() const { return m_anim_index; }

private:
    void Place_Hit_Box();
    void Update_Glow(float dt);

    Player_Actor* m_player;
    JQZ_ORVO::u32 m_hand_bone;
    JQZ_ORVO::Ref_Ptr<Collision_Object> m_hit_box;
    JQZ_ORVO::Vec2 m_hit_box_offset = {0.0f, 0.0f};
    Player_Hit_Result m_hit_result;
    JQZ_ORVO::u32 m_hit_reaction_id = no_reaction;
    JQZ_ORVO::u8 m_reaction_pending = 0;
    JQZ_ORVO::u8 m_paused_at_hit = 0;
    JQZ_ORVO::u8 m_attack_ever_started = 0;
    JQZ_ORVO::u32 m_mode = Attack_Params::atk_mode_none;
    JQZ_ORVO::u32 m_cur_attack_id = Attack_Params::attack_type_none;
    JQZ_ORVO::u8 m_cur_atk_started = 0;
    float m_hit_time = 0.0f;
    JQZ_ORVO::u8 m_past_14 = 0;
    JQZ_ORVO::u8 m_past_07 = 0;
    JQZ_ORVO::u8 m_settled = 0;
    float m_glow_alpha = 0.0f;
    JQZ_ORVO::u32 m_glow_phase = 0;
    float m_glow_phase_time = 0.0f;
    JQZ_ORVO::u32 m_anim_index = 0;
};
