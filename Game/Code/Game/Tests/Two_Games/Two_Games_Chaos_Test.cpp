// Two co-op games of the last boss's arena played from the recorded fight (chaos_arena.frames):
// the client's player plays it whole, the host's follows the same path but never strikes, so the
// client's blows break the wheel. Struck down, the boss closes both games' cameras up on the client's
// player, and holds them there, alike in both games with equal step hashes.
#include "Two_Games_Fixture.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace JQZ_ORVO;
using namespace Two_Games;

namespace {

std::string Play_File(const char* name)
{
    const char* dir = std::getenv("TESSERY_PLAY_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// The frames of a file with every strike left out (an idle step in its place), written beside the
// test's other files; empty when the file cannot be read.
std::string Without_Strikes(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::string();
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line))
        out << (line == "attack" ? std::string("idle") : line) << "\n";
    const std::string written =
        (std::filesystem::temp_directory_path() / ("two_games_chaos_host_" + std::to_string(::getpid()) + ".frames")).string();
    std::ofstream file(written);
    file << out.str();
    return file ? written : std::string();
}

class Two_Games_Chaos_Test : public Two_Games_Test {
protected:
    void SetUp() override
    {
        m_host_path = Without_Strikes(Play_File("chaos_arena.frames"));
        ASSERT_FALSE(m_host_path.empty());
        ASSERT_TRUE(m_host_frames.Load({m_host_path}));
        ASSERT_TRUE(m_client_frames.Load({Play_File("chaos_arena.frames")}));
        m_host.Animate_Figures();
        m_client.Animate_Figures();
        m_host.Use_Input(m_host_frames);
        m_client.Use_Input(m_client_frames);
        Two_Games_Test::SetUp();
    }
    void TearDown() override
    {
        Two_Games_Test::TearDown();
        if (!m_host_path.empty())
            std::filesystem::remove(m_host_path);
    }
    const char* Level_Name() const override { return "levels.chaos_arena"; }

    // The log's lines holding part. Asked every few steps of a long fight: only the lines found are
    // copied, not the whole log.
    std::vector<std::string> Lines_With(const char* part) const
    {
        std::vector<std::string> found;
        for (const JQZ_Core_Dec_2005::Captured_Log_Line& line : m_log->Find(part))
            if (line.m_channel == JQZ_Core_Dec_2005::Log_Channel_Normal)
                found.push_back(line.m_text);
        return found;
    }

    std::string m_host_path;
    Input_Frame_Feed m_host_frames;
    Input_Frame_Feed m_client_frames;
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{8};
};

} // namespace

TEST_F(Two_Games_Chaos_Test, The_Close_Up_Holds_Both_Games_Cameras_On_The_Client_Who_Struck_Last)
{
    ASSERT_TRUE(Both_In_Gameplay());
    // The recorded fight, up to the boss's death in both games.
    const char* const close_up = "entities.chaos: the close-up on player ";
    for (u32 steps = 30; Lines_With(close_up).size() < 2; steps += 30) {
        ASSERT_LT(steps, 13000u) << "the boss still stands at step " << steps;
        ASSERT_TRUE(Run_Steps(steps)) << "the lock-step stalled at steps " << m_host.Gameplay_Steps() << " and "
                                      << m_client.Gameplay_Steps();
    }
    const std::vector<std::string> lines = Lines_With(close_up);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(lines[0].substr(lines[0].find(close_up)), lines[1].substr(lines[1].find(close_up)))
        << "the same close-up in both games";
    float x = 0.0f, y = 0.0f;
    ASSERT_EQ(2, std::sscanf(lines[0].c_str() + lines[0].find(close_up), "entities.chaos: the close-up on player 1 at %f %f",
                             &x, &y))
        << lines[0];
    EXPECT_EQ(0u, Lines_With("met by player 0 (strikes it)").size()) << "the host's player never struck";

    // Two seconds of its slowed death on (its story ends at five), both games' cameras still hold
    // the fixed point on the client's player, and the client's own camera has come to it (as low as
    // the arena's views go).
    const u32 dead = std::max(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
    ASSERT_TRUE(Run_Steps(dead + 120));
    for (Machine* machine : {&m_host, &m_client}) {
        SCOPED_TRACE(machine == &m_host ? "the host's game" : "the client's game");
        Game_Context_Scope scope(machine->m_context);
        for (u32 i = 0; i < 2; ++i) {
            const Ingame_Camera* camera = machine->m_game->Get_Ingame_Camera(i);
            ASSERT_NE(nullptr, camera);
            EXPECT_EQ(Ingame_Camera::mode_fixed, camera->Get_Mode()) << "camera " << i;
            EXPECT_NEAR(x, camera->Get_Fixed_Point().x, 0.01f) << "camera " << i;
            EXPECT_NEAR(y, camera->Get_Fixed_Point().y, 0.01f) << "camera " << i;
            EXPECT_FLOAT_EQ(-70.0f, camera->Get_Fixed_Point().z) << "camera " << i;
        }
        const Vec3 view = machine->m_game->Get_Ingame_Camera(1)->Get_Position();
        EXPECT_NEAR(x, view.x, 0.5f);
        EXPECT_NEAR(-70.0f, view.z, 0.5f);
    }
    EXPECT_EQ(0u, Lines_With("the boss is beaten, the story ends").size()) << "still before the story's end";
    for (u32 step = 1; step <= dead + 120; ++step)
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
    for (Machine* machine : {&m_host, &m_client})
        EXPECT_FALSE(machine->m_game->Get_Step_Hash_Exchange()->Has_Failed());
}
