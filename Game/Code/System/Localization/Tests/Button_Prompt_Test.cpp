// Button labels and prompts: glyph texts, markup tags, prompt lines by mask, and label look-ups.
#include "System/Localization/Button_Label_Mapping.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Font_Images.h"
#include "System/Localization/Game_Tag_DB.h"
#include "System/Localization/Localization_Ids.h"

#include "Core/MiniMD5.h"
#include "System/Input/Controller.h"
#include "Text_Block_Writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;
using JQZ_ORVO::u8;
using L10n::Tag_DB;

// Checks how glyph images, markup tags and prompt masks turn into text. The Prompt_Test fixture
// loads a language in which each named string reads as its own name, so an expected line is simply
// glyph texts from G plus string names. The tag database and the keyboard flag are process-wide,
// so the fixture puts both into a known state before each test and clears them afterwards.
std::string G(s32 image) { return Font_Images::Get_Image_Text(image); }

TEST(Font_Images_Test, Images_Are_Private_Characters_In_Utf8)
{
    struct Row {
        s32 image;
        const char* bytes;
    };
    // Image n is the code point U+FF00 + n in three UTF-8 bytes. The last byte holds six bits, so
    // 63 ends in BF and 64 moves on to BD 80; 114 is U+FF72, or EF BD B2. Numbers outside 0 to 114
    // give an empty text.
    const Row rows[] = {
        {0, "\xEF\xBC\x80"}, {63, "\xEF\xBC\xBF"}, {64, "\xEF\xBD\x80"}, {114, "\xEF\xBD\xB2"},
        {-1, ""},            {115, ""},           {1000, ""},          {-7, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::string(row.bytes), G(row.image)) << row.image;
}

/// Every text reads as its string id name, with the markup of a few test texts.
class Prompt_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tag_DB::Reset();
        // The database gets the same id function that keys the entries below; with different keys,
        // a look-up by string id would not find its text.
        Tag_DB::Set_Table_Size(u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
        std::vector<u8> bytes;
        // Unnamed ids get no entry, so the block holds named strings only.
        for (s32 i = 0; i < l10n__ID_COUNT__; ++i)
            if (const char* name = Localization_Ids::Get_Name(i))
                JQZ_Packer::Append_Text_Entry(bytes, Localization_Ids::Get_Tag_Id(u32(i)), name);
        Tag_DB::Add_Language_Block(7, new L10n::Language_Text_Block(bytes));
        Tag_DB::Set_Formatter(new Game_Tag_DB);
        // Selects the key the block was added under, as Get_Text reads the current language.
        Tag_DB::Set_Language(7);
        Set_Keyboard_In_Use(false);
    }
    void TearDown() override
    {
        Set_Keyboard_In_Use(false);
        Tag_DB::Reset();
    }

    std::string Build(u32 low, u32 high)
    {
        // The stale character shows that an empty prompt is really written: a buffer returned
        // untouched would start with x and fail the comparison with an empty string.
        m_text[0] = 'x';
        return Button_Prompt::Build_Text({m_text, sizeof(m_text)}, low, high);
    }

    char m_text[1024];
};

