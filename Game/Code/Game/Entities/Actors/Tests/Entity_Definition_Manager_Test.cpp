// The entity definition manager: script functions and constants, upgrades, hit reactions, resets
// and level preloading.
#include "World_Fixture.h"

#include "Game/Entities/Core/Entity_Creators.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Proto_Pool.h"
#include "Game/World/Particle_Manager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// Small Lua definition scripts run through the definition manager, and the tests read back what
// they left: globals, particles, upgrade values, hit reactions, actor records and creators.
// Run_Defs starts the script afresh with the given text, while Evaluate runs a further chunk in
// the state already there, so functions defined by the text can still be called. Preloading is
// watched through two recording subclasses that write into one shared list, which makes the order
// between them visible. The Lua helper below builds a minimal actor table and copies extra fields
// over it.
const char k_Minimal_Actor[] = R"(
    function Actor(actor_type, extra)
        local t = { actor_type = actor_type,
                    __main_actor_def__ = { Init = function() end, Update = function() end } }
        for k, v in pairs(extra or {}) do t[k] = v end
        return t
    end
)";

// A new script run starts with a new Lua state, so the helper has to be part of each text that
// uses it. The callers' c_str stays valid until the end of the full expression, which covers the
// call to Run_Defs.
std::string With_Actor(const char* text) { return std::string(k_Minimal_Actor) + text; }

class Entity_Definition_Manager_Test : public Actor_Test::Def_Fixture {
protected:
    void TearDown() override
    {
        // The upgrade values live in a global and not in the fixture, so values set by one test
        // would otherwise outlive it.
        g_upgrade_params = Upgrade_Params{};
        Def_Fixture::TearDown();
    }
};

TEST_F(Entity_Definition_Manager_Test, Constants_And_Globals_Reach_The_Script)
{
    // Comparing with false tells a constant that is false from one that is missing: nil == false
    // does not hold in Lua, so a missing IS_PS3 would give 0 and not the expected 1.
    Run_Defs(R"(
        ps3 = IS_PS3 == false and 1 or 0
        coop = IS_COOP == false and 1 or 0
        easy = BOSS_is_easy() == false and 1 or 0
        dark = FLOW_ALIGN_DARK
        left = TARGET_FACING_LEFT
        bone_normal = ROTATE_BONE_NORMAL
        explosion = P_ATTACK_EXPLOSION
        col_all = COL_MODE_ALL
        v = Vec3(1, 2, 3)
    )");
    const std::pair<const char*, double> expected[] = {
        {"ps3", 1}, {"coop", 1}, {"easy", 1}, {"dark", -1}, {"left", 9}, {"bone_normal", 5},
        {"explosion", 65534}, {"col_all", 7},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Global_Number(name), value) << name;
    EXPECT_EQ(m_manager->Get_Script().Get_Global_Kind("v"), 0) << "the maths types are there (a Vec3 is no number)";
    EXPECT_TRUE(Logged("Entity_Manager::Initialize"));
}

TEST_F(Entity_Definition_Manager_Test, Particles_Are_Listed_In_Order_With_Repeats)
{
    Run_Defs(R"(
        a = PARTICLE_register("spark")
        PARTICLE_register("smoke")
        PARTICLE_register("spark")
    )");
    const Vector<u32>& particles = m_manager->Get_Particles();
    ASSERT_EQ(particles.Size(), 3u);
    EXPECT_EQ(particles[0], Id("spark"));
    EXPECT_EQ(particles[1], Id("smoke"));
    EXPECT_EQ(particles[2], Id("spark"));
    lua_getglobal(L(), "a");
    // PARTICLE_register returns the id itself as light userdata: the pointer's bits are the
    // number, and it must not be followed.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lua_touserdata(L(), -1)), Id("spark"));
    lua_pop(L(), 1);
}

// What level preparation asks of the level's particle manager and of its pool, in order.
struct Preload_Call {
    std::string what;
    s32 layer_or_slot;
    u32 id;
    // Holds the slot in the two effect calls and the number of scenes in a pool call, where
    // layer_or_slot is 0.
    u32 count;
    bool global;
    bool operator==(const Preload_Call&) const = default;
};

