// Render objects: one mesh to draw with its world matrix and render settings.
#pragma once

#include "Engine/Scene_Stream.h"
#include "K_Olva/Mtx44.h"
#include "Render/Mesh_Draw_Data.h"
#include "Render/Parameter_Block.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct View_Setup;

/// A new parameter block of material for mapping group, or null while no parameter mapping
/// exists (the renderer installs one).
Parameter_Block* Create_Material_Parameter_Block(const void* material, JQZ_ORVO::u32 group);

/// What the scene reads of a 'MESH' payload.
struct Mesh_Fields {
    JQZ_ORVO::u32 m_partition_bits; ///< chooses the object's partition
    JQZ_ORVO::u32 m_render_slot;    ///< 0xDEAF: the material's slot
    const void* m_material;         ///< the material object (a 'MAT ' block), checked
    const Material_Data* m_material_data; ///< the live material block the mesh links to, or null
    JQZ_ORVO::Stream_Ref m_tweak_record; ///< stream reference of the tweak record (not followed here)
    const void* m_geometry;         ///< what the word at byte 16 names: a 'MGEO' object for a static mesh
};

/// Reads and checks the 'MESH' object of handle; false when it is missing or malformed.
bool Read_Mesh_Fields(const Scene_Stream& stream, const void* mesh, Mesh_Fields& out);

/// One mesh with its world matrix and render settings, handed to the renderer.
class Tridex_Object {
public:
    /// An object bound to no mesh.
    Tridex_Object() = default;
    /// Binds the object to the mesh of handle.
    Tridex_Object(const Scene_Stream& stream, const Resource_Handle& mesh);
    Tridex_Object(const Tridex_Object&) = delete;
    Tridex_Object& operator=(const Tridex_Object&) = delete;
    /// Frees the parameter block and releases the mesh.
    ~Tridex_Object();

    /// Copies the handle and derives parameter block, render states, sort bias and render slot
    /// from the mesh; a missing or malformed mesh leaves those at zero. A mesh naming live
    /// geometry whose material names a live shader is drawn with them (m_draw_data points at the
    /// object's own record; owners that draw otherwise set m_draw_data after this).
    void Assign(const Scene_Stream& stream, const Resource_Handle& mesh);

    Resource_Handle m_mesh;                         ///< the 'MESH' block
    const View_Setup* m_view = nullptr;             ///< view of the pass that last handed it out
    const JQZ_ORVO::Mtx44* m_world_matrix = nullptr; ///< the owner's world matrix
    const float* m_first_color = nullptr;           ///< owner's first colour vector
    const float* m_second_color = nullptr;          ///< owner's second colour vector
    JQZ_ORVO::u32 m_owner_word = 0;                 ///< set by the owner
    float m_sort_bias = 0.0f;                       ///< small per-object depth bias
    Parameter_Block* m_parameter_block = nullptr;   ///< shader parameters
    JQZ_ORVO::u8 m_render_states[3] = {0, 0, 0};    ///< render-state bytes
    JQZ_ORVO::u8 m_render_slot = 0;                 ///< render slot
    JQZ_ORVO::u32 m_partition_bits = 0;             ///< the mesh's partition bits, read once when bound
    const Mesh_Draw_Data* m_draw_data = nullptr;    ///< shader and geometry; not drawn without
    const JQZ_ORVO::Mtx44* m_bone_matrices = nullptr; ///< the current bone matrices, or null
    JQZ_ORVO::u32 m_bone_matrix_count = 0;          ///< how many there are
    Mesh_Draw_Data m_static_draw;                   ///< the mesh's own geometry and shader
};

/// Gives the next sort bias: a process-wide counter raised by 0.0001 and reset past 0.1.
float Next_Sort_Bias();
/// Sets the sort-bias counter (tests).
void Reset_Sort_Bias(float value);

} // namespace JQZ_Ombrelite_Jul_2007
