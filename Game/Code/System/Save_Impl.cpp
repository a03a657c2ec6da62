// Save_Impl: the save file's image, the load and save state machine, slot upgrades and options.
#include "System/Save.h"

#include "Containers/Array.h"
#include "Core/Log.h"
#include "Engine/Published_Schedulers.h"
#include "Engine/Scheduler.h"
#include "Exceptions/Assert.h"
#include "Persistence/Persistent_Data.h"
#include "SDL_Platform/SDL_Platform.h"
#include "System/Save_Game_Data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <zlib.h>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Cycle_Handle;
using JQZ_Core_Dec_2005::Cyclable;

namespace {

// Localisation tags of the status texts.
constexpr u32 Text_Status = 683;
constexpr u32 Text_No_Space = 684;
constexpr u32 Text_Load_Failed_7 = 137;
constexpr u32 Text_Save_Failed_7 = 138;
constexpr u32 Text_Save_Failed_8 = 147;
constexpr u32 Text_Load_Failed_6 = 682;
constexpr u32 Status_Text_Ids[] = {Text_Status,        Text_No_Space,      Text_Load_Failed_7,
                                   Text_Save_Failed_7, Text_Save_Failed_8, Text_Load_Failed_6};

// Bytes of the file around the options image and the slots: version, L, three has-data bytes,
// trailer.
constexpr u32 File_Overhead = 9;

u32 Get_U32(const u8* at)
{
    return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
           static_cast<u32>(at[3]) << 24;
}

void Put_U32(u8* at, u32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<u8>(value >> (8 * i));
}

u32 Checksum(const u8* begin, const u8* end)
{
    return static_cast<u32>(crc32(crc32(0L, Z_NULL, 0), begin, static_cast<uInt>(end - begin)));
}

// A localised text takes one argument where it says "%s"; it is never handed to printf, so a
// text with other conversions cannot read or write past its argument.
String Substitute_Argument(const String& text, const char* argument)
{
    String out;
    bool substituted = false;
    for (const char* p = text.C_Str(); *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out.Append("%");
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !substituted) {
            out.Append(argument);
            substituted = true;
            ++p;
        } else {
            const char c[2] = {*p, 0};
            out.Append(c);
        }
    }
    // The status texts are shown in a 1024-byte buffer.
    if (out.Length() > 1023)
        out.Resize(1023);
    return out;
}

class Save_Impl final : public Save, public Cyclable {
public:
    explicit Save_Impl(const Save_Setup& setup);
    ~Save_Impl() override;

    void Start_Load(u32) override;
    void Start_Save() override;
    s32 Get_State() const override { return m_disabled ? Save_State_Done : m_state; }
    String Get_Status_Text() const override;
    void Disable_Saving() override;
    bool Is_Saving_Disabled() const override { return m_disabled; }
    void Set_Write_Flag(bool flag) override { m_write_flag = flag; }
    void Set_Save_Listener(Ref_Ptr<Save_Listener> listener) override { m_listener = std::move(listener); }
    Save_Listener* Get_Save_Listener() const override { return m_listener.Get(); }
    void Get_Slot_Data(u32 index, const u8*& begin, const u8*& end) const override;
    bool Slot_Has_Data(u32 index) const override;
    void Set_Slot_Data(u32 index, const u8* data, u32, bool make_last_used) override;
    void Clear_Slot(u32 index) override;
    void Apply_Options() override;
    bool Options_Changed() const override { return m_options->Is_Changed(); }
    void Reset_Options() override;
    s32 Get_Last_Used_Save_Slot() const override { return m_last_used_slot.Get(); }
    Value<float>& Get_Music_Volume() override { return m_music_volume; }
    Value<float>& Get_Sound_Volume() override { return m_sound_volume; }
    Value<float>& Get_Gamma() override { return m_gamma; }
    Value<bool>& Get_Story_Completed_Once() override { return m_story_completed_once; }
    Value<s32>& Get_Controller_Mapping() override { return m_controller_mapping; }
    Value<Serialized_Block_16>& Get_Global_Unlocks() override { return m_global_unlocks; }
    u32 Get_Slot_Size() const override { return m_slot_size; }
    u32 Get_Expected_File_Size() const override { return m_expected_size; }
    void Update() override;

