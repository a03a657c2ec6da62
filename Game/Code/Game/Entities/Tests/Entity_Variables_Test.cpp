// Tests of the entity variables table, its saved image, the state visitor and the property map.
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "System/Entity_Variables.h"
#include "Game/Entities/Core/Lua_Accessor.h"
#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

using Bytes = std::vector<u8>;

// Copies the object's raw bytes, so comparing the result with a hand-written image checks the
// size, the field offsets and the unused slots as well as the live entries.
Bytes Image_Of(const Entity_Variables& table)
{
    const u8* p = reinterpret_cast<const u8*>(&table);
    return Bytes(p, p + sizeof(table));
}

// Writes the low byte first: 5 becomes 05 00 00 00. There is no range check, so offset + 3 must
// lie inside the image.
void Put_U32(Bytes& image, u32 offset, u32 value)
{
    for (u32 i = 0; i < 4; ++i)
        image[offset + i] = static_cast<u8>(value >> (8 * i));
}

// One row of the table, in the argument order of Set. The item is held unsigned although the table
// sorts it as signed.
struct Entry {
    u32 level;
    u32 item;
    s32 value;
};

// The saved image written out by hand: keys {level, item}, then values, count, state.
Bytes Expected_Image(const std::vector<Entry>& sorted, u32 state)
{
    // Starting from zeros makes unused slots part of the expectation. The key area is 32768 bytes,
    // room for 4096 pairs of 8 bytes, and the values fill the next 16384 bytes up to the count at
    // 49152.
    Bytes image(49160, 0);
    // Rows are written in the order given, without sorting. The test of damaged images uses this
    // to build tables whose keys are out of order.
    for (u32 i = 0; i < sorted.size(); ++i) {
        Put_U32(image, i * 8, sorted[i].level);
        Put_U32(image, i * 8 + 4, sorted[i].item);
        Put_U32(image, 32768 + i * 4, static_cast<u32>(sorted[i].value));
    }
    Put_U32(image, 49152, static_cast<u32>(sorted.size()));
    Put_U32(image, 49156, state);
    return image;
}

// The image is 49160 bytes long, so each table is put on the heap rather than in the test's stack
// frame.
std::unique_ptr<Entity_Variables> Make_Table()
{
    return std::make_unique<Entity_Variables>();
}

TEST(Entity_Variables_Test, ImageHoldsKeysSortedBySignedItemThenUnsignedLevel)
{
    auto table = Make_Table();
    // Inserted out of order; item ids with the top bit set are negative and come first.
    table->Set(1, 2, 20);
    table->Set(5, 1, 10);
    table->Set(0x80000000u, 2, 21);
    table->Set(7, 0xFFFFFFFFu, -1);
    table->Set(3, 0x80000000u, 99);
    table->Set(1, 2, 22); // overwrites, keeps one entry
    // Changes the state word at the end of the image, which is why the expectation below carries
    // state_save.
    table->Begin_Save();
    const Bytes expected = Expected_Image({{3, 0x80000000u, 99}, // item -2147483648
                                           {7, 0xFFFFFFFFu, -1}, // item -1
                                           {5, 1, 10},
                                           {1, 2, 22},
                                           {0x80000000u, 2, 21}}, // same item: level unsigned
                                          Entity_Variables::state_save);
    EXPECT_EQ(Image_Of(*table), expected);
    EXPECT_TRUE(table->Is_Valid_Image());
}

