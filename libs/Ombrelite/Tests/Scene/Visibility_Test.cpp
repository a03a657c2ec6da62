// Tests of the view cone, the game's partition, box transforms, view axes and partition choice.
#include "Scene_Test_Fixture.h"

#include "Engine/Camera_Provider.h"
#include "Exceptions/Assertion.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Scenery/Scene_Geometry.h"
#include "Scenery/Tridex_Mesh_Node.h"
#include "Visibility/Dummy_Space_Partition.h"
#include "Visibility/Game_Space_Partition.h"

#include <cmath>
#include <set>

using namespace Scene_Test;
using JQZ_ORVO::Mtx44;

namespace {

// A camera with a position but no rotation, looking along +z. The id it registers in its
// constructor is how a partition finds it, so it must stay alive while queries run.
struct Fixed_Camera : Camera_Provider {
    explicit Fixed_Camera(JQZ_ORVO::Vec3 position) : m_position(position)
    {
        Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id());
    }
    void Update_Time(float) override {}
    void Get_Camera_Transform(Mtx44& out) const override { out = JQZ_ORVO::Mtx44_Translation(m_position); }
    float Get_Field_Of_View() const override { return 1.5707964f; }
    float Get_Value() const override { return 1.0f; }
    float Get_Far() const override { return 100.0f; }
    float Get_Near() const override { return 0.01f; }
    void Get_Extent(float& x, float& y) const override { x = y = 1.0f; }
    void Get_Second_Pair(float& x, float& y) const override { x = y = 0.0f; }
    bool Get_Flag() const override { return false; }
    JQZ_ORVO::Vec3 m_position;
};

// A set, since the order in which a partition hands out its items is not part of what is tested.
struct Found_Objects : Processor<Tridex_Object> {
    void Process(Tridex_Object* o) override { m_items.insert(o); }
    std::set<Tridex_Object*> m_items;
};

// A cone whose tangents are both 1: first angle atan(s k) = pi/4 needs s k = 1 and s = 1, so k = 1
// and t = sqrt(2), f = 2 atan(sqrt(2)).
View_Cone Unit_Cone()
{
    return View_Cone(2.0f * std::atan(std::sqrt(2.0f)), 1.0f);
}

} // namespace

TEST(View_Cone, Half_Angles_Follow_Field_Of_View_And_Aspect)
{
    // The expected angles fit s = tan(f / 2) / sqrt(1 + k), first atan(s k), second atan(s). For
    // the second case tan(f / 2) = 0.57735 and sqrt(1 + 16/9) = 1.6667, so s = 0.3464 and s k =
    // 0.6158, giving 0.3335 and 0.5520.
    struct Case {
        float f, k, first, second;
    } cases[] = {{1.5707964f, 1.0f, 0.6155f, 0.6155f}, {1.0471976f, 16.0f / 9.0f, 0.5520f, 0.3335f}};
    for (const Case& c : cases) {
        const View_Cone cone(c.f, c.k);
        EXPECT_NEAR(cone.Get_First_Half_Angle(), c.first, 1e-4f);
        EXPECT_NEAR(cone.Get_Second_Half_Angle(), c.second, 1e-4f);
    }
    const View_Cone unit = Unit_Cone();
    EXPECT_NEAR(std::tan(unit.Get_First_Half_Angle()), 1.0f, 1e-5f);
}

TEST(View_Cone, Test_And_Bounds_Are_Programming_Errors)
{
    // Both calls must throw instead of returning an answer, so a query that tries to test boxes
    // through a cone stops at once and does not cull by a made-up result.
    const View_Cone cone(1.0f, 1.0f);
    AA_Box box{};
    EXPECT_THROW(cone.Test(box), JQZ_ORVO::Assertion);
    EXPECT_THROW(cone.Bounds(box), JQZ_ORVO::Assertion);
}

