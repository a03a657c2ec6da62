// The layout of every text the screens draw, in each of the five languages: the screens are shown in
// the in-process frame over the built data, and each text they laid out this step is read back from
// its text node as the font writer placed its glyphs. Every glyph lies in the picture, a text that
// starts on the screen's panel stays on it clear of its edges (as does the settings' brightness chart),
// and no glyph of one text covers a glyph of another. The menu pages' texts are also measured in the
// real program's frames against the pixels behind them.
#include "Frame_Fixture.h"
#include "Frame_Pixels.h"
#include "Game_Services.h"
#include "Key_Chart.h"
#include "Picture_Painter.h"
#include "Platform_Test_Support.h"
#include "Program_Run.h"
#include "Screen_Layout_Check.h"

#include "Containers/Owner_Ptr.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Text_Sign_Obj.h"
#include "Game/Game_Manager.h"
#include "Game/Overlay/Menu_Font_Cache.h"
#include "Game/Tutorial_Popups.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Background.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Menu_Screen.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Begin.h"
#include "Menu/Screens/Challenge/Screen_Leaderboards.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Online.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Online_Search.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Menu/Screens/Front/Screen_Concept_Art.h"
#include "Menu/Screens/Front/Screen_Controls.h"
#include "Menu/Screens/Front/Screen_Credits.h"
#include "Menu/Screens/Front/Screen_Exit_Game_Confirm.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Front/Screen_Help.h"
#include "Menu/Screens/Front/Screen_Load.h"
#include "Menu/Screens/Front/Screen_Main_Menu.h"
#include "Menu/Screens/Front/Screen_Options.h"
#include "Menu/Screens/Front/Screen_Settings.h"
#include "Menu/Screens/Front/Screen_Title.h"
#include "Menu/Screens/Ingame/Screen_Book.h"
#include "Menu/Screens/Ingame/Screen_Pause.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Menu/Screens/Tests/Test_Online_Platform.h"
#include "Network/Network_Error.h"
#include "Network/Rankings/Online_Rankings_Tessery.h"
#include "Network/Rankings/Tests/Scripted_Rankings.h"
#include "Network/Session/Available_Network_Session.h"
#include "Network/Session/Online_Matching.h"
#include "Render/Font_Object.h"
#include "Render/Font_Record.h"
#include "SDL_Platform/SDL_Platform.h"
#include "Scripted_Controller.h"
#include "Scripting/Support/Menu_Layout.h"
#include "String/String.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Button_Label_Mapping.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Game_Tag_DB.h"
#include "System/Localization/Languages.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

const char* const Language_Names[Languages::Language_Count] = {"German", "English", "Spanish", "French", "Italian"};
// The control that turns the pages of how to play and of the gallery.
constexpr u32 Control_Next_Page = 29;

// A page that shows what a trial or an arcade chapter asks, as the challenge pages and the world
// map outside the story show it.
class Description_Screen final : public Menu_Screen {
public:
    Description_Screen(s32 mode, u32 level, const World_Topology& topology)
        : m_mode(mode), m_level(level), m_topology(topology)
    {
    }
    const char* Get_Name() const override { return "Description_Screen"; }
    void Display(float dt) override
    {
        Menu_Screen::Display(dt);
        Challenge_Desc(m_mode, m_level, &m_topology, m_gui);
    }

private:
    s32 m_mode;
    u32 m_level;
    const World_Topology& m_topology;
};

// A game pad plugged in for the length of a test: an SDL virtual game controller, which the game's
// pads open and the players' controls read as a player's pad, so that the screens show what they
// show to a pad player.
class Plugged_Pad {
public:
    Plugged_Pad()
    {
        // As the game starts: its pads open the attached controllers, the players' controls read them.
        Init_Controllers();
        Init_Player_Controls();
    }
    ~Plugged_Pad()
    {
        Release_Player_Controls();
        Release_Controllers();
        vzn::Close_All_Controllers();
    }
    Plugged_Pad(const Plugged_Pad&) = delete;
    Plugged_Pad& operator=(const Plugged_Pad&) = delete;

private:
    // SDL's game controllers, started before the pad is attached and stopped after it is gone.
    struct Controller_Subsystem {
        Controller_Subsystem() : on(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) { EXPECT_TRUE(on) << SDL_GetError(); }
        ~Controller_Subsystem()
        {
            if (on)
                SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
        bool on;
    } m_subsystem;
    vzn::test::Virtual_Pad m_pad;
};

// Where a colon of French text follows a letter straight (French sets a no-break space before its
// colon): the letters before each such colon, "" when there is none.
std::string French_Colons_After_A_Letter(const std::string& text)
{
    std::string found;
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
        // The code point before the colon, read back over its continuation bytes.
        size_t start = at;
        while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start == 0)
            continue;
        --start;
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        u32 code = byte(start);
        if (code >= 0xC0 && at - start == 2)
            code = (code & 0x1F) << 6 | (byte(start + 1) & 0x3F);
        const bool letter = (code < 0x80 && std::isalpha(int(code))) || (code >= 0xC0 && code <= 0x24F && code != 0xD7 && code != 0xF7);
        if (letter)
            found += (found.empty() ? "\"" : ", \"") + text.substr(start > 8 ? start - 8 : 0, at + 1 - (start > 8 ? start - 8 : 0)) + "\"";
    }
    return found;
}

// The text without its spaces, the no-break space (drawn as a space) among them.
std::string Without_Spaces(std::string text)
{
    for (size_t at = text.find("\xC2\xA0"); at != std::string::npos; at = text.find("\xC2\xA0", at))
        text.replace(at, 2, " ");
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

class Screen_Layout_Test : public Frame_Fixture, protected Game_Services {
protected:
    void SetUp() override
    {
        Frame_Fixture::SetUp();
        if (HasFatalFailure())
            return;
        // The services the screens reach.
        Open_Game_Services();
        // The texts as at boot, with the markup of a keyboard player.
        ASSERT_TRUE(Built_Blocks::Load_Language_Texts(m_blocks));
        L10n::Tag_DB::Set_Formatter(new Game_Tag_DB);
        Set_Keyboard_In_Use(true);
        m_controller = new Scripted_Controller;
        m_menus->Get_Navigator().Set_Player(0);
        m_menus->Get_Navigator().Set_Controller_Override(m_controller.Get());
        ASSERT_TRUE(m_font.Load());
    }
    void TearDown() override
    {
        if (m_menus)
            m_menus->Get_Navigator().Set_Controller_Override(nullptr);
        Set_Keyboard_In_Use(false);
        // The screens go with the menus, before the services they use.
        m_menus.Reset();
        Close_Game_Services();
        L10n::Tag_DB::Reset();
        Frame_Fixture::TearDown();
    }

    /// The world's topology loaded from the data, and the list of its levels.
    static Ref_Ptr<World_Topology> Load_Topology(JQZ_ORVO::Vector<Level_List_Item>& levels)
    {
        Ref_Ptr<World_Topology> topology;
        Create_World_Topology(topology);
        topology->Load(nullptr);
        topology->Get_Level_List(levels, false);
        return topology;
    }

    Menu_Screen* Top() const { return m_menus->Get_Screen(m_menus->Get_Stack_Count() - 1); }

    /// Shows screen over the fixture's first screen (whatever was shown above it goes) and steps
    /// until its fade-in is over.
    void Show(const Ref_Ptr<Menu_Screen>& screen)
    {
        Back_To_First();
        Top()->Set_Change_Request(Make_Push_Request(screen.Get(), Screen_Change_Request::Cut), false);
        Settle(screen.Get());
    }
    /// Pops every screen above the first.
    void Back_To_First()
    {
        for (int i = 0; i < 120 && m_menus->Get_Stack_Count() > 1; ++i) {
            if (!Top()->Has_Change_Request())
                Top()->Set_Change_Request(Make_Pop_Request("Frame_Fixture_Screen", Screen_Change_Request::Cut), false);
            Frame();
        }
        ASSERT_EQ(1, m_menus->Get_Stack_Count()) << Top()->Get_Name() << " stays";
    }
    /// Steps until screen is on top and its fades are over.
    void Settle(const Menu_Screen* screen)
    {
        for (int i = 0; i < 600 && Top() != screen; ++i)
            Frame();
        ASSERT_EQ(screen, Top()) << "the screen was never shown";
        // A screen fades in over some 36 steps.
        Steps(45);
    }
    void Steps(int n, std::set<u32> held = {}, float axis_y = 0.0f)
    {
        for (int i = 0; i < n; ++i) {
            m_controller->Hold(held, axis_y);
            Frame();
        }
        m_controller->Hold({});
    }
    /// One press of a control: down for a step, up for the next.
    void Press(u32 control)
    {
        Steps(1, {control});
        Steps(1);
    }

    /// The texts of this step checked against the picture, the panel the background shows and
    /// each other; what is wrong is added as a failure naming the screen.
    void Check(const std::string& where, const std::vector<Layout_Check::Rect>& containers = {},
               bool scrolling = false)
    {
        const std::vector<Layout_Check::Drawn_Text> texts = Layout_Check::Read_Drawn_Texts(*m_menus, m_font);
        std::vector<Layout_Check::Rect> panels = containers;
        Layout_Check::Rect panel;
        if (const Menu_Background* background = m_menus->Get_Background())
            if (Layout_Check::Background_Panel(*background, panel))
                panels.push_back(panel);
        for (const std::string& problem : Layout_Check::Problems(texts, panels, scrolling))
            ADD_FAILURE() << m_language << ", " << where << " (" << Top()->Get_Name() << "): " << problem;
        for (const Layout_Check::Drawn_Text& text : texts) {
            if (m_language == "French") {
                EXPECT_EQ("", French_Colons_After_A_Letter(text.text))
                    << where << " (" << Top()->Get_Name() << "): no no-break space before a colon in \"" << text.text << "\"";
            }
        }
        m_checked_texts += texts.size();
    }

    /// Lays text out in the box of page as the game's text nodes do (wrapped at the box's width
    /// when asked) and checks it against the rectangle the box stands on.
    void Check_In_Box(const std::string& where, const char* page, const char* box_name, const char* text, bool wrap,
                      const Layout_Check::Rect& container)
    {
        const Menu_Layout_Box* box = Find_Menu_Layout_Box(page, box_name);
        ASSERT_NE(nullptr, box) << page << " " << box_name;
        JQZ_Ombrelite_Jul_2007::Font_Object* node =
            m_menus->Get_Font_Cache(Menu_Manager::First_View + 2)->Get_Text_Object(u32(std::strlen(text)), 0, 0, 4, -1);
        ASSERT_NE(nullptr, node);
        const float white[4] = {1, 1, 1, 1};
        Layout_Text_In_Box(*node, *box, text, white, nullptr, 0.0f, wrap, 1.0f, nullptr, nullptr);
        const Layout_Check::Drawn_Text drawn = Layout_Check::Read_Text_Node(*node, m_font);
        EXPECT_FALSE(drawn.glyphs.empty()) << m_language << ", " << where << ": nothing drawn of \"" << text << "\"";
        for (const std::string& problem : Layout_Check::Problems({drawn}, {container}))
            ADD_FAILURE() << m_language << ", " << where << ": " << problem;
        ++m_checked_texts;
    }
    /// A layout box as the rectangle a text must stay on.
    static Layout_Check::Rect Box_Rect(const char* page, const char* box_name)
    {
        const Menu_Layout_Box* box = Find_Menu_Layout_Box(page, box_name);
        EXPECT_NE(nullptr, box) << page << " " << box_name;
        return box ? Layout_Check::Rect{box->left, box->bottom, box->right, box->top, std::string(page) + " " + box_name}
                   : Layout_Check::Rect{};
    }

    /// The settings' brightness chart (drawn over its layout box) stands on the panel shown behind
    /// the page, its margin kept.
    void Check_Brightness_Chart()
    {
        const Layout_Check::Rect chart = Box_Rect("Settings", "Gamma");
        Layout_Check::Rect panel;
        const Menu_Background* background = m_menus->Get_Background();
        ASSERT_TRUE(background != nullptr && Layout_Check::Background_Panel(*background, panel))
            << m_language << ": the settings show no panel";
        EXPECT_TRUE(chart.x0 >= panel.x0 + panel.margin && chart.x1 <= panel.x1 - panel.margin &&
                    chart.y0 >= panel.y0 + panel.margin && chart.y1 <= panel.y1 - panel.margin)
            << m_language << ": the brightness chart (" << chart.x0 << ", " << chart.y0 << ")-(" << chart.x1 << ", "
            << chart.y1 << ") is not inside " << panel.name << " (" << panel.x0 << ", " << panel.y0 << ")-("
            << panel.x1 << ", " << panel.y1 << ") by " << panel.margin;
    }

    void Language(s32 index)
    {
        Languages::Set_Language(index);
        m_language = Language_Names[index];
    }

    Ref_Ptr<Scripted_Controller> m_controller;
    Layout_Check::Built_Font m_font;
    // A signed-in user, so that the online pages stay.
    Test_Platform m_platform;
    std::string m_language;
    size_t m_checked_texts = 0;
};

} // namespace

