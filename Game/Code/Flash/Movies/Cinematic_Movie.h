// Cinematic_Movie: the native movies of the cinematics ("opening", "ending"): a Theora clip
// played through a video player of the movie's own, timed by the movie's own advance.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Movie/Movie.h"

#include <atomic>
#include <memory>
#include <string>

class Video_Plane;
namespace JQZ_Ombrelite_Jul_2007 {
class Movie_Player;
}

/// Opens its clip when first presented and plays it as it advances; when the clip has nothing more
/// to show (or cannot be played) it calls out "cinematicFinished" once, and its next present closes
/// the clip. A stopped movie closes its clip and its sound. Each movie has a player of its own, so
/// that nothing done to the splash's (its pause) reaches a cinematic; without a sound device the
/// pictures play silently, as any movie of the movie layer would. Its pictures show on a video
/// plane in the menus' layer while the movie is shown; the last one stays there after the clip
/// closed, until the movie goes.
class Cinematic_Movie final : public Movie_View {
public:
    /// The clip of a cinematic name: "ConvertedFlashAssets/<name>.ogv" in the working folder.
    static std::string Clip_Path(const char* name);

    explicit Cinematic_Movie(std::string clip_path);
    ~Cinematic_Movie() override;
    Cinematic_Movie(const Cinematic_Movie&) = delete;
    Cinematic_Movie& operator=(const Cinematic_Movie&) = delete;

    /// The movie's time in ms, the clock of its clip's pictures.
    JQZ_ORVO::u32 Get_Time_Ms() const { return m_time_ms.load(); }
    /// When the last picture shown was due, in ms from the clip's start (0 before the first).
    JQZ_ORVO::u32 Get_Picture_Time_Ms() const { return m_picture_ms.load(); }
    /// Pictures shown so far, each counted once.
    JQZ_ORVO::u32 Get_Pictures_Shown() const { return m_pictures.load(); }
    /// The luma of the middle of the last picture shown (what tests look at).
    JQZ_ORVO::u8 Get_Centre_Luma() const { return m_centre_luma.load(); }
    /// The clip was played to its end, or could not be played, and the call-out went.
    bool Is_Finished() const { return m_finished.load(); }

    /// On the main thread: opens or closes the clip, and shows the picture the last advance brought.
    void Present(bool shown) override;
    /// The plane the pictures show on while the clip plays and after it ended, or null.
    const Video_Plane* Get_Video_Plane() const { return m_plane.Get(); }
    /// The movie's own clip player.
    const JQZ_Ombrelite_Jul_2007::Movie_Player& Get_Player() const { return *m_player; }

protected:
    void On_Advance(float dt) override;
    bool On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string* result) override;

private:
    /// Stops the player and its sound; the plane with the last picture goes too unless keep_picture.
    void End_Clip(bool keep_picture);

    std::string m_clip_path;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_cannot_play{false};
    /// The clip is open in the player (from its start until it is closed).
    bool m_clip_open = false;
    /// The clock the player times the pictures with: the movie's time, in ms.
    std::atomic<JQZ_ORVO::u32> m_clip_clock_ms{0};
    std::atomic<JQZ_ORVO::u32> m_time_ms{0};
    std::atomic<JQZ_ORVO::u32> m_picture_ms{0};
    std::atomic<JQZ_ORVO::u32> m_pictures{0};
    std::atomic<JQZ_ORVO::u8> m_centre_luma{0};
    std::atomic<bool> m_finished{false};
    double m_time_seconds = 0.0;
    /// A picture came in the last advance and waits for its upload on the main thread.
    std::atomic<bool> m_picture_pending{false};
    JQZ_ORVO::Owner_Ptr<Video_Plane> m_plane;
    std::unique_ptr<JQZ_Ombrelite_Jul_2007::Movie_Player> m_player;
};
