// The shaman: the collapse of the floor (and a level with too few floor platforms), the fall and
// the rescues, the revenge speed-up, the platforms vanishing at the end, the gathering and the
// way out; its hands' crush and barrage cycles.
#include "World_Fixture.h"
#include "Boss_Test_Services.h"
#include "../Recording_Hud.h"

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Bosses/Boss_Shaman.h"
#include "Game/Entities/Bosses/Shaman_Hands.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Game_Events.h"
#include "Game/World/Particle_Manager.h"
#include "System/Entity_Variables.h"
#include "System/Localization/Localization_Ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// The actor's Init and Update do nothing, so the boss changes stage through the events, state
// calls and steps a test gives it. The health of 50 is the number the bar test reads back.
const char k_Shaman_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "shaman", actor_class = "boss_shaman", health = 50,
                         __main_actor_def__ = main })
)";

// Height grows upward here: players spawn at y 0, above this line, and count as fallen once they
// are below -10.
constexpr float Fall_Line = -10.0f;

// Keeps the kinds of the notify events in the order they arrive. The way-out test reads it to tell
// the arcade ending from the normal one.
class Notify_Recorder : public Game_Event_Handler<Notify_Event> {
public:
    void On_Event(const Notify_Event* payload) override { kinds.push_back(payload->m_kind); }
    std::vector<u32> kinds;
};

