// Chaos_Node, Chaos_Beam, Chaos_Platform and Chaos_Rotater: the wheel's targets, their beams, the
// turntable's platforms and the turntable itself.
#include "Game/Entities/Bosses/Chaos_Parts.h"

#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Bosses/Boss_Base.h"
#include "Game/Entities/Bosses/Chaos_Tractor.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Gfx_Effects/Attracted_Texture.h"
#include "Game/Gfx_Effects/Effect_World.h"
#include "Game/Gfx_Effects/Gfx_Random.h"
#include "Game/World/Particle_Manager.h"
#include "System/Game_Resources.h"

#include "Animations/Blend_Animator.h"
#include "Particles/Particle_System.h"
#include "Scenery/Generated_Mesh.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Attacks carrying this bit are refused by Can_Be_Hit while the node's hit flash is still 0.2 or
// more.
constexpr u32 shield_attack_bit = 0x100;
constexpr s32 audio_node_hit = 141;
constexpr s32 audio_node_gone = 144;
// Three pairs of particle effects, picked by the node's flow: debris when it is struck down, a
// trail at each hop home and an explosion at the end.
constexpr u32 trail_dark = 0xE159F0BCu;
constexpr u32 trail_light = 0x77FE00DBu;
constexpr u32 explosion_dark = 0xEB3A531Eu;
constexpr u32 explosion_light = 0xDF869141u;
constexpr u32 debris_dark = 0x8A32BF99u;
constexpr u32 debris_light = 0xE5667333u;
constexpr s32 health_pack_kind = 3;
constexpr s32 audio_node_loop = 143;

} // namespace

// ---------------------------------------------------------------------------------------------
// Chaos_Node

Chaos_Node::Chaos_Node(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
    // The players' attacks find the node through this group.
    m_dyn_col_group = group_enemy_part;
}

Chaos_Node::~Chaos_Node()
{
    if (m_particles)
        m_particles->Stop();
}

// The scene must exist before Show_Flow_Colour, which does nothing without one, and the beam's id
// must be stored before Beam() can find it. Keep those steps in this order.
void Chaos_Node::Initialize()
{
    Level_Obj_Entity::Initialize();
    Create_Protoscene(scene_id, this);
    // The scene's own blend animation of the same name, looped.
    if (m_proto) {
        Find_Attached_Blend_Animation(m_blend, *m_proto, scene_id, true, m_level);
        if (m_blend) {
            m_blend->Set_Looping(true);
            m_blend->Play(1.0f);
        }
    }
    if (!m_collision_box)
        Create_Collision_Box();
    if (m_collision_box) {
        m_collision_box->Set_Group(group_enemy_part);
        m_collision_box->Set_Box(2.0f, 2.0f, {0.0f, -1.0f});
    }
    m_view_radius = 100000.0f;
    if (Particle_Manager* particles = Level_Particles(m_level)) {
        static const u32 active = Generate_MiniMD5("BossChaosNodeActive");
        particles->Spawn_Attached_Current(m_particles, active, -1);
        if (m_particles)
            m_particles->Set_Rate(0.0f);
    }
    if (Entity_Manager* entities = Level_Entities(m_level)) {
        // The beam reaches from the boss out to the node, so it is created at the boss's position.
        // Without a living boss the node's own position stands in.
        const Entity_Base* boss = Parent();
        Entity_Base* beam =
            entities->Create_Entity(beam_definition, boss != nullptr ? boss->Get_Position() : m_position, 0.0f, 0xFFFFu);
        m_has_beam = beam != nullptr && beam->Is_Obj_Type(Chaos_Beam::obj_type);
        // Only the id is kept, not a pointer, so Beam() can look the beam up afresh each time and
        // notice when it has gone.
        m_beam_id = m_has_beam ? beam->Get_Obj_Id() : 0;
        if (!m_has_beam)
            JQZ_LOG_ERROR("Chaos_Node: definition 0x%08X gave no beam", beam_definition);
    }
    // Assigned directly instead of through Set_Flow_Align_Raw, which would play the change sound
    // and fire its resource as the node appears.
    m_flow_align = Flow_Align::LIGHT;
    Show_Flow_Colour();
    if (Chaos_Beam* beam = Beam())
        beam->Set_Flow_Align_Raw(m_flow_align);
    m_loop.Play(static_cast<u32>(audio_node_loop), false);
    m_loop.Set_Position(m_position);
}

void Chaos_Node::Screen_Activate()
{
    // The box must be in its present place before it is switched on. A node without health keeps
    // its box off, as On_Death left it, while it hops home.
    Update_Transform();
    if (m_collision_box && m_health > 0.0f)
        m_collision_box->Enable();
    Set_Visible(true);
}

void Chaos_Node::Update_Graphics(float dt)
{
    // The shake is drawing only: it comes from the effects' own generator.
    if (m_hit_flash > 0.0f) {
        // Update_Transform adds this offset to the drawn matrix alone, so the collision box and
        // the effects stay at the true position.
        Gfx_Random& random = Get_Gfx_Random();
        m_shake = {random.Next_Unit() * 0.3f, random.Next_Unit() * 0.3f};
    } else {
        m_shake = {0.0f, 0.0f};
    }
    Level_Obj_Entity::Update_Graphics(dt);
    if (m_loop.Is_Set())
        m_loop.Set_Position(m_position);
    if (m_particles) {
        // The effect gets a plain move to the node's position, without the shake, the spin or the
        // scale.
        Mtx44 at = Mtx44::Identity();
        at.m[12] = m_position.x;
        at.m[13] = m_position.y;
        m_particles->Set_Transform(at);
    }
}

