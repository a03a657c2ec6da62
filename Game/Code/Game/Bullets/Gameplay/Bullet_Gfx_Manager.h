// Bullet_Gfx_Manager: the frame's bullets as pooled draw objects sorted by mesh, and the beams as
// quad strips with their sparks.
#pragma once

#include "Game/World/Viewport_Checker.h"

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"
#include "Render/Mesh_Batch.h"

#include <memory>

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Node;
class Minidex;
class Stream_Scene_Source;
class Tridex_Generated_Mesh;
struct Generated_Mesh_Desc;
struct Scene_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

/// One bullet to draw.
struct Bullet_Render_Entry {
    JQZ_ORVO::s32 m_gfx_index; ///< bullet graphics type, 0 to 15
    float m_x;
    float m_y;
    float m_angle;
    float m_scale;
};

/// A pooled draw object: the mesh it is bound to and the matrix of the draw entry using it.
struct Bullet_Pool_Object {
    JQZ_ORVO::u32 m_mesh_row;
    const JQZ_ORVO::Mtx44* m_world;
};

/// One draw of the frame: world matrix (rows, translation in the fourth), the pool object (-1 ends
/// the list) and the sort key.
struct Bullet_Draw_Entry {
    JQZ_ORVO::Mtx44 m_world;
    JQZ_ORVO::s32 m_object;
    JQZ_ORVO::u32 m_sort_key;
};

/// One beam: from start to end, drawn in frames in which it was updated and while it flashes out.
struct Beam_Entry {
    JQZ_ORVO::Vec2 m_start;
    JQZ_ORVO::Vec2 m_end;
    float m_width;
    float m_spark_rate;
    float m_time; ///< seconds drawn
    float m_life; ///< seconds left; unlimited_life while held
    JQZ_ORVO::s32 m_gfx_type;
    JQZ_ORVO::u8 m_flash;
    JQZ_ORVO::u8 m_dirty;
    JQZ_ORVO::s32 m_next_free;
};

/// Where the living beams' sparks go.
class Beam_Spark_Spawner {
public:
    virtual ~Beam_Spark_Spawner() = default;
    /// A spark of the particle effect of game resource resource at transform.
    virtual void Spawn_Spark(JQZ_ORVO::u32 resource, const JQZ_ORVO::Mtx44& transform) = 0;
};

class Particle_Manager;

/// Owned by the bullet manager, which fills the queue and feeds the beams. Main thread only.
class Bullet_Gfx_Manager {
public:
    static constexpr JQZ_ORVO::u32 max_entries = 4096;
    static constexpr JQZ_ORVO::u32 max_beams = 32;
    static constexpr JQZ_ORVO::u32 mesh_rows = 24;
    static constexpr JQZ_ORVO::u32 gfx_types = 16;
    static constexpr JQZ_ORVO::u32 beam_gfx_types = 8;
    static constexpr JQZ_ORVO::u32 additive_sources = 16;
    static constexpr JQZ_ORVO::u32 alpha_sources = 8;
    static constexpr JQZ_ORVO::u32 additive_objects = 65536;
    static constexpr JQZ_ORVO::u32 alpha_objects = 32768;
    static constexpr JQZ_ORVO::u32 max_draw_entries = 2 * max_entries;
    static constexpr JQZ_ORVO::u32 beam_mesh_vertices = 4608;
    static constexpr JQZ_ORVO::u32 beam_render_slot = 7;
    /// How long a flagged beam fades out after its release.
    static constexpr float beam_flash_time = 0.35f;
    static constexpr float unlimited_life = 3.4028235e38f;

    /// One row of the bullet mesh table.
    struct Mesh_Row {
        const char* name;
        bool additive;
        JQZ_ORVO::u32 group_index;
    };
    static const Mesh_Row mesh_table[mesh_rows];
    /// The additive and alpha rows of each bullet graphics type.
    static const JQZ_ORVO::u8 gfx_type_rows[gfx_types][2];
    /// Per beam graphics type: the additive and alpha materials and the sparks' game resource.
    struct Beam_Look {
        const char* additive_material;
        const char* alpha_material;
        JQZ_ORVO::u32 spark_resource;
    };
    static const Beam_Look beam_looks[beam_gfx_types];

