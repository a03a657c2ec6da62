// Level script functions: argument checks and the calls they forward to the running game.
#include "Scripting/Bindings/Level_Script_Functions.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Scripting/Bindings/Lua_Game_Services.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Lua_Accessor.h"
#include "Game/World/Game_Events.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"
#include "Scripting/Bindings/Level_Script_Deco_Functions.h"
#include "Game/World/Particle_Manager.h"
#include "Game/Tutorial_Popups.h"
#include "Network/Network.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Bindings/Lua_Helpers.h"
#include "Scripting/Support/Lua_Table_Reader.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Save_Game_Data.h"
#include "System/Render_Slot_Config.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// Carries calls from level scripts into the running game. A bound function reads its Lua
// arguments, finds the game, entity manager or mixer it needs, forwards the call and returns how
// many results it pushed. Bad arguments raise a script error, while a missing game or manager
// mostly makes the call do nothing. Entities reach scripts as bare ids: Push_Id hands them out,
// and Check_Entity turns them back into an entity on each use. Register_Level_Script_Functions
// sets the globals first and then binds the functions, in an order that matters at its end.
constexpr u32 End_Story_Notify = 27;
constexpr u32 End_Arcade_Notify = 28;
constexpr u32 No_Parent = 0xFFFF;
/// Tutorial popups are numbered 0 to this.
constexpr lua_Integer Last_Tutorial = 33;

void Post_Notify(Level_Services* level, u32 kind)
{
    const Notify_Event event{kind};
    // Without an event manager the notification is dropped and the script is not told.
    if (Event_Manager* events = Script_Services(level)->Get_Event_Manager())
        events->Post(Event_Ids::notify, &event, sizeof(event), Event_Post_Local);
}

// The entity named by argument 1: a light userdata id of an entity that exists; anything else is
// an error of the script, raised before any table is touched.
Entity_Base& Check_Entity(lua_State* state, Script_Instance* instance)
{
    u32 id = 0;
    if (!JQZ_Ombrelite_Jul_2007::Lua_To_Light_Id(state, 1, id))
        Lua_Error_Printf(state, "Expected lightuserdata (object id), instead of '%s' (at param %d)",
                         luaL_typename(state, 1), 1);
    // Looked up afresh on each call, so an id that a script kept after its entity was removed ends
    // in the error below and not in a stale pointer. Having no entity manager gives the same
    // error.
    Entity_Manager* entities = Level_Entities(Script_Level(instance));
    Entity_Base* entity = entities ? entities->Get_Entity(id) : nullptr;
    if (entity == nullptr)
        Lua_Error_Printf(state, "Could not find entity %u", id);
    return *entity;
}

// The id itself is stored as the pointer value, widened through uintptr_t to pointer size; it must
// never be dereferenced. Lua compares light userdata by value, so two pushes of the same id are
// equal in a script.
void Push_Id(lua_State* state, u32 id) { lua_pushlightuserdata(state, reinterpret_cast<void*>(static_cast<uintptr_t>(id))); }

int Lua_End_Story(lua_State*, int, Script_Instance* instance)
{
    Post_Notify(Script_Level(instance), End_Story_Notify);
    return 0;
}

int Lua_End_Arcade(lua_State*, int, Script_Instance* instance)
{
    Post_Notify(Script_Level(instance), End_Arcade_Notify);
    return 0;
}

int Lua_Start_Bg_Track(lua_State* state, int count, Script_Instance*)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter, (minimd5 of audio track)");
    const u32 id = Lua_Check_Minimd5(state, 1);
    // The mixer is a single shared instance, so this needs neither a level nor a game, unlike most
    // functions here.
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Play_Track(id);
    return 0;
}

int Lua_Start_Music(lua_State* state, int count, Script_Instance*)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter, (minimd5 of audio track)");
    const u32 id = Lua_Check_Minimd5(state, 1);
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Set_Music_Track(id);
    return 0;
}

