// Id_Hash_Map, Smear_Bits, Id_Binding_Map and the rings of Binding_Handles.
#include "Containers/Vector.h"
#include "DS/Id_Binding_Map.h"
#include "DS/Id_Hash_Map.h"
#include "DS/Smear_Bits.h"

#include <gtest/gtest.h>

#include <vector>

using namespace JQZ_ORVO;

// Checks the maps keyed by id and the handles that follow a map entry. In Id_Binding_Map each id
// has a counted record, held by the map and by each linked handle, and the handles of one record
// form a ring. Setting a value reaches the linked handles through that ring, so they read it
// without another lookup. Records can outlive their map, so the tests follow the counts and rings
// through linking, copying, moving and destruction.
TEST(Smear_Bits, Fills_Below_The_Highest_Bit)
{
    struct Case {
        u32 in, out;
    };
    // A power of two keeps its own bit and fills those below, so 64 gives 127 just as 100 does. 0
    // has no highest bit and stays 0.
    const Case cases[] = {{100, 127}, {64, 127}, {1, 1}, {0, 0}, {1000, 1023}, {0x80000000u, 0xFFFFFFFFu}, {50, 63}};
    for (const Case& c : cases)
        EXPECT_EQ(Smear_Bits(c.in), c.out) << c.in;
}

TEST(Id_Hash_Map, Bucket_Grows_From_Three_To_Seven_On_Fourth_Entry)
{
    // The ids 7, 57 and 107 all leave 7 when divided by 50, so they collide in one bucket on
    // purpose.
    Id_Hash_Map<u32> map(50);
    for (u32 k = 0; k < 3; ++k)
        map.Insert(7 + 50 * k, k);
    EXPECT_EQ(map.Bucket_Of(7).Capacity(), 3u);
    // 157 also leaves 7 and finds the bucket full. The entries already there must survive its
    // growth.
    map.Insert(7 + 150, 3);
    EXPECT_EQ(map.Bucket_Of(7).Capacity(), 7u);
    for (u32 k = 0; k < 4; ++k)
        EXPECT_EQ(*map.Find(7 + 50 * k), k);
    EXPECT_EQ(map.Find(8), nullptr);
}

TEST(Id_Hash_Map, Ids_Are_Unique_And_Iteration_Runs_Bucket_By_Bucket)
{
    Id_Hash_Map<u32> map(5);
    // Modulo 5, the ids 12, 7, 2 and 22 leave 2, 3 leaves 3, and 0xFFFFFFFF leaves 0, which puts
    // the largest id first in the iteration.
    const u32 ids[] = {12, 7, 3, 2, 22, 0xFFFFFFFFu};
    for (u32 id : ids)
        map.Insert(id, id * 2);
    // Inserting a known id gives back the stored value, 7 * 2 = 14, and drops the 99.
    EXPECT_EQ(map.Insert(7, 99), 14u) << "an id occurs once; the first value stays";

    std::vector<u32> seen;
    map.For_Each([&](const Id_Hash_Map<u32>::Entry& e) { seen.push_back(e.m_id); });
    // Bucket 0 holds 0xFFFFFFFF; bucket 2 holds 12, 7, 2, 22 in insertion order; bucket 3 holds 3.
    EXPECT_EQ(seen, (std::vector<u32>{0xFFFFFFFFu, 12, 7, 2, 22, 3}));

    EXPECT_TRUE(map.Remove(7));
    EXPECT_FALSE(map.Remove(7));
    seen.clear();
    map.For_Each([&](const Id_Hash_Map<u32>::Entry& e) { seen.push_back(e.m_id); });
    // Taking 7 out of the middle of its bucket keeps the order of the remaining entries.
    EXPECT_EQ(seen, (std::vector<u32>{0xFFFFFFFFu, 12, 2, 22, 3}));
}

namespace {

// Three separate objects whose addresses serve as distinguishable values. The map stores plain
// pointers to them and does not own them.
int g_object_a = 1;
int g_object_b = 2;
int g_default = 3;
void* const A = &g_object_a;
void* const B = &g_object_b;
void* const Default = &g_default;

// The handles on the ring of handle's record, from the ring's first handle on.
std::vector<const Binding_Handle*> Ring_Of(const Binding_Handle& handle)
{
    std::vector<const Binding_Handle*> ring;
    const Binding_Record* record = handle.Record();
    // An unbound handle has no record, and a record without handles has no ring; both give an
    // empty list.
    if (!record || !record->m_ring)
        return ring;
    const Binding_Handle* h = record->m_ring;
    // The walk starts where it must end, so the test comes after the step. The cap of 100 stops a
    // broken ring from looping forever and lets the comparison fail instead.
    do {
        ring.push_back(h);
        EXPECT_EQ(h->Next()->Prev(), h) << "ring links agree both ways";
        EXPECT_EQ(h->Record(), record);
        h = h->Next();
    } while (h != record->m_ring && ring.size() < 100);
    return ring;
}

} // namespace