    void Cycle() override { Update(); }

private:
    void Update_Loading();
    void Update_Saving();
    // False when nothing of the file could be used; damaged when a part of it could not be (the
    // rest is used, and the file must be kept); upgraded when its slots were of an older layout.
    bool Parse_Loaded_Data(const u8* begin, const u8* end, bool& damaged, bool& upgraded);
    // Keeps a file that is about to be replaced, naming the copy; false when that failed (then it
    // must stay).
    bool Keep_Loaded_File(const Byte_Array& loaded, String& kept);
    bool Valid_Slot(u32 index) const
    {
        JQZ_ASSERT(index < Slot_Count);
        return index < Slot_Count;
    }

    Value<float> m_music_volume;
    Value<float> m_sound_volume;
    Value<float> m_gamma;
    Value<Serialized_Block_16> m_global_unlocks;
    Value<bool> m_story_completed_once;
    Value<s32> m_controller_mapping;
    Value<s32> m_last_used_slot;
    Owner_Ptr<Cycle_Handle> m_cycle_handle;
    bool m_disabled = false;
    // The copy of the last damaged file this run reported; a load that meets the same file again
    // is the player's retry after reading the report.
    bool m_damage_reported = false;
    String m_reported_copy;
    bool m_write_flag = true;
    s32 m_state = Save_State_Idle;
    bool m_has_data[Slot_Count] = {false, false, false};
    Byte_Array m_slots[Slot_Count];
    u32 m_slot_size = 0;
    u32 m_expected_size = 0;
    Owner_Ptr<Stored_Data_Serializer> m_options;
    Owner_Ptr<Persistent_Data> m_store;
    Ref_Ptr<Save_Listener> m_listener;
    String m_preference_path;
    Save_Host* m_host;
    void (*m_create_store)(Owner_Ptr<Persistent_Data>& out, const char* folder);
};

Save_Impl::Save_Impl(const Save_Setup& setup)
    : m_preference_path(setup.m_preference_path ? setup.m_preference_path : vzn::Get_Preference_Path()),
      m_host(setup.m_host),
      m_create_store(setup.m_create_store ? setup.m_create_store : Create_Persistent_Data_Steam)
{
    JQZ_Core_Dec_2005::Scheduler* step = setup.m_step_scheduler ? setup.m_step_scheduler : Get_Step_Scheduler();
    if (step) {
        m_cycle_handle = step->Add(this);
        m_cycle_handle->Start();
    }
    Reset_Options();
    {
        Ref_Ptr<Save_Game_Data> empty;
        Create_Save_Game_Data(empty);
        m_slot_size = empty->Get_Image_Size();
    }
    for (u32 i = 0; i < Slot_Count; ++i) {
        m_has_data[i] = false;
        m_slots[i] = Byte_Array(m_slot_size, Zero_Fill);
    }
    m_expected_size = m_options->Write_All().Size() + Slot_Count * (m_slot_size + 3);
    JQZ_LOG("++ Total save size is %dkb (%d bytes)", static_cast<int>(m_expected_size >> 10),
            static_cast<int>(m_expected_size));
}

Save_Impl::~Save_Impl()
{
    m_listener.Reset();
    m_store.Reset();
    m_cycle_handle.Reset();
}

void Save_Impl::Reset_Options()
{
    Owner_Ptr<Stored_Data_Serializer> options;
    Create_Stored_Data_Serializer(options);
    Stored_Data_Serializer* s = options.Get();
    m_music_volume.Register(s, "m_music_volume", 1, 0.7f);
    m_sound_volume.Register(s, "m_sound_volume", 1, 1.0f);
    m_gamma.Register(s, "m_gamma", 1, 0.5f);
    // Shares a bucket with "m_global_unlocks" and comes first in the file.
    m_last_used_slot.Register(s, "m_last_used_save_slot", 2, -1);
    m_global_unlocks.Register(s, "m_global_unlocks", 1, Serialized_Block_16{});
    m_story_completed_once.Register(s, "m_story_completed_once", 1, false);
    m_controller_mapping.Register(s, "m_controller_mapping", 1, 0);
    m_options = std::move(options);
}

