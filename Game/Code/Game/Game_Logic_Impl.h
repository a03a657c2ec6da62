// The game's root object: sets the logic rate and runs each step; quits when asked.
#pragma once

#include "Audio/Audio_System.h"
#include "Containers/Owner_Ptr.h"
#include "Engine/Game_Logic.h"
#include "Engine/Global_Debug_Indicators.h"
#include "Engine/MiniMD5_Registry.h"
#include "System/Audio/Sub_Category_Mixer.h"

/// The game logic; its parts join it as the game grows.
class Game_Logic_Impl : public JQZ_Ombrelite_Jul_2007::Game_Logic {
public:
    /// Creates the id-name registry, sets the update rate to 60 steps per second (and so the frame
    /// cap), creates the audio system and the mixer, and creates the debug indicators.
    Game_Logic_Impl();
    /// Closes the services in the reverse of their start-up.
    ~Game_Logic_Impl() override;

    void Update_Frame(float frame_seconds) override;
    void Update(float step_seconds) override;
    bool Is_Quit_Requested() override { return m_quit_requested; }
    void Request_Quit() override { m_quit_requested = true; }

private:
    JQZ_ORVO::Owner_Ptr<JQZ_PLAT_Audio_Oct_2004::Audio_System> m_audio_system;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::MiniMD5_Registry> m_minimd5_registry;
    JQZ_ORVO::Owner_Ptr<Sub_Category_Mixer> m_sub_category_mixer;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Global_Debug_Indicators> m_debug_indicators;
    bool m_quit_requested = false;
};

/// Makes the game logic (the runner's last creation).
void Create_Game_Logic(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Logic>& out);
