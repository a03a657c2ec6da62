// Entity creators: the built-in table, actor classes by actor_class, and templates.
#include "World_Fixture.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Bosses/Boss_Dragon.h"
#include "Game/Entities/Bosses/Boss_Golem.h"
#include "Game/Entities/Bosses/Boss_Shaman.h"
#include "Game/Entities/Bosses/Boss_Spider.h"
#include "Game/Entities/Core/Entity_Creators.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Level_Object_Base.h"

#include <gtest/gtest.h>

#include <memory>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// Checks how a numeric id becomes an entity, be it through a built-in kind, an actor definition or
// a template. The tests register definitions by running Lua through Build_World, then call Build,
// which asks the definition manager directly and gives the test ownership of the result. The
// entity's type number, class and properties show which creator answered. One test puts in a
// manager with kinds of its own, and the last goes through the entity manager instead of Build.
class Entity_Creators_Test : public Actor_Test::World_Fixture {
protected:
    // An entity built by the definition manager alone (owned by the test).
    std::unique_ptr<Entity_Base> Build(u32 id)
    {
        // Object ids count up from 0x10000, so two entities built in one test do not share one. A
        // failed creation gives an empty pointer.
        return std::unique_ptr<Entity_Base>(m_manager->Create_Entity(id, 0x00010000u + m_next++, Vec2{1, 2}, 0.5f));
    }
    u32 m_next = 0;
};

// A table of kinds of the test's own: one named and one keyed class, one actor class, and a shared
// function that leaves a mark in the definition script.
constexpr s32 Probe_Type = 77;
constexpr s32 Probe_Actor_Type = 78;
constexpr u32 Probe_Key = 0x0BADF00Du;

// The type is a template argument so that the function fits a plain function pointer in the table,
// which cannot carry a value along.
template <s32 Type> Entity_Base* Make_Probe(u32 obj_id, const Vec2& position, float rotation)
{
    return new Level_Obj_Entity(Type, obj_id, position, rotation, 0);
}

Entity_Base* Make_Probe_Actor(const Actor_Def&, lua_State*, u32 obj_id, const Vec2& position, float rotation)
{
    return new Level_Obj_Entity(Probe_Actor_Type, obj_id, position, rotation, 0);
}

void Mark_Shared(JQZ_Ombrelite_Jul_2007::Script_Instance* instance) { instance->Set_Global_Int("SHARED_MARK", 5); }

// An entry with a name is found under the id of that name and leaves the key at 0; an entry with a
// null name is found under its key.
const Entity_Kinds::Built_In Probe_Built_Ins[] = {
    {"probe", 0, &Make_Probe<Probe_Type>},
    {nullptr, Probe_Key, &Make_Probe<Probe_Type + 1>},
};

TEST_F(Entity_Creators_Test, The_Definitions_Build_The_Kinds_They_Are_Given_And_No_Others)
{
    // The kinds point at this array, and the fixture still holds the manager after the test body
    // returns. Static storage keeps the array alive that long.
    static const Entity_Kinds::Actor_Class classes[] = {{Id("probe_class"), &Make_Probe_Actor}};
    // The counts 2 and 1 are written by hand and must match the lengths of the two arrays.
    const Entity_Kinds kinds = {Probe_Built_Ins, 2, classes, 1, &Mark_Shared};
    // The manager has to be replaced before Build_World, so that the script registers its actors
    // with the new one.
    m_manager = Entity_Def_Manager::Create(kinds);
    Build_World(R"(
        local main = { Init = function() end, Update = function() end }
        ACTOR_Register_Def({ actor_type = "prober", actor_class = "probe_class", __main_actor_def__ = main })
        ACTOR_Register_Def({ actor_type = "golem", actor_class = "boss_golem", __main_actor_def__ = main })
        SHARED_SEEN = SHARED_MARK
    )");
    EXPECT_EQ(Build(Id("probe"))->Get_Obj_Type(), Probe_Type);
    EXPECT_EQ(Build(Probe_Key)->Get_Obj_Type(), Probe_Type + 1);
    EXPECT_EQ(Build(Id("prober"))->Get_Obj_Type(), Probe_Actor_Type);
    std::unique_ptr<Entity_Base> golem = Build(Id("golem"));
    ASSERT_NE(golem, nullptr);
    // typeid compares the exact class, where a dynamic_cast would also accept a class derived from
    // Actor_Enemy.
    EXPECT_EQ(typeid(*golem), typeid(Actor_Enemy)) << "a class the kinds lack is a plain enemy";
    for (const char* name : {"checkpoint", "ladder", "entity_generator"}) {
        EXPECT_FALSE(m_manager->Has_Definition(Id(name))) << name;
        EXPECT_EQ(Build(Id(name)), nullptr) << name;
    }
    EXPECT_EQ(Global_Number("SHARED_SEEN"), 5.0) << "the shared functions run before the script";
    Evaluate("ENTITY_DEF_reset_all()");
    EXPECT_EQ(Build(Id("probe"))->Get_Obj_Type(), Probe_Type) << "a reset registers the given kinds again";
}

