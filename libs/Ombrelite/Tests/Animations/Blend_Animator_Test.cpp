// Tests of the blend animator node: wiring to its target in the graph, playing, and data from a block handle.
#include "Animations/Blend_Animator.h"
#include "Engine/Component_Id_Registry.h"

#include "Blend_Test_Block.h"

#include <gtest/gtest.h>

#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Blend_Animation_Block;
using JQZ_Core_Dec_2005::Blend_Animation_Data;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace {

// A blend object that records the weights it is given and, per graph update, how many it had by then.
class Recording_Blend_Object final : public Blend_Object {
public:
    Recording_Blend_Object(u32 system_id, u32 id, std::vector<u32> ids, std::vector<int>* order)
        : Blend_Object(system_id), m_ids(std::move(ids)), m_order(order)
    {
        Set_Id(id, this);
    }
    ~Recording_Blend_Object() override { Leave(); }
    void Update(float) override { m_order->push_back(m_sets); }
    void Set_Weights(const float* begin, const float* end) override
    {
        m_weights.assign(begin, end);
        ++m_sets;
    }
    u32 Get_Target_Count() const override { return static_cast<u32>(m_ids.size()); }
    Blend_Target_Id_Range Get_Target_Ids() const override { return {m_ids.data(), m_ids.data() + m_ids.size()}; }
    void Set_Hidden(bool) override {}
    void Set_Item_Word(u32) override {}
    void Set_Item_Byte(JQZ_ORVO::u8) override {}
    void Set_World_Matrix(const JQZ_ORVO::Mtx44&) override {}

    std::vector<u32> m_ids;
    std::vector<int>* m_order;
    std::vector<float> m_weights;
    int m_sets = 0;
};

class Blend_Animator_Test : public ::testing::Test {
protected:
    Blend_Animator_Test()
        : m_system_id(Get_Component_Id_Registry().New_Id()), m_system(Create_DG_System(m_system_id)),
          m_target(m_system_id, Get_Component_Id_Registry().New_Id(), {9, 7, 55}, &m_order)
    {
        Find_Blend_Object_Handle(m_target.Get_Id(), m_handle);
    }
    Ref_Ptr<Blend_Animation_Data> Data()
    {
        Ref_Ptr<Blend_Animation_Data> data;
        JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, &m_block.Block(), Blend_Test_Block::Bytes);
        return data;
    }
    JQZ_ORVO::Owner_Ptr<Blend_Animator> Animator()
    {
        JQZ_ORVO::Owner_Ptr<Blend_Animator> out;
        Ref_Ptr<Blend_Animation_Data> data = Data();
        Create_Blend_Animator(out, m_handle, data);
        EXPECT_FALSE(data); // the caller's reference is released
        return out;
    }

    u32 m_system_id;
    JQZ_ORVO::Owner_Ptr<DG_System> m_system;
    std::vector<int> m_order;
    Blend_Test_Block m_block;
    Recording_Blend_Object m_target;
    Weak_Handle<Blend_Object> m_handle;
};

} // namespace

TEST_F(Blend_Animator_Test, Values_Reach_The_Target_In_Its_Channel_Order_Before_The_Target_Updates)
{
    JQZ_ORVO::Owner_Ptr<Blend_Animator> animator = Animator();
    ASSERT_TRUE(animator);
    EXPECT_EQ(Find_Blend_Animator(m_target.Get_Id()), animator.Get());
    EXPECT_NEAR(animator->Get_Duration(), 0.4f, 1e-6f);
    m_system->Update(0.0f);
    // Target ids 9, 7, 55: channel 9, channel 7, and no data for 55 (stays 0).
    EXPECT_EQ(m_target.m_weights, (std::vector<float>{10.0f, 0.0f, 0.0f}));
    ASSERT_FALSE(m_order.empty());
    EXPECT_EQ(m_order.back(), 1); // the target updated after the animator gave it values
    m_system->Update(0.15f);
    EXPECT_NEAR(m_target.m_weights[0], 25.0f, 1e-4f); // half way from frame 1 to frame 2
    EXPECT_NEAR(m_target.m_weights[1], 1.5f, 1e-5f);
}

