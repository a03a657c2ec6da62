// A recording device ready for tests.
#pragma once

#include "D3D9/recording/Recording_Direct3D.h"

#include <gtest/gtest.h>

namespace JQZ_D3D9_Test {

/// Windowed presentation parameters of the given size with a D24S8 depth buffer.
inline D3DPRESENT_PARAMETERS Windowed_Parameters(UINT width, UINT height)
{
    // Fields not set below stay zero through the braces, so back buffer count, format and
    // multisampling are left to the device's defaults.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return pp;
}

class Recording_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_d3d = m_recorder.Create_Direct3D();
        D3DPRESENT_PARAMETERS pp = Windowed_Parameters(1280, 720);
        // If this fails, the test body is skipped but TearDown still runs, with m_device possibly
        // null.
        ASSERT_EQ(D3D_OK, m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &m_device));
        // Creating the device may itself be recorded, so the list is emptied to let a test see
        // just its own calls.
        m_recorder.Clear_Calls();
    }
    void TearDown() override
    {
        if (m_device) {
            m_device->Release();
        }
        m_d3d->Release();
        // The message calls front(), which is evaluated only when the expectation fails and the
        // list therefore holds an object.
        EXPECT_TRUE(m_recorder.Live_Objects().empty()) << m_recorder.Live_Objects().front();
    }

    JQZ_D3D9::Recorder m_recorder;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

} // namespace JQZ_D3D9_Test
