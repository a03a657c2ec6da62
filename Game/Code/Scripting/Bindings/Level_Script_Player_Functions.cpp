// Level script functions of the players and the in-game cameras: argument checks, then the calls
// on the player manager, its players and both cameras.
#include "Scripting/Bindings/Level_Script_Functions.h"

#include "Events/Event_Manager.h"
#include "Scripting/Bindings/Lua_Game_Services.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Game_Events.h"
#include "Game/Game_Manager.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3;
using JQZ_Ombrelite_Jul_2007::Lua_Push_Vec3;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// player_action (40): the pickup request that turns into health pickups flying from a point.
struct Player_Fill_Health_Request {
    // Lua_Fill_Health posts this struct as raw bytes with its size, so the order and width of the
    // fields are the message format. Seven 4-byte fields leave no padding between them.
    // Fill_Health_Kind goes in here.
    u32 m_kind;
    u32 m_zero_1;
    // Holds the player's object id from Get_Obj_Id, not the index that scripts use to name a
    // player.
    u32 m_player_id;
    u32 m_zero_2;
    // Whole points of health the player lacks; Lua_Fill_Health sends no request when this would be
    // below 1.
    u32 m_count;
    // The point the script gave, in x and y; its z has no place in the request.
    float m_x;
    float m_y;
};
// Seven fields of 4 bytes make 28. Adding or widening a field stops the build here instead of
// changing the posted bytes unnoticed.
static_assert(sizeof(Player_Fill_Health_Request) == 28, "player_action payload");
constexpr u32 Fill_Health_Kind = 0xFFFF;

// The damage that kills a player at once.
constexpr float Kill_Damage = 100000.0f;

// The players of the calling script's game.
Player_Manager* Players(Script_Instance* instance)
{
    // A level without a game yields null here, and the functions below then do nothing or return a
    // fallback, unless they treat a missing player as a script error.
    Game_Manager* game = Script_Game(instance);
    return game ? game->Get_Player_Manager() : nullptr;
}

// Calls f on each existing player in index order. With no game or no manager f is not called at
// all, so callers need no test of their own.
template <class F>
void For_Each_Player(Script_Instance* instance, F&& f)
{
    // The count is read again on each pass, and a slot whose player is null is skipped, so f may
    // take a reference.
    if (Player_Manager* players = Players(instance))
        for (u32 i = 0; i < players->Get_Player_Count(); ++i)
            if (Player_Actor* player = players->Get_Player(i))
                f(*player);
}

// The player that a number names (truncated toward zero), or null when it names none: a
// negative, huge or NaN value never becomes an index.
Player_Actor* Find_Player(lua_State* state, int arg, Script_Instance* instance)
{
    // Checked before the manager is looked up, so an argument that is no number is a script error
    // even in a level without a game.
    const lua_Number n = luaL_checknumber(state, arg);
    Player_Manager* players = Players(instance);
    // The test is written as a negated range because comparisons with NaN are false, which sends
    // NaN to the null return. With two players, -0.5 passes and truncates to 0, 1.9 passes and
    // becomes 1, while -1 and 2 give null.
    if (players == nullptr || !(n > -1.0f && n < static_cast<lua_Number>(players->Get_Player_Count())))
        return nullptr;
    // The cast comes after the range test, since converting a negative whole number, NaN or a huge
    // value to u32 would be undefined. The slot itself may still be empty, so callers test the
    // result for null.
    return players->Get_Player(static_cast<u32>(n));
}

// The same for the functions to which a bad index is an error of the script.
Player_Actor& Check_Player(lua_State* state, int arg, Script_Instance* instance)
{
    // Null covers three cases alike: no game, a number out of range and an empty slot. Each
    // becomes the same script error.
    Player_Actor* player = Find_Player(state, arg, instance);
    if (player == nullptr)
        Lua_Error_Printf(state, "Could not find player %g", static_cast<double>(lua_tonumber(state, arg)));
    // The dereference relies on Lua_Error_Printf not returning: it leaves the function through
    // Lua's error path, so a null player does not get this far.
    return *player;
}