TEST_F(Entity_Creators_Test, Built_In_Names_Build_Their_Types)
{
    Build_World("");
    struct Case {
        const char* name;
        u32 key;
        s32 type;
    };
    // Cases with a name leave the key at 0, and those without are looked up by the raw key. A type
    // can have two entries: boulder and projectile both give 34, and chaos_rotater shares 44 with
    // a keyed entry.
    const Case cases[] = {
        {"anim_deco", 0, 8}, {"ladder", 0, 4}, {"push_out_box", 0, 50}, {"upgrade_shrine", 0, 42},
        {"enemy_col_box", 0, 49}, {"breakable", 0, 20}, {"checkpoint", 0, 6}, {"trigger", 0, 14},
        {"teleporter", 0, 7}, {"invisible_wall", 0, 19}, {"collectable", 0, 18}, {"door", 0, 17},
        {"button", 0, 16}, {"turret", 0, 5}, {nullptr, 0x44EED1DEu, 3}, {"platform_normal", 0, 9},
        {"platform_flow_powered", 0, 10}, {"platform_flow_activated", 0, 11}, {"transition", 0, 15},
        {"spikes_dynamic", 0, 12}, {"spikes_wave", 0, 13}, {"switch", 0, 26}, {"text", 0, 27},
        {"launchpad", 0, 28}, {"damage", 0, 29}, {nullptr, 0xA1B8EE54u, 31}, {"entity_generator", 0, 53},
        {"generator_tree", 0, 32}, {"boulder", 0, 34}, {nullptr, 0xE8C0A4A4u, 33}, {nullptr, 0x1CED1457u, 35},
        {nullptr, 0xD49710AAu, 37}, {"energy_ball", 0, 38}, {"challenge_goal", 0, 39},
        {"challenge_teleporter", 0, 40}, {nullptr, 0x17FC8A08u, 43}, {"projectile", 0, 34}, {"shrine", 0, 41},
        {"trail", 0, 48}, {"hidden_area", 0, 51}, {nullptr, 0x26EFD45Fu, 44}, {"boss_chaos_node", 0, 45},
        {nullptr, 0x358A1FFBu, 47}, {"chaos_beam", 0, 46}, {"chaos_rotater", 0, 44}, {"chaos_platform", 0, 47},
    };
    for (const Case& c : cases) {
        const u32 id = c.name != nullptr ? Id(c.name) : c.key;
        SCOPED_TRACE(c.name != nullptr ? c.name : "keyed");
        ASSERT_TRUE(m_manager->Has_Definition(id));
        std::unique_ptr<Entity_Base> entity = Build(id);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->Get_Obj_Type(), c.type);
        EXPECT_EQ(entity->Get_Position(), (Vec2{1, 2}));
        EXPECT_EQ(entity->Get_Rotation(), 0.5f);
        // The shake generator is a generator that shows its pod.
        if (c.type == 53 || c.type == 35)
            EXPECT_NE(dynamic_cast<Entity_Generator*>(entity.get()), nullptr);
        else
            EXPECT_NE(dynamic_cast<Level_Obj_Entity*>(entity.get()), nullptr);
    }
    EXPECT_TRUE(m_manager->Has_Definition(Id("ANIM_DECO"))) << "names fold case";
}

