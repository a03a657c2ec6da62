// Checkpoints: activation on the entering edge only, spawning inside, dead partners, the
// activation heard back by its own checkpoint, the breathing colour and the persistent flags.
#include "Pickup_Test_Support.h"

#include "Game/World/Game_Events.h"

using namespace JQZ_ORVO;
using namespace Pickup_Test;

namespace {

// The checkpoint stands at x = 10 on the floor; players start at x = 0.
class Checkpoint_Test : public Pickup_Fixture {
protected:
    // The attributes and box size must be set before Initialize runs. The item id is the name
    // under which the checkpoint is known later: the activation event carries it, and the saved
    // flags are stored under it. A height of 1.5 is half the 3.0 box, so the box stands on the
    // floor.
    Checkpoint_Def& Place_Checkpoint(const char* item, float x = 10.0f)
    {
        Checkpoint_Def& checkpoint = Place<Checkpoint_Def>("checkpoint", {x, 1.5f});
        checkpoint.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id(item)));
        checkpoint.Set_Box_Size(3.0f, 3.0f);
        return checkpoint;
    }
    // Nothing happens on the move itself; the checkpoint notices it in a later Update, so each
    // move in these tests is followed by Step.
    void Move(u32 player, float x) { Player(player).Teleport({x, 0.0f}, true); }
    /// Steps of the checkpoints, each between dispatches as the game runs them.
    void Step(std::initializer_list<Checkpoint_Def*> checkpoints, int steps = 1)
    {
        // All checkpoints update before the one dispatch, so an activation posted by any of them
        // is delivered to all of them at the same point of the step.
        for (int i = 0; i < steps; ++i) {
            for (Checkpoint_Def* checkpoint : checkpoints) {
                checkpoint->Update(Dt);
                checkpoint->Update_Graphics(Dt);
            }
            Dispatch();
        }
    }
    void SetUp() override
    {
        Pickup_Fixture::SetUp();
        // The log is held by pointer so that its lifetime lies inside that of the base fixture:
        // built after the base SetUp, destroyed before the base TearDown. Keep that order in both
        // methods.
        m_log_39 = std::make_unique<Typed_Log<Checkpoint_Activation_Event>>();
    }
    void TearDown() override
    {
        m_log_39.reset();
        Pickup_Fixture::TearDown();
    }
    std::unique_ptr<Typed_Log<Checkpoint_Activation_Event>> m_log_39;
    const Typed_Log<Checkpoint_Activation_Event>& Activations() const { return *m_log_39; }
};

TEST_F(Checkpoint_Test, Entering_Activates_Once_And_Staying_Or_Reentering_While_Active_Does_Not)
{
    Spawn({0.0f, 0.5f});
    Checkpoint_Def& checkpoint = Place_Checkpoint("cp_a");
    m_entities->Initialize();
    checkpoint.Screen_Activate();
    // Steps with the player still outside come first, so that the move below is an entry and not a
    // spawn inside.
    Step({&checkpoint}, 3);
    EXPECT_EQ(Activations().Count(), 0u);

    Move(0, 10.0f);
    // Thirty steps inside must still give one event, because only the change from outside to
    // inside counts.
    Step({&checkpoint}, 30);
    ASSERT_EQ(Activations().Count(), 1u);
    EXPECT_EQ(Activations().At(0).m_checkpoint_id, Id("cp_a"));
    EXPECT_EQ(Activations().At(0).m_flag, 0);
    EXPECT_EQ(checkpoint.Get_Active_State(), Checkpoint_Def::state_active);
    EXPECT_NE(checkpoint.Get_Flags() & Checkpoint_Def::flag_activated, 0u);
    EXPECT_EQ(Logged("Checkpoint activated."), 1);
    EXPECT_FLOAT_EQ(Level_Players(&m_level_services)->Get_Respawn_Pos().x, 10.0f) << "players lost below the level come back here";

    // Out and back in within the six active seconds: nothing.
    Move(0, 0.0f);
    // Each side of the edge gets its own steps; without some while the player is outside, the
    // checkpoint would never see that it had been left.
    Step({&checkpoint}, 2);
    Move(0, 10.0f);
    Step({&checkpoint}, 2);
    EXPECT_EQ(Activations().Count(), 1u);

    // Back on screen while active it snaps to idle; the next entry activates it again.
    checkpoint.Screen_Activate();
    EXPECT_EQ(checkpoint.Get_Active_State(), Checkpoint_Def::state_idle);
    // The player still stands inside after the reset to idle, so it has to leave first to make a
    // new entering edge.
    Move(0, 0.0f);
    Step({&checkpoint}, 2);
    Move(0, 10.0f);
    Step({&checkpoint}, 2);
    EXPECT_EQ(Activations().Count(), 2u);
}

TEST_F(Checkpoint_Test, The_Active_Time_Runs_Out_After_Six_Seconds)
{
    Spawn({0.0f, 0.5f});
    Checkpoint_Def& checkpoint = Place_Checkpoint("cp_a");
    m_entities->Initialize();
    Step({&checkpoint});
    Move(0, 10.0f);
    Step({&checkpoint}, 2);
    ASSERT_EQ(checkpoint.Get_Active_State(), Checkpoint_Def::state_active);
    // At 60 steps a second, six seconds are 360 steps. The 2 steps above and these 355 make 357,
    // just short of it; the 10 below make 367, just past it. The small margins leave room for the
    // step on which the activation is heard.
    Step({&checkpoint}, 355);
    EXPECT_EQ(checkpoint.Get_Active_State(), Checkpoint_Def::state_active);
    Step({&checkpoint}, 10);
    EXPECT_EQ(checkpoint.Get_Active_State(), Checkpoint_Def::state_deactivating);
}

