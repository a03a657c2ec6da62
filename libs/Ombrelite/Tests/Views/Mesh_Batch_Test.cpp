// Mesh batches: what their manager files for each view pass, and in which order.
#include "Render_Test_Support.h"

#include "Render/Mesh_Batch.h"
#include "Render/Tridex_Object_Sorter.h"

#include <utility>

namespace {

using namespace Render_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;

/// Keeps what a collection pass files, with the slot it was filed in.
class Slot_Collector final : public Tridex_Object_Processor {
public:
    // The slot 0xFFFFFFFF marks an object that came in through Add, so a batch object filed
    // without its slot would fail the comparisons below.
    void Add(Tridex_Object* object) override { filed.push_back({object, 0xFFFFFFFFu}); }
    void Add_To_Slot(Tridex_Object* object, u32 slot) override { filed.push_back({object, slot}); }
    std::vector<std::pair<Tridex_Object*, u32>> filed;
};

TEST(Mesh_Batch_Test, Batches_File_Newest_First_Up_To_The_First_Empty_Record)
{
    Tridex_Object objects[5];
    // Four records with the null object at index 2: the pair for slot 5 behind it must never reach
    // the collector.
    Mesh_Batch_Record older[4] = {};
    older[0].object = &objects[0], older[0].slot = 3;
    older[1].object = &objects[1], older[1].slot = 4;
    older[2].object = nullptr; // ends the batch
    older[3].object = &objects[2], older[3].slot = 5;
    Mesh_Batch_Record newer[2] = {};
    newer[0].object = &objects[3], newer[0].slot = 9;
    newer[1].object = &objects[4], newer[1].slot = 8;

    Ref_Ptr<Mesh_Batch_Manager> manager = Create_Mesh_Batch_Manager(1024);
    Owner_Ptr<Mesh_Batch> first, second, empty;
    manager->Create_Mesh_Batch(first);
    manager->Create_Mesh_Batch(second);
    manager->Create_Mesh_Batch(empty);
    // The range passed is half open and covers all four records, so it is the null object and not
    // the end of the range that has to stop the pass.
    first->Set_Records(older, older + 4);
    second->Set_Records(newer, newer + 2);

    const View_Setup setup(Mtx44::Identity(), Mtx44::Identity(), 1.0f, 1.0f, 10.0f, 1.0f);
    Slot_Collector collector;
    manager->Process(setup, collector);
    using Filed = std::vector<std::pair<Tridex_Object*, u32>>;
    // The batch created last is filed first, so slots 9 and 8 precede 3 and 4. Inside a batch the
    // record order stays, as 9 before 8 shows: nothing is sorted by slot here. The newest batch
    // has no records and adds nothing.
    EXPECT_EQ((Filed{{&objects[3], 9}, {&objects[4], 8}, {&objects[0], 3}, {&objects[1], 4}}), collector.filed);

    // A deleted batch leaves the list; a batch may outlive its manager.
    second.Reset();
    // The collector only appends, so the first pass has to be dropped before the second is
    // compared.
    collector.filed.clear();
    manager->Process(setup, collector);
    EXPECT_EQ((Filed{{&objects[0], 3}, {&objects[1], 4}}), collector.filed);
    // Releasing the manager before the remaining batch makes that batch's destruction run without
    // this reference to the manager.
    manager.Reset();
    first.Reset();
}

TEST(Mesh_Batch_Test, Sorter_Files_Batch_Objects_With_Key_Zero_In_Their_Slot)
{
    // One capacity for each slot, so the sorter has slots 0 to 2 and the record below uses the
    // last one.
    const u32 capacities[3] = {4, 4, 4};
    Tridex_Object_Sorter sorter(capacities, capacities + 3);
    Tridex_Object object;
    Mesh_Batch_Record records[1] = {};
    records[0].object = &object;
    records[0].slot = 2;
    Ref_Ptr<Mesh_Batch_Manager> manager = Create_Mesh_Batch_Manager(0);
    Owner_Ptr<Mesh_Batch> batch;
    manager->Create_Mesh_Batch(batch);
    batch->Set_Records(records, records + 1);
    const View_Setup setup(Mtx44::Identity(), Mtx44::Identity(), 1.0f, 1.0f, 10.0f, 1.0f);
    manager->Process(setup, sorter);
    Sort_Entry* const* first = nullptr;
    Sort_Entry* const* end = nullptr;
    sorter.Get_Slot_List(2, first, end);
    // The list is a range of entry pointers, so the difference is the entry count. It has to be
    // asserted because the next lines dereference the first entry.
    ASSERT_EQ(1, end - first);
    EXPECT_EQ(&object, (*first)->object);
    EXPECT_EQ(0.0f, (*first)->key);
    sorter.Get_Slot_List(0, first, end);
    EXPECT_EQ(first, end);
}

TEST(Mesh_Batch_Test, Missing_Geometry_Block_Gives_No_Object)
{
    struct Empty_Stream final : Scene_Stream {
        // The handle is left as it came in, so the lookup of id 77 yields no block.
        void Get_Typed_Block(Resource_Handle&, u32, u32) override {}
        bool Find_Payload(const void*, Block_Payload&) const override { return false; }
        const void* Get_Master_Manifest() const override { return nullptr; }
    } stream;
    Ref_Ptr<Mesh_Batch_Manager> manager = Create_Mesh_Batch_Manager(0);
    Owner_Ptr<Tridex_Object> object;
    manager->Load_Mesh_Object(object, stream, 77);
    EXPECT_FALSE(object);
}

} // namespace
