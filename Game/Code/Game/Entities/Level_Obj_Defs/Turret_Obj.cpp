// Turret_Def: detection with a hysteresis, the prepare half a second before each shot, the
// barrage it fires and the colour it takes from the alignment of the coming barrage.
#include "Game/Entities/Level_Obj_Defs/Turret_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Transform.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Bullets/Resources/Bullet_Type.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Runs a level turret that fires a chain of barrages, or drops bombs through a generator entity,
// while a player is near. Update drives a single shot timer: it calls Prepare shortly before the
// shot and Fire at the interval, and Fire ends in Select_Effects, which picks alignment, colour
// and particles for the shot after it. Update_Graphics reads the same timer to blend the body from
// the last alignment's colour to the coming one. Events, invokes and a restored state switch the
// turret through Set_Active, which keeps visibility, brightness and shot count in step.
constexpr float k_Turret_Obj_Pi = 3.14159265358979323846f;
// The muzzle locator of the turret scenes.
constexpr u32 k_Muzzle_Tag = 0x4F53ABF8u;
constexpr u32 k_Death_Particle = 138;

// Game resources of the prepare and muzzle effects by visual type (1 to 3): light, dark.
constexpr u32 k_Prepare[3][2] = {{214, 215}, {218, 219}, {216, 217}};
constexpr u32 k_Muzzle[3][2] = {{212, 213}, {210, 211}, {208, 209}};

u32 Turret_Id(const char* name) { return Generate_MiniMD5(name); }

} // namespace

// Binds each level attribute to its field by the hash of its name. The fields must hold their
// defaults before that, since an attribute the level leaves out keeps the value set here.
Turret_Def::Turret_Def(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0),
      m_detect_radius(g_turret_default_detect_radius),
      m_shoot_interval(g_turret_default_shoot_interval)
{
    m_accessor.Add_Int(Turret_Id("shoot_times"), reinterpret_cast<s32*>(&m_shoot_times));
    m_accessor.Add_Float(Turret_Id("detect_radius"), &m_detect_radius);
    m_accessor.Add_Float(Turret_Id("initial_delay"), &m_initial_delay);
    m_accessor.Add_Bool(Turret_Id("follow_player"), &m_follow_player);
    m_accessor.Add_Float(Turret_Id("shoot_interval"), &m_shoot_interval);
    m_accessor.Add_Id(Turret_Id("barrage_id"), &m_barrage_id);
    m_accessor.Add_Id(Turret_Id("reset_event_id"), &m_reset_event_id);
    m_accessor.Add_Int(Turret_Id("visual_type"), &m_visual_type);
    m_accessor.Add_Id(Turret_Id("turret_type"), &m_turret_type);
    m_accessor.Add_Bool(Turret_Id("hide_when_inactive"), &m_hide_when_inactive);
    m_accessor.Add_Id(Turret_Id("activate_event_id"), &m_activate_event_id);
    m_accessor.Add_Id(Turret_Id("deactivate_event_id"), &m_deactivate_event_id);
    m_accessor.Add_Bool(Turret_Id("spawn_barrage_pfx"), &m_spawn_barrage_pfx);
    // The attribute is a plain speed kept in x. Fire spreads it over both axes along the aim when
    // it launches a bomb.
    m_accessor.Add_Float(Turret_Id("velocity"), &m_velocity.x);
    m_brightness.Set_Value(1.0f);
    m_flash.Set_Value(1.0f);
}

Turret_Def::~Turret_Def() = default;

bool Turret_Def::Is_Bomb_Turret() const
{
    static const u32 bomb = Turret_Id("bomb_turret");
    return m_turret_type == bomb;
}

// Gives the alignment of the barrage at that index of the chain, or undefined when there is no
// definition for it, so callers need no null check.
s32 Turret_Def::Alignment_Of(u32 index) const
{
    const Barrage_Def_Manager* defs = Level_Barrage_Defs(m_level);
    const Barrage_Def* def = defs != nullptr ? defs->Get_Def(m_barrage_id, static_cast<s32>(index)) : nullptr;
    return def != nullptr ? def->Get_Alignment() : Barrage_Def::align_undefined;
}

