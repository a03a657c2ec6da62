// Particle_Manager: bucketed caches, one-shot culling and the burst throttle.
#include "Game/World/Particle_Manager.h"

#include "Core/Log.h"
#include "Engine/MiniMD5_Registry.h"
#include "Streaming/Streaming_Database.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Half-width of the starting spawn box. The constructor sets it on all four sides, and it stays in
// force until the first Update brings the caller's bounds, so spawns before the first step are not
// culled against a view.
constexpr float Initial_Bound = 99999.0f;
// Render slots the preloaded effects are drawn in.
constexpr s32 Slot_Background_Default = 0;
constexpr s32 Slot_Particle_Back = 2;
constexpr s32 Slot_Particle_Front = 10;
constexpr s32 Slot_Foreground_Game_Particle = 14;
constexpr s32 Slot_Foreground_Particle = 17;

/// The render slot a particle resource of the game is preloaded with.
s32 Preload_Slot(u32 resource)
{
    // The labels are game resource indices, not effect ids; Preload turns each index into an id
    // separately. An index that matches no case and neither turret range ends up in
    // Slot_Particle_Front.
    switch (resource) {
    case 106: // LightFlowBase
    case 108: // DarkFlowBase
    case 109: // LightBoneFlame
    case 110: // DarkBoneFlame
    case 162: case 163: case 164: case 165: case 166: case 167: // the platform paths
    case 180: // Launchpad
        return Slot_Particle_Back;
    case 181: // GuideTrail
    case 182: // GuideTrailEnd
        return Slot_Foreground_Particle;
    case 205: // MenuMapPlayerTrail
        return Slot_Background_Default;
    case 240: // BeamDarkCharge
    case 241: // BeamLightCharge
        return Slot_Foreground_Game_Particle;
    default:
        break;
    }
    // The turrets.
    if ((resource >= 206 && resource <= 223) || (resource >= 230 && resource <= 233))
        return Slot_Foreground_Game_Particle;
    return Slot_Particle_Front;
}

const char* Effect_Name(u32 id)
{
    MiniMD5_Registry* registry = MiniMD5_Registry::Instance();
    return registry != nullptr ? registry->Get_Name(id, "<unknown>") : "<unknown>";
}

/// True when set holds the arrived particle data of id (then in out); else out follows the first
/// set that knows the block, so the effect picks it up once it arrives.
bool Try_Particle_Set(Resource_Set* set, Resource_Handle& out, u32 effect_id)
{
    if (set == nullptr)
        return false;
    Resource_Handle handle;
    set->Get_Particle(handle, effect_id);
    if (handle.Value() != nullptr) {
        out = handle;
        return true;
    }
    // A bound handle without data is kept only if no earlier set gave one. A later set whose data
    // has arrived still replaces it through the branch above.
    if (!out.Is_Bound())
        out = handle;
    return false;
}

// An effect reads its block's payload through the level's stream, which finds only blocks asked
// for through it: the block a resource set gave is fetched again through the stream (the same
// object; anything else leaves data as it was).
void Fetch_Through_Stream(Scene_Stream& stream, Resource_Handle& data, u32 effect_id)
{
    if (data.Value() == nullptr)
        return;
    Ref_Ptr<Stream> master = Get_Master_Stream();
    Streaming_Database* database = master ? master->Get_When_Ready() : nullptr;
    // Without a ready database the index becomes -1 and data stays as the set gave it. Index 0 is
    // treated as not found as well.
    const s32 block = database != nullptr ? database->Find(Resource_Particle, effect_id) : -1;
    if (block < 1)
        return;
    Resource_Handle fetched;
    stream.Get_Typed_Block(fetched, static_cast<u32>(block), JQZ_Streamer_Nov_2004::Make_Tag('P', 'R', 'T', 'C'));
    // The swap happens only when both handles lead to the same payload, so this step can change
    // the route to the data but not its content.
    if (fetched.Value() == data.Value())
        data = fetched;
}

} // namespace

Particle_Manager::Particle_Manager(Particle_Level_Source* level)
    : m_level(level), m_spawn_bounds{-Initial_Bound, -Initial_Bound, Initial_Bound, Initial_Bound},
      m_current_layer(-1), m_one_shot_cnt(0), m_throttle{}, m_throttle_cnt(0), m_step_spawns(0), m_window_sum(0),
      m_window{}, m_window_start(0), m_window_fill(0)
{
    // Every table gets its full bucket count here because the lookups index with id % bucket_cnt
    // and do not check that the bucket exists.
    for (Nested_Array<Slot_Entry>& table : m_default_slots)
        table = Nested_Array<Slot_Entry>(bucket_cnt);
    for (Nested_Array<Effect_Entry>& cache : m_effects)
        cache = Nested_Array<Effect_Entry>(bucket_cnt);
}