    /// flag comes from the renderer.
    explicit Bullet_Gfx_Manager(JQZ_ORVO::u32 flag);
    ~Bullet_Gfx_Manager();
    Bullet_Gfx_Manager(const Bullet_Gfx_Manager&) = delete;
    Bullet_Gfx_Manager& operator=(const Bullet_Gfx_Manager&) = delete;

    /// Makes the 16 beam meshes in minidex (the gameplay level's) from base, each with its
    /// material's key; the alpha meshes lie a little behind.
    void Create_Beam_Meshes(JQZ_Ombrelite_Jul_2007::Minidex& minidex,
                            const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base);
    /// Beam mesh i (2 x type additive, 2 x type + 1 alpha), null before Create_Beam_Meshes.
    JQZ_Ombrelite_Jul_2007::Tridex_Generated_Mesh* Get_Beam_Mesh(JQZ_ORVO::u32 i) const;
    void Set_Spark_Spawner(Beam_Spark_Spawner* spawner) { m_sparks = spawner; }
    /// Draws into the gameplay level just built (the master stream's generated-mesh table gives the
    /// beams' materials) and throws the sparks through particles; nothing without a master stream.
    /// With source and batches (the view manager's), the bullets draw the meshes of the global
    /// "bullets_all" scene through those mesh batches.
    void Attach_To_Level(JQZ_Ombrelite_Jul_2007::Minidex& minidex, Particle_Manager* particles,
                         JQZ_Ombrelite_Jul_2007::Stream_Scene_Source* source = nullptr,
                         JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager* batches = nullptr);
    /// Binds each mesh row to the mesh of scene whose node carries the row's name as its
    /// "item_name", and hands the draw records to a batch of batches. A row without a mesh is
    /// logged and its bullets are not drawn; false when any row lacks one. stream must outlive the
    /// bindings (until the next call or the destructor).
    bool Load_Bullet_Meshes(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream, const JQZ_Ombrelite_Jul_2007::Scene_Desc* scene,
                            JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager& batches);
    /// The template draw object of mesh row, null while the row has no mesh.
    const JQZ_Ombrelite_Jul_2007::Tridex_Object* Get_Mesh_Source(JQZ_ORVO::u32 row) const
    {
        return row < mesh_rows ? m_sources[row].Get() : nullptr;
    }
    /// The batch records of the last Render: a draw object per drawn mesh, null after the last.
    const JQZ_Ombrelite_Jul_2007::Mesh_Batch_Record* Get_Batch_Records() const { return m_records; }

    /// Appends an entry; false (nothing written) when the queue is full.
    bool Queue(const Bullet_Render_Entry& entry);
    JQZ_ORVO::u32 Get_Queued() const { return m_queued; }
    /// The box given at the last Render.
    const View_Box& Get_Visible_Box() const { return m_box; }
    /// Builds the frame's draw entries and beam geometry, empties the queue, keeps box.
    void Render(float dt, const View_Box& box);
    /// The entries drawn by the last Render.
    const Bullet_Render_Entry* Get_Last_Frame() const { return m_drawn; }
    JQZ_ORVO::u32 Get_Last_Frame_Count() const { return m_drawn_count; }
    /// The draw entries of the last Render, up to the first with object -1 (or all of them).
    const Bullet_Draw_Entry* Get_Draw_Entries() const { return m_draw; }
    /// Pool object i (additive ones first, then the alpha ones).
    const Bullet_Pool_Object& Get_Pool_Object(JQZ_ORVO::u32 i) const
    {
        return i < additive_objects ? m_additive[i] : m_alpha[i - additive_objects];
    }
    /// The bytes the two pools take.
    static JQZ_ORVO::u32 Pool_Bytes() { return (additive_objects + alpha_objects) * sizeof(Bullet_Pool_Object); }

