// Boss_Chaos: the introduction, the three node wheels, the pulse, the cameras and the ending.
#include "Game/Entities/Bosses/Boss_Chaos.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Bosses/Chaos_Tractor.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Launchpad_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Gfx_Effects/Ball_Of_Awesome.h"
#include "Game/Gfx_Effects/Effect_World.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "Game/World/Particle_Manager.h"
#include "Particles/Particle_System.h"
#include "Scenery/Generated_Mesh.h"
#include "System/Game_Resources.h"
#include "System/Localization/Localization_Ids.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Runs a boss fight as three wheels of destructible nodes turning round a boss that is itself
// never struck. Queued events move it along: one starts the timed introduction, others report node
// hits and losses, and a script event asks for the next wheel. Update steps the introduction, the
// wheel and the ending in that order, while Update_Graphics draws the pulse, the rings and the
// ball from the same state. m_phase_id, m_nodes_spawned, m_destroyed_count and m_phase_done tie
// these parts together. Start_Phase and End_Phase read the phase tables through m_phase_id, so it
// must name a phase before either runs.
constexpr float k_pi = 3.14159265358979f;

// Degrees per second, since Update_Wheel converts the angle to radians later. The sign gives the
// direction: the first wheel needs 180 seconds for a turn, the second turns the other way in 60.
constexpr float wheel_speed[Boss_Chaos::phase_count] = {2.0f, -6.0f, 10.0f};
// Indexed by phase, then by layer number minus one, because the rotater's layers count from 1.
constexpr float layer_mults[Boss_Chaos::phase_count][4] = {{0, 0, 1, 1}, {1, 1, 1, 1}, {-1, -1, 1, 1}};
constexpr float ball_base_speed[Boss_Chaos::phase_count] = {8.0f, 8.0f, 7.0f};
// Final radius of each ring. Radii grow by 5 a second from 0, so the rings settle after 5, 3.2 and
// 1.6 seconds.
constexpr float ring_targets[3] = {25.0f, 16.0f, 8.0f};
constexpr float decoration_rates[6] = {0.02f, 0.02f, 0.2f, 0.2f, 0.4f, 0.4f};
constexpr u32 rate_decoration = 0xAFF44AECu;
constexpr u32 flow_swap_warning = 0xD7F2A72Du;
constexpr u32 end_explosion = 0x4BCC5C5Du;
// The ending runs in real time while the slow motion of the death (0.1) holds everything else.
constexpr float ending_time_factor = 10.0f;
constexpr s32 audio_flow_swap = 70;
constexpr s32 audio_all_nodes = 142;
constexpr u32 ladder_item = 0xECB3FFBCu;

constexpr u32 ring_scene_a = 0xC626C589u;
constexpr u32 ring_scene_b = 0x540FFA6Fu;

Player_Manager* Players(const Level_Services* level) { return Level_Players(level); }

/// The ball's particles: effects of game resources from the level's particle manager, kept in a
/// fixed table of handles (none without a particle manager).
class Ball_Particles : public Skeleton_Particles {
public:
    explicit Ball_Particles(const Level_Services* level) : m_level(level) {}
    /// Every point's two particles and every node's arm particles at once.
    static constexpr u32 capacity =
        Ball_Of_Awesome_Data::points * 2 + Ball_Of_Awesome::max_nodes * Ball_Of_Awesome::max_arm_particles * 2;

    // Handles the ball never gave back are stopped here; Release skips the slots that are free.
    ~Ball_Particles() override
    {
        for (u32 i = 0; i < capacity; ++i)
            Release(static_cast<s32>(i));
    }
    // Takes the first free slot and returns its index as the handle. The -1 of a failed call may
    // be passed to the other methods, which ignore it through Is_Alive.
    s32 Create(u32 resource) override
    {
        Particle_Manager* particles = Level_Particles(m_level);
        if (particles == nullptr)
            return -1;
        for (u32 i = 0; i < capacity; ++i)
            if (!m_used[i]) {
                particles->Spawn_Attached_Current(m_effects[i], Get_Game_Resource(resource), -1);
                // The flag, not the reference, marks the slot as taken. If the spawn leaves the
                // reference empty, the slot stays reserved until Release and the null checks in
                // Effect's callers cover it.
                m_used[i] = true;
                return static_cast<s32>(i);
            }
        JQZ_LOG_ERROR("Boss_Chaos: all %u ball particles are in use; resource %u not shown", capacity, resource);
        return -1;
    }
    void Set_Scale(s32 handle, float scale) override
    {
        if (JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* effect = Effect(handle))
            effect->Set_Rate(scale);
    }
    void Move(s32 handle, const Vec3& position) override
    {
        // Starting from identity means a move also clears any rotation or scale set earlier
        // through Set_Transform.
        Mtx44 m = Mtx44::Identity();
        m.m[12] = position.x;
        m.m[13] = position.y;
        m.m[14] = position.z;
        Set_Transform(handle, m);
    }
    void Set_Transform(s32 handle, const Mtx44& transform) override
    {
        if (JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* effect = Effect(handle))
            effect->Set_Transform(transform);
    }
    // The range test must come first, as it keeps -1 and oversized handles from indexing the
    // table.
    bool Is_Alive(s32 handle) override { return handle >= 0 && static_cast<u32>(handle) < capacity && m_used[handle]; }
    void Release(s32 handle) override
    {
        if (!Is_Alive(handle))
            return;
        // The effect is stopped while the reference still holds it; after the Reset it could no
        // longer be reached from here.
        if (m_effects[handle])
            m_effects[handle]->Stop();
        m_effects[handle].Reset();
        m_used[handle] = false;
    }

private:
    JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* Effect(s32 handle)
    {
        return Is_Alive(handle) ? m_effects[handle].Get() : nullptr;
    }