// Reads a whole number and hands it to the manager for the whole group. The value is checked
// first, so a bad argument is an error even when there is no manager.
int Lua_Set_Health(lua_State* state, int, Script_Instance* instance)
{
    const float value = static_cast<float>(Lua_Check_S32(state, 1));
    if (Player_Manager* players = Players(instance))
        players->Set_All_Health(value);
    return 0;
}

// Sets the health of one player by index. An index that names nobody is ignored, unlike in the
// functions built on Check_Player.
int Lua_Single_Set_Health(lua_State* state, int, Script_Instance* instance)
{
    Player_Actor* player = Find_Player(state, 1, instance);
    // Read before the null test on the player, so a bad second argument is reported whether or not
    // the index names somebody.
    const float value = static_cast<float>(Lua_Check_S32(state, 2));
    if (player != nullptr)
        player->Set_Health(value);
    return 0;
}

// Gives -1 when the index names nobody, which lets a script tell a missing player from one at 0.
// The cast drops the fraction: a health of 0.6 is returned as 0.
int Lua_Single_Get_Health(lua_State* state, int, Script_Instance* instance)
{
    const Player_Actor* player = Find_Player(state, 1, instance);
    lua_pushinteger(state, player ? static_cast<lua_Integer>(player->Get_Health()) : -1);
    return 1;
}

// lua_tonumber gives 0 for a missing or non-numeric argument, so such a call sets the flow to 0
// and raises no error.
int Lua_Set_Flow(lua_State* state, int, Script_Instance* instance)
{
    const float value = static_cast<float>(lua_tonumber(state, 1));
    if (Player_Manager* players = Players(instance))
        players->Set_All_Flow(value);
    return 0;
}

// Sets the maximum player by player and pulls the current flow down with it, so that no flow stays
// above the new limit. With a new maximum of 50, a flow of 80 becomes 50 and a flow of 30 stays.
int Lua_Set_Flow_Max(lua_State* state, int, Script_Instance* instance)
{
    const float value = static_cast<float>(lua_tonumber(state, 1));
    For_Each_Player(instance, [value](Player_Actor& p) {
        p.Set_Max_Flow(value);
        if (p.Get_Flow() > value)
            p.Set_Flow(value);
    });
    return 0;
}

// Sets the current flow on each player directly, where Lua_Set_Flow goes through the manager's
// Set_All_Flow.
int Lua_Set_Flow_Power(lua_State* state, int, Script_Instance* instance)
{
    const float value = static_cast<float>(lua_tonumber(state, 1));
    For_Each_Player(instance, [value](Player_Actor& p) { p.Set_Flow(value); });
    return 0;
}

// Each player is filled to their own maximum, so players with different maxima end with different
// values.
int Lua_Full_Flow(lua_State*, int, Script_Instance* instance)
{
    For_Each_Player(instance, [](Player_Actor& p) { p.Set_Flow(p.Get_Max_Flow()); });
    return 0;
}

// A bad index is a script error here, and it is raised before the second argument is read.
int Lua_Set_Flow_Align(lua_State* state, int, Script_Instance* instance)
{
    Player_Actor& player = Check_Player(state, 1, instance);
    player.Set_Player_Flow(Lua_Check_S32(state, 2));
    return 0;
}

int Lua_Get_Flow_Align(lua_State* state, int, Script_Instance* instance)
{
    lua_pushinteger(state, Check_Player(state, 1, instance).Get_Flow_Align());
    return 1;
}

// Heals through the manager at once; Lua_Fill_Health instead posts requests for pickups that start
// at a point.
int Lua_Full_Health(lua_State*, int, Script_Instance* instance)
{
    if (Player_Manager* players = Players(instance))
        players->Heal_All_Players();
    return 0;
}

