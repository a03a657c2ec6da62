// Save_Game_Data: the record of one play-through, stored as one serializer image per save slot.
#pragma once

#include "Base/Types.h"
#include "Containers/Array.h"
#include "Containers/Ref_Counted.h"
#include "Persistence/Serialized_Value.h"
#include "System/Save_Game_Records.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// The session's parameters, the time played, the entity variables, both players' progress,
/// the last checkpoint and challenge teleporter, the world status and the globals that the
/// game variables script declares, all elements of one serializer. Main thread only.
class Save_Game_Data : public JQZ_ORVO::Ref_Counted {
public:
    template <class T>
    using Value = JQZ_Ombrelite_Jul_2007::Serialized_Value<T>;

    /// Reads an image; false when it is damaged (what was read before stays).
    virtual bool Read_Image(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end) = 0;
    /// Writes the image of every element into out.
    virtual void Write_Image(JQZ_ORVO::Byte_Array& out) const = 0;
    /// The image size measured at construction.
    virtual JQZ_ORVO::u32 Get_Image_Size() const = 0;

    /// The holder of "m_game_session_params".
    virtual Value<Game_Session_Parameters>& Get_Game_Session_Params() = 0;
    /// The holder of "m_player_progress_1".
    virtual Value<Player_Progress>& Get_Player_Progress_1() = 0;
    /// The holder of "m_player_progress_2".
    virtual Value<Player_Progress>& Get_Player_Progress_2() = 0;
    /// The holder of "m_entity_variables".
    virtual Value<Entity_Variables>& Get_Entity_Variables() = 0;
    /// The holder of "m_world_status".
    virtual Value<World_Status>& Get_World_Status() = 0;
    /// The holder of "m_last_checkpoint".
    virtual Value<Saved_Location>& Get_Last_Checkpoint() = 0;
    /// The holder of "m_last_challenge_teleporter".
    virtual Value<Saved_Location>& Get_Last_Challenge_Teleporter() = 0;
    /// The holder of "m_time_played" (seconds).
    virtual Value<float>& Get_Time_Played() = 0;

    /// The session is a co-op game.
    virtual bool Is_Coop() = 0;
    /// The session's game mode is challenge.
    virtual bool Is_Challenge() = 0;
    /// The session's game mode is arcade.
    virtual bool Is_Arcade() = 0;
    /// The session's game mode is story.
    virtual bool Is_Story() = 0;
    /// The session record's 32-bit value at byte 4.
    virtual JQZ_ORVO::s32 Get_Session_Value() = 0;
    /// The session record's flag byte 1.
    virtual JQZ_ORVO::u8 Get_Session_Flag() = 0;

    /// Registers the SERIALIZED_GLOBAL accessors in a level script's instance.
    virtual void Register_Lua_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance* instance) = 0;

    /// The serializer of the elements (for finding script-declared globals by name).
    virtual JQZ_Ombrelite_Jul_2007::Stored_Data_Serializer& Get_Serializer() = 0;
};

/// Creates a record with the defaults (running the game variables script) into out.
void Create_Save_Game_Data(JQZ_ORVO::Ref_Ptr<Save_Game_Data>& out);

/// Gives the play session's current record (empty when there is none).
using Current_Save_Game_Source = void (*)(JQZ_ORVO::Ref_Ptr<Save_Game_Data>& out);
/// Where the SERIALIZED_GLOBAL accessors of level scripts find the current record (the game
/// manager installs its own; null: no current record).
void Set_Current_Save_Game_Source(Current_Save_Game_Source source);