// Builds the drawn matrix by hand because the spin about y uses m_running_time directly as an
// angle: one radian a second, or a full turn in about 6.28 seconds. The time stands still during a
// pause and while dying, so the spin does too.
void Chaos_Node::Update_Transform()
{
    if (Has_Proto()) {
        // Scale, then the turn about z, the spin about y, and the move to the shaken position.
        const float cz = std::cos(m_rotation);
        const float sz = std::sin(m_rotation);
        const float cy = std::cos(m_running_time);
        const float sy = std::sin(m_running_time);
        Mtx44 m = Mtx44::Identity();
        // Rows are the images of the axes: x and y scaled and turned about z, then spun about y.
        const float xr[3] = {cz * m_scale.x, -sz * m_scale.x, 0.0f};
        const float yr[3] = {sz * m_scale.y, cz * m_scale.y, 0.0f};
        const float zr[3] = {0.0f, 0.0f, 1.0f};
        const float* rows[3] = {xr, yr, zr};
        // Spinning about y mixes the x and z columns and leaves y alone. With no turn, an x scale
        // of 0.6 and a quarter spin, the first row (0.6, 0, 0) becomes (0, 0, 0.6), so the scene
        // is seen edge on.
        for (int r = 0; r < 3; ++r) {
            m.m[r * 4 + 0] = rows[r][0] * cy - rows[r][2] * sy;
            m.m[r * 4 + 1] = rows[r][1];
            m.m[r * 4 + 2] = rows[r][0] * sy + rows[r][2] * cy;
        }
        m.m[12] = m_position.x + m_shake.x;
        m.m[13] = m_position.y + m_shake.y;
        m_proto->Set_World_Matrix(m);
    }
    if (m_collision_box)
        m_collision_box->Set_Transform(m_position, m_rotation);
}

// Returns null once the beam is dead or gone, when none was created, or when the id belongs to
// something of another type. Callers must test the result every time.
Chaos_Beam* Chaos_Node::Beam() const
{
    Entity_Manager* entities = Level_Entities(m_level);
    Entity_Base* beam = m_has_beam && entities != nullptr ? entities->Get_Entity(m_beam_id) : nullptr;
    return beam != nullptr && beam->Is_Alive() && beam->Is_Obj_Type(Chaos_Beam::obj_type) ? static_cast<Chaos_Beam*>(beam)
                                                                                           : nullptr;
}

// A parent id of 0 means no boss. A dead boss also gives null, so the callers need a fallback of
// their own.
Entity_Base* Chaos_Node::Parent() const
{
    Entity_Manager* entities = Level_Entities(m_level);
    Entity_Base* parent = entities != nullptr && m_parent_id != 0 ? entities->Get_Entity(m_parent_id) : nullptr;
    return parent != nullptr && parent->Is_Alive() ? parent : nullptr;
}

// A hit sets the flash to 0.5 and it runs down with time, so attacks with the shield bit are
// refused for about the first 0.3 seconds after it. Attacks without the bit are accepted
// throughout.
bool Chaos_Node::Can_Be_Hit(u32, u32 attack_bits)
{
    return !((attack_bits & shield_attack_bit) != 0 && m_hit_flash >= 0.2f);
}

void Chaos_Node::Set_Flow_Align_Raw(s32 value)
{
    // SWAP is turned into a real flow here because the beam simply stores what it is given. A dark
    // node told to swap becomes light, fires event 81 and resource 137, and passes LIGHT on. A
    // node that is neither dark nor light keeps its value.
    if (value == Flow_Align::SWAP) {
        if (m_flow_align == Flow_Align::DARK)
            value = Flow_Align::LIGHT;
        else if (m_flow_align == Flow_Align::LIGHT)
            value = Flow_Align::DARK;
        else
            value = m_flow_align;
    }
    // Stored first, since Show_Flow_Colour reads the member and not the argument.
    m_flow_align = value;
    Show_Flow_Colour();
    Play_Audio_Event(value == Flow_Align::LIGHT ? 81 : 80);
    Level_Obj_Support::Fire_Game_Resource(m_level, value == Flow_Align::LIGHT ? 137 : 136, m_position);
    if (Chaos_Beam* beam = Beam())
        beam->Set_Flow_Align_Raw(value);
}

void Chaos_Node::Show_Flow_Colour()
{
    if (!Has_Proto())
        return;
    // The pale scene takes the flow's colour: which attack hurts the node shows on it.
    float multiply[4];
    Flow_Align::Get_Color(m_flow_align, multiply);
    const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_proto->Set_Visibility_Colors(multiply, add);
}

