// Tests of the collision mesh walk: triangles merged into convex polygons, the matrices applied,
// triangles handed on with their mesh and parameters, and damaged mesh blocks refused.
#include "Scene_Test_Fixture.h"

#include "Game/Collision/Collision_Mesh_Util.h"
#include "Game/Collision/Collision_Shapes.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Scene_Test;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Log_Channel_Warning;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u16;
using JQZ_ORVO::Vec2;
using JQZ_ORVO::Vec3;

namespace {

// Meshes are added to the stream under this tag. A mesh payload stored under another one is
// refused, as block 13 shows further down.
constexpr u32 Tag_OBBT = Block_Tag("OBBT");
const u32 No_Grids[8] = {};

using Triangle = std::array<u16, 3>;
using Points = std::vector<Vec2>;

/// A mesh as its block holds it.
struct Mesh {
    // Each entry holds three indices into vertices. Their order gives the winding, and the tests
    // pass both windings as well as repeated and out-of-range indices.
    std::vector<Triangle> triangles;
    std::vector<Vec3> vertices;
    // Written into the header and expected back unchanged in the callback of each polygon or
    // triangle.
    u32 surface = 0;
};

/// Where the parts of a written mesh payload lie.
struct Mesh_Payload {
    // The offsets below are noted while p is being written, so that the header references can be
    // set afterwards and the damage cases can find the bytes they overwrite.
    Payload_Builder p;
    u32 triangles_at = 0;
    u32 vertices_at = 0;
    u32 tree_at = 0;
};

/// The payload of a mesh with a one-node tree around it.
Mesh_Payload Write_Mesh(const Mesh& mesh)
{
    // The header is six 32-bit words, 24 bytes: triangle count at 0, triangle reference at 4,
    // vertex count at 8, vertex reference at 12, surface at 16, tree reference at 20. The
    // references start as zero because the lists they point to are not written yet.
    Mesh_Payload m;
    Payload_Builder& p = m.p;
    p.U32(static_cast<u32>(mesh.triangles.size()));
    p.U32(0);
    p.U32(static_cast<u32>(mesh.vertices.size()));
    p.U32(0);
    p.U32(mesh.surface);
    p.U32(0);
    m.triangles_at = p.Size();
    for (const Triangle& t : mesh.triangles)
        for (u16 i : t)
            p.U16(i);
    // A triangle takes 6 bytes, so an odd count ends between word boundaries: one triangle ends at
    // 24 + 6 = 30 and is padded to 32, while two end at 36 and need no padding.
    p.Align(4);
    m.vertices_at = p.Size();
    for (const Vec3& v : mesh.vertices)
        for (float f : {v.x, v.y, v.z})
            p.F32(f);
    // The tree is a node count followed by one 24-byte node: the box as minimum x, minimum y,
    // maximum x, maximum y, then the first triangle and the number of triangles. The box is fixed
    // and need not enclose the mesh; the slab reaching x = 242 is still expected to be built.
    m.tree_at = p.Size();
    p.U32(1);
    for (float f : {-100.0f, -100.0f, 100.0f, 100.0f})
        p.F32(f);
    p.U32(0);
    p.U32(static_cast<u32>(mesh.triangles.size()));
    // The slots 4, 12 and 20 are the zero words left in the header. They can be filled only now
    // that all three offsets are known.
    p.Set_Ptr(4, m.triangles_at);
    p.Set_Ptr(12, m.vertices_at);
    p.Set_Ptr(20, m.tree_at);
    return m;
}

/// Makes the reference at at name target instead.
void Repoint(Payload_Builder& p, u32 at, u32 target)
{
    // The slot's earlier relocation goes first, so that the old entry does not stay in the list
    // beside the new reference.
    std::erase(p.m_relocations, at);
    p.Set_Ptr(at, target);
}

void Set_U16(Payload_Builder& p, u32 at, u16 v)
{
    // Overwrites two bytes in place without a range check, so at + 2 must lie within the bytes
    // already written.
    std::memcpy(&p.m_bytes[at], &v, 2);
}

/// A 2 x 2 square split into two triangles along its diagonal.
Mesh Square(float x = 0.0f, float y = 0.0f)
{
    // The corners run counter-clockwise from (x, y), and both triangles use the diagonal 0-2.
    // Surface stays 0 and every z is 0.
    return {{{0, 1, 2}, {0, 2, 3}}, {{x, y, 0}, {x + 2, y, 0}, {x + 2, y + 2, 0}, {x, y + 2, 0}}};
}

struct Shape_Record {
    Points corners;
    u32 surface;
};

// The context must be a std::vector<Shape_Record>, since it is cast without a check. The corners
// are copied out, so the records do not depend on the shape after the call.
void Record_Shape(const b2PolygonShape& shape, u32 surface, void* context)
{
    Shape_Record r{{}, surface};
    for (int i = 0; i < shape.m_count; ++i)
        r.corners.push_back({shape.m_vertices[i].x, shape.m_vertices[i].y});
    static_cast<std::vector<Shape_Record>*>(context)->push_back(r);
}

struct Triangle_Record {
    Points corners;
    u32 surface;
    u32 mesh_index;
    // Kept as handed over, so a test can tell a missing list from a list that merely yields -1.
    const Component_Parameter_List* parameters;
    JQZ_ORVO::s32 parameter_value;
};

// Add_Parameters stores its value under this key and Record_Triangle reads it back, so both must
// use the same one.
constexpr u32 Parameter_Id = 0x51A7E;

void Record_Triangle(const Vec2& a, const Vec2& b, const Vec2& c, u32 surface, u32 mesh_index,
                     const Component_Parameter_List* parameters, void* context)
{
    // The parameter is read during the callback and stored beside the pointer; without a list the
    // value is -1.
    static_cast<std::vector<Triangle_Record>*>(context)->push_back(
        {{a, b, c}, surface, mesh_index, parameters, parameters ? parameters->Get_Int(Parameter_Id, -1) : -1});
}

/// True when got is expected turned round to start at another corner (same cyclic order).
bool Same_Cycle(const Points& got, const Points& expected)
{
    if (got.size() != expected.size())
        return false;
    // Each corner of got is tried as the start. With got (2,0) (2,2) (0,2) (0,0) and expected
    // (0,0) (2,0) (2,2) (0,2), start 3 matches. A polygon of three or more distinct corners in
    // reversed order matches at no start, so the winding is tested too. Two empty lists give
    // false, because the loop never runs. The comparison is exact, so corners with rounding error
    // must be rounded beforehand.
    for (size_t start = 0; start < got.size(); ++start) {
        bool same = true;
        for (size_t i = 0; i < got.size() && same; ++i)
            same = got[(start + i) % got.size()] == expected[i];
        if (same)
            return true;
    }
    return false;
}

std::string Text(const Points& points)
{
    std::string s;
    for (const Vec2& v : points)
        s += "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ") ";
    return s;
}