class Boss_Shaman_Test : public Actor_Test::World_Fixture {
protected:
    // The services hold plain pointers to members of this fixture, so these members must outlive
    // the entities that use them. TearDown therefore removes the entities first.
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Shaman_Definitions);
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
        m_level_services.particles = &m_particles;
        m_level_services.decorations = &m_points;
        m_level_services.game = &m_game;
        // The tests put fallen players at y -30, -60 or -105, all below this line, while the
        // camera's stop lies far deeper at -1000.
        m_points.points[Boss_Shaman::point_fall_line] = {0.0f, Fall_Line};
        m_points.points[Boss_Shaman::point_camera] = {0.0f, 0.0f};
        m_points.points[Boss_Shaman::point_camera_stop] = {0.0f, -1000.0f};
        m_notifies = std::make_unique<Notify_Recorder>();
    }
    // The order matters: the recorders and the entities go while the services they were built with
    // still stand, then the pointers are cleared, and the players go before the base fixture takes
    // the rest down.
    void TearDown() override
    {
        m_notifies.reset();
        m_invokes.reset();
        m_entities.reset();
        m_level_services.decorations = nullptr;
        m_level_services.game = nullptr;
        m_players.reset();
        World_Fixture::TearDown();
    }

    // A 0 for item or group leaves that attribute unset. Tests make their platforms before
    // Spawn_Boss, so that its Initialize call covers them together with the boss.
    Platform_Normal* Make_Platform(const Vec2& at, u32 item, u32 group)
    {
        auto* platform =
            dynamic_cast<Platform_Normal*>(m_entities->Create_Entity(Id("platform_normal"), at, 0.0f, 0xFFFFu));
        EXPECT_NE(platform, nullptr);
        if (item != 0) {
            EXPECT_TRUE(platform->Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(item)));
        }
        if (group != 0) {
            EXPECT_TRUE(platform->Set_Attribute(Id("group_id"), Lua_Attribute_Value::Id(group)));
        }
        return platform;
    }
    // The boss with six path points, the players placed at y 0 (above the fall line).
    Boss_Shaman& Spawn_Boss(bool coop = false)
    {
        // The path points are added before Initialize. They have indexes 0 to 5 at x 0, 3, up to
        // 15, so index 4 is the second-to-last and 5 the last, which the teleport test relies on.
        auto* boss = dynamic_cast<Boss_Shaman*>(m_entities->Create_Entity(Id("shaman"), {0, 5}, 0.0f, 0xFFFFu));
        EXPECT_NE(boss, nullptr);
        for (u32 i = 0; i < 6; ++i)
            boss->Get_Path_Mover().Add_Point({static_cast<float>(i) * 3.0f, 5.0f}, 1.0f, -1);
        m_entities->Initialize();
        boss->Screen_Activate();
        m_players->Set_Spawn_Pos({0.0f, 0.0f}, 1);
        m_players->Create_Players(coop);
        m_players->Initialize_Players();
        return *boss;
    }
    // Events are dispatched after each update, so what the boss posts in one step is delivered
    // before the next one. Only the boss is updated here; the platforms' own updates are not run.
    void Run(Boss_Shaman& boss, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            boss.Update(Step_Time);
            Dispatch();
        }
    }
    // The id travels in a signed field, so it is cast and keeps its bits. The event is dispatched
    // at once, so a caller can check the new stage on the next line without running a step.
    void Invoke_Id(u32 id)
    {
        Event_Invoke invoke{1, -1, 0, -1, 0, static_cast<s32>(id), 0};
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), 0x1);
        Dispatch();
    }
    // Counts over the whole life of the current recorder. Reset_World makes a new one, so each
    // case of a table starts again from 0.
    u32 Sent(u32 event_id) const
    {
        return static_cast<u32>(std::count(m_invokes->event_ids.begin(), m_invokes->event_ids.end(), event_id));
    }
    // The index becomes the x position, so player 0 stands at x 0 and player 1 at x 1 and they do
    // not overlap exactly.
    void Place_Players(float y)
    {
        for (u32 i = 0; i < m_players->Get_Player_Count(); ++i)
            m_players->Get_Player(i)->Teleport({static_cast<float>(i), y}, false);
    }

    // A fall level: two rescue platforms at x -10 and 10, the teleport platform, and fall
    // platforms whose path starts at their position.
    struct Fall_Level {
        // These pointers own nothing: the platforms belong to m_entities and are gone after
        // Reset_World, so a level must be made anew for each case.
        Platform_Normal* left;
        Platform_Normal* right;
        Platform_Normal* teleport;
        std::vector<Platform_Normal*> falling;
    };
    // The falling platforms get no item id, only the "platforms" group, and stand 4 apart: with a
    // count of 3 they are at x 0, 4 and 8. They have no path until a test calls Give_Path.
    Fall_Level Make_Fall_Level(u32 fall_count)
    {
        Fall_Level level{};
        level.left = Make_Platform({-10.0f, -30.0f}, Boss_Shaman::item_rescue_left, 0);
        level.right = Make_Platform({10.0f, -30.0f}, Boss_Shaman::item_rescue_right, 0);
        level.teleport = Make_Platform({0.0f, -40.0f}, Boss_Shaman::item_teleport_platform, 0);
        for (u32 i = 0; i < fall_count; ++i)
            level.falling.push_back(Make_Platform({static_cast<float>(i) * 4.0f, -20.0f}, 0, Id("platforms")));
        return level;
    }
    // The first point is the platform's own position, so being sent to the start of its path
    // leaves it in place. Any change of y seen after the fall starts is then the shaft's offset.
    // Call it before Start_Fall, which does that move.
    static void Give_Path(Platform_Normal& platform)
    {
        const Vec2 at = platform.Get_Position();
        platform.Get_Path_Mover().Add_Point(at, 1.0f, -1);
        platform.Get_Path_Mover().Add_Point({at.x, at.y + 20.0f}, 1.0f, -1);
    }
    // From the fall invoke until every player is below the fall line: stage 5.
    void Start_Fall(Boss_Shaman& boss)
    {
        // Returns void because the ASSERT macros need it. It leaves the boss one step into the
        // fall with the players at y -105.
        Invoke_Id(Boss_Shaman::invoke_fall);
        ASSERT_EQ(boss.Get_Stage(), Boss_Shaman::stage_camera_descent);
        // Ten steps with the players at y 0 prove that time alone does not start the fall.
        Run(boss, 10);
        ASSERT_EQ(boss.Get_Stage(), Boss_Shaman::stage_camera_descent) << "the players are still above the line";
        // This gives -10 + 5 - 100 = -105, well below the line, so the next single step must start
        // the fall.
        Place_Players(Fall_Line + 5.0f - 100.0f);
        Run(boss, 1);
        ASSERT_EQ(boss.Get_Stage(), Boss_Shaman::stage_fall_start);
    }
    // Stage 6 once the fall's 5 s tween has run.
    void Reach_Fall(Boss_Shaman& boss)
    {
        // The tween lasts 300 steps; the 5 extra ones cover a timer that has to pass its end
        // before the stage changes.
        Start_Fall(boss);
        Run(boss, 5 * 60 + 5);
        ASSERT_EQ(boss.Get_Stage(), Boss_Shaman::stage_fall);
    }

    // A fresh level for the next case of a table.
    void Reset_World()
    {
        // Tears down in the same order as TearDown and then builds again. The services must be
        // pointed at the new player manager, or they would keep the address of the old one. The
        // notify recorder and m_game are kept, so a test that loops over them clears them itself.
        m_invokes.reset();
        m_entities.reset();
        m_players.reset();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
        m_invokes = std::make_unique<Actor_Test::Invoke_Recorder>();
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
    }

    // m_level_services.players points at this object, so whenever it is replaced that pointer must
    // be set again.
    std::unique_ptr<Player_Manager> m_players;
    Boss_Test::Counting_Particles m_particles;
    Boss_Test::Level_Points m_points;
    Boss_Test::Recording_Game m_game;
    std::unique_ptr<Notify_Recorder> m_notifies;
};

