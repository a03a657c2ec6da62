// Feature_Unlocker: the record keeps the region bits in its first 8 bytes and the reward bits in
// its last 8; three rewards are flags of the player actors instead.
#include "Game/Feature_Unlocker.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Game_Events.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "Game/Level_Flow_Host.h"
#include "String/String.h"

#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Serialized_Block_16;

// Finds regions and rewards that are newly earned and marks them as bits in a 16-byte record.
// Update reads the record from the host, marks the current region, compares the players' coins
// with the limits in this table, and saves only if something changed. Unlock marks one reward and
// returns true only when it is new, which keeps tips and sounds from repeating on later updates.
// The two arcade functions set and test chapter bits in a record supplied by their caller.
const Meta_Unlock g_meta_unlocks[Player_Progression::meta_unlock_cnt] = {
    {690, 2},  {691, 5},  {692, 8},  {693, 10}, {694, 13}, {695, 16}, {696, 20},
    {697, 24}, {698, 28}, {699, 32}, {700, 36}, {701, 40}, {702, 42},
};

namespace {

// What each reward sets: a bit of the record's reward set, or flag k of every player.
struct Unlock_Target {
    bool m_player_flag;
    u32 m_index;
};

// Indexed by unlock id, so the rows must stay in step with g_meta_unlocks. Player flags take no
// record bit: id 5 is player flag 0, so id 6 uses record bit 5. Changing an index would give bits
// in existing records another meaning.
const Unlock_Target g_targets[Player_Progression::meta_unlock_cnt] = {
    {false, 0}, {false, 1}, {false, 2}, {false, 3}, {false, 4}, {true, 0}, {false, 5},
    {false, 6}, {false, 7}, {true, 1},  {false, 8}, {false, 9}, {true, 2},
};

constexpr u32 region_bytes = 0;
constexpr u32 reward_bytes = 8;
// Groups 1 to 5 map to region bits 0 to 4.
constexpr s32 first_region_group = 1;
constexpr s32 last_region_group = 5;

// Returns true only if the bit was clear. The bit must be below 64, the width of the shifted
// value, and base must leave 8 bytes within the record.
bool Test_And_Set_Bit(Serialized_Block_16& record, u32 base, u32 bit)
{
    u64 bits;
    // Copying the bytes avoids any need for the record to be aligned for a u64.
    std::memcpy(&bits, record.m_bytes + base, 8);
    const u64 mask = u64(1) << bit;
    if (bits & mask)
        return false;
    bits |= mask;
    std::memcpy(record.m_bytes + base, &bits, 8);
    return true;
}

} // namespace

bool Feature_Unlocker::Unlock(Serialized_Block_16& record, u32 unlock_id)
{
    if (unlock_id >= Player_Progression::meta_unlock_cnt)
        return false;
    const Unlock_Target& target = g_targets[unlock_id];
    bool is_new = false;
    if (!target.m_player_flag) {
        is_new = Test_And_Set_Bit(record, reward_bytes, target.m_index);
    } else if (Player_Manager* players = m_host.Get_Player_Manager()) {
        // A reward is new only if no player had it. If one of two players has the flag, was_clear
        // is 1 and count is 2: both end up with the flag, but nothing is announced.
        u32 was_clear = 0;
        const u32 count = players->Get_Player_Count();
        for (u32 i = 0; i < count; ++i) {
            Player_Actor* player = players->Get_Player(i);
            u8& flag = player->Get_Progress().m_meta_unlocks[target.m_index];
            if (flag == 0)
                ++was_clear;
            flag = 1;
        }
        // Without the count check, zero players would compare 0 with 0 and report a new unlock
        // that nobody holds.
        is_new = count > 0 && was_clear == count;
    }
    if (is_new) {
        const Meta_Unlocked_Event payload = {unlock_id};
        if (Event_Manager* events = Get_Event_Manager())
            events->Post(Event_Ids::meta_unlocked, &payload, sizeof(payload), Event_Post_Local);
    }
    return is_new;
}

