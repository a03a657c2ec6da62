// Save_Impl: the save file's image, the load and save state machine, slot upgrades and options.
#include "System/Save.h"

#include "Containers/Array.h"
#include "Core/Log.h"
#include "Engine/Published_Schedulers.h"
#include "Engine/Scheduler.h"
#include "Exceptions/Assert.h"
#include "Persistence/Persistent_Data.h"
#include "SDL_Platform/SDL_Platform.h"
#include "System/Save_File_Layout.h"
#include "System/Save_Game_Data.h"
#include "System/Save_Hold.h"
#include "System/Save_Part_Check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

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
    // Takes slot index from its stored payload (a slot with a game).
    void Take_Slot(u32 index, const Save_File_Part& slot, Parse_Result& result);
    // Does what the verdict on a file the load read says: takes it, keeps it aside first, writes it
    // anew at once, or holds it.
    void Settle_Loaded_File(const Save_Load_Verdict& verdict, Byte_Array loaded);
    // Keeps a file that is about to be replaced, naming the copy; false when that failed (then it
    // must stay).
    bool Keep_Loaded_File(const Byte_Array& loaded, String& kept);
    // A save after the player chose to retry on the held file: true when the hold is lifted (the
    // file is kept, or there is nothing to keep).
    bool Release_Hold_For_Retry();
    // Reads the file again to keep it before it is written over; true when it is kept or gone.
    bool Keep_Unread_File();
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
    // The options image's own check (written by Start_Save into the image, never set here).
    Value<Save_Part_Check> m_options_check;
    Owner_Ptr<Cycle_Handle> m_cycle_handle;
    bool m_disabled = false;
    // The file the last load could not use as it was (damaged, a newer build's, one that could not
    // be read or kept aside): nothing is written over it until the player chose.
    Save_Hold m_hold;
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
    m_options_check.Register(s, Save_Part_Check_Name, Save_Part_Check_Version, Save_Part_Check{});
    m_options = std::move(options);
}

void Save_Impl::Start_Load(u32)
{
    // A held file stays held until this load has read the file: the player's retry applies only
    // if it meets the same bytes, and nothing is written before that (Start_Save).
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
    // Start_Load emptied the slots and options: a save before the file is read would write the
    // defaults over it.
    if (m_state == Save_State_Loading) {
        JQZ_LOG_ERROR("Save::Start_Save: the save file is being loaded; nothing written.");
        return;
    }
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
    if (m_hold.Is_Held() && !Release_Hold_For_Retry()) {
        JQZ_LOG_ERROR("Save::Start_Save: the save file the last load reported stays as it is; nothing written.");
        return;
    }
    Byte_Array options = m_options->Write_All();
    const u32 options_size = options.Size();
    if (!Stamp_Save_Part_Check(options.Begin(), options_size, Save_Part_Options))
        JQZ_LOG_ERROR("Save::Start_Save: the options have no check element.");
    Byte_Array file(Save_File_Overhead + options_size + Slot_Count * m_slot_size, Zero_Fill);
    u8* out = file.Begin();
    *out++ = Save_File_Version;
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<u8>(options_size >> (8 * i));
    std::memcpy(out, options.Begin(), options_size);
    out += options_size;
    for (u32 i = 0; i < Slot_Count; ++i) {
        *out++ = m_has_data[i] ? 1 : 0;
        std::memcpy(out, m_slots[i].Begin(), m_slot_size);
        if (m_has_data[i] && !Stamp_Save_Part_Check(out, m_slot_size, Save_Part_First_Slot + i))
            JQZ_LOG_ERROR("Save::Start_Save: Slot #%d holds no image with a check element.", static_cast<int>(i + 1));
        out += m_slot_size;
    }
    *out++ = Save_File_Trailer;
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
    if (status == Persistent_Nothing_Done || status == Persistent_In_Progress)
        return;
    switch (status) {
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
            m_hold.Release();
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
        const Save_Load_Verdict verdict = m_hold.Judge_Loaded(result, loaded.Begin(), loaded.End());
        Settle_Loaded_File(verdict, std::move(loaded));
        return;
    }
    case Persistent_Not_Found:
        JQZ_LOG("Loading finished: Error.");
        JQZ_LOG("Loading finished: Data not found. Trying to create an empty save.");
        m_hold.Release();
        m_state = Save_State_Idle;
        m_write_flag = true;
        Start_Save();
        return;
    case Persistent_Failure_6:
        JQZ_LOG("Loading finished: Error.");
        m_state = Save_State_Load_Failed_6;
        break;
    case Persistent_Failure_7:
        JQZ_LOG("Loading finished: Error.");
        m_state = Save_State_Load_Failed_7;
        break;
    default:
        JQZ_LOG("Loading finished: Error.");
        m_state = Save_State_Failed;
        break;
    }
    // A file that could not be read was never seen: nothing may be written over it.
    m_hold.Hold_Unreadable();
}

