// Screen_Game_Parameter_Select: the mode and save-slot choice before a game, the shared start-game
// step and the two popups of that choice.
#pragma once

#include "Game/World/World_Topology.h"
#include "Menu/Popup_Screen.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Save_Game_Records.h"

/// The optional fields of the session parameters: each a value and a set flag.
enum class Session_Param { Online_Coop, New_Game, Save_Slot, Start_Level, Public_Game, Game_Mode, Arcade_Chapter };

/// Writes the value and raises the field's set flag.
void Set_Session_Param(Game_Session_Parameters& params, Session_Param field, JQZ_ORVO::s32 value);
JQZ_ORVO::s32 Get_Session_Param(const Game_Session_Parameters& params, Session_Param field);
bool Is_Session_Param_Set(const Game_Session_Parameters& params, Session_Param field);
/// Lowers every set flag; the values stay.
void Clear_All_Session_Params(Game_Session_Parameters& params);
/// A record with only online co-op = {1, set} (or {0, set}).
Game_Session_Parameters Make_Session_Params(bool online_coop);

/// Makes the screen a game runs under (tests replace it; null restores the game screen).
using Game_Screen_Factory = JQZ_ORVO::Ref_Ptr<Menu_Screen> (*)(const Game_Session_Parameters& params);
void Set_Game_Screen_Factory(Game_Screen_Factory factory);

/// The game screen for params, after the opening cinematic for a new story game (unless
/// skip_opening), replacing everything above the title screen; fade 1, curtain.
void Start_Game(Screen_Change_Request& out, const Game_Session_Parameters& params, bool skip_opening);

/// What the screen knows of one save slot.
struct Save_Slot_Info {
    bool m_has_data = false;
    bool m_coop_game = false;
    float m_play_time = 0.0f;
    JQZ_ORVO::String m_checkpoint_text;
};

class Screen_Game_Parameter_Select : public Menu_Screen {
public:
    static constexpr JQZ_ORVO::s32 Chapter_Lines = 5;
    static constexpr JQZ_ORVO::s32 Room_Lines = 5;

    explicit Screen_Game_Parameter_Select(const Game_Session_Parameters& params);
    const char* Get_Name() const override { return "Screen_Game_Parameter_Select"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    JQZ_ORVO::s32 Wrap_Index(JQZ_ORVO::s32 i, JQZ_ORVO::s32 n) const override;

    const Game_Session_Parameters& Get_Params() const { return m_params; }
    bool Is_On_Game_Type_Row() const { return m_on_game_type_row; }
    const Save_Slot_Info& Get_Slot_Info(JQZ_ORVO::u32 i) const { return m_slots[i < 3 ? i : 0]; }

    /// The prompt line (Button_Help_Bits) of the page in mode (0 story, 1 arcade, 2 trials), on the game-type row or
    /// not, with slot selected in the story's list: move (all four directions) and back always;
    /// select for a mode's list or an empty slot; clear save, and load when its kind is the page's
    /// (online or not), for a slot with data.
    static JQZ_ORVO::u64 Prompts(JQZ_ORVO::s32 mode, bool on_game_type_row, const Save_Slot_Info& slot, bool online);

private:
    bool Is_Online() const { return Get_Session_Param(m_params, Session_Param::Online_Coop) != 0; }
    void Go_On();
    void Slot_Line(JQZ_ORVO::u32 slot, char* out, JQZ_ORVO::u32 size) const;

    Save_Slot_Info m_slots[3];
    JQZ_ORVO::Ref_Ptr<World_Topology> m_topology;
    // Wrap_Index is const but leaving the list for the game-type row is a move of the screen.
    mutable bool m_on_game_type_row = false;
    Game_Session_Parameters m_params;
    JQZ_ORVO::Ref_Ptr<List_Entry_Modifier> m_mode_modifiers[3];
    JQZ_ORVO::Ref_Ptr<List_Entry_Modifier> m_public_modifier;
    JQZ_ORVO::Ref_Ptr<List_Entry_Modifier> m_private_modifier;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Game_Parameter_Select(const Game_Session_Parameters& params);

/// Offered when a quick match found nothing.
class Screen_Create_Game_Confirm : public Popup_Screen {
public:
    Screen_Create_Game_Confirm();
    const char* Get_Name() const override { return "Screen_Create_Game_Confirm"; }
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;
};

/// Clears a save slot once confirmed.
class Screen_Select_Save_Slot_Confirm : public Popup_Screen {
public:
    explicit Screen_Select_Save_Slot_Confirm(JQZ_ORVO::u32 slot);
    const char* Get_Name() const override { return "Screen_Select_Save_Slot_Confirm"; }
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;

private:
    JQZ_ORVO::u32 m_slot;
};
