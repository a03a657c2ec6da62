// Blend objects on the render device: morph-target blends computed on the processor into blend
// vertices and written into rotating device buffers whenever the weights change.
#pragma once

#include "Engine/DG_Transform.h"
#include "Engine/Scene_Stream.h"
#include "Render/Buffered_Mesh_Set.h"
#include "Render/Mesh_Draw_Data.h"
#include "Scenery/Blend_Object.h"
#include "Scenery/Tridex_Object.h"
#include "Scenery/Tridex_Object_Source.h"
#include "Visibility/Space_Partition.h"

#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

class Minidex;

/// The output of blending one vertex.
struct Blend_Vertex {
    float position[3];
    JQZ_ORVO::u8 reserved[12]; ///< zero; blending never writes it
    float third[4];
    float second[2];
};

static_assert(sizeof(Blend_Vertex) == 48, "a blend vertex is 48 bytes");

/// One stream of one 'BLND' entry: vertex data checked to lie inside its block.
struct Blend_Stream {
    const JQZ_ORVO::u8* data;
    JQZ_ORVO::u32 stride;
};

/// Most weighted entries blended per mesh.
constexpr JQZ_ORVO::u32 Max_Blend_Entries = 8;

/// One mesh of a blend object: its morph data, weights, blend vertices and device buffers.
class Blend_Mesh {
public:
    /// Reads and checks the 'BLND' payload (every range inside it) and the 'MESH' payload's
    /// geometry; Is_Valid tells whether both were usable.
    Blend_Mesh(const Scene_Stream& stream, const Resource_Handle& mesh, const Resource_Handle& blend);
    bool Is_Valid() const { return m_valid; }
    /// Weighted sum of the entries above 0.001 (at most eight) into the blend vertices.
    void Blend();
    /// Writes the blend vertices into the current pair and draws from it from now on.
    void Upload();

    std::vector<float> m_weights;               ///< one per entry
    std::vector<JQZ_ORVO::u32> m_target_ids;    ///< entry 0 is the base
    std::vector<Blend_Vertex> m_vertices;
    std::unique_ptr<Buffered_Mesh_Set> m_buffers;
    std::unique_ptr<Tridex_Object> m_item;
    Mesh_Draw_Data m_draw;
    AA_Box m_box{};                             ///< the 'MESH' block's box

private:
    Resource_Handle m_mesh;
    Resource_Handle m_blend;
    std::vector<Blend_Stream> m_positions, m_seconds, m_thirds; ///< one per entry
    bool m_valid = false;
};

/// A blend object filed in a level's drawable partition.
class Blend_Object_Impl final : public Blend_Object, public Tridex_Drawable {
public:
    /// Registers under id in the graph of the minidex's level and builds a mesh for every
    /// 'MBND' entry whose blocks are loaded and sound.
    Blend_Object_Impl(Minidex& minidex, Scene_Stream& stream, JQZ_ORVO::u32 mbnd_id, JQZ_ORVO::u32 id);
    ~Blend_Object_Impl() override;

    void Set_Parent(const Weak_Handle<DG_Transform>& parent) override;
    void Update(float dt) override;
    void Set_Weights(const float* begin, const float* end) override;
    JQZ_ORVO::u32 Get_Target_Count() const override;
    Blend_Target_Id_Range Get_Target_Ids() const override;
    void Set_Hidden(bool hidden) override { m_hidden = hidden; }
    void Set_Item_Word(JQZ_ORVO::u32 value) override;
    void Set_Item_Byte(JQZ_ORVO::u8 value) override;
    void Set_World_Matrix(const JQZ_ORVO::Mtx44& m) override;
    void Set_Colors(const float* first, const float* second) override;

    void Submit(const View_Setup& view, Tridex_Object_Processor& processor) override;
    void Get_Bounds(AA_Box& out) const override { out = m_world_bounds; }
    void Get_Center(JQZ_ORVO::Vec3& out) const override;

    /// The meshes.
    const std::vector<std::unique_ptr<Blend_Mesh>>& Get_Meshes() const { return m_meshes; }
    /// True until the next submission blends.
    bool Are_Weights_Dirty() const { return m_weights_dirty; }

private:
    void Move_Bounds();

    std::vector<std::unique_ptr<Blend_Mesh>> m_meshes;
    Resource_Handle m_mbnd;
    JQZ_ORVO::Mtx44 m_world = JQZ_ORVO::Mtx44::Identity();
    AA_Box m_local_bounds;
    AA_Box m_world_bounds;
    Weak_Handle<DG_Transform> m_parent;
    Drawable_Partition_Ref m_partition;
    bool m_hidden = false;
    bool m_weights_dirty = true;
};

} // namespace JQZ_Ombrelite_Jul_2007