// The start-up menus: the title, the main menu and the options with their pages.
TEST_F(Screen_Layout_Test, The_Start_Up_Menus_Fit_In_Every_Language)
{
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        Show(Create_Screen_Title());
        Check("the title");
        Show(Create_Screen_Main_Menu());
        Check("the main menu");
        Show(Create_Screen_Options(false));
        Check("the options");
        Show(Create_Screen_Settings());
        Check("the settings");
        Check_Brightness_Chart();
        Show(Create_Screen_Exit_Game_Confirm());
        Check("the exit question");
        Show(Ref_Ptr<Menu_Screen>(new Screen_Settings_Accept_Changes_Popup(0, true, true)));
        Check("the display question");
        Show(Ref_Ptr<Menu_Screen>(new Screen_Select_Save_Slot_Confirm(0)));
        Check("the clear-slot question");
        Show(Ref_Ptr<Menu_Screen>(new Screen_Leaderboards));
        Check("the leaderboards");
        Show(Create_Screen_Help());
        for (s32 page = 0; page < 5; ++page) {
            Check("how to play, page " + std::to_string(page + 1));
            Press(Control_Next_Page);
            Steps(20);
        }
        Show(Create_Screen_Concept_Art());
        for (s32 picture = 0; picture < 10; ++picture) {
            Check("the gallery, picture " + std::to_string(picture + 1));
            Press(Control_Next_Page);
            Steps(40);
        }
    }
    EXPECT_GT(m_checked_texts, 100u);
}

// The texts the code joins from a label, a colon and a value read in French with the no-break space
// before the colon, as French texts of the data do: every place's title (chapter and place), every
// leaderboard's title, the settings' lines and the leaderboards' filter line.
TEST_F(Screen_Layout_Test, French_Labels_Joined_To_A_Value_Set_A_No_Break_Space_Before_The_Colon)
{
    Language(3);
    ASSERT_EQ("French", m_language);
    JQZ_ORVO::Vector<Level_List_Item> levels;
    const Ref_Ptr<World_Topology> topology = Load_Topology(levels);
    ASSERT_GT(levels.Size(), 5u);
    u32 joined = 0;
    for (const Level_List_Item& level : levels) {
        char title[256];
        Menu_Place_Title(title, sizeof(title), *topology, level.m_level_id);
        EXPECT_EQ("", French_Colons_After_A_Letter(title)) << title;
        joined += std::strstr(title, "\xC2\xA0: ") != nullptr;
    }
    EXPECT_GT(joined, 5u) << "the chapters' places are titled with their chapter";
    for (s32 board = 0; board < Leaderboard_Count; ++board) {
        const std::string title = Get_Leaderboard_Title_In_Language(board, Languages::g_language_table[3].key);
        EXPECT_NE(std::string::npos, title.find("\xC2\xA0: ")) << title;
        EXPECT_EQ("", French_Colons_After_A_Letter(title)) << title;
    }
    // The settings' lines and the leaderboards' filter, as the pages draw them (checked by Check):
    // read back from the glyphs, the no-break space is the gap of a space before the colon.
    const auto drawn_with_colon = [&](const char* start) {
        u32 n = 0;
        for (const Layout_Check::Drawn_Text& text : Layout_Check::Read_Drawn_Texts(*m_menus, m_font))
            n += text.text.rfind(start, 0) == 0 && text.text.find(" :") != std::string::npos;
        return n;
    };
    Show(Create_Screen_Settings());
    Check("the settings");
    EXPECT_EQ(1u, drawn_with_colon("Musique")) << "the music's line";
    EXPECT_EQ(1u, drawn_with_colon("R\xC3\xA9solution"));
    // A board with rows, so that the page shows it with its filter.
    Scripted_Rankings rankings;
    rankings.boards[0] = Scripted_Rankings::Make_Rows(3);
    Show(Ref_Ptr<Menu_Screen>(new Screen_Leaderboards));
    Steps(60);
    Check("the leaderboards");
    EXPECT_EQ(1u, drawn_with_colon("Afficher")) << "the filter's line";
    Back_To_First();
}

// How to play draws each page's title and contents as the data give them, nothing added, and the
// contents stay in their box; every character has its glyph.
TEST_F(Screen_Layout_Test, The_Help_Pages_Draw_Their_Texts_As_Written_In_Their_Boxes)
{
    const char* const contents[] = {"howto_basic", "howto_basic_unlockable", "howto_advanced_unlockable",
                                    "howto_alignment", "howto_unlocks"};
    const Layout_Check::Rect box = Box_Rect("Help", "Contents");
    // A line's first letter may reach a hair past the box's edge by its ink (some letters of the
    // font overhang their advance), which nobody sees; a word past the edge reaches much further.
    constexpr float Ink_Overhang = 0.01f;
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        Show(Create_Screen_Help());
        for (s32 page = 0; page < 5; ++page) {
            const std::string where = "how to play, page " + std::to_string(page + 1);
            SCOPED_TRACE(m_language + ", " + where);
            const s32 id = Menu_Text_Id(contents[page]);
            ASSERT_GE(id, 0) << contents[page];
            std::string expected = Without_Spaces(L10n::Tag_DB::Get_Text(u32(id), true));
            expected.erase(std::remove(expected.begin(), expected.end(), '\n'), expected.end());
            Check(where);
            const std::vector<Layout_Check::Drawn_Text> texts = Layout_Check::Read_Drawn_Texts(*m_menus, m_font);
            const auto drawn = std::find_if(texts.begin(), texts.end(), [&](const Layout_Check::Drawn_Text& t) {
                return Without_Spaces(t.text) == expected;
            });
            ASSERT_NE(texts.end(), drawn) << "the page's contents are not drawn as written: " << expected;
            EXPECT_GE(drawn->bounds.x0, box.x0 - Ink_Overhang);
            EXPECT_LE(drawn->bounds.x1, box.x1 + Ink_Overhang);
            EXPECT_GE(drawn->bounds.y0, box.y0) << "the contents run below their box";
            EXPECT_LE(drawn->bounds.y1, box.y1);
            Press(Control_Next_Page);
            Steps(20);
        }
    }
}

// The controls page of the keyboard in both presets: each action in its cell of the keyboard's
// chart, naming no keys (the chart shows them).
TEST_F(Screen_Layout_Test, The_Controls_Page_Fits_In_Every_Language)
{
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        for (s32 preset = 0; preset < 2; ++preset) {
            m_save->Get_Controller_Mapping().Set(preset);
            Show(Create_Screen_Controls(false));
            Check("the controls, layout " + std::to_string(preset + 1));
            for (const Layout_Check::Drawn_Text& text : Layout_Check::Read_Drawn_Texts(*m_menus, m_font))
                EXPECT_EQ(std::string::npos, text.text.find('[')) << m_language << ": " << text.text;
        }
    }
    m_save->Get_Controller_Mapping().Set(0);
}

// A prompt line as the font draws it back: a button's picture as {its image number}, no spaces.
std::string Drawn_Prompt_Line(u32 flags, u32 flags2)
{
    char line[512];
    const std::string text = Button_Prompt::Build_Text({line, sizeof(line)}, flags, flags2);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        if (byte(i) == 0xEF && i + 2 < text.size() && (byte(i + 1) == 0xBC || byte(i + 1) == 0xBD)) {
            out += "{" + std::to_string((byte(i + 1) - 0xBC) * 64 + (byte(i + 2) - 0x80)) + "}";
            i += 2;
        } else if (text[i] != ' ') {
            out += text[i];
        }
    }
    return out;
}

// One prompt's line as drawn and its two pictures, "{style 1}/{style 0}label".
struct Prompt_Pictures {
    std::string line;
    u32 glyph_1 = 0, glyph_0 = 0;
    bool read = false;
};
Prompt_Pictures Read_Prompt(JQZ_ORVO::u64 bit)
{
    Prompt_Pictures p;
    p.line = Drawn_Prompt_Line(Help_Low(bit), Help_High(bit));
    p.read = std::sscanf(p.line.c_str(), "{%u}/{%u}", &p.glyph_1, &p.glyph_0) == 2;
    return p;
}

// The keyboard's chart as key_chart.art describes it.
Picture_Gen::Key_Chart Read_Key_Chart()
{
    Picture_Gen::Key_Chart chart;
    const char* data = std::getenv("TESSERY_DATA_DIR");
    EXPECT_NE(nullptr, data);
    if (!data)
        return chart;
    const std::string path = std::string(data) + "/key_chart.art";
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    EXPECT_TRUE(Picture_Gen::Parse_Key_Chart(text, chart, error)) << error;
    return chart;
}

// The cells of the chart that no pad label names: the left stick's button and the menus' own keys, with
// the button each stands for and whether its keys are the menus' fixed keys.
struct Extra_Cell {
    const char* name;
    u32 button;
    bool menu;
};
constexpr Extra_Cell Extra_Cells[] = {
    {"KeysLeftThumb", Pad_Left_Thumb, false},
    {"KeysMenuSelect", Pad_A, true},
    {"KeysMenuBack", Pad_B, true},
};

