// The bullet manager and barrages: fans, curves and delays, repeats, pools and caps, killing,
// barrage_death, the frame's render queue and ids that outlive their barrage.
#include "Bullet_Test_Support.h"

#include "Game/Bullets/Gameplay/Bullet_Absorber.h"

#include <algorithm>
#include <vector>

using namespace JQZ_ORVO;
using namespace Bullet_Test;

namespace {

// Definition script that SetUp loads for each test. Sizes are picked for round results: eight
// "wall" barrages of 512 bullets make exactly 4096, "few" stands still with lifetime 0 so its
// three bullets stay until something kills them, and "empty" owns no bullet, so it uses up a
// barrage but no bullet space.
const char k_Defs[] = R"(
    BARRAGE_DEF_add{ name = "fan5", bullet_type = BULLET_SMALL, num_bullets = 5, dir_cone_size = 90, start_dir = 0,
                     move_speed = 10, lifetime = 5 }
    BARRAGE_DEF_add{ name = "ring8", bullet_type = BULLET_SMALL, num_bullets = 8, dir_cone_size = 360, lifetime = 5 }
    BARRAGE_DEF_add{ name = "curve", bullet_type = BULLET_SMALL, num_bullets = 5, dir_cone_size = 90, dir_cone_curve = 0.5,
                     lifetime = 5 }
    BARRAGE_DEF_add{ name = "late", bullet_type = BULLET_SMALL, num_bullets = 2, delay_inc = 0.3, move_speed = 10,
                     lifetime = 5 }
    BARRAGE_DEF_add{ name = "volley", bullet_type = BULLET_SMALL, num_bullets = 1, repeats = 3, repeats_delay = 0.5,
                     repeats_cone_size = 60, lifetime = 5 }
    BARRAGE_DEF_add{ name = "wall", bullet_type = BULLET_VERY_SMALL, num_bullets = 512, dir_cone_size = 360,
                     move_speed = 0, lifetime = 0 }
    BARRAGE_DEF_add{ name = "few", bullet_type = BULLET_VERY_SMALL, num_bullets = 3, move_speed = 0, lifetime = 0 }
    BARRAGE_DEF_add{ name = "empty", bullet_type = BULLET_SMALL, num_bullets = 0 }
    BARRAGE_DEF_add{ name = "player_beam", bullet_type = BEAM_PLAYER, num_bullets = 1, lifetime = 600 }
)";

class Bullet_Manager_Test : public Fixture {
protected:
    // The base fixture has to be set up before the definitions are loaded, and the tests look the
    // definitions up by name through Id and Fire.
    void SetUp() override
    {
        Fixture::SetUp();
        Load_Defs(k_Defs);
    }
    // Collects the flight angles in bullet order, in degrees rounded to a hundredth. The rounding
    // lets the tests compare whole vectors with EXPECT_EQ: an angle of 22.499998 becomes 2250 /
    // 100 = 22.5.
    std::vector<float> Directions(const Barrage_Inst& barrage) const
    {
        std::vector<float> out;
        for (u32 i = 0; i < barrage.Get_Bullet_Count(); ++i)
            out.push_back(std::round(Degrees(barrage.Get_Bullet(i).m_data->m_angle) * 100.0f) / 100.0f);
        return out;
    }
};

// A shield that is active at all times and counts what the manager reports to it. Position and
// radius are plain fields, to be set before the shield is handed to Set_Counter_Target, because
// bullets are caught and added to the total during that call.
class Test_Absorber : public Bullet_Absorber {
public:
    bool Is_Active() const override { return true; }
    Vec2 Get_Position() const override { return position; }
    float Get_Radius() const override { return radius; }
    void Add_To_Total(u32 count) override { total += count; }
    void Absorb_One() override { ++absorbed; }
    Vec2 position{0.0f, 0.0f};
    float radius = 0.0f;
    u32 total = 0;
    u32 absorbed = 0;
};

// A cone of 90 degrees with 5 bullets has 4 gaps of 22.5 and is centred on the firing direction,
// so it runs from -45 to 45. A full circle is divided by the bullet count instead, 360 / 8 = 45,
// since its first and last bullets would otherwise coincide; it begins at the firing direction,
// here 10.
TEST_F(Bullet_Manager_Test, Fans_Centre_A_Cone_And_Rings_Start_At_The_Initial_Direction)
{
    EXPECT_EQ(Directions(*Fire("fan5")), std::vector<float>({-45.0f, -22.5f, 0.0f, 22.5f, 45.0f}));
    EXPECT_EQ(Directions(*Fire("ring8", 10.0f)),
              std::vector<float>({10.0f, 55.0f, 100.0f, 145.0f, 190.0f, 235.0f, 280.0f, 325.0f}));
}

