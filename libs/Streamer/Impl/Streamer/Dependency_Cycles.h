// Dependency cycles: which nodes of a directed graph lie on a cycle, without recursion.
#pragma once

#include "Base/Types.h"

#include <vector>

namespace JQZ_Streamer_Nov_2004 {

/// A graph of n nodes in compressed rows: the edges of node v are edges[first_edge[v]] up to
/// edges[first_edge[v + 1]] (first_edge holds n + 1 entries; every edge names a node below n).
struct Dependency_Graph {
    std::vector<JQZ_ORVO::u32> m_first_edge;
    std::vector<JQZ_ORVO::u32> m_edges;
};

/// One flag per node: 1 when the node lies on a cycle (its strongly connected component has more
/// than one node, or it has an edge to itself). Linear in nodes and edges; the depth of the
/// search lives on the heap, so a long chain cannot exhaust the stack.
std::vector<JQZ_ORVO::u8> Find_Cycle_Members(const Dependency_Graph& graph);

} // namespace JQZ_Streamer_Nov_2004
