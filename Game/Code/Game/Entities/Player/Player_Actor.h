// Player_Actor: what level flow reads and sets of a player character.
#pragma once

#include "Base/Types.h"
#include "Game/Viewport_Checker.h"

/// A player character (entity type 1; its obj id is its player index).
class Player_Actor {
public:
    static constexpr JQZ_ORVO::u32 meta_unlock_flag_cnt = 3;

    explicit Player_Actor(JQZ_ORVO::u32 index) : m_index(index) {}
    virtual ~Player_Actor() = default;

    JQZ_ORVO::u32 Get_Index() const { return m_index; }
    /// Position {x, y}.
    float m_x = 0.0f;
    float m_y = 0.0f;
    /// Half extents of the collision box about the position.
    float m_half_width = 0.5f;
    float m_half_height = 1.0f;
    bool m_alive = true;
    bool m_on_ground = true;
    /// Polarity (1 light, -1 dark) and facing (-1 or 1).
    JQZ_ORVO::s32 m_flow_align = 1;
    JQZ_ORVO::s32 m_facing_dir = 1;
    /// Walking to m_walk_target under automatic control.
    bool m_auto_walk = false;
    float m_walk_target = 0.0f;
    bool m_input_enabled = true;
    bool m_awesome = false;
    bool m_paused = false;
    JQZ_ORVO::u32 m_meta_coins = 0;
    JQZ_ORVO::u8 m_meta_unlocks[meta_unlock_flag_cnt] = {};

    /// The collision box.
    View_Box Get_Bounds() const
    {
        return {m_x - m_half_width, m_y - m_half_height, m_x + m_half_width, m_y + m_half_height};
    }

private:
    JQZ_ORVO::u32 m_index;
};