// The delay grows from the centre bullet outwards and reaches the curve value, 0.5 s, at both
// edges. It is not linear: half way out the delay is 0.146 and not 0.25, which fits 0.5 * (1 - cos
// a) with a at 0, 45 and 90 degrees from the centre to the edge.
TEST_F(Bullet_Manager_Test, A_Curve_Delays_The_Outer_Bullets)
{
    const Barrage_Inst& barrage = *Fire("curve");
    std::vector<float> delays;
    for (u32 i = 0; i < barrage.Get_Bullet_Count(); ++i)
        delays.push_back(std::round(barrage.Get_Bullet(i).m_data->m_start_delay * 1000.0f) / 1000.0f);
    EXPECT_EQ(delays, std::vector<float>({0.5f, 0.146f, 0.0f, 0.146f, 0.5f}));
}

TEST_F(Bullet_Manager_Test, A_Delayed_Bullet_Moves_Only_By_The_Part_Of_The_Step_After_Its_Delay)
{
    const u32 id = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("late"), 0, true, nullptr, 4);
    Run(1, 0.25f);
    const Barrage_Inst& barrage = *Bullets().Find_Barrage(id);
    const Bullet_Frequent_Data& first = *barrage.Get_Bullet(0).m_data;
    const Bullet_Frequent_Data& second = *barrage.Get_Bullet(1).m_data;
    EXPECT_FLOAT_EQ(first.m_position.y, 2.5f);
    EXPECT_EQ(second.m_position.y, 0.0f) << "still waiting at 0.25 s";
    Run(1, 0.25f);
    EXPECT_NEAR(second.m_position.y, 2.0f, 1e-5f) << "moved 0.2 s of the step that crossed 0.3 s";
    EXPECT_NEAR(second.m_event_timer, 0.2f, 1e-6f);
}

// Three waves spread over 60 degrees are fired at -30, 0 and 30, each as a barrage of its own
// whose family is the id of the first. The directions are sorted because the order in which the
// barrages are listed is not what is tested.
TEST_F(Bullet_Manager_Test, Repeats_Fire_Their_Own_Barrages_In_One_Family)
{
    const u32 root = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("volley"), 0, true, nullptr, 4);
    Run(31);  // past 0.5 s
    Run(30);  // past 1.0 s
    ASSERT_EQ(Bullets().Get_Barrage_Count(), 3u);
    std::vector<float> directions;
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(Bullets().Get_Barrage(i).Get_Family(), root);
        directions.push_back(std::round(Degrees(Bullets().Get_Barrage(i).Get_Initial_Dir())));
    }
    std::sort(directions.begin(), directions.end());
    EXPECT_EQ(directions, std::vector<float>({-30.0f, 0.0f, 30.0f}));
    // The event names the root alone, yet all barrages of its family must end up marked. Kill word
    // 0 leaves the bullets alive, so the barrages are still listed when the marks are checked.
    const Barrage_Death_Event end{root, 0};
    m_events->Post(Event_Ids::barrage_death, &end, sizeof end, 0x1);
    Run(1);
    for (u32 i = 0; i < Bullets().Get_Barrage_Count(); ++i)
        EXPECT_TRUE(Bullets().Get_Barrage(i).Is_Marked());
}

// Fills the bullet pool exactly, 8 * 512 = 4096, with bullets that neither move nor expire, so
// nothing is freed by accident. A spawn beyond that is refused bullet by bullet: the three of
// "few" give three log lines, while their barrage is still created and can be found with no
// bullets in it.
TEST_F(Bullet_Manager_Test, The_4097th_Bullet_Is_Refused_And_The_Others_Fly_On)
{
    std::vector<u32> walls;
    for (int i = 0; i < 8; ++i)
        walls.push_back(Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("wall"), 0, true, nullptr, 4));
    EXPECT_EQ(Bullets().Get_Used_Bullets(), 4096u);
    EXPECT_FALSE(Logged("TOO MANY BULLETS"));
    const u32 extra = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("few"), 0, true, nullptr, 4);
    EXPECT_EQ(m_log->Count("TOO MANY BULLETS. Bullet_Manager is out of bullet space, FAILING TO SPAWN BULLET."), 3);
    EXPECT_EQ(Bullets().Find_Barrage(extra)->Get_Bullet_Count(), 0u);
    // Freeing one wall makes room again.
    const Barrage_Death_Event end{walls[0], 1};
    m_events->Post(Event_Ids::barrage_death, &end, sizeof end, 0x1);
    Run(2);
    EXPECT_EQ(Bullets().Get_Used_Bullets(), 7u * 512u);
    const u32 later = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("few"), 0, true, nullptr, 4);
    EXPECT_EQ(Bullets().Find_Barrage(later)->Get_Bullet_Count(), 3u);
}