// Cached effects are released before the one-shot instances. Resetting the first m_one_shot_cnt
// entries is enough, since Update clears each entry it vacates.
Particle_Manager::~Particle_Manager()
{
    m_throttle_cnt = 0;
    for (Nested_Array<Effect_Entry>& cache : m_effects)
        cache = Nested_Array<Effect_Entry>();
    for (u32 i = 0; i < m_one_shot_cnt; ++i)
        m_one_shots[i].Reset();
    m_one_shot_cnt = 0;
}

// Guards the array indexing in Get_Effect, Set_Default_Slot and Spawn_Attached. A render slot of
// -1 is legal and means that the caller names none; a layer of -1 is refused with an error line.
bool Particle_Manager::Is_Valid(s32 layer, s32 render_slot)
{
    if (layer < 0 || layer >= s32(layer_cnt)) {
        JQZ_LOG_ERROR("Particle_Manager: no layer %d.", layer);
        return false;
    }
    if (render_slot < -1 || render_slot >= s32(render_slot_cnt)) {
        JQZ_LOG_ERROR("Particle_Manager: no render slot %d.", render_slot);
        return false;
    }
    return true;
}

// Asks the level's set, then the global one, then the scripted one, and stops at the first whose
// data has arrived. If none has it, out keeps the first bound handle, or stays unbound when no set
// gave one.
void Particle_Manager::Find_Particle_Data(Resource_Handle& out, u32 effect_id)
{
    out.Reset();
    for (u32 source = 0; source < 3; ++source) {
        Ref_Ptr<Resource_Set> set;
        if (source == 0 && m_level)
            set = m_level->Get_Level_Resource_Set();
        else if (source == 1)
            set = Get_Global_Resource_Set();
        else if (source == 2)
            set = Get_Scripted_Resource_Set();
        if (Try_Particle_Set(set.Get(), out, effect_id))
            return;
    }
}

// Creates an effect at most once per layer, render slot and id while creation succeeds; later
// calls find it in its bucket. The same id asked for in two slots gives two separate effects.
Ref_Ptr<Particle_Effect> Particle_Manager::Get_Effect(s32 layer, u32 effect_id, s32 render_slot)
{
    if (!Is_Valid(layer, render_slot))
        return Ref_Ptr<Particle_Effect>();
    // Each layer owns a run of caches_per_layer caches, one per render slot plus one for slot -1
    // placed after them. Layer 1 with slot 2 uses index caches_per_layer + 2; layer 0 with slot -1
    // uses index render_slot_cnt.
    Nested_Array<Effect_Entry>& cache =
        m_effects[u32(layer) * caches_per_layer + (render_slot < 0 ? render_slot_cnt : u32(render_slot))];
    Vector<Effect_Entry>& bucket = cache[effect_id % bucket_cnt];
    for (const Effect_Entry& entry : bucket)
        if (entry.m_id == effect_id)
            return entry.m_effect;

    Particle_System* system = m_level ? m_level->Get_Layer_Particle_System(layer) : nullptr;
    Scene_Stream* stream = m_level ? m_level->Get_Particle_Stream() : nullptr;
    if (system == nullptr || stream == nullptr) {
        JQZ_LOG_ERROR("Particle_Manager: layer %d has no particle system.", layer);
        return Ref_Ptr<Particle_Effect>();
    }
    Resource_Handle data;
    Find_Particle_Data(data, effect_id);
    Fetch_Through_Stream(*stream, data, effect_id);
    Ref_Ptr<Particle_Effect> effect = system->Create_Effect(*stream, data, render_slot);
    // A null effect is not cached, so the next request for it tries again.
    if (!effect)
        return effect;
    // Data missing from the stream is a fault of the data, not of the program: one error line, and
    // the effect is cached all the same so its instances show nothing and the level plays on.
    if (!effect->Is_Loaded())
        JQZ_LOG_ERROR("Particle effect '%s' was not loaded, failing!", Effect_Name(effect_id));
    bucket.Append(Effect_Entry{effect_id, effect});
    return effect;
}

