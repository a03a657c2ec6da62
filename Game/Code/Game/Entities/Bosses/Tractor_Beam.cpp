// Tractor_Beam: capture, the wait, the flight toward the centre, choosing a landing point, the
// smoothed turn toward it and the landing.
#include "Game/Entities/Bosses/Tractor_Beam.h"

#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Particle_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Particles/Particle_System.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Carries each captured player to a landing point through a small state machine kept in one record
// per player. Capture only marks a record as starting; the work happens in Update, which moves it
// through an optional wait into flight and, once the ball is inside the capture radius, picks a
// point and bends the flight toward it. The ball in the record is the true position, and the actor
// is teleported after it. Every flight ends in Release, on landing or when Set_Active switches the
// beam off.
Mtx44 At(const Vec2& position)
{
    Mtx44 m = Mtx44::Identity();
    m.m[12] = position.x;
    m.m[13] = position.y;
    return m;
}

// A zero vector stays zero instead of dividing by zero, so a player starting exactly on the centre
// has no direction until a point is chosen.
Vec2 Unit(const Vec2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vec2{v.x / length, v.y / length} : Vec2{0.0f, 0.0f};
}

Player_Actor* Player(const Level_Services* level, u32 index)
{
    Player_Manager* players = Level_Players(level);
    return players != nullptr ? players->Get_Player(index) : nullptr;
}

} // namespace

// Only the effects are stopped here; players are not touched, unlike in Release.
Tractor_Beam::~Tractor_Beam()
{
    for (Record& record : m_records)
        if (record.effect)
            record.effect->Stop();
}

void Tractor_Beam::Reset()
{
    for (Record& record : m_records) {
        record.reserved = 0;
        // Idle is what Is_Active tests, so Capture accepts the player again.
        record.state = state_idle;
        record.platform = -1;
        record.wait_first = false;
    }
}

void Tractor_Beam::Set_Centre(const Vec2& centre, float radius)
{
    // A player already in flight keeps its first direction; for it a new centre only moves the
    // circle in which a point is chosen.
    m_centre = centre;
    m_radius = radius;
}

void Tractor_Beam::Set_Active(bool active)
{
    m_active = active;
    if (active)
        return;
    for (u32 i = 0; i < max_players; ++i)
        if (m_records[i].state != state_idle)
            Release(i, false);
}

bool Tractor_Beam::Is_Active(u32 player) const { return player < max_players && m_records[player].state != state_idle; }

void Tractor_Beam::Capture(u32 player, float wait)
{
    // The range check comes first because Release and the records index without one. A held player
    // keeps its running wait.
    if (player >= max_players || Is_Active(player))
        return;
    Record& record = m_records[player];
    record.state = state_starting;
    record.wait_first = true;
    record.wait_duration = wait;
    record.wait_time = 0.0f;
}

void Tractor_Beam::Release(u32 player, bool blink)
{
    Record& record = m_records[player];
    // The record is freed before the actor is looked up, so a player who has left the level still
    // gives up its slot and effect.
    record.state = state_idle;
    record.platform = -1;
    if (record.effect)
        record.effect->Stop();
    record.effect = {};
    Player_Actor* actor = Player(m_level, player);
    if (actor == nullptr)
        return;
    actor->Set_Ethereal(false, false);
    // Only a landing asks for the blink and the finishing particle; switching the beam off does
    // not.
    if (blink) {
        actor->Start_Blink(7, 0.45f, false);
        Level_Obj_Support::Fire_Particle(m_level, Generate_MiniMD5("BossChaosTractorbeamDone"), actor->Get_Center_Pos());
    }
}