// Resolves tags directly first, then inside a stored sentence. Control tags give two glyphs with a
// slash between them, while symbols, logos and pictures give one. A tag must match in full and in
// case: an extra letter, lower case or an empty tag gives the unknown-tag text.
TEST_F(Prompt_Test, Markup_Tags_Resolve_To_Glyphs_Of_Both_Styles)
{
    struct Row {
        const char* tag;
        std::string text;
    };
    const Row rows[] = {
        {"CONTROL_JUMP", G(46) + "/" + G(22)},
        {"CONTROL_UP", G(52) + "/" + G(38)},
        {"CONTROL_MOVE", G(54) + "/" + G(29)}, // the first row of the name decides (action 13)
        {"TITLE_SCREEN_START", G(43) + "/" + G(37)},
        {"SYMBOL_FLOW", G(64)},
        {"LOGO_MORVANTE", G(106)},
        {"CREDITS_IMAGE_8", G(114)},
        {"FEATURE_LOCKED", G(0)},
        {"CONTROL_JUMPS", "?UNKNOWN_TAG?"},
        {"symbol_flow", "?UNKNOWN_TAG?"},
        {"", "?UNKNOWN_TAG?"},
    };
    Game_Tag_DB resolver;
    for (const Row& row : rows)
        EXPECT_EQ(row.text, std::string(resolver.Resolve_Tag(row.tag))) << row.tag;

    // Through the database: a sentence with two tags.
    std::vector<u8> bytes;
    // Only the parts in double angle brackets are replaced. The square brackets around the first
    // tag must come through unchanged, and the text after each tag must survive.
    JQZ_Packer::Append_Text_Entry(bytes, Localization_Ids::Get_Tag_Id(164), "Press [[<<CONTROL_JUMP>>]] for <<SYMBOL_HEALTH>>!");
    Tag_DB::Add_Language_Block(6, new L10n::Language_Text_Block(bytes));
    // Language 6 has to be selected, since in the fixture's language 7 string 164 does not hold
    // this sentence.
    Tag_DB::Set_Language(6);
    EXPECT_EQ("Press [[" + G(46) + "/" + G(22) + "]] for " + G(63) + "!", std::string(Tag_DB::Get_Text(164, true)));
}

