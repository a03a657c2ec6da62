// Feature_Unlocker: rewards for the players' meta coins and the discovery of world regions.
#pragma once

#include "Base/Types.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Persistence/Serialized_Value.h"

class Level_Flow_Host;

/// A reward: its announcement text and the meta coins it needs.
struct Meta_Unlock {
    JQZ_ORVO::u32 m_text_id;
    JQZ_ORVO::u32 meta_coin_limit;
};


/// The rewards, unlock id = index.
extern const Meta_Unlock g_meta_unlocks[Player_Progression::meta_unlock_cnt];

/// The global unlocks' bits 96 to 100 record the arcade chapters mastered, chapter i's run ended
/// inside its target time in bit 96 + i; a chapter past the fifth has none.
constexpr JQZ_ORVO::u32 mastered_chapter_first_bit = 96;
constexpr JQZ_ORVO::u32 mastered_chapter_bits = 5;
/// Sets chapter's mastered bit in record; true when it was not set before.
bool Mark_Arcade_Chapter_Mastered(JQZ_Ombrelite_Jul_2007::Serialized_Block_16& record, JQZ_ORVO::u32 chapter);
/// Whether the story's end earns grand_master: all five chapters' mastered bits are set.
bool Every_Arcade_Chapter_Mastered(const JQZ_Ombrelite_Jul_2007::Serialized_Block_16& record);

/// Checks once per gameplay step (story mode only) and records, announces and saves what is new.
class Feature_Unlocker {
public:
    /// Game audio event of a new reward.
    static constexpr JQZ_ORVO::s32 sound_unlock = 10;
    /// Localised format of the region-discovered message (with the region's name).
    static constexpr JQZ_ORVO::u32 text_region_discovered = 301;

    explicit Feature_Unlocker(Level_Flow_Host& host) : m_host(host) {}

    /// The per-step checks.
    void Update();
    /// Sets the reward's record bit or player flag; true when it is new (posts meta_unlocked).
    bool Unlock(JQZ_Ombrelite_Jul_2007::Serialized_Block_16& record, JQZ_ORVO::u32 unlock_id);

private:
    Level_Flow_Host& m_host;
};
