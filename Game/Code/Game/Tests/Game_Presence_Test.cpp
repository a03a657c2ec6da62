// The place the playing presence names: the chapter of the level's group, a boss room's place among
// the boss rooms read as a chapter, or the level itself in a challenge.
#include "Installed_Texts.h"

#include "Game/Game_Presence.h"
#include "Game/World/World_Topology.h"
#include "Network/Session/Online_Presence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace JQZ_ORVO;

namespace {

// A world whose one level sits in a chosen group, at a chosen place in it.
class Placed_Level_Topology : public World_Topology {
public:
    Placed_Level_Topology(s32 group_index, u32 index_in_group, const char* level_text)
        : m_group_id(Get_Group_Id(group_index)), m_index_in_group(index_in_group),
          m_level_text_id(Localization_Ids::Find_String_Id(level_text))
    {
    }
    s32 Get_Level_Text_Id(u32) const override { return m_level_text_id; }
    u32 Get_Index_In_Group(u32) const override { return m_index_in_group; }
    u32 Get_Level_Group_Id(u32) const override { return m_group_id; }

private:
    u32 m_group_id;
    u32 m_index_in_group;
    s32 m_level_text_id;
};

} // namespace

TEST(Game_Presence, The_Place_Is_The_Chapter_The_Boss_Rooms_Place_Or_The_Challenge_Level)
{
    Installed_Texts texts({{"online_presence_playing_story_sp", "Story alone: %s"},
                           {"online_presence_playing_challenge_mp", "Challenge: %s"},
                           {"chapter_name_2", "The Sunken Vale"},
                           {"chapter_name_3", "The Glass Wood"},
                           {"boss_golem", "The Golem's Hall"}});
    using Game = Online_Presence_Game;
    const Ref_Ptr<World_Topology> chapter(new Placed_Level_Topology(2, 0, "boss_golem"));
    // In the boss rooms' group the place is the room's place in the group, read as a chapter.
    const Ref_Ptr<World_Topology> boss_room(new Placed_Level_Topology(6, 3, "boss_golem"));
    const struct {
        const char* what;
        Game::Mode mode;
        const World_Topology* topology;
        std::string text;
    } cases[] = {
        {"chapter", Game::mode_story, chapter.Get(), "Story alone: The Sunken Vale"},
        {"boss room", Game::mode_story, boss_room.Get(), "Story alone: The Glass Wood"},
        {"challenge names the level", Game::mode_challenge, chapter.Get(), "Challenge: The Golem's Hall"},
        {"challenge in a boss room", Game::mode_challenge, boss_room.Get(), "Challenge: The Golem's Hall"},
        {"no world", Game::mode_story, nullptr, std::string("Story alone: ") + L10n::Missing_Text},
    };
    for (const auto& c : cases) {
        Game game;
        game.m_mode = c.mode;
        game.m_coop = c.mode == Game::mode_challenge;
        game.m_place_text_id = Presence_Place_Text_Id(c.mode, c.topology, 1);
        char text[Online_Presence_Text_Size];
        ASSERT_TRUE(Format_Online_Presence(Online_Presence_Playing, &game, text)) << c.what;
        EXPECT_EQ(std::string(text), c.text) << c.what;
    }
    EXPECT_EQ(Presence_Place_Text_Id(Game::mode_story, nullptr, 1), -1);
}
