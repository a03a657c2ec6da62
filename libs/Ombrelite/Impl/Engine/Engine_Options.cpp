// The engine's command-line words: splitting the line and matching the engine options.
#include "Engine/Engine_Runner.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::String;
using JQZ_ORVO::Vector;

// Splits a command line into words at spaces and applies them one at a time to an Engine_Options.
// Applying a word sets fields or queues a message but prints nothing, because the runner opens its
// log after parsing. The runner then logs the messages and, if usage_wanted is set, this table up
// to its closing nullptr.
const char* const g_engine_usage_lines[] = {
    "-windowed         Windowed mode",
    "-fullscreen       Fullscreen mode",
    "-w:<width>        Window width",
    "-h:<height>       Window height",
    "-nowinpos         Don't save/restore window rect",
    "-nolog            Don't write log.txt",
    "-noconsole        Don't display debug console",
    "-nofps\t\t\tDon't display fps counter",
    "-ctrl:xbox360     Assume Xbox 360 controller",
    "-ctrl:ps2         Assume PS2 controller",
    "-nocontrolfocus\tTake pad input even if main window not in focus",
    nullptr,
};

Vector<String> Parse_Command_Line(const char* text)
{
    Vector<String> words;
    if (text == nullptr)
        return words;
    const char* p = text;
    while (*p != 0) {
        const char* end = strchr(p, ' ');
        if (end == nullptr)
            end = p + strlen(p);
        // A run of spaces yields empty pieces, which are dropped. Quotes have no special meaning,
        // so a quoted value containing a space becomes two words.
        if (end != p)
            words.Append(String(p, end));
        // Steps past a space but stays on the terminator, so the loop test ends there and nothing
        // beyond the text is read.
        p = *end != 0 ? end + 1 : end;
    }
    return words;
}

namespace {

/// The number at text held inside the 32-bit range (unlike atoi, which overflows; long is 64-bit
/// on a 64-bit program, so strtol alone does not saturate there).
JQZ_ORVO::s32 Saturated_S32(const char* text)
{
    const long long v = strtoll(text, nullptr, 10);
    // For example, 3000000000 becomes 2147483647, and text without leading digits gives 0.
    return static_cast<JQZ_ORVO::s32>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

bool Starts_With(const char* word, const char* prefix) { return strncmp(word, prefix, strlen(prefix)) == 0; }

} // namespace

// Matching is case-sensitive, and a later word overrides an earlier one for the same field.
void Apply_Engine_Option(const char* word, Engine_Options& o)
{
    if (strcmp(word, "-windowed") == 0) {
        o.fullscreen_at_start = false;
    } else if (strcmp(word, "-nocontrolfocus") == 0 || strcmp(word, "-no_control_focus") == 0) {
        o.control_focus = false;
    } else if (strcmp(word, "-fullscreen") == 0) {
        o.fullscreen_at_start = true;
    } else if (strcmp(word, "-nolog") == 0) {
        o.write_log = false;
    } else if (strcmp(word, "-noconsole") == 0) {
        o.console = false;
    } else if (strcmp(word, "-nofps") == 0) {
        o.fps = false;
    } else if (strcmp(word, "-nowinpos") == 0) {
        o.save_window_rect = false;
    } else if (Starts_With(word, "-w:")) {
        // Skips the three prefix characters: "-w:1280" stores 1280.
        o.width = Saturated_S32(word + 3);
    } else if (Starts_With(word, "-h:")) {
        o.height = Saturated_S32(word + 3);
    } else if (strcmp(word, "-ctrl:xbox360") == 0) {
        o.controller_type = 1;
    } else if (strcmp(word, "-ctrl:ps2") == 0) {
        o.controller_type = 0;
    } else if (Starts_With(word, "-ctrl")) {
        // The exact controller words must be tested before this prefix, or they would end up here
        // too. The controller type stays as it was.
        o.messages.Append(String("Unknown input controller!"));
        o.usage_wanted = true;
    } else if (strcmp(word, "-h") == 0 || strcmp(word, "-help") == 0 || strcmp(word, "--help") == 0 ||
               strcmp(word, "-?") == 0 || strcmp(word, "/?") == 0) {
        o.usage_wanted = true;
    } else {
        String message("Unknown command line parameter: ");
        message.Append(word);
        o.messages.Append(message);
        o.usage_wanted = true;
    }
}

} // namespace JQZ_Ombrelite_Jul_2007
