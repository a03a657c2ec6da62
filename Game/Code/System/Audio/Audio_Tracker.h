// Audio_Tracker: the handles of up to 32 short-lived sounds, paused with the game and let go when done.
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Core/MiniMD5.h"
#include "K_Olva/Vec3.h"

/// Keeps sounds that may need pausing, moving or stopping early; main thread only.
class Audio_Tracker {
public:
    /// Stops every tracked sound.
    virtual ~Audio_Tracker() = default;
    /// Stops every tracked sound and lets go of it.
    virtual void Stop_All() = 0;
    /// Pauses or resumes every tracked sound; while paused the update does nothing.
    virtual void Set_Paused(bool paused) = 0;
    /// Plays the game audio event with that minimd5 id and tracks it for lifetime seconds (0 or
    /// less: until it stops playing); the tracked slot, or -1 when all 32 are in use.
    virtual JQZ_ORVO::s32 Play(JQZ_Core_Dec_2005::MiniMD5_Id id, float lifetime) = 0;
    /// Play at a position.
    virtual JQZ_ORVO::s32 Play_3D(JQZ_Core_Dec_2005::MiniMD5_Id id, const JQZ_ORVO::Vec3& position, float lifetime) = 0;
    /// Play and Play_3D of the event at that index of the game's table (callers that looked it up).
    virtual JQZ_ORVO::s32 Play_Index(JQZ_ORVO::s32 index, float lifetime) = 0;
    virtual JQZ_ORVO::s32 Play_Index_3D(JQZ_ORVO::s32 index, const JQZ_ORVO::Vec3& position, float lifetime) = 0;
    /// Moves a tracked sound (a slot not in use: nothing).
    virtual void Set_Position(JQZ_ORVO::s32 slot, const JQZ_ORVO::Vec3& position) = 0;
    /// Stops a tracked sound and lets go of it (a slot not in use: nothing).
    virtual void Stop(JQZ_ORVO::s32 slot) = 0;
    /// Counts lifetimes down by dt seconds and lets go of sounds that are done.
    virtual void Update(float dt) = 0;
};

/// Makes a tracker into out.
void Create_Audio_Tracker(JQZ_ORVO::Owner_Ptr<Audio_Tracker>& out);