TEST(Entity_Variables_Test, LookupsFindOnlyWholeKeys)
{
    auto table = Make_Table();
    EXPECT_FALSE(table->Has(5, 1));
    EXPECT_EQ(table->Get(5, 1), 0);
    table->Set(5, 1, 7);
    table->Set(1, 2, 8);
    // {1, 1} and {5, 2} combine the level of one stored entry with the item of the other, so a
    // match on half a key would show up here. {0, 0} equals the zeroed keys in the unused slots,
    // so a lookup has to respect the count.
    const struct {
        u32 level, item;
        bool has;
        s32 value;
    } cases[] = {{5, 1, true, 7}, {1, 2, true, 8}, {1, 1, false, 0}, {5, 2, false, 0}, {0, 0, false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(table->Has(c.level, c.item), c.has) << c.level << "," << c.item;
        EXPECT_EQ(table->Get(c.level, c.item), c.value) << c.level << "," << c.item;
    }
    // A cleared table keeps nothing, and its image is the empty one again.
    table->Clear();
    EXPECT_FALSE(table->Has(5, 1));
    // All the bytes are compared, so Clear has to zero the old keys and values too; resetting the
    // count alone would leave 5, 1 and 7 behind in the image.
    EXPECT_EQ(Image_Of(*table), Expected_Image({}, Entity_Variables::state_none));
}

// Stands in for the answer to an assertion: it copies the report into the string passed as
// context, then lets the program go on, so the test can look at the table after the failed call.
int Ignore_Assertion(const char* report, void* context)
{
    static_cast<std::string*>(context)->assign(report);
    return Assertion_Answer_Ignore_Now;
}

TEST(Entity_Variables_Test, FullTableReportsAndRefusesANewKeyButStillOverwrites)
{
    auto table = Make_Table();
    // Fills the slots with items 1 to 4096 and values 0 to 4095. Item 0 stays free to serve as the
    // new key below.
    for (u32 i = 0; i < Entity_Variables::max_entries; ++i)
        table->Set(1, i + 1, static_cast<s32>(i));
    const Bytes full = Image_Of(*table);
    std::string report;
    // The override holds a pointer to the local report, so it must be taken off again before the
    // string goes out of scope.
    Set_Assertion_Answer_Override(Ignore_Assertion, &report);
    table->Set(1, 0, 5); // would sort first
    Set_Assertion_Answer_Override(nullptr, nullptr);
    EXPECT_NE(report.find("No free variable slots remaining."), std::string::npos) << report;
    // The refused key belongs in front of all the others. Had Set shifted entries before checking
    // for room, the image would differ here even with the count unchanged.
    EXPECT_EQ(Image_Of(*table), full);
    EXPECT_FALSE(table->Has(1, 0));
    // Item 4096 is the last entry, holding 4095 until now. Overwriting it needs no free slot, so a
    // full table still accepts it.
    table->Set(1, 4096, -3);
    EXPECT_EQ(table->Get(1, 4096), -3);
    EXPECT_TRUE(table->Is_Valid_Image());
}

TEST(Entity_Variables_Test, DamagedImagesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<Entry> keys; // written in this order
        // Kept apart from the number of keys, so that a case can claim more or fewer entries than
        // it writes.
        u32 count;
        u32 state;
        bool valid;
    };
    const Case cases[] = {
        {"empty", {}, 0, 0, true},
        {"sorted", {{5, 1, 0}, {1, 2, 0}, {2, 2, 0}}, 3, 2, true},
        {"count past the table", {}, 4097, 0, false},
        {"huge count", {}, 0x7FFFFFFF, 0, false},
        {"unknown state", {}, 0, 3, false},
        {"items out of order", {{1, 2, 0}, {5, 1, 0}}, 2, 0, false},
        {"levels out of order", {{2, 2, 0}, {1, 2, 0}}, 2, 0, false},
        {"duplicate key", {{1, 2, 0}, {1, 2, 0}}, 2, 0, false},
        {"disorder beyond the count is unused", {{1, 2, 0}, {5, 1, 0}}, 1, 0, true},
    };
    for (const Case& c : cases) {
        auto table = Make_Table();
        Bytes image = Expected_Image(c.keys, c.state);
        // Replaces the count that Expected_Image took from the number of keys.
        Put_U32(image, 49152, c.count);
        std::memcpy(static_cast<void*>(table.get()), image.data(), image.size());
        EXPECT_EQ(table->Is_Valid_Image(), c.valid) << c.what;
        // Lookups on any image stay inside the table.
        EXPECT_FALSE(table->Has(9, 9)) << c.what;
    }
}

struct Recorded {
    u32 entity;
    u32 name;
    Bytes data;
};

// Keeps a copy of the bytes of each record, because the data pointer refers to the caller's
// variable, which may change or vanish before the test looks.
class List_Recorder : public Entity_State_Recorder {
public:
    void Record(u32 entity_id, u32 name_id, const void* data, u32 size, u32 flags) override
    {
        EXPECT_EQ(flags, 0u);
        const u8* p = static_cast<const u8*>(data);
        m_records.push_back({entity_id, name_id, Bytes(p, p + size)});
    }
    std::vector<Recorded> m_records;
};

TEST(Entity_State_Visitor_Test, PersistentValuesGoToTheTableDeterministicOnesToTheRecorder)
{
    auto table = Make_Table();
    List_Recorder recorder;

    // The second and third arguments form the key {10, 77} in the table, and the third is also the
    // entity id given to the recorder. The fourth is the record flag, off here.
    Entity_State_Visitor store(table.get(), 10, 77, false, &recorder);
    s32 value = 0;
    EXPECT_FALSE(store.Get_Persistent(&value));
    // Starts at a value other than 0, so that a failed read which stored a default of 0 would be
    // noticed.
    s32 untouched = 1234;
    EXPECT_FALSE(store.Get_Persistent(&untouched));
    EXPECT_EQ(untouched, 1234);

    const s32 first = 5, second = 6;
    store.Add_Persistent(111, &first);
    store.Add_Persistent(222, &second); // the name is not part of the key
    // With the record flag off this value goes nowhere: the count stays at 1 and the recorder
    // stays empty.
    store.Add_Deterministic(333, &first, 4);
    EXPECT_EQ(table->Get_Count(), 1u);
    EXPECT_EQ(table->Get(10, 77), 6);
    EXPECT_TRUE(recorder.m_records.empty());
    EXPECT_TRUE(store.Get_Persistent(&value));
    EXPECT_EQ(value, 6);

    // With the record flag nothing reaches the table; both kinds reach the recorder.
    Entity_State_Visitor record(table.get(), 10, 78, true, &recorder);
    const float f = 2.5f;
    record.Add_Persistent(111, &first);
    record.Add_Deterministic(444, &f, 4);
    EXPECT_FALSE(table->Has(10, 78));
    ASSERT_EQ(recorder.m_records.size(), 2u);
    EXPECT_EQ(recorder.m_records[0].entity, 78u);
    EXPECT_EQ(recorder.m_records[0].name, 111u);
    EXPECT_EQ(recorder.m_records[0].data, Bytes({5, 0, 0, 0}));
    EXPECT_EQ(recorder.m_records[1].name, 444u);
    // 2.5f has the bit pattern 0x40200000, stored low byte first.
    EXPECT_EQ(recorder.m_records[1].data, Bytes({0x00, 0x00, 0x20, 0x40}));
}