TEST(Id_Binding_Map, Bucket_Count_Comes_From_The_Size_Hint)
{
    // The count matches the hint with the bits below its highest one filled: 1000 becomes 1023 and
    // 64 becomes 127. A hint of 0 would stay 0, hence the minimum of 1.
    EXPECT_EQ(Id_Binding_Map(1000, nullptr).Bucket_Count(), 1023u);
    EXPECT_EQ(Id_Binding_Map(64, nullptr).Bucket_Count(), 127u);
    EXPECT_EQ(Id_Binding_Map(0, nullptr).Bucket_Count(), 1u) << "never 0 buckets";
}

TEST(Id_Binding_Map, A_Handle_Linked_Early_Sees_A_Late_Set)
{
    Id_Binding_Map map(100, Default);
    Binding_Handle handle;
    EXPECT_FALSE(handle.Is_Bound());
    // No value was set for 42 yet, so linking creates the record that the later Set fills in.
    handle.Link(map, 42);
    EXPECT_TRUE(handle.Is_Bound());
    EXPECT_EQ(handle.Value(), nullptr) << "a record made by a link starts at 0, not the default";
    map.Set(42, A);
    EXPECT_EQ(handle.Value(), A);
    EXPECT_EQ(handle.Get<int>(), &g_object_a);

    Binding_Handle late;
    late.Link(map, 42);
    EXPECT_EQ(late.Value(), A) << "a handle linked later copies the record's value";
    // One Set must reach both handles, the one linked before the first value and the one linked
    // after it.
    map.Set(42, B);
    EXPECT_EQ(handle.Value(), B);
    EXPECT_EQ(late.Value(), B);
}

TEST(Id_Binding_Map, Reset_Stores_The_Default_Value)
{
    Id_Binding_Map map(10, Default);
    map.Set(5, A);
    Binding_Handle handle;
    handle.Link(map, 5);
    EXPECT_EQ(handle.Value(), A);
    // The entry is kept and its value replaced, so linked handles stay bound and read the default.
    map.Reset(5);
    EXPECT_EQ(handle.Value(), Default);
    EXPECT_EQ(handle.Record()->m_value, Default);
    map.Reset(6); // unknown: ignored
    EXPECT_FALSE(map.Is_Watched(6));
    Binding_Handle other;
    // This link tells the cases apart: a record made by Reset would hold the default, while one
    // made by the link holds null.
    other.Link(map, 6);
    EXPECT_EQ(other.Value(), nullptr) << "Reset of an unknown id made no record";
}

TEST(Id_Binding_Map, Is_Watched_Counts_Holders_Besides_The_Map)
{
    Id_Binding_Map map(10, nullptr);
    EXPECT_FALSE(map.Is_Watched(9));
    map.Set(9, A);
    EXPECT_FALSE(map.Is_Watched(9)) << "only the map holds it";
    {
        Binding_Handle handle;
        handle.Link(map, 9);
        EXPECT_TRUE(map.Is_Watched(9));
        // One reference belongs to the map and one to the handle.
        EXPECT_EQ(handle.Record()->m_count, 2u);
    }
    EXPECT_FALSE(map.Is_Watched(9));
    {
        // A counted pointer to the record makes the id watched too, although it is no handle and
        // joins no ring.
        Ref_Block_Ptr<Binding_Record> held = map.Get_Binding(9);
        EXPECT_TRUE(map.Is_Watched(9));
        EXPECT_EQ(held->m_value, A);
    }
    EXPECT_FALSE(map.Is_Watched(9));
}

TEST(Id_Binding_Map, Destroy_With_Handles_Linked_Leaves_Them_Reading_Zero)
{
    // Allocated on the heap so that the map can be deleted while its handles still exist.
    auto* map = new Id_Binding_Map(16, Default);
    map->Set(1, A);
    map->Set(2, B);
    Binding_Handle h1, h2a, h2b;
    h1.Link(*map, 1);
    h2a.Link(*map, 2);
    h2b.Link(*map, 2);
    // A plain pointer that holds no reference. It may be read only while h2a or h2b keeps the
    // record alive, so not after both are reset.
    const Binding_Record* record2 = h2a.Record();
    map->Destroy();
    EXPECT_EQ(h1.Value(), nullptr);
    EXPECT_EQ(h2a.Value(), nullptr);
    EXPECT_EQ(h2b.Value(), nullptr);
    EXPECT_FALSE(map->Is_Watched(2)) << "the map let go of its records";
    EXPECT_EQ(record2->m_count, 2u) << "the two handles keep the record alive";
    EXPECT_EQ(record2->m_value, nullptr);
    delete map;
    // The ring connects the handles and their record without going through the map, so it is still
    // intact after the map is deleted.
    EXPECT_EQ(Ring_Of(h2a).size(), 2u);
    h2a.Reset();
    EXPECT_EQ(record2->m_count, 1u);
    h2b.Reset(); // frees the record (a leak or a double free shows in the sanitizer build)
    h1.Reset();
    EXPECT_FALSE(h1.Is_Bound());
}

