// The component graph: contexts, depths, dependency links, marking and the per-depth update walk.
#include "DG_System_Impl_2.h"

#include "Exceptions/Assert.h"

#include <utility>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

constexpr u32 Max_Node_Contexts = 20000;

} // namespace

void Link_Set::Add(s32 x)
{
    if (m_first == -1) {
        m_first = x;
        return;
    }
    if (x == m_first)
        return;
    if (m_more.Is_Empty())
        m_more.Reserve(32);
    for (s32 v : m_more)
        if (v == x)
            return;
    m_more.Append(x);
}

void Link_Set::Remove(s32 x)
{
    if (x == m_first) {
        if (m_more.Is_Empty()) {
            m_first = -1;
        } else {
            m_first = m_more.Back();
            m_more.Pop_Back();
        }
        return;
    }
    for (u32 i = 0; i < m_more.Size(); ++i) {
        if (m_more[i] == x) {
            m_more[i] = m_more.Back();
            m_more.Pop_Back();
            return;
        }
    }
}

DG_System_Impl_2::DG_System_Impl_2(u32 id)
{
    Set_Id(id, this);
    m_depth_lists.Append(Index_List());
}

void DG_System_Impl_2::Ensure_Lists(Index_Lists& lists, u32 count)
{
    while (lists.Size() < count)
        lists.Append(Index_List());
}

s32 DG_System_Impl_2::Add_Node(DG_Node* node)
{
    s32 index;
    if (m_free_list.Is_Empty()) {
        index = static_cast<s32>(m_node_contexts.Size());
        m_node_contexts.Append(Node_Context());
    } else {
        index = m_free_list.Back();
        m_free_list.Pop_Back();
    }
    if (m_node_contexts.Size() >= Max_Node_Contexts) {
        try {
            JQZ_ORVO::Report_Assertion("Impl\\Engine\\DG_System", 184, "m_node_contexts.Size() < 20000. ", nullptr);
        } catch (...) {
            // The context goes back to the free list so that the index is not lost.
            m_node_contexts[index].m_free = true;
            m_free_list.Append(index);
            throw;
        }
    }
    Node_Context& c = m_node_contexts[index];
    c.m_free = false;
    c.m_node = node;
    c.m_depth = 0;
    c.m_sources.Clear();
    c.m_dependents.Clear();
    c.m_position = m_depth_lists[0].Size();
    m_depth_lists[0].Append(index);
    return index;
}

void DG_System_Impl_2::Leave_Depth_List(s32 node)
{
    Node_Context& c = m_node_contexts[node];
    Index_List& list = m_depth_lists[c.m_depth];
    const s32 last = list.Back();
    list[c.m_position] = last;
    m_node_contexts[last].m_position = c.m_position;
    list.Pop_Back();
}

void DG_System_Impl_2::Remove_Node(s32 index)
{
    Detach_Node(index);
    Leave_Depth_List(index);
    Node_Context& c = m_node_contexts[index];
    c.m_free = true;
    c.m_node = nullptr;
    c.m_dirty_bits = 0;
    c.m_sources.Clear();
    c.m_dependents.Clear();
    m_free_list.Append(index);
}

void DG_System_Impl_2::Add_Dependency(s32 node, s32 source)
{
    m_node_contexts[node].m_sources.Add(source);
    m_node_contexts[source].m_dependents.Add(node);
    const u32 node_depth = m_node_contexts[node].m_depth;
    const u32 wanted = m_node_contexts[source].m_depth + 1;
    Set_Depth(node, node_depth > wanted ? node_depth : wanted, m_depth_lists.Size());
    if (m_node_contexts[source].m_dirty_bits & m_phase)
        Mark_Dirty(node);
}

void DG_System_Impl_2::Remove_Dependency(s32 node, s32 source)
{
    m_node_contexts[node].m_sources.Remove(source);
    m_node_contexts[source].m_dependents.Remove(node);
    const Link_Set& sources = m_node_contexts[node].m_sources;
    u32 depth = 0;
    if (!sources.Is_Empty()) {
        u32 deepest = m_node_contexts[sources.m_first].m_depth;
        for (s32 s : sources.m_more)
            if (m_node_contexts[s].m_depth > deepest)
                deepest = m_node_contexts[s].m_depth;
        depth = deepest + 1;
    }
    Set_Depth(node, depth, m_depth_lists.Size());
}