TEST(Lua_Accessor_Test, OfferedValuesAreWrittenByTheirKindAndTheMembersKind)
{
    // The starting value 17 appears in no offered value, so a member still holding 17 was left
    // alone. For the bool, false plays that part.
    struct Members {
        s32 i = 17;
        u32 id = 17;
        float f = 17.0f;
        bool b = false;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Lua_Attribute_Value value;
        s32 i;
        u32 id;
        float f;
        bool b;
    };
    // Numbers are cut toward zero for the integer members: 2.9 gives 2, and -2.9 gives -2, which
    // is 0xFFFFFFFE in the id. 4e9 is too large for s32 but fits u32. The id 0xFFFFFFFF has no
    // exact float and rounds up to 4294967296.
    const Case cases[] = {
        {"2.9", Lua_Attribute_Value::Number(2.9f), 2, 2, 2.9f, true},
        {"-2.9", Lua_Attribute_Value::Number(-2.9f), -2, 0xFFFFFFFEu, -2.9f, true},
        {"0.0", Lua_Attribute_Value::Number(0.0f), 0, 0, 0.0f, false},
        {"-0.0", Lua_Attribute_Value::Number(-0.0f), 0, 0, -0.0f, false},
        {"4e9 past int", Lua_Attribute_Value::Number(4.0e9f), INT32_MIN, 4000000000u, 4.0e9f, true},
        {"id", Lua_Attribute_Value::Id(0xFFFFFFFFu), 17, 0xFFFFFFFFu, 4294967296.0f, false},
        {"bool", Lua_Attribute_Value::Bool(true), 17, 17, 17.0f, true},
    };
    for (const Case& c : cases) {
        Members m;
        Lua_Accessor map;
        map.Add_Int(1, &m.i);
        map.Add_Id(2, &m.id);
        map.Add_Float(3, &m.f);
        map.Add_Bool(4, &m.b);
        // The result says that the name is bound, not that the member changed: offering an id to
        // the int member returns true and leaves 17 in place.
        for (u32 name = 1; name <= 4; ++name)
            EXPECT_TRUE(map.Set_Attribute(name, c.value)) << c.what;
        EXPECT_EQ(m.i, c.i) << c.what;
        EXPECT_EQ(m.id, c.id) << c.what;
        // -0.0f compares equal to 0.0f, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(m.f), std::signbit(c.f)) << c.what;
        EXPECT_EQ(m.f, c.f) << c.what;
        EXPECT_EQ(m.b, c.b) << c.what;
    }
    // NaN: int gets the indefinite value, bool counts it as true; an unbound name changes nothing.
    Members m;
    Lua_Accessor map;
    map.Add_Int(1, &m.i);
    map.Add_Bool(4, &m.b);
    map.Set_Attribute(1, Lua_Attribute_Value::Number(nan));
    map.Set_Attribute(4, Lua_Attribute_Value::Number(nan));
    EXPECT_EQ(m.i, INT32_MIN);
    EXPECT_TRUE(m.b);
    EXPECT_FALSE(map.Set_Attribute(99, Lua_Attribute_Value::Number(1.0f)));
}

TEST(Lua_Accessor_Test, RebindingReplacesAndCopiesComeInNameOrder)
{
    // Two targets show which binding of name 10 is in force: the write of 4 must reach b and leave
    // a at 0.
    s32 a = 0, b = 0;
    Lua_Accessor map;
    map.Add_Int(30, &a);
    map.Add_Int(10, &a);
    map.Add_Int(20, &a);
    map.Add_Int(10, &b); // replaces the first binding of 10
    map.Set_Attribute(10, Lua_Attribute_Value::Number(4.0f));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 4);

    Lua_Accessor::Pair list[Lua_Accessor::max_copied];
    // Copy_Accessors reads the count as the place to start writing and advances it, so it must be
    // set before the first call.
    u32 count = 0;
    map.Copy_Accessors(list, count);
    map.Copy_Accessors(list, count); // appends after what the list holds
    ASSERT_EQ(count, 6u);
    const u32 order[] = {10, 20, 30, 10, 20, 30};
    for (u32 i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].m_name_id, order[i]) << i;
        EXPECT_EQ(list[i].m_accessor->m_name_id, order[i]) << i;
    }
    // Leaves one free slot for three bindings. The copy has to stop at the end of the list, with
    // the count at max_copied rather than two past it.
    count = Lua_Accessor::max_copied - 1;
    map.Copy_Accessors(list, count);
    EXPECT_EQ(count, Lua_Accessor::max_copied);
}

} // namespace