int Lua_Level_Transition(lua_State* state, int, Script_Instance* instance)
{
    const u32 level = JQZ_Ombrelite_Jul_2007::Lua_Check_Minimd5(state, 1);
    // A missing argument 2 reads as false, so a plain call with only the level id uses
    // other_entry.
    const u32 type = lua_toboolean(state, 2) ? Transition_Type::checkpoint_reset : Transition_Type::other_entry;
    if (Game_Manager* game = Script_Game(instance))
        game->Request_Transition(level, 0, type);
    return 0;
}

int Lua_Cutscene_Init(lua_State* state, int, Script_Instance* instance)
{
    const u32 id = Lua_Check_Minimd5(state, 1);
    // Only a real boolean overrides the default. Missing, nil or even 0 leaves the overlay on, so
    // a script has to pass false to turn it off.
    const bool use_overlay = lua_isboolean(state, 2) ? lua_toboolean(state, 2) != 0 : true;
    // The same rule with the opposite default: control is kept only on an explicit true.
    const bool keep_control = lua_isboolean(state, 3) ? lua_toboolean(state, 3) != 0 : false;
    JQZ_LOG("Lua_Cutscene_Started");
    if (Game_Manager* game = Script_Game(instance))
        game->Start_Cutscene(id, use_overlay, keep_control);
    return 0;
}

int Lua_Cutscene_Finished(lua_State*, int, Script_Instance* instance)
{
    JQZ_LOG("Lua_Cutscene_Finished");
    // Despite the script name, "finished" asks the game to skip the cutscene; ending it is the job
    // of ENGINE_cutscene_finalize below.
    if (Game_Manager* game = Script_Game(instance))
        game->Skip_Cutscene();
    return 0;
}

int Lua_Cutscene_Finalize(lua_State*, int, Script_Instance* instance)
{
    JQZ_LOG("Lua_Cutscene_Finalize");
    if (Game_Manager* game = Script_Game(instance))
        game->End_Cutscene();
    return 0;
}

int Lua_Start_Effect(lua_State* state, int, Script_Instance* instance)
{
    const u32 effect = Lua_Check_Minimd5(state, 1);
    if (Game_Manager* game = Script_Game(instance))
        game->Get_Screen_Effects()->Start_Effect(effect);
    return 0;
}

int Lua_Spawn_Particle(lua_State* state, int count, Script_Instance* instance)
{
    if (count < 2)
        luaL_argerror(state, 2, "Need at least 2 parameters");
    const u32 effect = Lua_Check_Minimd5(state, 1);
    const Vec3 position = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(state, 2);
    Game_Manager* game = Script_Game(instance);
    // The layer comes from argument 3, else from the level manager's gameplay layer; -1 remains
    // when there is no game or level manager.
    s32 layer = -1;
    if (count >= 3)
        layer = Lua_Check_S32(state, 3);
    else if (const Level_Manager* levels = game ? game->Get_Level_Manager() : nullptr)
        layer = levels->Get_Gameplay_Layer();
    // A slot name is read only with exactly four arguments, so a script that wants a slot has to
    // give the layer too. Otherwise -1 is passed.
    const s32 slot = count == 4 ? Render_Slot_Config::Find_Slot(luaL_checkstring(state, 4)) : -1;
    Mtx44 transform = Mtx44::Identity();
    // Elements 12 to 14 hold the translation, so the effect is placed at the position without
    // rotation or scaling.
    transform.m[12] = position.x;
    transform.m[13] = position.y;
    transform.m[14] = position.z;
    if (Particle_Manager* particles = game ? game->Get_Particle_Manager() : nullptr)
        particles->Spawn_One_Shot(layer, effect, transform, slot);
    return 0;
}

int Lua_Entity_Spawn(lua_State* state, int, Script_Instance* instance)
{
    // The script passes the definition's name as text, and its hash is what the entity manager
    // looks up.
    const u32 definition = JQZ_Core_Dec_2005::Generate_MiniMD5(luaL_checkstring(state, 1));
    const Vec3 position = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(state, 2);
    Entity_Manager* entities = Level_Entities(Script_Level(instance));
    // Entities are placed in two dimensions, so the z of the script's vector is dropped: (3, 4, 9)
    // spawns at (3, 4).
    Entity_Base* entity = entities ? entities->Create_Entity(definition, Vec2(position.x, position.y), 0.0f, No_Parent)
                                   : nullptr;
    // Returning no result lets the script see nil, so it can test whether the spawn worked.
    if (entity == nullptr)
        return 0;
    Push_Id(state, entity->Get_Obj_Id());
    return 1;
}

