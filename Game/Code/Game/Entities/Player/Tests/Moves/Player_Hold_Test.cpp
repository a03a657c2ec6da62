// The attack, wall, ledge, ladder and tractor-beam moves of a player: whole sequences driven by
// input frames, each state entered and left on its conditions.
#include "Moves_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Ledge_Hook_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Moves_Test;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

/// Ledge hooks (definition 3) and plain level objects of any other type.
class Hold_Factory : public Entity_Factory {
public:
    // Picks the class by definition id: 0 gives no entity, the hook's type id gives a
    // Ledge_Hook_Obj, and any other id gives a generic Level_Obj_Entity that keeps the id as its
    // type. The ladder test relies on that last branch, since it needs an object with the ladder's
    // type id and a collision box.
    Entity_Base* Create_Entity(u32 def_id, u32 obj_id, const Vec2& position, float rotation) override
    {
        if (def_id == 0)
            return nullptr;
        if (def_id == static_cast<u32>(Ledge_Hook_Obj::type_id))
            return new Ledge_Hook_Obj(obj_id, position, rotation);
        return new Level_Obj_Entity(static_cast<s32>(def_id), obj_id, position, rotation, 0);
    }
};

// The geometry Build sets up for a sequence. The player starts at x = 0, so the wall, the block
// and the shelf edge at x = 3 are within reach of a short run, jump or slide.
enum class Level {
    flat,  ///< the floor, top at y = 0
    wall,  ///< the floor and a tall wall from x = 1.5 to 2.5
    ledge, ///< the floor and a block from x = 3 to 13 with its top at y = 3, a hook on its left edge
    cliff, ///< a shelf from x = -10 to 3 with its top at y = 3 over the floor, a hook on its right edge
};

// One scripted sequence. Steps count from 0 and a frame line without a number lasts one step, so
// "5 idle\nattack\n10 idle" is idle in steps 0 to 4, attacks in step 5 and idles in steps 6 to 15.
// The first value of an event is the step in which it is raised.
struct Sequence_Case {
    const char* name;
    Level level;
    const char* frames;
    std::vector<Raised_Event> events;
    // The states in the order they are entered, starting with the fall after the spawn. An empty
    // list skips the check, which suits sequences that stop midway and are then stepped further by
    // the test.
    std::vector<u32> visited;
};