// Only a hit the node survives gives the feedback below. The killing blow just takes the health to
// zero or less, which sends Update into Dying_Step.
void Chaos_Node::Apply_Damage(const Damage_Info& info)
{
    m_met.Check_Hit(m_obj_id, info.m_attacker_id, m_level, "strikes it");
    m_health -= info.m_damage;
    if (m_health > 0.0f) {
        // The name is hashed once, on the first hit, and the result is reused by every node.
        static const u32 attacked = Generate_MiniMD5("boss_chaos_node_attacked");
        Send_Invoke_Event(attacked);
        Play_Audio_Event(audio_node_hit);
        static const u32 hit_effect = Generate_MiniMD5("BossChaosNodeHit");
        Level_Obj_Support::Fire_Particle(m_level, hit_effect, m_position);
        // This one value drives both the half second of shaking in Update_Graphics and the shield
        // refusal in Can_Be_Hit.
        m_hit_flash = 0.5f;
        m_hit_cooldown = 0.5f;
    }
}

// Begins the dying phase without removing the node: the beam, the box and the visible scene go
// now, while Dying_Step walks the hidden node home and finishes it.
void Chaos_Node::On_Death(const Damage_Info& info)
{
    // Kept because the report to the boss is posted several hops later, when the damage info is no
    // longer at hand.
    m_killer = info.m_attacker_id;
    if (m_particles) {
        m_particles->Stop();
        m_particles.Reset();
    }
    // A dying node takes no more hits on its way back into the boss.
    if (m_collision_box)
        m_collision_box->Disable();
    const bool dark = m_flow_align == Flow_Align::DARK;
    Entity_Manager* entities = Level_Entities(m_level);
    for (u32 i = 0; i < 5 && entities != nullptr; ++i) {
        // This is the entity manager's generator, not the effects' one, so each death advances it
        // by ten draws. Changing the number of draws shifts whatever is drawn from it afterwards.
        Fast_Random& random = entities->Get_Random();
        // Each draw is stretched about the node's position: a draw of 0.75 gives an offset of 0.5.
        // The braces fix the order, so x takes the first draw and y the second.
        const Vec2 at{m_position.x + random.Next_Float() * 2.0f - 1.0f, m_position.y + random.Next_Float() * 2.0f - 1.0f};
        Level_Obj_Support::Fire_Particle(m_level, dark ? debris_dark : debris_light, at);
    }
    // The beam must be killed before m_has_beam is cleared, because Beam() returns null from then
    // on.
    if (Chaos_Beam* beam = Beam())
        beam->Kill();
    m_has_beam = false;
    Set_Visible(false);
    // A health pack only while some player is down to one point of health.
    if (Player_Manager* players = Level_Players(m_level))
        if (players->Get_Health_Factor() * 0.7f > 0.1f)
            Collectable_Obj::Spawn_Collectable_At(Level_Entities(m_level), health_pack_kind, m_position, true);
    if (Player_Manager* players = Level_Players(m_level))
        for (u32 i = 0; i < players->Get_Player_Count(); ++i)
            if (Player_Actor* player = players->Get_Player(i))
                player->Play_Rumble(0.9f, 0.5f);
    // The node stays alive to hop back into the boss (its dying step) and reports itself there.
}

// A node without health runs nothing but its dying step. For a living one the order matters: the
// hit timers first, then the pause test, then the movement, the beam and the spin.
void Chaos_Node::Update(float dt)
{
    if (m_health <= 0.0f) {
        Dying_Step(dt);
        return;
    }
    // The hit timers run ahead of the pause test, so a paused node still gets over its last hit.
    m_hit_cooldown -= dt;
    if (m_hit_flash > 0.0f)
        m_hit_flash = std::max(0.0f, m_hit_flash - dt);
    if (Update_Pause(dt))
        return;
    Level_Obj_Entity::Update(dt);
    // An animation that has stood still for a while starts again from its beginning.
    if (m_blend && !m_blend->Is_Playing()) {
        m_blend_idle += dt;
        if (m_blend_idle > 1.2f) {
            m_blend_idle = 0.0f;
            m_blend->Set_Time(0.0f);
            m_blend->Play(1.0f);
        }
    }
    // Aims the beam from the boss at the node and ends it one unit short. With the boss at (0, 0)
    // and the node at (3, 4) the distance is 5, the direction (0.6, 0.8) and the beam length 4.
    if (const Entity_Base* boss = Parent()) {
        const Vec2 dir{m_position.x - boss->Get_Position().x, m_position.y - boss->Get_Position().y};
        const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        if (Chaos_Beam* beam = Beam()) {
            // At zero distance there is no direction to divide out, so the beam keeps its last
            // one.
            if (length > 0.0f)
                beam->Set_Direction({dir.x / length, dir.y / length});
            beam->Set_Length(length - 1.0f);
        }
        // With x passed first the angle is measured clockwise from straight up: a node above the
        // boss gets 0, one to its right gets a quarter turn.
        m_rotation = std::atan2(dir.x, dir.y);
    }
    m_scale = {0.6f, 0.4f};
    m_running_time += dt;
}

