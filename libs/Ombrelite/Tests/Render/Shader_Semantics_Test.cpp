// Shader semantics: every value for a known camera, object and target, the mapping's rules, the fill.
#include "Render_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Exceptions/Assertion.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Render/Effect_Passes.h"
#include "Render/Shader_Param.h"
#include "Scenery/Render_Controls.h"
#include "Script_Test_Support.h"

#include "D3D9/Backend.h"
#include "D3D9/recording/Recording_Direct3D.h"

#include <cmath>

namespace {

using namespace Render_Test;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Camera: rotated about x (rows 1 and 2 of (0, 0.8, 0.6) and (0, -0.6, 0.8)) at (0, 2, -10);
// projection: Direct3D's left-handed perspective, 90 degrees, 16:9, depth 0 at 1 to 1 at 101;
// object: axes (0, 2, 0), (-3, 0, 0), (0, 0, 1) at (3, 4, 5). Render target 0 is 1280 x 720 and
// the viewport 1280 x 600. The object's origin lands at clip (1.6875, 10.6, 9.898, 10.8): depth
// 9.898 / 10.8 = 0.916, inside Direct3D's [0, 1].
const Mtx44 g_camera = {{1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 2, -10, 1}};
// Matrices act on row vectors, with the translation in the last row. The origin (3, 4, 5) less the
// camera position is (3, 2, 15); against the camera's rows that gives eye space (3, 2 * 0.8 + 15 *
// 0.6, 2 * -0.6 + 15 * 0.8) = (3, 10.6, 10.8). The projection then gives x = 3 * 0.5625 = 1.6875,
// z = 1.01 * 10.8 - 1.01 = 9.898 and w = 10.8.
const Mtx44 g_world = {{0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}};

class Semantics_Test : public ::testing::Test {
protected:
    // The target is made without a device: it has a size but no surface, which is enough because
    // the semantics here are computed and nothing is drawn.
    Semantics_Test()
        : m_view(g_camera, Perspective(1.5707964f, 16.0f / 9.0f, 1.0f, 101.0f), 1.5707964f, 1.0f, 101.0f,
                 16.0f / 9.0f),
          m_target(nullptr, 1280, 720)
    {
        Create_Render_Target_Manager(m_manager);
        Weak_Handle<Render_Target> target;
        m_target.Attach(target);
        m_manager->Set_Render_Target(target, 0);
        // The viewport is deliberately shorter than the target, so a value shows which of the two
        // it is made from: SCREEN_HEIGHT is 600 / 2 = 300, while PIXEL_SIZE is (1 / 1280, 1 /
        // 720).
        m_manager->Set_Viewport({0, 0}, {1280, 600});

        m_object.m_view = &m_view;
        m_object.m_world_matrix = &g_world;
        m_object.m_first_color = m_colors;
        m_object.m_second_color = m_colors + 4;
        m_object.m_bone_matrices = m_bones;
        m_object.m_bone_matrix_count = 2;
        m_object.m_draw_data = &m_draw;
        // The mesh's first bone names current matrix 1, not this one, so a factor of 2 in the
        // SKELETON rows would mean that the mesh's bone indices were ignored.
        m_bones[0] = JQZ_ORVO::Mtx44_Scale({2, 2, 2});
        m_bones[1] = Mtx44::Identity();
        m_bones[1].At(3, 1) = 10.0f;
        // Inverse bind (x + 1) followed by current matrix 1 (y + 10) gives the translation (1, 10,
        // 0). A bone is written as four groups of three floats packed into three rows, so those
        // numbers end the third row: 1, 1, 10, 0.
        m_mesh_bones[0] = {Mtx44::Identity(), 1};
        m_mesh_bones[0].inverse_bind.At(3, 0) = 1.0f;
        m_mesh_bones[1] = {Mtx44::Identity(), 5}; // past the current matrices: identity
        m_draw.bones = m_mesh_bones;
        m_draw.bone_count = 2;

        // In FOG_COEFF this becomes the start, 1 / (1000 - 100) = 0.00111, and then the two limits
        // unchanged.
        m_fog->Set_Linear_Fog(100, 1000, 0.25f, 0.75f);
        m_fog->Set_Fog_Color(0.1f, 0.2f, 0.3f);
        m_fog->Set_Fog_Enabled(true);
        Set_Fog_Source(m_fog.Get());
    }

