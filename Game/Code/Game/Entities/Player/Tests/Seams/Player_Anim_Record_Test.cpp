// A character's record of its raised animation events and animation inputs: bounded tables that
// keep what fits and refuse the rest.
#include "Game/Entities/Player/Player_Anim_Record.h"

#include <gtest/gtest.h>

using JQZ_ORVO::u32;

TEST(Player_Anim_Record_Test, Raised_Events_Last_One_Step_And_Past_The_Table_Are_Dropped)
{
    Player_Anim_Record record(1);
    // Fills the table exactly, with ids from 100 up, so the next event is the first without room.
    for (u32 i = 0; i < Player_Anim_Record::max_raised_events; ++i)
        EXPECT_TRUE(record.Raise_Event(100 + i));
    EXPECT_FALSE(record.Raise_Event(999)) << "the step's table is full";
    EXPECT_FALSE(record.Has_Raised_Event(999));
    EXPECT_TRUE(record.Has_Raised_Event(100));
    // The last event that fitted: the refused one must not have pushed it out.
    EXPECT_TRUE(record.Has_Raised_Event(100 + Player_Anim_Record::max_raised_events - 1));
    record.Clear_Raised_Events();
    EXPECT_FALSE(record.Has_Raised_Event(100));
    EXPECT_TRUE(record.Raise_Event(999)) << "a new step has room again";
}

TEST(Player_Anim_Record_Test, Inputs_Keep_Their_Last_Values_And_A_Full_Table_Still_Updates_Known_Ones)
{
    Player_Anim_Record record(0);
    EXPECT_EQ(record.Get_Input(7), 0u) << "never set";
    EXPECT_EQ(record.Get_Input_Number(7), 0.0f);
    record.Set_Input(7, 70);
    record.Set_Input_Number(7, 1.5f);
    record.Set_Input(7, 71);
    EXPECT_EQ(record.Get_Input(7), 71u);
    EXPECT_EQ(record.Get_Input_Number(7), 1.5f) << "the text and the number of an input are kept apart";
    // Input 7 and these fill the table.
    const u32 last = 100 + Player_Anim_Record::max_inputs - 2;
    // Input 7 takes one place and these ids take max_inputs - 1. With a table of 8, last would be
    // 106, and 100 to 106 are the other seven.
    for (u32 id = 100; id <= last; ++id)
        record.Set_Input(id, id);
    EXPECT_EQ(record.Get_Input(last), last);
    // Set_Input reports nothing when the table is full; the refusal shows only in the input still
    // reading 0, as one never set does.
    record.Set_Input(last + 1, 5);
    EXPECT_EQ(record.Get_Input(last + 1), 0u) << "no room for a new input";
    // Input 7 already has its place, so a full table doesn't matter to it.
    record.Set_Input_Number(7, 2.5f);
    EXPECT_EQ(record.Get_Input_Number(7), 2.5f) << "a known input still changes";
}
