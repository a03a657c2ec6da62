// Input_Frame_Feed: the local player's input read from input-frame files instead of the pads.
//
// TESSERY_INPUT_FRAMES=path0[,path1] names the files (Input_Frame_File.h's format). path0 drives
// this machine's player; path1 is read for a second player on this machine, which the game only has
// when one is added (it is checked, then left unused).
//
// Counting: frame 0 is the sample of the first gameplay step that takes a local frame (the first
// step of the first level played), and every such step takes the next frame, across levels. Steps
// in the menus, in a pause or while loading take none. The frame goes in where the co-op buffer
// samples the pad, so it is quantised and packed like a pad's and online it is what the peer gets.
//
// Presses are the frame's buttons going down: a press on two frames in a row is one press (put a
// frame without it between them). jump_counter, attack_counter, launch_jumping_counter and
// frame_word are the player's own bookkeeping and are not fed.
//
// Every 60 steps (from step 0) "Input frames: step N at X Y (x y)" gives the local player's place
// before that step: exactly (hexadecimal floats), then rounded.
//
// Past the last frame nothing is pressed, and "Input frames: <path> ended at step N" is logged
// once (N: the step that found no frame). The files are read when the first step asks for a
// sample (the log is up then); one that cannot be read or parsed logs an error line naming the file
// and the line, and the pads stay in use.
#pragma once

#include "Game/Entities/Player/Player_Input_State.h"
#include "Network/Controller_Buffer.h"

#include <string>
#include <vector>

/// The pad's 20 values that the control preset mapping (0 or 1) reads back as frame's input.
Controller_State Pad_State_From_Input(const Player_Input_State& frame, JQZ_ORVO::u32 mapping);

/// The files' frames handed to the co-op buffer one a step.
class Input_Frame_Feed : public Local_Sample_Source {
public:
    /// Reads the files (one or two); false, with an error line logged, when one cannot be used,
    /// and then the feed hands out nothing.
    bool Load(const std::vector<std::string>& paths);
    /// Load(paths) at the first Next_Sample.
    void Ask(const std::vector<std::string>& paths) { m_asked = paths; }
    /// The next frame of the first file as a pad state; all released past its end. False when
    /// nothing was loaded.
    bool Next_Sample(JQZ_ORVO::u32 mapping, Controller_State& out) override;

    /// Frames handed out so far.
    size_t Get_Step() const { return m_next; }

private:
    std::vector<std::string> m_asked;
    std::string m_path;
    std::vector<Player_Input_State> m_frames;
    size_t m_next = 0;
    bool m_loaded = false;
    bool m_ended = false;
};

/// With TESSERY_INPUT_FRAMES set, makes its files the local samples of every co-op buffer for the
/// rest of the run (they are read at the first step that takes a sample); otherwise nothing changes.
void Install_Input_Frames_If_Asked();
