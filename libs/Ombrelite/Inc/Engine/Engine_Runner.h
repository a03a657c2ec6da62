// The engine runner: owns the whole run from the command line and settings to the last release.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Display/Display_Control.h"
#include "Engine/Game_Logic.h"
#include "Render/Game_Renderer.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "String/String.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Cycler_Clock;

/// The game's handler of its own command-line words; offered every word before the engine.
class Command_Line_Option_Handler {
public:
    virtual ~Command_Line_Option_Handler() = default;
    /// The help text logged after the engine's usage lines.
    virtual JQZ_ORVO::String Get_Help_Text() = 0;
    /// Nothing.
    virtual void Reserved() = 0;
    /// True when word is the game's (the engine then does not look at it).
    virtual bool Parse_Arg(const char* word) = 0;
};

/// What the engine uses of the game's controls object: its rumble setting.
class Engine_Controls {
public:
    virtual ~Engine_Controls() = default;
    /// Whether rumble is on.
    virtual bool Is_Rumble_Enabled() = 0;
    /// Switches rumble on or off.
    virtual void Set_Rumble_Enabled(bool enabled) = 0;
};

/// The game's factory of its controls object (made first, released last).
using Engine_Controls_Factory = void (*)(JQZ_ORVO::Owner_Ptr<Engine_Controls>& out);

/// What the game hands the runner besides its factories, valid for the whole run.
struct Engine_Setup {
    /// The game's render slot settings, for the renderer factory.
    const Render_Slot_Settings* render_slots = nullptr;
    /// The game's parameter mapping table [begin, end), added after the engine's before the
    /// renderer is made, when not empty.
    const Parameter_Mapping* parameter_mappings_begin = nullptr;
    const Parameter_Mapping* parameter_mappings_end = nullptr;
    /// The game's controls factory (null: the run has no controls object).
    Engine_Controls_Factory create_controls = nullptr;
    /// The clock the runner paces frames and steps by (kept, not owned; null: the real clock).
    Cycler_Clock* clock = nullptr;
};

/// The runner's command-line state while the words are taken.
struct Engine_Options {
    bool write_log = true;
    bool console = true;
    /// Has no effect.
    bool fps = true;
    bool usage_wanted = false;
    bool fullscreen_at_start = false;
    bool save_window_rect = true;
    /// Pad input only while the main window has the focus.
    bool control_focus = true;
    /// 1 Xbox 360 layout, 0 PS2 layout.
    JQZ_ORVO::s32 controller_type = 1;
    /// Requested window size.
    JQZ_ORVO::s32 width = 0;
    JQZ_ORVO::s32 height = 0;
    /// Messages logged once the log is open, each as it stands.
    JQZ_ORVO::Vector<JQZ_ORVO::String> messages;
};

/// Splits the command line into words at single spaces; no quoting, no empty words.
JQZ_ORVO::Vector<JQZ_ORVO::String> Parse_Command_Line(const char* text);

/// Applies the first engine option that matches word (unknown words ask for the usage).
void Apply_Engine_Option(const char* word, Engine_Options& options);

/// The usage lines, in order, ending with a null.
extern const char* const g_engine_usage_lines[];

/// Replaceable factories of what the runner creates itself (tests install recording ones).
struct Engine_Runner_Factories {
    /// Makes the main window: out width, height, aspect; the native window or null.
    void* (*create_main_window)(JQZ_ORVO::s32* out_width, JQZ_ORVO::s32* out_height, float* out_aspect,
                                JQZ_ORVO::s32 width, JQZ_ORVO::s32 height, bool fullscreen);
    /// Creates the input object and the control mapper factory that owns it.
    void (*create_input)();
    /// Releases the control mapper factory with its input.
    void (*release_input)();
    /// Creates the scripting service.
    void (*create_scripting)();
    /// Releases the scripting service.
    void (*release_scripting)();
    /// Creates the display control.
    void (*create_display)(const Display_Control_Start& start);
    /// Releases the display control.
    void (*release_display)();
};

/// The factories in use.
Engine_Runner_Factories& Get_Engine_Runner_Factories();
/// The real factories.
const Engine_Runner_Factories& Default_Engine_Runner_Factories();

/// Makes the main window titled "Umbrane": centred, hidden unless full screen; events drained and
/// the cursor hidden. Null when it cannot be made.
void* Create_Main_Window(JQZ_ORVO::s32* out_width, JQZ_ORVO::s32* out_height, float* out_aspect,
                         JQZ_ORVO::s32 width, JQZ_ORVO::s32 height, bool fullscreen);

/// The controls object of the running engine (null outside a run).
Engine_Controls* Get_Engine_Controls();

/// Runs the game; 0 after a normal run, 1 when the main window cannot be created. options may be null.
int Run_Engine(void* instance, void* previous_instance, const char* command_line, int show_command,
               Game_Logic_Factory create_logic, Game_Renderer_Factory create_renderer,
               Command_Line_Option_Handler* options, const Engine_Setup& setup);

} // namespace JQZ_Ombrelite_Jul_2007
