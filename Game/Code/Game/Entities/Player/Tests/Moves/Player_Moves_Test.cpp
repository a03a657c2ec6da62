// The ground and air moves of a player: whole sequences driven by input frames over small levels,
// each state entered and left on its conditions, with the velocities the moves give.
#include "Moves_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Moves_Test;
namespace Ids = Player_States;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Runs whole move sequences from a table and checks the path of states each one takes. A row names
// a small level, the abilities, a spawn height, the input frames and any animation events. For
// each row the fixture is rebuilt, the level and player are made, the input is played, and the
// visited states are compared in order. The last animation and facing are checked too, since
// different moves can end in the same state.
enum class Moves_Level {
    flat,        ///< the floor, top at y = 0
    wall,        ///< the floor and a wall from x = 1.5 to 2.5
    drop,        ///< floor up to x = 3, a lower floor at y = -3 beyond it
    low_ceiling, ///< the floor and a ceiling 1 unit up from x = 2 to 12
    edge,        ///< floor up to x = 0.2, nothing below beyond it
};

struct Moves_Sequence_Case {
    const char* name;
    Moves_Level level;
    // A mask of ability bits, 0 for none. The same down and jump input slides with the slide bit
    // and jumps without it.
    u32 abilities;
    // The height decides the landing: from 6 the player lands softly and goes straight to
    // standing, from 30 it enters State_Landing and waits there.
    float spawn_y;
    // Only the frame lines; the test adds the header and the end line.
    const char* frames;
    // Steps count from the start of the row's own input. In the stop row the run ends after 5 + 60
    // = 65 steps, so an event at 100 falls well inside the 40 idle ones.
    std::vector<Raised_Event> events;
    // Holds one entry per change of state, not per step. Each list begins with State_Falling, even
    // for a spawn at height 0, because a new player has to find the ground first.
    std::vector<u32> visited;
    const char* final_anim; ///< the "player_state" input at the end
    s32 final_facing;
};

class Player_Moves_Test : public Moves_Fixture {
protected:
    void Build(Moves_Level level)
    {
        // There is no default case: a new level needs its own case here, or its rows would play
        // with no floor at all.
        switch (level) {
        case Moves_Level::flat: Add_Floor(); break;
        case Moves_Level::wall:
            Add_Floor();
            Add_Box(1.5f, 0.0f, 2.5f, 5.0f);
            break;
        case Moves_Level::drop:
            // The arguments are left, bottom, right and top. The two boxes meet at x = 3, where
            // the ground drops from 0 to -3.
            Add_Box(-50.0f, -1.0f, 3.0f, 0.0f);
            Add_Box(3.0f, -4.0f, 50.0f, -3.0f);
            break;
        case Moves_Level::low_ceiling:
            Add_Floor();
            // The ceiling begins at x = 2, clear of the spawn point at x = 0, so the player starts
            // upright and slides in under it.
            Add_Box(2.0f, 1.0f, 12.0f, 2.0f);
            break;
        // The floor ends 0.2 to the right of the spawn point, close enough for the ledge stance
        // without falling off.
        case Moves_Level::edge: Add_Box(-50.0f, -1.0f, 0.2f, 0.0f); break;
        }
    }
};

// Events carry the hash of their name, so a misspelt name here would simply never match and the
// state would not end.
const u32 stopped_complete = Generate_MiniMD5("event_stopped_complete");
const u32 land_complete = Generate_MiniMD5("event_land_complete");

constexpr u32 slide = Player_Ability::at_ground_slide;
constexpr u32 stomp = Player_Ability::at_ground_stomp;

} // namespace