// Moves the node 1.5 units towards the boss at each hop, a little over 0.1 seconds apart, then
// reports and removes it. From 4 units away it hops to 2.5 and then to 1.0, and the third step
// ends it. Without a boss the distance is 0, so the first step already ends it.
void Chaos_Node::Dying_Step(float dt)
{
    if (m_reported)
        return;
    m_hop_timer += dt;
    if (m_hop_timer <= 0.1f)
        return;
    // Reset to zero without carrying the remainder, so a long frame still makes just one hop.
    m_hop_timer = 0.0f;
    ++m_hop_count;
    const bool dark = m_flow_align == Flow_Align::DARK;
    const Entity_Base* boss = Parent();
    const Vec2 centre = boss != nullptr ? boss->Get_Position() : m_position;
    const Vec2 d{m_position.x - centre.x, m_position.y - centre.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Hopping only from beyond 1.5 units means that a hop cannot pass the boss and that the
    // division by the length is never by zero.
    if (length > 1.5f) {
        m_position = {m_position.x - d.x / length * 1.5f, m_position.y - d.y / length * 1.5f};
        Level_Obj_Support::Fire_Particle(m_level, dark ? trail_dark : trail_light, m_position);
        return;
    }
    m_loop.Stop();
    Play_Audio_Event(audio_node_gone);
    Level_Obj_Support::Fire_Particle(m_level, dark ? explosion_dark : explosion_light, m_position);
    static const u32 destroyed = Generate_MiniMD5("boss_chaos_node_destroyed");
    // The boss learns who struck the node down: the last of them ends its fight.
    const Player_Manager* players = Level_Players(m_level);
    // A killer id counts as a player's only when it is a valid player index. It is sent one higher
    // so that 0 can mean no player: player 0 is reported as 1, player 1 as 2.
    const bool by_player = players != nullptr && m_killer >= 0 && static_cast<u32>(m_killer) < players->Get_Player_Count();
    Level_Obj_Support::Post_Invoke(m_level, 1, -1, 0, static_cast<s32>(m_obj_id), m_obj_type, destroyed,
                                   by_player ? static_cast<u32>(m_killer) + 1u : 0u);
    // Any later call of Dying_Step stops at this flag, so the boss is told only once.
    m_reported = true;
    Kill();
}

// ---------------------------------------------------------------------------------------------
// Chaos_Beam

namespace {

constexpr s32 resource_contact_dark = 247;
constexpr s32 resource_contact_light = 248;

// The rows are the images of the axes. At a quarter turn the x axis maps to (0, -1) and the y axis
// to (1, 0), which is the same clockwise sense that atan2(x, y) gives the beam's rotation.
Mtx44 Turned_At(const Vec2& at, float angle)
{
    // A turn about z by the game's (clockwise) angle, then the move.
    Mtx44 m = Mtx44::Identity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m[0] = c;
    m.m[1] = -s;
    m.m[4] = s;
    m.m[5] = c;
    m.m[12] = at.x;
    m.m[13] = at.y;
    return m;
}

} // namespace

Chaos_Beam::Chaos_Beam(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
    // Touching the beam hurts like any hazard: the player's contact rule reads this.
    m_contact_damage = 1.0f;
    m_dyn_col_group = group_enemy_attack;
}

Chaos_Beam::~Chaos_Beam()
{
    // Stop_Contact skips empty references, so contacts that were never shown need no test here.
    for (Contact& contact : m_contacts)
        Stop_Contact(contact);
}

void Chaos_Beam::Initialize()
{
    Level_Obj_Entity::Initialize();
    if (!m_collision_box)
        Create_Collision_Box();
    if (m_collision_box) {
        m_collision_box->Set_Group(group_enemy_attack);
        // Only a starting size: Update sets the real one from the beam's length.
        m_collision_box->Set_Box_Size(1.0f, 1.0f);
    }
    m_view_radius = 10000.0f;
    // This comes last because Set_Active can switch on only a box that already exists.
    Set_Active(true);
}

// Asking for the state the beam is already in does nothing. Otherwise the flag, the base class and
// the box change together.
void Chaos_Beam::Set_Active(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    Level_Obj_Entity::Set_Active(on);
    if (m_collision_box) {
        if (on)
            m_collision_box->Enable();
        else
            m_collision_box->Disable();
    }
    // Update_Graphics returns early on an inactive beam and would never clear these effects, so
    // they have to be stopped here.
    if (!on)
        for (Contact& contact : m_contacts)
            Stop_Contact(contact);
}

// The direction must have unit length, since the box centre and the contact points are found by
// multiplying it by a distance. The node divides by the length before calling.
void Chaos_Beam::Set_Direction(const Vec2& direction)
{
    m_direction = direction;
    m_rotation = std::atan2(direction.x, direction.y);
}

void Chaos_Beam::Set_Flow_Align_Raw(s32 value)
{
    m_flow_align = value;
    // The effect is chosen from the flow when a contact starts, so a contact already showing must
    // be stopped and started again to change. Storing the new flow first is what makes the restart
    // pick the right one.
    for (Contact& contact : m_contacts)
        if (contact.shown) {
            Stop_Contact(contact);
            Start_Contact(contact);
        }
}

void Chaos_Beam::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    // The box is 0.2 wide and as long as the beam, but never shorter than 1. A beam of length 4
    // gets a box of 0.2 by 4.
    if (m_collision_box)
        m_collision_box->Set_Box_Size(0.2f, std::max(1.0f, m_length));
    Update_Transform();
}

// For a beam from (0, 0) along (0.6, 0.8) with length 4, the box is centred at (1.2, 1.6).
void Chaos_Beam::Update_Transform()
{
    Level_Obj_Entity::Update_Transform();
    // The box runs from the boss along the direction: its centre lies half the length out.
    if (m_collision_box)
        m_collision_box->Set_Transform(
            {m_position.x + m_direction.x * m_length * 0.5f, m_position.y + m_direction.y * m_length * 0.5f}, m_rotation);
}

