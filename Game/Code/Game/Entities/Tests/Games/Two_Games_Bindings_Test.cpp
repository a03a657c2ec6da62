// Two games in one process, each with its level, its entity definitions and its level script: a
// script function acting for one game's entity or script reaches that game's level, whichever
// game's context is current when it runs.
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Script_Host.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entity_Kinds.h"
#include "Game/Level_Manager.h"
#include "System/Entity_Variables.h"
#include "System/Game_Context.h"

#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Instance_Impl.h"
#include "Scripting/Scripting.h"
#include "Scripting/Scripting_Impl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using JQZ_ORVO::u32;

namespace Bindings_Games {

u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// Both games' definitions: a keeper enemy whose object its script keeps.
const char k_Definitions[] = R"(
    ACTOR_Register_Def({ actor_type = "keeper", health = 10,
        __main_actor_def__ = { Init = function(p, actor) kept = kept or actor end, Update = function() end },
        states_table = { { __state_name__ = "only" } } })
)";

// Boss bars as "show:health:max".
class Recording_Hud : public Hud_Sink {
public:
    void Set_Visible(bool) override {}
    void Show_Tip(u32, u32) override {}
    void Queue_Tip(const char*) override {}
    void Queue_Tip_Text_Id(u32) override {}
    void Set_Boss_Status(bool show, float health, float max, u32) override
    {
        calls.push_back(std::string(show ? "true" : "false") + ":" + std::to_string(static_cast<int>(health)) + ":" +
                        std::to_string(static_cast<int>(max)));
    }
    std::vector<std::string> calls;
};

// A level's script as the level manager runs it (the spawner functions with ENTITY_create).
class Level_Script_Instance : public JQZ_Ombrelite_Jul_2007::Script_Instance, public Level_Script_Host {
public:
    explicit Level_Script_Instance(Level_Services& level) : m_level(level) {}
    void Register_Functions(lua_State* state) override { Level_Manager::Register_Level_Script_Functions(*this, state); }
    Level_Services* Get_Script_Level() const override { return &m_level; }

private:
    Level_Services& m_level;
};

// One game: its app-wide context with its event manager, and its level with the variables, the
// definitions, the entity manager and the level script. Whatever builds runs under the game's scope.
class Game {
public:
    Game(JQZ_Ombrelite_Jul_2007::Scripting& scripting, u32 level_id) : m_scripting(scripting)
    {
        Game_Context_Scope scope(m_context);
        Set_Event_Managers(&m_events, nullptr);
        m_level.level_id = level_id;
        m_level.variables = m_variables.get();
        m_level.events = &m_events;
        m_level.hud = &m_hud;
        m_defs = Entity_Def_Manager::Create(Game_Entity_Kinds());
        m_defs->Set_Level(&m_level);
        m_defs->Initialize();
        m_level.entity_defs = m_defs.Get();
        m_level.factory = m_defs.Get();
        m_entities = std::make_unique<Entity_Manager>(m_level);
        m_level_script = std::make_unique<Level_Script_Instance>(m_level);
        EXPECT_TRUE(m_level_script->Get_Impl()->Start(0, 0, ""));
    }
    ~Game()
    {
        Game_Context_Scope scope(m_context);
        m_level_script.reset();
        m_entities.reset();
        m_defs.Reset();
        Set_Event_Managers(nullptr, nullptr);
    }
    // A keeper placed with the level, carrying item; health when not 0.
    Actor_Enemy* Place_Keeper(const char* item, float health = 0.0f)
    {
        Game_Context_Scope scope(m_context);
        auto* keeper = dynamic_cast<Actor_Enemy*>(m_entities->Create_Entity(Id("keeper"), {0.0f, 0.0f}, 0.0f, 0xFFFFu));
        EXPECT_NE(keeper, nullptr);
        if (keeper != nullptr) {
            EXPECT_TRUE(keeper->Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id(item))));
            if (health > 0.0f)
                keeper->Set_Health(health);
        }
        return keeper;
    }
    // The level starts: each entity's script runs its Init.
    void Start()
    {
        Game_Context_Scope scope(m_context);
        m_entities->Initialize();
    }
    // The number "result" that chunk leaves in the definition script, or in the level script, run
    // under whatever context the caller has made current.
    double Definitions_Result(const std::string& chunk) { return Result(chunk, m_defs->Get_Script()); }
    double Level_Script_Result(const std::string& chunk) { return Result(chunk, *m_level_script); }

    Game_Context m_context;
    Recording_Hud m_hud;
    Level_Services m_level;
    std::unique_ptr<Entity_Variables> m_variables = std::make_unique<Entity_Variables>();
    std::unique_ptr<Entity_Manager> m_entities;

