// The overlap pass: the group matrix, begin and end reported once, the per-object cap, shapes, the
// table's limits, and the broad phase kept between passes against one found anew every pass.
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Collision/Collision_Shapes.h"

#include "Core/Log_Capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace JQZ_ORVO;

namespace {

/// Records every report as "begin a b" / "end a b" by object ids.
class Recorder final : public Collision_Report_Listener {
public:
    // The first id is the object being told, the second its partner, so an overlap heard by both
    // sides gives two entries with the ids swapped.
    void On_Overlap_Begin(Collision_Object& own, Collision_Object& other) override
    {
        m_events.push_back("begin " + std::to_string(own.Get_Id()) + " " + std::to_string(other.Get_Id()));
    }
    void On_Overlap_End(Collision_Object& own, Collision_Object& other) override
    {
        m_events.push_back("end " + std::to_string(own.Get_Id()) + " " + std::to_string(other.Get_Id()));
    }
    // Returns the events since the last call and leaves the list empty, so each check sees only
    // what came after the one before. Calling it also serves to discard events.
    std::vector<std::string> Take() { return std::exchange(m_events, {}); }

    // Kept in the order the reports arrive, because several tests compare that order too.
    std::vector<std::string> m_events;
};

// A manager, a listener that writes down what it is told, and a log capture for the warnings.
class Collision_Manager_Test : public ::testing::Test {
protected:
    /// An enabled 1 x 1 box of group at (x, y) with id, heard by the recorder.
    Ref_Ptr<Collision_Object> Box(s32 group, float x, float y, s32 id)
    {
        // The object enters play last, once it has its shape, place and id, so the first pass
        // already sees it complete.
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

// Hearing is not mutual: group 0 hears of group 8, but there is no pair (8, 0). The test therefore
// goes through every ordered pair and demands both what is in the list and the absence of
// everything else.
TEST(Collision_Group_Matrix_Test, Every_Pair_Of_Groups)
{
    // Who hears of whom: exactly these 30 (receiver, other) pairs.
    const std::set<std::pair<s32, s32>> heard = {
        {0, 3}, {0, 5}, {0, 6}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12}, {1, 3}, {1, 8},
        {1, 10}, {1, 12}, {2, 9}, {3, 0}, {3, 3}, {3, 5}, {3, 6}, {3, 10}, {4, 4}, {4, 7},
        {4, 11}, {5, 0}, {5, 3}, {5, 10}, {5, 12}, {6, 0}, {13, 0}, {13, 3}, {13, 10}, {13, 12},
    };
    // A set swallows duplicates, so a pair typed twice in place of another would show up as a
    // count below 30.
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

// Brings two overlapping boxes of given groups together and compares what each is told. The ids
// are 1 for a and 2 for b, so "begin 1 2" alone means that a heard and b did not.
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
        // One pass is enough: an overlap that is already there is reported by the first pass after
        // both objects are enabled.
        m_manager.Report_Overlaps();
        EXPECT_EQ(m_recorder.Take(), c.heard) << c.a << " and " << c.b;
        a.Reset();
        b.Reset();
        // With both references gone, this pass drops the objects from the table. The next Take
        // discards anything it reported, so the following case starts with an empty table and an
        // empty recorder.
        m_manager.Report_Overlaps();
        m_recorder.Take();
        EXPECT_EQ(m_manager.Get_Object_Count(), 0u);
    }
}

// Ten passes over a lasting overlap give one begin, and three passes after the parting give one
// end.
TEST_F(Collision_Manager_Test, An_Overlap_Begins_And_Ends_Once_However_Long_It_Lasts)
{
    Ref_Ptr<Collision_Object> player = Box(group_player, 0.0f, 0.0f, 1);
    Ref_Ptr<Collision_Object> pickup = Box(group_collectable, 0.5f, 0.0f, 2);
    for (int pass = 0; pass < 10; ++pass)
        m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"begin 1 2"}));
    // The list holds the partners for as long as the overlap lasts, not just in the pass where it
    // began.
    ASSERT_EQ(player->Get_Overlap_Count(), 1u);
    EXPECT_EQ(*player->Overlaps_Begin(), pickup.Get());
    EXPECT_EQ(pickup->Get_Overlap_Count(), 0u); // collectables hear of nobody

    // Five units away, far beyond the width of the boxes.
    pickup->Set_Transform({5.0f, 0.0f}, 0.0f);
    for (int pass = 0; pass < 3; ++pass)
        m_manager.Report_Overlaps();
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 1 2"}));
    EXPECT_EQ(player->Get_Overlap_Count(), 0u);
}

