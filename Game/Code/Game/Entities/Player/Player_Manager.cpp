// Player_Manager: creating and stepping the players, the queries and actions on all of them, and
// the routing of the flow, damage, flow-power and meta-unlock events.
#include "Game/Entities/Player/Player_Manager.h"

#include "Audio/Audio_System.h"
#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Game/Camera/Camera_Offsets.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Network/Lockstep/Input_Frame_Controller.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Steps the one or two players from the spawn data set beforehand, and keeps the co-op rules that
// need both of them at once. Creation fixes the player count and the local index; after that, each
// step feeds input to the players, then brings back fallen ones, then updates the shading, sound,
// camera, barrier and marker from their final positions. The distance rule does not touch flow
// powers itself: it posts an event, and the handler here applies it to both players and records
// the warning. Flow switches also arrive as events and pass through the swapped-control and
// single-switcher modes before they reach a player.
void Post_Flow_Powers(const Level_Services* level, u32 mode)
{
    const Player_Removed_Flow_Powers_Event event = {mode};
    if (Event_Manager* events = Level_Events(level))
        events->Post(Event_Ids::player_removed_flow_powers, &event, sizeof(event), Event_Post_Local);
}

// The marker over the flow-switch player: light, and dark (or neutral).
constexpr u32 Effect_Flow_Switch_Light = 94;
constexpr u32 Effect_Flow_Switch_Dark = 95;

// The comparisons are strict, so boxes that only share an edge do not overlap: one ending at x = 5
// and one starting at x = 5 give false.
bool Boxes_Overlap(const AA_Box_2D& a, const AA_Box_2D& b)
{
    return a.min_x < b.max_x && a.max_x > b.min_x && a.min_y < b.max_y && a.max_y > b.min_y;
}

} // namespace

// No player exists until Create_Players runs. The level may be null, which is why the methods here
// test it before using its services.
Player_Manager::Player_Manager(Level_Services* level) : m_level(level) {}

Player_Manager::~Player_Manager()
{
    // The marker belongs to the manager rather than to a player, so it is stopped here and not by
    // the players' destruction.
    Combat_Effects::Stop(m_flow_switch_marker);
    // Players go in reverse order; their handlers leave the event manager with them.
    for (u32 i = max_players; i-- > 0;)
        m_players[i].reset();
}

// Creation and stepping -----------------------------------------------------------------------

void Player_Manager::Set_Spawn_Pos(const Vec2& position, s32 facing)
{
    // Only stores the values: players already in the level move at the next Create_Players. The
    // respawn point is overwritten too, so a checkpoint position set earlier is lost.
    m_spawn_pos = position;
    m_respawn_pos = position;
    m_spawn_facing = facing;
    JQZ_LOG("Player_Manager: Player_Spawn_Pos = %f, %f", static_cast<double>(position.x),
            static_cast<double>(position.y));
}

void Player_Manager::Create_Players(bool coop)
{
    // Only the client of a co-op game controls player 1; the host and a single player control
    // player 0. Outside co-op the other index is no_local_player, which is never a valid slot.
    m_is_coop_game = coop ? 1 : 0;
    const bool client = m_level != nullptr && m_level->Is_Client();
    m_local_player_id = coop && client ? 1 : 0;
    m_other_player_id = coop ? (client ? 0 : 1) : no_local_player;
    const u32 count = coop ? 2 : 1;
    const float offset = g_player_spawn_offset;
    // In co-op the pair is centred on the spawn point; alone, the player stands exactly on it.
    // With spawn x = 10 and an offset of 2, co-op gives 9 and 11, a single player 10.
    const Vec2 first = {m_spawn_pos.x - offset * 0.5f * (coop ? 1.0f : 0.0f), m_spawn_pos.y};
    for (u32 i = 0; i < max_players; ++i) {
        if (i >= count) {
            // Going from co-op back to one player destroys the second one here.
            m_players[i].reset();
            continue;
        }
        const Vec2 at = {first.x + static_cast<float>(i) * offset, first.y};
        // An existing player is moved, not rebuilt, so pointers to it stay valid and whatever
        // Teleport leaves alone carries over.
        if (m_players[i]) {
            m_players[i]->Teleport(at, false);
        } else {
            m_players[i].reset(new Player_Actor(this, i, at, Player_States::State_Falling));
            m_players[i]->Set_Level(m_level);
            m_players[i]->Set_Name_Id(i == 0 ? player_1_name_id : player_2_name_id);
        }
        m_players[i]->Set_Facing_Dir(m_spawn_facing);
    }
    // Set last, once every slot below it is filled: the loops in this class dereference slots
    // under m_count without a null check.
    m_count = count;
}

