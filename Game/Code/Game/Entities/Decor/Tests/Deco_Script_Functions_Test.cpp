// Tests of the level script's decoration functions driven from Lua: a table of calls with their
// results or error texts, and the calls whose effect the decorations show.
#include "Decor_Test_Support.h"

#include "Game/Level_Script.h"
#include "Scripting/Scripting.h"

#include "K_Olva/Default/Transforms_Default.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <string>

using namespace Decor_Test;

namespace {

// Runs short Lua chunks against a small set of decorations and checks either the text that comes
// back or the state left in the manager, the scene and the particle recorder. SetUp binds a
// Level_Script to the fixture's level services and spawns a scene, a point sound and a particle
// for the chunks to name. Eval is the path into Lua for every test. Transforms and blend
// animations move on only with m_level->Update, so tests call it between a script call and the
// reading that depends on it.
class Deco_Script_Functions_Test : public Decor_Fixture {
protected:
    void SetUp() override
    {
        Decor_Fixture::SetUp();
        Create_Scripting(m_scripting);
        m_script = std::make_unique<Level_Script>();
        m_script->Set_Level(&m_deco_level);
        m_script->Restart();
        // A fatal failure here makes the test framework skip the test body, so Eval can use the
        // state without checking it again.
        ASSERT_NE(m_script->Get_Lua_State(), nullptr);

        Decoration_Def scene = Scene_Def("deco", Deco_Activate_Always);
        // Element 12 is the x translation. The expected locations in the call table build on this
        // 10.
        scene.spawn_transform.m[12] = 10.0f;
        ASSERT_NE(m_manager->Spawn(scene), nullptr);
        // layer_idx keeps its default of -1, which is the layer the call table expects for "snd".
        Decoration_Def sound;
        sound.kind = Deco_Audio_Point;
        sound.activation_type = Deco_Activate_Scripted;
        sound.node_name_md5 = Md5("snd");
        ASSERT_NE(m_manager->Spawn(sound), nullptr);
        Decoration_Def particle;
        particle.kind = Deco_Particle;
        // Deliberately not the scripted type, so that the particle kill test can see the type
        // change.
        particle.activation_type = Deco_Activate_Active_Area;
        particle.node_name_md5 = Md5("pfx");
        particle.asset_md5 = Md5("spark");
        ASSERT_NE(m_manager->Spawn(particle), nullptr);
        // A zero-length step brings the world transforms up to date for the first location query
        // without advancing any animation.
        m_level->Update(0.0f);
    }
    void TearDown() override
    {
        // The script goes before the scripting system it runs on, and before the base fixture
        // clears the level services it points to.
        m_script.reset();
        m_scripting.Reset();
        Decor_Fixture::TearDown();
    }
    // Runs chunk (with N = generate_minimd5); its one result as text, or "error: " and the message.
    std::string Eval(const std::string& chunk)
    {
        lua_State* L = m_script->Get_Lua_State();
        // The prefix runs straight into the chunk, so a chunk must not begin with a parenthesis, a
        // quote or a brace: Lua would take it as the argument of generate_minimd5.
        const std::string text = "local N = generate_minimd5 " + chunk;
        // Numbers count as strings here, but a boolean or nil comes back as its type name. That is
        // why chunks wrap booleans in tostring and end in return 'ok' when a call has no result to
        // show.
        std::string result;
        if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else if (lua_isstring(L, -1))
            result = lua_tostring(L, -1);
        else
            result = lua_typename(L, lua_type(L, -1));
        // Clears the result or the error message alike, so calls do not pile up on the shared
        // stack. The text has been copied by then, as Lua may free a string once it is off the
        // stack.
        lua_settop(L, 0);
        return result;
    }
    // The result of Find is used unchecked, so this is valid only while "deco" exists. The cast
    // holds because SetUp spawned it as a scene.
    Scene_Decoration& Scene() { return *static_cast<Scene_Decoration*>(m_manager->Find(Md5("deco"))); }

