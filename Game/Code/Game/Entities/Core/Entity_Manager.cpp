// Entity_Manager: slots and ids, creation, the events entities post, screen tests and the step.
#include "Game/Entities/Core/Entity_Manager.h"

#include "Core/Log.h"
#include "Core/Timer.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "System/Audio/Audio_Event.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Shader effect that warns of the coming timed flow swap, and the sound of the swap.
constexpr u32 Swap_Warning_Effect_Id = 0xD7F2A72Du;
constexpr s32 Swap_Audio_Event = 70;

// Kind 1 asks this manager's own handler to initialize the entity. Kind 0 reports a screen entry
// or exit, which that handler ignores. The record starts zeroed so that its pad bytes are defined
// when it is posted whole.
void Post_Notify(const Entity_Base* entity, bool on_screen, u32 kind)
{
    Entity_Notify_Event event = {};
    event.m_obj_type = entity->Get_Obj_Type();
    event.m_obj_id = entity->Get_Obj_Id();
    event.m_on_screen = on_screen ? 1 : 0;
    event.m_kind = kind;
    Post_Local_Game_Event(Event_Ids::entity_notify, &event, sizeof(event));
}

AA_Box_2D Entity_Box_Union(const AA_Box_2D& a, const AA_Box_2D& b)
{
    return {std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
            std::max(a.max_y, b.max_y)};
}

} // namespace

namespace {

// TESSERY_RANDOM_SEED (decimal) replaces the seed of the game, the timer's on one machine and the
// session's in co-op (give both machines the same), so that a replay or a play test steps exactly
// as the run it repeats.
bool Fixed_Seed(u32& seed)
{
    // The first character must be a digit because strtoull itself accepts leading blanks and a
    // minus sign, so "-1" would otherwise be converted. "12x" fails on the leftover character, and
    // a number too long for 64 bits comes back as the largest value and fails the range test. On
    // false, seed is left unwritten.
    const char* text = getenv("TESSERY_RANDOM_SEED");
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    const unsigned long long value = strtoull(text, &end, 10);
    if (*end != 0 || value > 0xFFFFFFFFull)
        return false;
    seed = u32(value);
    return true;
}

} // namespace

// The entity array starts all null, so the deletes in Clear do nothing here and the call only sets
// up the free list and counters. The generator holds seed 0 until Initialize replaces it in place,
// which keeps the level's pointer to it valid.
Entity_Manager::Entity_Manager(Level_Services& level, Entity_Factory* factory)
    : m_level(level), m_factory(factory), m_random(0)
{
    m_level.entities = this;
    m_level.random = &m_random;
    // Each level counts its own pickups.
    m_level.stats.Reset_Level_Counts();
    Clear();
}

Entity_Manager::~Entity_Manager()
{
    m_collidable_count = 0;
    m_onscreen_enemy_count = 0;
    for (u32 i = 0; i < max_entities; ++i) {
        delete m_entities[i];
        m_entities[i] = nullptr;
    }
    delete[] m_viewport_check;
    // The level may already point to a newer manager that registered itself, and that registration
    // must survive this destructor.
    if (m_level.entities == this) {
        m_level.entities = nullptr;
        m_level.random = nullptr;
    }
}

void Entity_Manager::Clear()
{
    JQZ_LOG("Entity_Manager::Clear");
    m_entities_cnt = 0;
    m_creation_counter = 0;
    m_free_count = max_entities;
    for (u32 i = 0; i < max_entities; ++i) {
        // Slots are handed out from index 0 upward, so after a clear the first entities take slots
        // 0, 1, 2 and so on in creation order.
        m_free_slots[i] = i;
        delete m_entities[i];
        m_entities[i] = nullptr;
        m_active_entities[i] = nullptr;
        m_visibilities[i] = 0;
    }
    m_collidable_count = 0;
    m_onscreen_enemy_count = 0;
}

