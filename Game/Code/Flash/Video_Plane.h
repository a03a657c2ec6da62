// Video_Plane: the video player's picture on screen, a quad that turns the three plane targets into
// colours, letterboxed so that the clip keeps its shape.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Movie_Player;
}

/// Texture coordinates at the screen's left, top, right and bottom edges: [0, 1] then covers the
/// largest rectangle of the clip's shape centred on the screen, and the rest is the letterbox.
struct Video_Plane_Frame {
    float u0, v0, u1, v1;
};

/// The frame of a clip of width x height pixels on a screen of aspect (width over height); the
/// whole screen for an empty clip or screen.
Video_Plane_Frame Fit_Video_Plane(JQZ_ORVO::u32 width, JQZ_ORVO::u32 height, float screen_aspect);

/// A quad over the whole screen in a menu layer that shows the picture last uploaded into
/// "video_y", "video_u" and "video_v" through the "VIDEO_PLANE" mesh; black around the clip.
/// Hidden until its first picture. Made on the main thread, as every device call.
class Video_Plane {
public:
    /// The quad in menu view's layer at render_slot; without the master stream or the layer there is
    /// no quad and nothing shows, but pictures still reach the targets.
    Video_Plane(JQZ_ORVO::s32 view, JQZ_ORVO::u32 render_slot);
    ~Video_Plane();
    Video_Plane(const Video_Plane&) = delete;
    Video_Plane& operator=(const Video_Plane&) = delete;

    /// Copies the video player's due picture (Update_Movie answered true) into the plane targets at
    /// its own size and shows it, framed for its shape. False when there is no picture or the
    /// targets cannot take it.
    bool Show_Picture();
    /// The same from a player of its own (its Update answered true).
    bool Show_Picture(const JQZ_Ombrelite_Jul_2007::Movie_Player& player);
    /// Shows or hides the quad (it shows only once a picture has come).
    void Set_Visible(bool visible);
    /// The quad was made.
    bool Has_Quad() const;
    /// The size of the picture shown last; 0 before the first.
    JQZ_ORVO::u32 Get_Width() const { return m_width; }
    JQZ_ORVO::u32 Get_Height() const { return m_height; }

private:
    class Quad;
    void Refresh();

    JQZ_ORVO::Owner_Ptr<Quad> m_quad;
    JQZ_ORVO::u32 m_width = 0;
    JQZ_ORVO::u32 m_height = 0;
    bool m_visible = true;
};