class Player_Hold_Test : public Moves_Fixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because m_players, whose pointer is handed to the level
        // services below, belongs to the base fixture.
        Moves_Fixture::SetUp();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_factory);
        m_level_services.players = m_players.get();
    }
    void TearDown() override
    {
        // The entities go before the base fixture takes its own objects down, since the level
        // services they run in point at the fixture's players.
        m_entities.reset();
        Moves_Fixture::TearDown();
    }
    // Adds the floor to every level, then the extra geometry. On ledge and cliff it also creates
    // the hook in m_hook and switches its screen state on by hand. Flat and wall leave m_hook
    // alone, so it must be null before the call.
    void Build(Level level)
    {
        Add_Floor();
        if (level == Level::wall)
            Add_Box(1.5f, 0.0f, 2.5f, 20.0f);
        if (level == Level::ledge) {
            // The block's top left corner is (3, 3), exactly where the hook goes, so a player
            // hanging on the left has the block's side in front and its top to climb onto.
            Add_Box(3.0f, 0.0f, 13.0f, 3.0f);
            // Rotation above 0: the character hangs on the hook's left, facing right.
            m_hook = static_cast<Ledge_Hook_Obj*>(m_entities->Create_Entity(3, {3.0f, 3.0f}, 1.0f, 0xFFFF));
            ASSERT_NE(m_hook, nullptr);
            m_hook->Initialize();
            m_hook->Get_Screen_State() = screen_on;
            m_hook->Screen_Activate();
        }
        if (level == Level::cliff) {
            // The shelf's right end is at x = 3 and the hook sits on that corner. A player sliding
            // right off the shelf passes the hook and has to turn back to the left to face it.
            Add_Box(-10.0f, 0.0f, 3.0f, 3.0f);
            // Rotation below 0: the character hangs on the hook's right, facing left.
            m_hook = static_cast<Ledge_Hook_Obj*>(m_entities->Create_Entity(3, {3.0f, 3.0f}, -1.0f, 0xFFFF));
            ASSERT_NE(m_hook, nullptr);
            m_hook->Initialize();
            m_hook->Get_Screen_State() = screen_on;
            m_hook->Screen_Activate();
        }
    }
    // Starts afresh, builds the level, spawns the player and plays the whole frame text, then
    // compares the visited states. Tests go on from there with Steps, using the player handed back
    // through out.
    void Play_Case(const Sequence_Case& c, Player_Actor*& out)
    {
        Restart();
        // Cleared before Build, as a case on a level without a hook would otherwise keep the
        // pointer from an earlier case and After_Step would go on updating it.
        m_hook = nullptr;
        Build(c.level);
        // On the cliff the player starts on top of the shelf at y = 3; on the other levels it
        // starts on the floor.
        Player_Actor& p = Spawn({0.0f, c.level == Level::cliff ? 3.0f : 0.0f});
        p.Grant_Ability(Player_Ability::at_melee_attack);
        // The slide is granted just on the cliff, where down with jump has to start a ground
        // slide. The other levels do without it.
        if (c.level == Level::cliff)
            p.Grant_Ability(Player_Ability::at_ground_slide);
        out = &p;
        Play((std::string("tessery-input-frames 1\n") + c.frames + "\nend\n").c_str(), c.events);
        if (!c.visited.empty()) {
            EXPECT_EQ(Names_Of(Visited()), Names_Of(c.visited));
        }
    }
    /// The hook looks for players after every step, as the entity manager's pass does.
    void After_Step() override
    {
        // Null on the flat and wall levels, and also after a test has killed the hook, when the
        // old pointer must not be used again.
        if (m_hook != nullptr)
            m_hook->Post_Update(Player_Test::Step);
    }
    // Goes on from the present state instead of restarting. Event steps still count from the start
    // of the case, so a caller that wants an event in the first step of this call passes m_steps,
    // the number of steps already played.
    void Steps(const std::string& lines, const std::vector<Raised_Event>& events = {})
    {
        Play(("tessery-input-frames 1\n" + lines + "\nend\n").c_str(), events);
    }

    // Declared before m_entities, which keeps a pointer to it: members are destroyed in reverse
    // order, so the factory outlives the manager.
    Hold_Factory m_factory;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_entities;
    // Not owned here: it points at an entity made through m_entities, and is null when the level
    // has no hook.
    Ledge_Hook_Obj* m_hook = nullptr;
};

// Events, animation inputs and their values are compared as MiniMD5 hashes of their names. A
// misspelt name still compiles and shows up as a failing expectation, so the strings must match
// the ones the player code uses.
const u32 attack_complete = Generate_MiniMD5("event_attack_complete");
const u32 melee_start = Generate_MiniMD5("anim_melee_start");

} // namespace

