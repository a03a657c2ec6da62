// Entity_Generator: spawn states, spawning, kill counting, invokes and the saved active flag.
#include "Game/Entities/Actors/Entity_Generator.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Player_Roster.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Particle_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Spawns entities of one definition at the generator's position, lists their ids to hold them
// under a limit, and ends the generator after enough kills. Update drives the cycle: idle starts
// the timer, waiting runs it down, and ready calls Spawn_One and falls back to idle. A spawn event
// jumps straight to ready. Damage events mark a listed entity as dead before its removal arrives,
// and Take_Listed passes that mark on, so that deaths are counted apart from other removals. The
// keys hashed here name the attributes and the state values given to a visitor.
struct Generator_Keys {
    u32 kills_required = Generate_MiniMD5("kills_required");
    u32 keep_active = Generate_MiniMD5("keep_active");
    u32 spawn_interval = Generate_MiniMD5("spawn_interval");
    u32 entity_id = Generate_MiniMD5("entity_id");
    u32 entity_item_id = Generate_MiniMD5("entity_item_id");
    u32 entity_event_triggered = Generate_MiniMD5("entity_event_triggered");
    u32 activate_only = Generate_MiniMD5("activate_only");
    u32 spawn_pfx = Generate_MiniMD5("spawn_pfx");
    u32 death_event_id = Generate_MiniMD5("death_event_id");
    u32 spawn_event_id = Generate_MiniMD5("spawn_event_id");
    u32 check_overlap = Generate_MiniMD5("check_overlap");
    u32 persistent = Generate_MiniMD5("persistent");
    u32 move_dir = Generate_MiniMD5("move_dir");
    u32 move_speed_override = Generate_MiniMD5("move_speed_override");
    u32 loop_mode = Generate_MiniMD5("loop_mode");
    u32 item_id = Generate_MiniMD5("item_id");
    u32 is_active = Generate_MiniMD5("Is_Active()");
    u32 active_count = Generate_MiniMD5("m_active_entities.Size()");
    u32 spawn_state = Generate_MiniMD5("m_spawn_state");
    u32 screen_deactivate = Generate_MiniMD5("m_screen_deactivate");
    u32 killed_cnt = Generate_MiniMD5("m_killed_cnt");
    u32 timing = Generate_MiniMD5("Entity_Generator timing");
};

// The function-local static hashes the names once, on the first call, and all generators share the
// result.
const Generator_Keys& Keys()
{
    static const Generator_Keys keys;
    return keys;
}

} // namespace

// Binds each attribute key to its member, so the defaults from the class stand for whatever the
// definition leaves unset.
Entity_Generator::Entity_Generator(u32 obj_id, const Vec2& position, float rotation)
    : Entity_Base(obj_id, position, rotation, 0), m_mover(new Obj_Mover(0))
{
    m_obj_type = entity_type_generator;
    m_view_radius = g_generator_default_view_radius;
    const Generator_Keys& k = Keys();
    m_accessor.Add_Id(k.kills_required, &m_kills_required);
    m_accessor.Add_Id(k.keep_active, &m_keep_active);
    m_accessor.Add_Float(k.spawn_interval, &m_spawn_interval);
    m_accessor.Add_Id(k.entity_id, &m_entity_id);
    m_accessor.Add_Id(k.entity_item_id, &m_entity_item_id);
    m_accessor.Add_Bool(k.entity_event_triggered, &m_entity_event_triggered);
    m_accessor.Add_Bool(k.activate_only, &m_activate_only);
    m_accessor.Add_Id(k.spawn_pfx, &m_spawn_pfx);
    m_accessor.Add_Id(k.death_event_id, &m_death_event_id);
    m_accessor.Add_Id(k.spawn_event_id, &m_spawn_event_id);
    m_accessor.Add_Bool(k.check_overlap, &m_check_overlap);
    m_accessor.Add_Bool(k.persistent, &m_persistent);
    m_accessor.Add_Float(k.move_dir, &m_move_dir);
    m_accessor.Add_Float(k.move_speed_override, &m_move_speed_override);
    m_accessor.Add_Int(k.loop_mode, &m_loop_mode);
}