// Starts the same effect twice, as inner and outer. Update_Graphics then places the two on either
// side of the contact point and turns them opposite ways.
void Chaos_Beam::Start_Contact(Contact& contact)
{
    // Marked as shown even when there is no particle manager, so that Update_Graphics does not try
    // again on every frame of the same touch.
    contact.shown = true;
    Particle_Manager* particles = Level_Particles(m_level);
    if (particles == nullptr)
        return;
    const u32 effect =
        Get_Game_Resource(m_flow_align == Flow_Align::DARK ? resource_contact_dark : resource_contact_light);
    particles->Spawn_Attached_Current(contact.inner, effect, -1);
    particles->Spawn_Attached_Current(contact.outer, effect, -1);
}

// Handles a contact with both, one or no effects, and in each case leaves it ready to be started
// again.
void Chaos_Beam::Stop_Contact(Contact& contact)
{
    for (Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>* effect : {&contact.inner, &contact.outer})
        if (*effect) {
            (*effect)->Stop();
            effect->Reset();
        }
    contact.shown = false;
}

// Matches the contact effects to the box's current overlaps: a player newly touching gets a pair,
// one still touching has the pair moved along, and one no longer in the list loses it.
void Chaos_Beam::Update_Graphics(float dt)
{
    Level_Obj_Entity::Update_Graphics(dt);
    if (!m_active)
        return;
    bool touched[2] = {false, false};
    if (m_collision_box)
        for (Collision_Object* const* it = m_collision_box->Overlaps_Begin(); it != m_collision_box->Overlaps_End(); ++it) {
            Entity_Base* owner = (*it)->Get_Owner();
            if (owner == nullptr || !owner->Is_Obj_Type(entity_type_player))
                continue;
            const auto* player = static_cast<const Player_Actor*>(owner);
            const u32 index = player->Get_Index();
            // There are contact slots for two players only, so a higher index must not reach the
            // arrays.
            if (index >= 2)
                continue;
            touched[index] = true;
            const Vec2 focus = player->Get_Center_Pos();
            // The contact point lies as far along the beam as the player's centre is from its
            // origin. For a beam from (0, 0) straight up and a player centred at (0.5, 4), that
            // distance is about 4.03 and the point is (0, 4.03).
            const float c = std::hypot(focus.x - m_position.x, focus.y - m_position.y);
            const Vec2 t{m_position.x + m_direction.x * c, m_position.y + m_direction.y * c};
            Contact& contact = m_contacts[index];
            if (!contact.shown)
                Start_Contact(contact);
            // The inner effect sits 0.6 further out than the contact point and faces back by half
            // a turn, while the outer one sits 0.6 nearer the origin and faces along the beam.
            // Either may be empty if it could not be spawned.
            if (contact.inner)
                contact.inner->Set_Transform(Turned_At(
                    {t.x + m_direction.x * 0.6f, t.y + m_direction.y * 0.6f}, m_rotation - 3.14159265358979f));
            if (contact.outer)
                contact.outer->Set_Transform(
                    Turned_At({t.x - m_direction.x * 0.6f, t.y - m_direction.y * 0.6f}, m_rotation));
        }
    // A player who no longer touches the beam loses its contact effects.
    for (u32 i = 0; i < 2; ++i)
        if (!touched[i] && m_contacts[i].shown)
            Stop_Contact(m_contacts[i]);
}

void Chaos_Beam::Screen_Activate()
{
    if (m_collision_box) {
        Update_Transform();
        // A beam that was switched off stays off when it comes on screen: its box is moved but not
        // enabled.
        if (m_active)
            m_collision_box->Enable();
    }
    Set_Visible(true);
}

// ---------------------------------------------------------------------------------------------
// Chaos_Platform

namespace {

constexpr u32 platform_scene = 0x07E3F0FBu;
// About 0.785 radians, which is 45 degrees.
constexpr float quarter_turn = 3.14159265358979f / 4.0f;

} // namespace

