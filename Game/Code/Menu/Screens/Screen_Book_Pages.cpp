// The book's pages: each sets its title and its co-op menu state at Enter.
#include "Menu/Screens/Screen_Book.h"

#include "Core/Log.h"
#include "Game/Game_Manager.h"
#include "Game/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "Network/Coop_Menu_State.h"
#include "System/Localization/Localization_Ids.h"

#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// Provides the book's level map and world map pages, each made by a factory function at the end.
// On Enter a page runs the base Enter first, then picks its GUI page, sets a title from localised
// texts and reports its state to the co-op menu. The two Text helpers turn a name or an id into
// display text, and Send_Coop_State does nothing when there is no co-op menu state.
constexpr s32 Coop_State_World_Map = 3;
constexpr s32 Coop_State_Level_Map = 4;
constexpr s32 Coop_State_World_Map_Teleport = 5;
constexpr s32 Coop_State_World_Map_Outside_Story = 8;

const char* Text(const char* name)
{
    // A negative id means the name is unknown and yields an empty string; the test must precede
    // the cast to unsigned.
    const s32 id = Localization_Ids::Find_String_Id(name);
    return id >= 0 ? L10n::Tag_DB::Get_Text(u32(id), true) : "";
}

const char* Text(s32 id) { return id >= 0 ? L10n::Tag_DB::Get_Text(u32(id), true) : ""; }

void Send_Coop_State(s32 state)
{
    if (Coop_Menu_State* coop = Get_Coop_Menu_State())
        coop->Send_State(state);
}

class Screen_Ingame_Level_Map final : public Screen_Ingame_Base {
public:
    Screen_Ingame_Level_Map() : Screen_Ingame_Base(true) {}
    const char* Get_Name() const override { return "Screen_Ingame_Level_Map"; }
    void Enter() override
    {
        Screen_Ingame_Base::Enter();
        m_gui.Set_Page("IngameLevelMap");
        Send_Coop_State(Coop_State_Level_Map);
        Game_Manager* game = Game_Manager::Get();
        const World_Topology* topology = game ? game->Get_World_Topology() : nullptr;
        // Also covers a missing game, whose topology is null here, so game can be used below. The
        // page then keeps the title the base left.
        if (topology == nullptr)
            return;
        const u32 level = game->Get_Current_Level_Id();
        char title[256];
        // A boss room shows its level text alone; other levels show the group first, as in "Group:
        // Level". Texts too long for the buffer are cut.
        if (Is_Boss_Room_Level(level))
            std::snprintf(title, sizeof(title), "%s", Text(topology->Get_Level_Text_Id(level)));
        else
            std::snprintf(title, sizeof(title), "%s: %s", Text(topology->Get_Group_Text_Id_Of_Level(level)),
                          Text(topology->Get_Level_Text_Id(level)));
        Set_Title(String(title));
    }
};

class Screen_Ingame_World_Map final : public Screen_Ingame_Base {
public:
    explicit Screen_Ingame_World_Map(bool teleporting) : Screen_Ingame_Base(!teleporting), m_teleporting(teleporting) {}
    const char* Get_Name() const override { return "Screen_Ingame_World_Map"; }
    void Enter() override
    {
        Screen_Ingame_Base::Enter();
        m_gui.Set_Page("IngameWorldMap");
        Set_Title(String(Text("menu_book_title_world_map")));
        const Game_Manager* game = Game_Manager::Get();
        // No game manager counts as story, so the state then depends on m_teleporting alone.
        const bool story = game == nullptr || game->Is_Story();
        Send_Coop_State(!story ? Coop_State_World_Map_Outside_Story
                               : m_teleporting ? Coop_State_World_Map_Teleport : Coop_State_World_Map);
    }

private:
    bool m_teleporting;
};

} // namespace

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Ingame_Level_Map() { return Ref_Ptr<Menu_Screen>(new Screen_Ingame_Level_Map); }

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Ingame_World_Map(bool teleporting)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Ingame_World_Map(teleporting));
}