Entity_Generator::~Entity_Generator()
{
    // Spawned entities can outlive their generator, so those the manager still finds are detached.
    // Ids that no longer resolve are skipped.
    if (Entity_Manager* manager = Level_Entities(m_level)) {
        for (const u32 id : m_active_entities) {
            if (Entity_Base* entity = manager->Get_Entity(id))
                entity->Detach_From_Spawner();
        }
    }
}

void Entity_Generator::Initialize()
{
    Entity_Base::Initialize();
    // The mover gets loop_mode here, so the attribute has to be set before Initialize runs.
    m_mover->Set_Loop_Mode(m_loop_mode);
    // With an event id the generator starts inactive and waits for On_Invoke to switch it on.
    // Without one it runs at once.
    Set_Active(m_event_id == 0);
}

u32 Entity_Generator::Get_Child_Item_Id() const
{
    if (m_entity_item_id != 0)
        return m_entity_item_id;
    if (m_item_id == 0)
        return 0;
    // A key of the children's own beside the generator's, so that what a spawned entity saves
    // never overwrites the generator's active flag.
    const u32 seed[2] = {m_item_id, 0x4E575053u};
    u32 id = JQZ_Core_Dec_2005::Generate_MiniMD5_Buffer(seed, sizeof(seed));
    // The hash could come out as 0, which stands for no id, or as the generator's own id. The
    // complement always differs from the generator's id.
    if (id == 0 || id == m_item_id)
        id = ~m_item_id;
    return id;
}

void Entity_Generator::On_Child_Added(Entity_Base* child)
{
    if (m_spawn_pfx != 0)
        if (Particle_Manager* particles = Level_Particles(m_level)) {
            Mtx44 at = Mtx44::Identity();
            at.m[12] = m_position.x;
            at.m[13] = m_position.y;
            particles->Spawn_One_Shot_Current(m_spawn_pfx, at, -1);
        }
    // The item id is set after the inheriting, so the child ends up with its own id whatever it
    // took over from the generator.
    child->Inherit_From(this);
    child->Set_Attribute(Keys().item_id, Lua_Attribute_Value::Id(Get_Child_Item_Id()));
}

void Entity_Generator::Update(float dt)
{
    // While the generator is inactive or stopped off screen the whole cycle freezes: the timer
    // keeps its remaining time and a ready state waits.
    if (!m_screen_deactivate && m_is_active) {
        switch (m_spawn_state) {
        case spawn_waiting:
            m_spawn_timer -= dt;
            // The timer must drop below zero, not just reach it. With an interval of 1.0 and steps
            // of 0.25, the fourth update leaves 0.0, the fifth turns ready and the sixth spawns.
            if (m_spawn_timer < 0.0f)
                m_spawn_state = spawn_ready;
            break;
        case spawn_ready: {
            bool player_inside = false;
            const Player_Roster* players = Level_Player_Roster(m_level);
            // A player inside the viewport box holds the spawn back. The state stays ready, so the
            // test repeats at each update without a new wait. Without a roster or a viewport
            // object nothing holds it back.
            if (m_check_overlap && players != nullptr && Get_Viewport_Obj() != nullptr) {
                AA_Box_2D box;
                Get_Viewport_Obj()->Get_Box(box);
                player_inside = players->Is_Any_Player_In_Box(box);
            }
            if (!player_inside) {
                // Going idle whether or not an entity gets made means that a failed spawn is tried
                // again after another full interval.
                m_spawn_state = spawn_idle;
                Spawn_One();
            }
            break;
        }
        default:
            // Only generators without a spawn event refill by timer. With keep_active 2 and one
            // entity listed the timer starts; with two it does not. A keep_active of 0 or a
            // negative interval turns the timer off.
            if (m_keep_active != 0 && m_active_entities.Size() < m_keep_active && m_spawn_event_id == 0
                && m_spawn_interval >= 0.0f)
                Start_Timer();
            break;
        }
    }
    Entity_Base::Update(dt);
}

void Entity_Generator::Start_Timer()
{
    m_spawn_state = spawn_waiting;
    m_spawn_timer = m_spawn_interval;
}

void Entity_Generator::On_Invoke(const Event_Invoke& invoke)
{
    Entity_Base::On_Invoke(invoke);
    // This event id switches the generator on and off; the spawn event is a separate id, handled
    // in On_Invoke_Event. Id 0 means the generator listens to no switch.
    if (m_event_id == 0 || static_cast<u32>(invoke.m_event_id) != m_event_id)
        return;
    if (invoke.Is_On())
        Set_Active(true);
    else if (!m_activate_only)
        Set_Active(false);
}