// Plays each sequence from a fresh spawn and checks the full list of states passed through.
// Several rows form pairs that differ in one input or event, so that the condition under test
// alone decides the ending.
TEST_F(Player_Hold_Test, Move_Sequences_Pass_Through_Their_States)
{
    using namespace Player_States;
    // Event steps come from adding up the frame lines. For the finished climb, 5 + 30 + 1 + 40 +
    // 40 = 116 steps go before the last idle line, so the event at 116 falls in its first step.
    // The row before it has no such event and stays in Climbing_Ledge. If a frame count changes,
    // the event step of that row has to move with it.
    const Sequence_Case cases[] = {
        {"an attack holds the player until its animation ends", Level::flat, "5 idle\nattack\n10 idle",
         {{12, attack_complete}}, {State_Falling, State_Standing, State_Attack, State_Standing}},
        {"a settled attack gives way to a run", Level::flat, "5 idle\nattack\n30 idle\n20 x=1", {{8, melee_start}},
         {State_Falling, State_Standing, State_Attack, State_Walking}},
        {"an air attack that settles lands standing", Level::flat, "5 idle\njump jump_held\n5 jump_held\nattack\n60 idle",
         {{14, melee_start}}, {State_Falling, State_Standing, State_Jumping, State_Attack, State_Standing}},
        {"an air attack without its animation stays until the end event", Level::flat,
         "5 idle\njump jump_held\n5 jump_held\nattack\n60 idle", {{50, attack_complete}},
         {State_Falling, State_Standing, State_Jumping, State_Attack, State_Falling, State_Standing}},
        {"jumping at a wall attaches and holds", Level::wall, "5 idle\njump jump_held x=1\n40 jump_held x=1\n20 idle", {},
         {State_Falling, State_Standing, State_Jumping, State_Wall_Attach}},
        {"down lets go of the wall", Level::wall, "5 idle\njump jump_held x=1\n40 jump_held x=1\n60 y=-1", {},
         {State_Falling, State_Standing, State_Jumping, State_Wall_Attach, State_Falling, State_Standing,
          State_Crouching}},
        {"jump on the wall jumps off it", Level::wall, "5 idle\njump jump_held x=1\n30 jump_held x=1\njump jump_held\n30 jump_held",
         {}, {State_Falling, State_Standing, State_Jumping, State_Wall_Attach, State_Wall_Jump}},
        {"jumping up at a hook hangs from it", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n40 idle",
         {}, {State_Falling, State_Standing, State_Walking, State_Pushing_Wall, State_Jumping, State_Hanging_Ledge}},
        {"up climbs over the ledge", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n40 y=1", {},
         {State_Falling, State_Standing, State_Walking, State_Pushing_Wall, State_Jumping, State_Hanging_Ledge,
          State_Climbing_Ledge}},
        {"the end of the climb stands on the ledge", Level::ledge,
         "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n40 y=1\n5 idle", {{116, Generate_MiniMD5("event_ledge_climb_complete")}},
         {State_Falling, State_Standing, State_Walking, State_Pushing_Wall, State_Jumping, State_Hanging_Ledge,
          State_Climbing_Ledge, State_Standing}},
        {"a slide off the edge while turning back catches the hook", Level::cliff,
         "5 idle\ny=-1 jump jump_held\n10 y=-1\n30 x=-1\n20 idle", {},
         {State_Falling, State_Standing, State_Ground_Slide, State_Hanging_Ledge}},
        {"a slide off the edge without turning back falls", Level::cliff, "5 idle\ny=-1 jump jump_held\n10 y=-1\n50 idle",
         {}, {State_Falling, State_Standing, State_Ground_Slide, State_Falling, State_Stopping}},
        {"down drops from the hook", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n40 y=-1", {},
         {State_Falling, State_Standing, State_Walking, State_Pushing_Wall, State_Jumping, State_Hanging_Ledge,
          State_Falling, State_Standing, State_Crouching}},
    };
    for (const Sequence_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player_Actor* p = nullptr;
        Play_Case(c, p);
    }
}

// Follows one grab from hanging to walking on the ledge, checking position, flags and the
// animation's "ledge_state" at each stage. The animation events are raised by hand, so the test
// decides when the preparation ends.
TEST_F(Player_Hold_Test, Hanging_And_Climbing_Follow_The_Hook)
{
    Player_Actor* p = nullptr;
    Play_Case({"hang", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n30 idle", {},
               {Ids::State_Falling, Ids::State_Standing, Ids::State_Walking, Ids::State_Pushing_Wall, Ids::State_Jumping,
                Ids::State_Hanging_Ledge}},
              p);
    // Under the hook at (3, 3): half a width to its side, the hook height below it.
    EXPECT_NEAR(p->Get_Position().x, 3.0f - 0.5f * g_player_width, 0.05f);
    EXPECT_NEAR(p->Get_Position().y, 3.0f - g_ledge_hook_height_ofs, 0.01f);
    EXPECT_EQ(p->Get_Facing_Dir(), 1);
    EXPECT_FALSE(p->Get_Controls().flags & Flags::Gravity);
    EXPECT_EQ(p->Get_Anim_Input(Anim_Names().player_action), Generate_MiniMD5("action_hang_ledge"));
    // The block under the hook gives the feet a wall.
    EXPECT_EQ(p->Get_Anim_Input(Generate_MiniMD5("ledge_state")), Generate_MiniMD5("prep_wall"));
    // m_steps is the number of the step about to be played, so the event arrives in this idle
    // step. One more step is played before "ledge_state" is read.
    Steps("idle", {{static_cast<int>(m_steps), Generate_MiniMD5("event_ledge_prep_complete")}});
    Steps("idle");
    EXPECT_EQ(p->Get_Anim_Input(Generate_MiniMD5("ledge_state")), Generate_MiniMD5("hanging_wall"));
    // A slow climb goes up and over the edge onto the ledge.
    Steps("y=1\n40 idle");
    // No event reports the end of the climb, so the state is still Climbing_Ledge after 40 steps
    // although the body has already arrived on top.
    ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Climbing_Ledge);
    EXPECT_EQ(p->Get_Anim_Input(Generate_MiniMD5("ledge_state")), Generate_MiniMD5("climbing_normal_feet"));
    // From 0.5 widths left of the edge to 0.8 widths right of it: the climb carries the player 1.3
    // widths sideways, and its feet end at the block's top, y = 3.
    EXPECT_NEAR(p->Get_Position().x, 3.0f + 0.8f * g_player_width, 0.01f);
    EXPECT_NEAR(p->Get_Position().y, 3.0f, 0.05f);
    // Moving sideways ends the climb even without its end event, and the hook is let go along with
    // it.
    Steps("x=1");
    EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Walking);
    EXPECT_FALSE(p->Has_Attached_Obj());
}

