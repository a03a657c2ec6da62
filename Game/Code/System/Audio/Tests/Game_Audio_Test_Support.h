// Game audio test support: the audio fixture with the game's event table built from a test project.
#pragma once

#include "Audio_Test_Support.h"
#include "Core/MiniMD5.h"
#include "System/Audio/Audio_Event.h"

#include <string>

namespace Audio_Test {

/// Events of the game tests' project: some fixed names and some of the project's own.
extern const char* const Game_Events;

/// An audio system with Game_Events loaded and the game's event table built from it.
class Game_Audio_Fixture : public Audio_Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The minimd5 id of a name.
    static JQZ_Core_Dec_2005::MiniMD5_Id Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }
    /// The steady output level of what plays now, over 0.2 s after 0.05 s to settle.
    float Level();
};

} // namespace Audio_Test
