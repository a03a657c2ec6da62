// Boss_Dragon: the chase and the battle of the flying boss.
#include "Game/Entities/Bosses/Boss_Dragon.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Proto/Collision_Skeleton.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Moving_Obj.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/World/Particle_Manager.h"
#include "Game/World/Viewport_Checker.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance;


namespace {

constexpr float k_Dragon_Pi = 3.14159265358979f;

// Entity types the dragon looks for.
constexpr s32 type_turret = 5;
constexpr s32 dragon_type_platform = 9;
constexpr s32 type_doomed_11 = 11;
constexpr s32 type_door = 17;
constexpr s32 type_breakable = 20;
constexpr s32 type_launch_pad = 28;
constexpr s32 type_breakable_block = 37;

// Items and locators of the dragon's level.
constexpr u32 platform_item = 0x4BA4558Bu;
constexpr u32 locator_middle = 0x0B748990u;
constexpr u32 locator_end = 0x29964307u;
constexpr u32 locator_fall_a = 0x9BAA9B21u;
constexpr u32 locator_fall_b = 0x69FF8A9Fu;
constexpr u32 locator_kill_line = 0x04273956u;

// Bones.
constexpr u32 bone_muzzle_a = 0x70CE4E67u;
constexpr u32 bone_muzzle_b = 0x0336DDC8u;
constexpr u32 bone_muzzle_front = 0x8BB585F4u;
constexpr u32 bone_body = 0x6F215EE1u;

// Attacks by name id.
constexpr u32 attack_beam_b = 0x58820201u;
constexpr u32 attack_chase_beam = 0x64DE49D9u;
constexpr u32 attack_beam_front = 0xDE1273EFu;

// Invokes known by id only.
constexpr u32 invoke_break_elevator = 0xD28E85E3u;
constexpr u32 invoke_end_reached = 0xD8BE5787u;
constexpr u32 invoke_to_point_5 = 0xADF83143u;
constexpr u32 invoke_to_point_0 = 0x97477103u;
constexpr u32 send_segment_end = 0x7BC35DA0u;
constexpr u32 send_platform_stopped = 0xD38F6D83u;
constexpr u32 send_fly_up_done = 0xFD3E1420u;
constexpr u32 send_exploded = 0xD95A3909u;

// Decorations whose blend animations follow the rate tween.
constexpr u32 rate_decorations[2] = {0x011142ADu, 0xF3674B01u};

constexpr u32 resource_doomed_explosion = 138;
constexpr u32 resource_teleport_end = 199;
constexpr u32 resource_teleport_start = 200;
constexpr s32 audio_break_elevator = 137;

Vec2 Add(const Vec2& a, const Vec2& b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Sub(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Scale(const Vec2& a, float k) { return {a.x * k, a.y * k}; }

// A beam's frame at a point: rows are its axes, the beam running along z, then its origin. The
// beam's game angle a (direction (sin a, cos a), turning clockwise) reads back as atan2(-z.y, z.x).
Mtx44 Beam_Frame(float angle, const Vec2& at)
{
    Mtx44 m = Mtx44::Identity();
    m.m[0] = std::sin(angle);
    m.m[1] = std::cos(angle);
    m.m[2] = 0.0f;
    m.m[4] = 0.0f;
    m.m[5] = 0.0f;
    m.m[6] = 1.0f;
    m.m[8] = std::cos(angle);
    m.m[9] = -std::sin(angle);
    m.m[10] = 0.0f;
    m.m[12] = at.x;
    m.m[13] = at.y;
    return m;
}

Player_Manager* Dragon_Players(const Level_Services* level) { return Level_Players(level); }

// The lift moves while its path mover runs: its moving flag only says whether a boss froze it.
bool Lift_Moving(Moving_Obj& lift) { return lift.Get_Path_Mover().Has_Flag(Obj_Mover::Flag_Running); }

} // namespace

Boss_Dragon::Boss_Dragon(u32 obj_id, const Vec2& position, float rotation, const Actor_Def& def, lua_State* state)
    : Boss_Base(obj_id, position, rotation, def, state)
{
    for (u32 k = 0; k < 3; ++k) {
        char name[32];
        std::snprintf(name, sizeof(name), "node%u_enable", k + 1);
        m_hit_nodes[k].enable_event = Generate_MiniMD5(name);
        std::snprintf(name, sizeof(name), "node%u_disable", k + 1);
        m_hit_nodes[k].disable_event = Generate_MiniMD5(name);
        std::snprintf(name, sizeof(name), "hit_node_%u", k + 1);
        m_hit_nodes[k].object_name = Generate_MiniMD5(name);
        m_hit_nodes[k].glow.Set_Value(0.0f);
    }
    m_rate_tween.Set_Value(0.1f);
    const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_mul_tween.Set(one);
    m_add_tween.Set(zero);
}

Boss_Dragon::~Boss_Dragon()
{
    Stop_Speedlines();
    for (Ref_Ptr<Particle_Effect_Instance>& ash : m_bone_particles)
        if (ash)
            ash->Stop();
}

void Boss_Dragon::Initialize()
{
    Boss_Base::Initialize();
    Protoscene_Helper* proto = Get_Proto();
    Particle_Manager* particles = Level_Particles(m_level);

    // The spine: its bones, an ash effect on each and a collision skeleton over them.
    std::vector<u32> spine_names;
    for (u32 n = 1; n <= 11 && spine_names.size() < max_spine_bones; ++n) {
        char name[16];
        std::snprintf(name, sizeof(name), "spine%u", n);
        spine_names.push_back(Generate_MiniMD5(name));
        m_bone_indices.push_back(proto != nullptr ? proto->Find_Bone_Index(spine_names.back()) : -1);
        Ref_Ptr<Particle_Effect_Instance> ash;
        if (particles != nullptr)
            particles->Spawn_Attached(ash, particles->Get_Current_Layer(), g_boss_names.dragon_ash, -1);
        m_bone_particles.push_back(ash);
    }
    if (proto != nullptr) {
        m_spine = std::make_unique<Collision_Skeleton>(this, spine_names.data(), static_cast<u32>(spine_names.size()),
                                                       2.9f * m_scale.x);
        m_spine->Set_Enabled(false);
        m_muzzle_a = proto->Find_Bone_Index(bone_muzzle_a);
        m_muzzle_b = proto->Find_Bone_Index(bone_muzzle_b);
        m_muzzle_front = proto->Find_Bone_Index(bone_muzzle_front);
        m_body_bone = proto->Find_Bone_Index(bone_body);
    }
    m_flow_align = Flow_Align::DARK;

    if (Entity_Manager* entities = Level_Entities(m_level)) {
        if (Entity_Base* platform = entities->Find_Entity_By_Item_Id(dragon_type_platform, platform_item)) {
            m_platform_id = platform->Get_Obj_Id();
            m_has_platform = true;
        }
    }

    Vec3 point{0.0f, 0.0f, 0.0f};
    auto locator = [&](u32 id, Vec2& out) {
        if (Find_Level_Point(id, point))
            out = {point.x, point.y};
        else
            JQZ_LOG_WARNING("Boss_Dragon: the level has no locator 0x%08X", id);
    };
    locator(locator_middle, m_middle_point);
    locator(locator_end, m_end_point);
    locator(locator_fall_a, m_fall_point_a);
    locator(locator_fall_b, m_fall_point_b);
    Vec2 kill_line{0.0f, 0.0f};
    locator(locator_kill_line, kill_line);
    m_kill_line_y = kill_line.y;

    Read_Locators("|layer_3_gameplay|locators|spawn_path|pt%d", m_spawn_path);
    m_middle_index = static_cast<s32>(std::count_if(m_spawn_path.begin(), m_spawn_path.end(),
                                                    [&](const Vec2& p) { return p.x < m_middle_point.x; })) -
                     1;

    m_block_ids.clear();
    if (Entity_Manager* entities = Level_Entities(m_level)) {
        std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
        u32 count = 0;
        entities->Collect_By_Type(type_breakable_block, list.data(), count);
        for (u32 i = 0; i < count; ++i)
            if (list[i] != nullptr && list[i]->Is_Alive())
                m_block_ids.push_back(list[i]->Get_Obj_Id());
    }

    Read_Locators("|layer_3_gameplay|locators|beam_hit_points|bpt%d", m_beam_points);
    m_attacks[0].attack_index = static_cast<u32>(std::max(Attack_Index(attack_beam_b), 0));
    m_attacks[1].attack_index = static_cast<u32>(std::max(Attack_Index(attack_beam_front), 0));

    if (Collision_Manager* collision = Level_Collision(m_level)) {
        const float s = m_scale.x;
        m_body_a = collision->Create_Box_Body({-1.2f * s, -1.015f * s, 3.0f * s, 1.015f * s}, m_position, m_obj_id);
        m_body_b = collision->Create_Box_Body({-1.0f, -5.0f, 1.0f, 5.0f}, m_position, m_obj_id);
        if (m_body_a)
            m_body_a->Set_Physics_Enabled(false);
        if (m_body_b)
            m_body_b->Set_Physics_Enabled(false);
    }
}

void Boss_Dragon::Read_Locators(const char* format, std::vector<Vec2>& out) const
{
    out.clear();
    for (u32 n = 1; n <= max_locators; ++n) {
        char name[128];
        std::snprintf(name, sizeof(name), format, static_cast<int>(n));
        Vec3 point{0.0f, 0.0f, 0.0f};
        if (!Find_Level_Point(Generate_MiniMD5(name), point))
            continue;
        const Vec2 p{point.x, point.y};
        const auto at = std::find_if(out.begin(), out.end(), [&](const Vec2& q) { return q.x > p.x; });
        out.insert(at, p);
    }
}

s32 Boss_Dragon::Attack_Index(u32 name) const
{
    const Actor_Def& def = Get_Def();
    for (u32 i = 0; i < def.attacks.Size(); ++i)
        if (def.attacks[i].name == name)
            return static_cast<s32>(i);
    return -1;
}

Vec2 Boss_Dragon::Path_Point(u32 index)
{
    Obj_Mover& mover = Get_Path_Mover();
    if (index >= mover.Data().num_points) {
        JQZ_LOG_ERROR("Boss_Dragon: the path has no point %u (%u points)", index, mover.Data().num_points);
        return m_position;
    }
    return mover.Point(index).position;
}

void Boss_Dragon::Place_At(const Vec2& position)
{
    m_position = position;
    Get_Path_Mover().Data().position = position;
    Update_Transform();
}

void Boss_Dragon::Place_At_Path_Point(u32 index) { Place_At(Path_Point(index)); }

void Boss_Dragon::Screen_Activate()
{
    Boss_Base::Screen_Activate();
    m_doomed.clear();
    if (Entity_Manager* entities = Level_Entities(m_level)) {
        std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
        for (s32 type : {type_breakable, type_launch_pad, type_doomed_11, type_turret}) {
            u32 count = 0;
            entities->Collect_By_Type(type, list.data(), count);
            for (u32 i = 0; i < count && m_doomed.size() < max_doomed; ++i)
                if (list[i] != nullptr && list[i]->Is_Alive())
                    m_doomed.push_back(list[i]->Get_Obj_Id());
        }
    }
    if (Player_Manager* players = Dragon_Players(m_level)) {
        float leftmost = 1e30f;
        for (u32 i = 0; i < players->Get_Player_Count(); ++i)
            if (const Player_Actor* player = players->Get_Player(i))
                leftmost = std::min(leftmost, player->Get_Position().x);
        if (players->Get_Player_Count() > 0)
            Cleanup(leftmost, true);
    }
    Apply_Decoration_Rate();
    if (m_boss_done) {
        // Beaten before: it stays gone, its chases and battle never start again, and the level
        // hears it is beaten (its gates stay open).
        Set_Active(false);
        Set_Visible(false);
        if (m_spine)
            m_spine->Set_Enabled(false);
        for (Ref_Ptr<Collision_Body>* body : {&m_body_a, &m_body_b})
            if (*body)
                (*body)->Set_Physics_Enabled(false);
        m_state = state_dead;
        static const u32 defeated = Generate_MiniMD5("dragon_defeated");
        Send_Invoke_Event(defeated);
    }
}

void Boss_Dragon::Visit_State(Entity_State_Visitor& visitor)
{
    Boss_Base::Visit_State(visitor);
    Offer_Boss_Done(visitor);
}

void Boss_Dragon::Restore_State(Entity_State_Visitor& visitor)
{
    Boss_Base::Restore_State(visitor);
    Read_Boss_Done(visitor);
}

Vec2 Boss_Dragon::Get_Checkpoint_Pos(u32 checkpoint_id)
{
    if (checkpoint_id == g_boss_names.dragon_checkpoint_04_01)
        return {-165.0f, 0.02f};
    return {500.1f, 20.02f};
}

Vec2 Boss_Dragon::Get_Orbit_Point() const
{
    return {m_position.x - 32.0f + std::sin(m_orbit_angle) * 0.5f, m_position.y - 20.0f + std::cos(m_orbit_angle) * 0.5f};
}

Vec2 Boss_Dragon::Aim_From_Bone(s32 bone, const Vec2& at, float& angle) const
{
    Vec2 position = Get_Bone_World_Pos(bone);
    Vec2 d = Sub(at, position);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 0.0f)
        d = Scale(d, 1.0f / length);
    angle = std::atan2(d.x, d.y);
    position = Add(position, Scale(Vec2{std::sin(angle), std::cos(angle)}, 0.4f * m_scale.x));
    return position;
}

void Boss_Dragon::Get_Attack_Transform(u32 bone, const Attack_Info& attack, Vec2& position, float& angle)
{
    if (attack.name == attack_beam_b)
        position = Aim_From_Bone(m_muzzle_b, m_attacks[0].target, angle);
    else if (attack.name == attack_chase_beam)
        position = Aim_From_Bone(m_muzzle_a, Get_Orbit_Point(), angle);
    else if (attack.name == attack_beam_front)
        position = Aim_From_Bone(m_muzzle_front, m_attacks[1].target, angle);
    else
        Boss_Base::Get_Attack_Transform(bone, attack, position, angle);
}

bool Boss_Dragon::Get_Beam_Transform(const Attack_Info& attack, Mtx44& out)
{
    s32 bone = -1;
    Vec2 at{0.0f, 0.0f};
    if (attack.bone_id == bone_muzzle_a && m_state == state_chase) {
        bone = m_muzzle_a;
        at = Get_Orbit_Point();
    } else if (attack.bone_id == bone_muzzle_front && m_attacks[1].state == abs_active) {
        bone = m_muzzle_front;
        at = m_attacks[1].target;
    } else if (attack.bone_id == bone_muzzle_b && m_attacks[0].state == abs_active) {
        bone = m_muzzle_b;
        at = m_attacks[0].target;
    } else {
        return false;
    }
    const Vec2 from = Get_Bone_World_Pos(bone);
    Vec2 d = Sub(at, from);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 0.0f)
        d = Scale(d, 1.0f / length);
    out = Beam_Frame(std::atan2(d.x, d.y), from);
    return true;
}

