// Ingame_Camera: a camera that follows a player through a level.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Viewport_Checker.h"

struct Player_Input_Frame;

/// What the gameplay step and the cutscenes use of an in-game camera (shared).
class Ingame_Camera : public JQZ_ORVO::Ref_Counted {
public:
    explicit Ingame_Camera(JQZ_ORVO::u32 id) : m_id(id) {}
    JQZ_ORVO::u32 Get_Id() const { return m_id; }
    /// Follows the player.
    virtual void Update(float, const Player_Input_Frame&, JQZ_ORVO::u32) {}
    /// The visible world box.
    virtual View_Box Get_View_Box() const { return m_view_box; }
    void Set_View_Box(const View_Box& box) { m_view_box = box; }
    /// Position {x, y, z}.
    float m_x = 0.0f, m_y = 0.0f, m_z = -74.0f;
    virtual void Set_Cutscene_Mode(bool on) { m_cutscene_mode = on; }
    bool Is_Cutscene_Mode() const { return m_cutscene_mode; }

private:
    JQZ_ORVO::u32 m_id;
    View_Box m_view_box = {-16.0f, -9.0f, 16.0f, 9.0f};
    bool m_cutscene_mode = false;
};