// Holds the stream and the captured log that the tests share with their helpers. Mesh, parameter
// and scene blocks go into the stream under ids chosen by the test, and Build then walks the scene
// and collects what the callback receives. Tests that loop over cases add blocks under the same
// ids again and count on the newer block taking the older one's place.
class Collision_Mesh_Util_Test : public ::testing::Test {
protected:
    /// A scene whose root node names the mesh blocks (and holds the further entries).
    const Scene_Desc* Add_Scene(u32 id, const std::vector<u32>& mesh_blocks, const Mtx44& matrix = Mtx44::Identity())
    {
        std::vector<Entry> entries;
        for (u32 b : mesh_blocks)
            entries.push_back({Collision_Mesh_Item_Kind, b});
        Payload_Builder p;
        // Begin_Scene comes before any node. Slot 0 is pointed at the root last, because the
        // root's offset is known only once Write_Node has returned it.
        Begin_Scene(p, No_Grids);
        p.Set_Ptr(0, Write_Node(p, matrix, entries));
        return reinterpret_cast<const Scene_Desc*>(m_stream.Add_Block(id, Tag_SCNE, p));
    }
    void Add_Mesh(u32 id, const Mesh& mesh) { m_stream.Add_Block(id, Tag_OBBT, Write_Mesh(mesh).p); }
    /// A 'CLDB' block of one record holding one integer parameter.
    void Add_Parameters(u32 id, u32 value) { m_stream.Add_Block(id, Tag_CLDB, Parameter_Record({{Parameter_Id, 1u, value}})); }
    // The records stand in the order of the callbacks, which the tests rely on when they compare
    // by position. The matrix given here is applied after those of the nodes.
    std::vector<Shape_Record> Build(const Scene_Desc* scene, const Mtx44& matrix = Mtx44::Identity())
    {
        std::vector<Shape_Record> shapes;
        Collision_Mesh_Util::Build_Polygons(m_stream, *scene, matrix, Record_Shape, &shapes);
        return shapes;
    }
    // Uses block 10 for the mesh and block 1 for the scene, so log lines about the mesh name it as
    // mesh 10.
    std::vector<Shape_Record> Build_One(const Mesh& mesh)
    {
        Add_Mesh(10, mesh);
        return Build(Add_Scene(1, {10}));
    }

