// The journey's last chapter, the last gate: continued from the heights' save in the last boss's
// arena, the player breaks the nodes of its wheel until it falls, the longest fight of the story;
// the story ends with the ending cinematic, the credits and the title.
#include "Frame_Pixels.h"
#include "Journey_Fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class Play_Journey_Last_Test : public Testing::Journey_Fixture {};

namespace {

// Frames taken from the ending cinematic's end until the credits show, two drawn frames apart.
constexpr int After_Film_Frames = 16;

std::string After_Film_Frame(const std::string& dir, int i) { return dir + "/after_film_" + std::to_string(i) + ".bmp"; }

// The last arena's violet storm (blue over red over green), which neither the cinematic's picture
// nor the credits' black show.
bool Arena_Violet(const Testing::Rgb& c) { return c.b > c.r + 4 && c.b > c.g + 12 && c.r + c.g + c.b > 60; }

} // namespace

TEST_F(Play_Journey_Last_Test, The_Last_Boss_Falls_And_The_Story_Ends_With_The_Credits_And_The_Title)
{
    ASSERT_TRUE(Take_Save("heights"));
    // The cinematics' clips beside the program, as the game is installed: the ending plays.
    const char* program = std::getenv("TESSERY_PROGRAM");
    ASSERT_NE(nullptr, program);
    std::error_code failed;
    std::filesystem::create_symlink(std::filesystem::path(program).parent_path() / "ConvertedFlashAssets",
                                    m_run.Dir() + "/ConvertedFlashAssets", failed);
    ASSERT_FALSE(failed) << failed.message();
    std::string after_film = ",Log=cinematicFinished";
    for (int i = 0; i < After_Film_Frames; ++i)
        after_film += ",Capture=" + After_Film_Frame(m_run.Dir(), i) + (i == 0 ? ":1" : ":2");
    const std::string log = Play(Testing::To_Main_Menu + ",Log=levels.chaos_arena: entered,Log=the story ends,Log=Start loading flash cinematic." +
                                     after_film + ",Screen=Screen_Credits,Screen=Screen_Title",
                                 Frames({"journey_chaos_arena.frames"}, 600));
    EXPECT_EQ(std::string::npos, log.find(Testing::Error_Colour)) << log;
    EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;
    Testing::Expect_View_Above_Floor(log);
    Testing::Expect_Play_In_Picture(log);
    // The last boss has its death: it breaks apart before the story ends.
    Expect_In_Order(log, {"entities.chaos: the last blow", "entities.chaos: dying",
                          "levels.chaos_arena: the boss is beaten, the story ends"});
    // The story's longest fight is its last.
    Expect_Boss_Fight_Length(Fight_Seconds(log, "levels.chaos_arena: the boss is met", "entities.chaos: the last blow"),
                             "last boss");
    Expect_Longest_Fight("entities.chaos: the last blow",
                         {"entities.golem", "entities.spider", "entities.shaman", "entities.dragon"});
    Expect_In_Order(log, {"starting a story game (continued, slot 0)", "levels.chaos_arena: entered",
                          "levels.chaos_arena: the boss is met",
                          "Player 0 tractor beam finished.", "entities.chaos: the last blow",
                          "levels.chaos_arena: the boss is beaten, the story ends", "Start loading flash cinematic.",
                          "Finished loading flash cinematic."});
    // The story's end is kept in the options, saved before the ending plays: from now on the title
    // shows the finished story.
    Expect_In_Order(log, {"levels.chaos_arena: the boss is beaten, the story ends",
                          "Screen_Game: the story is completed, kept in the options", "Saving finished: Success.",
                          "Start loading flash cinematic."});

    // From the cinematic's end to the credits the screen shows the cinematic's last picture fading
    // out, then the credits: never again the arena the story ended in. Some of the frames come
    // before the credits are entered.
    EXPECT_EQ(std::string::npos, log.find("cannot be played")) << "the ending cinematic plays";
    const size_t finished = log.find("cinematicFinished");
    const size_t credits = log.find("Enter Screen_Credits", finished);
    ASSERT_NE(std::string::npos, credits) << log;
    const size_t first = log.find("Frame capture:", finished);
    EXPECT_LT(first, credits) << "a frame between the cinematic and the credits";
    for (int i = 0; i < After_Film_Frames; ++i) {
        SDL_Surface* pixels = Testing::Load_Capture(After_Film_Frame(m_run.Dir(), i));
        ASSERT_NE(nullptr, pixels) << After_Film_Frame(m_run.Dir(), i);
        const int violet = Testing::Count_Pixels(*pixels, Arena_Violet);
        const int area = pixels->w * pixels->h;
        SDL_FreeSurface(pixels);
        EXPECT_LT(violet, area / 100) << After_Film_Frame(m_run.Dir(), i) << " shows the arena again";
    }
}
