// Save_File_Layout: finding the parts of a loaded save file. This build's files carry a check
// inside each part's image, so every part is found by its own check wherever damage left it;
// files of earlier builds carry a trailer of part checks, a checksum of the whole, or nothing.
#include "System/Save_File_Layout.h"

#include "Base/Little_Endian.h"
#include "Core/Log.h"
#include "Persistence/Stored_Data_Serializer.h"
#include "System/Save_Part_Check.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

using namespace JQZ_ORVO;

namespace {

constexpr u32 Slot_Count = Save_File_Parts::Slot_Count;

u32 Checksum(const u8* begin, const u8* end)
{
    return static_cast<u32>(crc32(crc32(0L, Z_NULL, 0), begin, static_cast<uInt>(end - begin)));
}

bool All_Zero(const u8* begin, const u8* end)
{
    return std::all_of(begin, end, [](u8 byte) { return byte == 0; });
}

// ---------------------------------------------------------------------------------------------
// This build's layout: the file as written since the checks went inside the images.

// What the scan for checked parts may cost, in bytes read, for each byte of the file (and at least
// Scan_Work_Floor in all): a whole file of this layout costs about one read of it; a file that
// costs more than this is no file a build wrote, and what is not found by then counts as hit.
constexpr u64 Scan_Work_Per_Byte = 2;
constexpr u64 Scan_Work_Floor = 1 << 20;

// Finds every part by the check inside it; false when no image of the file carries a check (a
// file of an earlier build). A file of this layout whose every part was hit is still this
// layout's: nothing of it is taken unchecked.
bool Find_Checked_Parts(const u8* begin, const u8* end, u32 slot_size_here, Save_File_Parts& parts)
{
    const u64 size = static_cast<u64>(end - begin);
    struct Found {
        const u8* m_at = nullptr;
        Save_Part_Check m_check{};
    };
    Found found[1 + Slot_Count];
    u32 newest = 0;
    u32 oldest = ~0u;
    bool marked = false;
    // Every image starts with the serializer's magic; each is tried where it stands, so a part
    // moved by a byte removed or added before it is still found.
    u8 magic[4];
    for (int i = 0; i < 4; ++i)
        magic[i] = static_cast<u8>(JQZ_Ombrelite_Jul_2007::Stored_Data_Serializer::Image_Magic >> (8 * i));
    const u64 budget = std::max(Scan_Work_Per_Byte * size, Scan_Work_Floor);
    u64 work = 0;
    bool over_budget = false;
    for (const u8* p = begin; end - p >= 8 && !over_budget;) {
        p = std::search(p, end, magic, magic + 4);
        if (end - p < 8)
            break;
        const u64 available = static_cast<u64>(end - p);
        Save_Part_Check_Place place;
        Find_Save_Part_Check(p, available, place, budget - work);
        work += place.m_examined;
        marked = marked || place.m_marked;
        Save_Part_Check check;
        if (place.m_cut) {
            over_budget = true;
        } else if (Read_Save_Part_Check(p, place, check) && check.m_part <= Slot_Count && !found[check.m_part].m_at) {
            if (check.m_size > budget - work) {
                over_budget = true;
                continue;
            }
            work += check.m_size;
            if (Save_Part_Check_Holds(p, available, place, check)) {
                found[check.m_part] = {p, check};
                newest = std::max(newest, check.m_generation);
                oldest = std::min(oldest, check.m_generation);
                p += check.m_size;
                continue;
            }
        }
        ++p;
    }
    if (over_budget) {
        // No build writes such a file: it is this layout's, and every part not found by now is hit.
        JQZ_LOG_ERROR("Parse_Loaded_Data: the save file holds more than a save's images; the rest of it is not read.");
        marked = true;
    }
    if (!marked)
        return false;

    parts.m_version = size > 0 ? begin[0] : 0;
    parts.m_newer = newest > Save_Generation;
    parts.m_earlier_layout = oldest < Save_Generation;
    // The stored slot length, and where the first slot's has-data byte stands: from the parts
    // found, else from this build's slot length and the file's header.
    u64 slot_size = slot_size_here;
    for (u32 i = 0; i < Slot_Count; ++i)
        if (found[1 + i].m_at) {
            slot_size = found[1 + i].m_check.m_size;
            break;
        }
    s64 base = -1;
    if (found[0].m_at) {
        base = (found[0].m_at - begin) + static_cast<s64>(found[0].m_check.m_size);
    } else {
        for (u32 i = 0; i < Slot_Count && base < 0; ++i)
            if (found[1 + i].m_at)
                base = (found[1 + i].m_at - begin) - 1 - static_cast<s64>(i * (slot_size + 1));
        if (base < 0 && size >= 5)
            base = 5 + static_cast<s64>(Get_Le_U32(begin + 1));
    }

    const bool head_whole = size >= 5 && begin[0] == Save_File_Version && found[0].m_at == begin + 5 &&
                            Get_Le_U32(begin + 1) == found[0].m_check.m_size;
    if (!head_whole) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: the save file's header is not as written.");
        parts.m_damaged = true;
    }
    if (found[0].m_at) {
        parts.m_options = {found[0].m_at, found[0].m_check.m_size, true, false};
    } else {
        JQZ_LOG_ERROR("Parse_Loaded_Data: the options do not match their check; every option is back at its default.");
        parts.m_damaged = true;
    }
    for (u32 i = 0; i < Slot_Count; ++i) {
        const int number = static_cast<int>(i + 1);
        const s64 flag_at = base < 0 ? -1 : base + static_cast<s64>(i * (slot_size + 1));
        const Found& slot = found[1 + i];
        if (slot.m_at) {
            parts.m_slots[i] = {slot.m_at, slot.m_check.m_size, true, true};
            // Its image is whole; only the bytes around it were hit.
            if (slot.m_at == begin || slot.m_at[-1] != 1 || slot.m_at - begin - 1 != flag_at) {
                JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d is whole but does not stand as written.", number);
                parts.m_damaged = true;
            }
            continue;
        }
        // A slot without a game is written as a zero has-data byte and zeros.
        if (flag_at >= 0 && static_cast<u64>(flag_at) + 1 + slot_size <= size && begin[flag_at] == 0 &&
            All_Zero(begin + flag_at + 1, begin + flag_at + 1 + slot_size)) {
            parts.m_slots[i] = {begin + flag_at + 1, static_cast<u32>(slot_size), true, false};
            continue;
        }
        JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d does not match its check; it is left out.", number);
        parts.m_damaged = true;
    }
    if (base < 0 || static_cast<u64>(base) + Slot_Count * (slot_size + 1) + 1 != size ||
        end[-1] != Save_File_Trailer) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: the save file does not end as written.");
        parts.m_damaged = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Earlier builds' layouts: the same file, followed by a trailer of part checks ("CRC2"), by a
// crc32 of the whole ("CRC1"), or by nothing.

constexpr u32 Part_Checks_Tag = 0x32435243;  // "CRC2"
constexpr u32 Whole_Checksum_Tag = 0x31435243; // "CRC1"
constexpr u32 Whole_Checksum_Trailer_Size = 8;
// One copy of the trailer's part checks: L, N, crc32 of version, L and options, crc32 of each
// slot's has-data byte and payload, then the crc32 of those six words. The trailer holds two
// copies and the tag.
constexpr u32 Part_Check_Words = 6;
constexpr u32 Part_Checks_Size = 4 * (Part_Check_Words + 1);
constexpr u32 Part_Checks_Trailer_Size = 2 * Part_Checks_Size + 4;
// Bytes a damaged trailer may have lost or gained, at most, and still be found.
constexpr u64 Trailer_Slack = 32;

struct Part_Checks {
    u32 m_options_size = 0;
    u32 m_slot_size = 0;
    u32 m_head = 0;
    u32 m_slots[Slot_Count] = {};
};

// False when the copy at `at` does not match its own crc32.
bool Read_Part_Checks(const u8* at, Part_Checks& checks)
{
    if (Get_Le_U32(at + 4 * Part_Check_Words) != Checksum(at, at + 4 * Part_Check_Words))
        return false;
    checks.m_options_size = Get_Le_U32(at);
    checks.m_slot_size = Get_Le_U32(at + 4);
    checks.m_head = Get_Le_U32(at + 8);
    for (u32 i = 0; i < Slot_Count; ++i)
        checks.m_slots[i] = Get_Le_U32(at + 12 + 4 * i);
    return true;
}

// The trailer's part checks, found from the file's end: a whole copy whose sizes put it right
// after the slots (the first copy) or one copy further on (the second). False when none is found.
bool Find_Trailer_Checks(const u8* begin, const u8* end, Part_Checks& checks, u64& image_end)
{
    const u64 size = static_cast<u64>(end - begin);
    const u64 copy = Part_Checks_Size;
    if (size < copy + Save_File_Overhead)
        return false;
    const u64 first = size > Part_Checks_Trailer_Size + Trailer_Slack ? size - Part_Checks_Trailer_Size - Trailer_Slack : 0;
    for (u64 at = size - copy + 1; at-- > first;) {
        Part_Checks found;
        if (!Read_Part_Checks(begin + at, found))
            continue;
        const u64 image = Save_File_Overhead + static_cast<u64>(found.m_options_size) +
                          Slot_Count * static_cast<u64>(found.m_slot_size);
        if (image != at && image + copy != at)
            continue;
        checks = found;
        image_end = image;
        return true;
    }
    return false;
}

void Find_Earlier_Parts(const u8* begin, const u8* end, Save_File_Parts& parts)
{
    parts.m_earlier_layout = true;
    bool head_checked = false;
    bool head_damaged = false;
    bool slot_checked[Slot_Count] = {false, false, false};
    bool slot_damaged[Slot_Count] = {false, false, false};
    u32 options_size = 0;
    u32 slot_size = 0;
    Part_Checks checks;
    u64 image_end = 0;
    const bool has_checks = Find_Trailer_Checks(begin, end, checks, image_end);
    if (has_checks) {
        end = begin + image_end;
        options_size = checks.m_options_size;
        slot_size = checks.m_slot_size;
        const u8* at = begin + 5 + options_size;
        head_checked = Checksum(begin, at) == checks.m_head;
        head_damaged = !head_checked;
        for (u32 i = 0; i < Slot_Count; ++i) {
            slot_checked[i] = Checksum(at, at + 1 + slot_size) == checks.m_slots[i];
            slot_damaged[i] = !slot_checked[i];
            at += 1 + slot_size;
        }
    } else {
        bool whole_checked = false;
        const u64 size = static_cast<u64>(end - begin);
        if (size >= Whole_Checksum_Trailer_Size && Get_Le_U32(end - 4) == Whole_Checksum_Tag) {
            end -= Whole_Checksum_Trailer_Size;
            whole_checked = Get_Le_U32(end) == Checksum(begin, end);
            if (!whole_checked) {
                JQZ_LOG_ERROR("Parse_Loaded_Data: the save file does not match its checksum; only parts that read "
                              "whole are used.");
                parts.m_damaged = true;
            }
        } else if (size >= Part_Checks_Trailer_Size && Get_Le_U32(end - 4) == Part_Checks_Tag) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: the save file's part checks are damaged; only parts that read whole are "
                          "used.");
            end -= Part_Checks_Trailer_Size;
            parts.m_damaged = true;
        }
        head_checked = whole_checked;
        for (bool& checked : slot_checked)
            checked = whole_checked;
    }
    const u64 size = static_cast<u64>(end - begin);
    // Too short for the version and the options length: nothing of it is read.
    if (size < 5 && !head_damaged) {
        parts.m_damaged = true;
        return;
    }
    if (!head_damaged) {
        parts.m_version = begin[0];
        if (begin[0] != Save_File_Version) {
            // A later version is a newer build's only in a file with checks: junk has any first byte.
            parts.m_newer = has_checks && begin[0] > Save_File_Version;
            parts.m_other_format = true;
            return;
        }
    }
    if (!has_checks) {
        options_size = Get_Le_U32(begin + 1);
        if (options_size > size - 5) {
            parts.m_damaged = true;
            return;
        }
        const u64 rest = size - 5 - options_size;
        // Three has-data bytes and payloads of one size, then the last byte: anything else is damage.
        if (rest < 4 || (rest - 1) % Slot_Count != 0 || end[-1] != Save_File_Trailer) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: the slots do not fill the file as written; nothing of it is used.");
            parts.m_damaged = true;
            return;
        }
        slot_size = static_cast<u32>((rest - 1) / Slot_Count - 1);
    }
    if (head_damaged) {
        JQZ_LOG_ERROR("Parse_Loaded_Data: the options do not match their check; every option is back at its default.");
        parts.m_damaged = true;
    } else {
        parts.m_options = {begin + 5, options_size, head_checked, false};
    }
    const u8* at = begin + 5 + options_size;
    for (u32 i = 0; i < Slot_Count; ++i, at += 1 + slot_size) {
        const int number = static_cast<int>(i + 1);
        if (slot_damaged[i]) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d does not match its check; it is left out.", number);
            parts.m_damaged = true;
            continue;
        }
        if (at[0] > 1) {
            // Written as 0 or 1: anything else is damage, never a saved game.
            JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d has a has-data byte of %d; it is left out.", number,
                          static_cast<int>(at[0]));
            parts.m_damaged = true;
            continue;
        }
        // An empty slot is written as zeros: anything else behind a cleared flag is damage.
        if (at[0] == 0 && !All_Zero(at + 1, at + 1 + slot_size)) {
            JQZ_LOG_ERROR("Parse_Loaded_Data: Slot #%d is marked empty but holds data.", number);
            parts.m_damaged = true;
            continue;
        }
        parts.m_slots[i] = {at + 1, slot_size, slot_checked[i], at[0] == 1};
    }
}

} // namespace

void Find_Save_File_Parts(const u8* begin, const u8* end, u32 slot_size, Save_File_Parts& parts)
{
    parts = Save_File_Parts();
    if (!begin || end <= begin) {
        parts.m_damaged = true;
        return;
    }
    // The earlier layouts' reader takes parts without a check of their own: only for a file in
    // which no image carries one.
    if (!Find_Checked_Parts(begin, end, slot_size, parts))
        Find_Earlier_Parts(begin, end, parts);
}
