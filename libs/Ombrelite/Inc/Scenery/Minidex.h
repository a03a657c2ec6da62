// The minidex: a level's render world, forwarding each view's collection pass to its sources.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "Engine/Component_Interface.h"
#include "Engine/DG_System.h"
#include "Scenery/Normal_Object_Scene.h"
#include "Scenery/Render_Controls.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct Generated_Mesh_Desc;
struct Font_Record;
class Font_Object;

/// One per level, registered under the level's id.
class Minidex : public Component_Interface_Base<Minidex>, public Tridex_Object_Source {
public:
    ~Minidex() override = default;
    /// Loads the static grids of the object scene.
    virtual void Load_Static_Grids(Scene_Stream& stream, const JQZ_ORVO::u32 block_ids[8]) = 0;
    /// A generated mesh node of this level (none until generated meshes exist).
    virtual void Create_Generated_Mesh(JQZ_ORVO::Owner_Ptr<DG_Node>& out, const Generated_Mesh_Desc& desc) = 0;
    /// A font writer of this level for up to max_chars characters in render_slot; it holds font
    /// (the 'FONT' block of record) while it lives.
    virtual void Create_Font_Writer(JQZ_ORVO::Owner_Ptr<Font_Object>& out, const Resource_Handle& font,
                                    const Font_Record* record, JQZ_ORVO::u32 max_chars, JQZ_ORVO::u32 render_slot) = 0;
    /// A scene mesh node for 'GEOM' block geom_id under collection_id (null when none can be made).
    virtual void Create_Scene_Mesh(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, JQZ_ORVO::u32 geom_id,
                                   JQZ_ORVO::u32 collection_id) = 0;
    /// A blended mesh node (none until blend meshes exist).
    virtual void Create_Blend_Mesh(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, JQZ_ORVO::u32 value,
                                   JQZ_ORVO::u32 collection_id) = 0;
    /// Sets bit index (0 to 3) of the plane mask; when enabled also stores the plane.
    virtual void Set_Plane(JQZ_ORVO::u32 index, bool enabled, const float plane[4]) = 0;
    /// Stores a caller's float table in the object scene (not copied).
    virtual void Set_Range_Table(const float* begin, const float* end) = 0;
    /// The level's camera settings.
    virtual JQZ_ORVO::Ref_Ptr<Camera_Control> Get_Camera_Control() = 0;
    /// The level's fog settings.
    virtual JQZ_ORVO::Ref_Ptr<Fog_Control> Get_Fog_Control() = 0;
    /// Appends a further source.
    virtual void Add_Object_Source(JQZ_ORVO::Ref_Ptr<Tridex_Object_Source> source) = 0;
    /// Removes every entry of source.
    virtual void Remove_Object_Source(const Tridex_Object_Source* source) = 0;
    /// Opens a frame: the further sources may update once more.
    virtual void Begin_Frame() = 0;
    /// Closes the frame.
    virtual void End_Frame() = 0;
    /// The self-drawing nodes' scene.
    virtual Tridex_Drawable_Scene& Get_Drawable_Scene() = 0;
    /// The static and mesh objects' scene.
    virtual Normal_Object_Scene& Get_Object_Scene() = 0;
};

/// The minidex of a level: owns its two scenes, further sources, camera and fog settings, planes.
class Minidex_Impl_ST final : public Minidex {
public:
    Minidex_Impl_ST(JQZ_ORVO::u32 id, const AA_Box& bounds, Space_Partition_Factory& factory);
    ~Minidex_Impl_ST() override;

    void Load_Static_Grids(Scene_Stream& stream, const JQZ_ORVO::u32 block_ids[8]) override;
    void Create_Generated_Mesh(JQZ_ORVO::Owner_Ptr<DG_Node>& out, const Generated_Mesh_Desc& desc) override;
    /// Made where the font writer is (Render/Genmesh_Font_Writer.cpp).
    void Create_Font_Writer(JQZ_ORVO::Owner_Ptr<Font_Object>& out, const Resource_Handle& font,
                            const Font_Record* record, JQZ_ORVO::u32 max_chars, JQZ_ORVO::u32 render_slot) override;
    void Create_Scene_Mesh(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, JQZ_ORVO::u32 geom_id,
                           JQZ_ORVO::u32 collection_id) override;
    void Create_Blend_Mesh(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, JQZ_ORVO::u32 value,
                           JQZ_ORVO::u32 collection_id) override;
    void Set_Plane(JQZ_ORVO::u32 index, bool enabled, const float plane[4]) override;
    void Set_Range_Table(const float* begin, const float* end) override;
    JQZ_ORVO::Ref_Ptr<Camera_Control> Get_Camera_Control() override { return m_camera; }
    JQZ_ORVO::Ref_Ptr<Fog_Control> Get_Fog_Control() override { return m_fog; }
    void Add_Object_Source(JQZ_ORVO::Ref_Ptr<Tridex_Object_Source> source) override;
    void Remove_Object_Source(const Tridex_Object_Source* source) override;
    void Begin_Frame() override;
    void End_Frame() override;
    Tridex_Drawable_Scene& Get_Drawable_Scene() override { return *m_drawable_scene; }
    Normal_Object_Scene& Get_Object_Scene() override { return *m_object_scene; }

    void Update(float dt) override;
    void Hook() override {}
    void Hook(JQZ_ORVO::u32 value) override;
    void Process(const View_Setup& view, Tridex_Object_Processor& processor) override;

    /// The plane mask (bit i for plane i).
    JQZ_ORVO::u32 Get_Plane_Mask() const { return m_plane_mask; }
    /// Plane i (0 to 3).
    const float* Get_Plane(JQZ_ORVO::u32 i) const { return m_planes[i]; }
    /// Number of further sources.
    JQZ_ORVO::u32 Get_Object_Source_Count() const { return m_sources.Size(); }

private:
    JQZ_ORVO::Owner_Ptr<Normal_Object_Scene> m_object_scene;
    JQZ_ORVO::Owner_Ptr<Tridex_Drawable_Scene> m_drawable_scene;
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Tridex_Object_Source>> m_sources;
    JQZ_ORVO::Ref_Ptr<Camera_Control> m_camera;
    JQZ_ORVO::Ref_Ptr<Fog_Control> m_fog;
    float m_planes[4][4] = {};
    JQZ_ORVO::u32 m_plane_mask = 0;
    bool m_frame = false;
    bool m_update_done = false;
};

/// A new minidex registered under id over bounds, with partitions from factory.
JQZ_ORVO::Owner_Ptr<Minidex> Create_Minidex(JQZ_ORVO::u32 id, const AA_Box& bounds, Space_Partition_Factory& factory);

/// The minidex registered under id, or null.
Minidex* Find_Minidex(JQZ_ORVO::u32 id);
/// Points handle at the minidex registered under id; empty when none.
void Find_Minidex_Handle(JQZ_ORVO::u32 id, Weak_Handle<Minidex>& handle);

} // namespace JQZ_Ombrelite_Jul_2007
