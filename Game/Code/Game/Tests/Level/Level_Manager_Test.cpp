// Tests of the level manager over a packed level: its layers, views, colour-key level, the spawner run
// with its camera data and errors, the projection, and the teardown.
#include "Stream_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Engine/Camera_Provider.h"
#include "Engine/Level.h"
#include "Engine/Stream_Scene_Source.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Camera/Ingame_Camera_Provider.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Decor/Decoration.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entities/Decor/Scene_Decoration.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World/World_Topology.h"
#include "Particles/Particle_System.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Scripting_Impl.h"
#include "System/Game_Context.h"
#include "System/Master_Stream_Container.h"
#include "Views/View_Manager.h"
#include "Visibility/Frustum.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using namespace Stream_Test;

namespace {

// The fixture's tests describe a small world as text, pack it into a stream, load a level from it
// through a level manager and check the manager's getters, the game views, the cameras and the
// captured log. The order is fixed: fill m_world, call Open, then Load_And_Build, since Open packs
// the text once and later additions would not reach the stream. Loading takes many steps, so
// Step_Until updates the container, the scripting, the resources and the manager until a condition
// holds. Names reach the manager as ids, which Id makes from the text with the same hash the
// expectations use.
u32 Id(const std::string& name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name.c_str()); }

// The packed world: scenes with bounds and an empty root, scripts, and one colour-key mesh.
struct World {
    // Writes one manifest line and one block under a fresh name, b0, b1 and so on. The count rises
    // with each call, so two entries never share a block name. The body must end in a newline,
    // because the next block's heading is appended straight after it.
    void Add(u32 category, const std::string& name, const std::string& tag, const std::string& body)
    {
        const std::string block = "b" + std::to_string(m_count++);
        m_manifest += "  entry " + std::to_string(category) + " \"" + name + "\" " + block + "\n";
        m_blocks += "block " + block + " " + tag + "\n" + body;
    }
    // A scene {min, max} whose root holds the given entries (a node stores its entry count plus one).
    void Add_Scene(const std::string& name, const std::string& bounds, const std::string& depends = "",
                   const std::string& entries = "", int entry_count = 0)
    {
        // The label takes the count before Add raises it, so root3 belongs to block b3. Labels
        // thus stay unique over the whole text, as the block names do.
        const std::string root = "root" + std::to_string(m_count);
        // The order of the body matters: the pointer to the root, the bounds, the zero words and
        // the dependencies come first, then the root's label and its node. The node's entries must
        // directly follow its matrix. With no entries the stored count is 1, with one entry it is
        // 2.
        Add(0, name, "SCNE",
            "  pointer " + root + "\n  f32 " + bounds + "\n  u32 0 0 0 0 0 0 0 0\n" + depends + "  label " + root +
                "\n  u16 0 " + std::to_string(entry_count + 1) + "\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n" +
                entries);
    }
    void Add_Script(const std::string& name, const std::string& text)
    {
        char id[16];
        // Ten characters and the closing zero, so 16 bytes are enough. The id is written into the
        // script's body as well as its name into the manifest.
        std::snprintf(id, sizeof id, "0x%08X", Id(name));
        const std::string label = "t" + std::to_string(m_count);
        // The two pointers enclose the text: one label stands just before it and the other just
        // after it. The text is put between double quotes, which is why the scripts in these tests
        // quote their own strings with single quotes.
        Add(4, name, "SCRI",
            std::string("  u32 ") + id + "\n  pointer " + label + "\n  pointer " + label + "_end\n  label " + label +
                "\n  text \"" + text + "\"\n  label " + label + "_end\n");
    }
    // The manifest has to be complete before the first block, so entries and blocks are gathered
    // apart and joined only here. Blocks in m_extra get no manifest line; other blocks reach them
    // by name, as the colour-key scene does with its geometry.
    std::string Text() const { return "manifest\n" + m_manifest + m_blocks + m_extra; }

    std::string m_manifest;
    std::string m_blocks;
    std::string m_extra;
    int m_count = 0;
};

// A topology that knows every level by the name the test gives it.
class Test_Topology : public World_Topology {
public:
    // An id other than that of m_name gives null, which is how a level is undefined here. The
    // pointer given back is into m_name, so it holds only as long as that string is not changed.
    const char* Get_Level_Name(u32 level) const override { return level == Id(m_name) ? m_name.c_str() : nullptr; }
    std::string m_name;
};

