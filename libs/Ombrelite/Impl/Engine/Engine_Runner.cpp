// Run_Engine: start-up in a fixed order, the main loop, the settings written back, shut-down in order.
#include "Engine/Engine_Runner.h"

#include "Core/Log.h"
#include "Display/Display_Control.h"
#include "Engine/Control_Mapper.h"
#include "Engine/Game_Runner.h"
#include "Engine/Input_Settings.h"
#include "Engine/Sys_Info.h"
#include "Engine/Window_Settings.h"
#include "Exceptions/Assert.h"
#include "Input/Input.h"
#include "SDL_Platform/SDL_Platform.h"
#include "Scripting/Scripting.h"
#include "Thread/Native_Mutex.h"
#include "Thread/Native_Semaphore.h"
#include "Thread/Thread_Starter.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <xmmintrin.h>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::String;

namespace {

// Runs the whole program: settings are read, command-line words override them, the log opens, then
// window, input, threads, scripting, display, renderer, runner and logic come up in that order.
// Window, input, scripting and display are made through a replaceable table of functions, whose
// default entries keep their objects in the globals here. After the main loop the current state is
// written back to the settings file before the parts it is read from are released. A failed window
// skips all of that and returns 1.
constexpr unsigned int Flush_To_Zero = 0x8000;
constexpr Uint32 Window_Failure_Wait_Ms = 5000;

// Borrowed pointer: Run_Engine owns the object and clears this before destroying it. It stays null
// when the setup supplies no create_controls.
Engine_Controls* g_controls = nullptr;

// What the real factories made, released by their release functions.
Owner_Ptr<Control_Mapper_Factory> g_control_mapper_factory;
Owner_Ptr<Display_Control> g_display_control;

// The input is moved into the mapper factory, so no separate global holds it and the release
// function resets just the factory.
void Create_Input_And_Mapper()
{
    Owner_Ptr<JQZ_Pivrex_Sep_2002::Input> input;
    JQZ_Pivrex_Sep_2002::Create_Input(input);
    Create_Control_Mapper_Factory(g_control_mapper_factory, std::move(input));
}

void Release_Input_And_Mapper() { g_control_mapper_factory.Reset(); }

Owner_Ptr<Scripting> g_scripting;

void Create_Scripting_Service() { Create_Scripting(g_scripting); }
void Release_Scripting_Service() { g_scripting.Reset(); }

void Create_Display(const Display_Control_Start& start) { Create_Display_Control(g_display_control, start); }
void Release_Display() { g_display_control.Reset(); }

const Engine_Runner_Factories g_default_factories = {
    Create_Main_Window, Create_Input_And_Mapper, Release_Input_And_Mapper, Create_Scripting_Service,
    Release_Scripting_Service, Create_Display, Release_Display,
};

// A writable copy of the defaults. Run_Engine calls through it, so entries must be replaced before
// the run, and create and release entries should be replaced in pairs.
Engine_Runner_Factories g_factories = g_default_factories;

void Log_Text(const char* text) { JQZ_LOG("%s", text); }

} // namespace

Engine_Runner_Factories& Get_Engine_Runner_Factories() { return g_factories; }
const Engine_Runner_Factories& Default_Engine_Runner_Factories() { return g_default_factories; }
Engine_Controls* Get_Engine_Controls() { return g_controls; }

// Returns the SDL window, or null on failure, in which case the out parameters are left unwritten.
// The size reported is the one the window really got, which can differ from the one asked for.
void* Create_Main_Window(s32* out_width, s32* out_height, float* out_aspect, s32 width, s32 height, bool fullscreen)
{
    // The render device draws through OpenGL into this window.
    const Uint32 flags = SDL_WINDOW_OPENGL | (fullscreen ? (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_SHOWN) : 0);
    if (!vzn::Create_Window(width, height, "Umbrane", flags))
        return nullptr;
    // The native handle on this platform is the SDL window itself.
    SDL_Window* window = vzn::Get_Main_Window();
    if (window == nullptr)
        return nullptr;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    *out_width = w;
    *out_height = h;
    *out_aspect = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    SDL_Event event;
    // Discards events queued up to now, so the main loop does not handle them.
    while (SDL_PollEvent(&event)) {
    }
    vzn::Show_Cursor(false);
    return window;
}

