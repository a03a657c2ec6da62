// Collections: ownership of built scene parts and the order in which they are torn down.
#include "Engine/DG_Collection.h"

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

DG_Collection_Impl::DG_Collection_Impl(u32 id)
{
    Set_Id(id, this);
}

DG_Collection_Impl::~DG_Collection_Impl()
{
    Destroy_Contents();
    Leave();
}

void DG_Collection_Impl::Destroy_Contents()
{
    m_parameters = Component_Parameter_List();
    Clear_Components();
    while (!m_nodes.Is_Empty()) {
        DG_Node* node = m_nodes.Back();
        m_nodes.Pop_Back();
        delete node;
    }
    m_nodes.Free();
}

void DG_Collection_Impl::Add_Component(Owner_Ptr<DG_Component> component)
{
    if (component)
        m_components.Append(component.Release());
}

void DG_Collection_Impl::Remove_Component(DG_Component* component)
{
    for (u32 i = 0; i < m_components.Size(); ++i) {
        if (m_components[i] == component) {
            m_components[i] = m_components.Back();
            m_components.Pop_Back();
            delete component;
            return;
        }
    }
}

void DG_Collection_Impl::Clear_Components()
{
    while (!m_components.Is_Empty()) {
        DG_Component* component = m_components.Back();
        m_components.Pop_Back();
        delete component;
    }
    m_components.Free();
}

void DG_Collection_Impl::Add_Node(Owner_Ptr<DG_Node> node)
{
    if (node)
        m_nodes.Append(node.Release());
}

DG_Collection_T::DG_Collection_T(u32 system_id, u32 id) : DG_Collection_Impl(id), m_transform(system_id, id) {}

DG_Collection_T::~DG_Collection_T() = default;

DG_Collection_TD::DG_Collection_TD(u32 system_id, u32 id)
    : DG_Collection_T(system_id, id), m_scene_data(system_id, id)
{
}

Owner_Ptr<DG_Collection> Create_DG_Collection(u32 id)
{
    return Owner_Ptr<DG_Collection>(new DG_Collection_Impl(id));
}

Owner_Ptr<DG_Collection> Create_DG_Collection_T(u32 system_id, u32 id)
{
    return Owner_Ptr<DG_Collection>(new DG_Collection_T(system_id, id));
}

Owner_Ptr<DG_Collection> Create_DG_Collection_TD(u32 system_id, u32 id)
{
    return Owner_Ptr<DG_Collection>(new DG_Collection_TD(system_id, id));
}

DG_Collection* Find_DG_Collection(u32 id)
{
    return Find_Component<DG_Collection>(id);
}

} // namespace JQZ_Ombrelite_Jul_2007