// Holds one complete set of what a level manager needs, built anew for every test. SetUp makes the
// services and the cameras, but the manager itself is made by Open, so a test can still add to the
// world and to the level services before that.
class Level_Manager_Test : public Scratch_Dir_Test {
protected:
    // Some tests write this name out in full, such as levels.lm_test.layer_1, so a change here
    // must be made there too.
    static constexpr const char* L = "levels.lm_test";

    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Create_Scripting(m_scripting);
        Create_Resource_Manager(m_resources);
        Create_Collision_Manager(m_collision);
        m_views = std::make_unique<View_Manager>();
        m_topology = Ref_Ptr<Test_Topology>(new Test_Topology);
        m_topology->m_name = L;
        m_cameras[0] = Ref_Ptr<Ingame_Camera>(new Ingame_Camera(1));
        m_cameras[1] = Ref_Ptr<Ingame_Camera>(new Ingame_Camera(2));
        // The second camera stands 40 units along x, so a provider's transform shows which of the
        // two cameras it follows.
        m_cameras[1]->Set_Location(Vec3(40.0f, 0.0f, 0.0f), false);
        // These two entries are in every fixture test's world, also where no level is added. The
        // spawner script only sets a global, by which a test can tell that it ran.
        m_world.Add(6, "genmesh", "GEND", "  u32 1\n");
        m_world.Add_Script("level_spawner.lua", "SPAWNER_LOADED = true");
    }
    // The level manager goes first, while the cameras, views, collision world and resources it was
    // built with are still there. The services then go in about the reverse order of their making.
    // It is done here and not left to the members' destructors, since those run only after the
    // base class has torn down its scratch directory.
    void TearDown() override
    {
        m_levels.reset();
        m_cameras[0] = m_cameras[1] = Ref_Ptr<Ingame_Camera>();
        m_topology = Ref_Ptr<Test_Topology>();
        m_views.reset();
        m_collision.Reset();
        m_container.reset();
        m_resources.Reset();
        m_scripting.Reset();
        Scratch_Dir_Test::TearDown();
    }

    // The standard level: layers at depths 1, 2 (gameplay) and 4, with the given locator-export script.
    void Add_Level(const std::string& locator_export)
    {
        const std::string l = L;
        m_world.Add_Scene(l + ".layer_1", "-10 -5 0 10 5 1");
        m_world.Add_Scene(l + ".layer_2_gameplay", "-20 -8 -1 30 12 1");
        m_world.Add_Scene(l + ".layer_4", "0 0 0 1 1 1");
        m_world.Add_Script(l + ".locator_export.lua", locator_export);
    }
    // A colour-key scene whose root's one child is a mesh node with bounds 2 x 4 x 6.
    void Add_Color_Key()
    {
        m_world.Add_Scene(std::string(L) + ".color_key", "-1 -1 -1 1 1 1",
                          "  depends ckgeom\n  depends ckmesh\n  label ckchild\n  u16 0 2\n  u32 0\n"
                          "  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n  u32 200\n  blockid ckgeom\n",
                          "  u32 2\n  pointer ckchild\n", 1);
        // The geometry's box runs from (-1, -2, -3) to (1, 2, 3), so its sides are 2, 4 and 6.
        // Both blocks are also listed as dependencies of the scene.
        m_world.m_extra += "block ckgeom GEOM\n  f32 -1 -2 -3 1 2 3\n  u32 1\n  blockid ckmesh\n"
                           "block ckmesh MESH\n  u32 0 0 5 0 0 0\n";
    }

    // Packs the world as it stands now and waits until the stream is ready before it makes the
    // manager. The manager keeps working with m_level_services, so whatever a test puts there must
    // outlive the manager.
    void Open()
    {
        Pack(m_world.Text());
        m_container = std::make_unique<Master_Stream_Container>();
        ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready; }));
        m_levels = std::make_unique<Level_Manager>();
        m_level_services.collision = m_collision.Get();
        m_levels->Set_Level_Services(&m_level_services);
    }
    template <class F>
    bool Step_Until(F done)
    {
        // The condition is tested after the updates of a step, so it sees their results. The
        // scripting and the resources get their turn after the container, and the manager comes
        // last.
        return Testing::Poll_Until([&] {
            m_container->Update();
            m_scripting->Update();
            m_resources->Update_All(1.0f / 60);
            // Open waits for the stream before there is a manager, so the pointer may be null
            // here.
            if (m_levels)
                m_levels->Update_Resources();
            return done();
        });
    }
    // Loads, builds (as the host unless client) and runs the spawner.
    void Load_And_Build(bool client = false)
    {
        m_levels->Load_Level(m_topology.Get(), Id(L));
        ASSERT_TRUE(Step_Until([&] { return m_levels->Is_Level_Loaded(); }));
        m_levels->Build_Level(client, m_cameras[0], m_cameras[1]);
        m_levels->Run_Spawner(m_cameras[0], m_cameras[1]);
    }

    // Declared first, so it is made before the other members and SetUp, and destroyed after them.
    // The lines come without their time and newlines, which lets the tests count them by their
    // exact text.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                       JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    World m_world;
    Owner_Ptr<Scripting> m_scripting;
    Owner_Ptr<Resource_Manager> m_resources;
    Owner_Ptr<Collision_Manager> m_collision;
    /// The level the manager builds: the collision world, and the decorations of a test that makes them.
    Level_Services m_level_services;
    std::unique_ptr<View_Manager> m_views;
    std::unique_ptr<Master_Stream_Container> m_container;
    Ref_Ptr<Test_Topology> m_topology;
    Ref_Ptr<Ingame_Camera> m_cameras[2];
    std::unique_ptr<Level_Manager> m_levels;
};