// Keeps one entry per id in a layer: a second call overwrites the slot instead of appending.
// Spawn_Attached reads the entry when its caller passes -1.
void Particle_Manager::Set_Default_Slot(s32 layer, u32 effect_id, s32 render_slot)
{
    if (!Is_Valid(layer, render_slot))
        return;
    Vector<Slot_Entry>& bucket = m_default_slots[layer][effect_id % bucket_cnt];
    for (Slot_Entry& entry : bucket)
        if (entry.m_id == effect_id) {
            entry.m_slot = render_slot;
            return;
        }
    bucket.Append(Slot_Entry{effect_id, 0}).m_slot = render_slot;
}

// Also fixes the layer that the _Current spawns use. Until this has run with a valid gameplay
// layer, m_current_layer is -1 and those spawns yield no instance.
void Particle_Manager::Preload()
{
    m_current_layer = m_level ? m_level->Get_Gameplay_Layer() : -1;
    if (m_current_layer < 0)
        return;
    for (u32 resource = first_particle_resource; resource <= last_particle_resource; ++resource) {
        const u32 id = Get_Game_Resource(resource);
        const s32 slot = Preload_Slot(resource);
        Get_Effect(m_current_layer, id, slot);
        // Recording the same slot as the default lets a later spawn with slot -1 find the effect
        // cached just above, instead of creating another one in the cache for unnamed slots.
        Set_Default_Slot(m_current_layer, id, slot);
    }
}

void Particle_Manager::Spawn_Attached_Current(Ref_Ptr<Particle_Effect_Instance>& out, u32 effect_id,
                                              s32 render_slot)
{
    Spawn_Attached(out, m_current_layer, effect_id, render_slot);
}

// Leaves out empty on any failure. The manager keeps no reference to the instance, so its lifetime
// is up to the caller; Spawn_One_Shot is the caller that stores it in the manager.
void Particle_Manager::Spawn_Attached(Ref_Ptr<Particle_Effect_Instance>& out, s32 layer, u32 effect_id,
                                      s32 render_slot)
{
    out.Reset();
    if (!Is_Valid(layer, render_slot))
        return;
    // When no default is recorded the slot remains -1, which Get_Effect accepts and caches
    // separately.
    if (render_slot == -1)
        for (const Slot_Entry& entry : m_default_slots[layer][effect_id % bucket_cnt])
            if (entry.m_id == effect_id) {
                render_slot = entry.m_slot;
                break;
            }
    if (Ref_Ptr<Particle_Effect> effect = Get_Effect(layer, effect_id, render_slot))
        out = effect->Create_Instance(0.0f);
}

// Decides per effect id within one step, as Update clears the records. Requests 1 to 3 pass, then
// every third one does: 6, 9, 12 and so on up to 30, which is the twelfth pass. From request 31 on
// all are refused until the next step.
bool Particle_Manager::Throttle_Passes(u32 effect_id)
{
    for (u32 i = 0; i < m_throttle_cnt; ++i) {
        Throttle_Record& record = m_throttle[i];
        if (record.m_id != effect_id)
            continue;
        if (record.m_passed >= 12)
            return false;
        if (record.m_passed >= 3) {
            ++record.m_seen_after;
            if (record.m_seen_after % 3 != 0)
                return false;
        }
        ++record.m_passed;
        return true;
    }
    // With the table full, an id without a record is refused outright, while the recorded ids
    // carry on under their own counts.
    if (m_throttle_cnt == max_throttle_records)
        return false;
    m_throttle[m_throttle_cnt++] = Throttle_Record{effect_id, 1, 0};
    return true;
}

// Tests the cheap refusals first: pool full, position outside the view, throttle. Requests dropped
// by these do not count as spawns of this step.
void Particle_Manager::Spawn_One_Shot(s32 layer, u32 effect_id, const Mtx44& transform, s32 render_slot)
{
    if (m_one_shot_cnt >= max_one_shots) {
        JQZ_LOG_ERROR("Error! Too many particles spawned! Ignoring further spawn requests!!1");
        return;
    }
    const float x = transform.m[12], y = transform.m[13];
    // The box is half-open, so a position exactly on max_x or max_y is outside. Because the whole
    // test is negated, a NaN coordinate is dropped too.
    if (!(m_spawn_bounds.min_x <= x && x < m_spawn_bounds.max_x && m_spawn_bounds.min_y <= y &&
          y < m_spawn_bounds.max_y))
        return;
    // m_window_sum covers finished steps only, so a burst starts to be throttled in the step after
    // it, and the decision to throttle stays the same throughout a step.
    if (m_window_sum > throttle_threshold && !Throttle_Passes(effect_id))
        return;
    // Counted before the instance exists, so a request whose effect cannot be created still adds
    // to the window.
    ++m_step_spawns;
    Ref_Ptr<Particle_Effect_Instance> instance;
    Spawn_Attached(instance, layer, effect_id, render_slot);
    if (!instance)
        return;
    instance->Set_Transform(transform);
    m_one_shots[m_one_shot_cnt++] = instance;
}