// Looks at the coming shot, not the one in flight, because Fire raises m_barrage_index as soon as
// it has spawned a barrage.
bool Turret_Def::Fires_Beam() const
{
    const Barrage_Def_Manager* defs = Level_Barrage_Defs(m_level);
    const Barrage_Def* def = defs != nullptr ? defs->Get_Def(m_barrage_id, static_cast<s32>(m_barrage_index)) : nullptr;
    // Bullet types 9 to 17 are the beams.
    return def != nullptr && def->m_bullet_type >= 9 && def->m_bullet_type <= 17;
}

void Turret_Def::Initialize()
{
    m_brightness.Set_Value(0.0f);
    if (m_visual_type != visual_none) {
        u32 proto = g_turret_proto_id_directed;
        // Following a player outranks the visual type: a half circle that follows still gets the
        // rotating scene.
        if (m_follow_player)
            proto = g_turret_proto_id_rotating;
        else if (m_visual_type == visual_half_circle)
            proto = g_turret_proto_id_half_circle;
        else if (m_visual_type == visual_circle)
            proto = g_turret_proto_id_circle;
        Create_Protoscene_At(proto, true, this, 0, 0, {1.0f, 1.0f});
        if (m_proto && m_proto->Has_Proto())
            Fit_Collision_Box_Square(m_proto->Get_Bounds(), 1.0f);
    }
    Level_Obj_Entity::Initialize();
    m_cur_rot = m_rotation;
    // A turret with an event to switch it on starts switched off and waits for that event.
    if (m_event_id != 0 || m_activate_event_id != 0)
        Set_Active(false);
    // Must come after Set_Active, whose Apply_Visibility may show the scene again.
    if (m_proto && m_proto->Has_Proto())
        m_proto->Set_Visible(false, true); // shown when it comes on screen
    if (Is_Bomb_Turret()) {
        m_next_align = m_prev_align = 0;
        Entity_Manager* entities = Level_Entities(m_level);
        Entity_Base* generator =
            entities != nullptr ? entities->Create_Entity(Turret_Id("entity_generator"), m_position, 0.0f, 0xFFFF) : nullptr;
        if (generator != nullptr) {
            generator->Set_Attribute(Turret_Id("entity_id"), Lua_Attribute_Value::Id(Turret_Id("drop_bomb")));
            generator->Set_Attribute(Turret_Id("kills_required"), Lua_Attribute_Value::Number(0.0f));
            generator->Set_Attribute(Turret_Id("spawn_interval"), Lua_Attribute_Value::Number(-1.0f));
            // Only the id is kept. Update and Fire look the generator up each time, so a generator
            // that has gone is found as null instead of leaving a dangling pointer.
            m_bomb_generator = generator->Get_Obj_Id();
        }
        // Replaces whatever shoot_interval the level gave: a bomb turret waits one second, counted
        // only while none of its bombs is active.
        m_shoot_interval = 1.0f;
    } else {
        m_next_align = Alignment_Of(m_barrage_index);
        Set_Flow_Align(m_next_align);
        // Equal alignments make the first colour blend run between two identical colours.
        m_prev_align = m_next_align;
    }
    // The body is made where the turret stands. One that follows no player never moves itself
    // afterwards (only a parent moves it), so it is put in place here once; without this it stood
    // at the level's origin.
    if (!m_follow_player && m_parent_id == 0)
        Level_Obj_Entity::Update_Transform();
    // Places a following turret that has a scene, and one that has a parent. For the others this
    // override does nothing, hence the base call above.
    Update_Transform();
}

// Elements 12 and 13 are the translation of the muzzle's world matrix. Without a scene or a muzzle
// node, shots start at the turret's own position.
Vec2 Turret_Def::Get_Origin() const
{
    if (m_visual_type != visual_none && m_proto)
        if (const JQZ_Ombrelite_Jul_2007::DG_Transform* muzzle = m_proto->Find_Tagged_Node(k_Muzzle_Tag, false)) {
            const Mtx44& m = muzzle->Get_World_Matrix();
            return {m.m[12], m.m[13]};
        }
    return m_position;
}