// The key names the key map gives a pad value in play: the binding's two keys, else the fixed key.
std::vector<std::string> Play_Keys_Of(u32 value)
{
    std::vector<std::string> names;
    const auto add = [&](s32 key) {
        const std::string name = Get_Key_Display_Name(key);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    const s32 bound = Get_Pad_Value_Key(value, Key_Use::Play);
    add(bound);
    for (s32 binding = 0; binding < Keyboard_Binding_Count; ++binding)
        if (bound != 0 && Get_Keyboard_Binding_Key(binding, 0) == bound)
            add(Get_Keyboard_Binding_Key(binding, 1));
    return names;
}

// The key names of up, left, down and right, as the stick's and the cross's cells name them.
std::vector<std::string> Move_Keys(s32 key)
{
    std::vector<std::string> names;
    for (s32 binding : {1, 0, 3, 2})
        names.push_back(Get_Key_Display_Name(Get_Keyboard_Binding_Key(binding, key)));
    return names;
}

// The button a cell of the chart stands for, and the keys the key map gives it there: a pad label's
// cell names the keys of play, a menu cell the menus' fixed key; -1 for a cell of no known name.
s32 Chart_Cell_Button(const std::string& name, std::vector<std::string>& keys)
{
    for (const Extra_Cell& extra : Extra_Cells)
        if (name == extra.name) {
            keys = extra.menu ? std::vector<std::string>{Get_Key_Display_Name(Get_Pad_Value_Key(extra.button))}
                              : Play_Keys_Of(extra.button);
            return s32(extra.button);
        }
    const s32 button = Button_Label_Mapping::Find_Button_By_Name(name.c_str(), 1);
    keys = button == s32(Pad_Left_X)      ? Move_Keys(0)
           : button == s32(Pad_Dpad_Left) ? Move_Keys(1)
           : button >= 0                  ? Play_Keys_Of(u32(button))
                                          : std::vector<std::string>{};
    return button;
}

// The keyboard's chart (key_chart.art, painted into "menu.controller_pc") lines up with the
// keyboard page's labels, shows each label's button in both styles' pictures, and names the keys
// of the default key map that give that button in play (the moves: the letters beside the stick, the
// arrows beside the cross); the menus' own keys stand in cells of their own, never beside a button's
// keys of play (Escape, which pauses, is not the beam's).
TEST_F(Screen_Layout_Test, The_Keyboard_Chart_Shows_The_Keys_Of_Each_Labelled_Button)
{
    const Picture_Gen::Key_Chart chart = Read_Key_Chart();
    ASSERT_FALSE(chart.cells.empty());
    const Menu_Layout_Box* picture = Find_Menu_Layout_Box("Controller", "ControllerPic");
    ASSERT_NE(nullptr, picture);
    const float width = picture->right - picture->left, height = picture->top - picture->bottom;
    EXPECT_NEAR(float(chart.height) / float(chart.width), height / width, 0.001f) << "the chart fills its box";
    const float cell_w = width / float(chart.columns), cell_h = height / float(chart.rows);

    const char* const* labels = Button_Label_Mapping::Get_Table(false);
    std::set<std::string> charted;
    for (size_t i = 0; i < chart.cells.size(); ++i) {
        const Picture_Gen::Key_Chart_Row& cell = chart.cells[i];
        SCOPED_TRACE(cell.name);
        charted.insert(cell.name);
        std::vector<std::string> wanted;
        const s32 button = Chart_Cell_Button(cell.name, wanted);
        ASSERT_GE(button, 0) << "a label of the keyboard's page or a cell of its own";
        // The menus' own keys are marked as such; no button's keys of play are.
        const auto extra = std::find_if(std::begin(Extra_Cells), std::end(Extra_Cells),
                                        [&](const Extra_Cell& e) { return cell.name == e.name; });
        EXPECT_EQ(extra != std::end(Extra_Cells) && extra->menu, cell.menu);
        if (Button_Label_Mapping::Find_Button_By_Name(cell.name.c_str(), 1) >= 0) {
            EXPECT_EQ(Button_Label_Mapping::Find_Button_Glyph(button, 1), s32(cell.glyph_1));
            EXPECT_EQ(Button_Label_Mapping::Find_Button_Glyph(button, 0), s32(cell.glyph_0));
        } else {
            EXPECT_TRUE(Picture_Gen::Same_Button_Picture(u32(Button_Prompt::Get_Button_Glyph(button, 0)), cell.glyph_0))
                << "the button's own picture";
        }
        EXPECT_EQ(wanted, cell.keys);
        // The label's box: in the upper half of its cell, from where the keys begin to the cell's end.
        const Menu_Layout_Box* box = Find_Menu_Layout_Box("ControllerPs3", cell.name.c_str());
        ASSERT_NE(nullptr, box);
        const float cell_left = picture->left + float(i / chart.rows) * cell_w;
        const float cell_top = picture->top - float(i % chart.rows) * cell_h;
        EXPECT_NEAR(cell_left + chart.keys_at * cell_w, box->left, 0.005f);
        EXPECT_LE(box->right, cell_left + cell_w + 0.001f);
        EXPECT_NEAR(cell_top, box->top, 0.005f);
        EXPECT_NEAR(cell_top - cell_h / 2, box->bottom, 0.005f);
    }
    // Every label with an action, and every cell of its own, has its cell.
    for (u32 i = 0; i < Controls_Button_Name_Count; ++i)
        for (s32 preset = 0; preset < 2; ++preset) {
            if (Button_Label_Mapping::Find_By_Name(preset, labels[i], 1) >= 0) {
                EXPECT_EQ(1u, charted.count(labels[i])) << labels[i];
            }
        }
    for (const Extra_Cell& extra : Extra_Cells)
        EXPECT_EQ(1u, charted.count(extra.name)) << extra.name;
}

// Whatever a prompt line shows, the chart has its cell: each prompt the screens draw names a button
// (through its action, or fixed), and a cell of the chart shows the prompt's picture of the first
// style with the keys that give that button (in play or in the menus); its picture of the second
// style stands in the chart too. So a keyboard player can look up every prompt's key.
TEST_F(Screen_Layout_Test, Every_Prompt_Picture_Has_Its_Keys_In_The_Keyboard_Chart)
{
    const Picture_Gen::Key_Chart chart = Read_Key_Chart();
    ASSERT_FALSE(chart.cells.empty());
    Language(1);
    // The keys that give a pad value in play and in the menus.
    const auto keys_giving = [](u32 button) {
        std::set<std::string> keys;
        for (const std::string& key : Play_Keys_Of(button))
            keys.insert(key);
        keys.insert(Get_Key_Display_Name(Get_Pad_Value_Key(button, Key_Use::Menu)));
        if (button == Pad_Left_X || (button >= Pad_Dpad_Up && button <= Pad_Dpad_Right))
            for (s32 key = 0; key < 2; ++key)
                for (const std::string& name : Move_Keys(key))
                    keys.insert(name);
        keys.erase("");
        return keys;
    };
    // The prompts the screens draw; the move and the change are the cross's (fixed rows), the others
    // name the button whose picture of the first style they show.
    u32 checked = 0;
    for (const Button_Prompt::Prompt_Text& text : Button_Prompt::Get_Prompt_Texts()) {
        // The data hold the texts the game shows: a prompt without its text is drawn by no screen;
        // nor are the moves up and down or left and right, whose text is the move's.
        if (std::strcmp(L10n::Missing_Text, L10n::Tag_DB::Get_Text(u32(text.string_id), false)) == 0 ||
            text.bit == Help_Move_Up_Down || text.bit == Help_Move_Left_Right)
            continue;
        const Prompt_Pictures prompt = Read_Prompt(text.bit);
        SCOPED_TRACE(prompt.line);
        ASSERT_TRUE(prompt.read);
        const u32 glyph_1 = prompt.glyph_1, glyph_0 = prompt.glyph_0;
        s32 button = -1;
        if (text.bit == Help_Move || text.bit == Help_Change)
            button = Pad_Dpad_Left;
        else
            for (s32 b = 0; b < s32(Controller_Value_Count) && button < 0; ++b)
                if (Button_Prompt::Get_Button_Glyph(b, 0) == s32(glyph_0))
                    button = b;
        ASSERT_GE(button, 0) << "a button's picture: " << glyph_0 << " of prompt bit " << text.bit;
        ++checked;
        const std::set<std::string> keys = keys_giving(u32(button));
        bool found_0 = false, found_1 = false;
        for (const Picture_Gen::Key_Chart_Row& cell : chart.cells) {
            std::vector<std::string> cell_keys;
            Chart_Cell_Button(cell.name, cell_keys);
            const bool gives = !cell_keys.empty() && std::all_of(cell_keys.begin(), cell_keys.end(), [&](const std::string& k) {
                return keys.count(k) == 1;
            });
            found_0 |= gives && Picture_Gen::Same_Button_Picture(glyph_0, cell.glyph_0);
            found_1 |= Picture_Gen::Same_Button_Picture(glyph_1, cell.glyph_1);
        }
        EXPECT_TRUE(found_0) << "no cell shows picture " << glyph_0 << " with the keys of button " << button;
        EXPECT_TRUE(found_1) << "no cell shows picture " << glyph_1;
    }
    EXPECT_GT(checked, 25u);
}

// Each prompt shows one button, in the second style's picture and the first's: the button whose
// first-style picture the prompt shows has the prompt's second-style picture, in the prompts' table
// and on the controls page's labels, and no other button a prompt names looks like it there. (The
// cross's directions are prompted only by the moves, which show the cross's own pictures.) The
// chart's cell of the left stick's button shows that button, not the left shoulder beside Shield.
TEST_F(Screen_Layout_Test, Every_Prompt_Shows_One_Button_In_Both_Styles)
{
    Language(1);
    const auto is_direction = [](s32 button) { return button >= s32(Pad_Dpad_Up) && button <= s32(Pad_Dpad_Right); };
    std::vector<Button_Prompt::Prompt_Text> prompts = Button_Prompt::Get_Prompt_Texts();
    u32 checked = 0;
    for (const Button_Prompt::Prompt_Text& text : prompts) {
        if (text.bit == Help_Move || text.bit == Help_Change || text.bit == Help_Move_Up_Down ||
            text.bit == Help_Move_Left_Right)
            continue;
        const Prompt_Pictures prompt = Read_Prompt(text.bit);
        SCOPED_TRACE(prompt.line);
        ASSERT_TRUE(prompt.read);
        const u32 glyph_1 = prompt.glyph_1, glyph_0 = prompt.glyph_0;
        s32 button = -1;
        for (s32 b = 0; b < s32(Controller_Value_Count) && button < 0; ++b)
            if (!is_direction(b) && Picture_Gen::Same_Button_Picture(u32(Button_Prompt::Get_Button_Glyph(b, 0)), glyph_0))
                button = b;
        ASSERT_GE(button, 0) << "the first style's picture " << glyph_0 << " is a button's";
        ++checked;
        EXPECT_TRUE(Picture_Gen::Same_Button_Picture(u32(Button_Prompt::Get_Button_Glyph(button, 1)), glyph_1))
            << "button " << button << " is " << Button_Prompt::Get_Button_Glyph(button, 1) << " in the second style";
        const s32 labelled = Button_Label_Mapping::Find_Button_Glyph(button, 1);
        if (labelled >= 0) {
            EXPECT_TRUE(Picture_Gen::Same_Button_Picture(u32(labelled), glyph_1))
                << "the controls page labels button " << button << " with " << labelled;
        }
        for (s32 other = 0; other < s32(Controller_Value_Count); ++other) {
            if (other == button || is_direction(other))
                continue;
            for (const s32 picture : {Button_Prompt::Get_Button_Glyph(other, 1), Button_Label_Mapping::Find_Button_Glyph(other, 1)}) {
                EXPECT_FALSE(picture >= 0 && Picture_Gen::Same_Button_Picture(u32(picture), glyph_1))
                    << "button " << other << "'s picture " << picture << " looks like " << glyph_1;
            }
        }
    }
    EXPECT_GT(checked, 30u);

    const Picture_Gen::Key_Chart chart = Read_Key_Chart();
    const auto cell = [&](const char* name) {
        for (const Picture_Gen::Key_Chart_Row& row : chart.cells)
            if (row.name == name)
                return row;
        ADD_FAILURE() << "no cell " << name;
        return Picture_Gen::Key_Chart_Row{};
    };
    // Each cell of the chart shows one button in both styles too, as the prompts or the labels give it.
    const auto alike = [](s32 picture, u32 shown) { return picture >= 0 && Picture_Gen::Same_Button_Picture(u32(picture), shown); };
    for (const Picture_Gen::Key_Chart_Row& row : chart.cells) {
        bool one_button = false;
        for (s32 b = 0; b < s32(Controller_Value_Count); ++b)
            one_button |= (alike(Button_Prompt::Get_Button_Glyph(b, 0), row.glyph_0) ||
                           alike(Button_Label_Mapping::Find_Button_Glyph(b, 0), row.glyph_0)) &&
                          (alike(Button_Prompt::Get_Button_Glyph(b, 1), row.glyph_1) ||
                           alike(Button_Label_Mapping::Find_Button_Glyph(b, 1), row.glyph_1));
        EXPECT_TRUE(one_button) << row.name << ": " << row.glyph_1 << "/" << row.glyph_0 << " are two buttons";
    }
    const Picture_Gen::Key_Chart_Row thumb = cell("KeysLeftThumb"), shoulder = cell("PS3LeftShoulder");
    EXPECT_TRUE(Picture_Gen::Same_Button_Picture(u32(Button_Prompt::Get_Button_Glyph(Pad_Left_Thumb, 1)), thumb.glyph_1));
    EXPECT_FALSE(Picture_Gen::Same_Button_Picture(shoulder.glyph_1, thumb.glyph_1)) << "the stick's button is no shoulder";
    EXPECT_FALSE(Picture_Gen::Same_Button_Picture(shoulder.glyph_0, thumb.glyph_0));
}

// Both controls pages fit their picture into the "Controller" page's box, the only one the screen
// reads: no page has a box of that name of its own. The pad's picture shares the box's frame, so it
// fills the box, and the pad drawn in it stands between the pad page's two columns of labels and
// within their rows.
TEST_F(Screen_Layout_Test, The_Controls_Pictures_Fill_The_Controller_Box_Between_The_Pad_Labels)
{
    const Menu_Layout_Box* picture = Find_Menu_Layout_Box("Controller", "ControllerPic");
    ASSERT_NE(nullptr, picture);
    for (const char* page : {"ControllerPs3", "ControllerXbox"})
        EXPECT_EQ(nullptr, Find_Menu_Layout_Box(page, "ControllerPic")) << page;
    const float width = picture->right - picture->left, height = picture->top - picture->bottom;
    EXPECT_NEAR(float(Picture_Gen::Controller_Height) / float(Picture_Gen::Controller_Width), height / width, 0.001f)
        << "the pad's picture fills the box";

    // The pad's area as the fitted picture places it on the page.
    const float per_texel = width / float(Picture_Gen::Controller_Width);
    const float pad_left = picture->left + Picture_Gen::Controller_Area_Left * per_texel;
    const float pad_right = pad_left + Picture_Gen::Controller_Area_Width * per_texel;
    const float pad_top = picture->top - Picture_Gen::Controller_Area_Top * per_texel;
    const float pad_bottom = pad_top - Picture_Gen::Controller_Area_Height * per_texel;
    EXPECT_NEAR(0.0f, (pad_left + pad_right) / 2, 0.005f) << "centred across the page";

    const char* const* labels = Button_Label_Mapping::Get_Table(true);
    float left_column = -10.0f, right_column = 10.0f, rows_top = -10.0f, rows_bottom = 10.0f;
    u32 found = 0;
    for (u32 i = 0; labels && i < Controls_Button_Name_Count; ++i) {
        if (!labels[i] || !labels[i][0])
            continue;
        const Menu_Layout_Box* box = Find_Menu_Layout_Box("ControllerXbox", labels[i]);
        ASSERT_NE(nullptr, box) << labels[i];
        ++found;
        if (box->right <= 0.0f)
            left_column = std::max(left_column, box->right);
        else
            right_column = std::min(right_column, box->left);
        rows_top = std::max(rows_top, box->top);
        rows_bottom = std::min(rows_bottom, box->bottom);
    }
    ASSERT_GT(found, 0u);
    EXPECT_LE(left_column, pad_left) << "the left labels end before the pad";
    EXPECT_GE(right_column, pad_right) << "the right labels begin after it";
    EXPECT_LE(pad_top, rows_top);
    EXPECT_GE(pad_bottom, rows_bottom);
    EXPECT_GT(pad_right - pad_left, (right_column - left_column) * 0.8f) << "the pad fills the space between them";
}


// The pages' prompt lines are the prompt words each page gives, drawn as the prompt table writes
// them: the settings' change shows its own pair of pictures, not two buttons of the page's.
TEST_F(Screen_Layout_Test, Each_Page_Draws_The_Prompt_Words_It_Gives)
{
    Language(1);
    // The keyboard in use: the prompts still show the pad's glyphs.
    Set_Keyboard_In_Use(true);
    const auto drawn_lines = [&] {
        std::set<std::string> lines;
        for (const Layout_Check::Drawn_Text& text : Layout_Check::Read_Drawn_Texts(*m_menus, m_font))
            lines.insert(Without_Spaces(text.text));
        return lines;
    };
    const struct {
        const char* page;
        std::function<void()> open;
        JQZ_ORVO::u64 prompts;
    } cases[] = {
        {"how to play", [&] { Show(Create_Screen_Help()); }, Help_Back},
        {"the gallery", [&] { Show(Create_Screen_Concept_Art()); }, Help_Back},
        {"the controls", [&] { Show(Create_Screen_Controls(false)); }, Help_Switch_Controller_Cfg | Help_Back},
        {"the settings on a volume", [&] { Show(Create_Screen_Settings()); }, Help_Back | Help_Change},
        {"the settings on the resolution",
         [&] {
             Show(Create_Screen_Settings());
             for (int i = 0; i < 3; ++i)
                 Press(Menu_Navigator::Control_Down);
             Steps(10);
             ASSERT_EQ(3, Top()->Get_Selected_Index());
         },
         Help_Back | Help_Change | Help_Select},
        // A save file that cannot be read: continue without saving, retry, and back (the load page
        // allows it).
        {"a damaged save",
         [&] {
             // Without the online platform's storage the save is read from the preference folder.
             std::ofstream(m_pref + "SAVEGAME.DAT", std::ios::binary) << std::string(64, 'x');
             Show(Create_Screen_Load(Make_Pop_Request("", Screen_Change_Request::Cut)));
             // The program steps its save beside the menus.
             for (int i = 0; i < 600 && m_save->Get_State() == Save_State_Loading; ++i) {
                 m_save->Update();
                 Frame();
             }
             ASSERT_EQ(Save_State_Load_Failed_6, m_save->Get_State());
             Steps(2);
         },
         Help_Continue_Without_Save | Help_Retry | Help_Back},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        c.open();
        if (HasFatalFailure())
            return;
        const std::set<std::string> lines = drawn_lines();
        const std::string wanted = Drawn_Prompt_Line(Help_Low(c.prompts), Help_High(c.prompts));
        EXPECT_EQ(std::string::npos, wanted.find('[')) << wanted;
        EXPECT_EQ(1u, lines.count(wanted)) << "wanted " << wanted << " among:\n" << [&] {
                   std::string all;
                   for (const std::string& line : lines)
                       all += line + "\n";
                   return all;
               }();
    }
    Set_Keyboard_In_Use(true);
}

// The controls page of a pad in both presets, a pad plugged in: each action beside the pad's
// picture, the prompts in the pad's buttons.
TEST_F(Screen_Layout_Test, The_Pad_Controls_Page_Fits_In_Every_Language)
{
    const Plugged_Pad pad;
    ASSERT_TRUE(Is_Any_Controller_Connected()) << "the pad is plugged in";
    Set_Keyboard_In_Use(false);
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        for (s32 preset = 0; preset < 2; ++preset) {
            m_save->Get_Controller_Mapping().Set(preset);
            const Ref_Ptr<Menu_Screen> controls = Create_Screen_Controls(true);
            Show(controls);
            ASSERT_EQ(controls.Get(), Top()) << "the page stays while the pad is plugged in";
            Check("the pad's controls, layout " + std::to_string(preset + 1));
            // The pad's page: its actions name no keyboard keys.
            for (const Layout_Check::Drawn_Text& text : Layout_Check::Read_Drawn_Texts(*m_menus, m_font))
                EXPECT_EQ(std::string::npos, text.text.find('[')) << m_language << ": " << text.text;
        }
    }
    m_save->Get_Controller_Mapping().Set(0);
}

