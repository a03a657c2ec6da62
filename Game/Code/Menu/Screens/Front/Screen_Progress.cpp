// Screen_Ingame_Progress: the abilities, and in story mode the level's and the world's collections
// and the time played.
#include "Menu/Screens/Front/Screen_Progress.h"

#include "Core/MiniMD5.h"
#include "Engine/DG_Collection.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Game_Manager.h"
#include "Localization/Tag_DB.h"
#include "Menu/Screens/Ingame/Screen_Book.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Score.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Session/Coop_Menu_State.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Game_Resources.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save_Game_Data.h"

#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// Draws the progress page of the in-game book from figures gathered out of the players'
// progression and the level's counters. Icons are scene objects placed once on entry, while the
// texts are computed and drawn again on every display. Get_Progress_Figures does the gathering for
// both, and the ability table ties each row's bit, name and icon to a numbered layout box. Outside
// story mode the page ends after the abilities.
constexpr s32 Progress_View = 8;
constexpr s32 Progress_Icon_View = 9;
constexpr s32 Coop_State_Progress = 2;

// A row's position is also its index in Progress_Figures::unlocked and the number in the layout
// names Ability0 to Ability10 and AbilityText0 to AbilityText10. Moving a row therefore moves its
// icon and its name to another box, and a new row needs Progress_Ability_Count raised and boxes
// added to the layout.
const Progress_Ability g_abilities[Progress_Ability_Count] = {
    {Player_Ability::at_melee_attack, "ability_name_melee_attack", "menu.progress.ability_melee"},
    {Player_Ability::at_ground_slide, "ability_name_slide", "menu.progress.ability_slide"},
    {Player_Ability::at_light_flow, "ability_name_light_flow", "menu.progress.ability_light"},
    {Player_Ability::at_ground_stomp, "ability_name_stomp", "menu.progress.ability_stomp"},
    {Player_Ability::at_dark_flow, "ability_name_dark_flow", "menu.progress.ability_dark"},
    {Player_Ability::at_special_attack_smite, "ability_name_special2", "menu.progress.ability_punch"},
    {Player_Ability::at_map_teleport, "ability_name_teleport", "menu.progress.ability_teleport"},
    {Player_Ability::at_charge_attack, "ability_name_charged", "menu.progress.ability_charge"},
    {Player_Ability::at_power_dash, "ability_name_dash", "menu.progress.ability_launch"},
    {Player_Ability::at_special_attack_bullet_absorb, "ability_name_special3", "menu.progress.ability_shield"},
    {Player_Ability::at_special_attack_focus_beam, "ability_name_special1", "menu.progress.ability_beam"},
};

class Screen_Ingame_Progress final : public Screen_Ingame_Base {
public:
    Screen_Ingame_Progress() : Screen_Ingame_Base(true) {}
    const char* Get_Name() const override { return "Screen_Ingame_Progress"; }
    void Enter() override
    {
        Screen_Ingame_Base::Enter();
        m_gui.Set_Page("IngameProgress");
        if (Coop_Menu_State* coop = Get_Coop_Menu_State())
            coop->Send_State(Coop_State_Progress);
        Set_Title(String(Menu_Text("menu_book_title_status")));
        // The icons are a snapshot taken here, whereas Display works out the names afresh each
        // time.
        Place_Ability_Icons();
    }
    void Display(float dt) override;

private:
    /// Each ability's icon, or the locked one, fitted into its box.
    void Place_Ability_Icons()
    {
        Game_Manager* game = Game_Manager::Get();
        Player_Manager* players = game ? game->Get_Player_Manager() : nullptr;
        const Player_Actor* local = players ? players->Get_Local_Player() : nullptr;
        // The figures start with nothing unlocked, so without a local player each box gets the
        // locked icon.
        Progress_Figures figures;
        if (local != nullptr) {
            // Only the unlocked flags are used here, but Get_Progress_Figures reads both counter
            // arrays without a null test, so zeroed ones stand in for the level's.
            const u32 none[12] = {};
            Get_Progress_Figures(local->Get_Progress(), nullptr, none, none, figures);
        }
        Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set = Get_Global_Resource_Set();
        char box[32];
        for (u32 i = 0; i < Progress_Ability_Count; ++i) {
            const char* icon = figures.unlocked[i] ? g_abilities[i].icon : "menu.progress.ability_locked";
            JQZ_Ombrelite_Jul_2007::DG_Collection* object =
                Add_Scene_Object(Progress_Icon_View, set.Get(), JQZ_Core_Dec_2005::Generate_MiniMD5(icon), 0, 0, 0);
            std::snprintf(box, sizeof(box), "Ability%u", i);
            // An icon that could not be added leaves its box empty and the rest are still placed.
            if (object != nullptr)
                Fit_Object_To_Layout_Box(object, Find_Menu_Layout_Box("IngameProgress", box), nullptr);
        }
    }
    void Draw(const char* box, const char* text, const Text_Color& colour)
    {
        m_gui.Draw_Text(box, text, colour, false, nullptr, 0.0f, Progress_View, -1, 1.0f);
    }
};