// Compares the two ways a partner can leave: its owner lets go of it, or it is disabled while
// still held. In both the remaining side is told at the next pass, not at once.
TEST_F(Collision_Manager_Test, Released_And_Disabled_Partners_End_Their_Overlaps)
{
    Ref_Ptr<Collision_Object> player = Box(group_player, 0.0f, 0.0f, 1);
    Ref_Ptr<Collision_Object> hazard = Box(group_hazard, 0.5f, 0.0f, 2);
    Ref_Ptr<Collision_Object> part = Box(group_enemy_part, -0.5f, 0.0f, 3);
    m_manager.Report_Overlaps();
    // The hazard is not told of the player, so two overlaps of the player give three reports, not
    // four.
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"begin 1 2", "begin 1 3", "begin 3 1"}));

    // The owner lets go: the manager puts it out of play, the player hears the end, it is dropped.
    Collision_Object* released = hazard.Get();
    hazard.Reset();
    m_manager.Report_Overlaps();
    // A released object no longer has its id: the end names -1 in its place. A listener cannot
    // tell by the id which partner went.
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 1 -1"}));
    EXPECT_EQ(m_manager.Get_Object_Count(), 2u);
    // The list must not keep the address of an object that is gone.
    EXPECT_FALSE(std::find(player->Overlaps_Begin(), player->Overlaps_End(), released) != player->Overlaps_End());

    // Disabling tells nobody on its own; the partner hears at the next pass.
    part->Disable();
    EXPECT_TRUE(m_recorder.Take().empty());
    m_manager.Report_Overlaps();
    // Only the player hears the end. The disabled part is told nothing, but it is still held and
    // so keeps its id of 3.
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 1 3"}));
}

// A listener may release objects in the middle of a pass. The object has to stay usable until the
// remaining reports of that pass are out, and until no other object lists it.
TEST_F(Collision_Manager_Test, A_Partner_Released_By_A_Listener_Ends_At_The_Next_Pass)
{
    // The first player's listener lets the hazard go while the second player has yet to be told of it.
    struct Releasing final : Collision_Report_Listener {
        // Holds the only reference to the hazard, so the first call lets it go and later calls
        // find nothing to reset. Ends are not overridden and fall to the base class.
        void On_Overlap_Begin(Collision_Object&, Collision_Object&) override { held.Reset(); }
        Ref_Ptr<Collision_Object> held;
    } releasing;
    Ref_Ptr<Collision_Object> first = Box(group_player, 0.0f, 0.0f, 1);
    // Enabling again with another listener replaces the recorder, so the first player's reports do
    // not appear in the events below.
    first->Enable(&releasing);
    Ref_Ptr<Collision_Object> second = Box(group_player, 0.2f, 0.0f, 2);
    releasing.held = Box(group_hazard, 0.4f, 0.0f, 3);
    m_manager.Report_Overlaps();
    // The second player is told with the hazard's proper id, although its last reference was
    // dropped earlier in the same pass.
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"begin 2 3"}));
    EXPECT_EQ(m_manager.Get_Object_Count(), 3u); // kept: the second player still lists it
    m_manager.Report_Overlaps();
    // The end comes one pass later and with -1, as for any released partner. Only then can the
    // object leave the table.
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 2 -1"}));
    EXPECT_EQ(m_manager.Get_Object_Count(), 2u);
    EXPECT_EQ(second->Get_Overlap_Count(), 0u);
}

