// Tests of the proto pool: preloading, handing out, taking back and reusing scene helpers.
#include "Proto_Test_Support.h"

#include "Game/Entities/Proto/Proto_Pool.h"

using namespace Proto_Test;
using JQZ_ORVO::Ref_Ptr;

namespace {

// m_pool is built over the scene level of the base fixture, which is constructed first and
// destroyed last, so the level outlives the pool even when a test never resets it.
class Proto_Pool_Test : public Proto_Fixture {
protected:
    Ref_Ptr<Protoscene_Helper> Acquire(u32 id)
    {
        return m_pool->Acquire(id, true, nullptr, Mesh_Id_Attribute, Subset_Attribute);
    }
    std::size_t Entries(u32 id) const
    {
        const auto* entries = m_pool->Get_Entries(id);
        return entries ? entries->size() : 0;
    }
    int Out_Of_Protos() const { return m_log->Count("Ran out of pooled protos"); }

    JQZ_ORVO::Owner_Ptr<Proto_Pool> m_pool = Create_Proto_Pool(&m_scene_level);
    const u32 m_id = Md5("proto_a");
};

} // namespace

TEST_F(Proto_Pool_Test, Preallocate_Adds_Only_When_The_Room_Is_Too_Small)
{
    m_pool->Preallocate(m_id, true, Mesh_Id_Attribute, Subset_Attribute, 3);
    m_pool->Preallocate(m_id, true, Mesh_Id_Attribute, Subset_Attribute, 3);
    EXPECT_EQ(Entries(m_id), 3u);
    EXPECT_EQ(Placed_Count(), 3u);
    // When the entries there are too few, the full amount asked for is added, not the difference:
    // 3 entries cover a second request for 3, but a request for 5 adds 5 more and gives 8.
    m_pool->Preallocate(m_id, true, Mesh_Id_Attribute, Subset_Attribute, 5);
    EXPECT_EQ(Entries(m_id), 8u);
    for (const Proto_Pool_Entry& entry : *m_pool->Get_Entries(m_id)) {
        EXPECT_TRUE(entry.m_helper->Has_Proto());
        EXPECT_FALSE(entry.m_helper->Is_Visible()); // preloaded hidden
        EXPECT_EQ(entry.m_helper->Get_Collision_Object(), nullptr);
        EXPECT_EQ(entry.m_serial, 0xFFFFu);
        EXPECT_EQ(entry.m_in_use, 0u);
    }
}

TEST_F(Proto_Pool_Test, Running_Out_Spawns_On_The_Fly_And_A_Release_Makes_Room_Again)
{
    m_pool->Preallocate(m_id, true, Mesh_Id_Attribute, Subset_Attribute, 2);
    Ref_Ptr<Protoscene_Helper> first = Acquire(m_id);
    Ref_Ptr<Protoscene_Helper> second = Acquire(m_id);
    EXPECT_EQ(first->Get_Pool_Serial(), 0u);
    EXPECT_EQ(second->Get_Pool_Serial(), 1u);
    EXPECT_TRUE(first->Is_Visible());
    EXPECT_TRUE(m_log->Contains("ASSIGNED proto: 0"));
    EXPECT_TRUE(m_log->Contains("ASSIGNED proto: 1"));
    EXPECT_EQ(Out_Of_Protos(), 0);

    // Both entries are taken, so this helper is spawned outside the pool and uses up no serial;
    // the count therefore stands at 2 for the next pooled hand-out.
    Ref_Ptr<Protoscene_Helper> third = Acquire(m_id);
    EXPECT_EQ(Out_Of_Protos(), 1);
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Error,
                           "Error! Ran out of pooled protos for type: " + Hex(m_id) +
                               ". Spawning on the fly. Increase limit to solve"),
              1);
    EXPECT_EQ(third->Get_Pool_Serial(), 0xFFFFu);
    EXPECT_TRUE(third->Has_Proto());
    EXPECT_TRUE(third->Is_Visible());
    EXPECT_EQ(Placed_Count(), 3u);

    m_pool->Release(first.Get());
    EXPECT_TRUE(m_log->Contains("RELEASED proto: 0"));
    EXPECT_FALSE(first->Is_Visible());
    EXPECT_EQ(first->Get_Pool_Serial(), 0xFFFFu);
    Ref_Ptr<Protoscene_Helper> again = Acquire(m_id);
    EXPECT_EQ(again.Get(), first.Get()); // the same instance, reused
    EXPECT_EQ(again->Get_Pool_Serial(), 2u);
    EXPECT_TRUE(again->Is_Visible());
    EXPECT_EQ(Out_Of_Protos(), 1);

    // Everything goes when the last holders let go: no instance is left in the level.
    first.Reset();
    second.Reset();
    third.Reset();
    again.Reset();
    // The entries keep their helpers alive without outside holders, so the pool has to go too
    // before the level is empty.
    m_pool.Reset();
    EXPECT_EQ(Placed_Count(), 0u);
}

