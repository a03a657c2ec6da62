// Graph nodes: joining and leaving their graph and forwarding dependency work to it.
#include "Engine/DG_System.h"

#include "Exceptions/Assert.h"

namespace JQZ_Ombrelite_Jul_2007 {

DG_Node::DG_Node(JQZ_ORVO::u32 system_id)
{
    DG_System* system = Find_DG_System(system_id);
    JQZ_ASSERT_MSG(system, "a graph node needs the graph of its level");
    if (!system)
        return; // past the report the node stays outside any graph
    m_node_index = system->Add_Node(this);
    system->Attach(m_system);
}

DG_Node::~DG_Node()
{
    if (DG_System* system = m_system.Get())
        system->Remove_Node(m_node_index);
    m_system.Release();
}

void DG_Node::Set_Parent(const Weak_Handle<DG_Transform>&) {}

void DG_Node::Update(float) {}

JQZ_ORVO::u32 DG_Node::Get_System_Id() const
{
    DG_System* system = m_system.Get();
    return system ? system->Get_Id() : 0;
}

// Links only between nodes of one live graph: an index is meaningless in any other.
void DG_Node::Add_Dependency(const DG_Node& source)
{
    DG_System* system = m_system.Get();
    if (system && source.m_system.Get() == system)
        system->Add_Dependency(m_node_index, source.m_node_index);
}

void DG_Node::Remove_Dependency(const DG_Node& source)
{
    DG_System* system = m_system.Get();
    if (system && source.m_system.Get() == system)
        system->Remove_Dependency(m_node_index, source.m_node_index);
}

void DG_Node::Replace_Dependency(const DG_Node* old_source, const DG_Node* new_source)
{
    if (old_source)
        Remove_Dependency(*old_source);
    if (new_source)
        Add_Dependency(*new_source);
}

void DG_Node::Detach()
{
    if (DG_System* system = m_system.Get())
        system->Detach_Node(m_node_index);
}

void DG_Node::Mark_Dirty()
{
    if (m_dirty)
        return;
    if (DG_System* system = m_system.Get())
        system->Mark_Dirty(m_node_index);
    m_dirty = true;
}

} // namespace JQZ_Ombrelite_Jul_2007