void Feature_Unlocker::Update()
{
    if (!m_host.Is_Story())
        return;
    Serialized_Block_16 record;
    m_host.Read_Progression(record);
    bool changed = false;
    Hud_Sink* hud = m_host.Get_Hud_Overlay();

    const s32 group = m_host.Get_Current_Level_Group();
    // The range is tested first, so the subtraction never goes negative and the bit stays between
    // 0 and 4.
    if (group >= first_region_group && group <= last_region_group &&
        Test_And_Set_Bit(record, region_bytes, static_cast<u32>(group - first_region_group))) {
        const String format = m_host.Get_Localized_Text(text_region_discovered);
        const String name = m_host.Get_Region_Name(group);
        char text[512];
        // The format comes from the text data: only its one %s is filled, anything else is shown as text.
        const char* at = std::strstr(format.C_Str(), "%s");
        // The precision limits the first part to the text before the marker, and at + 2 skips the
        // marker itself. "Found %s!" with the name "Marsh" becomes "Found Marsh!". Longer results
        // are cut to fit the buffer.
        if (at != nullptr)
            std::snprintf(text, sizeof(text), "%.*s%s%s", static_cast<int>(at - format.C_Str()), format.C_Str(),
                          name.C_Str(), at + 2);
        else
            std::snprintf(text, sizeof(text), "%s", format.C_Str());
        if (hud != nullptr)
            hud->Queue_Tip(text);
        JQZ_LOG("Feature_Unlocker: region of group %d discovered", static_cast<int>(group));
        changed = true;
    }

    // Both players' coins count together: 3 and 2 make 5, which reaches the limits of ids 0 and 1.
    u32 coins = 0;
    if (Player_Manager* players = m_host.Get_Player_Manager()) {
        if (const Player_Actor* local = players->Get_Local_Player())
            coins += local->Get_Progress().m_collected[Collectable_Kind::meta];
        if (const Player_Actor* other = players->Get_Other_Player())
            coins += other->Get_Progress().m_collected[Collectable_Kind::meta];
    }
    for (u32 id = 0; id < Player_Progression::meta_unlock_cnt; ++id) {
        // Unlock changes state, so it runs only once the limit is reached. It returns false for
        // rewards already held, which skips the sound and the tip.
        if (coins < g_meta_unlocks[id].meta_coin_limit || !Unlock(record, id))
            continue;
        m_host.Play_Game_Sound(sound_unlock);
        if (hud != nullptr)
            hud->Queue_Tip_Text_Id(g_meta_unlocks[id].m_text_id);
        changed = true;
    }

    // All marks go into the local copy first, so several unlocks in one update cost a single write
    // and save.
    if (changed) {
        m_host.Write_Progression(record);
        m_host.Start_Disk_Save();
    }
}

// False means either a chapter out of range or one already mastered; the record is unchanged in
// both cases.
bool Mark_Arcade_Chapter_Mastered(Serialized_Block_16& record, u32 chapter)
{
    if (chapter >= mastered_chapter_bits)
        return false;
    const u32 bit = mastered_chapter_first_bit + chapter;
    // Bits are counted through the bytes from the lowest bit up: bit 13 would be byte 1, mask
    // 0x20. The check of all chapters relies on the same layout.
    u8& byte = record.m_bytes[bit / 8];
    const u8 mask = static_cast<u8>(1u << (bit % 8));
    if ((byte & mask) != 0)
        return false;
    byte = static_cast<u8>(byte | mask);
    return true;
}

// Stops at the first clear bit, so one chapter not yet mastered is enough for false.
bool Every_Arcade_Chapter_Mastered(const Serialized_Block_16& record)
{
    for (u32 chapter = 0; chapter < mastered_chapter_bits; ++chapter) {
        const u32 bit = mastered_chapter_first_bit + chapter;
        if ((record.m_bytes[bit / 8] & (1u << (bit % 8))) == 0)
            return false;
    }
    return true;
}