TEST(Binding_Handle, Ring_Unlink_Cases)
{
    Id_Binding_Map map(10, nullptr);
    map.Set(3, A);
    Binding_Handle h[4];
    for (Binding_Handle& handle : h)
        handle.Link(map, 3);
    // Handles join at the end of the ring.
    EXPECT_EQ(Ring_Of(h[0]), (std::vector<const Binding_Handle*>{&h[0], &h[1], &h[2], &h[3]}));
    // Four handles plus the map.
    EXPECT_EQ(h[0].Record()->m_count, 5u);

    h[2].Reset(); // from the middle
    EXPECT_EQ(Ring_Of(h[0]), (std::vector<const Binding_Handle*>{&h[0], &h[1], &h[3]}));
    // An unlinked handle has null neighbours, unlike a handle alone on its ring, which points at
    // itself.
    EXPECT_EQ(h[2].Next(), nullptr);
    EXPECT_EQ(h[2].Prev(), nullptr);
    EXPECT_EQ(h[2].Value(), nullptr);

    h[0].Reset(); // the first: the ring starts at its successor
    EXPECT_EQ(Ring_Of(h[1]), (std::vector<const Binding_Handle*>{&h[1], &h[3]}));

    h[3].Reset(); // the last
    EXPECT_EQ(Ring_Of(h[1]), (std::vector<const Binding_Handle*>{&h[1]}));
    EXPECT_EQ(h[1].Next(), &h[1]);

    map.Set(3, B);
    EXPECT_EQ(h[1].Value(), B);
    EXPECT_EQ(h[0].Value(), nullptr) << "an unlinked handle no longer follows";

    // Saved because the handle drops its record on Reset. The map still holds a reference, so the
    // record can be read afterwards.
    const Binding_Record* record = h[1].Record();
    h[1].Reset(); // alone: the ring becomes empty
    EXPECT_EQ(record->m_ring, nullptr);
    EXPECT_EQ(record->m_count, 1u);
    EXPECT_FALSE(map.Is_Watched(3));
}

TEST(Binding_Handle, Relinking_Moves_To_The_Other_Ring)
{
    Id_Binding_Map map(10, nullptr);
    map.Set(1, A);
    map.Set(2, B);
    Binding_Handle handle, witness;
    handle.Link(map, 1);
    witness.Link(map, 1);
    // Linking a bound handle first takes it off its old ring, so only the witness is left on the
    // ring of id 1.
    handle.Link(map, 2);
    EXPECT_EQ(handle.Value(), B);
    EXPECT_EQ(Ring_Of(witness), (std::vector<const Binding_Handle*>{&witness}));
    EXPECT_TRUE(map.Is_Watched(2));
    EXPECT_TRUE(map.Is_Watched(1)) << "the witness still follows id 1";
    handle.Link(map, 2); // the same id again keeps one link
    EXPECT_EQ(handle.Record()->m_count, 2u);
    EXPECT_EQ(Ring_Of(handle).size(), 1u);
}

TEST(Binding_Handle, Copies_Join_The_Ring_And_Moves_Take_The_Place)
{
    Id_Binding_Map map(10, nullptr);
    map.Set(8, A);
    Binding_Handle original;
    original.Link(map, 8);
    // A copy is a link of its own: it joins at the end of the ring and adds a reference.
    Binding_Handle copy(original);
    EXPECT_EQ(copy.Value(), A);
    EXPECT_EQ(Ring_Of(original), (std::vector<const Binding_Handle*>{&original, &copy}));

    // The moved handle takes over both the ring position and the reference, so the count stays 3:
    // the map, copy and moved.
    Binding_Handle moved(std::move(original));
    EXPECT_FALSE(original.Is_Bound());
    EXPECT_EQ(original.Value(), nullptr);
    EXPECT_EQ(Ring_Of(copy), (std::vector<const Binding_Handle*>{&moved, &copy})) << "the ring's first handle moved";
    EXPECT_EQ(copy.Record()->m_count, 3u);

    copy = copy;
    EXPECT_EQ(Ring_Of(copy).size(), 2u);

    // Handles held in a growing vector stay on the ring.
    Vector<Binding_Handle> handles;
    // Each element is a copy of moved. When the vector relocates its elements, their neighbours on
    // the ring must be made to point at the new addresses.
    for (int i = 0; i < 20; ++i)
        handles.Append(moved);
    // 20 elements plus moved and copy make 22 handles; the map's own reference makes the count 23.
    EXPECT_EQ(Ring_Of(moved).size(), 22u);
    EXPECT_EQ(moved.Record()->m_count, 23u);
    map.Set(8, B);
    for (const Binding_Handle& h : handles)
        EXPECT_EQ(h.Value(), B);
    // Removing an element from the middle must take exactly one handle off the ring, even though
    // later elements move down.
    handles.Remove_At(3);
    EXPECT_EQ(Ring_Of(moved).size(), 21u);
    // Freeing the vector unlinks the 19 handles left in it, so only moved and copy remain on the
    // ring.
    handles.Free();
    EXPECT_EQ(Ring_Of(moved).size(), 2u);
    EXPECT_EQ(moved.Record()->m_count, 3u);
}
