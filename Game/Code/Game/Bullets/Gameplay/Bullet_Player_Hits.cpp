// Bullet_Player_Hits: the circle test about each player's hit centre, the beam's ray against it,
// absorb or hurt by polarity, and the player's own beam handing its box to the player's hit pass.
#include "Game/Bullets/Gameplay/Bullet_Player_Hits.h"

#include "Events/Event_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Effects.h"
#include "Game/Bullets/Gameplay/Bullet_Entity.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Player_Contact.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;

namespace {

// A player is near a barrage when this box about its position meets the bullets' box.
constexpr float Near_X = 4.0f;
// Together with Near_Above this makes the box taller over the position than under it: on the y
// axis a player at 10 is near a bullet box that reaches above 7 and starts below 15.
constexpr float Near_Below = 3.0f;
constexpr float Near_Above = 5.0f;
// Damage type of a bullet hit: damage, and the bit that tells a shot.
constexpr u32 Bullet_Damage_Type = damage_bit_shot | 8;

float Beam_Length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vec2 Normalised(const Vec2& v)
{
    const float l = Beam_Length(v);
    // A vector of no length comes back as zero, since dividing by its length would give NaN.
    return l > 0.0f ? Vec2{v.x / l, v.y / l} : Vec2{0.0f, 0.0f};
}

} // namespace

// Sorts the players once, so that the bullets tested afterwards walk ready lists. Absent and dead
// players enter neither list. The comparisons are strict: a bullet box that merely touches the
// edge of the player's box is not near.
Bullet_Player_Hits::Bullet_Player_Hits(Bullet_Manager& manager, const AA_Box_2D& box) : m_manager(manager)
{
    for (u32 i = 0; i < 2; ++i) {
        Player_Contact* player = manager.Get_Player(i);
        if (player == nullptr || !player->Get_Contact_Entity().Is_Alive())
            continue;
        // Listed before the box is looked at, because Test runs beams against m_live and other
        // bullets against m_near.
        m_live[m_live_cnt++] = player;
        const Vec2& p = player->Get_Contact_Entity().Get_Position();
        if (p.x - Near_X < box.max_x && box.min_x < p.x + Near_X && p.y - Near_Below < box.max_y &&
            box.min_y < p.y + Near_Above)
            m_near[m_near_cnt++] = player;
    }
}

Particle_Manager* Bullet_Player_Hits::Particles() const
{
    const Level_Services* level = m_manager.Get_Level_Services();
    return level != nullptr ? level->particles : nullptr;
}

void Bullet_Player_Hits::Test(Bullet_Entity& bullet)
{
    const Bullet_Frequent_Data& d = *bullet.m_data;
    if (!d.Is_Alive() || !d.Has(Bullet_Frequent_Data::started))
        return;
    const bool beam = bullet.Is_Beam();
    // A beam of side 1 leaves here, before the m_hits_players and caught checks, and never reaches
    // Hit_Test or Hit.
    if (beam && bullet.Get_Owner_Side() == 1) {
        Beam_Of_Player(bullet);
        return;
    }
    if (!m_manager.Get_Info(d).m_hits_players || bullet.Is_Caught())
        return;
    Player_Contact* const* players = beam ? m_live : m_near;
    const u32 count = beam ? m_live_cnt : m_near_cnt;
    // Hit can kill the bullet, so its life is checked before each player: one absorbed by the
    // first cannot hurt the second. A beam is not killed by Hit and goes on to the second player
    // with the length the first left it.
    for (u32 i = 0; i < count && bullet.m_data->Is_Alive(); ++i) {
        Vec2 point;
        if (Hit_Test(bullet, *players[i], point))
            Hit(bullet, *players[i], point);
    }
}

void Bullet_Player_Hits::Beam_Of_Player(Bullet_Entity& bullet)
{
    Collision_Object* object = bullet.Get_Collision_Object();
    // Ids 0 and 1 are taken as player indices. A beam without a collision object gets -1 and
    // therefore no player, which is why object can be dereferenced below.
    const s32 owner = object != nullptr ? object->Get_Id() : -1;
    Player_Contact* player = owner >= 0 && owner < 2 ? m_manager.Get_Player(static_cast<u32>(owner)) : nullptr;
    if (player == nullptr || !player->Get_Contact_Entity().Is_Alive())
        return;
    Player_Hit_Result result;
    player->Hit_Pass(result, *object, Player_Hit_Result::kind_nothing);
    if (result.m_kind == Player_Hit_Result::kind_nothing)
        return;
    const Bullet_Frequent_Data& d = *bullet.m_data;
    // The length is the straight distance to the hit position, and the end is then laid along the
    // beam's own direction. From (0, 0) along (1, 0), a hit at (3, 4) gives length 5 and an end at
    // (5, 0).
    bullet.m_beam_length = Beam_Length({result.m_hit_pos.x - d.m_position.x, result.m_hit_pos.y - d.m_position.y});
    // The beam ends on what it struck: no growth past it, and its edge burst goes out.
    bullet.Mark_Beam_Stopped();
    bullet.Zero_Beam_Edge();
    const Vec2 end = {d.m_position.x + d.m_dir_vec.x * bullet.m_beam_length,
                      d.m_position.y + d.m_dir_vec.y * bullet.m_beam_length};
    Bullet_Effects::Spawn(Particles(), d.Get_Info().m_hit_player_effect, end, d.m_dir_vec);
}

