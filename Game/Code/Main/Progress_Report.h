// The program's progress, for runs under test that tell a slow run from a hung one.
#pragma once

/// When TESSERY_PROGRESS_FILE names a file, the frames run so far and the game's step are written
/// there ("frame 1200 step 1130", step -1 before a game exists, " playing" after it while a level
/// runs its steps: in gameplay and not paused), the file rewritten every 60 frames and after any
/// frame a second or more after the last report. Otherwise nothing happens.
void Install_Progress_Report_If_Asked();
/// Counts one frame of the main loop.
void Report_Progress_Frame();
