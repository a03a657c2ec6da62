// The component graph's implementation: node contexts by index, per-depth lists, two dirty buffers.
#pragma once

#include "Containers/Vector.h"
#include "Engine/DG_System.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A small set of indices: a first element (-1 when empty) and a vector for the rest. Order is
/// not stable under removal.
struct Link_Set {
    JQZ_ORVO::s32 m_first = -1;
    JQZ_ORVO::Vector<JQZ_ORVO::s32> m_more;

    /// Adds x unless present.
    void Add(JQZ_ORVO::s32 x);
    /// Removes x when present; the last element fills its place.
    void Remove(JQZ_ORVO::s32 x);
    /// True when the set holds nothing.
    bool Is_Empty() const { return m_first == -1; }
    /// Empties the set, keeping the vector's storage.
    void Clear() { m_first = -1; m_more.Clear(); }
};

/// One node's place in the graph.
struct Node_Context {
    DG_Node* m_node = nullptr;
    Link_Set m_sources;
    Link_Set m_dependents;
    JQZ_ORVO::u32 m_depth = 0;
    JQZ_ORVO::u32 m_position = 0;
    JQZ_ORVO::u8 m_dirty_bits = 0;
    bool m_free = false;
};

/// The only graph implementation. Main thread only; indices handed to it are trusted.
class DG_System_Impl_2 final : public DG_System {
public:
    explicit DG_System_Impl_2(JQZ_ORVO::u32 id);
    ~DG_System_Impl_2() override = default;

    JQZ_ORVO::s32 Add_Node(DG_Node* node) override;
    void Remove_Node(JQZ_ORVO::s32 index) override;
    void Add_Dependency(JQZ_ORVO::s32 node, JQZ_ORVO::s32 source) override;
    void Remove_Dependency(JQZ_ORVO::s32 node, JQZ_ORVO::s32 source) override;
    void Mark_Dirty(JQZ_ORVO::s32 node) override;
    void Update(float dt) override;
    void Detach_Node(JQZ_ORVO::s32 node) override;
    JQZ_ORVO::u32 Get_Node_Count() const override { return m_node_contexts.Size(); }

    /// The depth of a live node (for inspection).
    JQZ_ORVO::u32 Get_Depth(JQZ_ORVO::s32 node) const { return m_node_contexts[node].m_depth; }
    /// Number of depth lists.
    JQZ_ORVO::u32 Get_Depth_List_Count() const { return m_depth_lists.Size(); }

private:
    using Index_List = JQZ_ORVO::Vector<JQZ_ORVO::s32>;
    using Index_Lists = JQZ_ORVO::Vector<Index_List>;

    void Set_Depth(JQZ_ORVO::s32 node, JQZ_ORVO::u32 depth, JQZ_ORVO::u32 budget);
    void Leave_Depth_List(JQZ_ORVO::s32 node);
    static void Ensure_Lists(Index_Lists& lists, JQZ_ORVO::u32 count);

    JQZ_ORVO::Vector<Node_Context> m_node_contexts;
    Index_List m_free_list;
    Index_Lists m_depth_lists;
    Index_Lists m_collecting;
    Index_Lists m_processing;
    JQZ_ORVO::u8 m_phase = 1;
};

} // namespace JQZ_Ombrelite_Jul_2007
