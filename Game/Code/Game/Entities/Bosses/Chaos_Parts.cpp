// Chaos_Node and Chaos_Rotater: the wheel's targets and the arena's turntable.
#include "Game/Entities/Bosses/Chaos_Parts.h"

#include "Game/Entities/Bosses/Boss_Base.h"
#include "Game/Entities/Entity_Manager.h"
#include "Game/Entities/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Player/Player_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr u32 shield_attack_bit = 0x100;
constexpr s32 audio_node_hit = 141;
constexpr s32 audio_node_gone = 144;
constexpr u32 trail_dark = 0xE159F0BCu;
constexpr u32 trail_light = 0x77FE00DBu;
constexpr u32 explosion_dark = 0xEB3A531Eu;
constexpr u32 explosion_light = 0xDF869141u;
constexpr u32 debris_dark = 0x8A32BF99u;
constexpr u32 debris_light = 0xE5667333u;
constexpr s32 health_pack_kind = 3;

} // namespace

// ---------------------------------------------------------------------------------------------
// Chaos_Node

Chaos_Node::Chaos_Node(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
}

void Chaos_Node::Initialize()
{
    Level_Obj_Entity::Initialize();
    m_view_radius = 100000.0f;
    m_flow_align = Flow_Align::LIGHT;
}

Entity_Base* Chaos_Node::Parent() const
{
    Entity_Manager* entities = Get_Entity_Manager();
    Entity_Base* parent = entities != nullptr && m_parent_id != 0 ? entities->Get_Entity(m_parent_id) : nullptr;
    return parent != nullptr && parent->Is_Alive() ? parent : nullptr;
}

bool Chaos_Node::Can_Be_Hit(u32, u32 attack_bits)
{
    return !((attack_bits & shield_attack_bit) != 0 && m_hit_flash >= 0.2f);
}

void Chaos_Node::Set_Flow_Align_Raw(s32 value)
{
    if (value == Flow_Align::SWAP) {
        if (m_flow_align == Flow_Align::DARK)
            value = Flow_Align::LIGHT;
        else if (m_flow_align == Flow_Align::LIGHT)
            value = Flow_Align::DARK;
        else
            value = m_flow_align;
    }
    m_flow_align = value;
    Play_Audio_Event(value == Flow_Align::LIGHT ? 81 : 80);
    Level_Obj_Support::Fire_Game_Resource(value == Flow_Align::LIGHT ? 137 : 136, m_position);
}

void Chaos_Node::Apply_Damage(const Damage_Info& info)
{
    m_health -= info.m_damage;
    if (m_health > 0.0f) {
        static const u32 attacked = Generate_MiniMD5("boss_chaos_node_attacked");
        Send_Invoke_Event(attacked);
        Play_Audio_Event(audio_node_hit);
        static const u32 hit_effect = Generate_MiniMD5("BossChaosNodeHit");
        Level_Obj_Support::Fire_Particle(hit_effect, m_position);
        m_hit_flash = 0.5f;
        m_hit_cooldown = 0.5f;
    }
}

void Chaos_Node::On_Death(const Damage_Info&)
{
    const bool dark = m_flow_align == Flow_Align::DARK;
    Entity_Manager* entities = Get_Entity_Manager();
    for (u32 i = 0; i < 5 && entities != nullptr; ++i) {
        Fast_Random& random = entities->Get_Random();
        const Vec2 at{m_position.x + random.Next_Float() * 2.0f - 1.0f, m_position.y + random.Next_Float() * 2.0f - 1.0f};
        Level_Obj_Support::Fire_Particle(dark ? debris_dark : debris_light, at);
    }
    Set_Visible(false);
    // A health pack only while some player is down to one point of health.
    if (Player_Manager* players = Level_Obj_Support::Get_Players())
        if (players->Get_Health_Factor() * 0.7f > 0.1f)
            Collectable_Obj::Spawn_Collectable_At(health_pack_kind, m_position, true);
    // The node stays alive to hop back into the boss (its dying step) and reports itself there.
}

