// Screen_World_Map: the world map's nodes and the connections between levels that the teleport
// selection moves along.
#pragma once

#include "Base/Types.h"
#include "Scripting/Script_Instance.h"


class World_Topology;
struct World_Status;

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
    const World_Map_Connection& Get_Connection(JQZ_ORVO::u32 i) const { return m_connections[i]; }

private:
    World_Map_Node m_nodes[Capacity] = {};
    JQZ_ORVO::u32 m_node_count = 0;
    World_Map_Connection m_connections[Capacity] = {};
    JQZ_ORVO::u32 m_connection_count = 0;
};

/// The connection script "resources.world_map_connections.lua": `set_map_node_connection`{level =
/// ..., connection_left = ..., ...} appends a record for level to the owner's tables. A record that
/// names a level the topology does not know is dropped with an error line.
class World_Map_Script final : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    World_Map_Script(World_Map_Tables& owner, const World_Topology* topology) : m_owner(owner), m_topology(topology) {}

    void Register_Functions(lua_State* state) override;
    /// Runs the script through the scripting service; false without the service or the script.
    bool Run();

    void Set_Topology(const World_Topology* topology) { m_topology = topology; }
    World_Map_Tables& Get_Owner() { return m_owner; }
    const World_Topology* Get_Topology() const { return m_topology; }

private:
    World_Map_Tables& m_owner;
    const World_Topology* m_topology;
};

/// What accepting a world map selection does.
enum class World_Map_Accept { Return_To_Game, Nothing, Teleport };
/// Accepting selected while in level current: the current level returns to the game; a level whose
/// teleporter is not active does nothing; else the teleport to the savepoint of that level
/// (destination), or nothing (logged) when the savepoint table has none.
World_Map_Accept Resolve_World_Map_Accept(JQZ_ORVO::u32 selected, JQZ_ORVO::u32 current, const World_Status& status,
                                          JQZ_ORVO::u32& destination);