TEST_F(Boss_Shaman_Test, The_Collapse_Takes_Three_Floor_Platforms_A_Second_Apart_And_Refuses_A_Level_With_Fewer)
{
    struct Case {
        u32 floor_platforms;
        bool unfit;
    };
    // Four platforms leave one standing, three are just enough, and with two the collapse is
    // logged as unfit but must still run to its end.
    const Case cases[] = {{4, false}, {3, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor_platforms);
        std::vector<u32> floor;
        for (u32 i = 0; i < c.floor_platforms; ++i)
            floor.push_back(Make_Platform({static_cast<float>(i), 0.0f}, 0, Boss_Shaman::group_collapse)->Get_Obj_Id());
        // A platform of another group must not count as floor. In the case with two floor
        // platforms it would make three and hide the unfit level.
        Make_Platform({50.0f, 0.0f}, 0, Id("elsewhere"));
        Boss_Shaman& boss = Spawn_Boss();
        // Shown by hand, so that turning invisible is the sign that a platform was taken.
        for (u32 id : floor)
            m_entities->Get_Entity(id)->Set_Visible(true);
        auto shown = [&] {
            return std::count_if(floor.begin(), floor.end(), [&](u32 id) { return m_entities->Get_Entity(id)->Is_Visible(); });
        };

        // Entering the wait state starts the collapse at once: the stage, the begin event and the
        // unfit message are checked before any step has run.
        boss.On_State_Enter(g_boss_names.shaman_state_wait);
        Dispatch();
        EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_collapse);
        EXPECT_EQ(Sent(Boss_Shaman::send_collapse_begins), 1u);
        EXPECT_EQ(Logged("the level is unfit"), c.unfit);
        const long all = static_cast<long>(c.floor_platforms);
        // The steps at which a floor platform went, and the step of the collapse-over event.
        std::vector<int> gone;
        // The loop ends at the collapse-over event, expected near step 244; the limit of 300 steps
        // stops it if the event does not come.
        int over = -1;
        long last = all;
        for (int step = 1; step <= 5 * 60 && over < 0; ++step) {
            Run(boss, 1);
            // Two platforms going in the same step would add a single entry to gone, so the size
            // check below also proves that they go one by one.
            if (shown() != last) {
                last = shown();
                gone.push_back(step);
            }
            if (Sent(Boss_Shaman::send_collapse_over) > 0)
                over = step;
        }
        // With four platforms the count is min(4, 3) = 3, with two it is min(2, 3) = 2.
        ASSERT_EQ(gone.size(), static_cast<size_t>(std::min(all, 3L))) << "never more than three";
        // A second is 60 steps; the timer must fall below 0, so each goes one step later.
        for (size_t i = 0; i < gone.size(); ++i)
            EXPECT_NEAR(gone[i], 61 * static_cast<int>(i + 1), 1) << "one platform each second";
        // This holds for two platforms as well: the third second passes with nothing to take, and
        // the event still comes near step 244.
        EXPECT_NEAR(over, 61 * 4, 1) << "a second after the third";
        EXPECT_NE(boss.Get_Stage(), Boss_Shaman::stage_collapse);
        EXPECT_EQ(Sent(Boss_Shaman::send_collapse_over), 1u);
        // The boss itself sends the id that Start_Fall invokes by hand, which is why the other
        // tests can begin the fall without a collapse.
        EXPECT_EQ(Sent(Boss_Shaman::invoke_fall), 1u) << "the fall follows";

        Reset_World();
    }
}

TEST_F(Boss_Shaman_Test, Teleports_Follow_The_Stage_Table_Unless_The_Script_Asks_For_The_Last_Points)
{
    Boss_Shaman& boss = Spawn_Boss();
    Invoke_Id(Boss_Shaman::invoke_start);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_started);
    // Leaving the wake-up state is what moves the boss from started to teleporting; no step has to
    // run in between.
    boss.On_State_Exit(g_boss_names.shaman_state_wake_up);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_teleporting);
    // A repeated start must not throw the stage back from teleporting to started.
    Invoke_Id(Boss_Shaman::invoke_start);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_teleporting) << "the start counts only once";

    std::vector<u32> points;
    // The invoke is dispatched inside Invoke_Id, so the next point is already chosen when it is
    // read.
    auto teleport = [&] {
        Invoke_Id(Boss_Shaman::invoke_teleport_out);
        points.push_back(boss.Get_Next_Point());
    };
    teleport();
    teleport();
    teleport();
    // Both asked: the second-to-last first, the last on the next teleport, then the table again.
    Invoke_Id(Boss_Shaman::invoke_to_second_last);
    // Asked while the second-to-last is still pending: neither request may replace the other.
    Invoke_Id(Boss_Shaman::invoke_to_last);
    teleport();
    teleport();
    teleport();
    // The table gives 1, 2, 0; then come the two requested points, 4 and 5 of the indexes 0 to 5;
    // then the table gives 2.
    EXPECT_EQ(points, (std::vector<u32>{1, 2, 0, 4, 5, 2}));
}