    static constexpr u32 Tag_SCNE = Block_Tag("SCNE");
    static constexpr u32 Tag_CLDB = Block_Tag("CLDB");
    // Declared before m_stream, so it is constructed first and destroyed last and spans the
    // stream's whole life.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Test_Stream m_stream;
};

TEST_F(Collision_Mesh_Util_Test, Triangles_Merge_Greedily_Into_Convex_Counter_Clockwise_Polygons)
{
    // The case merged once also pins the order of the search. {0,1,2} passes over {3,2,4}, which
    // shares no edge with it yet, then takes {0,2,3}. The quad now has the edge 2-3 in common with
    // {3,2,4}, and the result would be convex, yet that triangle is expected as a polygon of its
    // own: one already passed over is not offered again. In the dart, the outline would turn
    // inward at (1,1), so the halves stay apart.
    const struct {
        const char* name;
        Mesh mesh;
        // The polygons in the order they are handed over. Each may start at any corner but must
        // run counter-clockwise.
        std::vector<Points> expected;
    } cases[] = {
        {"two triangles of a convex quad", Square(), {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}},
        {"sharing the edge the other way round",
         {{{0, 1, 2}, {2, 0, 3}}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
         {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}},
        {"a dart: the merge would not be convex",
         {{{0, 1, 2}, {0, 2, 3}}, {{0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {0, 4, 0}}},
         {{{0, 0}, {4, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 4}}}},
        {"three corners on a line lose the middle one",
         {{{0, 1, 3}, {1, 2, 3}}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}},
         {{{0, 0}, {2, 0}, {1, 1}}}},
        {"a long thin slab keeps its four corners",
         {{{0, 1, 2}, {0, 2, 3}}, {{0, 0, 0}, {242, 0, 0}, {242, 1, 0}, {0, 1, 0}}},
         {{{0, 0}, {242, 0}, {242, 1}, {0, 1}}}},
        {"clockwise triangles come out counter-clockwise",
         {{{0, 3, 2}, {0, 2, 1}}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
         {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}},
        {"a triangle that repeats a corner is skipped",
         {{{0, 0, 1}, {0, 1, 2}}, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
         {{{0, 0}, {2, 0}, {0, 2}}}},
        {"a triangle merged once is offered to no later polygon",
         {{{0, 1, 2}, {3, 2, 4}, {0, 2, 3}}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 3, 0}}},
         {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 2}, {2, 2}, {1, 3}}}},
        {"a triangle whose third corner is already a corner stays apart",
         {{{0, 1, 2}, {1, 0, 2}}, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
         {{{0, 0}, {2, 0}, {0, 2}}, {{0, 0}, {2, 0}, {0, 2}}}},
    };
    for (const auto& c : cases) {
        const std::vector<Shape_Record> shapes = Build_One(c.mesh);
        // Stops the test on a wrong count, because the loop below indexes expected by the position
        // in shapes.
        ASSERT_EQ(c.expected.size(), shapes.size()) << c.name;
        for (size_t i = 0; i < shapes.size(); ++i)
            EXPECT_TRUE(Same_Cycle(shapes[i].corners, c.expected[i]))
                << c.name << ": polygon " << i << " is " << Text(shapes[i].corners);
    }
    // The log is not cleared between the cases, so this covers them all: skipping a triangle with
    // a repeated corner is no error either.
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(Log_Channel_Error));
}

