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

// One copy of the trailer's part checks (Save::Checksum_Tag).
struct Part_Checks {
    u32 m_options_size = 0;
    u32 m_slot_size = 0;
    u32 m_head = 0;
    u32 m_slots[Save::Slot_Count] = {};
};

constexpr u32 Part_Check_Words = 6;
static_assert(Save::Part_Checks_Size == 4 * (Part_Check_Words + 1), "six words and their own crc32");

// Where the image ends (its last byte included) for a file of this options size and slot size.
u64 Image_End(u64 options_size, u64 slot_size) { return 9 + options_size + Save::Slot_Count * slot_size; }

void Put_Part_Checks(u8* at, const Part_Checks& checks)
{
    const u32 words[Part_Check_Words] = {checks.m_options_size, checks.m_slot_size, checks.m_head,
                                         checks.m_slots[0],     checks.m_slots[1],   checks.m_slots[2]};
    for (u32 i = 0; i < Part_Check_Words; ++i)
        Put_U32(at + 4 * i, words[i]);
    Put_U32(at + 4 * Part_Check_Words, Checksum(at, at + 4 * Part_Check_Words));
}

// False when the copy at `at` does not match its own crc32.
bool Read_Part_Checks(const u8* at, Part_Checks& checks)
{
    if (Get_U32(at + 4 * Part_Check_Words) != Checksum(at, at + 4 * Part_Check_Words))
        return false;
    checks.m_options_size = Get_U32(at);
    checks.m_slot_size = Get_U32(at + 4);
    checks.m_head = Get_U32(at + 8);
    for (u32 i = 0; i < Save::Slot_Count; ++i)
        checks.m_slots[i] = Get_U32(at + 12 + 4 * i);
    return true;
}

// Bytes a damaged trailer may have lost or gained, at most, and still be found.
constexpr u64 Trailer_Slack = 32;

// The part checks of a file with the current trailer, found from its end: a whole copy whose
// sizes put it right after the slots (the first copy) or one copy further on (the second). So a
// trailer with a damaged copy or tag, or cut or lengthened by a few bytes, still checks every
// part. False when no copy is found; trailer_whole tells whether the trailer is as written.
bool Find_Part_Checks(const u8* begin, const u8* end, Part_Checks& checks, u32& image_end, bool& trailer_whole)
{
    const u64 size = static_cast<u64>(end - begin);
    const u64 copy = Save::Part_Checks_Size;
    if (size < copy + 9)
        return false;
    const u64 first = size > Save::Checksum_Trailer_Size + Trailer_Slack ? size - Save::Checksum_Trailer_Size - Trailer_Slack : 0;
    for (u64 at = size - copy + 1; at-- > first;) {
        Part_Checks found;
        if (!Read_Part_Checks(begin + at, found))
            continue;
        const u64 image = Image_End(found.m_options_size, found.m_slot_size);
        if (image != at && image + copy != at)
            continue;
        checks = found;
        image_end = static_cast<u32>(image);
        trailer_whole = size == image + Save::Checksum_Trailer_Size &&
                        std::memcmp(begin + image, begin + image + copy, copy) == 0 &&
                        Get_U32(end - 4) == Save::Checksum_Tag;
        return true;
    }
    return false;
}

// True when a serializer image holds an element this build cannot take: a name it does not know,
// or a later version of one it knows. Such an image is a newer build's, and writing it back in
// this build's layout would drop what the newer build saved. A damaged image answers what its
// readable start holds.
bool Has_Newer_Elements(const u8* at, u32 size, const Stored_Data_Serializer& known)
{
    const u8* const end = at + size;
    if (size < 8 || Get_U32(at) != Stored_Data_Serializer::Image_Magic)
        return false;
    const s32 count = static_cast<s32>(Get_U32(at + 4));
    at += 8;
    for (s32 i = 0; i < count; ++i) {
        const void* terminator = std::memchr(at, 0, static_cast<size_t>(end - at));
        if (!terminator)
            return false;
        const char* name = reinterpret_cast<const char*>(at);
        const u32 name_length = static_cast<u32>(static_cast<const u8*>(terminator) - at);
        // No build names an element "": that is damage, not a newer build's element.
        if (name_length == 0 || name_length > Stored_Data_Serializer::Max_Name_Length)
            return false;
        at += name_length + 1;
        if (end - at < 8)
            return false;
        const u32 version = Get_U32(at);
        const u32 data_size = Get_U32(at + 4);
        at += 8;
        if (data_size > static_cast<u64>(end - at))
            return false;
        const Stored_Data_Serializer::Serializable* element = known.Find_Element(name);
        if (!element || version > element->Get_Version())
            return true;
        at += data_size;
    }
    return false;
}