// A popup fading in draws its message at its own alpha and its button prompts at the square of it:
// the prompts come in last.
TEST_F(Screen_Layout_Test, A_Popup_Fading_In_Brings_Its_Prompts_In_Behind_Its_Message)
{
    Language(0);
    Back_To_First();
    const Menu_Layout_Box* message_box = Find_Menu_Layout_Box("Popup", "OptionMessage");
    const Menu_Layout_Box* prompt_box = Find_Menu_Layout_Box("Popup", "ButtonHelp");
    ASSERT_NE(nullptr, message_box);
    ASSERT_NE(nullptr, prompt_box);
    const auto in = [](const Layout_Check::Drawn_Text& t, const Menu_Layout_Box& box) {
        const float x = (t.bounds.x0 + t.bounds.x1) / 2, y = (t.bounds.y0 + t.bounds.y1) / 2;
        return x > box.left && x < box.right && y > box.bottom && y < box.top;
    };
    const Ref_Ptr<Menu_Screen> popup = Create_Screen_Exit_Game_Confirm();
    Top()->Set_Change_Request(Make_Push_Request(popup.Get(), Screen_Change_Request::Fade_In), false);
    int seen = 0;
    for (int step = 0; step < 120; ++step) {
        Frame();
        if (Top() != popup.Get())
            continue;
        float message = 0.0f, prompt = 0.0f;
        for (const Layout_Check::Drawn_Text& t : Layout_Check::Read_Drawn_Texts(*m_menus, m_font)) {
            if (in(t, *message_box))
                message = std::max(message, t.alpha);
            else if (in(t, *prompt_box))
                prompt = std::max(prompt, t.alpha);
        }
        if (message > 0.3f && message < 0.8f) {
            ++seen;
            EXPECT_NEAR(message * message, prompt, 0.02f) << "the message at " << message;
        }
    }
    EXPECT_GT(seen, 3) << "the fade was never caught halfway";
}

// The credits scrolled through from their first row to their last: no row runs over another.
TEST_F(Screen_Layout_Test, The_Credits_Rows_Stay_Clear_Of_Each_Other)
{
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        const Ref_Ptr<Menu_Screen> credits = Create_Screen_Credits(1);
        Show(credits);
        // Held up, the rows scroll at their fastest; each step of the way is checked.
        for (int step = 0; step < 2400 && Top() == credits.Get(); ++step) {
            m_controller->Hold({}, 1.0f);
            Frame();
            if (step % 3 == 0) {
                Check("the credits, step " + std::to_string(step), {}, true);
                // The credits draw their rows alone: no prompt line, no key glyph.
                for (const Layout_Check::Drawn_Text& text : Layout_Check::Read_Drawn_Texts(*m_menus, m_font))
                    ASSERT_EQ(std::string::npos, text.text.find('[')) << m_language << ": " << text.text;
            }
        }
        m_controller->Hold({});
    }
}

