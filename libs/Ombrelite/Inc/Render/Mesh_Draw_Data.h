// What a drawable is drawn with: its shader, its geometry and its mesh's bones.
#pragma once

#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct Shader_Record;
struct Material_Data;
class Tweak_Material_DX9;
class Geometry_Data_DX9;

/// One bone of a skinned mesh.
struct Mesh_Bone {
    JQZ_ORVO::Mtx44 inverse_bind;  ///< from the mesh to the bone's rest frame
    JQZ_ORVO::u32 matrix_index;    ///< index into the drawable's current bone matrices
};

/// Filled by the mesh loader (or the particle renderer) for the drawables bound to a mesh.
struct Mesh_Draw_Data {
    Shader_Record* shader = nullptr;
    Geometry_Data_DX9* geometry = nullptr;
    const Material_Data* material = nullptr; ///< binds its textures when drawn; may be null
    /// The object's own instance of the material (its textures and data block), or null.
    const Tweak_Material_DX9* instance = nullptr;
    const Mesh_Bone* bones = nullptr;
    JQZ_ORVO::u32 bone_count = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007