// Takes a slot, builds the entity through the factory and links it to its parent. Before run time
// the link is made here at once; afterwards it is left to the spawn event's handler, and
// initialization to the notify event's handler.
Entity_Base* Entity_Manager::Create_Entity(u32 def_id, const Vec2& position, float rotation, u32 parent_id)
{
    if (m_free_count == 0) {
        JQZ_LOG_ERROR("Entity_Manager: all %u entity slots are taken, entity 0x%08X not created", max_entities, def_id);
        return nullptr;
    }
    Entity_Factory* factory = m_factory != nullptr ? m_factory : m_level.factory;
    if (factory == nullptr) {
        JQZ_LOG_ERROR("Entity_Manager: no entity definitions to create entity 0x%08X", def_id);
        return nullptr;
    }
    // The free slots lie in the last m_free_count places of m_free_slots. With 1024 free the next
    // one is at index 0; with 3 taken, 1021 are free and it is at index 3.
    const u32 slot = m_free_slots[max_entities - m_free_count];
    if (m_entities[slot] != nullptr && !m_entities[slot]->Is_Alive()) {
        JQZ_LOG_WARNING("WARNING: Attempted to create entity in slot [%d] that still had alive entity in it (was "
                        "marked for removal in same frame)",
                        static_cast<s32>(slot));
    }
    // The high half is the creation number and the low half the slot: the third creation after a
    // clear, in slot 2, gets 0x00030002. The number keeps 16 bits, so the 65536th creation has a
    // high half of 0.
    const u32 obj_id = ((m_creation_counter + 1) & 0xFFFFu) << 16 | slot;
    Entity_Base* entity = factory->Create_Entity(def_id, obj_id, position, rotation);
    if (entity == nullptr) {
        JQZ_LOG_ERROR("Entity_Manager: definition 0x%08X gave no entity", def_id);
        return nullptr;
    }
    // The slot and the id are spent only once the entity exists.
    --m_free_count;
    // This mark only grows until the next clear, so loops up to it pass every used slot but must
    // skip the null ones that removals leave.
    m_entities_cnt = std::max(m_entities_cnt, slot + 1);
    ++m_creation_counter;
    entity->Set_Definition_Id(def_id);
    entity->Set_Level(&m_level);
    delete m_entities[slot];
    m_entities[slot] = entity;
    m_active_entities[slot] = nullptr;
    m_visibilities[slot] = 0;

    if (m_runtime) {
        // The spawn goes out before the notify: its handler gives the child the parent's group,
        // which Register_Viewport reads when the notify is handled. In the other order the child
        // would be registered without that group.
        Entity_Spawn_Event spawn = {obj_id, Entity_Spawn_Event::Marker, {0, 0, 0}, parent_id};
        Post_Local_Game_Event(Event_Ids::entity_spawn, &spawn, sizeof(spawn));
        Post_Notify(entity, false, 1);
    } else if (Extract_Entity_Idx(parent_id) != No_Entity_Idx) {
        // Only the slot half of the parent id counts here. Enemies keep their own group, while
        // other children join the parent's and so share its view object once viewports are
        // registered.
        Entity_Base* parent = Get_Slot(Extract_Entity_Idx(parent_id));
        if (parent != nullptr) {
            if (!entity->Is_Obj_Type(entity_type_enemy))
                entity->Set_Group_Id(parent->Get_Group_Id());
            parent->On_Child_Added(entity);
            entity->Set_Spawner_Child(true);
        }
    }
    return entity;
}

Entity_Base* Entity_Manager::Get_Entity(u32 obj_id) const
{
    // If slot 5 held 0x00070005 and now holds 0x00090005, the old id finds the slot but fails the
    // full comparison below and gives null.
    const u32 slot = Extract_Entity_Idx(obj_id);
    if (slot >= max_entities)
        return nullptr;
    Entity_Base* entity = m_entities[slot];
    // A stale id (its entity removed, the slot reused) must not reach the new occupant.
    if (entity == nullptr || entity->Get_Obj_Id() != obj_id)
        return nullptr;
    return entity;
}

Entity_Base* Entity_Manager::Find_Entity_By_Item_Id(s32 obj_type, u32 item_id) const
{
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* entity = m_entities[i];
        if (entity != nullptr && entity->Get_Item_Id() == item_id && (obj_type == 0 || entity->Is_Obj_Type(obj_type)))
            return entity;
    }
    return nullptr;
}

