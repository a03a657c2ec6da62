// Persistent_Data_Posix: the save file on disk, in the preference folder; base of the online store.
#pragma once

#include "Containers/Array.h"
#include "Persistence/Persistent_Data.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Largest save file either store reads; anything bigger is not a save of this game.
constexpr JQZ_ORVO::u32 Max_Save_File_Size = 16u << 20;

/// Highest number tried for a name under which an unusable save is kept.
constexpr JQZ_ORVO::u32 Max_Kept_Aside_Files = 999;

class Persistent_Data_Posix : public Persistent_Data {
public:
    /// folder ends with a separator; a path of 256 bytes or more opens nothing.
    explicit Persistent_Data_Posix(const char* folder);

    void Write(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end, bool flag, JQZ_ORVO::u32 reserved) override;
    Persistent_Status Get_Save_Status() const override { return m_save_status; }
    void Load() override;
    JQZ_ORVO::u32 Get_Loaded_Size() const override { return m_loaded.Size(); }
    void Take_Loaded_Data(JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end) override;
    Persistent_Status Get_Load_Status() const override { return m_load_status; }
    bool Keep_Aside(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end, JQZ_ORVO::String& name_out) override;

protected:
    /// "SAVEGAME.DAT.unreadable-<number>": the names under which unusable saves are kept.
    static JQZ_ORVO::String Kept_Aside_Name(JQZ_ORVO::u32 number);
    void Set_Load_Status(JQZ_ORVO::s32 code) { m_load_status = Persistent_Status{code, {0, 0}}; }
    void Set_Save_Status(JQZ_ORVO::s32 code) { m_save_status = Persistent_Status{code, {0, 0}}; }
    /// Removes the temporary files a killed write left beside the save file (never the file itself).
    void Remove_Stale_Temporaries();

    JQZ_ORVO::Byte_Array m_loaded;
    Persistent_Status m_save_status{};
    Persistent_Status m_load_status{};

private:
    JQZ_ORVO::String m_folder;
    /// The save file's path; empty when it does not fit the 256-byte path buffer.
    JQZ_ORVO::String m_path;
};

} // namespace JQZ_Ombrelite_Jul_2007
