// The peer messages byte by byte: each record written and read back, its fields at their offsets
// (little-endian, the join's 64-bit id unaligned at 33), and forged or cut records refused.
#include "Network/Lockstep/Controller_Buffer.h"
#include "Network/Lockstep/Network_Wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace JQZ_ORVO;
using namespace Network_Wire;

// Encodes records into plain byte arrays, checks chosen bytes against literal values, then decodes
// into another object and compares the fields, so a layout change made alike in Encode and Decode
// still shows. The refusal tests start from bytes that decode and spoil them in one place, which
// ties the refusal to that cause. Controller samples pass through Pack_Frame into frames of ten
// bytes, and the input packet carries six of them ahead of its counters. The tests share no state,
// so their order does not matter.
TEST(Network_Wire_Test, A_Join_Travels_Whole_With_Its_Id_At_Byte_33)
{
    Join_Message join;
    std::strcpy(join.m_name, "Ann");
    join.m_invited = 1;
    join.m_steam_id = 0x0123456789ABCDEFull;
    join.m_is_new_game = 1;
    join.m_game_mode = 2;
    join.m_game_level = 0xA1B2C3D4u;
    join.m_arcade_chapter = 5;
    // The array starts uninitialised, so Encode has to write the unused bytes too, such as 42 and
    // 43, which are checked for zero below.
    u8 bytes[Join_Size];
    join.Encode(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes)), "Ann");
    EXPECT_EQ(bytes[32], 1);
    // The id fills bytes 33 to 40, lowest byte first, so EF stands at 33 and 01 at 40, with no
    // alignment gap after the flag at 32.
    EXPECT_EQ(bytes[33], 0xEF);
    EXPECT_EQ(bytes[40], 0x01);
    EXPECT_EQ(bytes[41], 1);
    EXPECT_EQ(bytes[42] | bytes[43], 0);
    EXPECT_EQ(bytes[48], 0xD4);
    EXPECT_EQ(bytes[51], 0xA1);

    Join_Message back;
    ASSERT_TRUE(back.Decode(bytes, sizeof bytes));
    EXPECT_STREQ(back.m_name, "Ann");
    EXPECT_EQ(back.m_invited, 1);
    EXPECT_EQ(back.m_steam_id, join.m_steam_id);
    EXPECT_EQ(back.m_is_new_game, 1);
    EXPECT_EQ(back.m_game_mode, 2u);
    EXPECT_EQ(back.m_game_level, 0xA1B2C3D4u);
    EXPECT_EQ(back.m_arcade_chapter, 5u);
}

TEST(Network_Wire_Test, Long_Names_Are_Cut_Between_Characters_And_Keep_Their_Nul)
{
    Goodbye_Message goodbye;
    // 30 ASCII bytes, then a two-byte character that would end on byte 32.
    std::string name(30, 'x');
    // The x's fill bytes 0 to 29; C3 A9 would take 30 and 31, but the NUL needs one of them.
    // Keeping C3 alone would leave half a character, so both bytes go.
    name += "\xC3\xA9tail";
    u8 bytes[Goodbye_Size];
    Put_Name(bytes, name.c_str());
    ASSERT_TRUE(goodbye.Decode(bytes, sizeof bytes));
    EXPECT_EQ(std::string(goodbye.m_name), std::string(30, 'x'));
}

TEST(Network_Wire_Test, Forged_And_Cut_Records_Are_Refused)
{
    u8 join[Join_Size];
    Join_Message{}.Encode(join);
    u8 goodbye[Goodbye_Size] = {};
    u8 ping[Ping_Size];
    Ping_Message{true, 12.5f}.Encode(ping);

    // A copy of the valid join, so the overwritten name is the one thing wrong with it.
    std::vector<u8> nameless(join, join + Join_Size);
    std::memset(nameless.data(), 'A', Name_Size);
    std::vector<u8> bad_flag(ping, ping + Ping_Size);
    bad_flag[0] = 7;
    std::vector<u8> nan_time(ping, ping + Ping_Size);
    const float nan = std::nanf("");
    std::memcpy(&nan_time[4], &nan, 4);

    Join_Message j;
    Goodbye_Message g;
    Ping_Message p;
    EXPECT_TRUE(j.Decode(join, Join_Size));
    // The buffer is still whole; the refusal has to come from the size passed in.
    EXPECT_FALSE(j.Decode(join, Join_Size - 1)) << "short join";
    EXPECT_FALSE(j.Decode(nameless.data(), Join_Size)) << "a name without its NUL";
    EXPECT_FALSE(j.Decode(nullptr, Join_Size));
    EXPECT_TRUE(g.Decode(goodbye, Goodbye_Size));
    EXPECT_FALSE(g.Decode(goodbye, 3)) << "short goodbye";
    EXPECT_FALSE(g.Decode(nameless.data(), Goodbye_Size)) << "a goodbye without its NUL";
    EXPECT_TRUE(p.Decode(ping, Ping_Size));
    // Read straight after the successful Decode, before the refused ones below reuse p.
    EXPECT_TRUE(p.m_request);
    EXPECT_EQ(p.m_time, 12.5f);
    // The buffer holds just Ping_Size bytes, so the size must be refused before anything past the
    // end is read.
    EXPECT_FALSE(p.Decode(ping, Ping_Size + 1)) << "long ping";
    EXPECT_FALSE(p.Decode(bad_flag.data(), Ping_Size)) << "a request flag of 7";
    EXPECT_FALSE(p.Decode(nan_time.data(), Ping_Size)) << "a time that is no number";
}

