// Tests of the figure writer: a small figure packs into a scene whose bones name their nodes, and a
// faulty description is refused naming its line.
#include "Figure_Writer.h"

#include "Packer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const char* const Small_Figure = R"(figure doll doll_material
bone root - 0 0
bone body root 0 1 box -0.5 -1 0.5 0.5 FFFFFF
bone arm body 0.4 0.3 box -0.1 -0.6 0.1 0 808080 -0.01
pose rest
pose wave arm:90
layer replace
input mood symbol calm
main main
anim idle raw 1
key 0 rest
key 0.5 wave
key 1 rest
event 0.5 waved
function main
body
  push @idle
  ret
)";

// Blocks the figure's scene needs besides its own.
const char* const Shared = "block doll_material \"MAT \"\n  u32 0\nblock quad_indices IDAT\n  u16 0 1 2 2 1 3\n";

} // namespace

TEST(Figure_Writer_Test, A_Figure_Packs_Into_A_Scene_Its_Animation_And_Box_Meshes)
{
    std::string text, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(Small_Figure, text, error)) << error;
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;
    std::vector<std::string> names;
    for (const JQZ_Packer::Packed_Block& b : packed.m_blocks)
        names.push_back(b.m_name);
    for (const char* expected : {"doll_scene", "doll_anim", "doll_body_geom", "doll_body_quads", "doll_arm_vertices"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(std::find(names.begin(), names.end(), "doll_root_geom"), names.end()) << "the root has no box";
    // The animation entry comes after the children, whose items carry their bones' names.
    EXPECT_LT(text.find("pointer node_1"), text.find("u32 111"));
    EXPECT_NE(text.find("  label item_2\n  minimd5 \"arm\"\n"), std::string::npos);
    // The arm's box on a node of its own below the arm's, moved to the box's depth (its corners at
    // 0): each box is sorted by its own depth.
    const size_t arm_node = text.find("  label node_2\n");
    ASSERT_NE(arm_node, std::string::npos);
    EXPECT_LT(text.find("  pointer box_2\n", arm_node), text.find("  label", arm_node + 1));
    EXPECT_NE(text.find("  label box_2\n  u16 0 2\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 -0.01 1\n"
                        "  u32 200\n  blockid doll_arm_geom\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  f32 -0.1 0 0\n"), std::string::npos) << "the box's corners on its node";
}

TEST(Figure_Writer_Test, Poses_Become_Keys_Of_Every_Bone)
{
    std::string description = Small_Figure;
    description.replace(description.find("pose rest"), 0, "bone tail body 0 -1 z=0.25\n");
    std::string listing, error;
    ASSERT_TRUE(Anim_Gen::Figure_Listing(description, listing, error)) << error;
    EXPECT_EQ(listing.find("bones 4\nparents 0 0 1 1\nnodes root body arm tail\n"), 0u);
    // Rest places, the bone's z, and a quarter turn of the arm about z in the second key.
    EXPECT_NE(listing.find("key 0  0 0 0 0 0 0 1  0 1 0 0 0 0 1  0.4 0.3 0 0 0 0 1  0 -1 0.25 0 0 0 1\n"),
              std::string::npos) << listing;
    EXPECT_NE(listing.find("key 0.5  0 0 0 0 0 0 1  0 1 0 0 0 0 1  0.4 0.3 0 0 0 0.707107 0.707107  0 -1 0.25 0 0 0 1\n"),
              std::string::npos) << listing;
}

TEST(Figure_Writer_Test, A_Bone_Named_By_Id_Keeps_The_Id_And_A_Box_That_Stays_Gets_The_No_Piece_Value)
{
    std::string description = Small_Figure;
    description.replace(description.find("bone arm body 0.4 0.3 box -0.1 -0.6 0.1 0 808080 -0.01"),
                        std::string("bone arm body 0.4 0.3 box -0.1 -0.6 0.1 0 808080 -0.01").size(),
                        "bone 0xC997B583 body 0.4 0.3 box -0.1 -0.6 0.1 0 808080 -0.01 stays");
    description.replace(description.find("arm:90"), 3, "0xC997B583");
    std::string text, listing, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << error;
    ASSERT_TRUE(Anim_Gen::Figure_Listing(description, listing, error)) << error;
    // The node's item and the animation's bone carry the same id.
    EXPECT_NE(text.find("  label item_2\n  u32 0xC997B583\n"), std::string::npos) << text;
    EXPECT_NE(listing.find("nodes root body 0xC997B583\n"), std::string::npos);
    // Only the staying box's node points at the parameter block holding the no-piece key at 0.
    const size_t box_2 = text.find("  label box_2");
    ASSERT_NE(box_2, std::string::npos);
    EXPECT_EQ(text.find("blockid doll_stays"), text.find("blockid doll_stays", box_2));
    EXPECT_LT(text.find("blockid doll_stays", box_2), text.find("  label", box_2 + 1));
    EXPECT_NE(text.find("u32 0 0x2EF248BF 1 0"), std::string::npos);
    JQZ_Packer::Pack_Result packed;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;
}

TEST(Figure_Writer_Test, A_Named_Mesh_Gives_Its_Box_Node_The_Mesh_Id)
{
    std::string description = Small_Figure;
    const std::string arm = "bone arm body 0.4 0.3 box";
    description.replace(description.find(arm), arm.size(), "bone arm body 0.4 0.3 mesh=doll_arm_dark box");
    std::string text, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << error;
    // Only the arm's box node points at the block that holds its mesh id under the mesh-id key.
    const size_t box_2 = text.find("  label box_2");
    ASSERT_NE(box_2, std::string::npos);
    EXPECT_EQ(text.find("blockid doll_arm_mesh_id"), text.find("blockid doll_arm_mesh_id", box_2)) << text;
    EXPECT_LT(text.find("blockid doll_arm_mesh_id", box_2), text.find("  label", box_2 + 1));
    EXPECT_NE(text.find("u32 0 0xE2B11470 1\n  minimd5 \"doll_arm_dark\"\n"), std::string::npos) << text;
    JQZ_Packer::Pack_Result packed;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;

    // A mesh name without a box to name is refused.
    std::string boxless = Small_Figure;
    boxless.replace(boxless.find("pose rest"), 0, "bone tail body 0 -1 mesh=doll_tail\n");
    EXPECT_FALSE(Anim_Gen::Write_Figure(boxless, text, error));
    EXPECT_NE(error.find("mesh= names the mesh of a box"), std::string::npos) << error;
}

TEST(Figure_Writer_Test, Subsets_Draw_Every_Box_Once_Per_Subset_Each_Copy_Tagged_With_Its_Subset)
{
    std::string description = Small_Figure;
    description.replace(description.find("pose rest"), 0, "subsets dark light\n");
    std::string text, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << error;
    // The arm's bone node holds both copies of its box; each copy points at the shared box mesh and
    // at its own subset's tag, which holds the subset's id under the subset key.
    for (const char* copy : {"box_2_0", "box_2_1"}) {
        SCOPED_TRACE(copy);
        const size_t label = text.find(std::string("  label ") + copy + "\n");
        ASSERT_NE(label, std::string::npos) << text;
        const size_t end = text.find("  label", label + 1);
        const std::string node = text.substr(label, end - label);
        EXPECT_NE(node.find("blockid doll_arm_geom"), std::string::npos) << node;
        EXPECT_NE(node.find(copy[6] == '0' ? "blockid doll_subset_0" : "blockid doll_subset_1"), std::string::npos) << node;
        EXPECT_NE(text.find(std::string("pointer ") + copy + "\n"), std::string::npos) << "listed by its bone's node";
    }
    EXPECT_EQ(text.find("  label box_2\n"), std::string::npos) << "no copy without a subset";
    EXPECT_NE(text.find("u32 0 0x1ED1C242 1\n  minimd5 \"dark\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("u32 0 0x1ED1C242 1\n  minimd5 \"light\"\n"), std::string::npos) << text;
    JQZ_Packer::Pack_Result packed;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;

    // Without the line a box is drawn once, untagged.
    ASSERT_TRUE(Anim_Gen::Write_Figure(Small_Figure, text, error)) << error;
    EXPECT_NE(text.find("  label box_2\n"), std::string::npos);
    EXPECT_EQ(text.find("0x1ED1C242"), std::string::npos);

    // A subset named twice is refused.
    description = Small_Figure;
    description.replace(description.find("pose rest"), 0, "subsets dark dark\n");
    EXPECT_FALSE(Anim_Gen::Write_Figure(description, text, error));
    EXPECT_NE(error.find("subset 'dark' given twice"), std::string::npos) << error;
}

TEST(Figure_Writer_Test, A_Tagged_Bone_Names_Its_Tag_On_Its_Node_And_Given_Bounds_Are_The_Scenes)
{
    std::string description = Small_Figure;
    const std::string arm = "bone arm body 0.4 0.3 box";
    description.replace(description.find(arm), arm.size(), "bone arm body 0.4 0.3 tag=0xA2D5AA2B box");
    description.replace(description.find("pose rest"), 0, "bounds -0.5 0 0.5 1.5\n");
    std::string text, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << error;
    // The arm's bone node (not its box's) points at the block holding the tag under "item_name".
    const size_t node_2 = text.find("  label node_2");
    ASSERT_NE(node_2, std::string::npos);
    EXPECT_EQ(text.find("blockid doll_arm_tag"), text.find("blockid doll_arm_tag", node_2)) << text;
    EXPECT_LT(text.find("blockid doll_arm_tag", node_2), text.find("  label", node_2 + 1));
    EXPECT_NE(text.find("  u32 0\n  minimd5 \"item_name\"\n  u32 1\n  u32 0xA2D5AA2B\n"), std::string::npos) << text;
    // The scene's box is the one given, not the boxes widened for their swings.
    EXPECT_NE(text.find("block doll_scene SCNE\n  pointer node_0\n  f32 -0.5 0 -1  0.5 1.5 1\n"), std::string::npos)
        << text;
    JQZ_Packer::Pack_Result packed;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;

    std::string empty = Small_Figure;
    empty.replace(empty.find("pose rest"), 0, "bounds 1 0 -1 1\n");
    EXPECT_FALSE(Anim_Gen::Write_Figure(empty, text, error));
    EXPECT_NE(error.find("line 5: bounds have their minimum"), std::string::npos) << error;
}

// A mark is a node of its own below its bone's, placed by its own matrix: it stands where it belongs
// before the animation (which places bone nodes only, from identity) has ever run.
TEST(Figure_Writer_Test, A_Mark_Is_A_Tagged_Node_Placed_On_Its_Bone_By_Its_Own_Matrix)
{
    std::string description = Small_Figure;
    description.replace(description.find("pose rest"), 0, "mark muzzle arm 0 -2.2 tag=0x4F53ABF8\nmark fruit body -1.3 2.4 z=-0.1 tag=collectable\n");
    std::string text, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << error;
    // The arm's node lists its mark among its children, the body's its own.
    const size_t node_2 = text.find("  label node_2\n");
    ASSERT_NE(node_2, std::string::npos);
    EXPECT_LT(text.find("  pointer mark_0\n", node_2), text.find("  label", node_2 + 1)) << text;
    const size_t node_1 = text.find("  label node_1\n");
    EXPECT_LT(text.find("  pointer mark_1\n", node_1), text.find("  label", node_1 + 1)) << text;
    EXPECT_NE(text.find("  label mark_0\n  u16 0 2\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 -2.2 0 1\n"
                        "  u32 50\n  blockid doll_muzzle_mark\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  0 0 1 0  -1.3 2.4 -0.1 1\n  u32 50\n  blockid doll_fruit_mark\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  u32 0\n  minimd5 \"item_name\"\n  u32 1\n  u32 0x4F53ABF8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  u32 0\n  minimd5 \"item_name\"\n  u32 1\n  minimd5 \"collectable\"\n"), std::string::npos)
        << text;
    JQZ_Packer::Pack_Result packed;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;

    for (const char* faulty : {"mark muzzle leg 0 0 tag=a", "mark muzzle arm 0 0", "mark muzzle arm 0 0 tag=a z=1"}) {
        SCOPED_TRACE(faulty);
        description = Small_Figure;
        description.replace(description.find("pose rest"), 0, std::string(faulty) + "\n");
        EXPECT_FALSE(Anim_Gen::Write_Figure(description, text, error));
        EXPECT_NE(error.find("line 5: "), std::string::npos) << error;
    }
}

// A staff its owner turns a quarter about y (side-on, as the golem holds it): every box's node is
// laid turned back by as much, its depth along the turned z, so that the boxes face the camera once
// turned; its path points stay where the scene's frame puts them and carry their index as their
// "particle", the way the owner reads its path.
TEST(Figure_Writer_Test, A_Figure_Its_Owner_Turns_Lays_Its_Boxes_Turned_Back_And_Keeps_Its_Path_Points)
{
    const std::string staff = "figure staff doll_material\nstill\nowner_turn 90\nbone root - 0 0\n"
                              "bone shaft root 0 0 box -0.2 0 0.2 4 9A8C78 0.05\nbone head root 0 0 box -0.35 3 0.35 4 706050\n"
                              "mark p0 root 0.55 0.3 particle=0\nmark p1 root 0.8 1 z=0.1 particle=1\nbounds -0.35 0 0.35 4\n";
    std::string text, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(staff, text, error)) << error;
    // x goes to -z and z to x; the depth 0.05 lies along the scene's x.
    EXPECT_NE(text.find("  label box_1\n  u16 0 2\n  u32 0\n  f32 0 0 -1 0  0 1 0 0  1 0 0 0  0.05 0 0 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  label box_2\n  u16 0 2\n  u32 0\n  f32 0 0 -1 0  0 1 0 0  1 0 0 0  0 0 0 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  label mark_0\n  u16 0 2\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0.55 0.3 0 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  0 0 1 0  0.8 1 0.1 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  u32 0\n  minimd5 \"particle\"\n  u32 1 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  u32 0\n  minimd5 \"particle\"\n  u32 1 1\n"), std::string::npos) << text;
    EXPECT_EQ(std::string::npos, text.find("item_name")) << "path points are no tagged points";
    // The scene's box is the one given: what the owner's hit box grows over.
    EXPECT_NE(text.find("block staff_scene SCNE\n  pointer node_0\n  f32 -0.35 0 -1  0.35 4 1\n"), std::string::npos) << text;
    JQZ_Packer::Pack_Result packed;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;

    // A half turn, and no turn: the boxes as any figure's.
    std::string half = staff;
    half.replace(half.find("owner_turn 90"), 13, "owner_turn -180");
    ASSERT_TRUE(Anim_Gen::Write_Figure(half, text, error)) << error;
    EXPECT_NE(text.find("  f32 -1 0 0 0  0 1 0 0  0 0 -1 0  0 0 -0.05 1\n"), std::string::npos) << text;
    std::string none = staff;
    none.replace(none.find("owner_turn 90"), 13, "owner_turn 0");
    ASSERT_TRUE(Anim_Gen::Write_Figure(none, text, error)) << error;
    EXPECT_NE(text.find("  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0.05 1\n"), std::string::npos) << text;

    // Each fault in place of the turn (line 3) or after the path points (line 9).
    struct Fault {
        const char* line;
        bool in_place_of_turn;
        const char* what;
    };
    for (const Fault& f : {Fault{"owner_turn 45", true, "line 3: an owner's turn is a whole number of quarter turns"},
                           Fault{"owner_turn 90 90", true, "line 3: owner_turn DEGREES"},
                           Fault{"owner_turn 90", false, "line 9: owner_turn DEGREES, once"},
                           Fault{"mark p2 root 0 0 particle=1", false, "line 9: path point 1 given twice"},
                           Fault{"mark p2 root 0 0 particle=-1", false, "line 9: particle=N is a whole number"},
                           Fault{"mark p2 root 0 0 particle=0.5", false, "line 9: particle=N is a whole number"},
                           Fault{"mark p2 root 0 0 particle=1 tag=a", false, "line 9: mark NAME BONE X Y [z=Z] tag=TAG|particle=N"}}) {
        SCOPED_TRACE(f.line);
        std::string description = staff;
        if (f.in_place_of_turn)
            description.replace(description.find("owner_turn 90"), 13, f.line);
        else
            description.replace(description.find("bounds"), 0, std::string(f.line) + "\n");
        EXPECT_FALSE(Anim_Gen::Write_Figure(description, text, error));
        EXPECT_NE(error.find(f.what), std::string::npos) << error;
    }
}

