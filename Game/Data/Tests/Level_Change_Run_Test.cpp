// The real program's change of level, played from the meadow's recorded walk through its east gate
// into the quarry, ending once the quarry has loaded: two level loads, the streamer's collection
// between them and the program's own shutdown. Short enough for the sanitized build, where
// AddressSanitizer and UBSan watch the whole run (a report ends the program with an error).
#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <string>

using Testing::Error_Colour;
using Testing::Lines_With;
using Testing::Program_Run;

class Level_Change_Run_Test : public Testing::Play_Fixture {};

TEST_F(Level_Change_Run_Test, The_Meadow_Walk_Reaches_The_Quarry_And_The_Program_Ends_Cleanly)
{
    const Program_Run::Options options = Program_Run::Level_Play_Options(
        "levels.meadow_gate", Play_File("meadow_gate.frames"),
        "Log=levels.meadow_gate: left,Log=levels.quarry_steps: entered", m_run.Dir() + "/quarry.bmp");
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << log;
    EXPECT_EQ("", Lines_With(log, "Sanitizer")) << "no sanitizer report";
    EXPECT_NE(std::string::npos, log.find("### STREAMER GARBAGE COLLECT ###")) << "the meadow's data collected";
    SDL_Surface* quarry = Testing::Load_Capture(m_run.Dir() + "/quarry.bmp");
    EXPECT_NE(nullptr, quarry) << "the quarry's frame after its load";
    if (quarry != nullptr)
        SDL_FreeSurface(quarry);
}