TEST_F(Blend_Animator_Test, Playing_Past_The_End_Stops_Queueing_Until_Play)
{
    JQZ_ORVO::Owner_Ptr<Blend_Animator> animator = Animator();
    ASSERT_TRUE(animator);
    for (int i = 0; i < 4; ++i)
        m_system->Update(0.2f);
    // 0.6 s is past the 0.4 s end: last frame, paused; the final step queued one more update only.
    EXPECT_EQ(m_target.m_weights[0], 50.0f);
    const int sets = m_target.m_sets;
    m_system->Update(0.2f);
    m_system->Update(0.2f);
    EXPECT_EQ(m_target.m_sets, sets);
    animator->Set_Looping(true);
    animator->Set_Time(0.0f);
    m_system->Update(0.0f); // paused at 0: applied once
    EXPECT_EQ(m_target.m_weights[0], 10.0f);
    m_system->Update(0.1f);
    EXPECT_EQ(m_target.m_weights[0], 10.0f);
    animator->Play(-1.0f);
    m_system->Update(0.05f); // backward past 0 with looping wraps to 0.35 s
    EXPECT_NEAR(static_cast<Blend_Animator_Impl&>(*animator).Player().Time(), 0.35f, 1e-6f);
    EXPECT_TRUE(animator->Is_Dirty());
}

TEST_F(Blend_Animator_Test, No_Animator_Without_A_Live_Target_Or_Data)
{
    JQZ_ORVO::Owner_Ptr<Blend_Animator> out;
    Ref_Ptr<Blend_Animation_Data> none;
    Create_Blend_Animator(out, m_handle, none);
    EXPECT_FALSE(out);
    Weak_Handle<Blend_Object> empty;
    Ref_Ptr<Blend_Animation_Data> data = Data();
    Blend_Animation_Data* raw = data.Get();
    raw->Add_Ref(); // watch the count across the call
    Create_Blend_Animator(out, empty, data);
    EXPECT_FALSE(out);
    EXPECT_FALSE(data);
    EXPECT_EQ(raw->Ref_Count(), 1u);
    raw->Release();
}

TEST_F(Blend_Animator_Test, The_Target_Dying_First_Leaves_The_Animator_Harmless)
{
    JQZ_ORVO::Owner_Ptr<Blend_Animator> animator;
    std::vector<int> short_lived_updates;
    u32 id = 0;
    {
        Recording_Blend_Object short_lived(m_system_id, Get_Component_Id_Registry().New_Id(), {7},
                                           &short_lived_updates);
        id = short_lived.Get_Id();
        Weak_Handle<Blend_Object> handle;
        short_lived.Attach(handle);
        Ref_Ptr<Blend_Animation_Data> data = Data();
        Create_Blend_Animator(animator, handle, data);
        ASSERT_TRUE(animator);
        m_system->Update(0.1f);
        ASSERT_EQ(short_lived.m_weights.size(), 1u);
        EXPECT_NEAR(short_lived.m_weights[0], 1.0f, 1e-5f);
        ASSERT_EQ(short_lived_updates, (std::vector<int>{1})); // updated once, after its weights
    }
    // The animator goes on playing on its own; nothing reaches the dead target any more.
    m_system->Update(0.1f);
    m_system->Update(0.1f);
    const Blend_Animator_Impl& impl = static_cast<Blend_Animator_Impl&>(*animator);
    EXPECT_NEAR(impl.Player().Time(), 0.3f, 1e-6f);
    ASSERT_EQ(impl.Player().Values().size(), 1u);
    EXPECT_NEAR(impl.Player().Values()[0], 3.0f, 1e-5f);
    EXPECT_EQ(short_lived_updates, (std::vector<int>{1}));
    EXPECT_EQ(Find_Blend_Animator(id), animator.Get());
    Weak_Handle<Blend_Object> gone;
    Find_Blend_Object_Handle(id, gone);
    EXPECT_EQ(gone.Get(), nullptr);
}

TEST(Blend_Animation_Data_Handle, Data_Follows_A_Loaded_Block_And_Keeps_It_Watched)
{
    Blend_Test_Block block;
    JQZ_ORVO::Id_Binding_Map map(8, nullptr);
    JQZ_ORVO::Binding_Handle handle;
    handle.Link(map, 40);
    Ref_Ptr<Blend_Animation_Data> data;
    JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, handle, Blend_Test_Block::Bytes);
    EXPECT_FALSE(data); // not loaded yet
    map.Set(40, &block.Block());
    JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, handle, sizeof(Blend_Animation_Block) - 4);
    EXPECT_FALSE(data); // the block's extent does not hold its header
    JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, handle, Blend_Test_Block::Bytes - 4);
    EXPECT_FALSE(data); // nor its last channel's last value
    JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, handle, Blend_Test_Block::Bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Channel(1).m_begin[4], 50.0f);
    const auto& impl = static_cast<const JQZ_Core_Dec_2005::Blend_Animation_Data_Impl&>(*data);
    EXPECT_EQ(impl.Handle().Record(), handle.Record()); // one more watcher of the same block
    EXPECT_EQ(impl.Handle().Value(), &block.Block());
    data.Reset();
    handle.Reset();
    map.Destroy();
}