TEST(Game_Space_Partition, Perspective_And_Flat_Views_Cull_A_Table_Of_Boxes)
{
    // The reach is 1.01 times the depth of the box's far z. From z = -10 a box ending at z = 0 has
    // depth 10 and reach 10.1; one ending at z = -20 has depth -10, so its reach is negative and
    // nothing fits.
    Fixed_Camera camera({0, 0, -10});
    struct Case {
        AA_Box box;
        bool perspective_visible;
        bool flat_visible;
    } cases[] = {
        {{{0, 0, 0}, {1, 1, 0}}, true, true},           // in front, centred
        {{{10.0f, 0, 0}, {11, 1, 0}}, true, false},    // at the edge of the 10.1 reach
        {{{10.2f, 0, 0}, {11, 1, 0}}, false, false},   // just beyond it
        {{{-20, -20, 0}, {-10.05f, 1, 0}}, true, false}, // reaches in from the left
        {{{0, 10.2f, 0}, {1, 12, 0}}, false, false},   // above
        {{{0, 0, 0}, {0.5f, 0.5f, -20}}, false, true}, // behind the camera (negative reach)
        {{{1.005f, 0, 0}, {2, 1, 0}}, true, true},     // inside the flat view's 1.01
    };
    const View_Cone cone = Unit_Cone();
    Game_Space_Partition<Tridex_Object> perspective(camera.Get_Id(), false);
    Game_Space_Partition<Tridex_Object> flat(camera.Get_Id(), true);
    // Each object is allocated on its own, so the addresses held by both partitions stay valid
    // while this vector grows.
    std::vector<std::unique_ptr<Tridex_Object>> objects;
    for (const Case& c : cases) {
        objects.push_back(std::make_unique<Tridex_Object>());
        perspective.Insert(c.box, objects.back().get());
        flat.Insert(c.box, objects.back().get());
    }
    Found_Objects p, f;
    perspective.Query(cone, p);
    flat.Query(cone, f);
    // Object i was made from case i, so the same index pairs a result with its expectation.
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(p.m_items.count(objects[i].get()) == 1, cases[i].perspective_visible) << "case " << i;
        EXPECT_EQ(f.m_items.count(objects[i].get()) == 1, cases[i].flat_visible) << "case " << i;
    }
    // With the query switch clear nothing is handed out; without a provider either.
    Set_Space_Partition_Camera_Culling(false);
    Found_Objects off;
    perspective.Query(cone, off);
    // The switch is shared by all partitions and would stay off for later tests. It also has to be
    // on again before the next query, or that one would be empty for the wrong reason.
    Set_Space_Partition_Camera_Culling(true);
    EXPECT_TRUE(off.m_items.empty());
    // The id is new and no camera was registered under it, while the box is one that the other
    // partitions do show.
    Game_Space_Partition<Tridex_Object> orphan(Get_Component_Id_Registry().New_Id(), false);
    orphan.Insert(cases[0].box, objects[0].get());
    Found_Objects none;
    orphan.Query(cone, none);
    EXPECT_TRUE(none.m_items.empty());
}

TEST(Game_Space_Partition, Items_Sharing_A_Key_Stay_Findable_Through_Removal_And_Moves)
{
    Fixed_Camera camera({0, 0, -10});
    auto partition = std::make_unique<Game_Space_Partition<Tridex_Object>>(camera.Get_Id(), false);
    // Addresses 4 apart share their key (address >> 4).
    alignas(16) static char storage[16 * 3];
    // These addresses are keys that are never followed. The alignment to 16 is what puts storage
    // and storage + 4 under one key; storage + 16 has the next one.
    auto* a = reinterpret_cast<Tridex_Object*>(storage + 0);
    auto* b = reinterpret_cast<Tridex_Object*>(storage + 4);
    auto* c = reinterpret_cast<Tridex_Object*>(storage + 16 + 8192 * 0);
    const AA_Box far_box{{1000, 1000, 0}, {1001, 1001, 0}}, near_box{{0, 0, 0}, {1, 1, 0}};
    partition->Insert(far_box, a);
    partition->Insert(far_box, b);
    partition->Insert(far_box, c);
    // b sits under the same key as a, so taking a out must leave b within reach for the move that
    // follows.
    partition->Remove(a);
    partition->Move(near_box, b);
    partition->Move(near_box, a); // no longer held: ignored
    Found_Objects found;
    partition->Query(Unit_Cone(), found);
    // c is still held but lies at x = 1000, far out of view, so it is counted below and not found
    // here.
    EXPECT_EQ(found.m_items, (std::set<Tridex_Object*>{b}));
    EXPECT_EQ(partition->Get_Item_Count(), 2u);
    partition->Remove(b);
    partition->Remove(c);
    // The second removal finds nothing and must not lower the count below 0.
    partition->Remove(c);
    EXPECT_EQ(partition->Get_Item_Count(), 0u);
}

