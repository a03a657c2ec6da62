// Player_Actor: construction, the step and frame order, the listeners and the small services.
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Move_State.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Engine/DG_Anim_Script_Component.h"
#include "K_Olva/Mtx44.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Ability_Zone_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Challenge_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Shrine_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Teleporter_Obj.h"
#include "Game/Entities/Player/Player_Swords.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entities/Player/Player_Anim_Names.h"
#include "Game/Entities/Player/Player_Aura_Look.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_Bullet_Absorber.h"
#include "Game/Entities/Player/Player_Charge_Meter.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "System/Game_Resources.h"
#include "System/Input/Tessery_Controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Ties a player character's parts together: builds them, runs them in a fixed order each step and
// answers the contacts of its collision objects. A step takes in platform motion and input, lets
// the state machine and attacks act, then runs physics and refreshes transforms, animation inputs
// and effects. The contact listeners remember the teleporter or challenge being touched, and the
// attack and button-help queries read that memory. The manager says which player is local and who
// the partner is, which decides markers, rumble and local tips.
constexpr u32 No_Teleporter = 0xFFFFFFFFu;

// The character's meshes: a row (neutral, dark, light) per mesh set.
const u32 c_player_mesh_ids[6] = {
    Generate_MiniMD5("characters.main_hero"),        Generate_MiniMD5("characters.main_hero_dark"),
    Generate_MiniMD5("characters.main_hero_light"),  Generate_MiniMD5("characters.main_hero_coop"),
    Generate_MiniMD5("characters.main_hero_coop_dark"), Generate_MiniMD5("characters.main_hero_coop_light"),
};

// Game resources of the character.
constexpr u32 Res_Body = 20;
// The glow over the local player of a co-op game.
constexpr u32 Res_Coop_Marker = 34;
// The ring around a fallen player of a co-op game.
constexpr u32 Res_Revive_Indicator = 33;
// The marker over the local player that shows how near the partner is.
constexpr u32 Res_Partner_Marker = 22;
// The co-op flow barrier's ring.
constexpr u32 Res_Barrier_Ring = 32;

// The scene attribute under which a mesh node gives its mesh id.
constexpr u32 Mesh_Id_Attribute = 0xE2B11470u;

// Collectables report through their own event, never through the contact invoke.
constexpr s32 Actor_Type_Collectable = 18;

// The names are hashed when the struct is constructed, so a step that sets animation inputs only
// reads finished ids.
struct Anim_Ids {
    u32 idle_anim_freq = Generate_MiniMD5("idle_anim_freq");
    u32 facing_dir = Generate_MiniMD5("facing_dir");
    u32 facing_left = Generate_MiniMD5("facing_left");
    u32 facing_right = Generate_MiniMD5("facing_right");
};

// The static inside the lambda is built at the first call, not at program start, and each later
// call returns the same copy.
const Anim_Ids& Anim() { return *[] { static const Anim_Ids ids; return &ids; }(); }

} // namespace

