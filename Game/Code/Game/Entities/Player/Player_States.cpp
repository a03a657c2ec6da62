// Player_States: the name table of the state ids.
#include "Game/Entities/Player/Player_States.h"

namespace Player_States {

namespace {

// Maps a state id to its text by plain indexing, so the strings must stand in the numeric order of
// the enum. The array bound rejects an extra string, but a forgotten one would leave a null at the
// end.
const char* const c_state_names[Count] = {
    "State_Standing",
    "State_Crouching",
    "State_Walking",
    "State_Stopping",
    "State_Pushing_Wall",
    "State_Jumping",
    "State_Falling",
    "State_Landing",
    "State_Ground_Stomp",
    "State_Ground_Slide",
    "State_Power_Dash",
    "State_Attack",
    "State_Charge_Attack",
    "State_Special_Bullet_Absorb",
    "State_Special_Beam_Attack",
    "State_Special_Smite_Attack",
    "State_Healing",
    "State_Upgrading",
    "State_Hit",
    "State_Dying",
    "State_Hanging_Ledge",
    "State_Climbing_Ledge",
    "State_Climbing_Ladder",
    "State_Wall_Attach",
    "State_Wall_Jump",
    "State_Tractor_Beam",
    "State_Undefined",
};

} // namespace

const char* Get_Name(JQZ_ORVO::u32 id)
{
    // Id 26 still has an entry; 27 and above get the fallback text.
    return id < Count ? c_state_names[id] : "State_Invalid";
}

} // namespace Player_States
