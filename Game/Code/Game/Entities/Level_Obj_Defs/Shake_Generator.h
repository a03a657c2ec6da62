// Shake_Generator: an entity generator that shows what it is about to release: a pod grows on
// its prepare event, shakes and releases one entity on the spawn event, bursts when hit first.
#pragma once

#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Util/Fast_Random.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

class Shake_Generator : public Entity_Generator {
public:
    static constexpr JQZ_ORVO::s32 type_id = 35;
    /// Its definition class id.
    static constexpr JQZ_ORVO::u32 class_id = 0x1CED1457u;
    /// The invoke event that kills what was released and shrinks the pod away.
    static constexpr JQZ_ORVO::u32 kill_event_id = 0xF2E8F9A6u;
    enum State : JQZ_ORVO::s32 { state_idle = 0, state_tweening = 1, state_shaking = 2 };

    Shake_Generator(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Shake_Generator() override;

    void Initialize() override;
    void Update(float dt) override;
    bool Can_Be_Hit(JQZ_ORVO::u32 a, JQZ_ORVO::u32 b) override;
    JQZ_ORVO::s32 Get_Kill_Score(JQZ_ORVO::u32 a) override;
    void Receive_Damage(const Damage_Info& info) override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    Entity_Base* Spawn_One() override;
    void Get_Spawn_Position(JQZ_ORVO::Vec2& out) const override;

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    float Get_Size() const;
    /// The pod can be hit: its collision object names the generator.
    bool Is_Hittable() const;

protected:
    void On_Event(const Event_Invoke* payload) override;

private:
    void Set_Hittable(bool on);

    JQZ_ORVO::s32 m_state = state_idle;
    float m_release_timer = 0.0f;
    Float_Tween m_size_tween;
    JQZ_ORVO::u32 prepare_event_id = 0;
    Fast_Random m_random;
    Player_Meeting_Log m_met{"shake_generator"};
};