// The order of the body matters, because later parts borrow from earlier ones: the attack handler
// takes the attack box, and m_controls comes from the state machine. The initializer list asks the
// manager for the level itself, since m_level is set only in the body. A null manager is allowed
// and gives a null level.
Player_Actor::Player_Actor(Player_Manager* manager, u32 index, const Vec2& spawn, u32 initial_state)
    : Entity_Base(index, spawn, 0.0f, 0), m_manager(manager), m_index(index),
      m_progress(Player_Progression::Make_Default()), m_body(g_fall_speed_max),
      m_revive(g_resurrect_chance_duration_network, g_coop_resurrect_radius),
      m_gfx(manager != nullptr ? manager->Get_Level() : nullptr), m_anim_record(index)
{
    // The body and the sensors made below are parts of the manager's level.
    m_level = manager != nullptr ? manager->Get_Level() : nullptr;
    Register_Player_Anim_Names();
    m_obj_type = entity_type_player;
    m_entity_align = entity_align_player;
    m_position_tracker.Clear();

    Set_Health_Max(g_player_health_start);
    Set_Health(g_player_health_start);

    m_attraction.Set_Listener(this);
    m_gfx.Create_Ball_Trails(m_attraction);
    // Index 1 uses the second row of c_player_mesh_ids (entries 3 to 5); any other index uses the
    // first.
    m_mesh_set = index == 1 ? 1 : 0;
    // The four helper scenes are loaded up front and start hidden, so later code only has to place
    // them and switch them on.
    m_coop_marker = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    m_coop_marker->Load(Get_Game_Resource(Res_Coop_Marker), true, nullptr, 0, 0, {1.0f, 1.0f});
    m_coop_marker->Set_Visible(false, false);
    m_revive_indicator = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    m_revive_indicator->Load(Get_Game_Resource(Res_Revive_Indicator), true, nullptr, 0, 0, {1.0f, 1.0f});
    m_revive_indicator->Set_Visible(false, false);
    m_partner_marker = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    m_partner_marker->Load(Get_Game_Resource(Res_Partner_Marker), true, nullptr, 0, 0, {1.0f, 1.0f});
    m_partner_marker->Set_Visible(false, false);
    m_barrier_ring = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    m_barrier_ring->Load(Get_Game_Resource(Res_Barrier_Ring), true, nullptr, 0, 0, {1.0f, 1.0f});
    m_barrier_ring->Set_Visible(false, false);
    // The body's alternative meshes carry their ids in the scene's mesh-id attribute.
    Create_Protoscene_At(Get_Game_Resource(Res_Body), true, nullptr, Mesh_Id_Attribute, 0, {1.0f, 1.0f});
    // Has to follow the creation of the body scene: without one the call returns early and no mesh
    // is hidden.
    Show_Chosen_Mesh();
    m_swords.reset(new Player_Swords(m_level));
    Select_Sword();

    Set_Player_Flow(Flow_Align::NEUTRAL);
    m_states.reset(new Player_State_Machine(this, initial_state));
    // Borrowed through the state machine and set once here, so replacing m_states would mean
    // setting this pointer again.
    m_controls = &m_states->Get_Controls();

    // The body box (group 0) hears the level objects it touches; the head sensor finds hooks.
    m_dyn_col_group = group_player;
    Create_Collision_Box();
    if (m_collision_box)
        m_collision_box->Enable(this);
    // Without a collision manager the sensor, the mover and both hit boxes stay empty, which is
    // why their users test them first.
    if (Collision_Manager* collision = Level_Collision(m_level)) {
        m_sensor = collision->Create_Object(group_player_head, this);
        if (m_sensor) {
            m_sensor->Set_Circle(0.3f);
            m_sensor->Enable();
        }
        m_body.Set_Mover(collision->Create_Character_Mover());
        // The melee hit box and the special hit box, enabled while an attack needs them.
        m_attack_box = collision->Create_Object(group_player_attack, this);
        m_special_box = collision->Create_Object(group_player_attack, this);
    }
    // Takes the raw pointer of the attack box, so it must be made after the box; the pointer is
    // null when the level has no collision manager.
    m_atk_handler.reset(new Player_Atk_Handler(this, m_attack_box.Get()));
    m_charge_meter.reset(new Player_Charge_Meter(this));
    m_beam.reset(new Player_Beam_Attack_Impl());
    m_beam->Set_Owner(this);
    m_absorber.reset(new Player_Bullet_Absorber(m_level));
    Teleport(spawn, true);
    Set_Visible(true);
    Set_Facing_Dir(1);
}

// Sounds and effects stop first, then the parts that were given this actor go, and the collision
// objects are unhooked last. The attack handler is reset before its box is let go, because it was
// handed the box's raw pointer.
Player_Actor::~Player_Actor()
{
    Set_Low_Health_Loop(false);
    m_flow_loop.Stop();
    m_shield_loop.Stop();
    Combat_Effects::Stop(m_special_effect);
    Combat_Effects::Stop(m_cur_flow_particle);
    m_beam.reset();
    m_absorber.reset();
    m_charge_meter.reset();
    m_atk_handler.reset();
    for (Collision_Object* box : {m_attack_box.Get(), m_special_box.Get()})
        if (box != nullptr) {
            // An owner left in place would dangle if anything else still held the box once the
            // actor is gone.
            box->Set_Owner(nullptr);
            box->Disable();
        }
    if (m_sensor) {
        m_sensor->Set_Owner(nullptr);
        m_sensor->Disable();
    }
    Release_Collision_Box();
}

// Entity operations ----------------------------------------------------------------------

void Player_Actor::Initialize()
{
    Entity_Base::Initialize();
    Set_Anim_Input_Number(Anim().idle_anim_freq, g_random_idle_anim_play_freq);
    // The local player draws in front of its partner.
    m_spare_vector.x = Is_Local_Player() ? 0.0f : 1.0f;
    // The base hides the scene until an entity enters the screen; a player is always shown.
    Set_Visible(m_visible);
    // A level can start paused behind a start page: the pause hid the marker and its end shows it.
    Show_Coop_Marker(Wants_Coop_Marker() && !m_manager->Is_Paused());
}