void Boss_Dragon::Set_Fixed_Cameras(bool on)
{
    for (u32 i = 0; i < Level_Services::camera_count; ++i)
        if (Ingame_Camera* camera = Level_Camera(m_level, i))
            camera->Set_Fixed_Mode(on, true);
}

void Boss_Dragon::Set_Players_Input(bool on)
{
    if (Player_Manager* players = Dragon_Players(m_level))
        players->Set_Input_Enabled(on);
}

void Boss_Dragon::Set_Players_Awesome(bool on)
{
    if (Player_Manager* players = Dragon_Players(m_level))
        players->Set_Awesome(on);
}

void Boss_Dragon::On_State_Enter(u32 id)
{
    const Boss_Name_Ids& n = g_boss_names;
    if (id == n.dragon_state_intro) {
        m_state = state_intro;
    } else if (id == n.dragon_state_chase) {
        m_state = state_chase;
        Set_Fixed_Cameras(true);
    } else if (id == n.dragon_state_fly_off) {
        if (m_first_pass)
            Checkpoint(n.dragon_checkpoint_04_01);
        m_flown_off = true;
        m_state = state_chase_paused;
        Set_Fixed_Cameras(false);
    } else if (id == n.dragon_state_fly_in) {
        if (m_state != state_chase_paused && m_state != state_none) {
            m_path_index = 1;
            m_flight_speed = 0.925f * chase_speed;
        } else {
            m_path_index = 3;
            m_flight_speed = 0.98f * chase_speed;
            JQZ_LOG("Beam attacks on.");
            m_attacks[0].state = beam_ready;
            m_attacks[1].state = beam_ready;
            m_first_pass = false;
        }
        const Vec2 from = Path_Point(m_path_index);
        const Vec2 to = Path_Point(m_path_index + 1);
        const Vec2 d = Sub(to, from);
        const float squared = d.x * d.x + d.y * d.y;
        if (squared > std::ldexp(1.0f, -46)) {
            m_segment_length = std::sqrt(squared);
            m_segment_dir = Scale(d, 1.0f / m_segment_length);
        } else {
            m_segment_length = 0.0f;
            m_segment_dir = {0.0f, 0.0f};
        }
        Place_At(from);
        m_state = m_first_pass ? state_chase_start : state_chase_paused;
    } else if (id == n.dragon_state_battle_idle) {
        m_state = state_battle;
    } else if (id == n.dragon_state_limbo || id == n.dragon_state_sleeping) {
        Place_At_Path_Point(7);
    } else if (id == n.dragon_state_battle_start) {
        Set_Players_Input(false);
    } else if (id == n.dragon_state_battle_fly_up) {
        m_state = state_battle_fly_up;
        m_state_timer = 0.0f;
        m_fly_up_done = false;
        Set_Fixed_Cameras(true);
        if (m_body_a)
            m_body_a->Set_Physics_Enabled(true);
        m_bodies_enabled = true;
        m_rate_tween.Start_Value(4.0f, 4.0f, 6.0f, -1.0f, -1.0f);
    } else if (id == n.dragon_state_fall) {
        Set_Players_Input(false);
        Set_Players_Awesome(true);
        if (m_body_b)
            m_body_b->Set_Physics_Enabled(true);
        Set_Stat_Bit(3);
        Check_No_Damage_Achievement();
    } else if (id == n.dragon_state_death) {
        m_boss_done = true;
        Set_Players_Input(true);
        Set_Players_Awesome(false);
        if (m_spine)
            m_spine->Set_Enabled(false);
        Set_Depth_20();
        m_state = state_dead;
        if (m_body_a)
            m_body_a->Set_Physics_Enabled(false);
        if (m_body_b)
            m_body_b->Set_Physics_Enabled(false);
        m_bodies_enabled = false;
    }
}

