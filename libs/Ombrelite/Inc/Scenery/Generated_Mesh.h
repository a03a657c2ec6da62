// Generated meshes: transform nodes whose vertices the program writes at run time, drawn through a
// double-buffered device vertex buffer.
#pragma once

#include "Engine/DG_Transform.h"
#include "Engine/Scene_Stream.h"
#include "K_Olva/Vec3.h"
#include "Render/Geometry_Data_DX9.h"
#include "Render/Mesh_Draw_Data.h"
#include "Render/Tweak_Material.h"
#include "Scenery/Tridex_Object.h"
#include "Scenery/Tridex_Object_Source.h"
#include "Visibility/Space_Partition.h"

#include <memory>
#include <vector>

namespace JQZ_Streamer_Nov_2004 {
class Streamer;
}

namespace JQZ_Ombrelite_Jul_2007 {

class Minidex;

/// One vertex as the program writes it (the full format).
struct Generated_Vertex {
    JQZ_ORVO::Vec3 position;
    JQZ_ORVO::Vec3 normal;
    float uv[2];
    float color[4]; ///< red, green, blue, alpha
};

static_assert(sizeof(Generated_Vertex) == 48, "a generated vertex is 48 bytes");

/// Primitive kinds of a generated mesh.
enum Generated_Primitive : JQZ_ORVO::u32 {
    Generated_Triangle_List = 0,
    Generated_Triangle_Strip = 1,
    Generated_Line_List = 2,
    Generated_Line_Strip = 3,
};

/// The vertex format value that asks for the compact device format (24 bytes).
constexpr JQZ_ORVO::u32 Generated_Compact_Format = 2;

/// What a generated mesh is made from.
struct Generated_Mesh_Desc {
    JQZ_Streamer_Nov_2004::Streamer* streamer = nullptr; ///< holds the generated-mesh table
    JQZ_ORVO::u32 table_block_id = 0;                    ///< the 'GEND' block
    JQZ_ORVO::u32 key = 0;                               ///< the mesh's entry in the table
    const void* tweak_record = nullptr;                  ///< null: taken from the table
    const void* material = nullptr;                      ///< a material block's object
    JQZ_ORVO::u32 vertex_count = 0;                      ///< capacity of the vertex array
    JQZ_ORVO::u8 recompute_bounds = 0;                   ///< bounds from the vertices at every unlock
    JQZ_ORVO::u32 render_slot = 0xFFFFFFFFu;             ///< -1: the material's
    JQZ_ORVO::u32 primitive_type = Generated_Triangle_List;
    JQZ_ORVO::u32 vertex_format = 0;                     ///< Generated_Compact_Format or full
};

/// What a lock hands out: the whole vertex array and the range in use.
struct Generated_Mesh_Lock_Data {
    Generated_Vertex* begin = nullptr;
    Generated_Vertex* end = nullptr;
    JQZ_ORVO::u32 first = 0;
    JQZ_ORVO::u32 count = 0;
    JQZ_ORVO::u32 value = 0;
};

/// A generated mesh as game code sees it.
class Tridex_Generated_Mesh : public DG_Transform {
public:
    explicit Tridex_Generated_Mesh(JQZ_ORVO::u32 system_id) : DG_Transform(system_id) {}
    /// Shows or hides the mesh.
    virtual void Set_Visible(bool visible) = 0;
    /// Not supported: reports an assertion.
    virtual void Unsupported() = 0;
    /// The owner word of the render object.
    virtual void Set_Object_Word(JQZ_ORVO::u32 word) = 0;
    /// The colour pair the render object reads when drawn (4 floats each, kept by the caller;
    /// null for none).
    virtual void Set_Colors(const float* first, const float* second) = 0;
    /// Opens the vertex array for writing; the mesh is uploaded before it is next drawn.
    virtual Generated_Mesh_Lock_Data Lock() = 0;
    /// Takes the range of data as the vertices to draw (clamped to the array).
    virtual void Unlock(const Generated_Mesh_Lock_Data& data) = 0;
};

/// Writes a generated mesh's vertices while it lives; unlocks on destruction. Writes outside the
/// vertex array are ignored.
class Generated_Mesh_Lock {
public:
    /// Locks mesh (null: an empty lock).
    explicit Generated_Mesh_Lock(Tridex_Generated_Mesh* mesh);
    Generated_Mesh_Lock(const Generated_Mesh_Lock&) = delete;
    Generated_Mesh_Lock& operator=(const Generated_Mesh_Lock&) = delete;
    ~Generated_Mesh_Lock();
    /// Unlocks the mesh held and locks other.
    void Assign(Tridex_Generated_Mesh* other);
    /// Vertices [first, first + n) as a begin and an end; empty when outside the array.
    void Get_Vertices(JQZ_ORVO::u32 first, JQZ_ORVO::u32 n, Generated_Vertex*& begin, Generated_Vertex*& end) const;
    void Set_Position(JQZ_ORVO::u32 i, const JQZ_ORVO::Vec3& p);
    void Set_Normal(JQZ_ORVO::u32 i, const JQZ_ORVO::Vec3& n);
    void Set_UV(JQZ_ORVO::u32 i, float u, float v);
    void Set_Color(JQZ_ORVO::u32 i, float r, float g, float b, float a);
    /// The vertices the unlock takes into account.
    void Set_Vertex_Range(JQZ_ORVO::u32 first, JQZ_ORVO::u32 count);
    /// What the lock holds.
    const Generated_Mesh_Lock_Data& Get_Data() const { return m_data; }

private:
    Generated_Vertex* At(JQZ_ORVO::u32 i) const;
    Generated_Mesh_Lock_Data m_data;
    Tridex_Generated_Mesh* m_mesh = nullptr;
};

/// A colour as the compact format stores it (D3DCOLOR): each channel clamped to [0, 1], times 255,
/// truncated.
JQZ_ORVO::u32 Pack_Generated_Color(const float color[4]);

/// The primitive count of kind for n vertices (0 for an unknown kind).
JQZ_ORVO::u32 Generated_Primitive_Count(JQZ_ORVO::u32 kind, JQZ_ORVO::u32 n);

/// The generated mesh on the render device: a processor-side array of full vertices, uploaded on
/// submission into one of two vertex buffers that then swap.
class Tridex_Generated_Mesh_Impl_ST final : public Tridex_Generated_Mesh, public Tridex_Drawable {
public:
    /// Joins the graph of the minidex's level, makes the device buffers, files the drawable and
    /// sets up the material (from the description or the table).
    Tridex_Generated_Mesh_Impl_ST(Minidex& minidex, const Generated_Mesh_Desc& desc);
    ~Tridex_Generated_Mesh_Impl_ST() override;

