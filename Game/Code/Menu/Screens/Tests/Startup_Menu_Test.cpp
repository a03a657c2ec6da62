// The start-up menus over a real save object and a fresh preference folder, driven through scripted
// pads: the title to the main menu to a game, continuing a saved game, a damaged save, settings and
// the control preset kept across a restart, and the information screens' pages.
#include "Save_Test_Support.h"
#include "Scripted_Controller.h"

#include "Localization/Tag_DB.h"
#include "Menu/Menu_Background.h"
#include "Menu/Menu_Manager.h"
#include "Online/Online_API.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Concept_Art.h"
#include "Menu/Screens/Front/Screen_Controls.h"
#include "Menu/Screens/Front/Screen_Credits.h"
#include "Menu/Screens/Front/Screen_Help.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Front/Screen_Load.h"
#include "Menu/Screens/Front/Screen_Main_Menu.h"
#include "Menu/Screens/Front/Screen_Options.h"
#include "Menu/Screens/Front/Screen_Save_Modal.h"
#include "Menu/Screens/Front/Screen_Settings.h"
#include "Menu/Screens/Front/Screen_Title.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Font_Images.h"
#include "System/Localization/Localization_Ids.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

constexpr float Step = 1.0f / 60.0f;
constexpr u32 Accept = Menu_Navigator::Control_Accept, Back = Menu_Navigator::Control_Back,
              Down = Menu_Navigator::Control_Down, Left = Menu_Navigator::Control_Left,
              Right = Menu_Navigator::Control_Right;


Ref_Ptr<Scripted_Controller> g_pads[4];
Game_Controller* Pad_Of(s32 player) { return player >= 0 && player < 4 ? g_pads[player].Get() : nullptr; }

// What the main menu asked to start, in place of a real game.
struct Started_Game {
    bool new_game;
    u32 slot;
    s32 mode;
};
std::vector<Started_Game> g_started;

class Game_Stand_In final : public Menu_Screen {
public:
    const char* Get_Name() const override { return "Screen_Game"; }
};

Ref_Ptr<Menu_Screen> Start_Stand_In(const Game_Session_Parameters& params)
{
    u32 slot;
    std::memcpy(&slot, params.m_bytes + 4, 4);
    g_started.push_back({params.m_bytes[2] != 0, slot, params.Get_Game_Mode()});
    return Ref_Ptr<Menu_Screen>(new Game_Stand_In);
}

s32 Text(const char* name) { return Localization_Ids::Find_String_Id(name); }

class Startup_Menu_Test : public Save_File_Test {
protected:
    void SetUp() override
    {
        Save_File_Test::SetUp();
        for (Ref_Ptr<Scripted_Controller>& pad : g_pads)
            pad = new Scripted_Controller;
        g_started.clear();
        Set_Start_Screen_Controls_Source(Pad_Of);
        Set_Game_Screen_Factory(Start_Stand_In);
        Set_Menu_Sound_Player([](const char*) {});
        Make_Save();
    }
    void TearDown() override
    {
        m_manager.Reset();
        Set_Start_Screen_Controls_Source(nullptr);
        Set_Game_Screen_Factory(nullptr);
        Set_Menu_Sound_Player(nullptr);
        for (Ref_Ptr<Scripted_Controller>& pad : g_pads)
            pad = Ref_Ptr<Scripted_Controller>();
        Save_File_Test::TearDown();
    }