    // The value of semantic written into rows rows (row i+1 past the end keeps a sentinel).
    std::vector<float> Value(const char* semantic, u32 rows)
    {
        // Looks the function up by hash, as the effect's parameters do, so a missing mapping entry
        // fails here and is not taken for a wrong value.
        const Parameter_Apply apply = Find_Parameter_Apply(Generate_MiniMD5(semantic));
        EXPECT_NE(nullptr, apply) << semantic;
        // One row more than asked for, all set to -7. What the function leaves alone stays
        // recognisable, and a write past the end shows in the extra row.
        std::vector<Parameter_Row> dest(rows + 1, Parameter_Row{{-7, -7, -7, -7}});
        if (apply)
            apply(m_object, dest.data(), dest.data() + rows);
        for (float v : dest[rows].v)
            EXPECT_EQ(-7.0f, v) << semantic << " wrote past its rows";
        std::vector<float> out;
        for (u32 r = 0; r < rows; ++r)
            out.insert(out.end(), dest[r].v, dest[r].v + 4);
        return out;
    }

    // Declared first, so the mapping is initialised before the other members are built and shut
    // down after they are gone.
    Mapping_Scope m_mapping;
    View_Setup m_view;
    Surface_Target m_target;
    JQZ_ORVO::Owner_Ptr<Render_Target_Manager> m_manager;
    Tridex_Object m_object;
    float m_colors[8] = {0.5f, 0.25f, 1, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f};
    Mtx44 m_bones[2];
    // Filled in the constructor body and read through m_draw, which holds only the address and the
    // count; a test can therefore swap in other bones by changing those two.
    Mesh_Bone m_mesh_bones[2];
    Mesh_Draw_Data m_draw;
    JQZ_ORVO::Ref_Ptr<Fog_Control> m_fog{new Fog_Control_Impl};
};

struct Semantic_Case {
    const char* semantic;
    // The parameter kind as a number: 0 for values that belong to the view, as PIXEL_SIZE does,
    // and 2 for values that belong to the object, as CUSTOM_COLOR does.
    u32 kind;
    // Rows of four floats handed to the function; expected must hold exactly four times as many
    // numbers.
    u32 rows;
    std::vector<float> expected;
};

// VERTEX_TO_UV maps clip space to texture space with half a pixel of the target added. For the
// origin, u = 0.5 * 1.6875 + (0.5 + 0.5 / 1280) * 10.8 = 6.24796875 and v = -0.5 * 10.6 + (0.5 +
// 0.5 / 720) * 10.8 = 0.1075. WORLD_TO_UV has no such half pixel: its last row starts with 0.5 *
// 9.2 = 4.6. In BILLBOARD only the lengths of the object's axes survive, times the projection: 2 *
// 0.5625 = 1.125 and 3 * 1 = 3.
const Semantic_Case g_cases[] = {
    {"TRANSFORMATION", 2, 4, {0, 1.6, -1.212, -1.2, -1.6875, 0, 0, 0, 0, 0.6, 0.808, 0.8, 1.6875, 10.6, 9.898, 10.8}},
    {"NORMAL_TO_WORLD", 2, 3, {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0}},
    {"VERTEX_TO_WORLD", 2, 4, {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}},
    {"VERTEX_TO_EYE", 2, 4, {0, 1.6, -1.2, 0, -3, 0, 0, 0, 0, 0.6, 0.8, 0, 3, 10.6, 10.8, 1}},
    {"WORLD_TO_EYE", 2, 4, {1, 0, 0, 0, 0, 0.8, -0.6, 0, 0, 0.6, 0.8, 0, 0, 4.4, 9.2, 1}},
    {"WORLDNORMAL_TO_EYE", 2, 3, {1, 0, 0, 0, 0, 0.8, -0.6, 0, 0, 0.6, 0.8, 0}},
    {"VIEW_TO_OBJ", 2, 4, {0, -0.75, 0, 0, 0.177777778, 0, 0.6, 0, -0.133333333, 0, 0.8, 0, -0.444444444, 2.25, -15, 1}},
    {"VERTEX_TO_UV", 2, 4, {-0.60046875, -1.40083333, -1.212, -1.2, -0.84375, 0, 0, 0, 0.4003125, 0.100555556, 0.808, 0.8, 6.24796875, 0.1075, 9.898, 10.8}},
    {"WORLD_TO_UV", 2, 4, {0.28125, 0, 0, 0, -0.3, -0.7, -0.606, -0.6, 0.4, 0.1, 0.808, 0.8, 4.6, 2.4, 8.282, 9.2}},
    {"VIEW_TO_OBJ_NRM", 2, 4, {1, 0, 0, -3, 0, 0.8, -0.6, -2, 0, 0.6, 0.8, -15, 0, 0, 0, 1}},
    {"BILLBOARD", 2, 4, {1.125, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1.01, 1, 3, 4, 5, 1}},
    {"WORLD_TO_SCREEN", 0, 4, {0.5625, 0, 0, 0, 0, 0.8, -0.606, -0.6, 0, 0.6, 0.808, 0.8, 0, 4.4, 8.282, 9.2}},
    {"CAMERA_POS_WORLD", 0, 1, {0, 2, -10, 0}},
    {"CAMERA_TRANSFORM", 0, 4, {1, 0, 0, 0, 0, 0.8, 0.6, 0, 0, -0.6, 0.8, 0, 0, 2, -10, 1}},
    {"XZ_CAMERA_TRANSFORM", 0, 4, {1, 0, 0, 0, 0, 0.857492926, 0.514495755, 0, 0, 0, 1, 0, 0, 2, -10, 1}},
    {"PROJECTION_TRANSFORM", 0, 4, {0.5625, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01, 1, 0, 0, -1.01, 0}},
    {"PROJECTION_CONFIG", 0, 1, {1.77777778, -1, -0.99009901, 1}},
    {"SCREEN_HEIGHT", 0, 1, {300, 300, 300, 300}},
    {"ASPECT_SCALE", 0, 1, {1, 0.5625, 0, 0}},
    {"FOV_SCALE", 0, 1, {0.611512297, 0.925207177, 0, 0}},
    {"PIXEL_SIZE", 0, 1, {0.00078125, 0.00138888889, 0, 0}},
    {"LIGHT_ENV2", 0, 2, {1, 0, 0, 0, 0, 0.8, 0.6, 0}},
    {"FOG_COEFF", 0, 1, {100, 0.00111111111, 0.25, 0.75}},
    {"FOG_COLOR", 0, 1, {0.1, 0.2, 0.3, 0}},
    {"REFLECTION_TRANSFORM", 0, 3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
    {"LIGHTMAP_BUMP_TWEAK", 0, 1, {0.5, 1, 0, 0}},
    {"TEMPORARY_DEBUG_TWEAK", 0, 1, {0, 0, 0, 0}},
    {"TEMPORARY_DEBUG_TWEAK2", 0, 1, {0, 0, 0, 0}},
    {"CUSTOM_COLOR", 2, 1, {0.5, 0.25, 1, 0.75}},
    {"CUSTOM_COLOR_SPEC", 2, 2, {0.5, 0.25, 1, 0.75, 0.1, 0.2, 0.3, 0.4}},
    {"DIRLIGHT_COLORS", 0, 2, {0, 0.3, 0.6, 1, 0.3, 0.2, 0.1, 0}},
    {"CLUTTER_VTX_SIZE", 2, 1, {0, 0, 0, 0}},
    {"CLUTTER_DEBUG", 0, 1, {0, 0, 0, 0}},
    {"WATER_UV_SCALE", 0, 1, {0.5, 1.7, 5.2, 0}},
    {"WATER_WEIGHTS", 0, 1, {1, 1, 1, 0}},
    {"WATER_SPECULAR", 0, 1, {40, 12, 5000, 100}},
    {"WATER_SHORE_SCALE", 0, 1, {0.3, 0.3, 0.2, 0.1}},
    {"WATER_SHORE_TWEAK", 0, 4, {0, 0.3, 0.666, 8, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"WATER_SHORE_CURVE", 0, 4, {2.7, -8.1, 5.4, 0, 6.75, -13.5, 6.75, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"HAIR_DEBUG", 0, 1, {0, 0, 1, 0}},
    {"WATER_ALPHA_LIMIT", 0, 1, {0, 0, 0, 0}},
    {"SKELETON", 2, 6, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 10, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
};

TEST_F(Semantics_Test, Every_Value_For_A_Known_Camera_Object_And_Target)
{
    for (const Semantic_Case& c : g_cases) {
        EXPECT_EQ(c.kind, Find_Parameter_Kind(Generate_MiniMD5(c.semantic))) << c.semantic;
        const std::vector<float> value = Value(c.semantic, c.rows);
        // Stops the test on a size mismatch, because the loop below indexes both vectors with the
        // same i.
        ASSERT_EQ(c.expected.size(), value.size()) << c.semantic;
        // The tolerance grows with the value: 0.00001 around zero, about 0.05 at 5000, since a
        // float keeps a fixed number of digits and not a fixed step.
        for (std::size_t i = 0; i < value.size(); ++i)
            EXPECT_NEAR(c.expected[i], value[i], 1e-5f * (1.0f + std::fabs(c.expected[i])))
                << c.semantic << " element " << i;
    }
}

TEST_F(Semantics_Test, Unsupported_Semantics_Report_And_Write_Nothing)
{
    const char* const reported[] = {"TEXTURE_TRANSFORM", "VIEW_TEXTURE_TRANSFORM", "LIGHT_CONE", "LIGHT_SOURCE",
                                    "LIGHT_VECTOR", "LIGHT_ENV", "PARTICLE_LIGHT_DATA", "LIGHT_SPEC_COLOR"};
    for (const char* semantic : reported) {
        // Set to -7 again for each semantic, so the check after the throw proves that the function
        // gave up before writing.
        Parameter_Row row = {{-7, -7, -7, -7}};
        EXPECT_THROW(Find_Parameter_Apply(Generate_MiniMD5(semantic))(m_object, &row, &row + 1),
                     JQZ_ORVO::Assertion)
            << semantic;
        EXPECT_EQ(-7.0f, row.v[0]) << semantic;
    }
    // These three are mapped to functions that neither report nor write: both rows keep their -7.
    for (const char* semantic : {"WAVE_OFFSET", "CLUTTER_WIND", "WATER_SHORE_WIND"})
        EXPECT_EQ(std::vector<float>(8, -7.0f), Value(semantic, 2)) << semantic;
    // The reflection rows must be exactly three.
    Parameter_Row rows[4] = {};
    // The table covers the accepted case of three rows; with four the function asserts instead of
    // filling part of them.
    EXPECT_THROW(Find_Parameter_Apply(Generate_MiniMD5("REFLECTION_TRANSFORM"))(m_object, rows, rows + 4),
                 JQZ_ORVO::Assertion);
}

TEST_F(Semantics_Test, Fog_Without_Source_Or_Disabled_And_The_Controls_Defaults)
{
    const std::vector<float> off_coeff = {1000000, 2000000, 0, 1};
    const std::vector<float> off_color = {0, 0, 1, 0};
    Set_Fog_Source(nullptr);
    EXPECT_EQ(off_coeff, Value("FOG_COEFF", 1));
    EXPECT_EQ(off_color, Value("FOG_COLOR", 1));
    // A fresh control is disabled.
    JQZ_ORVO::Ref_Ptr<Fog_Control> fresh(new Fog_Control_Impl);
    // A source that is present but disabled must give the same rows as no source at all.
    Set_Fog_Source(fresh.Get());
    EXPECT_EQ(off_coeff, Value("FOG_COEFF", 1));
    // Enabled before any linear fog: the start and end it was made with, then (0, 1).
    fresh->Set_Fog_Enabled(true);
    // 1 / 900 comes from the distances 100 and 1000 that the control is made with.
    EXPECT_EQ((std::vector<float>{100, 1.0f / 900.0f, 0, 1}), Value("FOG_COEFF", 1));
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0}), Value("FOG_COLOR", 1));
    fresh->Set_Linear_Fog(100, 1000, 0, 1);
    const std::vector<float> linear = Value("FOG_COEFF", 1);
    // Setting a density turns the linear flag off in the settings, yet the coefficients stay those
    // of the linear fog.
    fresh->Set_Fog_Density(0.02f);
    EXPECT_EQ(linear, Value("FOG_COEFF", 1)) << "the density is read by no semantic";
    EXPECT_FALSE(fresh->Get_Fog_Settings().linear);

    JQZ_ORVO::Ref_Ptr<Camera_Control> camera(new Camera_Control_Impl);
    // Held by reference, so the checks after the setters see the new values without asking the
    // control again.
    const Camera_Settings& settings = camera->Get_Camera_Settings();
    EXPECT_EQ(Mtx44::Identity(), settings.transform);
    EXPECT_EQ(1.570795f, settings.fov);
    EXPECT_EQ(800.0f, settings.far_plane);
    EXPECT_EQ(10.0f, settings.near_plane);
    EXPECT_EQ(0, settings.projection_kind);
    camera->Set_Transform(&g_world);
    camera->Set_Fov(1.0f);
    camera->Set_Near(0.5f);
    camera->Set_Far(50.0f);
    camera->Set_Projection_Kind(1);
    camera->Set_Vector(1, 2, 3);
    EXPECT_EQ(g_world, settings.transform);
    EXPECT_EQ(1, settings.projection_kind);
    EXPECT_EQ(3.0f, settings.vector[2]);
    EXPECT_TRUE(settings.changed) << "set at construction; the setters leave it";
}

TEST_F(Semantics_Test, Without_Target_Or_Colours_Or_Bones)
{
    // With the manager gone there is no target to take a size from, and each axis falls back to 1.
    m_manager.Reset();
    EXPECT_EQ((std::vector<float>{1, 1, 0, 0}), Value("PIXEL_SIZE", 1)) << "no division by a zero size";
    // Only the first colour is taken away. The second is still set, but CUSTOM_COLOR_SPEC then
    // gives white and a zero row, so it counts only together with the first.
    m_object.m_first_color = nullptr;
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), Value("CUSTOM_COLOR", 1));
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1, 0, 0, 0, 0}), Value("CUSTOM_COLOR_SPEC", 2));
    // The count still says 2 and the first inverse bind still shifts x by 1. Plain identities come
    // out, so without current matrices the bind pose is not applied either.
    m_object.m_bone_matrices = nullptr;
    const std::vector<float> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<float> both = identity;
    both.insert(both.end(), identity.begin(), identity.end());
    EXPECT_EQ(both, Value("SKELETON", 6));
    // Four rows hold one bone; the fourth row is left alone.
    std::vector<float> one = identity;
    one.insert(one.end(), 4, -7.0f);
    // A bone takes three whole rows, and one remaining row is too few for another, so it keeps the
    // sentinel.
    EXPECT_EQ(one, Value("SKELETON", 4));
    // Nine rows hold three of a mesh's four bones (Value checks the tenth row is untouched).
    Mesh_Bone four[4] = {};
    // Here the rows run out before the bones do: the loop must end at the smaller of the two
    // counts.
    m_draw.bones = four;
    m_draw.bone_count = 4;
    EXPECT_EQ(36u, Value("SKELETON", 9).size());
}