// Posts one request for each player who lacks at least one whole point of health. The healing
// itself is left to whoever handles the event, so health is unchanged by this function.
int Lua_Fill_Health(lua_State* state, int, Script_Instance* instance)
{
    const Vec3 from = Lua_Check_Vec3(state, 1);
    Event_Manager* events = Script_Services(Script_Level(instance))->Get_Event_Manager();
    For_Each_Player(instance, [&](Player_Actor& p) {
        // The cast drops the fraction of the missing amount. With a maximum of 100, a health of
        // 62.5 asks for 37, and a health of 99.6 asks for 0 and is skipped by the next test.
        const s32 missing = static_cast<s32>(p.Get_Health_Max() - p.Get_Health());
        if (missing < 1 || events == nullptr)
            return;
        const Player_Fill_Health_Request request = {
            Fill_Health_Kind, 0, p.Get_Obj_Id(), 0, static_cast<u32>(missing), from.x, from.y};
        events->Post(Event_Ids::player_action, &request, sizeof(request), Event_Post_Local);
    });
    return 0;
}

// Reports player 0, also in a game with more players, with z set to 0. Without that player it
// returns no value, which a script sees as nil when it assigns the result.
int Lua_Get_Player_Location(lua_State* state, int, Script_Instance* instance)
{
    Player_Manager* players = Players(instance);
    const Player_Actor* first = players ? players->Get_Player(0) : nullptr;
    if (first == nullptr)
        return 0;
    Lua_Push_Vec3(state, Vec3(first->Get_Position().x, first->Get_Position().y, 0.0f));
    return 1;
}

// Moves the players through one manager call to the same x and y; the z of the script's vector is
// dropped.
int Lua_Set_Player_Location(lua_State* state, int, Script_Instance* instance)
{
    const Vec3 position = Lua_Check_Vec3(state, 1);
    if (Player_Manager* players = Players(instance))
        players->Teleport_Players(Vec2(position.x, position.y), false);
    return 0;
}

// Asks player 0 alone. That answers for the group as long as abilities are changed by
// Lua_Gain_Ability and Lua_Lose_Ability, which act on each player. Without a first player the
// answer is false.
int Lua_Has_Ability(lua_State* state, int, Script_Instance* instance)
{
    const u32 mask = Lua_Check_U32(state, 1);
    Player_Manager* players = Players(instance);
    const Player_Actor* first = players ? players->Get_Player(0) : nullptr;
    lua_pushboolean(state, first != nullptr && first->Has_Ability(mask));
    return 1;
}

int Lua_Gain_Ability(lua_State* state, int, Script_Instance* instance)
{
    const u32 mask = Lua_Check_U32(state, 1);
    For_Each_Player(instance, [mask](Player_Actor& p) { p.Grant_Ability(mask); });
    return 0;
}

int Lua_Lose_Ability(lua_State* state, int, Script_Instance* instance)
{
    const u32 mask = Lua_Check_U32(state, 1);
    For_Each_Player(instance, [mask](Player_Actor& p) { p.Remove_Ability(mask); });
    return 0;
}

// True when at least one player holds the key. A key number out of range answers false and is no
// script error.
int Lua_Has_Boss_Key(lua_State* state, int, Script_Instance* instance)
{
    const s32 key = Lua_Check_S32(state, 1);
    Player_Manager* players = Players(instance);
    // The range tests stand before the call so that a negative key is not turned into a huge u32
    // and a number past the key count is not looked up.
    lua_pushboolean(state, players != nullptr && key >= 0 && key < static_cast<s32>(Player_Actor::boss_key_cnt) &&
                               players->Any_Player_Has_Item(static_cast<u32>(key)));
    return 1;
}

// Kills by posting damage to the player, not by setting health to 0, so the death takes the same
// route as a posted hit. The blink is reset before the hit is posted.
int Lua_Kill(lua_State* state, int, Script_Instance* instance)
{
    Player_Actor& player = Check_Player(state, 1, instance);
    player.Start_Blink(Player_Actor::blink_none, 0.0f, true);
    // Starting from the defaults gives the fields not set below a defined value; the attacker id
    // of -1 names no player.
    Damage_Info info = Default_Damage_Info();
    info.m_damage = Kill_Damage;
    info.m_attacker_id = -1;
    info.m_damage_type = Player_Actor::damage_bit_damage;
    player.Post_Damage(info);
    return 0;
}

int Lua_Show(lua_State*, int, Script_Instance* instance)
{
    if (Player_Manager* players = Players(instance))
        players->Set_Players_Visible(true);
    return 0;
}