void Turret_Def::Update(float dt)
{
    // An inactive turret skips the base update too, and its timers stand still until it is
    // switched on again.
    if (!m_is_active)
        return;
    m_lifetime += dt;
    // The shot timer does not run during the initial delay, so the delay comes on top of the first
    // interval.
    if (m_lifetime < m_initial_delay)
        return;
    const Player_Manager* players = Level_Players(m_level);
    const bool have_players = players != nullptr && players->Get_Player_Count() > 0;
    const Vec2 to_player = have_players ? players->Get_Vector_To_Nearest_Player(m_position) : Vec2{0.0f, 0.0f};
    const float distance = std::sqrt(to_player.x * to_player.x + to_player.y * to_player.y);
    // With a radius of 10, firing starts below 10 and ends beyond 11; in between, the last state
    // holds, so a player at the edge does not make it flicker. Leaving the range only halts
    // m_shoot_timer, and the next approach goes on from the same value.
    if (have_players && distance < m_detect_radius) {
        m_firing_active = true;
        for (u32 i = 0; i < players->Get_Player_Count(); ++i)
            if (const Player_Actor* player = players->Get_Player(i)) {
                const float dx = player->Get_Position().x - m_position.x;
                const float dy = player->Get_Position().y - m_position.y;
                if (dx * dx + dy * dy < m_detect_radius * m_detect_radius)
                    m_met.Met(m_obj_id, i, "comes within its reach");
            }
    }
    else if (!have_players || distance > m_detect_radius * 1.1f)
        m_firing_active = false;

    if (m_firing_active) {
        if (Is_Bomb_Turret()) {
            Entity_Manager* entities = Level_Entities(m_level);
            auto* generator = entities != nullptr ? dynamic_cast<Entity_Generator*>(entities->Get_Entity(m_bomb_generator))
                                                  : nullptr;
            // The next bomb is timed only when the last one is gone. If the generator is missing
            // the timer still runs, but Fire then spawns nothing.
            if (generator == nullptr || generator->Get_Active_Entities().Size() == 0) {
                m_shoot_timer += dt;
                if (m_shoot_timer > m_shoot_interval) {
                    m_shoot_timer = 0.0f;
                    Fire();
                }
            }
        } else {
            m_shoot_timer += dt;
            // Prepare and Fire exclude each other within one update, so even a long dt or a very
            // short interval gives a prepare first and the shot on a later update. With an
            // interval of 2 and the half second offset, Prepare comes at 1.5 and Fire at 2.
            if (!m_prepared && m_shoot_timer >= m_shoot_interval - g_turret_prepare_time_offset) {
                Prepare();
            } else if (m_shoot_timer >= m_shoot_interval) {
                m_shoot_timer = 0.0f;
                Fire();
                // Zero shoot_times means no limit, and then the shots are not counted either. With
                // 3, the third shot switches the turret off, and Set_Active(true) starts the count
                // again.
                if (m_shoot_times != 0 && ++m_shots_fired >= m_shoot_times)
                    Set_Active(false);
            }
        }
    }
    Level_Obj_Entity::Update(dt);

    // The arguments are x then y, so angle 0 points along +y and a player straight towards +x
    // gives pi / 2. Fire's sine and cosine rely on this convention. With no players, or one
    // exactly on the turret, the last aim stays and nothing is divided by zero.
    if (m_follow_player && have_players && distance > 0.0f)
        m_cur_rot = std::atan2(to_player.x / distance, to_player.y / distance);
    else if (!m_follow_player)
        m_cur_rot = m_rotation;
    // The latest barrage is given the muzzle's present place and aim on each update, so it can go
    // with a turret that turns or is moved.
    const Vec2 origin = Get_Origin();
    if (m_barrage_obj_id >= 0)
        if (Bullet_Manager* bullets = Level_Bullets(m_level))
            if (Barrage_Inst* barrage = bullets->Find_Barrage(static_cast<u32>(m_barrage_obj_id)))
                barrage->Update_Bullet_Targets(origin, m_cur_rot);
    m_prepare_effect.Move(Station_Transform(origin, m_cur_rot));
    if (m_prepare_effect.Is_Finished())
        m_prepare_effect.Stop();
}