TEST_F(Boss_Shaman_Test, The_Fall_Starts_When_Every_Player_Is_Below_The_Line_And_Moves_The_Shaft_Down)
{
    Fall_Level level = Make_Fall_Level(3);
    // Has the same height and kind of path as the shaft's platforms but another group, so a
    // difference in where it ends up comes from the group alone.
    Platform_Normal* other = Make_Platform({30.0f, -20.0f}, 0, Id("decor"));
    Boss_Shaman& boss = Spawn_Boss(true);
    for (Platform_Normal* p : level.falling)
        Give_Path(*p);
    Give_Path(*other);
    Start_Fall(boss);
    EXPECT_EQ(Sent(Boss_Shaman::send_fall_begins), 1u);
    EXPECT_EQ(Sent(Boss_Shaman::send_fall_begins_2), 1u);

    // A reference to the boss's own list; the set makes the lookups below independent of its
    // order.
    const std::vector<u32>& fall = boss.Get_Fall_Platforms();
    std::set<u32> ids(fall.begin(), fall.end());
    EXPECT_EQ(ids.count(level.left->Get_Obj_Id()), 0u) << "rescue platforms are not fall platforms";
    EXPECT_EQ(ids.count(level.teleport->Get_Obj_Id()), 0u);
    EXPECT_EQ(boss.Get_Teleport_Platform(), level.teleport->Get_Obj_Id());
    // The fall list takes platforms of other groups too. The group decides only whether a platform
    // is shifted by the offset.
    EXPECT_EQ(ids.count(other->Get_Obj_Id()), 1u);
    const float offset = g_shaman_platform_offset;
    EXPECT_FLOAT_EQ(level.falling[0]->Get_Position().y, -20.0f + offset) << "the shaft's platforms move down";
    EXPECT_FLOAT_EQ(other->Get_Position().y, -20.0f) << "others only go to their start";

    // 290 steps stay short of the 300 of the tween, and the 15 after them reach 305, past its end.
    Run(boss, 5 * 60 - 10);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_fall_start);
    Run(boss, 15);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_fall);
    EXPECT_TRUE(Logged("Fall stage started."));
}

TEST_F(Boss_Shaman_Test, A_Falling_Player_Goes_To_The_Nearer_Free_Rescue_Platform_Ties_To_The_Left)
{
    struct Case {
        const char* name;
        float x0;
        float x1; // player 1, above the line when NAN
        // The index of the player that holds the rescue platform, or -1 when nobody does.
        s32 left_player;
        s32 right_player;
    };
    // The rescue platforms stand at x -10 and 10. From x -3 the distances are 7 and 13, so left;
    // from 0 both are 10, so left by the tie rule. In the last case player 0 at -2 takes the left
    // one first, and player 1 at -1, though nearer to it (9 against 11), gets the right.
    const Case cases[] = {
        {"nearer the left", -3.0f, NAN, 0, -1},
        {"nearer the right", 3.0f, NAN, -1, 0},
        {"halfway", 0.0f, NAN, 0, -1},
        {"the nearer one is taken", -2.0f, -1.0f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make_Fall_Level(1);
        Boss_Shaman& boss = Spawn_Boss(true);
        Start_Fall(boss);
        // At y -30, the height of both rescue platforms, only x makes a difference in the
        // distance.
        m_players->Get_Player(0)->Teleport({c.x0, -30.0f}, false);
        // Start_Fall left both players at y -105. Unless player 1 is in the case, it is lifted
        // back above the line, or it would need a rescue too and take a platform. NAN must be
        // tested with isnan because it equals nothing, itself included.
        m_players->Get_Player(1)->Teleport({std::isnan(c.x1) ? 0.0f : c.x1, std::isnan(c.x1) ? 0.0f : -30.0f}, false);
        Run(boss, 1);
        EXPECT_EQ(boss.Get_Rescue(0).player, c.left_player);
        EXPECT_EQ(boss.Get_Rescue(1).player, c.right_player);
        if (c.left_player == 0) {
            EXPECT_FLOAT_EQ(m_players->Get_Player(0)->Get_Position().x, -10.0f) << "put on the platform";
            // One unit above the platform's y of -30.
            EXPECT_FLOAT_EQ(m_players->Get_Player(0)->Get_Position().y, -29.0f);
        }
        EXPECT_TRUE(Logged("Player needs rescue."));

        Reset_World();
    }
}

TEST_F(Boss_Shaman_Test, The_Revenge_Speeds_The_Shaft_Up_Once_And_Later_Entries_Only_Swap_The_Flow)
{
    Fall_Level level = Make_Fall_Level(2);
    Boss_Shaman& boss = Spawn_Boss();
    for (Platform_Normal* p : level.falling)
        Give_Path(*p);
    // One delay long enough to be cut and one that must stay as it is, both set before the fall
    // begins.
    level.falling[0]->Get_Path_Mover().Set_Start_Delay(2.0f);
    level.falling[1]->Get_Path_Mover().Set_Start_Delay(0.5f);
    Reach_Fall(boss);

    boss.On_State_Enter(g_boss_names.shaman_state_revenge);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_revenge);
    // The delays change on entering the state, before any step; the speed factor is checked only
    // after the speed-up has run.
    EXPECT_FLOAT_EQ(level.falling[0]->Get_Path_Mover().Data().start_delay, 1.5f) << "long delays shrink";
    EXPECT_FLOAT_EQ(level.falling[1]->Get_Path_Mover().Data().start_delay, 0.5f);
    Run(boss, 4 * 60 + 5);
    EXPECT_TRUE(Logged("Speed up done."));
    EXPECT_EQ(boss.Get_Stage_Counter(), 0);
    const float k = g_shaman_scroll_speed_multiplier;
    EXPECT_FLOAT_EQ(level.falling[0]->Get_Path_Mover().Data().speed_factor, k);
    // Scrolling and the platforms' paths end with the same multiplier k, so the background and the
    // shaft stay in step.
    EXPECT_FLOAT_EQ(boss.Get_Scroll_Speed(0), 7.5f * 1.5f * k) << "the fastest track at its full speed";

    // If this entry ran the speed-up again, the delay of 1.5 would be cut a second time.
    boss.On_State_Enter(g_boss_names.shaman_state_revenge);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_revenge);
    EXPECT_FLOAT_EQ(level.falling[0]->Get_Path_Mover().Data().start_delay, 1.5f) << "a second entry speeds up nothing";
}