TEST_F(Level_Manager_Test, A_Level_Builds_Its_Layers_Views_And_Collision)
{
    Add_Level("");
    Open();
    Load_And_Build();

    EXPECT_EQ(m_levels->Get_Level_Id(), Id(L));
    EXPECT_EQ(m_levels->Get_Next_Level_Id(), 0u);
    ASSERT_EQ(m_levels->Get_Gameplay_Layer(), 1);
    // Five slots are walked though only three layers exist: the slots 3 and 4 must be empty in the
    // manager, and their views must carry the ids 0 and not something left over.
    for (s32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const bool built = i < 3;
        EXPECT_EQ(m_levels->Get_Layer_Level(i) != nullptr, built);
        EXPECT_EQ(m_levels->Get_Layer_Particle_System(i) != nullptr, built);
        EXPECT_EQ(m_levels->Get_Layer_Camera_Provider(i) != nullptr, built);
        const View_Manager::Game_View& view = m_views->Get_Game_View(static_cast<u32>(i));
        EXPECT_EQ(view.m_level_id, built ? m_levels->Get_Layer_Level(i)->Get_Id() : 0u);
        EXPECT_EQ(view.m_provider_id, built ? m_levels->Get_Layer_Camera_Provider(i)->Get_Id() : 0u);
        EXPECT_EQ(view.m_gameplay, i == 1);
    }
    EXPECT_EQ(m_levels->Get_Gameplay_Level(), m_levels->Get_Layer_Level(1));
    // The gameplay layer's scene is placed, and its static collision built; its size is its bounds grown by 2.5.
    EXPECT_EQ(m_levels->Get_Gameplay_Level()->m_root->Get_Component_Count(), 1u);
    EXPECT_EQ(m_log->Count("Collision_Manager: 0 level polygons added."), 1); // the fixture's scene has no meshes
    // The bounds are 50 by 20, from (-20, -8) to (30, 12). Growing them by 2.5 on each side adds 5
    // to both lengths, which gives 55 by 25.
    EXPECT_EQ(m_log->Count("Gameplay layer size: (55.000000, 25.000000)"), 1);
    // Both cameras share one set of locator paths; the views are the game's.
    ASSERT_NE(m_cameras[0]->Get_Locator_Paths(), nullptr);
    EXPECT_EQ(m_cameras[0]->Get_Locator_Paths(), m_cameras[1]->Get_Locator_Paths());
    EXPECT_EQ(m_views->Get_View_Mode(), 1);
    EXPECT_TRUE(m_container->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready);
}

TEST_F(Level_Manager_Test, The_Providers_Follow_The_Camera_Of_This_Machine)
{
    Add_Level("");
    Open();
    // The level is loaded twice in one test, so the second pass also shows that a new build
    // replaces the camera chosen by the first.
    for (const bool client : {false, true}) {
        SCOPED_TRACE(client);
        Load_And_Build(client);
        Mtx44 transform;
        m_levels->Get_Layer_Camera_Provider(0)->Get_Camera_Transform(transform);
        // Element 12 holds the x of the position: 0 for the first camera, which the host follows,
        // and 40 for the second, which the client follows.
        EXPECT_EQ(transform.m[12], client ? 40.0f : 0.0f);
    }
}

// The gameplay layer is drawn without perspective; on the plane z = 0 it must show exactly what the
// perspective views of the other layers show there, or the layers would not line up.
TEST_F(Level_Manager_Test, The_Ortho_Gameplay_View_Matches_The_Perspective_Layers_On_The_Gameplay_Plane)
{
    Add_Level("");
    Open();
    // The camera must be moved before the level is built. At z = -60 it is 60 units from the plane
    // z = 0, and that distance is used in the sums below.
    m_cameras[0]->Set_Location(Vec3(0.0f, 0.0f, -60.0f), true);
    Load_And_Build();
    const Camera_Provider& gameplay = *m_levels->Get_Layer_Camera_Provider(1);
    const Camera_Provider& layer = *m_levels->Get_Layer_Camera_Provider(0);
    EXPECT_EQ(gameplay.Get_Value(), 1.0f); // ortho
    EXPECT_EQ(layer.Get_Value(), 0.0f);    // perspective
    EXPECT_EQ(layer.Get_Field_Of_View(), Get_Camera_Fov());

    // What the perspective view sees 60 units ahead, as the engine projects it for a 16:9 picture.
    Frustum frustum;
    frustum.Set_From_FOV(layer.Get_Field_Of_View(), 16.0f / 9.0f, layer.Get_Near(), layer.Get_Far());
    // The projection's diagonal holds the cotangent of half the angle of view, so the distance
    // divided by it is half the width seen there. The second element gives half the height in the
    // same way.
    const float seen_x = 60.0f / frustum.Get_Projection().At(0, 0);
    const float seen_y = 60.0f / frustum.Get_Projection().At(1, 1);
    // Both providers are held to the same numbers, worked out apart from either, so an error they
    // had in common would show too.
    for (const Camera_Provider* provider : {&gameplay, &layer}) {
        float x = 0.0f, y = 0.0f;
        provider->Get_Extent(x, y);
        EXPECT_NEAR(x, seen_x, 1e-3f);
        EXPECT_NEAR(y, seen_y, 1e-3f);
    }
    // The ortho view's depth range holds the gameplay plane.
    EXPECT_LT(gameplay.Get_Near(), 60.0f);
    EXPECT_GT(gameplay.Get_Far(), 60.0f);
}