TEST_F(Collision_Mesh_Util_Test, A_Polygon_Stops_Growing_At_Eight_Corners)
{
    // A fan over the ten corners of a convex decagon: six triangles fill the first polygon's
    // eight corners, the last two start a second one.
    Mesh fan;
    // Rounding puts the corners on whole numbers, such as (100, 0), (81, 59) and (31, 95), and the
    // outline stays convex.
    for (int i = 0; i < 10; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 10.0f;
        fan.vertices.push_back({std::round(100.0f * std::cos(a)), std::round(100.0f * std::sin(a)), 0.0f});
    }
    // Triangle i adds corner i + 1. The first gives three corners and the next five bring them to
    // eight, 0 to 7. Triangles {0,7,8} and {0,8,9} are left over and form the second polygon 0, 7,
    // 8, 9, which shares the edge 0-7 with the first.
    for (u16 i = 1; i + 1 < 10; ++i)
        fan.triangles.push_back({0, i, static_cast<u16>(i + 1)});
    const std::vector<Shape_Record> shapes = Build_One(fan);
    ASSERT_EQ(2u, shapes.size());
    Points first, second;
    for (int i = 0; i < 8; ++i)
        first.push_back({fan.vertices[i].x, fan.vertices[i].y});
    for (int i : {0, 7, 8, 9})
        second.push_back({fan.vertices[i].x, fan.vertices[i].y});
    EXPECT_TRUE(Same_Cycle(shapes[0].corners, first)) << Text(shapes[0].corners);
    EXPECT_TRUE(Same_Cycle(shapes[1].corners, second)) << Text(shapes[1].corners);
}

TEST_F(Collision_Mesh_Util_Test, Corners_Move_By_The_Item_Matrix_Then_The_Given_One_And_Keep_X_And_Y)
{
    Mesh mesh = Square();
    mesh.surface = 77;
    for (Vec3& v : mesh.vertices)
        v.z = 5.0f; // dropped
    Add_Mesh(10, mesh);
    const Scene_Desc* scene = Add_Scene(1, {10}, JQZ_ORVO::Mtx44_Translation({10, 0, 3}));
    // The numbers tell the two orders apart: scaling first would put x between 10 and 14 instead
    // of 20 and 24.
    const std::vector<Shape_Record> shapes = Build(scene, JQZ_ORVO::Mtx44_Scale({2, 3, 1}));
    ASSERT_EQ(1u, shapes.size());
    // Moved first, scaled second: (x + 10) * 2, y * 3.
    EXPECT_TRUE(Same_Cycle(shapes[0].corners, {{20, 0}, {24, 0}, {24, 6}, {20, 6}})) << Text(shapes[0].corners);
    EXPECT_EQ(77u, shapes[0].surface);
}

