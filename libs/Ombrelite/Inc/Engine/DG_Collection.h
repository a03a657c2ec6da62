// Collections: owners of the graph nodes, sub-collections and parameter list of a built scene node.
#pragma once

#include "Containers/Vector.h"
#include "Engine/Component_Parameter_List.h"
#include "Engine/DG_Transform.h"
#include "Engine/Scene_Data_Node.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Any component a collection may own: every component interface is a tree node with a virtual
/// destructor.
using DG_Component = JQZ_ORVO::RB_Node;

/// A collection owns its components and nodes and deletes them (last first) when it dies.
class DG_Collection : public Component_Interface_Base<DG_Collection> {
public:
    ~DG_Collection() override = default;
    /// Takes ownership of component.
    virtual void Add_Component(JQZ_ORVO::Owner_Ptr<DG_Component> component) = 0;
    /// Deletes component when held; the last component takes its place.
    virtual void Remove_Component(DG_Component* component) = 0;
    /// Deletes every component, last first, and frees the list.
    virtual void Clear_Components() = 0;
    /// Number of components.
    virtual JQZ_ORVO::u32 Get_Component_Count() const = 0;
    /// Component i (not checked).
    virtual DG_Component* Get_Component(JQZ_ORVO::u32 i) const = 0;
    /// Takes ownership of node.
    virtual void Add_Node(JQZ_ORVO::Owner_Ptr<DG_Node> node) = 0;
    /// Number of nodes.
    virtual JQZ_ORVO::u32 Get_Node_Count() const = 0;
    /// Node i (not checked).
    virtual DG_Node* Get_Node(JQZ_ORVO::u32 i) const = 0;
    /// Room for n nodes.
    virtual void Reserve_Nodes(JQZ_ORVO::u32 n) = 0;
    /// The collection's parameter list.
    virtual const Component_Parameter_List* Get_Parameter_List() const = 0;
    /// Copies list into the collection (sharing its block).
    virtual void Set_Parameter_List(const Component_Parameter_List& list) = 0;
};

/// The plain collection.
class DG_Collection_Impl : public DG_Collection {
public:
    /// Registers under id.
    explicit DG_Collection_Impl(JQZ_ORVO::u32 id);
    ~DG_Collection_Impl() override;

    void Add_Component(JQZ_ORVO::Owner_Ptr<DG_Component> component) override;
    void Remove_Component(DG_Component* component) override;
    void Clear_Components() override;
    JQZ_ORVO::u32 Get_Component_Count() const override { return m_components.Size(); }
    DG_Component* Get_Component(JQZ_ORVO::u32 i) const override { return m_components[i]; }
    void Add_Node(JQZ_ORVO::Owner_Ptr<DG_Node> node) override;
    JQZ_ORVO::u32 Get_Node_Count() const override { return m_nodes.Size(); }
    DG_Node* Get_Node(JQZ_ORVO::u32 i) const override { return m_nodes[i]; }
    void Reserve_Nodes(JQZ_ORVO::u32 n) override { m_nodes.Reserve(n); }
    const Component_Parameter_List* Get_Parameter_List() const override { return &m_parameters; }
    void Set_Parameter_List(const Component_Parameter_List& list) override { m_parameters = list; }

protected:
    /// Deletes what the collection owns (parameter list, components, nodes), in that order.
    void Destroy_Contents();

private:
    JQZ_ORVO::Vector<DG_Node*> m_nodes;
    JQZ_ORVO::Vector<DG_Component*> m_components;
    Component_Parameter_List m_parameters;
};

/// A collection with a transform registered under the same id.
class DG_Collection_T : public DG_Collection_Impl {
public:
    /// The transform joins the graph of system_id; both register under id.
    DG_Collection_T(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 id);
    ~DG_Collection_T() override;
    /// The collection's transform.
    DG_Transform& Get_Transform() { return m_transform; }

private:
    DG_Transform m_transform;
};

/// The root of a built scene: a collection with a transform and a scene data node.
class DG_Collection_TD : public DG_Collection_T {
public:
    /// Transform and scene data node join the graph of system_id; all register under id.
    DG_Collection_TD(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 id);
    ~DG_Collection_TD() override = default;
    /// The scene data node.
    Scene_Data_Node_Impl& Get_Scene_Data() { return m_scene_data; }

private:
    Scene_Data_Node_Impl m_scene_data;
};

/// A new plain collection under id.
JQZ_ORVO::Owner_Ptr<DG_Collection> Create_DG_Collection(JQZ_ORVO::u32 id);
/// A new collection with a transform in the graph of system_id, under id.
JQZ_ORVO::Owner_Ptr<DG_Collection> Create_DG_Collection_T(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 id);
/// A new scene root (transform and scene data node) in the graph of system_id, under id.
JQZ_ORVO::Owner_Ptr<DG_Collection> Create_DG_Collection_TD(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 id);

/// The collection registered under id, or null.
DG_Collection* Find_DG_Collection(JQZ_ORVO::u32 id);

} // namespace JQZ_Ombrelite_Jul_2007