void Player_Manager::Initialize_Players()
{
    // Needs Create_Players first; with no players it does nothing. The animation rate is applied
    // again after Initialize so that a time scale chosen earlier also holds for these figures.
    for (u32 i = 0; i < m_count; ++i) {
        m_players[i]->Initialize();
        m_players[i]->Set_Anim_Rate(m_time_scale);
    }
}

void Player_Manager::Update(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2, float dt)
{
    // The adapters live on the stack for this call only, so nothing may keep a pointer to them
    // after the step.
    Input_Frame_Controller pad_1(frame_1), pad_2(frame_2);
    Update_From_Controllers(&pad_1, &pad_2, dt);
}

void Player_Manager::Update_From_Controllers(Game_Controller* controller_1, Game_Controller* controller_2, float dt)
{
    // Set_Time_Scale keeps the factor at 0.01 or more, so it is a zero or negative dt that ends up
    // in the error branch. That branch skips the whole step, including respawns, camera and
    // effects.
    const float scaled = dt * m_time_scale;
    if (scaled <= 0.0f) {
        JQZ_LOG_ERROR("Error! PlrMgr delta_t was <= 0.0f! Skipping frame...");
        return;
    }
    Game_Controller* controllers[max_players] = {controller_1, controller_2};
    // Player 0 has finished its step before player 1 reads its input. Peers in lockstep need this
    // same order to reach the same result.
    for (u32 i = 0; i < m_count; ++i) {
        m_players[i]->Read_Input(controllers[i]);
        m_players[i]->Step(scaled);
    }
    // Runs before the three updates below so that the camera, listener, barrier distance and
    // marker use the position after a respawn, not the one far below the level.
    Respawn_Lost_Players();
    Update_Shared_Effects();
    Update_Flow_Barrier();
    Update_Flow_Switch_Marker(scaled);
}

void Player_Manager::Respawn_Lost_Players()
{
    // Only the level's own geometry bounds the check, so every peer of a co-op game decides alike.
    AA_Box_2D box;
    Collision_Manager* collision = m_level != nullptr ? m_level->collision : nullptr;
    // Without level geometry there is no lower bound to measure from, so nobody counts as lost.
    if (collision == nullptr || !collision->Get_Level_Box(box))
        return;
    const float s = g_player_spawn_offset;
    for (u32 i = 0; i < m_count; ++i) {
        Player_Actor& player = *m_players[i];
        const Vec2 at = player.Get_Position();
        // Dead players are left where they are. With the lowest geometry at y = -10 and a
        // lost_depth of 30, a live player is brought back below -40; at exactly -40 it is not.
        if (!player.Is_Alive() || at.y >= box.min_y - lost_depth)
            continue;
        // Each player has its own place around the respawn point, even if only one fell. For x =
        // 50, an offset of 2 and two players these are 49 and 51. The subtraction m_count - 1
        // cannot wrap, as the loop body needs at least one player.
        const float x = m_respawn_pos.x + (static_cast<float>(i) - static_cast<float>(m_count - 1) * 0.5f) * s;
        JQZ_LOG_WARNING("Player_Manager: player %u fell out of the level at (%f, %f); back at (%f, %f).", i,
                        static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(x),
                        static_cast<double>(m_respawn_pos.y));
        player.Teleport({x, m_respawn_pos.y}, false);
    }
}