TEST_F(Level_Manager_Test, The_Colour_Key_Scene_Sets_The_Front_View_Depth)
{
    Add_Level("");
    Open();
    Load_And_Build();
    // Without a colour-key scene of its own the level uses the default slide at depth 5000.
    EXPECT_EQ(m_levels->Get_Front_View_Depth(), 5000.0f);
    ASSERT_NE(m_levels->Get_Color_Key_Level(), nullptr);
    // The view knows the level by its id and the manager by its pointer; both must mean the same
    // level.
    EXPECT_EQ(m_views->Get_Front_View_Level(), m_levels->Get_Color_Key_Level()->Get_Id());
    EXPECT_EQ(m_views->Get_Front_View_Depth(), 5000.0f);
}

TEST_F(Level_Manager_Test, An_Own_Colour_Key_Scene_Gives_The_Largest_Extent_Of_Its_Mesh)
{
    Add_Level("");
    Add_Color_Key();
    Open();
    Load_And_Build();
    EXPECT_EQ(m_levels->Get_Front_View_Depth(), 6.0f);
    EXPECT_EQ(m_views->Get_Front_View_Depth(), 6.0f);
    EXPECT_EQ(m_levels->Get_Color_Key_Level()->m_root->Get_Component_Count(), 1u);
}

TEST_F(Level_Manager_Test, The_Spawner_Places_Camera_Data_And_Collects_Errors)
{
    // The script mixes good calls with bad ones that do not stop it. The calls to SPAWNER_error
    // with two arguments or a table add nothing to the collected text, and the areas, points and
    // bounds after them are still made.
    Add_Level("SPAWNER_run_begin() "
              "SPAWNER_error('a') SPAWNER_error('b') SPAWNER_error('c', 'd') SPAWNER_error({}) "
              "SPAWNER_create_camera_control_area({box_pos = Vec3(1, 2, 3), area_priority = 4.7, "
              "camera_mode_md5 = '', no_such_key = 1}) "
              "SPAWNER_create_camera_path_locator({path_id = 'p'}) "
              "SPAWNER_create_camera_path_locator({path_id = 'p'}) "
              "SPAWNER_create_camera_path_locator({path_id = 'p'}) "
              "SPAWNER_create_camera_hull_box({box_min = Vec3(-1, -1, -1), box_id = 'h'}) "
              "SPAWNER_force_camera_bounds(10, 5, -10, -5) "
              "SPAWN_SLOT = ENGINE_get_render_slot_idx('game_particle_front') "
              "SPAWNER_run_end()");
    Open();
    Load_And_Build();

    EXPECT_EQ(std::string(m_levels->Get_Script_Error().C_Str()), "Level script errors:\n  a\n  b");
    EXPECT_EQ(m_levels->Get_Global_Number("SPAWN_SLOT"), 10.0);
    EXPECT_EQ(m_levels->Get_Global_Kind("SPAWNER_LOADED"), 0); // a boolean: the spawner script ran first
    // The spawner's data goes to both cameras, so each must have the one area and the same bounds.
    for (const Ref_Ptr<Ingame_Camera>& camera : m_cameras) {
        const Camera_Control_Data* control = camera->Get_Control_Data();
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(control->Get_Area_Count(), 1u);
        const Camera_Area& area = control->Get_Area(0);
        EXPECT_EQ(area.box_pos.y, 2.0f);
        // The fraction is cut off and not rounded: 4.7 becomes 4.
        EXPECT_EQ(area.area_priority, 4);
        EXPECT_EQ(area.camera_mode_md5, 0u); // the empty text is no id
        // The script gives no trigger mode, so this is the value an area has when its table leaves
        // the key out.
        EXPECT_EQ(area.trigger_mode_md5, Id("CONTROL"));
        const AA_Box_2D bounds = control->Get_Bounds();
        // The script gives the larger pair first: 10, 5, -10, -5 becomes a minimum of (-10, -5)
        // and a maximum of (10, 5).
        EXPECT_EQ(bounds.min_x, -10.0f);
        EXPECT_EQ(bounds.min_y, -5.0f);
        EXPECT_EQ(bounds.max_x, 10.0f);
        EXPECT_EQ(bounds.max_y, 5.0f);
    }
    const Camera_Locator_Paths* paths = m_cameras[0]->Get_Locator_Paths();
    // The script adds three points under one id. The first two are kept and the third is refused
    // with a line in the log. That line comes once and not once per camera, as the cameras share
    // their paths.
    EXPECT_EQ(paths->Get_Path_Point_Count(Id("p")), 2u);
    EXPECT_EQ(m_log->Count("Camera locator path for id '<default>' already has 2 points, no more supported!"), 1);
    // A hull whose minimum lies above its maximum can answer no query: it is refused with an error line.
    EXPECT_EQ(paths->Get_Hull_Count(), 0u);
    EXPECT_EQ(m_log->Count("Camera_Locator_Paths: camera hull '<default>' has its minimum above its maximum, left out."), 1);
    EXPECT_EQ(m_log->Count("Could not find member 'no_such_key' in the C++ table structure."), 1);
    // The cameras are held only while the spawner runs.
    EXPECT_EQ(m_levels->Get_Spawner_Camera(0), nullptr);
}