// The scripted move runs before the state machine: a climb asked for while the grab settles starts
// in the very step the settling move ends, not a step later.
TEST_F(Player_Hold_Test, A_State_Sees_The_Scripted_Move_End_In_The_Step_It_Ends)
{
    Player_Actor* p = nullptr;
    Play_Case({"to the hook", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1", {}, {}}, p);
    // Steps one frame at a time, since the test needs the very step of the grab, while the
    // settling move still runs. The guard stops the loop after 40 steps, so a grab that does not
    // come ends in the assertion below and not in an endless loop.
    int guard = 0;
    while (p->Get_Cur_State_Id() != Ids::State_Hanging_Ledge && guard++ < 40)
        Steps("jump_held x=1");
    ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Hanging_Ledge);
    ASSERT_TRUE(p->Is_Scripted_Move_Running()) << "the grab settles onto the hook";
    Steps("y=1");
    bool settling = p->Is_Scripted_Move_Running();
    for (guard = 0; p->Get_Cur_State_Id() == Ids::State_Hanging_Ledge && guard < 60; ++guard) {
        // Read before the step is played, so when the loop ends it tells whether the move was
        // running as the climb's first step began. Were the state machine run before the move, the
        // state would notice the end one step later and this would be false.
        settling = p->Is_Scripted_Move_Running();
        Steps("idle");
    }
    ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Climbing_Ledge);
    EXPECT_TRUE(settling) << "the settling move was still running when the step that began the climb started";
}

TEST_F(Player_Hold_Test, Ledge_Edge_Cases)
{
    // A follow-up to a grab: what is pressed after it, and the state, ledge animation and facing
    // this must lead to.
    struct Case {
        const char* name;
        const char* after_grab; ///< frames from the step the hook is grabbed
        u32 state;
        u32 ledge_state; ///< "ledge_state" at the end (0: not checked)
        s32 facing;
    };
    // The first two rows differ in the time of the press. Up in the step after the grab comes
    // while the player still settles and gives the fast climb; after 20 idle steps the same press
    // gives the slow one. In the third row, left points away from the block, so jump pushes off
    // and turns the player to -1.
    const Case cases[] = {
        {"a climb asked for while the grab settles is fast", "y=1\n14 idle", Ids::State_Climbing_Ledge,
         Generate_MiniMD5("climbing_fast"), 1},
        {"a climb asked for later is slow", "20 idle\ny=1\n5 idle", Ids::State_Climbing_Ledge,
         Generate_MiniMD5("climbing_normal_feet"), 1},
        {"jump away from the wall is a wall jump", "20 idle\nx=-1 jump jump_held\n3 jump_held", Ids::State_Wall_Jump, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player_Actor* p = nullptr;
        Play_Case({"to the hook", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1", {},
                   {Ids::State_Falling, Ids::State_Standing, Ids::State_Walking, Ids::State_Pushing_Wall,
                    Ids::State_Jumping}},
                  p);
        Steps("jump_held x=1");
        int guard = 0;
        // Leaving Jumping marks the grab, so the frames in after_grab start in the step right
        // after it. The assertion below makes sure that the state reached is the hang.
        while (p->Get_Cur_State_Id() == Ids::State_Jumping && guard++ < 30)
            Steps("jump_held x=1");
        ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Hanging_Ledge);
        Steps(c.after_grab);
        EXPECT_EQ(p->Get_Cur_State_Id(), c.state);
        if (c.ledge_state != 0) {
            EXPECT_EQ(p->Get_Anim_Input(Generate_MiniMD5("ledge_state")), c.ledge_state);
        }
        EXPECT_EQ(p->Get_Facing_Dir(), c.facing);
    }
}