// The new-game page alone and online, with the saved slot's place for every level of the world.
TEST_F(Screen_Layout_Test, The_New_Game_Page_Fits_In_Every_Language)
{
    JQZ_ORVO::Vector<Level_List_Item> list;
    const Ref_Ptr<World_Topology> topology = Load_Topology(list);
    std::vector<u32> levels;
    for (const Level_List_Item& item : list)
        levels.push_back(item.m_level_id);
    ASSERT_GE(levels.size(), 9u);
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        for (bool online : {false, true}) {
            m_save->Clear_Slot(0);
            Show(Create_Screen_Game_Parameter_Select(Make_Session_Params(online)));
            Check(online ? "the online new-game page" : "the new-game page");
        }
        // Three levels at a time, one in each slot: the page shows the selected slot's place.
        for (size_t first = 0; first < levels.size(); first += Save::Slot_Count) {
            const size_t count = std::min(levels.size() - first, size_t(Save::Slot_Count));
            for (size_t slot = 0; slot < count; ++slot) {
                Ref_Ptr<Save_Game_Data> data;
                Create_Save_Game_Data(data);
                data->Get_Last_Checkpoint().Set(Saved_Location{{levels[first + slot], 0}});
                JQZ_ORVO::Byte_Array bytes;
                data->Write_Image(bytes);
                m_save->Set_Slot_Data(u32(slot), bytes.Begin(), 0, false);
            }
            Show(Create_Screen_Game_Parameter_Select(Make_Session_Params(false)));
            for (size_t slot = 0; slot < count; ++slot) {
                ASSERT_EQ(s32(slot), Top()->Get_Selected_Index());
                Check(std::string("the new-game page, saved at ") + topology->Get_Level_Name(levels[first + slot]));
                Press(Menu_Navigator::Control_Down);
                Steps(10);
            }
        }
        for (u32 slot = 0; slot < Save::Slot_Count; ++slot)
            m_save->Clear_Slot(slot);
    }
}

// Every tutorial and story popup, page by page once its text is typed out: title, text and prompt
// inside the popup and clear of each other; a key named in brackets stands without parentheses.
TEST_F(Screen_Layout_Test, Every_Popup_Page_Fits_In_Every_Language)
{
    Tutorial_Popup_Services services = Default_Tutorial_Popup_Services();
    services.play_sound = [](s32) {};
    services.narration_observer = nullptr;
    services.request_quit = [] {};
    services.local_player_index = [] { return s32(0); };
    Tutorial_Popups popups(nullptr, true, services);
    ASSERT_NE(nullptr, popups.Get_Font_Cache());
    Scripted_Controller reader;
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        for (s32 id = 0; id < Tutorial_Popup_Count; ++id) {
            popups.Show(id, 0);
            const Tutorial_Popup_Row& row = Get_Tutorial_Popup_Row(id);
            for (s32 page = 0; page < row.pages; ++page) {
                const std::string where = "popup " + std::to_string(id) + ", page " + std::to_string(page + 1);
                // Until the page is typed out and its prompt shows.
                for (int step = 0; step < 3000 && popups.Is_Shown(); ++step) {
                    reader.Hold({});
                    popups.Update(Frame_Time, 0, &reader, nullptr);
                    Frame();
                    const Tutorial_Popup_Page* shown = popups.Get_Page(0);
                    if (shown->Get_Alpha() >= 1.0f && popups.Get_View().help_low != 0 &&
                        shown->Get_Revealed_Characters() >= float(shown->Get_Visible_Characters()))
                        break;
                }
                ASSERT_TRUE(popups.Is_Shown()) << where;
                const Menu_Layout_Box* box = Find_Menu_Layout_Box(popups.Get_View().layout, "Background");
                ASSERT_NE(nullptr, box) << where;
                std::vector<Layout_Check::Drawn_Text> texts;
                Layout_Check::Read_Cache_Texts(*popups.Get_Font_Cache(), m_font, texts);
                EXPECT_GE(texts.size(), 2u) << m_language << ", " << where << ": no title, text or prompt";
                const Layout_Check::Rect panel = {box->left, box->bottom, box->right, box->top, "the popup"};
                // The HUD's tip stays shown beside a page: its box is clear of the page's.
                const Layout_Check::Rect tip = Box_Rect("InGame", "HUDTipBG");
                EXPECT_TRUE(std::min(panel.x1, tip.x1) <= std::max(panel.x0, tip.x0) ||
                            std::min(panel.y1, tip.y1) <= std::max(panel.y0, tip.y0))
                    << where << ": the page lies under the HUD's tip box";
                for (const std::string& problem : Layout_Check::Problems(texts, {panel}))
                    ADD_FAILURE() << m_language << ", " << where << ": " << problem;
                for (const Layout_Check::Drawn_Text& text : texts)
                    EXPECT_EQ(std::string::npos, text.text.find("([")) << m_language << ", " << where << ": " << text.text;
                reader.Hold({22});
                popups.Update(Frame_Time, 0, &reader, nullptr);
                Frame();
            }
            for (int step = 0; step < 600 && popups.Is_Shown(); ++step) {
                reader.Hold({});
                popups.Update(Frame_Time, 0, &reader, nullptr);
                Frame();
            }
            ASSERT_FALSE(popups.Is_Shown()) << "popup " << id << " did not close";
        }
    }
}

// The book's pages and the pause menu over a story game: the world map writes no place's name on
// it, the progress page's lines on their panel.
TEST_F(Screen_Layout_Test, The_Book_And_The_Pause_Menu_Fit_In_Every_Language)
{
    Owner_Ptr<Game_Manager> game;
    Game_Session_Parameters params = Make_Session_Params(false);
    Set_Session_Param(params, Session_Param::New_Game, 1);
    Set_Session_Param(params, Session_Param::Save_Slot, 0);
    Set_Session_Param(params, Session_Param::Game_Mode, 0);
    Create_Game_Manager(game, params, false);
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->Is_Story());
    // The map's sheet, 20 by 8 of its units, fitted into the page's box.
    const Menu_Layout_Box* map = Find_Menu_Layout_Box("IngameWorldMap", "MapMesh");
    ASSERT_NE(nullptr, map);
    const float scale = std::min((map->right - map->left) / 20.0f, (map->top - map->bottom) / 8.0f);
    const float cx = (map->left + map->right) / 2, cy = (map->top + map->bottom) / 2;
    const Layout_Check::Rect sheet = {cx - 10 * scale, cy - 4 * scale, cx + 10 * scale, cy + 4 * scale, "the map's sheet"};
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        Show(Create_Screen_Pause());
        Check("the pause menu");
        Show(Create_Screen_Pause_Quit());
        Check("the quit question");
        Show(Create_Screen_Ingame_World_Map(false));
        Check("the world map", {sheet});
        // The map names only the level pointed at, in its box under the map (the run of the program
        // that travels by the map sees it there); with no level played it points at none, and the
        // places themselves are icons without names: no level's name is written.
        ASSERT_EQ(0u, game->Get_Current_Level_Id());
        std::vector<std::string> drawn;
        for (const Layout_Check::Drawn_Text& text : Layout_Check::Read_Drawn_Texts(*m_menus, m_font))
            drawn.push_back(Without_Spaces(text.text));
        for (const char* level : {"levels.objects_cellar", "levels.objects_hall", "levels.meadow_gate",
                                  "levels.quarry_steps", "levels.hollow_camp", "levels.golem_arena",
                                  "levels.spider_arena", "levels.shaman_arena", "levels.ch0_hub2",
                                  "levels.memory_arena", "levels.dragon_arena", "levels.chaos_arena"}) {
            const std::string name =
                Without_Spaces(Menu_Text(game->Get_World_Topology()->Get_Level_Text_Id(Generate_MiniMD5(level))));
            for (const std::string& text : drawn)
                EXPECT_EQ(std::string::npos, text.find(name)) << m_language << ": " << level << " in " << text;
        }
        Show(Create_Screen_Ingame_Progress());
        Check("the progress page");
    }
    Back_To_First();
    game.Reset();
}

// The online pages and the network errors, each error's message in the error page.
TEST_F(Screen_Layout_Test, The_Online_Pages_And_Network_Errors_Fit_In_Every_Language)
{
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        Show(Create_Screen_Multiplayer_Online(Make_Session_Params(true), false));
        Check("the online menu");
        Show(Ref_Ptr<Menu_Screen>(new Screen_Create_Game_Confirm));
        Check("the create-game question");
        for (bool quick : {false, true}) {
            Show(Create_Screen_Multiplayer_Online_Search(quick));
            Check(quick ? "the quick match" : "the session search");
        }
        for (bool may_act : {false, true}) {
            Show(Create_Screen_Multiplayer_Waiting(may_act));
            Check(may_act ? "the waiting page, may act" : "the waiting page");
        }
        for (u32 code = 1; code <= 50; ++code) {
            if (Network_Error(code).Get_Text_Id() < 0)
                continue;
            Show(Create_Network_Error_Screen(Network_Error(code)));
            Check("the network error " + std::to_string(code));
        }
    }
}

namespace {

// A game a found session offers: its mode and level as its lobby data gives them.
struct Found_Game {
    u32 mode;
    u32 level;
};

// A matching whose every search finds the same sessions at once: "Gamer 01", "Gamer 02" and so on,
// in that order, each a new story game unless the games are given.
class Found_Sessions_Matching final : public Online_Matching {
public:
    explicit Found_Sessions_Matching(u32 count) : m_games(count, Found_Game{0, 0}) {}
    explicit Found_Sessions_Matching(std::vector<Found_Game> games) : m_games(std::move(games)) {}

    static std::string Name(u32 index)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Gamer %02u", index + 1);
        return name;
    }

protected:
    void On_Find_Game(Task_Sequence&, const Network_Properties&, const Shared_Session_List_Ptr& list) override
    {
        for (u32 i = 0; i < u32(m_games.size()); ++i) {
            Network_Properties properties;
            properties.Set_Unsigned(npk_game_mode, m_games[i].mode);
            properties.Set_Unsigned(npk_game_level, m_games[i].level);
            list->m_sessions.Append(Ref_Ptr<Available_Network_Session>(new Available_Network_Session(
                Name(i).c_str(), "", 2, 0, 0, 10.0f * float(i), properties, Network_Address())));
        }
        list->m_status = Available_Network_Session_List::status_ready;
    }

private:
    std::vector<Found_Game> m_games;
};

} // namespace