TEST_F(Level_Manager_Test, Decorations_Go_To_The_Gameplay_Layer_Unless_Their_Table_Names_One)
{
    Owner_Ptr<Decoration_Manager> decorations;
    Create_Decoration_Manager(decorations);
    m_level_services.decorations = decorations.Get();
    Add_Level("SPAWNER_create_decoration(DECO_DUMMY, {node_name_md5 = 'd1'}) "
              "SPAWNER_create_decoration(DECO_DUMMY, {node_name_md5 = 'd2', layer_idx = 2}) "
              "SPAWNER_create_decoration(DECO_DUMMY) "
              "SPAWNER_create_decoration(DECO_DUMMY, {node_name_md5 = 'd3'})");
    Open();
    Load_And_Build();
    ASSERT_NE(decorations->Find(Id("d1")), nullptr);
    // The table of d1 has no layer_idx, so it gets the index of the gameplay layer, which is 1 in
    // the standard level.
    EXPECT_EQ(decorations->Find(Id("d1"))->Get_Def().layer_idx, 1);
    EXPECT_EQ(decorations->Find(Id("d1"))->Get_Kind(), 2);
    ASSERT_NE(decorations->Find(Id("d2")), nullptr);
    EXPECT_EQ(decorations->Find(Id("d2"))->Get_Def().layer_idx, 2);
    // A call without its table ends the script there: nothing after it is placed.
    EXPECT_EQ(decorations->Find(Id("d3")), nullptr);
    EXPECT_TRUE(m_log->Contains("to 'SPAWNER_create_decoration' (Must be given 2 arguments.)"));
    // The decoration manager is a local and is gone before TearDown runs, while the level services
    // still point to it. The level manager therefore has to go here, with the decorations still
    // alive.
    m_levels.reset();
}

TEST_F(Level_Manager_Test, A_Decoration_Known_Only_By_Its_Id_Is_Named_By_That_Id)
{
    Owner_Ptr<Decoration_Manager> decorations;
    Create_Decoration_Manager(decorations);
    // Set before Open, so the spawner script finds it when it creates its decorations.
    m_level_services.decorations = decorations.Get();
    // The ids of names nobody knows, as minimd5_from_hex gives them; the table keeps its id.
    Add_Level("local t = {node_name_md5 = minimd5_from_hex('0x0B748990'), layer_idx = 3} "
              "SPAWNER_create_decoration(DECO_DUMMY, t) "
              "SPAWNER_create_decoration(DECO_DUMMY, {node_name_md5 = minimd5_from_hex('0xF3674B01')}) "
              "if t.node_name_md5 == minimd5_from_hex('0x0B748990') then "
              "SPAWNER_create_decoration(DECO_DUMMY, {node_name_md5 = 'kept'}) end "
              "SPAWNER_create_decoration(DECO_DUMMY, {node_name_md5 = true})");
    Open();
    Load_And_Build();
    // Of the two raw ids one has its highest bit clear and the other has it set, so an id that
    // lost its upper half or its sign on the way through a Lua number would not be found.
    ASSERT_NE(decorations->Find(0x0B748990u), nullptr);
    EXPECT_EQ(decorations->Find(0x0B748990u)->Get_Def().layer_idx, 3);
    EXPECT_NE(decorations->Find(0xF3674B01u), nullptr);
    // The script creates this one only if the table still holds the same id after the call that
    // read it. The call with a boolean stands last, so its error cannot keep the others from being
    // made.
    EXPECT_NE(decorations->Find(Id("kept")), nullptr) << "the table keeps its id";
    // Any other type is still the member's type error.
    EXPECT_TRUE(m_log->Contains("Member 'node_name_md5' is of type 'string', but got type 'boolean'."));
    m_levels.reset();
}

