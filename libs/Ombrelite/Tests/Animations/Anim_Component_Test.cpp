// Tests of the animation script component: events, root motion, skins, bone nodes and its factory.
#include "Anim_Test_Support.h"
#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_Anim_Script_Component.h"
#include "Engine/DG_Collection.h"
#include "Engine/Level.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Mem/Stream_Arena.h"
#include "Scenery/Skinned_Mesh.h"

#include <map>
#include <string>

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Anim_Test;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

constexpr u32 Tag_ALSC = Block_Tag("ALSC");

// Three bones in a chain; bones 1 and 2 sit one unit above their parents. Animation 0 walks the
// root from x 0 to x 2 in a second. Node ids 11, 12, 13 name the bones' scene nodes (Walker_On
// puts others in their place).
const char* const k_Walker = R"(
version 15
slot_words 6
bones 3
parents 0 0 1
nodes 11 12 13
layer replace
input speed number 0
main main
anim walk raw 1.0
key 0.0  0 0 0 0 0 0 1  0 1 0 0 0 0 1  0 1 0 0 0 0 1
key 1.0  2 0 0 0 0 0 1  0 1 0 0 0 0 1  0 1 0 0 0 0 1

# Plays animation param 0 on its own clock (local 0).
function playing params 2 locals 2 mask 1 duration 1
body
  local 0
  fn dt
  fn add
  set_local 0
  param 0
  local 0
  fn play
  drop
  ret

function go
body
  push 0
  push 0
  push 0
  push 1
  false
  push.f 0
  true
  push 0
  true
  false
  enter playing
  ret
)";

// The walker with a main function whose body is main_body (it must leave one value).
std::string Walker(const std::string& main_body)
{
    return std::string(k_Walker) + "function main\nbody\n" + main_body + "  ret\n";
}

// The walker with the given node ids for its three bones.
std::string Walker_On(const std::string& main_body, const u32 (&node_ids)[3])
{
    std::string s = Walker(main_body);
    const std::string from = "nodes 11 12 13\n";
    s.replace(s.find(from), from.size(),
              "nodes " + std::to_string(node_ids[0]) + " " + std::to_string(node_ids[1]) + " " +
                  std::to_string(node_ids[2]) + "\n");
    return s;
}

// Main raises event 500 with the value of input "speed" each update.
const std::string k_Emit_Speed = "  input speed\n  emit 500\n";

// A scene stream over assembled images: blocks are published as they are, never copied.
class Image_Stream final : public Scene_Stream {
public:
    Image_Stream() : m_map(16, nullptr) {}
    ~Image_Stream() override { m_map.Destroy(); }
    void Add(u32 id, u8* data, u32 size, u32 tag)
    {
        m_blocks[id] = {data, size, tag};
        m_map.Set(id, data);
    }
    void Get_Typed_Block(Resource_Handle& handle, u32 block_id, u32) override { handle.Link(m_map, block_id); }
    bool Find_Payload(const void* object, Block_Payload& out) const override
    {
        for (const auto& b : m_blocks)
            if (b.second.m_data == object) {
                out.m_begin = b.second.m_data;
                out.m_end = b.second.m_data + b.second.m_size;
                out.m_tag = b.second.m_tag;
                return true;
            }
        return false;
    }
    const void* Get_Master_Manifest() const override { return nullptr; }

private:
    struct Block {
        u8* m_data;
        u32 m_size;
        u32 m_tag;
    };
    JQZ_ORVO::Id_Binding_Map m_map;
    std::map<u32, Block> m_blocks;
};

// A skinned mesh that records the matrices it is given.
class Recording_Skin final : public Skinned_Mesh {
public:
    Recording_Skin(u32 system_id, u32 id) : Skinned_Mesh(system_id) { Set_Id(id, this); }
    ~Recording_Skin() override { Leave(); }
    void Set_Bone_Matrices(const Mtx44* begin, const Mtx44* end) override
    {
        m_begin = begin;
        m_count = static_cast<u32>(end - begin);
        ++m_sets;
    }
    void Update(float) override { ++m_updates; }
    const Mtx44* m_begin = nullptr;
    u32 m_count = 0;
    int m_sets = 0;
    int m_updates = 0;
};

