// The player's figure in the sample world: its animation script raises the events the states wait
// for, and with the script answering the player's inputs an attack and a hit come to an end.
#include "Moves_Test_Support.h"

#include "Anim_Test_Support.h"
#include "Core/MiniMD5.h"
#include "Figure_Writer.h"
#include "Game/Entities/Actors/Anim_Name_Table.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Anim_Names.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>

using namespace JQZ_ORVO;
using namespace Moves_Test;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
namespace Ids = Player_States;

namespace {

// Checks that the figure's animation script raises the events the player's states wait for. One
// group of tests runs a script alone: it sets inputs, may post a function, then updates in steps
// of 1/60 s and scans the events of each update. The other closes the loop around a player: Play
// steps the player, After_Step copies its animation inputs into the script, updates that once and
// raises its events on the player for the next step. A player must be spawned before frames are
// played, and successive Frames calls continue one run and one trace.
constexpr float Figure_Step = 1.0f / 60.0f;

// Turns the figure's description into the script text anew on each call. It returns a value, so it
// can only use EXPECT: after a failed read it goes on and returns whatever listing it has.
std::string Figure_Listing()
{
    std::ifstream in(TESSERY_FIGURE_DIR "/main_hero.fig");
    EXPECT_TRUE(in.good()) << "the figure's description";
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string listing, error;
    EXPECT_TRUE(Anim_Gen::Figure_Listing(description, listing, error)) << error;
    return listing;
}

// The symbol inputs the figure's script reads, and its number inputs.
const char* const Symbol_Inputs[] = {"player_state", "player_action", "anim_state", "ledge_state",
                                     "special_attack_type"};
const char* const Number_Inputs[] = {"blend_time", "anim_index"};

struct Event_Case {
    const char* name;
    const char* player_state;
    const char* player_action;
    const char* sub_input;  ///< a further symbol input, or null
    const char* sub_value;
    const char* posted;     ///< a function the player posts first, or null
    u32 event;
    float within;           ///< seconds
};

// Event ids are the hash of the event's name, the same hash After_Step uses to look up an input.
u32 Id(const char* name) { return Generate_MiniMD5(name); }

} // namespace

