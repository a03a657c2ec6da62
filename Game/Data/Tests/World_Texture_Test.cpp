// The built data's textures and textured meshes in-process on the recording device: the checker as
// it is written in the data, the first level's painted ground as the picture generator writes it and
// bound on the scenery effect's sampler where the level draws it.
#include "Boot_Data_Test.h"
#include "Built_Blocks.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "D3D9/recording/Recording_Direct3D.h"
#include "Engine/Stream_Scene_Source.h"
#include "Game/Level_Resource_Set.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Resources/Resource_Set.h"
#include "Scenery/Draw_Sorted_Objects.h"
#include "Scenery/Tridex_Object.h"
#include "Scenery/View_Setup.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace {

class World_Texture_Test : public Boot_Data_Test {
protected:
    void SetUp() override
    {
        m_blocks = Built_Blocks::Of_The_Description();
        ASSERT_FALSE(m_blocks.empty());
        Boot_Data_Test::SetUp();
        if (HasFatalFailure())
            return;
        m_container->Get_Stream(m_stream, 0);
    }
    void TearDown() override
    {
        m_level.Reset();
        m_stream = Ref_Ptr<Stream>();
        Boot_Data_Test::TearDown();
    }
    void Step_More() override
    {
        if (m_level)
            m_level->Update();
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    std::vector<JQZ_Packer::Packed_Block> m_blocks;
    Ref_Ptr<Stream> m_stream;
    Ref_Ptr<Level_Resources> m_level;
};

} // namespace

// The data's textures load as written: the 16 x 16 checker, one A8R8G8B8 level texel by texel; the
// first level's painted ground, the picture generator's A8R8G8B8 at its described size. Drawn, the
// level map's vertex-coloured mesh binds no texture and the fourth layer's bank of ground binds the
// painted ground on stage 0 (the scenery effect's one sampler).
TEST_F(World_Texture_Test, The_Checker_Loads_As_Written_And_The_Painted_Ground_Is_Bound_Where_Drawn)
{
    m_level = Create_Level_Resources("levels.meadow_gate");
    ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); }));

    Stream_Scene_Source source(*m_stream);
    Resource_Handle texture;
    source.Get_Typed_Block(texture, Built_Blocks::Id_Of(m_blocks, "checker_texture"), Block_Tag("TEX "));
    Resource_Handle ground;
    source.Get_Typed_Block(ground, Built_Blocks::Id_Of(m_blocks, "fields_soil_texture"), Block_Tag("TEX "));
    std::vector<Resource_Handle> meshes(2);
    source.Get_Typed_Block(meshes[0], Built_Blocks::Id_Of(m_blocks, "meadow_gate_map_mesh"), Block_Tag("MESH"));
    source.Get_Typed_Block(meshes[1], Built_Blocks::Id_Of(m_blocks, "meadow_gate_l4_m0_mesh"), Block_Tag("MESH"));
    ASSERT_TRUE(Step_Until([&] { return texture.Value() && ground.Value() && meshes[0].Value() && meshes[1].Value(); }));

    IDirect3DBaseTexture9* const checker = *static_cast<IDirect3DBaseTexture9* const*>(texture.Value());
    ASSERT_NE(nullptr, checker);
    ASSERT_EQ(D3DRTYPE_TEXTURE, checker->GetType());
    EXPECT_EQ(1u, checker->GetLevelCount());
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(D3D_OK, static_cast<IDirect3DTexture9*>(checker)->GetLevelDesc(0, &desc));
    EXPECT_EQ(16u, desc.Width);
    EXPECT_EQ(16u, desc.Height);
    EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);
    // Cells of 4 texels, cream at the top left corner, brown beside and below it.
    D3DLOCKED_RECT rect{};
    ASSERT_EQ(D3D_OK, static_cast<IDirect3DTexture9*>(checker)->LockRect(0, &rect, nullptr, D3DLOCK_READONLY));
    const auto texel = [&](int x, int y) {
        return static_cast<const u32*>(rect.pBits)[y * rect.Pitch / 4 + x];
    };
    EXPECT_EQ(0xFFF0E0C0u, texel(0, 0));
    EXPECT_EQ(0xFFF0E0C0u, texel(3, 3));
    EXPECT_EQ(0xFF604020u, texel(4, 0));
    EXPECT_EQ(0xFF604020u, texel(0, 4));
    EXPECT_EQ(0xFFF0E0C0u, texel(15, 15));
    static_cast<IDirect3DTexture9*>(checker)->UnlockRect(0);

    IDirect3DBaseTexture9* const painted = *static_cast<IDirect3DBaseTexture9* const*>(ground.Value());
    ASSERT_NE(nullptr, painted);
    ASSERT_EQ(D3D_OK, static_cast<IDirect3DTexture9*>(painted)->GetLevelDesc(0, &desc));
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(64u, desc.Height);
    EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);

    // Each mesh drawn on its own from empty texture stages: the map's binds none, the bank the ground.
    const JQZ_ORVO::Mtx44 world = JQZ_ORVO::Mtx44::Identity();
    const View_Setup view(world, world, 1.5707964f, 1.0f, 10.0f, 1.0f);
    JQZ_D3D9::Recorder& recorder = m_device.Get_Recorder();
    const std::string bound[] = {"", "0:" + recorder.Name_Of(painted)};
    for (size_t i = 0; i < meshes.size(); ++i) {
        Tridex_Object object(source, meshes[i]);
        ASSERT_NE(nullptr, object.m_draw_data) << i;
        object.m_world_matrix = &world;
        Sort_Entry entry{0.0f, &object};
        Sort_Entry* const list[] = {&entry};
        for (DWORD stage = 0; stage < 8; ++stage)
            m_device.Get()->SetTexture(stage, nullptr);
        recorder.Clear_Calls();
        Draw_Sorted_Objects(view, list, list + 1, false, 15);
        EXPECT_EQ(std::vector<std::string>{bound[i]}, recorder.Draw_Textures()) << i;
        for (const std::string& call : recorder.Calls_Named("DrawIndexedPrimitive"))
            EXPECT_EQ(std::string::npos, call.find('[')) << call;
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}