    const Level_Services* m_level;
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_effects[capacity];
    bool m_used[capacity] = {};
};

/// A turn about y by angle, scaled evenly, at a point.
Mtx44 Ring_Matrix(float angle, float scale, const Vec2& at)
{
    // The scale is folded into the sine and cosine, so one matrix turns, sizes and places the
    // ring. At angle 0 and scale 1.2 the diagonal is 1.2, 1.2, 1.2, and z stays 0.
    Mtx44 m = Mtx44::Identity();
    const float c = std::cos(angle) * scale;
    const float s = std::sin(angle) * scale;
    m.m[0] = c;
    m.m[2] = -s;
    m.m[5] = scale;
    m.m[8] = s;
    m.m[10] = c;
    m.m[12] = at.x;
    m.m[13] = at.y;
    return m;
}

// The factor is not clamped: a t above 1 overshoots b, so callers keep it within 0 to 1 where that
// matters.
Vec2 Lerp(const Vec2& a, const Vec2& b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

} // namespace

Boss_Chaos::Boss_Chaos(u32 obj_id, const Vec2& position, float rotation, const Actor_Def& def, lua_State* state)
    : Boss_Base(obj_id, position, rotation, def, state)
{
    // The total equals the sum of the ring counts: 5, then 4 + 4 = 8, then 4 + 4 + 4 = 12.
    // Spawn_Nodes and Update_Wheel work from the total, so the two must be changed together. Radii
    // start at 0, which makes the nodes spread out from the boss.
    m_phases[0] = {5, {0, 5, 0}, {0.0f, 0.0f, 0.0f}, 3, 2};
    m_phases[1] = {8, {4, 0, 4}, {0.0f, 0.0f, 0.0f}, 3, 2};
    m_phases[2] = {12, {4, 4, 4}, {0.0f, 0.0f, 0.0f}, 3, 2};
    // Binds the member itself to the hashed name, so a value written through the accessor reaches
    // Get_Fight_Left directly.
    m_accessor.Add_Int(Generate_MiniMD5("wheels"), &m_wheels);
}

Boss_Chaos::~Boss_Chaos()
{
    // The ball was built on a reference to the particle table, so it has to go before the table
    // does.
    m_ball.Reset();
    m_ball_particles.Reset();
}

void Boss_Chaos::Initialize()
{
    // The ball's node beams draw in the level's render world; without one (tools, tests) it shows
    // its particles only.
    m_ball_particles.Reset(new Ball_Particles(m_level));
    JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc base;
    JQZ_Ombrelite_Jul_2007::Minidex* world = Get_Effect_World(m_level != nullptr ? m_level->protoscenes : nullptr, base);
    m_ball.Reset(new Ball_Of_Awesome(world, base, *m_ball_particles));
    Boss_Base::Initialize();
    m_view_radius = 100000.0f;
    if (Decoration_Manager* decorations = Level_Decorations(m_level))
        decorations->Set_Anim_Rate(rate_decoration, 0.02f);
    // The arena turns round the boss: its bullets fly through the level's geometry.
    if (m_level != nullptr && m_level->bullets != nullptr)
        m_level->bullets->Set_Level_Collision(false);
    // One loop sets up both rings; the address comparison picks the scene that belongs to each.
    for (Ref_Ptr<Protoscene_Helper>* ring : {&m_ring_a, &m_ring_b}) {
        *ring = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
        (*ring)->Load(ring == &m_ring_a ? ring_scene_a : ring_scene_b, true, nullptr, 0, 0, {1.0f, 1.0f});
    }
    m_pulse = Pulse{};
}

// Looks the rotater up once and keeps its id rather than a pointer, so that Rotater can resolve it
// afresh on each use.
void Boss_Chaos::Screen_Activate()
{
    Boss_Base::Screen_Activate();
    Entity_Manager* entities = Level_Entities(m_level);
    Entity_Base* rotater = entities != nullptr ? entities->Find_Entity_By_Item_Id(Chaos_Rotater::obj_type, rotater_item)
                                               : nullptr;
    // A separate flag records success because the id is set to 0 when nothing was found, and 0
    // alone would not tell the cases apart.
    m_has_rotater = rotater != nullptr;
    m_rotater_id = rotater != nullptr ? rotater->Get_Obj_Id() : 0;
}

// May return null at any time in the fight, so callers test the result. The cast also turns an
// entity of another type under that id into null.
Chaos_Rotater* Boss_Chaos::Rotater() const
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (!m_has_rotater || entities == nullptr)
        return nullptr;
    return dynamic_cast<Chaos_Rotater*>(entities->Get_Entity(m_rotater_id));
}

// The same point serves every index. Its y of 110 is exactly the limit in Rescue_Fallen_Players,
// which acts only strictly below it, so a player placed here does not count as fallen.
Vec2 Boss_Chaos::Get_Checkpoint_Pos(u32) { return {0.5f, 110.0f}; }

// Switches three things together: with input off the player is also ethereal and its mover stands
// still. State 10 of the introduction turns this off and state 13 turns it on again.
void Boss_Chaos::Set_Players_Input(bool on)
{
    Player_Manager* players = Players(m_level);
    if (players == nullptr)
        return;
    for (u32 i = 0; i < players->Get_Player_Count(); ++i)
        if (Player_Actor* player = players->Get_Player(i)) {
            player->Set_Ethereal(!on, false);
            player->Set_Input_Enabled(on);
            player->Set_Mover_Enabled(on);
        }
}