void Entity_Generator::Screen_Activate()
{
    // Lifts the stop that On_Entity_Notify sets, so spawning can go on.
    m_screen_deactivate = false;
    Entity_Base::Screen_Activate();
}

void Entity_Generator::Screen_Deactivate()
{
    Entity_Base::Screen_Deactivate();
}

void Entity_Generator::Visit_State(Entity_State_Visitor& visitor)
{
    Entity_Base::Visit_State(visitor);
    const Generator_Keys& k = Keys();
    // Widened to four bytes because Restore_State reads the flag back as a four-byte value.
    const s32 active = m_is_active ? 1 : 0;
    visitor.Add_Persistent(k.is_active, &active, 4);
    const u32 count = m_active_entities.Size();
    visitor.Add_Deterministic(k.active_count, &count, 4);
    visitor.Add_Deterministic(k.spawn_state, &m_spawn_state, 4);
    visitor.Add_Deterministic(k.screen_deactivate, &m_screen_deactivate, 1);
    visitor.Add_Deterministic(k.killed_cnt, &m_killed_cnt, 4);
    // When the next one comes, and how the generator moves.
    const u32 timing[3] = {State_Bits(m_spawn_timer), State_Bits(m_move_dir), State_Bits(m_move_speed_override)};
    visitor.Add_Deterministic(k.timing, timing, sizeof timing);
}

void Entity_Generator::Restore_State(Entity_State_Visitor& visitor)
{
    Entity_Base::Restore_State(visitor);
    // Starting from the current flag keeps it unchanged if the visitor writes nothing.
    s32 value = m_is_active ? 1 : 0;
    visitor.Get_Persistent(&value, 4);
    Set_Active(value != 0);
}

void Entity_Generator::Save_Variables()
{
    if (m_persistent)
        Entity_Base::Save_Variables();
}

Entity_Base* Entity_Generator::Spawn_One()
{
    Entity_Manager* manager = Level_Entities(m_level);
    if (manager == nullptr)
        return nullptr;
    // The parent id names an item; the manager takes the obj id of the parent entity.
    u32 parent = m_obj_id;
    // The generator itself is the parent by default, and stays so when the named item is not
    // found.
    if (m_parent_id != 0) {
        if (Entity_Base* owner = manager->Find_Entity_By_Item_Id(0, m_parent_id))
            parent = owner->Get_Obj_Id();
        else
            JQZ_LOG_ERROR("Entity_Generator: no parent entity with item id 0x%08X; spawning as the parent", m_parent_id);
    }
    Entity_Base* entity = manager->Create_Entity(m_entity_id, m_position, m_rotation, parent);
    if (entity == nullptr)
        return nullptr;
    // Listed only once creation has succeeded, so a failed spawn takes no place under the limit.
    m_active_entities.Append(entity->Get_Obj_Id());
    return entity;
}

// Removes the id from both lists and leaves in m_taken_dead whether it was marked dead. That flag
// is only meaningful right after a true result; a false one leaves the old value.
bool Entity_Generator::Take_Listed(u32 obj_id)
{
    for (u32 i = 0; i < m_active_entities.Size(); ++i) {
        if (m_active_entities[i] != obj_id)
            continue;
        // The last id fills the gap, so the order of the list is not kept.
        m_active_entities[i] = m_active_entities.Back();
        m_active_entities.Pop_Back();
        // Halves the storage once it is at most a third full. With capacity 8, two remaining ids
        // (6 <= 8) ask for 4, while three (9 > 8) leave it alone.
        if (3 * m_active_entities.Size() <= m_active_entities.Capacity() && m_active_entities.Capacity() > 1)
            m_active_entities.Reserve(m_active_entities.Capacity() / 2, true);
        for (u32 j = 0; j < m_dead_entities.Size(); ++j) {
            if (m_dead_entities[j] == obj_id) {
                m_dead_entities[j] = m_dead_entities.Back();
                m_dead_entities.Pop_Back();
                m_taken_dead = true;
                return true;
            }
        }
        m_taken_dead = false;
        return true;
    }
    return false;
}

