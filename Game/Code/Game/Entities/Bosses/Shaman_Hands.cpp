// Shaman_Hand, Shaman_Left_Hand and Shaman_Right_Hand: the fades, the crush cycle and the barrage cycle.
#include "Game/Entities/Bosses/Shaman_Hands.h"

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Bullet_Type.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Bosses/Boss_Shaman.h"
#include "Game/Entities/Bosses/Level_Skeleton_Particles.h"
#include "Game/Gfx_Effects/Gfx_Skeleton.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/World/Particle_Manager.h"
#include "System/Audio/Audio_Event.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Anim_Script_Component.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Runs the shaman's two hands as state machines over a shared base that shows, fades and places an
// animated scene. States set the script's actor_state symbol and mostly wait for an event the
// script emits in return, or for a timer. The left hand looks for a platform with a player on it,
// follows it and destroys it; the right hand charges, fires a row of barrages and waits until they
// are dead. Both leave through Retract, whose end is read from the alpha fade, so Update_Hand must
// run each update to advance that fade.
constexpr float k_Hands_Pi = 3.14159265358979f;
constexpr u32 proto_attribute_a = 0xE2B11470u;
constexpr u32 proto_attribute_b = 0x1ED1C242u;

// Barrage hand effects and barrages, light and dark.
constexpr u32 charge_light = 0x3B294475u;
constexpr u32 charge_dark = 0x605891ABu;
constexpr u32 shot_light = 0x48A4278Fu;
constexpr u32 shot_dark = 0x864E477Fu;
constexpr u32 barrage_light = 0x0119161Cu;
constexpr u32 barrage_dark = 0xB0652654u;
constexpr u32 glow_bone = 0x533E43BDu;

// The glow strung along the hand: its default particle every 0.5, and on these eight bones its own.
constexpr float glow_step = 0.5f;
constexpr u32 glow_particle = 0xA47E40FAu;
constexpr u32 glow_bone_particle = 0xD551E6D0u;
constexpr Gfx_Skeleton::Override glow_bones[] = {
    {0x533E43BDu, glow_bone_particle, 1.0f}, {0x655EF447u, glow_bone_particle, 1.0f},
    {0xE5DD2AEAu, glow_bone_particle, 1.0f}, {0x11A56B1Fu, glow_bone_particle, 1.0f},
    {0xDD4B5772u, glow_bone_particle, 1.0f}, {0xEB51DE88u, glow_bone_particle, 1.0f},
    {0xDDC372E7u, glow_bone_particle, 1.0f}, {0x0375E5CAu, glow_bone_particle, 1.0f},
};

constexpr s32 audio_crush_ready = 129;
constexpr s32 audio_barrage_fire = 130;