TEST_F(Boss_Shaman_Test, Its_Bar_Shows_Through_The_Fight_And_Goes_At_Its_End)
{
    // A local object, so the services must drop its address before the test returns; the fixture
    // still tears down the boss after that.
    Boss_Test::Recording_Hud hud;
    m_level_services.hud = &hud;
    Make_Fall_Level(2);
    Boss_Shaman& boss = Spawn_Boss();
    // Even before the start a step reports to the HUD, with the bar inactive, so the list of calls
    // is not empty.
    Run(boss, 1);
    ASSERT_FALSE(hud.calls.empty());
    EXPECT_FALSE(hud.calls.back().active) << "hidden before the fight starts";

    Invoke_Id(Boss_Shaman::invoke_start);
    Run(boss, 1);
    EXPECT_TRUE(hud.calls.back().active);
    EXPECT_EQ(static_cast<s32>(hud.calls.back().name), Localization_Ids::Find_String_Id("boss_shaman"));
    EXPECT_FLOAT_EQ(hud.calls.back().health, 50.0f);
    EXPECT_FLOAT_EQ(hud.calls.back().health_max, 50.0f);

    Invoke_Id(Boss_Shaman::invoke_end);
    Run(boss, 1);
    EXPECT_FALSE(hud.calls.back().active) << "the ending has no bar";
    m_level_services.hud = nullptr;
}

TEST_F(Boss_Shaman_Test, At_The_End_Platforms_Vanish_First_Then_From_The_Back_Every_0_15_Seconds)
{
    Fall_Level level = Make_Fall_Level(4);
    Boss_Shaman& boss = Spawn_Boss();
    Reach_Fall(boss);
    // A copy, not a reference, so the order at the beginning stays available for comparison
    // whatever the boss does with its own list.
    const std::vector<u32> start = boss.Get_Fall_Platforms();
    ASSERT_EQ(start.size(), 4u);
    for (u32 id : start)
        m_entities->Get_Entity(id)->Set_Visible(true);

    Invoke_Id(Boss_Shaman::invoke_end);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_platforms_vanish);
    std::vector<u32> order;
    std::vector<int> steps;
    for (int step = 1; step <= 60 && order.size() < start.size(); ++step) {
        Run(boss, 1);
        // A hidden platform stays hidden in later steps, so the search in order keeps it from
        // being recorded twice.
        for (u32 id : start)
            if (!m_entities->Get_Entity(id)->Is_Visible() && std::find(order.begin(), order.end(), id) == order.end()) {
                order.push_back(id);
                steps.push_back(step);
            }
    }
    ASSERT_EQ(steps.size(), 4u);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], 10 * static_cast<int>(i + 1), 1) << "one each 0.15 s (9 steps, and one to fall below 0)";
    const std::vector<u32> expected = {start[0], start[3], start[2], start[1]};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_platforms_vanish);
    // The stage does not change with the last platform but one interval later: about 10 steps,
    // plus one for rounding.
    Run(boss, 11);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_gather) << "0.15 s after the last one";
    EXPECT_TRUE(Logged("All platforms destroyed."));
}

