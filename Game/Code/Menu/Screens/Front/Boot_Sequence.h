// Boot_Sequence: the game-wide data loaded before the first game starts.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Resources/Resource_Set.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Ingame_Profiler_Overlay;
}

/// Step by step, once the master stream is ready: the debug console's renderer (the console is
/// enabled from then on) and the profiler's overlay, the initial resource set, then the texts and the
/// language, then the "GLOBAL" and the game-script resource sets and every script of the master stream,
/// then the sound event project and the game's event table. Screen_Boot steps it while "Loading"
/// pulses and builds the menus on it; it holds the sets while it lives.
class Boot_Sequence {
public:
    Boot_Sequence();
    ~Boot_Sequence();
    Boot_Sequence(const Boot_Sequence&) = delete;
    Boot_Sequence& operator=(const Boot_Sequence&) = delete;

    /// One step; true once everything has loaded (a master stream that fails never gets there).
    bool Update();

    enum State : JQZ_ORVO::u32 {
        Waiting_For_Stream,
        Loading_Initial_Data,
        Requesting_Global_Data,
        Loading_Global_Data,
        Loading_Sound_Events,
        Done,
    };
    State Get_State() const { return m_state; }

private:
    State m_state = Waiting_For_Stream;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> m_initial_set;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> m_global_set;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> m_script_set;
    bool m_formatter_installed = false;
    bool m_console_started = false;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Ingame_Profiler_Overlay> m_profiler_overlay;
};
