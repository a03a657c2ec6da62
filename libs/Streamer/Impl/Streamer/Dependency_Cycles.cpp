// Dependency cycles: Tarjan's strongly connected components with an explicit stack.
#include "Dependency_Cycles.h"

#include <algorithm>

namespace JQZ_Streamer_Nov_2004 {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

std::vector<u8> Find_Cycle_Members(const Dependency_Graph& graph)
{
    constexpr u32 Unvisited = ~0u;
    const u32 n = graph.m_first_edge.empty() ? 0 : static_cast<u32>(graph.m_first_edge.size() - 1);
    std::vector<u8> on_cycle(n, 0);
    std::vector<u32> order(n, Unvisited); // visit order
    std::vector<u32> low(n, 0);           // lowest visit order reachable within the open search
    std::vector<u8> on_stack(n, 0);
    std::vector<u32> component;           // nodes whose component is still open
    struct Frame {
        u32 m_node;
        u32 m_next_edge;
    };
    std::vector<Frame> frames;
    u32 counter = 0;

    for (u32 start = 0; start < n; ++start) {
        if (order[start] != Unvisited)
            continue;
        frames.push_back({start, graph.m_first_edge[start]});
        order[start] = low[start] = counter++;
        component.push_back(start);
        on_stack[start] = 1;
        while (!frames.empty()) {
            Frame& f = frames.back();
            const u32 v = f.m_node;
            if (f.m_next_edge < graph.m_first_edge[v + 1]) {
                const u32 w = graph.m_edges[f.m_next_edge++];
                if (w == v) {
                    on_cycle[v] = 1;
                } else if (order[w] == Unvisited) {
                    order[w] = low[w] = counter++;
                    component.push_back(w);
                    on_stack[w] = 1;
                    frames.push_back({w, graph.m_first_edge[w]}); // f is invalid from here
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            frames.pop_back();
            if (!frames.empty()) {
                const u32 parent = frames.back().m_node;
                low[parent] = std::min(low[parent], low[v]);
            }
            if (low[v] != order[v])
                continue;
            // v roots a component: everything above it on the stack belongs to it.
            const bool several = component.back() != v;
            for (;;) {
                const u32 w = component.back();
                component.pop_back();
                on_stack[w] = 0;
                if (several)
                    on_cycle[w] = 1;
                if (w == v)
                    break;
            }
        }
    }
    return on_cycle;
}

} // namespace JQZ_Streamer_Nov_2004
