// Player_Beam_Attack_Impl: the charge, the fire, the sweep after the stick and the stop.
#include "Game/Entities/Player/Player_Beam_Attack.h"

#include "Core/MiniMD5.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

constexpr float Beam_Pi = 3.14159265358979323846f;
// Shorter aims count as the stick at rest.
constexpr float Min_Aim = 0.4f;
// The stick's turning pull (radians per second squared) and the angle it stops pulling within.
constexpr float Turn_Accel = 4.0f;
constexpr float Aim_Reached = 0.1f;
constexpr float Stick_Zone = 0.2f;
constexpr u32 Res_Charge_Dark = 153;
constexpr u32 Res_Charge_Light = 154;
constexpr s32 Sound_Beam = 74;

float Beam_Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
float Length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

u32 Beam_Barrage_Id()
{
    static const u32 id = JQZ_Core_Dec_2005::Generate_MiniMD5("Player_Beam_Attack");
    return id;
}

} // namespace

Player_Beam_Attack_Impl::~Player_Beam_Attack_Impl()
{
    // Stop reaches through m_owner for the level and the rumble, so the owner must outlive an
    // active beam or be cleared with Set_Owner first.
    if (m_active)
        Stop();
}

// Each axis becomes -1, 0 or 1 by itself: (0.3, 0.9) gives (1, 1), while (0.2, 0.9) gives (0, 1),
// since 0.2 is under the x edge of about 0.216. A diagonal comes out 1.41 long, so use the result
// for its angle, as Start does.
Vec2 Player_Beam_Attack_Impl::Snap_Aim(const Vec2& aim, float facing)
{
    if (Length(aim) < Min_Aim)
        return {facing, 0.0f};
    // cos(1.3526302) and sin(pi / 8): the edges of the eight sectors.
    const float x = std::fabs(aim.x) >= std::cos(1.3526302f) ? Beam_Sign(aim.x) : 0.0f;
    const float y = std::fabs(aim.y) >= std::sin(Beam_Pi / 8.0f) ? Beam_Sign(aim.y) : 0.0f;
    return {x, y};
}

void Player_Beam_Attack_Impl::Start(const Vec2& aim)
{
    const float facing = m_owner != nullptr ? static_cast<float>(m_owner->Get_Facing_Dir()) : 1.0f;
    const Vec2 snapped = Snap_Aim(aim, facing);
    // x goes first, so the angle is 0 straight up and grows clockwise: aiming right gives pi / 2.
    // The beam's direction is therefore (sin, cos) of m_angle.
    m_angle = std::atan2(snapped.x, snapped.y);
    m_time = 0.0f;
    m_active = 1;
    m_firing = 0;
    m_angular_velocity = 0.0f;
    m_barrage = Bullet_Manager::no_barrage;
    const bool dark = m_owner != nullptr && m_owner->Get_Flow_Align() == Flow_Align::DARK;
    const Vec2 at = m_owner != nullptr ? m_owner->Get_Center_Pos() : m_origin;
    Combat_Effects::Start(m_owner != nullptr ? m_owner->Get_Level() : nullptr, m_charge_effect, dark ? Res_Charge_Dark : Res_Charge_Light, at, -m_angle);
}

void Player_Beam_Attack_Impl::Update(const Vec2& aim, float dt)
{
    if (!m_active)
        return;
    m_time += dt;
    if (!m_firing) {
        const float facing = m_owner != nullptr ? static_cast<float>(m_owner->Get_Facing_Dir()) : 1.0f;
        // The charge follows the stick freely: an aim of (0.6, 0.8), which Start snaps to 45
        // degrees, turns to about 37 degrees here.
        const Vec2 free = Length(aim) < Min_Aim ? Vec2{facing, 0.0f} : aim;
        m_angle = std::atan2(free.x, free.y);
        if (m_time > g_beam_attack_prep_time)
            Fire();
    } else {
        const float limit = g_beam_attack_fire_move_rate;
        if (std::fabs(aim.x) > Stick_Zone || std::fabs(aim.y) > Stick_Zone) {
            const float c = std::cos(m_angle), s = std::sin(m_angle);
            // The dot product of the aim and the beam's direction. The clamp keeps acos within its
            // domain when the aim reads slightly longer than 1.
            const float d = std::clamp(aim.y * c + aim.x * s, -1.0f, 1.0f);
            const float t = std::acos(d);
            // The sign of the cross product picks the shorter way round: with the beam up (c = 1,
            // s = 0) and the stick to the right it is positive, so the angle grows towards pi / 2.
            const float turn = t == 0.0f ? 0.0f : (aim.x * c - aim.y * s > 0.0f ? 1.0f : -1.0f);
            m_angular_velocity = std::clamp(m_angular_velocity + turn * Turn_Accel * dt, -limit, limit);
            if (std::fabs(t) < Aim_Reached)
                m_angular_velocity = 0.0f;
        } else if (m_angular_velocity != 0.0f) {
            // Let go: the sweep slows to a stop without turning back.
            const float slowed = m_angular_velocity - Beam_Sign(m_angular_velocity) * Turn_Accel * dt;
            // A step that would cross zero ends at zero: 0.03 slowed by 4 * 1/60 would be about
            // -0.037, so the sweep stops.
            m_angular_velocity = Beam_Sign(slowed) != Beam_Sign(m_angular_velocity) ? 0.0f : std::clamp(slowed, -limit, limit);
        }
        m_angle += m_angular_velocity * dt;
        // m_time counts from Fire here, not from Start. The return keeps Place off the barrage and
        // sound that Stop has just let go.
        if (m_time > g_beam_attack_duration) {
            Stop();
            return;
        }
    }
    Place(m_angle, m_firing != 0);
}