void Save_Impl::Start_Load(u32)
{
    m_disabled = false;
    if (m_store) {
        JQZ_LOG("Save::Start_Load: Resetting persistence engine.");
        m_store.Reset();
    }
    m_create_store(m_store, m_preference_path.C_Str());
    Reset_Options();
    for (u32 i = 0; i < Slot_Count; ++i)
        Clear_Slot(i);
    m_store->Load();
    m_state = Save_State_Loading;
}

void Save_Impl::Start_Save()
{
    if (m_disabled) {
        m_state = Save_State_Done;
        return;
    }
    // Only a loaded file may be replaced: a save before the first load would write defaults
    // over the player's file.
    if (!m_store) {
        JQZ_LOG_ERROR("Save::Start_Save: the save file was not loaded yet; nothing written.");
        return;
    }
    const Byte_Array options = m_options->Write_All();
    const u32 options_size = options.Size();
    Byte_Array file(File_Overhead + options_size + Slot_Count * m_slot_size + Checksum_Trailer_Size, Zero_Fill);
    u8* out = file.Begin();
    *out++ = File_Version;
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<u8>(options_size >> (8 * i));
    std::memcpy(out, options.Begin(), options_size);
    out += options_size;
    for (u32 i = 0; i < Slot_Count; ++i) {
        *out++ = m_has_data[i] ? 1 : 0;
        std::memcpy(out, m_slots[i].Begin(), m_slot_size);
        out += m_slot_size;
    }
    *out++ = File_Trailer;
    Put_U32(out, Checksum(file.Begin(), out));
    Put_U32(out + 4, Checksum_Tag);
    JQZ_LOG("Starting saving process. Save game is %dk in size", static_cast<int>(file.Size() >> 10));
    m_store->Write(file.Begin(), file.End(), m_write_flag, 0);
    m_state = Save_State_Saving;
}

void Save_Impl::Update()
{
    if (m_state == Save_State_Loading)
        Update_Loading();
    else if (m_state == Save_State_Saving)
        Update_Saving();
}

void Save_Impl::Update_Loading()
{
    const s32 status = m_store->Get_Load_Status().m_code;
    switch (status) {
    case Persistent_Nothing_Done:
    case Persistent_In_Progress:
        return;
    case Persistent_Success:
    case Persistent_Success_Other: {
        JQZ_LOG("Loading finished: success.");
        const u32 loaded_size = m_store->Get_Loaded_Size();
        Byte_Array loaded(loaded_size, Zero_Fill);
        m_store->Take_Loaded_Data(loaded.Begin(), loaded.End());
        bool damaged = false;
        bool upgraded = false;
        const bool parsed = Parse_Loaded_Data(loaded.Begin(), loaded.End(), damaged, upgraded);
        if (parsed)
            Apply_Options();
        m_state = status == Persistent_Success_Other ? Save_State_Loaded_Other : Save_State_Done;
        if (!parsed || upgraded)
            JQZ_LOG("Load done: load data vs. save data size mismatch (loaded:%d, expected:%d)",
                    static_cast<int>(loaded_size), static_cast<int>(m_expected_size));
        if (!parsed || damaged) {
            // A damaged file is kept and the player told; nothing is written over it then, so
            // that no guess at its values becomes the player's save unasked.
            String kept;
            if (!Keep_Loaded_File(loaded, kept))
                return;
            if (!m_damage_reported || kept != m_reported_copy) {
                m_damage_reported = true;
                m_reported_copy = kept;
                m_state = Save_State_Load_Failed_6;
                return;
            }
            // Told, the player tried again: its copy holds the file, so the game goes on from what
            // could be read and writes it in place, or the file would fail every load to come.
            JQZ_LOG("Save file \"%s\" was reported; the save is written anew from what could be read.",
                    kept.C_Str());
            Start_Save();
        } else if (upgraded) {
            Start_Save();
        }
        return;
    }
    case Persistent_Not_Found:
        JQZ_LOG("Loading finished: Error.");
        JQZ_LOG("Loading finished: Data not found. Trying to create an empty save.");
        m_state = Save_State_Idle;
        m_write_flag = true;
        Start_Save();
        return;
    case Persistent_Failure_6:
        JQZ_LOG("Loading finished: Error.");
        m_state = Save_State_Load_Failed_6;
        return;
    case Persistent_Read_Failed:
        JQZ_LOG("Loading finished: Error.");
        m_state = Save_State_Load_Failed_7;
        return;
    default:
        JQZ_LOG("Loading finished: Error.");
        m_state = Save_State_Failed;
        return;
    }
}