    /// A beam of graphics type gfx_type: its index, or -1 with an error line when all 32 are used.
    JQZ_ORVO::s32 Add_Beam(JQZ_ORVO::s32 gfx_type);
    /// The beam's ends, width and spark rate for the next Render (-1 ignored).
    void Update_Beam(JQZ_ORVO::s32 index, const JQZ_ORVO::Vec2& start, const JQZ_ORVO::Vec2& end, float width,
                     float spark_rate);
    /// The beam fades out when it is released (-1 ignored).
    void Flag_Beam_Flash(JQZ_ORVO::s32 index);
    /// Releases the beam: it flashes out for 0.35 s when flagged, else goes at the next Render.
    void Set_Beam_Flash(JQZ_ORVO::s32 index);
    /// Beams in use, flashing ones included.
    JQZ_ORVO::u32 Get_Beam_Count() const { return m_beams_used; }
    JQZ_ORVO::u32 Get_Beam_Mask() const { return m_beam_mask; }
    const Beam_Entry& Get_Beam(JQZ_ORVO::u32 i) const { return m_beams[i]; }
    JQZ_ORVO::u32 Get_Flag() const { return m_flag; }

private:
    bool Is_Beam(JQZ_ORVO::s32 index) const
    {
        return index >= 0 && static_cast<JQZ_ORVO::u32>(index) < max_beams && (m_beam_mask >> index & 1u) != 0;
    }
    void Free_Beam(JQZ_ORVO::u32 index);
    void Render_Bullets();
    /// Pool object i's draw object bound to row's mesh, made on first use; null without the mesh.
    JQZ_Ombrelite_Jul_2007::Tridex_Object* Draw_Object(JQZ_ORVO::u32 i, JQZ_ORVO::u32 row);
    void Render_Beams(float dt);

    JQZ_ORVO::u32 m_flag;
    View_Box m_box;
    JQZ_ORVO::u32 m_queued = 0;
    JQZ_ORVO::u32 m_drawn_count = 0;
    Bullet_Render_Entry m_queue[max_entries];
    Bullet_Render_Entry m_drawn[max_entries];
    JQZ_ORVO::u32 m_sort[max_draw_entries];
    JQZ_ORVO::u32 m_sort_scratch[max_draw_entries];
    Bullet_Draw_Entry m_draw[max_draw_entries];
    Bullet_Pool_Object m_additive[additive_objects];
    Bullet_Pool_Object m_alpha[alpha_objects];
    // The pools' draw objects, made as bullets first need them: binding all 98,304 up front would
    // make as many parameter blocks for objects that are mostly never drawn.
    std::unique_ptr<JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Tridex_Object>[]> m_draw_objects;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Tridex_Object> m_sources[mesh_rows];
    const JQZ_Ombrelite_Jul_2007::Scene_Stream* m_mesh_stream = nullptr;
    JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager* m_batch_manager = nullptr;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Mesh_Batch> m_batch;
    JQZ_Ombrelite_Jul_2007::Mesh_Batch_Record m_records[max_draw_entries];
    Beam_Entry m_beams[max_beams];
    JQZ_ORVO::s32 m_free_beam = 0;
    JQZ_ORVO::u32 m_beams_used = 0;
    JQZ_ORVO::u32 m_beam_mask = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node> m_beam_nodes[2 * beam_gfx_types];
    Beam_Spark_Spawner* m_sparks = nullptr;
    /// The level's particles as a spark spawner.
    class Particle_Sparks : public Beam_Spark_Spawner {
    public:
        void Spawn_Spark(JQZ_ORVO::u32 resource, const JQZ_ORVO::Mtx44& transform) override;
        Particle_Manager* m_particles = nullptr;
    } m_particle_sparks;
};
