// The game's root object: creates and owns every game-wide service and runs them once per step.
#pragma once

#include "Audio/Audio_System.h"
#include "Containers/Owner_Ptr.h"
#include "Engine/Game_Logic.h"
#include "Engine/Global_Debug_Indicators.h"
#include "Engine/MiniMD5_Registry.h"
#include "Resources/Resource_Set.h"

class Achievements;
class Event_Manager;
class Fatal_Error_Msg;
class Flash_Manager;
class Game_Presentation;
class Master_Stream_Container;
class Menu_Manager;
class Network;
class Network_Event_Link;
class Online_Matching_Steam;
class Online_Platform;
class Online_Rankings;
class Overlay_Focus_Watcher;
class Sub_Category_Mixer;
class Transition_Overlay;
class View_Manager;

namespace JQZ_Ombrelite_Jul_2007 {
class Render_Target;
}

/// The game logic. The menus create the running game; this root only forwards the per-frame call
/// to it while it exists.
class Game_Logic_Impl : public JQZ_Ombrelite_Jul_2007::Game_Logic {
public:
    /// Called with the name of each step of construction, update and destruction as it begins
    /// (a probe for following the order; none by default).
    using Step_Observer = void (*)(const char* step);
    static void Set_Step_Observer(Step_Observer observer);

    /// Creates the services in their dependency order (streams and network before the event
    /// managers, whose links register with the network; audio before its volumes; controllers last).
    Game_Logic_Impl();
    /// Closes the services, logging each stage.
    ~Game_Logic_Impl() override;

    /// The late view update and, during a game, the game manager's frame.
    void Update_Frame(float frame_seconds) override;
    /// One fixed step of every game-wide service.
    void Update(float step_seconds) override;
    bool Is_Quit_Requested() override { return m_quit_requested; }
    void Request_Quit() override { m_quit_requested = true; }

private:
    bool m_quit_requested = false;
    JQZ_ORVO::Owner_Ptr<JQZ_PLAT_Audio_Oct_2004::Audio_System> m_audio_system;
    JQZ_ORVO::Owner_Ptr<Master_Stream_Container> m_master_stream_container;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Manager> m_resource_manager;
    JQZ_ORVO::Owner_Ptr<View_Manager> m_view_manager;
    JQZ_ORVO::Owner_Ptr<Menu_Manager> m_menu_manager;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Global_Debug_Indicators> m_debug_indicators;
    JQZ_ORVO::Owner_Ptr<Fatal_Error_Msg> m_fatal_error;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::MiniMD5_Registry> m_minimd5_registry;
    JQZ_ORVO::Owner_Ptr<Online_Platform> m_online_platform;
    JQZ_ORVO::Owner_Ptr<Online_Matching_Steam> m_online_matching;
    JQZ_ORVO::Owner_Ptr<Online_Rankings> m_online_rankings;
    JQZ_ORVO::Owner_Ptr<Network> m_network;
    JQZ_ORVO::Owner_Ptr<Flash_Manager> m_flash_manager;
    JQZ_ORVO::Owner_Ptr<Sub_Category_Mixer> m_sub_category_mixer;
    JQZ_ORVO::Owner_Ptr<Transition_Overlay> m_transition_overlay;
    /// Makes the HUD and screen effects of the games the menus start.
    JQZ_ORVO::Owner_Ptr<Game_Presentation> m_game_presentation;
    JQZ_ORVO::Owner_Ptr<Achievements> m_achievements;
    JQZ_ORVO::Owner_Ptr<Network_Event_Link> m_system_event_link;
    JQZ_ORVO::Owner_Ptr<Network_Event_Link> m_game_event_link;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_system_event_manager;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_game_event_manager;
    JQZ_ORVO::Owner_Ptr<Overlay_Focus_Watcher> m_focus_watcher;
    /// The video player's planes, which the splash and the cinematics show.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Render_Target> m_video_planes[3];
};

/// Makes the game logic (the runner's last creation).
void Create_Game_Logic(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Logic>& out);
