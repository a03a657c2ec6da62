// Tests of the feature unlocker: regions discovered by level group, rewards by meta coins, and
// nothing outside story mode.
#include "Flow_Test_Host.h"
#include "Game/Feature_Unlocker.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace JQZ_ORVO;
using namespace Flow_Test;

namespace {

// Reads eight bytes of the record as one number, by memcpy because the bytes need not be aligned
// for a u64. The tests pass offset 0 for the region bits and 8 for the reward bits.
u64 Bits(const JQZ_Ombrelite_Jul_2007::Serialized_Block_16& record, u32 at)
{
    u64 bits;
    std::memcpy(&bits, record.m_bytes + at, 8);
    return bits;
}

// Records the texts the HUD is given.
class Recording_Hud : public Hud_Overlay {
public:
    // Both kinds of tip go into one list, which keeps their order; the # marks a tip given by id,
    // so it cannot be mistaken for a finished text.
    Recording_Hud() : Hud_Overlay(false) {}
    void Queue_Tip(const char* text) override { m_texts.push_back(text); }
    void Queue_Tip_Text_Id(u32 id) override { m_texts.push_back("#" + std::to_string(id)); }
    std::vector<std::string> m_texts;
};

// Returns its own HUD in place of the host's, so the unlocker's tips land in the recording. A
// non-empty m_format replaces the localized text of whatever id is asked for; while it is empty,
// the host's texts apply.
class Unlock_Host : public Host {
public:
    using Host::Host;
    Hud_Overlay* Get_Hud_Overlay() override { return &m_recording_hud; }
    String Get_Localized_Text(u32 id) override { return m_format.empty() ? Host::Get_Localized_Text(id) : String(m_format.c_str()); }
    Recording_Hud m_recording_hud;
    std::string m_format;
};

} // namespace

TEST(Feature_Unlocker, Regions_Are_Discovered_Once_For_The_Chapter_Groups_Only)
{
    Unlock_Host host;
    Feature_Unlocker unlocker(host);
    struct Step {
        s32 group;
        u64 regions;  // the region bits after the step
        std::vector<std::string> texts;
        std::vector<std::string> trace;
    };
    // Group g sets bit g - 1: group 3 gives 0x4, group 1 adds 0x1 and group 5 adds 0x10, together
    // 0x15. Groups 0, 6 and 8 leave the bits alone. A new region writes the record before the disk
    // save starts, and a known one does neither.
    const Step steps[] = {
        {0, 0x0, {}, {}},  // the hub's group is no region
        {3, 0x4, {"You found Region 3!"}, {"write progression", "disk save"}},
        {3, 0x4, {}, {}},  // already discovered
        {1, 0x5, {"You found Region 1!"}, {"write progression", "disk save"}},
        {5, 0x15, {"You found Region 5!"}, {"write progression", "disk save"}},
        {6, 0x15, {}, {}}, // boss rooms
        {8, 0x15, {}, {}}, // no known group
    };
    // The record stays in the host from step to step, which is how the second visit to group 3
    // finds its bit already set.
    for (const Step& s : steps) {
        host.m_group = s.group;
        unlocker.Update();
        EXPECT_EQ(Bits(host.m_progression, 0), s.regions) << s.group;
        EXPECT_EQ(host.m_recording_hud.m_texts, s.texts) << s.group;
        EXPECT_EQ(host.Take_Trace(), s.trace) << s.group;
        host.m_recording_hud.m_texts.clear();
    }
}

TEST(Feature_Unlocker, The_Region_Format_From_The_Text_Data_Fills_Only_Its_Name)
{
    Unlock_Host host;
    Feature_Unlocker unlocker(host);
    // The format comes from data, so it must not be handled like a printf format: only the first
    // %s is replaced, and %d, %%, %n and the second %s come out unchanged.
    host.m_format = "%d%% of %n %s %s";
    host.m_group = 2;
    unlocker.Update();
    EXPECT_EQ(host.m_recording_hud.m_texts, (std::vector<std::string>{"%d%% of %n Region 2 %s"}));
}