// What a load made of the file it found.
struct Parse_Result {
    bool m_used = false;         // some of it was taken
    bool m_damaged = false;      // a part of it could not be used
    bool m_newer = false;        // a newer build wrote it
    bool m_upgraded = false;     // its slots were of an older layout: it is written anew at once
    bool m_other_layout = false; // it is not in the layout this build writes
};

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
    void Retry_After_Report() override;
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
    // Takes what can be used of a loaded file; result.m_used is false when nothing could be.
    void Parse_Loaded_Data(const u8* begin, const u8* end, Parse_Result& result);
    // Takes slot index from its has-data byte and stored payload; checked: its bytes are known to
    // be as written; newer_possible: the file is of this build's format, so elements this build does
    // not know are a newer build's (files of earlier builds are older by their format alone).
    void Take_Slot(u32 index, u8 flag, const u8* payload, u32 stored_size, bool checked, bool newer_possible,
                   Parse_Result& result);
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
    // The last load met a file it reported (damaged, a newer build's, or one that could not be
    // kept aside): nothing is written over it until a load decides otherwise.
    bool m_hold_file = false;
    // The copy kept of the file the last load reported.
    String m_reported_copy;
    // The copy of the reported file the player chose to retry over: a load that meets that file
    // again writes it anew from what could be read.
    String m_retry_copy;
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
    m_hold_file = false;
    m_reported_copy = String();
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
    if (m_hold_file) {
        JQZ_LOG_ERROR("Save::Start_Save: the save file the last load reported stays as it is; nothing written.");
        return;
    }
    const Byte_Array options = m_options->Write_All();
    const u32 options_size = options.Size();
    Byte_Array file(File_Overhead + options_size + Slot_Count * m_slot_size + Checksum_Trailer_Size, Zero_Fill);
    Part_Checks checks;
    checks.m_options_size = options_size;
    checks.m_slot_size = m_slot_size;
    u8* out = file.Begin();
    *out++ = File_Version;
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<u8>(options_size >> (8 * i));
    std::memcpy(out, options.Begin(), options_size);
    out += options_size;
    checks.m_head = Checksum(file.Begin(), out);
    for (u32 i = 0; i < Slot_Count; ++i) {
        u8* const slot = out;
        *out++ = m_has_data[i] ? 1 : 0;
        std::memcpy(out, m_slots[i].Begin(), m_slot_size);
        out += m_slot_size;
        checks.m_slots[i] = Checksum(slot, out);
    }
    *out++ = File_Trailer;
    Put_Part_Checks(out, checks);
    Put_Part_Checks(out + Part_Checks_Size, checks);
    Put_U32(out + 2 * Part_Checks_Size, Checksum_Tag);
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
        if (loaded.Is_Empty()) {
            // An empty file holds nothing to lose: as a missing one, the defaults are written.
            JQZ_LOG("Load done: load data vs. save data size mismatch (loaded:%d, expected:%d)", 0,
                    static_cast<int>(m_expected_size));
            m_state = Save_State_Done;
            Start_Save();
            return;
        }
        Parse_Result result;
        Parse_Loaded_Data(loaded.Begin(), loaded.End(), result);
        if (result.m_used)
            Apply_Options();
        m_state = status == Persistent_Success_Other ? Save_State_Loaded_Other : Save_State_Done;
        if (!result.m_used || result.m_upgraded)
            JQZ_LOG("Load done: load data vs. save data size mismatch (loaded:%d, expected:%d)",
                    static_cast<int>(loaded_size), static_cast<int>(m_expected_size));
        const bool report = !result.m_used || result.m_damaged || result.m_newer;
        if (!report && !result.m_other_layout)
            return;
        // The file is kept before anything is written in its place: damaged, a newer build's, or
        // of a layout this build does not write (earlier builds cannot read this one's).
        String kept;
        if (!Keep_Loaded_File(loaded, kept)) {
            m_hold_file = true;
            m_state = Save_State_Failed;
            return;
        }
        if (report) {
            const bool retried = !m_retry_copy.Is_Empty() && kept == m_retry_copy;
            m_retry_copy = String();
            if (!retried) {
                // Told on the load page; only the player's retry there lets it be written over.
                m_hold_file = true;
                m_reported_copy = kept;
                m_state = result.m_newer ? Save_State_Failed : Save_State_Load_Failed_6;
                JQZ_LOG_ERROR("Save file %s; it stays as it is until the player chooses.",
                              result.m_newer ? "was written by a newer build" : "is damaged");
                return;
            }
            JQZ_LOG("Save file \"%s\" was reported and the player chose to retry; the save is written anew from "
                    "what could be read.",
                    kept.C_Str());
            Start_Save();
        } else if (result.m_upgraded) {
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
        // Our stores answer this for a file that is there but cannot be read: told as a save that
        // could not be read, not as "no place to save was chosen".
        JQZ_LOG("Loading finished: Error.");
        m_state = Save_State_Failed;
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
        JQZ_LOG_ERROR("Save file could not be used as it was, or is rewritten in another layout (%d bytes); it is "
                      "kept as \"%s\".",
                      static_cast<int>(loaded.Size()), kept.C_Str());
        return true;
    }
    // The file stays as it is, and the player is told before anything goes on unsaved.
    JQZ_LOG_ERROR("Save file could not be kept aside; nothing is written over it.");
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

