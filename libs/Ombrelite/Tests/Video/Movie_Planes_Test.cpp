// The movie's planes copied into the three L8 plane targets on the recording device.
#include "Movie_Clip_Writer.h"
#include "Recording_Test_Device.h"

#include "Core/Scratch_Folder.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Video/Movie_Planes.h"
#include "Video/Movie_Player.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Movie_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

// Time stands still for the player, so the clip's first picture, at 0 ms, is the one due.
u32 Fixed_Clock() { return 5000; }

// Builds in order of need: device, collector on it, plane targets. TearDown goes back the other
// way, after stopping the movie.
class Movie_Planes_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Is_Made());
        ASSERT_EQ(0, SDL_Init(0)) << SDL_GetError();
        ASSERT_EQ(D3D_OK, m_device.Create());
        Create_Collector(m_device.Get());
        Create_Movie_Plane_Targets(m_targets);
        Set_Movie_Clock(&Fixed_Clock);
    }
    void TearDown() override
    {
        Stop_Movie();
        Set_Movie_Clock(nullptr);
        // The targets hold textures of the device, so they go before the collector and the device.
        for (Owner_Ptr<Render_Target>& target : m_targets)
            target.Reset();
        Destroy_Collector();
        m_device.Release();
        SDL_Quit();
    }
    // Bytes of the plane texture: rows x columns of the top-left corner, the value at (x, y).
    u8 Texel(int plane, u32 x, u32 y)
    {
        IDirect3DTexture9* texture = m_targets[plane]->Get_Texture_Cell()->p_hw_texture;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
        // Rows are Pitch bytes apart, which may be more than the plane's width; an L8 texel is one
        // byte.
        const u8 value = static_cast<const u8*>(locked.pBits)[std::ptrdiff_t(y) * locked.Pitch + x];
        texture->UnlockRect(0);
        return value;
    }

    Testing::Scratch_Folder m_folder{"tessery_planes_"};
    Test_Device::Recording_Device m_device;
    // Y, Cb and Cr, in that order.
    Owner_Ptr<Render_Target> m_targets[3];
};

// Plays two clips of one solid colour each through the same targets, so the second upload has to
// change their size.
TEST_F(Movie_Planes_Test, Each_Plane_Target_Takes_Its_Planes_Own_Size_And_Bytes)
{
    EXPECT_EQ(D3DFMT_L8, m_targets[1]->Get_Format());
    EXPECT_FALSE(Upload_Movie_Planes()) << "no picture yet";

    struct Case {
        u32 width, height;
        Colour colour;
    };
    // A clip wider than the former fixed planes, then a smaller one: each fills its targets exactly.
    const Case cases[] = {{2080, 32, {145, 54, 34}}, {64, 48, {81, 90, 240}}};
    for (const Case& c : cases) {
        Clip_Spec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.colours = {c.colour};
        const std::string path = m_folder / "clip.ogg";
        ASSERT_TRUE(Write_Clip(path, spec));
        ASSERT_TRUE(Start_Movie(path.c_str())) << c.width;
        ASSERT_TRUE(Update_Movie()) << c.width;
        ASSERT_TRUE(Upload_Movie_Planes()) << c.width;
        const u32 expected[3] = {c.colour.y, c.colour.cb, c.colour.cr};
        for (int p = 0; p < 3; ++p) {
            // Chroma planes are half as wide and half as high: 2080 by 32 gives 1040 by 16.
            const u32 w = p ? c.width / 2 : c.width;
            const u32 h = p ? c.height / 2 : c.height;
            EXPECT_EQ(int(w), m_targets[p]->Get_Size().width) << c.width << " plane " << p;
            EXPECT_EQ(int(h), m_targets[p]->Get_Size().height) << c.width << " plane " << p;
            // First, middle and last rows and columns, so a plane that is shifted or not filled to
            // its edge shows.
            for (u32 y : {0u, h / 2, h - 1})
                for (u32 x : {0u, w / 2, w - 1})
                    EXPECT_LE(std::abs(int(expected[p]) - Texel(p, x, y)), 3)
                        << c.width << " plane " << p << " at " << x << "," << y;
        }
        // The next round writes its clip to the same path, so the player must be done with this
        // one.
        Stop_Movie();
    }
}

} // namespace
