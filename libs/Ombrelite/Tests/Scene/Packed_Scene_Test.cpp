// Tests of scene building from a stream file written by the packer and read by the real streamer.
#include "Stream_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Engine/Stream_Scene_Source.h"
#include "Scenery/Tridex_Mesh_Node.h"

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Both tests pack this one description into a stream file, open it and keep calling Update until
// the manifest, and then the scene block, can be read. The scene payload goes to a level's
// factory, which builds collections, a mesh node and a parameter list from it. One test follows
// the values written here into the built tree, the other shows that a block's tag does not depend
// on the tag it was requested with. Handles stay linked while payloads are in use and are reset,
// after the level is gone, before garbage collection.
const char* const Description = R"(
manifest word1=7
  entry 0 "test_scene" scene
block scene SCNE compress=auto
  pointer root
  zero 24
  u32 0 0 0 0 0 0 0 0
  depends geom
  depends params
  depends mesh_a
  depends mesh_b
  label child
  u16 0 2
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 3 0 1
  u32 200
  blockid geom
  label root
  u16 0 5
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  7 7 7 1
  u32 1 0
  u32 50
  blockid params
  u32 2
  pointer child
  u32 103
  pointer child
block geom GEOM
  f32 -1 -1 -1  1 1 1
  u32 2
  blockid mesh_a
  blockid mesh_b
block mesh_a MESH
  u32 0x04 0 5 0 0 0
block mesh_b MESH compress=yes
  u32 0 0 6 0 0 0
  zero 256
block params CLDB
  u32 0 0
  pointer kids
  pointer kids
  pointer entries
  pointer entries_end
  label kids
  label entries
  u32 0 0x1234 3
  f32 4.5
  label entries_end
)";

class Packed_Scene_Test : public Stream_Test::Scratch_Dir_Test {};

} // namespace

TEST_F(Packed_Scene_Test, A_Packed_Scene_Builds_Into_Collections_Transforms_And_Meshes)
{
    Pack(Description);
    JQZ_ORVO::Ref_Ptr<Stream> stream = Create_Stream("stream.dat");
    stream->Open();
    Stream_Scene_Source source(*stream);
    // The manifest arrives asynchronously, so the stream is updated on each poll; looking up the
    // scene's id before it is ready would use a null manifest.
    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return stream->Get_When_Ready() != nullptr;
    }));
    // Find the scene's block id through the manifest, then follow it through the source.
    const JQZ_ORVO::s32 scene_id = stream->Get_When_Ready()->Find(0, JQZ_Core_Dec_2005::Generate_MiniMD5("test_scene"));
    Resource_Handle held;
    source.Get_Typed_Block(held, static_cast<u32>(scene_id), Block_Tag("SCNE"));
    // No more pumping follows, so the blocks named by the depends lines have to be usable as soon
    // as the scene is.
    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return held.Value() != nullptr;
    }));
    EXPECT_NE(source.Get_Master_Manifest(), nullptr);

    const u32 level_id = Get_Component_Id_Registry().New_Id();
    {
        Level level(level_id, AA_Box{{-100, -100, -100}, {100, 100, 100}});
        JQZ_ORVO::Owner_Ptr<DG_Collection> built;
        const JQZ_ORVO::Mtx44 placement = JQZ_ORVO::Mtx44::Identity();
        // The placement replaces the root's own matrix: with the 7 7 7 translation still in
        // effect, the child's height checked below would be 10, not 3.
        level.m_factory->Build(built, source, &level, static_cast<const Scene_Desc*>(held.Value()), &placement, nullptr,
                               true);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->Get_Parameter_List()->Get_Float(0x1234, 0.0f), 4.5f);
        // The root has four entries, and the one of kind 2 yields the component; kinds 1, 50 and
        // 103 add none.
        ASSERT_EQ(built->Get_Component_Count(), 1u);
        auto* child = static_cast<DG_Collection_T*>(static_cast<DG_Collection*>(built->Get_Component(0)));
        ASSERT_EQ(child->Get_Node_Count(), 1u);
        auto* mesh = static_cast<Tridex_Mesh_Node_Impl_ST*>(child->Get_Node(0));
        ASSERT_EQ(mesh->Get_Object_Count(), 2u);
        EXPECT_EQ(mesh->Get_Object(0)->m_render_slot, 5);
        EXPECT_EQ(mesh->Get_Object(1)->m_render_slot, 6);
        const u8* scene_bytes = static_cast<const u8*>(held.Value());
        // The fixed part takes 4 + 24 + 32 = 60 bytes, so offset 60 is the child node, which the
        // root also lists as an item.
        EXPECT_EQ(Find_Scene_Data_Node(built->Get_Id())->Find_Item(scene_bytes + 60),
                  static_cast<JQZ_ORVO::s32>(built->Get_Id())); // the node that lists the item
        // The move empties built, so its id is read beforehand; mesh stays valid because the level
        // now owns the tree.
        level.m_root->Add_Component(std::move(built));
        level.Update(0.0f);
        EXPECT_EQ(mesh->Get_World_Matrix().m[13], 3.0f); // the child's matrix below the identity placement
        // The geometry's top at y = 1 is raised by the child's 3.
        EXPECT_EQ(mesh->Get_World_Bounds().m_max.y, 4.0f);
    }
    held.Reset();
    stream->Get_Streamer()->Garbage_Collect();
}

