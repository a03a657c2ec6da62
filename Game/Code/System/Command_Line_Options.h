// The game's own command-line options: the handler the runner offers every word, and the values.
#pragma once

#include "Base/Types.h"
#include "Engine/Engine_Runner.h"
#include "String/String.h"

/// Takes the game's words and stores what they set in the process-wide option values.
class Command_Line_Options : public JQZ_Ombrelite_Jul_2007::Command_Line_Option_Handler {
public:
    /// "For command line parameter help, see Tessery Wiki".
    JQZ_ORVO::String Get_Help_Text() override;
    /// Nothing.
    void Reserved() override {}
    /// True when the word was the game's; the first matching rule wins.
    bool Parse_Arg(const char* word) override;
};

/// The one handler, made on the first call.
Command_Line_Options* Get_Command_Line_Options();

/// Set by "-norumble" / "-no_rumble": no rumble request has any effect.
extern bool g_option_no_rumble;

/// The no-sound option.
bool Get_No_Sound_Option();
/// The no-music option.
bool Get_No_Music_Option();
/// The no-rumble option.
bool Get_No_Rumble_Option();
/// The force-abilities option (nothing reads it).
bool Get_Force_Abilities_Option();
/// The start-up level, or null when it is empty.
const char* Get_Startup_Level_Option();
/// True after "-startup_level:" (even with no name): a game starts at once, not the menus.
bool Has_Startup_Level_Switch();
/// True after "-skip_level_waits" (for test runs whose checks are not about them): a level loads
/// without its minimum time on the load screen, and the screen transitions end at once.
bool Get_Skip_Level_Waits_Option();
/// True when the program's frames are paced (TESSERY_PACED_FRAMES=1: each frame one step, as fast as
/// the machine goes): watchdogs then count real seconds (Watchdog_Clock). Set by the program's start.
bool Get_Paced_Frames_Option();
void Set_Paced_Frames_Option(bool paced);
/// Co-op watchdog: after this long without the partner's input the game shows that it waits
/// ("-partner_wait:<seconds>"), and after the longer time it gives the game up
/// ("-partner_give_up:<seconds>", counted from the same moment).
constexpr float Default_Partner_Wait_Seconds = 5.0f;
constexpr float Default_Partner_Give_Up_Seconds = 60.0f;
float Get_Partner_Wait_Seconds();
float Get_Partner_Give_Up_Seconds();
/// True after "+connect_lobby".
bool Has_Connect_Lobby_Option();
/// The lobby to join (0 when none was given).
JQZ_ORVO::s64 Get_Connect_Lobby_Id();
/// Always false in this build.
bool Get_Auto_Host_Lobby_Option();
/// Always false in this build.
bool Get_Auto_Find_Game_Option();
/// The platform tag ("pc"), or null when it is empty.
const char* Get_Platform_Name();
/// The platform id: 2 (PC); 0 and 1 are the Xbox-style and PlayStation-style values.
JQZ_ORVO::s32 Get_Platform_Id();

/// Sets every option value back to its start (for tests).
void Reset_Command_Line_Option_Values();