TEST(Game_Space_Partition, A_Full_Pool_Reports_And_Leaves_Further_Items_Out)
{
    Fixed_Camera camera({0, 0, -10});
    auto partition = std::make_unique<Game_Space_Partition<Tridex_Object>>(camera.Get_Id(), true);
    // Steps of 16 give each fake item a key of its own. The highest index used is 4098, within the
    // 4100 places, and static keeps these 65600 bytes off the stack.
    static char storage[16 * 4100];
    for (u32 i = 0; i < 4097; ++i)
        partition->Insert(AA_Box{{0, 0, 0}, {1, 1, 0}}, reinterpret_cast<Tridex_Object*>(storage + 16 * i));
    // 4097 insertions were made; the last finds the pool full and is left out, without disturbing
    // the 4096 before it.
    EXPECT_EQ(partition->Get_Item_Count(), 4096u);
    Found_Objects found;
    partition->Query(Unit_Cone(), found);
    EXPECT_EQ(found.m_items.size(), 4096u);
    // Freed entries are reused.
    partition->Remove(reinterpret_cast<Tridex_Object*>(storage));
    // Item 4098 was never inserted before, so a count back at 4096 means that it took the entry
    // just freed.
    partition->Insert(AA_Box{{0, 0, 0}, {1, 1, 0}}, reinterpret_cast<Tridex_Object*>(storage + 16 * 4098));
    EXPECT_EQ(partition->Get_Item_Count(), 4096u);
}

TEST(Scene_Geometry, Transform_AABB_Turns_A_Wide_Box_Tall_Under_A_Quarter_Turn)
{
    AA_Box out;
    Transform_AABB(out, JQZ_ORVO::Mtx44_Rot_Z(1.5707964f) * JQZ_ORVO::Mtx44_Translation({10, 0, 0}),
                   AA_Box{{1, 0, 0}, {3, 1, 0}});
    // Centre (2, 0.5) turns to (0.5, -2), then moves by 10 along x.
    EXPECT_NEAR(out.m_min.x, 10.0f, 1e-5f);
    // The half sizes 1 and 0.5 change places under the turn, so x is 10.5 +- 0.5 and y is -2 +- 1.
    EXPECT_NEAR(out.m_max.x, 11.0f, 1e-5f);
    EXPECT_NEAR(out.m_min.y, -3.0f, 1e-5f);
    EXPECT_NEAR(out.m_max.y, -1.0f, 1e-5f);
}

TEST(Scene_Geometry, Get_View_Axis_Names_The_Dominant_Object_Axis_And_Its_Sign)
{
    // The view sits at the origin without rotation, so the object's translation is the direction
    // towards it.
    const View_Setup view(Mtx44::Identity(), Mtx44::Identity(), 1.0f, 0.1f, 100.0f, 1.0f);
    struct Case {
        Mtx44 world;
        // Twice the axis index, plus 1 when the direction is positive: -x is 0, +x is 1, +y is 3,
        // +z is 5. The direction is taken in the object's own axes, which is why the turned object
        // answers 3 for +x.
        int axis;
    } cases[] = {
        {JQZ_ORVO::Mtx44_Translation({0, 0, 10}), 5},
        {JQZ_ORVO::Mtx44_Translation({-10, 0, 0}), 0},
        {JQZ_ORVO::Mtx44_Translation({0, 3, -1}), 3},
        {JQZ_ORVO::Mtx44_Translation({2, -2, 0}), 1}, // a tie goes to the lower axis
        {JQZ_ORVO::Mtx44_Rot_Z(1.5707964f) * JQZ_ORVO::Mtx44_Translation({10, 0, 0}), 3}, // row 1 is +x
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get_View_Axis(view, c.world), c.axis);
}

