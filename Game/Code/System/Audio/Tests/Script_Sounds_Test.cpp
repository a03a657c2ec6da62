// Script sounds through the services of a game's level: handles of the game's tracker that move,
// stop, end after their duration and pause with the game; without a game a sound plays untracked.
#include "Game_Audio_Test_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Game_Manager.h"
#include "Scripting/Bindings/Lua_Game_Services.h"
#include "System/Audio/Audio_Tracker.h"

using namespace Audio_Test;
using JQZ_ORVO::s32;

namespace {

class Script_Sounds_Test : public Game_Audio_Fixture {
protected:
    void SetUp() override
    {
        Game_Audio_Fixture::SetUp();
        Set_Lua_Game_Services(nullptr);
        Create_Event_Manager(m_system_events, true);
        Create_Event_Manager(m_game_events, false);
        Set_Event_Managers(m_game_events.Get(), m_system_events.Get());
        m_level.events = m_game_events.Get();
        Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
        params.m_bytes[2] = 1;
        Create_Game_Manager(m_game, params, false);
        // A level the game runs (the game fills its own once it builds one).
        m_level.game = m_game.Get();
        // The game steps its tracker; here the audio steps stand in for the game's steps.
        m_each_step = [this](float dt) { m_game->Get_Audio_Tracker()->Update(dt); };
    }
    void TearDown() override
    {
        m_each_step = nullptr;
        m_game.Reset();
        Set_Event_Managers(nullptr, nullptr);
        Game_Audio_Fixture::TearDown();
    }

    static s32 Index(const char* name) { return Audio_Event::Find_By_Name(name); }

    JQZ_ORVO::Owner_Ptr<Event_Manager> m_system_events;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_game_events;
    JQZ_ORVO::Owner_Ptr<Game_Manager> m_game;
    Level_Services m_level;
};

} // namespace

TEST_F(Script_Sounds_Test, A_Handle_Moves_And_Stops_Its_Own_Sound)
{
    Level_Game_Services services(&m_level);
    const s32 loop = services.Play_Sound(Index("amb_drip"), -1.0f);
    const s32 hum = services.Play_Sound_At(Index("hum_3d"), {5, 0, 0}, -1.0f);
    EXPECT_GT(loop, 0) << "0 is no sound";
    EXPECT_GT(hum, 0);
    EXPECT_NE(loop, hum);
    services.Stop_Sound(loop);
    Step(0.05f);
    std::vector<float> out = Step(0.2f);
    EXPECT_GT(Rms(out, 1), Rms(out, 0) * 1.5f) << "the hum alone, on the right";
    services.Set_Sound_Position(hum, {-5, 0, 0});
    Step(0.05f);
    out = Step(0.2f);
    EXPECT_GT(Rms(out, 0), Rms(out, 1) * 1.5f) << "moved to the left";
    // Handles the game never gave reach nothing.
    for (s32 stray : {0, -1, 33, 1000}) {
        services.Stop_Sound(stray);
        services.Set_Sound_Position(stray, {5, 0, 0});
    }
    EXPECT_GT(Rms(Step(0.1f)), 0.05f);
    services.Stop_Sound(hum);
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

TEST_F(Script_Sounds_Test, A_Duration_Ends_The_Sound_And_A_Paused_Game_Silences_It)
{
    Level_Game_Services services(&m_level);
    ASSERT_GT(services.Play_Sound(Index("amb_drip"), 1.0f), 0);
    Step(0.5f);
    m_game->Pause();
    Step(0.05f);
    EXPECT_LT(Rms(Step(1.0f)), 1e-4f) << "paused with the game";
    m_game->Resume();
    Step(0.05f);
    EXPECT_GT(Rms(Step(0.2f)), 0.05f) << "its duration waited out the pause";
    Step(0.4f);
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f) << "its second is over";
}

TEST_F(Script_Sounds_Test, Without_A_Game_A_Sound_Plays_Untracked)
{
    m_each_step = nullptr;
    m_game.Reset();
    Level_Game_Services services; // a binding acting for no game's level
    EXPECT_EQ(services.Play_Sound(Index("amb_drip"), -1.0f), 0);
    EXPECT_GT(Level(), 0.05f);
}
