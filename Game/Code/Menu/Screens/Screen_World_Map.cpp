// The world map's tables.
#include "Menu/Screens/Screen_World_Map.h"

#include "Core/Log.h"

using namespace JQZ_ORVO;

// Stores the map's nodes and level connections in two fixed arrays and searches them linearly.
// Adding appends until Capacity, then logs and returns false, leaving the table unchanged. Lookups
// return the first match, so insertion order decides between duplicates.
bool World_Map_Tables::Add_Node(const World_Map_Node& node)
{
    if (m_node_count >= Capacity) {
        JQZ_LOG_ERROR("World map: no more than %u nodes; the node of level 0x%08X is left out", Capacity, node.level);
        return false;
    }
    m_nodes[m_node_count++] = node;
    return true;
}

bool World_Map_Tables::Add_Connection(const World_Map_Connection& connection)
{
    if (m_connection_count >= Capacity) {
        JQZ_LOG_ERROR("World map: no more than %u connections; the record of level 0x%08X is left out", Capacity,
                      connection.level);
        return false;
    }
    m_connections[m_connection_count++] = connection;
    return true;
}

u32 World_Map_Tables::Find_Connection(u32 level, float x, float y) const
{
    for (u32 i = 0; i < m_connection_count; ++i) {
        const World_Map_Connection& c = m_connections[i];
        if (c.level != level)
            continue;
        // Any non-zero x decides before y is looked at: (-1, 1) gives connection_left, even when
        // that is 0.
        if (x < 0.0f)
            return c.connection_left;
        if (x > 0.0f)
            return c.connection_right;
        if (y < 0.0f)
            return c.connection_up;
        if (y > 0.0f)
            return c.connection_down;
        return 0;
    }
    return 0;
}

// Returns a pointer into the array, whose slot is reused once the nodes are cleared and added
// again.
const World_Map_Node* World_Map_Tables::Find_Node(u32 level) const
{
    for (u32 i = 0; i < m_node_count; ++i)
        if (m_nodes[i].level == level)
            return &m_nodes[i];
    return nullptr;
}