TEST_F(Packed_Scene_Test, Payload_Tags_Are_The_Blocks_Own_Whatever_A_Request_Asked)
{
    const JQZ_Packer::Pack_Result packed = Pack(Description);
    const u32 scene_id = packed.m_blocks[1].m_id;
    // The id was taken by position, so the name confirms that index 1 really is the scene.
    ASSERT_EQ("scene", packed.m_blocks[1].m_name);
    JQZ_ORVO::Ref_Ptr<Stream> stream = Create_Stream("stream.dat");
    stream->Open();
    Stream_Scene_Source source(*stream);
    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return stream->Get_When_Ready() != nullptr;
    }));

    // The scene block asked for as a mesh: a mesh reader must see 'SCNE' and refuse it.
    Resource_Handle as_mesh;
    source.Get_Typed_Block(as_mesh, scene_id, Block_Tag("MESH"));
    ASSERT_TRUE(Stream_Test::Pump(*stream->Get_Streamer(), [&] {
        stream->Update();
        return as_mesh.Value() != nullptr;
    }));
    Block_Payload payload;
    ASSERT_TRUE(source.Find_Payload(as_mesh.Value(), payload));
    EXPECT_EQ(Block_Tag("SCNE"), payload.m_tag);

    // Asked for again as what it is, it builds.
    Resource_Handle as_scene;
    source.Get_Typed_Block(as_scene, scene_id, Block_Tag("SCNE"));
    // There is no pumping here: as_mesh still holds the block, so the second handle must see the
    // same address at once.
    ASSERT_EQ(as_mesh.Value(), as_scene.Value());
    ASSERT_TRUE(source.Find_Payload(as_scene.Value(), payload));
    EXPECT_EQ(Block_Tag("SCNE"), payload.m_tag);
    const u32 level_id = Get_Component_Id_Registry().New_Id();
    {
        Level level(level_id, AA_Box{{-100, -100, -100}, {100, 100, 100}});
        // Declared after the level, so it is destroyed before it.
        JQZ_ORVO::Owner_Ptr<DG_Collection> built;
        const JQZ_ORVO::Mtx44 placement = JQZ_ORVO::Mtx44::Identity();
        level.m_factory->Build(built, source, &level, static_cast<const Scene_Desc*>(as_scene.Value()), &placement,
                               nullptr, true);
        EXPECT_TRUE(built);
    }
    as_mesh.Reset();
    as_scene.Reset();
    stream->Get_Streamer()->Garbage_Collect();
}
