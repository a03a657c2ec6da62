// Two copies of the real program on one machine meet in a lobby and start a co-op game: they share
// the online layer's rendezvous folder and talk over loopback. The host makes a story game from the
// online menu; the other finds it by quick match once the host's lobby is open. Each presses ready
// only when its log shows the partner there, the host then starts, and both enter the level.
#include "Program_Run.h"

#include "Core/Poll_Until.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The splash skipped, title, main menu, multiplayer; each screen is waited for, and the online
// menu checks the user for a few steps (F13 does nothing) before its list takes keys.
const std::string To_Online_Menu = "Screen=Screen_Splash,Return,Screen=Screen_Title,Return,Screen=Screen_Main,Down,"
                                   "Return,Screen=Screen_Multiplayer_Online,F13:10,";
// Create game, off the public/private row, the first (empty) story slot; in the lobby, once the
// partner's ready mark came in, ready and then start. Return is also the keyboard's start key.
const std::string Host_Keys = To_Online_Menu +
                              "Down,Down,Return,Screen=Screen_Game_Parameter_Select,Down,Return,"
                              "Screen=Screen_Multiplayer_Lobby,Log=Lobby: Changing client state to 1.,F13:10,Return,"
                              "F13:10,Return";
// Quick match; once the host's answer to the join came in, ready.
const std::string Client_Keys =
    To_Online_Menu + "Return,Screen=Screen_Multiplayer_Lobby,Log=Online_Matching: Player ',F13:10,Return";

// The sample world's start level, where a new story begins.
constexpr const char* In_Level = "levels.meadow_gate: first update";

// Two programs share the processors, each from its start through the splash, the menus and a
// level load: under an emulator on a busy machine a phase may take many minutes. Only a guard.
constexpr std::chrono::minutes Phase_Time_Out{40};

Program_Run::Options Options(const Program_Run& run, const std::string& keys, const std::string& online_dir)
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
    return options;
}

} // namespace

TEST(Coop_Lobby_Run_Test, Two_Programs_Meet_In_A_Lobby_And_Both_Enter_The_Hosts_Level)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run host, client;
    std::string error;
    ASSERT_TRUE(host.Prepare("coop_host_", error)) << error;
    ASSERT_TRUE(client.Prepare("coop_client_", error)) << error;
    host.Write_Stream();
    client.Write_Stream();
    // The host's rendezvous folder serves both.
    const std::string online = host.Dir() + "/online";

    const pid_t host_pid = host.Start(Options(host, Host_Keys, online));
    ASSERT_GT(host_pid, 0);
    // The client searches only once the host's game is open to it: its lobby is in the folder.
    const bool open = Testing::Poll_Until(
        [&] {
            std::error_code none;
            return !std::filesystem::is_empty(online + "/lobbies", none) && !none;
        },
        Phase_Time_Out);
    pid_t client_pid = -1;
    if (open)
        client_pid = client.Start(Options(client, Client_Keys, online));
    const auto in_level = [](Program_Run& run) { return run.Console().find(In_Level) != std::string::npos; };
    const bool both_in = open && client_pid > 0 &&
                         Testing::Poll_Until([&] { return in_level(host) && in_level(client); }, Phase_Time_Out);
    // Stopped whatever happened, so that a failure leaves no program behind.
    if (client_pid > 0) {
        EXPECT_EQ(0, client.Interrupt_And_Wait(client_pid));
    }
    EXPECT_EQ(0, host.Interrupt_And_Wait(host_pid));
    ASSERT_TRUE(both_in) << "host:\n" << host.Console() << "\nclient:\n" << client.Console();

    const std::string host_log = host.Console();
    const std::string client_log = client.Console();
    // The host made the game and heard the client get ready; the client found and joined it and
    // started on the host's word. Each plays its own player of one game in lock-step: the host is
    // player 0, the client player 1, and each input buffer waits for the other's frames.
    for (const char* line : {"Lobby: Changing client state to 1.", "--- Online_Matching: Start_Game ---",
                             "Screen_Game: Network game started.", "Controller_Buffer(0) NLID", "Controller_Buffer: Priming"})
        EXPECT_NE(std::string::npos, host_log.find(line)) << line;
    for (const char* line : {"--- Online_Matching: Find_Game ---", "Joining game 0/", "--- Online_Matching: Start_Game ---",
                             "Screen_Game: Network game started.", "Controller_Buffer(1) NLID", "Controller_Buffer: Priming"})
        EXPECT_NE(std::string::npos, client_log.find(line)) << line;
    EXPECT_EQ(std::string::npos, client_log.find("--- Online_Matching: Create_Game ---"));
}