// A blend object that keeps the last world matrix it was given.
class World_Blend_Object final : public Blend_Object {
public:
    World_Blend_Object(u32 system_id, u32 id) : Blend_Object(system_id) { Set_Id(id, this); }
    ~World_Blend_Object() override { Leave(); }
    void Set_Weights(const float*, const float*) override {}
    u32 Get_Target_Count() const override { return 0; }
    Blend_Target_Id_Range Get_Target_Ids() const override { return {}; }
    void Set_Hidden(bool) override {}
    void Set_Item_Word(u32) override {}
    void Set_Item_Byte(u8) override {}
    void Set_World_Matrix(const Mtx44& m) override { m_world = m; }
    Mtx44 m_world = Mtx44::Identity();
};

class Anim_Component_Test : public ::testing::Test {
protected:
    Anim_Component_Test()
        : m_level_id(Get_Component_Id_Registry().New_Id()),
          m_level(m_level_id, AA_Box{{-100, -100, -100}, {100, 100, 100}}),
          m_root_id(Get_Component_Id_Registry().New_Id()), m_root(Create_DG_Collection_TD(m_level_id, m_root_id))
    {
    }

    // Assembles listing and publishes it as block 5.
    void Publish(const std::string& listing)
    {
        std::string error;
        ASSERT_TRUE(Assemble(listing, m_image, error)) << error;
        m_stream.Add(5, m_image.Data(), m_image.Size(), Tag_ALSC);
    }
    // The factory's component for kind over block 5, owned by the root collection.
    DG_Anim_Script_Component* Make(u32 kind)
    {
        DG_Animation_Script_Component_Factory factory;
        Owner_Ptr<DG_Node> node;
        factory.Create(node, m_stream, &m_level, kind, 5, m_root_id, m_root_id);
        DG_Anim_Script_Component* component = static_cast<DG_Anim_Script_Component*>(node.Get());
        if (node)
            m_root->Add_Node(std::move(node));
        return component;
    }
    DG_Transform& Root_Transform() { return *Find_DG_Transform(m_root_id); }

    u32 m_level_id;
    Level m_level;
    u32 m_root_id;
    Owner_Ptr<DG_Collection> m_root;
    Anim_Set_Image m_image;
    Image_Stream m_stream;
};

} // namespace

TEST_F(Anim_Component_Test, Events_Carry_Input_Values_And_Are_Replaced_Each_Update)
{
    Publish(Walker(k_Emit_Speed));
    DG_Anim_Script_Component* c = Make(Anim_Component_Skin);
    ASSERT_TRUE(c);
    EXPECT_EQ(Find_DG_Anim_Script_Component(m_root_id), c);
    EXPECT_TRUE(c->Set_Input_Float("speed", 2.5f));
    EXPECT_FALSE(c->Set_Input_Float("sped", 1.0f));
    EXPECT_FALSE(c->Set_Input_Symbol("missing", "run"));
    m_level.m_graph->Update(0.1f);
    ASSERT_EQ(c->Get_Event_Count(), 1u);
    EXPECT_EQ(c->Get_Events()[0].m_id, 500u);
    EXPECT_EQ(c->Get_Events()[0].m_value, 2.5f);
    EXPECT_TRUE(c->Find_Event(500));
    EXPECT_FALSE(c->Find_Event(501));
    c->Clear_Events();
    EXPECT_FALSE(c->Has_Events());
    // The component queued itself: the next graph update runs the script again.
    ASSERT_TRUE(c->Set_Input_Symbol("speed", "fast"));
    m_level.m_graph->Update(0.1f);
    ASSERT_TRUE(c->Has_Events());
    EXPECT_EQ(c->Get_Events()[0].m_value, Anim_Script_Name_Key("fast"));
}

TEST_F(Anim_Component_Test, Only_Sixteen_Events_Are_Kept)
{
    std::string body;
    for (int i = 0; i < 17; ++i)
        body += "  push " + std::to_string(i) + "\n  emit " + std::to_string(1000 + i) + "\n  drop\n";
    Publish(Walker(body + "  push 0\n"));
    DG_Anim_Script_Component* c = Make(Anim_Component_Skin);
    ASSERT_TRUE(c);
    m_level.m_graph->Update(0.1f);
    EXPECT_EQ(c->Get_Event_Count(), 16u);
    EXPECT_TRUE(c->Find_Event(1015));
    EXPECT_FALSE(c->Find_Event(1016));
}

