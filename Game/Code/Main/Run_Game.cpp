// Run_Game: the render slot settings, the online platform and the platform layer around the engine.
#include "Main/Run_Game.h"

#include "Core/Log.h"
#include "D3D9/gl33/GL33_Direct3D.h"
#include "Engine/Engine_Runner.h"
#include "Engine/System_Cycler.h"
#include "Main/Game_Logic_Impl.h"
#include "Main/Benchmark.h"
#include "Main/Frame_Capture.h"
#include "Main/Input_Frame_Feed.h"
#include "Main/Input_Frame_Recorder.h"
#include "Main/Progress_Report.h"
#include "Main/Sparse_Renderer.h"
#include "Network/Build_Identity.h"
#include "Online/Online_API.h"
#include "Online/Online_Context.h"
#include "Render/Game_Renderer.h"
#include "SDL_Platform/SDL_Platform.h"
#include "System/Command_Line_Options.h"
#include "System/Game_Resources.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Render_Slots.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace {

// The engine sees the controls object only through its rumble setting.
class Game_Controls_Holder : public JQZ_Ombrelite_Jul_2007::Engine_Controls {
public:
    Game_Controls_Holder() { Create_Tessery_Controls(m_controls, 0); }
    // Without a controls object rumble reads as off, and the setter below drops the value.
    bool Is_Rumble_Enabled() override { return m_controls && m_controls->Is_Rumble_Enabled(); }
    void Set_Rumble_Enabled(bool enabled) override
    {
        if (m_controls)
            m_controls->Set_Rumble_Enabled(enabled);
    }

private:
    JQZ_ORVO::Owner_Ptr<Tessery_Controls> m_controls;
};

void Create_Game_Controls(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Engine_Controls>& out)
{
    out.Reset(new Game_Controls_Holder);
}

// The severity is ignored. The text goes through "%s" so that a percent sign in it is not taken as
// a format.
void Online_Warning_Hook(int, const char* text) { SDL_Log("%s", text); }

} // namespace

void Forward_Platform_Log(const char* text)
{
    // Log_Printf takes no channel, so the channel is selected before each message.
    JQZ_Core_Dec_2005::Select_Log_Channel(JQZ_Core_Dec_2005::Log_Channel_Normal);
    JQZ_Core_Dec_2005::Log_Printf("%s", text);
}

bool Init_Steam()
{
    // A co-op partner must run this same build with this same data: the lobby refuses any other.
    std::string data_path = "stream.dat";
    // SDL returns a string that the caller must free and that already ends in a separator, so the
    // name is appended directly. On null the bare name remains, which is looked up in the working
    // directory.
    if (char* base = SDL_GetBasePath()) {
        data_path = std::string(base) + data_path;
        SDL_free(base);
    }
    Online_Config::Set_Program_Build_Identity(Compose_Build_Identity(This_Build_Identity(data_path.c_str())));
    SteamAPI_Init();
    if (ISteamClient* client = SteamClient())
        client->SetWarningMessageHook(Online_Warning_Hook);
    if (ISteamUtils* utils = SteamUtils())
        utils->SetOverlayNotificationPosition(2);
    ISteamUser* user = SteamUser();
    // A missing user or one not logged on is only logged; the start goes on and the function still
    // returns true.
    if (user == nullptr || !user->BLoggedOn())
        SDL_LogError(0, "Steam user is not logged in\n");
    return true;
}

void Shutdown_Steam() { SteamAPI_Shutdown(); }

int Run_Game(void* instance, void* previous_instance, const char* command_line, int show_command)
{
    const JQZ_Ombrelite_Jul_2007::Render_Slot_Settings slots = Make_Render_Slot_Settings();
    JQZ_Ombrelite_Jul_2007::Engine_Setup setup;
    // setup holds a pointer to this local, as it may to paced_clock below, so both must live until
    // Run_Engine returns.
    setup.render_slots = &slots;
    Get_Rim_Shader_Param_Table(setup.parameter_mappings_begin, setup.parameter_mappings_end);
    setup.create_controls = Create_Game_Controls;
    // Recorded runs must reach the same game time at the same frame on a loaded machine too.
    JQZ_Ombrelite_Jul_2007::Cycler_Clock_Paced paced_clock;
    // Only the exact text "1" turns pacing on; "true" or "01" leaves setup.clock as it was. The
    // clock and the option are set together.
    if (const char* paced = std::getenv("TESSERY_PACED_FRAMES"); paced != nullptr && std::string(paced) == "1") {
        JQZ_LOG("Frames paced by the frame cap: one step each, at full speed");
        setup.clock = &paced_clock;
        Set_Paced_Frames_Option(true);
    }

    Init_Steam();
    vzn::Init_Platform(Forward_Platform_Log);
    // The display's device is OpenGL 3.3.
    JQZ_D3D9::Use_GL33_Direct3D();
    Install_Frame_Capture_If_Asked();
    Install_Progress_Report_If_Asked();
    // Feeding and recording can be on in the same run: the feed supplies the samples, while the
    // recorder listens to the frames the steps apply.
    Install_Input_Frames_If_Asked();
    Install_Input_Frame_Recorder_If_Asked();
    // Starts as the normal factory. Install_Draw_Every_If_Asked may replace it with the sparse
    // one, so these calls must come before Run_Engine receives the value.
    JQZ_Ombrelite_Jul_2007::Game_Renderer_Factory create_renderer = JQZ_Ombrelite_Jul_2007::Create_Game_Renderer;
    Install_Draw_Every_If_Asked(create_renderer);
    Install_Benchmark_If_Asked(create_renderer);
    const int result = JQZ_Ombrelite_Jul_2007::Run_Engine(instance, previous_instance, command_line, show_command,
                                                          Create_Game_Logic, create_renderer,
                                                          Get_Command_Line_Options(), setup);
    // Runs once the engine has returned and no more steps can come, so the last write holds the
    // whole recording.
    Finish_Input_Frame_Recording();
    // The platform layer and the online platform end in the reverse of the order they were
    // started.
    vzn::Shutdown_Platform();
    Shutdown_Steam();
    return result;
}