// New entries go after those that count already covers, so the caller sets count first (0 for an
// empty list) and provides room for 1024 pointers.
void Entity_Manager::Collect_By_Type(s32 obj_type, Entity_Base** list, u32& count) const
{
    for (u32 i = 0; i < m_entities_cnt && count < max_entities; ++i) {
        if (m_entities[i] != nullptr && m_entities[i]->Is_Obj_Type(obj_type))
            list[count++] = m_entities[i];
    }
}

void Entity_Manager::Get_Onscreen_Enemies(Entity_Base* const*& begin, Entity_Base* const*& end) const
{
    begin = m_onscreen_enemies;
    end = m_onscreen_enemies + m_onscreen_enemy_count;
}

void Entity_Manager::Get_Collidable_List(Entity_Base* const*& begin, Entity_Base* const*& end) const
{
    begin = m_collidable;
    end = m_collidable + m_collidable_count;
}

// Unlike Get_Entity this compares only the slot half, so the creation number in obj_id has no
// effect on the result.
Entity_Base* Entity_Manager::Get_Active_Entity(u32 obj_id) const
{
    const u32 slot = Extract_Entity_Idx(obj_id);
    return slot < max_entities ? m_active_entities[slot] : nullptr;
}

void Entity_Manager::Initialize()
{
    JQZ_LOG("Entity_Manager::Initialize");
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        if (m_entities[i] != nullptr)
            m_entities[i]->Initialize();
    }
    // Viewports wait for a second pass because Register_Viewport joins only initialized group
    // members. This way the first member registered already finds the rest of its group.
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        if (m_entities[i] != nullptr)
            Register_Viewport(m_entities[i]);
    }
    // From here on Create_Entity posts events instead of linking the child directly.
    m_runtime = true;
    u32 seed;
    // A fixed seed wins over the co-op session's, and that over the timer's low 32 bits. The seed
    // is logged in decimal, the form TESSERY_RANDOM_SEED takes, so a logged run's seed can be
    // given again.
    if (!Fixed_Seed(seed)) {
        if (m_level.coop && m_level.has_session_seed)
            seed = m_level.session_seed;
        else
            seed = static_cast<u32>(JQZ_Core_Dec_2005::Read_Timer());
    }
    JQZ_LOG_WARNING("Entity_Manager: Rand seed: %u", seed);
    m_random = Fast_Random(seed);
}

// Group 0 means no group, and the entity gets a view object of its own. Otherwise one new view
// object replaces those of all initialized members and covers their joined boxes: members spanning
// x 0 to 2 and 5 to 6 are tested as 0 to 6. A late member therefore widens the whole group's box.
void Entity_Manager::Register_Viewport(Entity_Base* entity)
{
    if (entity->Get_Group_Id() == 0) {
        entity->Create_Viewport_Ref();
        return;
    }
    const u32 group = entity->Get_Group_Id();
    AA_Box_2D box = entity->Get_Bounding_Box();
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* other = m_entities[i];
        if (other != nullptr && other != entity && other->Is_Initialized() && other->Get_Group_Id() == group)
            box = Entity_Box_Union(box, other->Get_Bounding_Box());
    }
    Viewport_Ref* ref = entity->Create_Viewport_Ref();
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* other = m_entities[i];
        if (other != nullptr && other != entity && other->Is_Initialized() && other->Get_Group_Id() == group)
            other->Set_Viewport_Ref(ref);
    }
    ref->Set_Box(box);
}

// The test for being stepped, drawn and listed in Update. It accepts null, so callers can pass a
// slot's entry unchecked. The cast is there because Get_Screen_State is not const.
bool Entity_Manager::Takes_Part(const Entity_Base* entity)
{
    return entity != nullptr && entity->Is_Initialized() && entity->Get_Viewport_Obj() != nullptr &&
           entity->Is_Alive() && const_cast<Entity_Base*>(entity)->Get_Screen_State() == screen_on &&
           !entity->Is_Paused_Game();
}

// Walks all entities rather than the active ones, since an entity about to enter has no active
// entry yet. An entity makes at most one change per call, an entry being tested before an exit.
void Entity_Manager::Check_Viewports()
{
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* entity = m_entities[i];
        if (entity == nullptr || !entity->Is_Initialized() || !entity->Is_Alive() || entity->Get_Viewport_Obj() == nullptr)
            continue;
        Viewport_Ref* ref = entity->Get_Viewport_Obj();
        if (ref->Check_Entered(entity->Get_Screen_State()))
            Enter_Screen(i);
        else if (ref->Check_Exited(entity->Get_Screen_State()))
            Exit_Screen(i);
    }
}

