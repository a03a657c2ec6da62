// The game's root object as the engine sees it: stepped, updated per frame, asked whether to quit.
#pragma once

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// One instance per run, made by the game's factory; the main loop asks it when to stop.
class Game_Logic : public JQZ_ORVO::Global_Singleton<Game_Logic> {
public:
    /// Once per rendered frame, after the frame's steps; seconds since the last frame.
    virtual void Update_Frame(float frame_seconds) = 0;
    /// Once per fixed logic step; seconds of one step.
    virtual void Update(float step_seconds) = 0;
    /// True once the game wants the main loop to end.
    virtual bool Is_Quit_Requested() = 0;
    /// Asks the main loop to end after the current frame.
    virtual void Request_Quit() = 0;
};

/// The game's factory of its logic object, handed to the engine runner.
using Game_Logic_Factory = void (*)(JQZ_ORVO::Owner_Ptr<Game_Logic>& out);

} // namespace JQZ_Ombrelite_Jul_2007
