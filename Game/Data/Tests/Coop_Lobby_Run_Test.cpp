// Two copies of the real program on one machine meet in a lobby and start a co-op game: they share
// the online layer's rendezvous folder and talk over loopback. The host makes a story game from the
// online menu; the other finds it by quick match once the host's lobby is open. Each presses ready
// only when its log shows the partner there, the host then starts, and both enter the level. There
// the client opens its pause menu, and the host shows it waits. The host's lobby and waiting screen
// show their prompts in its captured frames.
#include "Coop_Pair.h"
#include "Prompt_Line.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace Testing;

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

    // The host's lobby with the partner ready, then with both ready; its waiting screen.
    const std::string ready = host.Dir() + "/lobby_ready.bmp", start = host.Dir() + "/lobby_start.bmp";
    const std::string waiting = host.Dir() + "/waiting.bmp";
    const std::string host_keys = Coop_Host_To_Ready_Partner + "Capture=" + ready + ":1,Return,F13:10,Capture=" + start +
                                  ":1,Return,Log=Remote system wants to pause the game,F13:30,Capture=" + waiting + ":1";
    const pid_t host_pid = host.Start(Coop_Options(host, host_keys, online));
    ASSERT_GT(host_pid, 0);
    // The client searches only once the host's game is open to it: its lobby is in the folder.
    const pid_t client_pid = Coop_Start_Client_When_Open(
        client, Coop_Options(client, Coop_Client_Keys + ",Log=" + Coop_In_Level + ",F13:30,Escape", online), online);
    const auto in_level = [](Program_Run& run) { return run.Console().find(Coop_In_Level) != std::string::npos; };
    const bool both_in = client_pid > 0 &&
                         Poll_Until([&] { return in_level(host) && in_level(client); }, Coop_Phase_Time_Out);
    const bool waiting_shown =
        both_in && Poll_Until([&] { return std::filesystem::exists(waiting); }, Coop_Phase_Time_Out);
    // Stopped whatever happened, so that a failure leaves no program behind.
    if (client_pid > 0) {
        EXPECT_EQ(0, client.Interrupt_And_Wait(client_pid));
    }
    EXPECT_EQ(0, host.Interrupt_And_Wait(host_pid));
    ASSERT_TRUE(both_in) << "waited for \"" << Coop_In_Level << "\" from both; host:\n" << host.Console() << "\nclient:\n" << client.Console();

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

    // The host's prompt lines, each the pad's glyphs and a label per prompt, right-aligned (a glyph
    // or more further left where one reads the text database's placeholder): in the lobby ready and
    // back, then start game, ready and back; over the level the waiting screen's map, pause menu and
    // quit, the ground left of them dark.
    Expect_Prompt_Line(ready, {-0.82, -0.74, 0.4, 0.65, -1.2, 0.2});
    Expect_Prompt_Line(start, {-0.82, -0.74, -0.55, 0.1, -1.2, -0.8});
    ASSERT_TRUE(waiting_shown) << "the host's waiting screen, captured in " << waiting << "\n" << host_log;
    Expect_Prompt_Line(waiting, {-0.82, -0.74, -0.05, 0.5, -1.2, -0.25});
}