// The drop starts a cooldown on the player. Without it, the hook, which looks for players after
// every step, could take hold of the falling player again at once.
TEST_F(Player_Hold_Test, Dropping_From_A_Hook_Keeps_It_From_Being_Grabbed_Again_At_Once)
{
    Player_Actor* p = nullptr;
    Play_Case({"hang", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n20 idle", {},
               {Ids::State_Falling, Ids::State_Standing, Ids::State_Walking, Ids::State_Pushing_Wall, Ids::State_Jumping,
                Ids::State_Hanging_Ledge}},
              p);
    Steps("y=-1");
    EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Falling);
    EXPECT_FALSE(p->Has_Attached_Obj());
    // The timer was set to the full timeout by the drop and has already run for one step.
    EXPECT_NEAR(p->Get_Ledge_Grab_Timer(), g_ledge_hook_grab_timeout - Player_Test::Step, 0.02f);
    // Still under the hook: a jump straight up within the cooldown does not grab it.
    Steps("2 idle\njump jump_held\n3 jump_held");
    // Six steps after the drop: 2 idle, 1 with the jump press and 3 with it held.
    EXPECT_NE(p->Get_Cur_State_Id(), Ids::State_Hanging_Ledge);
}

TEST_F(Player_Hold_Test, A_Crouching_Attack_Keeps_The_Low_Posture)
{
    // One attack, the mode it must run in, and whether the body must be low while it runs.
    struct Row {
        const char* name;
        const char* frames;
        u32 mode;
        bool low;
    };
    // Both rows last 5 + 20 + 1 + 3 = 29 steps and attack in the same one; they differ in down
    // being held. No end event is raised, so the attack still runs when the posture is read.
    const Row rows[] = {
        {"a slash from a crouch", "5 idle\n20 y=-1\ny=-1 attack\n3 y=-1", Attack_Params::atk_mode_crouch, true},
        {"a slash standing", "5 idle\n20 idle\nattack\n3 idle", Attack_Params::atk_mode_ground, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Player_Actor* p = nullptr;
        Play_Case({row.name, Level::flat, row.frames, {}, {}}, p);
        ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Attack);
        ASSERT_EQ(p->Get_Atk_Handler().Get_Attack_Mode(), row.mode);
        EXPECT_EQ(p->Is_Low_Posture(), row.low);
        // The body box is halved in the low posture.
        const float height = p->Get_Collision_Box().max_y - p->Get_Collision_Box().min_y;
        EXPECT_NEAR(height, row.low ? 0.5f * g_collision_height : g_collision_height, 0.01f);
    }
}

// A teleport has to break the hold itself. If the attachment stayed, the hanging state would go on
// placing the player at the hook.
TEST_F(Player_Hold_Test, Teleporting_Lets_Go_Of_The_Held_Hook)
{
    Player_Actor* p = nullptr;
    Play_Case({"hang", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n20 idle", {},
               {Ids::State_Falling, Ids::State_Standing, Ids::State_Walking, Ids::State_Pushing_Wall, Ids::State_Jumping,
                Ids::State_Hanging_Ledge}},
              p);
    ASSERT_EQ(p->Get_Attached_Obj(), m_hook);
    p->Teleport({-5.0f, 0.5f}, false);
    // Checked before any step is played: the release belongs to the teleport and does not wait for
    // the state machine.
    EXPECT_FALSE(p->Has_Attached_Obj());
    Steps("20 idle");
    EXPECT_FALSE(p->Has_Attached_Obj());
    EXPECT_NEAR(p->Get_Position().x, -5.0f, 0.01f) << "the hook does not pull the player back";
    EXPECT_NE(p->Get_Cur_State_Id(), Ids::State_Hanging_Ledge);
}

// The player holds the hook by object id, and slots are reused. The test puts a new hook into the
// freed slot to show that the id as a whole is compared, not just its slot index.
TEST_F(Player_Hold_Test, A_Hook_Removed_While_Held_Drops_The_Player_And_Its_Slots_Next_Occupant_Is_Not_Held)
{
    Player_Actor* p = nullptr;
    Play_Case({"hang", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n20 idle", {},
               {Ids::State_Falling, Ids::State_Standing, Ids::State_Walking, Ids::State_Pushing_Wall, Ids::State_Jumping,
                Ids::State_Hanging_Ledge}},
              p);
    ASSERT_EQ(p->Get_Attached_Obj(), m_hook);
    const u32 old_id = m_hook->Get_Obj_Id();
    m_hook->Kill();
    // Cleared before the next step, or After_Step would update a hook that no longer exists.
    m_hook = nullptr;
    Dispatch();
    // A new hook in the freed slot, where the old one hung: the kept id must not reach it.
    auto* next = static_cast<Ledge_Hook_Obj*>(m_entities->Create_Entity(3, {3.0f, 3.0f}, 1.0f, 0xFFFF));
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(Extract_Entity_Idx(next->Get_Obj_Id()), Extract_Entity_Idx(old_id)) << "the slot is reused";
    // Same slot but a different id, which is what lets a holder of the old id tell the two hooks
    // apart. The new hook is not stored in m_hook, so After_Step does not let it look for players.
    ASSERT_NE(next->Get_Obj_Id(), old_id);
    next->Initialize();
    next->Get_Screen_State() = screen_on;
    next->Screen_Activate();
    EXPECT_EQ(p->Get_Attached_Obj(), nullptr) << "the stale id is refused";
    // The lookup already fails above, but the state changes when the player is next stepped: it
    // finds nothing held, falls and gets its gravity back.
    Steps("idle");
    EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Falling);
    EXPECT_FALSE(p->Has_Attached_Obj());
    EXPECT_TRUE(p->Get_Controls().flags & Flags::Gravity);
}