TEST_F(Entity_Creators_Test, Actor_Class_Chooses_The_Boss_Or_The_Enemy)
{
    // Boss_Golem and BOSS_CHAOS are spelled with capitals to show that class names fold case. The
    // bat names a class that is not known and the rat names none, so both must come out as a plain
    // enemy.
    Build_World(R"(
        local main = { Init = function() end, Update = function() end }
        ACTOR_Register_Def({ actor_type = "golem", actor_class = "Boss_Golem", __main_actor_def__ = main })
        ACTOR_Register_Def({ actor_type = "shaman", actor_class = "boss_shaman", __main_actor_def__ = main })
        ACTOR_Register_Def({ actor_type = "spider", actor_class = "boss_spider", __main_actor_def__ = main })
        ACTOR_Register_Def({ actor_type = "dragon", actor_class = "boss_dragon", __main_actor_def__ = main })
        ACTOR_Register_Def({ actor_type = "chaos", actor_class = "BOSS_CHAOS", __main_actor_def__ = main })
        ACTOR_Register_Def({ actor_type = "bat", actor_class = "flyer", health = 3, __main_actor_def__ = main })
        ACTOR_Register_Def({ actor_type = "rat", __main_actor_def__ = main })
    )");
    // The null pointer passed first carries nothing but the type to test for. A dynamic_cast from
    // null gives null, so an entity that was not built fails the check as well.
    auto is = [](auto* type_tag, Entity_Base* e) { return dynamic_cast<decltype(type_tag)>(e) != nullptr; };
    std::unique_ptr<Entity_Base> golem = Build(Id("golem"));
    EXPECT_TRUE(is(static_cast<Boss_Golem*>(nullptr), golem.get()));
    EXPECT_TRUE(is(static_cast<Boss_Shaman*>(nullptr), Build(Id("shaman")).get()));
    EXPECT_TRUE(is(static_cast<Boss_Spider*>(nullptr), Build(Id("spider")).get()));
    EXPECT_TRUE(is(static_cast<Boss_Dragon*>(nullptr), Build(Id("dragon")).get()));
    EXPECT_TRUE(is(static_cast<Boss_Chaos*>(nullptr), Build(Id("chaos")).get()));
    for (const char* plain : {"bat", "rat"}) {
        std::unique_ptr<Entity_Base> enemy = Build(Id(plain));
        ASSERT_NE(enemy, nullptr);
        EXPECT_EQ(typeid(*enemy), typeid(Actor_Enemy)) << plain;
        EXPECT_EQ(enemy->Get_Obj_Type(), 54);
    }
    std::unique_ptr<Entity_Base> bat = Build(Id("bat"));
    // The addresses are compared, so the enemy must refer to the manager's own record and not to a
    // copy.
    EXPECT_EQ(&static_cast<Actor_Enemy*>(bat.get())->Get_Def(), m_manager->Find_Definition(Id("bat")));
    EXPECT_EQ(bat->Get_Health(), 3.0f);
    // The golem boss has the same type number as a plain enemy, so the number alone does not tell
    // them apart.
    EXPECT_EQ(golem->Get_Obj_Type(), 54);
}