TEST(Parameter_Mapping, Game_Entries_Follow_The_Engines_And_Lookups_Ignore_Case)
{
    // The lambda captures nothing, so it converts to a plain function pointer; the comparisons
    // with Parameter_Apply below rely on that.
    auto game_value = [](const Tridex_Object&, Parameter_Row* first, Parameter_Row* end) {
        if (first != end)
            *first = {{42, 0, 0, 0}};
    };
    // The caller gives names and leaves the second field 0. The lookups by hash still succeed, so
    // an entry needs no hash from the game.
    const std::vector<Parameter_Mapping> game = {{"RIM_COEFF", 0, Parameter_Kind_View, game_value},
                                                 {"PIXEL_SIZE", 0, Parameter_Kind_Object, game_value}};
    Mapping_Scope scope(game);
    EXPECT_EQ(u32(Parameter_Kind_View), Find_Parameter_Kind(Generate_MiniMD5("RIM_COEFF")));
    EXPECT_EQ(Parameter_Apply(game_value), Find_Parameter_Apply(Generate_MiniMD5("rim_coeff")))
        << "ids are minimd5 of the upper-cased name";
    // The engine's entry of the same name comes first and wins.
    EXPECT_EQ(u32(Parameter_Kind_View), Find_Parameter_Kind(Generate_MiniMD5("PIXEL_SIZE")));
    // The same entry must decide both the kind and the function; a mixture would put a value into
    // the wrong group.
    EXPECT_NE(Parameter_Apply(game_value), Find_Parameter_Apply(Generate_MiniMD5("PIXEL_SIZE")));
    // An unknown semantic is the effect's own constant.
    EXPECT_EQ(u32(Parameter_Kind_Material), Find_Parameter_Kind(Generate_MiniMD5("DIFFUSE_MAP")));
    // A null function, unlike an assertion, is the normal answer for a semantic that the mapping
    // does not know.
    EXPECT_EQ(nullptr, Find_Parameter_Apply(Generate_MiniMD5("DIFFUSE_MAP")));
    // Frozen once initialised.
    EXPECT_THROW(Add_Parameter_Mappings(game.data(), game.data() + 1), JQZ_ORVO::Assertion);
}

