// Presence texts: which text each kind and game gives, and what the player's friends see.
#include "Installed_Texts.h"
#include "Online_Layer_Test.h"

#include "Network/Session/Online_Presence.h"
#include "Online/enet/Online_Backend.h"

#include <cstring>
#include <string>

using namespace JQZ_ORVO;

namespace {

// Checks how a presence kind, together with a game for kind 4, becomes one text, and that a
// published text can be read by another user. The table tests go through Format, which turns a
// refusal into a fixed string so that each row compares plain strings. The publishing test goes
// through Set_Online_Presence, which acts for the current context, and reads the result back from
// a second context's backend. In each test the installed texts must outlive the calls that look
// them up.
const Installed_Texts::Texts Presence_Texts = {
    {"online_presence_idle", "Idle"},
    {"online_presence_title", "At the title screen"},
    {"online_presence_menu", "In the menus (100%)"},
    {"online_presence_lobby", "Waiting for a partner"},
    {"online_presence_playing_story_sp", "Story alone: %s"},
    {"online_presence_playing_story_mp", "Story together: %s"},
    {"online_presence_playing_arcade_sp", "Arcade alone: %s"},
    {"online_presence_playing_arcade_mp", "Arcade together: %s"},
    {"online_presence_playing_challenge_mp", "Challenge: %s"},
    {"chapter_name_2", "The Sunken Vale"},
    {"chapter_name_3", "The Glass Wood"},
    {"boss_golem", "The Golem's Hall"},
};

s32 Text_Id(const char* name) { return Localization_Ids::Find_String_Id(name); }

std::string Format(u32 kind, const Online_Presence_Game* game)
{
    char text[Online_Presence_Text_Size];
    // The filler makes the check of the last byte below meaningful: a zero there must have been
    // written by the formatter, even for a text as short as Idle.
    std::memset(text, '#', sizeof(text));
    if (!Format_Online_Presence(kind, game, text))
        return "<unchanged>";
    EXPECT_EQ(text[sizeof(text) - 1], 0);
    return text;
}

} // namespace

TEST(Online_Presence, Each_Kind_And_Game_Gives_Its_Text)
{
    Installed_Texts texts(Presence_Texts);
    using Game = Online_Presence_Game;
    const s32 vale = Text_Id("chapter_name_2");
    const s32 hall = Text_Id("boss_golem");
    // Mode and the together flag choose the format text, and the third game value is the text id
    // that fills it. An id of -1 puts the missing marker in the place of %s, while an unknown mode
    // or a null game makes the whole text the marker. The menus row ends in a bare percent sign,
    // which must come through unchanged, so texts without a game are not treated as formats.
    const struct {
        const char* what;
        u32 kind;
        bool has_game;
        Game game;
        std::string text;
    } cases[] = {
        {"idle", 0, false, {}, "Idle"},
        {"title", 1, false, {}, "At the title screen"},
        {"menus", 2, false, {}, "In the menus (100%)"},
        {"lobby", 3, false, {}, "Waiting for a partner"},
        {"unknown kind", 5, false, {}, "<unchanged>"},
        {"unknown kind", 0xFFFFFFFFu, false, {}, "<unchanged>"},
        {"story alone", 4, true, {Game::mode_story, false, vale}, "Story alone: The Sunken Vale"},
        {"story together", 4, true, {Game::mode_story, true, vale}, "Story together: The Sunken Vale"},
        {"arcade alone", 4, true, {Game::mode_arcade, false, vale}, "Arcade alone: The Sunken Vale"},
        {"arcade together", 4, true, {Game::mode_arcade, true, vale}, "Arcade together: The Sunken Vale"},
        {"challenge", 4, true, {Game::mode_challenge, true, hall}, "Challenge: The Golem's Hall"},
        {"no place", 4, true, {Game::mode_story, false, -1},
         std::string("Story alone: ") + L10n::Missing_Text},
        {"no mode", 4, true, {Game::mode_other, false, vale}, L10n::Missing_Text},
        {"no game", 4, false, {}, L10n::Missing_Text},
    };
    // Each row holds a Game, so has_game decides whether the formatter gets its address or null.
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.kind, c.has_game ? &c.game : nullptr), c.text) << c.what;
}

TEST(Online_Presence, The_Format_Text_Fills_Only_Its_First_Place_And_Long_Texts_Are_Cut_Between_Characters)
{
    // 1022 bytes of place, then a two-byte letter that no longer fits.
    const std::string long_place = std::string(1022, 'x') + "\xC3\xA9";
    // Only the first %s is replaced, here by Vale, and %% becomes one percent sign; %d, the second
    // %s and %n stay as written. Handing such a text to printf would make it look for arguments
    // that were never passed.
    Installed_Texts texts({{"online_presence_playing_story_sp", "%d %s and %s %n 50%%"},
                           {"chapter_name_2", "Vale"},
                           {"online_presence_playing_arcade_sp", "%s!"},
                           {"chapter_name_3", long_place}});
    const Online_Presence_Game story = {Online_Presence_Game::mode_story, false, Text_Id("chapter_name_2")};
    EXPECT_EQ(Format(4, &story), "%d Vale and %s %n 50%");
    const Online_Presence_Game arcade = {Online_Presence_Game::mode_arcade, false, Text_Id("chapter_name_3")};
    // The two-byte letter is left out whole, and the exclamation mark from the format goes with
    // it, so the cut ends the text and does not skip ahead to shorter characters.
    EXPECT_EQ(Format(4, &arcade), std::string(1022, 'x'));
}

namespace {

using Online_Presence_Publish_Test = Online_Layer_Test;

} // namespace

TEST_F(Online_Presence_Publish_Test, Friends_See_Each_Published_Status)
{
    Installed_Texts texts(Presence_Texts);
    // Both contexts use this test's folders, which is how the friend's backend finds what the
    // player publishes.
    auto player = Make_Context();
    auto friend_context = Make_Context();
    const u64 player_id = player->Get_User_Id().ConvertToUint64();
    // Reads the record anew at each call, so a check sees the latest status and not an earlier
    // copy.
    auto Seen = [&] {
        User_Info info;
        EXPECT_TRUE(friend_context->Backend().Read_User(player_id, info));
        return info.m_presence;
    };
    // Selects the player as the one whose status Set_Online_Presence changes; the friend only
    // reads.
    Online_Context_Scope scope(*player);
    Set_Online_Presence(Online_Presence_Title);
    EXPECT_EQ(Seen(), "At the title screen");
    Set_Online_Presence(Online_Presence_Lobby);
    EXPECT_EQ(Seen(), "Waiting for a partner");
    // An unknown kind has no text, so the lobby status stays and is not blanked.
    Set_Online_Presence(7); // changes nothing
    EXPECT_EQ(Seen(), "Waiting for a partner");
    // Nothing is cached: the same kind publishes again, in the language current now.
    Installed_Texts other_language(Installed_Texts::Texts{{"online_presence_lobby", "Wartet auf einen Partner"}});
    // Same kind as the last one published, so skipping repeats by kind would leave the old
    // language on show.
    Set_Online_Presence(Online_Presence_Lobby);
    EXPECT_EQ(Seen(), "Wartet auf einen Partner");
}
