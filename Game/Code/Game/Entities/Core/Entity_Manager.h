// Entity_Manager: the entities of the current level in 1024 numbered slots.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "K_Olva/Vec2.h"
#include "Util/Fast_Random.h"

class Entity_Base;
class Entity_State_Recorder;
class Entity_Variables;
struct Level_Services;

/// Builds the entity of a definition (the entity definition manager implements it).
class Entity_Factory {
public:
    virtual ~Entity_Factory() = default;
    /// A new entity of definition def_id with that id, position and rotation; null when none.
    virtual Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position,
                                       float rotation) = 0;
};

/// What the entity manager asks of an enemy (obj type 54); the enemy actor implements it.
class Enemy_Control {
public:
    virtual ~Enemy_Control() = default;
    /// Moves the enemy's path mover to position.
    virtual void Set_Path_Position(const JQZ_ORVO::Vec2& position) = 0;
    /// Unpauses the enemy, resets its per-state data and changes to state_id.
    virtual void Change_State(JQZ_ORVO::u32 state_id) = 0;
    /// The player index the paused enemy waits for.
    virtual JQZ_ORVO::u32 Get_Waiting_Player() const = 0;
    /// The timed flow swap: the enemy turns to the opposite polarity.
    virtual void Swap_Flow_Align() = 0;
};

/// Slot index of an entity id (its low 16 bits).
inline JQZ_ORVO::u32 Extract_Entity_Idx(JQZ_ORVO::u32 obj_id) { return obj_id & 0xFFFFu; }
/// The low 16 bits that name no entity.
constexpr JQZ_ORVO::u32 No_Entity_Idx = 0xFFFFu;

/// Creates, initializes, updates and removes the level's entities, and carries out what they
/// ask for through gameplay events. One per level.
class Entity_Manager : private Game_Event_Handler<Entity_Notify_Event>,
                       private Game_Event_Handler<Entity_Damage_Event>,
                       private Game_Event_Handler<Entity_Remove_Event>,
                       private Game_Event_Handler<Player_End_Pause_Event>,
                       private Game_Event_Handler<Event_Invoke>,
                       private Game_Event_Handler<Actor_Change_State_Event>,
                       private Game_Event_Handler<Entity_Changed_Flow_Align_Event>,
                       private Game_Event_Handler<Entity_Spawn_Event> {
public:
    /// Most entities.
    static constexpr JQZ_ORVO::u32 max_entities = 1024;

    /// Entities are built through factory (null: the level's at each creation) and given
    /// level; the manager registers itself and its random generator there and restarts its counts.
    explicit Entity_Manager(Level_Services& level, Entity_Factory* factory = nullptr);
    ~Entity_Manager() override;

    /// Deletes every entity and restarts ids and slots.
    void Clear();
    /// A new entity of the definition in the next free slot; null (error logged) when every
    /// slot is taken or the definition gives none. parent_id's low 16 bits 0xFFFF: no parent.
    Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, const JQZ_ORVO::Vec2& position, float rotation,
                               JQZ_ORVO::u32 parent_id);
    /// The entity with exactly this id (counter and slot), or null.
    Entity_Base* Get_Entity(JQZ_ORVO::u32 obj_id) const;
    /// The first entity in slot order with that item id (and obj type unless 0), or null.
    Entity_Base* Find_Entity_By_Item_Id(JQZ_ORVO::s32 obj_type, JQZ_ORVO::u32 item_id) const;
    /// Appends every entity of obj type to list (holding count, at most 1024).
    void Collect_By_Type(JQZ_ORVO::s32 obj_type, Entity_Base** list, JQZ_ORVO::u32& count) const;
    /// The on-screen enemies found at the start of the last Update.
    void Get_Onscreen_Enemies(Entity_Base* const*& begin, Entity_Base* const*& end) const;
    /// The collidable list (complete only inside the Post_Update pass).
    void Get_Collidable_List(Entity_Base* const*& begin, Entity_Base* const*& end) const;
    /// The slot's on-screen entry for the id's slot (null when none).
    Entity_Base* Get_Active_Entity(JQZ_ORVO::u32 obj_id) const;

    /// Initializes every entity, registers their viewports, enters run time and seeds the random cursor.
    void Initialize();
    /// One step: screen tests, then the entities on screen.
    void Update(float dt);
    /// Pauses every entity (a game pause also keeps everything from deactivating off screen).
    void Pause_All(bool game_pause);
    void Unpause_All(bool game_pause);
    /// Load_State / Store_State on every initialized, live entity with a viewport.
    void Load_Entity_States(Entity_Variables* variables, JQZ_ORVO::u32 level_id);
    void Store_Entity_States(Entity_Variables* variables, JQZ_ORVO::u32 level_id, bool record,
                             Entity_State_Recorder* recorder = nullptr);
    /// Gives the entity its view object (shared with its group).
    void Register_Viewport(Entity_Base* entity);

    /// The enemy flow-swapping default that enemy constructors read.
    bool Get_Enemy_Flow_Swapping() const { return m_enemy_flow_swapping; }
    void Set_Enemy_Flow_Swapping(bool on) { m_enemy_flow_swapping = on; }
    /// Turns the timed flow swap on with interval seconds (timer reset) or off.
    void Set_Timed_Flow_Swap(bool enabled, float interval);
    bool Is_Timed_Flow_Swap_Enabled() const { return m_timed_swap_enabled; }
    float Get_Timed_Flow_Swap_Interval() const { return m_timed_swap_interval; }
    float Get_Timed_Flow_Swap_Timer() const { return m_timed_swap_timer; }
    float Get_Time_Scale() const { return m_time_scale; }
    void Set_Time_Scale(float scale) { m_time_scale = scale; }
    Fast_Random& Get_Random() { return m_random; }
    /// The level this manager's entities run in.
    Level_Services& Get_Level() const { return m_level; }
    bool Is_Runtime() const { return m_runtime; }
    bool Is_Paused() const { return m_paused; }
    /// One more than the highest slot used since the last clear.
    JQZ_ORVO::u32 Get_Entities_Count() const { return m_entities_cnt; }
    /// The slot's entity (null when free).
    Entity_Base* Get_Slot(JQZ_ORVO::u32 slot) const { return slot < max_entities ? m_entities[slot] : nullptr; }

