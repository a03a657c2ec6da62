// The movie's picture planes copied row by row into the locked textures of their render targets.
#include "Video/Movie_Planes.h"

#include "Engine/Component_Id_Registry.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Render_Targets_DX9.h"
#include "Video/Movie_Player.h"

#include <algorithm>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Shows the movie's current picture on the GPU through three 8-bit luminance render targets, one
// for each plane of a YUV picture. These names tie the two halves together: the targets are
// created under ids made from them, and an upload finds its target again by name, so creation must
// come first. Each upload fits the target to its plane, then copies the rows under a texture lock.
const char* const Plane_Names[3] = {"video_y", "video_u", "video_v"};
// No device takes textures larger than this.
constexpr u32 Largest_Side = 16384;

bool Upload_Plane(const char* name, const u8* plane, u32 width, u32 height)
{
    Weak_Handle<Render_Target> handle;
    Find_Render_Target_Handle(name, handle);
    Render_Target* target = handle.Get();
    if (!target || !plane || width == 0 || height == 0)
        return false;
    // The plane takes the picture's own size, so that its texture coordinates span the picture.
    const Render_Size size = target->Get_Size();
    // Clamping to 0 keeps a negative size from becoming a huge unsigned one. Since 0 never equals
    // the checked width or height, such a target goes on to the resize.
    if (u32(std::max(size.width, 0)) != width || u32(std::max(size.height, 0)) != height) {
        if (!g_D3D9ResourceCollector || width > Largest_Side || height > Largest_Side)
            return false;
        target->Resize(s32(width), s32(height));
    }
    // Fetched after the resize, so that the copy goes to the texture the target holds now.
    IDirect3DTexture9* texture = target->Get_Texture_Cell() ? target->Get_Texture_Cell()->p_hw_texture : nullptr;
    if (!texture)
        return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD)) || !locked.pBits)
        return false;
    u8* bits = static_cast<u8*>(locked.pBits);
    // Source rows are packed, but texture rows lie Pitch bytes apart. With width 100 and pitch
    // 128, row 2 is read at offset 200 and written at 256.
    for (u32 y = 0; y < height; ++y)
        std::memcpy(bits + std::ptrdiff_t(y) * locked.Pitch, plane + std::size_t(y) * width, width);
    texture->UnlockRect(0);
    return true;
}

} // namespace

void Create_Movie_Plane_Targets(JQZ_ORVO::Owner_Ptr<Render_Target> (&out)[3])
{
    Component_Id_Registry& ids = Get_Component_Id_Registry();
    // Each takes its picture's size at the first upload.
    Create_Render_Target(out[0], ids.Get_Id(Plane_Names[0]), {2, 2}, D3DFMT_L8, true);
    Create_Render_Target(out[1], ids.Get_Id(Plane_Names[1]), {1, 1}, D3DFMT_L8, true);
    Create_Render_Target(out[2], ids.Get_Id(Plane_Names[2]), {1, 1}, D3DFMT_L8, true);
}

bool Upload_Movie_Planes(const Movie_Player& player)
{
    const u32 width = player.Get_Width();
    const u32 height = player.Get_Height();
    if (!player.Get_Plane_Y() || width == 0 || height == 0)
        return false;
    const bool y = Upload_Plane(Plane_Names[0], player.Get_Plane_Y(), width, height);
    // Halves round down, as they do where the player places its planes. All three uploads run even
    // if one fails, so false can leave some planes new.
    const bool u = Upload_Plane(Plane_Names[1], player.Get_Plane_U(), width / 2, height / 2);
    const bool v = Upload_Plane(Plane_Names[2], player.Get_Plane_V(), width / 2, height / 2);
    return y && u && v;
}

bool Upload_Movie_Planes() { return Upload_Movie_Planes(Get_Process_Movie_Player()); }

} // namespace JQZ_Ombrelite_Jul_2007