void Boss_Chaos::Set_Players_Visible(bool on)
{
    if (Player_Manager* players = Players(m_level))
        players->Set_Players_Visible(on);
}

void Boss_Chaos::On_Invoke_Queued(const Event_Invoke& invoke)
{
    const Boss_Name_Ids& n = g_boss_names;
    const u32 id = static_cast<u32>(invoke.m_event_id);
    // Stands apart from the chain below and takes effect once. It has to arrive before the event
    // that starts the fight, because the flag decides there whether a checkpoint is made.
    if (id == n.chaos_flashback_boss && !m_flashback) {
        m_flashback = true;
        JQZ_LOG("entities.chaos: the fight runs as a flashback");
    }
    if (id == n.chaos_reached) {
        // Once a phase is running, a repeated event no longer restarts the introduction.
        if (m_phase_id == inactive_phase_id) {
            m_intro_state = 10;
            m_intro_timer = 0.0f;
            Send_Invoke_Event(n.chaos_begin);
            if (m_flashback)
                Send_Invoke_Event(n.chaos_flashback_boss);
            else
                Checkpoint(n.chaos_checkpoint_05);
        }
    } else if (id == n.chaos_node_destroyed) {
        // The second value is the striking player's index plus one, with 0 for nobody;
        // On_Node_Destroyed undoes the offset.
        On_Node_Destroyed(invoke.m_sender_obj_id, invoke.m_value_2);
    } else if (id == n.chaos_node_attacked) {
        On_Node_Attacked();
    } else if (id == n.chaos_atk_phase_complete) {
        // The script asks for the next phase only while phases remain; a fourth would index past
        // the table, so it is refused.
        if (m_phase_id + 1 >= static_cast<s32>(phase_count)) {
            JQZ_LOG_ERROR("Boss_Chaos: no phase after %d", m_phase_id);
            return;
        }
        ++m_phase_id;
        Start_Phase();
    } else if (id == n.chaos_checkpoint_05) {
        // Resuming from the checkpoint replays the introduction with the players hidden. The flag
        // makes state 14 show them again.
        Set_Players_Visible(false);
        m_players_hidden = true;
        m_intro_state = 10;
        m_intro_timer = 0.0f;
        Send_Invoke_Event(n.chaos_begin);
    }
}

// Slows players and entities to a tenth, then fixes the cameras on whoever ended the fight. The
// attacker id was written by On_Node_Destroyed, since no blow lands on the boss itself.
void Boss_Chaos::On_Death(const Damage_Info& info)
{
    Boss_Base::On_Death(info);
    // The close-up holds to the end: the fight's framing no longer follows the players.
    m_cam_on = false;
    Player_Manager* players = Players(m_level);
    if (players != nullptr) {
        players->Set_Time_Scale(0.1f);
        players->Set_Awesome(true);
        // The fight is won: a player down at this moment no longer ends the game.
        players->Set_Revive_Blocked(true);
    }
    if (Entity_Manager* entities = Level_Entities(m_level))
        entities->Set_Time_Scale(0.1f);
    // A negative id means no player and must be caught before the cast to unsigned, which would
    // turn it into a huge index.
    s32 killer_index = info.m_attacker_id;
    const Player_Actor* killer =
        players != nullptr && killer_index >= 0 ? players->Get_Player(static_cast<u32>(killer_index)) : nullptr;
    // A record that names no player closes up on the first: a fixed camera needs its point.
    if (killer == nullptr && players != nullptr) {
        killer_index = 0;
        killer = players->Get_Player(0);
    }
    for (u32 i = 0; i < Level_Services::camera_count; ++i)
        if (Ingame_Camera* camera = Level_Camera(m_level, i)) {
            camera->Set_Fixed_Mode(true, true);
            if (killer != nullptr)
                camera->Set_Fixed_Point({killer->Get_Position().x, killer->Get_Position().y, -70.0f});
        }
    if (killer != nullptr)
        JQZ_LOG("entities.chaos: the close-up on player %d at %.2f %.2f", static_cast<int>(killer_index),
                double(killer->Get_Position().x), double(killer->Get_Position().y));
}

// Share of nodes still standing over the wheels the level plays. With three wheels the total is
// 25; in the second phase with 3 nodes down, 8 + 12 - 3 = 17 are left, giving 0.68.
float Boss_Chaos::Get_Fight_Left() const
{
    if (m_phase_id == inactive_phase_id)
        return 1.0f;
    // A level's count outside 1 to 3 is taken as the nearest.
    const u32 played = static_cast<u32>(std::clamp<s32>(m_wheels, 1, static_cast<s32>(phase_count)));
    u32 total = 0;
    u32 left = 0;
    for (u32 p = 0; p < played; ++p) {
        total += m_phases[p].num_nodes_to_spawn_total;
        // Wheels before the current one count as finished and add nothing to what is left.
        if (static_cast<s32>(p) >= m_phase_id)
            left += m_phases[p].num_nodes_to_spawn_total;
    }
    // Until the wheel is spawned its count still holds the last phase's.
    if (m_nodes_spawned)
        left -= std::min(left, m_destroyed_count);
    return total > 0 ? static_cast<float>(left) / static_cast<float>(total) : 0.0f;
}

