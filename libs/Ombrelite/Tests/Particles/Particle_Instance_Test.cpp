// Tests of particle instances and effects: transforms, velocities, attachment, local space, quads,
// and effects dropped once only the system holds them.
#include "Particle_Test_Support.h"

#include "K_Olva/Default/Transforms_Default.h"
#include "Scenery/View_Setup.h"

#include <cmath>
#include <cstring>

using namespace Particle_Test;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u8;

namespace {

constexpr float Dt = 1.0f / 60.0f;

class Particle_Instance_Test : public Particle_Fixture {};

// The rate counts particles per tenth of a second, so 60 gives 600 a second, or 10 per update of
// 1/60 s. The tests that keep the 5 s lifetime run at most 12 updates, so neither the lifetime nor
// the limit of 1000 cuts the counts.
Emitter_Desc Steady()
{
    Emitter_Desc e;
    e.rate = Constant(60.0f); // ten per update
    e.min_life = e.max_life = 5.0f;
    e.max_particles = 1000;
    return e;
}

Mtx44 Translation(float x, float y, float z) { return JQZ_ORVO::Mtx44_Translation({x, y, z}); }

/// Counts what it hands out and takes back.
class Counting_Allocator final : public Particle_Allocator {
public:
    void* Allocate(JQZ_ORVO::u32 size) override
    {
        ++allocated;
        return JQZ_ORVO::Aligned_Alloc(size, 128);
    }
    void Free(void* memory) override
    {
        ++freed;
        JQZ_ORVO::Aligned_Free(memory);
    }
    int allocated = 0;
    int freed = 0;
};

TEST_F(Particle_Instance_Test, Transforms_Lose_Their_Scale_And_Velocities_Come_From_Moves)
{
    Load({Steady()});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> handle = effect.Create_Instance(0.0f);
    auto& instance = static_cast<Particle_Effect_Instance_Impl&>(*handle);
    // The scale comes first in the product, so it leaves the translation (1, 2, 3) untouched, and
    // the expected matrix is the same product without it.
    const Mtx44 turned = JQZ_ORVO::Mtx44_Scale({3, 3, 3}) * JQZ_ORVO::Mtx44_Rot_Z(0.5f) * Translation(1, 2, 3);
    instance.Set_Transform(turned);
    const Mtx44 world = instance.World_Transform();
    const Mtx44 expected = JQZ_ORVO::Mtx44_Rot_Z(0.5f) * Translation(1, 2, 3);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(world.m[i], expected.m[i], 1e-5f) << i;
    EXPECT_NEAR(std::fabs(instance.m_rotation.z), 0.5f, 1e-5f);

    // The first derived move after creation keeps the velocities; later ones divide by dt.
    instance.Set_Transform_With_Velocity(Translation(0, 0, 0), 0.5f);
    // The instance jumped from (1, 2, 3) to the origin in 0.5 s, which would give -2 in x. The 0
    // shows that this first jump was not turned into a speed.
    EXPECT_EQ(instance.m_linear_velocity.x, 0.0f);
    instance.Set_Transform_With_Velocity(Translation(2, -1, 0), 0.5f);
    EXPECT_EQ(instance.m_linear_velocity.x, 4.0f);
    EXPECT_EQ(instance.m_linear_velocity.y, -2.0f);
    // Resetting does not zero the velocity. It makes the next move count as the first again: the
    // jump from 2 to 10 would give 16 in x, but the old 4 stays.
    instance.Reset_Velocity();
    instance.Set_Transform_With_Velocity(Translation(10, 10, 10), 0.5f);
    EXPECT_EQ(instance.m_linear_velocity.x, 4.0f);
}

TEST_F(Particle_Instance_Test, An_Attached_Instance_Follows_Its_Node_Until_Its_Rate_Is_Zero_And_Nothing_Lives)
{
    Emitter_Desc e = Steady();
    e.min_life = e.max_life = 0.05f;
    Load({e});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> handle = effect.Create_Instance(0.0f);
    auto& instance = static_cast<Particle_Effect_Instance_Impl&>(*handle);
    DG_Transform node(m_level);
    node.Set_Local_Matrix(Translation(4, 0, 0));
    Weak_Handle<DG_Transform> parent;
    node.Attach(parent);
    instance.Attach(parent, Translation(0, 1, 0));
    m_graph->Update(Dt);
    EXPECT_EQ(instance.m_position.x, 4.0f);
    EXPECT_EQ(instance.m_position.y, 1.0f);
    node.Set_Local_Matrix(Translation(5, 0, 0));
    m_graph->Update(Dt);
    EXPECT_EQ(instance.m_position.x, 5.0f);
    EXPECT_NEAR(instance.m_linear_velocity.x, 60.0f, 1e-3f);

    // Rate 0 with nothing alive: the node stops queueing itself; rate 1 queues it again.
    EXPECT_TRUE(instance.Is_Dirty());
    instance.Set_Rate(0.0f);
    Run(10);
    ASSERT_EQ(instance.m_live_particles, 0u);
    // The live count has to be zero before this update, because the node decides here whether to
    // queue itself again.
    m_graph->Update(Dt);
    EXPECT_FALSE(instance.Is_Dirty());
    // Set_Rate marks the node dirty by itself, before the graph updates. The check after the next
    // update shows that a rate above zero then keeps it queued.
    instance.Set_Rate(1.0f);
    EXPECT_TRUE(instance.Is_Dirty());
    m_graph->Update(Dt);
    EXPECT_TRUE(instance.Is_Dirty());
}

TEST_F(Particle_Instance_Test, Local_Space_Particles_Follow_Their_Instance_World_Space_Ones_Stay)
{
    // World space first, then local space, with the same moves. The instance goes from y = 0 to y
    // = 7 after ten updates, so a particle's y tells whether it was left behind.
    for (const JQZ_ORVO::u32 flags : {0u, u32(Emitter_Local_Space)}) {
        SCOPED_TRACE(flags);
        Emitter_Desc e = Steady();
        e.flags = flags;
        Load({e});
        Particle_Effect_Impl& effect = Make_Effect();
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
        instance->Set_Transform(Translation(1, 0, 0));
        Run(10);
        instance->Set_Transform(Translation(1, 7, 0));
        const size_t before = Particles(effect).size();
        Run(2); // the second update uploads what the first wrote after the move
        const Common_Render_Data_DX9& common = Get_Common_Render_Data(*m_system);
        ASSERT_GE(common.Previous_Count(), before);
        const u8* v = common.Upload_Buffer();
        float first_y, last_y;
        std::memcpy(&first_y, v + 4, 4);
        std::memcpy(&last_y, v + (common.Previous_Count() - 1) * Particle_Vertex_Bytes + 4, 4);
        // The oldest particle was born before the move; the newest after it.
        EXPECT_EQ(first_y, flags ? 7.0f : 0.0f);
        EXPECT_EQ(last_y, 7.0f);
        // The next pass loads a new block, so this one is released first, users before what they
        // use: effects, system, block, source, stream. The instance handle is still held here; an
        // instance may outlive its effect.
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        m_stream.Reset();
    }
}

TEST_F(Particle_Instance_Test, Quad_Vertices_Carry_Frames_And_Stretch_At_Rest)
{
    // One particle at rest of size 2 (half size 1), lifetime 1 s, 4 x 2 frames at 342 frames per unit
    // of age: one update after its birth its age is 1/60 and its frame 5.7.
    Emitter_Desc e;
    e.render_type = Render_Quads;
    e.duration = 100.0f;
    // Rate 600 offers 100 births in the first update; the limit of one per 100 s cycle lets a
    // single particle through, and no second one follows during the test.
    e.max_per_cycle = 1;
    e.rate = Constant(600.0f);
    e.size = Constant(2.0f);
    e.columns = 4;
    e.rows = 2;
    e.frames = Constant(342.0f);
    e.stretch_base = 0.25f;
    Load({e});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
    // The vertices lag one update behind the simulation: after three updates they show the
    // particle as the second left it, born in the first and aged once.
    Run(3);
    const Common_Render_Data_DX9& common = Get_Common_Render_Data(*m_system);
    ASSERT_EQ(common.Previous_Count(), 1u);
    float orientation[4], uv[2];
    std::memcpy(orientation, common.Upload_Buffer() + 16, 16);
    std::memcpy(uv, common.Upload_Buffer() + 32, 8);
    EXPECT_EQ(orientation[0], 1.0f);
    EXPECT_EQ(orientation[1], 0.0f);
    EXPECT_EQ(orientation[2], 0.0f);
    EXPECT_EQ(orientation[3], 0.25f);
    // Frame 5.7 is cut to 5. With four columns that is column 1 of row 1, so the corner lies at
    // 1/4 and 1/2.
    EXPECT_EQ(uv[0], 0.25f);
    EXPECT_EQ(uv[1], 0.5f);
}

TEST_F(Particle_Instance_Test, An_Effect_Only_The_System_Holds_Is_Dropped_At_The_Next_Update)
{
    Load({Steady(), Steady()});
    // The system is made here and not through Make_Effect, since the allocator has to be set
    // before an effect exists, and since the fixture would keep a reference to the effect that
    // must be dropped below.
    m_system = Create_Particle_System(m_level, 1000, 0x10000, Dt);
    JQZ_ORVO::Ref_Ptr<Counting_Allocator> allocator(new Counting_Allocator);
    m_system->Set_Particle_Allocator(JQZ_ORVO::Ref_Ptr<Particle_Allocator>(allocator.Get()));
    JQZ_ORVO::Ref_Ptr<Particle_Effect> effect = m_system->Create_Effect(*m_source, m_block, -1);
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect->Create_Instance(0.0f);
    Run(5);
    EXPECT_EQ(allocator->allocated, 2);
    EXPECT_EQ(allocator->freed, 0);
    effect.Reset();
    Run(1);
    EXPECT_EQ(allocator->freed, 2);
    // The instance the game still holds outlives its effect and still takes commands.
    instance->Stop();
    instance->Set_Transform(Translation(1, 1, 1));
}

TEST_F(Particle_Instance_Test, An_Effect_Whose_Block_Arrives_Later_Becomes_Usable_Then)
{
    // The stream is opened by hand instead of through Load, so that the effect can be created
    // while its block is still pending.
    Pack(Effect_Writer().Text({Steady()}, {}));
    m_stream = Create_Stream("stream.dat");
    m_stream->Open();
    m_source = std::make_unique<Stream_Scene_Source>(*m_stream);
    ASSERT_TRUE(Stream_Test::Pump(*m_stream->Get_Streamer(), [&] {
        m_stream->Update();
        return m_stream->Get_When_Ready() != nullptr;
    }));
    const JQZ_ORVO::s32 id = m_stream->Get_When_Ready()->Find(5, JQZ_Core_Dec_2005::Generate_MiniMD5("fx"));
    m_source->Get_Typed_Block(m_block, static_cast<JQZ_ORVO::u32>(id), Block_Tag("PRTC"));
    ASSERT_EQ(m_block.Value(), nullptr);
    m_system = Create_Particle_System(m_level, 1000, 0x10000, Dt);
    JQZ_ORVO::Ref_Ptr<Particle_Effect> effect = m_system->Create_Effect(*m_source, m_block, -1);
    EXPECT_FALSE(effect->Is_Loaded());
    // An effect without its block hands out an instance that is finished from the start, not a
    // null handle.
    EXPECT_TRUE(effect->Create_Instance(0.0f)->Is_Finished());
    Run(1);
    ASSERT_TRUE(Stream_Test::Pump(*m_stream->Get_Streamer(), [&] {
        m_stream->Update();
        return m_block.Value() != nullptr;
    }));
    EXPECT_TRUE(effect->Is_Loaded());
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect->Create_Instance(0.0f);
    EXPECT_FALSE(instance->Is_Finished());
    Run(3);
    EXPECT_FALSE(Particles(static_cast<Particle_Effect_Impl&>(*effect)).empty());
}

/// Keeps what a view collects with the sort positions given.
class Keep_Processor final : public Tridex_Object_Processor {
public:
    // An object added without a position is recorded with -1, which matches neither of the depths
    // 3 and 8 used below.
    void Add(Tridex_Object* object) override { Add_With_Position(object, nullptr); }
    void Add_With_Position(Tridex_Object* object, const float* position) override
    {
        objects.push_back(object);
        zs.push_back(position ? position[2] : -1.0f);
    }
    std::vector<Tridex_Object*> objects;
    std::vector<float> zs;
};

TEST_F(Particle_Instance_Test, Per_Instance_Slots_Draw_Each_Instance_Apart_At_Its_Place_Shared_Ones_Together)
{
    for (const JQZ_ORVO::u32 flags : {0u, u32(Emitter_Slot_Per_Instance)}) {
        SCOPED_TRACE(flags);
        Emitter_Desc e = Steady();
        e.render_type = Render_Quads;
        e.flags = flags;
        // Births spread over a shell between 0.5 and 1 around the instance, which gives the
        // particles different heights for the order check below.
        e.spawn = {0.5f, 1.0f, -90, 90, 0, 360};
        Load({e});
        Particle_Effect_Impl& effect = Make_Effect();
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> a = effect.Create_Instance(0.0f);
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> b = effect.Create_Instance(0.0f);
        a->Set_Transform(Translation(0, 0, 3));
        b->Set_Transform(Translation(0, 0, 8));
        Run(4);
        Keep_Processor processor;
        const View_Setup view(Mtx44::Identity(), Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f);
        m_system->Process(view, processor);
        const Emitter_Runtime& runtime = *effect.Runtimes()[0];
        if (!flags) {
            ASSERT_EQ(processor.objects.size(), 1u);
            EXPECT_EQ(processor.objects[0], &runtime.m_slots[0]->object);
            // The low bits of the stream frequency hold the count of particles drawn. After four
            // updates the births of three have been uploaded: 3 x 10 for two instances is 60.
            EXPECT_EQ(runtime.m_slots[0]->geometry.m_streams[0].frequency, D3DSTREAMSOURCE_INDEXEDDATA | 60u);
        } else {
            // Slots by instance id (199 and 198, ascending), each sorted by its instance's place.
            ASSERT_EQ(processor.objects.size(), 2u);
            // a was created first and has id 199 at z = 3; b has 198 at z = 8. Ascending ids put b
            // first.
            EXPECT_EQ(processor.objects[0], &runtime.m_slots[198]->object);
            EXPECT_EQ(processor.objects[1], &runtime.m_slots[199]->object);
            EXPECT_EQ(processor.zs[0], 8.0f);
            EXPECT_EQ(processor.zs[1], 3.0f);
            EXPECT_EQ(runtime.m_slots[199]->geometry.m_streams[0].frequency, D3DSTREAMSOURCE_INDEXEDDATA | 30u);
            // Inside a group the particles are in ascending y.
            const std::vector<Particle> p = Particles(effect);
            // Neighbours of different instances are skipped, since the order in y starts afresh
            // where a new group begins.
            for (size_t i = 1; i < p.size(); ++i) {
                if (p[i].instance_id == p[i - 1].instance_id) {
                    EXPECT_LE(p[i - 1].y, p[i].y) << i;
                }
            }
        }
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        m_stream.Reset();
    }
}

} // namespace
