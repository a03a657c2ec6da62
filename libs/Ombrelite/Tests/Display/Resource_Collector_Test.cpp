// The device resource collector on the recording device: entries, holders and the reset round trip.
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Geometry_Data_DX9.h"

#include "Recording_Fixture.h"
#include "Test_Effects.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;

// A holder is the address of an interface pointer. Creating or fetching through the collector
// fills the pointer and, for what a reset would destroy, records that address in an entry. A reset
// empties the recorded holders and refills those whose resource can be made again, so a holder has
// to stay in place until it is released through the collector. The tests watch the holders, the
// entry lists and the recorder's live objects and calls.
class Collector_Test : public JQZ_D3D9_Test::Recording_Test {
protected:
    void SetUp() override
    {
        Recording_Test::SetUp();
        Create_Collector(m_device);
        m_collector = g_D3D9ResourceCollector;
    }
    void TearDown() override
    {
        Destroy_Collector();
        Recording_Test::TearDown();
    }
    // Releases everything for a reset, resets the device and restores.
    JQZ_ORVO::u32 Reset_Round_Trip()
    {
        // Default-pool resources must be gone before Reset, which Direct3D 9 otherwise refuses,
        // and can be made again only after it.
        m_collector->Release_For_Reset();
        D3DPRESENT_PARAMETERS pp = JQZ_D3D9_Test::Windowed_Parameters(1280, 720);
        // EXPECT is used because ASSERT cannot leave a function that returns a value. The check
        // for an empty list is needed since back() on an empty vector is undefined.
        EXPECT_EQ(D3D_OK, m_device->Reset(&pp)) << (m_recorder.Calls().empty() ? "" : m_recorder.Calls().back());
        // The result is the number of entries that could not be made again, 0 when everything is
        // back.
        return m_collector->Restore_After_Reset();
    }
    // Whether the object named name is alive with refs references.
    bool Is_Live(const std::string& name, int refs) const
    {
        // The space after the name keeps it from matching a longer name that begins the same way.
        for (const std::string& line : m_recorder.Live_Objects())
            if (line.rfind(name + " ", 0) == 0 && line.find(" refs=" + std::to_string(refs)) != std::string::npos)
                return true;
        return false;
    }

    // A borrowed copy of the global pointer. It dangles once Destroy_Collector has run, so a test
    // that destroys the collector early must not use it afterwards.
    D3D9ResourceCollector* m_collector = nullptr;
};

TEST_F(Collector_Test, Managed_Resources_Get_No_Entry_And_Only_Count_References)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    // Direct3D keeps managed resources through a reset, so the collector has nothing to make again
    // and needs no entry for them.
    ASSERT_EQ(D3D_OK, m_collector->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr));
    EXPECT_TRUE(m_collector->Vertex_Buffers().empty());
    IDirect3DVertexBuffer9* second = vb;
    // The pointer is copied first and the new holder's address is then handed over, which adds the
    // reference that second will later release.
    m_collector->AddRef_Vertex_Buffer(&second);
    EXPECT_TRUE(m_collector->Vertex_Buffers().empty());
    m_collector->Release_Vertex_Buffer(&vb);
    EXPECT_EQ(nullptr, vb);
    // The first release emptied only its own holder; the buffer lives on through the reference of
    // second.
    EXPECT_EQ(1u, m_recorder.Live_Objects().size());
    m_collector->Release_Vertex_Buffer(&second);
    EXPECT_TRUE(m_recorder.Live_Objects().empty());
}

TEST_F(Collector_Test, Every_Default_Pool_Family_Is_Made_Again_With_Its_Arguments_After_A_Reset)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DTexture9* tex = nullptr;
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(D3D_OK, m_collector->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr));
    ASSERT_EQ(D3D_OK, m_collector->CreateIndexBuffer(48, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr));
    ASSERT_EQ(D3D_OK, m_collector->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                 D3DPOOL_DEFAULT, &tex, nullptr));
    ASSERT_EQ(D3D_OK, m_collector->CreateRenderTarget(320, 180, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &rt,
                                                      nullptr));
    // Names are given once per object made, so a new name is a new object.
    const std::string old[4] = {m_recorder.Name_Of(vb), m_recorder.Name_Of(ib), m_recorder.Name_Of(tex),
                                m_recorder.Name_Of(rt)};
    // Leaves only the remakes in the log, so each count of 1 below means made again exactly once.
    m_recorder.Clear_Calls();
    EXPECT_EQ(0u, Reset_Round_Trip());
    // The variables are read after the reset, so these are the pointers that the collector wrote
    // back through the holders.
    const void* now[4] = {vb, ib, tex, rt};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(nullptr, now[i]) << i;
        EXPECT_NE(old[i], m_recorder.Name_Of(now[i])) << i;
    }
    EXPECT_EQ(1u, m_recorder.Calls_Named("CreateVertexBuffer").size());
    EXPECT_EQ(1u, m_recorder.Calls_Named("CreateIndexBuffer").size());
    EXPECT_EQ(1u, m_recorder.Calls_Named("CreateTexture").size());
    EXPECT_EQ(1u, m_recorder.Calls_Named("CreateRenderTarget").size());
    // Each release takes the holder off its entry, and an entry without holders must disappear
    // from its list.
    m_collector->Release_Vertex_Buffer(&vb);
    m_collector->Release_Index_Buffer(&ib);
    m_collector->Release_Texture(&tex);
    m_collector->Release_Surface(&rt);
    EXPECT_TRUE(m_collector->Vertex_Buffers().empty());
    EXPECT_TRUE(m_collector->Index_Buffers().empty());
    EXPECT_TRUE(m_collector->Textures().empty());
    EXPECT_TRUE(m_collector->Surfaces().empty());
}

