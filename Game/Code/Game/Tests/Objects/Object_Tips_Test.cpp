// The HUD tips that switches, flow buttons, launch pads and breakable walls give a player who comes
// near them, and when they stop giving them.
#include "Object_Test_Support.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Breakable_Def.h"
#include "Game/Entities/Level_Obj_Defs/Button_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Launchpad_Obj.h"
#include "Game/Entities/Player/Player_Progression.h"

#include <functional>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

/// The running game as the objects see it: where the local player stands, and the tips they give.
class Tip_Services : public Level_Obj_Services {
public:
    bool Is_Story() override { return true; }
    bool Get_Local_Player_Box(u32 index, AA_Box_2D& out) override
    {
        // Only player 0 has a box; for any other index the function returns false and leaves out
        // untouched.
        if (index != 0)
            return false;
        // The box is 0.8 wide and 2 high, reaching 0.5 below the player's position. At (0, 0) it
        // spans -0.4 to 0.4 across and -0.5 to 1.5 up, so it covers the origin, where Make puts
        // the objects. At x = 50 it starts at 49.6, well clear of them.
        out = {m_player_x - 0.4f, m_player_y - 0.5f, m_player_x + 0.4f, m_player_y + 1.5f};
        return true;
    }
    bool Mark_Collected(u32, s32) override { return false; }
    // Queued and shown tips share one log, in call order. The leading word tells the two apart, so
    // a tip given the wrong way fails a test even when its number is right.
    void Queue_Tip_Id(s32 tip) override { m_calls.push_back("queue " + std::to_string(tip)); }
    void Show_Tip(s32 tip) override { m_calls.push_back("show " + std::to_string(tip)); }

    float m_player_x = 50.0f;
    // Visit moves only the x, so a height set by a test stays in force for its later visits.
    float m_player_y = 0.0f;
    std::vector<std::string> m_calls;
};

class Object_Tips_Test : public Object_Fixture {
protected:
    void SetUp() override
    {
        Object_Fixture::SetUp();
        // This has to be set before the first Make, which gives each object the address of
        // m_level_services and then initializes it.
        m_level_services.level_objects = &m_services;
        // The local player whose abilities the objects read; the tips follow the services' box.
        Spawn({50.0f, 0.0f});
    }
    // Builds an object at the origin with ids counting up from 0x40, so the second one made is
    // 0x41. The attributes callback runs after Set_Level but before Initialize, so that the object
    // initializes with its attributes already set. The returned reference stays good when
    // m_objects grows, because the vector moves only the owning pointers.
    template <class Kind> Kind& Make(std::function<void(Kind&)> attributes = nullptr)
    {
        auto object = std::make_unique<Kind>(0x40 + u32(m_objects.size()), Vec2{0.0f, 0.0f}, 0.0f);
        object->Set_Level(&m_level_services);
        if (attributes)
            attributes(*object);
        object->Initialize();
        Kind& made = *object;
        m_objects.push_back(std::move(object));
        return made;
    }
    /// The player walks up to the object, steps there a while and walks away again: the tips given.
    std::vector<std::string> Visit(Entity_Base& object)
    {
        m_services.m_calls.clear();
        // One step away, two steps near, one step away. The second near step would log a repeated
        // tip twice, so a single entry in the result proves the tip is given once per approach.
        // Ending far away lets the next visit count as a new approach.
        for (const float x : {50.0f, 0.0f, 0.0f, 50.0f}) {
            m_services.m_player_x = x;
            object.Update(Player_Test::Step);
            object.Update_Graphics(Player_Test::Step);
        }
        // Runs before the log is returned, so a tip given during the dispatch is still counted.
        Dispatch();
        return m_services.m_calls;
    }
    /// The local player without the abilities the objects ask about.
    void Strip_Abilities()
    {
        // Abilities granted to the player last for the whole test, so the tests that loop over
        // rows strip them again at the start of each row.
        for (const u32 bit : {Player_Ability::at_light_flow, Player_Ability::at_dark_flow,
                              Player_Ability::at_charge_attack, Player_Ability::at_power_dash})
            Player(0).Remove_Ability(bit);
    }
    Tip_Services m_services;
    // Declared after m_services, so the objects are destroyed before the services they were given.
    std::vector<std::unique_ptr<Entity_Base>> m_objects;
};

using Strings = std::vector<std::string>;

TEST_F(Object_Tips_Test, A_Switch_Teaches_The_Hit_Until_It_Is_On_For_Good)
{
    Switch_Obj& sw = Make<Switch_Obj>();
    EXPECT_EQ((Strings{"show 29"}), Visit(sw));
    EXPECT_EQ((Strings{"show 29"}), Visit(sw)) << "each time the player comes back";
    sw.Receive_Damage([] {
        Damage_Info info = Default_Damage_Info();
        info.m_damage = 1.0f;
        info.m_attacker_id = 0xFFFF;
        info.m_attack_type = 1;
        return info;
    }());
    ASSERT_TRUE(sw.Is_Activated());
    EXPECT_EQ(Strings{}, Visit(sw)) << "a switch that stays on has nothing to teach";
}