TEST_F(Anim_Component_Test, Root_Motion_Moves_The_Collection_And_The_Meshes_See_The_Root_At_Rest)
{
    // Kind 110 behaves as 109.
    for (u32 kind : {u32(Anim_Component_Skin), u32(Anim_Component_Skin_Alt)}) {
        SCOPED_TRACE(kind);
        m_root->Clear_Components();
        Owner_Ptr<DG_Collection> child = Create_DG_Collection_T(m_level_id, Get_Component_Id_Registry().New_Id());
        Recording_Skin skin(m_level_id, child->Get_Id());
        m_root->Add_Component(std::move(child));
        Publish(Walker("  push 0\n"));
        DG_Anim_Script_Component* c = Make(kind);
        ASSERT_TRUE(c);
        ASSERT_TRUE(Anim_Lisp_Interpreter::Call_By_Name(*c->Get_Context(), "go"));
        m_level.m_graph->Update(0.25f);
        EXPECT_FLOAT_EQ(Root_Transform().Get_Local_Matrix().m[12], 0.5f);
        EXPECT_EQ(c->Get_Pose()->Frames().m_begin[0].m_t[0], 0.0f);
        const std::vector<Mtx44>& m = c->Get_Bone_Matrices();
        ASSERT_EQ(m.size(), 3u);
        EXPECT_EQ(m[0], Mtx44::Identity());
        EXPECT_FLOAT_EQ(m[2].m[13], 2.0f); // two bones of one unit each, parents first
        // The skinned mesh below the collection got the matrices once, and updates after the component.
        EXPECT_EQ(skin.m_sets, 1);
        EXPECT_EQ(skin.m_begin, m.data());
        EXPECT_EQ(skin.m_count, 3u);
        const int updates = skin.m_updates;
        m_level.m_graph->Update(0.25f);
        EXPECT_FLOAT_EQ(Root_Transform().Get_Local_Matrix().m[12], 1.0f);
        EXPECT_EQ(skin.m_sets, 1);
        EXPECT_EQ(skin.m_updates, updates + 1);
        // Without root motion the transform stays; the root is still reset for the meshes.
        c->Set_Root_Motion(false);
        m_level.m_graph->Update(0.25f);
        EXPECT_FLOAT_EQ(Root_Transform().Get_Local_Matrix().m[12], 1.0f);
        EXPECT_EQ(c->Get_Pose()->Frames().m_begin[0].m_t[0], 0.0f);
        m_root->Clear_Components();
        m_root.Reset();
        m_root = Create_DG_Collection_TD(m_level_id, m_root_id);
    }
}

TEST_F(Anim_Component_Test, Time_Scale_Zero_Still_Runs_The_Script_But_Stops_The_Clock)
{
    Publish(Walker(k_Emit_Speed));
    DG_Anim_Script_Component* c = Make(Anim_Component_Skin);
    ASSERT_TRUE(c);
    Anim_Lisp_Interpreter::Call_By_Name(*c->Get_Context(), "go");
    m_level.m_graph->Update(0.5f);
    EXPECT_FLOAT_EQ(Root_Transform().Get_Local_Matrix().m[12], 1.0f);
    c->Set_Time_Scale(0.0f);
    m_level.m_graph->Update(0.5f);
    EXPECT_TRUE(c->Find_Event(500));
    EXPECT_FLOAT_EQ(Root_Transform().Get_Local_Matrix().m[12], 1.0f);
}

// Moves bone 1 along x and notes what the root looked like when it was called.
class Shifting_Modifier final : public Anim_Pose_Modifier {
public:
    explicit Shifting_Modifier(float* root_x) : m_root_x(root_x) {}
    void Modify(JQZ_Core_Dec_2005::Bone_Frame& pose) override
    {
        const JQZ_Core_Dec_2005::Bone_Frame_Range frames = pose.Mutable_Frames();
        *m_root_x = frames.m_begin[0].m_t[0];
        frames.m_begin[1].m_t[0] = 3.0f;
    }

private:
    float* m_root_x;
};