bool Save_Impl::Keep_Loaded_File(const Byte_Array& loaded, String& kept)
{
    kept = String();
    if (loaded.Is_Empty())
        return true;
    if (m_store->Keep_Aside(loaded.Begin(), loaded.End(), kept)) {
        JQZ_LOG_ERROR("Save file could not be used as it was (%d bytes); it is kept as \"%s\".",
                      static_cast<int>(loaded.Size()), kept.C_Str());
        return true;
    }
    // The file stays as it is; the game goes on with the defaults and saves nothing this run.
    JQZ_LOG_ERROR("Save file could not be used and could not be kept aside; saving is off until the next load.");
    Disable_Saving();
    return false;
}

void Save_Impl::Update_Saving()
{
    const s32 status = m_store->Get_Save_Status().m_code;
    if (status == Persistent_Nothing_Done || status == Persistent_In_Progress)
        return;
    if (status == Persistent_Success || status == Persistent_Success_Other) {
        JQZ_LOG("Saving finished: Success.");
        m_write_flag = true;
        m_state = Save_State_Done;
        m_options->Set_Changed(false);
        if (m_listener)
            m_listener->On_Save_Finished();
        return;
    }
    JQZ_LOG("Saving finished: Error.");
    m_write_flag = false;
    switch (status) {
    case Persistent_Failure_5: m_state = Save_State_Save_Failed_Space; break;
    case Persistent_Read_Failed: m_state = Save_State_Save_Failed_7; break;
    case Persistent_Failure_8: m_state = Save_State_Save_Failed_8; break;
    default: m_state = Save_State_Failed; break;
    }
}

bool Save_Impl::Parse_Loaded_Data(const u8* begin, const u8* end, bool& damaged, bool& upgraded)
{
    damaged = false;
    upgraded = false;
    // A file with a checksum trailer is used only when it matches: a damaged value cannot be
    // told from a real one. Files written before the trailer existed end with File_Trailer.
    if (end - begin >= static_cast<std::ptrdiff_t>(Checksum_Trailer_Size) && Get_U32(end - 4) == Checksum_Tag) {
        end -= Checksum_Trailer_Size;
        if (Get_U32(end) != Checksum(begin, end)) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: the save file does not match its checksum; nothing of it is used.");
            return false;
        }
    }
    const u32 size = static_cast<u32>(end - begin);
    // Too short for the version and the options length: nothing of it is read.
    if (size < 5)
        return false;
    if (begin[0] != File_Version) {
        JQZ_LOG("Discarded save data because the file format was out of date (was: %d, expected %d)",
                static_cast<int>(begin[0]), static_cast<int>(File_Version));
        return false;
    }
    JQZ_LOG("Parse_Loaded_Data: Save game data size == %dkb (%d bytes)", static_cast<int>(size >> 10),
            static_cast<int>(size));
    const u32 options_size = Get_U32(begin + 1);
    if (options_size > size - 5)
        return false;
    const u8* at = begin + 5 + options_size;
    const u32 rest = static_cast<u32>(end - at);
    // Three has-data bytes and payloads of one size, then the last byte: anything else is damage.
    if (rest < 4 || (rest - 1) % Slot_Count != 0 || end[-1] != File_Trailer) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: the slots do not fill the file as written; nothing of it is used.");
        return false;
    }
    if (!m_options->Read_Whole(begin + 5, options_size)) {
        // Options read before the damage are dropped too: the game goes on with the defaults
        // and the file itself is kept.
        JQZ_LOG_ERROR("Parse_Loaded_Data: the options could not be read; every option is back at its default.");
        Reset_Options();
        damaged = true;
    }
    const u32 stored_slot_size = (rest - 1) / Slot_Count - 1;
    upgraded = stored_slot_size != m_slot_size;
    for (u32 i = 0; i < Slot_Count; ++i) {
        const u8 flag = *at++;
        m_has_data[i] = flag != 0;
        JQZ_LOG("Parse_Loaded_Data: Slot #%d %s", static_cast<int>(i + 1),
                m_has_data[i] ? "has data." : "does not have data.");
        if (flag > 1) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d has a has-data byte of %d.", static_cast<int>(i + 1),
                          static_cast<int>(flag));
            damaged = true;
        }
        // An empty slot is written as zeros: anything else behind a cleared flag is damage.
        if (!m_has_data[i] && std::any_of(at, at + stored_slot_size, [](u8 byte) { return byte != 0; })) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d is marked empty but holds data.", static_cast<int>(i + 1));
            damaged = true;
        }
        if (m_has_data[i]) {
            if (stored_slot_size == m_slot_size) {
                std::memcpy(m_slots[i].Begin(), at, m_slot_size);
            } else {
                JQZ_LOG("Parse_Loaded_Data: Found slot size that changed, upgrading data.");
                Ref_Ptr<Save_Game_Data> upgraded_slot;
                Create_Save_Game_Data(upgraded_slot);
                upgraded_slot->Read_Image(at, at + stored_slot_size);
                Byte_Array image;
                upgraded_slot->Write_Image(image);
                // Every record has the same elements, so its image is N bytes; kept at N regardless.
                image.Resize(m_slot_size, 0);
                m_slots[i] = std::move(image);
            }
        }
        at += stored_slot_size;
    }
    return true;
}

