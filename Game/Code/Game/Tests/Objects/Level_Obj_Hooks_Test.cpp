// The game's answers to level objects: a boss key marks item 20 on whoever took it, coins name
// themselves outside story play, tutorial marks and boxes belong to this machine's player only.
#include "Pickup_Test_Support.h"

#include "Game/Level_Obj_Hooks.h"

#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace Pickup_Test;

namespace {

constexpr float Dt = Player_Test::Step;
// Item 20 sits in word 0 of the collected bits as mask 1u << 20, since 20 / 32 is 0.
constexpr u32 k_Boss_Key_Item = 20;

// Both kinds of call go into one list as text, so a test can compare what was called, with which
// arguments and in what order, in a single check.
class Tip_Log : public Null_Level_Sinks {
public:
    void Show_Tip(u32 tip, u32 player) override { m_calls.push_back("show " + std::to_string(tip) + " " + std::to_string(player)); }
    void Queue_Tip_Id(u32 tip) override { m_calls.push_back("queue " + std::to_string(tip)); }
    std::vector<std::string> m_calls;
};

// Reads the stored bit directly, not through the hooks, so a wrong return value and a wrong write
// show up separately. The index is not checked: bit must lie inside m_collected_bits.
bool Has_Bit(const Player_Actor& player, u32 bit)
{
    return (player.Get_Progress().m_collected_bits[bit / 32] & (1u << (bit % 32))) != 0;
}

class Level_Obj_Hooks_Test : public Pickup_Fixture {
protected:
    void SetUp() override
    {
        Pickup_Fixture::SetUp();
        m_level_services.hud = &m_tips;
        m_level_services.level_objects = &m_hooks;
    }
    // The kind is set as an attribute before the entity manager is initialised, so call this
    // before m_entities->Initialize(). The reference lasts only as long as the collectable does.
    Collectable_Obj& Place_Kind(s32 kind, const Vec2& at)
    {
        Collectable_Obj& collectable = Place<Collectable_Obj>("collectable", at);
        collectable.Set_Attribute(Id("item_type"), Lua_Attribute_Value::Number(static_cast<float>(kind)));
        return collectable;
    }

    Tip_Log m_tips;
    // The hooks see later changes to m_level_services: the tests switch story, players and hud
    // after this point and expect new answers.
    Level_Obj_Hooks m_hooks{m_level_services};
};

} // namespace

TEST_F(Level_Obj_Hooks_Test, A_Boss_Key_Marks_Item_20_On_The_Player_Who_Took_It_Local_Or_Not)
{
    Spawn({-20.0f, 0.5f}, true);
    for (u32 taker : {1u, 0u}) {
        SCOPED_TRACE(taker);
        // A new manager each round drops the previous round's key, so only the new one can mark
        // the taker.
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Collectable_Obj& key = Place_Kind(6, {5.0f, 3.0f});
        // The id is kept because the key disappears during the loop below; after that the
        // reference must not be used, only a lookup by id.
        const u32 id = key.Get_Obj_Id();
        m_entities->Initialize();
        key.Collect(taker);
        EXPECT_FALSE(Has_Bit(Player(taker), k_Boss_Key_Item)) << "the mark waits for the key to go";
        for (int i = 0; i < 30 && m_entities->Get_Entity(id) != nullptr; ++i) {
            m_entities->Get_Entity(id)->Update(Dt);
            Dispatch();
        }
        EXPECT_EQ(m_entities->Get_Entity(id), nullptr);
        EXPECT_TRUE(Has_Bit(Player(taker), k_Boss_Key_Item));
    }
    // Player 1 is the remote one here: its mark is part of the game, not of this machine's view.
    EXPECT_FALSE(Player(1).Is_Local_Player());
    // Bit 20 was set for player 1 in the loop above, so a second mark reports false.
    EXPECT_FALSE(m_hooks.Mark_Player_Collected(1, k_Boss_Key_Item)) << "marked once";
    EXPECT_FALSE(m_hooks.Mark_Player_Collected(2, k_Boss_Key_Item)) << "no third player";
    EXPECT_FALSE(m_hooks.Mark_Player_Collected(0, -1));
}

TEST_F(Level_Obj_Hooks_Test, Coins_Name_Themselves_Only_Outside_Story_Play)
{
    Spawn({-20.0f, 0.5f});
    struct Row {
        bool story;
        s32 kind;
        bool tip;
    };
    // Kinds 0 and 1 stay silent in story play, while kind 2 names itself in both modes.
    const Row rows[] = {{true, 0, false}, {true, 1, false}, {true, 2, true}, {false, 0, true}, {false, 1, true}, {false, 2, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.story) + " " + std::to_string(row.kind));
        m_level_services.story = row.story;
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Collectable_Obj& coin = Place_Kind(row.kind, {5.0f, 3.0f});
        m_entities->Initialize();
        for (int i = 0; i < 30; ++i)
            coin.Update(Dt);
        const s32 tip = coin.Offer_To_Player(0, true);
        EXPECT_EQ(tip, row.tip ? Collectable_Obj::Collectable_Tip_Id(row.kind) : Level_Obj_Entity::tip_none);
        // If a kind's own tip were tip_none, the rows with and without a tip would expect the same
        // value and prove nothing.
        EXPECT_NE(Collectable_Obj::Collectable_Tip_Id(row.kind), Level_Obj_Entity::tip_none);
        Dispatch();
    }
}

TEST_F(Level_Obj_Hooks_Test, Boxes_Tutorials_And_Tips_Belong_To_This_Machines_Player)
{
    Spawn({3.0f, 0.5f}, true);
    AA_Box_2D box;
    ASSERT_TRUE(m_hooks.Get_Local_Player_Box(0, box));
    const AA_Box_2D expected = Player(0).Get_Collision_Box();
    EXPECT_EQ(box.min_x, expected.min_x);
    EXPECT_EQ(box.max_y, expected.max_y);
    EXPECT_FALSE(m_hooks.Get_Local_Player_Box(1, box)) << "the co-op partner plays on the other machine";
    EXPECT_FALSE(m_hooks.Mark_Collected(1, 5));
    // Mark_Collected refuses the remote player and writes nothing, whereas Mark_Player_Collected
    // marks local and remote players alike.
    EXPECT_FALSE(Has_Bit(Player(1), 5));

    EXPECT_TRUE(m_hooks.Mark_Collected(0, 5));
    EXPECT_FALSE(m_hooks.Mark_Collected(0, 5)) << "a tutorial is new once";
    EXPECT_TRUE(Has_Bit(Player(0), 5));
    EXPECT_FALSE(m_hooks.Mark_Collected(0, -3));
    // By the layout Has_Bit reads, 64 would be bit 0 of a third word.
    EXPECT_FALSE(m_hooks.Mark_Collected(0, 64));

    m_level_services.story = false;
    EXPECT_FALSE(m_hooks.Is_Story());
    m_hooks.Show_Tip(12);
    m_hooks.Queue_Tip_Id(7);
    m_hooks.Show_Tip(-1);
    // Show_Tip passes 255 as the player, and tip -1 never reaches the HUD, so three calls leave
    // two entries.
    EXPECT_EQ(m_tips.m_calls, (std::vector<std::string>{"show 12 255", "queue 7"}));

    // Without players or HUD (between levels) nothing is answered and nothing breaks.
    m_level_services.players = nullptr;
    m_level_services.hud = nullptr;
    EXPECT_FALSE(m_hooks.Get_Local_Player_Box(0, box));
    EXPECT_FALSE(m_hooks.Mark_Player_Collected(0, 1));
    m_hooks.Show_Tip(3);
}
