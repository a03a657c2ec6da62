// The overlap pass: the group matrix, begin and end reported once, the per-object cap, shapes and
// the table's limits.
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Collision/Collision_Object.h"

#include "Core/Log_Capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace JQZ_ORVO;

namespace {

/// Records every report as "begin a b" / "end a b" by object ids.
class Recorder final : public Collision_Report_Listener {
public:
    void On_Overlap_Begin(Collision_Object& own, Collision_Object& other) override
    {
        m_events.push_back("begin " + std::to_string(own.Get_Id()) + " " + std::to_string(other.Get_Id()));
    }
    void On_Overlap_End(Collision_Object& own, Collision_Object& other) override
    {
        m_events.push_back("end " + std::to_string(own.Get_Id()) + " " + std::to_string(other.Get_Id()));
    }
    std::vector<std::string> Take() { return std::exchange(m_events, {}); }

    std::vector<std::string> m_events;
};

class Collision_Manager_Test : public ::testing::Test {
protected:
    /// An enabled 1 x 1 box of group at (x, y) with id, heard by the recorder.
    Ref_Ptr<Collision_Object> Box(s32 group, float x, float y, s32 id)
    {
        Ref_Ptr<Collision_Object> object = m_manager.Create_Object(group, nullptr);
        object->Set_Box_Size(1.0f, 1.0f);
        object->Set_Transform({x, y}, 0.0f);
        object->Set_Id(id);
        object->Enable(&m_recorder);
        return object;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Collision_Manager_Impl m_manager;
    Recorder m_recorder;
};

TEST(Collision_Group_Matrix_Test, Every_Pair_Of_Groups)
{
    // Who hears of whom: exactly these 30 (receiver, other) pairs.
    const std::set<std::pair<s32, s32>> heard = {
        {0, 3}, {0, 5}, {0, 6}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12}, {1, 3}, {1, 8},
        {1, 10}, {1, 12}, {2, 9}, {3, 0}, {3, 3}, {3, 5}, {3, 6}, {3, 10}, {4, 4}, {4, 7},
        {4, 11}, {5, 0}, {5, 3}, {5, 10}, {5, 12}, {6, 0}, {13, 0}, {13, 3}, {13, 10}, {13, 12},
    };
    ASSERT_EQ(heard.size(), 30u);
    const Collision_Group_Matrix matrix;
    for (s32 receiver = 0; receiver < group_cnt; ++receiver)
        for (s32 other = 0; other < group_cnt; ++other)
            EXPECT_EQ(matrix.Hears(receiver, other), heard.count({receiver, other}) == 1)
                << receiver << " hearing of " << other;
    // Outside the groups nobody hears anything.
    EXPECT_FALSE(matrix.Hears(group_cnt, group_player));
    EXPECT_FALSE(matrix.Hears(group_player, -1));
}

TEST_F(Collision_Manager_Test, Each_Side_Hears_Only_What_Its_Row_Allows)
{
    struct Case {
        s32 a, b;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {group_player, group_enemy_attack, {"begin 1 2", "begin 2 1"}},
        {group_enemy_explosion, group_breakable, {"begin 1 2"}},
        {group_player_attack, group_beam, {}},
        {group_enemy_bounds, group_enemy_bounds, {"begin 1 2", "begin 2 1"}},
        {group_hazard, group_level_obj, {}},
    };
    for (const Case& c : cases) {
        Ref_Ptr<Collision_Object> a = Box(c.a, 0.0f, 0.0f, 1);
        Ref_Ptr<Collision_Object> b = Box(c.b, 0.5f, 0.5f, 2);
        m_manager.Report_Overlaps();
        EXPECT_EQ(m_recorder.Take(), c.heard) << c.a << " and " << c.b;
        a.Reset();
        b.Reset();
        m_manager.Report_Overlaps();
        m_recorder.Take();
        EXPECT_EQ(m_manager.Get_Object_Count(), 0u);
    }
}

TEST_F(Collision_Manager_Test, An_Overlap_Begins_And_Ends_Once_However_Long_It_Lasts)
{
    Ref_Ptr<Collision_Object> player = Box(group_player, 0.0f, 0.0f, 1);
    Ref_Ptr<Collision_Object> pickup = Box(group_collectable, 0.5f, 0.0f, 2);
    for (int pass = 0; pass < 10; ++pass)
        m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"begin 1 2"}));
    ASSERT_EQ(player->Get_Overlap_Count(), 1u);
    EXPECT_EQ(*player->Overlaps_Begin(), pickup.Get());
    EXPECT_EQ(pickup->Get_Overlap_Count(), 0u); // collectables hear of nobody

    pickup->Set_Transform({5.0f, 0.0f}, 0.0f);
    for (int pass = 0; pass < 3; ++pass)
        m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 1 2"}));
    EXPECT_EQ(player->Get_Overlap_Count(), 0u);
}

