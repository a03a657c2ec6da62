// What the player's body remembers of the stations it touches: the teleporter it stepped on (told
// alone when the player steps off, and asked whether the map-teleport help may show) and a
// challenge teleporter, which keeps the attack button for the challenge in a co-op game.
#include "Object_Test_Support.h"

#include "Game/Entities/Level_Obj_Defs/Challenge_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Teleporter_Obj.h"
#include "Game/Entities/Player/Player_Progression.h"

#include <memory>

using namespace JQZ_ORVO;

namespace {

/// "teleporter" and "challenge_teleporter" build their classes; anything else a plain object.
class Station_Contact_Factory : public Entity_Factory {
public:
    // Place casts the result to the class it expects without a check, so the names matched here
    // and the types the tests ask for have to agree.
    Entity_Base* Create_Entity(u32 def_id, u32 obj_id, const Vec2& position, float rotation) override
    {
        if (def_id == Object_Test::Id("teleporter"))
            return new Teleporter_Obj(obj_id, position, rotation);
        if (def_id == Object_Test::Id("challenge_teleporter"))
            return new Challenge_Teleporter(obj_id, position, rotation);
        return new Level_Obj_Entity(0, obj_id, position, rotation, 0);
    }
};

/// A session on one machine of an online game: the host or the client.
class Station_Contact_Session : public Level_Session {
public:
    bool Is_Cutscene_Active() const override { return false; }
    Save_Game_Data* Get_Current_Save_Data() override { return nullptr; }
    // Both answers come from the one flag, so the session is never host and client at once, nor
    // neither. The flag is read on each call, and a change takes effect at the next question.
    bool Is_Host_Machine() const override { return host; }
    bool Is_Client_Machine() const override { return !host; }
    bool host = true;
};

// Puts its own session, player manager and entity manager in the place of the base fixture's, so
// that stations are built as their real classes and the tests can choose which machine they run
// on.
class Station_Contact_Test : public Object_Test::Object_Fixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below overwrite what it leaves in
        // the services. The entity manager is made once session, collision and players are filled
        // in.
        Object_Fixture::SetUp();
        m_level_services.session = &m_session;
        m_level_services.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_stations);
        Add_Floor();
    }
    // T must be the class that the factory builds for this definition; a plain object asked for as
    // a station would be cast wrongly.
    template <class T> T& Place(const char* definition, const Vec2& at)
    {
        Entity_Base* entity = m_entities->Create_Entity(Object_Test::Id(definition), at, 0.0f, 0xFFFF);
        EXPECT_NE(entity, nullptr);
        return *static_cast<T*>(entity);
    }

    Station_Contact_Factory m_stations;
    Station_Contact_Session m_session;
};

// The player stands away from the station, on it, then away again. Both sides are checked after
// each move, the station's record of who is inside and the player's pointer to the station,
// because each could go stale without the other.
TEST_F(Station_Contact_Test, The_Teleporter_Stepped_On_Is_Remembered_And_Told_When_The_Player_Steps_Off)
{
    Player_Actor& p = Spawn({-8.0f, 0.5f});
    auto& station = Place<Teleporter_Obj>("teleporter", {0.0f, 0.0f});
    m_entities->Initialize();
    station.Screen_Activate(); // its box takes part in contacts once it is on screen
    Run(2);
    EXPECT_EQ(p.Get_Teleporter(), nullptr);

    p.Teleport({0.0f, 0.5f}, true);
    Run(2);
    EXPECT_TRUE(station.Has_Player_Inside(0));
    EXPECT_EQ(p.Get_Teleporter(), &station);

    p.Teleport({-8.0f, 0.5f}, true);
    Run(2);
    EXPECT_FALSE(station.Has_Player_Inside(0)) << "told that the player left";
    EXPECT_EQ(p.Get_Teleporter(), nullptr);
}

// The first row meets every condition, and each later row changes exactly one thing from it, so a
// failing row points at the condition that broke.
TEST_F(Station_Contact_Test, The_Map_Teleport_Help_Needs_A_Ready_Teleporter_The_Ability_And_This_Machine_Hosting)
{
    struct Row {
        const char* what;
        bool ability, on_station, host;
        u32 kind;
        bool shown;
    };
    const Row rows[] = {
        {"ready, able, hosting", true, true, true, 0, true},
        {"without the ability", false, true, true, 0, false},
        {"off the teleporter", true, false, true, 0, false},
        {"on the client", true, true, false, 0, false},
        {"the upgrade help, with no shrine", true, true, true, 1, false},
        {"a kind of help the player has none of", true, true, true, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rebuilds the world for the row, so no ability or station is left from the one before.
        // The test framework has already run SetUp once and will run TearDown at the end, so the
        // calls stay paired.
        TearDown();
        SetUp();
        // SetUp doesn't reset this flag, so it is set for each row; otherwise the client row would
        // carry over into the ones after it.
        m_session.host = row.host;
        Player_Actor& p = Spawn({-8.0f, 0.5f});
        if (row.ability)
            p.Grant_Ability(Player_Ability::at_map_teleport);
        auto& station = Place<Teleporter_Obj>("teleporter", {0.0f, 0.0f});
        m_entities->Initialize();
        station.Screen_Activate();
        if (row.on_station)
            p.Teleport({0.0f, 0.5f}, true);
        Run(2);
        // Readiness takes the ability and the player's presence but not the host: in the client
        // row the station is ready and the help still stays hidden.
        EXPECT_EQ(station.Is_Ready(), row.ability && row.on_station);
        EXPECT_EQ(p.Can_Show_Button_Help(row.kind), row.shown);
    }
}

// Runs the same walk alone and in co-op, on and off the teleporter. Only the step on the
// teleporter in co-op may take the attack away.
TEST_F(Station_Contact_Test, A_Challenge_Teleporter_Keeps_The_Attack_Button_For_Itself_Only_In_A_Coop_Game)
{
    for (const bool coop : {false, true}) {
        SCOPED_TRACE(coop ? "co-op" : "alone");
        TearDown();
        SetUp();
        Player_Actor& p = Spawn({-8.0f, 0.5f}, coop);
        p.Grant_Ability(Player_Ability::at_melee_attack);
        auto& challenge = Place<Challenge_Teleporter>("challenge_teleporter", {0.0f, 0.0f});
        // Set before the entities are initialized. This is the id the player later reports as its
        // challenge target while it touches the teleporter.
        challenge.Set_Attribute(Object_Test::Id("level_id"), Lua_Attribute_Value::Id(Object_Test::Id("levels.room_1")));
        m_entities->Initialize();
        challenge.Set_Collision_Box_Size(2.0f, 2.0f); // its scene sizes it in the game
        challenge.Screen_Activate();
        Run(2);
        // Shows that the attack is available away from the station in both games, so a refusal
        // further down must come from the contact.
        EXPECT_TRUE(p.Can_Attack());

        p.Teleport({0.0f, 0.5f}, true);
        Run(2);
        EXPECT_TRUE(p.Touches_Challenge_Teleporter());
        EXPECT_EQ(p.Get_Challenge_Target(), Object_Test::Id("levels.room_1"));
        // Alone this expects true, in co-op false; the contact and its target are the same in
        // both.
        EXPECT_EQ(p.Can_Attack(), !coop);

        p.Teleport({-8.0f, 0.5f}, true);
        Run(2);
        EXPECT_FALSE(p.Touches_Challenge_Teleporter());
        // Stepping off has to clear the target as well as the contact; 0 stands for no challenge.
        EXPECT_EQ(p.Get_Challenge_Target(), 0u);
        EXPECT_TRUE(p.Can_Attack());
    }
}

} // namespace