// The introduction runs before the wheel, so a phase it starts is picked up by the wheel in the
// same step.
void Boss_Chaos::Update(float dt)
{
    Boss_Base::Update(dt);
    // The boss itself is never struck: its bar shows how many of its nodes still stand.
    if (Hud_Sink* hud = Level_Hud(m_level)) {
        const s32 name = Localization_Ids::Find_String_Id("chapter_name_boss");
        // The bar is the maximum health times the share of nodes left, not the boss's own health.
        // A name that is not found is passed as 0.
        hud->Set_Boss_Status(m_phase_id != inactive_phase_id && !m_end_reached && Get_Health() > 0.0f,
                             Get_Health_Max() * Get_Fight_Left(), Get_Health_Max(),
                             name >= 0 ? static_cast<u32>(name) : 0u);
    }
    Update_Intro(dt);
    Update_Wheel(dt);
    Update_Ending(dt);
    Rescue_Fallen_Players();
    Update_Launchpads(dt);
}

// Starts the rotater and shows its objects even if it has no beam; only the capture of the players
// depends on one.
void Boss_Chaos::Start_Tractor_Beam(float hold)
{
    Chaos_Rotater* rotater = Rotater();
    if (rotater == nullptr)
        return;
    rotater->Start();
    rotater->Set_Objects_Visible(true);
    Chaos_Tractor* beam = rotater->Get_Tractor_Beam();
    Player_Manager* players = Players(m_level);
    if (beam == nullptr || players == nullptr)
        return;
    beam->Set_Active(true);
    for (u32 i = 0; i < players->Get_Player_Count(); ++i)
        beam->Capture(i, hold);
}

// Hurts a player who has dropped below y 110 and has the beam bring them back. It does nothing
// before the first phase.
void Boss_Chaos::Rescue_Fallen_Players()
{
    if (m_phase_id == inactive_phase_id)
        return;
    // Without a beam to carry the player back, a fallen player would be hurt on every step.
    Chaos_Rotater* rotater = Rotater();
    Chaos_Tractor* beam = rotater != nullptr ? rotater->Get_Tractor_Beam() : nullptr;
    Player_Manager* players = Players(m_level);
    if (beam == nullptr || players == nullptr)
        return;
    for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
        Player_Actor* player = players->Get_Player(i);
        // A player the beam already holds is skipped; otherwise the damage would repeat on each
        // step until they were back above the limit.
        if (player == nullptr || beam->Is_Active(i) || player->Get_Position().y >= 110.0f)
            continue;
        Damage_Info damage = Default_Damage_Info();
        damage.m_damage = 1.0f;
        damage.m_attacker_id = -1;
        damage.m_damage_type = 8;
        player->Post_Damage(damage);
        beam->Capture(i, 0.0f);
    }
}

// Records the pads by id and switches them off until Enable_Launchpads. Update_Launchpads repeats
// the search while the count is 0, so a later call can still find pads that were not there at
// first.
void Boss_Chaos::Find_Launchpads()
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    for (u32 item : launchpad_items) {
        auto* pad = dynamic_cast<Launchpad_Obj*>(entities->Find_Entity_By_Item_Id(Launchpad_Obj::type_id, item));
        if (pad == nullptr)
            continue;
        if (m_launchpad_count >= max_launchpads) {
            JQZ_LOG_ERROR("Boss_Chaos: no room for launch pad 0x%08X", item);
            continue;
        }
        pad->Set_Enabled(false);
        pad->Set_Visible(false);
        m_launchpad_ids[m_launchpad_count++] = pad->Get_Obj_Id();
    }
}

// Pads are matched to players by index, so with one player only the first pad comes on and the
// others stay hidden.
void Boss_Chaos::Enable_Launchpads()
{
    m_launchpads_on = true;
    Entity_Manager* entities = Level_Entities(m_level);
    Player_Manager* players = Players(m_level);
    const u32 player_count = players != nullptr ? players->Get_Player_Count() : 0;
    for (u32 i = 0; i < m_launchpad_count && entities != nullptr; ++i)
        if (auto* pad = dynamic_cast<Launchpad_Obj*>(entities->Get_Entity(m_launchpad_ids[i]))) {
            pad->Set_Enabled(i < player_count);
            pad->Set_Visible(i < player_count);
        }
}

void Boss_Chaos::Update_Launchpads(float dt)
{
    if (m_launchpad_count == 0)
        Find_Launchpads();
    if (!m_launchpads_on)
        return;
    Entity_Manager* entities = Level_Entities(m_level);
    Player_Manager* players = Players(m_level);
    if (entities == nullptr || players == nullptr)
        return;
    // Each player's pad slides under it along the arena's floor.
    for (u32 i = 0; i < players->Get_Player_Count() && i < m_launchpad_count; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        Entity_Base* pad = entities->Get_Entity(m_launchpad_ids[i]);
        if (player == nullptr || pad == nullptr)
            continue;
        const float x = pad->Get_Position().x;
        // Closes a share of dt * 6 of the gap: at 60 steps a second, a pad 10 units away moves 1
        // unit. The clamp stops the pad at 32 when the player stands at 40, and the height never
        // changes.
        pad->Set_Position({x + (std::clamp(player->Get_Position().x, -32.0f, 32.0f) - x) * dt * 6.0f, 123.4f});
    }
}

// Fixes the cameras at the place they already have, so the switch to fixed mode does not move the
// view. The glide in state 11 starts from the stored point.
void Boss_Chaos::Take_Cameras()
{
    for (u32 i = 0; i < Level_Services::camera_count; ++i)
        if (Ingame_Camera* camera = Level_Camera(m_level, i)) {
            m_cam_start = camera->Get_Position_XY();
            m_cam_distance = camera->Get_Position().z;
            camera->Set_Fixed_Mode(true, false);
            camera->Set_Fixed_Point({m_cam_start.x, m_cam_start.y, m_cam_distance});
        }
    m_cam_on = true;
}