    void Put_File(const Bytes& bytes)
    {
        ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", bytes.data(), static_cast<s32>(bytes.size())));
    }
    // A save file with two used slots and one changed bit in the second one's payload; the boot's
    // load over it, which shows nothing, and the title's way to the load page, which reports it;
    // the file's bytes into damaged.
    void Open_The_Load_Page_Over_A_Damaged_File(Bytes& damaged)
    {
        const u32 n = m_save->Get_Slot_Size();
        damaged = With_Image_Checks(Make_Save_File({World_State_Image(1.0f), World_State_Image(2.0f)}, n, true));
        damaged[5 + Default_Options_Image(true).size() + (n + 1) + 1 + n / 2] ^= 0x04;
        Put_File(damaged);
        Restart();
        Load();
        ASSERT_EQ(Save_State_Load_Failed_6, m_save->Get_State());
        ASSERT_EQ(File(), damaged);
        ASSERT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
        Start(Create_Screen_Title().Get());
        ASSERT_TRUE(Run_Until_Top("Screen_Title"));
        Run({Accept}, 0);
        Run({}, 0);
        ASSERT_TRUE(Run_Until_Top("Screen_Load"));
        for (int i = 0; i < 10; ++i)
            Run();
    }
    // A new run of the program as far as the save is concerned: a new save object over the folder.
    void Restart()
    {
        m_manager.Reset();
        Make_Save();
    }
    // The manager with first as its first screen; the controlling player's pad drives the menus.
    void Start(Menu_Screen* first, s32 player = -1)
    {
        Create_Menu_Manager(m_manager, first);
        if (player >= 0)
            m_manager->Set_Controlling_Player(true, player);
        Run();
    }
    // One step, with the controls held on pad player.
    void Run(std::set<u32> held = {}, s32 player = -1)
    {
        for (s32 i = 0; i < 4; ++i)
            g_pads[i]->Hold(i == player ? held : std::set<u32>());
        const s32 controlling = m_manager->Get_Controlling_Player();
        m_manager->Get_Navigator().Set_Controller_Override(Pad_Of(controlling));
        m_save->Update();
        m_manager->Update(Step);
    }
    // Presses (one step down, one up) on the controlling player's pad.
    void Press(u32 control)
    {
        const s32 player = m_manager->Get_Controlling_Player();
        Run({control}, player);
        Run({}, player);
    }
    // Steps until the top screen is named name and shown (a guard of 20 s of steps).
    bool Run_Until_Top(const char* name)
    {
        for (int i = 0; i < 1200; ++i) {
            if (Top_Name() == name && m_manager->Get_Fade() >= 1.0f)
                return true;
            Run();
        }
        return false;
    }
    std::string Top_Name() const
    {
        const s32 n = m_manager->Get_Stack_Count();
        return n > 0 ? m_manager->Get_Screen(n - 1)->Get_Name() : "";
    }
    Menu_Screen* Top() const { return m_manager->Get_Screen(m_manager->Get_Stack_Count() - 1); }
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> names;
        for (s32 i = 0; i < m_manager->Get_Stack_Count(); ++i)
            names.push_back(m_manager->Get_Screen(i)->Get_Name());
        return names;
    }
    // From the title, player presses accept and the main menu opens behind the load screen.
    void Open_Main_Menu(s32 player)
    {
        Start(Create_Screen_Title().Get());
        ASSERT_TRUE(Run_Until_Top("Screen_Title"));
        Run({Accept}, player);
        Run({}, player);
        ASSERT_TRUE(Run_Until_Top("Screen_Main")) << Top_Name();
    }
    // Selects line of the top screen's list and accepts it.
    void Choose_Line(s32 line)
    {
        while (Top()->Get_Selected_Index() < line)
            Press(Down);
        Press(Accept);
    }
    // Writes world state into slot as the last used slot, as a game's save point does.
    void Save_Slot(u32 slot)
    {
        Load();
        const Bytes image = World_State_Image(42.0f);
        ASSERT_EQ(image.size(), m_save->Get_Slot_Size());
        m_save->Set_Slot_Data(slot, image.data(), u32(image.size()), true);
        Save_Now();
        ASSERT_EQ(Save_State_Done, m_save->Get_State());
    }

    Owner_Ptr<Menu_Manager> m_manager;
};

} // namespace

TEST_F(Startup_Menu_Test, Title_Opens_The_Main_Menu_For_The_Player_Who_Pressed_And_Solo_Play_Chooses_The_Game)
{
    Open_Main_Menu(2);
    EXPECT_EQ(2, m_manager->Get_Controlling_Player());
    EXPECT_EQ((std::vector<std::string>{"Screen_Title", "Screen_Main"}), Stack());
    // No save data yet: no continue line, and the selection starts on solo play, then multiplayer.
    ASSERT_GT(Top()->Get_Entry_Count(), 1u);
    EXPECT_EQ(Text("menu_xb_solo_play"), Top()->Get_Entry(0).text_id);
    EXPECT_EQ(Text("menu_xb_multiplayer"), Top()->Get_Entry(1).text_id);
    for (u32 i = 0; i < Top()->Get_Entry_Count(); ++i)
        EXPECT_NE(Text("menu_xb_continue"), Top()->Get_Entry(i).text_id);

    // Solo play asks for the mode and the slot of a game alone.
    Press(Accept);
    ASSERT_TRUE(Run_Until_Top("Screen_Game_Parameter_Select"));
    auto* choice = dynamic_cast<Screen_Game_Parameter_Select*>(Top());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(Get_Session_Param(choice->Get_Params(), Session_Param::Online_Coop), 0);
    EXPECT_TRUE(g_started.empty());
}