void Boss_Dragon::On_State_Exit(u32 id)
{
    if (id == g_boss_names.dragon_state_intro)
        m_state = state_intro_done;
    else if (id == g_boss_names.dragon_state_battle_start)
        Set_Players_Input(true);
}

void Boss_Dragon::On_Invoke_Queued(const Event_Invoke& invoke)
{
    const Boss_Name_Ids& n = g_boss_names;
    const u32 id = static_cast<u32>(invoke.m_event_id);
    if (id == n.dragon_chase2_start) {
        Cleanup(m_middle_point.x, true);
    } else if (id == n.dragon_chase1_done) {
        m_flown_off = false;
        m_first_pass = false;
    } else if (id == n.dragon_chase2_done) {
        m_flown_off = false;
        m_state = state_wait_platform;
    } else if (id == invoke_break_elevator) {
        Play_Audio_Event(audio_break_elevator);
        Entity_Manager* entities = Level_Entities(m_level);
        Entity_Base* platform = m_has_platform && entities != nullptr ? entities->Get_Entity(m_platform_id) : nullptr;
        if (platform != nullptr) {
            Level_Obj_Support::Fire_Particle(m_level, n.dragon_break_elevator, platform->Get_Position());
            platform->Kill();
        }
        if (m_spine)
            m_spine->Set_Enabled(true);
        m_has_platform = false;
        m_platform_id = 0;
    } else if (id == invoke_end_reached) {
        m_state = state_wait_platform;
        Cleanup(m_end_point.x, true);
    } else if (id == n.dragon_fall) {
        m_state = state_falling;
        m_state_timer = 0.0f;
        m_fall_done = false;
        const float mul[4] = {0.03f, 0.03f, 0.03f, 0.0f};
        const float add[4] = {0.3f, 0.3f, 0.3f, 1.0f};
        m_mul_tween.Start(mul, mul, 2.0f, -1.0f, -1.0f);
        m_add_tween.Start(add, add, 2.0f, -1.0f, -1.0f);
        m_rate_tween.Start_Value(0.1f, 0.1f, 2.0f, -1.0f, -1.0f);
    } else if (id == n.dragon_end) {
        Stop_Speedlines();
        for (Ref_Ptr<Particle_Effect_Instance>& ash : m_bone_particles)
            if (ash)
                ash->Stop();
        m_bone_particles.clear();
        m_state = state_exploding;
        m_state_timer = 0.0f;
        Kill_Other_Enemies();
        for (s32 bone : m_bone_indices)
            if (m_explosion_count < max_explosions)
                m_explosions[m_explosion_count++] = Get_Bone_World_Pos(bone);
        Set_Fixed_Cameras(false);
    } else if (id == invoke_to_point_5) {
        Place_At_Path_Point(5);
    } else if (id == invoke_to_point_0) {
        Place_At_Path_Point(0);
    } else if (id == n.dragon_wings_up) {
        m_rate_tween.Start_Value(8.0f, 8.0f, 2.0f, -1.0f, -1.0f);
        static const u32 mine = Generate_MiniMD5("mine");
        if (Entity_Manager* entities = Level_Entities(m_level)) {
            std::vector<Entity_Base*> list(Entity_Manager::max_entities, nullptr);
            u32 count = 0;
            entities->Collect_By_Type(entity_type_generator, list.data(), count);
            for (u32 i = 0; i < count; ++i)
                if (auto* generator = dynamic_cast<Entity_Generator*>(list[i]))
                    if (generator->Get_Entity_Def_Id() == mine)
                        generator->Set_Move_Speed_Override(generator->Get_Move_Speed_Override() * 1.2f);
        }
    } else if (id == n.dragon_checkpoint_04_02) {
        m_state = state_wait_platform;
    }
    for (Hit_Node& node : m_hit_nodes) {
        if (id == node.enable_event) {
            node.mode = 1;
            node.glow.Start_Value(0.8f, 0.8f, 0.4f, -1.0f, -1.0f);
        } else if (id == node.disable_event) {
            node.mode = 3;
            node.glow.Start_Value(0.0f, 0.0f, 0.4f, -1.0f, -1.0f);
        }
    }
}

