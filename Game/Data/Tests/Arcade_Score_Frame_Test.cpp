// The arcade score as the HUD draws it, in the in-process frame: its texts reach the frame's draws
// in the menu font, only in a score game.
#include "Frame_Fixture.h"

#include "Game/Arcade_Score.h"
#include "Game/Hud/Arcade_Score_Drawing.h"

#include <gtest/gtest.h>

namespace {

// A score whose game is (or is not) an arcade game, without a running game behind it.
class Standalone_Score : public Arcade_Score {
public:
    explicit Standalone_Score(bool arcade) : Arcade_Score(2), m_arcade(arcade) {}

protected:
    bool Is_Score_Game() const override { return m_arcade; }
    void Play_Sound(JQZ_ORVO::s32) override {}

private:
    bool m_arcade;
};

class Arcade_Score_Frame_Test : public Frame_Fixture {
protected:
    // A frame of play: the score's update, the HUD's drawing of it, then the frame.
    void Play(Arcade_Score& score)
    {
        score.Update(Frame_Time, false);
        m_drawing.Draw(score);
        Frame();
    }

    Arcade_Score_Drawing m_drawing;
};

} // namespace

TEST_F(Arcade_Score_Frame_Test, An_Arcade_Game_Draws_Its_Time_And_Scores_In_The_Menu_Font)
{
    Frame();
    const int before = Draws_Of("menu_font_atlas");
    Standalone_Score score(true);
    score.Set_Time_Limit(90.0f);
    score.Add_Score(0, 1200, 0, 0.0f, 0.0f, 1.0f, false, true);
    Play(score);
    EXPECT_TRUE(m_drawing.Has_Nodes());
    // The time and both players' scores and multipliers at least.
    EXPECT_GE(Draws_Of("menu_font_atlas") - before, 5);
}

TEST_F(Arcade_Score_Frame_Test, A_Story_Game_Draws_No_Score)
{
    Frame();
    const int before = Draws_Of("menu_font_atlas");
    Standalone_Score score(false);
    Play(score);
    EXPECT_FALSE(m_drawing.Has_Nodes()) << "nothing shows: the nodes are never made";
    EXPECT_EQ(before, Draws_Of("menu_font_atlas"));
}
