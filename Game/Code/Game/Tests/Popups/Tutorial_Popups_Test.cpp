// Tutorial and story popups: reading, pages, the typewriter, two players and the quit question.
#include "Game/Tutorial_Popups.h"

#include "Core/Log_Capture.h"
#include "Localization/Tag_DB.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"
#include "Text_Block_Writer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;
using L10n::Tag_DB;
using Page = Tutorial_Popup_Page;

// One step is a sixtieth of a second, so the step counts in these tests stand for times: 9 steps
// are 0.15 s, 48 are 0.8 s and 60 are one second.
constexpr float Step = 1.0f / 60.0f;

/// An input frame whose pressed actions the test sets for one step.
class Test_Frame final : public Null_Controller {
public:
    // An action counts as pressed for as long as it stays in the set, so Press has to empty the
    // set after its single update or the next step would see the same press again.
    bool Was_Pressed(u32 action) override { return pressed.count(action) != 0; }
    std::set<u32> pressed;
};

// What the popups asked of their services, in call order. local_player goes the other way: the
// fixture passes it to Update and the service answers it, so both tell the popups the same player.
struct Recorded {
    std::vector<s32> sounds;
    std::vector<std::pair<s32, bool>> narration;
    int quit_requests = 0;
    s32 local_player = 0;
};
// The service lambdas capture nothing and reach the running test's record through this pointer. It
// is valid only between SetUp and TearDown; a service called outside that span would dereference
// null.
Recorded* g_recorded = nullptr;

Tutorial_Popup_Services Recording_Services()
{
    return {[](s32 index) { g_recorded->sounds.push_back(index); },
            [](s32 index, bool started) { g_recorded->narration.emplace_back(index, started); },
            [] { ++g_recorded->quit_requests; }, [] { return g_recorded->local_player; }};
}

class Tutorial_Popups_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_recorded = &m_recorded;
        Tag_DB::Reset();
        // The table finds a tag through Get_Tag_Id, the same function Add_Texts keys its entries
        // with, so a text added under 245 is found again under 245.
        Tag_DB::Set_Table_Size(u32(l10n__ID_COUNT__), Localization_Ids::Get_Tag_Id);
        Add_Texts(7, {{245, "Hit <<CONTROL_ATTACK>> to strike."}, {275, "Once upon a time"}, {276, "the end"},
                      {713, "Waiting"}, {508, "Other player reads"}});
        // The first story text is longer here than under key 7, 24 visible characters against 13,
        // which lets the story test tell whose length sets the typing time.
        Add_Texts(6, {{275, "Es war einmal vor langer Zeit"}, {276, "Ende"}});
        Tag_DB::Set_Language(7);
    }
    void TearDown() override
    {
        Tag_DB::Reset();
        // The popups are locals of the test bodies and are destroyed before this runs, so none of
        // their calls can meet the null pointer.
        g_recorded = nullptr;
    }

    static void Add_Texts(s32 key, std::vector<std::pair<s32, const char*>> texts)
    {
        std::vector<u8> bytes;
        for (const auto& [id, text] : texts)
            JQZ_Packer::Append_Text_Entry(bytes, Localization_Ids::Get_Tag_Id(u32(id)), text);
        Tag_DB::Add_Language_Block(key, new L10n::Language_Text_Block(bytes));
    }

    // Runs steps with nothing pressed; returns the last result.
    bool Run(Tutorial_Popups& popups, int steps, Test_Frame* second = nullptr)
    {
        bool shown = false;
        // Leaving out second means that only one player is there. A two-player test has to pass
        // its frame on every call, in Press too, or some steps would run without the second
        // player.
        for (int i = 0; i < steps; ++i)
            shown = popups.Update(Step, m_recorded.local_player, &m_first, second);
        return shown;
    }
    // One step with action pressed on frame.
    bool Press(Tutorial_Popups& popups, Test_Frame& frame, u32 action, Test_Frame* second = nullptr)
    {
        // The update reads only m_first and second, so frame has to be one of those two for the
        // press to be seen. The press also takes up one step of time.
        frame.pressed = {action};
        const bool shown = popups.Update(Step, m_recorded.local_player, &m_first, second);
        frame.pressed.clear();
        return shown;
    }

    Recorded m_recorded;
    Test_Frame m_first;
    Test_Frame m_second;
    // The capture lives as long as the fixture, so a message logged at any point of a test can be
    // looked for at its end.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                       JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
};

TEST(Tutorial_Popup_Text_Test, Counts_Visible_Characters_As_16_Bit_Units)
{
    struct Row {
        const char* text;
        s32 count;
    };
    const Row rows[] = {
        {"", 0},
        {"abc", 3},
        {"a b\tc\nd", 4},
        {"\xe3\x80\x80x\xe3\x80\x80", 1},         // ideographic spaces are blank
        {"\xc3\xa9t\xc3\xa9", 3},                 // two-byte characters count once
        {"\xef\xbc\x96/\xef\xbc\x80", 3},         // font glyphs are characters
        {"\xf0\x9f\x98\x80", 2},                  // beyond 16 bits: a surrogate pair
        {"\xff\xc3", 2},                          // bytes that are no UTF-8 count one each
        {"\xe3\x80", 2},                          // a sequence cut short at the end
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.count, Count_Visible_Characters(row.text)) << row.text;
}

