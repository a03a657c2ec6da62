// Persistent_Data: the store of the one save file, "SAVEGAME.DAT", loaded and written whole.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "String/String.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Status codes of a store's load and save records.
enum Persistent_Status_Code : JQZ_ORVO::s32 {
    Persistent_Nothing_Done = 0,
    Persistent_In_Progress = 1,
    Persistent_Success = 2,
    Persistent_Success_Other = 3,
    Persistent_Not_Found = 4,
    Persistent_Failure_5 = 5,
    Persistent_Failure_6 = 6,
    Persistent_Failure_7 = 7,
    Persistent_Failure_8 = 8,
    Persistent_Write_Failed = 9,
};

/// What our stores answer for a save file that is there but cannot be read: a failure that is
/// neither "not found" (which would have the defaults written over it) nor one of the codes the
/// save tells with texts of their own.
constexpr Persistent_Status_Code Persistent_Read_Failed = Persistent_Failure_8;

/// A status record: the code, then two words that are always 0.
struct Persistent_Status {
    JQZ_ORVO::s32 m_code;
    JQZ_ORVO::u32 m_reserved[2];
};

static_assert(sizeof(Persistent_Status) == 12, "a status record is three words");

/// The file name of the save, in every store.
extern const char* const g_save_file_name;

/// Loads or writes the save file whole; every operation completes before it returns. Main thread
/// only.
class Persistent_Data {
public:
    virtual ~Persistent_Data() = default;
    /// Replaces the whole file by [begin, end); flag and reserved are not used by the stores.
    virtual void Write(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end, bool flag, JQZ_ORVO::u32 reserved) = 0;
    /// A copy of the save status record.
    virtual Persistent_Status Get_Save_Status() const = 0;
    /// Reads the whole file into the loaded data.
    virtual void Load() = 0;
    /// Byte count of the loaded data.
    virtual JQZ_ORVO::u32 Get_Loaded_Size() const = 0;
    /// Copies min(end - begin, loaded size) bytes out, frees the loaded data, zeroes the load
    /// status record.
    virtual void Take_Loaded_Data(JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end) = 0;
    /// A copy of the load status record.
    virtual Persistent_Status Get_Load_Status() const = 0;
    /// Stores [begin, end) under a new name beside the save file (never over an existing file)
    /// so that a file the game cannot use is kept; true with the name used in name_out.
    virtual bool Keep_Aside(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end, JQZ_ORVO::String& name_out) = 0;
};

/// The disk store: the file in folder (the preference path, ending with a separator).
void Create_Persistent_Data_Posix(JQZ_ORVO::Owner_Ptr<Persistent_Data>& out, const char* folder);

/// The online platform's remote storage, with the disk store of folder as the fallback for
/// reading (and for everything when remote storage is not available).
void Create_Persistent_Data_Steam(JQZ_ORVO::Owner_Ptr<Persistent_Data>& out, const char* folder);

/// Test hook: the disk store's next writes stop at a step as if the program had been killed there.
enum Persistent_Write_Step : JQZ_ORVO::s32 {
    Persistent_Write_Whole = -1,       ///< no interruption
    Persistent_Write_After_Open = 0,   ///< the temporary file is created, nothing written
    Persistent_Write_Half_Written = 1, ///< half of the bytes written
    Persistent_Write_Before_Flush = 2, ///< every byte written, not flushed
    Persistent_Write_Before_Rename = 3 ///< flushed and closed, not renamed
};
/// Sets the step at which the disk store's writes stop (Persistent_Write_Whole: none).
void Set_Persistent_Write_Interruption(Persistent_Write_Step step);

} // namespace JQZ_Ombrelite_Jul_2007
