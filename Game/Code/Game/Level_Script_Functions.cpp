// Level script functions: argument checks and the calls they forward to the running game.
#include "Game/Level_Script_Functions.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Entity_Base.h"
#include "Game/Entities/Entity_Manager.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Events.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Script_Deco_Functions.h"
#include "Network/Network.h"
#include "Scripting/Lua_Helpers.h"
#include "Scripting/Lua_Error.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"
#include "System/Save_Game_Data.h"

#include "lauxlib.h"
#include "lua.h"

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// Gives gameplay scripts their functions and constants. Register_Level_Script_Functions fills one
// script instance; when the script later calls a function, the matching Lua_ function checks its
// arguments and forwards to the event, entity, player or game manager. Managers are looked up at
// each call, since they may be missing. The int that each Lua_ function returns is the number of
// results it leaves on the stack for the script.
constexpr u32 End_Story_Notify = 27;
constexpr u32 End_Arcade_Notify = 28;
constexpr u32 No_Parent = 0xFFFF;

void Post_Notify(u32 kind)
{
    const Notify_Event event{kind};
    // Without an event manager the notice is dropped and the script is not told.
    if (Event_Manager* events = Get_Event_Manager())
        events->Post(Event_Ids::notify, &event, sizeof(event), Event_Post_Local);
}

// The entity named by argument 1: a light userdata id of an entity that exists; anything else is
// an error of the script, raised before any table is touched.
Entity_Base& Check_Entity(lua_State* state)
{
    if (!lua_islightuserdata(state, 1))
        Lua_Error_Printf(state, "Expected lightuserdata (object id), instead of '%s' (at param %d)",
                         luaL_typename(state, 1), 1);
    // The pointer's value is the id itself and is never dereferenced: id 7 travels as address 7,
    // the reverse of Push_Id.
    const u32 id = static_cast<u32>(reinterpret_cast<uintptr_t>(lua_touserdata(state, 1)));
    Entity_Manager* entities = Get_Entity_Manager();
    Entity_Base* entity = entities ? entities->Get_Entity(id) : nullptr;
    // A missing entity manager and an unknown id end in the same script error. The dereference
    // below relies on that error not returning.
    if (entity == nullptr)
        Lua_Error_Printf(state, "Could not find entity %u", id);
    return *entity;
}

void Push_Id(lua_State* state, u32 id) { lua_pushlightuserdata(state, reinterpret_cast<void*>(static_cast<uintptr_t>(id))); }

int Lua_End_Story(lua_State*, int, Script_Instance*)
{
    Post_Notify(End_Story_Notify);
    return 0;
}

int Lua_End_Arcade(lua_State*, int, Script_Instance*)
{
    Post_Notify(End_Arcade_Notify);
    return 0;
}

int Lua_Level_Transition(lua_State* state, int, Script_Instance*)
{
    const u32 level = JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5(state, 1);
    // Lua's truth rules apply: nil, false or a left-out argument gives other_entry, while the
    // number 0 counts as true and gives checkpoint_reset.
    const u32 type = lua_toboolean(state, 2) ? Transition_Type::checkpoint_reset : Transition_Type::other_entry;
    if (Game_Manager* game = Game_Manager::Get())
        game->Request_Transition(level, 0, type);
    return 0;
}

int Lua_Entity_Spawn(lua_State* state, int, Script_Instance*)
{
    // The definition is named by the hash of its text. Both arguments are checked before the
    // manager is looked up, so bad ones raise an error even when nothing could be spawned.
    const u32 definition = JQZ_Core_Dec_2005::Generate_MiniMD5(luaL_checkstring(state, 1));
    const Vec3 position = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(state, 2);
    Entity_Manager* entities = Get_Entity_Manager();
    Entity_Base* entity = entities ? entities->Create_Entity(definition, Vec2(position.x, position.y), 0.0f, No_Parent)
                                   : nullptr;
    // No result reads as nil in the script, which must test for it before using the id, since
    // Check_Entity refuses nil.
    if (entity == nullptr)
        return 0;
    Push_Id(state, entity->Get_Obj_Id());
    return 1;
}

int Lua_Entity_Set_Location(lua_State* state, int, Script_Instance*)
{
    Entity_Base& entity = Check_Entity(state);
    const Vec3 position = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(state, 2);
    entity.Set_Position(Vec2(position.x, position.y));
    return 0;
}

int Lua_Entity_Get_Location(lua_State* state, int, Script_Instance*)
{
    const Vec2& p = Check_Entity(state).Get_Position();
    // z is given as 0 and ENTITY_set_location ignores it, so a location can be read and passed
    // back unchanged.
    JQZ_Ombrelite_Jul_2007::Lua_Push_Vec3(state, Vec3(p.x, p.y, 0.0f));
    return 1;
}