// A chain of timed states: 10 sets up, 11 glides for 4 seconds, 12 waits 2, 13 waits 1.2 and
// starts the first phase, 14 holds for 3 (13 in the flashback), 15 hands the view over in 3, and
// 30 follows the players for the rest. The timer is shared, so a state must reset it before
// passing on.
void Boss_Chaos::Update_Intro(float dt)
{
    m_intro_timer += dt;
    Player_Manager* players = Players(m_level);
    switch (m_intro_state) {
    case 10:
        Take_Cameras();
        Set_Players_Input(false);
        if (m_flashback)
            if (Hud_Sink* hud = Level_Hud(m_level)) {
                hud->Set_Visible(false);
                JQZ_LOG("entities.chaos: the HUD hides for the flashback");
            }
        if (Chaos_Rotater* rotater = Rotater())
            rotater->Set_Objects_Visible(false);
        // Leaving at once makes the setup above run a single time.
        m_intro_state = 11;
        m_intro_timer = 0.0f;
        break;
    case 11: {
        const float k = std::clamp(m_intro_timer / 4.0f, 0.0f, 1.0f);
        // Half a cosine wave eases the glide in and out: after 1 second g is about 0.15, after 2
        // it is 0.5, and after 4 it is 1.
        const float g = (1.0f - std::cos(k * k_pi)) * 0.5f;
        for (u32 i = 0; i < Level_Services::camera_count; ++i)
            if (Ingame_Camera* camera = Level_Camera(m_level, i)) {
                m_cam_distance += (-100.0f - m_cam_distance) * dt;
                const Vec2 p = Lerp(m_cam_start, m_position, g);
                camera->Set_Fixed_Point({p.x, p.y, m_cam_distance});
            }
        if (m_intro_timer > 4.0f) {
            Send_Invoke_Event(g_boss_names.chaos_init_level_script);
            static const u32 orb = Generate_MiniMD5("BossChaosOrbAppear");
            Level_Obj_Support::Fire_Particle(m_level, orb, m_position);
            m_intro_timer = 0.0f;
            m_intro_state = 12;
        }
        break;
    }
    case 12:
        if (m_intro_timer > 2.0f) {
            // Only the target is set; Update_Rings fades the rings in over the following frames.
            m_ring_alpha_target = 1.0f;
            m_intro_timer = 0.0f;
            m_intro_state = 13;
        }
        break;
    case 13:
        if (m_intro_timer > 1.2f) {
            // The id has to be set first, because Start_Phase indexes the phase tables with it.
            m_phase_id = 0;
            Start_Phase();
            // Overrides the 2 second delay that Start_Phase has just set, so it must follow that
            // call. Update_Wheel then spawns the first wheel in this same step.
            m_spawn_delay = 0.0f;
            Set_Players_Input(true);
            // The flashback goes without the beam here and without the launch pads below.
            if (!m_flashback)
                Start_Tractor_Beam(5.9f);
            if (Entity_Manager* entities = Level_Entities(m_level))
                if (Entity_Base* ladder = entities->Find_Entity_By_Item_Id(4, ladder_item))
                    ladder->Set_Active(false);
            if (!m_flashback)
                Enable_Launchpads();
            Send_Invoke_Event(g_boss_names.chaos_disable_wall);
            m_intro_timer = 0.0f;
            m_intro_state = 14;
        }
        break;
    case 14:
        // The view holds on the boss while the players find their feet: the arena's data has them
        // in it when the boss is met.
        if (m_intro_timer > (m_flashback ? 13.0f : 3.0f)) {
            m_intro_timer = 0.0f;
            m_intro_state = 15;
            if (m_players_hidden) {
                Set_Players_Visible(true);
                m_players_hidden = false;
            }
        }
        break;
    case 15: {
        // Stays within 0 to 1 even when the timer runs slightly past 3 seconds, so the view cannot
        // overshoot.
        const float e = (1.0f - std::cos(m_intro_timer / 3.0f * k_pi)) * 0.5f;
        for (u32 i = 0; i < Level_Services::camera_count; ++i) {
            const Player_Actor* player = players != nullptr ? players->Get_Player(i) : nullptr;
            Ingame_Camera* camera = Level_Camera(m_level, i);
            if (player == nullptr || camera == nullptr)
                continue;
            m_cam_distance += (-95.0f - m_cam_distance) * 0.02f;
            // The height 132.5 is the lowest that Follow_Cameras allows during a phase. Ending
            // there, with the position kept in m_cam_pos, lets state 30 go on without a jump.
            m_cam_pos[i] = Lerp(m_position, Vec2{player->Get_Center_Pos().x, 132.5f}, e);
            camera->Set_Fixed_Point({m_cam_pos[i].x, m_cam_pos[i].y, m_cam_distance});
        }
        if (m_intro_timer > 3.0f) {
            m_intro_timer = 0.0f;
            m_intro_state = 30;
        }
        break;
    }
    case 30:
        Follow_Cameras(dt);
        break;
    default:
        break;
    }
}