    JQZ_ORVO::Owner_Ptr<Scripting> m_scripting;
    std::unique_ptr<Level_Script> m_script;
};

// Each call and what it gives: its result, or "error: " and a text its error contains.
TEST_F(Deco_Script_Functions_Test, Calls_Give_Their_Results_Or_Errors)
{
    struct Case {
        const char* chunk;
        const char* expected;
    };
    // The rows run in order on the same script state and decorations, so a row that moved, spawned
    // or killed one would change what later rows see. The sub-node row adds the node's own (5, 6)
    // to the scene's (10, 0), giving "15 6". An unknown node is an error for some functions, while
    // the subset visibility and kill calls accept it silently.
    const Case cases[] = {
        {"local p = ENGINE_get_deco_location(N('deco')) return string.format('%g %g', p.x, p.y)", "10 0"},
        {"local p = ENGINE_get_deco_location_sub(N('deco'), N('sub_node')) return string.format('%g %g', p.x, p.y)",
         "15 6"},
        {"return string.format('%d', ENGINE_get_deco_layer(N('snd')))", "-1"},
        {"return string.format('%d', ENGINE_get_deco_layer(N('deco')))", "2"},
        {"return tostring(ENGINE_check_anim_event(N('deco'), N('event_ready')))", "false"},
        {"ENGINE_set_deco_visibility_subset(N('nobody'), N('subset')) return 'ok'", "ok"},
        {"ENGINE_kill_decoration(N('nobody')) return 'ok'", "ok"},
        {"ENGINE_set_anim_rate(N('deco'), 0.5) ENGINE_send_anim_event(N('deco'), 'event_enable') return 'ok'", "ok"},
        {"ENGINE_attached_deco_particle_fire(N('deco'), N('spark'), Vec3(1, 2, 3)) "
         "ENGINE_attached_deco_particle_kill(N('deco')) return 'ok'",
         "ok"},
        {"AUDIO_activate_deco_point_sound(N('snd')) AUDIO_shutdown_deco_point_sound(N('snd')) return 'ok'", "ok"},
        // Errors: missing nodes, wrong ids, counts.
        {"return ENGINE_get_deco_location(N('nobody'))", "error: Could not find node '<unknown>'"},
        {"return ENGINE_set_deco_alpha(N('nobody'), 1)", "error: Could not find node '<unknown>'"},
        {"return ENGINE_deco_particle_fire(N('nobody'))", "error: Could not find node '<unknown>'"},
        {"return ENGINE_get_deco_location(3)", "error: Expected lightuserdata (minimd5), instead of 'number' (at param 1)"},
        {"return ENGINE_get_deco_location()", "error: Need 1 parameter"},
        {"return ENGINE_get_deco_layer(N('deco'), 2)", "error: Need 1 parameter"},
        {"return ENGINE_set_anim_rate(N('deco'))", "error: Need 2 parameters"},
        {"return ENGINE_check_anim_event(N('deco'))", "error: Need 2 parameters"},
        {"return ENGINE_send_anim_event(N('deco'), 'a', 'b')", "error: Need 2 parameters"},
        {"return ENGINE_set_deco_visibility(N('deco'))", "error: Need 2 parameter"},
        {"return ENGINE_set_deco_visibility_subset(N('deco'))", "error: Need at least 2 parameters"},
        {"return ENGINE_set_deco_transform(N('deco'))", "error: Need 2 parameters"},
        {"return ENGINE_set_deco_location(N('deco'), 1)", "error: vec3_mt expected"},
        {"return ENGINE_get_deco_location_sub(N('deco'))", "error: Need 2 parameters"},
        {"return ENGINE_spawn_decoration(N('new'), N('deco_scene'))", "error: Need at least 3 parameters"},
        {"return ENGINE_deco_play_blend_anim()", "error: Need at least 1 parameter (nodemd5, <rate> <looped>)"},
        {"return ENGINE_deco_stop_blend_anim(N('deco'), 1)", "error: Need 1 parameter (nodemd5)"},
        {"return ENGINE_deco_set_blend_anim_time(N('deco'))", "error: Need 2 parameters (nodemd5, time)"},
        {"return ENGINE_attached_deco_particle_fire(N('deco'))", "error: Need 2 parameters"},
        {"return ENGINE_attached_deco_particle_kill()", "error: Need 1 parameter"},
        {"return AUDIO_activate_deco_point_sound()", "error: Need 1 parameter (nodemd5)"},
        {"return AUDIO_shutdown_deco_point_sound(N('snd'), 1)", "error: Need 1 parameter (nodemd5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const std::string result = Eval(c.chunk);
        const std::string expected = c.expected;
        // rfind from position 0 tests for a prefix only. The 7 characters of "error: " are then
        // cut off and the rest may stand anywhere in the message, since Lua can put the chunk's
        // name and line in front of it.
        if (expected.rfind("error: ", 0) == 0) {
            EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
            EXPECT_NE(result.find(expected.substr(7)), std::string::npos) << result;
        } else {
            EXPECT_EQ(result, c.expected);
        }
    }
    // Also shows that the spawn call rejected for missing parameters added nothing, and that the
    // attached particle kill left the child decoration in place.
    EXPECT_EQ(m_manager->Get_Count(), 4u); // the scene, its particle child, the sound, the particle
}

TEST_F(Deco_Script_Functions_Test, Rotation_About_Z_Keeps_The_Location_And_Replaces_Earlier_Turns)
{
    // This scale is planted to be lost: the expected matrix below has none, so setting the
    // rotation must rebuild the matrix from the angle and the location instead of multiplying onto
    // it.
    ASSERT_EQ(Eval("ENGINE_set_deco_transform(N('deco'), Scale(Vec3(3, 3, 3))) return 'ok'"), "ok");
    ASSERT_EQ(Eval("ENGINE_set_deco_location(N('deco'), Vec3(10, 4, 0)) return 'ok'"), "ok");
    ASSERT_EQ(Eval("ENGINE_set_deco_rot_z(N('deco'), 90) return 'ok'"), "ok");
    const JQZ_ORVO::Mtx44& local = Scene().Get_Transform_Node()->Get_Local_Matrix();
    // The angle is 90 degrees in radians, about 1.5708. Rotation stands before translation,
    // because the other order would also swing the location (10, 4) about the origin.
    const JQZ_ORVO::Mtx44 expected =
        JQZ_ORVO::Mtx44_Rot_Z(90.0f * 3.1415927f * 0.0055555557f) * JQZ_ORVO::Mtx44_Translation({10.0f, 4.0f, 0.0f});
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(local.m[i], expected.m[i], 1e-6f) << i;
    // The local matrix could be read at once, but the script's location query needs the level to
    // be updated first.
    m_level->Update(0.0f);
    EXPECT_EQ(Eval("local p = ENGINE_get_deco_location(N('deco')) return string.format('%g %g', p.x, p.y)"), "10 4");
}

TEST_F(Deco_Script_Functions_Test, Spawned_Decorations_Are_Always_Active_Unbounded_Scenes)
{
    // With only the three required arguments, the layer falls back to the fixture's gameplay
    // layer, 2, and there is no blend animation.
    ASSERT_EQ(Eval("ENGINE_spawn_decoration(N('new'), N('deco_scene'), Vec3(1, 2, 3)) return 'ok'"), "ok");
    const Decoration* spawned = m_manager->Find(Md5("new"));
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->Get_Kind(), Deco_Scene);
    EXPECT_TRUE(spawned->Is_Active());
    EXPECT_EQ(spawned->Get_Def().activation_type, Deco_Activate_Always);
    EXPECT_TRUE(spawned->Get_Def().unbounded_bounds);
    EXPECT_EQ(spawned->Get_Def().layer_idx, 2);
    EXPECT_EQ(spawned->Get_Def().blend_asset_md5, 0u);
    EXPECT_EQ(spawned->Get_Def().Get_Position().z, 3.0f);

    // The optional arguments are the blend animation and then the layer. Layer 4 differs from the
    // fallback of 2, so an ignored argument would show.
    ASSERT_EQ(Eval("ENGINE_spawn_decoration(N('other'), N('deco_scene'), Vec3(0, 0, 0), N('wave'), 4) return 'ok'"), "ok");
    const Decoration* other = m_manager->Find(Md5("other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Get_Def().layer_idx, 4);
    EXPECT_EQ(other->Get_Def().blend_asset_md5, Md5("wave"));

    // The kill takes effect within the call: the name is gone with no update in between.
    ASSERT_EQ(Eval("ENGINE_kill_decoration(N('new')) return 'ok'"), "ok");
    EXPECT_FALSE(m_manager->Exists(Md5("new")));
}

TEST_F(Deco_Script_Functions_Test, Blend_Animation_Plays_At_Rate_One_Unlooped_When_Only_The_Node_Is_Given)
{
    auto* animator = static_cast<Blend_Animator_Impl*>(Scene().Get_Blend_Animator(0));
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(Eval("ENGINE_deco_stop_blend_anim(N('deco')) return 'ok'"), "ok");
    EXPECT_TRUE(animator->Player().Is_Paused());
    // The time is set while the player is paused, and play goes on from there instead of starting
    // over. One update of 0.05 at rate 1 then gives 0.1 + 0.05 = 0.15.
    ASSERT_EQ(Eval("ENGINE_deco_set_blend_anim_time(N('deco'), 0.1) ENGINE_deco_play_blend_anim(N('deco')) return 'ok'"),
              "ok");
    m_level->Update(0.05f);
    EXPECT_NEAR(animator->Player().Time(), 0.15f, 1e-5f);
    // The time would reach 1.15 but stops at the animation's end, 0.4. A looped one would have
    // wrapped to about 0.35, so the check tells the two apart.
    m_level->Update(1.0f); // not looped: held at the end
    EXPECT_NEAR(animator->Player().Time(), 0.4f, 1e-5f);
}

TEST_F(Deco_Script_Functions_Test, Particle_Kill_Switches_To_Scripted_Activation)
{
    ASSERT_EQ(Eval("ENGINE_deco_particle_fire(N('pfx')) return 'ok'"), "ok");
    // The count of exactly one also shows that nothing had fired earlier: the manager is never
    // stepped here, so neither this particle nor the scene's child could start by itself.
    EXPECT_EQ(m_particles.Count("attached"), 1u);
    ASSERT_EQ(Eval("ENGINE_deco_particle_kill(N('pfx'), true) return 'ok'"), "ok");
    EXPECT_EQ(m_manager->Find(Md5("pfx"))->Get_Def().activation_type, Deco_Activate_Scripted);
}

} // namespace