TEST_F(Collector_Test, Two_Holders_Share_The_New_Texture_And_The_Entry_Outlives_Its_First_Holder)
{
    IDirect3DTexture9* first = nullptr;
    ASSERT_EQ(D3D_OK, m_collector->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                 &first, nullptr));
    IDirect3DTexture9* second = first;
    // Without this call the collector would not know the address of second, which would keep
    // pointing to the old texture after the reset.
    m_collector->AddRef_Texture(&second);
    ASSERT_EQ(0u, Reset_Round_Trip());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    const std::string name = m_recorder.Name_Of(first);
    // One reference for each of the two holders: the collector must keep none of its own, or the
    // texture would outlive its owners.
    EXPECT_TRUE(Is_Live(name, 2)) << m_recorder.Live_Objects().front();

    m_collector->Release_Texture(&first);
    EXPECT_EQ(nullptr, first);
    ASSERT_EQ(1u, m_collector->Textures().size());
    // The first holder has left the entry and the remaining one has moved up to index 0. The next
    // reset shows that the entry still works through it.
    EXPECT_EQ(&second, m_collector->Textures()[0].holders[0]);
    ASSERT_EQ(0u, Reset_Round_Trip());
    EXPECT_NE(nullptr, second);
    m_collector->Release_Texture(&second);
    EXPECT_TRUE(m_collector->Textures().empty());
    EXPECT_TRUE(m_recorder.Live_Objects().empty());
}

TEST_F(Collector_Test, Fetched_Surfaces_Stay_Empty_After_A_Reset_Until_Fetched_Again)
{
    IDirect3DSurface9* back = nullptr;
    // The back buffer belongs to the device, so the collector can only fetch it and has no
    // arguments to make it again with.
    ASSERT_EQ(D3D_OK, m_collector->GetRenderTarget(0, &back));
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr));
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(D3D_OK, m_collector->GetSurfaceLevel(managed, 0, &level));
    // The single entry is the one for back.
    ASSERT_EQ(1u, m_collector->Surfaces().size()) << "a managed texture's level is not recorded";
    // Releasing must also work for a holder that has no entry.
    m_collector->Release_Surface(&level);

    ASSERT_EQ(0u, Reset_Round_Trip());
    EXPECT_EQ(nullptr, back);
    m_collector->Release_Surface(&back); // the owner lets go of the emptied holder: its entry goes
    EXPECT_TRUE(m_collector->Surfaces().empty());
    ASSERT_EQ(D3D_OK, m_collector->GetRenderTarget(0, &back));
    EXPECT_NE(nullptr, back);
    EXPECT_EQ(1u, m_collector->Surfaces().size());
    m_collector->Release_Surface(&back);
    // The texture was made on the device directly, so it is released directly as well.
    managed->Release();
}

TEST_F(Collector_Test, Effects_Survive_A_Reset_Through_Lost_And_Reset_Notices)
{
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(D3D_OK, m_collector->CreateEffect(k_test_effect, UINT(std::strlen(k_test_effect)), nullptr, nullptr, 0,
                                                nullptr, &effect, nullptr));
    // Unlike a texture, an effect is not made again: the same object is told of the loss and of
    // the reset, and so the pointer must stay the same.
    ID3DXEffect* before = effect;
    const std::string name = m_recorder.Name_Of(effect);
    m_recorder.Clear_Calls();
    ASSERT_EQ(0u, Reset_Round_Trip());
    EXPECT_EQ(before, effect);
    EXPECT_EQ(std::vector<std::string>{name + ".OnLostDevice()"}, m_recorder.Calls_Named("OnLostDevice"));
    EXPECT_EQ(std::vector<std::string>{name + ".OnResetDevice()"}, m_recorder.Calls_Named("OnResetDevice"));
    m_collector->Release_Effect(&effect);
    EXPECT_TRUE(m_collector->Effects().empty());
}

