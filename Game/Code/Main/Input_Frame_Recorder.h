// Input_Frame_Recorder: every gameplay step's input of each player written to input-frame files,
// which the feed (Input_Frame_Feed.h) plays again.
//
// TESSERY_RECORD_FRAMES=path0[,path1]: player 0's frames go to path0, player 1's to path1. Frame n
// is the input that gameplay step n applied, counted as the feed counts (from 0 at the first step
// of the first level played, on across levels), so a file fed back starts at the same step. A
// co-op game records both players on both machines: the frames of the lock-step, which are the
// same on each. Offline only player 0 plays and path1 stays unwritten.
//
// What is recorded is the frame the step hands to the player, read the way the player reads its
// controller (Player_Actor::Read_Input): the axes (in 127ths, a held direction as 1 or -1) and the
// buttons. Not the player's input state after reading: that holds its own buffers, stands still
// while its input is off and may come from an automatic walk. The feed turns such a frame into a
// pad sample that packs back into the same frame.
//
// The files are written every 600 steps (a copy that is killed keeps what it had) and when the run
// ends, which logs "Input frames: recorded N steps to <path>". A write that fails leaves no file
// and logs an error line.
#pragma once

#include "Game/Entities/Player/Player_Input_State.h"
#include "Network/Lockstep/Controller_Buffer.h"

#include <string>
#include <vector>

/// The player's controls in frame, read as Player_Actor::Read_Input reads a controller; the
/// player's own buffers and frame_word are 0.
Player_Input_State Input_From_Frame(const Player_Input_Frame& frame);

/// Keeps each step's frames of both players and writes them to the files.
class Input_Frame_Recorder : public Step_Frame_Listener {
public:
    /// Steps between the writes made while playing.
    static constexpr size_t write_every_steps = 600;

    /// paths: player 0's file, then player 1's (one or two, none empty).
    explicit Input_Frame_Recorder(std::vector<std::string> paths);

    /// Keeps the step's frames; writes the files every write_every_steps steps.
    void On_Step_Frames(const Player_Input_Frame* frames, JQZ_ORVO::u32 players) override;
    /// Writes each file that has frames; at the end also logs what was written. False when a
    /// write failed (an error line says which).
    bool Write(bool at_end);

    size_t Get_Step_Count() const { return m_steps; }
    /// The frames kept for player 0 or 1.
    const std::vector<Player_Input_State>& Get_Frames(JQZ_ORVO::u32 player) const
    {
        return m_frames[player < 2 ? player : 0];
    }

private:
    std::string m_paths[2];
    std::vector<Player_Input_State> m_frames[2];
    size_t m_steps = 0;
    bool m_full = false;
};

/// With TESSERY_RECORD_FRAMES set, records every step of the run from now on; otherwise nothing
/// changes. A value that names no file, or more than two, logs an error line and records nothing.
void Install_Input_Frame_Recorder_If_Asked();
/// Writes the recorded files a last time (the run ends) and stops recording.
void Finish_Input_Frame_Recording();