void Entity_Manager::Enter_Screen(u32 slot)
{
    Entity_Base* entity = m_entities[slot];
    const u32 count = ++m_visibilities[slot];
    // The count can return to 1 while the active entry is still set: an entity that does not
    // deactivate off screen keeps its entry when it leaves. Coming back then repeats neither the
    // callbacks nor the notify.
    if (count == 1 && m_active_entities[slot] == nullptr) {
        m_active_entities[slot] = entity;
        entity->On_Enter_Screen();
        entity->Screen_Activate();
        Post_Notify(entity, true, 0);
    } else if (count > 1) {
        JQZ_LOG_WARNING("Entity %u has entered screen multiple times (%u)", entity->Get_Obj_Id(), count);
    }
}

void Entity_Manager::Exit_Screen(u32 slot)
{
    Entity_Base* entity = m_entities[slot];
    // A count already at 0 stays there (an exit without entry).
    if (m_visibilities[slot] > 0)
        --m_visibilities[slot];
    // Entities without the deactivate flag stay in the active list off screen. Pause_All relies on
    // this by clearing the flag for the length of a game pause.
    if (m_visibilities[slot] == 0 && entity->Get_Deactivate_Off_Screen()) {
        m_active_entities[slot] = nullptr;
        entity->On_Exit_Screen();
        entity->Screen_Deactivate();
        Post_Notify(entity, false, 0);
    }
}

void Entity_Manager::Set_Timed_Flow_Swap(bool enabled, float interval)
{
    m_timed_swap_enabled = enabled;
    m_timed_swap_interval = interval;
    m_timed_swap_timer = 0.0f;
}

// Runs one step in fixed order: screen tests, enemy list, swap timer, the update pass, then the
// post-update pass. The screen tests come before the check of the step, so entries and exits are
// handled even when a zero time scale skips the rest.
void Entity_Manager::Update(float dt)
{
    Check_Viewports();
    const float step = dt * m_time_scale;
    if (step <= 0.0f) {
        JQZ_LOG_ERROR("Error! PlrMgr delta_t was <= 0.0f! Skipping frame...");
        return;
    }

    // Listed before any entity updates, so all of them see the same enemies during this step.
    m_onscreen_enemy_count = 0;
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* entity = m_active_entities[i];
        if (Takes_Part(entity) && entity->Is_Obj_Type(entity_type_enemy))
            m_onscreen_enemies[m_onscreen_enemy_count++] = entity;
    }

    bool swap_step = false;
    if (m_timed_swap_enabled) {
        const float old = m_timed_swap_timer;
        m_timed_swap_timer += step;
        const float warning = std::clamp(m_timed_swap_interval - 0.3f, 0.0f, 1000.0f);
        // Fires only on the step in which the timer crosses the mark. With an interval of 2 the
        // mark is 1.7, so going from 1.69 to 1.71 starts the effect. With an interval of 0.3 or
        // less the mark is 0, the old time is never below it, and no warning comes.
        if (warning > old && m_timed_swap_timer >= warning && m_level.effects != nullptr)
            m_level.effects->Start_Effect(Swap_Warning_Effect_Id);
        if (m_timed_swap_timer >= m_timed_swap_interval) {
            // The timer restarts from 0 and drops the excess: reaching 2.01 with an interval of 2
            // does not carry 0.01 over.
            m_timed_swap_timer = 0.0f;
            Audio_Event::Play(Swap_Audio_Event);
            swap_step = true;
        }
    }

    m_collidable_count = 0;
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        // An entity created during this pass has no active entry until the next Check_Viewports,
        // so its first update comes in a later step.
        Entity_Base* entity = m_active_entities[i];
        if (!Takes_Part(entity))
            continue;
        if (entity->Is_Active()) {
            entity->Update(step);
            if (swap_step && entity->Is_Obj_Type(entity_type_enemy)) {
                if (Enemy_Control* enemy = dynamic_cast<Enemy_Control*>(entity))
                    enemy->Swap_Flow_Align();
            }
        }
        entity->Update_Graphics(step);
        // Tested again because the entity's own update may have killed or paused it. The list
        // fills in slot order as the pass goes on, so an entity being updated sees only lower
        // slots in it.
        if (Takes_Part(entity) && entity->Has_Proto() && m_collidable_count < max_entities) {
            const Collision_Body* collision = entity->Get_Proto()->Get_Collision_Object();
            if (collision != nullptr && collision->Has_Physics_Body())
                m_collidable[m_collidable_count++] = entity;
        }
    }
    // A separate pass, so that each Post_Update finds all entities moved and the collidable list
    // complete.
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* entity = m_active_entities[i];
        if (Takes_Part(entity) && entity->Is_Active())
            entity->Post_Update(step);
    }
    // The list holds plain pointers, so it is emptied before a remove event can delete an entity
    // in it. Outside Update it is empty.
    m_collidable_count = 0;
}