// Each prompt word's name stands for its bit, and the bit gives the word's label and glyphs.
TEST_F(Prompt_Test, Each_Mask_Bit_Gives_Its_Prompt_In_Both_Styles)
{
    struct Row {
        u64 name;
        s32 bit;
        // The name of the label's string id, which is also its text under this fixture.
        const char* label;
        // The style 1 glyph, written before the slash; the style 0 glyph follows it.
        s32 glyph_1;
        s32 glyph_0;
    };
    // Label and glyphs belong to the bit, not to each other: bits 7 and 42 both read choice_retry
    // but show 43/22 and 56/41, and choice_quit_game appears with 57/23 for bit 24 and 43/22 for
    // bit 28.
    const Row rows[] = {
        {Help_Ok, 6, "choice_ok", 43, 22},
        {Help_Load, 35, "choice_load", 43, 22},
        {Help_Overwrite, 37, "choice_overwrite", 56, 41},
        {Help_Select_Device, 38, "choice_select_device", 43, 22},
        {Help_Book_Open, 19, "choice_book_open", 60, 24},
        {Help_Retry, 7, "choice_retry", 43, 22},
        {Help_Retry_Challenge, 41, "menu_retry_challenge", 59, 42},
        {Help_Retry_Upload, 42, "choice_retry", 56, 41},
        {Help_Continue, 8, "choice_continue", 43, 22},
        {Help_Continue_Without_Save, 9, "choice_continue_without_save", 59, 42},
        {Help_Delete_Saves, 16, "choice_delete_saves", 56, 41},
        {Help_Clear_Save, 21, "choice_clear_save", 56, 41},
        {Help_Pause_Menu, 18, "choice_pause_menu", 45, 37},
        {Help_Teleport, 22, "choice_teleport", 60, 24},
        {Help_Upgrade, 29, "choice_upgrade", 56, 41},
        {Help_Start_Challenge, 23, "choice_start_challenge", 56, 41},
        {Help_Quit_Game, 24, "choice_quit_game", 57, 23},
        {Help_Legend_Show, 30, "choice_legend_show", 56, 41},
        {Help_Legend_Hide, 31, "choice_legend_hide", 56, 41},
        {Help_Quit_Game_Accept, 28, "choice_quit_game", 43, 22},
        {Help_Yes, 39, "yes", 43, 22},
        {Help_No, 40, "no", 57, 23},
        {Help_Leaderboard_Change_Filter, 20, "choice_leaderboard_change_filter", 56, 41},
        {Help_Leaderboard_My_Score, 34, "choice_leaderboard_my_score", 43, 22},
        {Help_Switch_Controller_Cfg, 17, "choice_switch_controller_cfg", 56, 41},
        {Help_Prev_Page, 32, "choice_prev_page", 48, 26},
        {Help_Next_Page, 33, "choice_next_page", 51, 32},
        {Help_Network_Start_Game, 10, "choice_network_start_game", 45, 37},
        {Help_Network_Ready_Up, 11, "choice_network_ready_up", 43, 22},
        {Help_Network_Show_Friends, 13, "choice_network_show_friends", 55, 31},
        {Help_Network_Invite, 12, "choice_network_invite", 58, 36},
        {Help_Network_Search_Refresh, 15, "choice_network_search_refresh", 56, 41},
        {Help_Network_Gamer_Profile, 14, "choice_network_show_gamer_profile_ps3", 59, 42},
        {Help_Network_Gamer_Profile_Shoulder, 43, "choice_network_show_gamer_profile_ps3", 48, 26},
        {Help_Move_Up_Down, 2, "choice_move", 53, 39},
        {Help_Move_Left_Right, 3, "choice_move", 49, 28},
        {Help_Move, 4, "choice_move", 54, 40},
        {Help_Change, 5, "choice_change", 49, 28},
        {Help_Select, 0, "choice_select", 43, 22},
        {Help_Back, 1, "choice_back", 57, 23},
    };
    // Collects the bits of the rows done so far, so that a mask used by two rows is caught.
    u64 named = 0;
    for (const Row& row : rows) {
        EXPECT_EQ(u64(1) << row.bit, row.name) << "bit " << row.bit;
        EXPECT_EQ(0u, named & row.name) << "bit " << row.bit << " has two names";
        named |= row.name;
        // The 64-bit mask travels as two 32-bit words. Bit 35 gives low 0 and high 1 << 3, which
        // is 8. The range test comes first because shifting a 32-bit value by 32 or more, or by a
        // negative count, is undefined.
        const u32 low = row.bit < 32 ? 1u << row.bit : 0;
        const u32 high = row.bit < 32 ? 0 : 1u << (row.bit - 32);
        EXPECT_EQ(low, Help_Low(row.name));
        EXPECT_EQ(high, Help_High(row.name));
        EXPECT_EQ(G(row.glyph_1) + "/" + G(row.glyph_0) + " " + row.label, Build(low, high)) << "bit " << row.bit;
    }
    // Bits 25, 26, 27 and 36 are the gaps among bits 0 to 43 in the rows above; 44, 50 and 63
    // sample the range beyond. A bit without a prompt must add nothing, not even a separator.
    for (s32 bit : {25, 26, 27, 36, 44, 50, 63}) {
        const u32 low = bit < 32 ? 1u << bit : 0;
        const u32 high = bit < 32 ? 0 : 1u << (bit - 32);
        EXPECT_EQ("", Build(low, high)) << "bit " << bit;
    }
}

TEST_F(Prompt_Test, Prompts_Join_In_Row_Order_With_Two_Spaces)
{
    const std::string ok = G(43) + "/" + G(22) + " choice_ok";
    const std::string select = G(43) + "/" + G(22) + " choice_select";
    const std::string back = G(57) + "/" + G(23) + " choice_back";
    const std::string yes = G(43) + "/" + G(22) + " yes";
    const std::string no = G(57) + "/" + G(23) + " no";
    // The order is that of the prompt rows, not of the bits: choice_ok is bit 6 and still comes
    // before choice_select, bit 0.
    EXPECT_EQ(ok + "  " + select, Build(1u << 6 | 1u, 0));
    // 384 is 128 + 256, bits 7 and 8 of the high word, which are mask bits 39 and 40: Help_Yes and
    // Help_No.
    EXPECT_EQ(yes + "  " + no, Build(0, 384));
    // Both words feed a single line: yes, from the high word, lands between ok and select from the
    // low word.
    EXPECT_EQ(ok + "  " + yes + "  " + select + "  " + back, Build(1u << 6 | 3u, 1u << 7));
    EXPECT_EQ("", Build(0, 0));

    // A small buffer takes what fits and stays terminated.
    char small[12];
    // Each glyph takes three bytes, so two glyphs and the slash use 7 of the 12. The space and
    // "cho" take 4 more, and the last byte is left for the terminator.
    Button_Prompt::Build_Text({small, sizeof(small)}, 1u << 6, 0);
    EXPECT_EQ((G(43) + "/" + G(22) + " cho"), std::string(small));
}