TEST(Network_Wire_Test, Packed_Frames_Hold_Buttons_Truncated_Axes_Mapping_And_Request)
{
    Controller_State sample = {};
    sample.values[0] = 1.0f;
    sample.values[13] = 0.6f;
    sample.values[5] = 0.5f; // not above the half: released
    sample.values[14] = 0.999f;
    sample.values[15] = -1.0f;
    sample.values[19] = 2.0f; // out of range: clamped
    const Packed_Frame packed = Pack_Frame(sample, 1, 45);
    EXPECT_EQ(packed.Get_Buttons(), (1u << 0) | (1u << 13));
    // 0.999 x 127 is 126.873; rounding to nearest would store 127 instead.
    EXPECT_EQ(static_cast<s8>(packed.m_bytes[2]), 126) << "0.999 x 127 is cut toward zero";
    EXPECT_EQ(static_cast<s8>(packed.m_bytes[3]), -127);
    EXPECT_EQ(static_cast<s8>(packed.m_bytes[7]), 127);
    EXPECT_EQ(packed.Get_Mapping(), 1u);
    EXPECT_EQ(packed.Get_Request(), 45u);
    EXPECT_EQ(packed.m_bytes[9], 0);

    const Controller_State back = Unpack_Frame(packed);
    EXPECT_EQ(back.values[0], 1.0f);
    EXPECT_EQ(back.values[5], 0.0f);
    // Packing loses precision: 0.999 comes back as 126/127, about 0.992. The comparison is exact,
    // so the expected value uses the same multiplication by a reciprocal.
    EXPECT_EQ(back.values[14], 126.0f * (1.0f / 127.0f));
    EXPECT_EQ(back.values[15], -1.0f);
    EXPECT_EQ(Pack_Frame(sample, 3, 64).m_bytes[8], 0) << "a mapping or request out of range is stored as 0";
}

TEST(Network_Wire_Test, The_Input_Packet_Travels_Whole_And_Forgeries_Are_Refused)
{
    Player_Input_Packet packet;
    Controller_State sample = {};
    sample.values[10] = 1.0f;
    // Six frames of ten bytes end at byte 59, which puts the sample count at byte 60. Slots 1 to 4
    // keep their default contents.
    packet.m_frames[0] = Pack_Frame(sample, 0, 3);
    packet.m_frames[5] = Pack_Frame(sample, 1, 0);
    packet.m_controller_data_count = 6;
    packet.m_enabled = 1;
    packet.m_level = 9;
    packet.m_controller_data_frame_start = 0x01020304u;
    packet.m_ack = 7;
    packet.m_consumed = 6;
    packet.m_frame_n = 18;
    u8 bytes[Player_Input_Packet::Size];
    packet.Encode(bytes);
    EXPECT_EQ(bytes[60], 6);
    EXPECT_EQ(bytes[61], 1);
    EXPECT_EQ(bytes[62], 9) << "the level marker";
    EXPECT_EQ(bytes[64], 0x04);
    EXPECT_EQ(bytes[67], 0x01);
    EXPECT_EQ(bytes[76], 18);

    Player_Input_Packet back;
    ASSERT_TRUE(back.Decode(bytes, sizeof bytes));
    EXPECT_EQ(std::memcmp(back.m_frames, packet.m_frames, sizeof packet.m_frames), 0);
    EXPECT_EQ(back.m_level, 9u);
    EXPECT_EQ(back.m_controller_data_frame_start, 0x01020304u);
    EXPECT_EQ(back.m_ack, 7u);
    EXPECT_EQ(back.m_consumed, 6u);
    EXPECT_EQ(back.m_frame_n, 18u);

    struct Forgery {
        const char* what;
        u32 at;
        u8 value;
    };
    // Offsets below 60 fall inside frames: 1 and 8 belong to frame 0, and 19 is byte 9 of frame 1.
    // In byte 1, 0x80 is bit 8 + 7 = 15 of the buttons.
    const Forgery forgeries[] = {
        {"seven samples", 60, 7},       {"an enabled flag of 2", 61, 2},  {"padding", 63, 1},
        {"button bit 15", 1, 0x80},     {"a mapping of 2", 8, 2},         {"a frame's last byte", 19, 1},
    };
    for (const Forgery& f : forgeries) {
        // Copied afresh for each row, so one forgery does not carry over into the next.
        u8 forged[Player_Input_Packet::Size];
        std::memcpy(forged, bytes, sizeof forged);
        forged[f.at] = f.value;
        EXPECT_FALSE(back.Decode(forged, sizeof forged)) << f.what;
    }
    EXPECT_FALSE(back.Decode(bytes, 79)) << "a short packet";
    EXPECT_FALSE(back.Decode(nullptr, 80));
}