TEST_F(Anim_Component_Test, A_Pose_Modifier_Sees_The_Root_At_Rest_And_Its_Change_Reaches_The_Matrices)
{
    Publish(Walker("  push 0\n"));
    DG_Anim_Script_Component* c = Make(Anim_Component_Skin);
    ASSERT_TRUE(c);
    float root_x = -1.0f;
    c->Set_Pose_Modifier(Owner_Ptr<Anim_Pose_Modifier>(new Shifting_Modifier(&root_x)));
    ASSERT_TRUE(Anim_Lisp_Interpreter::Call_By_Name(*c->Get_Context(), "go"));
    m_level.m_graph->Update(0.25f);
    // The root's motion went to the transform before the modifier ran.
    EXPECT_FLOAT_EQ(Root_Transform().Get_Local_Matrix().m[12], 0.5f);
    EXPECT_EQ(root_x, 0.0f);
    const std::vector<Mtx44>& m = c->Get_Bone_Matrices();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_FLOAT_EQ(m[1].m[12], 3.0f);
    EXPECT_FLOAT_EQ(m[2].m[12], 3.0f); // the child follows its moved parent
    EXPECT_FLOAT_EQ(m[2].m[13], 2.0f);
}

TEST_F(Anim_Component_Test, A_Disabled_Component_Runs_Its_First_Update_Only)
{
    Publish(Walker(k_Emit_Speed));
    DG_Anim_Script_Component* c = Make(Anim_Component_Skin);
    ASSERT_TRUE(c);
    c->Set_Enabled(false);
    m_level.m_graph->Update(0.1f);
    EXPECT_TRUE(c->Has_Events());
    c->Clear_Events();
    m_level.m_graph->Update(0.1f);
    m_level.m_graph->Update(0.1f);
    EXPECT_FALSE(c->Has_Events());
    c->Set_Enabled(true);
    m_level.m_graph->Update(0.1f);
    EXPECT_TRUE(c->Has_Events());
    // A reset makes the next update pending again, even while disabled.
    c->Set_Enabled(false);
    c->Clear_Events();
    c->Reset_Script();
    c->Set_Enabled(true);
    c->Set_Enabled(false);
    m_level.m_graph->Update(0.1f);
    EXPECT_TRUE(c->Has_Events());
}

TEST_F(Anim_Component_Test, Bone_Nodes_Found_By_The_Name_Their_Scene_Item_Carries)
{
    // Node ids that name no item's memory are bone names: each bone drives the node whose scene
    // item carries its name; a name no item carries leaves its bone unbound.
    const u32 ids[3] = {JQZ_Core_Dec_2005::Generate_MiniMD5("hips"), JQZ_Core_Dec_2005::Generate_MiniMD5("sword"),
                        JQZ_Core_Dec_2005::Generate_MiniMD5("absent")};
    Publish(Walker_On("  push 0\n", ids));
    Owner_Ptr<DG_Collection> a = Create_DG_Collection_T(m_level_id, Get_Component_Id_Registry().New_Id());
    Owner_Ptr<DG_Collection> b = Create_DG_Collection_T(m_level_id, Get_Component_Id_Registry().New_Id());
    const JQZ_ORVO::Stream_Bytes items(16);
    Scene_Data_Node* data = Find_Scene_Data_Node(m_root_id);
    data->Add_Item(&items[4], static_cast<JQZ_ORVO::s32>(b->Get_Id()), ids[1]);
    data->Add_Item(&items[0], static_cast<JQZ_ORVO::s32>(a->Get_Id()), ids[0]);
    data->Add_Item(&items[8], static_cast<JQZ_ORVO::s32>(a->Get_Id()), 0); // an item without a name

    DG_Anim_Script_Component* c = Make(Anim_Component_Bones);
    ASSERT_TRUE(c);
    const Bone_Binding_Array& bindings = c->Get_Bindings();
    ASSERT_EQ(bindings.Size(), 3u);
    EXPECT_TRUE(bindings.At(0).m_found);
    EXPECT_TRUE(bindings.At(1).m_found);
    EXPECT_FALSE(bindings.At(2).m_found);
    EXPECT_EQ(Find_DG_Transform(b->Get_Id())->Get_Parent(), bindings.At(1).m_bone_transform.Get());
    Anim_Lisp_Interpreter::Call_By_Name(*c->Get_Context(), "go");
    m_level.m_graph->Update(0.5f);
    EXPECT_FLOAT_EQ(Find_DG_Transform(b->Get_Id())->Get_Local_Matrix().m[13], 1.0f) << "the named node moves";
    EXPECT_EQ(data->Find_Named_Item(0), -1) << "0 names nothing";
}