TEST(Parameter_Mapping, Lookups_Before_Initialisation_Are_Assertion_Failures)
{
    // Makes the starting state certain whatever ran before, since the mapping is shared by the
    // whole process.
    Shutdown_Parameter_Mappings();
    EXPECT_FALSE(Are_Parameter_Mappings_Initialized());
    EXPECT_THROW(Find_Parameter_Kind(Generate_MiniMD5("FOG_COEFF")), JQZ_ORVO::Assertion);
    EXPECT_THROW(Find_Parameter_Apply(Generate_MiniMD5("FOG_COEFF")), JQZ_ORVO::Assertion);
    // Shutting down what was never initialised is allowed, and Mapping_Scope depends on it when it
    // begins.
    Shutdown_Parameter_Mappings();
}

// ---- The registry of tweakables --------------------------------------------------------------

TEST(Shader_Params, Scripts_Set_Tweakables_That_The_Next_Value_Reads)
{
    Mapping_Scope scope;
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(Script_Test::Log_Slot, Script_Test::Log_Flags);
    Script_Test::Test_Instance script;
    Tridex_Object object;
    // Applies a semantic afresh on each call, so it shows what the next draw would read and not a
    // stored result.
    auto value = [&](const char* semantic) {
        Parameter_Row row = {};
        Find_Parameter_Apply(Generate_MiniMD5(semantic))(object, &row, &row + 1);
        return std::vector<float>(row.v, row.v + 4);
    };
    EXPECT_EQ((std::vector<float>{0.5f, 1.7f, 5.2f, 0}), value("WATER_UV_SCALE"));
    // The name in capitals is not found, yet the script carries on and the third call still takes
    // effect.
    ASSERT_TRUE(script.Start("shader_param_set('shader__water__uv_scale_1', 2) "
                             "shader_param_set('SHADER__WATER__UV_SCALE_2', 9) "
                             "shader_param_set('shader__clutter__wind_x', 3)"));
    EXPECT_EQ((std::vector<float>{0.5f, 2, 5.2f, 0}), value("WATER_UV_SCALE"));
    EXPECT_EQ(std::vector<std::string>{"Warning: Could not set shader param 'SHADER__WATER__UV_SCALE_2' (not found)."},
              log->Texts())
        << "names are case-sensitive; wind_x is set silently";
    // Read from the variable itself, because CLUTTER_WIND writes no rows that could show it.
    EXPECT_EQ(3.0f, *Find_Shader_Param("shader__clutter__wind_x")->Get_Variable());
    // Tweakables are process-wide. Left at 2, this one would break the WATER_UV_SCALE row of the
    // table above in any test that runs later.
    Set_Shader_Param("shader__water__uv_scale_1", 1.7f);
    Set_Shader_Param("shader__clutter__wind_x", 0.0f);
}