int Lua_Entity_Set_Location(lua_State* state, int, Script_Instance* instance)
{
    Entity_Base& entity = Check_Entity(state, instance);
    const Vec3 position = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(state, 2);
    entity.Set_Position(Vec2(position.x, position.y));
    return 0;
}

int Lua_Entity_Get_Location(lua_State* state, int, Script_Instance* instance)
{
    const Vec2& p = Check_Entity(state, instance).Get_Position();
    // The z is filled with 0 so the script gets the same vector type that ENTITY_set_location
    // takes.
    JQZ_Ombrelite_Jul_2007::Lua_Push_Vec3(state, Vec3(p.x, p.y, 0.0f));
    return 1;
}

int Lua_Entity_Kill(lua_State* state, int, Script_Instance* instance)
{
    Check_Entity(state, instance).Kill();
    return 0;
}

// One key of the table that ENTITY_spawn_ex got, set on the entity by the value's type; keys the
// entity does not bind as a matching parameter are left out.
void Set_Spawn_Parameter(Entity_Base& entity, lua_State* state, u32 key, int value)
{
    // Null when the entity binds no parameter under this key; the number and string cases then set
    // nothing.
    const Lua_Accessor_Record* record = entity.Get_Accessor().Find(key);
    // The value's actual type decides, without Lua's usual conversions: the text "5" is handled as
    // a string and never reaches a numeric parameter.
    switch (lua_type(state, value)) {
    case LUA_TBOOLEAN:
        // Booleans do not use the record: the entity gets the key and settles the match itself.
        entity.Set_Attribute(key, Lua_Attribute_Value::Bool(lua_toboolean(state, value) != 0));
        break;
    case LUA_TNUMBER: {
        const lua_Number number = lua_tonumber(state, value);
        if (record == nullptr)
            break;
        // Integers go in as integers, saturated (NaN as 0): a trip through a float would round
        // ids above 2^24.
        if (record->m_kind == Lua_Accessor_Record::kind_int) {
            // Only NaN differs from itself, so this test catches it. Fractions are cut towards
            // zero: 3.9 gives 3 and -3.9 gives -3. The limits are tested before the cast because
            // converting an out-of-range number to an integer is undefined.
            const lua_Number t = number == number ? std::trunc(number) : 0;
            *static_cast<s32*>(record->m_address) =
                t >= 2147483647.0 ? 2147483647 : (t <= -2147483648.0 ? static_cast<s32>(-2147483647 - 1) : static_cast<s32>(t));
        } else if (record->m_kind == Lua_Accessor_Record::kind_id) {
            const lua_Number t = number == number ? std::trunc(number) : 0;
            // Ids may be written as signed or unsigned 32-bit numbers, so the range runs from
            // -2147483648 to 4294967295. The step through 64 bits keeps both forms exact, and the
            // cast below wraps negatives: -1 and 4294967295 become the same id, and 5000000000 is
            // held at 4294967295.
            const s64 v = t >= 4294967295.0 ? 4294967295LL : (t <= -2147483648.0 ? -2147483648LL : static_cast<s64>(t));
            record->Set(Lua_Attribute_Value::Id(static_cast<u32>(v)));
        } else if (record->m_kind == Lua_Accessor_Record::kind_float) {
            record->Set(Lua_Attribute_Value::Number(static_cast<float>(number)));
        }
        break;
    }
    case LUA_TSTRING:
        // Text is accepted only for id parameters, where its hash becomes the id. Strings for
        // other kinds are ignored.
        if (record != nullptr && record->m_kind == Lua_Accessor_Record::kind_id)
            record->Set(Lua_Attribute_Value::Id(JQZ_Core_Dec_2005::Generate_MiniMD5(lua_tostring(state, value))));
        break;
    default:
        break;
    }
}