TEST_F(Collector_Test, A_Failed_Remake_Is_Reported_And_Retried_Until_It_Succeeds)
{
    IDirect3DTexture9* tex = nullptr;
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(D3D_OK, m_collector->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                 &tex, nullptr));
    ASSERT_EQ(D3D_OK, m_collector->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt,
                                                      nullptr));
    // Two failures are queued: the reset uses up the first, the first retry the second, and the
    // second retry succeeds.
    m_recorder.Fail_Next("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 2);
    EXPECT_EQ(1u, Reset_Round_Trip());
    EXPECT_EQ(nullptr, tex);
    // One failed entry must not keep the others from being made.
    EXPECT_NE(nullptr, rt);
    IDirect3DSurface9* kept = rt;
    EXPECT_EQ(1u, m_collector->Retry_Failed()) << "the second injected failure";
    EXPECT_EQ(nullptr, tex);
    EXPECT_EQ(0u, m_collector->Retry_Failed());
    EXPECT_NE(nullptr, tex);
    EXPECT_EQ(kept, rt) << "a retry leaves resources that were made alone";
    EXPECT_EQ(0u, m_collector->Failed_Count());
    m_collector->Release_Texture(&tex);
    m_collector->Release_Surface(&rt);
}

TEST_F(Collector_Test, An_Owner_Gone_While_Its_Remake_Failed_Is_Never_Written_Again)
{
    // The holder itself is on the heap so that it can be deleted below. A later write through its
    // address would then go into freed memory.
    auto* holder = new IDirect3DTexture9*(nullptr);
    ASSERT_EQ(D3D_OK, m_collector->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                 holder, nullptr));
    m_recorder.Fail_Next("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(1u, Reset_Round_Trip());
    m_collector->Release_Texture(holder); // empty: the owner still leaves the list
    delete holder;
    EXPECT_TRUE(m_collector->Textures().empty());
    // The count of 0 comes from an empty list: the entry left with its last holder, so nothing is
    // tried.
    EXPECT_EQ(0u, m_collector->Retry_Failed());
    EXPECT_TRUE(m_recorder.Live_Objects().empty());
}

TEST_F(Collector_Test, The_Holder_Convention_Works_With_And_Without_A_Collector)
{
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3D_OK, m_collector->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex, nullptr));
    // With a collector present, the holder has to leave its entry as well as drop the reference.
    Release_Device_Resource(&tex);
    EXPECT_TRUE(m_collector->Textures().empty());
    // From here on there is no collector, and the same call must release the texture and empty the
    // pointer by itself. TearDown calls Destroy_Collector once more.
    Destroy_Collector();
    ASSERT_EQ(D3D_OK, m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex, nullptr));
    Release_Device_Resource(&tex);
    EXPECT_EQ(nullptr, tex);
    EXPECT_TRUE(m_recorder.Live_Objects().empty());
}

TEST_F(Collector_Test, A_Holder_Refilled_Without_Being_Let_Go_Leaves_Its_Stale_Entry)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(D3D_OK, m_collector->GetRenderTarget(0, &back));
    ASSERT_EQ(0u, Reset_Round_Trip());
    // After the reset back is empty, but the old entry still lists its address. The second fetch
    // must take it off there, or one holder would stand in two entries and the size below would be
    // 2.
    ASSERT_EQ(D3D_OK, m_collector->GetRenderTarget(0, &back));
    ASSERT_EQ(1u, m_collector->Surfaces().size());
    m_collector->Release_Surface(&back);
    EXPECT_TRUE(m_collector->Surfaces().empty());
}

TEST_F(Collector_Test, Geometry_Buffer_Holders_Follow_The_Collector_Through_A_Reset)
{
    IDirect3DVertexBuffer9* made = nullptr;
    ASSERT_EQ(D3D_OK, m_collector->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &made, nullptr));
    {
        Vertex_Buffer_Ptr first;
        // The geometry holder records its own address with the collector, so made can be let go
        // and the buffer stays.
        first.Reset(made);
        m_collector->Release_Vertex_Buffer(&made);
        // Copying must record the copy's own address too; the reset then refills both, with one
        // reference for each.
        Vertex_Buffer_Ptr second(first);
        const std::string before = m_recorder.Name_Of(first.Get());
        ASSERT_EQ(0u, Reset_Round_Trip());
        ASSERT_NE(nullptr, first.Get());
        EXPECT_EQ(first.Get(), second.Get());
        EXPECT_NE(before, m_recorder.Name_Of(first.Get()));
        EXPECT_TRUE(Is_Live(m_recorder.Name_Of(first.Get()), 2));
    }
    // Leaving the scope destroyed both holders, which must take them off the entry and free the
    // buffer.
    EXPECT_TRUE(m_collector->Vertex_Buffers().empty());
    EXPECT_TRUE(m_recorder.Live_Objects().empty());
}

} // namespace