TEST_F(Proto_Pool_Test, A_Reused_Helper_Comes_Back_With_Plain_Colours)
{
    m_pool->Preallocate(m_id, true, Mesh_Id_Attribute, Subset_Attribute, 1);
    Ref_Ptr<Protoscene_Helper> first = Acquire(m_id);
    const float faded[4] = {0.2f, 0.2f, 0.2f, 0.5f};
    const float glow[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    // These colours are far from neutral so that a reset shows: multiply 1 and add 0 leave a mesh
    // as it is.
    first->Set_Visibility_Colors(faded, glow);
    m_pool->Release(first.Get());
    Ref_Ptr<Protoscene_Helper> again = Acquire(m_id);
    ASSERT_EQ(again.Get(), first.Get());
    const Proto_Mesh_Set& meshes = again->Get_Mesh_Data();
    // With no meshes the loop would check nothing and the test would pass.
    ASSERT_GT(meshes.Get_Count(), 0u);
    for (u32 i = 0; i < meshes.Get_Count(); ++i)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(meshes.Get_Entry(i).m_applied_multiply[c], 1.0f) << i << " " << c;
            EXPECT_EQ(meshes.Get_Entry(i).m_applied_add[c], 0.0f) << i << " " << c;
        }
}

TEST_F(Proto_Pool_Test, Releasing_A_Helper_Of_No_Pool_Leaves_The_Free_Entries_Alone)
{
    m_pool->Preallocate(m_id, true, Mesh_Id_Attribute, Subset_Attribute, 1);
    Ref_Ptr<Protoscene_Helper> pooled = Acquire(m_id);
    Ref_Ptr<Protoscene_Helper> on_the_fly = Acquire(m_id);
    m_pool->Release(pooled.Get());
    // Counted after the valid release, so the comparison below sees just the lines that the next
    // two calls might add.
    const int released = m_log->Count("RELEASED proto");

    // The free entry's serial is 0xFFFF like the unpooled helper's: it must not match.
    m_pool->Release(on_the_fly.Get());
    m_pool->Release(nullptr);
    EXPECT_EQ(m_log->Count("RELEASED proto"), released);
    EXPECT_TRUE(on_the_fly->Is_Visible());
    EXPECT_EQ((*m_pool->Get_Entries(m_id))[0].m_in_use, 0u);
}

TEST_F(Proto_Pool_Test, Serials_Grow_Across_Ids_And_Unpooled_Ids_Log_No_Error)
{
    m_pool->Preallocate(m_id, true, Mesh_Id_Attribute, Subset_Attribute, 1);
    m_pool->Preallocate(Md5("never_packed"), true, Mesh_Id_Attribute, Subset_Attribute, 1);
    Ref_Ptr<Protoscene_Helper> a = Acquire(m_id);
    Ref_Ptr<Protoscene_Helper> b = Acquire(Md5("never_packed"));
    EXPECT_EQ(a->Get_Pool_Serial(), 0u);
    // The first hand-out of this id gets 1, not 0, since both ids draw from one counter.
    EXPECT_EQ(b->Get_Pool_Serial(), 1u);

    // No list was preallocated for this id, so there is nothing to run out of: the helper is
    // spawned without a serial and without the error.
    Ref_Ptr<Protoscene_Helper> loose = m_pool->Acquire(m_id + 1, true, nullptr, 0, 0);
    EXPECT_EQ(loose->Get_Pool_Serial(), 0xFFFFu);
    EXPECT_EQ(Out_Of_Protos(), 0);
}

// The serials run past 0xFFFF, the serial of a helper of no pool: the 65,536th hand-out gets the
// next one and is taken back like every other, and so is the one after it.
TEST_F(Proto_Pool_Test, The_Hand_Outs_Past_The_Serial_Of_No_Pool_Are_Taken_Back)
{
    m_pool->Preallocate(m_id, true, Mesh_Id_Attribute, Subset_Attribute, 1);
    // This reference is read after thousands of hand-outs, so it relies on the entry list not
    // being reallocated; the test preallocates nothing more.
    const Proto_Pool_Entry& entry = (*m_pool->Get_Entries(m_id))[0];
    // These 65,535 rounds use serials 0 to 0xFFFE. The next would be 0xFFFF, which marks a helper
    // of no pool, so it is skipped and 0x10000 follows. The temporary reference lives until the
    // end of the statement, so the helper is still held while Release runs.
    for (u32 i = 0; i < 0xFFFF; ++i)
        m_pool->Release(Acquire(m_id).Get());
    for (const u32 expected : {0x10000u, 0x10001u}) {
        Ref_Ptr<Protoscene_Helper> helper = Acquire(m_id);
        EXPECT_EQ(helper.Get(), entry.m_helper.Get());
        EXPECT_EQ(helper->Get_Pool_Serial(), expected);
        m_pool->Release(helper.Get());
        EXPECT_EQ(entry.m_in_use, 0u);
        EXPECT_EQ(entry.m_serial, Proto_Pool::no_serial);
        EXPECT_FALSE(helper->Is_Visible());
    }
    // Had one release failed to free the single entry, the next Acquire would have logged the
    // error.
    EXPECT_EQ(Out_Of_Protos(), 0);
}