bool Player_Actor::Wants_Coop_Marker() const
{
    return m_manager != nullptr && m_manager->Is_Coop() && Is_Local_Player();
}

void Player_Actor::Show_Coop_Marker(bool shown)
{
    // Kept beside the scene's own visibility so that Place_Coop_Marker can skip the bone search
    // while the marker is hidden.
    m_coop_marker_shown = shown ? 1 : 0;
    if (m_coop_marker)
        m_coop_marker->Set_Visible(shown, false);
}

void Player_Actor::Place_Coop_Marker()
{
    if (!m_coop_marker_shown || !m_coop_marker)
        return;
    // Over the figure's spine where the figure has one, else over its centre.
    Vec2 at = Get_Center_Pos();
    if (Has_Proto()) {
        // A negative index means that the figure has no bone of that name; skin_spine is tried
        // only then, and if both fail the centre stays.
        s32 bone = m_proto->Find_Bone_Index_By_Name("skin_spine1");
        if (bone < 0)
            bone = m_proto->Find_Bone_Index_By_Name("skin_spine");
        if (bone >= 0) {
            const Mtx44 m = m_proto->Get_Bone_Matrix(bone);
            // Elements 12 and 13 are the matrix's translation, as in the matrices built in this
            // class. Adding m_position turns the bone's offset within the figure into a point in
            // the level.
            at = {m_position.x + m.m[12], m_position.y + m.m[13]};
        }
    }
    m_coop_marker->Set_World_Matrix(Mtx44{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                           at.x, at.y, 0.0f, 1.0f}});
}

// A hard pause also ends a running special and hides the co-op marker; a soft one leaves both as
// they are. The beam and the low-health loop are held in either case.
void Player_Actor::Pause_Game(bool hard)
{
    if (hard && m_cur_special_attack != attack_none)
        End_Special();
    if (hard)
        Show_Coop_Marker(false);
    Entity_Base::Pause_Game(hard);
    if (m_beam)
        m_beam->Pause();
    if (m_vitals.Is_Injured())
        m_low_health_loop.Set_Paused(true);
}

void Player_Actor::Unpause_Game(bool hard)
{
    Entity_Base::Unpause_Game(hard);
    // A hit stop that the game's pause interrupted still holds the figure.
    if (m_is_paused)
        Set_Anim_Paused(true);
    if (m_beam)
        m_beam->Resume();
    // Resumes the loop only for the local player, although Pause_Game holds it for any injured
    // one.
    if (m_vitals.Is_Injured() && Is_Local_Player())
        m_low_health_loop.Set_Paused(false);
    if (hard && Wants_Coop_Marker())
        Show_Coop_Marker(true);
}

// Left empty: the character advances in Step.
void Player_Actor::Update(float) {}
void Player_Actor::Post_Update(float) {}

bool Player_Actor::Can_Be_Hit(u32, u32) { return false; }

void Player_Actor::Pause(float seconds)
{
    // A negative time becomes 0, so Pause(-0.5f) asks the base for a pause of 0 seconds. The
    // figure is still frozen then, until Unpause releases it.
    Entity_Base::Pause(std::max(seconds, 0.0f));
    // A hit stop freezes the figure with the character.
    Set_Anim_Paused(true);
}

// Posts player_end_pause after the base call, so a listener that looks at the player finds the
// pause already ended.
void Player_Actor::Unpause()
{
    Entity_Base::Unpause();
    const Player_End_Pause_Event event = {m_index};
    Post_Local_Game_Event(Event_Ids::player_end_pause, &event, sizeof(event));
    // The events the figure raised before the stop were answered then; they must not fire again.
    // A hidden figure or a paused game keeps its script still.
    if (Has_Anim_Script()) {
        // Clearing happens even when the script stays held below, so a later resume does not raise
        // the old events either.
        Get_Proto()->Get_Anim_Script()->Clear_Events();
        if (Is_Visible() && !Is_Paused_Game())
            Set_Anim_Paused(false);
    }
}

// A figure without a script ignores the rate, and nothing here stores it for a script that comes
// later.
void Player_Actor::Set_Anim_Rate(float rate)
{
    if (Has_Anim_Script())
        m_proto->Get_Anim_Script()->Set_Time_Scale(rate);
}