TEST(Feature_Unlocker, Meta_Coins_Unlock_Every_Reward_Up_To_Their_Sum_In_One_Step)
{
    Unlock_Host host(true);
    Feature_Unlocker unlocker(host);
    Event_Catcher unlocked(host.m_game_events.Get(), Event_Ids::meta_unlocked);
    Player_Actor& p1 = *host.m_players.Get_Player(0);
    Player_Actor& p2 = *host.m_players.Get_Player(1);
    struct Step {
        u32 coins_1, coins_2;
        std::vector<u32> unlocks; // new unlock ids of the step
        u64 rewards;              // reward bits after the step
    };
    // The sums are 2, 17, 17 and 42. Ids 0 to 4 fill five reward bits, 0x1F, and id 5 adds none.
    // Ids 6 to 12 are seven unlocks but add only five bits, up to 0x3FF, because two of them are
    // player flags as well.
    const Step steps[] = {
        {1, 0, {}, 0x0},
        {1, 1, {0}, 0x1},                 // 2 coins between both players
        {9, 8, {1, 2, 3, 4, 5}, 0x1F},    // 17: rewards up to the limit 16 at once, 5 is a player flag
        {9, 8, {}, 0x1F},                 // nothing new
        {30, 12, {6, 7, 8, 9, 10, 11, 12}, 0x3FF},
    };
    for (const Step& s : steps) {
        p1.Get_Progress().m_collected[Collectable_Kind::meta] = s.coins_1;
        p2.Get_Progress().m_collected[Collectable_Kind::meta] = s.coins_2;
        // The catcher and the HUD only collect, so both are emptied before each step to leave just
        // the new unlocks.
        unlocked.m_payloads.clear();
        host.m_recording_hud.m_texts.clear();
        unlocker.Update();
        host.Dispatch();
        std::vector<u32> ids;
        std::vector<std::string> texts;
        // The first word of the event is the unlock's index in g_meta_unlocks. Building the
        // expected tips from the events also checks that both come in the same order.
        for (const auto& words : unlocked.Words()) {
            ids.push_back(words[0]);
            texts.push_back("#" + std::to_string(g_meta_unlocks[words[0]].m_text_id));
        }
        EXPECT_EQ(ids, s.unlocks) << s.coins_1 + s.coins_2;
        EXPECT_EQ(host.m_recording_hud.m_texts, texts) << s.coins_1 + s.coins_2;
        EXPECT_EQ(Bits(host.m_progression, 8), s.rewards) << s.coins_1 + s.coins_2;
        const std::vector<std::string> trace = host.Take_Trace();
        // Each unlock has its own sound, but the disk save is shared: the third step plays five
        // sounds and saves once, and a step with nothing new does not save.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "sound 10"), static_cast<long>(s.unlocks.size()));
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "disk save"), s.unlocks.empty() ? 0 : 1);
    }
    // The coins are summed over both players, and so the three player flags must be set on both,
    // whoever collected more.
    for (const Player_Actor* p : {&p1, &p2})
        EXPECT_EQ(std::vector<u8>(p->Get_Progress().m_meta_unlocks, p->Get_Progress().m_meta_unlocks + 3), (std::vector<u8>{1, 1, 1}));
}

TEST(Feature_Unlocker, A_Player_Flag_Is_New_Only_When_No_Player_Had_It)
{
    Unlock_Host host(true);
    Feature_Unlocker unlocker(host);
    JQZ_Ombrelite_Jul_2007::Serialized_Block_16 record = {};
    // One player already has the flag of id 5. Unlock then answers false, yet it must still give
    // the flag to the other player.
    host.m_players.Get_Player(1)->Get_Progress().m_meta_unlocks[0] = 1;
    EXPECT_FALSE(unlocker.Unlock(record, 5));
    EXPECT_EQ(host.m_players.Get_Player(0)->Get_Progress().m_meta_unlocks[0], 1) << "still set on every player";
    EXPECT_TRUE(unlocker.Unlock(record, 9));
    EXPECT_FALSE(unlocker.Unlock(record, 9));
    EXPECT_TRUE(unlocker.Unlock(record, 0));
    EXPECT_FALSE(unlocker.Unlock(record, 0));
    // The ids end at 12, so 13 is refused.
    EXPECT_FALSE(unlocker.Unlock(record, 13));
}

TEST(Feature_Unlocker, Nothing_Runs_Outside_Story_Mode)
{
    Unlock_Host host;
    // The group and the coins would both unlock something in story mode: group 2 a region, and 50
    // coins more than the 42 that reach id 12. The player flag is checked separately because it is
    // not kept in the record.
    host.m_story = false;
    host.m_group = 2;
    host.m_players.Get_Player(0)->Get_Progress().m_collected[Collectable_Kind::meta] = 50;
    Feature_Unlocker unlocker(host);
    unlocker.Update();
    EXPECT_EQ(Bits(host.m_progression, 0), 0u);
    EXPECT_EQ(Bits(host.m_progression, 8), 0u);
    EXPECT_TRUE(host.Take_Trace().empty());
    EXPECT_EQ(host.m_players.Get_Player(0)->Get_Progress().m_meta_unlocks[0], 0);
}

TEST(Feature_Unlocker, Each_Mastered_Arcade_Chapter_Sets_Its_Bit_And_All_Five_Make_The_Grand_Master)
{
    JQZ_Ombrelite_Jul_2007::Serialized_Block_16 record = {};
    // Bits 96 + i, as the story's end reads them: the fourth 32-bit word's low bits.
    EXPECT_TRUE(Mark_Arcade_Chapter_Mastered(record, 0));
    EXPECT_FALSE(Mark_Arcade_Chapter_Mastered(record, 0)) << "once";
    EXPECT_TRUE(Mark_Arcade_Chapter_Mastered(record, 1));
    EXPECT_FALSE(Mark_Arcade_Chapter_Mastered(record, 5)) << "five chapters have bits";
    u32 fourth = 0;
    std::memcpy(&fourth, record.m_bytes + 12, 4);
    // Chapters 0 and 1 give 0x1 + 0x2. The refused chapter 5 must leave no trace; its bit would
    // have made this 0x23.
    EXPECT_EQ(fourth, 0x3u);
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(record.m_bytes[i], 0u) << "the chapters', rooms' and pages' bits untouched";

    // The story's end asks all five: two, then four, are not enough.
    EXPECT_FALSE(Every_Arcade_Chapter_Mastered(record));
    // Chapters 2 and 3 bring the word to 0xF, which is still one short; chapter 4 completes it to
    // 0x1F.
    for (u32 chapter = 2; chapter < 4; ++chapter)
        Mark_Arcade_Chapter_Mastered(record, chapter);
    EXPECT_FALSE(Every_Arcade_Chapter_Mastered(record));
    Mark_Arcade_Chapter_Mastered(record, 4);
    EXPECT_TRUE(Every_Arcade_Chapter_Mastered(record));
}
