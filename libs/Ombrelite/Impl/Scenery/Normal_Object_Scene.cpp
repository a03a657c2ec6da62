// The level's two object sources: partition choice and the per-view collection passes.
#include "Scenery/Normal_Object_Scene.h"

#include "Scenery/View_Setup.h"

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

constexpr u32 Plain_Partition = 5;

// Stamps each object with the view and hands it on.
class Static_Collector_B final : public Processor<Tridex_Object> {
public:
    Static_Collector_B(const View_Setup& view, Tridex_Object_Processor& target) : m_view(&view), m_target(&target) {}
    void Process(Tridex_Object* object) override
    {
        object->m_view = m_view;
        m_target->Add(object);
    }

private:
    const View_Setup* m_view;
    Tridex_Object_Processor* m_target;
};

// Lets each drawable submit its own objects.
class Group_Collector final : public Processor<Tridex_Drawable> {
public:
    Group_Collector(const View_Setup& view, Tridex_Object_Processor& target) : m_view(&view), m_target(&target) {}
    void Process(Tridex_Drawable* drawable) override { drawable->Submit(*m_view, *m_target); }

private:
    const View_Setup* m_view;
    Tridex_Object_Processor* m_target;
};

} // namespace

Normal_Object_Scene::Normal_Object_Scene(const AA_Box& bounds, Space_Partition_Factory& factory)
{
    for (u32 i = 0; i < Plain_Partition; ++i)
        m_dynamic[i] = factory.Create_Object_Grid(bounds, static_cast<float>(32u << i));
    m_dynamic[Plain_Partition] = factory.Create_Object_Partition(bounds);
}

void Normal_Object_Scene::Load_Static_Grids(Scene_Stream& stream, const u32 block_ids[8])
{
    for (u32 i = 0; i < 8; ++i) {
        if (!block_ids[i])
            continue;
        Resource_Handle handle;
        stream.Get_Typed_Block(handle, block_ids[i], Block_Tag("SPT0"));
        m_static[i] = Make_Static_Grid(handle, stream);
    }
}

Object_Partition_Ref Normal_Object_Scene::Choose_Partition(const Tridex_Object& object) const
{
    const u32 w = object.m_partition_bits;
    u32 index = Plain_Partition;
    if (!(w & 0x80000000u)) {
        for (u32 bit = 0; bit < 5; ++bit) {
            if (w & (1u << bit)) {
                index = bit;
                break;
            }
        }
    }
    if (!m_dynamic[index])
        index = Plain_Partition;
    return m_dynamic[index];
}

void Normal_Object_Scene::Process(const View_Setup& view, Tridex_Object_Processor& processor)
{
    Static_Collector_B collector(view, processor);
    const View_Cone cone(view);
    // Static grids are not asked here: a view cone has no bounds, so a grid would report the
    // cone's assertion and find nothing. They stay loaded for checkers that have bounds.
    for (u32 i = 0; i <= Plain_Partition; ++i)
        if (m_dynamic[i])
            m_dynamic[i]->Query(cone, collector);
}

Tridex_Drawable_Scene::Tridex_Drawable_Scene(u32 id, const AA_Box& bounds, Space_Partition_Factory& factory)
{
    Set_Id(id, this);
    m_partition = factory.Create_Drawable_Grid(bounds, 64.0f);
}

Tridex_Drawable_Scene::~Tridex_Drawable_Scene()
{
    m_partition.Reset();
    Leave();
}

void Tridex_Drawable_Scene::Process(const View_Setup& view, Tridex_Object_Processor& processor)
{
    if (!m_partition)
        return;
    const View_Cone cone(view);
    Group_Collector collector(view, processor);
    m_partition->Query(cone, collector);
}

void Delete_Object_Array(JQZ_ORVO::Array<Tridex_Object*>& objects)
{
    for (Tridex_Object* object : objects)
        delete object;
    objects.Free();
}

} // namespace JQZ_Ombrelite_Jul_2007