TEST(Shader_Params, The_Engines_Tweakables_Start_At_Their_Values_And_A_Later_Name_Replaces)
{
    const struct {
        const char* name;
        float value;
    } rows[] = {{"shader__clutter__fade_end", 60},
                {"shader__clutter_wind_ripple_fade", 1.5f},
                {"shader__hair__debug_specular_uv_scale", 1},
                {"shader__water__shore__phase_2", 0.666f},
                {"shader__water__spec_pow_x2", 5000},
                {"shader__water__uv_scale_2", 5.2f}};
    for (const auto& row : rows) {
        Shader_Param* param = Find_Shader_Param(row.name);
        ASSERT_NE(nullptr, param) << row.name;
        EXPECT_EQ(row.value, *param->Get_Variable()) << row.name;
        EXPECT_STREQ(row.name, Get_Shader_Param_Name(param));
    }
    EXPECT_EQ(nullptr, Find_Shader_Param("shader__water__uv_scale_3"));

    // Static, because the registry finds parameters by name long after this test, and locals would
    // leave it pointing at a dead stack frame.
    static float s_first = 1.0f, s_second = 2.0f;
    static Shader_Param s_a("shader__test__twice", &s_first);
    static Shader_Param s_b("shader__test__twice", &s_second);
    Set_Shader_Param("shader__test__twice", 5.0f);
    // The replaced variable keeps its 1: a set reaches only the parameter registered last under
    // the name.
    EXPECT_EQ(1.0f, s_first);
    EXPECT_EQ(5.0f, s_second);
}