void Entity_Manager::Pause_All(bool game_pause)
{
    // Pauses do not nest: a second call does nothing, and one Unpause_All ends the pause. Saving
    // the flags again would also record the values already cleared below.
    if (m_paused)
        return;
    m_paused = true;
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        if (m_entities[i] != nullptr)
            m_entities[i]->Pause_Game(game_pause);
    }
    if (game_pause) {
        delete[] m_viewport_check;
        m_viewport_check = new u8[max_entities]();
        for (u32 i = 0; i < max_entities; ++i) {
            if (m_entities[i] != nullptr) {
                m_viewport_check[i] = m_entities[i]->Get_Deactivate_Off_Screen() ? 1 : 0;
                m_entities[i]->Set_Deactivate_Off_Screen(false);
            }
        }
    }
}

// Pass the same game_pause as to Pause_All, since the saved deactivate flags are put back only
// when it is true.
void Entity_Manager::Unpause_All(bool game_pause)
{
    if (!m_paused)
        return;
    m_paused = false;
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        if (m_entities[i] != nullptr)
            m_entities[i]->Unpause_Game(game_pause);
    }
    if (game_pause && m_viewport_check != nullptr) {
        for (u32 i = 0; i < max_entities; ++i) {
            if (m_entities[i] != nullptr)
                m_entities[i]->Set_Deactivate_Off_Screen(m_viewport_check[i] != 0);
        }
        delete[] m_viewport_check;
        m_viewport_check = nullptr;
    }
}

// Works on all slots, not the active list, so entities off screen take part too.
// Store_Entity_States uses the same conditions.
void Entity_Manager::Load_Entity_States(Entity_Variables* variables, u32 level_id)
{
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* entity = m_entities[i];
        if (entity != nullptr && entity->Is_Initialized() && entity->Is_Alive() && entity->Get_Viewport_Obj() != nullptr)
            entity->Load_State(variables, level_id);
    }
}

void Entity_Manager::Store_Entity_States(Entity_Variables* variables, u32 level_id, bool record,
                                         Entity_State_Recorder* recorder)
{
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* entity = m_entities[i];
        if (entity != nullptr && entity->Is_Initialized() && entity->Is_Alive() && entity->Get_Viewport_Obj() != nullptr)
            entity->Store_State(variables, level_id, record, recorder);
    }
}

void Entity_Manager::Free_Slot(u32 slot)
{
    delete m_entities[slot];
    m_entities[slot] = nullptr;
    m_active_entities[slot] = nullptr;
    m_visibilities[slot] = 0;
    // The freed slot goes just before the free range and is the next one handed out. With slots 0
    // to 2 taken, 1021 are free; freeing slot 1 writes it at index 2, and with 1022 free the next
    // creation reads index 2.
    m_free_slots[max_entities - 1 - m_free_count] = slot;
    ++m_free_count;
}

void Entity_Manager::On_Event(const Entity_Notify_Event* payload)
{
    if (payload->m_kind != 1)
        return;
    // The entity may be gone already (removed in the same dispatch).
    Entity_Base* entity = Get_Entity(payload->m_obj_id);
    if (entity == nullptr)
        return;
    // Initialize comes first, as at level start, so that the box and group are read from an
    // initialized entity.
    entity->Initialize();
    Register_Viewport(entity);
}

