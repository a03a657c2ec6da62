// Tests of animation data: bone animation records through their interface, blend data and its player.
#include "Animations/Blend_Animation_Data.h"
#include "Animations/Bone_Animation_Data.h"

#include "Anim_Test_Support.h"
#include "Blend_Test_Block.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace JQZ_Core_Dec_2005;
using JQZ_ORVO::u32;

namespace {

// Checks that animation records read back what was written and that blend data accepts a whole
// block, refuses damaged or copied ones, and plays correctly. The bone test assembles a script to
// get its record, while the blend tests lay a small block out in memory. Blend_Fixture makes data
// over that block, and Player_Fixture adds a player over the data. Player tests move time with
// Set_Time and Apply, or with Update, then read the values in the order of the target ids.
TEST(Bone_Animation_Data, Reads_The_Record)
{
    Anim_Test::Script_Instance s(R"(
bones 2
parents 0 0
nodes 11 12
layer replace
main main
anim walk raw 1.5
key 0.0  0 0 0 0 0 0 1  0 0 0 0 0 0 1
event 0.5 77
function main
body
  push 0
  ret
)");
    ASSERT_TRUE(s.m_bound);
    JQZ_ORVO::Ref_Ptr<Bone_Animation_Data> data;
    Create_Bone_Animation_Data(data, s.m_image.Set()->Animation(0));
    ASSERT_TRUE(data);
    // Creation leaves data as the single holder of the record.
    EXPECT_EQ(data->Ref_Count(), 1u);
    EXPECT_EQ(data->Length(), 1.5f);
    EXPECT_EQ(data->Parents().Size(), 2u);
    ASSERT_EQ(data->Node_Ids().m_end - data->Node_Ids().m_begin, 2);
    EXPECT_EQ(data->Node_Ids().m_begin[1], 12u);
    ASSERT_EQ(data->Events().m_end - data->Events().m_begin, 1);
    EXPECT_EQ(data->Events().m_begin[0].m_id, 77u);
}

// The test block (two channels of five frames at 0.1 s: ids 7 and 9) and the data over it.
struct Blend_Fixture : Blend_Test_Block {
    // The result is empty when the block is refused, which the damage cases rely on.
    JQZ_ORVO::Ref_Ptr<Blend_Animation_Data> Data()
    {
        JQZ_ORVO::Ref_Ptr<Blend_Animation_Data> data;
        Create_Blend_Animation_Data(data, &Block(), Bytes);
        return data;
    }
};

TEST(Blend_Animation_Data, Channels_Duration_And_Frame_Time)
{
    Blend_Fixture f;
    auto data = f.Data();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->Channel_Ids().Size(), 2u);
    EXPECT_EQ(data->Channel_Ids().m_begin[1], 9u);
    EXPECT_EQ(data->Channel(1).m_begin[2], 30.0f);
    // The last channel ends at the block's very end.
    ASSERT_EQ(data->Channel(1).Size(), 5u);
    EXPECT_EQ(data->Channel(1).m_end[-1], 50.0f);
    // Five frames span four steps: 4 * 0.1 = 0.4. The product is rounded, hence the tolerance,
    // while the frame time below must come back exactly.
    EXPECT_NEAR(data->Duration(), 0.4f, 1e-6f);
    EXPECT_EQ(data->Frame_Time(), 0.1f);
}