int Lua_Entity_Spawn_Ex(lua_State* state, int, Script_Instance* instance)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    float rotation;
    Vec2 position;
    u32 definition;
    {
        // The reader lives only in this block, so it is gone before the walk below starts working
        // on the stack.
        Lua_Table_Reader table(state, 1);
        // Keys missing from the table fall back to these defaults: no rotation, the origin, and id
        // 0 as the definition.
        rotation = table.Get_Float("rotation", 0.0f);
        position = table.Get_Vec2("position", Vec2(0.0f, 0.0f));
        definition = table.Get_Id("item_name", 0);
    }
    Entity_Manager* entities = Level_Entities(Script_Level(instance));
    // The entity has to exist before the other keys are handled, since its own accessor decides
    // which of them it knows. Create_Entity therefore runs before these parameters are set.
    Entity_Base* entity = entities ? entities->Create_Entity(definition, position, rotation, No_Parent) : nullptr;
    if (entity == nullptr)
        return 0;
    // A nil key tells lua_next to start at the first pair. The order of the pairs is not defined,
    // so parameters must not depend on one another.
    lua_pushnil(state);
    while (lua_next(state, 1) != 0) {
        // The key's name from a copy: converting the key itself would break the walk.
        lua_pushvalue(state, -2);
        // The stack now holds key, value and key copy at -3, -2 and -1, which is why the value is
        // passed as -2 below. A number key such as 1 becomes "1"; a key that is neither string nor
        // number gives null and is skipped.
        const char* name = lua_tostring(state, -1);
        // These three were already used to create the entity and must not be set again as
        // parameters.
        if (name != nullptr && std::strcmp(name, "position") != 0 && std::strcmp(name, "item_name") != 0 &&
            std::strcmp(name, "rotation") != 0)
            Set_Spawn_Parameter(*entity, state, JQZ_Core_Dec_2005::Generate_MiniMD5(name), -2);
        // Removes the key copy and the value but leaves the original key on top, which lua_next
        // needs to find the next pair.
        lua_pop(state, 2);
    }
    Push_Id(state, entity->Get_Obj_Id());
    return 1;
}

int Lua_Enable_Flow_Swapping(lua_State* state, int count, Script_Instance* instance)
{
    Entity_Manager* entities = Level_Entities(Script_Level(instance));
    // Exactly one argument selects swapping on a timer with that interval; any other count just
    // switches enemy flow swapping on. Neither branch can switch it off.
    if (count == 1) {
        const float interval = static_cast<float>(luaL_checknumber(state, 1));
        if (entities != nullptr)
            entities->Set_Timed_Flow_Swap(true, interval);
    } else if (entities != nullptr) {
        entities->Set_Enemy_Flow_Swapping(true);
    }
    return 0;
}

int Lua_Hud_Show_Level_Text(lua_State*, int, Script_Instance*)
{
    // While this name stays bound, a script that still calls it gets a log entry and carries on;
    // without it, the call would fail on a nil value.
    JQZ_LOG_ERROR("HUD_show_level_text used from script, but it's not supported anymore so please get rid of it.");
    return 0;
}

int Lua_Hud_Show_Tip(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter, tip");
    const u32 tip = Lua_Check_U32(state, 1);
    Game_Manager* game = Script_Game(instance);
    if (Hud_Sink* hud = game ? game->Get_Hud_Overlay() : nullptr)
        hud->Show_Tip(tip, 0);
    return 0;
}

int Lua_Hud_Show_Tutorial(lua_State* state, int count, Script_Instance* instance)
{
    Lua_Check_Arg_Count(state, count, 1, "Need 1 parameter, tutorial id");
    const s32 id = Lua_Check_S32(state, 1);
    // Valid ids are 0 to 33, so 34 or -1 ends in a script error before the popups are looked up.
    if (id < 0 || id > Last_Tutorial)
        Lua_Error_Printf(state, "Message id is bogus (%d not a message)", static_cast<int>(id));
    Game_Manager* game = Script_Game(instance);
    if (Tutorial_Popups* popups = game ? game->Get_Tutorial_Popups() : nullptr)
        popups->Show(static_cast<s32>(id), -1);
    return 0;
}

} // namespace

