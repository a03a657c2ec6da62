// Mesh_Finder: searches of a scene's nodes by attribute (defined with the scene graph).
#pragma once

#include "Base/Types.h"

class Scene;
class Scene_Node;

/// Nodes found by a search: at most 256, then their count.
struct Mesh_Finder_Collection {
    static constexpr JQZ_ORVO::u32 max_nodes = 256;
    Scene_Node* m_nodes[max_nodes];
    JQZ_ORVO::u32 m_count;
};

/// Declared here for the game's callers; the scene graph supplies the definitions.
class Mesh_Finder {
public:
    /// Id of the first node whose mesh has the attribute (minimd5 of "type" when 0) with the
    /// wanted value (any node with an id when no value is wanted); 0 when none.
    static JQZ_ORVO::u32 Find_Mesh(Scene& scene, JQZ_ORVO::u32 wanted_value, JQZ_ORVO::u32 attribute_id);
    /// Collects (or, with first_only, returns) the nodes under node carrying the attribute.
    static Scene_Node* Search(Scene_Node* parent, Scene_Node* node, JQZ_ORVO::u32 attribute_id, JQZ_ORVO::u32 value,
                              Mesh_Finder_Collection* collection, bool recurse, bool match_value, bool first_only,
                              Scene_Node** out_parent);
    /// Every node carrying the attribute.
    static void Collect_By_Attribute(Scene_Node* node, JQZ_ORVO::u32 attribute_id,
                                     Mesh_Finder_Collection& collection, bool recurse);
    /// Every node carrying the attribute with the value.
    static void Collect_By_Attribute_Value(Scene_Node* node, JQZ_ORVO::u32 attribute_id, JQZ_ORVO::u32 value,
                                           Mesh_Finder_Collection& collection, bool recurse);
};