private:
    void On_Event(const Entity_Notify_Event* payload) override;
    void On_Event(const Entity_Damage_Event* payload) override;
    void On_Event(const Entity_Remove_Event* payload) override;
    void On_Event(const Player_End_Pause_Event* payload) override;
    void On_Event(const Event_Invoke* payload) override;
    void On_Event(const Actor_Change_State_Event* payload) override;
    void On_Event(const Entity_Changed_Flow_Align_Event* payload) override;
    void On_Event(const Entity_Spawn_Event* payload) override;

    void Check_Viewports();
    void Enter_Screen(JQZ_ORVO::u32 slot);
    void Exit_Screen(JQZ_ORVO::u32 slot);
    void Free_Slot(JQZ_ORVO::u32 slot);
    static bool Takes_Part(const Entity_Base* entity);

    Level_Services& m_level;
    Entity_Factory* m_factory;
    Entity_Base* m_entities[max_entities] = {};
    Entity_Base* m_active_entities[max_entities] = {};
    JQZ_ORVO::u32 m_visibilities[max_entities] = {};
    JQZ_ORVO::u32 m_free_slots[max_entities] = {};
    JQZ_ORVO::u32 m_free_count = 0;
    JQZ_ORVO::u8* m_viewport_check = nullptr;
    JQZ_ORVO::u32 m_entities_cnt = 0;
    JQZ_ORVO::u32 m_creation_counter = 0;
    bool m_paused = false;
    bool m_runtime = false;
    bool m_enemy_flow_swapping = false;
    bool m_timed_swap_enabled = false;
    float m_timed_swap_timer = 0.0f;
    float m_timed_swap_interval = 0.0f;
    float m_time_scale = 1.0f;
    Fast_Random m_random;
    Entity_Base* m_collidable[max_entities] = {};
    JQZ_ORVO::u32 m_collidable_count = 0;
    Entity_Base* m_onscreen_enemies[max_entities] = {};
    JQZ_ORVO::u32 m_onscreen_enemy_count = 0;
};