// A search that found more sessions than its page holds lists the first twelve under its column
// titles, one under the other in the order found, each session's number on its own row.
TEST_F(Screen_Layout_Test, The_Session_Search_Lists_Its_Rows_Under_Its_Titles_One_Under_The_Other)
{
    constexpr u32 Found = Screen_Multiplayer_Online_Search::Visible_Rows + 1;
    Found_Sessions_Matching matching(Found);
    const char* const titles[] = {"menu_network_search_no", "menu_network_search_host", "menu_network_search_mode",
                                  "menu_network_search_level", "menu_network_search_ping"};
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        SCOPED_TRACE(m_language);
        auto* search = new Screen_Multiplayer_Online_Search(false);
        Show(Ref_Ptr<Menu_Screen>(search));
        ASSERT_EQ(search->Get_State(), Screen_Multiplayer_Online_Search::State_Browsing);
        const std::vector<Layout_Check::Drawn_Text> texts = Layout_Check::Read_Drawn_Texts(*m_menus, m_font);
        const auto find = [&](const std::string& text) -> const Layout_Check::Drawn_Text* {
            const auto at = std::find_if(texts.begin(), texts.end(), [&](const Layout_Check::Drawn_Text& t) {
                return Without_Spaces(t.text) == Without_Spaces(text);
            });
            return at != texts.end() ? &*at : nullptr;
        };
        float above = 1.0f; // the lowest ink so far: the titles', then each row's
        for (const char* title : titles) {
            const s32 id = Menu_Text_Id(title);
            ASSERT_GE(id, 0) << title;
            const Layout_Check::Drawn_Text* drawn = find(L10n::Tag_DB::Get_Text(u32(id), true));
            ASSERT_NE(drawn, nullptr) << "the column title " << title << " is not drawn";
            above = std::min(above, drawn->bounds.y0);
        }
        for (u32 row = 0; row < Found; ++row) {
            const Layout_Check::Drawn_Text* host = find(Found_Sessions_Matching::Name(row));
            const Layout_Check::Drawn_Text* number = find(std::to_string(row + 1) + ".");
            if (row >= u32(Screen_Multiplayer_Online_Search::Visible_Rows)) {
                EXPECT_EQ(host, nullptr) << "row " << row + 1 << " is past the page";
                continue;
            }
            ASSERT_NE(host, nullptr) << "row " << row + 1 << " is not drawn";
            ASSERT_NE(number, nullptr) << "row " << row + 1 << " has no number";
            EXPECT_LT(host->bounds.y1, above) << "row " << row + 1 << " does not stand under the row or titles above it";
            const float middle = (host->bounds.y0 + host->bounds.y1) / 2;
            EXPECT_TRUE(number->bounds.y0 < middle && middle < number->bounds.y1)
                << "row " << row + 1 << "'s number is not on its row";
            above = std::min(host->bounds.y0, number->bounds.y0);
        }
    }
    Back_To_First();
}

// A search that found a game of each mode on each level, page by page from the top of its list to
// its end (the chosen row pulsing, an arrow shown while the list goes on above or below): each text
// stays in its column and on the panel, clear of the others.
TEST_F(Screen_Layout_Test, The_Session_Search_With_Found_Sessions_Fits_In_Every_Language)
{
    constexpr s32 Page = Screen_Multiplayer_Online_Search::Visible_Rows;
    JQZ_ORVO::Vector<Level_List_Item> levels;
    Load_Topology(levels);
    std::vector<Found_Game> games;
    for (u32 mode = 0; mode <= Online_Matching::Max_Game_Mode; ++mode)
        for (const Level_List_Item& level : levels)
            games.push_back({mode, level.m_level_id});
    const s32 found = s32(games.size());
    ASSERT_GT(found, Page);
    Found_Sessions_Matching matching(std::move(games));
    // The columns left to right, each as wide as its rows' box and its title's together, from the
    // top of the picture down to the prompt line. A text may reach into the gap beside its column
    // (a glyph's ink overhangs where its line starts) but not past the gap's middle; the panel holds
    // the outer columns' outer sides.
    const char* const names[] = {"SessionId", "SessionHost", "SessionMode", "SessionLevel", "SessionPing"};
    const Layout_Check::Rect help = Box_Rect("MenuMultiplayerSearch", "ButtonHelp");
    std::vector<Layout_Check::Rect> columns;
    for (const char* name : names) {
        const Layout_Check::Rect rows = Box_Rect("MenuMultiplayerSearch", name);
        const Layout_Check::Rect title = Box_Rect("MenuMultiplayerSearch", (std::string(name) + "Title").c_str());
        columns.push_back({std::min(rows.x0, title.x0), help.y1, std::max(rows.x1, title.x1), 1.0f,
                           std::string("the column ") + name});
    }
    std::vector<Layout_Check::Rect> reaches = columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        ASSERT_TRUE(i == 0 || columns[i - 1].x1 <= columns[i].x0) << names[i] << " overlaps the column left of it";
        reaches[i].x0 = i == 0 ? -2.0f : (columns[i - 1].x1 + columns[i].x0) / 2;
        reaches[i].x1 = i + 1 == columns.size() ? 2.0f : (columns[i].x1 + columns[i + 1].x0) / 2;
    }
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        auto* search = new Screen_Multiplayer_Online_Search(false);
        Show(Ref_Ptr<Menu_Screen>(search));
        ASSERT_EQ(search->Get_State(), Screen_Multiplayer_Online_Search::State_Browsing);
        for (s32 row = 0; row < found; ++row) {
            if (row > 0)
                Press(Menu_Navigator::Control_Down);
            ASSERT_EQ(search->Get_Selected_Row(), row);
            const s32 first = search->Get_First_Row();
            // The first page as shown, each page as the list scrolls onto it, and the list's end.
            if (row == 0 || (first % Page == 0 && row == first + Page - 1) || row == found - 1)
                Check("the session search, rows " + std::to_string(first + 1) + " to " + std::to_string(first + Page) +
                          ", row " + std::to_string(row + 1) + " chosen",
                      reaches);
        }
    }
    Back_To_First();
}

// Texts the game lays out in boxes of their own: every hint in the HUD's tip box, and every level's
// chapter and name over its loading picture.
TEST_F(Screen_Layout_Test, The_Tips_And_Loading_Titles_Fit_Their_Boxes_In_Every_Language)
{
    JQZ_ORVO::Vector<Level_List_Item> levels;
    const Ref_Ptr<World_Topology> topology = Load_Topology(levels);
    std::vector<s32> tips;
    for (s32 id = 0; id < l10n__ID_COUNT__; ++id) {
        const char* name = Localization_Ids::Get_Name(id);
        const std::string n = name ? name : "";
        if (n.rfind("hint_", 0) == 0 && n.rfind("hint_popup_", 0) != 0 && n.rfind("hint_story", 0) != 0)
            tips.push_back(id);
    }
    ASSERT_GT(tips.size(), 60u);
    const Layout_Check::Rect tip_panel = Box_Rect("InGame", "HUDTipBG");
    const Layout_Check::Rect picture = {-16.0f / 9.0f, -1.0f, 16.0f / 9.0f, 1.0f, "the picture"};
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        for (s32 id : tips)
            Check_In_Box(std::string("the tip ") + Localization_Ids::Get_Name(id), "InGame", "HUDTipText",
                         L10n::Tag_DB::Get_Text(u32(id), true), true, tip_panel);
        for (const Level_List_Item& level : levels) {
            const std::string where = std::string("the loading titles of ") + level.m_name.C_Str();
            Check_In_Box(where, "InGame", "LoadingChapter",
                         Menu_Text(topology->Get_Group_Text_Id_Of_Level(level.m_level_id)), false, picture);
            Check_In_Box(where, "InGame", "LoadingLevel", Menu_Text(topology->Get_Level_Text_Id(level.m_level_id)),
                         false, picture);
            char title[256];
            Menu_Place_Title(title, sizeof(title), *topology, level.m_level_id);
            Check_In_Box(where + ", as the book names it", "IngameWorldMap", "TargetLevel", title, false,
                         Box_Rect("IngameWorldMap", "TargetLevel"));
        }
        // The cinematics' spoken lines under their pictures, and what the save screens report.
        for (s32 id = 0; id < l10n__ID_COUNT__; ++id) {
            const char* name = Localization_Ids::Get_Name(id);
            const std::string n = name ? name : "";
            if (n.rfind("cinematic_", 0) == 0)
                Check_In_Box("the subtitle " + n, "FlashCinematic", "Subtitle", L10n::Tag_DB::Get_Text(u32(id), true),
                             true, Box_Rect("FlashCinematic", "Subtitle"));
            if (n.rfind("save_game_", 0) == 0 || n.rfind("error_xb_", 0) == 0 || n == "menu_load_loading")
                Check_In_Box("the save screen's " + n, "LoadSave", "Message", L10n::Tag_DB::Get_Text(u32(id), true),
                             true, Box_Rect("LoadSave", "Message"));
        }
        Frame();
    }
}

// What each arcade chapter and trial asks, within the page's text column.
TEST_F(Screen_Layout_Test, The_Chapter_And_Trial_Descriptions_Fit_In_Every_Language)
{
    JQZ_ORVO::Vector<Level_List_Item> levels;
    const Ref_Ptr<World_Topology> topology = Load_Topology(levels);
    // The column the page's boxes span, with the margin its title and prompt keep.
    const Layout_Check::Rect panel = {-1.2f, -0.75f, 1.2f, 0.75f, "the page's text column"};
    for (s32 language = 0; language < Languages::Language_Count; ++language) {
        Language(language);
        for (const Level_List_Item& level : levels) {
            const s32 mode = topology->Is_Coop_Room(level.m_level_id) ? 2 : 1;
            Show(Ref_Ptr<Menu_Screen>(new Description_Screen(mode, level.m_level_id, *topology)));
            Check(std::string("the description of ") + level.m_name.C_Str(), {panel});
        }
    }
}

// A game that shows a level in a picture of 640 x 360 pixels, the smallest, with a given point of
// the screen where the view puts whatever it is asked about.
class Small_Picture_Game final : public Level_Game_Link {
public:
    static constexpr float Pixel = 2.0f / 360.0f;
    JQZ_ORVO::Vec2 Project_To_Screen(const JQZ_ORVO::Vec3&) const override { return m_at; }
    JQZ_ORVO::Vec2 Project_To_Screen_UV(const JQZ_ORVO::Vec3&) const override { return {}; }
    Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Level_Resource_Set() const override { return {}; }
    void Request_Transition(u32, u32, u32) override {}
    Screen_Pixel_Grid Get_Screen_Pixel_Grid() const override { return {{-16.0f / 9.0f, 1.0f}, Pixel}; }
    JQZ_ORVO::Vec2 m_at{0.0f, 0.0f};
};