void Save_Impl::Parse_Loaded_Data(const u8* begin, const u8* end, Parse_Result& result)
{
    result = Parse_Result();
    // Which parts are known to be as written (checked) and which are known to be damaged.
    bool head_checked = false;
    bool head_damaged = false;
    bool slot_checked[Slot_Count] = {false, false, false};
    bool slot_damaged[Slot_Count] = {false, false, false};
    u32 options_size = 0;
    u32 stored_slot_size = 0;
    Part_Checks checks;
    u32 image_end = 0;
    bool trailer_whole = false;
    const bool has_checks = Find_Part_Checks(begin, end, checks, image_end, trailer_whole);
    if (has_checks) {
        // Each part stands on its own check: damage costs only the part it hit.
        if (!trailer_whole)
            JQZ_LOG_ERROR("Parse_Loaded_Data: the save file's trailer is damaged; its parts are checked by the copy "
                          "that is whole.");
        end = begin + image_end;
        options_size = checks.m_options_size;
        stored_slot_size = checks.m_slot_size;
        const u8* at = begin + 5 + options_size;
        head_checked = Checksum(begin, at) == checks.m_head;
        head_damaged = !head_checked;
        for (u32 i = 0; i < Slot_Count; ++i) {
            slot_checked[i] = Checksum(at, at + 1 + stored_slot_size) == checks.m_slots[i];
            slot_damaged[i] = !slot_checked[i];
            at += 1 + stored_slot_size;
        }
    } else {
        // Files of earlier builds: with a crc32 of the whole image, or with no check at all; then,
        // or when that crc32 fails, every part is judged by how it reads.
        bool whole_checked = false;
        const std::ptrdiff_t size = end - begin;
        if (size >= static_cast<std::ptrdiff_t>(Whole_Checksum_Trailer_Size) && Get_U32(end - 4) == Whole_Checksum_Tag) {
            end -= Whole_Checksum_Trailer_Size;
            whole_checked = Get_U32(end) == Checksum(begin, end);
            if (!whole_checked) {
                JQZ_LOG_ERROR("Parse_Loaded_Data: the save file does not match its checksum; only parts that read "
                              "whole are used.");
                result.m_damaged = true;
            }
        } else if (size >= static_cast<std::ptrdiff_t>(Checksum_Trailer_Size) && Get_U32(end - 4) == Checksum_Tag) {
            // This build's trailer with neither copy of its checks whole.
            JQZ_LOG_ERROR("Parse_Loaded_Data: the save file's part checks are damaged; only parts that read whole are "
                          "used.");
            end -= Checksum_Trailer_Size;
            result.m_damaged = true;
        }
        result.m_other_layout = true;
        head_checked = whole_checked;
        for (bool& checked : slot_checked)
            checked = whole_checked;
    }
    const u32 size = static_cast<u32>(end - begin);
    // Too short for the version and the options length: nothing of it is read.
    if (size < 5 && !head_damaged)
        return;
    if (!head_damaged && begin[0] != File_Version) {
        JQZ_LOG("Discarded save data because the file format was out of date (was: %d, expected %d)",
                static_cast<int>(begin[0]), static_cast<int>(File_Version));
        // A later format in this build's trailer is a newer build's: it is not written over unasked.
        result.m_newer = has_checks && begin[0] > File_Version;
        return;
    }
    JQZ_LOG("Parse_Loaded_Data: Save game data size == %dkb (%d bytes)", static_cast<int>(size >> 10),
            static_cast<int>(size));
    if (!has_checks) {
        options_size = Get_U32(begin + 1);
        if (options_size > size - 5)
            return;
        const u32 rest = static_cast<u32>(end - (begin + 5 + options_size));
        // Three has-data bytes and payloads of one size, then the last byte: anything else is damage.
        if (rest < 4 || (rest - 1) % Slot_Count != 0 || end[-1] != File_Trailer) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: the slots do not fill the file as written; nothing of it is used.");
            return;
        }
        stored_slot_size = (rest - 1) / Slot_Count - 1;
    }
    result.m_used = true;
    const u8* options = begin + 5;
    if (head_damaged) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: the options do not match their check; every option is back at its default.");
        result.m_damaged = true;
    } else {
        if (has_checks && Has_Newer_Elements(options, options_size, *m_options)) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: the options hold elements of a newer build.");
            result.m_newer = true;
        }
        // Checked options, and a newer build's, are read as the serializer reads any image (an
        // element this build does not take keeps its default); unchecked ones only when every
        // element reads whole, the only check they have.
        const bool read = head_checked || result.m_newer ? m_options->Read_All(options, options_size)
                                                         : m_options->Read_Whole(options, options_size);
        if (!read) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: the options could not be read; every option is back at its default.");
            Reset_Options();
            result.m_damaged = true;
        }
    }
    if (stored_slot_size > m_slot_size) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: the slots are larger than this build's (%u bytes, here %u).",
                      stored_slot_size, m_slot_size);
        // No earlier build wrote larger slots: without this build's trailer it is damage.
        if (has_checks)
            result.m_newer = true;
        else
            result.m_damaged = true;
    }
    if (stored_slot_size != m_slot_size)
        result.m_other_layout = true;
    result.m_upgraded = stored_slot_size < m_slot_size;
    const u8* at = options + options_size;
    for (u32 i = 0; i < Slot_Count; ++i) {
        if (slot_damaged[i]) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d does not match its check; it is left out.", static_cast<int>(i + 1));
            result.m_damaged = true;
        } else {
            Take_Slot(i, at[0], at + 1, stored_slot_size, slot_checked[i], has_checks, result);
        }
        // A slot left out is empty: the last used slot no longer names it.
        if (!m_has_data[i] && m_last_used_slot.Get() == static_cast<s32>(i))
            m_last_used_slot.Set(-1);
        at += 1 + stored_slot_size;
    }
}

