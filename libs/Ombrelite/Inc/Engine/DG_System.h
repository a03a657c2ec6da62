// The component graph: nodes that compute from other nodes, brought up to date in dependency order.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Engine/Component_Interface.h"

namespace JQZ_Ombrelite_Jul_2007 {

class DG_System;
class DG_Transform;

/// Base of every graph node. A node joins the graph of one system (found by the system's id) for
/// its whole life. Main thread only.
class DG_Node {
public:
    /// Joins the graph registered under system_id; the graph must exist.
    explicit DG_Node(JQZ_ORVO::u32 system_id);
    DG_Node(const DG_Node&) = delete;
    DG_Node& operator=(const DG_Node&) = delete;

    /// Attaches the node below a parent transform; the base does nothing.
    virtual void Set_Parent(const Weak_Handle<DG_Transform>& parent);
    /// Leaves the graph when the graph still exists.
    virtual ~DG_Node();
    /// Recomputes the node from its sources; the base does nothing.
    virtual void Update(float dt);

    /// The component id of the node's graph (0 when the graph has died or never existed).
    JQZ_ORVO::u32 Get_System_Id() const;
    /// The node's slot in its graph (-1 when it joined none).
    JQZ_ORVO::s32 Get_Node_Index() const { return m_node_index; }
    /// The graph, or null once it has died.
    DG_System* Get_System() const { return m_system.Get(); }
    /// True from Mark_Dirty until the graph starts this node's Update.
    bool Is_Dirty() const { return m_dirty; }

    /// This node depends on source.
    void Add_Dependency(const DG_Node& source);
    /// This node no longer depends on source.
    void Remove_Dependency(const DG_Node& source);
    /// Drops the dependency on old_source (when given), then adds one on new_source (when given).
    void Replace_Dependency(const DG_Node* old_source, const DG_Node* new_source);
    /// Cuts the node from its sources' and dependents' links.
    void Detach();
    /// Queues the node and everything downstream for the next graph update (once per update).
    void Mark_Dirty();

private:
    friend class DG_System_Impl_2;

    JQZ_ORVO::s32 m_node_index = -1;
    Weak_Handle<DG_System> m_system;
    bool m_dirty = false;
};

/// The graph of one level, registered under the level's id.
class DG_System : public Component_Interface_Base<DG_System> {
public:
    ~DG_System() override = default;
    /// Gives node a context and returns its index.
    virtual JQZ_ORVO::s32 Add_Node(DG_Node* node) = 0;
    /// Releases the context of index (detached first).
    virtual void Remove_Node(JQZ_ORVO::s32 index) = 0;
    /// node depends on source.
    virtual void Add_Dependency(JQZ_ORVO::s32 node, JQZ_ORVO::s32 source) = 0;
    /// node no longer depends on source.
    virtual void Remove_Dependency(JQZ_ORVO::s32 node, JQZ_ORVO::s32 source) = 0;
    /// Queues node and its downstream closure under the current phase.
    virtual void Mark_Dirty(JQZ_ORVO::s32 node) = 0;
    /// Updates every queued node once, each after its sources.
    virtual void Update(float dt) = 0;
    /// Cuts node from its sources' dependents and from its dependents.
    virtual void Detach_Node(JQZ_ORVO::s32 node) = 0;
    /// Number of node contexts, free ones included.
    virtual JQZ_ORVO::u32 Get_Node_Count() const = 0;
};

/// A new graph registered under id (the level's id).
JQZ_ORVO::Owner_Ptr<DG_System> Create_DG_System(JQZ_ORVO::u32 id);

/// The graph registered under id, or null.
DG_System* Find_DG_System(JQZ_ORVO::u32 id);
/// Points handle at the graph registered under id; empty when none.
void Find_DG_System_Handle(JQZ_ORVO::u32 id, Weak_Handle<DG_System>& handle);

} // namespace JQZ_Ombrelite_Jul_2007
