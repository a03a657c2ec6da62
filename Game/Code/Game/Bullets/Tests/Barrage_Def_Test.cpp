// Barrage definitions: the values and rules read from barrage_defs.lua, variants, and every refusal.
#include "Bullet_Test_Support.h"

using namespace JQZ_ORVO;
using namespace Bullet_Test;

namespace {

// Runs small Lua definition scripts through the registry and checks the values it derives, the
// lookup of variants and the refusal of bad tables. Each test hands its script to Load_Defs, then
// reads the outcome through Def, the registry m_defs and the log. Derived numbers are compared
// with results worked out by hand, and refusals by both their message and what is left registered.
// A second Load_Defs in the same test replaces what the first one registered.
class Barrage_Def_Test : public Fixture {};

TEST_F(Barrage_Def_Test, Cones_Spread_And_Angles_Are_Derived_In_Radians)
{
    Load_Defs(R"(
        BARRAGE_DEF_add{ name = "ring", bullet_type = BULLET_SMALL, num_bullets = 8, dir_cone_size = 360 }
        BARRAGE_DEF_add{ name = "fan", bullet_type = BULLET_SMALL, num_bullets = 3, dir_cone_size = 90 }
        BARRAGE_DEF_add{ name = "swirl", bullet_type = BULLET_SMALL, num_bullets = 5, ang_vel = 30,
                         ang_vel_inc = ANG_VEL_SPREAD }
        BARRAGE_DEF_add{ name = "one", bullet_type = BULLET_SMALL, num_bullets = 1, ang_vel = 30,
                         ang_vel_inc = ANG_VEL_SPREAD }
        BARRAGE_DEF_add{ name = "volley", bullet_type = BULLET_BIG, num_bullets = 1, repeats = 3,
                         repeats_cone_size = 60, start_dir = 12 }
    )");
    // A full circle is divided by the bullet count, 360 / 8 = 45, because a bullet at 360 degrees
    // would lie on the one at 0.
    EXPECT_NEAR(Degrees(Def("ring").m_dir_inc), 45.0f, 1e-4f);
    // An open cone is divided by the gaps between bullets, 90 / (3 - 1) = 45, which puts a bullet
    // on both edges.
    EXPECT_NEAR(Degrees(Def("fan").m_dir_inc), 45.0f, 1e-4f);
    // The script's turning speed changes sign when it is read: 30 becomes -30.
    EXPECT_NEAR(Degrees(Def("swirl").m_ang_vel), -30.0f, 1e-4f);
    // ANG_VEL_SPREAD runs from -30 to 30 across the bullets: 60 degrees over the 4 gaps of 5
    // bullets is 15.
    EXPECT_NEAR(Degrees(Def("swirl").m_ang_vel_inc), 15.0f, 1e-4f);
    EXPECT_EQ(Def("one").m_ang_vel_inc, 0.0f) << "one bullet has no spread to divide";
    // Repeats share their cone like the bullets of a fan: 60 degrees over the 2 gaps of 3 repeats
    // is 30.
    EXPECT_NEAR(Degrees(Def("volley").m_repeats_dir_inc), 30.0f, 1e-4f);
    EXPECT_EQ(Def("volley").m_start_dir, 12.0f) << "the start direction stays in degrees";
    // The script sets neither lifetime nor move_speed for this barrage, so this value and the next
    // are the defaults.
    EXPECT_EQ(Def("volley").m_lifetime, 1.0f);
    EXPECT_EQ(Def("volley").m_move_speed, 1.0f);
}

TEST_F(Barrage_Def_Test, A_Base_Gives_Every_Value_And_Event_Then_Its_Own_Follow)
{
    Load_Defs(R"(
        BARRAGE_DEF_add{ name = "b", bullet_type = BULLET_BIG, alignment = ALIGN_DARK, num_bullets = 4,
                         move_speed = 7, gravity_y = -2, spawn_pos_offset = Vec3(1, 2, 0), lifetime = 3,
                         events_table = { { event_type = BUL_EVENT_CHANGE_SPEED, when_t = 0.5, speed = 2 } } }
        BARRAGE_DEF_add{ name = "c", base_barrage = "b", num_bullets = 9,
                         events_table = { { event_type = BUL_EVENT_CHANGE_DIR, when_t = 1, target_dir = 1 } } }
        BARRAGE_DEF_add{ name = "slow", base_barrage = "b", events_time_mult = 2,
                         events_table = { { event_type = BUL_EVENT_CHANGE_DIR, when_t = 2 } } }
    )");
    const Barrage_Def& c = Def("c");
    // The derived definition's own value replaces the inherited 4, while the values it leaves out
    // below come from "b".
    EXPECT_EQ(c.m_num_bullets, 9u);
    EXPECT_EQ(c.m_bullet_type, Bullet_Type::big);
    EXPECT_EQ(c.m_flow_align, -1);
    EXPECT_EQ(c.m_move_speed, 7.0f);
    EXPECT_EQ(c.m_gravity.y, -2.0f);
    EXPECT_EQ(c.m_spawn_pos_offset.y, 2.0f);
    EXPECT_EQ(c.m_lifetime, 3.0f);
    // Events are appended, not replaced: the base's event comes first, then the one written here.
    // The assertion ends the test on a wrong count, before the indexed reads below.
    ASSERT_EQ(c.Get_Event_Count(), 2u);
    EXPECT_EQ(c.Get_Event(0).m_event_type, Barrage_Def_Event::event_change_speed);
    EXPECT_EQ(c.Get_Event(0).m_speed, 2.0f);
    EXPECT_EQ(c.Get_Event(1).m_event_type, Barrage_Def_Event::event_change_dir);
    const Barrage_Def& slow = Def("slow");
    ASSERT_EQ(slow.Get_Event_Count(), 2u);
    // events_time_mult divides the times: the inherited 0.5 becomes 0.5 / 2 = 0.25, and the
    // event's own 2 becomes 1.
    EXPECT_FLOAT_EQ(slow.Get_Event(0).m_when, 0.25f) << "inherited events are divided once more";
    EXPECT_FLOAT_EQ(slow.Get_Event(1).m_when, 1.0f);
}

TEST_F(Barrage_Def_Test, Spawners_Live_Past_Their_Last_Event_And_Variants_Wrap)
{
    Load_Defs(R"(
        BARRAGE_DEF_add{ name = "shot", bullet_type = BULLET_SMALL, alignment = ALIGN_LIGHT, num_bullets = 1 }
        BARRAGE_DEF_add{ name = "spawner", repeats = 3, repeats_delay = 0.5, lifetime = 1.0,
                         events_table = { { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 0, base_barrage = "shot" },
                                          { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 2, base_barrage = "shot" } } }
        BARRAGE_DEF_add{ name = "shot", bullet_type = BULLET_BIG, num_bullets = 2 }
        BARRAGE_DEF_add{ name = "death", bullet_type = BULLET_SMALL, num_bullets = 1,
                         events_table = { { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = ON_DEATH, base_barrage = "shot" } } }
    )");
    // The written lifetime of 1.0 would end the spawner before its event at 2, so the definition
    // gets a longer one.
    EXPECT_FLOAT_EQ(Def("spawner").m_lifetime, 3.6f);
    // The spawner names no alignment; "shot" is ALIGN_LIGHT, which reads as 1.
    EXPECT_EQ(Def("spawner").Get_Alignment(), 1) << "the first spawned definition's";
    EXPECT_TRUE(Def("death").m_has_on_death_events);
    // Adding a name a second time keeps the first definition and adds a variant to the same id.
    EXPECT_EQ(m_defs->Get_Variant_Count(Id("shot")), 2u);
    // Get_Def wraps the variant by the count: 3 % 2 = 1.
    EXPECT_EQ(Def("shot", 3).m_variant, 1);
    // A negative variant is its two's-complement value: -1 is 0xFFFFFFFF, odd, so variant 1.
    EXPECT_EQ(Def("shot", -1).m_variant, 1);
    // For Exists, -1 asks for the id with any variant. Other values are not wrapped as in Get_Def,
    // so 2 and -2 fail below although Get_Def would return a definition for them.
    EXPECT_TRUE(m_defs->Exists(Id("shot"), -1));
    EXPECT_TRUE(m_defs->Exists(Id("shot"), 1));
    EXPECT_FALSE(m_defs->Exists(Id("shot"), 2));
    EXPECT_FALSE(m_defs->Exists(Id("shot"), -2));
    // This lookup must come before the log check, since it is what writes the error line.
    EXPECT_EQ(m_defs->Get_Def(Id("none"), 0), nullptr);
    EXPECT_TRUE(Logged("Barrage not found"));
}

// One refused definition: what labels a failed check, table is the Lua table placed straight after
// BARRAGE_DEF_add, and message is text the log must contain.
struct Refusal {
    const char* what;
    const char* table;
    const char* message;
};

TEST_F(Barrage_Def_Test, Bad_Definitions_Are_Refused_With_Their_Error_And_The_Rest_Load)
{
    // The bullet count is read as unsigned, so -1 becomes 4294967295 and fails the same upper
    // limit as 513. Type 8 is the gap between the bullet ids 0 to 7 and the beams from 9. The
    // spawner rows leave out bullet_type, which makes the definition a spawner that needs spawn
    // events and accepts no other kind.
    const Refusal cases[] = {
        {"no name", R"({ bullet_type = 0, num_bullets = 1 })", "Error! Barrage def found without a valid [name]!"},
        {"empty base", R"({ name = "x", base_barrage = "" })", "Invalid base barrage name!"},
        {"unknown base", R"({ name = "x", base_barrage = "nope" })", "base_barrage not found! ->  nope"},
        {"empty name", R"({ name = "" })", "Empty name for barrage, fail."},
        {"unknown spawn base",
         R"({ name = "x", events_table = { { event_type = BUL_EVENT_SPAWN_BARRAGE, base_barrage = "nope" } } })",
         "Unfound name/base_barrage for spawn event!"},
        {"too many bullets", R"({ name = "x", bullet_type = 0, num_bullets = 513 })", "has 513 bullets (at most 512)"},
        {"negative bullets", R"({ name = "x", bullet_type = 0, num_bullets = -1 })", "has 4294967295 bullets"},
        {"bad type", R"({ name = "x", bullet_type = 8, num_bullets = 1 })", "invalid bullet_type 8"},
        {"spawner without events", R"({ name = "x", lifetime = 2 })", "Spawner barrage [x] has no spawn events"},
        {"spawner with a turn",
         R"({ name = "x", events_table = { { event_type = BUL_EVENT_CHANGE_DIR, when_t = 1 } } })",
         "Spawner barrage [x] has an event that spawns no barrage"},
        {"base spawn without bullets",
         R"({ name = "x", bullet_type = 0, num_bullets = 0,
              events_table = { { event_type = BUL_EVENT_SPAWN_BARRAGE, base_barrage = "ok", base_spawn_pos = true } } })",
         "spawns from its first bullet but fires none"},
        {"zero time multiplier", R"({ name = "x", bullet_type = 0, num_bullets = 1, events_time_mult = 0 })",
         "events_time_mult"},
    };
    for (const Refusal& c : cases) {
        // Without this, a message logged by an earlier case could satisfy the check of this one.
        m_log->Clear();
        // The bad table stands between two good ones: "ok" also serves as the base that one case
        // spawns, and "after" shows that the script went on past the refusal.
        Load_Defs(std::string("BARRAGE_DEF_add{ name = \"ok\", bullet_type = 0, num_bullets = 1 }\n") +
                  "BARRAGE_DEF_add" + c.table + "\nBARRAGE_DEF_add{ name = \"after\", bullet_type = 0, num_bullets = 1 }");
        EXPECT_TRUE(Logged(c.message)) << c.what;
        EXPECT_FALSE(m_defs->Exists(Id("x"), -1)) << c.what;
        EXPECT_TRUE(m_defs->Exists(Id("after"), -1)) << c.what;
        // Only "ok" and "after" may remain. This also covers the cases with a missing or empty
        // name, where looking up "x" cannot show whether something was registered.
        EXPECT_EQ(m_defs->Get_Id_Count(), 2u) << c.what;
    }
}