void Entity_Manager::On_Event(const Entity_Damage_Event* payload)
{
    // A player's id is its index and not a slot id, so it must not be looked up here.
    if (payload->m_obj_type == entity_type_player)
        return;
    Entity_Base* entity = Get_Entity(payload->m_obj_id);
    if (entity != nullptr && entity->Is_Alive())
        entity->Receive_Damage(payload->m_info);
}

void Entity_Manager::On_Event(const Entity_Remove_Event* payload)
{
    // A repeated remove (a second Kill before the dispatch) finds the slot free or reused.
    if (Get_Entity(payload->m_obj_id) == nullptr)
        return;
    Free_Slot(Extract_Entity_Idx(payload->m_obj_id));
}

// Wakes only paused enemies in the active list that wait for this player: when player 1's pause
// ends, one waiting for player 0 stays paused.
void Entity_Manager::On_Event(const Player_End_Pause_Event* payload)
{
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* entity = m_active_entities[i];
        if (entity == nullptr || !entity->Is_Paused() || !entity->Is_Obj_Type(entity_type_enemy))
            continue;
        Enemy_Control* enemy = dynamic_cast<Enemy_Control*>(entity);
        if (enemy != nullptr && enemy->Get_Waiting_Player() == payload->m_player_index)
            entity->Unpause();
    }
}

// Offers the event to all entities but its sender, with -1 as a wildcard. Destination -1 and event
// id 7 reach each other entity whose event id is 7; if both are given, both must match.
void Entity_Manager::On_Event(const Event_Invoke* payload)
{
    for (u32 i = 0; i < m_entities_cnt; ++i) {
        Entity_Base* entity = m_entities[i];
        if (entity == nullptr)
            continue;
        // The type is compared as well because a player's id is its index and could equal the
        // number of another kind of sender.
        if (payload->m_sender_obj_id == static_cast<s32>(entity->Get_Obj_Id()) &&
            payload->m_sender_obj_type == entity->Get_Obj_Type())
            continue;
        if (payload->m_dest_id != -1 && static_cast<u32>(payload->m_dest_id) != entity->Get_Obj_Id())
            continue;
        if (payload->m_event_id != -1 && static_cast<u32>(payload->m_event_id) != entity->Get_Event_Id())
            continue;
        entity->On_Invoke(*payload);
    }
}

// Places the entity before changing its state, so that the new state starts from the sent
// position, rotation and facing. The path mover is moved too, to keep it at the enemy's new
// position. An entity that is no enemy is only placed.
void Entity_Manager::On_Event(const Actor_Change_State_Event* payload)
{
    Entity_Base* entity = Get_Entity(payload->m_obj_id);
    if (entity == nullptr)
        return;
    const Vec2 position = {payload->m_x, payload->m_y};
    entity->Set_Position(position);
    Enemy_Control* enemy = dynamic_cast<Enemy_Control*>(entity);
    if (enemy != nullptr)
        enemy->Set_Path_Position(position);
    entity->Set_Rotation(payload->m_rotation);
    entity->Set_Facing_Dir(payload->m_facing_dir);
    if (enemy != nullptr)
        enemy->Change_State(payload->m_state_id);
}

void Entity_Manager::On_Event(const Entity_Changed_Flow_Align_Event* payload)
{
    if (payload->m_obj_type == entity_type_player)
        return;
    // Only the entity that asked: a stale id must not turn the slot's next occupant.
    if (Entity_Base* entity = Get_Entity(payload->m_obj_id))
        entity->Set_Flow_Align_Raw(payload->m_flow_align);
}

void Entity_Manager::On_Event(const Entity_Spawn_Event* payload)
{
    // As in Create_Entity the parent is found by slot alone, while the child must match its full
    // id and is skipped if already removed. A parent id of 0xFFFFFFFF also ends here, its slot
    // half being past the used slots.
    const u32 parent_slot = Extract_Entity_Idx(payload->m_parent_id);
    if (payload->m_parent_id == No_Entity_Idx || parent_slot >= m_entities_cnt)
        return;
    Entity_Base* parent = m_entities[parent_slot];
    Entity_Base* child = Get_Entity(payload->m_obj_id);
    if (parent == nullptr || child == nullptr)
        return;
    if (!child->Is_Obj_Type(entity_type_enemy))
        child->Set_Group_Id(parent->Get_Group_Id());
    parent->On_Child_Added(child);
}
