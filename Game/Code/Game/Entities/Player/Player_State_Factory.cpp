// Create_Player_State: the factory that makes a player's state objects by id.
#include "Game/Entities/Player/Player_State_Machine.h"

Player_State* Create_Player_State(JQZ_ORVO::u32 id, Player_State_Machine& machine, Player_Actor*)
{
    if (id == Player_States::State_Undefined)
        return new State_Undefined(machine);
    if (id < Player_States::State_Undefined)
        return new Player_State_Empty(id, machine);
    return nullptr;
}
