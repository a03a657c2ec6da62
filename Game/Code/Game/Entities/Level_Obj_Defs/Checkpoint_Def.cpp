// Checkpoint_Def: the entering edge, the activation it hears back, its breathing colour and flags.
#include "Game/Entities/Level_Obj_Defs/Checkpoint_Def.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Mtx44.h"
#include "System/Save_Game_Data.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Audio event played when the active time runs out, and the animation event that ends the
// deactivation animation.
constexpr u32 k_Deactivate_Sfx = 0x26E7AEF0u;
constexpr u32 k_Deactivation_Done = 0x58F98318u;
// HUD tips: the first checkpoint of a game, and any later one.
constexpr u32 k_Tip_Reached = 8;
constexpr u32 k_Tip_Activated = 24;

Particle_Manager* Particles(const Level_Services* level)
{
    return level != nullptr ? level->particles : nullptr;
}

} // namespace

Checkpoint_Def::Checkpoint_Def(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0),
      m_player_checker(std::make_unique<Player_Checker>(this))
{
    m_show_on_map = true;
}

// The checker was given a pointer to this object, so it is dropped first, while the object is
// still whole. The looping effect is then stopped so that it does not outlive the checkpoint.
Checkpoint_Def::~Checkpoint_Def()
{
    m_player_checker.reset();
    Stop_Looping_Particles();
}

void Checkpoint_Def::Initialize()
{
    m_scale = {1.2f, 1.2f};
    Create_Protoscene(g_checkpoint_default_proto_id, nullptr); // players walk into it: no solid body
    Level_Obj_Entity::Initialize();
    if (m_proto && m_proto->Has_Proto())
        Fit_Collision_Box(m_proto->Get_Bounds(), {0.5f, 0.7f});
    else if (!m_collision_box)
        Create_Collision_Box();
    // The same grey as the brighter pulse level of an unvisited checkpoint in Update_Graphics, so
    // the pulse begins without a jump.
    const float grey[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    m_color_tween.Set(grey);
    Spawn_Side_Pair({1.0f, 1.0f});
}

// Works in order: who is inside, who is alive, the spawn check, the active countdown, then the
// entering edge. It only posts the activation; the state changes when On_Event hears it back.
void Checkpoint_Def::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    // Kept from the previous update so that the end of this method can tell entering from standing
    // inside.
    const bool was_inside = m_players_inside;
    // One player inside is enough. A result that is neither satisfied nor unsatisfied leaves
    // m_players_inside unchanged.
    const s32 result = m_player_checker->Check(1);
    for (u32 i = 0; i < 2; ++i)
        if (m_player_checker->Get_Flag(i))
            m_met.Met(m_obj_id, i, "enters it");
    if (result == Player_Checker::result_satisfied) {
        m_players_inside = true;
    } else if (result == Player_Checker::result_unsatisfied) {
        if (m_spawned_inside) {
            JQZ_LOG("Checkpoint: re-enabled as players left the area.");
            m_spawned_inside = false;
        }
        m_players_inside = false;
    }

    const Player_Manager* players = Level_Players(m_level);
    const Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr;
    // True only when the local player lives and, in co-op, every other present player does too.
    // Empty player slots are skipped. It gates the activation and dims the graphics.
    m_players_alive = local != nullptr && local->Is_Alive();
    if (Level_Obj_Support::Is_Coop(m_level) && players != nullptr) {
        for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
            const Player_Actor* other = players->Get_Player(i);
            if (other != nullptr && other != local && !other->Is_Alive())
                m_players_alive = false;
        }
    }

    // Only the first update can set m_spawned_inside. Players who begin on the checkpoint have not
    // entered it, so they must not trigger it until they have left the area.
    if (m_first_update_done == 0) {
        m_first_update_done = 1;
        if (m_players_inside) {
            JQZ_LOG("Checkpoint: Players spawned on checkpoint.");
            m_spawned_inside = true;
        }
    }
    // This also holds back the countdown and the deactivation below, not only the activation.
    if (m_spawned_inside)
        return;

    // The checkpoint goes from active to deactivating when the timer runs below 0, and to idle
    // once the animation reports its end. Particles keep looping until then.
    if (m_active_state == state_active) {
        m_active_timer -= dt;
        if (m_active_timer < 0.0f) {
            m_active_state = state_deactivating;
            Post_Anim_Event("event_deactivate");
            Play_Sfx(k_Deactivate_Sfx);
        }
    } else if (m_active_state == state_deactivating && Has_Anim_Event(k_Deactivation_Done)) {
        Stop_Looping_Particles();
        m_active_state = state_idle;
    }

    // All four conditions must hold in the same update. Someone who enters while the checkpoint is
    // still active or a player is dead uses up the edge, and has to leave and come in again.
    if (m_players_alive && m_active_state == state_idle && !was_inside && m_players_inside) {
        JQZ_LOG_WARNING("Checkpoint activated.");
        const Checkpoint_Activation_Event event = {m_item_id, 0, {0, 0, 0}};
        Post_Local_Game_Event(Event_Ids::checkpoint_activation, &event, sizeof(event));
    }
}