void Player_Manager::Update_Shared_Effects()
{
    // Flow shading: entry 0 is player 0's (shared on the host or offline), entry 1 player 1's in
    // co-op (shared on the client), else player 0's again.
    const bool client = m_local_player_id == 1;
    // Both entries are written even with one player, so entry 1 never keeps a value from an
    // earlier co-op game.
    if (m_count > 0) {
        const s32 first = m_players[0]->Get_Flow_Align();
        if (Screen_Effects* effects = m_level != nullptr ? m_level->effects : nullptr) {
            effects->Set_Player_Flow(0, !client, first);
            if (!m_is_coop_game || m_count < 2)
                effects->Set_Player_Flow(1, true, first);
            else
                effects->Set_Player_Flow(1, client, m_players[1]->Get_Flow_Align());
        }
    }
    // Unlike Get_Local_Player, this does not fall back to player 0: with an undefined local index
    // the listener, camera focus and radial centre stay as they were.
    const Player_Actor* local = m_local_player_id < m_count ? m_players[m_local_player_id].get() : nullptr;
    if (local == nullptr)
        return;
    const Vec2 p = local->Get_Position();
    if (JQZ_PLAT_Audio_Oct_2004::Audio_System* audio = JQZ_PLAT_Audio_Oct_2004::Audio_System::Instance()) {
        // Elements 12 to 14 hold the translation. The listener sits 1.2 above the player's
        // position and 2 in front of the play plane on the negative z side: a player at (5, 3)
        // gives (5, 4.2, -2). The camera focus and the radial centre use the same height.
        Mtx44 listener = Mtx44::Identity();
        listener.m[12] = p.x;
        listener.m[13] = p.y + 1.2f;
        listener.m[14] = -2.0f;
        audio->Set_Listener(listener, Vec3(0.0f, 0.0f, 0.0f));
    }
    Set_Camera_Focus_Point(p.x, p.y + 1.2f);
    const Level_Game_Link* game = m_level != nullptr ? m_level->game : nullptr;
    if (game != nullptr && m_level->effects != nullptr) {
        const Vec2 uv = game->Project_To_Screen_UV(Vec3(p.x, p.y + 1.2f, 0.0f));
        const float centre[2] = {uv.x, uv.y};
        m_level->effects->Set_Radial_Center(centre);
    }
}

void Player_Manager::Update_Flow_Barrier()
{
    // Needs both players, since the rule is about the distance between them.
    if (!m_is_coop_game || !m_flow_barrier || m_count < 2)
        return;
    Player_Actor& first = *m_players[0];
    // Only player 0's abilities are read, and either flow ability is enough to make the rule
    // apply.
    if ((first.Get_Progress().m_abilities & (Player_Ability::at_light_flow | Player_Ability::at_dark_flow)) == 0)
        return;
    const Vec2 a = first.Get_Position();
    const Vec2 b = m_players[1]->Get_Position();
    const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
    const float r = g_coop_flow_disable_radius;
    // Player 0's state stands for both, because the handler removes and restores the powers of all
    // players together. The limits differ on purpose of stability: with a radius of 10 the warning
    // comes above 9, removal above 10.5 and the return below 10, so players hovering near the edge
    // do not flip the state each step.
    if (!first.Are_Flow_Powers_Removed()) {
        if (d > 1.05f * r)
            Post_Flow_Powers(m_level, Player_Removed_Flow_Powers_Event::mode_remove);
        else if (d > 0.9f * r && !m_flow_barrier_warned)
            Post_Flow_Powers(m_level, Player_Removed_Flow_Powers_Event::mode_warn);
    } else if (d < r) {
        Post_Flow_Powers(m_level, Player_Removed_Flow_Powers_Event::mode_restore);
    }
}

void Player_Manager::Update_Flow_Switch_Marker(float)
{
    // The index starts as no_local_player, so this also covers the time before a switcher is
    // chosen.
    if (!m_flow_switch_mode || m_flow_switch_player_id >= m_count)
        return;
    const Player_Actor& switcher = *m_players[m_flow_switch_player_id];
    const s32 align = switcher.Get_Flow_Align();
    const Vec2 at = {switcher.Get_Position().x, switcher.Get_Position().y + g_player_height * 0.5f};
    // A new flow starts the marker afresh in its colour.
    if (align != m_flow_switch_last_align) {
        m_flow_switch_last_align = align;
        JQZ_LOG("Player_Manager: the flow switcher's marker over player %u, %s", m_flow_switch_player_id,
                align == Flow_Align::LIGHT ? "light" : "dark");
        // The old effect is stopped before the same reference is reused for the new one.
        Combat_Effects::Stop(m_flow_switch_marker);
        Combat_Effects::Start(m_level, m_flow_switch_marker,
                              align == Flow_Align::LIGHT ? Effect_Flow_Switch_Light : Effect_Flow_Switch_Dark, at, 0.0f);
    }
    // Runs on every step, also when the flow is unchanged, so that the marker follows the player.
    Combat_Effects::Place(m_flow_switch_marker, at, 0.0f);
}

void Player_Manager::Pause_All(bool hard)
{
    // This flag only answers Is_Paused; Update_From_Controllers does not test it.
    m_paused = 1;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Pause_Game(hard);
}

void Player_Manager::Unpause_All(bool hard)
{
    m_paused = 0;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Unpause_Game(hard);
}

// Players ------------------------------------------------------------------------------------