void Entity_Generator::Remove_Spawned(u32 obj_id)
{
    // Only a spawned entity that died counts as killed; other ends of its part in the game (a
    // level object clearing it, a script's kill) only free its place.
    if (Take_Listed(obj_id) && m_taken_dead)
        On_Spawned_Killed();
}

void Entity_Generator::Get_Spawn_Position(Vec2& out) const
{
    out = m_position;
}

void Entity_Generator::Kill_Spawned()
{
    Entity_Manager* manager = Level_Entities(m_level);
    for (const u32 id : m_active_entities) {
        if (Entity_Base* entity = manager != nullptr ? manager->Get_Entity(id) : nullptr)
            entity->Kill();
    }
    // With both lists empty, removals that arrive later match nothing and count as no kills.
    m_active_entities.Free();
    m_dead_entities.Free();
}

void Entity_Generator::On_Event(const Entity_Remove_Event* payload)
{
    Remove_Spawned(payload->m_obj_id);
}

void Entity_Generator::On_Event(const Entity_Damage_Event* payload)
{
    // The entity manager applied the damage before this listener: a listed entity whose death it
    // processed is remembered until its removal arrives.
    Entity_Manager* manager = Level_Entities(m_level);
    Entity_Base* entity = manager != nullptr ? manager->Get_Entity(payload->m_obj_id) : nullptr;
    if (entity == nullptr || !entity->Is_Death_Processed())
        return;
    bool listed = false;
    for (const u32 id : m_active_entities)
        listed = listed || id == payload->m_obj_id;
    // An id already marked is not added again, so further damage to a dead entity leaves one
    // entry. With 4 and 7 listed and 7 marked, only 4 can still be added.
    for (const u32 id : m_dead_entities)
        listed = listed && id != payload->m_obj_id;
    if (listed)
        m_dead_entities.Append(payload->m_obj_id);
}

void Entity_Generator::On_Event(const Entity_Notify_Event* payload)
{
    On_Entity_Notify(*payload);
}

void Entity_Generator::On_Event(const Event_Invoke* payload)
{
    On_Invoke_Event(*payload);
}

void Entity_Generator::On_Invoke_Event(const Event_Invoke& invoke)
{
    // A spawn event that arrives while the generator is inactive or stopped off screen is dropped,
    // not kept for later.
    if (m_spawn_event_id == 0 || !invoke.Is_On() || static_cast<u32>(invoke.m_event_id) != m_spawn_event_id
        || m_screen_deactivate || !m_is_active)
        return;
    // Skips any wait still running; the next active update does the spawning. Two events before
    // that update give one spawn, since ready is a state and not a count. A keep_active of 0 sets
    // no limit.
    if (m_keep_active == 0 || m_active_entities.Size() < m_keep_active)
        m_spawn_state = spawn_ready;
}

void Entity_Generator::On_Entity_Notify(const Entity_Notify_Event& notify)
{
    if (notify.m_obj_type == entity_type_player || notify.m_kind != 0 || notify.m_on_screen != 0)
        return;
    // Unlisting before Kill keeps the later removal event from counting this entity a second time.
    if (!Take_Listed(notify.m_obj_id))
        return;
    Entity_Manager* manager = Level_Entities(m_level);
    if (Entity_Base* entity = manager != nullptr ? manager->Get_Entity(notify.m_obj_id) : nullptr) {
        if (entity->Is_Alive())
            entity->Kill();
        const Actor_Enemy* enemy = dynamic_cast<const Actor_Enemy*>(entity);
        // Leaving the screen frees the place but counts as a kill only for enemies that ask for
        // it.
        if (entity->Is_Obj_Type(entity_type_enemy) && enemy != nullptr && enemy->Get_Offscreen_Kill())
            On_Spawned_Killed();
    }
    // A generator that needs a single kill stops here until Screen_Activate, instead of refilling
    // the freed place.
    if (m_kills_required == 1)
        m_screen_deactivate = true;
}

void Entity_Generator::On_Spawned_Killed()
{
    ++m_killed_cnt;
    // With kills_required 3 the third kill ends the generator; 0 lets it run without end.
    if (m_kills_required != 0 && m_killed_cnt == m_kills_required) {
        Set_Active(false);
        Kill();
    }
    // Sent for every counted kill, including the one that ends the generator.
    if (m_death_event_id != 0)
        Send_Invoke_Event(m_death_event_id);
}