TEST_F(Anim_Component_Test, Bone_Nodes_Get_A_Bone_Transform_Between_Them_And_Their_Parent)
{
    // Scene items are arena memory (a scene description's bytes); the bones' node ids are the
    // stream references of the first two items, and of a third that is not in the scene data.
    const JQZ_ORVO::Stream_Bytes items(16);
    const u32 ids[3] = {JQZ_ORVO::Stream_Ref_Of(&items[0]), JQZ_ORVO::Stream_Ref_Of(&items[4]),
                        JQZ_ORVO::Stream_Ref_Of(&items[8])};
    Publish(Walker_On("  push 0\n", ids));
    Owner_Ptr<DG_Collection> a = Create_DG_Collection_T(m_level_id, Get_Component_Id_Registry().New_Id());
    Owner_Ptr<DG_Collection> b = Create_DG_Collection_T(m_level_id, Get_Component_Id_Registry().New_Id());
    DG_Transform* node_a = Find_DG_Transform(a->Get_Id());
    DG_Transform* node_b = Find_DG_Transform(b->Get_Id());
    const Mtx44 placed = JQZ_ORVO::Mtx44_Translation({5, 0, 0});
    node_b->Set_Local_Matrix(placed);
    Weak_Handle<DG_Transform> root_handle;
    Root_Transform().Attach(root_handle);
    node_b->Set_Parent(root_handle);
    World_Blend_Object blend(m_level_id, b->Get_Id());
    Scene_Data_Node* data = Find_Scene_Data_Node(m_root_id);
    data->Add_Item(&items[0], static_cast<JQZ_ORVO::s32>(a->Get_Id()));
    data->Add_Item(&items[4], static_cast<JQZ_ORVO::s32>(b->Get_Id()));

    DG_Anim_Script_Component* c = Make(Anim_Component_Bones);
    ASSERT_TRUE(c);
    const Bone_Binding_Array& bindings = c->Get_Bindings();
    ASSERT_EQ(bindings.Size(), 3u);
    EXPECT_TRUE(bindings.At(0).m_found);
    EXPECT_TRUE(bindings.At(1).m_found);
    EXPECT_FALSE(bindings.At(2).m_found);
    EXPECT_TRUE(bindings.At(2).m_bone_transform);
    DG_Transform* bone_b = bindings.At(1).m_bone_transform.Get();
    EXPECT_EQ(node_b->Get_Parent(), bone_b);
    EXPECT_EQ(bone_b->Get_Parent(), &Root_Transform());
    EXPECT_EQ(bone_b->Get_Local_Matrix(), placed);
    EXPECT_EQ(bindings.At(1).m_blend_object.Get(), &blend);

    // Bone nodes take the bones' local matrices; no root motion for this kind.
    Anim_Lisp_Interpreter::Call_By_Name(*c->Get_Context(), "go");
    m_level.m_graph->Update(0.5f);
    EXPECT_EQ(Root_Transform().Get_Local_Matrix(), Mtx44::Identity());
    EXPECT_FLOAT_EQ(node_b->Get_Local_Matrix().m[13], 1.0f);
    EXPECT_EQ(node_a->Get_Local_Matrix(), Mtx44::Identity()); // the root frame was reset
    m_level.m_graph->Update(0.0f);
    EXPECT_FLOAT_EQ(node_b->Get_World_Matrix().m[12], 5.0f); // below its bone transform

    // World bindings: nodes leave their parents and take bone matrix x the root's parent's world.
    DG_Transform world_parent(m_level_id);
    world_parent.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({0, 0, 3}));
    Weak_Handle<DG_Transform> world_handle;
    world_parent.Attach(world_handle);
    Root_Transform().Set_Parent(world_handle);
    c->Use_World_Bindings();
    EXPECT_EQ(node_b->Get_Parent(), nullptr);
    EXPECT_EQ(bone_b->Get_Parent(), nullptr);
    m_level.m_graph->Update(0.1f);
    const Mtx44 expected = c->Get_Bone_Matrices()[1] * world_parent.Get_World_Matrix();
    EXPECT_EQ(node_b->Get_World_Matrix(), expected);
    EXPECT_EQ(blend.m_world, expected);
    EXPECT_FLOAT_EQ(expected.m[14], 3.0f);
    m_root->Clear_Components();
    m_root.Reset();
}