void Boss_Dragon::On_Event(const Entity_Remove_Event* payload)
{
    if (payload->m_obj_type != type_breakable_block)
        return;
    const auto at = std::find(m_block_ids.begin(), m_block_ids.end(), payload->m_obj_id);
    if (at == m_block_ids.end())
        return;
    *at = m_block_ids.back();
    m_block_ids.pop_back();
    if (m_block_ids.size() * 3 <= m_block_ids.capacity())
        m_block_ids.shrink_to_fit();
}

void Boss_Dragon::Update(float dt)
{
    m_rate_tween.Advance(dt);
    if (m_state == state_chase_paused || m_state == state_wait_platform) {
        Update_Teleports(dt);
    } else if (m_state == state_chase) {
        m_cleanup_timer -= dt;
        if (m_cleanup_timer < 0.0f) {
            Cleanup(Get_Bone_World_Pos(m_muzzle_a).x - 2.0f, false);
            m_cleanup_timer = 0.2f;
        }
        Vec2 position = Add(m_position, Scale(m_segment_dir, m_flight_speed * dt));
        const Vec2 end = Path_Point(m_path_index + 1);
        if (position.x >= end.x) {
            position = end;
            Send_Invoke_Event(send_segment_end);
        }
        Place_At(position);
        Update_Teleports(dt);
        Aim_Cameras();
        m_orbit_angle += 3.0f * dt;
        Update_Beams(dt);
    }

    Boss_Base::Update(dt);
    // The bar shows from its introduction until it falls.
    Show_Boss_Status(m_state >= state_intro && m_state <= state_battle && Get_Health() > 0.0f, "boss_dragon");

    switch (m_state) {
    case state_wait_platform: {
        Entity_Manager* entities = Level_Entities(m_level);
        auto* platform = m_has_platform && entities != nullptr
                             ? dynamic_cast<Moving_Obj*>(entities->Get_Entity(m_platform_id))
                             : nullptr;
        if (platform != nullptr && Lift_Moving(*platform)) {
            JQZ_LOG("platform start.");
            m_state = state_platform_moving;
            Checkpoint(g_boss_names.dragon_checkpoint_04_02);
        }
        break;
    }
    case state_platform_moving: {
        Entity_Manager* entities = Level_Entities(m_level);
        auto* platform = m_has_platform && entities != nullptr
                             ? dynamic_cast<Moving_Obj*>(entities->Get_Entity(m_platform_id))
                             : nullptr;
        if (platform == nullptr || !Lift_Moving(*platform)) {
            JQZ_LOG("platform stop.");
            Send_Invoke_Event(send_platform_stopped);
            m_state = state_battle_prepare;
        }
        break;
    }
    case state_battle_fly_up: {
        m_state_timer += dt;
        float k = m_state_timer / 6.0f;
        if (k > 1.0f) {
            // Once per entry: restarting the effect and the event on every step leaked effects.
            if (!m_fly_up_done) {
                m_fly_up_done = true;
                Send_Invoke_Event(send_fly_up_done);
                Start_Speedlines();
            }
            k = 1.0f;
        }
        const float d = (1.0f - std::cos(k * k_Dragon_Pi)) * 0.5f;
        Place_At(Add(Scale(Path_Point(5), 1.0f - d), Scale(Path_Point(6), d)));
        Apply_Decoration_Rate();
        break;
    }
    case state_exploding:
        m_state_timer += dt;
        if (m_state_timer > 0.2f) {
            if (m_explosion_count > 0) {
                m_state_timer = 0.0f;
                Level_Obj_Support::Fire_Particle(m_level, g_boss_names.dragon_death, m_explosions[0]);
                std::copy(m_explosions + 1, m_explosions + m_explosion_count, m_explosions);
                --m_explosion_count;
            } else {
                m_state = state_exploded;
                Send_Invoke_Event(send_exploded);
            }
        }
        break;
    case state_falling: {
        m_state_timer += dt;
        float k = m_state_timer / 2.0f;
        if (k > 1.0f) {
            if (!m_fall_done) {
                m_fall_done = true;
                Send_Invoke_Event(g_boss_names.dragon_fall_done);
            }
            k = 1.0f;
        }
        const Vec2 from = Path_Point(6);
        Place_At(Add(from, Scale(Sub(Path_Point(7), from), k)));
        Apply_Decoration_Rate();
        break;
    }
    default:
        break;
    }

    if (m_state == state_battle_fly_up || m_state == state_battle) {
        m_bob_angle += 3.0f * dt;
        const float y = std::sin(m_bob_angle) * 1.5f + m_position.y + 6.0f;
        if (Player_Manager* players = Dragon_Players(m_level))
            for (u32 i = 0; i < players->Get_Player_Count() && i < Level_Services::camera_count; ++i)
                if (Ingame_Camera* camera = Level_Camera(m_level, i))
                    if (const Player_Actor* player = players->Get_Player(i))
                        camera->Set_Fixed_Point({player->Get_Position().x, y, -90.0f});
    }

    if (m_bodies_enabled && m_body_bone >= 0 && Get_Proto() != nullptr) {
        const Mtx44 bone = Get_Proto()->Get_Bone_Matrix(m_body_bone);
        const Vec2 at = Get_Bone_World_Pos(m_body_bone);
        const Vec2 axis_1{bone.m[0], bone.m[1]};
        const Vec2 axis_2{bone.m[4], bone.m[5]};
        const float angle = std::atan2(axis_1.y, axis_1.x);
        if (m_body_a)
            m_body_a->Set_Transform(at, angle);
        if (m_body_b)
            m_body_b->Set_Transform(Add(at, Add(Scale(axis_1, 3.5f), Scale(axis_2, 4.0f))), angle);
    }

    if (m_state == state_battle) {
        if (m_rate_tween.Is_Active())
            Apply_Decoration_Rate();
        if (Entity_Manager* entities = Level_Entities(m_level)) {
            // The list is made once: a battle step allocates nothing.
            if (m_enemy_list.size() < Entity_Manager::max_entities)
                m_enemy_list.assign(Entity_Manager::max_entities, nullptr);
            std::vector<Entity_Base*>& list = m_enemy_list;
            u32 count = 0;
            entities->Collect_By_Type(entity_type_enemy, list.data(), count);
            for (u32 i = 0; i < count; ++i) {
                auto* enemy = dynamic_cast<Actor_Enemy*>(list[i]);
                if (enemy == nullptr || enemy == this || !enemy->Is_Alive() || !enemy->Is_Visible())
                    continue;
                if (enemy->Get_Position().y < m_kill_line_y) {
                    JQZ_LOG("Enemy went off screen, removed it.");
                    enemy->Kill();
                }
            }
        }
    }
}