void Player_Actor::Set_Visible(bool visible)
{
    Entity_Base::Set_Visible(visible);
    // The effect is kept and only its rate drops to 0, so showing the figure again brings the glow
    // back without creating it anew.
    m_gfx.Set_Visible(visible);
    // The flow's glow goes with the figure.
    if (m_cur_flow_particle)
        m_cur_flow_particle->Set_Rate(visible ? flow_particle_alpha : 0.0f);
}

void Player_Actor::Select_Sword_Trail()
{
    // The trail and the choice of blade both depend on Has_Turbo_Weapon, so they are refreshed
    // together; call this when that answer may have changed.
    m_gfx.Set_Turbo(Has_Turbo_Weapon());
    Select_Sword();
}

// The choice rests on the player's index, flow alignment and turbo weapon, so it has to be made
// again after any of them changes.
void Player_Actor::Select_Sword()
{
    // The new sword takes over a swing in progress where the old one was.
    if (m_swords && m_swords->Select(Player_Swords::Choose(m_index, m_flow_align, Has_Turbo_Weapon())))
        Place_Sword();
}

void Player_Actor::Place_Sword()
{
    if (!m_swords || !m_swords->Is_Shown() || !Has_Proto())
        return;
    const s32 bone = m_proto->Find_Bone_Index_By_Name(Player_Gfx::sword_bone);
    // The bone matrix is relative to the figure, so the root transform is needed to bring the
    // blade into the level. A figure without the bone leaves the sword where it was.
    if (bone >= 0)
        m_swords->Place(m_proto->Get_Bone_Matrix(bone) * m_proto->Get_Root_Transform());
}

void Player_Actor::Set_Facing_Dir(s32 dir)
{
    Entity_Base::Set_Facing_Dir(dir);
    // Only -1 turns the figure left; every other value, 0 included, faces it right.
    Set_Anim_Input(Anim().facing_dir, dir == -1 ? Anim().facing_left : Anim().facing_right);
}

void Player_Actor::Restore_State(Entity_State_Visitor&) {}

// The step ----------------------------------------------------------------------------------

void Player_Actor::Walk_To(float x)
{
    // Hands over the goal together with the present x; Step then reports the new x to the auto
    // walk every step.
    m_input.Get_Auto_Walk().Walk_To(x, m_position.x);
}

// Input and contacts are settled before the states decide, and physics follows the states and
// attacks so that it works with what they set this step. Graphics come after physics, or the
// figure would be drawn where it stood a step earlier.
void Player_Actor::Step(float dt)
{
    // A moving platform stood on carried the character's mover since the last step.
    if (m_body.Get_Mover()) {
        // Added before anything reads m_position, so the auto walk, contacts and states all see
        // where the platform has brought the character.
        const Vec2 carried = m_body.Take_Carried();
        m_position = {m_position.x + carried.x, m_position.y + carried.y};
    }
    m_input.Get_Auto_Walk().Step(m_position.x);
    Update_Pause(dt);
    Update_Input_Control(dt);
    Update_Contacts(dt);
    // A scripted move (a ledge climb, a grab) places the character before its state looks where it is.
    Step_Scripted_Move(dt);
    m_states->Update(dt);
    m_shrine.Step(dt);
    // The id is read after the state machine has run, so an attack begun there gets its first
    // update in the same step.
    if (m_atk_handler->Get_Attack_Id() != Attack_Params::attack_type_none)
        m_atk_handler->Update(dt);
    Update_Special(dt);
    m_blink.Update_Timer(dt);
    Update_Doom(dt);
    Update_Center(dt);
    Physics_Step(dt);
    Update_Graphics(dt);
    // Cleared last, so events recorded during the step stay readable by each stage of it and do
    // not carry over into the next.
    m_anim_record.Clear_Raised_Events();
}