TEST(Blend_Animation_Data, Damaged_Blocks_Are_Refused)
{
    Anim_Test::Log_Capture log;
    struct Damage {
        const char* m_name;
        void (*m_apply)(Blend_Fixture&);
    };
    // Each case spoils one property of an otherwise good block. Taking 2 from the end of the ids
    // leaves 6 bytes, not a multiple of 4; moving both ends by 2 keeps two whole ids, so alignment
    // alone is wrong. A channel table at offset 96 starts just where the block ends, leaving no
    // room for its records.
    const Damage cases[] = {
        {"zero frame time", [](Blend_Fixture& f) { f.Block().m_frame_time = 0.0f; }},
        {"NaN frame time", [](Blend_Fixture& f) { f.Block().m_frame_time = std::nanf(""); }},
        {"ids past the block", [](Blend_Fixture& f) { f.Block().m_ids_end.m_ref += 4000; }},
        {"ids not whole", [](Blend_Fixture& f) { f.Block().m_ids_end.m_ref -= 2; }},
        {"ids misaligned", [](Blend_Fixture& f) { f.Block().m_ids_begin.m_ref += 2; f.Block().m_ids_end.m_ref += 2; }},
        {"no ids", [](Blend_Fixture& f) { f.Block().m_ids_begin.m_ref = f.Block().m_ids_end.m_ref = 0; }},
        {"ids past the arena", [](Blend_Fixture& f) { f.Block().m_ids_begin.m_ref = 0xFFFFFFF0u; f.Block().m_ids_end.m_ref = 0xFFFFFFF8u; }},
        {"channel table outside", [](Blend_Fixture& f) { f.Block().m_channels.m_ref = f.Ref_At(Blend_Fixture::Bytes); }},
        {"channel table below the block", [](Blend_Fixture& f) { f.Block().m_channels.m_ref = f.Ref_At(0) - 16; }},
        {"channel values outside", [](Blend_Fixture& f) { f.Channels()[1].m_end.m_ref += 400; }},
        {"channel values reversed", [](Blend_Fixture& f) { std::swap(f.Channels()[0].m_begin, f.Channels()[0].m_end); }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.m_name);
        // A new block for each case keeps one case's damage out of the next.
        Blend_Fixture f;
        d.m_apply(f);
        EXPECT_FALSE(f.Data());
    }
    // Each refusal must log exactly one error line, so a second message for the same damage would
    // also fail here.
    EXPECT_EQ(log.Errors().size(), std::size(cases));
}

TEST(Blend_Animation_Data, A_Copy_Of_A_Block_Is_Refused_Because_Its_Words_Name_The_Original_Block)
{
    Anim_Test::Log_Capture log;
    Blend_Fixture f;
    const JQZ_ORVO::u8* bytes = reinterpret_cast<const JQZ_ORVO::u8*>(&f.Block());
    // One copy in the arena, one on the heap (outside the arena on a 64-bit program).
    const JQZ_ORVO::Stream_Bytes in_arena(bytes, bytes + Blend_Fixture::Bytes);
    std::vector<u32> on_heap(Blend_Fixture::Bytes / 4);
    std::memcpy(on_heap.data(), bytes, Blend_Fixture::Bytes);
    // Both copies hold the same bytes as the good block, so the refusal comes from where they lie:
    // their references still point into the original.
    for (const void* copy : {static_cast<const void*>(in_arena.data()), static_cast<const void*>(on_heap.data())}) {
        JQZ_ORVO::Ref_Ptr<Blend_Animation_Data> data;
        Create_Blend_Animation_Data(data, static_cast<const Blend_Animation_Block*>(copy), Blend_Fixture::Bytes);
        EXPECT_FALSE(data);
    }
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_TRUE(f.Data());
}

struct Player_Fixture : Blend_Fixture {
    // Members are initialised in declaration order, after the base has built the block. The
    // player's initialiser dereferences m_data and takes pointers into m_target, so it must stay
    // last.
    JQZ_ORVO::Ref_Ptr<Blend_Animation_Data> m_data = Data();
    u32 m_target[3] = {9, 5, 7}; // 5 has no channel
    Blend_Animation_Player m_player{*m_data, m_target, m_target + 3};
};

