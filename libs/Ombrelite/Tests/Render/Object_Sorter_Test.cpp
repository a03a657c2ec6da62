// The object sorter: filing by slot, the three sort modes with their ties, full and foreign slots.
#include "Core/Log_Capture.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Scenery/Tridex_Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u32;

// Objects named by letter, each with a world depth (its key) and a sort bias.
class Sorter_Test : public ::testing::Test {
protected:
    // The key the sorter should find is the z translation of the matrix pushed here. The returned
    // address stays good until m_objects is cleared.
    Tridex_Object* Make(char name, float depth, float bias, u32 slot = 0)
    {
        m_worlds.push_back(JQZ_ORVO::Mtx44_Translation({0, 0, depth}));
        m_objects.emplace_back();
        Tridex_Object& object = m_objects.back();
        object.m_world_matrix = &m_worlds.back();
        object.m_sort_bias = bias;
        object.m_render_slot = JQZ_ORVO::u8(slot);
        m_names.push_back(name);
        return &object;
    }
    // Turns each listed address back into its letter, so an object filed twice shows twice and an
    // empty slot gives an empty string.
    std::string Order(const Tridex_Object_Sorter& sorter, u32 slot)
    {
        Sort_Entry* const* first = nullptr;
        Sort_Entry* const* end = nullptr;
        sorter.Get_Slot_List(slot, first, end);
        std::string order;
        for (; first != end; ++first)
            for (std::size_t i = 0; i < m_objects.size(); ++i)
                if (&m_objects[i] == (*first)->object)
                    order += m_names[i];
        return order;
    }

    // Deques, because growing one at the end leaves earlier elements where they are. Objects point
    // into m_worlds and sorters into m_objects, so a vector's reallocation would leave both
    // dangling.
    std::deque<Mtx44> m_worlds;
    std::deque<Tridex_Object> m_objects;
    // Parallel to m_objects: entry i is the letter of object i, so both must grow and be cleared
    // together.
    std::vector<char> m_names;
};

TEST_F(Sorter_Test, Each_Mode_Orders_By_Key_With_Ties_By_Bias)
{
    // Ascending puts d (-4) first and b (9) last, with the ties a (0.0003), e (0.0007), c (0.0009)
    // between them; descending swaps d and b but leaves a, e, c as they are. Mode 7 keeps the
    // order of filing, like Sort_None.
    const struct {
        u32 mode;
        const char* order;
    } cases[] = {{Sort_Ascending, "daecb"}, {Sort_Descending, "baecd"}, {Sort_None, "abcde"}, {7, "abcde"}};
    const u32 capacities[1] = {8};
    for (const auto& c : cases) {
        // A fresh sorter for each mode, since an earlier one would still hold addresses of the
        // objects cleared below.
        Tridex_Object_Sorter sorter(capacities, capacities + 1);
        m_objects.clear();
        m_worlds.clear();
        m_names.clear();
        // a, c and e share depth 2: they come out by bias whatever the direction of the keys.
        sorter.Add(Make('a', 2.0f, 0.0003f));
        sorter.Add(Make('b', 9.0f, 0.0001f));
        sorter.Add(Make('c', 2.0f, 0.0009f));
        sorter.Add(Make('d', -4.0f, 0.0005f));
        sorter.Add(Make('e', 2.0f, 0.0007f));
        sorter.Sort_Slot(0, c.mode);
        EXPECT_EQ(c.order, Order(sorter, 0)) << "mode " << c.mode;
    }
}

TEST_F(Sorter_Test, Positions_Ranges_And_Explicit_Slots_Give_The_Keys)
{
    const u32 capacities[3] = {8, 8, 8};
    Tridex_Object_Sorter sorter(capacities, capacities + 3);
    EXPECT_EQ(3u, sorter.Get_Slot_Count());
    Tridex_Object* a = Make('a', 100.0f, 0.0f, 1);
    Tridex_Object* b = Make('b', 100.0f, 0.0f, 1);
    Tridex_Object* c = Make('c', -100.0f, 0.0f, 1);
    // Keys from position records 16 bytes apart (their z), nulls skipped.
    Tridex_Object* with_positions[3] = {a, nullptr, b};
    // The z values sit at indices 2, 6 and 10. The null object still uses up its record, so b
    // takes 1 and not 99, and the world depth of 100 in a and b must not show up as a key.
    const float positions[12] = {0, 0, 3, 0, 0, 0, 99, 0, 0, 0, 1, 0};
    sorter.Add_Range_With_Positions(with_positions, with_positions + 3, positions);
    Tridex_Object* range[2] = {nullptr, c};
    sorter.Add_Range(range, range + 2);
    sorter.Add(nullptr);
    // The slot named in the call outranks the object's own m_render_slot of 1, and a stays filed
    // in slot 1 as well.
    sorter.Add_To_Slot(a, 2);
    sorter.Sort_Slot(1, Sort_Ascending);
    EXPECT_EQ("cba", Order(sorter, 1));
    EXPECT_EQ("a", Order(sorter, 2));
    Sort_Entry* const* first = nullptr;
    Sort_Entry* const* end = nullptr;
    sorter.Get_Slot_List(2, first, end);
    EXPECT_EQ(0.0f, (*first)->key) << "mesh batches file with key 0";
    sorter.Get_Slot_List(1, first, end);
    EXPECT_EQ(-100.0f, first[0]->key);
    EXPECT_EQ(1.0f, first[1]->key);
    EXPECT_EQ(3.0f, first[2]->key);

    sorter.Clear_Slot(1);
    sorter.Sort_Slot(1, Sort_Descending);
    EXPECT_EQ("", Order(sorter, 1));
    sorter.Get_Slot_List(0, first, end);
    EXPECT_EQ(first, end);
}