// A player's list has sixteen places. Seventeen pickups lie 0.01 to 0.17 from it, so each overlaps
// it, and they are created in the order of their ids, which makes the one left out predictable.
TEST_F(Collision_Manager_Test, The_Seventeenth_Overlap_Of_A_Pass_Is_Dropped_With_A_Warning)
{
    Ref_Ptr<Collision_Object> player = Box(group_player, 0.0f, 0.0f, 0);
    std::vector<Ref_Ptr<Collision_Object>> pickups;
    for (s32 i = 1; i <= 17; ++i)
        pickups.push_back(Box(group_collectable, 0.01f * static_cast<float>(i), 0.0f, i));
    m_manager.Report_Overlaps();
    const std::vector<std::string> events = m_recorder.Take();
    // Sixteen begins: the partner without a place in the list is not reported either.
    ASSERT_EQ(events.size(), Collision_Object::max_overlaps);
    EXPECT_EQ(events.front(), "begin 0 1");
    EXPECT_EQ(events.back(), "begin 0 16"); // the first sixteen in pair order
    EXPECT_EQ(m_log->Count("Too many dynamic objects overlapping (max: 16), skipping some collision reports."), 1);
}

// Puts a player's unit box at the origin, reaching 0.5 to each side, against one other shape per
// case. Only the geometry decides, as the groups are the same throughout.
TEST_F(Collision_Manager_Test, Shapes_Meet_By_Their_Geometry)
{
    struct Case {
        const char* what;
        // Gives the second object its shape. The last case gives it none, and an enabled object
        // without a shape has to overlap nothing.
        void (*shape_b)(Collision_Object&);
        Vec2 at;
        float angle;
        bool overlap;
    };
    // The rotated box reaches 0.707 from its centre by its corner, so the two meet up to 0.5 +
    // 0.707 = 1.207: 1.15 overlaps and 1.3 does not. The circle at (1, 1) is 0.707 from the box's
    // corner, more than its radius of 0.5, though the boxes around both shapes touch. The
    // off-centre box ends up at 2.9 - 2 = 0.9.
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
        // Made by hand, because Box would give it a shape before the case can.
        Ref_Ptr<Collision_Object> b = m_manager.Create_Object(group_hazard, nullptr);
        c.shape_b(*b);
        b->Set_Transform(c.at, c.angle);
        b->Set_Id(2);
        b->Enable();
        m_manager.Report_Overlaps();
        // Read from the player's list, since the hazard is not told of players.
        EXPECT_EQ(a->Get_Overlap_Count(), c.overlap ? 1u : 0u) << c.what;
        a.Reset();
        b.Reset();
        // Drops both objects, so the next case is not met by leftovers.
        m_manager.Report_Overlaps();
        m_recorder.Take();
    }
}

// The world box includes the position and the local one does not: 2 x 1 centred on (10, 5) gives
// (9, 4.5) to (11, 5.5), and the second box comes back locally just as it was given.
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

TEST_F(Collision_Manager_Test, A_Turned_Object_s_Box_Is_Its_Turned_Corners_Box_To_The_Bit)
{
    // The turned box is kept between moves; it must be what turning and moving every corner gives.
    const float angles[] = {0.3f, -0.3f, 1.5707964f, 3.1415927f, -2.2f, 1e-7f, -0.0f, 100.0f};
    // Besides ordinary places these include both signs of zero and very large and small numbers,
    // where a different order of additions would show in the last bits.
    const Vec2 positions[] = {{0.0f, 0.0f}, {-0.0f, -0.0f}, {13.37f, -4.1f}, {-1000.25f, 0.1f}, {3e5f, -7e-3f}};
    for (const float angle : angles)
        for (const bool box : {true, false}) {
            Ref_Ptr<Collision_Object> object = m_manager.Create_Object(group_player, nullptr);
            if (box)
                object->Set_Box(1.3f, 0.7f, {0.4f, -0.25f});
            else
                object->Set_Circle(0.6f);
            // Turns the object at a place of its own first, so the moves below change the position
            // alone and use the box kept from this turn.
            object->Set_Transform({1.0f, 1.0f}, angle);
            for (const Vec2& position : positions) {
                object->Set_Transform(position, angle);
                const AA_Box_2D got = object->Get_World_Box();
                // Worked out from the corners, or the circle, and the full transform, without the
                // kept box.
                const AA_Box_2D want = box ? Shape_Box(object->Get_Polygon(), object->Get_Physics_Transform())
                                           : Shape_Box(object->Get_Circle(), object->Get_Physics_Transform());
                // Compares the bytes. The == of floats would let 0.0 and -0.0 pass as the same.
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                    << (box ? "box" : "circle") << " turned " << angle << " at " << position.x << ", " << position.y
                    << ": " << got.min_x << " " << got.min_y << " " << got.max_x << " " << got.max_y << " against "
                    << want.min_x << " " << want.min_y << " " << want.max_x << " " << want.max_y;
            }
            // A box made after the turn is turned as well.
            if (box) {
                // Changing the shape has to renew the kept box even though no turn follows, or the
                // world box would still be that of the old size.
                object->Set_Box_Size(2.0f, 0.5f);
                const AA_Box_2D got = object->Get_World_Box();
                const AA_Box_2D want = Shape_Box(object->Get_Polygon(), object->Get_Physics_Transform());
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "box resized, turned " << angle;
            }
        }
}