void Checkpoint_Def::On_Event(const Checkpoint_Activation_Event* payload)
{
    // Every checkpoint hears every activation.
    if (payload->m_checkpoint_id != m_item_id)
        return;
    // Set once and kept: it selects the brighter pulse in Update_Graphics and the visited
    // animation in Screen_Activate.
    m_flags |= flag_activated;
    static const u32 active_pfx = Generate_MiniMD5("CheckpointActive");
    Level_Obj_Support::Fire_Particle(m_level, active_pfx, Get_Locator_Point());
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_color_tween.Start(white, white, 0.5f, -1.0f, -1.0f);
    static const u32 activation_sfx = Generate_MiniMD5("fx_checkpoint_activation");
    Play_Sfx(activation_sfx);

    Player_Manager* players = Level_Players(m_level);
    // Players who fall out of the level come back here from now on.
    if (players != nullptr)
        players->Set_Respawn_Pos(m_position);
    Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr;
    if (local != nullptr) {
        Player_Progression& progress = local->Get_Progress();
        // The flag is kept in the player's progress and not in this object, so the
        // first-checkpoint tip is given once across all checkpoints. Later activations queue tip
        // 24 instead of 8.
        u32 tip = k_Tip_Activated;
        if ((progress.m_progress_flags & Player_Progression::flag_checkpoint_reached) == 0) {
            progress.m_progress_flags |= Player_Progression::flag_checkpoint_reached;
            tip = k_Tip_Reached;
        }
        if (Hud_Sink* hud = Level_Hud(m_level))
            hud->Queue_Tip_Id(tip);
    }
    Post_Anim_Event("event_activate");
    Start_Looping_Particles();
    m_active_state = state_active;
    // Reloads the full time, so an activation heard while already active starts the countdown
    // anew.
    m_active_timer = active_time;
}

void Checkpoint_Def::Start_Looping_Particles()
{
    // A set pointer means the effect is already running; without this check a repeated activation
    // would spawn a second one.
    if (m_particles)
        return;
    Particle_Manager* particles = Particles(m_level);
    if (particles == nullptr)
        return;
    static const u32 looping = Generate_MiniMD5("CheckpointLooping");
    particles->Spawn_Attached_Current(m_particles, looping, -1);
    if (m_particles)
        m_particles->Set_Transform(Get_Locator_Matrix());
}

void Checkpoint_Def::Stop_Looping_Particles()
{
    if (!m_particles)
        return;
    m_particles->Stop();
    // Clearing the pointer lets Start_Looping_Particles spawn again at the next activation.
    m_particles = Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>();
}

void Checkpoint_Def::Update_Graphics(float dt)
{
    m_color_tween.Advance(dt);
    // A new pulse starts only when the last tween has ended, so the white flash from On_Event
    // plays out first. The target then swaps each time: 1.0 and 0.6 once activated, 0.4 and 0.2
    // before.
    if (!m_color_tween.Is_Active()) {
        const bool activated = (m_flags & flag_activated) != 0;
        const float c = activated ? 1.0f : 0.4f;
        const float d = activated ? 0.6f : 0.2f;
        const float level = m_pulse_toggle ? d : c;
        const float target[4] = {level, level, level, 1.0f};
        m_color_tween.Start(target, target, 1.0f, -1.0f, -1.0f);
        m_pulse_toggle = !m_pulse_toggle;
    }
    // Dims the colour and the particle rate to a tenth while a needed player is dead: a pulse
    // level of 0.6 is drawn as 0.06.
    const float k = m_players_alive ? 1.0f : 0.1f;
    if (m_particles)
        m_particles->Set_Rate(k);
    if (m_proto) {
        const float* colour = m_color_tween.Get();
        const float multiply[4] = {k * colour[0], k * colour[1], k * colour[2], 1.0f};
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_proto->Set_Visibility_Colors(multiply, add);
    }
    Level_Obj_Entity::Update_Graphics(dt);
}

void Checkpoint_Def::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    // An idle checkpoint that was activated earlier shows its visited pose. One still active is
    // snapped to idle without the closing animation, so it can be triggered again. One that is
    // deactivating is left to finish in Update.
    if (m_active_state == state_idle) {
        if ((m_flags & flag_activated) != 0) {
            Post_Anim_Event("event_visited");
        }
    } else if (m_active_state == state_active) {
        m_active_state = state_idle;
        Post_Anim_Event("event_snap_deactivate");
        Stop_Looping_Particles();
    }
    m_flags |= flag_seen;
}

void Checkpoint_Def::Screen_Deactivate() { Level_Obj_Entity::Screen_Deactivate(); }

// Only the flags are offered here; the active state and its timer are not, so a countdown is not
// carried over by this method.
void Checkpoint_Def::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 flags_id = Generate_MiniMD5("m_flags");
    Level_Obj_Support::Offer_Persistent(visitor, flags_id, m_flags);
}

void Checkpoint_Def::Restore_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Restore_State(visitor);
    // The flags are only ever set; the level start marks the restart checkpoint before its state
    // is read back, and that mark must stay.
    u32 stored = 0;
    if (Level_Obj_Support::Read_Persistent(visitor, stored))
        m_flags |= stored;
}

// flag_seen is set by Screen_Activate, so the checkpoint appears on the map only after it has been
// on screen once.
bool Checkpoint_Def::Is_Shown_On_Map() { return m_show_on_map && (m_flags & flag_seen) != 0; }

bool Checkpoint_Def::Is_Last_Checkpoint() const
{
    if (!Level_In_Game(m_level))
        return false;
    Save_Game_Data* save = m_level->Get_Save_Data();
    if (save == nullptr)
        return false;
    const Saved_Location last = save->Get_Last_Checkpoint().Get();
    // Both words must match: the first holds the level, the second the checkpoint's item id within
    // it.
    return last.m_words[0] == m_level->level_id && last.m_words[1] == m_item_id;
}