TEST_F(Barrage_Def_Test, A_Thirteenth_Event_Is_Refused_And_An_Unknown_Event_Type_Stops_The_Script)
{
    std::string events;
    for (int i = 0; i < 13; ++i)
        events += "{ event_type = BUL_EVENT_CHANGE_DIR, when_t = " + std::to_string(i) + " },";
    // Cutting the text at its last opening brace drops the thirteenth event and leaves twelve, the
    // most a definition takes. The trailing comma that remains is legal in a Lua table.
    Load_Defs("BARRAGE_DEF_add{ name = \"twelve\", bullet_type = 0, num_bullets = 1, events_table = { " +
              events.substr(0, events.rfind("{")) + " } }\n" +
              "BARRAGE_DEF_add{ name = \"thirteen\", bullet_type = 0, num_bullets = 1, events_table = { " + events + " } }\n" +
              "BARRAGE_DEF_add{ name = \"late\", bullet_type = 0, num_bullets = 1,"
              " events_table = { { when_t = 2 }, { when_t = 1 } } }");
    EXPECT_EQ(Def("twelve").Get_Event_Count(), 12u);
    EXPECT_FALSE(m_defs->Exists(Id("thirteen"), -1));
    EXPECT_TRUE(Logged("has more than 12 events"));
    EXPECT_TRUE(m_defs->Exists(Id("late"), -1)) << "bad ordering is reported, not refused";
    EXPECT_TRUE(Logged("Error! Events in barrage [late] have incorrect when_t ordering"));

    Load_Defs(R"(
        BARRAGE_DEF_add{ name = "bad", bullet_type = 0, num_bullets = 1, events_table = { { event_type = 7 } } }
        BARRAGE_DEF_add{ name = "never", bullet_type = 0, num_bullets = 1 }
    )");
    // Unlike a refusal, an unknown event type raises a script error, so the script ends there and
    // "never" is not reached.
    EXPECT_TRUE(Logged("Unexpected event type [7] found in bullet definition"));
    EXPECT_FALSE(m_defs->Exists(Id("never"), -1));
    EXPECT_FALSE(m_defs->Exists(Id("twelve"), -1)) << "a reload starts from an empty registry";
}

} // namespace