int Lua_Hide(lua_State*, int, Script_Instance* instance)
{
    if (Player_Manager* players = Players(instance))
        players->Set_Players_Visible(false);
    return 0;
}

// A missing or non-numeric argument reads as 0 seconds.
int Lua_Set_Invincible(lua_State* state, int, Script_Instance* instance)
{
    const float seconds = static_cast<float>(lua_tonumber(state, 1));
    if (Player_Manager* players = Players(instance))
        players->Set_Invincible(seconds);
    return 0;
}

int Lua_Enable_Control(lua_State*, int, Script_Instance* instance)
{
    if (Player_Manager* players = Players(instance))
        players->Set_Input_Enabled(true);
    return 0;
}

int Lua_Disable_Control(lua_State*, int, Script_Instance* instance)
{
    if (Player_Manager* players = Players(instance))
        players->Set_Input_Enabled(false);
    return 0;
}

int Lua_Set_Flashback_Mesh(lua_State*, int, Script_Instance* instance)
{
    if (Player_Manager* players = Players(instance))
        players->Set_Flashback_Mesh();
    return 0;
}

int Lua_Set_Flow_Switcher(lua_State* state, int, Script_Instance* instance)
{
    Player_Manager* players = Players(instance);
    const lua_Number n = luaL_checknumber(state, 1);
    // The other_player value stands for a choice, not for an index, so it is handled before
    // Check_Player would take it for one.
    if (n == static_cast<lua_Number>(Player_Manager::other_player)) {
        if (players != nullptr)
            players->Set_Flow_Switcher(Player_Manager::other_player);
        return 0;
    }
    // Called for its error alone. Once it returns, the number names an existing player, and that
    // also proves players is not null for the next line.
    Check_Player(state, 1, instance);
    players->Set_Flow_Switcher(static_cast<u32>(n));
    return 0;
}

int Lua_Swap_Flow_Behavior(lua_State* state, int, Script_Instance* instance)
{
    // lua_toboolean follows Lua's truth rules: nil, false or a missing argument give false, and
    // the number 0 gives true.
    if (Player_Manager* players = Players(instance))
        players->Set_Swap_Flow_Behavior(lua_toboolean(state, 1) != 0);
    return 0;
}

int Lua_Enable_Flow_Barrier(lua_State* state, int, Script_Instance* instance)
{
    // Without an argument the barrier goes up; false takes it down again (a fight's end).
    const bool on = lua_isboolean(state, 1) ? lua_toboolean(state, 1) != 0 : true;
    // Outside a coop game the call does nothing, for raising and lowering alike. Since just a real
    // boolean is read as the switch, nil or the number 0 also raise the barrier.
    Game_Manager* game = Script_Game(instance);
    Player_Manager* players = Players(instance);
    if (players != nullptr && game != nullptr && game->Is_Coop_Game())
        players->Enable_Flow_Barrier(on);
    return 0;
}

int Lua_Enable_Same_Flow_Attack(lua_State*, int, Script_Instance* instance)
{
    if (Player_Manager* players = Players(instance))
        players->Set_Same_Flow_Attack(true);
    return 0;
}

int Lua_Is_Alive(lua_State* state, int, Script_Instance* instance)
{
    Player_Manager* players = Players(instance);
    // One dead player is enough for false, and a level without a player manager gives false as
    // well.
    lua_pushboolean(state, players != nullptr && players->Are_All_Players_Alive());
    return 1;
}

// Cameras: both in-game cameras, the first first.
template <class F>
void For_Each_Camera(Script_Instance* instance, F&& f)
{
    Game_Manager* game = Script_Game(instance);
    // The game is tested in the loop condition, so without a game the loop ends before its first
    // pass. A camera slot that is null is skipped.
    for (u32 i = 0; game != nullptr && i < 2; ++i)
        if (Ingame_Camera* camera = game->Get_Ingame_Camera(i))
            f(*camera);
}