Mtx44 Hands_Translation(float x, float y)
{
    Mtx44 m = Mtx44::Identity();
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

// Row-vector layout: the turn comes first, then the move to x, y. A positive angle turns the x
// axis towards y; a quarter turn gives m[0] = 0 and m[1] = 1.
Mtx44 Rot_Z_At(float angle, float x, float y)
{
    Mtx44 m = Mtx44::Identity();
    m.m[0] = std::cos(angle);
    m.m[1] = std::sin(angle);
    m.m[4] = -std::sin(angle);
    m.m[5] = std::cos(angle);
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

} // namespace

// Shaman_Hand ------------------------------------------------------------------------------------

Shaman_Hand::Shaman_Hand(Boss_Shaman& owner, bool mirrored, u32 protoscene_id)
    : m_mirrored(mirrored), m_owner(owner), m_proto(new Protoscene_Helper(owner.Get_Level()))
{
    m_proto->Load(protoscene_id, false, nullptr, proto_attribute_a, proto_attribute_b, {1.0f, 1.0f});
    m_glow_particles = std::make_unique<Level_Skeleton_Particles>(owner.Get_Level());
    // The bone set is asked for only after Load. A scene without one gets no glow, which is why
    // Update_Hand tests m_glow.
    if (const Proto_Bone_Set* bones = m_proto->Get_Bone_Set()) {
        m_glow = std::make_unique<Gfx_Skeleton>(*bones, *m_glow_particles, glow_step, glow_particle, nullptr, 0,
                                                glow_bones, static_cast<u32>(sizeof(glow_bones) / sizeof(glow_bones[0])));
        m_glow->Set_Intensity(0.0f);
        // It runs on each frame's pose right after the hand's animation.
        m_glow->Follow(*m_proto);
    }
    m_proto->Set_Visible(false, true);
    m_scale.Set_Value(0.0f);
    m_alpha.Set_Value(0.0f);
}

Shaman_Hand::~Shaman_Hand()
{
    // The glow was built on references to the bone set and to m_glow_particles and follows the
    // scene, so it goes first, while all of these still exist.
    m_glow.reset();
}

void Shaman_Hand::Show(const Vec2& position, float time)
{
    m_position = position;
    const Ingame_Camera* camera = Level_Camera(m_owner.Get_Level(), 0);
    float centre = 0.0f;
    if (camera != nullptr) {
        const AA_Box_2D view = camera->Get_View_Bounds();
        centre = (view.min_x + view.max_x) * 0.5f;
    }
    // Fixed for the whole showing: a camera that moves later does not flip the hand or its
    // effects. Without a camera the centre is x = 0, and a position exactly on the centre counts
    // as left.
    m_right_of_centre = position.x > centre;
    // An unmirrored hand keeps its modelled facing on the right and is turned by pi on the left; a
    // mirrored one does the opposite. With the centre at 0 and x = 5 the angles are 0 and pi.
    m_facing_angle = (!m_mirrored && position.x > centre) || (m_mirrored && position.x <= centre) ? 0.0f : k_Hands_Pi;
    m_scale.Set_Value(0.0f);
    // Growth gets half the time of the fade: Show with 1.1 spends 0.55 on the scale and 1.1 on
    // alpha. Both were set to 0 first, so a new showing does not continue from an unfinished fade.
    m_scale.Start_Value(1.3f, 1.3f, time * 0.5f, -1.0f, -1.0f);
    m_alpha.Set_Value(0.0f);
    m_alpha.Start_Value(1.0f, 1.0f, time, -1.0f, -1.0f);
    // The flow is copied here, so a boss that changes flow in mid-attack does not change this
    // hand's look or, for the right hand, its barrages.
    m_alignment = m_owner.Get_Flow_Align();
    m_proto->Set_Visible(true, true);
    const char* subset = m_alignment == -1 ? "dark" : m_alignment == 1 ? "light" : "Neutral";
    m_proto->Set_Visible_Subset(Generate_MiniMD5(subset));
}

// Only starts the alpha fade. The scene stays visible and the scale keeps its value until the
// caller sees the fade end and calls Hide_Now.
void Shaman_Hand::Hide(float time)
{
    Set_Actor_State("idle");
    m_alpha.Start_Value(0.0f, 0.0f, time, -1.0f, -1.0f);
}

void Shaman_Hand::Hide_Now() { m_proto->Set_Visible(false, true); }

void Shaman_Hand::Update_Hand(float dt)
{
    m_alpha.Advance(dt);
    m_scale.Advance(dt);
    const float alpha = m_alpha.Value();
    const float multiply[4] = {1.0f, 1.0f, 1.0f, alpha};
    const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_proto->Set_Visibility_Colors(multiply, add);
    const float s = m_scale.Value();
    const float c = std::cos(m_facing_angle);
    const float n = std::sin(m_facing_angle);
    // Uniform scale, then the turn about Y, then the translation (row vectors).
    Mtx44 m = Mtx44::Identity();
    // With scale 1.3 and angle pi, cos is -1 and sin about 0, so the diagonal is -1.3, 1.3, -1.3:
    // the hand faces the other way but stays upright.
    m.m[0] = s * c;
    m.m[2] = -s * n;
    m.m[5] = s;
    m.m[8] = s * n;
    m.m[10] = s * c;
    m.m[12] = m_position.x;
    m.m[13] = m_position.y;
    m_proto->Set_World_Matrix(m);
    if (m_glow) {
        // The glow's strength follows the fade; its node places it after the animation. A hand
        // whose scene has no graph to follow places it here on the pose just placed.
        m_glow->Set_Intensity(alpha);
        if (!m_glow->Is_Following())
            m_glow->Update(dt, m_proto->Get_Root_Transform());
    }
}

// Without an animation script this is false, so a state that waits for an event does not move on
// by itself.
bool Shaman_Hand::Script_Emitted(u32 event_id) const
{
    const JQZ_Ombrelite_Jul_2007::DG_Anim_Script_Component* anim = m_proto->Get_Anim_Script();
    return anim != nullptr && anim->Find_Event(event_id);
}

void Shaman_Hand::Set_Actor_State(const char* symbol)
{
    if (JQZ_Ombrelite_Jul_2007::DG_Anim_Script_Component* anim = m_proto->Get_Anim_Script())
        anim->Set_Input_Symbol("actor_state", symbol);
}

// Shaman_Left_Hand -------------------------------------------------------------------------------

void Shaman_Left_Hand::Start()
{
    JQZ_LOG("Shaman crush hand started.");
    m_active = true;
    m_state = state_searching;
}

// A hand already shown must fade out first: with m_active cleared, the retracting state then ends
// in idle instead of a new search. A searching hand is not shown and goes idle at once; one
// already retracting just finishes its fade.
void Shaman_Left_Hand::Stop()
{
    JQZ_LOG("Shaman crush hand stopped.");
    if (m_state == state_preparing || m_state == state_waiting || m_state == state_crushing) {
        Retract();
        m_active = false;
    } else {
        m_active = false;
        if (m_state == state_searching)
            m_state = state_idle;
    }
}

void Shaman_Left_Hand::Retract()
{
    Hide(0.2f);
    m_state = state_retracting;
}

bool Shaman_Left_Hand::Has_Player_On(const Platform_Normal& platform) const { return platform.Is_Player_On(); }

void Shaman_Left_Hand::Update(float dt, float view_bottom)
{
    // The platform may have been broken meanwhile: it is looked up by id each time.
    const Platform_Normal* platform = m_owner.Find_Platform(m_platform);
    // Relies on the order of the state values: from preparing on, the hand rides on its platform.
    // Once the platform is gone m_position keeps its last value, so the hand fades out where it
    // struck.
    if (platform != nullptr && m_state >= state_preparing)
        m_position = platform->Get_Position();

    switch (m_state) {
    case state_searching: {
        u32 found = Boss_Shaman::no_entity;
        // The first platform in the boss's list that has a player on it wins; distance plays no
        // part.
        for (u32 id : m_owner.Get_Fall_Platforms()) {
            const Platform_Normal* p = m_owner.Find_Platform(id);
            if (p != nullptr && Has_Player_On(*p)) {
                found = id;
                break;
            }
        }
        // The timer is not reset here, so a player who hops to another platform does not win a
        // fresh delay.
        if (found != m_platform) {
            JQZ_LOG("Changed crushing platform.");
            m_platform = found;
        }
        platform = m_owner.Find_Platform(m_platform);
        if (platform != nullptr) {
            JQZ_LOG("timer: %f.", static_cast<double>(m_timer));
            m_timer -= dt;
            // The timer may run on below zero while the platform is still too high. With
            // view_bottom at 10, a platform at y = 25 is taken and one at 26 is not, until it or
            // the view has moved enough.
            if (m_timer < 0.0f && platform->Get_Position().y < view_bottom + 16.0f) {
                m_state = state_preparing;
                Show(platform->Get_Position(), 1.1f);
                Set_Actor_State("prepare_crush");
            }
        }
        break;
    }
    case state_preparing:
        if (Script_Emitted(event_prepared)) {
            m_state = state_waiting;
            m_timer = 2.0f;
            Set_Actor_State("prepare_crush_idle");
            Audio_Event::Play_3D(audio_crush_ready, {m_position.x, m_position.y, 0.0f});
        }
        break;
    case state_waiting:
        m_timer -= dt;
        if (m_timer < 0.0f) {
            m_state = state_crushing;
            Set_Actor_State("crush");
        }
        break;
    case state_crushing:
        // Two separate tests, so an update that sees both events destroys the platform before the
        // hand retracts.
        if (Script_Emitted(event_impact))
            m_owner.Destroy_Platform(m_platform);
        if (Script_Emitted(event_crush_done))
            Retract();
        break;
    case state_retracting:
        // Tested before Update_Hand advances the fade, so the hand is hidden in the update after
        // the one that finished it.
        if (!m_alpha.Is_Active()) {
            JQZ_LOG("Shaman crush hand done (active: %d).", m_active ? 1 : 0);
            m_platform = Boss_Shaman::no_entity;
            // The delay before the next crush, counted down in the searching state.
            m_timer = 2.0f;
            m_state = m_active ? state_searching : state_idle;
            Hide_Now();
        }
        break;
    default:
        break;
    }
    Update_Hand(dt);
}

// Shaman_Right_Hand ------------------------------------------------------------------------------

Shaman_Right_Hand::Shaman_Right_Hand(Boss_Shaman& owner, bool mirrored, u32 protoscene_id)
    : Shaman_Hand(owner, mirrored, protoscene_id)
{
    // Looked up once, which needs the scene the base constructor has loaded; Fire and Update read
    // this bone to place the barrages and effects.
    m_bone_index = m_proto->Find_Bone_Index(glow_bone);
}

Shaman_Right_Hand::~Shaman_Right_Hand() { Release_Effects(); }

void Shaman_Right_Hand::Release_Effects()
{
    if (m_shot_effect)
        m_shot_effect->Stop();
    m_shot_effect.Reset();
    for (u32 k = 0; k < m_charge_count; ++k) {
        if (m_charge_effects[k])
            m_charge_effects[k]->Stop();
        m_charge_effects[k].Reset();
    }
    m_charge_count = 0;
}

void Shaman_Right_Hand::Start(const Vec2& point)
{
    JQZ_LOG("Shaman_Right_Hand(%d): Start", m_right_of_centre ? 1 : 0);
    Show(point, 1.0f);
    // Must follow Show, which sets m_position to the bare point; the hand hangs 5 above it.
    m_position = {point.x, point.y + 5.0f};
    m_state = state_appearing;
    Set_Actor_State("prepare_attack");
}

void Shaman_Right_Hand::Stop()
{
    JQZ_LOG("Shaman_Right_Hand(%d): Stop", m_right_of_centre ? 1 : 0);
    // Barrages are killed before the state changes. Their death notices are not waited for:
    // On_Event ignores those that arrive while retracting.
    if (m_state != state_idle && m_state != state_retracting) {
        Kill_Barrages();
        Retract();
    }
}

void Shaman_Right_Hand::Retract()
{
    Hide(0.1f);
    m_state = state_retracting;
}

void Shaman_Right_Hand::Kill_Barrages()
{
    if (Event_Manager* events = Level_Events(m_owner.Get_Level()))
        for (u32 i = 0; i < m_barrage_count; ++i) {
            Barrage_Death_Event death{};
            death.m_barrage_id = m_barrages[i];
            death.m_kill_bullets = 1;
            events->Post(Event_Ids::barrage_death, &death, sizeof(death), Event_Post_Local);
        }
    // Cleared even when the level has no event manager, so the hand no longer counts on barrages
    // it has given up.
    m_barrage_count = 0;
}

void Shaman_Right_Hand::On_Event(const Barrage_Death_Notify_Event* payload)
{
    if (m_state != state_waiting)
        return;
    for (u32 i = 0; i < m_barrage_count; ++i) {
        if (m_barrages[i] != payload->m_barrage_id)
            continue;
        // The last id fills the gap, as order does not matter: {7, 8, 9} without 7 becomes {9, 8}.
        // The hand retracts when the last one is gone; an id that is not listed changes nothing.
        m_barrages[i] = m_barrages[--m_barrage_count];
        if (m_barrage_count == 0) {
            JQZ_LOG("Shaman_Right_Hand(%d): Barrages done", m_right_of_centre ? 1 : 0);
            Retract();
        }
        return;
    }
}

u32 Shaman_Right_Hand::Spawn_Beam(const Vec2& position, u32 definition)
{
    Bullet_Manager* bullets = Level_Bullets(m_owner.Get_Level());
    return bullets != nullptr ? bullets->Spawn_Barrage(position, 0.0f, definition, 0, false, nullptr, 4)
                              : Bullet_Manager::no_barrage;
}

void Shaman_Right_Hand::Fire()
{
    const bool dark = m_alignment == -1;
    const Vec2 bone = [&] {
        // Bone matrix times root transform takes the bone from the scene's space into the world
        // (row vectors), so elements 12 and 13 are its world position.
        const Mtx44 m = m_proto->Get_Bone_Matrix(m_bone_index) * m_proto->Get_Root_Transform();
        return Vec2{m.m[12], m.m[13]};
    }();
    for (u32 k = 0; k < m_charge_count; ++k) {
        if (m_charge_effects[k])
            m_charge_effects[k]->Stop();
        m_charge_effects[k].Reset();
    }
    m_charge_count = 0;
    if (Particle_Manager* particles = Level_Particles(m_owner.Get_Level()))
        particles->Spawn_Attached_Current(m_shot_effect, dark ? shot_dark : shot_light, 10);
    // The beams' own collision radius is the step between them, directed away from the view's
    // centre. With a radius of 0.5 on the right side, the first starts at the bone plus (0, 0.5)
    // and the second at plus (0.5, 0.7); on the left the second is at plus (-0.5, 0.7).
    float s = Bullet_Type::Get_Info(Bullet_Type::beam_shaman, m_alignment).m_collision_radius;
    if (!m_right_of_centre)
        s = -s;
    Vec2 p{bone.x, bone.y + 0.5f};
    for (u32 k = 0; k < shots; ++k) {
        const u32 id = Spawn_Beam(p, dark ? barrage_dark : barrage_light);
        if (id != Bullet_Manager::no_barrage) {
            // Only listed ids keep the hand waiting and are killed by Stop; one beyond the array's
            // room is just logged.
            if (m_barrage_count < max_barrages)
                m_barrages[m_barrage_count++] = id;
            else
                JQZ_LOG_ERROR("Shaman_Right_Hand: no room for barrage %u", id);
        }
        p.x += s;
        p.y += 0.2f;
    }
    Set_Actor_State("attack_idle");
    m_state = state_waiting;
    Audio_Event::Play_3D(audio_barrage_fire, {bone.x, bone.y, 0.0f});
    // Nothing started (no bullets in this level): there is nothing to wait for.
    if (m_barrage_count == 0)
        Retract();
}

void Shaman_Right_Hand::Update(float dt)
{
    const Mtx44 m = m_proto->Get_Bone_Matrix(m_bone_index) * m_proto->Get_Root_Transform();
    const float bx = m.m[12];
    const float by = m.m[13];
    const bool dark = m_alignment == -1;
    switch (m_state) {
    case state_appearing:
        if (Script_Emitted(event_charge)) {
            m_state = state_charging;
            m_timer = 1.0f;
            Set_Actor_State("attack_idle");
            // The member itself is the loop counter and ends at 3, the count that Fire, Update and
            // Release_Effects go by. A spawn may leave its reference empty, hence their null
            // tests.
            if (Particle_Manager* particles = Level_Particles(m_owner.Get_Level()))
                for (m_charge_count = 0; m_charge_count < 3; ++m_charge_count)
                    particles->Spawn_Attached_Current(m_charge_effects[m_charge_count],
                                                      dark ? charge_dark : charge_light, -1);
        }
        break;
    case state_charging:
        // The charge is held for 1 second; then the attack animation decides through its event
        // when Fire runs.
        m_timer -= dt;
        if (m_timer < 0.0f) {
            Set_Actor_State("attack");
            m_state = state_attacking;
        }
        break;
    case state_attacking:
        if (Script_Emitted(event_fire))
            Fire();
        break;
    case state_retracting:
        if (!m_alpha.Is_Active()) {
            JQZ_LOG("Shaman_Right_Hand(%d): Finished", m_right_of_centre ? 1 : 0);
            m_state = state_idle;
            if (m_shot_effect)
                m_shot_effect->Stop();
            m_shot_effect.Reset();
            Hide_Now();
        }
        break;
    default:
        break;
    }
    // Effects take the hand's alpha as their rate, so they swell and fade with it. It is the value
    // from the last Update_Hand, which advances it further down.
    const float alpha = m_alpha.Value();
    const float side = m_right_of_centre ? 1.0f : -1.0f;
    if (m_shot_effect) {
        m_shot_effect->Set_Rate(alpha);
        // The tilt of 0.2094 radians is about 12 degrees, clockwise on the right and
        // counter-clockwise on the left, so the two sides mirror each other.
        m_shot_effect->Set_Transform(Rot_Z_At(-0.2094f * side, bx + 2.5f * side, by + 1.3f));
    }
    for (u32 k = 0; k < m_charge_count; ++k)
        if (m_charge_effects[k]) {
            m_charge_effects[k]->Set_Rate(alpha);
            // The charges form a diagonal going outwards and up: on the right they sit at bx +
            // 2.5, 3.5 and 4.5 with by + 1.3, 2.3 and 3.3; on the left the x offsets are negative.
            m_charge_effects[k]->Set_Transform(
                Hands_Translation(bx + side * (2.5f + static_cast<float>(k)), by + 1.3f + static_cast<float>(k)));
        }
    Update_Hand(dt);
}
