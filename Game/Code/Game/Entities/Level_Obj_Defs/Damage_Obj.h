// Damage_Obj: a hurting area (spikes, flames) in the hazards group, switched on and off by invokes.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Particles/Particle_System.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <vector>

/// Who touches it decides what happens: players take its damage with its hit behaviour, enemies die
/// on spikes. Switched off, its collision object names no owner, so the overlap pass finds nobody.
class Damage_Obj : public Level_Obj_Entity, private Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = Level_Obj_Type::damage;
    /// Edges lined with effects.
    enum Border : JQZ_ORVO::s32 { border_none = 0, border_left = 1, border_right = 2, border_top = 3, border_bottom = 4 };

    Damage_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void On_Player_Touch(JQZ_ORVO::u32 player) override { m_met.Met(m_obj_id, player, "touches it"); }
    ~Damage_Obj() override;

    void Initialize() override;
    void On_Invoke(const Event_Invoke& invoke) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;

    /// On: the collision object names this object as its owner; off: none.
    void Set_Switched_On(bool on);
    bool Is_Switched_On() const;
    /// The hit behaviour flags a touching player's damage carries.
    JQZ_ORVO::u32 Get_Behavior() const { return m_behavior; }
    bool Is_Spikes() const override { return is_spikes; }
    /// The edge effects' points, relative to the position.
    const std::vector<JQZ_ORVO::Vec2>& Get_Border_Points() const { return m_border_points; }

private:
    void On_Event(const Event_Invoke* invoke) override;
    void Build_Border();
    void Set_Border_Emission(float scale);

    std::vector<JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>> m_border_pfx;
    std::vector<JQZ_ORVO::Vec2> m_border_points;
    JQZ_ORVO::s32 m_particle_border = border_none;
    float m_particle_border_step = 1.0f;
    JQZ_ORVO::u32 m_particle_border_pfx = 0;
    float m_particle_border_offset = 0.0f;
    JQZ_ORVO::u32 m_behavior = 24;
    JQZ_ORVO::u32 m_pfx = 0;
    JQZ_ORVO::u32 m_deactivate_event_id = 0;
    bool is_spikes = false;
    Player_Meeting_Log m_met{"damage"};
};
