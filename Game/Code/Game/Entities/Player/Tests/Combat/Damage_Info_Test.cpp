// The hit record's bytes, event 49's payload, the checked shape index and the invoke kind byte.
#include "Game/Entities/Core/Entity_Events.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Pins the byte layout of the hit record and of the event that carries it, then two accessors that
// turn raw fields into answers. The first test compares member offsets with a table; the second
// copies a filled event to plain bytes and reads values back at those places. The last two check a
// shape id against a shape count and take a kind from the low byte of a 32-bit word. The tests
// share no state and need no level.
TEST(Damage_Info, Every_Field_Sits_At_Its_Offset)
{
    static_assert(sizeof(Damage_Info) == 68);
    static_assert(sizeof(Entity_Damage_Event) == 76);
    struct Row {
        size_t offset;
        size_t expected;
    };
    const Row rows[] = {
        {offsetof(Damage_Info, m_damage), 0},          {offsetof(Damage_Info, m_reserved_id), 4},
        {offsetof(Damage_Info, m_attacker_id), 8},     {offsetof(Damage_Info, m_attack_dir), 12},
        {offsetof(Damage_Info, m_attack_type), 16},    {offsetof(Damage_Info, m_damage_type), 20},
        {offsetof(Damage_Info, m_col_obj_id), 24},     {offsetof(Damage_Info, m_hit_pos), 28},
        {offsetof(Damage_Info, m_attack_vel), 36},     {offsetof(Damage_Info, m_attack_impulse), 44},
        {offsetof(Damage_Info, m_flow_align), 52},     {offsetof(Damage_Info, m_shielded_hit), 56},
        {offsetof(Damage_Info, m_attacker_pos), 60},   {offsetof(Entity_Damage_Event, m_obj_type), 0},
        {offsetof(Entity_Damage_Event, m_obj_id), 4},  {offsetof(Entity_Damage_Event, m_info), 8},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.offset, row.expected);
}

TEST(Damage_Info, Event_49_Carries_The_Record_After_Type_And_Id)
{
    Entity_Damage_Event event{};
    event.m_obj_type = 54;
    event.m_obj_id = 7;
    event.m_info = Default_Damage_Info();
    event.m_info.m_damage = 2.5f;
    event.m_info.m_col_obj_id = 3;
    event.m_info.m_attacker_pos = {1.0f, -2.0f};
    u8 bytes[76];
    std::memcpy(bytes, &event, sizeof bytes);
    s32 s;
    float f;
    std::memcpy(&s, bytes + 0, 4);
    EXPECT_EQ(s, 54);
    std::memcpy(&s, bytes + 4, 4);
    EXPECT_EQ(s, 7);
    // The record starts at byte 8, so a field is read at 8 plus its own offset: the damage type at
    // 8 + 20 = 28, the attacker's y at 8 + 60 + 4 = 72. The -1 and the 8 expected below are never
    // set here; they come from the default record.
    std::memcpy(&f, bytes + 8, 4);
    EXPECT_EQ(f, 2.5f);
    std::memcpy(&s, bytes + 12, 4);
    EXPECT_EQ(s, -1);
    std::memcpy(&s, bytes + 28, 4);
    EXPECT_EQ(s, 8);
    std::memcpy(&s, bytes + 32, 4);
    EXPECT_EQ(s, 3);
    std::memcpy(&f, bytes + 72, 4);
    EXPECT_EQ(f, -2.0f);
}

TEST(Damage_Info, Only_Ids_Of_Existing_Shapes_Name_A_Shape)
{
    struct Row {
        s32 id;
        u32 count;
        bool named;
    };
    // An id names a shape when it is at least 0 and below the count: of 4 shapes, 3 is the last
    // and 4 is refused, and with no shapes even 0 is.
    const Row rows[] = {{-1, 4, false}, {0, 4, true}, {3, 4, true}, {4, 4, false}, {0x7FFFFFFF, 4, false},
                        {0, 0, false},  {-5, 4, false}};
    for (const Row& row : rows) {
        Damage_Info info = Default_Damage_Info();
        info.m_col_obj_id = row.id;
        u32 index = 99;
        EXPECT_EQ(Get_Hit_Shape(info, row.count, &index), row.named) << row.id;
        if (row.named) {
            EXPECT_EQ(index, static_cast<u32>(row.id));
        }
    }
}

TEST(Event_Invoke, The_Kind_Is_The_Byte_Its_Posters_Write)
{
    struct Row {
        u32 word;
        u8 kind;
    };
    // Posters write the kind as a 32-bit value; the rest of the word is never part of it.
    const Row rows[] = {{1, 1}, {0, 0}, {0x100, 0}, {0x01000000, 0}, {0x1FF, 0xFF}};
    for (const Row& row : rows) {
        Event_Invoke invoke{};
        // 0x100 is a nonzero word with a zero low byte, so it must read as off.
        invoke.m_kind = row.word;
        EXPECT_EQ(invoke.Get_Kind(), row.kind) << row.word;
        EXPECT_EQ(invoke.Is_On(), row.kind != 0);
    }
}

} // namespace