TEST_F(Startup_Menu_Test, Back_On_The_Main_Menu_Returns_To_The_Title_Behind_The_Curtain)
{
    Open_Main_Menu(0);
    Press(Back);
    EXPECT_EQ(1, m_manager->Get_Fade_Style());
    ASSERT_TRUE(Run_Until_Top("Screen_Title"));
    EXPECT_EQ(-1, m_manager->Get_Controlling_Player());
}

TEST_F(Startup_Menu_Test, Continue_Starts_The_Saved_Slot_Read_Back_After_A_Restart)
{
    for (u32 slot : {0u, 2u}) {
        SCOPED_TRACE(slot);
        g_started.clear();
        Save_Slot(slot);
        Restart();
        Open_Main_Menu(0);
        // The load screen has read the slot back as it was written.
        const JQZ_ORVO::u8 *begin = nullptr, *end = nullptr;
        m_save->Get_Slot_Data(slot, begin, end);
        const Bytes image = World_State_Image(42.0f);
        ASSERT_NE(nullptr, begin);
        EXPECT_EQ(image, Bytes(begin, begin + image.size()));
        EXPECT_EQ(Text("menu_xb_continue"), Top()->Get_Entry(0).text_id);
        Press(Accept);
        ASSERT_TRUE(Run_Until_Top("Screen_Game"));
        ASSERT_EQ(1u, g_started.size());
        EXPECT_FALSE(g_started[0].new_game);
        EXPECT_EQ(slot, g_started[0].slot);
        // A new game now goes to a slot that holds nothing.
        EXPECT_NE(slot, Get_New_Game_Slot());
        m_manager.Reset();
    }
}

TEST_F(Startup_Menu_Test, Damaged_Save_Shows_Its_Error_Keeps_The_File_Aside_And_Play_Can_Go_On_Without_Saving)
{
    Bytes damaged;
    ASSERT_NO_FATAL_FAILURE(Open_The_Load_Page_Over_A_Damaged_File(damaged));
    auto* load = dynamic_cast<Screen_Load*>(Top());
    ASSERT_NE(nullptr, load);
    EXPECT_EQ(Screen_Load::Error_Shown, load->Get_State());
    EXPECT_EQ(Save_State_Load_Failed_6, m_save->Get_State());
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
    EXPECT_EQ(File(), damaged);

    // Continue without saving asks first; "no" is where it starts.
    Press(Screen_Save_Base::Control_Continue_Without_Save);
    ASSERT_TRUE(Run_Until_Top("Screen_Continue_No_Save_Confirm"));
    Press(Left);
    Press(Accept);
    ASSERT_TRUE(Run_Until_Top("Screen_Main"));
    EXPECT_TRUE(m_save->Is_Saving_Disabled());
    // Nothing was written over the damaged file.
    EXPECT_EQ(File(), damaged);

    // Back to the title and to the load page again: the question comes again, nothing written.
    Press(Back);
    ASSERT_TRUE(Run_Until_Top("Screen_Title"));
    Run({Accept}, 0);
    Run({}, 0);
    ASSERT_TRUE(Run_Until_Top("Screen_Load"));
    for (int i = 0; i < 10; ++i)
        Run();
    EXPECT_EQ(Screen_Load::Error_Shown, dynamic_cast<Screen_Load*>(Top())->Get_State());
    EXPECT_EQ(Save_State_Load_Failed_6, m_save->Get_State());
    EXPECT_EQ(File(), damaged);
}