// Covers the attach that is started by a jump press at the wall, where the jump off follows by
// itself without a further press.
TEST_F(Player_Hold_Test, A_Wall_Attach_With_Jump_Buffered_Jumps_Off_After_Its_Delay)
{
    Player_Actor* p = nullptr;
    // After 25 held steps the player is at the wall but still in Jumping, so the attach that
    // follows comes from the second press.
    Play_Case({"to the wall", Level::wall, "5 idle\njump jump_held x=1\n25 jump_held x=1", {},
               {Ids::State_Falling, Ids::State_Standing, Ids::State_Jumping}},
              p);
    // A second jump press at the wall attaches with the jump buffered.
    Steps("jump jump_held x=1");
    ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Wall_Attach);
    EXPECT_EQ(p->Get_Velocity().y, 0.0f);
    // The move onto the wall (0.05 s), then the attach delay (0.08 s).
    Steps("6 jump_held");
    EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Wall_Attach) << "0.08 s have not passed";
    // The move and the delay take 0.05 + 0.08 = 0.13 s together. That lies between the 6 steps
    // played above, after which the player still holds on, and the 9 reached here.
    Steps("3 jump_held");
    ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Wall_Jump);
    EXPECT_EQ(p->Get_Facing_Dir(), -1) << "turned away from the wall";
    EXPECT_NEAR(p->Get_Velocity().x, -g_wall_jump_vel_x, 0.01f);
    EXPECT_GT(p->Get_Velocity().y, 0.0f);
}

TEST_F(Player_Hold_Test, A_Wall_Attach_Slides_Down_Once_Its_Animation_Starts_Falling)
{
    Player_Actor* p = nullptr;
    Play_Case({"on the wall", Level::wall, "5 idle\njump jump_held x=1\n40 jump_held x=1\n10 idle", {},
               {Ids::State_Falling, Ids::State_Standing, Ids::State_Jumping, Ids::State_Wall_Attach}},
              p);
    const float y = p->Get_Position().y;
    Steps("10 idle");
    // An exact comparison is right here: with the player held still, y must not change at all, not
    // even by a rounding step.
    EXPECT_EQ(p->Get_Position().y, y) << "held without gravity";
    // The event falls in the first of these 30 steps, and the speed expected below counts all 30,
    // so the slide gains speed from the event's own step on.
    Steps("30 idle", {{static_cast<int>(m_steps), Generate_MiniMD5("anim_start_falling")}});
    EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Wall_Attach);
    EXPECT_NEAR(p->Get_Velocity().y, 30.0f * Player_Test::Step * g_wall_jump_attach_fall_rate, 0.05f);
    EXPECT_LT(p->Get_Position().y, y);
}