int Run_Engine(void*, void*, const char* command_line, int, Game_Logic_Factory create_logic,
               Game_Renderer_Factory create_renderer, Command_Line_Option_Handler* handler, const Engine_Setup& setup)
{
    if (command_line == nullptr)
        command_line = "";
    srand(static_cast<unsigned int>(time(nullptr)));
    // Makes SSE results too small for a normal float become zero. The register belongs to the
    // calling thread, and the OR keeps its other bits.
    _mm_setcsr(_mm_getcsr() | Flush_To_Zero);

    Set_Fullscreen_At_Start(false);
    Engine_Options options;

    Owner_Ptr<Engine_Controls> controls;
    if (setup.create_controls != nullptr)
        setup.create_controls(controls);
    g_controls = controls.Get();

    Window_Settings settings;
    Read_Settings_File(settings);
    Set_Step_Hash_Interval(settings.step_hash_interval);
    // The saved values go in before the words are parsed, so the command line wins: a saved width
    // of 1024 with "-w:1280" asks for 1280.
    options.width = settings.main_width;
    options.height = settings.main_height;
    options.fullscreen_at_start = settings.fullscreen;

    JQZ_ORVO::Vector<String> words = Parse_Command_Line(command_line);
    for (const String& word : words) {
        // The handler sees each word first. One it accepts never reaches the engine options, so it
        // can also take over an engine word.
        if (handler != nullptr && handler->Parse_Arg(word.C_Str()))
            continue;
        Apply_Engine_Option(word.C_Str(), options);
    }
    Set_Fullscreen_At_Start(options.fullscreen_at_start);
    if (!options.save_window_rect)
        Set_Save_Window_Rect(false);
    Input_Settings input_settings;
    // Read, change, store: the setter replaces the whole struct, so fields not touched here must
    // be fetched first.
    Get_Input_Settings(&input_settings);
    input_settings.controller_type = options.controller_type;
    input_settings.control_focus = options.control_focus;
    Set_Input_Settings(input_settings);

    JQZ_Core_Dec_2005::Set_Printf_Log_Listener(0);
    // The log can open only after parsing, since "-nolog" decides whether it does. That is why
    // option messages were collected rather than logged at once.
    if (options.write_log) {
        String path(vzn::Get_Preference_Path());
        path.Append("log.txt");
        JQZ_Core_Dec_2005::Set_File_Dump_Log_Listener(path.C_Str(), 1);
        JQZ_LOG("-------------------------");
        JQZ_LOG("------  LOG OPENED ------");
        JQZ_LOG("-------------------------");
        char banner[256];
        // Cuts a longer build text to 255 characters plus the terminator.
        snprintf(banner, sizeof(banner), "%s", Get_Build_Text());
        Log_Text(banner);
    } else {
        JQZ_LOG("Not writing log file.");
    }
    // Collected texts hold command-line words: logged as text, never as formats.
    for (const String& message : options.messages)
        Log_Text(message.C_Str());
    if (options.usage_wanted) {
        JQZ_LOG("Usage:");
        for (const char* const* line = g_engine_usage_lines; *line != nullptr; ++line)
            Log_Text(*line);
        if (handler != nullptr)
            JQZ_LOG("%s\n", handler->Get_Help_Text().C_Str());
    }
    JQZ_LOG("Command line: %s", command_line);

    int exit_code = 1;
    Display_Control_Start start = {};
    // Fills in the real width, height and aspect, which later go to create_display in the same
    // struct.
    void* window = g_factories.create_main_window(&start.width, &start.height, &start.aspect, options.width,
                                                  options.height, Get_Fullscreen_At_Start());
    if (window == nullptr) {
        if (options.console) {
            printf("Failed to create main game window. Exiting game.\n");
            fflush(stdout);
            // Holds the program for five seconds so the message can be read before a console
            // closes.
            SDL_Delay(Window_Failure_Wait_Ms);
        }
    } else {
        // The window goes into the shared settings before create_input, so it is there for an
        // input that reads them.
        Get_Input_Settings(&input_settings);
        input_settings.main_window = window;
        Set_Input_Settings(input_settings);

        g_factories.create_input();

        // These three live on this block's stack while the setters receive their addresses, so the
        // pointers must be cleared before the block ends.
        JQZ_Thread_Nov_2004::Native_Mutex_Factory_Impl mutex_factory;
        JQZ_Thread_Nov_2004::Semaphore_Factory semaphore_factory;
        JQZ_Thread_Nov_2004::Thread_Starter_Impl thread_starter;
        JQZ_Thread_Nov_2004::Set_Native_Mutex_Factory(&mutex_factory);
        JQZ_Thread_Nov_2004::Set_Semaphore_Factory(&semaphore_factory);
        JQZ_Thread_Nov_2004::Set_Thread_Starter(&thread_starter);

        g_factories.create_scripting();

        start.native_window = window;
        start.fullscreen = Get_Fullscreen_At_Start();
        start.vsync = settings.vsync;
        start.graphics_quality = settings.graphics_quality;
        g_factories.create_display(start);

        if (setup.parameter_mappings_begin != setup.parameter_mappings_end)
            Add_Parameter_Mappings(setup.parameter_mappings_begin, setup.parameter_mappings_end);

        // Must exist before the runner, whose constructor hands its clock to the current renderer.
        Owner_Ptr<Game_Renderer> renderer;
        if (create_renderer != nullptr)
            create_renderer(renderer, setup.render_slots);

        Owner_Ptr<Game_Runner> runner;
        Create_Game_Runner(runner, setup.clock);

        Owner_Ptr<Game_Logic> logic;
        JQZ_ASSERT(create_logic != nullptr);
        if (create_logic != nullptr)
            create_logic(logic);

        // Returns on a quit event or signal, or when the logic asks to quit after a frame.
        if (logic)
            Run_Main_Loop(runner.Get(), logic.Get());

        // Everything below reads the live window, display and controls, so it has to come before
        // the releases.
        settings.fullscreen = vzn::Is_Window_Fullscreen();
        // Starts from the position read at start-up, not from zero.
        vzn::Platform_Rect rect = {settings.main_x, settings.main_y, 0, 0};
        vzn::Get_Window_Rect(&rect);
        settings.main_x = rect.left;
        settings.main_y = rect.top;
        const vzn::Platform_Size size = vzn::Get_Remembered_Window_Size();
        settings.main_width = size.width;
        settings.main_height = size.height;
        if (Display_Control* display = Display_Control::Instance()) {
            settings.vsync = display->Get_Vsync();
            settings.graphics_quality = display->Get_Graphics_Quality();
        }
        if (controls)
            settings.rumble = controls->Is_Rumble_Enabled();
        // No console window exists here: its rectangle keeps what was read.
        Write_Settings_File(settings);

        // The order matters: the runner's destructor takes its clock back from the renderer, so
        // the runner goes before the renderer.
        logic.Reset();
        g_factories.release_input();
        runner.Reset();
        g_factories.release_display();
        renderer.Reset();
        g_factories.release_scripting();
        JQZ_Thread_Nov_2004::Set_Thread_Starter(nullptr);
        JQZ_Thread_Nov_2004::Set_Semaphore_Factory(nullptr);
        JQZ_Thread_Nov_2004::Set_Native_Mutex_Factory(nullptr);
        exit_code = 0;
    }

    words.Free();
    options.messages.Free();
    // Cleared before the owner is reset, so Get_Engine_Controls gives null rather than an object
    // being destroyed.
    g_controls = nullptr;
    controls.Reset();
    return exit_code;
}

} // namespace JQZ_Ombrelite_Jul_2007
