// Vector and Array: growth, resizing, aliasing and element lifetimes.
#include "Containers/Array.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Writes its id to the log on destruction, so a test can read whether counted objects died and in
// what order. The log is held by reference and must outlive every element.
struct Tracked_Element : Ref_Counted {
    Tracked_Element(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    ~Tracked_Element() override { m_log.push_back(m_id); }
    std::vector<int>& m_log;
    int m_id;
};

// The same probe without a reference count, for Owner_Ptr: one log entry per deletion.
struct Owned {
    Owned(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    virtual ~Owned() { m_log.push_back(m_id); }
    std::vector<int>& m_log;
    int m_id;
};

} // namespace

TEST(Vector, Capacity_Grows_As_Two_N_Plus_One)
{
    Vector<int> v;
    EXPECT_EQ(v.Begin(), nullptr) << "an empty vector holds no storage";
    // Growth happens only when the storage is full and takes n to 2n + 1. The fourth append finds
    // 3 of 3 slots used and goes to 7, which lasts through the seventh; the eighth goes to 15.
    const u32 expected[] = {1, 3, 3, 7, 7, 7, 7, 15};
    for (int i = 0; i < 8; ++i) {
        v.Append(i);
        EXPECT_EQ(v.Capacity(), expected[i]) << "after " << i + 1 << " appends";
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v[i], i);
}

TEST(Vector, Storage_Is_16_Byte_Aligned)
{
    // A one-byte element needs no alignment of its own, so the 16 has to come from the vector's
    // allocation. Checking after each append covers every block the growth passes through.
    Vector<u8> v;
    for (u8 i = 0; i < 20; ++i) {
        v.Append(i);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(v.Begin()) % 16, 0u);
    }
}

TEST(Vector, Reserve_Grows_Exactly_And_Shrinks_Only_When_Forced)
{
    Vector<int> v;
    v.Reserve(10);
    EXPECT_EQ(v.Capacity(), 10u);
    v.Append(1);
    v.Append(2);
    const int* before = v.Begin();
    v.Reserve(4);
    EXPECT_EQ(v.Begin(), before) << "enough capacity: nothing happens";
    EXPECT_EQ(v.Capacity(), 10u);
    // The second argument allows shrinking. The request for 1 is raised to the current size, 2, so
    // both elements survive the move.
    v.Reserve(1, true);
    EXPECT_EQ(v.Capacity(), 2u) << "a forced reserve never drops elements";
    ASSERT_EQ(v.Size(), 2u);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
}

TEST(Vector, Append_Of_Own_Element_While_Growing)
{
    Vector<std::vector<int>> v;
    v.Append(std::vector<int>{1, 2, 3});
    // The vector must be full here, or the next append would not reallocate and the aliasing case
    // would go untested.
    ASSERT_EQ(v.Size(), v.Capacity());
    v.Append(v[0]); // the source lives in the storage being replaced
    ASSERT_EQ(v.Size(), 2u);
    EXPECT_EQ(v[1], (std::vector<int>{1, 2, 3}));
}