TEST(Blend_Animation_Player, Near_Frame_Ends_Show_One_Frame_Unblended)
{
    Player_Fixture p;
    p.m_player.Set_Time(0.195f); // frame 1, 0.095 into it: f = 0.95 shows frame 2
    p.m_player.Apply();
    // Values follow m_target and not the block's channel order: index 0 is id 9, whose frame 2 is
    // 30, and index 2 is id 7, whose frame 2 is 2. Index 1 has no channel and stays 0.
    EXPECT_EQ(p.m_player.Values()[0], 30.0f);
    EXPECT_EQ(p.m_player.Values()[1], 0.0f);
    EXPECT_EQ(p.m_player.Values()[2], 2.0f);
    p.m_player.Set_Time(0.105f); // f = 0.05 shows frame 1
    p.m_player.Apply();
    EXPECT_EQ(p.m_player.Values()[0], 20.0f);
    p.m_player.Set_Time(0.15f);
    p.m_player.Apply();
    // Half way between frames 1 and 2 the values do blend: 20 + 0.5 * (30 - 20) = 25.
    EXPECT_NEAR(p.m_player.Values()[0], 25.0f, 1e-3f);
}

TEST(Blend_Animation_Player, Playing_Past_The_End_Stops_On_The_Last_Frame)
{
    Player_Fixture p;
    p.m_player.Update(0.3f);
    EXPECT_FALSE(p.m_player.Is_Paused());
    // The total of 0.6 s passes the 0.4 s end, so time stops on frame 4 and the player pauses
    // itself.
    p.m_player.Update(0.3f);
    EXPECT_TRUE(p.m_player.Is_Paused());
    EXPECT_EQ(p.m_player.Frame(), 4);
    EXPECT_EQ(p.m_player.Values()[0], 50.0f);
    p.m_player.Update(0.3f); // paused: still applied, nothing moves
    EXPECT_EQ(p.m_player.Frame(), 4);
}

TEST(Blend_Animation_Player, Looping_Backward_Wraps_To_The_End_And_The_Last_Frame_Leads_To_The_First)
{
    Player_Fixture p;
    p.m_player.Set_Looping(true);
    p.m_player.Play(-1.0f);
    p.m_player.Update(0.05f); // -0.05 wraps to 0.35
    EXPECT_NEAR(p.m_player.Time(), 0.35f, 1e-6f);
    EXPECT_EQ(p.m_player.Frame(), 3);
    // 0.35 s lies half way between frames 3 and 4, so channel 9 gives (40 + 50) / 2 = 45.
    EXPECT_NEAR(p.m_player.Values()[0], 45.0f, 1e-3f);
    p.m_player.Set_Time(0.4f); // the last frame, blended toward frame 0 while looping
    EXPECT_EQ(p.m_player.Frame(), 4);
    p.m_player.Play(1.0f);
    // A zero step applies the values without moving time. Exactly at the end the fraction is 0, so
    // frame 4 shows its own 50; wrapping to the start would give 10.
    p.m_player.Update(0.0f);
    EXPECT_EQ(p.m_player.Values()[0], 50.0f);
}

TEST(Blend_Animation_Player, Set_Time_Beyond_The_Duration_Clamps)
{
    Player_Fixture p;
    p.m_player.Set_Time(3.0f);
    EXPECT_EQ(p.m_player.Frame(), 4);
    p.m_player.Set_Time(-3.0f);
    EXPECT_EQ(p.m_player.Frame(), 0);
    p.m_player.Set_Time(std::nanf(""));
    EXPECT_EQ(p.m_player.Frame(), 0);
}

TEST(Blend_Animation_Player, An_Unmatched_First_Channel_Plays_Nothing)
{
    Blend_Fixture f;
    auto data = f.Data();
    // Id 7 has a channel and would reach 2 at 0.2 s, yet it stays 0 because the first target id
    // has none. In Player_Fixture the unmatched id comes second and affects its own value alone.
    const u32 target[2] = {5, 7};
    Blend_Animation_Player player(*data, target, target + 2);
    player.Update(0.2f);
    EXPECT_EQ(player.Values()[0], 0.0f);
    EXPECT_EQ(player.Values()[1], 0.0f);
}

} // namespace