// A level whose gameplay layer is 3 (no particle systems: nothing is made).
class Layer_Three : public Particle_Level_Source {
public:
    JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Particle_Stream() override { return nullptr; }
    JQZ_Ombrelite_Jul_2007::Particle_System* Get_Layer_Particle_System(s32) override { return nullptr; }
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Level_Resource_Set() override { return {}; }
    s32 Get_Gameplay_Layer() override { return 3; }
    void Set_Layer_Particles_Paused(bool) override {}
};

class Recording_Particles : public Particle_Manager {
public:
    // The list is held by reference, so it must outlive the recorder; the test declares it first
    // for that reason.
    Recording_Particles(Particle_Level_Source* level, std::vector<Preload_Call>& calls)
        : Particle_Manager(level), m_calls(calls)
    {
    }
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect> Get_Effect(s32 layer, u32 id, s32 slot) override
    {
        m_calls.push_back({"effect on layer", layer, id, u32(slot), false});
        return {};
    }
    void Set_Default_Slot(s32 layer, u32 id, s32 slot) override
    {
        m_calls.push_back({"default slot on layer", layer, id, u32(slot), false});
    }

private:
    std::vector<Preload_Call>& m_calls;
};

class Recording_Pool : public Proto_Pool {
public:
    explicit Recording_Pool(std::vector<Preload_Call>& calls) : Proto_Pool(nullptr), m_calls(calls) {}
    void Preallocate(u32 id, bool global, u32 mesh_id_attribute, u32 subset_attribute, u32 count) override
    {
        // The attributes are checked here because Preload_Call has no field for them.
        EXPECT_EQ(mesh_id_attribute, Actor_Mesh_Id_Attribute) << "the attributes the actor asks with";
        EXPECT_EQ(subset_attribute, Actor_Subset_Attribute);
        m_calls.push_back({"pool", 0, id, count, global});
    }

private:
    std::vector<Preload_Call>& m_calls;
};