    void Set_Visible(bool visible) override { m_hidden = !visible; }
    void Unsupported() override;
    void Set_Object_Word(JQZ_ORVO::u32 word) override;
    void Set_Colors(const float* first, const float* second) override;
    Generated_Mesh_Lock_Data Lock() override;
    void Unlock(const Generated_Mesh_Lock_Data& data) override;

    void Submit(const View_Setup& view, Tridex_Object_Processor& processor) override;
    void Get_Bounds(AA_Box& out) const override { out = m_world_bounds; }
    void Get_Center(JQZ_ORVO::Vec3& out) const override;

    /// True while hidden.
    bool Is_Hidden() const { return m_hidden; }
    /// The render object, or null while the mesh has no material.
    Tridex_Object* Get_Object() const { return m_render_object.get(); }
    /// The mesh's own instance of its material (textures assigned to it show on this mesh
    /// only), or null while the mesh has no material.
    Tweak_Material* Get_Material_Instance() const { return m_instance.Get(); }
    /// The geometry record.
    const Geometry_Data_DX9& Get_Geometry() const { return m_geometry; }
    /// The vertex buffer the next upload writes into.
    IDirect3DVertexBuffer9* Get_Back_Buffer() const { return m_buffers[0]; }
    /// Copies the changed vertex range to the device now (submission does it when needed).
    void Upload();

private:
    void Create_Device_Buffers();
    void Release_Device_Buffers();
    void Set_Up_Material();
    bool Take_From_Table();

    std::vector<Generated_Vertex> m_vertices;
    JQZ_ORVO::u32 m_primitive_type;
    JQZ_ORVO::u32 m_vertex_format;
    JQZ_ORVO::u32 m_stride;
    bool m_recompute_bounds;
    bool m_hidden = false;
    bool m_changed = false;
    const float* m_first_color = nullptr;
    const float* m_second_color = nullptr;
    JQZ_ORVO::u32 m_lock_depth = 0;
    JQZ_ORVO::u32 m_render_slot;
    JQZ_ORVO::u32 m_key;
    JQZ_ORVO::u32 m_table_id;
    JQZ_Streamer_Nov_2004::Streamer* m_streamer;
    Resource_Handle m_table;
    const void* m_tweak_record;
    const void* m_material;
    IDirect3DVertexBuffer9* m_buffers[2] = {nullptr, nullptr}; ///< [0] is written next
    Geometry_Data_DX9 m_geometry;
    Mesh_Draw_Data m_draw;
    JQZ_ORVO::Owner_Ptr<Tweak_Material> m_instance;
    std::unique_ptr<Tridex_Object> m_render_object;
    Drawable_Partition_Ref m_partition;
    AA_Box m_local_bounds;
    AA_Box m_world_bounds;
};

} // namespace JQZ_Ombrelite_Jul_2007
