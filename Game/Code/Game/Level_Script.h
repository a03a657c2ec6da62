// Level_Script: the script instance in which a level's gameplay script runs, and its callbacks.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/World/Game_Events.h"
#include "Scripting/Bindings/Level_Script_Functions.h"
#include "Scripting/Script_Instance.h"

#include <vector>

/// cutscene_start and cutscene_end carry the same record; one handler base per id.
struct Cutscene_Start_Event : Cutscene_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::cutscene_start;
};
/// See Cutscene_Start_Event.
struct Cutscene_End_Event : Cutscene_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::cutscene_end;
};

/// Loads the shared scripts and the level's script when the level is entered, calls the script's
/// fixed callbacks and forwards the level's events to it. Main thread only.
class Entity_State_Recorder;

class Level_Script : public JQZ_Ombrelite_Jul_2007::Script_Instance,
                     public Level_Script_Host,
                     private Game_Event_Handler<Event_Invoke>,
                     private Game_Event_Handler<Entity_Remove_Event>,
                     private Game_Event_Handler<Cutscene_Start_Event>,
                     private Game_Event_Handler<Cutscene_End_Event> {
public:
    /// No Lua state, not entered; listens on the game event manager from its next dispatch.
    Level_Script();
    /// Stops listening, then closes the state.
    ~Level_Script() override;

    /// The level the script's functions act on (null: none; not owned).
    void Set_Level(Level_Services* level) { m_level = level; }
    Level_Services* Get_Script_Level() const override { return m_level; }
    /// Registers the functions the level scripts may call.
    void Register_Functions(lua_State* state) override;
    /// Runs the shared scripts and the gameplay script (none for id 0), then "LEVEL_on_enter".
    virtual void Enter(JQZ_ORVO::u32 script_id, JQZ_ORVO::u32 destination_id);
    /// Calls the three per-step callbacks with the level time and the step.
    virtual void Update(float level_time, float dt);
    /// Calls "LEVEL_on_exit" once for an entered level with a script.
    virtual void Exit(JQZ_ORVO::u32 source_id);
    /// Posts the end of an arcade run.
    virtual void End_Arcade_Run();

    /// The gameplay script's id (0: none).
    JQZ_ORVO::u32 Get_Script_Id() const { return m_script_id; }
    /// True between Enter and Exit.
    bool Is_Entered() const { return m_entered; }
    /// Offers the script's values to recorder under owner_id (the step hash): every number, flag,
    /// text and id under its globals and in its functions' upvalues, each with the path that
    /// reaches it, whatever order the tables hand them out in (two values: their count and a sum).
    /// A table several paths reach is walked once; the globals the instance keeps for itself (its
    /// address, the machine's role) are left out wherever the walk meets the globals table.
    /// The constant tables the engine makes (the enumerations and the standard libraries) are
    /// walked at the first call after Enter and their part kept: no script writes them.
    void Record_State(Entity_State_Recorder& recorder, JQZ_ORVO::u32 owner_id) const;

private:
    void On_Event(const Event_Invoke* payload) override;
    void On_Event(const Entity_Remove_Event* payload) override;
    void On_Event(const Cutscene_Start_Event* payload) override;
    void On_Event(const Cutscene_End_Event* payload) override;

    JQZ_ORVO::u32 m_script_id = 0;
    bool m_entered = false;
    Level_Services* m_level = nullptr;
    /// What the walk of a constant table (an enumeration or a standard library) under its global
    /// adds: walked once per entry, since no step changes them.
    struct Constant_Walk {
        const void* m_table;
        JQZ_ORVO::u64 m_path;
        JQZ_ORVO::u64 m_count;
        JQZ_ORVO::u64 m_sum;
    };
    mutable std::vector<Constant_Walk> m_constant_walks;
    mutable bool m_constants_walked = false;
};