// The arguments after the buffer are the action, the string id and the placement. Placement 1 puts
// the label first; 0 and 2 put the glyphs first.
TEST_F(Prompt_Test, Format_Puts_The_Text_Before_Or_After_The_Glyphs)
{
    char text[64];
    EXPECT_EQ("choice_ok " + G(43) + "/" + G(22), std::string(Button_Prompt::Format({text, sizeof(text)}, 22, 79, 1)));
    EXPECT_EQ(G(56) + "/" + G(41) + " choice_upgrade", std::string(Button_Prompt::Format({text, sizeof(text)}, 1, 90, 0)));
    // String id 719 equals l10n__ID_COUNT__, the first number past the table, so the missing text
    // stands in for the label. Both glyphs are empty, which leaves the bare slash.
    EXPECT_EQ("/ MISSING_FROM_DB!", std::string(Button_Prompt::Format({text, sizeof(text)}, 200, 719, 2)))
        << "an action without a button and a string id outside the table";
}

// Prompts and tags show the pad's glyphs whichever device is in use: a keyboard player learns
// which key gives each button on the controls page.
TEST_F(Prompt_Test, A_Keyboard_Player_Reads_The_Pads_Glyphs)
{
    const std::string select = G(43) + "/" + G(22) + " choice_select";
    const std::string back = G(57) + "/" + G(23) + " choice_back";
    struct Row {
        u64 bits;
        std::string text;
    };
    // The order in which the masks are combined does not matter: Help_Pause_Menu is named first in
    // its row, yet choice_book_open leads the line.
    const Row rows[] = {
        {Help_Select | Help_Back, select + "  " + back},
        {Help_Ok | Help_Select | Help_Back, G(43) + "/" + G(22) + " choice_ok  " + select + "  " + back},
        {Help_Yes | Help_No, G(43) + "/" + G(22) + " yes  " + G(57) + "/" + G(23) + " no"},
        {Help_Move | Help_Back, G(54) + "/" + G(40) + " choice_move  " + back},
        {Help_Change, G(49) + "/" + G(28) + " choice_change"},
        {Help_Pause_Menu | Help_Book_Open | Help_Quit_Game,
         G(60) + "/" + G(24) + " choice_book_open  " + G(45) + "/" + G(37) + " choice_pause_menu  " + G(57) + "/" +
             G(23) + " choice_quit_game"},
        {Help_Overwrite | Help_Prev_Page, G(56) + "/" + G(41) + " choice_overwrite  " + G(48) + "/" + G(26) +
                                              " choice_prev_page"},
    };
    Game_Tag_DB resolver;
    // The same expected texts serve both passes, so a result that depends on the keyboard flag
    // fails in one of them. The direct Format and Resolve_Tag calls repeat the check for the paths
    // that do not go through a mask.
    for (const bool keyboard : {true, false}) {
        Set_Keyboard_In_Use(keyboard);
        SCOPED_TRACE(keyboard ? "keyboard in use" : "pad in use");
        for (const Row& row : rows) {
            const std::string text = Build(Help_Low(row.bits), Help_High(row.bits));
            EXPECT_EQ(row.text, text) << std::hex << row.bits;
            EXPECT_EQ(std::string::npos, text.find('[')) << text;
        }
        char text[64];
        EXPECT_EQ("choice_ok " + G(43) + "/" + G(22), std::string(Button_Prompt::Format({text, sizeof(text)}, 22, 79, 1)));
        EXPECT_EQ(G(56) + "/" + G(41) + " choice_upgrade",
                  std::string(Button_Prompt::Format({text, sizeof(text)}, 1, 90, 0)));
        EXPECT_EQ(G(46) + "/" + G(22), std::string(resolver.Resolve_Tag("CONTROL_JUMP")));
        EXPECT_EQ(G(43) + "/" + G(37), std::string(resolver.Resolve_Tag("TITLE_SCREEN_START")));
        EXPECT_EQ(G(64), std::string(resolver.Resolve_Tag("SYMBOL_FLOW")));
    }
}

