// Level spawner functions: the mode and platform filters and the functions that need no level.
#include "Game/Level_Spawner.h"

#include "Game/Game_Manager.h"
#include "Network/Network.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>
#include <string>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// Only A to Z are lowered: the filter words are plain ASCII.
std::string Lower(const char* text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

Spawner_Game_Kind Current_Kind()
{
    const Game_Manager* game = Game_Manager::Get();
    if (game == nullptr)
        return Spawner_Game_Kind{false, false, false};
    return Spawner_Game_Kind{game->Is_Arcade(), game->Is_Coop_Game(), game->Is_Challenge()};
}

// nil gives null; anything but a string raises the standard argument error.
const char* Optional_Text(lua_State* state, int arg)
{
    return lua_isnil(state, arg) ? nullptr : luaL_checkstring(state, arg);
}

int Lua_Nothing(lua_State*, int, Script_Instance*) { return 0; }

int Lua_Game_Mode_Ok(lua_State* state, int, Script_Instance*)
{
    lua_pushboolean(state, Spawner_Game_Mode_Ok(Optional_Text(state, 1), Current_Kind()));
    return 1;
}

int Lua_Game_Platform_Ok(lua_State* state, int, Script_Instance*)
{
    lua_pushboolean(state, Spawner_Game_Platform_Ok(Optional_Text(state, 1)));
    return 1;
}

int Lua_Is_Host(lua_State* state, int, Script_Instance*)
{
    const Network* network = Get_Network();
    lua_pushboolean(state, network == nullptr || network->Is_Host());
    return 1;
}

struct Constant {
    const char* name;
    int value;
};

constexpr Constant Constants[] = {
    {"DECO_PARTICLE", 0},           {"DECO_SCENE", 1},
    {"DECO_DUMMY", 2},              {"DECO_AUDIO_POINT", 3},
    {"DECO_AUDIO_AREA", 4},         {"DECO_PARTICLE_REACTION_AREA", 5},
    {"DECO_TUTORIAL_CONTROL", 6},   {"DECO_ACTIVATE_ACTIVE_AREA", 0},
    {"DECO_ACTIVATE_DISTANCE", 1},  {"DECO_ACTIVATE_ALWAYS", 2},
    {"DECO_ACTIVATE_SCRIPTED", 3},  {"DECO_ACTIVATE_AUDIO_AREA", 4},
};

} // namespace

bool Spawner_Game_Mode_Ok(const char* modes, const Spawner_Game_Kind& kind)
{
    const std::string text = modes == nullptr ? std::string("any") : Lower(modes);
    if (text == "any")
        return true;
    const int arcade = Has(text, "arcade") && kind.m_arcade ? 1 : 0;
    int points = arcade;
    if (!kind.m_coop) {
        if (Has(text, "singleplayer"))
            points = arcade + 1;
    } else if (Has(text, "co-op")) {
        points = arcade + 1;
    } else if (Has(text, "challenge") && kind.m_challenge) {
        points = arcade + 1;
    }
    if (Has(text, "story") && !kind.m_challenge && !kind.m_arcade)
        ++points;
    return points > 0;
}

bool Spawner_Game_Platform_Ok(const char* platforms)
{
    if (platforms == nullptr)
        return true;
    const std::string text = Lower(platforms);
    return text == "any" || Has(text, "pc");
}

void Register_Level_Spawner_Functions(Script_Instance& script)
{
    script.Register_Instance_Function("SPAWNER_run_begin", Lua_Nothing);
    script.Register_Instance_Function("SPAWNER_run_end", Lua_Nothing);
    for (const Constant& constant : Constants)
        script.Set_Global_Int(constant.name, constant.value);
    script.Register_Instance_Function("SPAWNER_game_mode_ok", Lua_Game_Mode_Ok);
    script.Register_Instance_Function("SPAWNER_game_platform_ok", Lua_Game_Platform_Ok);
    script.Register_Instance_Function("SPAWNER_is_host", Lua_Is_Host);
}