// Shared body of the two path functions; with_z is handed on to the cameras. The arguments are
// read before a camera is touched, so a script error leaves both cameras as they were.
int Camera_Path(lua_State* state, int count, bool with_z, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 3, "Need 3 parameter");
    const Vec3 from = Lua_Check_Vec3(state, 1);
    const Vec3 to = Lua_Check_Vec3(state, 2);
    const float time = static_cast<float>(luaL_checknumber(state, 3));
    For_Each_Camera(instance, [&](Ingame_Camera& c) { c.Set_Cutscene_Path(from, to, time, with_z); });
    return 0;
}

// Like Camera_Path, but the script gives no start point, just the end and the time.
int Camera_Path_To(lua_State* state, int count, bool with_z, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 2, "Need 2 parameters");
    const Vec3 to = Lua_Check_Vec3(state, 1);
    const float time = static_cast<float>(luaL_checknumber(state, 2));
    For_Each_Camera(instance, [&](Ingame_Camera& c) { c.Set_Cutscene_Path_To(to, time, with_z); });
    return 0;
}

// Both cameras receive the same position; Lua_Camera_To_Player is the function that places them
// separately.
int Camera_Location(lua_State* state, int count, bool with_z, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter");
    const Vec3 position = Lua_Check_Vec3(state, 1);
    For_Each_Camera(instance, [&](Ingame_Camera& c) { c.Set_Location(position, with_z); });
    return 0;
}

// The six thin functions from here on exist because a registered function has a fixed parameter
// list, with no room for with_z. Each fixes the flag and calls the shared body.
int Lua_Camera_Path(lua_State* state, int count, Script_Instance* instance)
{
    return Camera_Path(state, count, false, instance);
}

int Lua_Camera_Path_Z(lua_State* state, int count, Script_Instance* instance)
{
    return Camera_Path(state, count, true, instance);
}

int Lua_Camera_Path_To(lua_State* state, int count, Script_Instance* instance)
{
    return Camera_Path_To(state, count, false, instance);
}

int Lua_Camera_Path_To_Z(lua_State* state, int count, Script_Instance* instance)
{
    return Camera_Path_To(state, count, true, instance);
}

int Lua_Camera_Location(lua_State* state, int count, Script_Instance* instance)
{
    return Camera_Location(state, count, false, instance);
}

int Lua_Camera_Location_Z(lua_State* state, int count, Script_Instance* instance)
{
    return Camera_Location(state, count, true, instance);
}

// Camera 0 goes to player 0 and camera 1 to player 1. Nothing moves when there is no first player.
int Lua_Camera_To_Player(lua_State*, int, Script_Instance* instance)
{
    Game_Manager* game = Script_Game(instance);
    Player_Manager* players = Players(instance);
    const Player_Actor* first = players ? players->Get_Player(0) : nullptr;
    if (first == nullptr)
        return 0;
    // Outside coop, or while slot 1 is empty, the second camera follows the first player, so
    // targets holds no null. The game needs no test here: a player was found, and Players gives
    // none without a game.
    const Player_Actor* second = game->Is_Coop_Game() && players->Get_Player(1) ? players->Get_Player(1) : first;
    const Player_Actor* targets[2] = {first, second};
    for (u32 i = 0; i < 2; ++i)
        if (Ingame_Camera* camera = game->Get_Ingame_Camera(i))
            camera->Set_Location(Vec3(targets[i]->Get_Position().x, targets[i]->Get_Position().y, 0.0f), false);
    return 0;
}

int Lua_Camera_Get_Location(lua_State* state, int, Script_Instance* instance)
{
    Game_Manager* game = Script_Game(instance);
    Player_Manager* players = Players(instance);
    // Picks the camera of the local player: index 1 takes camera 1, and other values or a missing
    // manager take camera 0.
    const u32 index = players != nullptr && players->Get_Local_Player_Index() == 1 ? 1 : 0;
    const Ingame_Camera* camera = game ? game->Get_Ingame_Camera(index) : nullptr;
    // With no game or no such camera the function returns no value, so the script gets nil.
    if (camera == nullptr)
        return 0;
    Lua_Push_Vec3(state, camera->Get_Location());
    return 1;
}

} // namespace