// Seeding with the object id gives each platform its own repeatable shake, without drawing from
// the entity manager's shared generator.
Chaos_Platform::Chaos_Platform(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Node(obj_type, obj_id, position, rotation), m_random(obj_id)
{
}

Chaos_Platform::~Chaos_Platform()
{
    if (m_particles)
        m_particles->Stop();
    m_particles.Reset();
    m_body.Reset();
    m_texture.Reset();
}

// Builds the platform in its gone look: hidden and fully transparent. The first Screen_Activate
// then switches the body off through Set_Solid.
void Chaos_Platform::Initialize()
{
    Level_Obj_Node::Initialize();
    // The box is relative to the position: 3 units wide, with its bottom at the position and its
    // top 0.5 above. The two corner entities below are placed at the ends of that top edge.
    if (Collision_Manager* collision = Level_Collision(m_level))
        m_body = collision->Create_Box_Body({-1.5f, 0.0f, 1.5f, 0.5f}, m_position, m_obj_id);
    if (Entity_Manager* entities = Level_Entities(m_level)) {
        entities->Create_Entity(corner_definition, {m_position.x - 1.5f, m_position.y + 0.5f}, quarter_turn, m_obj_id);
        entities->Create_Entity(corner_definition, {m_position.x + 1.5f, m_position.y + 0.5f}, -quarter_turn, m_obj_id);
    }
    // Drawn in the level's render world (none in tools and tests); the effect's own generator keeps
    // drawing out of the game.
    JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc base;
    JQZ_Ombrelite_Jul_2007::Minidex* world = Get_Effect_World(m_level != nullptr ? m_level->protoscenes : nullptr, base);
    m_texture.Reset(new Attracted_Texture(world, base, 0));
    // Called after the texture is made, because Set_Visible passes the setting on to it only if it
    // exists.
    Set_Visible(false);
    if (Particle_Manager* particles = Level_Particles(m_level)) {
        static const u32 glow = Generate_MiniMD5("BossChaosPlatform");
        particles->Spawn_Attached_Current(m_particles, glow, -1);
        if (m_particles)
            m_particles->Set_Rate(0.0f);
    }
    Create_Protoscene(platform_scene, nullptr);
    // Has to follow Create_Protoscene, otherwise there would be no scene to take the transparency.
    Set_Alpha(0.0f);
}

void Chaos_Platform::Set_Alpha(float alpha)
{
    m_alpha = alpha;
    if (Has_Proto()) {
        const float multiply[4] = {1.0f, 1.0f, 1.0f, alpha};
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_proto->Set_Visibility_Colors(multiply, add);
    }
}

// Switches the sub-entities, the body and the opacity together, but leaves m_state alone.
// Step_State calls it at the end of a change, so a platform cannot be stood on until it has fully
// appeared and carries its riders until it is gone.
void Chaos_Platform::Set_Solid(bool on)
{
    Set_Sub_Entities_Active(on, 0);
    m_body_on = on;
    if (m_body)
        m_body->Set_Physics_Enabled(on);
    Set_Alpha(on ? 1.0f : 0.0f);
}

bool Chaos_Platform::Is_Body_Enabled() const { return m_body_on; }

// A call that matches the current direction keeps the state but still restarts the timer: asking
// again 0.4 seconds into appearing begins the 0.5 seconds anew. A vanishing platform that is
// wanted again goes straight back to appearing.
void Chaos_Platform::Set_Wanted(bool on)
{
    if (on && (m_state == state_vanishing || m_state == state_gone))
        m_state = state_appearing;
    else if (!on && (m_state == state_appearing || m_state == state_solid))
        m_state = state_vanishing;
    m_state_timer = 0.0f;
    m_wanted = on;
}

void Chaos_Platform::Screen_Activate()
{
    Level_Obj_Node::Screen_Activate();
    // Only the first activation forces the platform off. Later ones must leave it as it is, or a
    // platform returning to the screen would drop out from under a player.
    if (m_first_activation) {
        m_first_activation = false;
        Set_Solid(false);
    }
}

void Chaos_Platform::Set_Visible(bool visible)
{
    Level_Obj_Node::Set_Visible(visible);
    if (m_texture)
        m_texture->Set_Visible(visible);
}

// Runs the base update and the texture at the shaken position, then puts the true position back
// for the body and the next step. The shake used is the one Step_State worked out on the previous
// update.
void Chaos_Platform::Update(float dt)
{
    m_met.Check_Touch(*this, m_level, "stands on it");
    const Vec2 position = m_position;
    if (m_shaking)
        m_position = m_shaken;
    Level_Obj_Node::Update(dt);
    if (m_texture) {
        // Gone, it draws no player's squares home: they drift apart and ride along with it.
        Vec2 attractors[4];
        u32 count = 0;
        if (Player_Manager* players = m_state != state_gone ? Level_Players(m_level) : nullptr)
            for (u32 i = 0; i < players->Get_Player_Count() && i < 2; ++i)
                if (const Player_Actor* player = players->Get_Player(i)) {
                    const Vec2 p = player->Get_Position();
                    attractors[count++] = p;
                    attractors[count++] = {p.x, p.y + 1.8f};
                }
        m_texture->Update(dt, {m_position.x - 1.5f, m_position.y - 0.5f, m_position.x + 1.5f, m_position.y + 0.5f},
                          attractors, count);
    }
    m_position = position;
    // The turntable moves the platform: its body goes with it.
    if (m_body)
        m_body->Set_Transform(m_position, 0.0f);
    // Runs after the true position is restored, because the next shake is an offset from
    // m_position and would otherwise build on the last one and drift.
    Step_State(dt);
}

// Steps only the two changing states; solid and gone platforms wait for Set_Wanted. The timer is
// set back to zero at each change of state.
void Chaos_Platform::Step_State(float dt)
{
    switch (m_state) {
    case state_appearing:
        m_shaking = false;
        m_state_timer += dt;
        // The opacity rises at twice the elapsed time: 0.5 after a quarter of a second and full
        // after half a second, just as the platform turns solid.
        Set_Alpha(std::clamp(2.0f * m_state_timer, 0.0f, 1.0f));
        if (m_state_timer > 0.5f) {
            m_state_timer = 0.0f;
            m_state = state_solid;
            Set_Solid(true);
            if (m_texture)
                m_texture->Set_Mode(Attracted_Texture::mode_attracted);
        }
        break;
    case state_vanishing: {
        m_shaking = true;
        // Drawn into named values so that x always takes the first number and y the second. Draws
        // of 0.75 and 0.25 shift the platform by 0.04 across and -0.02 up.
        const float r1 = m_random.Next_Float();
        const float r2 = m_random.Next_Float();
        m_shaken = {m_position.x + (2.0f * r1 - 1.0f) * 0.08f, m_position.y + (2.0f * r2 - 1.0f) * 0.04f};
        m_state_timer += dt;
        // The squares are let go shortly before the end, so they are already drifting when the
        // body is switched off after 3 seconds.
        if (m_state_timer > 2.8f && m_texture)
            m_texture->Set_Mode(Attracted_Texture::mode_scattered);
        Set_Alpha(1.0f - std::clamp(2.0f * m_state_timer, 0.0f, 1.0f));
        if (m_state_timer > 3.0f) {
            m_state_timer = 0.0f;
            m_state = state_gone;
            Set_Solid(false);
            // The gone state runs no step of its own, so the shake must be ended here or Update
            // would go on using the last shaken position.
            m_shaking = false;
        }
        break;
    }
    default:
        break;
    }
}

void Chaos_Platform::Update_Graphics(float dt)
{
    Level_Obj_Node::Update_Graphics(dt);
    // Update restores the true position before it returns, so the scene is placed here without the
    // shake.
    if (Has_Proto())
        m_proto->Set_Transform(m_position, m_rotation, m_scale);
}

// ---------------------------------------------------------------------------------------------
// Chaos_Rotater

Chaos_Rotater::Chaos_Rotater(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
    m_objects.emplace_back(); // the placeholder every operation skips
}

void Chaos_Rotater::On_Added_To_Level()
{
    Level_Obj_Entity::On_Added_To_Level();
    m_own_tractor.Set_Level(m_level);
}

// Passing 0 creates an entity for every target point added so far. Points added later get theirs
// only from another call of Create_Objects.
void Chaos_Rotater::Initialize()
{
    Level_Obj_Entity::Initialize();
    m_view_radius = 1000.0f;
    Create_Objects(0);
    if (m_tractor != nullptr) {
        m_tractor->Reset();
        m_tractor->Set_Centre(m_position, 30.0f);
    }
}

// Repeats the set-up from Initialize, because a tractor may be handed over after that has run.
// Null detaches it, and Update then skips the landing list.
void Chaos_Rotater::Set_Tractor_Beam(Chaos_Tractor* beam)
{
    m_tractor = beam;
    if (m_tractor != nullptr) {
        m_tractor->Reset();
        m_tractor->Set_Centre(m_position, 30.0f);
    }
}

// Entries can stand for any definition, so each entity's type is checked before the cast. Those
// that are not living platforms are passed over.
void Chaos_Rotater::Want_Layer(u32 n, bool wanted)
{
    Entity_Manager* entities = Level_Entities(m_level);
    for (size_t i = 1; i < m_objects.size() && entities != nullptr; ++i) {
        if (m_objects[i].layer != n)
            continue;
        Entity_Base* object = entities->Get_Entity(m_objects[i].obj_id);
        if (object != nullptr && object->Is_Alive() && object->Is_Obj_Type(Chaos_Platform::obj_type))
            static_cast<Chaos_Platform*>(object)->Set_Wanted(wanted);
    }
}

void Chaos_Rotater::On_Event(const Entity_Remove_Event* payload)
{
    // The placeholder is never an object: the search starts after it.
    for (std::size_t i = 1; i < m_objects.size(); ++i)
        if (m_objects[i].obj_id == payload->m_obj_id) {
            // Fills the gap with the last entry instead of moving all the others down. Removing a
            // from placeholder, a, b, c leaves placeholder, c, b, so the entry order, which the
            // landing list follows, can change.
            m_objects[i] = m_objects.back();
            m_objects.pop_back();
            if (m_objects.size() * 3 <= m_objects.capacity())
                m_objects.shrink_to_fit();
            return;
        }
}

// Stores the point as a direction and a distance from the centre so that Move_Objects only has to
// turn it. With the centre at (0, 0), the point (3, 4) at 90 degrees a second gives distance 5,
// direction (0.6, 0.8) and about 1.571 radians a second.
void Chaos_Rotater::Add_Target_Point(const Vec2& point, float speed_degrees, u32 layer, u32 definition)
{
    // Must be refused here, since Move_Objects uses the layer as an array index without checking
    // it. A refused call does not use up the placeholder either.
    if (!Valid_Layer(layer))
        return;
    Object object;
    object.obj_type = definition;
    const Vec2 d{point.x - m_position.x, point.y - m_position.y};
    const float squared = d.x * d.x + d.y * d.y;
    // Points within 2 to the power -23 of the centre count as lying on it, which avoids dividing
    // by almost nothing; they keep the default distance and direction.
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

// Creates the entities for entries of one definition, or for all of them when the key is 0. Every
// matching entry gets a new entity and its stored id is overwritten, so call it once for each set
// of points.
void Chaos_Rotater::Create_Objects(u32 key)
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    for (size_t i = 1; i < m_objects.size(); ++i) {
        Object& object = m_objects[i];
        if (key != 0 && object.obj_type != key)
            continue;
        // Everything starts at the centre; Move_Objects puts it on its circle once the turntable
        // has started.
        Entity_Base* created = entities->Create_Entity(object.obj_type, m_position, 0.0f, 0xFFFFu);
        if (created == nullptr) {
            JQZ_LOG_ERROR("Chaos_Rotater: could not create an object of definition 0x%08X", object.obj_type);
            // One failed definition is logged and skipped, and the remaining entries are still
            // created.
            continue;
        }
        created->Set_Group_Id(Get_Group_Id());
        object.obj_id = created->Get_Obj_Id();
    }
}

// Layers are numbered from 1 for callers but stored from 0, which is why the array is indexed with
// n - 1 after this check.
bool Chaos_Rotater::Valid_Layer(u32 n) const
{
    if (n >= 1 && n <= max_layer_count)
        return true;
    JQZ_LOG_ERROR("Chaos_Rotater: layer %u is not one of 1 to %u", n, max_layer_count);
    return false;
}

// Makes the layer's platforms appear and brings its speed to mult over one second. Starting from
// the current value avoids a jump: from 0.5 towards 2, a quarter of a second gives 0.875.
void Chaos_Rotater::Activate_Layer(u32 n, float mult)
{
    if (!Valid_Layer(n))
        return;
    Want_Layer(n, true);
    Layer& layer = m_layers[n - 1];
    layer.start = layer.value;
    layer.end = layer.target = mult;
    // A negative hold and ramp_down mean that there are no such stages, so the layer comes to rest
    // at its target speed and keeps turning.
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
    Want_Layer(n, false);
    Layer& layer = m_layers[n - 1];
    layer.start = layer.value;
    layer.end = layer.target = 0.0f;
    layer.hold = -1.0f;
    // The layer slows to a stop over the same 3 seconds its platforms take to vanish, so riders
    // are still carried round meanwhile. From a speed of 2 it is down to 1 after 1.5 seconds.
    layer.ramp_up = 3.0f;
    layer.ramp_down = -1.0f;
    layer.state = 1;
    layer.timer = 0.0f;
    layer.changed = true;
}

// Reaches whatever the entries created, not just platforms, and leaves the wanted and solid states
// untouched.
void Chaos_Rotater::Set_Objects_Visible(bool visible)
{
    Entity_Manager* entities = Level_Entities(m_level);
    for (size_t i = 1; i < m_objects.size() && entities != nullptr; ++i)
        if (Entity_Base* object = entities->Get_Entity(m_objects[i].obj_id))
            object->Set_Visible(visible);
}

// Advances each layer's speed multiplier. In state 0 the value is left as it is, which is how an
// activated layer goes on turning after its ramp.
void Chaos_Rotater::Step_Layers(float dt)
{
    for (Layer& layer : m_layers) {
        switch (layer.state) {
        case 1:
            layer.timer += dt;
            // The timer is clamped to the ramp, so a long frame cannot overshoot the target. The
            // ramp time is a divisor and must be above zero; the two callers use 1 and 3 seconds.
            layer.value = layer.start +
                          (layer.target - layer.start) * std::min(std::max(layer.timer, 0.0f), layer.ramp_up) / layer.ramp_up;
            if (layer.timer >= layer.ramp_up) {
                // Time left over counts towards the next stage: a one-second ramp that ends at
                // 1.02 passes on 0.02.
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

// Adds up the angle and works out each position afresh from the stored direction and distance, so
// rounding cannot change the radius. An entry pointing along x at distance 5 stands 5 units above
// the centre after a quarter turn.
void Chaos_Rotater::Move_Objects(float dt)
{
    Entity_Manager* entities = Level_Entities(m_level);
    for (size_t i = 1; i < m_objects.size(); ++i) {
        Object& object = m_objects[i];
        if (m_started) {
            object.angle += m_layers[object.layer - 1].value * dt * object.angular_speed;
            const float c = std::cos(object.angle);
            const float s = std::sin(object.angle);
            object.position = {m_position.x + (object.dir.x * c - object.dir.y * s) * object.distance,
                               m_position.y + (object.dir.x * s + object.dir.y * c) * object.distance};
        } else {
            // Until the turntable has started, its objects wait at the centre and their angles do
            // not advance.
            object.position = m_position;
        }
        // The position is stored in the entry whether or not its entity still exists; Update reads
        // it from there for the landing list.
        if (entities != nullptr)
            if (Entity_Base* entity = entities->Get_Entity(object.obj_id))
                entity->Set_Position(object.position);
    }
}

// The layers step first so that the movement uses this frame's speeds, and the objects move before
// the landing list is filled so that the tractor gets where the platforms are now.
void Chaos_Rotater::Update(float dt)
{
    Step_Layers(dt);
    Level_Obj_Entity::Update(dt);
    Move_Objects(dt);
    if (m_tractor == nullptr)
        return;
    // The carried players land on the platforms that are wanted now, in entry order.
    m_landing.clear();
    Entity_Manager* entities = Level_Entities(m_level);
    for (size_t i = 1; i < m_objects.size() && entities != nullptr; ++i) {
        const Entity_Base* object = entities->Get_Entity(m_objects[i].obj_id);
        if (object != nullptr && object->Is_Alive() && object->Is_Obj_Type(Chaos_Platform::obj_type) &&
            static_cast<const Chaos_Platform*>(object)->Is_Wanted())
            m_landing.push_back(m_objects[i].position);
    }
    // The tractor is updated even when no platform is wanted; it then receives a count of 0.
    m_tractor->Update(dt, m_landing.data(), static_cast<u32>(m_landing.size()));
}