TEST_F(Boss_Shaman_Test, The_Gathering_Revives_A_Dead_Player_And_The_Way_Out_Depends_On_The_Mode)
{
    for (bool arcade : {false, true}) {
        SCOPED_TRACE(arcade);
        m_level_services.arcade = arcade;
        // Reset_World leaves these two recorders alone, so entries of the first mode would be
        // counted in the second.
        m_game.transitions.clear();
        m_notifies->kinds.clear();
        Fall_Level level = Make_Fall_Level(1);
        Boss_Shaman& boss = Spawn_Boss(true);
        Reach_Fall(boss);
        Player_Actor& dead = *m_players->Get_Player(1);
        Damage_Info damage = Default_Damage_Info();
        // The revived player must come back with a health of 1, which the check after the
        // gathering tells apart from a full heal.
        damage.m_damage = 1000.0f;
        dead.Kill(damage);
        ASSERT_FALSE(dead.Is_Alive());
        Place_Players(0.0f); // above the line until the gathering

        Invoke_Id(Boss_Shaman::invoke_end);
        // The one fall platform goes near step 10 and the gathering begins about 10 steps later,
        // so 30 are enough. The players are above the line, so the boss then waits in this stage.
        Run(boss, 30);
        ASSERT_EQ(boss.Get_Stage(), Boss_Shaman::stage_gather);
        Place_Players(-60.0f);
        Run(boss, 1);
        EXPECT_TRUE(boss.Is_Teleport_Done());
        EXPECT_TRUE(dead.Is_Alive());
        EXPECT_FLOAT_EQ(dead.Get_Health(), 1.0f);
        EXPECT_NEAR(dead.Get_Position().y, level.teleport->Get_Position().y + 1.0f, 1e-4f);
        EXPECT_FALSE(m_players->Get_Player(0)->Is_Input_Enabled());
        // The item id of the teleport platform is also sent as an invoke event, once for the
        // gathering and not once per player.
        EXPECT_EQ(Sent(Boss_Shaman::item_teleport_platform), 1u);

        // The teleport platform was given no path, so it stands still and counts as arrived, and
        // the boss goes on to leaving almost at once.
        Run(boss, 2);
        EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_leaving);
        // 410 steps stay short of the 420 that make 7 s; the 15 after them pass it.
        Run(boss, 7 * 60 - 10);
        EXPECT_TRUE(m_game.transitions.empty()) << "not before 7 s";
        EXPECT_TRUE(m_notifies->kinds.empty());
        Run(boss, 15);
        EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_done);
        // The two endings exclude each other: arcade mode gives a notify and no level transition,
        // the normal mode a transition and no notify.
        if (arcade) {
            EXPECT_TRUE(m_game.transitions.empty()) << "no hub in arcade mode";
            EXPECT_EQ(m_notifies->kinds, std::vector<u32>{28u});
        } else {
            ASSERT_EQ(m_game.transitions.size(), 1u);
            EXPECT_EQ(m_game.transitions[0].level, Id("levels.ch0_hub2"));
            EXPECT_EQ(m_game.transitions[0].type, 4u);
            EXPECT_TRUE(m_notifies->kinds.empty());
        }

        Reset_World();
    }
}

TEST_F(Boss_Shaman_Test, Beaten_Before_The_Fall_It_Gathers_The_Players_On_The_Teleport_Platform_Of_The_Level)
{
    // The fight can end while the players still stand on the arena's floor: the teleport platform is
    // then the level's, found by its item id, not left unknown.
    Platform_Normal* teleport = Make_Platform({20.0f, -4.0f}, Boss_Shaman::item_teleport_platform, 0);
    Boss_Shaman& boss = Spawn_Boss();
    Place_Players(-60.0f); // below the line: the gathering takes them at once
    Invoke_Id(Boss_Shaman::invoke_end);
    // No fall platform exists here, so nothing has to vanish: 15 steps cover the wait, the
    // gathering and the change to leaving. A single platform would already need about 20.
    Run(boss, 15);
    ASSERT_TRUE(boss.Is_Teleport_Done());
    EXPECT_NEAR(m_players->Get_Player(0)->Get_Position().x, teleport->Get_Position().x, 1.0f);
    EXPECT_NEAR(m_players->Get_Player(0)->Get_Position().y, teleport->Get_Position().y + 1.0f, 1e-4f);
    EXPECT_EQ(Sent(Boss_Shaman::item_teleport_platform), 1u);
    EXPECT_EQ(boss.Get_Stage(), Boss_Shaman::stage_leaving) << "a platform standing still has arrived";
    Run(boss, 7 * 60 + 5);
    ASSERT_EQ(m_game.transitions.size(), 1u);
    EXPECT_EQ(m_game.transitions[0].level, Id("levels.ch0_hub2"));
}

TEST_F(Boss_Shaman_Test, A_Shaman_Met_Again_After_Its_End_Stays_Gone_And_Tells_The_Level_It_Is_Beaten)
{
    Entity_Variables variables;
    Boss_Shaman& boss = Spawn_Boss();
    Set_Name(&boss, "item_id", "boss_shaman");
    Invoke_Id(Boss_Shaman::invoke_end);
    // The same store and the same number 7 are used in Load_State below, so the second shaman
    // reads what this one left behind.
    boss.Store_State(&variables, 7, false);
    boss.Kill();
    Dispatch();

    // Met again before its end, it waits for its fight; after it, it stays hidden and out of it.
    Entity_Variables none;
    // The case that has not ended runs first with an empty store. It shows that an ordinary shaman
    // is active and sends no defeat event.
    for (const bool ended : {false, true}) {
        auto* again = dynamic_cast<Boss_Shaman*>(m_entities->Create_Entity(Id("shaman"), {0, 5}, 0.0f, 0xFFFFu));
        ASSERT_NE(again, nullptr);
        Set_Name(again, "item_id", "boss_shaman");
        Dispatch(); // made as the level makes it: initialised, then its kept state read
        again->Load_State(ended ? &variables : &none, 7);
        // Forgets what was sent so far, so the count below covers only what this shaman sends when
        // it is activated and dispatched.
        m_invokes->event_ids.clear();
        again->Screen_Activate();
        Dispatch();
        EXPECT_EQ(again->Is_Boss_Done(), ended);
        EXPECT_EQ(again->Is_Active(), !ended) << ended;
        EXPECT_FALSE(again->Is_Visible());
        EXPECT_EQ(Sent(Id("shaman_defeated")), ended ? 1u : 0u);
        again->Kill();
        Dispatch();
    }
}

