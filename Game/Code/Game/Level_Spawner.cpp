// Level spawner functions: the mode and platform filters, the error text, the camera data, entities and
// the players' entry point a level's placed-content script gives.
#include "Game/Level_Spawner.h"

#include "Core/MiniMD5.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Core/Level_Script_Host.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"
#include "Game/World/Particle_Manager.h"
#include "Game/World/World_Topology.h"
#include "Network/Network.h"
#include "Scripting/Support/Config_Table_Util.h"
#include "Scripting/Bindings/Lua_Entity_Classes.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Script_Math.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Render_Slot_Config.h"

#include "lauxlib.h"
#include "lua.h"

#include <algorithm>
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

// nil gives null; anything but a string raises the standard argument error.
const char* Optional_Text(lua_State* state, int arg)
{
    return lua_isnil(state, arg) ? nullptr : luaL_checkstring(state, arg);
}

int Lua_Nothing(lua_State*, int, Script_Instance*) { return 0; }

Level_Manager* Manager_Of(Script_Instance* instance) { return dynamic_cast<Level_Manager*>(instance); }

// The parts of the level the spawner's level manager builds.
Level_Services* Level_Of(Script_Instance* instance)
{
    const Level_Manager* levels = Manager_Of(instance);
    return levels != nullptr ? levels->Get_Level_Services() : nullptr;
}

// The kind of game that runs the spawner's level.
Spawner_Game_Kind Current_Kind(Script_Instance* instance)
{
    const Game_Manager* game = Game_Of(Level_Of(instance));
    if (game == nullptr)
        return Spawner_Game_Kind{false, false, false};
    return Spawner_Game_Kind{game->Is_Arcade(), game->Is_Coop_Game(), game->Is_Challenge()};
}

JQZ_Core_Dec_2005::MiniMD5_Id Id_Of_Argument(lua_State* state, int arg)
{
    return JQZ_Core_Dec_2005::Generate_MiniMD5(luaL_checkstring(state, arg));
}

// The Vec3 at arg; any other value is the argument error "Vec3 expected".
JQZ_ORVO::Vec3 Check_Vec3_Argument(lua_State* state, int arg)
{
    const void* data = JQZ_Ombrelite_Jul_2007::Lua_Test_Udata(state, arg, JQZ_Ombrelite_Jul_2007::Vec3_Metatable_Name);
    if (data == nullptr)
        luaL_argerror(state, arg, "Vec3 expected");
    return *static_cast<const JQZ_ORVO::Vec3*>(data);
}

int Lua_Error(lua_State* state, int arg_count, Script_Instance* instance)
{
    Level_Manager* levels = Manager_Of(instance);
    if (arg_count == 1 && lua_type(state, 1) == LUA_TSTRING && levels != nullptr)
        levels->Add_Script_Error(lua_tostring(state, 1));
    return 0;
}

int Lua_Render_Slot(lua_State* state, int, Script_Instance*)
{
    lua_pushnumber(state, static_cast<lua_Number>(Render_Slot_Config::Find_Slot(luaL_checkstring(state, 1))));
    return 1;
}

int Lua_Create_Decoration(lua_State* state, int arg_count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, arg_count, 2, "Must be given 2 arguments.");
    Decoration_Def def;
    def.kind = Lua_Check_S32(state, 1);
    // A node known only by its id (minimd5_from_hex gives it as a minimd5 value) is named by that
    // id; the table's other members are read as usual, and the id is put back afterwards.
    bool numbered_node = false;
    u32 node_id = 0;
    if (lua_istable(state, 2)) {
        lua_getfield(state, 2, "node_name_md5");
        if (lua_islightuserdata(state, -1) && JQZ_Ombrelite_Jul_2007::Lua_To_Light_Id(state, -1, node_id)) {
            numbered_node = true;
            lua_pushnil(state);
            lua_setfield(state, 2, "node_name_md5");
        }
        lua_pop(state, 1);
    }
    Fill_Table(def, state, 2);
    if (numbered_node) {
        def.node_name_md5 = node_id;
        JQZ_Ombrelite_Jul_2007::Lua_Push_Minimd5(state, node_id);
        lua_setfield(state, 2, "node_name_md5");
    }
    if (def.layer_idx < 0) {
        const Level_Manager* levels = Manager_Of(instance);
        def.layer_idx = levels != nullptr ? levels->Get_Gameplay_Layer() : -1;
    }
    if (Decoration_Manager* decorations = Level_Decorations(Level_Of(instance)))
        decorations->Spawn(def);
    return 0;
}