// ---- Filling a shader's groups -----------------------------------------------------------------

class Parameter_Fill_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_d3d = m_recorder.Create_Direct3D();
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.Windowed = TRUE;
        ASSERT_EQ(D3D_OK, m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &m_device));
    }
    void TearDown() override
    {
        // The mesh holds the effect, which holds device objects, so it must go before the device
        // for the recorder to end up with no live objects.
        m_mesh.reset();
        m_device->Release();
        m_d3d->Release();
        EXPECT_TRUE(m_recorder.Live_Objects().empty());
    }

    // Reads what the effect itself holds, after the commit, and not the parameter block; padding
    // in the block does not appear here.
    std::vector<float> Floats(const char* parameter)
    {
        const std::vector<unsigned char> bytes = JQZ_D3D9::Effect_Value_Bytes(m_mesh->shader.effect, parameter);
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }

    Mapping_Scope m_mapping;
    JQZ_D3D9::Recorder m_recorder;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::unique_ptr<Test_Mesh> m_mesh = std::make_unique<Test_Mesh>();
};

TEST_F(Parameter_Fill_Test, A_Parameter_Gets_At_Most_The_Bytes_It_Holds)
{
    // Effect data is untrusted: a matrix semantic on a vector, a skeleton on one bone, a packed
    // matrix, next to a neighbour that must not be overwritten.
    m_mesh->Set_Effect(Make_Effect(m_device, Effect_Text("param float4 SMALL : TRANSFORMATION\n"
                                                          "param float4x3 BONES : SKELETON\n"
                                                          "param float3x3 PACKED : VERTEX_TO_WORLD\n"
                                                          "param float4 NEXT : CUSTOM_COLOR\n"
                                                          "param float4 FOG : FOG_COLOR\n"
                                                          "param texture DIFFUSE : DIFFUSE_MAP\n")));
    const Shader_Record& shader = m_mesh->shader;
    EXPECT_EQ(16u, Get_Parameter_Group_Size(shader, Parameter_Kind_View));
    // Each parameter takes whole rows of 16 bytes in the block: the four-by-three matrix is 12
    // floats, 48 bytes, and the three-by-three one is 36 bytes of floats that also take 48.
    EXPECT_EQ(16u + 48u + 48u + 16u, Get_Parameter_Group_Size(shader, Parameter_Kind_Object));
    EXPECT_EQ(16u, Get_Parameter_Group_Size(shader, Parameter_Kind_Material));
    const Parameter_Group& objects = shader.groups[Parameter_Kind_Object];
    ASSERT_EQ(4, objects.end - objects.first);
    // The ids must rise strictly, because a bisection cannot find its way in an unsorted group.
    for (const Shader_Parameter* p = objects.first + 1; p != objects.end; ++p)
        EXPECT_LT(p[-1].id, p->id) << "sorted by id for bisection";
    const u32 id = Generate_MiniMD5("CUSTOM_COLOR");
    EXPECT_EQ(id, Find_Shader_Parameter(objects, id)->id);

    Tridex_Object object;
    const float color[4] = {0.5f, 0.25f, 1, 0.75f};
    object.m_first_color = color;
    m_mesh->Bind(object, &g_world);
    // Filling writes only to the object's block. The effect sees nothing until
    // Commit_Parameter_Bindings, between Begin_Effect and End.
    Fill_Parameter_Group(objects, object, object.m_parameter_block);
    for (const Shader_Parameter* p = objects.first; p != objects.end; ++p)
        EXPECT_TRUE(p->enabled);
    Fill_Parameter_Group(shader.groups[Parameter_Kind_View], object, shader.view_block);
    // Needed for the drawing calls only: they are given no device. It is taken away again once the
    // effect has ended.
    Set_Global_D3D9_Device(m_device);
    Begin_Effect(m_mesh->shader);
    Commit_Parameter_Bindings(object);
    m_mesh->shader.effect->End();
    Set_Global_D3D9_Device(nullptr);

    // The object has no view, so TRANSFORMATION comes out as the world matrix alone; with the
    // camera of the table this row would be (0, 1.6, -1.212, -1.2).
    EXPECT_EQ((std::vector<float>{0, 2, 0, 0}), Floats("SMALL")) << "row 0 of the world matrix only";
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 1, 0.75f}), Floats("NEXT")) << "the neighbour is intact";
    EXPECT_EQ((std::vector<float>{0, 2, 0, -3, 0, 0, 0, 0, 1}), Floats("PACKED")) << "three floats of each row";
    EXPECT_EQ(std::vector<float>(12, 0.0f), Floats("BONES")) << "a mesh without bones writes none: the cleared block";
    EXPECT_EQ((std::vector<float>{0, 0, 1, 0}), Floats("FOG")) << "the view group goes with an effect's first draw";
}