private:
    double Result(const std::string& chunk, JQZ_Ombrelite_Jul_2007::Script_Instance& script)
    {
        m_scripting.Evaluate_String(("result = -99 " + chunk).c_str(), &script);
        return script.Get_Global_Number("result");
    }

    JQZ_Ombrelite_Jul_2007::Scripting& m_scripting;
    Event_Manager m_events{false};
    JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> m_defs;
    std::unique_ptr<Level_Script_Instance> m_level_script;
};

class Two_Games_Bindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        JQZ_Ombrelite_Jul_2007::Create_Scripting(m_scripting);
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Id("system.entity_defs.lua"), static_cast<u32>(std::strlen(k_Definitions)), k_Definitions);
        m_a = std::make_unique<Game>(*m_scripting, Id("level_a"));
        m_b = std::make_unique<Game>(*m_scripting, Id("level_b"));
        // Unalike levels: the second game's first keeper has the first game's keeper's obj id, but
        // not its health, and both games have a keeper named "door".
        m_a_door = m_a->Place_Keeper("door");
        m_b->Place_Keeper("filler", 3.0f);
        m_b_door = m_b->Place_Keeper("door", 4.0f);
        m_b->Place_Keeper("extra", 5.0f);
        ASSERT_NE(m_a_door, nullptr);
        ASSERT_NE(m_b_door, nullptr);
        ASSERT_NE(m_a_door->Get_Obj_Id(), m_b_door->Get_Obj_Id());
        m_a->m_variables->Set(Id("level_a"), Id("door"), 5);
        m_b->m_variables->Set(Id("level_b"), Id("door"), 9);
        m_a->Start();
        m_b->Start();
    }
    void TearDown() override
    {
        // Event managers are app-wide: an actor made while the second game's context is current
        // listens to that game's manager, so the first game goes first.
        m_a.reset();
        m_b.reset();
        m_scripting.Reset();
    }

    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    std::unique_ptr<Game> m_a;
    std::unique_ptr<Game> m_b;
    Actor_Enemy* m_a_door = nullptr;
    Actor_Enemy* m_b_door = nullptr;
};

} // namespace Bindings_Games

using Bindings_Games::Id;
using Bindings_Games::Two_Games_Bindings;

TEST_F(Two_Games_Bindings, The_Definition_Script_And_Its_Actors_Reach_Their_Own_Game_While_Another_Is_Current)
{
    Game_Context_Scope other(m_b->m_context);
    struct Case {
        const char* chunk;
        double first;  // what the first game's definition script sees
        double second; // what the second game's sees
    } const cases[] = {
        // The actor object its script kept acts on its own game's actor.
        {"result = kept:Get_Health()", 10, 3},
        {"kept:Set_Health_Max(20) kept:Set_Health(12) result = kept:Get_Health()", 12, 12},
        // The helpers look in the game's own entities and variables.
        {"result = ENTITY_get_enemy_count()", 1, 3},
        {"result = ENTITY_get_stored_int(generate_minimd5('door'))", 5, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_a->Definitions_Result(c.chunk), c.first) << c.chunk;
        EXPECT_EQ(m_b->Definitions_Result(c.chunk), c.second) << c.chunk;
    }
    EXPECT_EQ(m_a->Definitions_Result("result = ENTITY_get_id('door')"), m_a_door->Get_Obj_Id());
    EXPECT_EQ(m_b->Definitions_Result("result = ENTITY_get_id('door')"), m_b_door->Get_Obj_Id());
    EXPECT_EQ(m_a_door->Get_Health(), 12.0f) << "the first game's actor took its own script's change";

    // The actor's boss bar shows on its own game's HUD.
    EXPECT_EQ(m_a->Definitions_Result("kept:Update_Boss_Hud(true) result = 0"), 0);
    EXPECT_EQ(m_a->m_hud.calls, (std::vector<std::string>{"true:12:20"}));
    EXPECT_TRUE(m_b->m_hud.calls.empty());
}

TEST_F(Two_Games_Bindings, A_Level_Script_Creates_Into_Its_Own_Game_While_Another_Is_Current)
{
    const u32 a_count = m_a->m_entities->Get_Entities_Count();
    const u32 b_count = m_b->m_entities->Get_Entities_Count();
    Game_Context_Scope other(m_b->m_context);
    // The created entity's object acts on the entity in the game that made it, and the script finds
    // it there by the name it gave it.
    const double found = m_a->Level_Script_Result("local made = ENTITY_create('keeper', Vec3(1, 2, 0), 0) "
                                                  "made:Set_Obj_Param('item_id', 'made') result = ENTITY_get_id('made')");
    ASSERT_EQ(m_a->m_entities->Get_Entities_Count(), a_count + 1);
    EXPECT_EQ(m_b->m_entities->Get_Entities_Count(), b_count);
    const Entity_Base* made = m_a->m_entities->Get_Slot(a_count);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Get_Item_Id(), Id("made"));
    EXPECT_EQ(found, made->Get_Obj_Id());
}
