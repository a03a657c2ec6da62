// Actor definitions read from a definition script: defaults, every key kind, dependent values,
// lists, state functions and the start state.
#include "World_Fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// Runs small Lua definition scripts and checks the Actor_Def record that the manager builds from
// each. Define wraps a list of table fields in a registration call, adds a minimal main table,
// runs the script and looks the record up by its type id; the tests then compare fields. Functions
// and tables of a definition are kept as Lua registry references, so Ref_Type has to fetch the
// value back to learn what it is. Where a main table must be missing or incomplete, the script
// goes straight to Run_Defs instead.
class Actor_Definition_Test : public Actor_Test::Def_Fixture {
protected:
    // Registers one actor whose table is body plus a main table, and returns its record.
    const Actor_Def& Define(const char* body, const char* type = "bat")
    {
        // The body lands between two commas, so it must hold at least one field and no trailing
        // comma, or Lua rejects the script. The type sits in single quotes and must not contain
        // one.
        const std::string text = std::string("ACTOR_Register_Def({ actor_type = '") + type + "', " + body +
            ", __main_actor_def__ = { Local_Params = { speed = 1 }, Init = function() end, "
            "Update = function() end } })";
        Run_Defs(text.c_str());
        const Actor_Def* def = m_manager->Find_Definition(Id(type));
        // ASSERT_NE only compiles in functions returning void, so the failure is recorded here and
        // the test goes on with the fallback below.
        EXPECT_NE(def, nullptr);
        // Static, because the function returns a reference that must outlive the call.
        static const Actor_Def none;
        return def != nullptr ? *def : none;
    }

    int Ref_Type(s32 ref)
    {
        // Pushes the referenced value; the pop below takes it off again, so the stack keeps its
        // height however often this is called.
        lua_rawgeti(L(), LUA_REGISTRYINDEX, ref);
        const int type = lua_type(L(), -1);
        lua_pop(L(), 1);
        return type;
    }
};

TEST_F(Actor_Definition_Test, Missing_Keys_Take_Their_Defaults)
{
    // A key the reader does not know serves as the body: it must neither block the registration
    // nor change a default.
    const Actor_Def& def = Define("unknown_key = 1");
    EXPECT_EQ(def.actor_type_md5, Id("bat"));
    EXPECT_EQ(def.actor_class, 0u);
    EXPECT_TRUE(def.global_protoscene);
    EXPECT_EQ(def.col_bounds_ofs, (Vec2{0.0f, 0.5f}));
    EXPECT_EQ(def.vis_radius, 20.0f);
    EXPECT_EQ(def.flow_align, 4);
    EXPECT_EQ(def.points, 500);
    EXPECT_EQ(def.move_mode, 1);
    EXPECT_EQ(def.enemy_type, 1);
    EXPECT_EQ(def.stop_ledge_dist, 1.5f);
    EXPECT_EQ(def.move_speed, 2.0f);
    EXPECT_TRUE(def.default_death);
    EXPECT_TRUE(def.patrol_auto_swap_dir);
    EXPECT_FALSE(def.persistent);
    EXPECT_EQ(def.start_state_id, Actor_No_State) << "no states_table: no start state";
    EXPECT_TRUE(def.states.Is_Empty());
    EXPECT_TRUE(def.attacks.Is_Empty());
}