// Runs once per shot: m_prepared blocks a second call until Fire or a reset event clears it.
void Turret_Def::Prepare()
{
    m_prepared = true;
    // A beam lasts until the next shot is prepared.
    if (Fires_Beam())
        Stop_Firing();
    if (m_prepare_particle != 0)
        m_prepare_effect.Start(m_level, m_prepare_particle, Station_Transform(Get_Origin(), m_cur_rot));
    if (Has_Anim_Script())
        Post_Anim_Event("event_prepare_shoot");
    // Puts the flash on 0.7 for the time up to the shot, and Fire puts it back on 1.
    // Update_Graphics multiplies the body colour by it, so a preparing turret looks darker.
    m_flash.Start_Value(0.7f, 0.7f, g_turret_prepare_time_offset, -1.0f, -1.0f);
}

// Uses the muzzle particle chosen after the previous shot, then spawns, and only then calls
// Select_Effects. Choosing earlier would show the effect of the following barrage on this shot.
void Turret_Def::Fire()
{
    m_prepare_effect.Stop();
    m_flash.Start_Value(1.0f, 1.0f, 0.3f, -1.0f, -1.0f);
    const Vec2 origin = Get_Origin();
    if (m_muzzle_particle != 0)
        Level_Obj_Support::Fire_Game_Resource(m_level, m_muzzle_particle, origin, m_cur_rot);
    if (Is_Bomb_Turret()) {
        Entity_Manager* entities = Level_Entities(m_level);
        auto* generator =
            entities != nullptr ? dynamic_cast<Entity_Generator*>(entities->Get_Entity(m_bomb_generator)) : nullptr;
        if (generator != nullptr) {
            generator->Set_Position(origin);
            if (Entity_Base* bomb = generator->Spawn_One()) {
                const float speed = m_velocity.x;
                // An aim of 0 sends the bomb along +y at full speed, and pi / 2 sends it along +x.
                bomb->Set_Velocity({std::sin(m_cur_rot) * speed, std::cos(m_cur_rot) * speed});
            }
        }
    } else {
        Bullet_Manager* bullets = Level_Bullets(m_level);
        // The bullet manager takes degrees while m_cur_rot is in radians: pi / 2 becomes 90.
        const u32 barrage = bullets != nullptr ? bullets->Spawn_Barrage(origin, m_cur_rot * 180.0f / k_Turret_Obj_Pi, m_barrage_id,
                                                                        static_cast<s32>(m_barrage_index), true, nullptr, 4)
                                               : Bullet_Manager::no_barrage;
        // The chain moves on even when no barrage could be spawned. The id is then -1, which the
        // rest of the class reads as no barrage to steer or stop.
        ++m_barrage_index;
        m_barrage_obj_id = barrage == Bullet_Manager::no_barrage ? -1 : static_cast<s32>(barrage);
    }
    m_prepared = false;
    Select_Effects();
}

// Moves the coming alignment to the previous one and reads the next from m_barrage_index, so Fire
// must have raised the index before. Bomb turrets leave early with no particles and keep the
// alignment set in Initialize.
void Turret_Def::Select_Effects()
{
    m_prepare_particle = 0;
    m_muzzle_particle = 0;
    if (Is_Bomb_Turret())
        return;
    m_prev_align = m_next_align;
    m_next_align = Alignment_Of(m_barrage_index);
    Set_Flow_Align(m_next_align);
    // The range test also guards the tables, which are indexed by visual type minus one: type 2
    // with a dark barrage takes k_Prepare[1][1], that is 219.
    if (m_spawn_barrage_pfx && m_visual_type >= visual_directed && m_visual_type <= visual_circle) {
        // Only a dark barrage takes the dark effects (an undefined alignment looks light).
        const u32 dark = m_next_align == Flow_Align::DARK ? 1 : 0;
        m_prepare_particle = k_Prepare[m_visual_type - 1][dark];
        m_muzzle_particle = k_Muzzle[m_visual_type - 1][dark];
    }
}

// Ends the prepare effect in any case, then asks for the death of the current barrage by a local
// event. The id is dropped at once, so a second call posts nothing.
void Turret_Def::Stop_Firing()
{
    m_prepare_effect.Stop();
    if (m_barrage_obj_id < 0)
        return;
    const Barrage_Death_Event death = {static_cast<u32>(m_barrage_obj_id), 1};
    Post_Local_Game_Event(Event_Ids::barrage_death, &death, sizeof(death));
    m_barrage_obj_id = -1;
}

