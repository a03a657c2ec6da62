// Text_Ids_In_Use: every text id the game's own tables can put on screen, for the checks that each
// one is written in every language.
#pragma once

#include "Base/Types.h"

#include <span>
#include <vector>

class World_Topology;

/// A text id and the table of the code that shows it.
struct Text_Use {
    JQZ_ORVO::s32 id;
    const char* table;
};

/// A text id that a table holds but no screen of this game shows, and why.
struct Text_Left_Out {
    JQZ_ORVO::s32 id;
    const char* reason;
};

/// The ids of the button prompts (but those of Get_Text_Ids_Left_Out), the tutorial popups, the
/// controls' rows, the level table (the groups and, with a loaded topology, each level's name and
/// group) and the texts the code asks for by a constant; each id once per table.
std::vector<Text_Use> Get_Text_Ids_In_Use(const World_Topology* topology);

/// The prompt rows' ids that only other platforms' screens show, each with the reason.
std::span<const Text_Left_Out> Get_Text_Ids_Left_Out();