// Sets the transform first, since the later calls read the figure's pose and position. The
// animation inputs follow, then the trail, blade and markers that depend on the resulting look.
void Player_Actor::Update_Graphics(float dt)
{
    Update_Transform();
    Update_Blink_Phase(dt);
    // The defaults every state starts its frame from.
    const Player_Anim_Names& names = Anim_Names();
    Set_Anim_Input(names.player_state, names.none);
    Set_Anim_Input(names.player_action, names.action_none);
    const float speed = std::fabs(m_velocity.x);
    // Speeds up to g_run_speed_base are a share of the base, faster ones a share of the maximum.
    // Were the base 8 and the maximum 10, a speed of 4 would give 0.5, 8 would give 1 and 9 would
    // give 0.9.
    Set_Anim_Input_Number(names.player_vel_x, speed / (speed > g_run_speed_base ? g_run_speed_max : g_run_speed_base));
    Set_Anim_Input(names.anim_state, m_body.Stands_On_Something() ? names.state_on_ground : names.state_midair);
    // Must come after the defaults above; called earlier, the values it sets would be overwritten
    // by them.
    m_states->Apply_Anim_Vars();
    m_attraction.Set_Particles(m_level != nullptr ? m_level->particles : nullptr);
    m_attraction.Update(dt, Get_Center_Pos());
    if (Flow_Align::Is_Aligned(m_flow_align))
        Combat_Effects::Place(m_cur_flow_particle, Get_Center_Pos(), 0.0f);
    const Player_Gfx_Look look = Current_Gfx_Look();
    m_gfx.Update(dt, Get_Flow_Align(), Get_Proto(), Get_Position(), look);
    const bool smite = look.smite;
    const bool swung = look.trail_intensity > 0.0f;
    if (m_swords) {
        // The blade is in the hand only while it is swung; a smite's glow fades over its own time.
        m_swords->Show(swung && m_visible);
        m_swords->Set_Tint(smite ? m_smite_glow : m_sword_alpha);
        Place_Sword();
    }
    Place_Partner_Marker();
    Place_Coop_Marker();
    if (m_manager != nullptr && m_manager->Is_Coop())
        m_revive_alpha = std::clamp(m_revive_alpha + (m_alive ? -0.8f : 0.8f) * dt, 0.0f, 1.0f);
    Place_Revive_Indicator();
}

// Gathers the look from the running special, attack, charge and state without changing anything,
// so Update_Graphics and Advance_Sword_Trail describe the same moment alike. The attack handler
// and state machine are used without a null test, so both must exist before it is called.
Player_Gfx_Look Player_Actor::Current_Gfx_Look() const
{
    // The blade leaves a trail only while it is swung: a melee attack or a smite.
    const bool smite = m_cur_special_attack == Attack_Params::special_attack_smite;
    const bool swung = smite || m_atk_handler->Get_Attack_Id() != Attack_Params::attack_type_none;
    Player_Gfx_Look look;
    look.trail_intensity = swung ? 1.0f : 0.0f;
    look.smite = smite;
    const bool gathering = m_charge_meter && m_charge_meter->Get_State() == Player_Charge_Meter::state_charging;
    const Player_Aura_Look aura = Choose_Player_Aura_Look(m_states->Get_Cur_State_Id(), m_alive != 0, gathering);
    look.aura_size = aura.size;
    look.aura_mode = aura.mode;
    return look;
}

// Gives the trail the present pose and look without the rest of Update_Graphics; it takes no time
// step, so nothing else moves on.
void Player_Actor::Advance_Sword_Trail()
{
    m_gfx.Advance_Sword_Trail(Get_Flow_Align(), Get_Proto(), Get_Position(), Current_Gfx_Look());
}

// Works from the local player's side: the other actor gets a null partner here and hides its own
// marker. The local player also sets the partner's shade.
void Player_Actor::Place_Partner_Marker()
{
    Player_Actor* partner = Is_Local_Player() ? Get_Partner() : nullptr;
    if (partner == nullptr) {
        m_partner_marker_alpha = 0.0f;
        if (m_partner_marker)
            m_partner_marker->Set_Visible(false, false);
        return;
    }
    // Bright while the partner is within 2 units, gone beyond 5; the partner's figure darkens as it
    // comes within 5 units (black within 1), so the two heroes tell apart where they overlap.
    const Vec2& there = partner->Get_Position();
    const float d = std::hypot(there.x - m_position.x, there.y - m_position.y);
    // A distance of 2 gives 1, 3.5 gives 0.5 and 5 gives 0; the clamp holds the ends.
    const float u = std::clamp(1.0f - (d - 2.0f) / 3.0f, 0.0f, 1.0f);
    m_partner_marker_alpha = u;
    // A distance of 1 gives 0 (black), 3 gives 0.5 and 5 gives 1 (unchanged). Done before the
    // marker test, so the shading does not depend on the marker scene.
    partner->Set_Shade(std::clamp((d - 1.0f) / 4.0f, 0.0f, 1.0f));
    if (!m_partner_marker)
        return;
    m_partner_marker->Set_Visible(u > 0.0f, false);
    const float colour[4] = {u, u, u, u};
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_partner_marker->Set_Visibility_Colors(colour, none);
    m_partner_marker->Set_World_Matrix(Mtx44{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                              m_position.x, m_position.y + 2.0f, 0.0f, 1.0f}});
}

