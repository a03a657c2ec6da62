// The focus beam heard through a pause: a game pause silences the firing beam and a resume brings
// it back; a hard pause ends the beam.
#include "Player_Audio_Fixture.h"

#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_States.h"
#include "System/Input/Controller.h"

#include <memory>

using namespace Audio_Test;

namespace {

// These tests step the level at 60 steps a second with an idle controller, push the player into
// the beam state and wait until the beam reports that it fires. They then pause and resume,
// comparing Level() readings taken before and after. The test bodies run no step after that, so
// the pause and resume calls themselves must change the beam's state.
constexpr float Beam_Pause_Step = 1.0f / 60.0f;

class Beam_Pause_Test : public Player_Audio_Fixture {
protected:
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            m_events.Dispatch(Beam_Pause_Step);
            m_collision->Step(Beam_Pause_Step);
            m_collision->Report_Overlaps();
            m_players->Update_From_Controllers(&m_idle, &m_idle, Beam_Pause_Step);
        }
    }
    /// The player firing its beam.
    Player_Actor& Firing()
    {
        Player_Actor& p = *m_players->Get_Player(0);
        p.Get_States().Set_Next_State(Player_States::State_Special_Beam_Attack);
        // The wait is capped at 600 steps, ten seconds, so a beam that never fires fails the check
        // below instead of looping forever.
        for (int i = 0; i < 600 && !p.Get_Beam().Is_Firing(); ++i)
            Run(1);
        EXPECT_TRUE(p.Get_Beam().Is_Firing());
        return p;
    }

    Null_Controller m_idle;
};

} // namespace

TEST_F(Beam_Pause_Test, A_Pause_Silences_The_Firing_Beam_And_A_Resume_Brings_It_Back)
{
    Player_Actor& p = Firing();
    const float firing = Level();
    ASSERT_GT(firing, 0.01f) << "the beam's loop is heard";
    p.Pause_Game(false);
    // The bounds scale with the firing level: at 0.2, the pause must drop below 0.01 and the
    // resume must land between 0.16 and 0.24.
    EXPECT_LT(Level(), firing * 0.05f);
    EXPECT_FALSE(p.Get_Beam().Is_Finished()) << "a soft pause keeps the beam";
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<JQZ_ORVO::u32>(Attack_Params::special_attack_focus_beam));
    p.Unpause_Game(false);
    EXPECT_NEAR(Level(), firing, firing * 0.2f);
}

TEST_F(Beam_Pause_Test, A_Hard_Pause_Ends_The_Beam_And_Its_Sound)
{
    Player_Actor& p = Firing();
    ASSERT_GT(Level(), 0.01f);
    p.Pause_Game(true);
    EXPECT_TRUE(p.Get_Beam().Is_Finished());
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<JQZ_ORVO::u32>(Attack_Params::attack_type_none));
    // This reading is dropped, so sound still dying away in it does not count against the next
    // one.
    Level();
    EXPECT_LT(Level(), 0.001f);
    p.Unpause_Game(true);
    EXPECT_LT(Level(), 0.001f) << "a resume does not bring an ended beam back";
}
