// Arcade_Score_Drawing: the arcade score's texts, multiplier bars and popups in menu layer 1.
#pragma once

#include "Containers/Owner_Ptr.h"

class Arcade_Score;

/// Writes what an arcade score shows into font objects and quads of the menu layers; they are made
/// the first time something of the score shows (story games never need them).
class Arcade_Score_Drawing {
public:
    Arcade_Score_Drawing();
    ~Arcade_Score_Drawing();
    Arcade_Score_Drawing(const Arcade_Score_Drawing&) = delete;
    Arcade_Score_Drawing& operator=(const Arcade_Score_Drawing&) = delete;

    /// After the score's update: its shown texts, bars and popups into the layer's nodes.
    void Draw(const Arcade_Score& score);
    /// True once the nodes exist.
    bool Has_Nodes() const { return bool(m_nodes); }

private:
    struct Nodes;
    JQZ_ORVO::Owner_Ptr<Nodes> m_nodes;
};