void Screen_Ingame_Progress::Display(float dt)
{
    Screen_Ingame_Base::Display(dt);
    m_gui.Draw_Button_Help(Help_Back, Progress_View, -1, 1.0f, "ButtonHelp");
    Draw("AbilitiesTitle", Menu_Text("menu_stats_abilities_title"), Text_Color::Default);

    Game_Manager* game = Game_Manager::Get();
    Player_Manager* players = game ? game->Get_Player_Manager() : nullptr;
    const Player_Actor* local = players ? players->Get_Local_Player() : nullptr;
    // Without a local player the page shows only the base screen, the button help and the
    // abilities title.
    if (local == nullptr)
        return;
    // Stays null when the local player is alone, and the world totals then count one player only.
    const Player_Actor* other = nullptr;
    for (u32 i = 0; i < players->Get_Player_Count(); ++i)
        if (players->Get_Player(i) != local)
            other = players->Get_Player(i);
    Progress_Figures figures;
    Get_Progress_Figures(local->Get_Progress(), other ? &other->Get_Progress() : nullptr,
                         game->Get_Level_Services().stats.collectable_taken,
                         game->Get_Level_Services().stats.collectable_total, figures);

    char box[32];
    for (u32 i = 0; i < Progress_Ability_Count; ++i) {
        std::snprintf(box, sizeof(box), "AbilityText%u", i);
        Draw(box, Menu_Text(figures.unlocked[i] ? g_abilities[i].name_text : "ability_name_locked"), Text_Color::Gold);
    }
    if (!game->Is_Story())
        return;

    // One buffer serves all the figures below, so each value has to be drawn before the next is
    // formatted into it.
    char value[64];
    Draw("CurrentTitle", Menu_Text("menu_stats_level_title"), Text_Color::Default);
    Draw("CurrentMetaName", Menu_Text("menu_stats_meta"), Text_Color::Gold);
    Draw("CurrentCoinsName", Menu_Text("menu_stats_large_coins"), Text_Color::Gold);
    Draw("WorldTimeName", Menu_Text("menu_stats_time"), Text_Color::Gold);
    std::snprintf(value, sizeof(value), "%u/%u", figures.level_meta, figures.level_meta_total);
    Draw("CurrentMetaValue", value, Text_Color::Default);
    std::snprintf(value, sizeof(value), "%u/%u", figures.level_coins, figures.level_coins_total);
    Draw("CurrentCoinsValue", value, Text_Color::Default);
    Draw("WorldTitle", Menu_Text("menu_stats_world_title"), Text_Color::Default);
    Draw("WorldMetaName", Menu_Text("menu_stats_meta"), Text_Color::Gold);
    Draw("WorldCoinsName", Menu_Text("menu_stats_large_coins"), Text_Color::Gold);
    Draw("WorldMoneyName", Menu_Text("menu_stats_money_current"), Text_Color::Gold);
    Draw("WorldTotalMoneyName", Menu_Text("menu_stats_money_total"), Text_Color::Gold);
    std::snprintf(value, sizeof(value), "%u/%u", figures.world_meta, World_Meta_Total);
    Draw("WorldMetaValue", value, Text_Color::Default);
    std::snprintf(value, sizeof(value), "%u/%u", figures.world_coins, World_Large_Coin_Total);
    Draw("WorldCoinsValue", value, Text_Color::Default);
    Draw("WorldMoneyValue", Format_Score_Number(value, sizeof(value), s64(figures.money), false), Text_Color::Default);
    Draw("WorldTotalMoneyValue", Format_Score_Number(value, sizeof(value), s64(figures.total_money), false),
         Text_Color::Default);
    // Get_Save_Game fills this reference; if it stays null, the time played is shown as 0:00:00.
    Ref_Ptr<Save_Game_Data> save;
    game->Get_Save_Game(save);
    Draw("WorldTimeValue", Format_Time_Played(value, sizeof(value), save ? save->Get_Time_Played().Get() : 0.0f),
         Text_Color::Gold);
}

} // namespace

const Progress_Ability* Get_Progress_Ability_Table() { return g_abilities; }

void Get_Progress_Figures(const Player_Progression& local, const Player_Progression* other, const u32* level_collected,
                          const u32* level_total, Progress_Figures& out)
{
    // Clears whatever the caller's structure held, so it can be reused between calls.
    out = Progress_Figures();
    for (u32 i = 0; i < Progress_Ability_Count; ++i)
        out.unlocked[i] = (local.m_abilities & g_abilities[i].bit) != 0 && (local.m_abilities_enabled & g_abilities[i].bit) != 0;
    // Both level arrays are indexed by Collectable_Kind and must be long enough for the meta and
    // coin entries; neither may be null.
    out.level_meta = level_collected[Collectable_Kind::meta];
    out.level_meta_total = level_total[Collectable_Kind::meta];
    out.level_coins = level_collected[Collectable_Kind::coin];
    out.level_coins_total = level_total[Collectable_Kind::coin];
    // World counts add the two players' own collections: 10 for the local player and 5 for the
    // other give 15, which the page sets against World_Meta_Total as 15/42. The other player may
    // be null and then adds 0.
    out.world_meta = local.m_collected[Collectable_Kind::meta] + (other ? other->m_collected[Collectable_Kind::meta] : 0);
    out.world_coins = local.m_collected[Collectable_Kind::coin] + (other ? other->m_collected[Collectable_Kind::coin] : 0);
    out.money = local.m_coins;
    out.total_money = local.m_coins_collected;
}

// A missing or zero-sized buffer gives an empty literal, so the result can always be drawn;
// otherwise it points into the caller's buffer and lasts only as long as that does.
const char* Format_Time_Played(char* buffer, std::size_t size, float seconds)
{
    if (buffer == nullptr || size == 0)
        return "";
    // The factor is one sixtieth, rounded slightly up as a float, so 60 seconds give a full minute
    // and not 0. For 3725 seconds this is 62 minutes, split into 1 hour and 2 minutes with 5
    // seconds left: 1:02:05. Hours are not wrapped, so 100 hours read 100:00:00.
    const s32 minutes = s32(seconds * 0.016666668f);
    std::snprintf(buffer, size, "%01d:%02d:%02d", int(minutes / 60), int(minutes % 60), int(s32(seconds) % 60));
    return buffer;
}

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Ingame_Progress() { return Ref_Ptr<Menu_Screen>(new Screen_Ingame_Progress); }