TEST_F(Parameter_Fill_Test, A_Parameter_Larger_Than_A_Shader_Holds_Is_Left_Out)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                     JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines);
    // 300 rows of 16 bytes are 4800, over the limit; 256 rows are 4096 and just fit.
    m_mesh->Set_Effect(Make_Effect(m_device, Effect_Text("param float4 HUGE[300] : TRANSFORMATION\n"
                                                          "param float4 FITS[256] : VERTEX_TO_WORLD\n")));
    const Parameter_Group& objects = m_mesh->shader.groups[Parameter_Kind_Object];
    ASSERT_EQ(1, objects.end - objects.first);
    // The block is sized for FITS alone, so the parameter that is left out reserves no room
    // either.
    EXPECT_EQ(256u * 16u, objects.block_bytes);
    EXPECT_EQ(1, log->Count("Shader parameter 'HUGE' of 4800 bytes is larger than a shader can hold; left out."));
}

TEST_F(Parameter_Fill_Test, Records_Past_Their_Block_Are_Left_Alone)
{
    m_mesh->Set_Effect(Make_Effect(m_device, Effect_Text("param float4x4 M : VERTEX_TO_WORLD\n")));
    // The record is changed in place, so the group the fill walks through carries the bad offset.
    Shader_Parameter* p = m_mesh->shader.groups[Parameter_Kind_Object].first;
    Tridex_Object object;
    m_mesh->Bind(object, &g_world);
    float* data = static_cast<float*>(object.m_parameter_block->m_data);
    ASSERT_EQ(64u, object.m_parameter_block->m_size);
    // The parameter needs all 64 bytes, so only offset 0 fits. 16 runs over the end (16 + 64 = 80)
    // and 64 starts at it; 0xFFFFFFF0 + 64 wraps to 48 in 32 bits and would pass a check that
    // simply compares the sum with the size.
    for (u32 offset : {16u, 64u, 0xFFFFFFF0u}) {
        p->offset = offset;
        // Cleared first, because a successful fill sets it; if it is still 0 afterwards, the
        // record was skipped.
        p->enabled = 0;
        Fill_Parameter_Group(m_mesh->shader.groups[Parameter_Kind_Object], object, object.m_parameter_block);
        EXPECT_FALSE(p->enabled) << offset;
    }
    // A new block starts out zeroed and the world matrix is not zero, so a single stray row would
    // show.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.0f, data[i]);
}

} // namespace