void Chaos_Node::Update(float dt)
{
    if (m_health <= 0.0f) {
        Dying_Step(dt);
        return;
    }
    m_hit_cooldown -= dt;
    if (m_hit_flash > 0.0f)
        m_hit_flash = std::max(0.0f, m_hit_flash - dt);
    if (Update_Pause(dt))
        return;
    Level_Obj_Entity::Update(dt);
    if (const Entity_Base* boss = Parent()) {
        const Vec2 dir{m_position.x - boss->Get_Position().x, m_position.y - boss->Get_Position().y};
        m_rotation = std::atan2(dir.x, dir.y);
    }
    m_scale = {0.6f, 0.4f};
    m_running_time += dt;
}

void Chaos_Node::Dying_Step(float dt)
{
    if (m_reported)
        return;
    m_hop_timer += dt;
    if (m_hop_timer <= 0.1f)
        return;
    m_hop_timer = 0.0f;
    ++m_hop_count;
    const bool dark = m_flow_align == Flow_Align::DARK;
    const Entity_Base* boss = Parent();
    const Vec2 centre = boss != nullptr ? boss->Get_Position() : m_position;
    const Vec2 d{m_position.x - centre.x, m_position.y - centre.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 1.5f) {
        m_position = {m_position.x - d.x / length * 1.5f, m_position.y - d.y / length * 1.5f};
        Level_Obj_Support::Fire_Particle(dark ? trail_dark : trail_light, m_position);
        return;
    }
    Play_Audio_Event(audio_node_gone);
    Level_Obj_Support::Fire_Particle(dark ? explosion_dark : explosion_light, m_position);
    static const u32 destroyed = Generate_MiniMD5("boss_chaos_node_destroyed");
    Level_Obj_Support::Post_Invoke(1, -1, 0, static_cast<s32>(m_obj_id), m_obj_type, destroyed);
    m_reported = true;
    Kill();
}

// ---------------------------------------------------------------------------------------------
// Chaos_Rotater

Chaos_Rotater::Chaos_Rotater(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
    m_objects.emplace_back(); // the placeholder every operation skips
}

void Chaos_Rotater::Initialize()
{
    Level_Obj_Entity::Initialize();
    m_view_radius = 1000.0f;
    Create_Objects(0);
}

void Chaos_Rotater::Add_Target_Point(const Vec2& point, float speed_degrees, u32 layer, u32 definition)
{
    if (!Valid_Layer(layer))
        return;
    Object object;
    object.obj_type = definition;
    const Vec2 d{point.x - m_position.x, point.y - m_position.y};
    const float squared = d.x * d.x + d.y * d.y;
    if (squared > std::ldexp(1.0f, -46)) {
        object.distance = std::sqrt(squared);
        object.dir = {d.x / object.distance, d.y / object.distance};
    }
    object.angular_speed = speed_degrees * 3.14159265358979f / 180.0f;
    object.layer = layer;
    // The level script's first call fills the placeholder, which nothing ever turns.
    if (!m_placeholder_filled) {
        m_objects[0] = object;
        m_placeholder_filled = true;
    } else
        m_objects.push_back(object);
}

void Chaos_Rotater::Create_Objects(u32 key)
{
    Entity_Manager* entities = Get_Entity_Manager();
    if (entities == nullptr)
        return;
    for (size_t i = 1; i < m_objects.size(); ++i) {
        Object& object = m_objects[i];
        if (key != 0 && object.obj_type != key)
            continue;
        Entity_Base* created = entities->Create_Entity(object.obj_type, m_position, 0.0f, 0xFFFFu);
        if (created == nullptr) {
            JQZ_LOG_ERROR("Chaos_Rotater: could not create an object of definition 0x%08X", object.obj_type);
            continue;
        }
        created->Set_Group_Id(Get_Group_Id());
        object.obj_id = created->Get_Obj_Id();
    }
}

