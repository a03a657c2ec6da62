// Bullet_Gfx_Manager: the frame's queue of bullets to draw and the beams on screen.
#pragma once

#include "Game/Viewport_Checker.h"

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

/// One bullet to draw.
struct Bullet_Render_Entry {
    JQZ_ORVO::s32 m_gfx_index;
    float m_x;
    float m_y;
    float m_angle;
    float m_scale;
};

/// The bullet manager's graphics: a queue filled once per drawn frame and emptied by Render, and
/// the beam entries. Drawing itself is a placeholder until the bullet meshes exist: Render keeps the
/// drawn entries as the last frame. Main thread only.
class Bullet_Gfx_Manager {
public:
    static constexpr JQZ_ORVO::u32 max_entries = 4096;
    static constexpr JQZ_ORVO::u32 max_beams = 32;
    /// How long a marked beam fades out after its release.
    static constexpr float beam_fade_time = 0.35f;

    /// flag comes from the renderer.
    explicit Bullet_Gfx_Manager(JQZ_ORVO::u32 flag);
    Bullet_Gfx_Manager(const Bullet_Gfx_Manager&) = delete;
    Bullet_Gfx_Manager& operator=(const Bullet_Gfx_Manager&) = delete;

    /// Appends an entry; false (nothing written) when the queue is full.
    bool Queue(const Bullet_Render_Entry& entry);
    JQZ_ORVO::u32 Get_Queued() const { return m_queued; }
    /// The box given at the last Render.
    const View_Box& Get_Visible_Box() const { return m_box; }
    /// Draws and empties the queue, advances the fading beams and keeps box for the next frame.
    void Render(float dt, const View_Box& box);
    /// The entries drawn by the last Render.
    const Bullet_Render_Entry* Get_Last_Frame() const { return m_drawn; }
    JQZ_ORVO::u32 Get_Last_Frame_Count() const { return m_drawn_count; }

    /// A beam entry of style gfx_index: its index, or -1 with an error line when all are in use.
    JQZ_ORVO::s32 Add_Beam(JQZ_ORVO::s32 gfx_index);
    void Update_Beam(JQZ_ORVO::s32 index, const JQZ_ORVO::Vec2& start, const JQZ_ORVO::Vec2& end, float width,
                     float param);
    /// The beam fades out when it is released.
    void Mark_Beam(JQZ_ORVO::s32 index);
    /// Fades a marked beam out, removes any other at once.
    void Release_Beam(JQZ_ORVO::s32 index);
    /// Beams in use, fading ones included.
    JQZ_ORVO::u32 Get_Beam_Count() const;
    JQZ_ORVO::u32 Get_Flag() const { return m_flag; }

private:
    struct Beam {
        JQZ_ORVO::s32 m_gfx_index;
        JQZ_ORVO::Vec2 m_start;
        JQZ_ORVO::Vec2 m_end;
        float m_width;
        float m_param;
        float m_fade;  ///< seconds of fading left once released
        bool m_used;
        bool m_marked;
        bool m_released;
    };
    bool Is_Beam(JQZ_ORVO::s32 index) const
    {
        return index >= 0 && static_cast<JQZ_ORVO::u32>(index) < max_beams && m_beams[index].m_used;
    }

    JQZ_ORVO::u32 m_flag;
    View_Box m_box = {};
    JQZ_ORVO::u32 m_queued = 0;
    JQZ_ORVO::u32 m_drawn_count = 0;
    Bullet_Render_Entry m_queue[max_entries];
    Bullet_Render_Entry m_drawn[max_entries];
    Beam m_beams[max_beams] = {};
};
