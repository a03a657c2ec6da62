// Entity_Generator: an invisible entity that spawns entities of one definition at its position.
#pragma once

#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Actors/Obj_Mover.h"

#include "BV/AA_Box_2D.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Events/Event_Handler.h"

/// Spawns on a timer, on an invoke event or on demand; limits how many are alive at once;
/// counts kills and ends itself after the required number.
class Entity_Generator : public Entity_Base,
                         private Game_Event_Handler<Entity_Remove_Event>,
                         private Game_Event_Handler<Entity_Notify_Event>,
                         private Game_Event_Handler<Event_Invoke>,
                         private Game_Event_Handler<Entity_Damage_Event> {
public:
    enum Spawn_State : JQZ_ORVO::s32 { spawn_idle = 0, spawn_waiting = 1, spawn_ready = 2 };

    Entity_Generator(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Entity_Generator() override;

    void Initialize() override;
    /// Plays the spawn effect, lets the child inherit, and gives it its item id.
    void On_Child_Added(Entity_Base* child) override;
    void Update(float dt) override;
    void On_Invoke(const Event_Invoke& invoke) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void Save_Variables() override;

    // Operations added after the base's.
    /// One entity of the definition at the generator; null (nothing listed) when none was made.
    virtual Entity_Base* Spawn_One();
    /// Drops a listed id and counts it as a kill; other ids are ignored.
    virtual void Remove_Spawned(JQZ_ORVO::u32 obj_id);
    virtual void Get_Spawn_Position(JQZ_ORVO::Vec2& out) const;

    /// Kills every listed entity and empties the list (level objects that control generators).
    void Kill_Spawned();
    /// The item id a spawned entity carries: entity_item_id when set, else one derived from the
    /// generator's item id (0 stays 0), so that spawned entities keep variables apart from it.
    JQZ_ORVO::u32 Get_Child_Item_Id() const;

    JQZ_ORVO::s32 Get_Spawn_State() const { return m_spawn_state; }
    JQZ_ORVO::u32 Get_Killed_Count() const { return m_killed_cnt; }
    const JQZ_ORVO::Vector<JQZ_ORVO::u32>& Get_Active_Entities() const { return m_active_entities; }
    bool Is_Screen_Deactivated() const { return m_screen_deactivate; }
    Obj_Mover& Get_Mover() { return *m_mover; }
    float Get_Move_Dir() const { return m_move_dir; }
    float Get_Move_Speed_Override() const { return m_move_speed_override; }
    void Set_Move_Speed_Override(float speed) { m_move_speed_override = speed; }
    /// The definition the generator spawns.
    JQZ_ORVO::u32 Get_Entity_Def_Id() const { return m_entity_id; }
    bool Get_Entity_Event_Triggered() const { return m_entity_event_triggered; }
    JQZ_ORVO::u32 Get_Spawn_Event_Id() const { return m_spawn_event_id; }

protected:
    /// The spawn event makes the generator ready to spawn; generators that show their spawning
    /// run it first and then react themselves.
    void On_Event(const Event_Invoke* payload) override;

private:
    void On_Event(const Entity_Remove_Event* payload) override;
    void On_Event(const Entity_Notify_Event* payload) override;
    void On_Event(const Entity_Damage_Event* payload) override;
    void On_Invoke_Event(const Event_Invoke& invoke);
    void On_Entity_Notify(const Entity_Notify_Event& notify);
    void On_Spawned_Killed();
    void Start_Timer();
    bool Take_Listed(JQZ_ORVO::u32 obj_id);

    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_active_entities;
    JQZ_ORVO::u32 m_spawn_event_id = 0;
    JQZ_ORVO::s32 m_spawn_state = spawn_idle;
    float m_spawn_interval = 0.0f;
    float m_spawn_timer = 0.0f;
    JQZ_ORVO::u32 m_keep_active = 1;
    JQZ_ORVO::u32 m_killed_cnt = 0;
    JQZ_ORVO::u32 m_kills_required = 1;
    JQZ_ORVO::u32 m_entity_id = 0;
    JQZ_ORVO::Owner_Ptr<Obj_Mover> m_mover;
    bool m_activate_only = false;
    bool m_screen_deactivate = false;
    JQZ_ORVO::u32 m_spawn_pfx = 0;
    JQZ_ORVO::u32 m_death_event_id = 0;
    bool m_check_overlap = true;
    bool m_persistent = false;
    JQZ_ORVO::u32 m_entity_item_id = 0;
    float m_move_dir = 1.0f;
    bool m_entity_event_triggered = false;
    float m_move_speed_override = -1.0f;
    JQZ_ORVO::s32 m_loop_mode = Loop_Back_And_Forth;
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_dead_entities; // listed entities whose death was processed
    bool m_taken_dead = false;                       // the last Take_Listed found a dead entity
};
