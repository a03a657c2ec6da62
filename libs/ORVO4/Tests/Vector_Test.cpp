// Vector and Array: growth, resizing and element lifetimes.
#include "Containers/Array.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "DS/Id_Hash_Map.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;

TEST(Vector, Capacity_Grows_As_Two_N_Plus_One)
{
    Vector<int> v;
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
    Vector<u8> v;
    v.Append(1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.Begin()) % 16, 0u);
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
}

namespace {
struct Tracked : Ref_Counted {
    explicit Tracked(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    ~Tracked() override { m_log.push_back(m_id); }
    std::vector<int>& m_log;
    int m_id;
};
} // namespace

TEST(Vector, Clearing_Counted_Pointers_Releases_Last_To_First)
{
    std::vector<int> deleted;
    Vector<Ref_Ptr<Tracked>> v;
    for (int i = 0; i < 5; ++i)
        v.Append(Ref_Ptr<Tracked>(new Tracked(deleted, i)));
    EXPECT_EQ(v[0]->Ref_Count(), 1u) << "growth must not leak references";
    v.Free();
    EXPECT_EQ(deleted, (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(Id_Hash_Map, Bucket_Grows_From_Three_To_Seven_On_Fourth_Entry)
{
    Id_Hash_Map<u32> map(50);
    for (u32 k = 0; k < 3; ++k)
        map.Insert(7 + 50 * k, k);
    EXPECT_EQ(map.Bucket_Of(7).Capacity(), 3u);
    map.Insert(7 + 150, 3);
    EXPECT_EQ(map.Bucket_Of(7).Capacity(), 7u);
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(*map.Find(7 + 50 * k), k);
    EXPECT_EQ(map.Find(8), nullptr);
}
