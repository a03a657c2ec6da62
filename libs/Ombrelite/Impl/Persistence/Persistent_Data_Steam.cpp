// Persistent_Data_Steam: the save file in the online platform's remote storage; the copy on disk
// is read only when the remote storage has none.
#include "Persistent_Data_Posix.h"

#include "Core/Log.h"
#include "Online/Online_API.h"

#include <cstring>
#include <vector>

using namespace JQZ_ORVO;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

class Persistent_Data_Steam final : public Persistent_Data_Posix {
public:
    explicit Persistent_Data_Steam(const char* folder) : Persistent_Data_Posix(folder) {}

    void Load() override;
    void Write(const u8* begin, const u8* end, bool flag, u32 reserved) override;
    bool Keep_Aside(const u8* begin, const u8* end, String& name_out) override;

private:
    // Without the online platform the game still keeps its saves: on disk.
    static ISteamRemoteStorage* Storage()
    {
        ISteamRemoteStorage* storage = SteamRemoteStorage();
        if (!storage)
            JQZ_LOG("Remote storage not available: using the save file on disk.");
        return storage;
    }
};

void Persistent_Data_Steam::Load()
{
    JQZ_LOG("Beginning Steam save file loading.");
    ISteamRemoteStorage* storage = Storage();
    if (!storage) {
        Persistent_Data_Posix::Load();
        return;
    }
    // A disk write killed while remote storage was away left its temporary file there.
    Remove_Stale_Temporaries();
    if (!storage->FileExists(g_save_file_name)) {
        JQZ_LOG("No Steam save file found. Loading from disk if possible.");
        Persistent_Data_Posix::Load();
        if (m_load_status.m_code == Persistent_Success)
            Write(m_loaded.Begin(), m_loaded.End(), true, 0);
        return;
    }
    const s32 size = storage->GetFileSize(g_save_file_name);
    m_loaded.Free();
    if (size < 0 || static_cast<u32>(size) > Max_Save_File_Size) {
        JQZ_LOG_ERROR("Steam save file has an impossible size (%d bytes).", size);
        Set_Load_Status(Persistent_Read_Failed);
        return;
    }
    m_loaded.Resize(static_cast<u32>(size), 0);
    const s32 read = size > 0 ? storage->FileRead(g_save_file_name, m_loaded.Begin(), size) : 0;
    if (read > 0 && read == size) {
        JQZ_LOG("Steam save file loaded correctly.");
        Set_Load_Status(Persistent_Success);
        return;
    }
    m_loaded.Free();
    if (size > 0) {
        // A file that is there but cannot be read whole is neither empty nor a shorter file: the
        // rest of it is still stored, and nothing may be written over it.
        JQZ_LOG_ERROR("Steam save file could not be read (%d of %d bytes).", read > 0 ? read : 0, size);
        Set_Load_Status(Persistent_Read_Failed);
        return;
    }
    JQZ_LOG("Steam save file was 0 bytes.");
    Set_Load_Status(Persistent_Not_Found);
}

void Persistent_Data_Steam::Write(const u8* begin, const u8* end, bool flag, u32 reserved)
{
    JQZ_LOG("Beginning Steam save file saving.");
    ISteamRemoteStorage* storage = Storage();
    if (!storage) {
        Persistent_Data_Posix::Write(begin, end, flag, reserved);
        return;
    }
    const bool ok = end >= begin && static_cast<u32>(end - begin) <= Max_Save_File_Size &&
                    storage->FileWrite(g_save_file_name, begin, static_cast<s32>(end - begin));
    if (ok) {
        JQZ_LOG("Steam save file written correctly.");
        Remove_Stale_Temporaries();
        Set_Save_Status(Persistent_Success);
    } else {
        JQZ_LOG("Steam save file write failed.");
        Set_Save_Status(Persistent_Write_Failed);
    }
}

bool Persistent_Data_Steam::Keep_Aside(const u8* begin, const u8* end, String& name_out)
{
    ISteamRemoteStorage* storage = Storage();
    if (!storage)
        return Persistent_Data_Posix::Keep_Aside(begin, end, name_out);
    if (end < begin || static_cast<u32>(end - begin) > Max_Save_File_Size)
        return false;
    const s32 size = static_cast<s32>(end - begin);
    // One kept copy per distinct damaged file: the same one is loaded again and again.
    std::vector<u8> kept;
    for (u32 number = 1; number <= Max_Kept_Aside_Files; ++number) {
        const String name = Kept_Aside_Name(number);
        if (!storage->FileExists(name.C_Str()) || storage->GetFileSize(name.C_Str()) != size)
            continue;
        kept.resize(static_cast<size_t>(size));
        if (storage->FileRead(name.C_Str(), kept.data(), size) == size &&
            (size == 0 || std::memcmp(kept.data(), begin, static_cast<size_t>(size)) == 0)) {
            name_out = name;
            return true;
        }
    }
    for (u32 number = 1; number <= Max_Kept_Aside_Files; ++number) {
        const String name = Kept_Aside_Name(number);
        if (storage->FileExists(name.C_Str()))
            continue;
        if (!storage->FileWrite(name.C_Str(), begin, static_cast<s32>(end - begin)))
            return false;
        name_out = name;
        return true;
    }
    return false;
}

} // namespace

void Create_Persistent_Data_Steam(Owner_Ptr<Persistent_Data>& out, const char* folder)
{
    out.Reset(new Persistent_Data_Steam(folder));
}

} // namespace JQZ_Ombrelite_Jul_2007