TEST_F(Anim_Component_Test, Missing_Or_Damaged_Sets_Give_No_Component)
{
    Log_Capture log;
    EXPECT_EQ(Make(Anim_Component_Skin), nullptr); // block 5 was never published
    Publish(Walker("  push 0\n"));
    struct Case {
        const char* m_name;
        void (*m_damage)(Anim_Set_Image&);
    } cases[] = {
        {"bone count", [](Anim_Set_Image& i) { reinterpret_cast<JQZ_ORVO::s32*>(i.Data())[4] = 500; }},
        {"animation table", [](Anim_Set_Image& i) { reinterpret_cast<u32*>(i.Data())[1] += 1u << 20; }},
        {"no animation 0", [](Anim_Set_Image& i) { reinterpret_cast<JQZ_ORVO::s32*>(i.Data())[0] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        Publish(Walker("  push 0\n"));
        c.m_damage(m_image);
        EXPECT_EQ(Make(Anim_Component_Skin), nullptr);
    }
    EXPECT_TRUE(log.Has("no component is made"));
    // A component built directly over a damaged set stays still and answers safely.
    Resource_Handle none;
    DG_Anim_Script_Component direct(m_level_id, Get_Component_Id_Registry().New_Id(), m_root_id, none, 0, true);
    EXPECT_FALSE(direct.Is_Valid());
    EXPECT_FALSE(direct.Set_Input_Float("speed", 1.0f));
    m_level.m_graph->Update(0.1f);
    EXPECT_FALSE(direct.Has_Events());
}

TEST_F(Anim_Component_Test, A_Level_Builds_The_Component_Of_A_Scene_Entry)
{
    Publish(Walker(k_Emit_Speed));
    // A scene whose root node has one entry: kind 111, block 5 (the node ids find no nodes). It is
    // arena memory, as a loaded payload is, and its words are stream references.
    JQZ_ORVO::Stream_Bytes scene_bytes(36 * 4);
    u32* scene = reinterpret_cast<u32*>(scene_bytes.data());
    const u32 node = 16; // word index of the node
    scene[0] = JQZ_ORVO::Stream_Ref_Of(&scene[node]);
    scene[node] = 2u << 16; // u16 0, then entry count + 1
    for (int i = 0; i < 4; ++i)
        reinterpret_cast<float*>(&scene[node + 2])[5 * i] = 1.0f;
    scene[node + 18] = Anim_Component_Bones;
    scene[node + 19] = 5;
    m_stream.Add(6, scene_bytes.data(), static_cast<u32>(scene_bytes.size()), Block_Tag("SCNE"));
    Owner_Ptr<DG_Collection> built;
    const Mtx44 placement = Mtx44::Identity();
    m_level.m_factory->Build(built, m_stream, &m_level, reinterpret_cast<const Scene_Desc*>(scene), &placement, nullptr,
                             false);
    ASSERT_TRUE(built);
    // Kind 111 also wraps the node's collection in one with an outer transform.
    ASSERT_EQ(built->Get_Component_Count(), 1u);
    auto* inner = dynamic_cast<DG_Collection*>(built->Get_Component(0));
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->Get_Node_Count(), 1u);
    DG_Anim_Script_Component* c = Find_DG_Anim_Script_Component(inner->Get_Id());
    ASSERT_EQ(static_cast<DG_Node*>(c), inner->Get_Node(0));
    EXPECT_EQ(c->Get_Bindings().Size(), 3u);
    m_level.m_graph->Update(0.1f);
    EXPECT_TRUE(c->Find_Event(500));
}
