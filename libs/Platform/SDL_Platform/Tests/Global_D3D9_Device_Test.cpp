// The process-wide render device pointer keeps exactly one reference.
#include "SDL_Platform/Global_D3D9_Device.h"

#include "D3D9/D3D9.h"
#include "D3D9/recording/Recording_Direct3D.h"

#include <gtest/gtest.h>

namespace {

// Checks with recorded devices that the global pointer holds one reference to its device and gives
// it back when replaced or cleared. The helper adds a reference and returns what Release reports,
// leaving the count as it was.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

TEST(Global_D3D9_Device, HoldsOneReferenceAndReleasesItWhenReplaced)
{
    JQZ_D3D9::Recorder recorder;
    IDirect3D9* d3d = recorder.Create_Direct3D();
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice9* first = nullptr;
    IDirect3DDevice9* second = nullptr;
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &first));
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &second));
    // Later counts are compared with this one, not with a fixed number; the second device, created
    // alike, is held to it too.
    const ULONG base = References(first);

    vzn::Set_Global_D3D9_Device(first);
    EXPECT_EQ(vzn::Get_Global_D3D9_Device(), first);
    EXPECT_EQ(References(first), base + 1);
    vzn::Set_Global_D3D9_Device(first);
    EXPECT_EQ(References(first), base + 1) << "the same device again changes nothing";
    vzn::Set_Global_D3D9_Device(second);
    EXPECT_EQ(References(first), base);
    EXPECT_EQ(References(second), base + 1);
    // Null drops the last global reference, leaving the test's own to release.
    vzn::Set_Global_D3D9_Device(nullptr);
    EXPECT_EQ(vzn::Get_Global_D3D9_Device(), nullptr);
    EXPECT_EQ(References(second), base);

    second->Release();
    first->Release();
    d3d->Release();
}

} // namespace