TEST_F(Collision_Manager_Test, Released_And_Disabled_Partners_End_Their_Overlaps)
{
    Ref_Ptr<Collision_Object> player = Box(group_player, 0.0f, 0.0f, 1);
    Ref_Ptr<Collision_Object> hazard = Box(group_hazard, 0.5f, 0.0f, 2);
    Ref_Ptr<Collision_Object> part = Box(group_enemy_part, -0.5f, 0.0f, 3);
    m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"begin 1 2", "begin 1 3", "begin 3 1"}));

    // The owner lets go: the manager puts it out of play, the player hears the end, it is dropped.
    Collision_Object* released = hazard.Get();
    hazard.Reset();
    m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 1 -1"}));
    EXPECT_EQ(m_manager.Get_Object_Count(), 2u);
    EXPECT_FALSE(std::find(player->Overlaps_Begin(), player->Overlaps_End(), released) != player->Overlaps_End());

    // Disabling tells nobody on its own; the partner hears at the next pass.
    part->Disable();
    EXPECT_TRUE(m_recorder.Take().empty());
    m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 1 3"}));
}

TEST_F(Collision_Manager_Test, A_Partner_Released_By_A_Listener_Ends_At_The_Next_Pass)
{
    // The first player's listener lets the hazard go while the second player has yet to be told of it.
    struct Releasing final : Collision_Report_Listener {
        void On_Overlap_Begin(Collision_Object&, Collision_Object&) override { held.Reset(); }
        Ref_Ptr<Collision_Object> held;
    } releasing;
    Ref_Ptr<Collision_Object> first = Box(group_player, 0.0f, 0.0f, 1);
    first->Enable(&releasing);
    Ref_Ptr<Collision_Object> second = Box(group_player, 0.2f, 0.0f, 2);
    releasing.held = Box(group_hazard, 0.4f, 0.0f, 3);
    m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"begin 2 3"}));
    EXPECT_EQ(m_manager.Get_Object_Count(), 3u); // kept: the second player still lists it
    m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 2 -1"}));
    EXPECT_EQ(m_manager.Get_Object_Count(), 2u);
    EXPECT_EQ(second->Get_Overlap_Count(), 0u);
}

TEST_F(Collision_Manager_Test, The_Seventeenth_Overlap_Of_A_Pass_Is_Dropped_With_A_Warning)
{
    Ref_Ptr<Collision_Object> player = Box(group_player, 0.0f, 0.0f, 0);
    std::vector<Ref_Ptr<Collision_Object>> pickups;
    for (s32 i = 1; i <= 17; ++i)
        pickups.push_back(Box(group_collectable, 0.01f * static_cast<float>(i), 0.0f, i));
    m_manager.Report_Overlaps();
    const std::vector<std::string> events = m_recorder.Take();
    ASSERT_EQ(events.size(), Collision_Object::max_overlaps);
    EXPECT_EQ(events.front(), "begin 0 1");
    EXPECT_EQ(events.back(), "begin 0 16"); // the first sixteen in pair order
    EXPECT_EQ(m_log->Count("Too many dynamic objects overlapping (max: 16), skipping some collision reports."), 1);
}

