// The world reaches the players through the roster alone: any roster serves the bullets and the
// cameras, and only the game's player manager counts as the level's player manager.
#include "Events/Event_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Player_Contact.h"
#include "Game/Entities/Core/Player_Roster.h"
#include "Game/Entities/Player/Player_Manager.h"

#include <gtest/gtest.h>

#include <vector>

using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;

namespace {

class Stand_In_Player : public Entity_Base, public Player_Contact {
public:
    Stand_In_Player(u32 index, const Vec2& at) : Entity_Base(index, at, 0.0f, 0) {}
    Entity_Base& Get_Contact_Entity() override { return *this; }
    const Entity_Base& Get_Contact_Entity() const override { return *this; }
    Vec2 Get_Center_Pos() const override { return Get_Position(); }
    void Hit_Pass(Player_Hit_Result&, Collision_Object&, u32) override {}
    void Show_Absorb_At(const Vec2&) override {}
    void Spawn_Attracted_Balls(u32, const Vec2&, bool) override {}
    bool Has_Ability(u32) const override { return false; }
    bool Has_Turbo_Weapon() const override { return false; }
};

class Stand_In_Roster : public Player_Roster {
public:
    // Plain pointers: the roster owns none of its players, and their order here is their player
    // index.
    std::vector<Stand_In_Player*> players;
    u32 Get_Player_Count() const override { return static_cast<u32>(players.size()); }
    // An index past the end gives null, so an empty roster also has no local player.
    Player_Contact* Get_Player_Contact(u32 index) const override { return index < players.size() ? players[index] : nullptr; }
    Player_Contact* Get_Local_Player_Contact() const override { return Get_Player_Contact(0); }
    bool Is_Coop() const override { return players.size() > 1; }
    float Get_Health_Factor() const override { return 1.0f; }
    // When the index is past the end, out is left as the caller had it.
    bool Get_Camera_Focus(u32 index, Vec2& out) const override
    {
        if (index >= players.size())
            return false;
        out = players[index]->Get_Position();
        return true;
    }
    // The edges count as inside, and an empty roster is never in the box.
    bool Is_Any_Player_In_Box(const JQZ_ORVO::AA_Box_2D& box) const override
    {
        for (const Stand_In_Player* player : players) {
            const Vec2 at = player->Get_Position();
            if (at.x >= box.min_x && at.x <= box.max_x && at.y >= box.min_y && at.y <= box.max_y)
                return true;
        }
        return false;
    }
};

// The bullets and the player manager listen for events of their game.
class Player_Roster_Test : public ::testing::Test {
protected:
    void SetUp() override { Set_Event_Managers(&m_events, &m_system_events); }
    // The globals point at members of this fixture, so they are cleared before those members are
    // destroyed.
    void TearDown() override { Set_Event_Managers(nullptr, nullptr); }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
};

} // namespace

TEST_F(Player_Roster_Test, Only_The_Player_Manager_Is_The_Levels_Player_Manager)
{
    Player_Manager manager;
    Stand_In_Roster stand_in;
    Level_Services with_manager;
    with_manager.players = &manager;
    Level_Services with_stand_in;
    with_stand_in.players = &stand_in;
    // Its players pointer stays at the default, which tests a missing roster apart from a missing
    // level.
    Level_Services without_players;
    struct Case {
        const char* name;
        const Level_Services* level;
        Player_Roster* roster;
        Player_Manager* manager;
    };
    const Case cases[] = {
        {"no level", nullptr, nullptr, nullptr},
        {"a level without players", &without_players, nullptr, nullptr},
        {"another roster", &with_stand_in, &stand_in, nullptr},
        {"the player manager", &with_manager, &manager, &manager},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Level_Player_Roster(c.level), c.roster) << c.name;
        EXPECT_EQ(Level_Players(c.level), c.manager) << c.name;
    }
}

TEST_F(Player_Roster_Test, Bullets_Aim_At_The_Players_Of_Whatever_Roster_They_Are_Given)
{
    Stand_In_Player first(0, {1.0f, 2.0f});
    Stand_In_Player second(1, {-3.0f, 4.0f});
    Stand_In_Roster level_roster;
    level_roster.players = {&first, &second};
    Level_Services level;
    level.players = &level_roster;
    Bullet_Manager bullets;
    bullets.Set_Level(&level);

    Vec2 out[2] = {};
    // A wrong count stops the test here, before an entry that was not filled is read.
    ASSERT_EQ(bullets.Get_Player_Positions(out), 2u) << "the level's roster";
    EXPECT_EQ(out[1].x, -3.0f);
    EXPECT_EQ(bullets.Get_Player(1), &second);
    EXPECT_EQ(bullets.Get_Player(2), nullptr) << "two players at most";

    // A roster set on the bullets wins over the level's.
    Stand_In_Roster own_roster;
    // The second player now stands at index 0, so out[0].y must be 4; the level's roster would
    // have given 2. Index 1 must be null although the level's roster has a player there, so the
    // two rosters are not mixed.
    own_roster.players = {&second};
    bullets.Set_Players(&own_roster);
    ASSERT_EQ(bullets.Get_Player_Positions(out), 1u);
    EXPECT_EQ(out[0].y, 4.0f);
    EXPECT_EQ(bullets.Get_Player(1), nullptr);
}