TEST_F(Collision_Mesh_Util_Test, A_Mesh_Below_Nested_Nodes_Moves_By_Every_Parent_Matrix_Too)
{
    // root: a quarter turn about z (row vectors: (1, 0) to (0, -1)) then (10, 0); child: (0, 5);
    // grandchild: (2, 0) holding the unit-2 square. A corner p lands at ((p + (2, 5)) turned) + (10, 0).
    Add_Mesh(10, Square());
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    // The nodes are written from the innermost outwards, because a child entry holds the offset of
    // a node that must already exist. A mesh entry holds a block id instead.
    const u32 grandchild = Write_Node(p, JQZ_ORVO::Mtx44_Translation({2, 0, 0}), {{Collision_Mesh_Item_Kind, 10}});
    const u32 child = Write_Node(p, JQZ_ORVO::Mtx44_Translation({0, 5, 0}), {{Scene_Entry_Child, grandchild, true}});
    // With row vectors the left factor acts first, so the turn comes before the shift. Swapped,
    // the shift (10, 0) would itself be turned into (0, -10).
    const Mtx44 root_matrix = JQZ_ORVO::Mtx44_Rot_Z(1.5707964f) * JQZ_ORVO::Mtx44_Translation({10, 0, 0});
    p.Set_Ptr(0, Write_Node(p, root_matrix, {{Scene_Entry_Child, child, true}}));
    const auto* scene = reinterpret_cast<const Scene_Desc*>(m_stream.Add_Block(1, Tag_SCNE, p));

    const std::vector<Shape_Record> shapes = Build(scene);
    ASSERT_EQ(1u, shapes.size());
    // The quarter turn is not exact in floating point and Same_Cycle compares exactly, so the
    // corners are rounded to three decimals first.
    Points rounded;
    for (const Vec2& v : shapes[0].corners)
        rounded.push_back({std::round(v.x * 1000.0f) / 1000.0f, std::round(v.y * 1000.0f) / 1000.0f});
    // (2, 5) (4, 5) (4, 7) (2, 7) turned: (5, -2) (5, -4) (7, -4) (7, -2); moved by (10, 0).
    EXPECT_TRUE(Same_Cycle(rounded, {{15, -2}, {15, -4}, {17, -4}, {17, -2}})) << Text(rounded);

    std::vector<Triangle_Record> seen;
    // The same scene through the other entry point: nothing is merged here, so the square arrives
    // as two triangles. The first corner (0, 0) must land at (15, -2) as it does for the polygons.
    Collision_Mesh_Util::Walk_Triangles(m_stream, *scene, Mtx44::Identity(), Record_Triangle, &seen);
    ASSERT_EQ(2u, seen.size());
    EXPECT_NEAR(15.0f, seen[0].corners[0].x, 1e-4f);
    EXPECT_NEAR(-2.0f, seen[0].corners[0].y, 1e-4f);
}

TEST_F(Collision_Mesh_Util_Test, Polygons_Without_Area_In_The_Plane_Are_Left_Out_With_One_Warning)
{
    // Upright in the xz plane: every triangle is a line once z is dropped.
    const Mesh wall{{{0, 1, 2}, {3, 4, 5}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {4, 0, 0}, {5, 0, 0}, {5, 0, 1}}};
    // The first triangle becomes (0,0) (1,0) (1,0). Its three indices differ, so it is not the
    // repeated-corner case; it is the flattened shape that has no area. Two such triangles in one
    // mesh still give a single warning, and the mesh beside it is built without one.
    Add_Mesh(10, wall);
    Add_Mesh(11, Square());
    const std::vector<Shape_Record> shapes = Build(Add_Scene(1, {10, 11}));
    EXPECT_EQ(1u, shapes.size());
    EXPECT_EQ(1, m_log->Count(Log_Channel_Warning, "Collision mesh 10:"));
    EXPECT_EQ(0, m_log->Count(Log_Channel_Warning, "Collision mesh 11:"));
}