TEST_F(Actor_Definition_Test, Every_Key_Kind_Is_Read_And_Mistyped_Values_Fall_Back)
{
    // Fitting and unfitting values are mixed on purpose: a number where a vector belongs, strings
    // and a number where booleans or numbers belong.
    const Actor_Def& def = Define(R"(
        actor_class = "Boss_Golem", protoscene_id = "bat_scene", pool_count = 3.9, health = "12.5",
        damage = 2, points = -7.9, persistent = true, default_death = "no", global_protoscene = 0,
        drop_offset = Vec3(1, 2, 3), col_bounds = Vec3(4, 6, 0), stun_pfx_offset = 5,
        flow_drop = 7, move_speed = "fast")");
    EXPECT_EQ(def.actor_class, Id("boss_golem")) << "ids fold case";
    EXPECT_EQ(def.protoscene_id, Id("bat_scene"));
    EXPECT_EQ(def.pool_count, 3) << "ints truncate";
    // -7.9 becomes -7, so truncation goes toward zero; rounding down would give -8.
    EXPECT_EQ(def.points, -7);
    EXPECT_EQ(def.health, 12.5f) << "a numeric string counts";
    EXPECT_EQ(def.damage, 2.0f);
    EXPECT_TRUE(def.persistent);
    EXPECT_TRUE(def.default_death) << "only booleans count";
    EXPECT_TRUE(def.global_protoscene);
    EXPECT_EQ(def.drop_offset, (Vec2{1, 2}));
    // The script gives no col_bounds_ofs, so it is derived from col_bounds (4, 6): x stays 0 and y
    // is 6 / 2 = 3.
    EXPECT_EQ(def.col_bounds_ofs, (Vec2{0, 3})) << "half of the col_bounds read before";
    EXPECT_EQ(def.stun_pfx_offset, (Vec2{0, 0}));
    EXPECT_EQ(def.coin_drop, 7) << "coin_drop follows flow_drop";
    EXPECT_EQ(def.coin_drop_correct, 7);
    // Unlike "12.5" above, "fast" is not numeric, so the default speed stays.
    EXPECT_EQ(def.move_speed, 2.0f);
}

TEST_F(Actor_Definition_Test, Scale_Applies_To_Radii_And_Collision_Geometry)
{
    // The x and y scales differ so that a result shows which axis was applied.
    const Actor_Def& def = Define(R"(
        scale = Vec3(2, 1, 0), vis_radius = 10, mesh_bb_size = 3, damage = 4,
        collisions = {
            { col_type = COLLISION_CIRCLE, radius = 0.5, offset = Vec3(1, 1, 0) },
            { dims = Vec3(2, 3, 0), pivot_ofs = Vec3(1, 2, 0), damage_type = 0, shield_brk_mask = 1,
              is_shield = true, priority = 2, rot_offset = 90, damage = 9 },
            { is_explosion = true, attack_mask = 3 },
        })");
    // Radii take the x scale: 10 * 2 = 20 here and 3 * 2 = 6 below.
    EXPECT_EQ(def.vis_radius, 20.0f);
    EXPECT_EQ(def.mesh_bb_size, 6.0f);
    ASSERT_EQ(def.collisions.Size(), 3u);
    const Collision_Info& circle = def.collisions[0];
    EXPECT_EQ(circle.col_type, 1);
    EXPECT_EQ(circle.size, (Vec2{1.0f, 0.0f})) << "(0.5, 0) scaled by (2, 1)";
    EXPECT_EQ(circle.offset, (Vec2{2, 1}));
    EXPECT_EQ(circle.damage, 4.0f) << "the actor's damage";
    // The entry has no damage_type, so it starts from 16, and 16 | 8 = 24. The box gives 0 and
    // gets the same bit: 0 | 8 = 8.
    EXPECT_EQ(circle.damage_type, 24) << "16 with bit 3 set";
    EXPECT_EQ(circle.priority, 1);
    const Collision_Info& box = def.collisions[1];
    EXPECT_EQ(box.col_type, 2);
    // Scaled per axis: dims (2, 3) by (2, 1) is (4, 3), and the pivot (1, 2) becomes (2, 2).
    EXPECT_EQ(box.size, (Vec2{4, 3}));
    EXPECT_EQ(box.pivot_ofs, (Vec2{2, 2}));
    EXPECT_EQ(box.damage_type, 8);
    EXPECT_EQ(box.shield_brk_mask, 7);
    EXPECT_EQ(box.priority, 5) << "a shield's priority is 5";
    // Degrees become radians as 90 * pi / 180. The exact comparison holds only while the factors
    // and their order match the reader's float arithmetic; the next check allows a tolerance.
    EXPECT_EQ(box.rot_offset, 90.0f * 3.1415927f * 0.0055555557f);
    EXPECT_NEAR(box.rot_offset, 1.5707964f, 1e-6f);
    EXPECT_EQ(box.damage, 9.0f);
    EXPECT_TRUE(def.collisions[2].do_enemy_dmg) << "follows is_explosion";
    EXPECT_EQ(def.collisions[2].attack_mask, 3);
    EXPECT_EQ(def.collisions[2].proto_id, 255);
}

