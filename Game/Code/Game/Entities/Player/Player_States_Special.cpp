// The special-move states of a player character.
#include "Game/Entities/Player/Player_States_Special.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_Bullet_Absorber.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;
namespace Atk = Attack_Params;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// The blink of a full bullet absorb, held until the burst ends.
constexpr u32 Blink_Absorb = 7;
// Long enough that the blink does not run out during the burst; Exit stops it by hand.
constexpr float Special_Blink_Hold = 1000.0f;

// The hashes are computed by the member initialisers when the one shared object is built. The
// order of bullet matters, because m_mode indexes it: 0 charge, 1 fail, 2 explode.
struct Special_Names {
    u32 special_attack_type = Generate_MiniMD5("special_attack_type");
    u32 frame_index = Generate_MiniMD5("frame_index");
    u32 beam_frame_idx = Generate_MiniMD5("beam_frame_idx");
    u32 action_attack_special = Generate_MiniMD5("action_attack_special");
    u32 bullet[3] = {Generate_MiniMD5("special_bullet_charge"), Generate_MiniMD5("special_bullet_fail"),
                     Generate_MiniMD5("special_bullet_explode")};
    u32 beam_charge = Generate_MiniMD5("special_beam_charge");
    u32 beam_fire = Generate_MiniMD5("special_beam_fire");
    u32 beam_charge_air = Generate_MiniMD5("special_beam_charge_air");
    u32 beam_fire_air = Generate_MiniMD5("special_beam_fire_air");
    u32 anim_melee_start = Generate_MiniMD5("anim_melee_start");
    u32 event_special_complete = Generate_MiniMD5("event_special_complete");
    u32 upgrading = Generate_MiniMD5("upgrading");
    u32 anim_upgrade = Generate_MiniMD5("anim_upgrade");
    u32 event_upgrade_complete = Generate_MiniMD5("event_upgrade_complete");
};

const Special_Names& Special_Names_Of()
{
    // Built on the first call and reused after that, so the names are not hashed again on each
    // update.
    static const Special_Names names;
    return names;
}

// Checks for a current special first, so Update and Exit can both call it and End_Special runs
// only when there is one to end.
void Special_End_Running_Special(Player_Actor& player)
{
    if (player.Get_Cur_Special_Attack() != Atk::attack_type_none)
        player.End_Special();
}

} // namespace

// State 13 ---------------------------------------------------------------------------------------

void State_Special_Bullet_Absorb::Enter()
{
    Clear_Flags(Flags::Ledge_Grab | Flags::Face_Input | Flags::Move_Input | Flags::Allow_Melee | Flags::Flow_Switch |
                Flags::Allow_Special | Flags::Allow_Charge);
    Set_Flags(Flags::Gravity);
    // With the velocity zeroed below, a tenth of the gravity makes a player who starts this in the
    // air sink slowly instead of dropping.
    Controls().gravity_scale = 0.1f;
    m_player->Start_Special(Atk::special_attack_bullet_shield);
    Set_Vel(0.0f, 0.0f);
    // Exit leaves m_mode and the shown progress as they were, so each run has to start them over
    // here.
    m_mode = 0;
    m_shown_progress = 0.0f;
}

// Only chooses the next state. Update returns straight after calling it, so that the movement
// checks further down cannot replace the choice.
void State_Special_Bullet_Absorb::End_State()
{
    m_next_id = Mover_Ground() ? Ids::State_Standing : Ids::State_Falling;
}

void State_Special_Bullet_Absorb::Update(float)
{
    const Player_Input_State& in = Input();
    if (Anim_Event(Special_Names_Of().anim_melee_start))
        m_player->Start_Special(Atk::special_attack_bullet_shield_atk);
    // This event ends the state in any mode, and it is the only way out of Update while charging
    // or exploding.
    if (Anim_Event(Special_Names_Of().event_special_complete)) {
        End_State();
        return;
    }
    // The outcome is decided once: both branches move m_mode away from 0, so later updates skip
    // this block.
    if (m_mode == 0 && m_player->Get_Absorber().Is_Done()) {
        // Any progress above 0 counts as a catch and leads to the burst; exactly 0 is a failed
        // absorb.
        if (m_player->Get_Absorber().Get_Progress() > 0.0f) {
            m_mode = 2;
            Special_End_Running_Special(*m_player);
            m_player->Start_Blink(Blink_Absorb, Special_Blink_Hold, true);
        } else {
            m_mode = 1;
            // A failed absorb gives back attacks, charge, flow switch and specials at once.
            // Move_Input, Face_Input and Ledge_Grab stay cleared until the state is left.
            Set_Flags(Flags::Allow_Melee | Flags::Allow_Charge | Flags::Flow_Switch | Flags::Allow_Special);
            Special_End_Running_Special(*m_player);
            // In the air a failed absorb falls straight away; on the ground the state stays until
            // an input or the completion event ends it.
            if (!Mover_Ground()) {
                End_State();
                return;
            }
        }
    }
    // Only a failed absorb may be broken off by movement. Charging and exploding ignore the input
    // below.
    if (m_mode != 1)
        return;
    if (in.jump_pressed)
        m_next_id = m_player->Can_Ground_Slide(0.0f) ? Ids::State_Ground_Slide : Ids::State_Jumping;
    if (std::fabs(in.input_x) > g_input_dead_zone)
        m_next_id = Ids::State_Walking;
    else if (m_player->Can_Ground_Slide(0.0f))
        m_next_id = Ids::State_Ground_Slide;
    else if (in.input_y < -g_input_zone_crouch)
        m_next_id = Ids::State_Crouching;
}

