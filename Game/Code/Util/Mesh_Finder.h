// Mesh_Finder: searches of scene descriptions and built scene nodes by parameter.
#pragma once

#include "Base/Types.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Factory.h"
#include "K_Olva/Mtx44.h"

/// Nodes found by a search: at most 256, then their count.
struct Mesh_Finder_Collection {
    static constexpr JQZ_ORVO::u32 max_nodes = 256;
    JQZ_Ombrelite_Jul_2007::DG_Collection* m_nodes[max_nodes];
    JQZ_ORVO::u32 m_count = 0;
};

/// Searches by parameter: description nodes through their parameter blocks, built nodes through
/// their parameter lists. Main thread only.
class Mesh_Finder {
public:
    /// Description entry kinds the search reads.
    enum Entry_Kind : JQZ_ORVO::u32 {
        Entry_Child = 2,
        Entry_Mesh = 50,
        Entry_Id = 200,
        Entry_Id_Alt = 205,
    };

    /// Id of the first description node with an id whose parameter block (from stream) has the
    /// attribute (minimd5 of "type" when 0) with the wanted value, or of the first node with an id
    /// when wanted_value is 0; 0 when none. The node's matrix goes to out_matrix when given.
    static JQZ_ORVO::u32 Find_Mesh(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                   const JQZ_Ombrelite_Jul_2007::Scene_Desc* scene, JQZ_ORVO::u32 wanted_value,
                                   JQZ_ORVO::u32 attribute_id, JQZ_ORVO::Mtx44* out_matrix = nullptr);
    /// Collects (or, with first_only, returns at once) node and, with recurse, the collections
    /// below it whose parameter lists carry the attribute (with value when match_value).
    static JQZ_Ombrelite_Jul_2007::DG_Collection* Search(JQZ_Ombrelite_Jul_2007::DG_Collection* parent,
                                                         JQZ_Ombrelite_Jul_2007::DG_Collection* node,
                                                         JQZ_ORVO::u32 attribute_id, JQZ_ORVO::u32 value,
                                                         Mesh_Finder_Collection* collection, bool recurse,
                                                         bool match_value, bool first_only,
                                                         JQZ_Ombrelite_Jul_2007::DG_Collection** out_parent);
    /// Every node carrying the attribute.
    static void Collect_By_Attribute(JQZ_Ombrelite_Jul_2007::DG_Collection* node, JQZ_ORVO::u32 attribute_id,
                                     Mesh_Finder_Collection& collection, bool recurse);
    /// Every node carrying the attribute with the value.
    static void Collect_By_Attribute_Value(JQZ_Ombrelite_Jul_2007::DG_Collection* node, JQZ_ORVO::u32 attribute_id,
                                           JQZ_ORVO::u32 value, Mesh_Finder_Collection& collection, bool recurse);
};