int Lua_Camera_Control_Area(lua_State* state, int arg_count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, arg_count, 1, "Must be given 1 argument.");
    Camera_Area area;
    Fill_Table(area, state, 1);
    Level_Manager* levels = Manager_Of(instance);
    bool refused = false;
    for (u32 i = 0; levels != nullptr && i < 2; ++i)
        if (Ingame_Camera* camera = levels->Get_Spawner_Camera(i))
            refused = !camera->Add_Area(area) || refused;
    // A script error, not a raised one: the rest of the level's placed content still spawns.
    if (refused)
        levels->Add_Script_Error("SPAWNER_create_camera_control_area: camera area refused (the table is full)");
    return 0;
}

// The locator paths of the first held camera (both share them).
Camera_Locator_Paths* Spawner_Paths(Script_Instance* instance)
{
    Level_Manager* levels = Manager_Of(instance);
    Ingame_Camera* camera = levels != nullptr ? levels->Get_Spawner_Camera(0) : nullptr;
    return camera != nullptr ? camera->Get_Locator_Paths() : nullptr;
}

int Lua_Camera_Path_Locator(lua_State* state, int arg_count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, arg_count, 1, "Must be given 1 argument.");
    Camera_Locator_Path point;
    Fill_Table(point, state, 1);
    if (Camera_Locator_Paths* paths = Spawner_Paths(instance))
        paths->Add_Locator_Point(point);
    return 0;
}

int Lua_Camera_Hull_Box(lua_State* state, int arg_count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, arg_count, 1, "Must be given 1 argument.");
    Camera_Hull hull;
    Fill_Table(hull, state, 1);
    if (Camera_Locator_Paths* paths = Spawner_Paths(instance))
        paths->Add_Hull(hull);
    return 0;
}

int Lua_Force_Camera_Bounds(lua_State* state, int, Script_Instance* instance)
{
    const float x1 = static_cast<float>(luaL_checknumber(state, 1));
    const float y1 = static_cast<float>(luaL_checknumber(state, 2));
    const float x2 = static_cast<float>(luaL_checknumber(state, 3));
    const float y2 = static_cast<float>(luaL_checknumber(state, 4));
    const View_Box box = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (Level_Manager* levels = Manager_Of(instance))
        for (u32 i = 0; i < 2; ++i)
            if (Ingame_Camera* camera = levels->Get_Spawner_Camera(i))
                camera->Force_Bounds(box);
    return 0;
}

int Lua_Entity_Create(lua_State* state, int, Script_Instance* instance)
{
    Check_Vec3_Argument(state, 2);
    return Lua_ENTITY_create(state, Script_Level(instance));
}

int Lua_Check_Connection(lua_State* state, int, Script_Instance* instance)
{
    const u32 portal = Id_Of_Argument(state, 1);
    const Level_Manager* levels = Manager_Of(instance);
    const Game_Manager* game = Game_Of(Level_Of(instance));
    const World_Topology* topology = game != nullptr ? game->Get_World_Topology() : nullptr;
    lua_pushboolean(state, topology != nullptr && levels != nullptr &&
                               topology->Has_Connection(levels->Get_Level_Id(), portal));
    return 1;
}