TEST_F(Bullet_Manager_Test, Barrage_Death_Kills_The_Bullets_For_Any_Kill_Word_But_Zero)
{
    // The kill word counts as a whole. 0x100 has an empty low byte and 0x80000000 has only the top
    // bit set, so reading it as a byte or testing it for being positive as a signed number would
    // miss one of them.
    const struct {
        u32 kill;
        bool bullets_die;
    } cases[] = {{0, false}, {1, true}, {0x100, true}, {0x80000000u, true}};
    for (const auto& c : cases) {
        // Dropping the manager gives each case one without barrages, which the next call of
        // Bullets() supplies.
        m_bullets.reset();
        const u32 id = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("few"), 0, true, nullptr, 4);
        const Barrage_Death_Event end{id, c.kill};
        m_events->Post(Event_Ids::barrage_death, &end, sizeof end, 0x1);
        // Dispatching directly delivers the event without running a step, so the barrage can still
        // be looked up after its bullets have died.
        m_events->Dispatch(Step);
        const Barrage_Inst& barrage = *Bullets().Find_Barrage(id);
        EXPECT_TRUE(barrage.Is_Marked());
        EXPECT_EQ(Live_Bullets(barrage), c.bullets_die ? 0u : 3u) << std::hex << c.kill;
        if (c.bullets_die) {
            EXPECT_EQ(barrage.Get_Bullet(0).m_data->Get_Kill_Type(), Bullet_Status::killed);
        }
    }
}

// Sets up one bullet for each reason to be spared: the second of "late" waits for its 0.3 s delay,
// the three of "few" lie inside the shield at (5, 0), and the last is a player beam. The first
// bullet of "late" has flown about 0.17 units from the origin, well outside the shield's radius of
// 1, and is the one left to kill.
TEST_F(Bullet_Manager_Test, Kill_Modes_Spare_Waiting_And_Caught_Bullets_And_Player_Beams)
{
    const u32 late = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("late"), 0, true, nullptr, 4);
    const u32 few = Bullets().Spawn_Barrage({5.0f, 0.0f}, 0.0f, Id("few"), 0, true, nullptr, 4);
    const u32 beam = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("player_beam"), 0, true, nullptr, 4);
    Run(1);
    Test_Absorber shield;
    shield.position = {5.0f, 0.0f};
    shield.radius = 1.0f;
    Bullets().Set_Counter_Target(&shield);
    EXPECT_EQ(shield.total, 3u);

    // The returned 3 is not the number of bullets killed here: the checks below show that one
    // dies, and the three caught ones, the waiting one and the beam live on.
    EXPECT_EQ(Bullets().Kill_Bullets(Bullet_Manager::kill_live_bullets), 3u);
    const Barrage_Inst& l = *Bullets().Find_Barrage(late);
    EXPECT_EQ(l.Get_Bullet(0).m_data->Get_Kill_Type(), Bullet_Status::killed);
    EXPECT_TRUE(l.Get_Bullet(1).m_data->Is_Alive()) << "still waiting for its delay";
    EXPECT_EQ(Live_Bullets(*Bullets().Find_Barrage(few)), 3u) << "caught by the shield";
    EXPECT_EQ(Live_Bullets(*Bullets().Find_Barrage(beam)), 1u);

    Bullets().Kill_Bullets(Bullet_Manager::kill_caught_bullets);
    EXPECT_EQ(Live_Bullets(*Bullets().Find_Barrage(few)), 0u);
    EXPECT_TRUE(l.Get_Bullet(1).m_data->Is_Alive());

    Bullets().Kill_Bullets(Bullet_Manager::kill_barrages);
    EXPECT_TRUE(Bullets().Find_Barrage(late)->Is_Marked());
    EXPECT_FALSE(Bullets().Find_Barrage(beam)->Is_Marked());
    // The shield is a local object and the manager outlives this test body, so its pointer to the
    // shield has to be cleared before the shield goes out of scope.
    Bullets().Set_Counter_Target(nullptr);
}

