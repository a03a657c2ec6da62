// Breakable_Block_Obj: a block that flies apart with a scripted impulse when its event arrives.
#pragma once

#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <memory>

/// On its event the block dies: its pieces fly with the impulse "custom_impulse" names, and a
/// moment later its solid body goes; off screen a dead block takes its pieces away.
class Breakable_Block_Obj : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 37;
    /// The definition's class id.
    static constexpr JQZ_ORVO::u32 class_id = 0xD49710AAu;

    Breakable_Block_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Breakable_Block_Obj() override;

    void Initialize() override;
    void Update(float dt) override;
    void On_Invoke(const Event_Invoke& invoke) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void On_Death(const Damage_Info& info) override;
    void Visit_State(Entity_State_Visitor& visitor) override;

    /// The throw for a custom impulse: fixed ones for the bosses' blocks, the spider's drawn from
    /// random (two values in [0, 1), v then u), else the damage's direction.
    static Break_Up_Params Impulse_For(JQZ_ORVO::u32 custom_impulse, const JQZ_ORVO::Vec2& position,
                                       const JQZ_ORVO::Vec2& damage_direction, Fast_Random& random);

    bool Is_Armed() const { return m_armed != 0; }

private:
    std::unique_ptr<Physics_Body_Set> m_body_set;
    JQZ_ORVO::u8 m_armed = 0;
    float m_collision_timer = 0.0f;
    JQZ_ORVO::u32 m_custom_impulse = 0;
    /// Gameplay's own sequence for the spider's throw, seeded from the object id.
    Fast_Random m_random;
    Player_Meeting_Log m_met{"breakable_block"};
};