TEST_F(Collision_Mesh_Util_Test, Beyond_512_Polygons_A_Mesh_Stops_With_An_Error_Line)
{
    // 1056 copies of one triangle: the most a mesh may hold, and none merges with another.
    Mesh many{std::vector<Triangle>(Collision_Mesh_Util::max_triangles, Triangle{0, 1, 2}),
              {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    // The first 512 polygons are still handed over. The other 544 triangles add nothing but the
    // one error line, not a line each.
    EXPECT_EQ(Collision_Mesh_Util::max_polygons, Build_One(many).size());
    EXPECT_EQ(1, m_log->Count(Log_Channel_Error, "Collision mesh 10: it makes more than 512 polygons"));
}

TEST_F(Collision_Mesh_Util_Test, Triangles_Come_With_Their_Mesh_Index_And_The_Parameters_Beside_The_Mesh)
{
    Add_Parameters(40, 1234);
    Mesh first = Square();
    first.surface = 5;
    Add_Mesh(10, first);
    Add_Mesh(11, {{{0, 1, 7}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}); // refused: it still has an index
    Mesh third{{{0, 1, 2}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 9};
    Add_Mesh(12, third);
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    // This node has no parameter entry. Its triangle is expected without parameters, so those on
    // the root are not passed down to a child's mesh.
    const u32 child = Write_Node(p, JQZ_ORVO::Mtx44_Translation({0, 5, 0}), {{Collision_Mesh_Item_Kind, 12}});
    // The parameter entry after the mesh entry still belongs to it: both are on one node.
    const u32 root = Write_Node(p, Mtx44::Identity(),
                                {{Collision_Mesh_Item_Kind, 10}, {Scene_Entry_Child, child, true},
                                 {Collision_Mesh_Item_Kind, 11}, {Scene_Entry_Parameters, 40}});
    p.Set_Ptr(0, root);
    const auto* scene = reinterpret_cast<const Scene_Desc*>(m_stream.Add_Block(1, Tag_SCNE, p));

    std::vector<Triangle_Record> seen;
    Collision_Mesh_Util::Walk_Triangles(m_stream, *scene, JQZ_ORVO::Mtx44_Scale({2, 2, 1}), Record_Triangle, &seen);
    // Two triangles from block 10, one from block 12 and none from the refused block 11.
    ASSERT_EQ(3u, seen.size());
    // The index follows the walk: block 10 gets 0, and block 12 gets 1 because the child entry
    // stands before that of block 11. Corners are compared in their exact order here, not as a
    // cycle. For the last row, (1, 0) moves to (1, 5) and is scaled to (2, 10).
    const struct {
        Points corners;
        u32 surface;
        u32 mesh_index;
        JQZ_ORVO::s32 parameter;
    } expected[] = {
        {{{0, 0}, {4, 0}, {4, 4}}, 5, 0, 1234},
        {{{0, 0}, {4, 4}, {0, 4}}, 5, 0, 1234},
        {{{0, 10}, {2, 10}, {0, 12}}, 9, 1, -1}, // the child node's own matrix, then the scale
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i].corners, seen[i].corners) << i << ": " << Text(seen[i].corners);
        EXPECT_EQ(expected[i].surface, seen[i].surface) << i;
        EXPECT_EQ(expected[i].mesh_index, seen[i].mesh_index) << i;
        EXPECT_EQ(expected[i].parameter, seen[i].parameter_value) << i;
    }
    EXPECT_NE(nullptr, seen[0].parameters);
    EXPECT_EQ(nullptr, seen[2].parameters);
    EXPECT_EQ(1, m_log->Count(Log_Channel_Error, "Collision mesh 11:"));
}

TEST_F(Collision_Mesh_Util_Test, Damaged_Mesh_Blocks_Are_Refused_With_A_Reason_And_The_Others_Still_Built)
{
    using Damage = void (*)(Mesh_Payload&);
    const struct {
        const char* name;
        // Edits a sound payload of two triangles and four vertices. At triangles_at + 6 + 4 lies
        // the last index of the second triangle; 4 is one past the valid 0 to 3. At tree_at + 4 +
        // 16, behind the node count and the box, lies the first triangle; 1 plus the count of 2
        // passes the list's end. A vertex count of 0x40000000 times 12 bytes wraps to 0 in 32
        // bits, so a size check on a wrapped product would let it through.
        Damage damage;
        const char* reason;
    } cases[] = {
        {"a vertex index past the vertex list", [](Mesh_Payload& m) { Set_U16(m.p, m.triangles_at + 6 + 4, 4); },
         "a triangle names a vertex past the vertex list"},
        {"a triangle count reaching past the end", [](Mesh_Payload& m) { m.p.Set_U32(0, 1000); },
         "its triangle list lies outside its block"},
        {"the triangle list at the payload's end", [](Mesh_Payload& m) { Repoint(m.p, 4, m.p.Size()); },
         "its triangle list lies outside its block"},
        {"no triangle list",
         [](Mesh_Payload& m) {
             // Both steps are needed to leave a plain zero: without its relocation the slot is no
             // longer a reference, and the offset stored there is cleared as well.
             std::erase(m.p.m_relocations, 4u);
             m.p.Set_U32(4, 0);
         },
         "its triangle list lies outside its block"},
        {"the vertex list running past the end", [](Mesh_Payload& m) { Repoint(m.p, 12, m.p.Size() - 4); },
         "its vertex list lies outside its block"},
        {"a vertex count larger than the block", [](Mesh_Payload& m) { m.p.Set_U32(8, 0x40000000); },
         "it counts more vertices than its block holds"},
        {"a not-a-number vertex", [](Mesh_Payload& m) { m.p.Set_U32(m.vertices_at + 4, 0x7FC00000); },
         "a vertex is not a finite number"},
        {"the tree at the payload's end", [](Mesh_Payload& m) { Repoint(m.p, 20, m.p.Size()); },
         "its box tree lies outside its block"},
        {"the tree before the payload", [](Mesh_Payload& m) { Repoint(m.p, 20, 0xFFFFFFF0u); },
         "its box tree lies outside its block"},
        {"a tree with more nodes than the block holds", [](Mesh_Payload& m) { m.p.Set_U32(m.tree_at, 2); },
         "its box tree runs past the end of its block"},
        {"a tree node naming triangles past the list", [](Mesh_Payload& m) { m.p.Set_U32(m.tree_at + 4 + 16, 1); },
         "a box tree node names triangles past the triangle list"},
        {"a tree node's box inside out", [](Mesh_Payload& m) { m.p.Set_U32(m.tree_at + 4, 0x43480000); }, // 200
         "a box tree node's box is inside out"},
    };
    for (const auto& c : cases) {
        // The checks below expect exactly one error per case, so lines from the case before must
        // go.
        m_log->Clear();
        // The damaged square starts at x = 10 and the sound one at 0, so the corners show which of
        // the two was built.
        Mesh_Payload m = Write_Mesh(Square(10, 0));
        c.damage(m);
        m_stream.Add_Block(11, Tag_OBBT, m.p);
        Add_Mesh(12, Square());
        const std::vector<Shape_Record> shapes = Build(Add_Scene(1, {11, 12}));
        ASSERT_EQ(1u, shapes.size()) << c.name;
        EXPECT_TRUE(Same_Cycle(shapes[0].corners, {{0, 0}, {2, 0}, {2, 2}, {0, 2}})) << c.name;
        const std::vector<std::string> errors = m_log->Texts_Of(Log_Channel_Error);
        ASSERT_EQ(1u, errors.size()) << c.name;
        EXPECT_NE(std::string::npos, errors[0].find(std::string("Collision mesh 11: ") + c.reason))
            << c.name << "\n" << errors[0];
    }
}

TEST_F(Collision_Mesh_Util_Test, Meshes_That_Are_Cut_Short_Too_Large_Or_Missing_Are_Refused)
{
    // Five words are 20 bytes, one word less than the 24-byte header.
    Payload_Builder short_header;
    for (int i = 0; i < 5; ++i)
        short_header.U32(0);
    m_stream.Add_Block(11, Tag_OBBT, short_header);
    // 1057 triangles, all inside the block: only the limit refuses them.
    Add_Mesh(12, {std::vector<Triangle>(Collision_Mesh_Util::max_triangles + 1, Triangle{0, 1, 2}),
                  {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    // The payload is a sound mesh and only its tag is wrong, so the refusal must come from the
    // tag. Block 14 in the scene below is never added at all.
    m_stream.Add_Block(13, Tag_SCNE, Write_Mesh(Square()).p);
    Add_Mesh(15, Square());
    const std::vector<Shape_Record> shapes = Build(Add_Scene(1, {11, 12, 13, 14, 15}));
    EXPECT_EQ(1u, shapes.size());
    const struct {
        u32 id;
        const char* reason;
    } refused[] = {{11, "its header is cut short"},
                   {12, "it has more triangles than a mesh may have"},
                   {13, "the block is no collision mesh"},
                   {14, "its block is not loaded"}};
    for (const auto& r : refused)
        EXPECT_EQ(1, m_log->Count(Log_Channel_Error, "Collision mesh " + std::to_string(r.id) + ": " + r.reason)) << r.id;
    // Four lines in total, one for each refused mesh, so block 15 is built without an error.
    EXPECT_EQ(4u, m_log->Texts_Of(Log_Channel_Error).size());
    // The walk must ask the stream for a mesh block by the mesh tag.
    EXPECT_EQ(Tag_OBBT, m_stream.m_requested_tags[15]);
}

TEST_F(Collision_Mesh_Util_Test, Meshes_Reaching_Past_What_A_Level_Holds_Are_Refused_With_An_Error_Line)
{
    // A quad from the counter-clockwise corners given, as two triangles.
    const auto quad = [](std::array<Vec2, 4> c) {
        // The vertex list starts empty and is filled from the corners, so indices 0 to 3 are valid
        // only after the loop.
        Mesh m{{{0, 1, 2}, {0, 2, 3}}, {}};
        for (const Vec2& v : c)
            m.vertices.push_back({v.x, v.y, 0});
        return m;
    };
    const struct {
        const char* name;
        Mesh mesh;
        Mtx44 matrix;
        size_t built; // the node's matrix moves the sound mesh beside it as well
    } cases[] = {
        {"a convex polygon reaching 1e28", quad({{{-26, 2}, {26, 2}, {7e22f, 1e25f}, {-26, 1e28f}}}), Mtx44::Identity(), 1},
        {"a box of 1e20", quad({{{-1e20f, -1e20f}, {1e20f, -1e20f}, {1e20f, 1e20f}, {-1e20f, 1e20f}}}), Mtx44::Identity(), 1},
        {"just past the bound", Square(Max_Level_Coordinate, 0), Mtx44::Identity(), 1},
        {"a small mesh its node carries far off", Square(), JQZ_ORVO::Mtx44_Translation({0, 3e9f, 0}), 0},
    };
    for (const auto& c : cases) {
        m_log->Clear();
        Add_Mesh(11, c.mesh);
        Add_Mesh(12, Square());
        const std::vector<Shape_Record> shapes = Build(Add_Scene(1, {11, 12}, c.matrix));
        const std::vector<std::string> errors = m_log->Texts_Of(Log_Channel_Error);
        // At least one line rather than exactly one, because a far-off node matrix carries mesh 12
        // past the bound too. Mesh 11 is named first in the scene, so its line is errors[0].
        ASSERT_LE(1u, errors.size()) << c.name;
        EXPECT_NE(std::string::npos, errors[0].find("Collision mesh 11: a vertex lies beyond")) << c.name << "\n" << errors[0];
        EXPECT_EQ(c.built, shapes.size()) << c.name;
    }
}

// Stores a copy of the whole shape, so it can be given to a Box2D fixture after the walk has
// ended.
void Keep_Shape(const b2PolygonShape& shape, u32, void* context)
{
    static_cast<std::vector<b2PolygonShape>*>(context)->push_back(shape);
}

TEST_F(Collision_Mesh_Util_Test, A_Mesh_Out_To_The_Bound_Is_Built_And_Bodies_Step_Against_It)
{
    // The reproducer's shape pulled in to the bound: Box2D must step a falling body beside it.
    const float far = Max_Level_Coordinate;
    Add_Mesh(10, {{{0, 1, 2}, {0, 2, 3}}, {{-26, 2, 0}, {26, 2, 0}, {far, far, 0}, {-26, far, 0}}});
    std::vector<b2PolygonShape> shapes;
    Collision_Mesh_Util::Build_Polygons(m_stream, *Add_Scene(1, {10}), Mtx44::Identity(), Keep_Shape, &shapes);
    ASSERT_EQ(1u, shapes.size());
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(Log_Channel_Error));

    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef ground_def;
    // A default body definition is static, so the mesh stays in place as the ground.
    world.CreateBody(&ground_def)->CreateFixture(&shapes[0], 0.0f);
    b2BodyDef box_def;
    box_def.type = b2_dynamicBody;
    box_def.bullet = true;
    box_def.position.Set(0.0f, 1.0f);
    // The box is 1 x 1 around (0, 1), so its top at 1.5 is half a unit below the polygon's edge at
    // y = 2. At 40 units a second it would rise about 0.66 in the first step, so it meets the huge
    // polygon at once.
    box_def.linearVelocity.Set(3.0f, 40.0f);
    b2Body* box = world.CreateBody(&box_def);
    b2PolygonShape box_shape;
    box_shape.SetAsBox(0.5f, 0.5f);
    box->CreateFixture(&box_shape, 1.0f);
    // 240 steps of 1/60 second are four seconds. Where the box ends up is not tested, only that
    // its position has not become infinite or not-a-number.
    for (int step = 0; step < 240; ++step)
        world.Step(1.0f / 60.0f, 10, 8);
    EXPECT_TRUE(std::isfinite(box->GetPosition().x) && std::isfinite(box->GetPosition().y));
}

} // namespace