TEST_F(Actor_Definition_Test, Lists_End_At_The_First_Entry_That_Is_No_Table)
{
    // The 5 ends attacks, so "lost" is never read. In limb_ids the empty string is the end, which
    // leaves out "tail", and the string "x" ends attached_objs.
    const Actor_Def& def = Define(R"(
        attacks = { { name = "bite", offset = Vec3(1, 1, 0), bone_rot = false }, { name = "claw" }, 5, { name = "lost" } },
        limb_ids = { "arm", "leg", "", "tail" },
        attached_objs = { { proto_id = "shield", align_blend_anim_haxor = true, blend_anim_id = "spin",
                            count = 500, offset = Vec3(1, 2, 3), draw_slot = "effects" }, "x" })");
    ASSERT_EQ(def.attacks.Size(), 2u);
    EXPECT_EQ(def.attacks[0].name, Id("bite"));
    EXPECT_FALSE(def.attacks[0].bone_rot);
    EXPECT_TRUE(def.attacks[1].bone_rot);
    ASSERT_EQ(def.limb_ids.Size(), 2u);
    EXPECT_EQ(def.limb_ids[1], Id("leg"));
    ASSERT_EQ(def.attached_objs.Size(), 1u);
    const Attached_Obj_Info& shield = def.attached_objs[0];
    EXPECT_EQ(shield.proto_md5, Id("shield"));
    // The blend ids come from the names with a suffix, dark at index 0 and light at index 1:
    // "shield" gives "shield_dark" and "shield_light".
    EXPECT_EQ(shield.blend_mesh_ids[0], Id("shield_dark"));
    EXPECT_EQ(shield.blend_mesh_ids[1], Id("shield_light"));
    EXPECT_EQ(shield.blend_anim_ids[1], Id("spin_light"));
    EXPECT_EQ(shield.count, 64) << "at most 64 effects";
    EXPECT_EQ(shield.offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(shield.draw_slot, 0);
    EXPECT_EQ(shield.rot_mode, 1);
}

// An attached object's draw_slot names a render slot: the slot of that name, 0 for a name of no
// slot, -1 when the key is absent.
TEST_F(Actor_Definition_Test, An_Attached_Draw_Slot_Is_Found_By_Its_Name)
{
    struct Case {
        const char* entry;
        s32 slot;
    };
    // 'Beams' yields 0 while 'beams' yields 7: slot names are matched by exact case, unlike ids,
    // which fold it.
    const Case cases[] = {
        {"{ proto_id = 'a' }", -1},
        {"{ draw_slot = 'beams' }", 7},
        {"{ draw_slot = 'foreground_game' }", 13},
        {"{ draw_slot = 'not_specified' }", 19},
        {"{ draw_slot = 'background_default' }", 0},
        {"{ draw_slot = 'Beams' }", 0},
        {"{ draw_slot = 'effects' }", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A type of its own per case, so that each lookup can only find the record of that case.
        const std::string type = "slot_bat_" + std::to_string(n++);
        const Actor_Def& def = Define((std::string("attached_objs = { ") + c.entry + " }").c_str(), type.c_str());
        ASSERT_EQ(def.attached_objs.Size(), 1u) << c.entry;
        EXPECT_EQ(def.attached_objs[0].draw_slot, c.slot) << c.entry;
    }
}

TEST_F(Actor_Definition_Test, Main_And_State_Functions_Are_Kept_As_References)
{
    const Actor_Def& def = Define(R"(
        states_table = {
            { __state_name__ = "idle", Local_Params = { t = 0 }, Init = function() end, Update = function() end },
            { __state_name__ = "attack", Update = function() end, On_Exit = function() end, Init = 5 },
        }, start_state_id_INT = 1)");
    EXPECT_EQ(Ref_Type(def.main_functions.at(Id("Init"))), LUA_TFUNCTION);
    EXPECT_EQ(Ref_Type(def.main_functions.at(Id("Local_Params"))), LUA_TTABLE);
    EXPECT_EQ(def.main_functions.count(Id("On_Hit")), 0u) << "nothing is called on hits";
    ASSERT_EQ(def.states.Size(), 2u);
    // This entry holds the name's id itself, not a registry reference, so it is compared directly
    // and must not go through Ref_Type.
    EXPECT_EQ(static_cast<u32>(def.states[0].at(Id("__state_name__"))), Id("idle"));
    EXPECT_EQ(Ref_Type(def.states[0].at(Id("Local_Params"))), LUA_TTABLE);
    // Init = 5 is dropped without harm to the rest: the state still counts and its On_Exit is
    // kept.
    EXPECT_EQ(def.states[1].count(Id("Init")), 0u) << "only functions are stored";
    EXPECT_EQ(Ref_Type(def.states[1].at(Id("On_Exit"))), LUA_TFUNCTION);
    // The index counts from zero, so 1 means "attack", the second entry.
    EXPECT_EQ(def.start_state_id, 1u);
}

TEST_F(Actor_Definition_Test, A_Missing_Or_Foreign_Start_State_Starts_In_State_Zero)
{
    struct Case {
        const char* start;
        bool logged;
    };
    // With three states the valid indices are 0 to 2: 3 is the first past the end, -1 lies below
    // the start, and 2 is the last that is accepted.
    for (const Case& c : {Case{"no_start = 1", true}, Case{"start_state_id_INT = 3", true}, Case{"start_state_id_INT = -1", true},
                          Case{"start_state_id_INT = 2", false}}) {
        SCOPED_TRACE(c.start);
        // Without this, a message from an earlier pass would still be found and the last case,
        // which expects none, would fail.
        m_log->Clear();
        const std::string body = std::string("states_table = { { __state_name__ = 'a' }, { __state_name__ = 'b' }, "
                                             "{ __state_name__ = 'c' } }, ") + c.start;
        // Each pass registers 'bat' again, so the checks also rely on the newest definition
        // replacing the previous one.
        const Actor_Def& def = Define(body.c_str());
        EXPECT_EQ(def.start_state_id, c.logged ? 0u : 2u);
        EXPECT_EQ(Logged("Actor 'bat': start state"), c.logged);
    }
}

TEST_F(Actor_Definition_Test, Tables_That_Cannot_Drive_An_Actor_Are_Refused)
{
    // Define would add a complete main table, so these go in directly. They share one script, and
    // the last one being found shows that a refusal does not stop the registrations after it.
    Run_Defs(R"(
        ACTOR_Register_Def({ actor_type = "no_main" })
        ACTOR_Register_Def({ actor_type = "no_update", __main_actor_def__ = { Init = function() end } })
        ACTOR_Register_Def({ __main_actor_def__ = { Init = function() end, Update = function() end } })
    )");
    EXPECT_EQ(m_manager->Find_Definition(Id("no_main")), nullptr);
    EXPECT_FALSE(m_manager->Has_Definition(Id("no_update")));
    EXPECT_TRUE(Logged("Actor 'no_update': __main_actor_def__ with Init and Update is required"));
    EXPECT_TRUE(m_manager->Has_Definition(0)) << "a definition without actor_type answers for id 0";
}

} // namespace