Player_Actor* Player_Manager::Get_Other_Player() const
{
    // With an undefined local index Get_Local_Player yields player 0, so the other one is then
    // player 1.
    if (m_count < 2)
        return nullptr;
    const Player_Actor* local = Get_Local_Player();
    return local == m_players[0].get() ? m_players[1].get() : m_players[0].get();
}

// Queries ------------------------------------------------------------------------------------

bool Player_Manager::Are_All_Players_Alive() const
{
    // True when there are no players, as nobody fails the test.
    for (u32 i = 0; i < m_count; ++i)
        if (!m_players[i]->Is_Alive())
            return false;
    return true;
}

bool Player_Manager::Are_Death_Conditions_Met() const
{
    // An empty roster must not count as a lost game, so it is ruled out before the loop, which
    // would otherwise return true.
    if (m_count == 0)
        return false;
    for (u32 i = 0; i < m_count; ++i) {
        const Player_Actor& p = *m_players[i];
        // One player is enough to hold off the end: alive, dead with a health ball still active,
        // or dead with its revive blocked.
        if (p.Is_Alive() || p.Get_Active_Health_Balls() != 0 || p.Is_Revive_Blocked())
            return false;
    }
    return true;
}

s32 Player_Manager::Get_Common_Flow() const
{
    if (m_count == 0 || !m_players[0]->Is_Alive())
        return Flow_Align::UNDEFINED;
    const s32 first = m_players[0]->Get_Flow_Align();
    if (!m_is_coop_game)
        return first;
    const Player_Actor* second = Get_Player(1);
    return second != nullptr && second->Is_Alive() && second->Get_Flow_Align() == first ? first : Flow_Align::UNDEFINED;
}

float Player_Manager::Get_Health_Factor() const
{
    // Unused slots stay zero, and the count passed along tells how many entries are real.
    float healths[max_players] = {};
    for (u32 i = 0; i < m_count; ++i)
        healths[i] = m_players[i]->Get_Health();
    return Health_Drop_Factor(healths, m_count);
}

u32 Player_Manager::Count_Players_In_Box(const AA_Box_2D& box) const
{
    u32 count = 0;
    for (u32 i = 0; i < m_count; ++i)
        if (Boxes_Overlap(m_players[i]->Get_Collision_Box(), box))
            ++count;
    return count;
}

View_Box Player_Manager::Get_Players_Bounds() const
{
    View_Box box = {0.0f, 0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < m_count; ++i) {
        const View_Box b = m_players[i]->Get_Bounds();
        // The first player's box replaces the zero box instead of being merged with it; otherwise
        // the bounds would always reach to the origin. Without players the zero box is returned.
        box = i == 0 ? b
                     : View_Box{std::min(box.min_x, b.min_x), std::min(box.min_y, b.min_y), std::max(box.max_x, b.max_x),
                                std::max(box.max_y, b.max_y)};
    }
    return box;
}

Vec2 Player_Manager::Get_Vector_To_Nearest_Player(const Vec2& point) const
{
    Vec2 best = {0.0f, 0.0f};
    for (u32 i = 0; i < m_count; ++i) {
        const Vec2 c = m_players[i]->Get_Center_Pos();
        const Vec2 v = {c.x - point.x, c.y - point.y};
        // Squared lengths are enough for the comparison: offsets (3, 4) and (6, 0) compare as 25
        // and 36, so (3, 4) wins. Player 0 seeds the result and wins ties. Without players the
        // result is (0, 0), the same as for a player centred on the point.
        if (i == 0 || v.x * v.x + v.y * v.y < best.x * best.x + best.y * best.y)
            best = v;
    }
    return best;
}

bool Player_Manager::Has_Ability(u32 bit) const
{
    // Player 0 answers for the whole team, so an ability held only by player 1 is not seen here.
    return m_count > 0 && m_players[0]->Has_Ability(bit);
}

bool Player_Manager::Any_Player_Has_Item(u32 key) const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_players[i]->Has_Item(key))
            return true;
    return false;
}

bool Player_Manager::Any_Player_Has_Any_Item() const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_players[i]->Any_Item())
            return true;
    return false;
}

bool Player_Manager::Get_Camera_Focus(u32 index, Vec2& out) const
{
    const Player_Actor* player = Get_Player(index);
    if (player == nullptr)
        return false;
    out = player->Get_Position();
    return true;
}

bool Player_Manager::Is_Any_Player_Walking() const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_players[i]->Is_Walking_Automatically())
            return true;
    return false;
}