TEST_F(Sorter_Test, A_Full_Slot_Drops_What_Comes_Later)
{
    const u32 capacities[2] = {2, 1};
    Tridex_Object_Sorter sorter(capacities, capacities + 2);
    sorter.Add(Make('a', 3.0f, 0.0f));
    sorter.Add(Make('b', 1.0f, 0.0f));
    // c has the lowest key and would lead the order if it were let in: a full slot goes by
    // arrival, not by key.
    sorter.Add(Make('c', 0.0f, 0.0f));
    sorter.Sort_Slot(0, Sort_Ascending);
    EXPECT_EQ("ba", Order(sorter, 0));
    // Sorting frees no room, so d is dropped too, although its key is lower still.
    sorter.Add(Make('d', -1.0f, 0.0f));
    EXPECT_EQ("ba", Order(sorter, 0));
    sorter.Clear_Slot(0);
    sorter.Add(Make('e', 0.0f, 0.0f));
    EXPECT_EQ("e", Order(sorter, 0)) << "emptied, it takes objects again";
}

TEST_F(Sorter_Test, Slots_Past_The_Count_Are_Refused_With_A_Log_Line)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                     JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines);
    const std::vector<u32> thirty(30, 4);
    Tridex_Object_Sorter many(thirty.data(), thirty.data() + thirty.size());
    EXPECT_EQ(Tridex_Object_Sorter::Max_Slots, many.Get_Slot_Count());
    EXPECT_EQ(1, log->Count("30 render slots asked for, at most 24 kept"));

    const u32 capacities[2] = {4, 4};
    Tridex_Object_Sorter sorter(capacities, capacities + 2);
    // Slot 2 is the first index past a sorter of two slots. It is filed twice to show that the
    // second refusal adds no log line.
    Tridex_Object* stray = Make('s', 0.0f, 0.0f, 2);
    sorter.Add(stray);
    sorter.Add(stray);
    sorter.Add_To_Slot(Make('t', 0.0f, 0.0f), 200);
    many.Add(Make('u', 0.0f, 0.0f, 24));
    for (u32 slot = 0; slot < 2; ++slot)
        EXPECT_EQ("", Order(sorter, slot));
    EXPECT_EQ(1, log->Count("render slot 2 is not below the slot count 2")) << "once per slot";
    EXPECT_EQ(1, log->Count("render slot 200 is not below the slot count 2"));
    EXPECT_EQ(1, log->Count("render slot 24 is not below the slot count 24"));
    Sort_Entry* const* first = nullptr;
    Sort_Entry* const* end = nullptr;
    sorter.Get_Slot_List(5, first, end);
    EXPECT_EQ(first, end);
    // There is no result to compare: both calls only have to return normally for a slot that does
    // not exist.
    sorter.Sort_Slot(5, Sort_Ascending);
    sorter.Clear_Slot(5);
}

TEST_F(Sorter_Test, Keys_That_Are_Not_Numbers_Sort_Last)
{
    const u32 capacities[1] = {64};
    Tridex_Object_Sorter sorter(capacities, capacities + 1);
    // The numeric keys fall from 39 (i = 1) to 2 (i = 38), so putting each new letter in front
    // builds the ascending order.
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        // NaN falls on i = 0, 3 and so on to 39: 14 keys against 26 numbers. NaN compares false
        // with everything, so a plain less-than would not give a sort the consistent order it
        // needs.
        const bool nan = i % 3 == 0;
        sorter.Add(Make(char('A' + i), nan ? std::nanf("") : float(40 - i), 0.0f));
        if (!nan)
            expected = char('A' + i) + expected;
    }
    sorter.Sort_Slot(0, Sort_Ascending);
    const std::string order = Order(sorter, 0);
    ASSERT_EQ(40u, order.size());
    // Only the numeric part is compared; the order of the NaN objects among themselves is left
    // open.
    EXPECT_EQ(expected, order.substr(0, expected.size()));
}

} // namespace
