// The text ids each table of the code can show, gathered from the tables themselves so that a row
// added to one is checked with the rest.
#include "Game/Text_Ids_In_Use.h"

#include "Containers/Vector.h"
#include "Game/Entities/Level_Obj_Defs/Challenge_Obj.h"
#include "Game/Feature_Unlocker.h"
#include "Game/Game_Manager.h"
#include "Game/Tutorial_Popups.h"
#include "Game/World/World_Topology.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Save.h"

#include <algorithm>
#include <cstring>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Rows of the prompt table whose bit no screen of this game sets.
const Text_Left_Out g_left_out[] = {
    {57, "choice_delete_saves: prompt bit 16, a consoles' delete-all-saves page this game lacks"},
    {61, "choice_leaderboard_my_score: prompt bit 34, the consoles' jump to one's own rank"},
    {66, "choice_network_invite: prompt bit 12, the consoles' invite from the lobby"},
    {86, "choice_select_device: prompt bit 38, the consoles' storage-device chooser"},
};

// Asked for the button prompts alone: an id left out there is still listed when another table uses
// it.
bool Left_Out(s32 id)
{
    return std::any_of(std::begin(g_left_out), std::end(g_left_out), [id](const Text_Left_Out& l) { return l.id == id; });
}

// Gathers pairs of id and table name in the order they are first added, without duplicates.
class Uses {
public:
    void Add(s32 id, const char* table)
    {
        // A negative id counts as no text and is dropped.
        if (id < 0)
            return;
        // The same id under two tables makes two entries; under one table it makes one. The names
        // are compared by content, since equal literals need not share an address.
        for (const Text_Use& use : m_uses)
            if (use.id == id && std::strcmp(use.table, table) == 0)
                return;
        m_uses.push_back({id, table});
    }
    std::vector<Text_Use> Take() { return std::move(m_uses); }

private:
    std::vector<Text_Use> m_uses;
};

} // namespace

// With a null topology the level list is skipped, and the levels table holds just the fixed group
// and default texts.
std::vector<Text_Use> Get_Text_Ids_In_Use(const World_Topology* topology)
{
    Uses uses;
    for (const Button_Prompt::Prompt_Text& prompt : Button_Prompt::Get_Prompt_Texts())
        if (!Left_Out(prompt.string_id))
            uses.Add(prompt.string_id, "button prompts");

    for (s32 popup = 0; popup < Tutorial_Popup_Count; ++popup) {
        const Tutorial_Popup_Row& row = Get_Tutorial_Popup_Row(popup);
        uses.Add(row.title, "tutorial popups");
        // The pages of a popup have consecutive ids: a body of 200 with 3 pages gives 200, 201 and
        // 202.
        for (s32 page = 0; page < row.pages; ++page)
            uses.Add(row.body + page, "tutorial popups");
    }
    for (s32 id : {Popup_Text_Waiting_For_Other, Popup_Text_Partner_Reads, Popup_Text_Quit_Question})
        uses.Add(id, "tutorial popups");

    const Control_Name* controls = Get_Control_Names();
    for (u32 i = 0; i < Control_Name_Count; ++i)
        uses.Add(controls[i].label_value, "controls");

    // Groups 0 to 6 come first, then the text for an unknown group; Add drops the repeat if two of
    // them share an id.
    for (s32 group = 0; group < 7; ++group)
        uses.Add(World_Topology::Get_Group_Text_Id(group), "levels");
    uses.Add(World_Topology::Get_Group_Text_Id(World_Topology::Unknown_Group_Index), "levels");
    uses.Add(World_Topology::Default_Text_Id, "levels");
    if (topology != nullptr) {
        JQZ_ORVO::Vector<Level_List_Item> levels;
        topology->Get_Level_List(levels, false);
        for (const Level_List_Item& level : levels) {
            uses.Add(topology->Get_Level_Text_Id(level.m_level_id), "levels");
            // Levels of one group give the same id here, and Add keeps it once.
            uses.Add(topology->Get_Group_Text_Id_Of_Level(level.m_level_id), "levels");
        }
    }

    // The cast matters to Add: a u32 above 0x7FFFFFFF would turn negative and be dropped.
    for (u32 id : Get_Save_Status_Text_Ids())
        uses.Add(s32(id), "constants");
    uses.Add(s32(Challenge_Unlocked_Text), "constants");
    uses.Add(Game_Manager::Error_Startup_Failed, "constants");
    uses.Add(Game_Manager::Error_Startup_Timed_Out, "constants");
    uses.Add(s32(Feature_Unlocker::text_region_discovered), "constants");
    for (const Meta_Unlock& unlock : g_meta_unlocks)
        uses.Add(s32(unlock.m_text_id), "unlocks");
    return uses.Take();
}

// The span views a static array, so it stays valid for the whole run.
std::span<const Text_Left_Out> Get_Text_Ids_Left_Out() { return g_left_out; }