TEST_F(Object_Tips_Test, A_Switch_That_Turns_Off_Again_Keeps_Its_Tip_And_A_Stomp_Switch_Teaches_The_Stomp)
{
    // The switch is active here as well, but in this mode it can go off again, so being on does
    // not silence its tip.
    Switch_Obj& timed = Make<Switch_Obj>([](Switch_Obj& s) { s.Set_Deactivation_Mode(State_Obj::deactivate_by_event); });
    timed.Activate();
    EXPECT_EQ((Strings{"show 29"}), Visit(timed));
    Switch_Obj& stomp = Make<Switch_Obj>(
        [](Switch_Obj& s) { s.Set_Attribute(Id("stomp_mode"), Lua_Attribute_Value::Number(1.0f)); });
    ASSERT_TRUE(stomp.Is_Stomp_Mode());
    EXPECT_EQ((Strings{"show 35"}), Visit(stomp));
    // The stomp is taught from above too: a player over the stomp switch is near it, one over a
    // switch to hit is not.
    Switch_Obj& plain = Make<Switch_Obj>();
    // The player's box now spans 0.3 to 2.3 in height, so its bottom edge is above the switches'
    // origin.
    m_services.m_player_y = 0.8f;
    EXPECT_EQ((Strings{"show 35"}), Visit(stomp));
    EXPECT_EQ(Strings{}, Visit(plain));
}

TEST_F(Object_Tips_Test, A_Flow_Button_Asks_For_Its_Flow_Until_The_Player_Has_It)
{
    struct Row {
        const char* flow;
        u32 ability;
        const char* tip;
    };
    // The sign of flow_align picks the flow: 1 asks for the light one with tip 39, -1 for the dark
    // one with tip 40.
    const Row rows[] = {{"1", Player_Ability::at_light_flow, "queue 39"}, {"-1", Player_Ability::at_dark_flow, "queue 40"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flow);
        Strip_Abilities();
        Button_Obj& button = Make<Button_Obj>(
            [&](Button_Obj& b) { b.Set_Attribute(Id("flow_align"), Lua_Attribute_Value::Number(std::atof(row.flow))); });
        EXPECT_EQ((Strings{row.tip}), Visit(button));
        // The opposite flow is granted first. For the row "1" the player gets the dark flow and
        // still sees tip 39; only the light flow, granted next, ends it.
        Player(0).Grant_Ability(row.ability == Player_Ability::at_light_flow ? Player_Ability::at_dark_flow
                                                                             : Player_Ability::at_light_flow);
        EXPECT_EQ((Strings{row.tip}), Visit(button)) << "the other flow does not press it";
        Player(0).Grant_Ability(row.ability);
        EXPECT_EQ(Strings{}, Visit(button));
    }
    // A neutral button has no flow to ask for.
    EXPECT_EQ(Strings{}, Visit(Make<Button_Obj>()));
}

TEST_F(Object_Tips_Test, A_Launch_Pad_Names_The_Missing_Ability_And_Nothing_While_Off)
{
    Strip_Abilities();
    Launchpad_Obj& pad = Make<Launchpad_Obj>();
    EXPECT_EQ((Strings{"queue 36"}), Visit(pad));
    Player(0).Grant_Ability(Player_Ability::at_power_dash);
    EXPECT_EQ((Strings{"show 28"}), Visit(pad));
    // The player still has the power dash here, so the silence comes from the pad being off.
    pad.Set_Enabled(false);
    EXPECT_EQ(Strings{}, Visit(pad));
}

TEST_F(Object_Tips_Test, Walls_That_Need_A_Bomb_Or_The_Charge_Say_So)
{
    struct Row {
        const char* kind;
        Strings without_charge;
        Strings with_charge;
    };
    // Only the charge wall's tip depends on the ability, changing from 37 to 32. The bomb rows
    // expect the same tip both times, and the plain floor expects none.
    const Row rows[] = {
        {"breakable_wall_charge", {"queue 37"}, {"queue 32"}},
        {"breakable_wall_bomb", {"show 30"}, {"show 30"}},
        {"breakable_floor_bomb", {"show 31"}, {"show 31"}},
        {"breakable_floor", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        Strip_Abilities();
        // Walls of earlier rows stay in m_objects at the same spot, but Visit updates only the
        // object it is given, so they add no tips.
        Breakable_Def& wall = Make<Breakable_Def>(
            [&](Breakable_Def& b) { b.Set_Attribute(Id("breakable_type"), Lua_Attribute_Value::Id(Id(row.kind))); });
        EXPECT_EQ(row.without_charge, Visit(wall));
        Player(0).Grant_Ability(Player_Ability::at_charge_attack);
        EXPECT_EQ(row.with_charge, Visit(wall));
    }
}

} // namespace