TEST_F(Startup_Menu_Test, After_A_Damaged_Saves_Report_Back_Returns_To_The_Title_And_The_Load_Page_Asks_Again)
{
    Bytes damaged;
    ASSERT_NO_FATAL_FAILURE(Open_The_Load_Page_Over_A_Damaged_File(damaged));
    auto* load = dynamic_cast<Screen_Load*>(Top());
    ASSERT_NE(nullptr, load);
    EXPECT_EQ(Screen_Load::Error_Shown, load->Get_State());
    Press(Back);
    ASSERT_TRUE(Run_Until_Top("Screen_Title"));

    // Back is no choice about the file: the title's way to the load page reports it again, and
    // nothing is written over it.
    Run({Accept}, 0);
    Run({}, 0);
    ASSERT_TRUE(Run_Until_Top("Screen_Load"));
    for (int i = 0; i < 10; ++i)
        Run();
    load = dynamic_cast<Screen_Load*>(Top());
    ASSERT_NE(nullptr, load);
    EXPECT_EQ(Screen_Load::Error_Shown, load->Get_State());
    EXPECT_EQ(File(), damaged);
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
}

TEST_F(Startup_Menu_Test, Retry_After_A_Damaged_Saves_Report_Writes_It_Anew_And_Opens_The_Main_Menu)
{
    Bytes damaged;
    ASSERT_NO_FATAL_FAILURE(Open_The_Load_Page_Over_A_Damaged_File(damaged));
    EXPECT_EQ(Save_State_Load_Failed_6, m_save->Get_State());
    Press(Screen_Save_Base::Control_Retry);
    ASSERT_TRUE(Run_Until_Top("Screen_Main"));
    EXPECT_EQ(3, m_save->Get_State());
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
    EXPECT_NE(File(), damaged);
    // Written anew from what could be read: the first slot kept, the damaged one left out.
    Restart();
    Load();
    EXPECT_EQ(3, m_save->Get_State());
    EXPECT_TRUE(m_save->Slot_Has_Data(0));
    EXPECT_FALSE(m_save->Slot_Has_Data(1));
    const JQZ_ORVO::u8 *begin, *end;
    m_save->Get_Slot_Data(0, begin, end);
    EXPECT_TRUE(Bytes(begin, end) == World_State_Image(1.0f));
}

TEST_F(Startup_Menu_Test, The_In_Game_Save_Pages_Retry_Writes_Over_A_Held_Damaged_File_Once_It_Is_Kept)
{
    // A game begun past the load page (the start-level switch) over a damaged save: the boot's load
    // held the file, so the play's save wrote nothing; the in-game save page reports it, and the
    // player's Retry there saves, the damaged file kept.
    const u32 n = m_save->Get_Slot_Size();
    Bytes damaged = With_Image_Checks(Make_Save_File({World_State_Image(1.0f), World_State_Image(2.0f)}, n, true));
    damaged[5 + Default_Options_Image(true).size() + (n + 1) + 1 + n / 2] ^= 0x04;
    Put_File(damaged);
    Restart();
    Load();
    ASSERT_EQ(Save_State_Load_Failed_6, m_save->Get_State());
    m_save->Set_Slot_Data(2, World_State_Image(7.0f).data(), 0, true);
    Save_Now();
    EXPECT_EQ(File(), damaged);

    Start(Create_Screen_Save_Modal(true, "").Get(), 0);
    ASSERT_TRUE(Run_Until_Top("Screen_Save_Modal_Ingame")) << Top_Name();
    auto* page = dynamic_cast<Screen_Save_Modal*>(Top());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(Screen_Save_Modal::Error_Shown, page->Get_State());
    Press(Screen_Save_Base::Control_Retry);
    for (int i = 0; i < 60 && m_save->Get_State() != Save_State_Done; ++i)
        Run();
    EXPECT_EQ(Save_State_Done, m_save->Get_State());
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
    Restart();
    Load();
    EXPECT_EQ(Save_State_Done, m_save->Get_State());
    const JQZ_ORVO::u8 *begin, *end;
    m_save->Get_Slot_Data(0, begin, end);
    EXPECT_TRUE(Bytes(begin, end) == World_State_Image(1.0f));
    EXPECT_FALSE(m_save->Slot_Has_Data(1));
    m_save->Get_Slot_Data(2, begin, end);
    EXPECT_TRUE(Bytes(begin, end) == World_State_Image(7.0f));
}