// A still figure's scene carries no animation: a game object that waits on its animation's events
// (a button pressed, a switch struck) then goes on at once, as it does with a scene of flat quads.
TEST(Figure_Writer_Test, A_Still_Figure_Has_No_Animation_And_Refuses_Poses)
{
    const std::string still = "figure plate doll_material\nstill\nbone root - 0 0\n"
                              "bone base root 0 0 box -1 0 1 0.2 505058\nbone stud root 0 0 box -0.2 0.2 0.2 0.3 E0E0E0 -0.01\n"
                              "mark point root 0 -2 tag=0x4F53ABF8\nbounds -1 0 1 0.3\n";
    std::string text, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(still, text, error)) << error;
    EXPECT_EQ(std::string::npos, text.find("ALSC")) << text;
    EXPECT_EQ(std::string::npos, text.find("u32 111")) << text;
    EXPECT_EQ(std::string::npos, text.find("plate_anim")) << text;
    // The root: its mark and its two bones' boxes, which hang on it; the bones, which nothing moves,
    // are no nodes of their own and name no scene items.
    EXPECT_NE(text.find("  label node_0\n  u16 0 4\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
                        "  u32 2\n  pointer mark_0\n  u32 2\n  pointer box_1\n  u32 2\n  pointer box_2\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::string::npos, text.find("label node_1")) << text;
    EXPECT_EQ(std::string::npos, text.find("label node_2")) << text;
    EXPECT_EQ(std::string::npos, text.find("u32 103")) << text;
    JQZ_Packer::Pack_Result packed;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;

    // A tagged bone keeps its node, where the game finds it; an untagged bone below it hangs its box
    // on that node.
    const std::string tagged = "figure post doll_material\nstill\nbone root - 0 0\n"
                               "bone top root 0 0 tag=lamp\nbone cap top 0 0 box -0.2 0 0.2 0.1 E0E0E0\n";
    ASSERT_TRUE(Anim_Gen::Write_Figure(tagged, text, error)) << error;
    EXPECT_NE(text.find("  label node_0\n  u16 0 2\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
                        "  u32 2\n  pointer node_1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  label node_1\n  u16 0 4\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
                        "  u32 2\n  pointer box_2\n  u32 50\n  blockid post_top_tag\n  u32 103\n  pointer item_1\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::string::npos, text.find("label node_2")) << text;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;

    // Nothing places a still figure's bones: one given a place or a turn is refused.
    for (const char* placed : {"bone cap root 0.5 0 box", "bone cap root 0 -1 box", "bone cap root 0 0 z=0.1 box",
                               "bone cap root 0 0 angle=90 box"}) {
        SCOPED_TRACE(placed);
        const std::string description = "figure post doll_material\nstill\nbone root - 0 0\n" + std::string(placed) +
                                        " -0.2 0 0.2 0.1 E0E0E0\n";
        EXPECT_FALSE(Anim_Gen::Write_Figure(description, text, error));
        EXPECT_NE(error.find("line 4: a still figure's bone stands at its parent's place"), std::string::npos) << error;
    }

    for (const char* animated : {"pose rest\n", "anim hold raw 1\n", "main main\n"}) {
        SCOPED_TRACE(animated);
        EXPECT_FALSE(Anim_Gen::Write_Figure(still + animated, text, error));
        EXPECT_NE(error.find("line 8: a still figure (line 2) has no poses"), std::string::npos) << error;
    }
    EXPECT_FALSE(Anim_Gen::Write_Figure("figure plate doll_material\nstill\nstill\nbone root - 0 0\n", text, error));
    EXPECT_NE(error.find("line 3: still, once"), std::string::npos) << error;
}

TEST(Figure_Writer_Test, A_Part_Is_Named_On_Its_Boxs_Node_Where_The_Game_Finds_Its_Mesh)
{
    std::string description = Small_Figure;
    const std::string arm = "bone arm body 0.4 0.3 box";
    description.replace(description.find(arm), arm.size(), "bone arm body 0.4 0.3 part=glow box");
    std::string text, error;
    ASSERT_TRUE(Anim_Gen::Write_Figure(description, text, error)) << error;
    // The arm's box node (not its bone's) points at the block naming the part under "item_id",
    // beside its geometry.
    const size_t box = text.find("  label box_2\n");
    ASSERT_NE(box, std::string::npos) << text;
    const size_t next = text.find("  label", box + 1);
    EXPECT_LT(text.find("blockid doll_arm_geom", box), next) << text;
    EXPECT_LT(text.find("  u16 0 3\n", box), next) << "the geometry, the matrix and the part";
    EXPECT_EQ(text.find("blockid doll_arm_part"), text.find("blockid doll_arm_part", box)) << text;
    EXPECT_LT(text.find("blockid doll_arm_part", box), next) << text;
    EXPECT_NE(text.find("  u32 0\n  minimd5 \"item_id\"\n  u32 1\n  minimd5 \"glow\"\n"), std::string::npos) << text;
    JQZ_Packer::Pack_Result packed;
    EXPECT_TRUE(JQZ_Packer::Pack_Description(text + Shared, ".", packed)) << packed.m_error;

    // A part is a box's: a bone without one is refused.
    description = Small_Figure;
    description.replace(description.find(arm), arm.size(), "bone arm body 0.4 0.3 part=glow");
    const size_t cut = description.find("part=glow") + std::string("part=glow").size();
    description.erase(cut, description.find('\n', cut) - cut);
    EXPECT_FALSE(Anim_Gen::Write_Figure(description, text, error));
    EXPECT_NE(error.find("line 4: part= names the part a box draws"), std::string::npos) << error;
}

TEST(Figure_Writer_Test, A_Faulty_Description_Is_Refused_Naming_Its_Line)
{
    struct Case {
        const char* name;
        const char* from;  ///< a line of the small figure
        const char* to;    ///< what replaces it
        const char* error; ///< part of the message
    };
    const Case cases[] = {
        {"a bone under an unknown parent", "bone arm body", "bone arm torso", "line 4: unknown bone 'torso'"},
        {"a second root", "bone body root", "bone body -", "line 3: only the first bone is the root"},
        {"a bone named twice", "bone arm body", "bone body body", "line 4: bone 'body' given twice"},
        {"an empty box", "box -0.5 -1 0.5 0.5", "box 0.5 -1 -0.5 0.5", "line 3: a box has its minimum"},
        {"a colour that is no colour", "808080", "grey", "line 4: colour RRGGBB expected"},
        {"a pose of an unknown bone", "pose wave arm:90", "pose wave leg:90", "line 6: unknown bone 'leg'"},
        {"a pose given twice", "pose wave arm:90", "pose rest arm:90", "line 6: pose NAME"},
        {"an angle that is no number", "arm:90", "arm:up", "line 6: number expected"},
        {"an unknown animation", "push @idle", "push @walk", "line 17: unknown animation '@walk'"},
        {"a pick without its animation", "  push @idle", "  pick mood calm", "line 17: pick INPUT"},
        {"a script the assembler refuses", "  push @idle", "  bogus", "line 17: unknown instruction bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string description = Small_Figure;
        const size_t at = description.find(c.from);
        ASSERT_NE(at, std::string::npos);
        description.replace(at, std::string(c.from).size(), c.to);
        std::string text, error;
        EXPECT_FALSE(Anim_Gen::Write_Figure(description, text, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string text, error;
    EXPECT_FALSE(Anim_Gen::Write_Figure("bone root - 0 0\n", text, error));
    EXPECT_EQ(error, "no figure line");
}