TEST(Vector, Resize_And_Remove_At_Keep_Order)
{
    Vector<int> v;
    // Sizing an empty vector allocates exactly what is asked for, 3, and the fill value 7 is
    // overwritten below before anything reads it.
    v.Resize(3, 7);
    EXPECT_EQ(v.Capacity(), 3u);
    for (u32 i = 0; i < 3; ++i)
        v[i] = int(i);
    v.Append(3);
    // 0, 1, 2, 3 becomes 0, 2, 3: later elements shift down. Filling the gap with the last element
    // would give 0, 3, 2 and fail.
    v.Remove_At(1);
    ASSERT_EQ(v.Size(), 3u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    v.Resize(1);
    EXPECT_EQ(v.Size(), 1u);
    v.Free();
    EXPECT_EQ(v.Begin(), nullptr);
    EXPECT_EQ(v.Capacity(), 0u);
}

TEST(Vector, Counted_Pointers_Keep_Their_Counts_And_Release_Last_To_First)
{
    // Declared before the vectors so that it is destroyed after them; the elements write to it as
    // they die.
    std::vector<int> deleted;
    Vector<Ref_Ptr<Tracked_Element>> v;
    for (int i = 0; i < 5; ++i)
        v.Append(Ref_Ptr<Tracked_Element>(new Tracked_Element(deleted, i)));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v[i]->Ref_Count(), 1u) << "growth must not leak or drop references";
    Vector<Ref_Ptr<Tracked_Element>> copy(v);
    EXPECT_EQ(v[2]->Ref_Count(), 2u);
    // Each element has two references at this point, so freeing the copy takes the counts from 2
    // to 1 and logs nothing.
    copy.Free();
    EXPECT_TRUE(deleted.empty());
    v.Free();
    EXPECT_EQ(deleted, (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(Vector, Owned_Pointers_Move_On_Growth_And_Are_Deleted_Last_To_First)
{
    std::vector<int> deleted;
    // Held on the heap so that the destructor runs at a chosen point, with the log still there to
    // inspect.
    auto* v = new Vector<Owner_Ptr<Owned>>;
    for (int i = 0; i < 4; ++i)
        v->Append(Owner_Ptr<Owned>(new Owned(deleted, i)));
    EXPECT_TRUE(deleted.empty()) << "growth moves owners, it deletes nothing";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*v)[i]->m_id, i);
    delete v; // a heap-held vector of owners is cleared, then freed
    EXPECT_EQ(deleted, (std::vector<int>{3, 2, 1, 0}));
}

TEST(Array, Resize_Keeps_Elements_And_Fills_The_Rest)
{
    Array<int> a(4, Zero_Fill);
    for (u32 i = 0; i < 4; ++i)
        a[i] = int(i) + 1;
    const int* before = a.Begin();
    a.Resize(4);
    EXPECT_EQ(a.Begin(), before) << "same size keeps the storage";
    a.Resize(6);
    ASSERT_EQ(a.Size(), 6u);
    const int expected[] = {1, 2, 3, 4, 0, 0};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], expected[i]);
    // The fill value matters only for new elements: shrinking from 6 to 2 ignores the 9 and a[1]
    // stays 2.
    a.Resize(2, 9);
    ASSERT_EQ(a.Size(), 2u);
    EXPECT_EQ(a[1], 2);
    a.Resize(0);
    EXPECT_EQ(a.Begin(), nullptr);
    EXPECT_TRUE(a.Is_Empty());
}

TEST(Array, Fill_Constructors)
{
    Array<int*> nulls(3, Zero_Fill);
    for (int* p : nulls)
        EXPECT_EQ(p, nullptr);
    Array<u16> sevens(5, u16(7));
    EXPECT_EQ(sevens.Size(), 5u);
    for (u16 x : sevens)
        EXPECT_EQ(x, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sevens.Begin()) % 16, 0u);
}

TEST(Array, Assign_From_Its_Own_Range)
{
    Byte_Array a(6, Zero_Fill);
    for (u32 i = 0; i < 6; ++i)
        a[i] = u8('a' + i);
    // The range covers indices 2 to 4 of a to f, so c, d, e must be read before the old storage is
    // given up.
    a.Assign(a.Begin() + 2, a.Begin() + 5); // the source is the storage being replaced
    ASSERT_EQ(a.Size(), 3u);
    EXPECT_EQ(a[0], 'c');
    EXPECT_EQ(a[1], 'd');
    EXPECT_EQ(a[2], 'e');
    Byte_Array copy(a);
    EXPECT_NE(copy.Begin(), a.Begin());
    EXPECT_EQ(copy[2], 'e');
    a.Free();
    EXPECT_EQ(a.Begin(), nullptr);
    EXPECT_EQ(a.End(), nullptr);
}