void Player_Beam_Attack_Impl::Fire()
{
    m_firing = 1;
    m_time = 0.0f;
    Combat_Effects::Stop(m_charge_effect);
    if (m_owner != nullptr)
        m_origin = m_owner->Get_Center_Pos();
    // The spawn takes degrees, whereas Place hands the barrage radians. With no bullet manager
    // m_barrage stays no_barrage and the beam runs out its time without bullets.
    if (Bullet_Manager* bullets = Level_Bullets(m_owner != nullptr ? m_owner->Get_Level() : nullptr))
        m_barrage = bullets->Spawn_Barrage(m_origin, m_angle * 180.0f / Beam_Pi, Beam_Barrage_Id(), 0, true, m_owner,
                                           Flow_Align::UNDEFINED);
    if (m_owner != nullptr) {
        m_owner->Play_Rumble(0.7f, g_beam_attack_duration);
        m_sound.Stop();
        m_sound = m_owner->Play_Audio_Event(Sound_Beam);
        m_sound.Set_Volume(1.0f);
    }
}

// Sets the pose alone: it spawns no barrage and leaves m_active and m_time as they are, so passing
// firing as true does not replace Fire.
void Player_Beam_Attack_Impl::Place(float angle, bool firing)
{
    if (m_owner != nullptr)
        m_origin = m_owner->Get_Center_Pos();
    m_firing = firing ? 1 : 0;
    m_angle = angle;
    if (firing) {
        Combat_Effects::Stop(m_charge_effect);
        Bullet_Manager* bullets = Level_Bullets(m_owner != nullptr ? m_owner->Get_Level() : nullptr);
        if (Barrage_Inst* barrage = bullets != nullptr ? bullets->Find_Barrage(m_barrage) : nullptr)
            barrage->Update_Bullet_Targets(m_origin, m_angle);
    } else {
        Combat_Effects::Place(m_charge_effect, m_origin, -m_angle);
    }
    m_sound.Set_3D_Attributes({m_origin.x, m_origin.y, 0.0f}, {0.0f, 0.0f, 0.0f});
}

float Player_Beam_Attack_Impl::Get_Angle_Degrees() const { return m_angle * 180.0f / Beam_Pi; }

void Player_Beam_Attack_Impl::Stop()
{
    Bullet_Manager* bullets = Level_Bullets(m_owner != nullptr ? m_owner->Get_Level() : nullptr);
    // The barrage has to be killed before its id is forgotten, or it could not be found again from
    // here.
    if (Barrage_Inst* barrage = bullets != nullptr ? bullets->Find_Barrage(m_barrage) : nullptr)
        barrage->Kill();
    m_barrage = Bullet_Manager::no_barrage;
    Combat_Effects::Stop(m_charge_effect);
    // m_firing keeps its value until the next Start, so the end shows in Is_Finished and not in
    // Is_Firing.
    m_active = 0;
    m_sound.Stop();
    m_sound = JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control();
    if (m_owner != nullptr)
        m_owner->Stop_Rumble();
}

// This mutes the sound and nothing else; the beam's time stands still only if Update is not called
// meanwhile.
void Player_Beam_Attack_Impl::Pause()
{
    if (m_active)
        m_sound.Set_Volume(0.0f);
}

void Player_Beam_Attack_Impl::Resume()
{
    if (m_active)
        m_sound.Set_Volume(1.0f);
}

void Player_Beam_Attack_Impl::Visit_State(Entity_State_Visitor& visitor) const
{
    static const u32 beam_id = JQZ_Core_Dec_2005::Generate_MiniMD5("m_beam");
    // The order and width of these eight words make up the record: the flags are widened to 32
    // bits, which gives 32 bytes in all. The owner, effect and sound are left out.
    const u32 beam[8] = {m_active,
                         m_firing,
                         State_Bits(m_time),
                         State_Bits(m_origin.x),
                         State_Bits(m_origin.y),
                         State_Bits(m_angle),
                         State_Bits(m_angular_velocity),
                         m_barrage};
    visitor.Add_Deterministic(beam_id, beam, sizeof beam);
}
