// The minidex: its scenes and further sources, frame flags, planes and mesh node creation.
#include "Scenery/Minidex.h"

#include "Exceptions/Assert.h"
#include "Scenery/Blend_Object_Impl.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Tridex_Mesh_Node.h"

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

// Creates both scenes up front, because the methods below use them without a null check. Fog
// starts switched off.
Minidex_Impl_ST::Minidex_Impl_ST(u32 id, const AA_Box& bounds, Space_Partition_Factory& factory)
    : m_camera(new Camera_Control_Impl), m_fog(new Fog_Control_Impl)
{
    Component_Interface_Base<Minidex>::Set_Id(id, this);
    m_object_scene.Reset(new Normal_Object_Scene(bounds, factory));
    m_drawable_scene.Reset(new Tridex_Drawable_Scene(id, bounds, factory));
    m_fog->Set_Fog_Enabled(false);
}

Minidex_Impl_ST::~Minidex_Impl_ST()
{
    m_fog.Reset();
    m_camera.Reset();
    // Empties the list from the back while both scenes still exist, so a source that dies here can
    // still reach them.
    while (!m_sources.Is_Empty())
        m_sources.Pop_Back();
    m_sources.Free();
    m_drawable_scene.Reset();
    m_object_scene.Reset();
    Component_Interface_Base<Minidex>::Leave();
}

void Minidex_Impl_ST::Load_Static_Grids(Scene_Stream& stream, const u32 block_ids[8])
{
    m_object_scene->Load_Static_Grids(stream, block_ids);
}

// The mesh enters the partition of this minidex's drawable scene in its constructor, and the
// caller gets ownership.
void Minidex_Impl_ST::Create_Generated_Mesh(Owner_Ptr<DG_Node>& out, const Generated_Mesh_Desc& desc)
{
    out.Reset(new Tridex_Generated_Mesh_Impl_ST(*this, desc));
}

void Minidex_Impl_ST::Create_Scene_Mesh(Owner_Ptr<DG_Node>& out, Scene_Stream& stream, u32 geom_id, u32 collection_id)
{
    Create_Tridex_Scene_Mesh(out, Get_Id(), stream, *m_object_scene, geom_id, collection_id);
}

void Minidex_Impl_ST::Create_Blend_Mesh(Owner_Ptr<DG_Node>& out, Scene_Stream& stream, u32 value, u32 collection_id)
{
    out.Reset(new Blend_Object_Impl(*this, stream, value, collection_id));
}

// Switching a plane off clears only its mask bit and leaves the coefficients, so m_planes counts
// only where the bit is set; plane 2 has bit value 4. The index is tested again after the
// assertion, so a bad one writes nothing.
void Minidex_Impl_ST::Set_Plane(u32 index, bool enabled, const float plane[4])
{
    JQZ_ASSERT(index < 4);
    if (index >= 4)
        return;
    if (enabled) {
        m_plane_mask |= 1u << index;
        for (int k = 0; k < 4; ++k)
            m_planes[index][k] = plane[k];
    } else {
        m_plane_mask &= ~(1u << index);
    }
}

void Minidex_Impl_ST::Set_Range_Table(const float* begin, const float* end)
{
    m_object_scene->Set_Range_Table(begin, end);
}

void Minidex_Impl_ST::Add_Object_Source(Ref_Ptr<Tridex_Object_Source> source)
{
    m_sources.Append(source);
}

// Fills the gap with the last source, so the order may change. The index stays put after a
// removal, as the moved source must be tested too: removing A from A, B, A, C gives C, B.
void Minidex_Impl_ST::Remove_Object_Source(const Tridex_Object_Source* source)
{
    for (u32 i = 0; i < m_sources.Size();) {
        if (m_sources[i].Get() == source) {
            m_sources[i] = m_sources.Back();
            m_sources.Pop_Back();
        } else {
            ++i;
        }
    }
}

// A second call within a frame changes nothing, so it can't cause a second update.
void Minidex_Impl_ST::Begin_Frame()
{
    if (!m_frame) {
        m_frame = true;
        m_update_done = false;
    }
}

void Minidex_Impl_ST::End_Frame()
{
    m_frame = false;
    m_update_done = false;
}

// Updates the sources once per frame, however many callers ask. The flag is set before the loop,
// so a source calling back in returns at once; Begin_Frame of a new frame or End_Frame clears it.
void Minidex_Impl_ST::Update(float dt)
{
    if (m_update_done)
        return;
    m_update_done = true;
    for (u32 i = 0; i < m_sources.Size(); ++i)
        m_sources[i]->Update(dt);
}

void Minidex_Impl_ST::Hook(u32 value)
{
    m_object_scene->Hook(value);
    m_drawable_scene->Hook(value);
    for (u32 i = 0; i < m_sources.Size(); ++i)
        m_sources[i]->Hook(value);
}

// Sources come after the two built-in scenes and in list order, which Remove_Object_Source may
// have changed.
void Minidex_Impl_ST::Process(const View_Setup& view, Tridex_Object_Processor& processor)
{
    m_object_scene->Process(view, processor);
    m_drawable_scene->Process(view, processor);
    for (u32 i = 0; i < m_sources.Size(); ++i)
        m_sources[i]->Process(view, processor);
}

Owner_Ptr<Minidex> Create_Minidex(u32 id, const AA_Box& bounds, Space_Partition_Factory& factory)
{
    return Owner_Ptr<Minidex>(new Minidex_Impl_ST(id, bounds, factory));
}

Minidex* Find_Minidex(u32 id)
{
    return Find_Component<Minidex>(id);
}

void Find_Minidex_Handle(u32 id, Weak_Handle<Minidex>& handle)
{
    Find_Component_Handle<Minidex>(id, handle);
}

} // namespace JQZ_Ombrelite_Jul_2007