// Keeps each view between the boss and its player, and pulls back and rises once the wheel is
// destroyed. On_Death clears m_cam_on, which leaves the close-up alone.
void Boss_Chaos::Follow_Cameras(float dt)
{
    if (!m_cam_on)
        return;
    Player_Manager* players = Players(m_level);
    if (players == nullptr)
        return;
    const float near = m_phase_done ? 12.0f : 1.0f;
    const float far = m_phase_done ? 24.0f : 2.0f;
    const float d_near = m_phase_done ? -100.0f : -95.0f;
    const float d_far = m_phase_done ? -125.0f : -95.0f;
    const float min_y = m_phase_done ? 134.5f : 132.5f;
    for (u32 i = 0; i < Level_Services::camera_count; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        Ingame_Camera* camera = Level_Camera(m_level, i);
        if (player == nullptr || camera == nullptr)
            continue;
        const Vec2 focus = player->Get_Center_Pos();
        const Vec2 rel{focus.x - m_position.x, focus.y - m_position.y};
        // Height difference from the boss as 0 to 1, full at 18 units up or down.
        const float o = std::clamp(std::fabs(rel.y) / 18.0f, 0.0f, 1.0f);
        // Distance as 0 to 1. After a wheel, 12 units give 0, 18 give 0.5 and 24 give 1, so the
        // camera aims for -100, -112.5 and -125. During a phase both ends are -95 and the distance
        // has no effect.
        const float u = std::clamp((std::sqrt(rel.x * rel.x + rel.y * rel.y) - near) / (far / 2.0f), 0.0f, 1.0f);
        m_cam_distance += (d_near + (d_far - d_near) * u - m_cam_distance) * dt;
        // The view sits 0.6 of the way to a player level with the boss and 0.7 of the way to one
        // far above or below. The share itself is smoothed, so it drifts rather than snaps.
        m_cam_follow += (0.7f - (1.0f - o) * 0.1f - m_cam_follow) * (dt * 0.8f);
        const Vec2 target{m_position.x + rel.x * m_cam_follow, m_position.y + rel.y * m_cam_follow};
        m_cam_pos[i] = Lerp(m_cam_pos[i], target, dt * 12.0f);
        // Applied after the smoothing, so the floor holds even while the target lies below it.
        m_cam_pos[i].y = std::max(m_cam_pos[i].y, min_y);
        camera->Set_Fixed_Point({m_cam_pos[i].x, m_cam_pos[i].y, m_cam_distance});
    }
}

// Resets what the last wheel left behind and arms the spawn. Update_Wheel counts the delay down
// and creates the nodes, so none exist when this returns.
void Boss_Chaos::Start_Phase()
{
    m_spawn_delay = 2.0f;
    m_nodes_spawned = false;
    const Phase_Info& phase = Get_Phase_Info();
    if (Chaos_Rotater* rotater = Rotater()) {
        // Layers 4 and 3 are the first ones End_Phase turns on, so they are cleared before the
        // phase's own layers start from 1 upward.
        rotater->Deactivate_Layer(4);
        rotater->Deactivate_Layer(3);
        for (u32 n = 1; n <= phase.layers_at_start; ++n)
            rotater->Activate_Layer(n, layer_mults[m_phase_id][n - 1]);
    }
    m_ring_alpha_target = 1.0f;
    m_phase_done = false;
}

void Boss_Chaos::End_Phase()
{
    const Phase_Info& phase = Get_Phase_Info();
    if (Chaos_Rotater* rotater = Rotater()) {
        rotater->Deactivate_Layer(1);
        rotater->Deactivate_Layer(2);
        // Counts down from the top: k = 0 is layer 4 with the fourth multiplier, k = 1 is layer 3
        // with the third.
        for (u32 k = 0; k < phase.layers_at_end; ++k)
            rotater->Activate_Layer(4 - k, layer_mults[m_phase_id][3 - k]);
    }
    m_ring_alpha_target = 0.0f;
    // Read widely: it widens the cameras, speeds up the ball and holds back the counter attack
    // until Start_Phase clears it.
    m_phase_done = true;
}

// Deals the nodes round the rings in turn, passing over those with a count of 0. The counts are
// not used up: the first wheel puts 5 on ring 1, the second alternates rings 0 and 2, the third
// cycles through all three.
void Boss_Chaos::Spawn_Nodes()
{
    m_node_count = 0;
    Entity_Manager* entities = Level_Entities(m_level);
    Phase_Info& phase = m_phases[m_phase_id];
    u32 ring = 0;
    for (u32 k = 0; k < phase.num_nodes_to_spawn_total && entities != nullptr; ++k) {
        // At least one ring must have a count above 0, or this search would not end.
        while (phase.ring_counts[ring] == 0)
            ring = (ring + 1) % 3;
        auto* node = dynamic_cast<Chaos_Node*>(entities->Create_Entity(node_definition, m_position, 0.0f, 0xFFFFu));
        if (node == nullptr) {
            JQZ_LOG_ERROR("Boss_Chaos: could not create node %u of phase %d", k, m_phase_id);
            ring = (ring + 1) % 3;
            continue;
        }
        node->Set_Ring(ring);
        node->Set_Parent(*this);
        const s32 disco_idx = m_ball ? m_ball->Add_Node() : -1;
        if (m_ball)
            m_ball->Set_Node(disco_idx, node->Get_Position(), -1);
        // For_Counted_Nodes goes through this table, so a node without an entry is neither moved
        // nor reported to the ball.
        if (m_node_count < max_nodes)
            m_node_ids[m_node_count++] = {node->Get_Obj_Id(), disco_idx};
        else
            JQZ_LOG_ERROR("Boss_Chaos: no room for node %u of phase %d", k, m_phase_id);
        ring = (ring + 1) % 3;
    }
    // The count is cleared before m_nodes_spawned is set, because Get_Fight_Left subtracts it as
    // soon as that flag is true.
    m_destroyed_count = 0;
    m_wheel_angle = 0.0f;
    m_nodes_spawned = true;
}

