// Tests of the deterministic-value recorder.
#include "Game/Deterministic_Variables.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace JQZ_ORVO;

// The recorder starts switched off, so the first call leaves no entry; the three calls between the
// two switches are the ones that count.
TEST(Deterministic_Variables, Records_Copies_Only_While_Enabled)
{
    Deterministic_Variables recorder;
    float value = 1.5f;
    recorder.Record(7, 0x1234, &value, sizeof(value), 0);
    EXPECT_TRUE(recorder.Get_Entries().empty()) << "off by default";

    recorder.Set_Enabled(true);
    recorder.Record(7, 0x1234, &value, sizeof(value), 3);
    const u8 bytes[] = {1, 2, 3, 4, 5};
    recorder.Record(8, 0x5678, bytes, sizeof(bytes), 0);
    // A null pointer still adds an entry, and the size passed, 4, is stored as 0, so m_size agrees
    // with the empty m_data.
    recorder.Record(9, 0x9999, nullptr, 4, 0);
    value = -2.0f; // the entry keeps its own copy
    // Switching off stops new entries but keeps the old ones, which is why the three can still be
    // read below.
    recorder.Set_Enabled(false);
    recorder.Record(9, 0x9ABC, &value, sizeof(value), 0);

    const auto& entries = recorder.Get_Entries();
    // Asserted rather than expected, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(entries.size(), 3u);
    float recorded;
    ASSERT_EQ(entries[0].m_data.size(), sizeof(float));
    std::memcpy(&recorded, entries[0].m_data.data(), sizeof(recorded));
    EXPECT_EQ(recorded, 1.5f);
    EXPECT_EQ(entries[0].m_owner_id, 7u);
    EXPECT_EQ(entries[0].m_name_id, 0x1234u);
    EXPECT_EQ(entries[0].m_size, 4u);
    EXPECT_EQ(entries[0].m_flag, 3u);
    EXPECT_EQ(entries[1].m_data, (std::vector<u8>{1, 2, 3, 4, 5}));
    EXPECT_EQ(entries[2].m_size, 0u) << "no data: an empty value";
    EXPECT_TRUE(entries[2].m_data.empty());
}

TEST(Deterministic_Variables, Receives_What_Entity_Visitors_With_The_Record_Flag_Offer)
{
    Deterministic_Variables recorder;
    recorder.Set_Enabled(true);
    const float value = 4.0f;
    // Of the two ids passed, 7 and 99, the entry takes 99 as its owner.
    Entity_State_Visitor(nullptr, 7, 99, true, &recorder).Add_Deterministic(0xABCD, &value, sizeof(value));
    Entity_State_Visitor(nullptr, 7, 99, false, &recorder).Add_Deterministic(0xABCD, &value, sizeof(value));
    ASSERT_EQ(recorder.Get_Entries().size(), 1u) << "only the visitor with the record flag offers";
    EXPECT_EQ(recorder.Get_Entries()[0].m_owner_id, 99u);
    EXPECT_EQ(recorder.Get_Entries()[0].m_name_id, 0xABCDu);
    EXPECT_EQ(recorder.Get_Entries()[0].m_size, 4u);
}