// A sign's text as the font writer places it while the view stands at fractions of a pixel apart, in
// the smallest picture: every glyph covers a pixel's centre across and down (a narrower one is not
// drawn: the "l" of "heal" went missing), and each glyph lies on the pixels as it does wherever the
// view stands, so the text reads the same as the view scrolls.
TEST_F(Screen_Layout_Test, A_Signs_Glyphs_Lie_Alike_On_The_Pixels_Wherever_The_View_Stands)
{
    Language(1);
    Small_Picture_Game game;
    Level_Services level;
    level.text = m_menus.Get();
    level.game = &game;
    Text_Sign_Obj sign(1, {0.0f, 0.0f}, 0.0f);
    sign.Set_Level(&level);
    const std::string written = "Stand in the shrine to heal.";
    sign.Set_Text(written.c_str());
    sign.Initialize();
    // A glyph in pixels of the picture, from its top left corner: x right, y down.
    struct Pixels {
        double x0, y0, x1, y1;
    };
    const auto in_pixels = [](const Layout_Check::Rect& r) {
        return Pixels{(r.x0 + 16.0 / 9.0) / Small_Picture_Game::Pixel, (1.0 - r.y1) / Small_Picture_Game::Pixel,
                      (r.x1 + 16.0 / 9.0) / Small_Picture_Game::Pixel, (1.0 - r.y0) / Small_Picture_Game::Pixel};
    };
    // Some pixel's centre k + 0.5 lies in [a, b).
    const auto covers_a_centre = [](double a, double b) { return std::ceil(a - 0.5) < b - 0.5; };
    std::vector<Pixels> first;
    for (float fraction : {0.0f, 0.13f, 0.29f, 0.5f, 0.62f, 0.81f, 0.97f, 7.4f}) {
        SCOPED_TRACE("the view moved by " + std::to_string(fraction) + " of a pixel");
        Frame();
        game.m_at = {0.3f + fraction * Small_Picture_Game::Pixel, 0.2f - 0.7f * fraction * Small_Picture_Game::Pixel};
        sign.Update_Graphics(Frame_Time);
        std::vector<Layout_Check::Drawn_Text> texts;
        if (const Menu_Font_Cache* cache = m_menus->Get_Font_Cache(Text_Sign_Obj::menu_layer))
            Layout_Check::Read_Cache_Texts(*cache, m_font, texts);
        const auto drawn = std::find_if(texts.begin(), texts.end(), [&](const Layout_Check::Drawn_Text& t) {
            return Without_Spaces(t.text) == Without_Spaces(written);
        });
        ASSERT_NE(texts.end(), drawn) << "the sign's text is not written";
        std::vector<Pixels> glyphs;
        for (const Layout_Check::Rect& g : drawn->glyphs) {
            const Pixels p = in_pixels(g);
            EXPECT_TRUE(covers_a_centre(p.x0, p.x1) && covers_a_centre(p.y0, p.y1))
                << "a glyph covers no pixel's centre: " << p.x0 << ", " << p.y0 << " to " << p.x1 << ", " << p.y1;
            glyphs.push_back(p);
        }
        // Where each glyph lies on the pixels, from the first glyph's pixel on.
        const double left = std::floor(glyphs.front().x0), top = std::floor(glyphs.front().y0);
        for (Pixels& p : glyphs)
            p = {p.x0 - left, p.y0 - top, p.x1 - left, p.y1 - top};
        if (first.empty()) {
            first = glyphs;
            continue;
        }
        ASSERT_EQ(first.size(), glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i)
            EXPECT_TRUE(std::abs(first[i].x0 - glyphs[i].x0) < 0.01 && std::abs(first[i].y0 - glyphs[i].y0) < 0.01 &&
                        std::abs(first[i].x1 - glyphs[i].x1) < 0.01 && std::abs(first[i].y1 - glyphs[i].y1) < 0.01)
                << "glyph " << i << " lies otherwise on the pixels: " << glyphs[i].x0 << ", " << glyphs[i].y0
                << " where it lay at " << first[i].x0 << ", " << first[i].y0;
    }
}

// The packed menu font draws every character of every text of the five languages with a glyph of
// its own: none falls back to the "?" the writer puts in place of a character it lacks.
TEST_F(Screen_Layout_Test, The_Menu_Font_Draws_Every_Character_Of_The_Texts)
{
    const JQZ_Ombrelite_Jul_2007::Font_Record& font = *m_font.Record();
    const JQZ_Ombrelite_Jul_2007::Font_Glyph* question = JQZ_Ombrelite_Jul_2007::Find_Glyph(font, '?');
    ASSERT_NE(nullptr, question);
    u32 checked = 0;
    for (s32 language = 0; language < Languages::Language_Count; ++language)
        for (s32 id = 0; id < l10n__ID_COUNT__; ++id) {
            const char* text = L10n::Tag_DB::Get_Text_In_Language(Languages::g_language_table[language].key, u32(id), false);
            JQZ_ORVO::Vector<JQZ_ORVO::u16> codes;
            JQZ_ORVO::Utf8_To_Utf16(text, codes);
            for (const JQZ_ORVO::u16* c = codes.Begin(); c != codes.End(); ++c) {
                if (*c == '?' || *c == '\n' || *c == '\t')
                    continue;
                ++checked;
                EXPECT_NE(question, JQZ_Ombrelite_Jul_2007::Find_Glyph(font, *c))
                    << Language_Names[language] << ", " << (Localization_Ids::Get_Name(id) ? Localization_Ids::Get_Name(id) : "?")
                    << ": U+" << std::hex << *c << " has no glyph";
            }
        }
    // The French heart's letter among them.
    EXPECT_NE(question, JQZ_Ombrelite_Jul_2007::Find_Glyph(font, 0x153));
    EXPECT_GT(checked, 50000u);
}

namespace {

// The menu pages a player meets without a partner, as the real program draws them at one size in
// one language, and the same pages shown here: each text's glyphs, placed as the font writer placed them, measured
// against the frame's pixels behind them.
struct Contrast_Page {
    const char* name;
    const char* keys; // from the page before (the title at first) to this one, as the program is driven
};
const Contrast_Page Contrast_Pages[] = {
    // The run starts on a save it cannot read: the title's load page shows the error, and its
    // Retry writes a fresh save.
    {"load", "Return,Log=Screen_Load: the save could not be loaded"},
    {"main", "Return,Screen=Screen_Main"},
    {"multiplayer", "Down,Return,Screen=Screen_Multiplayer_Online"},
    {"leaderboards", "Escape,Screen=Screen_Main,F13:10,Down,Return,Screen=Screen_Leaderboards"},
    {"options", "Escape,Screen=Screen_Main,F13:10,Down,Return,Screen=Screen_Options"},
    {"help", "Return,Screen=Screen_Help"},
    {"controls", "Escape,Screen=Screen_Options,F13:10,Down,Return,Screen=Screen_Controls"},
    {"settings", "Escape,Screen=Screen_Options,F13:10,Down,Return,Screen=Screen_Settings"},
    {"gallery", "Escape,Screen=Screen_Options,F13:10,Down,Return,Screen=Screen_Concept_Art"},
    // The credits, scrolled up a while with the key so that their first rows stand on the page.
    {"credits", "Escape,Screen=Screen_Options,F13:10,Down,Return,Screen=Screen_Credits,Up:40"},
    {"new_game", "Escape,Screen=Screen_Options,F13:10,Escape,Screen=Screen_Main,F13:10,Up,Up,Up,Return,"
                 "Screen=Screen_Game_Parameter_Select"},
    // The arcade's chapters, all locked in a fresh folder; the mode's row selected.
    {"new_game_arcade", "Right"},
};
// The frames the credits' key is held.
constexpr int Credits_Scroll_Frames = 40;
// The frames from the gate of a page's keys to its capture (",F13:20,Capture=...:1").
constexpr int Frames_To_Capture = 21;
// The save file the run starts on, and the load page shown here reads.
const std::string Unreadable_Save(64, 'x');
// The program's save host as far as the load page reads it: the status texts in the language shown.
class Text_Save_Host final : public Save_Host {
public:
    void Apply_Gamma(float) override {}
    JQZ_ORVO::String Get_Text(u32 tag_id) override { return JQZ_ORVO::String(L10n::Tag_DB::Get_Text(tag_id, true)); }
};
const char* const Locales[Languages::Language_Count] = {"de_DE.UTF-8", "en_US.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8",
                                                        "it_IT.UTF-8"};
// What a text must keep against what stands behind it: WCAG's ratio for ordinary text.
constexpr double Readable_Ratio = 4.5;
// What the strongest pixel of each glyph keeps of the way from its ground to its text's colour: a
// stroke that the sampling stepped over keeps little of it.
constexpr double Stroke_Share = 0.5;

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(const Testing::Rgb& c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
double Ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// A glyph's rectangle in pixels of a frame: columns [x0, x1), rows [y0, y1).
struct Pixel_Box {
    int x0, y0, x1, y1;
};
Pixel_Box To_Pixels(const Layout_Check::Rect& r, int width, int height, int grow = 0)
{
    const double sx = width / (32.0 / 9.0), sy = height / 2.0;
    return {int(std::floor((r.x0 + 16.0 / 9.0) * sx)) - grow, int(std::floor((1.0 - r.y1) * sy)) - grow,
            int(std::ceil((r.x1 + 16.0 / 9.0) * sx)) + grow, int(std::ceil((1.0 - r.y0) * sy)) + grow};
}
bool Inside(const Pixel_Box& b, int x, int y) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; }

// One glyph as measured: the median luminance of the ring of pixels around it (what stands behind
// it), and its pixel farthest from that ground.
struct Measured_Glyph {
    std::string character;
    double ground = 0, peak = 0;
    bool measured = false;
};

class Screen_Contrast_Test : public Screen_Layout_Test, public ::testing::WithParamInterface<int> {
protected:
    /// The program's frames of the pages at this case's size and language, captured into its folder.
    bool Capture(Testing::Program_Run& run, int width, int height, s32 language)
    {
        std::string error;
        if (!run.Prepare("menu_contrast_", error)) {
            ADD_FAILURE() << error;
            return false;
        }
        run.Write_Stream();
        std::filesystem::create_directories(run.Pref_Dir());
        std::ofstream(run.Pref_Dir() + "SAVEGAME.DAT", std::ios::binary) << Unreadable_Save;
        std::string keys = Testing::Skip_To_Title_Keys;
        for (const Contrast_Page& page : Contrast_Pages)
            keys += std::string(",") + page.keys + ",F13:" + std::to_string(Frames_To_Capture - 1) +
                    ",Capture=" + run.Dir() + "/" + page.name + ".bmp:1";
        Testing::Program_Run::Options options;
        options.menus = true;
        options.paced = true;
        options.arguments = {"-w:" + std::to_string(width), "-h:" + std::to_string(height)};
        options.environment = {{"LC_ALL", Locales[language]},
                               {"LANG", Locales[language]},
                               {"TESSERY_CAPTURE_FRAMES", "1"},
                               {"TESSERY_CAPTURE_PATH", run.Dir() + "/end.bmp"},
                               {"TESSERY_CAPTURE_KEYS", keys}};
        const int status = run.Run(options);
        EXPECT_EQ(0, status) << run.Console();
        return status == 0;
    }

    /// The same page shown here, in the same state, its texts read back; frame is the program's.
    std::vector<Layout_Check::Drawn_Text> Page_Texts(const std::string& name, const SDL_Surface& frame)
    {
        // The settings' resolution line names the program's window (here there is none: the size
        // remembered for it), to the last step drawn.
        const vzn::Platform_Size before = vzn::Get_Remembered_Window_Size();
        vzn::Set_Window_Rect({0, 0, frame.w, frame.h});
        std::vector<Layout_Check::Drawn_Text> texts = Shown_Page_Texts(name, frame);
        vzn::Set_Window_Rect({0, 0, before.width, before.height});
        return texts;
    }
    std::vector<Layout_Check::Drawn_Text> Shown_Page_Texts(const std::string& name, const SDL_Surface& frame)
    {
        if (name == "main")
            Show(Create_Screen_Main_Menu());
        else if (name == "help")
            Show(Create_Screen_Help());
        else if (name == "controls")
            Show(Create_Screen_Controls(false));
        else if (name == "multiplayer")
            Show(Create_Screen_Multiplayer_Online(Game_Session_Parameters{}, false));
        else if (name == "leaderboards") {
            // The program's rankings offline: every board read, and empty.
            Scripted_Rankings rankings;
            Show(Ref_Ptr<Menu_Screen>(new Screen_Leaderboards));
            std::vector<Layout_Check::Drawn_Text> texts = Layout_Check::Read_Drawn_Texts(*m_menus, m_font);
            Back_To_First();
            return texts;
        } else if (name == "options")
            Show(Create_Screen_Options(false));
        else if (name == "settings") {
            // The program's controls object, rumble on as it starts.
            Tessery_Controls controls(0);
            Show(Create_Screen_Settings());
            std::vector<Layout_Check::Drawn_Text> texts = Layout_Check::Read_Drawn_Texts(*m_menus, m_font);
            Back_To_First();
            return texts;
        } else if (name == "gallery")
            Show(Create_Screen_Concept_Art());
        else if (name == "credits")
            return Credits_Texts(frame);
        else if (name == "load")
            return Load_Texts();
        else {
            for (u32 slot = 0; slot < Save::Slot_Count; ++slot)
                m_save->Clear_Slot(slot);
            Show(Create_Screen_Game_Parameter_Select(Make_Session_Params(false)));
            if (name == "new_game_arcade") {
                Press(Menu_Navigator::Control_Right);
                Steps(60);
            }
        }
        return Layout_Check::Read_Drawn_Texts(*m_menus, m_font);
    }