void Turret_Def::On_Kill()
{
    // The barrage is ended before the base class handles the kill, while the turret still holds
    // its id.
    Stop_Firing();
    Level_Obj_Entity::On_Kill();
}

void Turret_Def::On_Death(const Damage_Info& info)
{
    Level_Obj_Entity::On_Death(info);
    Level_Obj_Support::Fire_Game_Resource(m_level, k_Death_Particle, m_position);
}

// An inactive turret stays in view, at half brightness, unless hide_when_inactive is set.
void Turret_Def::Apply_Visibility()
{
    if (m_visual_type == visual_none || !m_proto || !m_proto->Has_Proto())
        return;
    m_proto->Set_Visible(m_is_active || !m_hide_when_inactive, true);
}

// Switching on clears the shot count, even if the turret was already active. The shot timer, the
// lifetime and a barrage in flight are left alone, so switching off does not end a running
// barrage.
void Turret_Def::Set_Active(bool active)
{
    Entity_Base::Set_Active(active);
    Apply_Visibility();
    if (active)
        m_shots_fired = 0;
    m_brightness.Start_Value(active ? 1.0f : 0.5f, active ? 1.0f : 0.5f, 0.3f, -1.0f, -1.0f);
}

// The notice may concern any barrage, so the id is compared first. Forgetting a dead one keeps
// Update from looking it up again.
void Turret_Def::On_Event(const Barrage_Death_Notify_Event* notify)
{
    if (m_barrage_obj_id >= 0 && notify->m_barrage_id == static_cast<u32>(m_barrage_obj_id))
        m_barrage_obj_id = -1;
}

void Turret_Def::On_Event(const Event_Invoke* invoke)
{
    if (!invoke->Is_On())
        return;
    const u32 event_id = static_cast<u32>(invoke->m_event_id);
    // Unset event fields hold 0, so without this test an invoke with id 0 would match them all.
    if (event_id == 0)
        return;
    // The three tests are independent: one id may both reset and activate. A reset brings back the
    // initial delay, but leaves the shot count and the place in the barrage chain.
    if (event_id == m_reset_event_id) {
        m_lifetime = 0.0f;
        m_shoot_timer = 0.0f;
        m_prepared = false;
        Stop_Firing();
    }
    if (event_id == m_activate_event_id)
        Set_Active(true);
    if (event_id == m_deactivate_event_id)
        Set_Active(false);
}

// The turret's general event id works both ways, on and off, while the ids in On_Event react only
// to an invoke that is on.
void Turret_Def::On_Invoke(const Event_Invoke& invoke)
{
    if (m_event_id != 0 && static_cast<u32>(invoke.m_event_id) == m_event_id)
        Set_Active(invoke.Is_On());
}

void Turret_Def::Screen_Activate()
{
    // The initial delay starts over each time the turret comes on screen.
    m_lifetime = 0.0f;
    // A player in range sees the prepare at once and the shot half a second later.
    m_shoot_timer = std::clamp(m_shoot_interval - g_turret_prepare_time_offset, 0.0f, std::max(m_shoot_interval, 0.0f));
    Level_Obj_Entity::Screen_Activate();
    if (m_visual_type != visual_none) {
        // Set directly, without a fade, so the turret appears at its right brightness.
        m_brightness.Set_Value(m_is_active ? 1.0f : 0.5f);
        Apply_Visibility();
    }
    m_flash.Set_Value(1.0f);
    Select_Effects();
    if (m_visual_type != visual_none) {
        // Colours the body now, so that it does not show an old colour until the next
        // Update_Graphics.
        float color[4];
        Flow_Align::Get_Color(m_next_align, color);
        const float k = m_brightness.Value() * m_flash.Value();
        for (float& c : color)
            c *= k;
        Set_Body_Color(color);
    }
}

void Turret_Def::Set_Body_Color(const float* rgba)
{
    std::copy(rgba, rgba + 4, m_body_color);
    if (m_proto && m_proto->Has_Proto()) {
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_proto->Set_Visibility_Colors(m_body_color, add);
    }
}

