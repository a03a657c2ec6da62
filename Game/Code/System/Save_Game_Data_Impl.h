// Save_Game_Data_Impl: the record's serializer, its eight fixed holders and the script-declared globals.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "String/String.h"
#include "System/Save_Game_Data.h"
#include "System/Save_Part_Check.h"

/// A global declared by the game variables script; it owns its name, which the holder points at.
template <class T>
struct Script_Global {
    JQZ_ORVO::String m_name;
    Save_Game_Data::Value<T> m_value;
};

class Save_Game_Data_Impl final : public Save_Game_Data {
public:
    /// Registers the fixed elements, runs the game variables script, measures the image.
    Save_Game_Data_Impl();
    ~Save_Game_Data_Impl() override;

    bool Read_Image(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end) override;
    void Write_Image(JQZ_ORVO::Byte_Array& out) const override;
    JQZ_ORVO::u32 Get_Image_Size() const override { return m_image_size; }

    Value<Game_Session_Parameters>& Get_Game_Session_Params() override { return m_session; }
    Value<Player_Progress>& Get_Player_Progress_1() override { return m_progress_1; }
    Value<Player_Progress>& Get_Player_Progress_2() override { return m_progress_2; }
    Value<Entity_Variables>& Get_Entity_Variables() override { return m_entity_variables; }
    Value<World_Status>& Get_World_Status() override { return m_world_status; }
    Value<Saved_Location>& Get_Last_Checkpoint() override { return m_last_checkpoint; }
    Value<Saved_Location>& Get_Last_Challenge_Teleporter() override { return m_last_teleporter; }
    Value<float>& Get_Time_Played() override { return m_time_played; }

    bool Is_Coop() override { return m_session.Get().Is_Coop(); }
    bool Is_Challenge() override { return m_session.Get().Get_Game_Mode() == Game_Session_Parameters::Mode_Challenge; }
    bool Is_Arcade() override { return m_session.Get().Get_Game_Mode() == Game_Session_Parameters::Mode_Arcade; }
    bool Is_Story() override { return m_session.Get().Get_Game_Mode() == Game_Session_Parameters::Mode_Story; }
    JQZ_ORVO::s32 Get_Session_Value() override { return m_session.Get().Get_Value(); }
    JQZ_ORVO::u8 Get_Session_Flag() override { return m_session.Get().Get_Flag(); }

    void Register_Lua_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance* instance) override;

    JQZ_Ombrelite_Jul_2007::Stored_Data_Serializer& Get_Serializer() override { return *m_serializer; }

    /// Declares a script global (the define functions); false when the name is taken or unusable.
    bool Define_Bool(const char* name, bool value);
    bool Define_Int(const char* name, JQZ_ORVO::s32 value);
    /// The script-declared globals by name, or null.
    Save_Game_Data::Value<bool>* Find_Bool(const char* name);
    Save_Game_Data::Value<JQZ_ORVO::s32>* Find_Int(const char* name);

private:
    /// Runs "system.game_variables.lua" with the define functions (when scripting is up).
    void Run_Game_Variables_Script();

    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Stored_Data_Serializer> m_serializer;
    JQZ_ORVO::u32 m_image_size = 0;
    Value<Game_Session_Parameters> m_session;
    Value<Player_Progress> m_progress_1;
    Value<Player_Progress> m_progress_2;
    Value<Entity_Variables> m_entity_variables;
    Value<World_Status> m_world_status;
    Value<Saved_Location> m_last_checkpoint;
    Value<Saved_Location> m_last_teleporter;
    Value<float> m_time_played;
    // The check a save writes into the image (the record itself never reads or sets it).
    Value<Save_Part_Check> m_part_check;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<Script_Global<bool>>> m_bools;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<Script_Global<JQZ_ORVO::s32>>> m_ints;
};