TEST_F(Startup_Menu_Test, Changed_Volume_Is_Saved_On_Leaving_The_Settings_And_Applied_After_A_Restart)
{
    Load();
    Start(Create_Screen_Options(false).Get(), 0);
    ASSERT_TRUE(Run_Until_Top("Screen_Options"));
    Choose_Line(2);
    ASSERT_TRUE(Run_Until_Top("Screen_Settings"));
    // Music 0.7: one step right gives 0.8 at once.
    Press(Right);
    EXPECT_FLOAT_EQ(0.8f, m_save->Get_Music_Volume().Get());
    EXPECT_TRUE(m_save->Options_Changed());
    Press(Back);
    // The save screen takes the settings' place and returns to the options once written.
    ASSERT_TRUE(Run_Until_Top("Screen_Options"));
    EXPECT_FALSE(m_save->Options_Changed());

    Restart();
    m_host.m_calls.clear();
    Open_Main_Menu(0);
    EXPECT_FLOAT_EQ(0.8f, m_save->Get_Music_Volume().Get());
    EXPECT_NE(std::find(m_host.m_calls.begin(), m_host.m_calls.end(), "music " + std::to_string(0.8f)),
              m_host.m_calls.end());
}

TEST_F(Startup_Menu_Test, Volume_Steps_Stop_At_Zero_And_The_Bar_Fills_By_Tenths)
{
    Load();
    m_save->Get_Music_Volume().Set(0.1f);
    Start(Create_Screen_Settings().Get(), 0);
    ASSERT_TRUE(Run_Until_Top("Screen_Settings"));
    Press(Left);
    EXPECT_FLOAT_EQ(0.0f, m_save->Get_Music_Volume().Get());
    Press(Left);
    EXPECT_FLOAT_EQ(0.0f, m_save->Get_Music_Volume().Get());
    // Level int((value + 0.05) * 10) of ten segments is filled.
    struct Case {
        float value;
        int filled;
    } cases[] = {{0.0f, 0}, {0.6f, 6}, {0.65f, 7}, {1.0f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string expected;
        for (int i = 0; i < 10; ++i) {
            const int base = i == 0 ? 70 : i == 9 ? 74 : 72;
            const char* image = Font_Images::Get_Image_Text(base + (i < c.filled ? 1 : 0));
            expected += image ? image : "";
        }
        EXPECT_EQ(expected, Make_Volume_Bar(c.value).C_Str());
    }
}

TEST_F(Startup_Menu_Test, Gamma_Setting_Gives_Ramp_Exponents_From_0_8_To_1_2)
{
    const struct {
        float setting, exponent;
    } cases[] = {{0.0f, 0.8f}, {0.5f, 1.0f}, {1.0f, 1.2f}, {-1.0f, 0.8f}, {2.0f, 1.2f}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.exponent, Gamma_Exponent(c.setting), 1e-6f) << c.setting;
}

TEST_F(Startup_Menu_Test, Controls_Screen_Switches_The_Preset_At_Once_And_Saves_It_On_Closing)
{
    Load();
    Start(Create_Screen_Options(false).Get(), 0);
    ASSERT_TRUE(Run_Until_Top("Screen_Options"));
    Choose_Line(1);
    ASSERT_TRUE(Run_Until_Top("Screen_Controls"));
    Press(Screen_Controls::Control_Switch_Preset);
    EXPECT_EQ(1, m_save->Get_Controller_Mapping().Get());
    Press(Back);
    ASSERT_TRUE(Run_Until_Top("Screen_Options"));
    Run_Until_Settled();

    Restart();
    Load();
    EXPECT_EQ(1, m_save->Get_Controller_Mapping().Get());
}

TEST_F(Startup_Menu_Test, The_Controls_Show_The_Layout_Of_The_Device_In_Use)
{
    for (const bool keyboard : {true, false, true}) {
        Set_Keyboard_In_Use(keyboard);
        Start(Create_Screen_Options(false).Get(), 0);
        ASSERT_TRUE(Run_Until_Top("Screen_Options"));
        Choose_Line(1);
        ASSERT_TRUE(Run_Until_Top("Screen_Controls"));
        auto* controls = dynamic_cast<Screen_Controls*>(Top());
        ASSERT_NE(nullptr, controls);
        EXPECT_EQ(!keyboard, controls->Has_Pad_Layout()) << (keyboard ? "keyboard" : "pad");
        m_manager.Reset();
    }
    Set_Keyboard_In_Use(false);
}

// Each label names the action the preset puts on its button and nothing more, on the keyboard's
// page as on the pad's: the keys are the keyboard chart's to show.
TEST_F(Startup_Menu_Test, Each_Label_Names_The_Action_Of_Its_Button_In_The_Preset)
{
    const struct {
        s32 preset;
        const char* button;
        bool pad_layout;
        const char* action; // its text's name, nullptr for none
    } rows[] = {
        {0, "PS3Cross", false, "menu_controls_jump"},
        {0, "PS3Square", false, "menu_controls_attack"},
        {0, "PS3LeftStick", false, "menu_controls_move"},
        {0, "PS3Dpad", false, "menu_controls_move"},
        {0, "PS3RightShoulder", false, "menu_controls_swap_flow"},
        {0, "PS3Select", false, "menu_controls_book"},
        {0, "PS3Start", false, "menu_controls_pause"},
        {1, "PS3Triangle", false, "menu_controls_swap_flow"},
        {0, "PS3RightStick", false, nullptr},
        {0, "XBBtnA", true, "menu_controls_jump"},
        {0, "XBBtnX", true, "menu_controls_attack"},
        {0, "XBRightStick", true, nullptr},
        {0, "NoSuchButton", false, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.button) + ", preset " + std::to_string(r.preset));
        const std::string label = Controls_Label(r.preset, r.button, r.pad_layout);
        if (r.action)
            EXPECT_EQ(L10n::Tag_DB::Get_Text(u32(Text(r.action)), true), label);
        else
            EXPECT_EQ("", label);
    }
}