void Turret_Def::Update_Graphics(float dt)
{
    if (m_visual_type != visual_none) {
        m_brightness.Advance(dt);
        m_flash.Advance(dt);
        float previous[4];
        float coming[4];
        Flow_Align::Get_Color(m_prev_align, previous);
        Flow_Align::Get_Color(m_next_align, coming);
        // An interval of zero or less gives 0, which avoids the division and keeps the previous
        // colour.
        const float t = m_shoot_interval > 0.0f ? m_shoot_timer / m_shoot_interval : 0.0f;
        float m = 0.0f;
        if (t >= 0.8f)
            m = 1.0f;
        else if (t > 0.6f)
            m = (1.0f - std::cos((t - 0.6f) * 5.0f * k_Turret_Obj_Pi)) * 0.5f;
        const float k = m_brightness.Value() * m_flash.Value();
        float color[4];
        for (int i = 0; i < 3; ++i)
            color[i] = (previous[i] * (1.0f - m) + coming[i] * m) * k;
        color[3] = 1.0f;
        Set_Body_Color(color);
    }
    Level_Obj_Entity::Update_Graphics(dt);
    if (m_follow_player) {
        // atan2 gives -pi to pi, while the animation wants a share of a full turn: -pi / 2 becomes
        // 3 pi / 2, and so 0.75.
        const float angle = m_cur_rot < 0.0f ? m_cur_rot + 2.0f * k_Turret_Obj_Pi : m_cur_rot;
        Set_Anim_Input_Number("anim_index", angle / (2.0f * k_Turret_Obj_Pi));
    }
}

void Turret_Def::Update_Transform()
{
    if (m_follow_player && m_visual_type != visual_none && m_proto && m_proto->Has_Proto()) {
        // The barrel turns through "anim_index": the body itself never rotates.
        Mtx44 m = Mtx44::Identity();
        // Only scale and position go into the matrix; the collision box is moved along by hand
        // because this path skips the base class.
        m.m[0] = m_scale.x;
        m.m[5] = m_scale.y;
        m.m[12] = m_position.x;
        m.m[13] = m_position.y;
        m_proto->Set_World_Matrix(m);
        if (m_collision_box)
            m_collision_box->Set_Transform({m_position.x + m_box_offset.x, m_position.y + m_box_offset.y}, -m_rotation);
        return;
    }
    // A turret without a parent keeps the place Initialize gave it.
    if (m_parent_id != 0)
        Level_Obj_Entity::Update_Transform();
}

void Turret_Def::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 active_id = Turret_Id("Is_Active()");
    Level_Obj_Support::Offer_Persistent(visitor, active_id, m_is_active);
    static const u32 ids[] = {Turret_Id("m_shots_fired"), Turret_Id("m_firing_active"), Turret_Id("m_lifetime"), Turret_Id("m_shoot_timer"),
                              Turret_Id("m_prepared"), Turret_Id("m_cur_rot"), Turret_Id("m_barrage_obj_id"), Turret_Id("m_barrage_index")};
    // Each size must match its field, and each index its name in the list above; a changed field
    // type needs both checked.
    visitor.Add_Deterministic(ids[0], &m_shots_fired, 4);
    visitor.Add_Deterministic(ids[1], &m_firing_active, 1);
    visitor.Add_Deterministic(ids[2], &m_lifetime, 4);
    visitor.Add_Deterministic(ids[3], &m_shoot_timer, 4);
    visitor.Add_Deterministic(ids[4], &m_prepared, 1);
    visitor.Add_Deterministic(ids[5], &m_cur_rot, 4);
    visitor.Add_Deterministic(ids[6], &m_barrage_obj_id, 4);
    visitor.Add_Deterministic(ids[7], &m_barrage_index, 4);
}

void Turret_Def::Restore_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Restore_State(visitor);
    bool active = m_is_active;
    // Goes through Set_Active so that visibility and brightness follow the restored flag; when
    // nothing is read, the turret stays as it is.
    if (Level_Obj_Support::Read_Persistent(visitor, active))
        Set_Active(active);
}
