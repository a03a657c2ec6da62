// Step_Hash: the hash follows every offered value and the owners' ids, not the order of owners, and
// the entities hand their state to the hash being computed.
#include "Game/Step_Hash.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace JQZ_ORVO;

namespace {

struct Offered {
    u32 owner;
    u32 name;
    std::vector<u8> bytes;
};

u32 Hash_Of(Step_Hash& hash, const std::vector<Offered>& values)
{
    hash.Begin();
    for (const Offered& v : values)
        hash.Record(v.owner, v.name, v.bytes.data(), u32(v.bytes.size()), 0);
    return hash.Finish();
}

const std::vector<Offered> Base_State = {
    {7, 0x1111, {1, 2, 3, 4}},
    {7, 0x2222, {0, 0, 128, 63}},
    {9, 0x1111, {5}},
    {Step_Hash::Random_Owner, 0x3333, {17, 0, 0, 0}},
};

struct Change_Case {
    const char* what;
    std::vector<Offered> state;
};

class Step_Hash_Change_Test : public ::testing::TestWithParam<Change_Case> {};

} // namespace

TEST(Step_Hash_Test, The_Same_State_Gives_The_Same_Hash_On_Every_Computation)
{
    Step_Hash a, b;
    const u32 first = Hash_Of(a, Base_State);
    EXPECT_EQ(first, Hash_Of(b, Base_State));
    // Begin forgets the last step: a second pass over the same values gives the same hash.
    EXPECT_EQ(first, Hash_Of(a, Base_State));
}

TEST(Step_Hash_Test, Owners_Fold_In_Id_Order_Whatever_Order_They_Are_Offered_In)
{
    Step_Hash hash;
    const u32 base = Hash_Of(hash, Base_State);
    const std::vector<Offered> owners_swapped = {Base_State[3], Base_State[2], Base_State[0], Base_State[1]};
    EXPECT_EQ(base, Hash_Of(hash, owners_swapped));
    // An owner's values offered apart, with another owner's between them, are still its values.
    const std::vector<Offered> interleaved = {Base_State[0], Base_State[2], Base_State[1], Base_State[3]};
    EXPECT_EQ(base, Hash_Of(hash, interleaved));
    // One owner's own values keep their order: swapping two of them is a different state.
    const std::vector<Offered> members_swapped = {Base_State[1], Base_State[0], Base_State[2], Base_State[3]};
    EXPECT_NE(base, Hash_Of(hash, members_swapped));
}