TEST(Player_Figure_Script_Test, Each_Move_Raises_The_Event_Its_State_Waits_For)
{
    const std::string listing = Figure_Listing();
    // Limits count from the start of the script, and the first update ends at 1/60 s, so 0.3 s
    // allows about 18 updates. A move that must raise two events has two rows: landing_fast can be
    // cut short by 0.2 s and ends by 0.4 s.
    const Event_Case cases[] = {
        {"a run starts", "running_start", "action_none", nullptr, nullptr, nullptr, Id("event_walk_start_complete"), 0.3f},
        {"a run steps", "running_normal", "action_none", nullptr, nullptr, nullptr, Id("anim_footstep"), 0.3f},
        {"a stop ends", "stopping_normal", "action_none", nullptr, nullptr, nullptr, Id("event_stopped_complete"), 0.3f},
        {"a crouch stop ends", "stopping_crouch", "action_none", nullptr, nullptr, nullptr, Id("event_stopped_complete"), 0.3f},
        {"a stand from a landing", "landing_soft", "action_none", nullptr, nullptr, nullptr, Id("event_stand_intro_done"), 0.3f},
        {"a push against a wall settles", "pushing_wall_start", "action_none", nullptr, nullptr, nullptr, Id("event_stop_wall_complete"), 0.3f},
        {"a jump turns to a fall", "falling_jump", "action_none", nullptr, nullptr, nullptr, Id("event_jump_fall_complete"), 0.4f},
        {"a fall settles", "falling_normal", "action_none", nullptr, nullptr, nullptr, Id("event_normal_fall_complete"), 0.4f},
        {"a landing can be cut short", "landing_fast", "action_none", nullptr, nullptr, nullptr, Id("anim_interrupt"), 0.2f},
        {"a landing ends", "landing_fast", "action_none", nullptr, nullptr, nullptr, Id("event_land_complete"), 0.4f},
        {"a dash launches", "midair_dash_prep", "action_none", nullptr, nullptr, nullptr, Player_Anim_Names::launch, 0.3f},
        {"a wall jump ends", "wall_jumping", "action_none", nullptr, nullptr, nullptr, Id("event_wall_jump_complete"), 0.4f},
        {"a wall hold starts sliding", "none", "action_attach_wall", nullptr, nullptr, nullptr, Id("anim_start_falling"), 0.5f},
        {"a long wall slide lets go", "none", "action_attach_wall", nullptr, nullptr, nullptr, Id("event_attach_dropped"), 1.7f},
        {"a swing hits", "none", "action_attack", nullptr, nullptr, "event_attack_slash_1", Id("anim_melee_start"), 0.3f},
        {"a first swing ends", "none", "action_attack", nullptr, nullptr, "event_attack_slash_1", Id("event_attack_complete"), 0.6f},
        {"a second swing ends", "none", "action_attack", nullptr, nullptr, "event_attack_slash_2", Id("event_attack_complete"), 0.5f},
        {"a third swing ends", "none", "action_attack", nullptr, nullptr, "event_attack_slash_3", Id("event_attack_complete"), 0.6f},
        {"an uppercut ends", "none", "action_attack", nullptr, nullptr, "event_attack_uppercut", Id("event_attack_complete"), 0.6f},
        {"a smite ends", "none", "action_attack", nullptr, nullptr, "event_attack_smite", Id("event_attack_complete"), 0.7f},
        {"a charged blow lands", "none", "action_attack", nullptr, nullptr, "event_attack_charged", 0x49FD3B3Fu, 0.3f},
        {"a charged attack ends", "none", "action_attack", nullptr, nullptr, "event_attack_charged", Id("event_attack_complete"), 0.6f},
        {"a blocked swing ends", "none", "action_attack", nullptr, nullptr, "event_hit_reaction", Id("event_attack_complete"), 0.5f},
        {"an attack nobody posted still ends", "none", "action_attack", nullptr, nullptr, nullptr, Id("event_attack_complete"), 0.6f},
        {"a shield burst fires", "none", "action_attack_special", "special_attack_type", "special_bullet_explode", nullptr, Id("anim_melee_start"), 0.3f},
        {"a shield burst ends", "none", "action_attack_special", "special_attack_type", "special_bullet_explode", nullptr, Id("event_special_complete"), 0.6f},
        {"a failed shield ends", "none", "action_attack_special", "special_attack_type", "special_bullet_fail", nullptr, Id("event_special_complete"), 0.5f},
        {"a hit ends", "none", "action_hit", nullptr, nullptr, nullptr, Id("event_hit_complete"), 0.5f},
        {"a ledge is grabbed", "none", "action_hang_ledge", "ledge_state", "prep_normal", nullptr, Id("event_ledge_prep_complete"), 0.3f},
        {"a ledge climb ends", "none", "action_hang_ledge", "ledge_state", "climbing_normal", nullptr, Id("event_ledge_climb_complete"), 0.5f},
        {"a ladder is gripped", "none", "action_grab_ladder", nullptr, nullptr, nullptr, Id("anim_grab_ladder"), 0.7f},
        {"a revive ends", "none", "healing", nullptr, nullptr, nullptr, Id("event_healing_complete"), 1.1f},
        {"an upgrade shows", "upgrading", "upgrading", nullptr, nullptr, nullptr, Id("anim_upgrade"), 0.5f},
        {"an upgrade ends", "upgrading", "upgrading", nullptr, nullptr, nullptr, Id("event_upgrade_complete"), 1.3f},
    };
    for (const Event_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each case, so that time already played and inputs set by one row cannot
        // reach the next; the listing is the same and is made once.
        Anim_Test::Script_Instance script(listing);
        ASSERT_TRUE(script.m_bound);
        EXPECT_TRUE(script.Set_Symbol("player_state", c.player_state));
        EXPECT_TRUE(script.Set_Symbol("player_action", c.player_action));
        if (c.sub_input) {
            EXPECT_TRUE(script.Set_Symbol(c.sub_input, c.sub_value));
        }
        if (c.posted)
            script.Call(c.posted);
        float seen_at = -1.0f;
        // Stops at the first sighting. The 2 s cap lies above the longest limit in the table, 1.7
        // s, so there is room to tell an event that comes late from one that does not come.
        for (float t = Figure_Step; t < 2.0f && seen_at < 0.0f; t += Figure_Step) {
            script.Update(Figure_Step);
            for (s32 i = 0; i < script.m_event_count; ++i)
                if (script.m_events[i].m_id == c.event)
                    seen_at = t;
        }
        // An event that was not raised leaves -1, which would pass the upper limit, so both checks
        // are needed.
        EXPECT_GE(seen_at, 0.0f) << "raised";
        EXPECT_LE(seen_at, c.within) << "in time";
    }
}

namespace {

// Updates script until it raises event: the time of that update in seconds, -1 when not before limit.
float First_Seen(Anim_Test::Script_Instance& script, u32 event, float limit)
{
    // Time is counted from the call, not from the script's start: a second call on the same script
    // goes on where the first stopped and sees only events of later updates.
    for (float t = Figure_Step; t < limit; t += Figure_Step) {
        script.Update(Figure_Step);
        for (s32 i = 0; i < script.m_event_count; ++i)
            if (script.m_events[i].m_id == event)
                return t;
    }
    return -1.0f;
}

} // namespace