void Save_Impl::Take_Slot(u32 index, u8 flag, const u8* payload, u32 stored_size, bool checked, bool newer_possible,
                          Parse_Result& result)
{
    const int number = static_cast<int>(index + 1);
    if (flag > 1) {
        // Written as 0 or 1: anything else is damage, never a saved game.
        JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d has a has-data byte of %d; it is left out.", number,
                      static_cast<int>(flag));
        result.m_damaged = true;
        return;
    }
    JQZ_LOG("Parse_Loaded_Data: Slot #%d %s", number, flag ? "has data." : "does not have data.");
    if (!flag) {
        // An empty slot is written as zeros: anything else behind a cleared flag is damage.
        if (std::any_of(payload, payload + stored_size, [](u8 byte) { return byte != 0; })) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d is marked empty but holds data.", number);
            result.m_damaged = true;
        }
        return;
    }
    Ref_Ptr<Save_Game_Data> record;
    Create_Save_Game_Data(record);
    const bool newer = newer_possible && Has_Newer_Elements(payload, stored_size, record->Get_Serializer());
    if (newer) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d holds elements of a newer build.", number);
        result.m_newer = true;
    }
    // Without a check of its own, a slot of this layout is used only when every element of it
    // reads whole (the only check there is); else as any image.
    const bool tolerant = checked || stored_size != m_slot_size;
    const bool read = tolerant ? record->Read_Image(payload, payload + stored_size)
                            : record->Get_Serializer().Read_Whole(payload, stored_size);
    if (!read) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d cannot be read; it is left out.", number);
        result.m_damaged = true;
        return;
    }
    if (stored_size == m_slot_size && !newer) {
        std::memcpy(m_slots[index].Begin(), payload, m_slot_size);
        m_has_data[index] = true;
        return;
    }
    Byte_Array image;
    record->Write_Image(image);
    JQZ_LOG("Parse_Loaded_Data: Found slot size that changed, upgrading data.");
    // Every record has the same elements, so its image is N bytes; kept at N regardless.
    image.Resize(m_slot_size, 0);
    m_slots[index] = std::move(image);
    m_has_data[index] = true;
}

void Save_Impl::Retry_After_Report()
{
    if (m_hold_file && !m_reported_copy.Is_Empty())
        m_retry_copy = m_reported_copy;
}

void Save_Impl::Disable_Saving()
{
    // Going on unsaved is not a retry: a reported file met again is asked about again.
    m_retry_copy = String();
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
