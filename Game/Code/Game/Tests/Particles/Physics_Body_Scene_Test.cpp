// Tests of the pieces a built scene gives: the node attributes that refuse a piece or set its
// density and box scale.
#include "Bounded_Mesh.h"
#include "Scene_Test_Fixture.h"

#include "Game/World/Physical_Particle_Manager.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace Scene_Test;
using JQZ_ORVO::Mtx44;

namespace {

const u32 No_Grids[8] = {};
constexpr u32 Type_Int = 1;
constexpr u32 Type_Float = 3;

struct Param {
    u32 id;
    u32 type;
    u32 value;
};

u32 Bits(float f)
{
    u32 v;
    std::memcpy(&v, &f, 4);
    return v;
}

class Physics_Body_Scene_Test : public Scene_Fixture {
protected:
    /// A 'CLDB' block of one record with the entries.
    void Add_Params(u32 block_id, const std::vector<Param>& entries)
    {
        std::vector<Parameter_Entry> record;
        for (const Param& e : entries)
            record.push_back({e.id, e.type, e.value});
        m_stream.Add_Block(block_id, Tag_CLDB, Parameter_Record(record));
    }
    /// Gives every collection below node (node included) a mesh.
    void Add_Meshes(DG_Collection* node)
    {
        // 1 x 1 about the origin.
        const AA_Box square{{-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
        m_meshes.push_back(std::make_unique<Bounded_Mesh>(m_level_id, node->Get_Id(), square));
        for (u32 i = 0; i < node->Get_Component_Count(); ++i)
            if (auto* child = dynamic_cast<DG_Collection*>(node->Get_Component(i)))
                Add_Meshes(child);
    }

    std::vector<std::unique_ptr<Bounded_Mesh>> m_meshes;
};

TEST_F(Physics_Body_Scene_Test, Node_Attributes_Refuse_A_Piece_Or_Set_Its_Density_And_Box_Scale)
{
    Add_Params(40, {{Physics_Body_Set::density_attribute, Type_Float, Bits(50.0f)},
                    {Physics_Body_Set::scale_attribute, Type_Float, Bits(2.0f)}});
    Add_Params(41, {{Physics_Body_Set::no_piece_attribute, Type_Int, 0}});
    // A flag that is not zero gives a piece; a density that is no float keeps the default.
    Add_Params(42, {{Physics_Body_Set::no_piece_attribute, Type_Int, 1},
                    {Physics_Body_Set::density_attribute, Type_Int, 7}});
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    const u32 scaled = Write_Node(p, Mtx44::Identity(), {{50, 40}, {200, 0x501}});
    const u32 below_refused = Write_Node(p, Mtx44::Identity(), {{200, 0x502}});
    const u32 refused = Write_Node(p, Mtx44::Identity(), {{50, 41}, {200, 0x503}, {2, below_refused, true}});
    const u32 flagged = Write_Node(p, Mtx44::Identity(), {{50, 42}, {200, 0x504}});
    const u32 root = Write_Node(p, Mtx44::Identity(), {{2, scaled, true}, {2, refused, true}, {2, flagged, true}});
    p.Set_Ptr(0, root);
    JQZ_ORVO::Owner_Ptr<DG_Collection> scene = Build(m_stream.Add_Block(3, Tag_SCNE, p));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->Get_Component_Count(), 3u);
    Add_Meshes(scene.Get());

    Physics_Body_Set set({-10.0f, -10.0f, 10.0f, 10.0f}, scene.Get());
    // The root (no attributes) and the three nodes below it, less the refused one.
    ASSERT_EQ(set.Get_Count(), 4u);
    const struct {
        float density;
        float half;
    } expected[] = {{100.0f, 0.3f}, {50.0f, 0.6f}, {100.0f, 0.3f}, {100.0f, 0.3f}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(set.Get(i)->Get_Density(), expected[i].density) << i;
        EXPECT_FLOAT_EQ(set.Get(i)->Get_Box().max_x, expected[i].half) << i;
        EXPECT_FLOAT_EQ(set.Get(i)->Get_Box().min_y, -expected[i].half) << i;
    }
    auto* refused_node = dynamic_cast<DG_Collection*>(scene->Get_Component(1));
    ASSERT_NE(refused_node, nullptr);
    ASSERT_EQ(refused_node->Get_Component_Count(), 1u);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NE(set.Get(i)->Get_Transform(), Find_DG_Transform(refused_node->Get_Id())) << i;
    set.Clear();
    m_meshes.clear();
    scene.Reset();
}

} // namespace