TEST_F(Boss_Shaman_Test, Its_Lasting_Effects_Start_In_The_Gameplay_Layer_With_Their_Render_Slots)
{
    // The effect ids the shaman starts, and the render slot each takes in the gameplay layer.
    struct Case {
        const char* name;
        u32 effect;
        s32 slot;
    };
    const Case cases[] = {
        {"fall", 0x8D9AB0EBu, -1},          {"aura (light)", 0xDD04F037u, 2}, {"teleport glow", 0x9CFE1F53u, 2},
        {"level effect a", 0x76CFD783u, -1}, {"level effect b", 0x83303838u, -1},
    };
    // No fall is invoked in this test, so the "fall" effect of the table has to be started by the
    // spawn, the start or the steps below.
    Boss_Shaman& boss = Spawn_Boss();
    Invoke_Id(Boss_Shaman::invoke_start);
    boss.On_State_Exit(g_boss_names.shaman_state_wake_up); // teleports in: glow and aura
    Invoke_Id(Boss_Shaman::invoke_level_fx_a);
    Invoke_Id(Boss_Shaman::invoke_level_fx_b);
    Run(boss, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(m_particles.started[c.effect], 1u);
        EXPECT_EQ(m_particles.layers[c.effect], Boss_Test::Counting_Particles::gameplay_layer);
        EXPECT_EQ(m_particles.slots[c.effect], c.slot);
    }
    EXPECT_EQ(m_particles.Refused_Total(), 0u) << "no request the particle manager would refuse";
}

// Hands whose animation script cues and platform riders the test decides.
class Test_Left_Hand : public Shaman_Left_Hand {
public:
    using Shaman_Left_Hand::Shaman_Left_Hand;
    // Script cues for the coming step. The run helpers clear them after each step, so a cue is
    // seen by one update only.
    std::set<u32> cues;
    // Ids of the platforms that count as having a player on them; unlike the cues, they stay until
    // the test changes them.
    std::set<u32> carrying;

protected:
    // Replaces the animation script, so the test decides in which step the hand receives a cue.
    bool Script_Emitted(u32 event_id) const override { return cues.count(event_id) != 0; }
    bool Has_Player_On(const Platform_Normal& platform) const override
    {
        return carrying.count(platform.Get_Obj_Id()) != 0;
    }
};

class Test_Right_Hand : public Shaman_Right_Hand {
public:
    using Shaman_Right_Hand::Shaman_Right_Hand;
    std::set<u32> cues;
    // Spawn_Beam makes no beam and only hands out ids: a first volley of six gets 100 to 105, the
    // next one 106 to 111.
    u32 next_id = 100;

protected:
    bool Script_Emitted(u32 event_id) const override { return cues.count(event_id) != 0; }
    u32 Spawn_Beam(const Vec2&, u32) override { return next_id++; }
};

// Records the events by which a hand kills its beams. They are not the Barrage_Death_Notify_Event,
// which tells the hand that a beam has died.
class Barrage_Kill_Recorder : public Game_Event_Handler<Barrage_Death_Event> {
public:
    void On_Event(const Barrage_Death_Event* payload) override { ids.push_back(payload->m_barrage_id); }
    std::vector<u32> ids;
};

TEST_F(Boss_Shaman_Test, The_Crush_Hand_Follows_A_Carrying_Platform_Low_Enough_Smashes_It_And_Searches_Again)
{
    Fall_Level level = Make_Fall_Level(2);
    Boss_Shaman& boss = Spawn_Boss();
    // The hand picks from the boss's fall platforms, so the fall must have begun. From here on
    // only the hand is updated, and the platforms stay where the test puts them.
    Reach_Fall(boss);
    Platform_Normal& high = *level.falling[0];
    Platform_Normal& low = *level.falling[1];
    // Against the limit of -94, y 100 is out of reach and y -100 is within it.
    high.Set_Position({0.0f, 100.0f});
    low.Set_Position({4.0f, -100.0f});
    low.Set_Visible(true);
    Test_Left_Hand hand(boss, true, 0);
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            hand.Update(Step_Time, -110.0f); // reachable: y below -94
            Dispatch();
            hand.cues.clear();
        }
    };
    hand.Start();
    hand.carrying = {high.Get_Obj_Id()};
    // Choosing a platform and attacking it are separate: the hand already holds this one but stays
    // in its search, and the timer keeps running below 0.
    run(150); // 2.5 s: the timer ran out, but the platform is too high
    EXPECT_EQ(hand.Get_State(), Shaman_Left_Hand::state_searching);
    EXPECT_EQ(hand.Get_Platform(), high.Get_Obj_Id());
    EXPECT_LT(hand.Get_Timer(), 0.0f);

    hand.carrying = {low.Get_Obj_Id()};
    run(1);
    EXPECT_TRUE(Logged("Changed crushing platform."));
    EXPECT_EQ(hand.Get_State(), Shaman_Left_Hand::state_preparing) << "the expired timer lets it show at once";
    EXPECT_FLOAT_EQ(hand.Get_Position().x, 4.0f);

    hand.cues = {Shaman_Left_Hand::event_prepared};
    run(1);
    EXPECT_EQ(hand.Get_State(), Shaman_Left_Hand::state_waiting);
    // Still waiting after 119 steps and crushing by 121, so the change falls at the 120 steps of
    // the 2 s, give or take one.
    run(119);
    EXPECT_EQ(hand.Get_State(), Shaman_Left_Hand::state_waiting) << "waits 2 s";
    run(2);
    EXPECT_EQ(hand.Get_State(), Shaman_Left_Hand::state_crushing);
    // Both cues come in the same step and both must take effect: the impact hides the platform,
    // and the end of the crush starts the retreat.
    hand.cues = {Shaman_Left_Hand::event_impact, Shaman_Left_Hand::event_crush_done};
    run(1);
    EXPECT_FALSE(low.Is_Visible()) << "smashed";
    EXPECT_EQ(hand.Get_State(), Shaman_Left_Hand::state_retracting);
    run(15);
    EXPECT_EQ(hand.Get_State(), Shaman_Left_Hand::state_searching) << "still active";
    EXPECT_GT(hand.Get_Timer(), 1.9f) << "the timer starts again";

    // Stopped during its search, the hand has nothing to retract and is idle at once.
    hand.Stop();
    EXPECT_EQ(hand.Get_State(), Shaman_Left_Hand::state_idle);
}

