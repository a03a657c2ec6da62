// Coop_Pair: the key sequences and settings with which two copies of the program meet in a lobby
// and start a co-op game, shared by the co-op program tests.
#pragma once

#include "Program_Run.h"

#include "Core/Poll_Until.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

// The splash skipped, title, main menu, multiplayer; each screen is waited for, and the online
// menu checks the user for a few steps (F13 does nothing) before its list takes keys.
inline const std::string Coop_To_Online_Menu =
    "Screen=Screen_Splash,Return,Return,Screen=Screen_Title,Return,Screen=Screen_Main,Down,"
    "Return,Screen=Screen_Multiplayer_Online,F13:10,";
// Create game, off the public/private row, the first (empty) story slot; in the lobby, once the
// partner's ready mark came in, ready and then start. Return is also the keyboard's start key.
inline const std::string Coop_Host_To_Ready_Partner = Coop_To_Online_Menu +
                                                      "Down,Down,Return,Screen=Screen_Game_Parameter_Select,Down,Return,"
                                                      "Screen=Screen_Multiplayer_Lobby,Log=Lobby: Changing client state to 1.,F13:10,";
inline const std::string Coop_Host_Keys = Coop_Host_To_Ready_Partner + "Return,F13:10,Return";
// Quick match; once the host's answer to the join came in, ready.
inline const std::string Coop_Client_Keys =
    Coop_To_Online_Menu + "Return,Screen=Screen_Multiplayer_Lobby,Log=Online_Matching: Player ',F13:10,Return";

// The sample world's start level, where a new story begins.
constexpr const char* Coop_In_Level = "levels.meadow_gate: first update";

// Two programs share the processors, each from its start through the splash, the menus and a
// level load. Only a guard, inside the test's own time-out, so that a hang fails naming its phase.
constexpr std::chrono::minutes Coop_Phase_Time_Out{4};

/// The options of one of the pair: its keys, the shared rendezvous folder, and more environment.
inline Program_Run::Options Coop_Options(const Program_Run& run, const std::string& keys, const std::string& online_dir,
                                         const std::vector<std::pair<std::string, std::string>>& more = {})
{
    Program_Run::Options options;
    options.menus = true;
    // Frames never count up to a capture here: the test ends both runs itself.
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "1000000"},
                           {"TESSERY_CAPTURE_PATH", run.Dir() + "/frame.bmp"},
                           {"TESSERY_CAPTURE_KEYS", keys},
                           {"TESSERY_ONLINE_DIR", online_dir},
                           {"TESSERY_ONLINE_LANGUAGE", "english"},
                           // The standard picture: two programs drawing the post chain on a
                           // software renderer crawl, and the picture is not what is tested.
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           // A copy under the emulator can stall for long while it loads: the link
                           // waits for it rather than dropping the partner.
                           {"TESSERY_ONLINE_LINK_TIMEOUT_MS", "300000"}};
    options.environment.insert(options.environment.end(), more.begin(), more.end());
    return options;
}

/// Starts the host, and the client once the host's lobby is in the shared folder; the client's
/// process id, or -1 when the lobby never opened (or the client could not start).
inline pid_t Coop_Start_Client_When_Open(Program_Run& client, const Program_Run::Options& options,
                                         const std::string& online_dir)
{
    const bool open = Poll_Until(
        [&] {
            std::error_code none;
            return !std::filesystem::is_empty(online_dir + "/lobbies", none) && !none;
        },
        Coop_Phase_Time_Out);
    if (!open)
        ADD_FAILURE() << "the host's lobby did not open in " << online_dir << " within "
                      << Coop_Phase_Time_Out.count() << " min";
    return open ? client.Start(options) : -1;
}

} // namespace Testing
