// The display on the OpenGL device (Mesa, no display): the scaled linear copy and a letterboxed frame read back.
#include "Display/Display_Control.h"

#include "D3D9/gl33/GL33_Direct3D.h"
#include "GL_Fixture.h"
#include "Render/Device_Holder.h"
#include "Render/Render_Target_Manager.h"
#include "SDL_Platform/SDL_Platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_D3D9_Test::GL_Test;

// Channel c (0 blue, 8 green, 16 red, 24 alpha) of a colour as a number.
float Channel(D3DCOLOR colour, int shift) { return float((colour >> shift) & 0xFF); }

// Direct3D's linear filter: pixel centres map to pixel centres, edges clamp.
D3DCOLOR Bilinear(const std::vector<D3DCOLOR>& source, int width, int height, float x, float y)
{
    // Positions outside the outermost pixel centres are pulled back onto them, so the border takes
    // the edge colour and the indices below stay in range.
    x = std::clamp(x, 0.0f, float(width - 1));
    y = std::clamp(y, 0.0f, float(height - 1));
    // Truncating equals rounding down here, because the clamp has already removed negative
    // positions.
    const int x0 = int(x), y0 = int(y);
    // In the last column or row the neighbour is the pixel itself, which avoids reading past the
    // end of the source.
    const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    D3DCOLOR out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float top = Channel(source[y0 * width + x0], shift) * (1 - fx) + Channel(source[y0 * width + x1], shift) * fx;
        const float bottom =
            Channel(source[y1 * width + x0], shift) * (1 - fx) + Channel(source[y1 * width + x1], shift) * fx;
        // A blend of values from 0 to 255 stays in that range, so rounding cannot carry into the
        // next channel.
        out |= D3DCOLOR(std::lround(top * (1 - fy) + bottom * fy)) << shift;
    }
    return out;
}

bool Close(D3DCOLOR a, D3DCOLOR b, float tolerance)
{
    // The tolerance applies to each channel on its own, alpha included; a single channel beyond it
    // is enough to fail.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::fabs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    return true;
}

using GL_Stretch_Test = GL_Test;

TEST_F(GL_Stretch_Test, A_Scaled_Linear_Copy_Matches_A_Bilinear_Reference)
{
    // A 4 x 2 source of distinct colours, each pixel cleared on its own.
    const int sw = 4, sh = 2;
    const std::vector<D3DCOLOR> source = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                          0xFF000000, 0xFF808080, 0xFFFF00FF, 0xFF00FFFF};
    IDirect3DSurface9* small = Make_Target(sw, sh);
    m_objects.push_back(small);
    ASSERT_EQ(D3D_OK, m_device->SetRenderTarget(0, small));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            // Clear without rectangles is limited to the viewport, so a viewport of 1 x 1 writes
            // exactly one pixel.
            const D3DVIEWPORT9 pixel = {DWORD(x), DWORD(y), 1, 1, 0.0f, 1.0f};
            m_device->SetViewport(&pixel);
            m_device->Clear(0, nullptr, D3DCLEAR_TARGET, source[y * sw + x], 1.0f, 0);
        }
    // Proves the source first, so a bad clear is not mistaken for a filtering error in the copies.
    ASSERT_EQ(source, Read(small));

    struct Case {
        RECT dest;
    };
    // The copies are 8 x 4 at the corner (twice the size), 16 x 8 at an offset (four times) and 6
    // x 3 at an odd offset (one and a half times, so pixels do not line up evenly).
    const Case cases[] = {{{0, 0, 8, 4}}, {{10, 20, 26, 28}}, {{3, 5, 9, 8}}};
    for (const Case& c : cases) {
        m_device->SetRenderTarget(0, m_target);
        // Wipes the previous copy, which the check for untouched pixels below depends on.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        const RECT from = {0, 0, sw, sh};
        ASSERT_EQ(D3D_OK, m_device->StretchRect(small, &from, m_target, &c.dest, D3DTEXF_LINEAR));
        const std::vector<D3DCOLOR> p = Read(m_target);
        const int dw = c.dest.right - c.dest.left, dh = c.dest.bottom - c.dest.top;
        int wrong = 0;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // Maps the centre of a target pixel back into the source. With 4 pixels stretched
                // to 8, x = 0 gives 0.5 * 4 / 8 - 0.5 = -0.25, which clamps to the first pixel,
                // and x = 1 gives 0.25, a quarter of the way to the second.
                const float sx = (float(x) + 0.5f) * float(sw) / float(dw) - 0.5f;
                const float sy = (float(y) + 0.5f) * float(sh) / float(dh) - 0.5f;
                const D3DCOLOR want = Bilinear(source, sw, sh, sx, sy);
                // The read-back covers the whole target, whose rows are k_size pixels long, so the
                // rectangle's corner is added to both coordinates.
                const D3DCOLOR got = p[(c.dest.top + y) * k_size + c.dest.left + x];
                // Allows 2 steps per channel for the precision of the hardware filter. Every wrong
                // pixel is counted, but only the first three are printed.
                if (!Close(want, got, 2.0f) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " want 0x" << want << " got 0x" << got;
            }
        EXPECT_EQ(0, wrong);
        // The bottom of a RECT is exclusive, so this is the first pixel below the copy's left
        // edge.
        EXPECT_EQ(0xFF000000u, p[(c.dest.bottom) * k_size + c.dest.left]) << "nothing outside the rectangle";
    }
}