TEST_F(Level_Manager_Test, Spawner_Functions_Refuse_Bad_Arguments_With_Their_Texts)
{
    // Argument errors name the argument and then the function and text.
    struct Case {
        const char* call;
        // Empty where the error is about a member of the table: such a message names the member
        // and its types but no argument number, so that check is skipped.
        const char* argument;
        const char* error;
    };
    const Case cases[] = {
        {"SPAWNER_create_camera_control_area()", "#1", "to 'SPAWNER_create_camera_control_area' (Must be given 1 argument.)"},
        {"SPAWNER_create_camera_hull_box({}, 2)", "#1", "to 'SPAWNER_create_camera_hull_box' (Must be given 1 argument.)"},
        {"SPAWNER_create_camera_control_area({box_pos = {}})", "",
         "Member 'box_pos' is of type 'userdata', but got type 'table'."},
        {"SPAWNER_create_camera_path_locator({path_id = 3})", "",
         "Member 'path_id' is of type 'string', but got type 'number'."},
        {"ENTITY_create('no_such_def', 5)", "#2", "to 'ENTITY_create' (Vec3 expected)"},
        {"LEVEL_entry_point('any', 5)", "#2", "to 'LEVEL_entry_point' (Vec3 expected)"},
        {"SPAWNER_force_camera_bounds(1, 2, 3)", "#4", "to 'SPAWNER_force_camera_bounds' (number expected, got no value)"},
    };
    Add_Level("");
    Open();
    Load_And_Build();
    lua_State* state = m_levels->Get_Lua_State();
    ASSERT_NE(state, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::string result = "no error";
        // Loading gives a syntax error and calling gives a run-time error; either way the message
        // is on top of the stack. The call is made only if the load succeeded.
        if (luaL_loadstring(state, c.call) != 0 || lua_pcall(state, 0, 0, 0) != 0)
            result = lua_tostring(state, -1);
        // Clears the stack for the next case. The message was copied before, because Lua's pointer
        // to it holds only while the string is on the stack.
        lua_settop(state, 0);
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
        if (c.argument[0] != 0) {
            EXPECT_NE(result.find(std::string("bad argument ") + c.argument), std::string::npos) << result;
        }
    }
    // Good calls: a passing entry point is ignored without a game, a failing one never reads its position.
    const char* const good[] = {"LEVEL_entry_point('co-op', 5)", "assert(ENTITY_create('no_such_def', Vec3(1, 2, 3)) == nil)",
                                "assert(BARRAGE_DEF_exists('none') == false)",
                                "assert(LEVEL_check_connection('door') == false)",
                                "assert(ENGINE_get_render_slot_idx('Bullets') == 0)"};
    // The asserts turn a wrong return value into a Lua error, so one comparison with the text
    // covers both a refused call and a bad result.
    for (const char* call : good) {
        SCOPED_TRACE(call);
        std::string result = "no error";
        if (luaL_loadstring(state, call) != 0 || lua_pcall(state, 0, 0, 0) != 0)
            result = lua_tostring(state, -1);
        lua_settop(state, 0);
        EXPECT_EQ(result, "no error");
    }
}

TEST_F(Level_Manager_Test, A_Point_On_The_Camera_Axis_Projects_To_The_View_Centre)
{
    Add_Level("");
    Open();
    m_cameras[0]->Set_Location(Vec3(3.0f, -2.0f, 0.0f), false);
    Load_And_Build();
    const Vec2 centre = m_levels->Project_To_Screen_UV(Vec3(3.0f, -2.0f, 0.0f));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    // Right of and above the axis: right of and above the centre (v grows downwards).
    const Vec2 off = m_levels->Project_To_Screen_UV(Vec3(4.0f, -1.0f, 0.0f));
    EXPECT_GT(off.x, 0.5f);
    EXPECT_LT(off.y, 0.5f);
    const Vec2 screen = m_levels->Project_To_Screen(Vec3(4.0f, -1.0f, 0.0f));
    // The screen's x runs from -16/9 to 16/9 and u from 0 to 1. Adding 16/9 and dividing by the
    // whole width of 32/9 maps one to the other: x = 0 gives 0.5 and x = 16/9 gives 1.
    EXPECT_NEAR(off.x, (screen.x + 16.0f / 9.0f) / (32.0f / 9.0f), 1e-5f);
}

TEST_F(Level_Manager_Test, Unloading_Leaves_No_Level_Provider_Or_Particle_System_Behind)
{
    Add_Level("");
    Open();
    Load_And_Build();
    u32 level_ids[3];
    u32 provider_ids[3];
    for (s32 i = 0; i < 3; ++i) {
        // The ids are noted before unloading, since the pointers must not be used afterwards.
        // Looking the ids up later shows that the objects themselves are gone and not just the
        // manager's links to them.
        level_ids[i] = m_levels->Get_Layer_Level(i)->Get_Id();
        provider_ids[i] = m_levels->Get_Layer_Camera_Provider(i)->Get_Id();
    }
    m_levels->Set_Layer_Particles_Paused(true);
    m_levels->Unload_Layers();
    m_levels->Set_Layer_Particles_Paused(false); // nothing left to pause
    for (s32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_levels->Get_Layer_Level(i), nullptr);
        EXPECT_EQ(m_levels->Get_Layer_Particle_System(i), nullptr);
        EXPECT_EQ(m_levels->Get_Layer_Camera_Provider(i), nullptr);
    }
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(Find_Level(level_ids[i]), nullptr);
        EXPECT_EQ(Find_Camera_Provider(provider_ids[i]), nullptr);
    }
    // The colour-key level stays until the manager goes.
    ASSERT_NE(m_levels->Get_Color_Key_Level(), nullptr);
    const u32 color_key = m_levels->Get_Color_Key_Level()->Get_Id();
    m_levels.reset();
    EXPECT_EQ(Find_Level(color_key), nullptr);
}