TEST_F(Entity_Definition_Manager_Test, Preload_Level_Makes_The_Effects_In_Front_Then_Pools_By_Definition_Id)
{
    std::vector<Preload_Call> calls;
    Layer_Three source;
    Recording_Particles particles(&source, calls);
    Recording_Pool pool(calls);
    Level_Services level;
    level.particles = &particles;
    level.proto_pool = &pool;
    m_defs_level = &level;
    // The counts 4 and 2 are pooled, while the wisp gives no count and the imp gives -3, so those
    // two get no pool. The golem also turns off global_protoscene, which shows as false in its
    // recorded call.
    Run_Defs(With_Actor(R"(
        PARTICLE_register("spark")
        PARTICLE_register("spark")
        ACTOR_Register_Def(Actor("bat", { protoscene_id = "bat_scene", pool_count = 4 }))
        ACTOR_Register_Def(Actor("golem", { protoscene_id = "golem_scene", pool_count = 2, global_protoscene = false }))
        ACTOR_Register_Def(Actor("wisp", { protoscene_id = "wisp_scene" }))
        ACTOR_Register_Def(Actor("imp", { protoscene_id = "imp_scene", pool_count = -3 }))
    )").c_str());
    m_manager->Preload_Level();
    // Twice listed, twice asked for (the manager's cache answers the second time).
    std::vector<Preload_Call> expected = {
        {"effect on layer", 3, Id("spark"), 10, false},
        {"default slot on layer", 3, Id("spark"), 10, false},
        {"effect on layer", 3, Id("spark"), 10, false},
        {"default slot on layer", 3, Id("spark"), 10, false},
    };
    // Ascending definition ids; no pool without a count, nor for a count below nothing.
    std::vector<Preload_Call> pools = {
        {"pool", 0, Id("bat_scene"), 4, true},
        {"pool", 0, Id("golem_scene"), 2, false},
    };
    // Pools come in the order of the actors' numeric ids, which need not follow the names, so the
    // test works out which comes first. It compares the actor ids and not the scene ids that the
    // calls record.
    if (Id("golem") < Id("bat"))
        std::swap(pools[0], pools[1]);
    expected.insert(expected.end(), pools.begin(), pools.end());
    EXPECT_EQ(calls, expected);

    // A level without a particle manager or a pool: nothing to prepare, nothing asked.
    calls.clear();
    level.particles = nullptr;
    level.proto_pool = nullptr;
    m_manager->Preload_Level();
    EXPECT_TRUE(calls.empty());
    // The level is a local of this test, so the manager and the fixture must let go of it before
    // it is destroyed.
    m_manager->Set_Level(nullptr);
    m_defs_level = nullptr;
}

// A pool larger than a level's entity table could never be used: such a count is refused on its
// definition with an error naming it (the definition stays, without a pool), and the level's
// preload goes on with the other pools rather than reserving room for billions of scenes.
TEST_F(Entity_Definition_Manager_Test, A_Pool_Count_Past_The_Entity_Table_Is_Refused_On_Its_Definition)
{
    std::vector<Preload_Call> calls;
    Recording_Pool pool(calls);
    Level_Services level;
    level.proto_pool = &pool;
    m_defs_level = &level;
    // The limit is inclusive: 1024 is pooled and 1025 is refused. The counts are Lua expressions:
    // 2^31 - 1 is 2147483647, the largest s32, and 1e12 does not fit in 32 bits at all.
    const struct {
        const char* count;
        u32 pooled; // 0: refused
    } cases[] = {{"1024", 1024}, {"1025", 0}, {"2^31 - 1", 0}, {"1e12", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        calls.clear();
        m_log->Clear();
        const std::string defs = R"(
            ACTOR_Register_Def(Actor("bat", { protoscene_id = "bat_scene", pool_count = 2 }))
            ACTOR_Register_Def(Actor("swarm", { protoscene_id = "swarm_scene", pool_count = )" +
                                 std::string(c.count) + " }))";
        Run_Defs(With_Actor(defs.c_str()).c_str());
        ASSERT_TRUE(m_manager->Has_Definition(Id("swarm")));
        m_manager->Preload_Level();
        std::vector<Preload_Call> expected = {{"pool", 0, Id("bat_scene"), 2, true}};
        if (c.pooled != 0) {
            expected.push_back({"pool", 0, Id("swarm_scene"), c.pooled, true});
            if (Id("swarm") < Id("bat"))
                std::swap(expected[0], expected[1]);
        }
        EXPECT_EQ(calls, expected);
        // The error is expected exactly when the count is refused. The record then holds 0, which
        // is why pooled serves as the expected count for both outcomes.
        EXPECT_EQ(m_log->Contains(JQZ_Core_Dec_2005::Log_Channel_Error, "Actor 'swarm': pool_count"), c.pooled == 0);
        EXPECT_EQ(m_manager->Find_Definition(Id("swarm"))->pool_count, static_cast<s32>(c.pooled));
    }
    m_manager->Set_Level(nullptr);
    m_defs_level = nullptr;
}

TEST_F(Entity_Definition_Manager_Test, Upgrade_Values_Go_To_Their_Index_And_Counts_Start_Again)
{
    // The script counts from 1 and the table from 0: index 3 with value 5 lands in slot 2 of row
    // 0, slot 0 stays 0, and the count becomes 3.
    Run_Defs(R"(
        ENTITY_set_upgrade_count(3, 5, UPGRADE_HEALTH)
        ENTITY_set_upgrade_count(1, 7, UPGRADE_FLOW)
        ENTITY_set_upgrade_count(2, 9, UPGRADE_FLOW)
    )");
    EXPECT_EQ(g_upgrade_params.Get_Value(0, 2), 5);
    EXPECT_EQ(g_upgrade_params.Get_Value(0, 0), 0);
    EXPECT_EQ(g_upgrade_params.Get_Count(0), 3u) << "the values in use reach the highest index set";
    EXPECT_EQ(g_upgrade_params.Get_Value(1, 0), 7);
    EXPECT_EQ(g_upgrade_params.Get_Value(1, 1), 9);
    EXPECT_EQ(g_upgrade_params.Get_Count(1), 2u);

    // A second game start runs the script again: the same totals, not twice as many.
    m_manager->Initialize();
    EXPECT_EQ(g_upgrade_params.Get_Count(0), 3u);
    EXPECT_EQ(g_upgrade_params.Get_Count(1), 2u);
    EXPECT_EQ(g_upgrade_params.Get_Value(0, 2), 5);
}

TEST_F(Entity_Definition_Manager_Test, Upgrade_Index_Outside_One_To_Eight_Is_A_Script_Error)
{
    Run_Defs("");
    // The chunks try just below and just above the range, a fraction, and a negative number that
    // would reach far outside the table if it were used as an index.
    for (const char* chunk : {"ENTITY_set_upgrade_count(0, 5, 0)", "ENTITY_set_upgrade_count(9, 5, 0)",
                              "ENTITY_set_upgrade_count(2.5, 5, 0)", "ENTITY_set_upgrade_count(-100000, 5, 1)"}) {
        SCOPED_TRACE(chunk);
        // Without the clear, the message left by one chunk would satisfy the check for the next.
        m_log->Clear();
        Evaluate(chunk);
        EXPECT_TRUE(Logged("Argument 1 must be a whole number from 1 to 8"));
    }
    EXPECT_EQ(g_upgrade_params.Get_Count(0), 0u);
    EXPECT_EQ(g_upgrade_params.Get_Count(1), 0u);
    // The values are read as well as the counts, since a stray write could change a value and
    // leave the count at 0.
    for (u32 i = 0; i < Upgrade_Params::max_values; ++i)
        EXPECT_EQ(g_upgrade_params.Get_Value(0, i), 0);
}

TEST_F(Entity_Definition_Manager_Test, Hit_Reactions_By_Owner_With_Fallback)
{
    // The last two calls share owner, hit kind and flags and differ in the vector alone, so the
    // later one replaces the earlier. A lookup gives back the x and y of the Vec3.
    Run_Defs(R"(
        local golem = PARTICLE_register("golem")
        ENTITY_Register_Custom_Hit_Reaction(golem, P_ATTACK_SMITE, true, false, Vec3(1, 2, 0))
        ENTITY_Register_Custom_Hit_Reaction(ENEMY_LARGE, P_ATTACK_SMITE, true, false, Vec3(3, 4, 0))
        ENTITY_Register_Custom_Hit_Reaction(ENEMY_LARGE, P_ATTACK_NORMAL, false, true, Vec3(5, 6, 0))
        ENTITY_Register_Custom_Hit_Reaction(ENEMY_LARGE, P_ATTACK_NORMAL, false, true, Vec3(7, 8, 0))
    )");
    const Hit_Reaction_Table& table = m_manager->Get_Hit_Reactions();
    struct Case {
        const char* name;
        u32 primary;
        u32 hit;
        bool first, second;
        const Vec2* expected;
    };
    const Vec2 golem_smite{1, 2}, large_smite{3, 4}, large_normal{7, 8};
    const Case cases[] = {
        {"the primary owner's pair", Id("golem"), 16, true, false, &golem_smite},
        {"the fallback owner's pair", Id("bat"), 16, true, false, &large_smite},
        {"a later registration replaces", Id("golem"), 1, false, true, &large_normal},
        {"flags are part of the key", Id("golem"), 16, false, false, nullptr},
        {"no owner holds it", Id("golem"), 8, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument, 2, is the owner ENEMY_LARGE, used as the fallback. For hit 16 with
        // flags true and false, the golem finds its own (1, 2), while the bat has no entry and
        // gets (3, 4) from the fallback.
        const Vec2* found = table.Lookup(c.primary, 2, c.hit, c.first, c.second);
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, *c.expected);
        }
    }
    m_manager->Reset();
    EXPECT_EQ(m_manager->Get_Hit_Reactions().Lookup(Id("golem"), 2, 16, true, false), nullptr);
}

// An owner given as light userdata wider than 32 bits is an address, no id: the call is refused
// rather than filed under the address's low bits.
TEST_F(Entity_Definition_Manager_Test, A_Hit_Reaction_Owner_Wider_Than_An_Id_Is_Refused)
{
    // GTEST_SKIP returns from the test. With 32-bit pointers the cast below would drop the extra
    // bit and leave a valid id.
    if constexpr (sizeof(void*) == 4)
        GTEST_SKIP() << "every 32-bit light userdata is an id";
    Run_Defs("");
    // The low 32 bits are the id of golem, so cutting the address down would file the reaction
    // under golem, and the lookup at the end would find it.
    const u64 wide = (u64(1) << 32) | Id("golem");
    lua_pushlightuserdata(L(), reinterpret_cast<void*>(static_cast<uintptr_t>(wide)));
    lua_setglobal(L(), "WIDE");
    m_log->Clear();
    Evaluate("ENTITY_Register_Custom_Hit_Reaction(WIDE, P_ATTACK_SMITE, true, false, Vec3(1, 2, 0))");
    EXPECT_TRUE(Logged("number expected, got userdata"));
    EXPECT_EQ(m_manager->Get_Hit_Reactions().Lookup(Id("golem"), 2, 16, true, false), nullptr);
}

TEST_F(Entity_Definition_Manager_Test, Reset_Drops_Creators_But_Keeps_Definitions)
{
    // An actor type has a creator, which Has_Definition answers for, and a record, which
    // Find_Definition returns. The reset drops the first and keeps the second, so a record can
    // exist for an id that cannot be built.
    Run_Defs(With_Actor(R"(
        ACTOR_Register_Def(Actor("bat", { health = 3 }))
        ENTITY_DEF_template("big_bat", "bat", { scale_x = 2 })
    )").c_str());
    EXPECT_TRUE(m_manager->Has_Definition(Id("bat")));
    EXPECT_TRUE(m_manager->Has_Definition(Id("big_bat")));
    Evaluate("ENTITY_DEF_reset_all()");
    EXPECT_TRUE(Logged("Entity_Def_Manager::Reset"));
    EXPECT_FALSE(m_manager->Has_Definition(Id("bat")));
    EXPECT_FALSE(m_manager->Has_Definition(Id("big_bat")));
    ASSERT_NE(m_manager->Find_Definition(Id("bat")), nullptr);
    EXPECT_EQ(m_manager->Find_Definition(Id("bat"))->health, 3.0f);
    // The Actor helper is still defined, since the reset leaves the Lua state running. Registering
    // bat again brings its creator back and changes health from 3 to 4.
    Evaluate("ACTOR_Register_Def(Actor('bat', { health = 4 }))");
    EXPECT_TRUE(m_manager->Has_Definition(Id("bat")));
    EXPECT_EQ(m_manager->Find_Definition(Id("bat"))->health, 4.0f) << "the same type replaces the record";
}

TEST_F(Entity_Definition_Manager_Test, A_Restarted_Script_Leaves_No_Creator_On_The_Closed_State)
{
    Run_Defs(With_Actor("ACTOR_Register_Def(Actor('bat'))").c_str());
    ASSERT_TRUE(m_manager->Has_Definition(Id("bat")));
    // This second run closes the Lua state of the first. Creators tied to that state have to go
    // with it, while built-ins such as checkpoint are there again afterwards.
    Run_Defs(With_Actor("ACTOR_Register_Def(Actor('rat'))").c_str());
    EXPECT_FALSE(m_manager->Has_Definition(Id("bat"))) << "its creator held the old Lua state";
    EXPECT_TRUE(m_manager->Has_Definition(Id("rat")));
    EXPECT_TRUE(m_manager->Has_Definition(Id("checkpoint")));
}

TEST_F(Entity_Definition_Manager_Test, Templates_Keep_Typed_Overrides)
{
    // The overrides mix a number, a boolean, a name, a numeric string and an entry under the
    // integer key 1, and none of them stops the registration.
    Run_Defs(R"(ENTITY_DEF_template("fast_platform", "platform_normal",
                                     { speed = 2, active = true, sound = "hit", count = "7", [1] = 5 }))");
    ASSERT_TRUE(m_manager->Has_Definition(Id("fast_platform")));
    // pcall turns the script error into a false result, so the chunk goes on and the outcome can
    // be read back from bad.
    Evaluate("bad = pcall(ENTITY_DEF_template, 5, nil, {})");
    lua_getglobal(L(), "bad");
    EXPECT_FALSE(lua_toboolean(L(), -1)) << "names must be strings";
    lua_pop(L(), 1);
}

TEST_F(Entity_Definition_Manager_Test, Unknown_Ids_Create_Nothing)
{
    Run_Defs("");
    EXPECT_FALSE(m_manager->Has_Definition(Id("nothing")));
    EXPECT_EQ(m_manager->Create_Entity(Id("nothing"), 0x10000, Vec2{0, 0}, 0.0f), nullptr);
    EXPECT_EQ(m_manager->Find_Definition(Id("nothing")), nullptr);
}

} // namespace
