// Input_Frame_Feed: the local player's input read from input-frame files instead of the pads.
//
// TESSERY_INPUT_FRAMES=path0[,path1] names the files (Input_Frame_File.h's format). path0 drives
// this machine's player; path1 is read for a second player on this machine, which the game only has
// when one is added (it is checked, then left unused).
//
// Counting: frame n is the input of gameplay step n, counted from 0 at the first step of the first
// level played and on across levels; steps in the menus, in a pause or while loading take none.
// The frame goes in where the co-op buffer adds this machine's frame of that step (asked by the
// step, however far ahead the link makes the buffer run), so it is quantised and packed like a
// pad's and online it is what the peer gets. Online one sample covers two steps: the first's
// frame, with the presses of the second added (so that none is lost).
//
// Presses are the frame's buttons going down: a press on two frames in a row is one press (put a
// frame without it between them). jump_counter, attack_counter, launch_jumping_counter and
// frame_word are the player's own bookkeeping and are not fed.
//
// Every 60 steps (from step 0) "Input frames: step N at X Y (x y)" gives the local player's place
// before that step: exactly (hexadecimal floats), then rounded.
//
// "Input frames: player I out of the picture at step N (x y)" says when player I's figure leaves
// its own camera's view in a level with its input on, "... out of the picture without control at
// step N (x y)" when it leaves it, or is out of it, with its input off (either line follows the
// other when the input changes out of view), and "Input frames: player I in the picture again at
// step N" when it is whole in it again.
//
// Past the last frame nothing is pressed, and "Input frames: <path> ended at step N" is logged
// once (N: the step that found no frame). The files are read when the first step asks for a
// sample (the log is up then); one that cannot be read or parsed logs an error line naming the file
// and the line, and the pads stay in use.
#pragma once

#include "Game/Entities/Player/Player_Input_State.h"
#include "Network/Lockstep/Controller_Buffer.h"

#include <string>
#include <vector>

/// The pad's 20 values that the control preset mapping (0 or 1) reads back as frame's input once
/// packed (Pack_Frame): an axis that lies on a 127th comes back as exactly that 127th.
Controller_State Pad_State_From_Input(const Player_Input_State& frame, JQZ_ORVO::u32 mapping);

/// The files' frames handed to the co-op buffer one a step.
class Input_Frame_Feed : public Local_Sample_Source {
public:
    /// Reads the files (one or two); false, with an error line logged, when one cannot be used,
    /// and then the feed hands out nothing.
    bool Load(const std::vector<std::string>& paths);
    /// Load(paths) when the first frame is asked for.
    void Ask(const std::vector<std::string>& paths) { m_asked = paths; }
    /// The first file's frame of the step that applies the buffer's frame (see Counting above) as
    /// a pad state; all released past its end. False when nothing was loaded.
    bool Frame_Sample(JQZ_ORVO::u32 frame, JQZ_ORVO::u32 count, JQZ_ORVO::u32 mapping, Controller_State& out) override;
    /// Counts the step (and says where the player stands every 60).
    void On_Step(const Player_Input_Frame* frames, JQZ_ORVO::u32 players) override;

    /// Steps run so far.
    size_t Get_Step() const { return m_steps; }

private:
    std::vector<std::string> m_asked;
    std::string m_path;
    std::vector<Player_Input_State> m_frames;
    // Steps run, and the step of the buffer's frame 1.
    size_t m_steps = 0;
    size_t m_base = 0;
    bool m_loaded = false;
    bool m_ended = false;
    /// The lowest point the local camera has shown in the level being played, and that level.
    float m_view_low = 0.0f;
    JQZ_ORVO::u32 m_view_level = 0;
    int m_view_settle = 0;
    /// Each player, while it is out of its camera's picture.
    enum Picture_State { picture_in, picture_out, picture_out_without_control };
    Picture_State m_picture[2] = {picture_in, picture_in};
};

/// The paths of a comma-separated list ("a,b" gives a and b; empty parts stay, for the caller to refuse).
std::vector<std::string> Split_Path_List(const char* list);

/// With TESSERY_INPUT_FRAMES set, makes its files the local samples of every co-op buffer for the
/// rest of the run (they are read at the first step that takes a sample); otherwise nothing changes.
void Install_Input_Frames_If_Asked();