TEST_F(Collision_Manager_Test, Shapes_Meet_By_Their_Geometry)
{
    struct Case {
        const char* what;
        void (*shape_b)(Collision_Object&);
        Vec2 at;
        float angle;
        bool overlap;
    };
    const Case cases[] = {
        {"unrotated boxes whose edges touch", [](Collision_Object& o) { o.Set_Box_Size(1.0f, 1.0f); }, {1.0f, 0.0f}, 0.0f,
         true},
        {"unrotated boxes apart", [](Collision_Object& o) { o.Set_Box_Size(1.0f, 1.0f); }, {1.001f, 0.0f}, 0.0f, false},
        {"a box off its centre", [](Collision_Object& o) { o.Set_Box(1.0f, 1.0f, {-2.0f, 0.0f}); }, {2.9f, 0.0f}, 0.0f,
         true},
        {"a rotated box reaching over by its corner",
         [](Collision_Object& o) { o.Set_Box_Size(1.0f, 1.0f); }, {1.15f, 0.0f}, 0.785398f, true},
        {"a rotated box short of the other", [](Collision_Object& o) { o.Set_Box_Size(1.0f, 1.0f); }, {1.3f, 0.0f},
         0.785398f, false},
        {"a circle against the box", [](Collision_Object& o) { o.Set_Circle(0.5f); }, {0.9f, 0.0f}, 0.0f, true},
        {"a circle beyond the corner", [](Collision_Object& o) { o.Set_Circle(0.5f); }, {1.0f, 1.0f}, 0.0f, false},
        {"no shape", [](Collision_Object&) {}, {0.0f, 0.0f}, 0.0f, false},
    };
    for (const Case& c : cases) {
        Ref_Ptr<Collision_Object> a = Box(group_player, 0.0f, 0.0f, 1);
        Ref_Ptr<Collision_Object> b = m_manager.Create_Object(group_hazard, nullptr);
        c.shape_b(*b);
        b->Set_Transform(c.at, c.angle);
        b->Set_Id(2);
        b->Enable();
        m_manager.Report_Overlaps();
        EXPECT_EQ(a->Get_Overlap_Count(), c.overlap ? 1u : 0u) << c.what;
        a.Reset();
        b.Reset();
        m_manager.Report_Overlaps();
        m_recorder.Take();
    }
}

TEST_F(Collision_Manager_Test, Boxes_Report_Their_Local_And_World_Boxes)
{
    Ref_Ptr<Collision_Object> object = m_manager.Create_Object(group_level_obj, nullptr);
    object->Set_Box_Size(2.0f, 1.0f);
    object->Set_Transform({10.0f, 5.0f}, 0.0f);
    const AA_Box_2D world = object->Get_World_Box();
    EXPECT_EQ(std::vector<float>({world.min_x, world.min_y, world.max_x, world.max_y}),
              std::vector<float>({9.0f, 4.5f, 11.0f, 5.5f}));
    object->Set_Box_From({1.0f, 2.0f, 3.0f, 6.0f});
    const AA_Box_2D local = object->Get_Local_Box();
    EXPECT_EQ(std::vector<float>({local.min_x, local.min_y, local.max_x, local.max_y}),
              std::vector<float>({1.0f, 2.0f, 3.0f, 6.0f}));
    // The corners the pass compares: lower left first, upper right third.
    EXPECT_EQ(object->Get_Polygon().m_vertices[0].x, 1.0f);
    EXPECT_EQ(object->Get_Polygon().m_vertices[0].y, 2.0f);
    EXPECT_EQ(object->Get_Polygon().m_vertices[2].x, 3.0f);
    EXPECT_EQ(object->Get_Polygon().m_vertices[2].y, 6.0f);
}