TEST_F(Player_Moves_Test, Move_Sequences_Pass_Through_Their_States)
{
    using namespace Player_States;
    // The launch event at step 30 has to come after the stomp has begun: 5 + 1 + 15 + 1 = 22 steps
    // lead up to and include the second press.
    const Moves_Sequence_Case cases[] = {
        {"standing still", Moves_Level::flat, 0, 0.0f, "20 idle", {}, {State_Falling, State_Standing}, "standing_normal", 1},
        {"walking slowly brakes to a stand without stopping", Moves_Level::flat, 0, 0.0f, "5 idle\n40 x=0.7\n30 idle", {},
         {State_Falling, State_Standing, State_Walking, State_Standing}, "standing_normal", 1},
        {"letting go of a run stops and waits for the stop to finish", Moves_Level::flat, 0, 0.0f, "5 idle\n60 x=1\n40 idle", {},
         {State_Falling, State_Standing, State_Walking, State_Stopping}, "stopping_normal", 1},
        {"the end of the stop animation stands", Moves_Level::flat, 0, 0.0f, "5 idle\n60 x=1\n40 idle", {{100, stopped_complete}},
         {State_Falling, State_Standing, State_Walking, State_Stopping, State_Standing}, "standing_normal", 1},
        {"turning a run stops, then walks the other way", Moves_Level::flat, 0, 0.0f, "5 idle\n60 x=1\n40 x=-1", {},
         {State_Falling, State_Standing, State_Walking, State_Stopping, State_Walking}, "running_start", -1},
        {"jumping on the spot lands standing, softly from a full jump", Moves_Level::flat, 0, 0.0f, "5 idle\njump jump_held\n60 jump_held\n20 idle", {},
         {State_Falling, State_Standing, State_Jumping, State_Falling, State_Standing}, "landing_soft", 1},
        {"crouching and standing up", Moves_Level::flat, 0, 0.0f, "5 idle\n20 y=-1\n20 idle", {},
         {State_Falling, State_Standing, State_Crouching, State_Standing}, "standing_normal", 1},
        {"walking into a wall pushes it", Moves_Level::wall, 0, 0.0f, "5 idle\n60 x=1\n10 idle", {},
         {State_Falling, State_Standing, State_Walking, State_Pushing_Wall, State_Standing}, "stand_from_push_wall", 1},
        {"running off a ledge falls and lands running", Moves_Level::drop, 0, 0.0f, "5 idle\n70 x=1", {},
         {State_Falling, State_Standing, State_Walking, State_Falling, State_Walking}, "running_start", 1},
        {"a high fall lands hard and waits for the landing to end", Moves_Level::flat, 0, 30.0f, "110 idle", {},
         {State_Falling, State_Landing}, "landing_fast", 1},
        {"the end of the landing animation stands", Moves_Level::flat, 0, 30.0f, "110 idle", {{100, land_complete}},
         {State_Falling, State_Landing, State_Standing}, "standing_normal", 1},
        {"a jump pressed while landing jumps again", Moves_Level::flat, 0, 30.0f, "100 idle\njump jump_held\n5 jump_held", {},
         {State_Falling, State_Landing, State_Jumping}, "jump_jumping", 1},
        {"a medium fall lands soft", Moves_Level::flat, 0, 6.0f, "60 idle", {}, {State_Falling, State_Standing}, "landing_soft",
         1},
        {"standing at an edge", Moves_Level::edge, 0, 0.0f, "20 idle", {}, {State_Falling, State_Standing}, "standing_ledge", 1},
        {"down and jump slide, down keeps the crouch", Moves_Level::flat, slide, 0.0f, "5 idle\ny=-1 jump jump_held\n60 y=-1\n20 idle",
         {}, {State_Falling, State_Standing, State_Ground_Slide, State_Crouching, State_Standing}, "standing_normal", 1},
        {"down and jump without the ability jumps", Moves_Level::flat, 0, 0.0f, "5 idle\ny=-1 jump jump_held\n80 y=-1", {},
         {State_Falling, State_Standing, State_Jumping, State_Falling, State_Standing, State_Crouching}, "crouching", 1},
        {"a slide that ends under a low ceiling crouches", Moves_Level::low_ceiling, slide, 0.0f,
         "5 idle\ny=-1 jump jump_held\n60 idle", {}, {State_Falling, State_Standing, State_Ground_Slide, State_Crouching},
         "crouching", 1},
        {"down and jump in the air stomps after the launch frame", Moves_Level::flat, stomp, 0.0f,
         "5 idle\njump jump_held\n15 jump_held\ny=-1 jump\n60 idle", {{30, Player_Anim_Names::launch}},
         {State_Falling, State_Standing, State_Jumping, State_Ground_Stomp, State_Landing}, "landing_fast", 1},
    };
    for (const Moves_Sequence_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full teardown removes the previous row's level and player, so its boxes cannot get in
        // the way of the next one.
        TearDown();
        SetUp();
        Build(c.level);
        Player_Actor& p = Spawn({0.0f, c.spawn_y});
        p.Grant_Ability(c.abilities);
        // The trace and step count start at zero for each row; otherwise old states would show up
        // in the path and the event steps would be off.
        m_trace.clear();
        m_steps = 0;
        Play((std::string("tessery-input-frames 1\n") + c.frames + "\nend\n").c_str(), c.events);
        // Both sides go through Names_Of, so the comparison is between lists of names.
        EXPECT_EQ(Names_Of(Visited()), Names_Of(c.visited));
        EXPECT_EQ(Anim_State(), Generate_MiniMD5(c.final_anim));
        EXPECT_EQ(p.Get_Facing_Dir(), c.final_facing);
    }
}
