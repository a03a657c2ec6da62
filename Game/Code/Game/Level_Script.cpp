// Level_Script: entering, stepping and leaving a level's script, and the events it hears.
#include "Game/Level_Script.h"

#include "Events/Event_Manager.h"
#include "Scripting/Bindings/Level_Script_Functions.h"
#include "System/Localization/Localization_Ids.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Math.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "Scripting/Scripting.h"

#include "lua.h"

#include <cstdint>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Scripting;

namespace {

// Runs a level's gameplay script in a Lua state and calls its fixed global functions. Enter loads
// the shared scripts and then the level's own, Update passes the time on at each step, Exit tells
// the script once that the level is left, and the event handlers turn game events into callbacks.
// A script id of 0 means no script, and then none of these calls into Lua.
constexpr u32 End_Arcade_Notify = 28;

// The id in a global: light userdata holding an id, or a whole number of 32 signed bits (a
// negative one as its bits); 0 otherwise, NaN and numbers past that range among them.
u32 Global_Id(lua_State* state, const char* name)
{
    if (state == nullptr)
        return 0;
    lua_getglobal(state, name);
    u32 id = 0;
    if (lua_islightuserdata(state, -1)) {
        JQZ_Ombrelite_Jul_2007::Lua_To_Light_Id(state, -1, id);
    } else if (lua_isnumber(state, -1)) {
        // lua_isnumber also accepts numeric text. -1 gives 0xFFFFFFFF, while 4294967295 is past
        // the range and gives 0.
        s64 value = 0;
        if (Lua_Number_To_Integer(lua_tonumber(state, -1), INT32_MIN, INT32_MAX, value))
            id = static_cast<u32>(static_cast<s32>(value));
    }
    // Balances lua_getglobal, so the stack is left as it was found.
    lua_pop(state, 1);
    return id;
}

} // namespace

Level_Script::Level_Script() = default;

Level_Script::~Level_Script() = default;

void Level_Script::Register_Functions(lua_State* state)
{
    Set_Owner_Pointer(this);
    Localization_Ids::Register_Lua(*this);
    JQZ_Ombrelite_Jul_2007::Register_Engine_Script_Functions(this);
    JQZ_Ombrelite_Jul_2007::Register_Script_Math(state);
    Register_Level_Script_Functions(*this);
}

void Level_Script::Enter(u32 script_id, u32 destination_id)
{
    m_script_id = script_id;
    // A new state: its constant tables are walked again.
    m_constants_walked = false;
    m_constant_walks.clear();
    Scripting* scripting = Scripting::Instance();
    // With id 0 nothing is run, yet the level still counts as entered below.
    if (script_id != 0 && scripting != nullptr) {
        scripting->Start_Instance_By_Name("system.base.lua", this);
        scripting->Run_Script_By_Name("resources.string_ids.lua", this);
        scripting->Run_Script_By_Name("system.gamescript.lua", this);
        Collect_Garbage();
        // The shared scripts have run in this instance by now, so the level's script can use what
        // they define while it loads.
        scripting->Run_Script(script_id, this);
        Call("LEVEL_on_enter", "m", destination_id);
        Collect_Garbage();
    }
    // Set after the callback: on a first entry Is_Entered is still false while LEVEL_on_enter
    // runs.
    m_entered = true;
}

void Level_Script::Update(float level_time, float dt)
{
    if (m_script_id == 0)
        return;
    Call("LEVEL_on_update", "ff", level_time, dt);
    Call("GAMESCRIPT_update", "ff", level_time, dt);
    Call("CUTSCENE_update", "ff", level_time, dt);
}

void Level_Script::Exit(u32 source_id)
{
    if (m_entered && m_script_id != 0)
        Call("LEVEL_on_exit", "m", source_id);
    // Cleared so that a second Exit calls nothing; m_script_id keeps its value.
    m_entered = false;
}

// Posts the same local notice as the script function ENGINE_end_arcade.
void Level_Script::End_Arcade_Run()
{
    const Notify_Event event{End_Arcade_Notify};
    if (Event_Manager* events = Get_Event_Manager())
        events->Post(Event_Ids::notify, &event, sizeof(event), Event_Post_Local);
}

void Level_Script::On_Event(const Event_Invoke* payload)
{
    if (m_script_id == 0)
        return;
    const bool flag = payload->Is_On();
    Call("LEVEL_on_event", "bmm", flag, static_cast<u32>(payload->m_sender_obj_id),
         static_cast<u32>(payload->m_event_id));
}

void Level_Script::On_Event(const Entity_Remove_Event* payload)
{
    if (m_script_id == 0)
        return;
    // A removed entity reaches the script through the same callback as an ordinary event, with the
    // flag fixed at true. The event id is read from the script's own global at each removal and is
    // 0 if that global is not set.
    Call("LEVEL_on_event", "bmm", true, payload->m_obj_id, Global_Id(Get_Lua_State(), "EVENT_ENTITY_DEATH"));
}

void Level_Script::On_Event(const Cutscene_Start_Event* payload)
{
    if (m_script_id != 0)
        Call("CUTSCENE_start_callback", "m", payload->m_cutscene_id);
}

void Level_Script::On_Event(const Cutscene_End_Event* payload)
{
    if (m_script_id != 0)
        Call("CUTSCENE_end_callback", "m", payload->m_cutscene_id);
}