int Lua_Entry_Point(lua_State* state, int, Script_Instance* instance)
{
    if (!Spawner_Game_Mode_Ok(Optional_Text(state, 1), Current_Kind(instance)))
        return 0;
    const JQZ_ORVO::Vec3 position = Check_Vec3_Argument(state, 2);
    const s32 facing = lua_isnoneornil(state, 3) ? 1 : Lua_Check_S32(state, 3);
    Game_Manager* game = Game_Of(Level_Of(instance));
    if (Player_Manager* players = game != nullptr ? game->Get_Player_Manager() : nullptr)
        players->Set_Spawn_Pos(JQZ_ORVO::Vec2{position.x, position.y}, facing);
    return 0;
}

int Lua_Barrage_Def_Exists(lua_State* state, int, Script_Instance* instance)
{
    const u32 id = Id_Of_Argument(state, 1);
    const Barrage_Def_Manager* barrages = Level_Barrage_Defs(Level_Of(instance));
    lua_pushboolean(state, barrages != nullptr && barrages->Exists(id, -1));
    return 1;
}

int Lua_Game_Mode_Ok(lua_State* state, int, Script_Instance* instance)
{
    lua_pushboolean(state, Spawner_Game_Mode_Ok(Optional_Text(state, 1), Current_Kind(instance)));
    return 1;
}

int Lua_Game_Platform_Ok(lua_State* state, int, Script_Instance*)
{
    lua_pushboolean(state, Spawner_Game_Platform_Ok(Optional_Text(state, 1)));
    return 1;
}

int Lua_Is_Host(lua_State* state, int, Script_Instance*)
{
    lua_pushboolean(state, Is_Network_Host());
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

// Made ahead of use in the gameplay layer, drawn in "game_particle_front" by default.
int Lua_Register_Particle(lua_State* state, int, Script_Instance* instance)
{
    constexpr s32 Front_Particle_Slot = 10;
    const u32 id = Id_Of_Argument(state, 1);
    const Level_Manager* levels = Manager_Of(instance);
    Game_Manager* game = Game_Of(Level_Of(instance));
    Particle_Manager* particles = game != nullptr ? game->Get_Particle_Manager() : nullptr;
    if (levels == nullptr || particles == nullptr)
        return 0;
    const s32 layer = levels->Get_Gameplay_Layer();
    particles->Get_Effect(layer, id, Front_Particle_Slot);
    particles->Set_Default_Slot(layer, id, Front_Particle_Slot);
    return 0;
}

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
    script.Register_Instance_Function("SPAWNER_error", Lua_Error);
    script.Register_Instance_Function("ENGINE_get_render_slot_idx", Lua_Render_Slot);
    for (const Constant& constant : Constants)
        script.Set_Global_Int(constant.name, constant.value);
    script.Register_Instance_Function("SPAWNER_create_decoration", Lua_Create_Decoration);
    script.Register_Instance_Function("SPAWNER_create_camera_control_area", Lua_Camera_Control_Area);
    script.Register_Instance_Function("SPAWNER_create_camera_path_locator", Lua_Camera_Path_Locator);
    script.Register_Instance_Function("SPAWNER_create_camera_hull_box", Lua_Camera_Hull_Box);
    script.Register_Instance_Function("SPAWNER_force_camera_bounds", Lua_Force_Camera_Bounds);
    script.Register_Instance_Function("ENTITY_create", Lua_Entity_Create);
    // Text signs are given string ids, which the locator export looks up by name.
    Localization_Ids::Register_Lua(script);
    script.Register_Instance_Function("LEVEL_check_connection", Lua_Check_Connection);
    script.Register_Instance_Function("LEVEL_entry_point", Lua_Entry_Point);
    script.Register_Instance_Function("BARRAGE_DEF_exists", Lua_Barrage_Def_Exists);
    script.Register_Instance_Function("SPAWNER_game_mode_ok", Lua_Game_Mode_Ok);
    script.Register_Instance_Function("SPAWNER_game_platform_ok", Lua_Game_Platform_Ok);
    script.Register_Instance_Function("SPAWNER_is_host", Lua_Is_Host);
    script.Register_Instance_Function("SPAWNER_register_particle", Lua_Register_Particle);
}