TEST(Scene_Geometry, Sort_Bias_Steps_Up_To_A_Tenth_Then_Starts_Again)
{
    // The running bias is shared state, so the test sets it instead of trusting what earlier code
    // left behind.
    Reset_Sort_Bias(0.0f);
    EXPECT_FLOAT_EQ(Next_Sort_Bias(), 0.0001f);
    EXPECT_FLOAT_EQ(Next_Sort_Bias(), 0.0002f);
    // At 0.0001 a step the range up to 0.1 takes about 1000 calls, so 5000 go round several times
    // and would show a value that slips past the end.
    for (int i = 0; i < 5000; ++i) {
        const float b = Next_Sort_Bias();
        ASSERT_GE(b, 0.0f);
        ASSERT_LE(b, 0.1f);
    }
    Reset_Sort_Bias(0.09995f);
    // 0.09995 + 0.0001 is above 0.1, so the bias starts again. The comparison is exact because 0
    // is set and not computed.
    EXPECT_EQ(Next_Sort_Bias(), 0.0f);
}

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Partition_Choice_Test : public Scene_Fixture {};

} // namespace

TEST_F(Partition_Choice_Test, Mesh_Partition_Bits_Choose_The_Partition)
{
    // For most cases the lowest set bit from 0 to 4 names the partition: 0x0C has bits 2 and 3 and
    // gives 2, 0x30 has bits 4 and 5 and gives 4. No bits, or bit 5 alone, gives 5, and so does
    // 0x80000001, although its bit 0 is set.
    Normal_Object_Scene& scene = m_level->m_minidex->Get_Object_Scene();
    struct Case {
        u32 bits;
        u32 partition;
    } cases[] = {{0, 5}, {0x0C, 2}, {0x80000001, 5}, {0x01, 0}, {0x10, 4}, {0x20, 5}, {0x30, 4}};
    for (u32 i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Add_Mesh(40 + i, cases[i].bits);
        Resource_Handle h;
        m_stream.Get_Typed_Block(h, 40 + i, Tag_MESH);
        Tridex_Object object(m_stream, h);
        // The raw pointers are compared, so the very same partition has to come back, not one like
        // it.
        EXPECT_EQ(scene.Choose_Partition(object).Get(), scene.Get_Partition(cases[i].partition).Get()) << "bits " << cases[i].bits;
    }
    // A mesh that never arrived is bound with zero fields (partition 5) and reported.
    Resource_Handle missing;
    m_stream.Get_Typed_Block(missing, 77, Tag_MESH);
    Tridex_Object object(m_stream, missing);
    EXPECT_EQ(scene.Choose_Partition(object).Get(), scene.Get_Partition(5).Get());
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "missing or malformed"), 1);
}

TEST_F(Partition_Choice_Test, A_Game_Factory_Without_Object_Grids_Falls_Back_To_The_Plain_Partition)
{
    Fixed_Camera camera({0, 0, -10});
    JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> factory = Create_Game_Space_Partition_Factory(false, camera.Get_Id());
    Normal_Object_Scene scene(AA_Box{}, *factory);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_FALSE(scene.Get_Partition(i));
    // 0x04 would choose partition 2, which this factory left null, so the choice has to check for
    // that and fall back to 5.
    Add_Mesh(60, 0x04);
    Resource_Handle h;
    m_stream.Get_Typed_Block(h, 60, Tag_MESH);
    Tridex_Object object(m_stream, h);
    EXPECT_EQ(scene.Choose_Partition(object).Get(), scene.Get_Partition(5).Get());
}

namespace {

// A self-drawing node that hands out one object of its own and remembers the view it was given.
struct Test_Drawable : Tridex_Drawable {
    void Submit(const View_Setup& view, Tridex_Object_Processor& processor) override
    {
        m_view = &view;
        processor.Add(&m_object);
    }
    void Get_Bounds(AA_Box& out) const override { out = AA_Box{}; }
    void Get_Center(JQZ_ORVO::Vec3& out) const override { out = {0, 0, 0}; }
    // Stays null until the first Submit, so a null here after a pass means that the drawable was
    // culled.
    const View_Setup* m_view = nullptr;
    Tridex_Object m_object;
};

} // namespace