TEST(GL_Display_Test, A_Frame_Drawn_Into_The_Frontbuffer_Lands_Letterboxed_In_The_Back_Buffer)
{
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    JQZ_D3D9::Use_GL33_Direct3D();
    ASSERT_TRUE(vzn::Create_Window(64, 48, "Tessery", SDL_WINDOW_OPENGL)) << SDL_GetError();
    {
        Display_Control_Start start = {};
        start.native_window = vzn::Get_Main_Window();
        start.vsync = false;
        JQZ_ORVO::Owner_Ptr<Display_Control> display;
        Create_Display_Control(display, start);
        JQZ_ORVO::Owner_Ptr<Render_Target_Manager> targets;
        Create_Render_Target_Manager(targets);
        auto& gl = static_cast<Display_Control_GL&>(*display);
        // 64 * 9 / 16 = 36 rows, which leaves 12, so each bar is 6 rows high and the image covers
        // rows 6 to 41.
        EXPECT_EQ(36, display->Get_Render_Size()->height);

        display->Begin_Frame();
        // Runs between the two frame calls, while the off-screen image is bound, so the colour
        // reaches the back buffer only through End_Frame's copy.
        targets->Clear(true, false, 0xFF20A040);
        display->End_Frame();

        IDirect3DSurface9* back = gl.Get_Back_Buffer();
        ASSERT_NE(nullptr, back);
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        ASSERT_EQ(64u, desc.Width);
        ASSERT_EQ(48u, desc.Height);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(D3D_OK, back->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        // Rows are stepped by the pitch, which may be larger than width * 4. Alpha is masked off,
        // so only the colour is compared.
        auto pixel = [&](int x, int y) {
            D3DCOLOR c;
            std::memcpy(&c, static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            return c & 0x00FFFFFF;
        };
        // The first, a middle and the last column are checked on both sides of each bar's edge, so
        // an image shifted by a single row fails.
        for (int x : {0, 31, 63}) {
            EXPECT_EQ(0u, pixel(x, 0)) << "top bar";
            EXPECT_EQ(0u, pixel(x, 5)) << "top bar";
            EXPECT_EQ(0x20A040u, pixel(x, 6)) << "image";
            EXPECT_EQ(0x20A040u, pixel(x, 41)) << "image";
            EXPECT_EQ(0u, pixel(x, 42)) << "bottom bar";
            EXPECT_EQ(0u, pixel(x, 47)) << "bottom bar";
        }
        // Has to come before the next frame, which uses the back buffer again.
        back->UnlockRect();
        // The next frame presents it.
        display->Begin_Frame();
        display->End_Frame();
        targets.Reset();
        display.Reset();
    }
    // The remaining references to the device are dropped while the window still exists, and only
    // then are the window and SDL closed.
    Set_Global_D3D9_Device(nullptr);
    Get_Device_Holder().Reset(nullptr);
    vzn::Destroy_Window();
    SDL_Quit();
}

} // namespace