TEST_F(Tutorial_Popups_Test, A_Hint_Shows_At_Once_And_Closes_After_The_Reading_Delay)
{
    Tutorial_Popups popups(nullptr, true, Recording_Services());
    popups.Show(0, -1);
    ASSERT_TRUE(popups.Is_Shown());
    // The sound comes from Show itself, as no step has run yet.
    EXPECT_EQ(std::vector<s32>{104}, m_recorded.sounds);
    EXPECT_EQ(1, popups.Get_Kind());

    ASSERT_TRUE(Press(popups, m_first, 22)) << "a press before 0.8 s is ignored";
    EXPECT_EQ(Page::Reading, popups.Get_Page(0)->Get_State());
    const Tutorial_Popup_View& view = popups.Get_View();
    EXPECT_STREQ("IngameTutorialPopup", view.layout);
    EXPECT_EQ(246, view.title);
    EXPECT_EQ(245, view.message);
    EXPECT_STREQ("Message", view.message_box);
    // After a single step the whole text is already revealed: a hint is not typed out as a story
    // is.
    EXPECT_GE(view.revealed_characters, float(popups.Get_Page(0)->Get_Visible_Characters()));
    EXPECT_EQ(0u, view.help_low) << "no button help before 0.8 s";

    // With the step spent on the early press this makes 49 steps, about 0.82 s, just past the
    // delay.
    Run(popups, 48);
    EXPECT_EQ(256u, popups.Get_View().help_low);
    EXPECT_FLOAT_EQ(1.0f, popups.Get_View().background_alpha[1]);
    EXPECT_EQ(0.0f, popups.Get_View().background_alpha[0]);
    ASSERT_TRUE(Press(popups, m_first, 22));
    EXPECT_EQ(Page::Fading_Out, popups.Get_Page(0)->Get_State());
    EXPECT_EQ(1, m_recorded.sounds.back());
    // The popup still reports itself shown on the ninth step of the fade and is gone within two
    // more.
    EXPECT_TRUE(Run(popups, 9)) << "0.15 s to vanish";
    EXPECT_FALSE(Run(popups, 2));
    EXPECT_FALSE(popups.Is_Shown());
    EXPECT_EQ(nullptr, popups.Get_Icon());
}

TEST_F(Tutorial_Popups_Test, A_Story_Types_Its_Pages_And_Speaks_Each)
{
    Tag_DB::Set_Language(6); // German texts reveal in the English text's time
    Tutorial_Popups popups(nullptr, true, Recording_Services());
    popups.Show(23, -1);
    EXPECT_EQ(std::vector<s32>{103}, m_recorded.sounds);
    const Page* page = popups.Get_Page(0);
    EXPECT_EQ(275, page->Get_Body());
    EXPECT_EQ(24, page->Get_Visible_Characters());
    // The time comes from the 13 visible characters of the English text, 13 / 11 = 1.18 s. The
    // German text's own 24 would give 2.18 s.
    EXPECT_NEAR(13 / 11.0f, page->Get_Reveal_Duration(), 1e-4f);

    Run(popups, 1);
    EXPECT_STREQ("IngameStoryPopupMultiPage", popups.Get_View().layout);
    EXPECT_EQ((std::vector<std::pair<s32, bool>>{{16, true}}), m_recorded.narration);
    // The typewriter reveals over the steps.
    float last = popups.Get_View().revealed_characters;
    // Strict growth holds because these steps end at 31 / 60 = 0.52 s, well before the 1.18 s at
    // which the text is complete.
    for (int i = 0; i < 30; ++i) {
        Run(popups, 1);
        EXPECT_GT(popups.Get_View().revealed_characters, last);
        last = popups.Get_View().revealed_characters;
    }
    // The 31 steps are the one before the loop and its thirty: 0.517 / 1.182 * 24 gives about 10.5
    // characters.
    EXPECT_NEAR(31 * Step / page->Get_Reveal_Duration() * 24, last, 1e-3f);
    EXPECT_TRUE(popups.Get_View().typewriter);

    Run(popups, 20); // past 0.8 s, still typing
    // By now 51 steps, 0.85 s, have passed, so the press is accepted, but as the text is still
    // being typed it only completes the text and leaves the page index alone.
    Press(popups, m_first, 22);
    EXPECT_EQ(0, m_recorded.sounds.back()) << "fx_next_item";
    EXPECT_EQ(0, page->Get_Page_Index());
    EXPECT_GE(popups.Get_View().revealed_characters, 24.0f);

    // With the text complete, the same action now turns the page. The page object stays the same
    // and only its index and body move on, so the pointer taken at the start is still good.
    Press(popups, m_first, 22);
    EXPECT_EQ(1, m_recorded.sounds.back()) << "fx_button_select";
    EXPECT_EQ(1, page->Get_Page_Index());
    EXPECT_EQ(276, page->Get_Body());
    EXPECT_EQ(276, popups.Get_View().message);
    // The order matters: the first page's narration is stopped before the second page's starts.
    EXPECT_EQ((std::vector<std::pair<s32, bool>>{{16, true}, {16, false}, {17, true}}), m_recorded.narration);
    EXPECT_EQ(Page::Reading, page->Get_State());
}

