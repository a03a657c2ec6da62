// Tests of the spawner's game-mode and platform filters, directly and from Lua.
#include "Game/Level_Spawner.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace JQZ_ORVO;

namespace {

// Checks the spawner's two text filters twice: first by calling them with game kinds built here,
// then by running Lua chunks against the same functions registered in a script instance. Both
// routes are table driven, and a trace names the failing row. In the Lua test the instance must be
// restarted before its state is fetched, and the stack is cleared after each chunk so that one
// result can't be read as the next.
constexpr Spawner_Game_Kind Story_Single{false, false, false};
// The three flags are, in order, arcade, co-op and challenge. The first case that tells the last
// two apart is "challenge", which passes for {false, true, true} and not for {false, true, false}.
constexpr Spawner_Game_Kind Story_Coop{false, true, false};
constexpr Spawner_Game_Kind Arcade_Single{true, false, false};
constexpr Spawner_Game_Kind Challenge_Coop{false, true, true};

TEST(Level_Spawner_Filters, Game_Modes_Pass_By_The_Words_They_Name)
{
    struct Case {
        const char* modes;
        Spawner_Game_Kind kind;
        bool ok;
    };
    // A null list sets no restriction and passes, while an empty string names no mode and fails.
    // One matching word is enough: "story,arcade" passes for an arcade game although "story" alone
    // does not.
    const Case cases[] = {
        {nullptr, Challenge_Coop, true},
        {"ANY", Story_Single, true},
        {"any ", Story_Single, false}, // only the exact word
        {"singleplayer", Story_Single, true},
        {"SinglePlayer", Story_Coop, false},
        {"co-op", Story_Coop, true},
        {"co-op", Story_Single, false},
        {"challenge", Challenge_Coop, true},
        {"challenge", Story_Coop, false},
        {"challenge singleplayer", Arcade_Single, true}, // singleplayer outside co-op
        {"story", Story_Coop, true},
        {"story", Arcade_Single, false},
        {"story", Challenge_Coop, false},
        {"story,arcade", Arcade_Single, true},
        {"arcade", Story_Single, false},
        {"", Story_Single, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes ? c.modes : "(nil)");
        EXPECT_EQ(Spawner_Game_Mode_Ok(c.modes, c.kind), c.ok);
    }
}

TEST(Level_Spawner_Filters, Platforms_Pass_For_Any_And_For_Pc)
{
    EXPECT_TRUE(Spawner_Game_Platform_Ok(nullptr));
    EXPECT_TRUE(Spawner_Game_Platform_Ok("Any"));
    EXPECT_TRUE(Spawner_Game_Platform_Ok("xbox360 PC"));
    EXPECT_FALSE(Spawner_Game_Platform_Ok("ps3"));
    EXPECT_FALSE(Spawner_Game_Platform_Ok(""));
}

class Spawner_Instance : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    void Register_Functions(lua_State*) override { Register_Level_Spawner_Functions(*this); }
};

// Without a game the kind is a one-player story game on its own host.
TEST(Level_Spawner_Filters, The_Functions_Answer_From_Lua_And_Refuse_Wrong_Arguments)
{
    struct Case {
        const char* chunk;
        const char* result;
    };
    // tostring is needed around the booleans, because lua_tostring gives null for a boolean and a
    // std::string can't be built from null.
    const Case cases[] = {
        {"return tostring(SPAWNER_game_mode_ok(nil))", "true"},
        {"return tostring(SPAWNER_game_mode_ok('story'))", "true"},
        {"return tostring(SPAWNER_game_mode_ok('co-op'))", "false"},
        {"return tostring(SPAWNER_game_platform_ok('pc'))", "true"},
        {"return tostring(SPAWNER_is_host())", "true"},
        {"return string.format('%d', DECO_PARTICLE_REACTION_AREA + DECO_ACTIVATE_AUDIO_AREA)", "9"},
        {"return SPAWNER_game_mode_ok()", "to 'SPAWNER_game_mode_ok' (string expected, got no value)"},
        {"return SPAWNER_game_platform_ok({})",
         "to 'SPAWNER_game_platform_ok' (string expected, got table)"},
    };
    Spawner_Instance script;
    ASSERT_TRUE(script.Get_Impl() != nullptr);
    script.Restart();
    lua_State* L = script.Get_Lua_State();
    ASSERT_NE(L, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        std::string result;
        // Loading and running both leave their error message on top of the stack, so index -1
        // holds either the message or the one result asked for.
        if (luaL_loadstring(L, c.chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = lua_tostring(L, -1);
        // The text was copied into result first; Lua's pointer need not stay valid once the value
        // is popped.
        lua_settop(L, 0);
        if (std::strncmp(c.chunk, "return SPAWNER_", 15) == 0) // errors: Lua's own prefix and argument number
            EXPECT_NE(result.find(c.result), std::string::npos) << result;
        else
            EXPECT_EQ(result, c.result);
    }
}

} // namespace
