// Input_Frame_File: the text file of Player_Input_State frames that tests and replays drive players from.
//
// The format, line by line (ends "\n" or "\r\n"; "#" starts a comment to the end of the line; blank
// lines are skipped; tokens are separated by spaces or tabs):
//
//   tessery-input-frames 1         the first line, exactly: the format and its version
//   [count] token token ...        one frame; a leading count (1 .. 1000000) repeats it count times
//   end                            the last line: a file without it was cut short
//
// Tokens, in any order, each at most once per line; whatever a line does not name is 0:
//   x=F  y=F                               input_x, input_y
//   jump  jump_held  flow_switch  attack   the byte fields jump_pressed, jump_held,
//   charge  revive  special_1  special_2   flow_switch_pressed, attack_pressed, charge_held,
//   special_3                              revive_held, special_1/2/3_pressed set to 1;
//                                          NAME=N (0 .. 255) sets another value
//   jump_counter=F  attack_counter=F       the three buffers, in seconds
//   launch_jumping_counter=F
//   frame_word=N                           the first word (decimal, or hex with 0x)
//   idle                                   nothing: a frame of no input
// F is a finite decimal number ("1", "-0.5", "1e-3"); the writer uses the shortest text that reads
// back to the same float, so a written file reads back bit for bit. A count alone ("30") is 30
// idle frames. At most 1000000 frames in all.
//
// Example: half a second standing, a jump, then running right for a second at 60 steps a second:
//
//   tessery-input-frames 1
//   30 idle
//   x=1 jump jump_held jump_counter=0.12
//   60 x=1 jump_held
//   end
#pragma once

#include "Game/Entities/Player/Player_Input_State.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Most frames a file (and a recorder) holds.
constexpr std::size_t input_frame_file_max_frames = 1000000;

/// Reads the frames of text in the format above into frames (replaced only on success). On
/// failure *error (when given) says what and on which line ("line 3: unknown token 'jupm'").
bool Parse_Input_Frames(std::string_view text, std::vector<Player_Input_State>& frames, std::string* error);

/// The text of count frames in the format above, identical neighbours folded into one counted
/// line. False (with *error naming the frame) for a non-finite float or more than the maximum.
bool Format_Input_Frames(const Player_Input_State* frames, std::size_t count, std::string& text, std::string* error);

/// Parse_Input_Frames of the file at path; errors start with the path.
bool Read_Input_Frame_File(const char* path, std::vector<Player_Input_State>& frames, std::string* error);

/// Writes Format_Input_Frames of the frames to the file at path; a failed write leaves no file.
bool Write_Input_Frame_File(const char* path, const Player_Input_State* frames, std::size_t count, std::string* error);