TEST_F(Checkpoint_Test, Players_Spawned_On_It_Must_Leave_Before_It_Activates)
{
    Spawn({10.0f, 0.5f});
    Checkpoint_Def& checkpoint = Place_Checkpoint("cp_a");
    m_entities->Initialize();
    // Ten steps inside must log the message once, not once per step.
    Step({&checkpoint}, 10);
    EXPECT_TRUE(checkpoint.Is_Spawned_Inside());
    EXPECT_EQ(Logged("Checkpoint: Players spawned on checkpoint."), 1);
    EXPECT_EQ(Activations().Count(), 0u);
    Move(0, 0.0f);
    // Leaving clears the block left by the spawn, after which an ordinary entry activates it.
    Step({&checkpoint}, 2);
    EXPECT_EQ(Logged("Checkpoint: re-enabled as players left the area."), 1);
    Move(0, 10.0f);
    Step({&checkpoint}, 2);
    EXPECT_EQ(Activations().Count(), 1u);
}

TEST_F(Checkpoint_Test, A_Dead_Partner_Dims_It_And_Blocks_The_Activation)
{
    Spawn({0.0f, 0.5f}, true);
    Checkpoint_Def& checkpoint = Place_Checkpoint("cp_a");
    m_entities->Initialize();
    // The partner dies before the first step, so the checkpoint never sees both players alive. The
    // living player then enters alone, which must not be enough.
    Player(1).Set_Alive(false);
    Step({&checkpoint});
    Move(0, 10.0f);
    Step({&checkpoint}, 5);
    EXPECT_FALSE(checkpoint.Are_Players_Alive());
    EXPECT_EQ(Activations().Count(), 0u);
}

TEST_F(Checkpoint_Test, Only_The_Checkpoint_Named_By_The_Activation_Plays_It)
{
    Spawn({0.0f, 0.5f});
    Checkpoint_Def& first = Place_Checkpoint("cp_a");
    // At x = 30 the second box is 20 away from the first, and the teleport skips the space
    // between, so the player enters only the second.
    Checkpoint_Def& second = Place_Checkpoint("cp_b", 30.0f);
    m_entities->Initialize();
    Step({&first, &second});
    Move(0, 30.0f);
    Step({&first, &second}, 2);
    ASSERT_EQ(Activations().Count(), 1u);
    EXPECT_EQ(Activations().At(0).m_checkpoint_id, Id("cp_b"));
    // The first checkpoint was stepped through the same dispatches, so its untouched flags and
    // idle state show that it ignored an event with another id.
    EXPECT_EQ(first.Get_Flags(), 0u);
    EXPECT_EQ(first.Get_Active_State(), Checkpoint_Def::state_idle);
    EXPECT_EQ(second.Get_Active_State(), Checkpoint_Def::state_active);
}

TEST_F(Checkpoint_Test, Its_Colour_Breathes_Brighter_Once_Activated)
{
    Spawn({0.0f, 0.5f});
    Checkpoint_Def& checkpoint = Place_Checkpoint("cp_a");
    m_entities->Initialize();
    auto range = [&](int steps) {
        // The start values lie outside the colours expected here (0.2 to 1.0), so the first sample
        // replaces both. Only the first colour channel is measured.
        float low = 2.0f, high = -1.0f;
        for (int i = 0; i < steps; ++i) {
            Step({&checkpoint});
            low = std::min(low, checkpoint.Get_Color()[0]);
            high = std::max(high, checkpoint.Get_Color()[0]);
        }
        return std::make_pair(low, high);
    };
    // The 240 steps must be long enough to reach both ends of the breathing, or the measured
    // extremes would fall short of the limits.
    const auto idle = range(240);
    EXPECT_NEAR(idle.first, 0.2f, 0.02f);
    EXPECT_NEAR(idle.second, 0.4f, 0.02f);
    checkpoint.Mark_Activated();
    // This result is dropped on purpose: it lets the colour move from the idle range to the
    // brighter one, so that no value from the change spoils the minimum measured next.
    range(120);
    const auto activated = range(240);
    EXPECT_NEAR(activated.first, 0.6f, 0.02f);
    EXPECT_NEAR(activated.second, 1.0f, 0.02f);
}

TEST_F(Checkpoint_Test, Activated_And_Seen_Survive_A_Reload_And_Put_It_On_The_Map)
{
    const u32 level = Id("pickup_level");
    Spawn({0.0f, 0.5f});
    Checkpoint_Def& checkpoint = Place_Checkpoint("cp_a");
    m_entities->Initialize();
    EXPECT_FALSE(checkpoint.Is_Shown_On_Map()) << "never seen";
    checkpoint.Screen_Activate();
    Step({&checkpoint});
    Move(0, 10.0f);
    Step({&checkpoint}, 2);
    Entity_Variables variables;
    variables.Begin_Save();
    checkpoint.Store_State(&variables, level, false);
    variables.End();
    // 3 is both flags together, seen and activated, stored under the level and the item id.
    EXPECT_EQ(variables.Get(level, Id("cp_a")), 3);

    // The reload is played by a new manager and a newly placed checkpoint. The old reference is
    // not used from here on; only the same item id links the new object to the stored value.
    m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
    Checkpoint_Def& again = Place_Checkpoint("cp_a");
    m_entities->Initialize();
    variables.Begin_Load();
    // Loading comes after Initialize, so the stored flags are put onto an object that is already
    // set up.
    again.Load_State(&variables, level);
    variables.End();
    EXPECT_EQ(again.Get_Flags(), 3u);
    EXPECT_TRUE(again.Is_Shown_On_Map());
}

} // namespace