bool Player_Manager::Are_All_Players_On_Ground() const
{
    // True without players, whereas the Any queries return false then.
    for (u32 i = 0; i < m_count; ++i)
        if (!m_players[i]->Is_On_Ground())
            return false;
    return true;
}

// Actions on all players -----------------------------------------------------------------------

void Player_Manager::Heal_All_Players()
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Health(m_players[i]->Get_Health_Max());
}

void Player_Manager::Set_All_Health(float value)
{
    for (u32 i = 0; i < m_count; ++i) {
        // The maximum changes along with the current value, so this is more than a heal: the new
        // limit remains afterwards.
        m_players[i]->Set_Health_Max(value);
        m_players[i]->Set_Health(value);
    }
}

void Player_Manager::Set_All_Flow(float value)
{
    for (u32 i = 0; i < m_count; ++i) {
        m_players[i]->Set_Max_Flow(value);
        m_players[i]->Set_Flow(value);
    }
}

void Player_Manager::Grant_Ability_All(u32 bit)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Grant_Ability(bit);
}

void Player_Manager::Remove_Ability_All(u32 bit)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Remove_Ability(bit);
}

void Player_Manager::Set_Players_Visible(bool on)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Visible(on);
}

void Player_Manager::Set_Awesome(bool on)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Awesome(on);
}

void Player_Manager::Set_Input_Enabled(bool on)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Input_Enabled(on);
}

void Player_Manager::Set_Invincible(float seconds)
{
    // Invincibility is a timed blink on each player; the manager keeps no timer of its own.
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Start_Blink(Player_Actor::blink_invincible, seconds, false);
}

void Player_Manager::Set_Revive_Blocked(bool on)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Revive_Blocked(on);
}

void Player_Manager::Reset_Multiplier_Counters()
{
    // Reset_Level_Counters leaves this counter alone, so a caller that wants both cleared has to
    // call both.
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Get_Progress().m_multiplier_pickups = 0;
}

void Player_Manager::Reset_Level_Counters()
{
    for (u32 i = 0; i < m_count; ++i) {
        Player_Progression& progress = m_players[i]->Get_Progress();
        progress.m_level_damage_taken = 0;
        progress.m_level_kills = 0;
        progress.m_level_aligned_hits = 0;
    }
}

void Player_Manager::Set_Player_Flow(u32 index, s32 alignment)
{
    // Goes straight to the player: swapped control and flow-switch mode apply only to the change
    // event. An index without a player is ignored.
    if (Player_Actor* player = Get_Player(index))
        player->Set_Player_Flow(alignment);
}

void Player_Manager::Set_Time_Scale(float scale)
{
    // The floor keeps a positive dt positive after scaling, so a scale of 0 slows the game to a
    // hundredth instead of hitting the error branch of the step: 1/60 s becomes 1/6000 s.
    m_time_scale = scale <= 0.01f ? 0.01f : scale;
    // The figures slow down with the players they show (their animations step with the level).
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Anim_Rate(m_time_scale);
}

void Player_Manager::Teleport_Players(const Vec2& point, bool keep_state)
{
    const float s = g_player_spawn_offset;
    for (u32 i = 0; i < m_count; ++i) {
        // Centres the group on the point: for x = 100, an offset of 2 and two players this gives
        // 99 and 101, for one player 100.
        const float x = point.x + (1.0f - static_cast<float>(m_count)) * s * 0.5f + static_cast<float>(i) * s;
        m_players[i]->Teleport({x, point.y}, keep_state);
    }
}

void Player_Manager::Walk_Players_To(float x)
{
    const float s = g_player_spawn_offset;
    // Uses the same spacing as Teleport_Players, so walking to a point and teleporting to it give
    // each player the same x.
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Walk_To(x - static_cast<float>(m_count - 1) * s * 0.5f + static_cast<float>(i) * s);
}

void Player_Manager::Set_Flashback_Mesh()
{
    if (m_is_coop_game || m_count == 0) {
        JQZ_LOG("Player_Manager: no flashback mesh in a game of %s", m_is_coop_game ? "two players" : "no players");
        return;
    }
    m_players[0]->Set_Flashback_Mesh(true);
    JQZ_LOG("Player_Manager: player 0 wears its flashback mesh (mesh set %u)", m_players[0]->Get_Mesh_Set());
}