// Needs no fixture, as it compares numbers and fixed names rather than database texts.
TEST(Button_Label_Mapping_Test, Finds_Names_Key_Pictures_And_Glyphs)
{
    struct Name_Row {
        const char* name;
        s32 style;
        s32 expected;
    };
    // A name is found only under its own style: XBBtnA gives 448 for style 0 and -1 for style 1,
    // where PS3Cross gives 448 instead. Case counts, and the right stick gives -1 even under the
    // matching style.
    const Name_Row names[] = {
        {"XBBtnA", 0, 448}, {"PS3Cross", 1, 448}, {"XBBtnA", 1, -1}, {"XBRightStick", 0, -1},
        {"PS3RightStick", 1, -1}, {"XBLeftStick", 0, 451}, {"xbbtna", 0, -1},
    };
    for (const Name_Row& row : names)
        EXPECT_EQ(row.expected, Button_Label_Mapping::Find_By_Name(0, row.name, row.style)) << row.name;

    using JQZ_Core_Dec_2005::Generate_MiniMD5;
    // Key pictures are looked up by the minimd5 of the action's name, not by the name itself.
    EXPECT_EQ(69, Button_Label_Mapping::Get_Key_Image(0, Generate_MiniMD5("CONTROL_JUMP")));
    EXPECT_EQ(72, Button_Label_Mapping::Get_Key_Image(0, Generate_MiniMD5("CONTROL_MOVE")));
    EXPECT_EQ(259, Button_Label_Mapping::Get_Key_Image(0, Generate_MiniMD5("CONTROL_PAUSE"))) << "start has no picture";
    // An unknown action gives the same 259 as a known one without a picture, so the result does
    // not tell the two apart.
    EXPECT_EQ(259, Button_Label_Mapping::Get_Key_Image(0, Generate_MiniMD5("CONTROL_NOTHING")));
    EXPECT_EQ(259, Button_Label_Mapping::Find_Button_Key_Image(17));

    // Action 9 leads to 451, the id that XBLeftStick gives above. An action without a text and a
    // number far out of range both give -1.
    EXPECT_EQ(451, Button_Label_Mapping::Get_Action_Text_Id(9));
    EXPECT_EQ(-1, Button_Label_Mapping::Get_Action_Text_Id(11));
    EXPECT_EQ(-1, Button_Label_Mapping::Get_Action_Text_Id(99));
    EXPECT_EQ(-1, Button_Label_Mapping::Find_Button_Glyph(17, 0));
    EXPECT_EQ(54, Button_Label_Mapping::Find_Button_Glyph(2, 1));
    EXPECT_EQ(-1, Button_Label_Mapping::Find_Action_Glyph(0, "CONTROL_NOTHING", 0));
    // Here the result without a glyph is 115, not -1. That is one past the last image, 114, and
    // Get_Image_Text turns it into an empty text.
    EXPECT_EQ(115, Button_Prompt::Get_Button_Glyph(14, 0));

    // The two tables are ordered differently: entry 0 is XBBtnA in one and PS3LeftStick in the
    // other. An index into one must not be used for the other.
    EXPECT_STREQ("XBBtnA", Button_Label_Mapping::Get_Table(true)[0]);
    EXPECT_STREQ("XBDpad", Button_Label_Mapping::Get_Table(true)[12]);
    EXPECT_STREQ("PS3LeftStick", Button_Label_Mapping::Get_Table(false)[0]);
    EXPECT_STREQ("PS3Triangle", Button_Label_Mapping::Get_Table(false)[12]);
}

} // namespace
