// Input_Frame_Feed: input-frame files turned back into pad states for the co-op buffer.
#include "Main/Input_Frame_Feed.h"

#include "Core/Log.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Entities/Player/Input_Frame_File.h"
#include "System/Input/Tessery_Controls.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>

using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;

namespace {

std::unique_ptr<Input_Frame_Feed> g_feed;

// Steps between the lines that say where the fed player is.
constexpr size_t Position_Line_Steps = 60;

void Log_Player_Position(size_t step)
{
    Game_Manager* game = Game_Manager::Get();
    Player_Manager* players = game != nullptr ? game->Get_Player_Manager() : nullptr;
    const Player_Actor* player = players != nullptr ? players->Get_Player(players->Get_Local_Player_Index()) : nullptr;
    if (player == nullptr)
        return;
    // Printed exactly: two runs of one file compare these lines.
    JQZ_LOG("Input frames: step %u at %a %a (%.2f %.2f)", u32(step), double(player->Get_Position().x),
            double(player->Get_Position().y), double(player->Get_Position().x), double(player->Get_Position().y));
}

// The value that the packer, which cuts value * 127 toward zero, takes for the 127th that value
// stands for: a 127th that float rounding left just below itself (72/127 * 127 is 71.99999) would
// lose a whole step, so it goes in half a 127th further out. Other values are cut as a pad's are.
float Packed_Axis(float value)
{
    if (!(value == value))
        return 0.0f;
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 127.0f;
    const float nearest = std::round(scaled);
    const float whole = std::fabs(scaled - nearest) < 1e-3f ? nearest : std::trunc(scaled);
    return whole == 0.0f ? 0.0f : (whole + std::copysign(0.5f, whole)) / 127.0f;
}

// The local camera's lowest visible point, when a level is being played.
bool Local_View_Bottom(float& bottom, u32& level)
{
    Game_Manager* game = Game_Manager::Get();
    Player_Manager* players = game != nullptr && game->Is_In_Gameplay() ? game->Get_Player_Manager() : nullptr;
    if (players == nullptr || players->Get_Player_Count() == 0)
        return false;
    const Ingame_Camera* camera = game->Get_Ingame_Camera(players->Get_Local_Player_Index() == 1 ? 1 : 0);
    if (camera == nullptr)
        return false;
    bottom = camera->Get_View_Bounds().min_y;
    level = game->Get_Current_Level_Id();
    return true;
}

// Whether each player's figure (the part its camera keeps in view) lies within its own camera's view,
// and whether its input is on, where a level is being played; false when none is.
bool Players_In_Picture(bool in[2], bool control[2], Vec2 where[2], u32& count)
{
    Game_Manager* game = Game_Manager::Get();
    Player_Manager* players = game != nullptr && game->Is_In_Gameplay() ? game->Get_Player_Manager() : nullptr;
    if (players == nullptr)
        return false;
    count = std::min(players->Get_Player_Count(), 2u);
    for (u32 i = 0; i < count; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        const Ingame_Camera* camera = game->Get_Ingame_Camera(i);
        if (player == nullptr || camera == nullptr) {
            in[i] = true;
            continue;
        }
        control[i] = player->Is_Input_Enabled();
        // The view's vertical lag may leave a sliver of the figure out: that much is still in.
        constexpr float slack = 0.1f;
        const JQZ_ORVO::AA_Box_2D view = camera->Get_View_Bounds();
        const Vec2 p = player->Get_Position();
        where[i] = p;
        in[i] = p.x - Camera_Position_Solver::Focus_Half_Width >= view.min_x - slack &&
                p.x + Camera_Position_Solver::Focus_Half_Width <= view.max_x + slack &&
                p.y + Camera_Position_Solver::Focus_Bottom >= view.min_y - slack &&
                p.y + Camera_Position_Solver::Focus_Top <= view.max_y + slack;
    }
    return true;
}

} // namespace

Controller_State Pad_State_From_Input(const Player_Input_State& frame, u32 mapping)
{
    Controller_State state = {};
    auto set = [&](u32 action, float value) {
        const u32 index = Get_Default_Control_Button(JQZ_ORVO::s32(mapping), action);
        if (index < Controller_Value_Count)
            state.values[index] = value;
    };
    set(Control_Axis_X, Packed_Axis(frame.input_x));
    set(Control_Axis_Y, Packed_Axis(frame.input_y));
    const struct {
        u32 action;
        bool down;
    } buttons[] = {
        {Control_Jump, frame.jump_held != 0 || frame.jump_pressed != 0},
        {Control_Attack, frame.attack_pressed != 0},
        {Control_Flow_Switch, frame.flow_switch_pressed != 0},
        {Control_Revive, frame.revive_held != 0},
        {Control_Special_1, frame.special_1_pressed != 0},
        {Control_Special_2, frame.special_2_pressed != 0},
        {Control_Special_3, frame.special_3_pressed != 0},
        {Control_Charge, frame.charge_held != 0},
    };
    for (const auto& button : buttons)
        if (button.down)
            set(button.action, 1.0f);
    return state;
}