// Raises the same event at two moments, during the move onto the wall and in the steady hold, and
// expects both to end in a fall to the floor.
TEST_F(Player_Hold_Test, A_Wall_Attach_Drops_To_Falling_When_Its_Animation_Lets_Go)
{
    const u32 dropped = Generate_MiniMD5("event_attach_dropped");
    // The event may come while the move onto the wall still runs: the drop waits for its end.
    for (const bool during_move : {true, false}) {
        SCOPED_TRACE(during_move ? "during the move onto the wall" : "while holding");
        Player_Actor* p = nullptr;
        Play_Case({"to the wall", Level::wall, "5 idle\njump jump_held x=1", {}, {}}, p);
        // Stops in the step of the attach, while the move onto the wall has just begun. A fixed
        // frame count could overshoot that short move.
        for (int i = 0; i < 60 && p->Get_Cur_State_Id() != Ids::State_Wall_Attach; ++i)
            Steps("jump_held x=1");
        ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Wall_Attach);
        if (during_move) {
            ASSERT_TRUE(p->Is_Scripted_Move_Running());
        } else {
            // Long enough for the move onto the wall to be over, so the event below meets a player
            // that simply holds on.
            Steps("20 idle");
            ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Wall_Attach);
        }
        Steps("idle", {{static_cast<int>(m_steps), dropped}});
        if (during_move) {
            // The event has arrived but the move still runs, so the state is unchanged. The 3 idle
            // steps let the move finish, and the remembered event then drops the player.
            EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Wall_Attach);
            Steps("3 idle");
        }
        EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Falling);
        Steps("90 idle");
        // A second grip on the way down would put another Wall_Attach into this list; a check of
        // the final state alone would miss it.
        EXPECT_EQ(Names_Of(Visited()), Names_Of({Ids::State_Falling, Ids::State_Standing, Ids::State_Jumping,
                                                 Ids::State_Wall_Attach, Ids::State_Falling, Ids::State_Standing}))
            << "no grip again on the way down";
    }
}

TEST_F(Player_Hold_Test, Attacks_Chain_Into_A_Combo_And_An_Uppercut)
{
    // A run of presses and the attack type that must be running after the last of them.
    struct Case {
        const char* name;
        const char* frames;
        u32 attack; ///< the running attack type at the end
    };
    // Each attack's hit frame starts three steps after its press.
    const Case cases[] = {
        {"one press slashes", "5 idle\nattack\n8 idle", Attack_Params::attack_slash_1},
        {"a second press chains slash 2", "5 idle\nattack\n8 idle\nattack\n8 idle", Attack_Params::attack_slash_2},
        {"a third press chains slash 3", "5 idle\nattack\n8 idle\nattack\n8 idle\nattack\n8 idle",
         Attack_Params::attack_slash_3},
        {"up chains the uppercut", "5 idle\nattack\n8 idle\ny=1 attack\n8 y=1", Attack_Params::attack_uppercut},
        {"up at the start is an uppercut", "5 idle\ny=1 attack\n8 y=1", Attack_Params::attack_uppercut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player_Actor* p = nullptr;
        std::vector<Raised_Event> events;
        // The presses come 1 + 8 = 9 steps apart, at steps 5, 14 and 23, so their hit frames start
        // at 8, 17 and 26. The loop also adds 35, which is beyond the longest row (32 steps).
        // Shorter rows end before the later events: one press plays 14 steps and meets just the
        // one at 8.
        for (int step = 8; step < 40; step += 9)
            events.push_back({step, melee_start});
        Play_Case({c.name, Level::flat, c.frames, events, {}}, p);
        EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Attack);
        EXPECT_EQ(p->Get_Atk_Handler().Get_Attack_Id(), c.attack);
    }
}

// A hit and a death take the player out of the hang from outside. Both have to undo what the hang
// set up, namely the attachment and the switched-off gravity, or the player would stay in the air.
TEST_F(Player_Hold_Test, A_Hit_Or_A_Death_Mid_Hang_Lets_Go_Of_The_Hook)
{
    for (const bool lethal : {false, true}) {
        SCOPED_TRACE(lethal ? "death" : "hit");
        Player_Actor* p = nullptr;
        Play_Case({"hang", Level::ledge, "5 idle\n30 x=1\njump jump_held x=1\n40 jump_held x=1\n20 idle", {},
                   {Ids::State_Falling, Ids::State_Standing, Ids::State_Walking, Ids::State_Pushing_Wall,
                    Ids::State_Jumping, Ids::State_Hanging_Ledge}},
                  p);
        Damage_Info info = Default_Damage_Info();
        // The whole of the present health makes the hit lethal, whatever amount the player has; 1
        // leaves it alive and leads to the Hit state.
        info.m_damage = lethal ? p->Get_Health() : 1.0f;
        info.m_damage_type = 0x18; // damage with a knockback
        info.m_attack_dir = 1.0f;
        // The damage is posted here, and the new state is checked after the next step.
        p->Post_Damage(info);
        Steps("idle");
        EXPECT_EQ(p->Get_Cur_State_Id(), lethal ? Ids::State_Dying : Ids::State_Hit);
        EXPECT_FALSE(p->Has_Attached_Obj());
        EXPECT_TRUE(p->Get_Controls().flags & Flags::Gravity) << "falls from the hook";
        Steps("60 idle");
        EXPECT_TRUE(p->Is_On_Ground());
    }
}

