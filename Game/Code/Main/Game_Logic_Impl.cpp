// The game's root object.
#include "Main/Game_Logic_Impl.h"

#include "Game/Camera/Camera_Offsets.h"
#include "Core/Log.h"
#include "Debug/Debug_Console.h"
#include "Engine/Game_Runner_Control.h"
#include "Events/Event_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Memory_Report.h"
#include "Game/Overlay_Focus_Watcher.h"
#include "Main/Progress_Report.h"
#include "Flash/Flash_Manager.h"
#include "Menu/Menu_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Network/Network_Impl.h"
#include "Network/Online_Services.h"
#include "Online/Online_Context.h"
#include "Flash/Transition_Overlay.h"
#include "Game/Hud/Game_Presentation.h"
#include "Render/Render_Target.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Command_Line_Options.h"
#include "System/Fatal_Error_Msg.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Master_Stream_Container.h"
#include "Views/Shader_Effect_Control.h"
#include "Views/View_Manager.h"

namespace {

// Steps per second asked of the runner, so one step is 1/60 s, about 16.7 ms. Update() works from
// the step_seconds it is handed and not from this constant.
constexpr float Logic_Rate = 60.0f;
constexpr float Default_Music_Volume = 0.7f;

// One pointer for the whole process and not a member, because the constructor already reports its
// steps: an observer must be set before the object is made to see them.
Game_Logic_Impl::Step_Observer g_step_observer = nullptr;

// Every caller here passes a string literal, so an observer may keep the pointer after the call
// returns.
void Note(const char* step)
{
    if (g_step_observer != nullptr)
        g_step_observer(step);
}

} // namespace

void Game_Logic_Impl::Set_Step_Observer(Step_Observer observer) { g_step_observer = observer; }

// The owner members start empty and the body fills them, so the order of these statements, not
// that of the declarations, decides what exists when. Later steps use earlier members directly:
// the links take the network's pointer, the event managers take the links, and the volumes need
// the audio system. Move a step only after checking what it reads.
Game_Logic_Impl::Game_Logic_Impl()
{
    using namespace JQZ_Ombrelite_Jul_2007;
    Note("create id registry");
    Create_MiniMD5_Registry(m_minimd5_registry);
    Note("create focus watcher");
    Create_Overlay_Focus_Watcher(m_focus_watcher);
    Note("set update rate");
    // Without a runner control the rate is left as it was and construction goes on.
    if (Game_Runner_Control* control = Game_Runner_Control::Instance())
        control->Set_Update_Rate(Logic_Rate);

    Memory_Report("Game_Logic_Impl::ctor: begin");
    JQZ_LOG("Initializing streaming.");
    Note("create master stream container");
    m_master_stream_container.Reset(new Master_Stream_Container);
    Note("create resource manager");
    Create_Resource_Manager(m_resource_manager);
    Memory_Report("Game_Logic_Impl::ctor: streamer built");

    // Each event manager's link registers with the network as the manager is made.
    Note("create network");
    // What a co-op partner must share (the lobby refuses any other): named once the log is open.
    JQZ_LOG("Build identity: %s", Online_Config::Online_Build_Identity().c_str());
    Create_Network(m_network);
    Note("create online platform");
    Create_Online_Platform(m_online_platform);
    Note("create system event manager");
    m_system_event_link.Reset(new Network_Event_Link(m_network.Get()));
    // The managers get raw pointers to links that this object owns, so each link must outlive its
    // manager. The flag is true for the system manager and false for the game manager.
    Create_Event_Manager(m_system_event_manager, true, m_system_event_link.Get());
    Note("create game event manager");
    m_game_event_link.Reset(new Network_Event_Link(m_network.Get()));
    Create_Event_Manager(m_game_event_manager, false, m_game_event_link.Get());
    // The game manager comes first here, although the system manager was made first.
    Set_Event_Managers(m_game_event_manager.Get(), m_system_event_manager.Get());
    Note("create online matching");
    Create_Online_Matching_Steam(m_online_matching);
    Note("create online rankings");
    Create_Online_Rankings(m_online_rankings);

    Note("create audio system");
    JQZ_PLAT_Audio_Oct_2004::Create_Audio_System(m_audio_system);
    m_audio_system->Init("");
    Note("create sub-category mixer");
    Create_Sub_Category_Mixer(m_sub_category_mixer);
    Memory_Report("Game_Logic_Impl::ctor: lots of other stuff built");
    Note("set volumes");
    // The two options act separately: with only the no-sound option the music volume is still set
    // to 0.7, and the master volume goes to 0.
    m_audio_system->Set_Music_Volume(Get_No_Music_Option() ? 0.0f : Default_Music_Volume);
    if (Get_No_Sound_Option())
        m_audio_system->Set_Master_Volume(0.0f);

    Note("create achievements");
    Create_Achievements(m_achievements);
    Note("create view manager");
    m_view_manager.Reset(new View_Manager);
    Note("create video plane targets");
    Create_Video_Plane_Targets(m_video_planes);
    Note("create flash manager");
    Create_Flash_Manager(m_flash_manager);
    // Both the console and the flash manager's page may be absent; the page is added only when
    // both exist.
    if (Debug_Console* console = Debug_Console::Instance())
        if (Debug_Console_Page* page = m_flash_manager->Get_Debug_Page())
            console->Add_Page(page);

    Note("create transition overlay");
    Create_Transition_Overlay(m_transition_overlay);
    m_game_presentation.Reset(new Game_Presentation);
    Note("create menu manager");
    Create_Menu_Manager(m_menu_manager);
    Note("create debug indicators");
    Create_Global_Debug_Indicators(m_debug_indicators);

    Note("init controllers");
    Init_Controllers();
    Init_Player_Controls();
    Memory_Report("Game_Logic_Impl::ctor: end");
}

