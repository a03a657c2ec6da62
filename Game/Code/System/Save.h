// Save: the game options and the three save slots, kept together in "SAVEGAME.DAT".
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Persistence/Persistent_Data.h"
#include "Persistence/Serialized_Value.h"
#include "String/String.h"
#include "System/Game_Context.h"

#include <span>

namespace JQZ_Core_Dec_2005 {
class Scheduler;
}

/// Told after every successful save.
class Save_Listener : public JQZ_ORVO::Ref_Counted {
public:
    /// A save has finished successfully.
    virtual void On_Save_Finished() = 0;
};

/// What the save object needs of the rest of the game: the consumers of the options and the
/// localised status texts. The volumes and switches reach the audio system and the command-line
/// options unless a host says otherwise.
class Save_Host {
public:
    virtual ~Save_Host() = default;
    /// The audio system's music volume (0 to 1).
    virtual void Set_Music_Volume(float volume);
    /// The audio system's sound-effect volume (0 to 1).
    virtual void Set_Sound_Volume(float volume);
    /// The screen gamma setting (0 to 1).
    virtual void Apply_Gamma(float setting) = 0;
    /// True when music is switched off ("-nomusic").
    virtual bool Is_Music_Off();
    /// True when sound is switched off ("-nosound").
    virtual bool Is_Sound_Off();
    /// The localised text of a tag id.
    virtual JQZ_ORVO::String Get_Text(JQZ_ORVO::u32 tag_id) = 0;
};

/// States of the save object.
enum Save_State : JQZ_ORVO::s32 {
    Save_State_Idle = 0,
    Save_State_Loading = 1,
    Save_State_Saving = 2,
    Save_State_Done = 3,
    Save_State_Loaded_Other = 4,
    Save_State_Failed = 5, // also a newer build's file, one that cannot be read, one not kept aside
    Save_State_Save_Failed_Space = 6,
    Save_State_Load_Failed_7 = 7,
    Save_State_Save_Failed_7 = 8,
    Save_State_Save_Failed_8 = 9,
    Save_State_Load_Failed_6 = 10, // also a damaged file: it was kept aside and not written over
};

/// The game's save object (Instance: the current game context's). Main thread only.
class Save {
public:
    /// The current game context's save (null when none exists).
    static Save* Instance() { return Current_Game_Context().m_save; }
    virtual ~Save() = default;

    /// Number of save slots.
    static constexpr JQZ_ORVO::u32 Slot_Count = 3;
    // The file ("SAVEGAME.DAT", Save_File_Layout.h) holds its version, the options image, the
    // slots and its last byte, nothing more. Damage costs only the part it hit because each image
    // (the options, every slot with a game) carries a check of itself as one more element
    // (Save_Part_Check.h); the generation in those checks tells a newer build's file, and a build
    // that changes what the file holds raises it.

    template <class T>
    using Value = JQZ_Ombrelite_Jul_2007::Serialized_Value<T>;

