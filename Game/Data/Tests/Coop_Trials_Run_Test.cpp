// The co-op trials' entrances as a lone player meets them, in a run of the real program: a story
// player alone who steps into the meadow's trial entrances unlocks each trial but starts none, even
// striking in one. (Two players take the trials from the co-op trials menu: the trial-room tests.)
#include "Coop_Trial_Pair.h"

#include <gtest/gtest.h>

#include <string>

using namespace Testing;

namespace {

class Coop_Trials_Run_Test : public Coop_Trial_Pair {};

} // namespace

TEST_F(Coop_Trials_Run_Test, A_Lone_Player_Unlocks_Each_Trial_In_Its_Entrance_And_Starts_None)
{
    // The walk strikes in the first entrance; the walker's run checks that no trial began.
    ASSERT_NO_FATAL_FAILURE(Unlock_Every_Trial_For_The_Host());
}
