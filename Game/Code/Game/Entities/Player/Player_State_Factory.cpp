// Create_Player_State: the factory that makes a player's state objects by id.
#include "Game/Entities/Player/Player_State_Machine.h"
#include "Game/Entities/Player/Player_States_Air.h"
#include "Game/Entities/Player/Player_States_Attack.h"
#include "Game/Entities/Player/Player_States_Combat.h"
#include "Game/Entities/Player/Player_States_Ground.h"
#include "Game/Entities/Player/Player_States_Hold.h"
#include "Game/Entities/Player/Player_States_Hurt.h"
#include "Game/Entities/Player/Player_States_Special.h"

namespace Ids = Player_States;

// Builds one heap-allocated state object for a given id, and the machine's constructor calls it
// once for each id from 0 to 26. The guards run before the switch: 26 gives the empty state,
// anything larger gives null, and a missing character gives an inert state. The machine files each
// object under the id the object itself carries, so a case that built the wrong class would
// collide with another slot and leave its own slot empty.
Player_State* Create_Player_State(JQZ_ORVO::u32 id, Player_State_Machine& machine, Player_Actor* player)
{
    // Tested before the player check, so id 26 gives a real State_Undefined with or without a
    // character.
    if (id == Ids::State_Undefined)
        return new State_Undefined(machine);
    // The id is unsigned, so a negative value passed in wraps to a large one and is refused here
    // too.
    if (id > Ids::State_Undefined)
        return nullptr;
    // A machine without a character (its own tests) gets inert states.
    if (player == nullptr)
        return new Player_State_Empty(id, machine);
    // From here on player is not null, which the dereferences below rely on.
    switch (id) {
    case Ids::State_Standing: return new State_Standing(machine, *player);
    case Ids::State_Crouching: return new State_Crouching(machine, *player);
    case Ids::State_Walking: return new State_Walking(machine, *player);
    case Ids::State_Stopping: return new State_Stopping(machine, *player);
    case Ids::State_Pushing_Wall: return new State_Pushing_Wall(machine, *player);
    case Ids::State_Jumping: return new State_Jumping(machine, *player);
    case Ids::State_Falling: return new State_Falling(machine, *player);
    case Ids::State_Landing: return new State_Landing(machine, *player);
    case Ids::State_Ground_Stomp: return new State_Ground_Stomp(machine, *player);
    case Ids::State_Ground_Slide: return new State_Ground_Slide(machine, *player);
    case Ids::State_Power_Dash: return new State_Power_Dash(machine, *player);
    case Ids::State_Attack: return new State_Attack(machine, *player);
    case Ids::State_Charge_Attack: return new State_Charge_Attack(machine, *player);
    case Ids::State_Special_Bullet_Absorb: return new State_Special_Bullet_Absorb(machine, *player);
    case Ids::State_Special_Beam_Attack: return new State_Special_Beam_Attack(machine, *player);
    case Ids::State_Special_Smite_Attack: return new State_Special_Smite_Attack(machine, *player);
    case Ids::State_Healing: return new State_Healing(machine, *player);
    case Ids::State_Upgrading: return new State_Upgrading(machine, *player);
    case Ids::State_Hit: return new State_Hit(machine, *player);
    case Ids::State_Dying: return new State_Dying(machine, *player);
    case Ids::State_Hanging_Ledge: return new State_Hanging_Ledge(machine, *player);
    case Ids::State_Climbing_Ledge: return new State_Climbing_Ledge(machine, *player);
    case Ids::State_Climbing_Ladder: return new State_Climbing_Ladder(machine, *player);
    case Ids::State_Wall_Attach: return new State_Wall_Attach(machine, *player);
    case Ids::State_Wall_Jump: return new State_Wall_Jump(machine, *player);
    case Ids::State_Tractor_Beam: return new State_Tractor_Beam(machine, *player);
    // Ids 0 to 25 each have a case above, so this catches an id added later without one. Its inert
    // state never asks to leave, so only a request from outside would end it.
    default: return new Player_State_Empty(id, machine);
    }
}