bool Chaos_Rotater::Valid_Layer(u32 n) const
{
    if (n >= 1 && n <= max_layer_count)
        return true;
    JQZ_LOG_ERROR("Chaos_Rotater: layer %u is not one of 1 to %u", n, max_layer_count);
    return false;
}

void Chaos_Rotater::Activate_Layer(u32 n, float mult)
{
    if (!Valid_Layer(n))
        return;
    Layer& layer = m_layers[n - 1];
    layer.start = layer.value;
    layer.end = layer.target = mult;
    layer.hold = -1.0f;
    layer.ramp_up = 1.0f;
    layer.ramp_down = -1.0f;
    layer.state = 1;
    layer.timer = 0.0f;
    layer.changed = true;
    JQZ_LOG("Activated layer %d. Move mult: %.2f", static_cast<int>(n), mult);
}

void Chaos_Rotater::Deactivate_Layer(u32 n)
{
    if (!Valid_Layer(n))
        return;
    Layer& layer = m_layers[n - 1];
    layer.start = layer.value;
    layer.end = layer.target = 0.0f;
    layer.hold = -1.0f;
    layer.ramp_up = 3.0f;
    layer.ramp_down = -1.0f;
    layer.state = 1;
    layer.timer = 0.0f;
    layer.changed = true;
}

void Chaos_Rotater::Set_Objects_Visible(bool visible)
{
    Entity_Manager* entities = Get_Entity_Manager();
    for (size_t i = 1; i < m_objects.size() && entities != nullptr; ++i)
        if (Entity_Base* object = entities->Get_Entity(m_objects[i].obj_id))
            object->Set_Visible(visible);
}

void Chaos_Rotater::Step_Layers(float dt)
{
    for (Layer& layer : m_layers) {
        switch (layer.state) {
        case 1:
            layer.timer += dt;
            layer.value = layer.start +
                          (layer.target - layer.start) * std::min(std::max(layer.timer, 0.0f), layer.ramp_up) / layer.ramp_up;
            if (layer.timer >= layer.ramp_up) {
                layer.timer -= layer.ramp_up;
                layer.state = layer.hold > 0.0f ? 2u : layer.ramp_down > 0.0f ? 3u : 0u;
            }
            break;
        case 2:
            layer.timer += dt;
            layer.value = layer.target;
            if (layer.timer >= layer.hold) {
                layer.timer -= layer.hold;
                layer.state = layer.ramp_down > 0.0f ? 3u : 0u;
            }
            break;
        case 3:
            layer.value = layer.target + (layer.end - layer.target) *
                                             std::min(std::max(layer.timer, 0.0f), layer.ramp_down) / layer.ramp_down;
            if (layer.timer >= layer.ramp_down) {
                layer.timer = 0.0f;
                layer.state = 0;
            }
            break;
        default:
            break;
        }
    }
}

void Chaos_Rotater::Move_Objects(float dt)
{
    Entity_Manager* entities = Get_Entity_Manager();
    for (size_t i = 1; i < m_objects.size(); ++i) {
        Object& object = m_objects[i];
        if (m_started) {
            object.angle += m_layers[object.layer - 1].value * dt * object.angular_speed;
            const float c = std::cos(object.angle);
            const float s = std::sin(object.angle);
            object.position = {m_position.x + (object.dir.x * c - object.dir.y * s) * object.distance,
                               m_position.y + (object.dir.x * s + object.dir.y * c) * object.distance};
        } else {
            object.position = m_position;
        }
        if (entities != nullptr)
            if (Entity_Base* entity = entities->Get_Entity(object.obj_id))
                entity->Set_Position(object.position);
    }
}

void Chaos_Rotater::Update(float dt)
{
    Step_Layers(dt);
    Level_Obj_Entity::Update(dt);
    Move_Objects(dt);
}