TEST(Player_Figure_Script_Test, A_Catching_Shield_Neither_Bursts_Nor_Ends_On_Its_Own)
{
    // The burst and the end belong to the shield's outcome, which the state decides.
    for (const char* event : {"anim_melee_start", "event_special_complete"}) {
        Anim_Test::Script_Instance script(Figure_Listing());
        ASSERT_TRUE(script.m_bound);
        EXPECT_TRUE(script.Set_Symbol("player_action", "action_attack_special"));
        EXPECT_TRUE(script.Set_Symbol("special_attack_type", "special_bullet_charge"));
        EXPECT_LT(First_Seen(script, Id(event), 2.0f), 0.0f) << event;
    }
}

TEST(Player_Figure_Script_Test, Only_A_Quiet_Landing_Sends_Out_The_Shock_Wave)
{
    // The landing's variant: quiet (after a stomp or a dash) adds 1, facing right adds 2.
    struct Case {
        float anim_index;
        bool wave;
    };
    // The wave goes with the quiet part of the sum: 1 and 3 contain it, 0 and 2 do not, and the
    // facing changes nothing.
    const Case cases[] = {{0.0f, false}, {1.0f, true}, {2.0f, false}, {3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anim_index);
        Anim_Test::Script_Instance script(Figure_Listing());
        ASSERT_TRUE(script.m_bound);
        EXPECT_TRUE(script.Set_Symbol("player_state", "landing_fast"));
        EXPECT_TRUE(script.Set_Number("anim_index", c.anim_index));
        const float wave = First_Seen(script, Id("anim_attack_start"), 1.0f);
        if (c.wave) {
            EXPECT_GE(wave, 0.0f) << "raised";
            EXPECT_LE(wave, 0.1f) << "on touching down";
        } else {
            EXPECT_LT(wave, 0.0f) << "a plain landing sends no shock wave";
        }
        // The first script has been played forward by the search for the wave, about a whole
        // second when there is none, so the interrupt is timed on a new one.
        Anim_Test::Script_Instance again(Figure_Listing());
        again.Set_Symbol("player_state", "landing_fast");
        again.Set_Number("anim_index", c.anim_index);
        // The wave lives 0.3 s and ends with the landing: a quiet landing lasts past it.
        const float cut = First_Seen(again, Id("anim_interrupt"), 1.0f);
        EXPECT_GE(cut, c.wave ? 0.3f : 0.0f);
        // Goes on from the interrupt, so the end must come in a later update than the cut.
        EXPECT_GT(First_Seen(again, Id("event_land_complete"), 1.0f), 0.0f) << "the landing ends";
    }
}

TEST(Player_Figure_Script_Test, Standing_And_Running_Raise_No_Ending)
{
    // A state that waits for an ending must not meet one raised by a looping move.
    const u32 endings[] = {Id("event_attack_complete"), Id("event_hit_complete"), Id("event_stopped_complete"),
                           Id("event_land_complete"), Id("event_special_complete")};
    for (const char* state : {"standing_normal", "running_normal"}) {
        SCOPED_TRACE(state);
        Anim_Test::Script_Instance script(Figure_Listing());
        script.Set_Symbol("player_state", state);
        for (int i = 0; i < 240; ++i) {
            script.Update(Figure_Step);
            for (s32 k = 0; k < script.m_event_count; ++k)
                for (u32 ending : endings)
                    EXPECT_NE(script.m_events[k].m_id, ending) << "update " << i;
        }
    }
}

namespace {

// The player with the figure's script beside it: after each step the script takes the player's
// animation inputs and runs one update; the events it raised reach the player's next step.
class Player_Figure_Test : public Moves_Fixture {
protected:
    // Restart comes through here too, so each case of a table gets a script that has not played
    // yet.
    void SetUp() override
    {
        Moves_Fixture::SetUp();
        m_script = std::make_unique<Anim_Test::Script_Instance>(Figure_Listing());
    }
    // Play calls this after the player's step and before it records the state. Inputs are copied
    // before the update, so the script answers the state the player has just reached.
    void After_Step() override
    {
        Player_Actor& p = Player(0);
        // An id for which the name table gives no name is skipped, and the script keeps the value
        // it had.
        for (const char* input : Symbol_Inputs)
            if (const char* value = Anim_Name_Table::Find(p.Get_Anim_Input(Generate_MiniMD5(input))))
                m_script->Set_Symbol(input, value);
        for (const char* input : Number_Inputs)
            m_script->Set_Number(input, p.Get_Anim_Input_Number(Generate_MiniMD5(input)));
        m_script->Update(Figure_Step);
        for (s32 i = 0; i < m_script->m_event_count && i < 4; ++i)
            p.Raise_Anim_Event(m_script->m_events[i].m_id);
    }
    // Adds the header and the end line, so callers give only the frame lines: "idle" steps the
    // player once, "40 x=1" forty times.
    void Frames(const std::string& lines) { Play(("tessery-input-frames 1\n" + lines + "\nend\n").c_str()); }
    bool Visited_State(u32 id) const
    {
        for (u32 s : m_trace)
            if (s == id)
                return true;
        return false;
    }