TEST_F(Collision_Manager_Test, A_Full_Table_Refuses_The_Object_And_Says_So)
{
    // Holding the references keeps the places taken; an object nobody holds is dropped at the next
    // pass.
    std::vector<Ref_Ptr<Collision_Object>> held;
    for (u32 i = 0; i < Collision_Manager::max_objects; ++i)
        held.push_back(m_manager.Create_Object(group_level_obj, nullptr));
    // The refusal is an empty reference, which callers have to check for before using it.
    EXPECT_FALSE(m_manager.Create_Object(group_level_obj, nullptr));
    EXPECT_EQ(m_log->Count("Collision_Manager: the table of 512 collision objects is full; an object of group 12 is "
                           "refused."),
              1);
    // Places come back once objects are released and a pass has dropped them.
    held.pop_back();
    // Letting go alone does not free the place; the pass does.
    m_manager.Report_Overlaps();
    EXPECT_TRUE(m_manager.Create_Object(group_level_obj, nullptr));
}

// The manager disables its objects as it goes and gives up its own reference, so what is left
// belongs to the test alone.
TEST_F(Collision_Manager_Test, Objects_Outlive_The_Manager_As_Lone_Objects)
{
    auto manager = std::make_unique<Collision_Manager_Impl>();
    Ref_Ptr<Collision_Object> object = manager->Create_Object(group_player, nullptr);
    object->Enable(&m_recorder);
    manager.reset();
    EXPECT_FALSE(object->Is_Enabled());
    // One reference, the test's, so releasing it ends the object without the manager.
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
    // The place is kept in whole grid steps, so the expected overlaps are worked out in integers,
    // without the rounding of the objects' own coordinates.
    struct Placed {
        Ref_Ptr<Collision_Object> object;
        s32 gx, gy;
        bool on;
    };
    std::vector<Placed> placed;
    // A fixed start, so the field is the same in every run and a failure can be repeated.
    u32 seed = 12345;
    // The lowest eight bits are dropped because in a generator of this kind they repeat after
    // short periods.
    const auto next = [&seed](u32 range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<s32>((seed >> 8) % range);
    };
    for (u32 i = 0; i < 400; ++i) {
        // Most spread over a 60 x 12 field, one in eight crowded into a 2 x 2 corner.
        const bool crowd = i % 8 == 0;
        // The draws for gx and gy happen in that order, as separate declarations, so the layout
        // does not depend on how a compiler orders arguments. A crowded object lands within 5 *
        // 0.37 = 1.85 of the corner.
        const s32 gx = crowd ? next(6) : next(160), gy = crowd ? next(6) : next(32);
        Ref_Ptr<Collision_Object> object = m_manager.Create_Object(groups[next(8)], nullptr);
        object->Set_Box_Size(1.0f, 1.0f);
        object->Set_Transform({0.37f * static_cast<float>(gx), 0.37f * static_cast<float>(gy)}, 0.0f);
        object->Set_Id(static_cast<s32>(i));
        // One in nine stays disabled: it takes up a place in the table but must neither list
        // anybody nor be listed.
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
        // A disabled object goes through no partners, so an empty list is expected of it.
        for (u32 b = 0; b < placed.size() && placed[a].on; ++b) {
            if (b == a || !placed[b].on || !matrix.Hears(placed[a].object->Get_Group(), placed[b].object->Get_Group()))
                continue;
            // Two grid steps are 0.74, less than the box's width of 1, and three are 1.11, more
            // than it. So two objects overlap exactly when they are at most two steps apart in
            // both directions. The check of the size cuts the list at sixteen, as the pass does.
            if (std::abs(placed[a].gx - placed[b].gx) <= 2 && std::abs(placed[a].gy - placed[b].gy) <= 2 &&
                want.size() < Collision_Object::max_overlaps)
                want.push_back(static_cast<s32>(b));
        }
        std::vector<s32> got;
        for (auto it = placed[a].object->Overlaps_Begin(); it != placed[a].object->Overlaps_End(); ++it)
            got.push_back((*it)->Get_Id());
        // Compares the order as well as the members. Ids equal places in the table here, so both
        // lists have to rise.
        EXPECT_EQ(got, want) << "object " << a;
        overlaps += static_cast<u32>(got.size());
    }
    // Without this a field with hardly any overlaps would pass and prove little.
    EXPECT_GT(overlaps, 100u) << "the field is crowded enough to matter";
    EXPECT_TRUE(m_log->Contains("Too many dynamic objects overlapping")) << "the corner fills some lists";
}