void State_Special_Bullet_Absorb::Apply_Anim_Vars()
{
    const Special_Names& s = Special_Names_Of();
    // Each call closes 5% of the remaining gap, so the shown value trails the real one: with a
    // target of 1 it goes 0, 0.05, 0.0975 and so on.
    m_shown_progress += (m_player->Get_Absorber().Get_Progress() - m_shown_progress) * 0.05f;
    // Packs two facts into one index: bit 0 is set in the air, bit 1 when facing right. A player
    // in the air facing right gives 1 + 2 = 3.
    Anim_Number(Anim_Names().anim_index,
                static_cast<float>((m_player->Is_On_Ground() ? 0 : 1) + (Facing_Right() ? 2 : 0)));
    Anim_Number(s.frame_index, m_shown_progress);
    // The bound keeps the index inside the three names; a mode outside them would show the charge.
    Anim_Text(s.special_attack_type, s.bullet[m_mode < 3 ? m_mode : 0]);
    Anim_Text(Anim_Names().player_action, s.action_attack_special);
}

void State_Special_Bullet_Absorb::Exit()
{
    // Only mode 2 started the blink, so another mode must not stop a blink it does not own.
    if (m_mode == 2)
        m_player->Stop_Blink();
    // Covers leaving while still charging, and the attack that the anim_melee_start event may have
    // started since the shield ended.
    Special_End_Running_Special(*m_player);
    Anim_Text(Special_Names_Of().special_attack_type, Anim_Names().none);
}

// State 14 ---------------------------------------------------------------------------------------

void State_Special_Beam_Attack::Enter()
{
    // Gravity is cleared together with movement and facing input, so the beam's angle alone turns
    // the player in this state.
    Clear_Flags(Flags::Allow_Melee | Flags::Allow_Charge | Flags::Gravity | Flags::Ledge_Grab | Flags::Face_Input |
                Flags::Allow_Special | Flags::Move_Input);
    m_player->Start_Special(Atk::special_attack_focus_beam);
}

void State_Special_Beam_Attack::Update(float)
{
    const Player_Beam_Attack& beam = m_player->Get_Beam();
    const float angle = beam.Get_Angle_Degrees();
    // Turns the player when the beam points to the other side, for example at -30 degrees while
    // facing the positive way. An angle of 0 has no side and keeps the facing.
    if (angle != 0.0f && Sign_Of(angle) != Facing())
        m_player->Set_Facing_Dir(-m_player->Get_Facing_Dir());
    // Each of these reroutes on its next update.
    if (beam.Is_Finished())
        m_next_id = Mover_Ground() ? Ids::State_Falling : Ids::State_Standing;
}

void State_Special_Beam_Attack::Apply_Anim_Vars()
{
    const Special_Names& s = Special_Names_Of();
    const Player_Beam_Attack& beam = m_player->Get_Beam();
    Blend_Time(0.2f);
    Anim_Text(Anim_Names().player_action, s.action_attack_special);
    const bool ground = m_player->Is_On_Ground();
    const bool firing = beam.Is_Firing();
    Anim_Text(s.special_attack_type, firing ? (ground ? s.beam_fire : s.beam_fire_air)
                                            : (ground ? s.beam_charge : s.beam_charge_air));
    // Maps the size of the angle to a frame position, ignoring its sign: 0 degrees gives 1, 90 or
    // -90 gives 0.5, and 180 gives 0.
    Anim_Number(s.beam_frame_idx, 1.0f - std::fabs(beam.Get_Angle_Degrees() / 180.0f));
}

void State_Special_Beam_Attack::Exit()
{
    Anim_Text(Anim_Names().player_action, Anim_Names().action_none);
    Anim_Text(Special_Names_Of().special_attack_type, Anim_Names().none);
    // Ends the beam special here as well, so that it does not outlast a state left before the beam
    // finished.
    Special_End_Running_Special(*m_player);
}

// State 17 ---------------------------------------------------------------------------------------

void State_Upgrading::Enter()
{
    Clear_Flags(Flags::Ledge_Grab | Flags::Face_Input | Flags::Gravity | Flags::Allow_Melee | Flags::Flow_Switch |
                Flags::Move_Input);
    // Paired with the reset in Exit; a new way out of this state must still pass through Exit.
    m_player->Set_Awesome(true);
    // Stops the player in place; with Gravity cleared above, one who starts in the air does not
    // begin to fall.
    Set_Vel(0.0f, 0.0f);
}

void State_Upgrading::Update(float)
{
    // The payment waits for this animation event, not for Enter. It is tested before the
    // completion event, so an update that sees both still pays before leaving.
    if (Anim_Event(Special_Names_Of().anim_upgrade))
        m_player->Purchase_Upgrade();
    if (!Anim_Event(Special_Names_Of().event_upgrade_complete))
        return;
    if (m_player->Is_On_Ground())
        m_next_id = Input().input_x > g_input_action_zone ? Ids::State_Walking : Ids::State_Standing;
    else
        m_next_id = Ids::State_Falling;
}

void State_Upgrading::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Text(n.anim_state, n.none);
    Anim_Text(n.player_action, Special_Names_Of().upgrading);
    Anim_Text(n.player_state, Special_Names_Of().upgrading);
}

void State_Upgrading::Exit()
{
    Anim_Text(Anim_Names().player_action, Anim_Names().none);
    m_player->Set_Awesome(false);
}