bool Input_Frame_Feed::Load(const std::vector<std::string>& paths)
{
    m_loaded = false;
    m_frames.clear();
    m_ended = false;
    if (paths.empty() || paths.size() > 2) {
        JQZ_LOG_ERROR("Input frames: one or two files, not %u; the pads stay in use", u32(paths.size()));
        return false;
    }
    std::vector<Player_Input_State> frames;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::vector<Player_Input_State> read;
        std::string error;
        if (!Read_Input_Frame_File(paths[i].c_str(), read, &error)) {
            JQZ_LOG_ERROR("Input frames: %s; the pads stay in use", error.c_str());
            return false;
        }
        if (i == 0)
            frames.swap(read);
        else
            JQZ_LOG("Input frames: %s is for a second player on this machine; none plays here", paths[i].c_str());
    }
    m_path = paths[0];
    m_frames.swap(frames);
    m_loaded = true;
    JQZ_LOG("Input frames: %s, %u frames", m_path.c_str(), u32(m_frames.size()));
    return true;
}

bool Input_Frame_Feed::Frame_Sample(u32 frame, u32 count, u32 mapping, Controller_State& out)
{
    if (!m_asked.empty()) {
        // Read at the first step, when the log is up: what it says about the files is seen.
        std::vector<std::string> paths;
        paths.swap(m_asked);
        Load(paths);
    }
    if (!m_loaded)
        return false;
    // Frame 1 is the first of a buffer that began (a level) or started over: its step comes next.
    if (frame <= 1)
        m_base = m_steps;
    const size_t step = m_base + (frame > 0 ? frame - 1 : 0);
    if (step >= m_frames.size()) {
        out = {};
        if (!m_ended) {
            m_ended = true;
            JQZ_LOG("Input frames: %s ended at step %u", m_path.c_str(), u32(step));
        }
        return true;
    }
    Player_Input_State sample = m_frames[step];
    if (count > 1 && step + 1 < m_frames.size()) {
        // One sample for two steps: a press of the second step is made on the first.
        const Player_Input_State& next = m_frames[step + 1];
        sample.jump_pressed |= next.jump_pressed;
        sample.attack_pressed |= next.attack_pressed;
        sample.flow_switch_pressed |= next.flow_switch_pressed;
        sample.special_1_pressed |= next.special_1_pressed;
        sample.special_2_pressed |= next.special_2_pressed;
        sample.special_3_pressed |= next.special_3_pressed;
    }
    out = Pad_State_From_Input(sample, mapping);
    return true;
}

void Input_Frame_Feed::On_Step(const Player_Input_Frame*, u32)
{
    if (m_loaded && m_steps % Position_Line_Steps == 0)
        Log_Player_Position(m_steps);
    // Each new low of the view in a level, so that a run shows how far below its floor it looked.
    float bottom = 0.0f;
    u32 level = 0;
    if (m_loaded && Local_View_Bottom(bottom, level)) {
        if (level != m_view_level) {
            m_view_level = level;
            m_view_low = FLT_MAX;
            m_view_settle = 2;
        }
        // The first steps of a level may still read the camera where the last level left it.
        if (m_view_settle > 0) {
            --m_view_settle;
        } else if (bottom < m_view_low - 0.5f) {
            m_view_low = bottom;
            JQZ_LOG("Input frames: view bottom %.2f at step %u", double(bottom), u32(m_steps));
        }
    }
    // When a player leaves its camera's picture, when it gets or loses its input out of it, and when
    // it is back in it.
    bool in[2] = {true, true};
    bool control[2] = {true, true};
    Vec2 where[2] = {};
    u32 count = 0;
    if (m_loaded && Players_In_Picture(in, control, where, count))
        for (u32 i = 0; i < count; ++i) {
            const Picture_State state = in[i] ? picture_in : control[i] ? picture_out : picture_out_without_control;
            if (state == m_picture[i])
                continue;
            m_picture[i] = state;
            if (state == picture_in)
                JQZ_LOG("Input frames: player %u in the picture again at step %u", i, u32(m_steps));
            else
                JQZ_LOG("Input frames: player %u out of the picture%s at step %u (%.2f %.2f)", i,
                        state == picture_out ? "" : " without control", u32(m_steps), double(where[i].x),
                        double(where[i].y));
        }
    ++m_steps;
}

std::vector<std::string> Split_Path_List(const char* list)
{
    std::vector<std::string> paths;
    const std::string text = list;
    for (size_t at = 0; at <= text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        paths.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    return paths;
}

void Install_Input_Frames_If_Asked()
{
    const char* list = std::getenv("TESSERY_INPUT_FRAMES");
    if (list == nullptr || *list == '\0')
        return;
    std::vector<std::string> paths = Split_Path_List(list);
    Set_Local_Sample_Source(nullptr);
    g_feed.reset(new Input_Frame_Feed);
    g_feed->Ask(paths);
    Set_Local_Sample_Source(g_feed.get());
}