TEST_F(Tutorial_Popups_Test, Two_Players_Both_Confirm)
{
    // Caused by the second player: the first only waits for it.
    Tutorial_Popups popups(nullptr, true, Recording_Services());
    // The second argument names the player the popup is for, so the other player's page counts as
    // done from the start, while -1 gives both a page to read.
    popups.Show(0, 1);
    EXPECT_TRUE(popups.Get_Page(0)->Is_Done());
    EXPECT_FALSE(popups.Get_Page(1)->Is_Done());
    Run(popups, 60, &m_second);
    EXPECT_EQ(508, popups.Get_View().message);
    EXPECT_EQ(-1, popups.Get_View().title);
    Press(popups, m_second, 22, &m_second);
    Run(popups, 12, &m_second);
    EXPECT_FALSE(popups.Is_Shown()) << "closed once the second player read it";

    // For everybody: the first to finish waits with 713, then both fade out together.
    popups.Show(0, -1);
    Run(popups, 60, &m_second);
    Press(popups, m_first, 22, &m_second);
    EXPECT_EQ(Page::Waiting, popups.Get_Page(0)->Get_State());
    EXPECT_EQ(713, popups.Get_View().message);
    EXPECT_STREQ("MessageStatus", popups.Get_View().message_box);
    EXPECT_EQ(0x1000000u, popups.Get_View().help_low);
    // Half a second is far longer than the fade, which shows that a waiting page does not close by
    // itself.
    Run(popups, 30, &m_second);
    EXPECT_EQ(Page::Waiting, popups.Get_Page(0)->Get_State());
    Press(popups, m_second, 22, &m_second);
    Run(popups, 1, &m_second); // the first page sees the second's new state on the next step
    EXPECT_EQ(Page::Fading_Out, popups.Get_Page(0)->Get_State());
    EXPECT_EQ(Page::Fading_Out, popups.Get_Page(1)->Get_State());
    Run(popups, 12, &m_second);
    EXPECT_FALSE(popups.Is_Shown());
}

TEST_F(Tutorial_Popups_Test, The_Quit_Question_Answers)
{
    Tutorial_Popups popups(nullptr, true, Recording_Services());
    popups.Show(0, -1);
    Run(popups, 60, &m_second);
    Press(popups, m_first, 22, &m_second);
    // The question is opened from the waiting state, which is why the first player confirms the
    // text before this press.
    Press(popups, m_first, 50, &m_second);
    EXPECT_EQ(Page::Quit_Question, popups.Get_Page(0)->Get_State());
    EXPECT_EQ(516, popups.Get_View().message);
    EXPECT_EQ(384u, popups.Get_View().help_high);
    EXPECT_EQ(0u, popups.Get_View().help_low);

    // Declining returns to waiting, not to reading, so the question can be opened again below.
    Press(popups, m_first, 19, &m_second);
    EXPECT_EQ(Page::Waiting, popups.Get_Page(0)->Get_State());
    EXPECT_EQ(2, m_recorded.sounds.back()) << "fx_button_back";
    EXPECT_EQ(0, m_recorded.quit_requests);

    Press(popups, m_first, 50, &m_second);
    // Accepting closes this player's page at once, without the fade, and asks to quit exactly
    // once.
    Press(popups, m_first, 18, &m_second);
    EXPECT_EQ(Page::Closed, popups.Get_Page(0)->Get_State());
    EXPECT_EQ(1, m_recorded.quit_requests);
    EXPECT_TRUE(popups.Is_Shown()) << "the other player has not finished";
}

TEST_F(Tutorial_Popups_Test, Refusals_Change_Nothing)
{
    // With false as the second argument Show does nothing: no page, no sound, and Update answers
    // false.
    Tutorial_Popups off(nullptr, false, Recording_Services());
    off.Show(23, -1);
    EXPECT_FALSE(off.Is_Shown());
    EXPECT_FALSE(off.Update(Step, 0, &m_first, nullptr));
    EXPECT_TRUE(m_recorded.sounds.empty());
    EXPECT_EQ(3, off.Get_Kind());

    Tutorial_Popups popups(nullptr, true, Recording_Services());
    for (s32 id : {-1, 34, 1000})
        popups.Show(id, -1);
    EXPECT_FALSE(popups.Is_Shown());

    // This must still work after the refused ids, so a refusal may not leave the popups busy.
    popups.Show(0, -1);
    const Page* page = popups.Get_Page(0);
    popups.Show(23, -1);
    // The same page and kind 1 show that the story did not replace the hint that was already open.
    EXPECT_EQ(page, popups.Get_Page(0));
    EXPECT_EQ(1, popups.Get_Kind());
    EXPECT_TRUE(m_log->Contains("Duplicate activation of a tutorial box, scripting bug!"));
}

} // namespace