TEST_F(Bullet_Manager_Test, Each_Step_Lists_Its_Bullets_Where_It_Left_Them_And_Every_Frame_Draws_That_List)
{
    Fire("fan5");
    Fire("few", 0.0f, {100.0f, 0.0f});  // lifetime 0: never expires, and is drawn only before it moves
    // The box reaches to x = 150, so the three bullets at x = 100 lie inside it. That they are
    // missing from the list is due to their lifetime of 0, not to the view.
    Bullets().Set_View_Box({-50.0f, -50.0f, 150.0f, 50.0f});
    Bullet_Gfx_Manager& gfx = Bullets().Get_Gfx();
    // Index 2 is the middle bullet of the fan, flying straight along y, so after three steps of
    // 1/60 s it stands at 10 * 3 / 60 = 0.5.
    Run(3);
    ASSERT_EQ(Bullets().Get_Step_Render_Count(), 5u);
    EXPECT_NEAR(Bullets().Get_Step_Render(2).m_y, 10.0f * 3.0f * Step, 1e-5f) << "where the third step left it";
    EXPECT_EQ(Bullets().Get_Step_Render(2).m_gfx_index, 4) << "dark small bullet (alignment 0)";
    // Two frames drawn over one step draw the same bullets: drawing takes nothing from the step.
    for (int frame = 0; frame < 2; ++frame) {
        Bullets().Render(Step, {-50.0f, -50.0f, 150.0f, 50.0f});
        ASSERT_EQ(gfx.Get_Last_Frame_Count(), 5u) << frame;
        EXPECT_NEAR(gfx.Get_Last_Frame()[2].m_y, 10.0f * 3.0f * Step, 1e-5f);
    }
    Run(400);  // the fan's lifetime of 5 s is over; the never-expiring three are not drawn
    EXPECT_EQ(Bullets().Get_Step_Render_Count(), 0u);
    EXPECT_EQ(Bullets().Get_Barrage_Count(), 1u) << "the lifetime-0 barrage lives on";
    EXPECT_FALSE(Logged("Cannot render bullet"));
}

// The box given to Render applies to the lists of the steps after it, so each change of box needs
// another step to show. The ring is still close to the origin: a box starting at (0.5, 0.5) holds
// none of it, and one from -1 to 1 holds all eight.
TEST_F(Bullet_Manager_Test, Only_Bullets_In_The_Box_Of_The_Last_Frame_Are_Listed)
{
    Fire("ring8");
    Run(1);
    EXPECT_EQ(Bullets().Get_Step_Render_Count(), 8u) << "everything until the first frame";
    Bullets().Render(Step, {0.5f, 0.5f, 2.0f, 2.0f});
    Run(1);
    EXPECT_EQ(Bullets().Get_Step_Render_Count(), 0u) << "outside the visible box";
    Bullets().Render(Step, {-1.0f, -1.0f, 1.0f, 1.0f});
    Run(1);
    EXPECT_EQ(Bullets().Get_Step_Render_Count(), 8u);
}

// A barrage without bullets is gone after one step, which frees its instance for the next spawn.
// The address is kept only to prove the reuse: the instance is the same but its id is new, so a
// stale id cannot reach the barrage that took over.
TEST_F(Bullet_Manager_Test, An_Id_Kept_Past_Its_Barrage_Finds_Nothing_After_Recycling)
{
    const u32 first = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("empty"), 0, true, nullptr, 4);
    Barrage_Inst* instance = Bullets().Find_Barrage(first);
    Run(1);
    EXPECT_EQ(Bullets().Find_Barrage(first), nullptr);
    const u32 second = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("few"), 0, true, nullptr, 4);
    EXPECT_EQ(Bullets().Find_Barrage(second), instance) << "the instance is reused";
    EXPECT_NE(second, first);
    EXPECT_EQ(Bullets().Find_Barrage(first), nullptr);
}

// No step runs between the spawns, so the empty barrages are not recycled and all 1024 stay
// active. Having no bullets, they reach the barrage limit without touching the bullet pool.
TEST_F(Bullet_Manager_Test, The_1025th_Barrage_Is_Refused)
{
    for (u32 i = 0; i < Bullet_Manager::max_barrages; ++i)
        ASSERT_NE(Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("empty"), 0, true, nullptr, 4), Bullet_Manager::no_barrage);
    EXPECT_EQ(Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("empty"), 0, true, nullptr, 4), Bullet_Manager::no_barrage);
    EXPECT_TRUE(Logged("1024 barrages are active"));
    EXPECT_EQ(Bullets().Get_Barrage_Count(), Bullet_Manager::max_barrages);
    EXPECT_EQ(Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("unknown"), 0, true, nullptr, 4), Bullet_Manager::no_barrage);
}

} // namespace
