// The dummy partitions: every stored object, once, in address order, whatever the bounds or the view.
#include "Scenery/Tridex_Object.h"
#include "Visibility/Dummy_Space_Partition.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;

// Items are appended and never cleared, so each query in the tests gets a fresh recorder. The
// vector then shows missing, repeated and misplaced visits in one comparison.
struct Visit_Order : Processor<Tridex_Object> {
    void Process(Tridex_Object* item) override { m_items.push_back(item); }
    std::vector<Tridex_Object*> m_items;
};

// A checker that sees nothing at all.
struct Blind : Volume_Checker {
    // The answer is the same for every box, so an object can reach the processor only if the
    // partition does not cull by this result.
    int Test(const AA_Box&) const override { return 0; }
    void Bounds(AA_Box& out) const override { out = {{0, 0, 0}, {0, 0, 0}}; }
};

TEST(Dummy_Space_Partition, Queries_Visit_Each_Object_Once_In_Address_Order)
{
    const JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> factory = Create_Dummy_Space_Partition_Factory();
    const Object_Partition_Ref partition = factory->Create_Object_Partition({{0, 0, 0}, {1, 1, 1}});
    ASSERT_TRUE(partition);
    EXPECT_EQ(1u, partition->Ref_Count());
    Blind blind;
    Visit_Order empty;
    partition->Query(blind, empty);
    EXPECT_TRUE(empty.m_items.empty());

    // Array elements have rising addresses, so address order here is simply index order.
    Tridex_Object objects[3];
    // Both boxes reach outside the unit box the partition was created with, and far_away does not
    // touch it at all.
    const Partition_Bounds far_away = {{1e6f, 1e6f, 1e6f}, {1e6f + 1, 1e6f + 1, 1e6f + 1}};
    const Partition_Bounds second = {{-1, -2, -3}, {1, 2, 3}};
    // Inserted out of address order, one of them twice.
    partition->Insert(far_away, &objects[2]);
    partition->Insert(far_away, &objects[0]);
    partition->Insert(far_away, &objects[1]);
    partition->Move(second, &objects[0]);
    // The pointer is already stored, so this insert must overwrite its bounds: the size stays 3
    // and the query visits it once.
    partition->Insert(second, &objects[1]);
    Visit_Order order;
    partition->Query(blind, order);
    EXPECT_EQ((std::vector<Tridex_Object*>{&objects[0], &objects[1], &objects[2]}), order.m_items);
    // Size and Find_Bounds are called on the concrete type. The cast is valid only because the
    // partition comes from the dummy factory.
    const auto& dummy = static_cast<const Dummy_Space_Partition<Tridex_Object>&>(*partition);
    EXPECT_EQ(3u, dummy.Size());
    EXPECT_EQ(second, *dummy.Find_Bounds(&objects[1])) << "the second bounds replace the first";

    partition->Remove(&objects[1]);
    partition->Remove(&objects[1]); // not stored any more: nothing happens
    Visit_Order after;
    partition->Query(blind, after);
    EXPECT_EQ((std::vector<Tridex_Object*>{&objects[0], &objects[2]}), after.m_items);
}

TEST(Dummy_Space_Partition, The_Factory_Makes_Fresh_Partitions_That_Outlive_It)
{
    JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> factory = Create_Dummy_Space_Partition_Factory();
    const AA_Box bounds = {{0, 0, 0}, {10, 10, 10}};
    Object_Partition_Ref statics = factory->Create_Object_Grid(bounds, 32.0f);
    Object_Partition_Ref objects = factory->Create_Object_Partition(bounds);
    Drawable_Partition_Ref drawables = factory->Create_Drawable_Grid(bounds, 64.0f);
    ASSERT_TRUE(statics && objects && drawables);
    EXPECT_NE(statics.Get(), objects.Get());
    // The factory goes before the first insert, so the partitions must not depend on anything it
    // owned.
    factory.Reset();
    Tridex_Object object;
    statics->Insert(bounds, &object);
    Blind blind;
    Visit_Order order;
    statics->Query(blind, order);
    EXPECT_EQ(std::vector<Tridex_Object*>{&object}, order.m_items);
}

} // namespace
