// Tests of the level script functions driven from Lua: entities by id with their checks, the
// flow notifications and the constants.
#include "Entity_Test_Support.h"

#include "Game/Entities/Entity_State_Visitor.h"
#include "Game/Level_Script.h"
#include "Scripting/Scripting_Impl.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>
#include <string>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

// The journal entity's saved state, as the entity tests define it (not needed here).
void Journal_Entity::Visit_State(Entity_State_Visitor& visitor) { Entity_Base::Visit_State(visitor); }
void Journal_Entity::Restore_State(Entity_State_Visitor& visitor) { Entity_Base::Restore_State(visitor); }

namespace {

u32 First_Word(const std::vector<u8>& payload)
{
    u32 v = 0;
    if (payload.size() >= sizeof v)
        std::memcpy(&v, payload.data(), sizeof v);
    return v;
}

class Level_Script_Functions_Test : public Entity_Fixture {
protected:
    void SetUp() override
    {
        Entity_Fixture::SetUp();
        Create_Scripting(m_scripting);
        m_script = std::make_unique<Level_Script>();
        m_script->Restart();
        ASSERT_NE(m_script->Get_Lua_State(), nullptr);
    }
    void TearDown() override
    {
        m_script.reset();
        m_scripting.Reset();
        Entity_Fixture::TearDown();
    }
    // Runs chunk; its one result as text, or "error: " and the message.
    std::string Eval(const std::string& chunk)
    {
        lua_State* L = m_script->Get_Lua_State();
        std::string result;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else if (lua_isstring(L, -1))
            result = lua_tostring(L, -1);
        else
            result = lua_typename(L, lua_type(L, -1));
        lua_settop(L, 0);
        return result;
    }

    Owner_Ptr<Scripting> m_scripting;
    std::unique_ptr<Level_Script> m_script;
};

TEST_F(Level_Script_Functions_Test, Entities_Are_Reached_By_Their_Ids)
{
    Journal_Entity* entity = Create(7, {1.0f, 2.0f});
    ASSERT_NE(entity, nullptr);
    lua_State* L = m_script->Get_Lua_State();
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(entity->Get_Obj_Id())));
    lua_setglobal(L, "E");

    EXPECT_EQ(Eval("local p = ENTITY_get_location(E) return string.format('%g %g %g', p.x, p.y, p.z)"), "1 2 0");
    EXPECT_EQ(Eval("ENTITY_set_location(E, Vec3(5, 6, 7)) return 'ok'"), "ok");
    EXPECT_FLOAT_EQ(entity->Get_Position().x, 5.0f);
    EXPECT_FLOAT_EQ(entity->Get_Position().y, 6.0f);
    EXPECT_EQ(Eval("ENTITY_kill(E) return 'ok'"), "ok");
}

// A bad entity argument never reaches the entity table: each is a script error.
TEST_F(Level_Script_Functions_Test, Bad_Entity_Arguments_Raise_Script_Errors)
{
    ASSERT_NE(Create(7), nullptr);
    struct Case {
        const char* chunk;
        const char* error;
    };
    const Case cases[] = {
        {"return ENTITY_get_location(3)", "Expected lightuserdata (object id), instead of 'number' (at param 1)"},
        {"return ENTITY_kill()", "Expected lightuserdata (object id), instead of 'no value' (at param 1)"},
        {"return ENTITY_set_location('x', Vec3(0, 0, 0))",
         "Expected lightuserdata (object id), instead of 'string' (at param 1)"},
        {"return ENTITY_kill(generate_minimd5('nobody'))", "Could not find entity"},
        {"return ENTITY_get_location(generate_minimd5('nobody'))", "Could not find entity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const std::string result = Eval(c.chunk);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        EXPECT_NE(result.find(c.error), std::string::npos) << result;
    }
}

TEST_F(Level_Script_Functions_Test, Constants_And_Flow_Notifications)
{
    EXPECT_EQ(Eval("return string.format('%d %d %d %d', PLAYER_1, PLAYER_2, PLAYER_SWAP, BOSS_KEY_05)"), "0 1 254 4");
    EXPECT_EQ(Eval("return tostring(IS_HOST) .. tostring(IS_COOP)"), "truefalse");

    Payload_Listener notify(Event_Ids::notify);
    EXPECT_EQ(Eval("ENGINE_end_story() ENGINE_end_arcade() return 'ok'"), "ok");
    Dispatch();
    ASSERT_EQ(notify.m_payloads.size(), 2u);
    EXPECT_EQ(First_Word(notify.m_payloads[0]), 27u);
    EXPECT_EQ(First_Word(notify.m_payloads[1]), 28u);
}

} // namespace