void Boss_Dragon::Start_Speedlines()
{
    Stop_Speedlines();
    if (Particle_Manager* particles = Level_Particles(m_level))
        particles->Spawn_Attached(m_particles_speedlines, particles->Get_Current_Layer(),
                                  g_boss_names.dragon_speedlines, -1);
    m_speedlines_on = true;
}

void Boss_Dragon::Stop_Speedlines()
{
    if (m_particles_speedlines)
        m_particles_speedlines->Stop();
    m_particles_speedlines.Reset();
    m_speedlines_on = false;
}

void Boss_Dragon::Apply_Decoration_Rate()
{
    Decoration_Manager* decorations = Level_Decorations(m_level);
    if (decorations == nullptr)
        return;
    for (u32 id : rate_decorations)
        decorations->Play_Blend_Animation(id, m_rate_tween.Value(), true);
}

void Boss_Dragon::Cleanup(float x, bool silent)
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    for (size_t i = 0; i < m_block_ids.size();) {
        Entity_Base* block = entities->Get_Entity(m_block_ids[i]);
        if (block != nullptr && block->Get_Position().x >= x) {
            ++i;
            continue;
        }
        if (block != nullptr && block->Is_Alive()) {
            if (silent) {
                block->Kill();
            } else {
                Damage_Info damage{};
                damage.m_damage = 1.0f;
                damage.m_reserved_id = -1;
                damage.m_attacker_id = static_cast<s32>(m_obj_id);
                damage.m_attack_type = m_obj_type;
                damage.m_damage_type = 8;
                damage.m_col_obj_id = -1;
                block->Post_Damage(damage);
            }
        }
        m_block_ids.erase(m_block_ids.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (size_t i = 0; i < m_doomed.size();) {
        Entity_Base* doomed = entities->Get_Entity(m_doomed[i]);
        if (doomed != nullptr && doomed->Get_Position().x >= x) {
            ++i;
            continue;
        }
        if (doomed != nullptr && doomed->Is_Alive()) {
            if (!silent)
                Level_Obj_Support::Fire_Game_Resource(m_level, resource_doomed_explosion, doomed->Get_Position());
            doomed->Kill();
        }
        m_doomed.erase(m_doomed.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void Boss_Dragon::Update_Beams(float dt)
{
    Player_Manager* players = Dragon_Players(m_level);
    if (players == nullptr)
        return;
    const float r = players->Get_Players_Bounds().max_x;
    for (size_t p = 0; p < m_beam_points.size();) {
        const Vec2 point = m_beam_points[p];
        if (!(point.x > r && point.x - r < 16.0f)) {
            ++p;
            continue;
        }
        s32 slot = -1;
        for (s32 s = 1; s >= 0; --s)
            if (m_attacks[s].state == beam_ready) {
                slot = s;
                break;
            }
        if (slot < 0) {
            // No slot free: the point waits for one, if it is still ahead by then.
            ++p;
            continue;
        }
        Beam_Slot& beam = m_attacks[slot];
        beam.state = abs_active;
        beam.target = point;
        beam.timer = 0.3f;
        Play_Sfx_Loop(g_boss_names.dragon_beam_loop, true, bone_muzzle_front);
        Init_Attack(beam.attack_index, 4);
        JQZ_LOG("Beam attack %u at point %u.", static_cast<u32>(slot), static_cast<u32>(p));
        m_beam_points[p] = m_beam_points.back();
        m_beam_points.pop_back();
    }
    for (u32 s = 0; s < 2; ++s) {
        Beam_Slot& beam = m_attacks[s];
        if (beam.state != abs_active)
            continue;
        beam.timer -= dt;
        if (beam.timer < 0.0f) {
            beam.state = beam_ready;
            End_Attack(beam.attack_index, false);
            Play_Sfx_Loop(g_boss_names.dragon_beam_loop, false, bone_muzzle_front);
            JQZ_LOG("Beam attack %u done.", s);
        }
    }
}

float Boss_Dragon::Fall_Height() const
{
    const Player_Manager* players = Dragon_Players(m_level);
    const float left = players != nullptr ? players->Get_Players_Bounds().min_x : 0.0f;
    return m_middle_point.x > left ? m_fall_point_a.y : m_fall_point_b.y;
}

void Boss_Dragon::Update_Teleports(float dt)
{
    Player_Manager* players = Dragon_Players(m_level);
    if (players == nullptr)
        return;
    const float fall_height = Fall_Height();
    float left_edge = 1e30f;
    for (u32 i = 0; i < Level_Services::camera_count; ++i)
        if (Ingame_Camera* camera = Level_Camera(m_level, i))
            left_edge = std::min(left_edge, camera->Get_View_Bounds().min_x);
    const float front = Get_Bone_World_Pos(m_muzzle_front).x + 5.0f;
    const bool chase = m_state == state_chase;

    for (u32 i = 0; i < players->Get_Player_Count() && i < 2; ++i) {
        Player_Actor* player = players->Get_Player(i);
        if (player == nullptr)
            continue;
        Teleport& t = m_teleports[i];
        const Vec2 position = player->Get_Position();
        switch (t.state) {
        case teleport_idle: {
            const bool lost = position.y < fall_height || (chase && position.x < left_edge);
            if (!lost)
                break;
            JQZ_LOG("Teleportation of player %u triggered.", i);
            t.state = teleport_waiting;
            t.offset = Sub(position, m_position);
            t.current = Add(m_position, t.offset);
            if (chase) {
                if (m_first_pass && m_middle_index >= 0 && static_cast<size_t>(m_middle_index) < m_spawn_path.size() &&
                    front >= m_spawn_path[static_cast<size_t>(m_middle_index)].x) {
                    t.target = m_middle_point;
                    JQZ_LOG("Teleport: Middle ground");
                } else if (!m_spawn_path.empty() && front >= m_spawn_path.back().x) {
                    t.target = m_end_point;
                    JQZ_LOG("Teleport: End");
                } else {
                    for (size_t k = 0; k < m_spawn_path.size(); ++k)
                        if (m_spawn_path[k].x > front) {
                            t.target = m_spawn_path[k];
                            JQZ_LOG("Teleport: Point %d", static_cast<int>(k));
                            break;
                        }
                }
            } else {
                t.target = m_middle_point.x > position.x ? m_middle_point : m_end_point;
                JQZ_LOG("Teleport: No chase");
                t.current = position;
                Start_Teleport(i);
            }
            if (player->Is_Alive()) {
                Entity_Damage_Event damage{};
                damage.m_obj_type = player->Get_Obj_Type();
                damage.m_obj_id = player->Get_Obj_Id();
                damage.m_info.m_damage = 1.0f;
                damage.m_info.m_reserved_id = -1;
                damage.m_info.m_attacker_id = static_cast<s32>(m_obj_id);
                damage.m_info.m_attack_dir = 1.0f;
                damage.m_info.m_attack_type = m_obj_type;
                damage.m_info.m_damage_type = 0x48;
                damage.m_info.m_col_obj_id = -1;
                Post_Local_Game_Event(Event_Ids::entity_damage, &damage, sizeof(damage));
            }
            break;
        }
        case teleport_waiting:
            t.current = Add(m_position, t.offset);
            if (front >= t.target.x)
                Start_Teleport(i);
            break;
        case teleport_moving:
            t.timer -= dt;
            if (t.timer < 0.0f) {
                JQZ_LOG("Teleportation of player %u is complete.", i);
                Level_Obj_Support::Fire_Game_Resource(m_level, resource_teleport_end, t.target);
                player->Teleport(t.target, false);
                t.state = teleport_idle;
                t.timer = 0.0f;
            }
            t.current = Add(t.start, Scale(Sub(t.target, t.start), 1.0f - t.timer / t.duration));
            break;
        case teleport_cooldown:
            t.timer -= dt;
            if (t.timer < 0.0f)
                t.state = teleport_idle;
            break;
        default:
            break;
        }
    }
}

void Boss_Dragon::Start_Teleport(u32 i)
{
    Teleport& t = m_teleports[i];
    t.duration = std::max(1.0f, std::fabs(t.target.x - t.current.x) / 30.0f);
    t.timer = t.duration;
    t.start = t.current;
    t.state = teleport_moving;
    Level_Obj_Support::Fire_Game_Resource(m_level, resource_teleport_start, t.target);
    JQZ_LOG("Teleportation of player %u started.", i);
}

void Boss_Dragon::Aim_Cameras()
{
    Player_Manager* players = Dragon_Players(m_level);
    if (players == nullptr)
        return;
    const float fall_height = Fall_Height();
    for (u32 i = 0; i < players->Get_Player_Count() && i < Level_Services::camera_count; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        Ingame_Camera* camera = Level_Camera(m_level, i);
        if (player == nullptr || camera == nullptr)
            continue;
        const Teleport& t = m_teleports[i];
        const Vec2 p = t.state == teleport_moving || t.state == teleport_waiting ? t.current : player->Get_Position();
        const float y = std::clamp(p.y, fall_height + 0.8f, std::max(fall_height + 0.8f, m_position.y + 1.5f));
        const Vec2 points[3] = {{p.x + 10.0f, y}, {p.x, m_position.y + 1.5f}, {p.x, fall_height + 0.8f}};
        camera->Fit_Points(points, 3, 0.8f, m_position.x - 38.0f, {0.0f, 0.0f});
    }
}

void Boss_Dragon::Update_Graphics(float dt)
{
    Boss_Base::Update_Graphics(dt);
    m_add_tween.Advance(dt);
    m_mul_tween.Advance(dt);
    Protoscene_Helper* proto = Get_Proto();
    if (!m_is_flashing && proto != nullptr)
        proto->Set_Visibility_Colors(m_mul_tween.Get(), m_add_tween.Get());
    float own_colour[4];
    Flow_Align::Get_Color(m_flow_align, own_colour);
    for (Hit_Node& node : m_hit_nodes) {
        node.glow.Advance(dt);
        if (!node.glow.Is_Active() && (node.mode == 1 || node.mode == 2)) {
            // A lit node breathes between its glow and full.
            const float value = node.glow.Value();
            node.glow.Set_Value(value);
            node.glow.Start_Value(1.0f, 0.8f, 0.4f, 0.3f, 0.4f);
        }
        Attached_Obj* object = nullptr;
        for (u32 i = 0; i < Get_Attached_Count(); ++i)
            if (Get_Attached_Obj(i) != nullptr && Get_Attached_Obj(i)->Get_Def().name == node.object_name)
                object = Get_Attached_Obj(i);
        if (object == nullptr || object->Get_Proto() == nullptr)
            continue;
        float colour[4];
        const s32 flow = object->Get_Own_Flow_Align();
        if (Flow_Align::Is_Defined(flow))
            Flow_Align::Get_Color(flow, colour);
        else
            std::copy(own_colour, own_colour + 4, colour);
        float multiply[4];
        for (u32 c = 0; c < 4; ++c)
            multiply[c] = colour[c] * node.glow.Value() * m_mul_tween.Get()[c];
        object->Get_Proto()->Set_Visibility_Colors(multiply, m_add_tween.Get());
    }
    for (size_t b = 0; b < m_bone_particles.size() && b < m_bone_indices.size(); ++b)
        if (m_bone_particles[b] && proto != nullptr && m_bone_indices[b] >= 0) {
            Mtx44 world = proto->Get_Bone_Matrix(m_bone_indices[b]);
            const Vec2 at = Get_Bone_World_Pos(m_bone_indices[b]);
            world.m[12] = at.x;
            world.m[13] = at.y;
            m_bone_particles[b]->Set_Transform(world);
        }
    if (m_state == state_battle && m_particles_speedlines) {
        Mtx44 at = Mtx44::Identity();
        at.m[12] = m_position.x + 10.0f;
        at.m[13] = m_position.y + 10.0f;
        m_particles_speedlines->Set_Transform(at);
    }
}
