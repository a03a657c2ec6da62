// Teleporters: the level's registration in the world status at the first entry, which activates the
// station whether or not it succeeds; the portal for players with the map-teleport ability and the
// ready effect while all stand on it.
#include "Station_Test_Support.h"

#include "Game/Entities/Level_Obj_Defs/Teleporter_Obj.h"
#include "Game/World/World_Topology.h"
#include "Resources/Resource_Set.h"
#include "System/Save_Game_Data.h"
#include "System/World_Status.h"

#include <cstring>
#include <deque>

using namespace JQZ_ORVO;
using namespace Station_Test;

namespace {

/// A teleporter whose registrations answer from a script of results (then true) and are counted.
class Scripted_Teleporter : public Teleporter_Obj {
public:
    using Teleporter_Obj::Teleporter_Obj;
    std::deque<bool> m_results;
    int m_attempts = 0;

protected:
    // The override stands in for the real registration, so only the script decides the outcome.
    // The count rises before the script is read, which means calls made after it runs out are
    // counted too: with {false}, a second call would return true and leave m_attempts at 2.
    bool Register_Level_Teleport() override
    {
        ++m_attempts;
        if (m_results.empty())
            return true;
        const bool result = m_results.front();
        m_results.pop_front();
        return result;
    }
};

// The session and the game a level runs in, as far as a teleporter's registration asks them.
class Saving_Session : public Level_Session, public Level_Game_Link {
public:
    // m_save is already constructed when the body runs, so it can be filled here; each session
    // thus starts with a save of its own.
    Saving_Session() { Create_Save_Game_Data(m_save); }
    bool Is_Cutscene_Active() const override { return false; }
    Save_Game_Data* Get_Current_Save_Data() override { return m_save.Get(); }
    bool Is_Host_Machine() const override { return true; }
    bool Is_Client_Machine() const override { return false; }
    Vec2 Project_To_Screen(const Vec3& p) const override { return {p.x, p.y}; }
    Vec2 Project_To_Screen_UV(const Vec3&) const override { return {0.0f, 0.0f}; }
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Level_Resource_Set() const override { return {}; }
    void Request_Transition(u32, u32, u32) override {}
    Ref_Ptr<Save_Game_Data> m_save;
};

class Teleporter_Test : public Station_Fixture {
protected:
    // The players are spawned first, and the level is set before Initialize. The fixture keeps
    // ownership: the reference is valid until TearDown or the next Make, which destroys the
    // earlier station.
    Scripted_Teleporter& Make(bool coop)
    {
        Spawn({0.0f, 0.5f}, coop);
        m_station = std::make_unique<Scripted_Teleporter>(900, Vec2{0.0f, 0.0f}, 0.0f);
        m_station->Set_Level(&m_level_services);
        m_station->Initialize();
        return *m_station;
    }
    void TearDown() override
    {
        // The station holds a pointer to the fixture's level services, so it goes before the base
        // class takes its setup down; left to the destructor, it would outlive that step.
        m_station.reset();
        Station_Fixture::TearDown();
    }
    std::unique_ptr<Scripted_Teleporter> m_station;
};

TEST(Teleporter_Registration, A_Savepoint_Level_Is_Registered_And_Any_Other_Refused)
{
    const World_Topology topology;
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.quarry_steps");
    World_Status status;
    EXPECT_TRUE(Teleporter_Obj::Register_Teleport(status, topology, level));
    EXPECT_TRUE(status.Is_Teleport_Active(level));

    // The copy is taken after the successful registration. Comparing all the bytes also catches a
    // level entry added without an active teleport, which asking for the flag alone would miss.
    const World_Status before = status;
    EXPECT_FALSE(Teleporter_Obj::Register_Teleport(status, topology, JQZ_Core_Dec_2005::Generate_MiniMD5("levels.meadow")));
    EXPECT_EQ(std::memcmp(&before, &status, sizeof(status)), 0) << "nothing changed";
}

TEST_F(Teleporter_Test, The_First_Entry_Activates_It_Even_When_The_Registration_Fails_And_Never_Tries_Again)
{
    auto& station = Make(false);
    // One scripted failure is enough: a retry would succeed, and the count would give it away.
    station.m_results = {false};
    station.Set_Player_Inside(Player(0), true);
    EXPECT_EQ(station.m_attempts, 1);
    EXPECT_NE(station.Get_Flags() & Teleporter_Obj::flag_activated, 0u) << "activated although nothing registered";
    EXPECT_GE(Logged("Enter teleporter"), 1);

    // Stepping off first makes the next call a second entry instead of a repeat for a player
    // already inside.
    station.Set_Player_Inside(Player(0), false);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_EQ(station.m_attempts, 1) << "registered at the first entry only";
}

TEST_F(Teleporter_Test, Only_A_Savepoint_Level_A_Game_Runs_Registers_Its_Teleport_And_Every_Station_Activates)
{
    // The level services take a raw pointer, so this reference keeps the topology alive through
    // all the cases.
    const Ref_Ptr<World_Topology> topology(new World_Topology);
    const struct {
        const char* what;
        const char* level;
        bool game, world, save;
        bool registered;
    } cases[] = {
        {"a game with its world and save", "levels.quarry_steps", true, true, true, true},
        {"a level without a savepoint", "levels.meadow", true, true, true, false},
        {"no game (a bare level)", "levels.quarry_steps", false, true, true, false},
        {"no world", "levels.quarry_steps", true, false, true, false},
        {"no save", "levels.quarry_steps", true, true, false, false},
    };
    Spawn({0.0f, 0.5f}, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5(c.level);
        // Four of the cases use the same level, so each needs a fresh save; otherwise the teleport
        // registered by the first would still be found in the later ones.
        Saving_Session session;
        m_level_services.level_id = level;
        // One object serves as both game and session through its two base classes, so either link
        // can be cut on its own.
        m_level_services.game = c.game ? &session : nullptr;
        m_level_services.topology = c.world ? topology.Get() : nullptr;
        m_level_services.session = c.save ? &session : nullptr;
        // This is the plain class, not the scripted one, so the real registration runs.
        Teleporter_Obj station(901, Vec2{0.0f, 0.0f}, 0.0f);
        station.Set_Level(&m_level_services);
        station.Initialize();
        station.Set_Player_Inside(Player(0), true);
        EXPECT_NE(station.Get_Flags() & Teleporter_Obj::flag_activated, 0u);
        // The save is read from the session object directly, so it can be checked even when the
        // station was given no session.
        const World_Status status = session.m_save->Get_World_Status().Get();
        // A refused level may have no entry in the status, so its presence is asked before its
        // teleport flag.
        EXPECT_EQ(status.Has_Level(level) && status.Is_Teleport_Active(level), c.registered);
        // The services outlive this iteration's session, so the links are cleared before it is
        // destroyed.
        m_level_services.game = nullptr;
        m_level_services.topology = nullptr;
        m_level_services.session = nullptr;
    }
}

TEST_F(Teleporter_Test, The_Portal_Needs_The_Ability_And_The_Ready_Effect_Every_Living_Player_On_It)
{
    auto& station = Make(true);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_FALSE(station.Is_Portal_Shown()) << "no map-teleport ability yet";
    EXPECT_FALSE(station.Is_Ready());

    Player(0).Grant_Ability(Teleporter_Obj::ability_map_teleport);
    Player(1).Grant_Ability(Teleporter_Obj::ability_map_teleport);
    // Player 0 was already inside when the ability was granted; leaving and returning gives the
    // station a new entry at which to decide on the portal.
    station.Set_Player_Inside(Player(0), false);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_TRUE(station.Is_Portal_Shown());
    EXPECT_FALSE(station.Is_Ready_Shown()) << "the partner is not on it";

    station.Set_Player_Inside(Player(1), true);
    EXPECT_TRUE(station.Is_Ready());
    EXPECT_TRUE(station.Is_Ready_Shown());

    station.Set_Player_Inside(Player(0), false);
    EXPECT_FALSE(station.Is_Ready_Shown()) << "stops when either steps off";
    // Player 1 is still inside and only dies, so after player 0 returns, being alive is the one
    // condition lacking. A dead partner holds the ready effect back; he is not left out of the
    // count.
    Player(1).Set_Alive(false);
    station.Set_Player_Inside(Player(0), true);
    EXPECT_FALSE(station.Is_Ready_Shown()) << "a dead partner is not ready";

    // Nobody enters after the revival, so the ready effect seen below comes from Screen_Activate,
    // which still knows both players to be inside.
    Player(1).Set_Alive(true);
    station.Screen_Deactivate();
    EXPECT_FALSE(station.Is_Portal_Shown());
    station.Screen_Activate();
    EXPECT_TRUE(station.Is_Portal_Shown()) << "shown again on screen";
    EXPECT_TRUE(station.Is_Ready_Shown()) << "re-evaluated on screen";
    EXPECT_TRUE(station.Is_Shown_On_Map());
}

TEST_F(Teleporter_Test, It_Breathes_Between_Full_Brightness_And_Sixty_Percent_Grey)
{
    auto& station = Make(false);
    // Both extremes start at the opposite end of the range, so a brightness that never moved would
    // fail one of the checks below.
    float lowest = 1.0f;
    float highest = 0.0f;
    // The steps must cover at least one full dimming and brightening; tracking extremes keeps the
    // test independent of the phase it starts in.
    for (int i = 0; i < 300; ++i) {
        station.Update_Graphics(Dt);
        lowest = std::min(lowest, station.Get_Color()[0]);
        highest = std::max(highest, station.Get_Color()[0]);
        EXPECT_FLOAT_EQ(station.Get_Color()[3], 1.0f);
    }
    // A step may fall just beside the turning point, hence the tolerance: 0.59 to 0.61 passes.
    EXPECT_NEAR(lowest, 0.6f, 0.01f);
    EXPECT_NEAR(highest, 1.0f, 0.01f);
}

} // namespace