void Save_Impl::Settle_Loaded_File(const Save_Load_Verdict& verdict, Byte_Array loaded)
{
    if (verdict.m_outcome == Save_Load_Outcome::Take) {
        m_hold.Release();
        return;
    }
    // The file is kept before anything is written in its place.
    String kept;
    if (!Keep_Loaded_File(loaded, kept)) {
        m_hold.Hold(verdict.m_reason, std::move(loaded), String());
        m_state = Save_State_Failed;
        return;
    }
    switch (verdict.m_outcome) {
    case Save_Load_Outcome::Report: {
        // Told on the load page; only the player's retry there lets it be written over.
        const bool newer = verdict.m_reason == Save_Hold_Reason::Newer;
        m_hold.Hold(verdict.m_reason, std::move(loaded), kept);
        m_state = newer ? Save_State_Failed : Save_State_Load_Failed_6;
        JQZ_LOG_ERROR("Save file %s; it stays as it is until the player chooses.",
                      newer ? "was written by a newer build" : "is damaged");
        return;
    }
    case Save_Load_Outcome::Keep_And_Rewrite:
        if (verdict.m_reason != Save_Hold_Reason::Other_Layout)
            JQZ_LOG("Save file \"%s\" was reported and the player chose to retry; the save is written anew from "
                    "what could be read.",
                    kept.C_Str());
        m_hold.Release();
        Start_Save();
        return;
    case Save_Load_Outcome::Keep_And_Take:
    case Save_Load_Outcome::Take: m_hold.Release(); return;
    }
}

bool Save_Impl::Release_Hold_For_Retry()
{
    if (m_hold.Get_Choice() != Save_Hold_Choice::Retry)
        return false;
    // Used once, whatever comes of it.
    m_hold.Choose(Save_Hold_Choice::Not_Yet);
    if (m_hold.Get_Copy().Is_Empty()) {
        // Nothing of the held file is kept yet: it is kept now, or it stays.
        String kept;
        const bool kept_now = m_hold.Get_Reason() == Save_Hold_Reason::Unreadable
                                  ? Keep_Unread_File()
                                  : Keep_Loaded_File(m_hold.Get_Bytes(), kept);
        if (!kept_now) {
            m_state = Save_State_Failed;
            return false;
        }
    }
    JQZ_LOG("Save::Start_Save: the player chose to retry; the save file held since the last load is written anew.");
    m_hold.Release();
    return true;
}

bool Save_Impl::Keep_Unread_File()
{
    Owner_Ptr<Persistent_Data> store;
    m_create_store(store, m_preference_path.C_Str());
    store->Load();
    const s32 status = store->Get_Load_Status().m_code;
    if (status == Persistent_Not_Found)
        return true;
    if (status != Persistent_Success && status != Persistent_Success_Other) {
        JQZ_LOG_ERROR("Save file still cannot be read; nothing is written over it.");
        return false;
    }
    Byte_Array bytes(store->Get_Loaded_Size(), Zero_Fill);
    store->Take_Loaded_Data(bytes.Begin(), bytes.End());
    String kept;
    return Keep_Loaded_File(bytes, kept);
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
    case Persistent_Failure_7: m_state = Save_State_Save_Failed_7; break;
    case Persistent_Failure_8: m_state = Save_State_Save_Failed_8; break;
    default: m_state = Save_State_Failed; break;
    }
}

