// Cinematic_Movie: the clip's start, its pictures by the movie's time, its end and the call-out.
#include "Flash/Movies/Cinematic_Movie.h"

#include "Flash/Video_Plane.h"
#include "Video/Movie_Player.h"

#include <algorithm>

namespace Video = JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

namespace {

// The pictures lie in the menus' layer drawn right after the cinematics' movie layer, under the
// subtitles (view 8).
constexpr JQZ_ORVO::s32 Video_View = 7;
constexpr u32 Video_Render_Slot = 6;

} // namespace

std::string Cinematic_Movie::Clip_Path(const char* name)
{
    return std::string("ConvertedFlashAssets/") + (name ? name : "") + ".ogv";
}

Cinematic_Movie::Cinematic_Movie(std::string clip_path)
    : m_clip_path(std::move(clip_path)),
      m_player(new Video::Movie_Player(Video::Movie_Player::Without_Sound::Play_Silently))
{
    m_player->Set_Clock([this] { return m_clip_clock_ms.load(); });
}

Cinematic_Movie::~Cinematic_Movie() { End_Clip(false); }

void Cinematic_Movie::End_Clip(bool keep_picture)
{
    if (!keep_picture)
        m_plane.Reset();
    if (!m_clip_open)
        return;
    m_player->Stop();
    m_clip_open = false;
}

void Cinematic_Movie::Present(bool shown)
{
    // The clip opens and closes here, on the main thread: SDL keeps per-thread state for the
    // threads that call it, which it frees only for its own threads.
    if (!m_started.load()) {
        m_started.store(true);
        m_clip_clock_ms.store(0);
        m_clip_open = true;
        if (!m_player->Start(m_clip_path.c_str())) {
            // A warning, as for a missing sound: the game goes on without the clip.
            Log(1, "Cinematic '%s' cannot be played", m_clip_path.c_str());
            End_Clip(false);
            m_cannot_play.store(true);
            return;
        }
        if (!m_player->Has_Sound_Device())
            Log(1, "Cinematic '%s' plays without sound", m_clip_path.c_str());
        m_plane.Reset(new Video_Plane(Video_View, Video_Render_Slot));
        return;
    }
    // Finished, or skipped: the clip and its sound end, but its last picture stays on screen while
    // the movie is shown, so that the screen after it fades in from that picture and never from
    // what lies under the movie (the level the story ended in).
    if (m_finished.load() || Get_Play_State() == Movie_Play_State::Stopped) {
        End_Clip(true);
        if (m_plane)
            m_plane->Set_Visible(shown);
        return;
    }
    // The update thread waits for the next step: the planes of its picture hold still until then.
    if (m_plane) {
        if (m_picture_pending.exchange(false))
            m_plane->Show_Picture(*m_player);
        m_plane->Set_Visible(shown);
    }
}

void Cinematic_Movie::On_Advance(float dt)
{
    if (!m_started.load() || m_finished.load() || Get_Play_State() == Movie_Play_State::Stopped)
        return;
    if (m_cannot_play.load()) {
        m_finished.store(true);
        Call_External("cinematicFinished", nullptr, 0);
        return;
    }
    Video::Movie_Player& player = *m_player;
    // The clip's first picture belongs to its first advance: its time runs from there.
    const double time = m_pictures.load() == 0 ? m_time_seconds : m_time_seconds + std::max(dt, 0.0f);
    m_clip_clock_ms.store(u32(time * 1000.0));
    // The player answers "due" again for a picture still showing (its first one does so once).
    if (player.Update() && (m_pictures.load() == 0 || player.Get_Play_Time() != m_picture_ms.load())) {
        m_picture_ms.store(player.Get_Play_Time());
        m_pictures.fetch_add(1);
        m_picture_pending.store(true);
        const u32 w = player.Get_Width(), h = player.Get_Height();
        if (const JQZ_ORVO::u8* y = player.Get_Plane_Y(); y && w && h)
            m_centre_luma.store(y[std::size_t(h / 2) * w + w / 2]);
    }
    // A decoder that has not caught up holds the clip's time: the pictures slow down rather than
    // being skipped.
    if (player.Get_Width() != 0 || player.Is_Finished())
        m_time_seconds = time;
    else
        m_clip_clock_ms.store(u32(m_time_seconds * 1000.0));
    m_time_ms.store(u32(m_time_seconds * 1000.0));
    if (player.Is_Finished()) {
        m_finished.store(true);
        Call_External("cinematicFinished", nullptr, 0);
    }
}

bool Cinematic_Movie::On_Invoke(const char*, const Movie_Value*, unsigned, std::string*)
{
    // The cinematics are only watched: the game calls nothing in them.
    return false;
}