void DG_System_Impl_2::Set_Depth(s32 node, u32 depth, u32 budget)
{
    if (m_node_contexts[node].m_depth == depth)
        return;
    Leave_Depth_List(node);
    m_node_contexts[node].m_depth = depth;
    Ensure_Lists(m_depth_lists, depth + 1);
    Ensure_Lists(m_collecting, depth + 1);
    m_node_contexts[node].m_position = m_depth_lists[depth].Size();
    m_depth_lists[depth].Append(node);
    if (budget == 0)
        return;
    // Indices, not references: the recursion may not grow the contexts, but keep it obviously safe.
    const s32 first = m_node_contexts[node].m_dependents.m_first;
    if (first != -1) {
        const u32 d = m_node_contexts[first].m_depth;
        Set_Depth(first, d > depth + 1 ? d : depth + 1, budget - 1);
    }
    for (u32 i = 0; i < m_node_contexts[node].m_dependents.m_more.Size(); ++i) {
        const s32 m = m_node_contexts[node].m_dependents.m_more[i];
        const u32 d = m_node_contexts[m].m_depth;
        Set_Depth(m, d > depth + 1 ? d : depth + 1, budget - 1);
    }
}

void DG_System_Impl_2::Detach_Node(s32 node)
{
    {
        const Link_Set& sources = m_node_contexts[node].m_sources;
        if (sources.m_first != -1)
            m_node_contexts[sources.m_first].m_dependents.Remove(node);
        for (s32 s : sources.m_more)
            m_node_contexts[s].m_dependents.Remove(node);
    }
    while (!m_node_contexts[node].m_dependents.Is_Empty())
        Remove_Dependency(m_node_contexts[node].m_dependents.m_first, node);
}

void DG_System_Impl_2::Mark_Dirty(s32 node)
{
    Ensure_Lists(m_collecting, m_node_contexts[node].m_depth + 1);
    Node_Context& c = m_node_contexts[node];
    if (c.m_dirty_bits & m_phase)
        return;
    m_collecting[c.m_depth].Append(node);
    c.m_dirty_bits |= m_phase;
    const s32 first = m_node_contexts[node].m_dependents.m_first;
    if (first != -1)
        Mark_Dirty(first);
    for (u32 i = 0; i < m_node_contexts[node].m_dependents.m_more.Size(); ++i)
        Mark_Dirty(m_node_contexts[node].m_dependents.m_more[i]);
}

void DG_System_Impl_2::Update(float dt)
{
    std::swap(m_collecting, m_processing);
    const u8 old = m_phase;
    m_phase ^= 3;
    for (u32 j = 0; j < m_processing.Size(); ++j) {
        for (u32 k = 0; k < m_processing[j].Size(); ++k) {
            const s32 index = m_processing[j][k];
            Node_Context& c = m_node_contexts[index];
            if (c.m_depth > j) {
                const u32 depth = c.m_depth;
                Ensure_Lists(m_processing, depth + 1);
                m_processing[depth].Append(index);
            } else if (c.m_free) {
                c.m_dirty_bits &= static_cast<u8>(~old);
            } else if ((c.m_dirty_bits & old) == old) {
                c.m_dirty_bits &= static_cast<u8>(~old);
                DG_Node* node = c.m_node;
                node->m_dirty = false;
                node->Update(dt); // may add nodes: c is not used after this
            } else {
                c.m_dirty_bits &= static_cast<u8>(~old);
            }
        }
        m_processing[j].Clear();
    }
}

JQZ_ORVO::Owner_Ptr<DG_System> Create_DG_System(u32 id)
{
    return JQZ_ORVO::Owner_Ptr<DG_System>(new DG_System_Impl_2(id));
}

DG_System* Find_DG_System(u32 id)
{
    return Find_Component<DG_System>(id);
}

void Find_DG_System_Handle(u32 id, Weak_Handle<DG_System>& handle)
{
    Find_Component_Handle<DG_System>(id, handle);
}

} // namespace JQZ_Ombrelite_Jul_2007