void Save_Impl::Disable_Saving()
{
    m_disabled = true;
    Reset_Options();
    for (u32 i = 0; i < Slot_Count; ++i)
        Clear_Slot(i);
}

void Save_Impl::Get_Slot_Data(u32 index, const u8*& begin, const u8*& end) const
{
    begin = end = nullptr;
    if (!Valid_Slot(index))
        return;
    begin = m_slots[index].Begin();
    end = m_slots[index].End();
}

bool Save_Impl::Slot_Has_Data(u32 index) const
{
    if (m_disabled || !Valid_Slot(index))
        return false;
    return m_has_data[index];
}

void Save_Impl::Set_Slot_Data(u32 index, const u8* data, u32, bool make_last_used)
{
    if (!Valid_Slot(index) || !data)
        return;
    std::memcpy(m_slots[index].Begin(), data, m_slot_size);
    m_has_data[index] = true;
    if (make_last_used)
        m_last_used_slot.Set(static_cast<s32>(index));
}

void Save_Impl::Clear_Slot(u32 index)
{
    if (!Valid_Slot(index))
        return;
    std::memset(m_slots[index].Begin(), 0, m_slots[index].Size());
    m_has_data[index] = false;
    if (m_last_used_slot.Get() == static_cast<s32>(index))
        m_last_used_slot.Set(-1);
}

void Save_Impl::Apply_Options()
{
    if (!m_host)
        return;
    if (!m_host->Is_Music_Off())
        m_host->Set_Music_Volume(m_music_volume.Get());
    if (!m_host->Is_Sound_Off())
        m_host->Set_Sound_Volume(m_sound_volume.Get());
    m_host->Apply_Gamma(m_gamma.Get());
}

String Save_Impl::Get_Status_Text() const
{
    if (!m_host)
        return String();
    switch (m_state) {
    case Save_State_Save_Failed_Space: {
        char megabytes[16];
        std::snprintf(megabytes, sizeof(megabytes), "%u", (m_expected_size >> 20) + 1);
        return Substitute_Argument(m_host->Get_Text(Text_No_Space), megabytes);
    }
    case Save_State_Load_Failed_7: return m_host->Get_Text(Text_Load_Failed_7);
    case Save_State_Save_Failed_7: return m_host->Get_Text(Text_Save_Failed_7);
    case Save_State_Save_Failed_8: return m_host->Get_Text(Text_Save_Failed_8);
    case Save_State_Load_Failed_6: return m_host->Get_Text(Text_Load_Failed_6);
    default: return m_host->Get_Text(Text_Status);
    }
}

} // namespace

void Create_Save(Owner_Ptr<Save>& out, const Save_Setup& setup)
{
    // Every allocation of the program is 16-byte aligned; a failed one constructs nothing.
    out.Reset(new (std::nothrow) Save_Impl(setup));
}

std::span<const u32> Get_Save_Status_Text_Ids() { return Status_Text_Ids; }