TEST_F(Startup_Menu_Test, Help_Pages_Wrap_Both_Ways)
{
    Start(Create_Screen_Help().Get(), 0);
    ASSERT_TRUE(Run_Until_Top("Screen_Help"));
    auto* help = dynamic_cast<Screen_Help*>(Top());
    Press(28); // previous page
    EXPECT_EQ(4, help->Get_Page());
    Press(29); // next page
    EXPECT_EQ(0, help->Get_Page());
}

TEST_F(Startup_Menu_Test, Concept_Art_Without_Unlocks_Is_Locked_On_Every_Page_And_Unlock_Bits_Open_Pages)
{
    Load();
    Start(Create_Screen_Concept_Art().Get(), 0);
    ASSERT_TRUE(Run_Until_Top("Screen_Concept_Art"));
    auto* gallery = dynamic_cast<Screen_Concept_Art*>(Top());
    for (s32 page = 0; page < Screen_Concept_Art::Page_Count; ++page) {
        EXPECT_EQ(page, gallery->Get_Page());
        EXPECT_TRUE(gallery->Is_Locked());
        EXPECT_EQ(Screen_Concept_Art::Locked_Picture, gallery->Get_Picture_Id());
        const std::string caption = gallery->Get_Caption().C_Str();
        EXPECT_EQ(0u, caption.find(std::to_string(page + 1) + "/10: ")) << caption;
        Press(29);
    }
    EXPECT_EQ(0, gallery->Get_Page());

    JQZ_ORVO::u8 unlocks[16] = {};
    unlocks[8] = 0x01;  // bit 64: page 0
    unlocks[9] = 0x02;  // bit 73: page 9
    const struct {
        s32 page;
        bool unlocked;
    } cases[] = {{0, true}, {1, false}, {9, true}, {8, false}, {10, false}, {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.unlocked, Is_Concept_Art_Unlocked(unlocks, c.page)) << c.page;
}

TEST_F(Startup_Menu_Test, Main_Menu_Background_Follows_How_Far_The_Saves_Have_Come)
{
    Load();
    ASSERT_EQ(Save_State_Done, m_save->Get_State());
    Start(Create_Screen_Title().Get());
    m_manager->Set_Background_Movie(nullptr);
    ASSERT_TRUE(Run_Until_Top("Screen_Title"));
    Run({Accept}, 1);
    Run({}, 1);
    ASSERT_TRUE(Run_Until_Top("Screen_Main")) << Top_Name();
    Menu_Background* background = m_manager->Get_Background();
    ASSERT_NE(nullptr, background);
    // No save data: the first of the main menu's backgrounds, behind the menu's list box.
    EXPECT_EQ(2, background->Get_Kind());
    EXPECT_EQ(2, background->Get_Value());
    EXPECT_EQ(0, background->Get_Box());
    // Once the story was completed: the last one.
    m_save->Get_Story_Completed_Once().Set(true);
    background->Reapply();
    EXPECT_EQ(7, background->Get_Value());
}

TEST(Credit_Lines, Markers_Make_Headers_And_Columns)
{
    const struct {
        const char* text;
        bool header, small_header;
        std::vector<std::string> columns;
    } cases[] = {
        {"##HEADER##Engine", true, true, {"Engine"}},
        {"##HEADERSMALL##Thanks", false, true, {"Thanks"}},
        {"Code##TAB##The developers", false, false, {"Code", "The developers"}},
        {"dropped##HEADER##Kept", true, true, {"Kept"}},
        {"a##TAB##b##TAB##c", false, false, {"a", "b"}},
        {"", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Credit_Line line = Parse_Credit_Line(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(c.header, line.header);
        EXPECT_EQ(c.small_header, line.small_header);
        ASSERT_EQ(s32(c.columns.size()), line.column_count);
        for (size_t i = 0; i < c.columns.size(); ++i)
            EXPECT_EQ(c.columns[i], line.columns[i].C_Str());
    }
    // Each "\n" ends a line; an empty line stays as a gap.
    const std::vector<Credit_Line> lines = Parse_Credits("a\n\nb\n");
    ASSERT_EQ(3u, lines.size());
    EXPECT_STREQ("a", lines[0].columns[0].C_Str());
    EXPECT_EQ(0, lines[1].column_count);
    EXPECT_STREQ("b", lines[2].columns[0].C_Str());
}

TEST_F(Startup_Menu_Test, Clearing_A_Save_Slot_Starts_On_No_And_Yes_Writes_Through_The_Save_Screen)
{
    constexpr u32 Clear_Save = 48;
    Save_Slot(1);
    Restart();
    Open_Main_Menu(0);
    Choose_Line(1); // solo play, below continue
    ASSERT_TRUE(Run_Until_Top("Screen_Game_Parameter_Select"));
    // The slot with data is selected and the clear control asks first.
    while (Top()->Get_Selected_Index() < 1)
        Press(Down);
    const Bytes before = File();
    Press(Clear_Save);
    ASSERT_TRUE(Run_Until_Top("Screen_Select_Save_Slot_Confirm"));
    EXPECT_EQ(1, static_cast<Popup_Screen*>(Top())->Get_Option()) << "no is offered first";
    // Accepting straight away keeps the slot.
    Press(Accept);
    ASSERT_TRUE(Run_Until_Top("Screen_Game_Parameter_Select"));
    EXPECT_TRUE(m_save->Slot_Has_Data(1));
    EXPECT_EQ(before, File());
    // Yes clears it, and the save screen writes the file before the list comes back.
    Press(Clear_Save);
    ASSERT_TRUE(Run_Until_Top("Screen_Select_Save_Slot_Confirm"));
    Press(Left);
    Press(Accept);
    ASSERT_TRUE(Run_Until_Top("Screen_Game_Parameter_Select"));
    EXPECT_EQ((std::vector<std::string>{"Screen_Title", "Screen_Main", "Screen_Game_Parameter_Select"}), Stack());
    EXPECT_FALSE(m_save->Slot_Has_Data(1));
    Restart();
    Load();
    EXPECT_FALSE(m_save->Slot_Has_Data(1)) << "the cleared slot was written";
}

TEST_F(Startup_Menu_Test, An_Invitation_Accepted_At_The_Title_Or_In_The_Main_Menu_Opens_The_Online_Menu)
{
    static bool invitation = false;
    for (const bool in_main_menu : {false, true}) {
        SCOPED_TRACE(in_main_menu ? "main menu" : "title");
        m_manager.Reset();
        if (in_main_menu) {
            Open_Main_Menu(2);
        } else {
            Start(Create_Screen_Title().Get());
            ASSERT_TRUE(Run_Until_Top("Screen_Title"));
        }
        invitation = true;
        m_manager->Set_Invitation_Source([] { return std::exchange(invitation, false); });
        // The online menu takes the invitation over; with no online service here it then reports
        // the network's error in its place.
        bool online = false;
        for (int i = 0; i < 1200 && !online; ++i) {
            Run();
            online = Top_Name() == "Screen_Multiplayer_Online" || Top_Name() == "Screen_Network_Error";
        }
        ASSERT_TRUE(online) << Top_Name();
        EXPECT_EQ("Screen_Title", Stack().front());
        EXPECT_EQ(2u, Stack().size());
        EXPECT_EQ(0, m_manager->Get_Controlling_Player()) << "player 0 takes the invitation";
        EXPECT_EQ(2, m_manager->Get_Invitation_State());
    }
}