int Lua_Entity_Kill(lua_State* state, int, Script_Instance*)
{
    Check_Entity(state).Kill();
    return 0;
}

// Null without a running game, so the three PLAYER functions below test the result before use.
Player_Manager* Players()
{
    Game_Manager* game = Game_Manager::Get();
    return game ? game->Get_Player_Manager() : nullptr;
}

int Lua_Player_Is_Alive(lua_State* state, int, Script_Instance*)
{
    Player_Manager* players = Players();
    // Asks about all players at once and ignores any script arguments; without a player manager
    // the answer is false.
    lua_pushboolean(state, players != nullptr && players->Are_All_Players_Alive());
    return 1;
}

int Lua_Player_Enable_Control(lua_State*, int, Script_Instance*)
{
    if (Player_Manager* players = Players())
        players->Set_Input_Enabled(true);
    return 0;
}

int Lua_Player_Disable_Control(lua_State*, int, Script_Instance*)
{
    if (Player_Manager* players = Players())
        players->Set_Input_Enabled(false);
    return 0;
}

int Lua_Hud_Show_Level_Text(lua_State*, int, Script_Instance*)
{
    // Being registered, the name can still be called and only logs; calling an undefined global
    // would be a Lua error.
    JQZ_LOG_ERROR("HUD_show_level_text used from script, but it's not supported anymore so please get rid of it.");
    return 0;
}

bool Is_Host()
{
    const Network* network = Get_Network();
    // With no network object the machine counts as host, so IS_HOST is true.
    return network == nullptr || network->Is_Host();
}

} // namespace

void Register_Level_Script_Functions(Script_Instance& script)
{
    const Game_Manager* game = Game_Manager::Get();
    // The mode flags are read once, at registration; a later change in the game does not reach
    // these globals by itself.
    script.Set_Global_Bool("IS_COOP", game != nullptr && game->Is_Coop_Game());
    script.Set_Global_Bool("IS_CHALLENGE", game != nullptr && game->Is_Challenge());
    script.Set_Global_Bool("IS_ARCADE", game != nullptr && game->Is_Arcade());
    script.Set_Global_Bool("IS_HOST", Is_Host());
    script.Set_Global_Int("PLAYER_1", 0);
    script.Set_Global_Int("PLAYER_2", 1);
    script.Set_Global_Int("PLAYER_SWAP", 254);
    const char* const boss_keys[] = {"BOSS_KEY_01", "BOSS_KEY_02", "BOSS_KEY_03", "BOSS_KEY_04", "BOSS_KEY_05"};
    // Names count from 1 but values from 0: BOSS_KEY_01 is 0 and BOSS_KEY_05 is 4. The bound must
    // match the length of boss_keys.
    for (int i = 0; i < 5; ++i)
        script.Set_Global_Int(boss_keys[i], i);

    script.Register_Instance_Function("ENGINE_end_story", Lua_End_Story);
    script.Register_Instance_Function("ENGINE_end_arcade", Lua_End_Arcade);
    script.Register_Instance_Function("ENGINE_level_transition", Lua_Level_Transition);
    script.Register_Instance_Function("PLAYER_is_alive", Lua_Player_Is_Alive);
    script.Register_Instance_Function("PLAYER_enable_control", Lua_Player_Enable_Control);
    script.Register_Instance_Function("PLAYER_disable_control", Lua_Player_Disable_Control);
    script.Register_Instance_Function("ENTITY_spawn", Lua_Entity_Spawn);
    script.Register_Instance_Function("ENTITY_set_location", Lua_Entity_Set_Location);
    script.Register_Instance_Function("ENTITY_get_location", Lua_Entity_Get_Location);
    script.Register_Instance_Function("ENTITY_kill", Lua_Entity_Kill);
    Register_Level_Script_Deco_Functions(script);
    // The game's common helpers and constant tables, as every gameplay script has them.
    Register_Lua_Helpers(&script);
    Register_Lua_Enums(&script);
    // The saved globals of the current save, then the HUD functions, which nothing may replace.
    if (Game_Manager* running = Game_Manager::Get()) {
        Ref_Ptr<Save_Game_Data> save;
        running->Get_Save_Game(save);
        // With no game or no save this step is skipped, and the script runs without the save's
        // functions.
        if (save)
            save->Register_Lua_Functions(&script);
    }
    script.Register_Instance_Function("HUD_show_level_text", Lua_Hud_Show_Level_Text);
}