// The budget depends only on its two arguments, so no fixture or loaded level is needed. A
// gameplay layer gets 20000 vertices, or 40000 in the largest rooms; the other layers stay at
// 10000 even there.
TEST(Level_Manager_Budgets, The_Largest_Rooms_Give_Their_Gameplay_Layer_More_Particles)
{
    struct Case {
        u32 level;
        bool gameplay;
        u32 vertices;
    };
    const Case cases[] = {
        {Id("levels.boss_room_05"), true, 40000},  {Id("levels.boss_room_05"), false, 10000},
        {0x55456944u, true, 40000},                {Id("levels.boss_room_04"), true, 20000},
        {Id("levels.boss_room_04"), false, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(Level_Manager::Particle_Vertex_Budget(c.level, c.gameplay), c.vertices);
    }
}

TEST_F(Level_Manager_Test, Protoscenes_Come_From_The_Level_Set_Into_The_Gameplay_Level_While_It_Exists)
{
    Add_Level("");
    // This scene is packed, but its name does not belong to the level, so the level's set never
    // asks for it.
    m_world.Add_Scene("unlisted_proto", "0 0 0 1 1 1");
    Open();
    EXPECT_EQ(m_level_services.protoscenes, nullptr);
    Load_And_Build();
    // The level lends its source through the services from the build until the layers are
    // unloaded. The pointer is not to be kept past Unload_Layers, which sets the services' pointer
    // back to null.
    Protoscene_Source* source = m_level_services.protoscenes;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Get_Gameplay_Level(), m_levels->Get_Gameplay_Level());
    EXPECT_EQ(source->Get_Scene_Stream(), static_cast<Scene_Stream*>(m_levels->Get_Scene_Source()));
    struct Case {
        const char* name;
        bool global;
        bool found;
    };
    const Case cases[] = {
        {"levels.lm_test.layer_1", false, true}, // the level's set asked for it
        {"unlisted_proto", false, false},        // in the stream, but no set asked for it
        {"levels.lm_test.layer_1", true, false}, // no game-wide sets here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resource_Handle scene;
        source->Find_Scene(scene, Id(c.name), c.global);
        EXPECT_EQ(scene.Value() != nullptr, c.found);
    }
    m_levels->Unload_Layers();
    EXPECT_EQ(m_level_services.protoscenes, nullptr);
}

TEST_F(Level_Manager_Test, Decorations_Find_Their_Layers_And_Scenes_Through_The_Level_While_It_Exists)
{
    Add_Level("");
    Open();
    EXPECT_EQ(m_level_services.decoration_resources, nullptr);
    Load_And_Build();
    ASSERT_NE(m_level_services.decoration_resources, nullptr);
    Decoration_Resources& resources = *m_level_services.decoration_resources;
    EXPECT_EQ(resources.Get_Gameplay_Layer(), m_levels->Get_Gameplay_Layer());
    // The range goes one step past the five slots on both sides, so -1 and 5 check that an index
    // outside them gets the same answer as from the manager.
    for (s32 layer = -1; layer <= 5; ++layer)
        EXPECT_EQ(resources.Get_Layer_Level(layer), m_levels->Get_Layer_Level(layer)) << layer;
    // Two layers must differ, or the loop above would also pass if both sides gave null for every
    // index.
    EXPECT_NE(resources.Get_Layer_Level(0), resources.Get_Layer_Level(1));
    Resource_Handle scene;
    resources.Find_Scene(scene, Id("levels.lm_test.layer_1"));
    EXPECT_NE(scene.Value(), nullptr);
    // The handle still holds the scene found just before, so a null value shows that a failed
    // search empties it.
    resources.Find_Scene(scene, Id("levels.lm_test.no_such_scene"));
    EXPECT_EQ(scene.Value(), nullptr);
    // No game-wide sets here: neither an image by index nor a blend animation is found.
    resources.Find_Global_Scene_By_Index(scene, 3);
    EXPECT_EQ(scene.Value(), nullptr);
    EXPECT_FALSE(resources.Find_Blend_Animation(Id("levels.lm_test.no_such_animation")));
    m_levels->Unload_Layers();
    EXPECT_EQ(m_level_services.decoration_resources, nullptr);
}

// An object of a level with a scene of its own; with a default scene (from the level's set) it
// shows that from the moment it has a level.
class Scene_Entity : public Entity_Base {
public:
    // With 0 there is no default scene, and the entity shows one only when Create_Protoscene_At is
    // called.
    explicit Scene_Entity(u32 default_scene = 0) : Entity_Base(1, {0.0f, 0.0f}, 0.0f, default_scene)
    {
        m_protoscene_name = default_scene;
    }
};

