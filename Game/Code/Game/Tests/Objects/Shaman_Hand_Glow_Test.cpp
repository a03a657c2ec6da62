// A shaman hand's glow, strung along the bones of its scene, is as strong as the hand is faded in:
// it rises as the hand appears and dies away as it goes.
#include "Anim_Proto_Support.h"
#include "Testing/World_Fixture.h"

#include "Game/Entities/Bosses/Boss_Shaman.h"
#include "Game/Entities/Bosses/Shaman_Hands.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Gfx_Effects/Gfx_Skeleton.h"

#include <memory>

using namespace Proto_Test;

namespace {

// The script's Init and Update are empty, so the boss does nothing through them while the hand is
// tested.
const char k_Glow_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "shaman", actor_class = "boss_shaman", health = 50,
                         __main_actor_def__ = main })
)";

constexpr float Glow_Step = 1.0f / 60.0f;

class Shaman_Hand_Glow_Test : public Proto_Fixture, protected Actor_Test::World {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        // The fixture itself serves the scenes, which is how "proto_a" can be found by its id.
        m_level_services.protoscenes = this;
        Open_World();
        Build_World(k_Glow_Definitions);
        m_players = std::make_unique<Player_Manager>();
        m_level_services.players = m_players.get();
    }
    void TearDown() override
    {
        // The entities go first, while the player manager they can reach still exists. The
        // services' pointer is then cleared before the manager is freed, so it never dangles.
        m_entities.reset();
        m_level_services.players = nullptr;
        m_players.reset();
        Close_World();
        Proto_Fixture::TearDown();
    }
    // "proto_a": a scene with a skeleton of a root and a hand under its animation script.
    std::string Description() override { return Anim_Proto_Description(); }

    Boss_Shaman& Spawn_Boss()
    {
        auto* boss = dynamic_cast<Boss_Shaman*>(m_entities->Create_Entity(Actor_Test::Id("shaman"), {0, 5}, 0.0f, 0xFFFFu));
        EXPECT_NE(boss, nullptr);
        m_entities->Initialize();
        return *boss;
    }

    std::unique_ptr<Player_Manager> m_players;
};

} // namespace

TEST_F(Shaman_Hand_Glow_Test, The_Glow_Is_As_Strong_As_The_Hand_Is_Faded_In)
{
    Boss_Shaman& boss = Spawn_Boss();
    // The hand is made directly on the boss and is local to the test, so it is destroyed before
    // TearDown takes the boss and the world apart.
    Shaman_Hand hand(boss, false, Md5("proto_a"));
    const Gfx_Skeleton* glow = hand.Get_Glow();
    ASSERT_NE(glow, nullptr) << "the hand's scene has bones to string the glow on";
    EXPECT_EQ(glow->Get_Intensity(), 0.0f) << "dark while the hand is hidden";

    hand.Show({2.0f, 3.0f}, 1.0f);
    bool between = false;
    // 70 steps of 1/60 s are about 1.17 s, more than the 1.0 given to Show, so the fade is over
    // when the loop ends.
    for (int i = 0; i < 70; ++i) {
        hand.Update_Hand(Glow_Step);
        m_level->Update(Glow_Step);
        EXPECT_FLOAT_EQ(glow->Get_Intensity(), hand.Get_Alpha()) << "step " << i;
        // Equality alone would also hold for a hand that jumped straight from 0 to 1. One step
        // with an alpha between 0.2 and 0.8 shows that the fade was gradual.
        between = between || (hand.Get_Alpha() > 0.2f && hand.Get_Alpha() < 0.8f);
    }
    EXPECT_TRUE(between) << "it rose through the fade";
    EXPECT_FLOAT_EQ(glow->Get_Intensity(), 1.0f) << "full once the hand has appeared";

    hand.Hide(0.5f);
    // 40 steps are about 0.67 s, again longer than the 0.5 given to Hide.
    for (int i = 0; i < 40; ++i) {
        hand.Update_Hand(Glow_Step);
        m_level->Update(Glow_Step);
        EXPECT_FLOAT_EQ(glow->Get_Intensity(), hand.Get_Alpha()) << "step " << i;
    }
    EXPECT_FLOAT_EQ(glow->Get_Intensity(), 0.0f) << "gone with the hand";
}