void Save_Impl::Parse_Loaded_Data(const u8* begin, const u8* end, Parse_Result& result)
{
    result = Parse_Result();
    Save_File_Parts parts;
    Find_Save_File_Parts(begin, end, m_slot_size, parts);
    result.m_damaged = parts.m_damaged;
    result.m_newer = parts.m_newer;
    result.m_other_layout = parts.m_earlier_layout;
    if (parts.m_other_format) {
        JQZ_LOG("Discarded save data because the file format was out of date (was: %d, expected %d)",
                static_cast<int>(parts.m_version), static_cast<int>(Save_File_Version));
        return;
    }
    const bool any_part = parts.m_options.m_begin || parts.m_slots[0].m_begin || parts.m_slots[1].m_begin ||
                          parts.m_slots[2].m_begin;
    if (!any_part)
        return;
    JQZ_LOG("Parse_Loaded_Data: Save game data size == %dkb (%d bytes)", static_cast<int>((end - begin) >> 10),
            static_cast<int>(end - begin));
    result.m_used = true;
    if (const Save_File_Part& options = parts.m_options; options.m_begin) {
        // Every element is taken when the image is of this layout; a checked image of another
        // gives what it can (an element this build does not know is dropped, one it lacks keeps
        // its default). Without a check, reading every element whole is the only check there is.
        bool read = m_options->Read_Whole(options.m_begin, options.m_size);
        if (!read && options.m_checked) {
            result.m_other_layout = true;
            read = m_options->Read_All(options.m_begin, options.m_size);
        }
        if (!read) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: the options could not be read; every option is back at its default.");
            Reset_Options();
            result.m_damaged = true;
        }
    }
    for (u32 i = 0; i < Slot_Count; ++i) {
        const Save_File_Part& slot = parts.m_slots[i];
        if (slot.m_begin) {
            JQZ_LOG("Parse_Loaded_Data: Slot #%d %s", static_cast<int>(i + 1),
                    slot.m_has_data ? "has data." : "does not have data.");
            if (slot.m_size != m_slot_size)
                result.m_other_layout = true;
            if (slot.m_has_data)
                Take_Slot(i, slot, result);
        }
        // A slot left out is empty: the last used slot no longer names it.
        if (!m_has_data[i] && m_last_used_slot.Get() == static_cast<s32>(i))
            m_last_used_slot.Set(-1);
    }
}

void Save_Impl::Take_Slot(u32 index, const Save_File_Part& slot, Parse_Result& result)
{
    const int number = static_cast<int>(index + 1);
    if (slot.m_size == m_slot_size) {
        // A slot of this length is taken as it is stored, once it reads: as any image when its
        // check holds (a check says its bytes are as written, not that a build wrote a world
        // state), else only when every element of it reads whole.
        Ref_Ptr<Save_Game_Data> record;
        Create_Save_Game_Data(record);
        const bool read = slot.m_checked ? record->Read_Image(slot.m_begin, slot.m_begin + slot.m_size)
                                         : record->Get_Serializer().Read_Whole(slot.m_begin, slot.m_size);
        if (!read) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d cannot be read; it is left out.", number);
            result.m_damaged = true;
            return;
        }
        std::memcpy(m_slots[index].Begin(), slot.m_begin, m_slot_size);
        // The check is the file's: the slot reads as the game wrote it.
        Clear_Save_Part_Check(m_slots[index].Begin(), m_slot_size);
        m_has_data[index] = true;
        return;
    }
    // A slot of another length (a build with other elements, or a data file that declares other
    // globals) gives what this build's record takes of it; the rest is dropped.
    Ref_Ptr<Save_Game_Data> record;
    Create_Save_Game_Data(record);
    if (!record->Read_Image(slot.m_begin, slot.m_begin + slot.m_size)) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d cannot be read; it is left out.", number);
        result.m_damaged = true;
        return;
    }
    Byte_Array image;
    record->Write_Image(image);
    JQZ_LOG("Parse_Loaded_Data: Found slot size that changed, upgrading data.");
    // Every record has the same elements, so its image is N bytes; kept at N regardless.
    image.Resize(m_slot_size, 0);
    Clear_Save_Part_Check(image.Begin(), m_slot_size);
    m_slots[index] = std::move(image);
    m_has_data[index] = true;
    result.m_upgraded = true;
}

void Save_Impl::Retry_After_Report() { m_hold.Choose(Save_Hold_Choice::Retry); }

void Save_Impl::Disable_Saving()
{
    // Going on unsaved is not a retry: a held file met again is asked about again.
    m_hold.Choose(Save_Hold_Choice::Go_On_Unsaved);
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