TEST_F(Partition_Choice_Test, A_Level_With_The_Game_Partitions_Culls_Meshes_And_Drawables_By_The_Camera)
{
    // Camera at z = -10 with both tangents 1: at depth 1 the view reaches 11.11 either side.
    Fixed_Camera camera({0, 0, -10});
    // Declared before the level so that they outlive it: its drawable partition holds plain
    // pointers to them.
    Test_Drawable near_drawable, far_drawable;
    Level level(Get_Component_Id_Registry().New_Id(), AA_Box{}, Create_Game_Space_Partition_Factory(false, camera.Get_Id()));
    Add_Mesh(80);
    Add_Geom(81, {80});
    Payload_Builder p;
    Begin_Scene(p, {});
    // The children are written before the root because the root's entries need their offsets.
    const u32 near_node = Write_Node(p, Mtx44::Identity(), {{200, 81}});
    const u32 far_node = Write_Node(p, JQZ_ORVO::Mtx44_Translation({50, 0, 0}), {{200, 81}});
    p.Set_Ptr(0, Write_Node(p, Mtx44::Identity(), {{2, near_node, true}, {2, far_node, true}}));
    JQZ_ORVO::Owner_Ptr<DG_Collection> built;
    const Mtx44 placement = Mtx44::Identity();
    level.m_factory->Build(built, m_stream, &level, reinterpret_cast<const Scene_Desc*>(m_stream.Add_Block(1, Tag_SCNE, p)),
                           &placement, nullptr, false);
    ASSERT_TRUE(built && built->Get_Component_Count() == 2u);
    const u32 near_id = static_cast<DG_Collection*>(built->Get_Component(0))->Get_Id();
    const u32 far_id = static_cast<DG_Collection*>(built->Get_Component(1))->Get_Id();
    Tridex_Mesh_Node_Impl_ST* near_mesh = static_cast<Tridex_Mesh_Node_Impl_ST*>(Find_Tridex_Mesh_Node(near_id));
    Tridex_Mesh_Node_Impl_ST* far_mesh = static_cast<Tridex_Mesh_Node_Impl_ST*>(Find_Tridex_Mesh_Node(far_id));
    ASSERT_TRUE(near_mesh && far_mesh);
    // built is spent after this. The ids and mesh pointers above were taken while it still owned
    // the nodes, and they hold on because the level keeps the nodes alive.
    level.m_root->Add_Component(std::move(built));
    level.Update(0.0f);

    const Drawable_Partition_Ref& drawables = level.m_minidex->Get_Drawable_Scene().Get_Partition();
    ASSERT_TRUE(drawables);
    // Both drawables report the same bounds, so it is the box given to Insert that tells them
    // apart.
    drawables->Insert(AA_Box{{0, 0, 0}, {1, 1, 1}}, &near_drawable);
    drawables->Insert(AA_Box{{100, 0, 0}, {101, 1, 1}}, &far_drawable);

    // The same field of view and aspect as Unit_Cone, which makes both tangents 1.
    const View_Setup view(Mtx44::Identity(), Mtx44::Identity(), 2.0f * std::atan(std::sqrt(2.0f)), 0.1f, 100.0f, 1.0f);
    auto collect = [&] {
        Collected c;
        level.m_minidex->Process(view, c);
        // A set, so the order in which meshes and drawables are collected does not matter.
        return std::set<Tridex_Object*>(c.m_objects.begin(), c.m_objects.end());
    };
    // The far mesh at x = 50 and the far drawable at x = 100 both lie beyond the reach of about
    // 11.
    EXPECT_EQ(collect(), (std::set<Tridex_Object*>{near_mesh->Get_Object(0), &near_drawable.m_object}));
    EXPECT_EQ(near_mesh->Get_Object(0)->m_view, &view);
    EXPECT_EQ(near_drawable.m_view, &view);
    EXPECT_EQ(far_drawable.m_view, nullptr);

    // The far mesh comes into view once its transform has moved it, at the level's update.
    Find_DG_Transform(far_id)->Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({5, 0, 0}));
    // The new matrix puts the mesh at x = 5, well in view, but the partition still holds its old
    // box until the update moves it.
    EXPECT_EQ(collect().count(far_mesh->Get_Object(0)), 0u);
    level.Update(0.0f);
    EXPECT_EQ(collect().count(far_mesh->Get_Object(0)), 1u);
    // Hidden meshes leave the game partition.
    near_mesh->Set_Hidden(true);
    EXPECT_EQ(collect(), (std::set<Tridex_Object*>{far_mesh->Get_Object(0), &near_drawable.m_object}));
    // Taken out by hand, as the partition does not own them and would otherwise keep their
    // addresses.
    drawables->Remove(&near_drawable);
    drawables->Remove(&far_drawable);
}
