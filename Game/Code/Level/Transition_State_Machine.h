// Transition_State_Machine: turns a forced transition into the transition that enters a level.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Game_Events.h"

/// Executes every forced transition at once: posts transition_execute with the destination
/// level and the value as the target portal (no fades until the screen effects exist).
class Transition_State_Machine : private System_Event_Handler<Transition_Forced_Event> {
public:
    Transition_State_Machine() = default;
    bool Is_Active() const { return false; }

private:
    void On_Event(const Transition_Forced_Event* payload) override;
};
