// A capture of the window's picture after a number of frames, for runs of the program under test.
#pragma once

/// When TESSERY_CAPTURE_FRAMES (a count) and TESSERY_CAPTURE_PATH (a .bmp file) are set, the
/// display's back buffer is written to the file once that many frames were drawn, and the program
/// is asked to quit as if its window were closed; several counts in rising order ("5,40") write
/// one file each, the path with "_<count>" before its extension ("frame_5.bmp"), and quit after
/// the last; with TESSERY_CAPTURE_IN_LEVEL=1 only frames drawn
/// in the game view mode count; with TESSERY_CAPTURE_KEYS (SDL key names separated by commas,
/// "F1,F3") each key is pressed and released in turn, each event read by a logic step of its own,
/// before frames count; "D:40" holds D down for 40 frames before its release; with
/// TESSERY_CAPTURE_AFTER_SCREEN (a menu screen's name) keys and frames wait until that screen is
/// on top of the menus and shown. Among the keys, "Screen=Name" holds the rest until that screen is
/// shown and "Log=text" until a log line holding the text (no comma) was written, so that a run can
/// wait on another program; "Capture=file:N" writes the picture to the file N frames (1 without
/// ":N") after the keys before it, as the frame count does, and the keys after it go on, so that
/// one run captures every stage of a walk through the menus. Otherwise nothing changes.
void Install_Frame_Capture_If_Asked();