TEST_F(Boss_Shaman_Test, A_Barrage_Hand_Charges_Fires_Six_Beams_And_Leaves_When_All_Have_Died)
{
    Boss_Shaman& boss = Spawn_Boss();
    Barrage_Kill_Recorder kills;
    Test_Right_Hand hand(boss, false, 0);
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            hand.Update(Step_Time);
            Dispatch();
            hand.cues.clear();
        }
    };
    // Plays the part of a beam that has died. The event is dispatched here, so the hand reacts
    // without an update.
    auto notify = [&](u32 id) {
        Barrage_Death_Notify_Event death{id};
        m_events->Post(Event_Ids::barrage_death_notify, &death, sizeof(death), 0x1);
        Dispatch();
    };
    hand.Start({10.0f, 2.0f});
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_appearing);
    // The hand appears 5 above the start position: 2 + 5 = 7.
    EXPECT_FLOAT_EQ(hand.Get_Position().y, 7.0f);
    run(30);
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_appearing) << "waits for the script's cue";
    hand.cues = {Shaman_Right_Hand::event_charge};
    run(1);
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_charging);
    constexpr u32 charge_light = 0x3B294475u;
    constexpr u32 shot_light = 0x48A4278Fu;
    EXPECT_EQ(m_particles.started[charge_light], 3u) << "three charge effects";
    EXPECT_EQ(m_particles.layers[charge_light], Boss_Test::Counting_Particles::gameplay_layer);
    // One second of charging is 60 steps, and one more lets the timer fall below 0.
    run(61);
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_attacking);
    hand.cues = {Shaman_Right_Hand::event_fire};
    run(1);
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_waiting);
    EXPECT_EQ(hand.Get_Barrage_Count(), 6u);
    EXPECT_EQ(m_particles.started[shot_light], 1u);
    EXPECT_EQ(m_particles.layers[shot_light], Boss_Test::Counting_Particles::gameplay_layer);
    EXPECT_EQ(m_particles.slots[shot_light], 10);
    EXPECT_EQ(m_particles.Refused_Total(), 0u);

    notify(999); // someone else's barrage
    EXPECT_EQ(hand.Get_Barrage_Count(), 6u);
    // Five of the six beams die; the hand must stay until the last one has gone too.
    for (u32 id = 100; id < 105; ++id)
        notify(id);
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_waiting);
    notify(105);
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_retracting);
    EXPECT_TRUE(Logged("Barrages done"));
    run(8);
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_idle);
    // Beams that died by themselves must not be killed again by the hand.
    EXPECT_TRUE(kills.ids.empty());

    // Stopped while its beams still fly: they are killed.
    hand.Start({10.0f, 2.0f});
    hand.cues = {Shaman_Right_Hand::event_charge};
    // The first step takes the charge cue and the other 61 finish the charging, so the hand is
    // ready for the fire cue.
    run(62);
    hand.cues = {Shaman_Right_Hand::event_fire};
    run(1);
    ASSERT_EQ(hand.Get_State(), Shaman_Right_Hand::state_waiting);
    hand.Stop();
    Dispatch();
    // The ids go on from the first volley, so these are exactly the six beams in flight, killed in
    // the order they were fired.
    EXPECT_EQ(kills.ids, (std::vector<u32>{106, 107, 108, 109, 110, 111}));
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_retracting);
    hand.Stop();
    EXPECT_EQ(hand.Get_State(), Shaman_Right_Hand::state_retracting) << "a second stop only logs";
}

} // namespace