    /// Begins loading the file (the argument is not used).
    virtual void Start_Load(JQZ_ORVO::u32 unused = 0) = 0;
    /// Builds the file image and hands it to the store; writes nothing while a load is running (the
    /// file is not read yet) or while the last load holds the file (see Retry_After_Report).
    virtual void Start_Save() = 0;
    /// 3 while saving is disabled, else the state.
    virtual JQZ_ORVO::s32 Get_State() const = 0;
    /// The localised text for the state.
    virtual JQZ_ORVO::String Get_Status_Text() const = 0;
    /// The player was shown the error of the last load and chose to retry: the file that load
    /// held (damaged, a newer build's, or one that could not be read) may be written anew from
    /// what could be read, once: by the next load when it meets the same bytes, or by the next
    /// save. Nothing else ever writes over a held file.
    virtual void Retry_After_Report() = 0;
    /// Resets the options, clears the slots and writes nothing until the next Start_Load.
    virtual void Disable_Saving() = 0;
    /// True while saving is disabled.
    virtual bool Is_Saving_Disabled() const = 0;
    /// The flag handed to the store's Write.
    virtual void Set_Write_Flag(bool flag) = 0;
    /// Replaces the listener told after every successful save.
    virtual void Set_Save_Listener(JQZ_ORVO::Ref_Ptr<Save_Listener> listener) = 0;
    /// The listener told after every successful save (null: none).
    virtual Save_Listener* Get_Save_Listener() const = 0;
    /// Begin and end of slot index's payload (N bytes).
    virtual void Get_Slot_Data(JQZ_ORVO::u32 index, const JQZ_ORVO::u8*& begin, const JQZ_ORVO::u8*& end) const = 0;
    /// False while saving is disabled, else the slot's has-data flag.
    virtual bool Slot_Has_Data(JQZ_ORVO::u32 index) const = 0;
    /// Copies N bytes into the slot, marks it used and, when asked, the last used slot.
    virtual void Set_Slot_Data(JQZ_ORVO::u32 index, const JQZ_ORVO::u8* data, JQZ_ORVO::u32 unused,
                               bool make_last_used) = 0;
    /// Zeroes the slot and clears its flag; the last used slot becomes -1 when it was this one.
    virtual void Clear_Slot(JQZ_ORVO::u32 index) = 0;
    /// Hands the options to the audio system and the display.
    virtual void Apply_Options() = 0;
    /// True when an option changed since the last successful save.
    virtual bool Options_Changed() const = 0;
    /// A new options serializer with every option at its default.
    virtual void Reset_Options() = 0;
    /// The last used slot (0 to 2), or -1.
    virtual JQZ_ORVO::s32 Get_Last_Used_Save_Slot() const = 0;
    /// The option holders.
    virtual Value<float>& Get_Music_Volume() = 0;
    virtual Value<float>& Get_Sound_Volume() = 0;
    virtual Value<float>& Get_Gamma() = 0;
    virtual Value<bool>& Get_Story_Completed_Once() = 0;
    virtual Value<JQZ_ORVO::s32>& Get_Controller_Mapping() = 0;
    virtual Value<JQZ_Ombrelite_Jul_2007::Serialized_Block_16>& Get_Global_Unlocks() = 0;

    /// N: the byte size of a slot's payload.
    virtual JQZ_ORVO::u32 Get_Slot_Size() const = 0;
    /// E: the byte size of the file.
    virtual JQZ_ORVO::u32 Get_Expected_File_Size() const = 0;
    /// One step of the load or save in progress (once per logic step).
    virtual void Update() = 0;

private:
    // Registers in the game context current at construction; leaves it as it goes.
    Game_Context_Entry<Save> m_context_entry{&Game_Context::m_save, this};
};

/// Where the save object lives and whom it serves.
struct Save_Setup {
    /// The fixed-step scheduler that runs Update (null: the published step scheduler, and when
    /// none is published the owner calls Update).
    JQZ_Core_Dec_2005::Scheduler* m_step_scheduler = nullptr;
    /// The folder of the disk copy of the file, ending with a separator (null: the platform
    /// layer's preference folder).
    const char* m_preference_path = nullptr;
    /// The consumers of the options and the source of the status texts (null: none).
    Save_Host* m_host = nullptr;
    /// Makes the store of each load: remote storage with the disk as fallback.
    void (*m_create_store)(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Persistent_Data>& out,
                           const char* folder) = JQZ_Ombrelite_Jul_2007::Create_Persistent_Data_Steam;
};

/// Creates the save object into out; it becomes the current game context's.
void Create_Save(JQZ_ORVO::Owner_Ptr<Save>& out, const Save_Setup& setup = Save_Setup());
/// The text ids the save object's status text can read (Save::Get_Status_Text).
std::span<const JQZ_ORVO::u32> Get_Save_Status_Text_Ids();