void Player_Manager::Enable_Flow_Barrier(bool on)
{
    if (!m_is_coop_game)
        return;
    // Stored before the restore below; once it is 0, Update_Flow_Barrier returns early and posts
    // no more events.
    m_flow_barrier = on ? 1 : 0;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Flow_Barrier(on);
    JQZ_LOG("Player_Manager: flow barrier %s", on ? "on" : "off");
    // With the barrier down nothing would give back powers it took: they come back now.
    if (!on)
        for (u32 i = 0; i < m_count; ++i)
            if (m_players[i]->Are_Flow_Powers_Removed()) {
                m_players[i]->Restore_Flow_Powers();
                JQZ_LOG("Player_Manager: player %u's flow powers come back with the barrier down", i);
            }
}

void Player_Manager::Set_Flow_Switcher(u32 index)
{
    // Resolved before the range check. From player 1 it gives 0, from player 0 or no switcher yet
    // it gives 1, which a single-player game then rejects without changing anything.
    if (index == player_swap)
        index = m_flow_switch_player_id == 1 ? 0 : 1;
    if (index >= m_count)
        return;
    m_flow_switch_player_id = index;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Flow_Switch_Player(i == index);
    m_flow_switch_mode = 1;
    // Places the marker at once rather than at the next step. If the new switcher has the flow
    // last shown, the running effect just moves over to it.
    Update_Flow_Switch_Marker(1.0f / 60.0f);
}

// Events -------------------------------------------------------------------------------------

void Player_Manager::On_Event(const Player_Flow_Align_Change_Event* payload)
{
    u32 index = payload->m_player_index;
    // Remaps before the switcher test below, so with swapped control it is the other player's
    // button that counts as the switcher's.
    if (m_swapped_flow_control && m_is_coop_game && index < 2) {
        index = 1 - index;
        JQZ_LOG("Player_Manager: player %u's flow switch goes to player %u", 1 - index, index);
    }
    if (m_flow_switch_mode) {
        // In this mode the requested alignment is not used: the switcher's event swaps every
        // player, and the other player's event is dropped.
        if (index != m_flow_switch_player_id)
            return;
        JQZ_LOG("Player_Manager: the flow switcher switches both players' flows");
        for (u32 i = 0; i < m_count; ++i)
            m_players[i]->Set_Player_Flow(Flow_Align::SWAP);
        return;
    }
    Player_Actor* player = Get_Player(index);
    if (player == nullptr)
        return;
    player->Set_Player_Flow(payload->m_flow_align);
    if (m_same_flow_attack && m_is_coop_game && m_count == 2) {
        // Compared after the change above, so both players get the result that includes the new
        // flow.
        const bool same = m_players[0]->Get_Flow_Align() == m_players[1]->Get_Flow_Align();
        JQZ_LOG("Player_Manager: same-flow attacks %s", same ? "on: the players share a flow" : "off: their flows differ");
        m_players[0]->Set_Same_Flow(same);
        m_players[1]->Set_Same_Flow(same);
    }
}

void Player_Manager::On_Event(const Entity_Damage_Event* payload)
{
    // The object id is used as a player index below, so events for other entity types must be
    // dropped first; their ids could match 0 or 1.
    if (payload->m_obj_type != entity_type_player)
        return;
    if (Player_Actor* player = Get_Player(payload->m_obj_id))
        player->Post_Damage(payload->m_info);
}

void Player_Manager::On_Event(const Player_Removed_Flow_Powers_Event* payload)
{
    // One event covers all players, which keeps their powers in step with the single state
    // Update_Flow_Barrier reads.
    for (u32 i = 0; i < m_count; ++i) {
        Player_Actor& player = *m_players[i];
        if (payload->m_mode == Player_Removed_Flow_Powers_Event::mode_warn)
            player.Set_Flow_Powers_Warned();
        else if (payload->m_mode == Player_Removed_Flow_Powers_Event::mode_remove)
            player.Remove_Flow_Powers();
        else if (payload->m_mode == Player_Removed_Flow_Powers_Event::mode_restore)
            player.Restore_Flow_Powers();
    }
    // The flag stops the warning from being posted again on each step. Removal leaves it set; only
    // a restore event clears it and allows the next warning.
    if (payload->m_mode == Player_Removed_Flow_Powers_Event::mode_warn)
        m_flow_barrier_warned = 1;
    else if (payload->m_mode == Player_Removed_Flow_Powers_Event::mode_restore)
        m_flow_barrier_warned = 0;
}

void Player_Manager::On_Event(const Meta_Unlocked_Event* payload)
{
    // The players' meta flags are set by the feature unlocker; the turbo weapon's unlock brings
    // its trail.
    if (payload == nullptr || payload->m_unlock_id != turbo_weapon_unlock)
        return;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Select_Sword_Trail();
}