TEST_F(Entity_Creators_Test, Templates_Override_Properties_From_The_Innermost_Base_Out)
{
    // A fast_generator starts as an entity_generator, then takes the values of slow_generator and
    // then its own: spawn_interval becomes 4 and then 0.5, while the other values of
    // slow_generator stay. The key not_a_property does not stop the build.
    Build_World(R"(
        ENTITY_DEF_template("slow_generator", "entity_generator",
                            { spawn_interval = 4, activate_only = true, entity_id = "bat", kills_required = "7",
                              loop_mode = "x", not_a_property = 1 })
        ENTITY_DEF_template("fast_generator", "slow_generator", { spawn_interval = 0.5 })
    )");
    std::unique_ptr<Entity_Base> fast = Build(Id("fast_generator"));
    auto* generator = dynamic_cast<Entity_Generator*>(fast.get());
    ASSERT_NE(generator, nullptr) << "a template of a template builds the innermost base";
    const Lua_Accessor& accessor = fast->Get_Accessor();
    // The result of Find is used without a check, so the key must be a registered property. The
    // address is untyped, so the cast at each use must match the property's real type.
    auto value_of = [&](const char* key) { return accessor.Find(Id(key))->m_address; };
    EXPECT_EQ(*static_cast<float*>(value_of("spawn_interval")), 0.5f) << "the outer template last";
    EXPECT_TRUE(*static_cast<bool*>(value_of("activate_only")));
    EXPECT_EQ(*static_cast<u32*>(value_of("entity_id")), Id("bat"));
    EXPECT_EQ(*static_cast<u32*>(value_of("kills_required")), 7u) << "a numeric string is a number";
    EXPECT_EQ(*static_cast<s32*>(value_of("loop_mode")), static_cast<s32>(Id("x"))) << "a name on an int property";

    auto* slow = dynamic_cast<Entity_Template*>(m_manager->Get_Factory(Id("slow_generator")));
    ASSERT_NE(slow, nullptr);
    const auto& overrides = slow->Get_Overrides();
    // Three Lua types give three kinds: the number 4, the boolean true and the string "bat", which
    // is kept as an id.
    EXPECT_EQ(overrides.at(Id("spawn_interval")).kind, Entity_Template::Value::kind_number);
    EXPECT_EQ(overrides.at(Id("activate_only")).kind, Entity_Template::Value::kind_bool);
    EXPECT_EQ(overrides.at(Id("entity_id")).kind, Entity_Template::Value::kind_id);
}

TEST_F(Entity_Creators_Test, A_Template_Replaces_A_Built_In_Until_Reset)
{
    // The template takes over the id of the built-in checkpoint, so the generator's type 53 comes
    // back in place of 6. The reset removes the template and brings the built-in back.
    Build_World(R"(ENTITY_DEF_template("checkpoint", "entity_generator", {}))");
    EXPECT_EQ(Build(Id("checkpoint"))->Get_Obj_Type(), 53);
    Evaluate("ENTITY_DEF_reset_all()");
    EXPECT_EQ(Build(Id("checkpoint"))->Get_Obj_Type(), 6);
}

TEST_F(Entity_Creators_Test, Template_Loops_And_Missing_Bases_Create_Nothing)
{
    // The first template is its own base, ping and pong are each other's, and hollow names a base
    // that is not registered. Bases are followed when an entity is built, so a loop shows up in
    // Build, where a depth limit cuts it.
    Build_World(R"(
        ENTITY_DEF_template("ouroboros", "ouroboros", {})
        ENTITY_DEF_template("ping", "pong", {})
        ENTITY_DEF_template("pong", "ping", {})
        ENTITY_DEF_template("hollow", "nothing_at_all", {})
    )");
    for (const char* name : {"ouroboros", "ping", "hollow"}) {
        SCOPED_TRACE(name);
        m_log->Clear();
        EXPECT_EQ(Build(Id(name)), nullptr);
    }
    // The loop above ended with hollow, so the log is cleared and ping built once more to tie the
    // message to a loop of bases.
    m_log->Clear();
    EXPECT_EQ(Build(Id("ping")), nullptr);
    EXPECT_TRUE(m_log->Contains("bases nest too deep"));
    EXPECT_NE(Build(Id("ladder")), nullptr) << "creation works after a loop was cut";
}

TEST_F(Entity_Creators_Test, The_Entity_Manager_Builds_Through_The_Definitions)
{
    Build_World("");
    Entity_Base* ladder = m_entities->Create_Entity(Id("ladder"), Vec2{3, 4}, 0.0f, 0xFFFFu);
    ASSERT_NE(ladder, nullptr);
    EXPECT_EQ(ladder->Get_Obj_Type(), 4);
    EXPECT_EQ(ladder->Get_Definition_Id(), Id("ladder"));
    // An id without a definition gives null, so callers have to check the result before using it.
    EXPECT_EQ(m_entities->Create_Entity(Id("unknown"), Vec2{0, 0}, 0.0f, 0xFFFFu), nullptr);
}

} // namespace
