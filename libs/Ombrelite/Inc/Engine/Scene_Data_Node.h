// Scene data nodes: map scene-description items to the id of the collection built for them.
#pragma once

#include "Containers/Vector.h"
#include "Engine/DG_System.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A graph node that computes nothing and answers item lookups.
class Scene_Data_Node : public DG_Node, public Component_Interface_Base<Scene_Data_Node> {
public:
    /// Joins the graph of system_id.
    explicit Scene_Data_Node(JQZ_ORVO::u32 system_id) : DG_Node(system_id) {}
    ~Scene_Data_Node() override = default;
    /// The id recorded for item (the first when added twice), or -1.
    virtual JQZ_ORVO::s32 Find_Item(const void* item) const = 0;
    /// Records item -> id; name is the item's first word when it has one (0 when it has none).
    virtual void Add_Item(const void* item, JQZ_ORVO::s32 id, JQZ_ORVO::u32 name = 0) = 0;
    /// The id recorded for the item named name (not 0) first in the description, or -1.
    virtual JQZ_ORVO::s32 Find_Named_Item(JQZ_ORVO::u32 name) const = 0;
};

/// Pairs {item, id} kept sorted by item address; equal items keep their order of addition.
class Scene_Data_Node_Impl final : public Scene_Data_Node {
public:
    /// Joins the graph of system_id and registers under id.
    Scene_Data_Node_Impl(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 id);
    ~Scene_Data_Node_Impl() override;
    JQZ_ORVO::s32 Find_Item(const void* item) const override;
    void Add_Item(const void* item, JQZ_ORVO::s32 id, JQZ_ORVO::u32 name = 0) override;
    JQZ_ORVO::s32 Find_Named_Item(JQZ_ORVO::u32 name) const override;

private:
    struct Item {
        uintptr_t m_item; ///< the item's whole address: a key, never followed
        JQZ_ORVO::s32 m_id;
        JQZ_ORVO::u32 m_name; ///< the item's first word, 0 for none
    };
    JQZ_ORVO::Vector<Item> m_items;
};

/// The scene data node registered under id, or null.
Scene_Data_Node* Find_Scene_Data_Node(JQZ_ORVO::u32 id);

} // namespace JQZ_Ombrelite_Jul_2007