// Resolves the ids on each call and passes over nodes that are gone. The callback gets the table
// index, not a running count, so the remaining nodes keep their own angles when others disappear.
template <class Fn> void Boss_Chaos::For_Counted_Nodes(Fn fn)
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    for (u32 i = 0; i < m_node_count; ++i) {
        Entity_Base* entity = entities->Get_Entity(m_node_ids[i].node_id);
        // The type test is what makes the static cast below valid, should an id now belong to
        // something else.
        if (entity == nullptr || !entity->Is_Alive() || !entity->Is_Initialized() ||
            entity->Get_Obj_Type() != Chaos_Node::obj_type)
            continue;
        fn(i, *static_cast<Chaos_Node*>(entity));
    }
}

// Waits out the spawn delay, then places the nodes, grows the rings and turns the wheel. Radii and
// angle change after the placing, so they show in the next step.
void Boss_Chaos::Update_Wheel(float dt)
{
    if (m_phase_id == inactive_phase_id)
        return;
    if (!m_nodes_spawned) {
        m_spawn_delay -= dt;
        if (m_spawn_delay < 0.0f)
            Spawn_Nodes();
        return;
    }
    Phase_Info& phase = m_phases[m_phase_id];
    // Even spacing in degrees: 72 for 5 nodes, 45 for 8 and 30 for 12.
    const float step = 360.0f / static_cast<float>(phase.num_nodes_to_spawn_total);
    bool any_live = false;
    For_Counted_Nodes([&](u32 i, Chaos_Node& node) {
        // Angle 0 points along +y and grows towards +x. At wheel angle 0, the second of five nodes
        // sits at 72 degrees, and at radius 16 that is about 15.2 across and 4.9 up.
        const float a = (m_wheel_angle + step * static_cast<float>(i)) * k_pi / 180.0f;
        const float radius = node.Get_Ring() < 3 ? phase.ring_radius[node.Get_Ring()] : 0.0f;
        // A node with no health left stays where it was, but its position still goes to the ball
        // below.
        if (node.Get_Health() > 0.0f) {
            node.Set_Position({m_position.x + std::sin(a) * radius, m_position.y + std::cos(a) * radius});
            any_live = true;
        }
        if (m_ball)
            m_ball->Set_Node(m_node_ids[i].disco_idx, node.Get_Position(),
                             m_node_flow_to_ball ? node.Get_Flow_Align() : 0);
    });
    // With no node left standing, the radii, the turning and the flow swaps all stop until the
    // next wheel.
    if (!any_live)
        return;
    for (u32 r = 0; r < 3; ++r)
        phase.ring_radius[r] = std::min(ring_targets[r], phase.ring_radius[r] + 5.0f * dt);
    m_wheel_pause -= dt;
    // A struck wheel stops turning and its swap clock stands still too, while the rings above go
    // on growing.
    if (m_wheel_pause > 0.0f)
        return;
    m_wheel_angle += wheel_speed[m_phase_id] * dt;
    Update_Flow_Swap(dt);
}

// Warns after 5 seconds and swaps the nodes' flow at 5.35, then starts over. The flag keeps the
// warning from being started again on each step in between.
void Boss_Chaos::Update_Flow_Swap(float dt)
{
    m_swap_timer += dt;
    if (m_swap_timer > 5.0f && !m_swap_warning_on) {
        m_swap_warning_on = true;
        if (!m_flashback && m_level != nullptr && m_level->effects != nullptr)
            m_level->effects->Start_Effect(flow_swap_warning);
    }
    if (m_swap_timer > 5.35f) {
        m_swap_warning_on = false;
        m_swap_timer = 0.0f;
        For_Counted_Nodes([](u32, Chaos_Node& node) { node.Set_Flow_Align_Raw(Flow_Align::SWAP); });
        Play_Audio_Event(audio_flow_swap);
    }
}

// The wheel and its nodes pause for the same 0.7 seconds. A further hit sets the time anew instead
// of adding to it.
void Boss_Chaos::On_Node_Attacked()
{
    m_wheel_pause = 0.7f;
    For_Counted_Nodes([](u32, Chaos_Node& node) { node.Pause(0.7f); });
}

void Boss_Chaos::On_Node_Destroyed(s32 src_id, u32 struck_by)
{
    // The damage record that the last blow copies names the player who struck the node down (the
    // boss itself is never struck), so that the close-up finds whoever ended the fight.
    if (struck_by > 0)
        Get_State_Handler()->Get_Actor_Data().m_damage.m_attacker_id = static_cast<s32>(struck_by - 1);
    ++m_destroyed_count;
    JQZ_LOG_WARNING("Node activated. Total count: %d", static_cast<int>(m_destroyed_count));
    s32 disco_idx = -1;
    for (u32 i = 0; i < m_node_count; ++i)
        if (static_cast<s32>(m_node_ids[i].node_id) == src_id) {
            disco_idx = m_node_ids[i].disco_idx;
            break;
        }
    // The index is still -1 if the sender is not in the table, yet the loss has been counted
    // above.
    if (m_ball)
        m_ball->Remove_Node(disco_idx);
    // The equality holds for just one loss in each wheel, so the event and End_Phase come once.
    if (m_phase_id != inactive_phase_id && m_destroyed_count == Get_Phase_Info().num_nodes_to_spawn_total) {
        Play_Audio_Event(audio_all_nodes);
        Send_Invoke_Event(g_boss_names.chaos_all_nodes_destroyed);
        End_Phase();
    }
    // A second loss within this second restarts the countdown, so the two bring a single counter
    // attack.
    m_counter_pending = true;
    m_counter_timer = 1.0f;
}

