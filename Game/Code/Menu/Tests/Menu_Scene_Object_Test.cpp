// Fitting a screen's scene object into a layout box: the first mesh of the object's tree, depth
// first, scaled uniformly and centred, through the world matrix of that mesh's transform.
#include "Bounded_Mesh.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Transform.h"
#include "Engine/Level.h"
#include "Menu/Menu_Screen.h"
#include "Scenery/Tridex_Mesh_Node.h"
#include "Scripting/Support/Menu_Layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;

namespace {

// Edges come in the order left, right, top, bottom with y pointing up, so top is the larger
// number: Box(1, 3, 2, 0) is 2 wide and 2 high about (2, 1).
Menu_Layout_Box Box(float left, float right, float top, float bottom)
{
    Menu_Layout_Box box;
    box.left = left;
    box.right = right;
    box.top = top;
    box.bottom = bottom;
    return box;
}

class Menu_Scene_Object_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_level_id = Get_Component_Id_Registry().New_Id();
        m_level = std::make_unique<Level>(m_level_id, AA_Box{{-100, -100, -100}, {100, 100, 100}});
    }
    void TearDown() override
    {
        // Meshes name their nodes by id and nodes carry the level's id, so the meshes go first,
        // then the tree, then the level.
        m_meshes.clear();
        m_root.Reset();
        m_level.reset();
    }
    /// A collection with a transform under a new id, added below parent (or made the root).
    DG_Collection* Add_Node(DG_Collection* parent)
    {
        Owner_Ptr<DG_Collection> node = Create_DG_Collection_T(m_level_id, Get_Component_Id_Registry().New_Id());
        // Taken before the owner gives the node away; the pointer stays usable for as long as the
        // tree under m_root stands.
        DG_Collection* raw = node.Get();
        if (parent)
            parent->Add_Component(Owner_Ptr<DG_Component>(node.Release()));
        else
            m_root = std::move(node);
        return raw;
    }
    void Add_Mesh(DG_Collection* node, const AA_Box& bounds)
    {
        // The mesh is tied to its node by id alone, and the fixture keeps it alive.
        m_meshes.push_back(std::make_unique<Bounded_Mesh>(m_level_id, node->Get_Id(), bounds));
    }

    u32 m_level_id = 0;
    std::unique_ptr<Level> m_level;
    Owner_Ptr<DG_Collection> m_root;
    std::vector<std::unique_ptr<Bounded_Mesh>> m_meshes;
};

} // namespace

TEST_F(Menu_Scene_Object_Test, The_First_Mesh_Depth_First_Is_Scaled_Uniformly_Into_The_Box_Centre)
{
    struct Case {
        const char* what;
        AA_Box bounds;
        Menu_Layout_Box box;
        bool fits;
        float scale, x, y;
    };
    // The scale is the smaller of the two side ratios and the offset is the box centre minus the
    // scaled bounds centre. Bounds of 4 x 2 in a 2 x 2 box give ratios 0.5 and 1, so 0.5; their
    // centre (2, 1) scales to (1, 0.5), which leaves an offset of (1, 0.5). A side of length zero
    // sets no ratio, and two of them leave no scale at all.
    const Case cases[] = {
        {"a unit square into a 2 x 2 box", {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}, Box(-1, 1, 1, -1), true, 2.0f, 0, 0},
        {"wide bounds: the width decides", {{0, 0, 0}, {4, 2, 0}}, Box(1, 3, 2, 0), true, 0.5f, 1.0f, 0.5f},
        {"a tall box: the width decides", {{-1, 0, 0}, {1, 1, 0}}, Box(0, 1, 4, 0), true, 0.5f, 0.5f, 1.75f},
        {"a wide box: the height decides", {{-1, -1, 0}, {1, 1, 0}}, Box(-3, 3, 0.5f, -0.5f), true, 0.5f, 0, 0},
        {"a flat mesh fits by its width", {{0, 0, 0}, {2, 0, 0}}, Box(-1, 1, 1, 0), true, 1.0f, -1.0f, 0.5f},
        {"a point has no scale that fits", {{1, 1, 0}, {1, 1, 0}}, Box(-1, 1, 1, -1), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // root, then a (its child a1 carries the mesh), then b with a mesh of other bounds: a1 is first.
        TearDown();
        // The framework has already run SetUp once, so each row first tears that tree down and
        // starts from a fresh one; the last row's is left to the framework's own TearDown.
        SetUp();
        DG_Collection* root = Add_Node(nullptr);
        DG_Collection* a = Add_Node(root);
        DG_Collection* a1 = Add_Node(a);
        DG_Collection* b = Add_Node(root);
        Add_Mesh(a1, c.bounds);
        Add_Mesh(b, {{-9, -9, 0}, {9, 9, 0}});

        Mtx44 out = Mtx44::Identity();
        // A mark in an element that a plain scale and offset sets to 0: a fit has to overwrite it,
        // a refusal has to keep it.
        out.m[1] = 7.0f;
        ASSERT_EQ(c.fits, Fit_Object_To_Layout_Box(root, &c.box, &out));
        const Mtx44& world = Find_DG_Transform(a1->Get_Id())->Get_World_Matrix();
        if (!c.fits) {
            EXPECT_EQ(7.0f, out.m[1]) << "the out matrix is left alone";
            EXPECT_EQ(1.0f, world.m[0]);
            continue;
        }
        // The cast gives both pointers one type, which a braced list in a range loop needs.
        for (const Mtx44* m : {static_cast<const Mtx44*>(&out), &world}) {
            EXPECT_FLOAT_EQ(c.scale, m->m[0]);
            EXPECT_FLOAT_EQ(c.scale, m->m[5]);
            EXPECT_FLOAT_EQ(c.scale, m->m[10]);
            EXPECT_FLOAT_EQ(0.0f, m->m[1]);
            EXPECT_FLOAT_EQ(c.x, m->m[12]);
            EXPECT_FLOAT_EQ(c.y, m->m[13]);
        }
        // Bounds of 18 x 18 would need a scale below 1 in each of these boxes, so exactly 1 shows
        // that b was left alone.
        EXPECT_EQ(1.0f, Find_DG_Transform(b->Get_Id())->Get_World_Matrix().m[0]) << "only the first mesh moves";
    }
}

TEST_F(Menu_Scene_Object_Test, An_Object_Without_A_Mesh_Or_Without_A_Box_Does_Not_Fit)
{
    DG_Collection* root = Add_Node(nullptr);
    Add_Node(root);
    const Menu_Layout_Box box = Box(-1, 1, 1, -1);
    EXPECT_FALSE(Fit_Object_To_Layout_Box(root, &box, nullptr));
    Add_Mesh(root, {{0, 0, 0}, {1, 1, 0}});
    EXPECT_FALSE(Fit_Object_To_Layout_Box(root, nullptr, nullptr));
    EXPECT_FALSE(Fit_Object_To_Layout_Box(nullptr, &box, nullptr));
    // The out matrix is optional: with null the fit still succeeds, now that the root has a mesh.
    EXPECT_TRUE(Fit_Object_To_Layout_Box(root, &box, nullptr));
}