// Owners whose values come as fixed records, written in place through Open_Owner (as entities'
// visitors write them), beside owners whose values come through Record: offered in id order the
// record is folded as it lies; offered in any other order, or an owner's values split by another's,
// it is sorted first, and both ways fold the same bytes.
TEST(Step_Hash_Test, Fixed_Records_Fold_Alike_In_Or_Out_Of_Owner_Order)
{
    const u8 first[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const u8 second[] = {10, 11};
    auto put = [](Step_Hash& hash, u32 owner, const u8* bytes, u32 size) {
        Entity_State_Bytes* out = hash.Open_Owner(owner);
        ASSERT_NE(nullptr, out);
        out->Put(bytes, size);
    };
    Step_Hash hash;
    hash.Begin();
    put(hash, 3, first, sizeof first);
    put(hash, 3, second, sizeof second);
    put(hash, 5, second, sizeof second);
    hash.Record(9, 0x1111, first, 4, 0);
    const u32 in_order = hash.Finish();

    hash.Begin();
    hash.Record(9, 0x1111, first, 4, 0);
    put(hash, 5, second, sizeof second);
    put(hash, 3, first, sizeof first);
    put(hash, 3, second, sizeof second);
    EXPECT_EQ(in_order, hash.Finish()) << "owners offered backwards";

    hash.Begin();
    put(hash, 3, first, sizeof first);
    put(hash, 5, second, sizeof second);
    put(hash, 3, second, sizeof second);
    hash.Record(9, 0x1111, first, 4, 0);
    EXPECT_EQ(in_order, hash.Finish()) << "an owner's values split by another's";

    // The record's bytes are the state: one byte, one more byte or the bytes moved to another
    // owner each give another hash.
    const u8 changed[] = {1, 2, 3, 4, 5, 6, 7, 8, 8};
    hash.Begin();
    put(hash, 3, changed, sizeof changed);
    put(hash, 3, second, sizeof second);
    put(hash, 5, second, sizeof second);
    hash.Record(9, 0x1111, first, 4, 0);
    EXPECT_NE(in_order, hash.Finish()) << "one byte";
    hash.Begin();
    put(hash, 3, first, sizeof first);
    put(hash, 3, second, sizeof second);
    put(hash, 5, second, sizeof second);
    put(hash, 5, second, 1);
    hash.Record(9, 0x1111, first, 4, 0);
    EXPECT_NE(in_order, hash.Finish()) << "one byte more";
    hash.Begin();
    put(hash, 3, first, sizeof first);
    put(hash, 4, second, sizeof second);
    put(hash, 5, second, sizeof second);
    hash.Record(9, 0x1111, first, 4, 0);
    EXPECT_NE(in_order, hash.Finish()) << "another owner";
}

TEST_P(Step_Hash_Change_Test, A_Changed_Value_Changes_The_Hash)
{
    Step_Hash hash;
    const u32 base = Hash_Of(hash, Base_State);
    EXPECT_NE(base, Hash_Of(hash, GetParam().state)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Step_Hash_Change_Test,
    ::testing::Values(
        Change_Case{"one bit of a member", {{7, 0x1111, {1, 2, 3, 5}}, Base_State[1], Base_State[2], Base_State[3]}},
        Change_Case{"the last byte of a float", {Base_State[0], {7, 0x2222, {0, 0, 128, 191}}, Base_State[2], Base_State[3]}},
        Change_Case{"the owner", {Base_State[0], Base_State[1], {8, 0x1111, {5}}, Base_State[3]}},
        Change_Case{"the member's name", {Base_State[0], Base_State[1], {9, 0x1112, {5}}, Base_State[3]}},
        Change_Case{"the random generator", {Base_State[0], Base_State[1], Base_State[2], {Step_Hash::Random_Owner, 0x3333, {18, 0, 0, 0}}}},
        // The same bytes split differently between two members.
        Change_Case{"where one member ends", {{7, 0x1111, {1, 2, 3}}, {7, 0x2222, {4, 0, 0, 128, 63}}, Base_State[2], Base_State[3]}},
        Change_Case{"a member more", {Base_State[0], Base_State[1], Base_State[2], Base_State[3], {9, 0x4444, {}}}},
        Change_Case{"a member fewer", {Base_State[0], Base_State[1], Base_State[3]}}),
    [](const ::testing::TestParamInfo<Change_Case>& info) { return "case_" + std::to_string(info.index); });

// A plain entity with an item id, so that the manager offers its state.
class Marked_Entity : public Entity_Base {
public:
    Marked_Entity(u32 obj_id, const Vec2& at) : Entity_Base(obj_id, at, 0.0f, 0) { m_item_id = 0x51; }
};

class Marked_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(u32, u32 obj_id, const Vec2& at, float) override { return new Marked_Entity(obj_id, at); }
};

// The event managers the entity manager's handlers join.
class Step_Hash_Entities_Test : public ::testing::Test {
protected:
    void SetUp() override { Set_Event_Managers(&m_events, &m_system_events); }
    void TearDown() override { Set_Event_Managers(nullptr, nullptr); }
    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
};

TEST_F(Step_Hash_Entities_Test, The_Entities_Offer_Their_State_To_The_Hash_Being_Computed)
{
    Level_Services level;
    Marked_Factory factory;
    Entity_Manager entities(level, &factory);
    Entity_Base* entity = entities.Create_Entity(1, {1.0f, 2.0f}, 0.0f, 0xFFFF);
    ASSERT_NE(entity, nullptr);
    entities.Initialize();
    Step_Hash hash;
    const u32 before = hash.Compute(nullptr, &entities, nullptr);
    EXPECT_EQ(before, hash.Compute(nullptr, &entities, nullptr));
    entity->Set_Position({1.0f, 2.5f});
    EXPECT_NE(before, hash.Compute(nullptr, &entities, nullptr)) << "the entity's position is part of the hash";
    // A second hash over the same step agrees: each computation gets the values itself.
    Step_Hash other;
    EXPECT_EQ(other.Compute(nullptr, &entities, nullptr), hash.Compute(nullptr, &entities, nullptr));
}

// The fold behind the hash: bytes split anyhow between calls fold alike (an owner's runs are
// folded one after another), and one bit changed anywhere, in a whole block or in the tail, or one
// zero byte more, gives another hash.
TEST(Step_Hash_Fold_Test, Splits_Fold_Alike_And_Every_Bit_Counts)
{
    std::vector<u8> bytes(203);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = u8(i * 37 + 11);
    auto fold_in = [](const std::vector<u8>& data, const std::vector<size_t>& cuts) {
        Step_Hash_Fold fold;
        size_t from = 0;
        for (size_t cut : cuts) {
            fold.Add(data.data() + from, cut - from);
            from = cut;
        }
        fold.Add(data.data() + from, data.size() - from);
        return fold.Finish();
    };
    const u32 whole = fold_in(bytes, {});
    const std::vector<size_t> splits[] = {{1}, {31}, {32}, {33}, {5, 6, 7, 64}, {100, 200, 202}, {0, 0, 203}};
    for (const std::vector<size_t>& cuts : splits)
        EXPECT_EQ(whole, fold_in(bytes, cuts)) << "split at " << cuts.front();

    std::vector<u32> seen = {whole};
    for (size_t at : {size_t(0), size_t(7), size_t(8), size_t(31), size_t(32), size_t(95), size_t(192), size_t(202)}) {
        for (u8 bit : {u8(0x01), u8(0x80)}) {
            std::vector<u8> changed = bytes;
            changed[at] ^= bit;
            const u32 hash = fold_in(changed, {});
            EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), hash)) << "byte " << at << " bit " << int(bit);
            seen.push_back(hash);
        }
    }
    std::vector<u8> longer = bytes;
    longer.push_back(0);
    EXPECT_NE(whole, fold_in(longer, {})) << "a zero byte more";
    EXPECT_NE(Step_Hash_Fold().Finish(), fold_in(std::vector<u8>(32, 0), {})) << "a block of zeros";
}
