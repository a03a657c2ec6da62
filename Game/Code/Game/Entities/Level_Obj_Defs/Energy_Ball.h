// Energy_Ball: a projectile that materialises in one second, then flies in its direction for at
// most four seconds and bursts on the level geometry.
#pragma once

#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

/// Fights for the enemies: touching players take its contact damage.
class Energy_Ball : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 38;
    /// Its definition class id.
    static constexpr JQZ_ORVO::u32 class_id = 0x50CA5C08u;
    enum State : JQZ_ORVO::s32 { state_initialising = 1, state_materialising = 2, state_flying = 3 };

    Energy_Ball(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void On_Player_Touch(JQZ_ORVO::u32 player) override { m_met.Met(m_obj_id, player, "touches it"); }

    void Initialize() override;
    void Update(float dt) override;
    void Visit_State(Entity_State_Visitor& visitor) override;

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    const JQZ_ORVO::Vec2& Get_Flight_Velocity() const { return m_flight_velocity; }
    /// The two effects of its flow that ride with the ball: A glows up as it materialises and
    /// stays, B only while it materialises (a neutral ball has none).
    const Station_Effect& Get_Effect_A() const { return m_effect_a; }
    const Station_Effect& Get_Effect_B() const { return m_effect_b; }
    /// The effect ids of effects A and B for a flow alignment (0: none).
    static JQZ_ORVO::u32 Effect_A_Id(JQZ_ORVO::s32 flow_align);
    static JQZ_ORVO::u32 Effect_B_Id(JQZ_ORVO::s32 flow_align);

private:
    void Burst();

    bool m_launched = false;
    JQZ_ORVO::Vec2 m_flight_position = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_speed_limit = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_acceleration = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_flight_velocity = {0.0f, 0.0f};
    JQZ_ORVO::s32 m_state = state_initialising;
    float m_timer = 0.0f;
    Station_Effect m_effect_a;
    Station_Effect m_effect_b;
    Player_Meeting_Log m_met{"energy_ball"};
};