// Switching the player to ethereal leads into the beam state at the next step, and switching it
// back lets it end on its own feet.
TEST_F(Player_Hold_Test, The_Tractor_Beam_Carries_The_Player_Until_It_Stands_Again)
{
    Player_Actor* p = nullptr;
    Play_Case({"stand", Level::flat, "10 idle", {}, {Ids::State_Falling, Ids::State_Standing}}, p);
    p->Set_Ethereal(true, true);
    Steps("idle");
    ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Tractor_Beam);
    // The mask holds three flags, so this passes only if all of them are off: in the beam the
    // player can neither steer, strike nor launch.
    EXPECT_FALSE(p->Get_Controls().flags & (Flags::Move_Input | Flags::Allow_Melee | Flags::Launch));
    EXPECT_EQ(p->Get_Anim_Input(Anim_Names().player_state), Generate_MiniMD5("falling_ethereal"));
    p->Set_Ethereal(false, false);
    // The player is released with sideways speed and no input, so it has to lose that speed before
    // the 20 steps are over to end up standing.
    p->Set_Velocity({3.0f, 0.0f});
    Steps("20 idle");
    EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Standing);
}

// Runs through one ladder from the grab to the jump off, with the speed and "ladder_state" checked
// at each stage. The ladder is attached directly, so no grab by input is covered here.
TEST_F(Player_Hold_Test, A_Ladder_Is_Climbed_To_Its_Top_And_Jumped_Off)
{
    Player_Actor* p = nullptr;
    Play_Case({"stand", Level::flat, "10 idle", {}, {Ids::State_Falling, Ids::State_Standing}}, p);
    // A ladder from the floor 6 units up, where the player stands.
    Entity_Base* ladder = m_entities->Create_Entity(static_cast<u32>(Player_Actor::type_ladder), {0.0f, 0.0f}, 0.0f, 0xFFFF);
    ASSERT_NE(ladder, nullptr);
    // The box gives the ladder its extent. Its upper edge at 6 is the limit for the player's head
    // in the check further down.
    ladder->Set_Collision_Box_Shape({-0.3f, 0.0f, 0.3f, 6.0f});
    p->Attach_To(*ladder);
    Steps("idle");
    ASSERT_EQ(p->Get_Cur_State_Id(), Ids::State_Climbing_Ladder);
    // With gravity, mover physics and move input all off, the speeds checked below come from the
    // ladder state itself.
    EXPECT_FALSE(p->Get_Controls().flags & (Flags::Gravity | Flags::Mover_Physics | Flags::Move_Input));
    EXPECT_EQ(p->Get_Anim_Input(Anim_Names().player_action), Generate_MiniMD5("action_grab_ladder"));
    Steps("30 y=1");
    EXPECT_NEAR(p->Get_Velocity().y, g_ladder_climb_speed_max, 1e-4f) << "up to the climbing speed";
    EXPECT_EQ(p->Get_Anim_Input(Generate_MiniMD5("ladder_state")), Generate_MiniMD5("climbing"));
    Steps("15 y=-1"); // braking the climb at 30 per second squared, then sliding
    EXPECT_LT(p->Get_Velocity().y, 0.0f);
    EXPECT_EQ(p->Get_Anim_Input(Generate_MiniMD5("ladder_state")), Generate_MiniMD5("sliding"));
    Steps("80 y=1");
    // The position is at the feet, so the head reaches 6 when y is 6 minus the player's height.
    // The 80 steps are more than the climb needs, which shows that the player stops there and does
    // not run past the top.
    EXPECT_NEAR(p->Get_Position().y, 6.0f - g_player_height, 1e-3f) << "the head stops at the top";
    EXPECT_EQ(p->Get_Anim_Input(Generate_MiniMD5("ladder_state")), Generate_MiniMD5("on_top"));
    Steps("jump jump_held");
    EXPECT_EQ(p->Get_Cur_State_Id(), Ids::State_Jumping) << "near the top a jump leaves the ladder";
    EXPECT_FALSE(p->Has_Attached_Obj());
    // The ladder's animation input has to be reset on leaving, or it would still say "on_top"
    // during the jump.
    EXPECT_EQ(p->Get_Anim_Input(Generate_MiniMD5("ladder_state")), Anim_Names().none);
}
