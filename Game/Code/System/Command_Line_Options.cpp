// The game's command-line words and the option values they set.
#include "System/Command_Line_Options.h"

#include <cstdlib>
#include <cstring>

using JQZ_ORVO::s32;
using JQZ_ORVO::s64;

// Outside the unnamed namespace, unlike the other values, because the header declares it extern
// for direct reading.
bool g_option_no_rumble = false;

namespace {

bool g_no_sound = false;
bool g_no_music = false;
bool g_force_abilities = false;
bool g_connect_lobby = false;
// 0 doubles as "no id yet": Parse_Arg tests for it to know whether it still waits for the id word.
s64 g_lobby_id = 0;
bool g_auto_host_lobby = false;
bool g_auto_find_game = false;
bool g_startup_level_switch = false;
bool g_skip_level_waits = false;
bool g_paced_frames = false;
float g_partner_wait = Default_Partner_Wait_Seconds;
float g_partner_give_up = Default_Partner_Give_Up_Seconds;

// A function-local static is built on first use, so the string is ready even for a caller that
// runs during static initialisation.
JQZ_ORVO::String& Startup_Level()
{
    static JQZ_ORVO::String s_level;
    return s_level;
}

JQZ_ORVO::String& Platform_Tag()
{
    static JQZ_ORVO::String s_tag("pc");
    return s_tag;
}

bool Is_One_Of(const char* word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (strcmp(word, w) == 0)
            return true;
    return false;
}

bool Starts_With(const char* word, const char* prefix) { return strncmp(word, prefix, strlen(prefix)) == 0; }

} // namespace

JQZ_ORVO::String Command_Line_Options::Get_Help_Text()
{
    return JQZ_ORVO::String("For command line parameter help, see Tessery Wiki");
}

bool Command_Line_Options::Parse_Arg(const char* word)
{
    // "+connect_lobby" arms this: the next word is the lobby id (a 0 leaves it armed).
    if (g_connect_lobby && g_lobby_id == 0) {
        // This must come before the rules below, since a bare number matches none of them and
        // would be refused. After "+connect_lobby", the word "123" stores 123, which closes this
        // branch, and the next word goes through the rules again.
        g_lobby_id = strtoll(word, nullptr, 10);
        return true;
    }
    if (Is_One_Of(word, {"-nosound", "-no_sound", "-nosounds", "-no_sounds"})) {
        g_no_sound = true;
        return true;
    }
    if (Is_One_Of(word, {"-force_all_abilities", "-force_abilities"})) {
        g_force_abilities = true;
        return true;
    }
    if (Is_One_Of(word, {"-norumble", "-no_rumble"})) {
        g_option_no_rumble = true;
        return true;
    }
    if (Is_One_Of(word, {"-nomusic", "-no_music"})) {
        g_no_music = true;
        return true;
    }
    if (Starts_With(word, "-startup_level:")) {
        // 15 is the length of "-startup_level:", so "-startup_level:cave" stores "cave". With
        // nothing after the colon the string is empty and the getter gives null, while the switch
        // below is still set.
        Startup_Level() = word + 15;
        g_startup_level_switch = true;
        return true;
    }
    if (strcmp(word, "-skip_level_waits") == 0) {
        g_skip_level_waits = true;
        return true;
    }
    // A time that is no positive number leaves the default.
    if (Starts_With(word, "-partner_wait:") || Starts_With(word, "-partner_give_up:")) {
        const bool wait = Starts_With(word, "-partner_wait:");
        // The prefix test above guarantees a colon, so strchr cannot return null here.
        const char* text = std::strchr(word, ':') + 1;
        char* end = nullptr;
        const float seconds = std::strtof(text, &end);
        // The whole text must be a number: "2.5" is stored, while "2.5s" and an empty text are
        // not. The two comparisons also refuse zero, negatives, NaN and infinity. A refused value
        // still counts as the game's word and leaves the current time as it was.
        if (end != text && *end == 0 && seconds > 0.0f && seconds < 1.0e6f)
            (wait ? g_partner_wait : g_partner_give_up) = seconds;
        return true;
    }
    // Claimed without storing anything, so the word is not reported back as unknown to this
    // handler.
    if (Starts_With(word, "-debug_steamapi"))
        return true;
    if (Starts_With(word, "+connect_lobby")) {
        // Only arms the wait; the id comes with the next call, and text attached to this word is
        // not read.
        g_connect_lobby = true;
        return true;
    }
    return false;
}

Command_Line_Options* Get_Command_Line_Options()
{
    static Command_Line_Options s_options;
    return &s_options;
}

bool Get_No_Sound_Option() { return g_no_sound; }
bool Get_No_Music_Option() { return g_no_music; }
bool Get_No_Rumble_Option() { return g_option_no_rumble; }
bool Get_Force_Abilities_Option() { return g_force_abilities; }
bool Has_Startup_Level_Switch() { return g_startup_level_switch; }
const char* Get_Startup_Level_Option() { return Startup_Level().Is_Empty() ? nullptr : Startup_Level().C_Str(); }
bool Get_Skip_Level_Waits_Option() { return g_skip_level_waits; }
bool Get_Paced_Frames_Option() { return g_paced_frames; }
void Set_Paced_Frames_Option(bool paced) { g_paced_frames = paced; }
float Get_Partner_Wait_Seconds() { return g_partner_wait; }
float Get_Partner_Give_Up_Seconds() { return g_partner_give_up; }
bool Has_Connect_Lobby_Option() { return g_connect_lobby; }
s64 Get_Connect_Lobby_Id() { return g_lobby_id; }
bool Get_Auto_Host_Lobby_Option() { return g_auto_host_lobby; }
bool Get_Auto_Find_Game_Option() { return g_auto_find_game; }
const char* Get_Platform_Name() { return Platform_Tag().Is_Empty() ? nullptr : Platform_Tag().C_Str(); }
s32 Get_Platform_Id() { return 2; }

void Reset_Command_Line_Option_Values()
{
    // Each value a word or setter can change must be put back here, or it carries over into the
    // next test. The platform tag is left out because nothing here changes it.
    g_no_sound = g_no_music = g_option_no_rumble = g_force_abilities = false;
    g_connect_lobby = g_auto_host_lobby = g_auto_find_game = false;
    g_lobby_id = 0;
    Startup_Level().Clear();
    g_startup_level_switch = false;
    g_skip_level_waits = false;
    g_paced_frames = false;
    g_partner_wait = Default_Partner_Wait_Seconds;
    g_partner_give_up = Default_Partner_Give_Up_Seconds;
}