void Player_Actor::Set_Shade(float shade)
{
    // The exact comparison is enough to skip repeated work: beyond the fade range the clamp yields
    // exactly 0 or 1 each step, and the colours are applied again only on a change.
    if (shade == m_shade)
        return;
    m_shade = shade;
    Apply_Body_Colors();
}

void Player_Actor::Place_Barrier_Ring()
{
    if (!m_barrier_ring)
        return;
    // The scale is a tenth of the radius, so a radius of 6 gives 0.6. This only places the ring;
    // showing it is decided elsewhere.
    const float k = g_coop_flow_disable_radius * 0.1f;
    m_barrier_ring->Set_World_Matrix(
        Mtx44{{k, 0.0f, 0.0f, 0.0f, 0.0f, k, 0.0f, 0.0f, 0.0f, 0.0f, k, 0.0f, m_position.x, m_position.y, 0.0f, 1.0f}});
}

void Player_Actor::Place_Revive_Indicator()
{
    if (!m_revive_indicator)
        return;
    // Grown from nothing and faded in with its alpha; out of the picture while it is 0.
    const float a = m_revive_alpha;
    m_revive_indicator->Set_Visible(a > 0.0f, false);
    // Leaving here also avoids setting a matrix of zero scale.
    if (a <= 0.0f)
        return;
    const float colour[4] = {a, a, a, a};
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_revive_indicator->Set_Visibility_Colors(colour, none);
    const Vec2 at = Get_Center_Pos();
    // The full size is 5; at an alpha of 0.5 the ring has a scale of 2.5 and half its colour.
    const float k = 5.0f * a;
    m_revive_indicator->Set_World_Matrix(
        Mtx44{{k, 0.0f, 0.0f, 0.0f, 0.0f, k, 0.0f, 0.0f, 0.0f, 0.0f, k, 0.0f, at.x, at.y, 0.0f, 1.0f}});
}

void Player_Actor::Update_Transform()
{
    // The figure stands at the player's depth: the partner of a co-op game one unit behind.
    if (Has_Proto())
        m_proto->Set_World_Matrix(Mtx44{{m_scale.x, 0.0f, 0.0f, 0.0f, 0.0f, m_scale.y, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                         m_position.x, m_position.y, m_spare_vector.x, 1.0f}});
    // The test of m_states lets this run before the state machine has been made.
    const bool hanging = m_states && m_states->Get_Cur_State_Id() == Player_States::State_Hanging_Ledge;
    const float k = Is_Low_Posture() || hanging ? 0.5f : 1.0f;
    // Half the height the box leaves free, so a full box sits in the middle of the figure and a
    // halved one keeps the same lower edge. With a player height of 2 and a collision height of
    // 1.6 the base is 0.2: the full box spans 0.2 to 1.8, the low one 0.2 to 1.0.
    const float base = (g_player_height - g_collision_height) * 0.5f;
    const float height = g_collision_height * k;
    // While hanging, the halved box moves up by 0.6 of the player's height, though m_position
    // stays put. With a height of 2 and a box of 1.6 it spans 1.4 to 2.2 above the position.
    const Vec2 at = hanging ? Vec2(m_position.x, m_position.y + 0.6f * g_player_height) : m_position;
    if (m_collision_box) {
        m_collision_box->Set_Box(g_collision_width, height, {0.0f, base + height * 0.5f});
        m_collision_box->Set_Transform(at, 0.0f);
    }
    if (m_sensor)
        m_sensor->Set_Transform({m_position.x, m_position.y + g_player_height}, 0.0f);
    Place_Barrier_Ring();
}

View_Box Player_Actor::Get_Bounds()
{
    const AA_Box_2D box = Get_Collision_Box();
    return {box.min_x, box.min_y, box.max_x, box.max_y};
}

// Listeners -------------------------------------------------------------------------------

Teleporter_Obj* Player_Actor::Get_Teleporter() const
{
    // Only the id is remembered and it is looked up on each call, so no pointer to the station is
    // held between steps. An entity of another type under that id gives null.
    if (m_teleporter_id == No_Teleporter)
        return nullptr;
    Entity_Manager* entities = Level_Entities(m_level);
    Entity_Base* entity = entities != nullptr ? entities->Get_Entity(m_teleporter_id) : nullptr;
    return entity != nullptr && entity->Get_Obj_Type() == Teleporter_Obj::type_id ? dynamic_cast<Teleporter_Obj*>(entity)
                                                                                  : nullptr;
}

