// Ingame_Camera: a gameplay camera that follows its player through the camera areas, or runs a
// cut-scene path, or holds a fixed point.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Camera/Camera_Control_Data.h"
#include "Game/Camera/Camera_Position_Solver.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

#include <memory>

class Entity_State_Recorder;
struct Level_Services;
struct Player_Input_Frame;

/// One per player; the game manager holds two.
class Ingame_Camera : public JQZ_ORVO::Ref_Counted {
public:
    enum Mode : JQZ_ORVO::u32 { mode_follow = 0, mode_cutscene = 1, mode_fixed = 3 };

    /// The depth the camera keeps unless it is told a z.
    static constexpr float standard_z = Camera_Position_Solver::Standard_Z;

    /// A cut-scene path from one point to another over duration seconds (negative: none).
    struct Cutscene_Path {
        JQZ_ORVO::Vec3 from = {0.0f, 0.0f, 0.0f};
        JQZ_ORVO::Vec3 to = {0.0f, 0.0f, 0.0f};
        float time = 0.0f;
        float duration = -1.0f;
        bool with_z = false;
    };

    explicit Ingame_Camera(JQZ_ORVO::u32 name_id);
    ~Ingame_Camera() override;

    JQZ_ORVO::u32 Get_Id() const { return m_name_id; }
    /// The level whose players the camera follows (null: none).
    void Set_Level(const Level_Services* level) { m_level = level; }

    /// One gameplay step with the player of index focus as the focus (what the player manager reports).
    virtual void Update(float dt, const Player_Input_Frame& frame, JQZ_ORVO::u32 focus);
    /// The same with the focus given: its entity position (null: no focus, a follow step does nothing).
    void Update_Focus(float dt, const JQZ_ORVO::Vec2* focus);

    JQZ_ORVO::Vec2 Get_Position_XY() const { return {m_output.x, m_output.y}; }
    const JQZ_ORVO::Vec3& Get_Position() const { return m_output; }
    JQZ_ORVO::Vec3 Get_Location() const { return m_output; }
    /// What gameplay counts as on screen: the view at the output position, at the fixed logical aspect.
    virtual JQZ_ORVO::AA_Box_2D Get_View_Bounds() const;

    /// On: a cut-scene holds the camera (no path yet); off: back to following.
    virtual void Set_Cutscene_Mode(bool on);
    bool Is_Cutscene_Mode() const { return m_mode == mode_cutscene; }
    /// Without with_z both ends keep the standard depth.
    virtual void Set_Cutscene_Path(const JQZ_ORVO::Vec3& from, const JQZ_ORVO::Vec3& to, float duration, bool with_z);
    /// Moves the camera at once; without with_z it keeps the standard depth.
    virtual void Set_Location(const JQZ_ORVO::Vec3& position, bool with_z);
    /// A path from the current position.
    virtual void Set_Cutscene_Path_To(const JQZ_ORVO::Vec3& to, float duration, bool with_z);
    const Cutscene_Path& Get_Cutscene_Path() const { return m_path; }
    /// On: the camera goes to the fixed point (smooth: eased, else at once); the point and the framing are
    /// cleared. While no point is set the camera keeps following.
    virtual void Set_Fixed_Mode(bool on, bool smooth);
    virtual void Set_Fixed_Point(const JQZ_ORVO::Vec3& point);
    /// Frames count points with margin around them, the view's left edge kept at or right of
    /// left_limit, and makes that the fixed point. False for no points.
    virtual bool Fit_Points(const JQZ_ORVO::Vec2* points, JQZ_ORVO::u32 count, float margin, float left_limit,
                            const JQZ_ORVO::Vec2& offset);
    const JQZ_ORVO::Vec3& Get_Fixed_Point() const { return m_fixed_point; }
    JQZ_ORVO::u32 Get_Mode() const { return m_mode; }

    /// The level's camera geometry: new control data over it, without areas or bounds.
    virtual void Set_Locator_Paths(const JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths>& paths);
    /// Box {min x, min y, max x, max y}; nothing before the locator paths arrive.
    virtual void Force_Bounds(const JQZ_ORVO::AA_Box_2D& box);
    /// Adds a camera area; false when it was refused (the table is full or no paths arrived yet).
    virtual bool Add_Area(const Camera_Area& area);
    virtual Camera_Locator_Paths* Get_Locator_Paths() const;
    const Camera_Control_Data* Get_Control_Data() const { return m_control.get(); }
    const Camera_Position_Solver& Get_Solver() const { return m_solver; }
    /// Offers the members that decide what gameplay sees to recorder under owner_id (the step hash).
    void Record_State(Entity_State_Recorder& recorder, JQZ_ORVO::u32 owner_id) const;

private:
    void Follow(float dt, const JQZ_ORVO::Vec2& p, const JQZ_ORVO::Vec3* override_point);

    JQZ_ORVO::u32 m_mode = mode_follow;
    Cutscene_Path m_path;
    JQZ_ORVO::u32 m_name_id;
    const Level_Services* m_level = nullptr;
    JQZ_ORVO::Vec3 m_output = {0.0f, 0.0f, standard_z};
    bool m_smooth_fixed = true;
    JQZ_ORVO::Vec3 m_fixed_point;
    JQZ_ORVO::Vec3 m_framing;
    JQZ_ORVO::Vec2 m_last_follow;
    JQZ_ORVO::Vec2 m_lag = {0.0f, 0.0f};
    std::unique_ptr<Camera_Control_Data> m_control;
    Camera_Position_Solver m_solver;
};

/// A new camera named name_id.
JQZ_ORVO::Ref_Ptr<Ingame_Camera> Create_Ingame_Camera(JQZ_ORVO::u32 name_id);