// Two managers fed the same objects and the same moves, one keeping its broad phase from pass to
// pass, the other finding every pair anew each pass: their reports must agree pass by pass, in
// order, and so must every object's list of overlaps.
struct Twin_World {
    // keep is the only difference between the twins; everything else follows from making the same
    // calls on both.
    explicit Twin_World(bool keep) { manager.Set_Keep_Broad_Phase(keep); }

    /// An enabled object of group at (x, y) with id: a 1 x 1 box, or a circle of radius 0.5.
    Collision_Object& Add(s32 group, float x, float y, bool circle = false)
    {
        Ref_Ptr<Collision_Object> object = manager.Create_Object(group, nullptr);
        if (circle)
            object->Set_Circle(0.5f);
        else
            object->Set_Box_Size(1.0f, 1.0f);
        object->Set_Transform({x, y}, 0.0f);
        // The id is the index the object is about to get in objects, so steps and reports refer to
        // an object by the same number in both worlds.
        object->Set_Id(static_cast<s32>(objects.size()));
        object->Enable(&recorder);
        objects.push_back(object);
        return *object;
    }
    // Moves relative to the present place and keeps the angle, so an object turned by a step stays
    // turned.
    void Move(u32 index, float dx, float dy)
    {
        Collision_Object& object = *objects[index];
        object.Set_Transform({object.Get_Position().x + dx, object.Get_Position().y + dy}, object.Get_Angle());
    }
    /// The same numbers in both worlds: each has its own generator from the same seed.
    float Next(float range)
    {
        // The result runs from -range to range in 2001 even steps: a draw of 0 gives -range, 1000
        // gives 0 and 2000 gives range.
        seed = seed * 1664525u + 1013904223u;
        return range * static_cast<float>((seed >> 8) % 2001u) / 1000.0f - range;
    }
    // One line per object, with the partners in list order. A released object reads "gone", which
    // keeps the lines at the same index in both worlds.
    std::vector<std::string> Overlap_Lists() const
    {
        std::vector<std::string> lists;
        for (const Ref_Ptr<Collision_Object>& object : objects) {
            std::string list = object ? std::to_string(object->Get_Id()) + ":" : "gone";
            // For a released object the iterator is null and the check of object comes first, so
            // the null is not compared with anything.
            for (auto it = object ? object->Overlaps_Begin() : nullptr; object && it != object->Overlaps_End(); ++it)
                list += " " + std::to_string((*it)->Get_Id());
            lists.push_back(list);
        }
        return lists;
    }