// Members are reset by hand because reverse declaration order would delete the network before the
// online rankings and matching, which here go first. Those not reset in the body, such as the
// focus watcher, achievements, game presentation and debug indicators, are destroyed after it
// ends, so their destructors run when the network, audio and controllers are already gone.
Game_Logic_Impl::~Game_Logic_Impl()
{
    Note("release shader effect script");
    Shader_Effect_Control::Release_Script();
    JQZ_LOG("Closing gameplay and menus.");
    Note("delete menu manager");
    m_menu_manager.Reset();
    Note("delete transition overlay");
    m_transition_overlay.Reset();
    JQZ_LOG("Closing online rankings.");
    Note("delete online rankings");
    m_online_rankings.Reset();
    JQZ_LOG("Closing online matching.");
    Note("delete online matching");
    m_online_matching.Reset();
    JQZ_LOG("Closing event managers.");
    // Cleared before either manager is deleted, so that the shared pointers never refer to a dead
    // one.
    Set_Event_Managers(nullptr, nullptr);
    Note("delete system event manager");
    m_system_event_manager.Reset();
    Note("delete game event manager");
    m_game_event_manager.Reset();
    // The links go between the managers that were given them and the network whose pointer they
    // were built with.
    m_system_event_link.Reset();
    m_game_event_link.Reset();
    JQZ_LOG("Closing network.");
    Note("delete network");
    m_network.Reset();
    JQZ_LOG("Closing online platform.");
    Note("delete online platform");
    m_online_platform.Reset();
    JQZ_LOG("Closing flash.");
    Note("delete flash manager");
    m_flash_manager.Reset();
    JQZ_LOG("Closing rendering.");
    Note("delete view manager");
    m_view_manager.Reset();
    for (JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Render_Target>& plane : m_video_planes)
        plane.Reset();
    // The stream container logs "Freeing stream resources." as it goes.
    Note("delete resource manager");
    // Resources go before the stream container, the reverse of their creation.
    m_resource_manager.Reset();
    Note("delete master stream container");
    m_master_stream_container.Reset();
    JQZ_LOG("Closing audio systems.");
    Note("delete sub-category mixer");
    m_sub_category_mixer.Reset();
    Note("delete audio system");
    m_audio_system.Reset();
    JQZ_LOG("Destructor finished, running implicit destructors.");
    // The controllers are process-wide: released so that a later game logic starts afresh.
    Release_Player_Controls();
    Release_Controllers();
}

// The menu levels and the progress report run on every frame; the game's own frame runs between
// them only while a game manager exists.
void Game_Logic_Impl::Update_Frame(float frame_seconds)
{
    Note("menu levels post");
    m_view_manager->Update_Menu_Levels_Post(frame_seconds);
    if (Game_Manager* game = Game_Manager::Get()) {
        Note("game frame");
        game->Update_Frame(frame_seconds);
    }
    Report_Progress_Frame();
}

// The order within a step matters: the flash and debug indicator updates are each a begin and end
// pair around other services, and controllers are read before the menus, views and camera offsets
// run, so these follow the same step's input update.
void Game_Logic_Impl::Update(float step_seconds)
{
    Note("fatal error check");
    // Stream 0 failing makes the message once: the pointer then stays set for the life of this
    // object, which also skips the state query on later steps. The rest of the step still runs.
    if (!m_fatal_error && m_master_stream_container->Get_Stream_State(0) == Master_Stream_Container::Stream_Failed)
        m_fatal_error.Reset(new Fatal_Error_Msg);
    Note("flash begin");
    m_flash_manager->Begin_Update(step_seconds);
    Note("network receive");
    m_network->Update(step_seconds);
    Note("shader effects");
    Shader_Effect_Control::Update(step_seconds);
    Note("audio");
    m_audio_system->Update();
    m_sub_category_mixer->Update(step_seconds);
    Note("debug indicators begin");
    m_debug_indicators->Begin();
    Note("streams");
    m_master_stream_container->Update();
    m_resource_manager->Update_All(step_seconds);
    Note("network serializers");
    m_network->Update_Serializers(step_seconds);
    Note("online");
    m_online_platform->Update(step_seconds);
    m_online_matching->Update(step_seconds);
    m_online_rankings->Update(step_seconds);
    Note("controllers");
    Update_Controllers(step_seconds);
    Note("flash end");
    m_flash_manager->End_Update();
    Note("transition overlay");
    m_transition_overlay->Update(step_seconds);
    Note("menus");
    m_menu_manager->Update(step_seconds);
    Note("debug indicators end");
    m_debug_indicators->End();
    Note("network receive");
    // The network's second update in the step, after the menus, with the same step_seconds. It
    // reports the same step name as the first, so an observer sees "network receive" twice per
    // step.
    m_network->Update(step_seconds);
    Note("views");
    m_view_manager->Update_Menu_Levels(step_seconds);
    m_view_manager->Update_Active_Views(step_seconds);
    Note("camera offsets");
    Update_Camera_Offsets(step_seconds);
    Note("focus watcher");
    m_focus_watcher->Update();
}

// The new object is fully built before Reset takes it. Pass an empty pointer: an older game logic
// held there would be destroyed afterwards, and its destructor would clear the event managers and
// release the controllers just set up.
void Create_Game_Logic(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Logic>& out)
{
    out.Reset(new Game_Logic_Impl);
}