// May be null, so callers have to test the result before using it.
Game_Manager* Script_Game(Script_Instance* instance) { return Game_Of(Script_Level(instance)); }

void Register_Level_Script_Functions(Script_Instance& script)
{
    const Game_Manager* game = Script_Game(&script);
    // The globals are plain copies taken at registration: a later change in the game does not
    // reach a script that is already set up. Without a game these three are false.
    script.Set_Global_Bool("IS_COOP", game != nullptr && game->Is_Coop_Game());
    script.Set_Global_Bool("IS_CHALLENGE", game != nullptr && game->Is_Challenge());
    script.Set_Global_Bool("IS_ARCADE", game != nullptr && game->Is_Arcade());
    script.Set_Global_Bool("IS_HOST", Is_Network_Host());
    script.Set_Global_Int("PLAYER_1", 0);
    script.Set_Global_Int("PLAYER_2", 1);
    script.Set_Global_Int("PLAYER_SWAP", 254);
    // The names count from 1 but the values from 0: BOSS_KEY_01 is 0 and BOSS_KEY_05 is 4.
    const char* const boss_keys[] = {"BOSS_KEY_01", "BOSS_KEY_02", "BOSS_KEY_03", "BOSS_KEY_04", "BOSS_KEY_05"};
    for (int i = 0; i < 5; ++i)
        script.Set_Global_Int(boss_keys[i], i);

    script.Register_Instance_Function("AUDIO_start_bg_track", Lua_Start_Bg_Track);
    script.Register_Instance_Function("AUDIO_start_music", Lua_Start_Music);
    script.Register_Instance_Function("ENGINE_end_story", Lua_End_Story);
    script.Register_Instance_Function("ENGINE_end_arcade", Lua_End_Arcade);
    script.Register_Instance_Function("ENGINE_level_transition", Lua_Level_Transition);
    script.Register_Instance_Function("ENGINE_cutscene_init", Lua_Cutscene_Init);
    script.Register_Instance_Function("ENGINE_cutscene_finished", Lua_Cutscene_Finished);
    script.Register_Instance_Function("ENGINE_cutscene_finalize", Lua_Cutscene_Finalize);
    script.Register_Instance_Function("CONTROL_start_effect", Lua_Start_Effect);
    Register_Level_Camera_Functions(script);
    script.Register_Instance_Function("ENGINE_spawn_particle", Lua_Spawn_Particle);
    Register_Level_Player_Functions(script);
    script.Register_Instance_Function("ENTITY_spawn", Lua_Entity_Spawn);
    script.Register_Instance_Function("ENTITY_spawn_ex", Lua_Entity_Spawn_Ex);
    script.Register_Instance_Function("ENTITY_set_location", Lua_Entity_Set_Location);
    script.Register_Instance_Function("ENTITY_get_location", Lua_Entity_Get_Location);
    script.Register_Instance_Function("ENTITY_kill", Lua_Entity_Kill);
    script.Register_Instance_Function("ENEMIES_Enable_Flow_Swapping", Lua_Enable_Flow_Swapping);
    Register_Level_Script_Deco_Functions(script);
    // The game's common helpers and constant tables, as every gameplay script has them.
    Register_Lua_Helpers(&script);
    Register_Lua_Enums(&script);
    // The saved globals of the current save, then the HUD functions, which nothing may replace.
    if (Game_Manager* running = Script_Game(&script)) {
        // Holds a reference to the save while its functions are being registered and lets go of it
        // at the end of the block. It stays empty when there is no save, and that step is then
        // skipped.
        Ref_Ptr<Save_Game_Data> save;
        running->Get_Save_Game(save);
        if (save)
            save->Register_Lua_Functions(&script);
    }
    script.Register_Instance_Function("HUD_show_level_text", Lua_Hud_Show_Level_Text);
    script.Register_Instance_Function("HUD_show_tip", Lua_Hud_Show_Tip);
    script.Register_Instance_Function("HUD_show_tutorial", Lua_Hud_Show_Tutorial);
}