TEST_F(Collision_Manager_Test, A_Full_Table_Refuses_The_Object_And_Says_So)
{
    std::vector<Ref_Ptr<Collision_Object>> held;
    for (u32 i = 0; i < Collision_Manager::max_objects; ++i)
        held.push_back(m_manager.Create_Object(group_level_obj, nullptr));
    EXPECT_FALSE(m_manager.Create_Object(group_level_obj, nullptr));
    EXPECT_EQ(m_log->Count("Collision_Manager: the table of 512 collision objects is full; an object of group 12 is "
                           "refused."),
              1);
    // Places come back once objects are released and a pass has dropped them.
    held.pop_back();
    m_manager.Report_Overlaps();
    EXPECT_TRUE(m_manager.Create_Object(group_level_obj, nullptr));
}

TEST_F(Collision_Manager_Test, Objects_Outlive_The_Manager_As_Lone_Objects)
{
    auto manager = std::make_unique<Collision_Manager_Impl>();
    Ref_Ptr<Collision_Object> object = manager->Create_Object(group_player, nullptr);
    object->Enable(&m_recorder);
    manager.reset();
    EXPECT_FALSE(object->Is_Enabled());
    EXPECT_EQ(object->Ref_Count(), 1u);
}

} // namespace

namespace {

// The pass screens pairs by their boxes before testing them, yet each object's overlaps come out as
// a test of every pair in table order gives them: the partners it hears, lower table places first,
// the first sixteen when more overlap. Unit boxes on a 0.37 grid never sit at a touching distance.
TEST_F(Collision_Manager_Test, Screened_Pairs_Give_Every_Overlap_In_Table_Order)
{
    const s32 groups[] = {group_level_obj, group_enemy_part, group_breakable, group_player, group_player_attack, group_beam,
                          group_hazard, group_enemy_attack};
    struct Placed {
        Ref_Ptr<Collision_Object> object;
        s32 gx, gy;
        bool on;
    };
    std::vector<Placed> placed;
    u32 seed = 12345;
    const auto next = [&seed](u32 range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<s32>((seed >> 8) % range);
    };
    for (u32 i = 0; i < 400; ++i) {
        // Most spread over a 60 x 12 field, one in eight crowded into a 2 x 2 corner.
        const bool crowd = i % 8 == 0;
        const s32 gx = crowd ? next(6) : next(160), gy = crowd ? next(6) : next(32);
        Ref_Ptr<Collision_Object> object = m_manager.Create_Object(groups[next(8)], nullptr);
        object->Set_Box_Size(1.0f, 1.0f);
        object->Set_Transform({0.37f * static_cast<float>(gx), 0.37f * static_cast<float>(gy)}, 0.0f);
        object->Set_Id(static_cast<s32>(i));
        const bool on = i % 9 != 4;
        if (on)
            object->Enable();
        placed.push_back({object, gx, gy, on});
    }
    m_manager.Report_Overlaps();
    const Collision_Group_Matrix& matrix = m_manager.Get_Group_Matrix();
    u32 overlaps = 0;
    for (u32 a = 0; a < placed.size(); ++a) {
        std::vector<s32> want;
        for (u32 b = 0; b < placed.size() && placed[a].on; ++b) {
            if (b == a || !placed[b].on || !matrix.Hears(placed[a].object->Get_Group(), placed[b].object->Get_Group()))
                continue;
            if (std::abs(placed[a].gx - placed[b].gx) <= 2 && std::abs(placed[a].gy - placed[b].gy) <= 2 &&
                want.size() < Collision_Object::max_overlaps)
                want.push_back(static_cast<s32>(b));
        }
        std::vector<s32> got;
        for (auto it = placed[a].object->Overlaps_Begin(); it != placed[a].object->Overlaps_End(); ++it)
            got.push_back((*it)->Get_Id());
        EXPECT_EQ(got, want) << "object " << a;
        overlaps += static_cast<u32>(got.size());
    }
    EXPECT_GT(overlaps, 100u) << "the field is crowded enough to matter";
    EXPECT_TRUE(m_log->Contains("Too many dynamic objects overlapping")) << "the corner fills some lists";
}

} // namespace