// Filters the index before the table lookup: none is a silent no-op, while an index at or past
// total_id_cnt is logged and dropped.
void Particle_Manager::Spawn_One_Shot_By_Resource(s32 layer, u32 resource, const Mtx44& transform, s32 render_slot)
{
    if (resource == Game_Resource::none)
        return;
    if (resource >= Game_Resource::total_id_cnt) {
        JQZ_LOG_ERROR("Particle_Manager: no game resource %u.", resource);
        return;
    }
    Spawn_One_Shot(layer, Get_Game_Resource(resource), transform, render_slot);
}

void Particle_Manager::Spawn_One_Shot_Current(u32 effect_id, const Mtx44& transform, s32 render_slot)
{
    Spawn_One_Shot(m_current_layer, effect_id, transform, render_slot);
}

void Particle_Manager::Spawn_One_Shot_By_Resource_Current(u32 resource, const Mtx44& transform, s32 render_slot)
{
    Spawn_One_Shot_By_Resource(m_current_layer, resource, transform, render_slot);
}

// Closes a step: it drops finished one-shots, restarts the throttle records, moves the spawn
// window on and takes the bounds that later spawns are tested against. It does not advance the
// instances itself, hence the unused time.
void Particle_Manager::Update(float, const View_Box& bounds)
{
    // The last one-shot fills the gap, so order is not kept. The index stays put after a removal
    // because the moved instance has yet to be checked.
    for (u32 i = 0; i < m_one_shot_cnt;) {
        if (m_one_shots[i]->Is_Finished()) {
            --m_one_shot_cnt;
            m_one_shots[i] = m_one_shots[m_one_shot_cnt];
            m_one_shots[m_one_shot_cnt].Reset();
        } else {
            ++i;
        }
    }
    m_throttle_cnt = 0;

    // m_window is a ring whose filled entries always add up to m_window_sum. Once it is full, the
    // oldest count must leave the sum before its entry is overwritten.
    const bool full = m_window_fill == window_steps;
    if (full)
        m_window_sum -= m_window[m_window_start];
    m_window_sum += m_step_spawns;
    // While filling, start is 0 and the index equals the fill count, so the fourth step writes
    // entry 3. When full, the index wraps round to m_window_start, the oldest entry, and start
    // then moves one on.
    m_window[(m_window_start + m_window_fill) % window_steps] = m_step_spawns;
    if (full)
        m_window_start = (m_window_start + 1) % window_steps;
    else
        ++m_window_fill;

    m_spawn_bounds = bounds;
    // Cleared only after the count has gone into the ring; clearing it earlier would record every
    // step as 0 and the throttle would never engage.
    m_step_spawns = 0;
}

// Passes the request on to the level and keeps no pause state here, so Update goes on culling and
// moving its window if it is called meanwhile.
void Particle_Manager::Set_Paused(bool paused)
{
    if (m_level)
        m_level->Set_Layer_Particles_Paused(paused);
}

Owner_Ptr<Particle_Manager> Create_Particle_Manager(Particle_Level_Source* level)
{
    return Owner_Ptr<Particle_Manager>(new Particle_Manager(level));
}

// Works without a manager and its caches, so each successful call asks the system for a new
// effect. Only the global set is searched, and data that has not arrived yet gives null, whereas
// Get_Effect would go on with the pending handle.
Ref_Ptr<Particle_Effect> Create_Global_Particle_Effect(Particle_System& system, Scene_Stream& stream, u32 effect_id,
                                                       s32 render_slot)
{
    Resource_Handle data;
    if (!Try_Particle_Set(Get_Global_Resource_Set().Get(), data, effect_id))
        return Ref_Ptr<Particle_Effect>();
    Fetch_Through_Stream(stream, data, effect_id);
    return system.Create_Effect(stream, data, render_slot);
}
