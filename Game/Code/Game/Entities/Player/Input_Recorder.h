// Input_Recorder: a player's store of input frames, played back in place of its controller.
#pragma once

#include "Game/Entities/Player/Player_Input_State.h"

#include "Base/Types.h"

#include <string>
#include <vector>

/// While playing, the character takes Next_Frame as its whole input state each step. The
/// frames come from Set_Frames or from an input frame file (Input_Frame_File.h).
class Input_Recorder {
public:
    /// Most frames held.
    static constexpr std::size_t max_frames = 1000000;

    bool Is_Playing() const { return m_is_playing != 0; }
    /// The next frame, or null (and playback stops) past the last one. After the last frame
    /// playback ends, or with the loop flag starts over at the first.
    const Player_Input_State* Next_Frame();
    /// Not playing any more; logs "Playback ended".
    void Stop_Playback();

    /// Replaces the frames (not playing, back at the first). More than max_frames are refused
    /// with an error line and the old frames kept.
    bool Set_Frames(std::vector<Player_Input_State> frames);
    /// Loads the frames of an input frame file; a file that cannot be read is logged, reported
    /// in *error (when given) and leaves the frames as they were.
    bool Load_File(const char* path, std::string* error);
    /// Plays from the first frame; with loop the frames repeat until Stop_Playback.
    void Start_Playback(bool loop);

    std::size_t Get_Frame_Count() const { return m_frames.size(); }
    JQZ_ORVO::u32 Get_Playback_Index() const { return m_playback_index; }
    bool Is_Looping() const { return m_loop != 0; }

private:
    JQZ_ORVO::u32 m_playback_index = 0;
    JQZ_ORVO::u8 m_loop = 0;
    JQZ_ORVO::u8 m_is_playing = 0;
    std::vector<Player_Input_State> m_frames;
};