bool Player_Actor::Can_Attack() const
{
    if (!Has_Ability(Player_Ability::at_melee_attack))
        return false;
    // In a co-op game the press at a challenge teleporter is the challenge's.
    if (m_touches_challenge && m_manager != nullptr && m_manager->Is_Coop())
        return false;
    // A shrine found here turns the attack down. Can_Show_Button_Help makes the same call, so the
    // shrine's help shows exactly when the shrine claims the press.
    return Find_Upgrade_Shrine(true) == nullptr;
}

// Kind 0 asks about the map teleport and kind 1 about the upgrade shrine; any other kind gets no
// help.
bool Player_Actor::Can_Show_Button_Help(u32 kind) const
{
    switch (kind) {
    case 0: {
        // A player without a level counts as the host, so only a level that says it is not hosted
        // here hides the teleport help.
        const bool host = m_level == nullptr || m_level->Is_Host();
        const Teleporter_Obj* station = Get_Teleporter();
        return host && station != nullptr && station->Is_Ready() && Has_Ability(Player_Ability::at_map_teleport);
    }
    case 1:
        return Find_Upgrade_Shrine(true) != nullptr;
    default:
        return false;
    }
}

void Player_Actor::On_Overlap_Begin(Collision_Object& own, Collision_Object& other)
{
    // The head sensor and the attack boxes have this actor as owner too, so contacts of anything
    // but the body box are dropped, as are those of a player without health.
    if (&own != m_collision_box.Get() || m_health <= 0.0f)
        return;
    Entity_Base* entity = other.Get_Owner();
    if (entity == nullptr)
        return;
    const s32 group = other.Get_Group();
    // These groups are expected to touch the body but are not answered here; leaving quietly keeps
    // them out of the error line below.
    if (group == group_enemy_part || group == group_enemy_explosion || group == group_enemy_attack ||
        group == group_collectable || group == group_ledge_hook || group == group_breakable || group == group_hazard)
        return;
    if (group != group_level_obj) {
        JQZ_LOG_ERROR("Unsupported collision group: %d\n", group);
        return;
    }
    const s32 type = entity->Get_Obj_Type();
    if (type == Actor_Type_Collectable)
        return;
    // The type id is compared first, so the costlier dynamic_cast runs only for an entity that
    // claims to be a zone.
    if (Ability_Zone_Obj* zone = type == Ability_Zone_Obj::type_id ? dynamic_cast<Ability_Zone_Obj*>(entity) : nullptr)
        zone->Set_Player_Inside(*this, true);
    if (Teleporter_Obj* station = type == Teleporter_Obj::type_id ? dynamic_cast<Teleporter_Obj*>(entity) : nullptr) {
        m_teleporter_id = station->Get_Obj_Id();
        station->Set_Player_Inside(*this, true);
    }
    if (const Challenge_Teleporter* challenge =
            type == Challenge_Teleporter::type_id ? dynamic_cast<Challenge_Teleporter*>(entity) : nullptr) {
        m_touches_challenge = 1;
        m_challenge_target = challenge->Get_Level_Id();
    }
    if (const Upgrade_Shrine* shrine = type == Upgrade_Shrine::type_id ? dynamic_cast<Upgrade_Shrine*>(entity) : nullptr)
        Offer_Upgrade(*shrine, Level_Hud(m_level));
    // The leading 1 marks the start of a contact; On_Overlap_End sends the same fields with 0. It
    // is posted after the fields above are set, so listeners already find the new teleporter or
    // challenge.
    const Event_Invoke invoke = {1, static_cast<s32>(entity->Get_Obj_Id()), static_cast<u32>(type),
                                 static_cast<s32>(m_index), entity_type_player, -1, 0};
    Post_Local_Game_Event(Event_Ids::invoke, &invoke, sizeof(invoke));
}