    // Declared first and so destroyed last: the references in objects are given up while the
    // manager still exists.
    Collision_Manager_Impl manager;
    Recorder recorder;
    std::vector<Ref_Ptr<Collision_Object>> objects;
    u32 seed = 777;
};

// The pass may save work by keeping pairs, but nobody listening may notice. Each case drives both
// worlds through the same steps and compares events and lists after every pass; the counters at
// the end show that the kept world really did keep its pairs.
TEST(Collision_Broad_Phase_Test, Kept_Pairs_Report_What_Pairs_Found_Anew_Report_In_The_Same_Order)
{
    struct Case {
        const char* name;
        int passes;
        std::function<void(Twin_World&, int)> step; ///< before each pass; pass 0 sets the world up
    };
    const Case cases[] = {
        {"slow movers crossing the edges of their grown boxes", 240,
         [](Twin_World& w, int pass) {
             // Indices 0 to 11 are the row of hazards and pickups, 12 and 13 the two players, 14
             // and 15 the enemy bounds. The moves below use these numbers, so the order of the
             // calls to Add matters.
             if (pass == 0) {
                 for (int i = 0; i < 12; ++i)
                     w.Add(i % 3 == 0 ? group_hazard : group_collectable, static_cast<float>(i), 0.3f * (i % 2));
                 w.Add(group_player, -3.0f, 0.0f);
                 w.Add(group_player, 14.0f, 0.4f, true);
                 w.Add(group_enemy_bounds, 5.0f, 0.0f);
                 w.Add(group_enemy_bounds, 6.0f, 0.8f);
             }
             // Over 240 passes this makes 16.8 units, from -3 to 13.8, which takes the player
             // through the whole row in small steps.
             w.Move(12, 0.07f, 0.0f);
             w.Move(13, -0.13f, 0.01f * static_cast<float>(pass % 7 - 3));
             // Turns round every 30 passes, so the same pairs are met, parted and met again.
             w.Move(14, pass % 60 < 30 ? 0.05f : -0.05f, 0.0f);
             w.Move(15, pass % 40 < 20 ? -0.11f : 0.11f, 0.0f);
         }},
        {"a fast attack through a line of parts, and a jump back", 60,
         [](Twin_World& w, int pass) {
             // The parts stand 1.5 apart from x = 0 to 28.5; the attack gets index 20 and the
             // player 21.
             if (pass == 0) {
                 for (int i = 0; i < 20; ++i)
                     w.Add(group_enemy_part, 1.5f * static_cast<float>(i), 0.2f * (i % 3), i % 4 == 0);
                 w.Add(group_player_attack, -2.0f, 0.0f);
                 w.Add(group_player, -2.0f, 0.5f);
             }
             // Each step of 3.1 is longer than the attack is wide, so no kept box of the last pass
             // covers the next place. Fourteen steps make 43.4, then the jump takes it back by 42.
             w.Move(20, pass % 15 == 14 ? -42.0f : 3.1f, 0.0f);
             w.Move(21, 0.9f, pass % 2 == 0 ? 0.4f : -0.4f);
         }},
        {"objects made, enabled, disabled and turned inside a crowd", 40,
         [](Twin_World& w, int pass) {
             // Twenty objects within half a unit of each other, so nearly any change to one
             // affects many pairs. Index 9 starts in a group of its own and changes group later.
             if (pass == 0)
                 for (int i = 0; i < 20; ++i)
                     w.Add(i == 9 ? group_player_head : i % 2 == 0 ? group_player : group_enemy_attack,
                           0.1f * static_cast<float>(i % 5),
                           0.1f * static_cast<float>(i / 5), i % 6 == 0);
             // An enemy attack is taken out while overlapping; it returns at pass 11, long after
             // its partners have heard the end.
             if (pass == 3)
                 w.objects[7]->Disable();
             // New objects join between passes and get the indices 20 to 23.
             if (pass == 5)
                 for (int i = 0; i < 4; ++i)
                     w.Add(group_collectable, 0.2f, 0.1f * static_cast<float>(i));
             if (pass == 6) {
                 // Index 24 is disabled before any pass sees it enabled, so it sits in the table
                 // unused until pass 9.
                 Collision_Object& off = w.Add(group_hazard, 0.3f, 0.3f);
                 off.Disable();
             }
             if (pass == 9)
                 w.objects[24]->Enable(&w.recorder);
             if (pass == 11)
                 w.objects[7]->Enable(&w.recorder);
             // Turned in place by 0.7: the box now reaches about 0.70 from its centre instead of
             // 0.5, though its position is unchanged.
             if (pass == 14)
                 w.objects[3]->Set_Transform(w.objects[3]->Get_Position(), 0.7f);
             if (pass == 17)
                 w.objects[5]->Set_Box_Size(6.0f, 0.2f); // grows out of its kept box without moving
             if (pass == 20)
                 w.objects[9]->Set_Group(group_hazard); // heard by the players from now on, unmoved
             // Everyone sways by 0.03 and back, so the changes above happen among objects that
             // move a little in each pass.
             for (u32 i = 0; i < w.objects.size(); ++i)
                 w.Move(i, pass % 2 == 0 ? 0.03f : -0.03f, 0.0f);
         }},
        {"many at once, then a few, then released ones", 90,
         [](Twin_World& w, int pass) {
             // Eight groups in turn, so the 200 objects hold 25 of each, spread over 20 by 8
             // units.
             const s32 groups[] = {group_player, group_enemy_part, group_enemy_attack, group_collectable,
                                   group_breakable, group_player_attack, group_hazard, group_level_obj};
             if (pass == 0)
                 for (int i = 0; i < 200; ++i)
                     w.Add(groups[i % 8], 10.0f + w.Next(10.0f), 4.0f + w.Next(4.0f), i % 5 == 0);
             // In three passes out of ten everybody moves; in the rest only about nine of the 200
             // do. This takes the kept world through both heavy and light changes.
             const bool all = pass % 10 < 3;
             for (u32 i = 0; i < w.objects.size(); ++i)
                 if (w.objects[i] && (all || i % 23 == static_cast<u32>(pass) % 23))
                     w.Move(i, w.Next(0.6f), w.Next(0.6f));
             // Happens at passes 12, 25, 38, 51, 64 and 77 and picks six different objects, such
             // as 84 at pass 12.
             if (pass % 13 == 12)
                 w.objects[static_cast<u32>(pass) * 7 % 200].Reset();
         }},
        {"a crowd over the cap of overlaps, its members leaving and coming back", 30,
         [](Twin_World& w, int pass) {
             // Which sixteen the player keeps depends on the order of its pairs, old and new alike.
             if (pass == 0) {
                 // The player is index 0 and the 24 pickups start within 0.3 of it in each
                 // direction, so each of them overlaps it.
                 w.Add(group_player, 0.0f, 0.0f);
                 for (int i = 1; i <= 24; ++i)
                     w.Add(group_collectable, 0.6f * w.Next(0.5f), 0.6f * w.Next(0.5f));
             }
             // In each pass four pickups leave and the four that left the pass before come back.
             // Twenty remain over the player, still more than the sixteen it can list, so the cap
             // has to choose anew each time.
             for (u32 i = 1; i <= 24; ++i) {
                 if (i % 6 == static_cast<u32>(pass) % 6)
                     w.Move(i, 5.0f, 0.0f);
                 else if (i % 6 == static_cast<u32>(pass + 5) % 6 && pass > 0)
                     w.Move(i, -5.0f, 0.0f);
             }
         }},
    };
    // Takes up the warnings about full lists, which the crowded cases cause over and over.
    const JQZ_Core_Dec_2005::Scoped_Log_Capture log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    for (const Case& c : cases) {
        // New twins for every case, so the counters checked below belong to that case alone.
        Twin_World kept(true);
        Twin_World plain(false);
        size_t events = 0;
        for (int pass = 0; pass < c.passes; ++pass) {
            c.step(kept, pass);
            c.step(plain, pass);
            kept.manager.Report_Overlaps();
            plain.manager.Report_Overlaps();
            // Stored because Take empties the recorder and the number of events is needed
            // afterwards.
            const std::vector<std::string> got = kept.recorder.Take();
            // Stops at the first pass that differs. The worlds would go on drifting apart, and
            // later differences would say little about the cause.
            ASSERT_EQ(got, plain.recorder.Take()) << c.name << ", pass " << pass;
            // Lists can differ while the events agree, for instance in the order of the partners,
            // so they are compared separately.
            ASSERT_EQ(kept.Overlap_Lists(), plain.Overlap_Lists()) << c.name << ", pass " << pass;
            events += got.size();
        }
        EXPECT_GT(events, 20u) << c.name << ": enough begins and ends to compare";
        // The kept world refitted objects one by one, and did not simply find every pair anew.
        const auto& counts = kept.manager.Get_Broad_Phase_Counts();
        EXPECT_GT(counts.refits, 0u) << c.name;
        EXPECT_LT(counts.rebuilds, counts.passes) << c.name;
        // The other twin has to have found its pairs anew in every pass, or the comparison would
        // be of two kept worlds.
        EXPECT_EQ(plain.manager.Get_Broad_Phase_Counts().rebuilds, plain.manager.Get_Broad_Phase_Counts().passes);
    }
}

