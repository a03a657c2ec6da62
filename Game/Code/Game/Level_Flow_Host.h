// Level_Flow_Host: what the transition, cutscene and death machines and the feature unlocker ask
// of the running game.
#pragma once

#include "Base/Types.h"
#include "Persistence/Serialized_Value.h"
#include "String/String.h"

class Game_Controls;
class Hud_Sink;
class Ingame_Camera;
class Player_Manager;
class Save_Game_Data;
class Transition_Obj;

/// The running game as level flow sees it (the game manager; tests give their own).
class Level_Flow_Host {
public:
    virtual ~Level_Flow_Host() = default;
    /// The level's players (null outside a level).
    virtual Player_Manager* Get_Player_Manager() = 0;
    /// The transition object of the level with that item id (null when none).
    virtual Transition_Obj* Find_Transition_Obj(JQZ_ORVO::u32 item_id) = 0;
    /// In-game camera 0 or 1 (null outside a level).
    virtual Ingame_Camera* Get_Ingame_Camera(JQZ_ORVO::u32 index) = 0;
    virtual Hud_Sink* Get_Hud_Overlay() = 0;
    /// The controls' rumble switch and stop (null when there are no controls).
    virtual Game_Controls* Get_Controls() = 0;
    /// Plays a game audio event by index.
    virtual void Play_Game_Sound(JQZ_ORVO::s32 index) = 0;
    /// Entities and players.
    virtual void Pause_All_Entities() = 0;
    virtual void Resume_All_Entities() = 0;
    virtual bool Is_Coop_Game() const = 0;
    virtual bool Is_Story() const = 0;
    virtual bool Is_Cutscene_Active() const = 0;
    /// Seconds of the time limit left (the arcade score's limit minus its clock).
    virtual float Get_Time_Left() const = 0;
    virtual void Request_Transition(JQZ_ORVO::u32 level, JQZ_ORVO::u32 value, JQZ_ORVO::u32 type) = 0;
    /// Whether the level may be left now that its fade is over. Offline at once; in lock-step both
    /// machines must leave after the same step, so the first call asks for the level's end in this
    /// machine's input and the answer is yes once a step of both has taken that input.
    virtual bool May_Leave_Level() { return true; }
    /// Whether a forced transition waits for a step to start it. Offline it starts when its event
    /// comes; in lock-step each machine takes the event on its own frames, so the event only asks
    /// (Ask_Transition_Start) and the fade begins in the step that takes the request from the input
    /// of either machine (Transition_State_Machine::Begin_Forced_In_Step).
    virtual bool Starts_Transitions_In_Steps() const { return false; }
    /// Puts the request of a transition's start into this machine's input frames.
    virtual void Ask_Transition_Start() {}
    /// The level being played.
    virtual JQZ_ORVO::u32 Get_Current_Level_Id() const = 0;
    /// Level group index of the current level (0 to 5 chapters, 6 boss rooms, 8 none).
    virtual JQZ_ORVO::s32 Get_Current_Level_Group() const = 0;
    /// The current save data.
    virtual Save_Game_Data* Get_Current_Save_Data() = 0;
    /// The global progression record (the save object's unlocks) and the save of the file.
    virtual void Read_Progression(JQZ_Ombrelite_Jul_2007::Serialized_Block_16& out) = 0;
    virtual void Write_Progression(const JQZ_Ombrelite_Jul_2007::Serialized_Block_16& record) = 0;
    virtual void Start_Disk_Save() = 0;
    /// A localised text by id.
    virtual JQZ_ORVO::String Get_Localized_Text(JQZ_ORVO::u32 text_id) = 0;
    /// The localised name of region (level group) g.
    virtual JQZ_ORVO::String Get_Region_Name(JQZ_ORVO::s32 group) = 0;
};