void Tractor_Beam::Update(float dt, const Vec2* landing, u32 count)
{
    if (!m_active)
        return;
    Player_Manager* players = Level_Players(m_level);
    const u32 player_count = players != nullptr ? players->Get_Player_Count() : 0;
    for (u32 i = 0; i < player_count && i < max_players; ++i) {
        Player_Actor* actor = players->Get_Player(i);
        Record& record = m_records[i];
        if (actor == nullptr)
            continue;
        switch (record.state) {
        case state_starting: {
            JQZ_LOG("Chaos Wheel: Started tractor beam for player %u.", i);
            record.platform = -1;
            // The position is taken here, in the first Update after Capture, not at the call to
            // Capture.
            record.ball = actor->Get_Position();
            record.direction = Unit({m_centre.x - record.ball.x, m_centre.y - record.ball.y});
            record.state = record.wait_first ? state_waiting : state_carried;
            if (Particle_Manager* particles = Level_Particles(m_level)) {
                particles->Spawn_Attached_Current(record.effect, Generate_MiniMD5("BossChaosTractorBeam"), -1);
                if (record.effect)
                    record.effect->Set_Transform(At(actor->Get_Center_Pos()));
            }
            record.wait_first = false;
            actor->Set_Ethereal(true, true);
            break;
        }
        case state_waiting:
            // Teleporting each frame pins the player to the recorded spot while it waits.
            actor->Teleport(record.ball, true);
            if (record.effect)
                record.effect->Set_Transform(At(actor->Get_Center_Pos()));
            record.wait_time += dt;
            // The test is strict and follows the addition, so even a wait of 0 spends one update
            // here before the flight starts.
            if (record.wait_time > record.wait_duration)
                record.state = state_carried;
            break;
        case state_carried: {
            const float step = 10.0f * dt;
            if (record.platform < 0) {
                const float dx = record.ball.x - m_centre.x;
                const float dy = record.ball.y - m_centre.y;
                // Without points nothing is chosen, and the player flies straight on through the
                // centre.
                if (dx * dx + dy * dy < m_radius * m_radius && count > 0) {
                    float best = 0.0f;
                    for (u32 p = 0; p < count; ++p) {
                        const float px = landing[p].x - record.ball.x;
                        const float py = landing[p].y - record.ball.y;
                        const float d = px * px + py * py;
                        // The negative platform lets the first point in whatever its distance; on
                        // a tie the lower index stays. With the ball at (-2.5, 5) and points (4,
                        // 3), (-2, 8), (5, 9), the squared distances are 46.25, 9.25 and 72.25, so
                        // point 1 wins.
                        if (record.platform < 0 || d < best) {
                            best = d;
                            record.platform = static_cast<s32>(p);
                        }
                    }
                    JQZ_LOG("Chaos Wheel: Tractor beam selected platform %d for player %u.", record.platform, i);
                }
            }
            // The owner may hand fewer points than before: a chosen point beyond them is chosen again.
            if (record.platform >= static_cast<s32>(count))
                record.platform = -1;
            if (record.platform >= 0) {
                const Vec2 target = {landing[record.platform].x, landing[record.platform].y + 0.2f};
                const Vec2 desired = Unit({target.x - record.ball.x, target.y - record.ball.y});
                // A fifth of the way toward the target direction per update, whatever dt is, which
                // makes the path a curve. From (1, 0) toward (0, 1) the blend is (0.8, 0.2), about
                // (0.97, 0.24) once normalized.
                Vec2 direction = {record.direction.x + (desired.x - record.direction.x) * 0.2f,
                                  record.direction.y + (desired.y - record.direction.y) * 0.2f};
                if (direction.x * direction.x + direction.y * direction.y > 1.42e-14f)
                    direction = Unit(direction);
                record.direction = direction;
            }
            record.ball.x += record.direction.x * step;
            record.ball.y += record.direction.y * step;
            if (record.platform >= 0) {
                const Vec2 target = {landing[record.platform].x, landing[record.platform].y + 0.2f};
                // Landing needs the ball above the target, less than 1 over it and less than 0.9
                // to the side. For a point at height 6.5 the target is 6.7, so it lands between
                // 6.7 and 7.7; from below it flies on.
                if (record.ball.y > target.y && std::fabs(target.x - record.ball.x) < 0.9f &&
                    std::fabs(target.y - record.ball.y) < 1.0f) {
                    JQZ_LOG("Chaos Wheel: Player %u tractor beam finished.", i);
                    Release(i, true);
                    // Leaves the switch, so the teleport below is skipped and the released player
                    // stays where the previous update put it.
                    break;
                }
            }
            actor->Teleport(record.ball, true);
            if (record.effect) {
                record.effect->Set_Rate(0.1f);
                record.effect->Set_Transform(At(actor->Get_Center_Pos()));
            }
            break;
        }
        default:
            break;
        }
    }
}