// Unlike the start of a contact, the end has no health test, so a player who fell inside a zone or
// station is still taken out of it.
void Player_Actor::On_Overlap_End(Collision_Object& own, Collision_Object& other)
{
    if (&own != m_collision_box.Get() || other.Get_Group() != group_level_obj)
        return;
    Entity_Base* entity = other.Get_Owner();
    if (entity == nullptr || entity->Get_Obj_Type() == Actor_Type_Collectable)
        return;
    if (Ability_Zone_Obj* zone = entity->Get_Obj_Type() == Ability_Zone_Obj::type_id ? dynamic_cast<Ability_Zone_Obj*>(entity) : nullptr)
        zone->Set_Player_Inside(*this, false);
    // Only the teleporter remembered at the start of a contact hears that it ended.
    if (entity->Get_Obj_Type() == Teleporter_Obj::type_id && entity->Get_Obj_Id() == m_teleporter_id) {
        if (Teleporter_Obj* station = dynamic_cast<Teleporter_Obj*>(entity))
            station->Set_Player_Inside(*this, false);
        // Forgotten even if the cast fails, so Get_Teleporter gives null once the contact is over.
        m_teleporter_id = No_Teleporter;
    }
    if (entity->Get_Obj_Type() == Challenge_Teleporter::type_id) {
        m_touches_challenge = 0;
        m_challenge_target = 0;
    }
    const Event_Invoke invoke = {0, static_cast<s32>(entity->Get_Obj_Id()), static_cast<u32>(entity->Get_Obj_Type()),
                                 static_cast<s32>(m_index), entity_type_player, -1, 0};
    Post_Local_Game_Event(Event_Ids::invoke, &invoke, sizeof(invoke));
}

void Player_Actor::On_Event(const Player_Death_Event*) {}

// A grant of 1 gives the ability and 0 takes it away; other values do nothing.
void Player_Actor::On_Event(const Player_Debug_Ability_Event* payload)
{
    if (payload->m_grant == 1)
        Grant_Ability(payload->m_ability);
    else if (payload->m_grant == 0)
        Remove_Ability(payload->m_ability);
}

// Small services -----------------------------------------------------------------------------

bool Player_Actor::Is_Local_Player() const
{
    // Without a manager no player counts as local, which keeps rumble, local tips and the co-op
    // marker off.
    return m_manager != nullptr && m_manager->Get_Local_Player_Index() == m_index;
}

bool Player_Actor::Any_Item() const
{
    for (u32 k = 0; k < boss_key_cnt; ++k)
        if (Has_Item(k))
            return true;
    return false;
}

Player_Actor* Player_Actor::Get_Partner() const
{
    if (m_manager == nullptr || !m_manager->Is_Coop())
        return nullptr;
    // Maps 0 to 1 and 1 to 0, so it relies on a co-op game having exactly those two indices.
    return m_manager->Get_Player(1 - m_index);
}

u32 Player_Actor::Get_Mesh_Id() const
{
    const u32 column = m_flow_align == Flow_Align::LIGHT ? 2 : (m_flow_align == Flow_Align::DARK ? 1 : 0);
    // The row times 3 plus the column: set 1 with dark flow is 1 * 3 + 1 = 4, the dark co-op mesh.
    // The row is capped at 1 to stay within the six entries.
    return c_player_mesh_ids[std::min(m_mesh_set, 1u) * 3 + column];
}

void Player_Actor::Set_Flashback_Mesh(bool on)
{
    // Turning it on gives each player the other's row and turning it off restores its own. The row
    // is worked out from m_index, not from the current set, so repeating a call changes nothing.
    m_mesh_set = on ? 1 - (m_index == 1 ? 1u : 0u) : (m_index == 1 ? 1u : 0u);
    Show_Chosen_Mesh();
}

void Player_Actor::Show_Chosen_Mesh()
{
    if (!Has_Proto())
        return;
    const u32 chosen = Get_Mesh_Id();
    // Each id is set one way or the other, so the old mesh is hidden in the same pass that shows
    // the new one.
    for (u32 id : c_player_mesh_ids)
        m_proto->Set_Mesh_Hidden(id, id != chosen);
}

void Player_Actor::Show_Tip(u32 tip, bool local_only)
{
    Hud_Sink* hud = Level_Hud(m_level);
    if (hud == nullptr)
        return;
    // A local-only tip is dropped for the partner and sent with 0xFF in place of a player index;
    // otherwise the HUD gets this player's index, local or not.
    if (local_only) {
        if (Is_Local_Player())
            hud->Show_Tip(tip, 0xFF);
        return;
    }
    hud->Show_Tip(tip, m_index);
}

void Player_Actor::Play_Rumble(float strength, float seconds)
{
    // Only the local player's character may shake the controller here, so the partner's hits are
    // not felt.
    if (!Is_Local_Player())
        return;
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Trigger_Rumble_Both(strength, seconds);
}

Entity_Base* Player_Actor::Get_Object_Under() const
{
    // The marker value is tested first so that it never reaches the entity lookup as if it were an
    // id.
    if (m_body.Get_Object_Under() == Player_Body::no_object)
        return nullptr;
    Entity_Manager* entities = Level_Entities(m_level);
    return entities != nullptr ? entities->Get_Entity(m_body.Get_Object_Under()) : nullptr;
}