TEST_F(Level_Manager_Test, Two_Games_Levels_Each_Lend_Their_Scenes_Only_To_What_Is_Made_In_Them)
{
    Add_Level("");
    Open();
    // Two games, each with its app context and its level; the second's manager builds the same level.
    Game_Context first_context;
    Game_Context second_context;
    // Declared before the second manager, which is given a pointer to it, so it is destroyed after
    // that manager.
    Level_Services second_services;
    second_services.collision = m_collision.Get();
    auto second = std::make_unique<Level_Manager>();
    second->Set_Level_Services(&second_services);
    const Ref_Ptr<Ingame_Camera> second_cameras[2] = {Ref_Ptr<Ingame_Camera>(new Ingame_Camera(3)),
                                                      Ref_Ptr<Ingame_Camera>(new Ingame_Camera(4))};
    {
        Game_Context_Scope scope(first_context);
        Load_And_Build();
    }
    {
        Game_Context_Scope scope(second_context);
        second->Load_Level(m_topology.Get(), Id(L));
        ASSERT_TRUE(Step_Until([&] {
            // Step_Until updates only the fixture's own manager, so the second one has to be
            // updated within the condition or its load would never end.
            second->Update_Resources();
            return second->Is_Level_Loaded();
        }));
        second->Build_Level(false, second_cameras[0], second_cameras[1]);
    }
    Level* first_level = m_levels->Get_Gameplay_Level();
    Level* second_level = second->Get_Gameplay_Level();
    ASSERT_NE(first_level, nullptr);
    ASSERT_NE(second_level, nullptr);
    ASSERT_NE(first_level, second_level);
    // The counts are taken before anything is placed. The entities and the decoration below stay
    // alive to the end of the test, so the second level's count rises by one with each of them and
    // does not fall back.
    const u32 first_placed = first_level->m_root->Get_Component_Count();
    const u32 second_placed = second_level->m_root->Get_Component_Count();

    // The first game's context is current, yet everything below is made in the second game's level.
    Game_Context_Scope scope(first_context);
    Scene_Entity entity;
    entity.Set_Level(&second_services);
    entity.Create_Protoscene_At(Id("levels.lm_test.layer_1"), false, nullptr, 0, 0, {1.0f, 1.0f});
    EXPECT_TRUE(entity.Has_Proto());
    EXPECT_EQ(second_level->m_root->Get_Component_Count(), second_placed + 1) << "a scene of the entity's own";

    // A kind's default scene waits for the level the object is added to.
    Scene_Entity with_default(Id("levels.lm_test.layer_1"));
    EXPECT_FALSE(with_default.Has_Proto()) << "no level yet, no scene";
    with_default.Set_Level(&second_services);
    EXPECT_TRUE(with_default.Has_Proto());
    EXPECT_EQ(second_level->m_root->Get_Component_Count(), second_placed + 2) << "a default scene";

    Decoration_Manager decorations;
    decorations.Set_Level(&second_services);
    Decoration_Def def;
    def.node_name_md5 = Id("second_game_scenery");
    def.asset_md5 = Id("levels.lm_test.layer_1");
    def.kind = Deco_Scene;
    def.activation_type = Deco_Activate_Always;
    // The index is taken from the second manager, and the decorations were given the second game's
    // services, so the layer is looked up in that game's level.
    def.layer_idx = second->Get_Gameplay_Layer();
    ASSERT_NE(decorations.Spawn(def), nullptr);
    EXPECT_EQ(second_level->m_root->Get_Component_Count(), second_placed + 3) << "a decoration's scene";

    EXPECT_EQ(first_level->m_root->Get_Component_Count(), first_placed) << "nothing reached the first game's level";
}

TEST_F(Level_Manager_Test, An_Undefined_Level_Builds_Empty)
{
    // No level is added, so the world holds only what SetUp put there. The steps are written out
    // because Load_And_Build would load the standard level.
    Open();
    m_levels->Load_Level(m_topology.Get(), Id("levels.nowhere"));
    ASSERT_TRUE(Step_Until([&] { return m_levels->Is_Level_Loaded(); }));
    m_levels->Build_Level(false, m_cameras[0], m_cameras[1]);
    m_levels->Run_Spawner(m_cameras[0], m_cameras[1]);
    // An undefined level still counts as loaded and can be built and run. It has no layers, so the
    // gameplay layer is -1, but its id is kept.
    EXPECT_EQ(m_levels->Get_Gameplay_Layer(), -1);
    EXPECT_EQ(m_levels->Get_Layer_Level(0), nullptr);
    EXPECT_EQ(m_levels->Get_Level_Id(), Id("levels.nowhere"));
    EXPECT_EQ(m_log->Count("Level_Manager: level 0x" + [] {
                  char text[16];
                  // The log writes the id as eight capital hex digits with leading zeros, so the
                  // expected line is made in the same form.
                  std::snprintf(text, sizeof text, "%08X", Id("levels.nowhere"));
                  return std::string(text);
              }() + " is not defined in the world topology."),
              1);
}

} // namespace