// Produces a beat from 0 to 1 and back, then a rest. The more nodes are down, the faster it goes:
// with 2 of 5 gone the ratio is 0.4, the speed 16.8 and the rest 0.48 seconds.
void Boss_Chaos::Update_Pulse(float dt)
{
    const float ratio =
        m_phase_id == inactive_phase_id
            ? 0.0f
            : std::clamp(static_cast<float>(m_destroyed_count) /
                             static_cast<float>(Get_Phase_Info().num_nodes_to_spawn_total),
                         0.0f, 1.0f);
    float speed = (ratio + 1.0f) * 12.0f;
    float pause = 0.8f - ratio * 0.8f;
    if (m_counter_pending && !m_phase_done) {
        m_counter_timer -= dt;
        if (m_counter_timer < 0.0f) {
            m_counter_pending = false;
            Send_Invoke_Event(g_boss_names.chaos_node_counter_atk);
        }
        // While a counter attack is coming, the beat races without rest as a warning, whatever the
        // ratio.
        speed = 40.0f;
        pause = 0.0f;
    }
    m_pulse.speed = speed;
    m_pulse.pause = pause;
    if (m_pulse.active) {
        m_pulse.angle += speed * dt;
        m_pulse.value = std::sin(m_pulse.angle);
        // The sine turns negative once the angle passes pi, which ends the beat after its single
        // hump.
        if (m_pulse.value < 0.0f) {
            m_pulse.active = false;
            m_pulse.value = 0.0f;
            m_pulse.timer = 0.0f;
        }
    } else {
        m_pulse.timer += dt;
        if (m_pulse.timer > pause) {
            m_pulse.active = true;
            m_pulse.angle = 0.0f;
        }
    }
}

void Boss_Chaos::Update_Rings(float dt)
{
    // The fade closes only part of the gap each frame and would never quite reach 0, so a faint
    // ring on its way out is cut off.
    if (m_ring_alpha < 0.1f && m_ring_alpha_target == 0.0f)
        m_ring_alpha = 0.0f;
    else
        m_ring_alpha += (m_ring_alpha_target - m_ring_alpha) * dt * 1.7f;
    const float multiply[4] = {1.0f, 1.0f, 1.0f, m_ring_alpha};
    const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The rings beat only when fully faded in, by at most 5 percent: the outer one then grows from
    // 1.2 to 1.26.
    const float c = m_ring_alpha > 0.99f ? m_pulse.value * 0.05f : 0.0f;
    m_ring_angle += dt * 0.5f;
    if (m_ring_a) {
        m_ring_a->Set_Visibility_Colors(multiply, add);
        m_ring_a->Set_World_Matrix(Ring_Matrix(m_ring_angle, (1.0f + c) * 1.2f, m_position));
    }
    if (m_ring_b) {
        m_ring_b->Set_Visibility_Colors(multiply, add);
        // The negated angle turns the inner ring against the outer one.
        m_ring_b->Set_World_Matrix(Ring_Matrix(-m_ring_angle, (1.0f + c) * 0.8f, m_position));
    }
}

// Indexes the speed table with the phase, so it may run only once a phase is active;
// Update_Graphics sees to that.
void Boss_Chaos::Update_Ball(float dt)
{
    if (m_phase_done)
        m_ball_speed += (35.0f - m_ball_speed) * (dt * 2.5f);
    else
        m_ball_speed = (m_pulse.value * 0.05f + 1.0f) * ball_base_speed[m_phase_id];
    if (m_ball)
        m_ball->Update(dt, m_position, m_ball_speed, m_phase_done ? 0.05f : 1.0f);
}

void Boss_Chaos::Update_Graphics(float dt)
{
    Boss_Base::Update_Graphics(dt);
    // The pulse comes first because the rings and the ball read its value in the same frame. It
    // and the rings also run before the first phase, which lets the rings fade in during the
    // introduction.
    Update_Pulse(dt);
    Update_Rings(dt);
    if (m_phase_id == inactive_phase_id)
        return;
    Update_Ball(dt);
    if (Decoration_Manager* decorations = Level_Decorations(m_level))
        decorations->Set_Anim_Rate(rate_decoration, decoration_rates[m_phase_id + (m_phase_done ? 1 : 0)]);
}

// Starts when the boss's health is gone, fires explosions at intervals and closes the story once.
// The explosions go on after that for as long as updates come.
void Boss_Chaos::Update_Ending(float dt)
{
    if (m_health > 0.0f && !m_end_reached)
        return;
    // A step of 0.002 seconds under the slow motion counts as 0.02 here, so the 5 below are real
    // seconds.
    const float t = dt * ending_time_factor;
    m_explosion_timer += t;
    if (m_explosion_timer > 0.2f) {
        float r = 0.0f;
        if (Entity_Manager* entities = Level_Entities(m_level))
            r = (2.0f * entities->Get_Random().Next_Float() - 1.0f) * 10.0f;
        Level_Obj_Support::Fire_Particle(m_level, end_explosion, {m_position.x + r, m_position.y + r});
        m_explosion_timer = 0.0f;
    }
    // The story's end, its statistic and the achievement check happen once, not on every later
    // update while the boss still runs.
    if (m_end_reached)
        return;
    m_end_timer += t;
    if (m_end_timer > 5.0f) {
        Send_Invoke_Event(g_boss_names.chaos_end_story);
        Set_Stat_Bit(4);
        Check_No_Damage_Achievement();
        // Set last, this blocks a second ending and also tells Update to hide the boss bar.
        m_end_reached = true;
    }
}