    std::unique_ptr<Anim_Test::Script_Instance> m_script;
};

} // namespace

TEST_F(Player_Figure_Test, After_An_Attack_The_Player_Runs_Right)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.0f});
    p.Grant_Ability(Player_Ability::at_melee_attack);
    Frames("30 idle\nattack");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Attack);
    // 40 frames are 0.67 s, past the 0.6 s within which the script must end a first swing.
    Frames("40 idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing) << "the swing ended";
    const float x = p.Get_Position().x;
    Frames("40 x=1");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Walking);
    EXPECT_GT(p.Get_Position().x, x + 1.0f);
}

TEST_F(Player_Figure_Test, A_Hit_Ends_And_The_Player_Stands_Again)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.0f});
    Frames("30 idle\n20 x=1");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Walking);
    Damage_Info hit = Default_Damage_Info();
    hit.m_damage = 1.0f;
    hit.m_damage_type = 0x10;
    hit.m_attack_dir = -1.0f;
    p.Apply_Damage(hit);
    // The damage is applied between steps, so one frame is run before the state is read.
    Frames("idle");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Hit);
    Frames("60 idle");
    EXPECT_TRUE(Visited_State(Ids::State_Hit));
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
}

TEST_F(Player_Figure_Test, A_Jump_Lands_And_Stands)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.0f});
    // One frame with the press, ten more with the button held, then two seconds without input to
    // fall and come to rest. Jumping and falling are over by then, so they are looked up in the
    // trace.
    Frames("30 idle\njump jump_held\n10 jump_held\n120 idle");
    EXPECT_TRUE(Visited_State(Ids::State_Jumping));
    EXPECT_TRUE(Visited_State(Ids::State_Falling));
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
}

TEST_F(Player_Figure_Test, Only_A_Stomp_Landing_Sends_Out_The_Shock_Wave)
{
    struct Case {
        const char* name;
        float height;
        u32 abilities;
        const char* frames;
        bool wave;
    };
    // The stomp is asked for with down and jump after 16 frames of a held jump; the fall starts at
    // height 30 with no ability granted. Both must pass through the landing state, but only the
    // stomp may show the wave.
    const Case cases[] = {
        {"a stomp", 0.0f, Player_Ability::at_ground_stomp, "30 idle\njump jump_held\n15 jump_held\ny=-1 jump", true},
        {"a hard fall", 30.0f, 0, "idle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the landing of the first case would still be in the trace and could end the
        // wait below too early.
        Restart();
        Add_Floor();
        Player_Actor& p = Spawn({0.0f, c.height});
        p.Grant_Ability(c.abilities);
        Frames(c.frames);
        bool wave = false;
        // Steps one frame at a time, for at most 300 frames or 5 s. A landing in the trace is
        // required along with standing, so that standing before the landing does not end the wait.
        for (int i = 0; i < 300 && !(Visited_State(Ids::State_Landing) && p.Get_Cur_State_Id() == Ids::State_Standing); ++i) {
            Frames("idle");
            // Looked at after each step and kept once seen, because the wave must be over again
            // when the player stands.
            wave = wave || p.Get_Cur_Special_Attack() == static_cast<u32>(Attack_Params::special_move_stomp_impact);
        }
        EXPECT_TRUE(Visited_State(Ids::State_Landing));
        EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
        EXPECT_EQ(wave, c.wave);
        EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::attack_type_none)) << "the wave ended";
    }
}

TEST_F(Player_Figure_Test, A_Long_Wall_Slide_Lets_Go_And_The_Player_Lands)
{
    Add_Floor();
    Add_Box(1.5f, 0.0f, 2.5f, 20.0f);
    Player_Actor& p = Spawn({0.6f, 14.0f});
    // Pushes towards the box and stops as soon as the grip begins, so that held below counts from
    // its start.
    for (int i = 0; i < 60 && p.Get_Cur_State_Id() != Ids::State_Wall_Attach; ++i)
        Frames("x=1");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Wall_Attach);
    const float y = p.Get_Position().y;
    int held = 0;
    while (p.Get_Cur_State_Id() == Ids::State_Wall_Attach && held < 300) {
        Frames("idle");
        ++held;
    }
    // The grip holds, slides and gives out at the end of its animation (1.6 s).
    EXPECT_GT(held, 80);
    // At 60 steps a second 1.6 s is 96 steps; the accepted 81 to 109 leave some room on both
    // sides.
    EXPECT_LT(held, 110);
    EXPECT_LT(p.Get_Position().y, y - 1.0f) << "slid down first";
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Falling);
    Frames("120 idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing) << "no grip again on the way down";
}
