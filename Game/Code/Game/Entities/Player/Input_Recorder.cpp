// Input_Recorder: handing out frames in order and filling the store.
#include "Game/Entities/Player/Input_Recorder.h"

#include "Game/Entities/Player/Input_Frame_File.h"

#include "Core/Log.h"

// Plays a stored vector of input frames back by index and refills it from a caller's frames or a
// file. Set_Frames and a successful Load_File leave playback off at index 0, so Start_Playback has
// to follow them; a refused or unreadable set changes nothing.
static_assert(Input_Recorder::max_frames == input_frame_file_max_frames, "every file fits a recorder");

const Player_Input_State* Input_Recorder::Next_Frame()
{
    if (m_playback_index >= m_frames.size()) {
        Stop_Playback();
        return nullptr;
    }
    // The pointer aims into m_frames, so it holds only until Set_Frames replaces the vector.
    const Player_Input_State* frame = &m_frames[m_playback_index];
    ++m_playback_index;
    // Decided when the last frame is handed out: with 3 frames and no loop, Is_Playing is already
    // false after the third call returns its frame.
    if (m_playback_index >= m_frames.size()) {
        if (m_loop)
            m_playback_index = 0;
        else
            Stop_Playback();
    }
    return frame;
}

void Input_Recorder::Stop_Playback()
{
    m_is_playing = 0;
    JQZ_LOG("Playback ended");
}

bool Input_Recorder::Set_Frames(std::vector<Player_Input_State> frames)
{
    if (frames.size() > max_frames) {
        JQZ_LOG_ERROR("Input_Recorder: %zu frames refused; at most %zu are kept", frames.size(), max_frames);
        return false;
    }
    m_frames = std::move(frames);
    m_playback_index = 0;
    m_is_playing = 0;
    return true;
}

bool Input_Recorder::Load_File(const char* path, std::string* error)
{
    std::vector<Player_Input_State> frames;
    std::string why;
    if (!Read_Input_Frame_File(path, frames, &why)) {
        JQZ_LOG_ERROR("Input_Recorder: %s", why.c_str());
        if (error)
            *error = why;
        return false;
    }
    return Set_Frames(std::move(frames));
}

void Input_Recorder::Start_Playback(bool loop)
{
    m_loop = loop ? 1 : 0;
    m_playback_index = 0;
    m_is_playing = 1;
}