// Bullets are tested as points, beams as rays cut off at m_beam_length. For a beam a hit has side
// effects: it shortens the beam, marks it stopped and spawns the hit effect, so the test must not
// be repeated just to ask again.
bool Bullet_Player_Hits::Hit_Test(Bullet_Entity& bullet, Player_Contact& player, Vec2& hit_point)
{
    const Bullet_Frequent_Data& d = *bullet.m_data;
    const Vec2 centre = player.Get_Center_Pos();
    const Vec2 delta = {d.m_position.x - centre.x, d.m_position.y - centre.y};
    const float r = g_bullet_deflect_radius_normal;
    const float dist = Beam_Length(delta);
    // The bullet's own radius plays no part here; Hit uses it later against the player's shape.
    if (!bullet.Is_Beam()) {
        hit_point = d.m_position;
        return dist <= r;
    }
    const Vec2 u = d.m_dir_vec;
    if (dist < r) {
        // The beam starts inside the circle: it ends where it starts.
        bullet.m_beam_length = 0.0f;
        bullet.Mark_Beam_Stopped();
        hit_point = d.m_position;
        Bullet_Effects::Spawn(Particles(), d.Get_Info().m_hit_player_effect, d.m_position, {-u.x, -u.y});
        return true;
    }
    // Solves |delta + u * t| = r for t, which needs u to have length 1. With r = 1 and a beam
    // starting at (-5, 0) from the centre along (1, 0), b is -5, disc is 25 - 24 = 1 and t is 5 -
    // 1 = 4.
    const float b = delta.x * u.x + delta.y * u.y;
    const float disc = b * b - (dist * dist - r * r);
    // A ray that misses or barely grazes the circle ends here, and so does a NaN, because the
    // comparison is negated.
    if (!(disc > 0.00001f))
        return false;
    // The smaller root is where the ray enters the circle. It is negative when the circle lies
    // behind the start.
    const float t = -b - std::sqrt(disc);
    if (!(t > 0.0f && t <= bullet.m_beam_length))
        return false;
    bullet.m_beam_length = t;
    bullet.Mark_Beam_Stopped();
    hit_point = {d.m_position.x + u.x * t, d.m_position.y + u.y * t};
    const Vec2 a = Normalised({hit_point.x - centre.x, hit_point.y - centre.y});
    const Vec2 s = Normalised({d.m_position.x - centre.x, d.m_position.y - centre.y});
    // The effect points halfway between the circle's outward normal at the hit and the direction
    // from the centre to the beam's start. Struck head-on, both agree and it points straight back
    // along the beam.
    Bullet_Effects::Spawn(Particles(), d.Get_Info().m_hit_player_effect, hit_point,
                                 Normalised({a.x + s.x, a.y + s.y}));
    return true;
}

void Bullet_Player_Hits::Hit(Bullet_Entity& bullet, Player_Contact& contact, const Vec2& hit_point)
{
    Entity_Base& player = contact.Get_Contact_Entity();
    const Bullet_Frequent_Data& d = *bullet.m_data;
    const bool beam = bullet.Is_Beam();
    if (player.Get_Flow_Align() == bullet.m_alignment) {
        // A beam's effect was already spawned by Hit_Test, so only a bullet spawns one here.
        if (!beam) {
            const Vec2 centre = contact.Get_Center_Pos();
            Bullet_Effects::Spawn(Particles(), d.Get_Info().m_hit_player_effect, d.m_position,
                                         {d.m_position.x - centre.x, d.m_position.y - centre.y});
        }
        contact.Show_Absorb_At(hit_point);
        if (!beam)
            bullet.Kill(Bullet_Status::absorbed_player, m_manager);
        return;
    }
    // Inside the circle but not yet touching the player's shape, a bullet of the other polarity
    // flies on unharmed and can be tested again later. A beam needs no second test.
    if (!beam && !player.Overlaps_Circle(d.m_position, d.Get_Info().m_collision_radius))
        return;
    Entity_Damage_Event event;
    event.m_obj_type = player.Get_Obj_Type();
    event.m_obj_id = player.Get_Obj_Id();
    event.m_info = Damage_Info{};
    event.m_info.m_damage = bullet.m_damage;
    event.m_info.m_reserved_id = -1;
    const float px = player.Get_Position().x;
    // The sign tells the side the shot comes from: 1 when it is to the right of the player, -1 to
    // the left, 0 at the same x. For a beam this is its start, not the point it struck.
    event.m_info.m_attack_dir = d.m_position.x > px ? 1.0f : (d.m_position.x < px ? -1.0f : 0.0f);
    event.m_info.m_damage_type = Bullet_Damage_Type;
    // Without an event manager no damage is posted, yet the bullet is still used up below.
    if (Event_Manager* events = Level_Events(m_manager.Get_Level_Services()))
        events->Post(Event_Ids::entity_damage, &event, sizeof(event), Event_Post_Local);
    // A beam outlives its hit, so each further call that finds it on the player posts another
    // damage event.
    if (!beam)
        bullet.Kill(Bullet_Status::hit_player, m_manager);
}