// The strings are the names that scripts call, so changing one breaks the scripts that use it,
// while the C++ functions may be renamed freely. A new function must be added here or in the
// player list below to be reachable.
void Register_Level_Camera_Functions(Script_Instance& script)
{
    script.Register_Instance_Function("CAMERA_set_cutscene_path", Lua_Camera_Path);
    script.Register_Instance_Function("CAMERA_set_cutscene_path_with_z", Lua_Camera_Path_Z);
    script.Register_Instance_Function("CAMERA_set_cutscene_path_to", Lua_Camera_Path_To);
    script.Register_Instance_Function("CAMERA_set_cutscene_path_to_with_z", Lua_Camera_Path_To_Z);
    script.Register_Instance_Function("CAMERA_set_location", Lua_Camera_Location);
    script.Register_Instance_Function("CAMERA_set_location_with_z", Lua_Camera_Location_Z);
    script.Register_Instance_Function("CAMERA_set_to_player_location", Lua_Camera_To_Player);
    script.Register_Instance_Function("CAMERA_get_location", Lua_Camera_Get_Location);
}

void Register_Level_Player_Functions(Script_Instance& script)
{
    script.Register_Instance_Function("PLAYER_set_health", Lua_Set_Health);
    script.Register_Instance_Function("PLAYER_single_set_health", Lua_Single_Set_Health);
    script.Register_Instance_Function("PLAYER_single_get_health", Lua_Single_Get_Health);
    script.Register_Instance_Function("PLAYER_set_flow", Lua_Set_Flow);
    script.Register_Instance_Function("PLAYER_set_flow_max", Lua_Set_Flow_Max);
    script.Register_Instance_Function("PLAYER_set_flow_power", Lua_Set_Flow_Power);
    script.Register_Instance_Function("PLAYER_full_flow", Lua_Full_Flow);
    script.Register_Instance_Function("PLAYER_set_flow_align", Lua_Set_Flow_Align);
    script.Register_Instance_Function("PLAYER_get_flow_align", Lua_Get_Flow_Align);
    script.Register_Instance_Function("PLAYER_full_health", Lua_Full_Health);
    script.Register_Instance_Function("PLAYER_fill_health", Lua_Fill_Health);
    script.Register_Instance_Function("PLAYER_get_location", Lua_Get_Player_Location);
    script.Register_Instance_Function("PLAYER_set_location", Lua_Set_Player_Location);
    script.Register_Instance_Function("PLAYER_has_ability", Lua_Has_Ability);
    script.Register_Instance_Function("PLAYER_gain_ability", Lua_Gain_Ability);
    script.Register_Instance_Function("PLAYER_lose_ability", Lua_Lose_Ability);
    // The scripts know this name twice; the second registration is the same function.
    script.Register_Instance_Function("PLAYER_lose_ability", Lua_Lose_Ability);
    script.Register_Instance_Function("PLAYER_has_boss_key", Lua_Has_Boss_Key);
    script.Register_Instance_Function("PLAYER_kill", Lua_Kill);
    script.Register_Instance_Function("PLAYER_show", Lua_Show);
    script.Register_Instance_Function("PLAYER_hide", Lua_Hide);
    script.Register_Instance_Function("PLAYER_set_invincible", Lua_Set_Invincible);
    script.Register_Instance_Function("PLAYER_enable_control", Lua_Enable_Control);
    script.Register_Instance_Function("PLAYER_disable_control", Lua_Disable_Control);
    script.Register_Instance_Function("PLAYER_set_flashback_mesh", Lua_Set_Flashback_Mesh);
    script.Register_Instance_Function("PLAYER_set_flow_switcher", Lua_Set_Flow_Switcher);
    script.Register_Instance_Function("PLAYER_swap_flow_behavior", Lua_Swap_Flow_Behavior);
    script.Register_Instance_Function("PLAYER_enable_flow_barrier", Lua_Enable_Flow_Barrier);
    script.Register_Instance_Function("PLAYER_enable_same_flow_atk", Lua_Enable_Same_Flow_Attack);
    script.Register_Instance_Function("PLAYER_is_alive", Lua_Is_Alive);
}
