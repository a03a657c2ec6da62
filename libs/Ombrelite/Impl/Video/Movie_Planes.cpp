// The movie's picture planes copied row by row into the locked textures of their render targets.
#include "Video/Movie_Planes.h"

#include "Engine/Component_Id_Registry.h"
#include "Render/Render_Targets_DX9.h"
#include "Video/Movie_Player.h"

#include <algorithm>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

const char* const Plane_Names[3] = {"video_y", "video_u", "video_v"};

bool Upload_Plane(const char* name, const u8* plane, u32 width, u32 height)
{
    Weak_Handle<Render_Target> handle;
    Find_Render_Target_Handle(name, handle);
    Render_Target* target = handle.Get();
    if (!target || !plane)
        return false;
    IDirect3DTexture9* texture = target->Get_Texture_Cell() ? target->Get_Texture_Cell()->p_hw_texture : nullptr;
    if (!texture)
        return false;
    const Render_Size size = target->Get_Size();
    const u32 rows = std::min(height, u32(std::max(size.height, 0)));
    const u32 columns = std::min(width, u32(std::max(size.width, 0)));
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD)) || !locked.pBits)
        return false;
    u8* bits = static_cast<u8*>(locked.pBits);
    for (u32 y = 0; y < rows; ++y)
        std::memcpy(bits + std::ptrdiff_t(y) * locked.Pitch, plane + std::size_t(y) * width, columns);
    texture->UnlockRect(0);
    return true;
}

} // namespace

void Create_Movie_Plane_Targets(JQZ_ORVO::Owner_Ptr<Render_Target> (&out)[3])
{
    Component_Id_Registry& ids = Get_Component_Id_Registry();
    Create_Render_Target(out[0], ids.Get_Id(Plane_Names[0]), {2048, 1024}, D3DFMT_L8, true);
    Create_Render_Target(out[1], ids.Get_Id(Plane_Names[1]), {1024, 512}, D3DFMT_L8, true);
    Create_Render_Target(out[2], ids.Get_Id(Plane_Names[2]), {1024, 512}, D3DFMT_L8, true);
}

bool Upload_Movie_Planes()
{
    const u32 width = Get_Movie_Width();
    const u32 height = Get_Movie_Height();
    if (!Get_Movie_Plane_Y() || width == 0 || height == 0)
        return false;
    const bool y = Upload_Plane(Plane_Names[0], Get_Movie_Plane_Y(), width, height);
    const bool u = Upload_Plane(Plane_Names[1], Get_Movie_Plane_U(), width / 2, height / 2);
    const bool v = Upload_Plane(Plane_Names[2], Get_Movie_Plane_V(), width / 2, height / 2);
    return y && u && v;
}

} // namespace JQZ_Ombrelite_Jul_2007