    /// The load page on the run's unreadable save, read here by a save object of its own with the
    /// program's texts; the fixture's save object after it as it was.
    std::vector<Layout_Check::Drawn_Text> Load_Texts()
    {
        std::filesystem::create_directories(m_load_folder);
        std::ofstream(m_load_folder + "SAVEGAME.DAT", std::ios::binary) << Unreadable_Save;
        Text_Save_Host host;
        Save_Setup setup;
        setup.m_preference_path = m_load_folder.c_str();
        setup.m_host = &host;
        m_save.Reset();
        Create_Save(m_save, setup);
        Show(Create_Screen_Load(Make_Pop_Request("", Screen_Change_Request::Cut)));
        // The program steps its save beside the menus.
        for (int i = 0; i < 600 && m_save->Get_State() == Save_State_Loading; ++i) {
            m_save->Update();
            Frame();
        }
        Steps(2);
        m_load_state = m_save->Get_State();
        std::vector<Layout_Check::Drawn_Text> texts = Layout_Check::Read_Drawn_Texts(*m_menus, m_font);
        Back_To_First();
        m_save.Reset();
        Save_Setup fixture;
        fixture.m_preference_path = m_pref.c_str();
        Create_Save(m_save, fixture);
        return texts;
    }

    /// The credits opened from the options as the program opens them, scrolled up as long as the
    /// program held the key, then stepped on: the rows move a pixel or more a step, so of the steps
    /// around the program's count the one whose glyphs lie over the frame's letters is taken.
    std::vector<Layout_Check::Drawn_Text> Credits_Texts(const SDL_Surface& frame)
    {
        Show(Create_Screen_Options(false));
        for (int i = 0; i < 4; ++i)
            Press(Menu_Navigator::Control_Down);
        Press(Menu_Navigator::Control_Accept);
        const auto shown = [&] {
            return Top()->Get_Name() == std::string("Screen_Credits") && m_menus->Get_Fade() >= 1.0f;
        };
        for (int i = 0; i < 600 && !shown(); ++i)
            Frame();
        EXPECT_EQ(std::string("Screen_Credits"), Top()->Get_Name());
        Steps(Credits_Scroll_Frames, {}, 1.0f);
        // The program's rows stand three steps further on (its key is read steps after its gate).
        constexpr int Before = 4, After = 10;
        Steps(Frames_To_Capture - Before);
        std::vector<Layout_Check::Drawn_Text> best;
        double best_score = -1;
        for (int step = -Before; step <= After; ++step) {
            std::vector<Layout_Check::Drawn_Text> texts = Layout_Check::Read_Drawn_Texts(*m_menus, m_font);
            const double score = Ink_In_Boxes(frame, texts);
            if (score > best_score) {
                best_score = score;
                best = std::move(texts);
            }
            Steps(1);
        }
        return best;
    }

    // Where the load page's save is read here, and the state it ended in.
    std::string m_load_folder;
    JQZ_ORVO::s32 m_load_state = Save_State_Idle;

    /// How far the frame's pixels inside the glyphs' own boxes stand from the glyphs' grounds, on
    /// average over the glyphs: the most where the boxes lie over the letters drawn.
    static double Ink_In_Boxes(const SDL_Surface& frame, const std::vector<Layout_Check::Drawn_Text>& texts)
    {
        const std::vector<std::vector<Measured_Glyph>> measured = Measure(frame, texts);
        double sum = 0;
        int glyphs = 0;
        for (size_t t = 0; t < texts.size(); ++t)
            for (size_t i = 0; i < texts[t].glyphs.size(); ++i) {
                if (!measured[t][i].measured)
                    continue;
                const Pixel_Box box = To_Pixels(texts[t].glyphs[i], frame.w, frame.h);
                double ink = 0;
                int pixels = 0;
                for (int y = std::max(0, box.y0); y < std::min(frame.h, box.y1); ++y)
                    for (int x = std::max(0, box.x0); x < std::min(frame.w, box.x1); ++x, ++pixels)
                        ink += std::abs(Luminance(Testing::Pixel_At(frame, x, y)) - measured[t][i].ground);
                sum += pixels > 0 ? ink / pixels : 0.0;
                ++glyphs;
            }
        return glyphs > 0 ? sum / glyphs : 0.0;
    }

    /// Each drawn glyph of the texts against the frame: its ground, the ring of pixels one to three
    /// pixels of the smallest picture out from its box that no glyph covers, and its strongest pixel
    /// within its box (grown by a pixel, as the program may round a glyph's place otherwise).
    static std::vector<std::vector<Measured_Glyph>> Measure(const SDL_Surface& frame,
                                                            const std::vector<Layout_Check::Drawn_Text>& texts)
    {
        const int scale = std::max(1, frame.h / 360);
        std::vector<Pixel_Box> covered;
        for (const Layout_Check::Drawn_Text& t : texts)
            for (const Layout_Check::Rect& g : t.glyphs)
                covered.push_back(To_Pixels(g, frame.w, frame.h, scale));
        std::vector<std::vector<Measured_Glyph>> out;
        for (const Layout_Check::Drawn_Text& t : texts) {
            std::vector<Measured_Glyph>& glyphs = out.emplace_back();
            for (size_t i = 0; i < t.glyphs.size(); ++i) {
                Measured_Glyph& m = glyphs.emplace_back();
                m.character = t.characters[i];
                const Pixel_Box inner = To_Pixels(t.glyphs[i], frame.w, frame.h, scale);
                const Pixel_Box outer = To_Pixels(t.glyphs[i], frame.w, frame.h, 3 * scale);
                std::vector<double> ring;
                for (int y = std::max(0, outer.y0); y < std::min(frame.h, outer.y1); ++y)
                    for (int x = std::max(0, outer.x0); x < std::min(frame.w, outer.x1); ++x)
                        if (std::none_of(covered.begin(), covered.end(), [&](const Pixel_Box& b) { return Inside(b, x, y); }))
                            ring.push_back(Luminance(Testing::Pixel_At(frame, x, y)));
                if (ring.size() < 4)
                    continue; // boxed in by its neighbours' boxes: measured through them
                std::nth_element(ring.begin(), ring.begin() + long(ring.size() / 2), ring.end());
                m.ground = ring[ring.size() / 2];
                m.peak = m.ground;
                for (int y = std::max(0, inner.y0); y < std::min(frame.h, inner.y1); ++y)
                    for (int x = std::max(0, inner.x0); x < std::min(frame.w, inner.x1); ++x) {
                        const double l = Luminance(Testing::Pixel_At(frame, x, y));
                        if (Ratio(l, m.ground) > Ratio(m.peak, m.ground))
                            m.peak = l;
                    }
                m.measured = true;
            }
        }
        return out;
    }
};

} // namespace

// Every text of the menu pages a player meets without a partner (the title's load page on an
// unreadable save, the main menu, the online menu, the leaderboards, the options, how to play, the
// controls, the settings, the gallery, the credits, the new-game page with its saved games and its
// arcade's locked chapters) as the real program draws it, at the smallest picture and at twice
// its size, in each language: each glyph reads against what stands behind it (its text's colour,
// the strongest strokes of the text, at 4.5 : 1 at least against the ring of pixels around the
// glyph, the panels and the scene's sun through them included), and no glyph's strokes are stepped
// over (its own strongest pixel goes at least half the way from its ground to its text's colour).
TEST_P(Screen_Contrast_Test, Every_Menu_Text_Reads_Against_What_Stands_Behind_It)
{
    if (Testing::Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const s32 language = GetParam() % Languages::Language_Count;
    const int width = GetParam() < Languages::Language_Count ? 640 : 1280, height = width * 9 / 16;
    // Software GL under the emulator takes minutes for the larger frames, and the font's and the
    // panels' shaders are the same on every build: the native runs check that size.
    if (width > 640 && Testing::Program_Is_Emulated())
        GTEST_SKIP() << "the larger picture under the emulator";
    Language(language);
    Testing::Program_Run run;
    ASSERT_TRUE(Capture(run, width, height, language));
    m_load_folder = run.Dir() + "/here/";
    size_t measured = 0;
    for (const Contrast_Page& page : Contrast_Pages) {
        const std::string where = m_language + ", " + std::to_string(width) + " x " + std::to_string(height) + ", " +
                                  page.name;
        SCOPED_TRACE(where);
        const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> frame(
            Testing::Load_Capture(run.Dir() + "/" + page.name + ".bmp"), SDL_FreeSurface);
        ASSERT_NE(nullptr, frame) << SDL_GetError();
        ASSERT_EQ(width, frame->w);
        const std::vector<Layout_Check::Drawn_Text> texts = Page_Texts(page.name, *frame);
        ASSERT_FALSE(texts.empty());
        const std::vector<std::vector<Measured_Glyph>> glyphs = Measure(*frame, texts);
        for (size_t t = 0; t < texts.size(); ++t) {
            const std::string quoted =
                "\"" + (texts[t].text.size() > 40 ? texts[t].text.substr(0, 40) + "..." : texts[t].text) + "\"";
            // The text's colour: its glyphs' strongest pixels, the strongest but one where it has
            // three or more (one glyph's box may hold another thing's edge).
            std::vector<std::pair<double, double>> peaks; // {ratio to its ground, luminance}
            for (const Measured_Glyph& g : glyphs[t])
                if (g.measured && g.character.front() != '{')
                    peaks.push_back({Ratio(g.peak, g.ground), g.peak});
            if (peaks.empty())
                continue;
            std::sort(peaks.begin(), peaks.end());
            const double colour = peaks[peaks.size() >= 3 ? peaks.size() - 2 : peaks.size() - 1].second;
            for (const Measured_Glyph& g : glyphs[t]) {
                if (!g.measured || g.character.front() == '{')
                    continue;
                ++measured;
                const double ratio = Ratio(colour, g.ground);
                EXPECT_GE(ratio, Readable_Ratio)
                    << quoted << ": its '" << g.character << "' reads at " << ratio
                    << " : 1 (text " << colour << ", ground " << g.ground << ")";
                // On the scale the eye (and the blending) goes by, not in light.
                const auto seen = [](double l) { return std::pow(l, 1 / 2.2); };
                const double share =
                    std::abs(seen(g.peak) - seen(g.ground)) / std::max(1e-6, std::abs(seen(colour) - seen(g.ground)));
                EXPECT_GE(share, Stroke_Share)
                    << quoted << ": the strokes of its '" << g.character << "' keep " << share << " of the text's colour";
            }
        }
    }
    EXPECT_GT(measured, 300u);
    // The load page here met the save as the program did.
    EXPECT_NE(std::string::npos, run.Console().find("Screen_Load: the save could not be loaded (state " +
                                                    std::to_string(m_load_state) + ")"))
        << run.Console();
}

INSTANTIATE_TEST_SUITE_P(Sizes_And_Languages, Screen_Contrast_Test, ::testing::Range(0, 2 * Languages::Language_Count));
