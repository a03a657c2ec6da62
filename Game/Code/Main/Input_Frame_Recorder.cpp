// Input_Frame_Recorder: the frames of each step kept per player and written as input-frame files.
#include "Main/Input_Frame_Recorder.h"

#include "Core/Log.h"
#include "Game/Entities/Player/Input_Frame_File.h"
#include "Main/Input_Frame_Feed.h"
#include "Network/Lockstep/Input_Frame_Controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using JQZ_ORVO::u32;

namespace {

// A trigger beyond this reads as held, as the player reads it.
constexpr float Trigger_Held = 0.8f;

// Step_Frame_Listener is handed this same object as a raw pointer, so the listener is cleared
// before the owner is reset or replaced.
std::unique_ptr<Input_Frame_Recorder> g_recorder;

} // namespace

// The frame is wrapped in a controller of its own and nothing is kept between calls, so a press
// comes from this one frame and not from comparing it with an earlier one.
Player_Input_State Input_From_Frame(const Player_Input_Frame& frame)
{
    Player_Input_State s;
    Clear_Input_State(s);
    Input_Frame_Controller controller(frame);
    s.input_x = controller.Get_Value(Control_Axis_X);
    s.input_y = controller.Get_Value(Control_Axis_Y);
    // Direction buttons are applied after the axes and replace them. The later test wins: left and
    // right together give 1, up and down together give -1.
    if (controller.Is_Down(Control_Left))
        s.input_x = -1.0f;
    if (controller.Is_Down(Control_Right))
        s.input_x = 1.0f;
    if (controller.Is_Down(Control_Up))
        s.input_y = 1.0f;
    if (controller.Is_Down(Control_Down))
        s.input_y = -1.0f;
    s.jump_pressed = controller.Was_Pressed(Control_Jump) ? 1 : 0;
    s.attack_pressed = controller.Was_Pressed(Control_Attack) ? 1 : 0;
    // Charge and revive are read as values, not as buttons: 0.5 is recorded as 0, 0.9 as 1.
    s.charge_held = controller.Get_Value(Control_Charge) > Trigger_Held ? 1 : 0;
    s.jump_held = controller.Is_Down(Control_Jump) ? 1 : 0;
    s.flow_switch_pressed = controller.Was_Pressed(Control_Flow_Switch) ? 1 : 0;
    s.revive_held = controller.Get_Value(Control_Revive) > Trigger_Held ? 1 : 0;
    s.special_1_pressed = controller.Was_Pressed(Control_Special_1) ? 1 : 0;
    s.special_3_pressed = controller.Was_Pressed(Control_Special_3) ? 1 : 0;
    s.special_2_pressed = controller.Was_Pressed(Control_Special_2) ? 1 : 0;
    return s;
}

Input_Frame_Recorder::Input_Frame_Recorder(std::vector<std::string> paths)
{
    // With a single path m_paths[1] stays empty; a second player's frames are then still kept in
    // memory, but Write skips them.
    for (size_t i = 0; i < paths.size() && i < 2; ++i)
        m_paths[i] = std::move(paths[i]);
}

void Input_Frame_Recorder::On_Step_Frames(const Player_Input_Frame* frames, u32 players)
{
    // From here on m_steps stands still and m_full limits the error to one line. The frames
    // already kept can still be written at the end.
    if (m_steps >= input_frame_file_max_frames) {
        if (!m_full)
            JQZ_LOG_ERROR("Input frames: %u steps recorded, the most a file holds; the rest is not",
                          u32(input_frame_file_max_frames));
        m_full = true;
        return;
    }
    for (u32 p = 0; p < players && p < 2; ++p) {
        // A player who joins later is idle in the steps before, so that frame n is step n in both files.
        if (m_frames[p].size() < m_steps) {
            Player_Input_State idle;
            Clear_Input_State(idle);
            // If player 1 first appears when m_steps is 100, its frames 0 to 99 become idle and
            // its first real frame lands at index 100. A gap after a player drops out and returns
            // is filled the same way.
            m_frames[p].resize(m_steps, idle);
        }
        m_frames[p].push_back(Input_From_Frame(frames[p]));
    }
    ++m_steps;
    // The count is raised first, so the first write comes with 600 frames kept. Each write holds
    // the recording from step 0, not just the newest part.
    if (m_steps % write_every_steps == 0)
        Write(false);
}

bool Input_Frame_Recorder::Write(bool at_end)
{
    // A failure for one player does not stop the other's file from being written.
    bool all = true;
    for (u32 p = 0; p < 2; ++p) {
        if (m_paths[p].empty() || m_frames[p].empty())
            continue;
        // Written beside the file, then moved over it: a copy killed while writing keeps the last
        // whole file, and a reader never sees half of one.
        const std::string part = m_paths[p] + ".part";
        std::string error;
        bool written = Write_Input_Frame_File(part.c_str(), m_frames[p].data(), m_frames[p].size(), &error);
        if (written && std::rename(part.c_str(), m_paths[p].c_str()) != 0) {
            error = m_paths[p] + ": cannot replace it";
            // Only the new copy is removed; a file left by an earlier write stays as it was.
            std::remove(part.c_str());
            written = false;
        }
        if (!written) {
            JQZ_LOG_ERROR("Input frames: recording not written: %s", error.c_str());
            all = false;
        } else if (at_end) {
            JQZ_LOG("Input frames: recorded %u steps to %s", u32(m_frames[p].size()), m_paths[p].c_str());
        }
    }
    return all;
}

void Install_Input_Frame_Recorder_If_Asked()
{
    const char* list = std::getenv("TESSERY_RECORD_FRAMES");
    if (list == nullptr || *list == '\0')
        return;
    std::vector<std::string> paths = Split_Path_List(list);
    bool named = paths.size() <= 2;
    // Split_Path_List keeps empty parts, so "a," arrives as two paths and is refused here.
    for (const std::string& path : paths)
        named = named && !path.empty();
    // An earlier recorder is detached before it is destroyed, and this happens even when the new
    // value is then refused.
    Set_Step_Frame_Listener(nullptr);
    g_recorder.reset();
    if (!named) {
        JQZ_LOG_ERROR("Input frames: TESSERY_RECORD_FRAMES names one or two files (path0,path1), not '%s'; "
                      "nothing is recorded",
                      list);
        return;
    }
    g_recorder.reset(new Input_Frame_Recorder(std::move(paths)));
    Set_Step_Frame_Listener(g_recorder.get());
}

void Finish_Input_Frame_Recording()
{
    if (!g_recorder)
        return;
    Set_Step_Frame_Listener(nullptr);
    // Saves the steps since the last periodic write: a run of 1450 steps last wrote at 1200, so
    // this adds 250. A second call finds no recorder and does nothing.
    g_recorder->Write(true);
    g_recorder.reset();
}
