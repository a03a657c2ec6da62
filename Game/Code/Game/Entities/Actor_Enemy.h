// Actor_Enemy and the bosses: actors driven by their definition's Lua states. This holds what the
// entity system relies on (the state machine, the path mover, what a generator hands on, the
// off-screen kill flag); movement, attacks and drops belong to the enemy code built on it.
#pragma once

#include "Game/Entities/Actor_States.h"
#include "Game/Entities/Attached_Obj.h"
#include "Game/Entities/Entity_Base.h"
#include "Game/Entities/Entity_Manager.h"
#include "Game/Entities/Obj_Mover.h"

#include <memory>
#include <vector>

struct lua_State;

class Actor_Enemy : public Entity_Base, public Enemy_Control, public Actor_State_Owner, public Attached_Obj_Owner {
public:
    Actor_Enemy(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, const Actor_Def& def,
                lua_State* state);
    ~Actor_Enemy() override;

    /// The base's, then the state machine starts.
    void Initialize() override;
    /// From a generator: its path, speed, direction, event flag and rotation; the definition's
    /// polarity when the generator has none.
    void Inherit_From(Entity_Base* spawner) override;
    void Update(float dt) override;
    void Detach_From_Spawner() override { m_spawned_by_generator = false; }
    /// The hit goes to the script's On_Hit; the killing blow to its On_Killed.
    void Apply_Damage(const Damage_Info& info) override;
    void On_Death(const Damage_Info& info) override;

    // Enemy_Control.
    void Set_Path_Position(const JQZ_ORVO::Vec2& position) override { m_path_mover.Data().position = position; }
    void Change_State(JQZ_ORVO::u32 state_id) override;
    JQZ_ORVO::u32 Get_Waiting_Player() const override { return m_waiting_player; }
    void Swap_Flow_Align() override;

    // Actor_State_Owner.
    Actor_State_Handler* Get_State_Handler() override { return &m_handler; }
    void On_State_Enter(JQZ_ORVO::u32) override {}
    void On_State_Exit(JQZ_ORVO::u32) override {}

    // Attached_Obj_Owner.
    Attached_Obj* Get_Attached_Obj(JQZ_ORVO::u32 i) override
    {
        return i < m_attached.size() ? m_attached[i].get() : nullptr;
    }
    JQZ_ORVO::u32 Get_Attached_Count() const override { return static_cast<JQZ_ORVO::u32>(m_attached.size()); }
    /// Builds the definition's attached objects (once the actor's protoscene exists).
    void Create_Attached_Objs();

    const Actor_Def& Get_Def() const { return *m_def; }
    Obj_Mover& Get_Path_Mover() { return m_path_mover; }
    bool Get_Offscreen_Kill() const { return m_offscreen_kill; }
    void Set_Offscreen_Kill(bool on) { m_offscreen_kill = on; }
    bool Is_Spawned_By_Generator() const { return m_spawned_by_generator; }
    bool Get_Event_Triggered() const { return m_entity_event_triggered; }

private:
    const Actor_Def* m_def;
    Obj_Mover m_path_mover;
    Actor_State_Handler m_handler;
    bool m_offscreen_kill = false;
    bool m_spawned_by_generator = false;
    bool m_entity_event_triggered = false;
    JQZ_ORVO::u32 m_waiting_player = 0;
    std::vector<std::unique_ptr<Attached_Obj>> m_attached;
};

/// The bosses: actors with the same construction.
class Boss_Golem : public Actor_Enemy {
public:
    using Actor_Enemy::Actor_Enemy;
};
class Boss_Shaman : public Actor_Enemy {
public:
    using Actor_Enemy::Actor_Enemy;
};
class Boss_Spider : public Actor_Enemy {
public:
    using Actor_Enemy::Actor_Enemy;
};
class Boss_Dragon : public Actor_Enemy {
public:
    using Actor_Enemy::Actor_Enemy;
};
class Boss_Chaos : public Actor_Enemy {
public:
    using Actor_Enemy::Actor_Enemy;
};