// Checks the saving itself by the counters: small moves cost no refit, and a single far move costs
// one for the mover and leaves the rest of the grid alone.
TEST_F(Collision_Manager_Test, Objects_That_Stay_Inside_Their_Margins_Keep_Their_Pairs)
{
    // Ten by ten boxes 0.9 apart, so each overlaps its neighbours by 0.1. Even ids are players and
    // odd ones pickups, which makes the columns alternate.
    std::vector<Ref_Ptr<Collision_Object>> grid;
    for (s32 i = 0; i < 100; ++i)
        grid.push_back(Box(i % 2 == 0 ? group_player : group_collectable, 0.9f * static_cast<float>(i % 10),
                           0.9f * static_cast<float>(i / 10), i));
    m_manager.Report_Overlaps();
    const std::vector<std::string> first = m_recorder.Take();
    EXPECT_FALSE(first.empty());
    // A reference, so later reads show the current numbers. That is why the pairs listed so far
    // are copied into a value of their own below.
    const auto& counts = m_manager.Get_Broad_Phase_Counts();
    ASSERT_EQ(counts.rebuilds, 1u);
    const u32 listed = counts.listed_pairs;

    // Back and forth by less than the margin: nothing is refitted, nothing reported.
    for (int pass = 0; pass < 20; ++pass) {
        // The whole grid shifts together by 0.05 and back, so no overlap changes and the recorder
        // has to stay empty.
        for (Ref_Ptr<Collision_Object>& object : grid)
            object->Set_Transform({object->Get_Position().x + (pass % 2 == 0 ? 0.05f : -0.05f),
                                   object->Get_Position().y}, 0.0f);
        m_manager.Report_Overlaps();
    }
    EXPECT_TRUE(m_recorder.Take().empty());
    EXPECT_EQ(counts.rebuilds, 1u);
    EXPECT_EQ(counts.refits, 0u);
    // The same number of pairs as after the first pass: none were added or dropped on the way.
    EXPECT_EQ(counts.listed_pairs, listed);

    // One player leaves the grid for a pickup of its own: only it is refitted.
    Ref_Ptr<Collision_Object> far = Box(group_collectable, 40.0f, 0.0f, 100);
    grid[0]->Set_Transform({40.2f, 0.0f}, 0.0f);
    m_manager.Report_Overlaps();
    // Object 0 stood at the corner of the grid, next to pickups 1 and 11; its neighbour 10 is a
    // player, whom players do not hear. The ends come before the begin.
    EXPECT_EQ(m_recorder.Take(), std::vector<std::string>({"end 0 1", "end 0 11", "begin 0 100"}));
    EXPECT_EQ(counts.rebuilds, 1u);
    EXPECT_EQ(counts.refits, 2u); // the mover and the new pickup
}

} // namespace
