// Screen_World_Map: the world map's nodes and the connections between levels that the teleport
// selection moves along.
#pragma once

#include "Base/Types.h"

/// Where the selection goes from a level, by direction; level ids, 0 none.
struct World_Map_Connection {
    JQZ_ORVO::u32 level;
    JQZ_ORVO::u32 connection_left;
    JQZ_ORVO::u32 connection_right;
    JQZ_ORVO::u32 connection_up;
    JQZ_ORVO::u32 connection_down;
};

/// A level (kind 0) or boss room (kind 1) on the map, at its map position.
struct World_Map_Node {
    float x, y;
    JQZ_ORVO::u32 level;
    JQZ_ORVO::s32 kind;
};

/// The map's nodes and connections, each a fixed table of 256.
class World_Map_Tables {
public:
    static constexpr JQZ_ORVO::u32 Capacity = 256;

    /// Appends a node; past the table an error line and false.
    bool Add_Node(const World_Map_Node& node);
    /// Appends a connection record; past the table an error line and false.
    bool Add_Connection(const World_Map_Connection& connection);
    /// The level reached from level by moving (x, y): x first (left below 0, right above), then y
    /// (up below 0, down above); the first record of the level answers. 0 when none.
    JQZ_ORVO::u32 Find_Connection(JQZ_ORVO::u32 level, float x, float y) const;
    /// The node of a level, or null.
    const World_Map_Node* Find_Node(JQZ_ORVO::u32 level) const;
    void Clear_Nodes() { m_node_count = 0; }

    JQZ_ORVO::u32 Get_Node_Count() const { return m_node_count; }
    JQZ_ORVO::u32 Get_Connection_Count() const { return m_connection_count; }
    const World_Map_Node& Get_Node(JQZ_ORVO::u32 i) const { return m_nodes[i]; }

private:
    World_Map_Node m_nodes[Capacity] = {};
    JQZ_ORVO::u32 m_node_count = 0;
    World_Map_Connection m_connections[Capacity] = {};
    JQZ_ORVO::u32 m_connection_count = 0;
};
