// Obj_Mover: moves an object along a list of path points by interpolation kind and loop mode.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Vector.h"
#include "K_Olva/Vec2.h"

class Spline_Path;

/// Interpolation kinds of a path point (the script enumeration `ENUM_adjust_mode` names 0, 1, 3).
enum Obj_Mover_Interpolation : JQZ_ORVO::s32 {
    Interpolation_Linear = 0,
    Interpolation_Cosine = 1,
    Interpolation_Approach = 2,
    Interpolation_Spline = 3,
};

/// Loop modes, the values of the script enumeration `ENUM_loop_mode`.
enum Obj_Mover_Loop_Mode : JQZ_ORVO::s32 {
    Loop_None = 0,
    Loop_Back_And_Forth = 1,
    Loop_Continuous = 2,
    Loop_Once = 3,
    Loop_Play_And_Jump = 4,
};

/// One point of a mover's path.
struct Obj_Mover_Point {
    JQZ_ORVO::u32 index;       ///< its place in the point list
    JQZ_ORVO::Vec2 position;   ///< where the path passes
    float rotation;            ///< rotation at the point
    float wait_time;           ///< seconds to wait on arrival
    float inv_duration;        ///< 1 / duration
    float speed;               ///< when above 0, the segment's duration follows from its length
    float duration;            ///< seconds for the segment that starts here
    JQZ_ORVO::s32 interpolation; ///< an Obj_Mover_Interpolation
    JQZ_ORVO::u32 name_id;     ///< name given by the script (kept, not read here)
};

/// The mover's state; initial values are those of Reset.
struct Obj_Mover_Data {
    float start_delay;             ///< seconds to wait after Start before moving
    float time_limit;              ///< when above 0, a segment ends once its time exceeds it
    float arrival_threshold;       ///< per-axis distance at which approach counts as arrived
    JQZ_ORVO::s32 default_interpolation; ///< kind given to new points
    float default_wait;            ///< wait given to new points
    JQZ_ORVO::s32 motion_state;    ///< 0 moving, 1 start delay, 2 waiting at a point
    JQZ_ORVO::s32 loop_mode;       ///< an Obj_Mover_Loop_Mode
    float timer;                   ///< time in the start delay or at a point
    JQZ_ORVO::Vec2 position;       ///< current position
    float rotation;                ///< current rotation
    JQZ_ORVO::s32 direction;       ///< +1 forward along the points, -1 backward
    float progress;                ///< position within the current segment, 0 to 1
    JQZ_ORVO::s32 ease_state;      ///< 0 none, 1 ease in, 2 ease out
    float ease_time_left;          ///< seconds left of the ease
    float ease_time;               ///< length of an ease; 0 means no easing
    float ease_factor;             ///< multiplies the step time during an ease
    float segment_time;            ///< signed time travelled in the current segment
    JQZ_ORVO::s32 rewind_state;    ///< 0 none, 1 waiting to rewind, 2 rewinding
    float rewind_delay_left;       ///< seconds until the scheduled rewind
    JQZ_ORVO::s32 saved_direction; ///< direction restored after a rewind
    JQZ_ORVO::s32 current_point;   ///< point the segment starts from (-1 none)
    JQZ_ORVO::s32 next_point;      ///< point the segment leads to (-1 none)
    JQZ_ORVO::s32 segment_point;   ///< point whose settings rule the segment (-1 none)
    JQZ_ORVO::u32 num_points;      ///< points in use
    float speed_factor;            ///< multiplies all step times
    JQZ_ORVO::s32 locked_axis;     ///< 0 keeps x, 1 keeps y of the caller's position; 2 none
    JQZ_ORVO::u32 flags;           ///< Obj_Mover::Flag_* bits
};

class Obj_Mover {
public:
    static constexpr JQZ_ORVO::u32 Flag_Running = 0x1;
    static constexpr JQZ_ORVO::u32 Flag_Stopped = 0x2;
    static constexpr JQZ_ORVO::u32 Flag_Finished = 0x4;
    static constexpr JQZ_ORVO::u32 Flag_Point_Reached = 0x8;
    static constexpr JQZ_ORVO::u32 Flag_Rotation_Output = 0x10;
    static constexpr JQZ_ORVO::u32 Flag_X_Arrived = 0x20;
    static constexpr JQZ_ORVO::u32 Flag_Y_Arrived = 0x40;

    /// Room of the point list.
    static constexpr JQZ_ORVO::u32 Max_Points = 20;

    /// No points; Reset(cosine, -1, 0.0001).
    explicit Obj_Mover(JQZ_ORVO::u32 owner_value);
    ~Obj_Mover();
    Obj_Mover(const Obj_Mover&) = delete;
    Obj_Mover& operator=(const Obj_Mover&) = delete;

    /// All state to its initial values with these three settings (the points stay).
    void Reset(JQZ_ORVO::s32 default_interpolation, float time_limit, float arrival_threshold);
    /// Stores a point at index (negative appends) and returns it; null, with nothing stored,
    /// when the index lies outside the point list.
    Obj_Mover_Point* Add_Point(const JQZ_ORVO::Vec2& position, float duration, JQZ_ORVO::s32 index);
    /// Copies the state and all points of other.
    void Assign(const Obj_Mover& other);
    /// Builds the spline from the points (closed in loop mode continuous).
    void Create_Spline();
    /// Starts the path at point_index.
    void Start(JQZ_ORVO::s32 point_index);
    /// Resume, then Start at the first point going in direction.
    void Restart(JQZ_ORVO::s32 direction);
    void Stop();
    void Resume();
    /// d must be +1 or -1; clears the arrival flags.
    void Set_Direction(JQZ_ORVO::s32 d);
    void Begin_Ease_In();
    void Ease_Out_And_Stop();
    void Schedule_Rewind(float delay);
    void Reset_Motion();
    void Set_Interpolation(JQZ_ORVO::s32 kind);
    void Set_Speed(float speed);
    void Scale_Durations(float duration);
    /// Moves every point so that the last one lands on target.
    void Translate(const JQZ_ORVO::Vec2& target);
    /// Places *position at the mover's position + offset after every Update.
    void Add_Attachment(JQZ_ORVO::Vec2* position, const JQZ_ORVO::Vec2& offset);

    JQZ_ORVO::AA_Box_2D Get_Bounds() const;
    float Get_Progress() const;
    JQZ_ORVO::Vec2 Get_Target_Position() const;
    Obj_Mover_Point* Find_Point_By_Id(JQZ_ORVO::u32 index);
    bool Is_Passing_Point(JQZ_ORVO::s32 index, float dt) const;

    /// One step; writes the new position (rotation only with the rotation flag) and the delta.
    /// Returns whether the mover moved.
    bool Update(float dt, const JQZ_ORVO::Vec2& position_in, JQZ_ORVO::Vec2* position_out, float* rotation_out,
                JQZ_ORVO::Vec2* delta_out);

    Obj_Mover_Data& Data() { return m_data; }
    const Obj_Mover_Data& Data() const { return m_data; }
    Obj_Mover_Point& Point(JQZ_ORVO::u32 i) { return m_points[i]; }
    const Obj_Mover_Point& Point(JQZ_ORVO::u32 i) const { return m_points[i]; }
    void Set_Loop_Mode(JQZ_ORVO::s32 mode) { m_data.loop_mode = mode; }
    void Set_Start_Delay(float seconds) { m_data.start_delay = seconds; }
    void Set_Ease_Time(float seconds) { m_data.ease_time = seconds; }
    void Set_Speed_Factor(float factor) { m_data.speed_factor = factor; }
    void Set_Locked_Axis(JQZ_ORVO::s32 axis) { m_data.locked_axis = axis; }
    void Set_Rotation_Output(bool on);
    bool Has_Flag(JQZ_ORVO::u32 flag) const { return (m_data.flags & flag) != 0; }
    JQZ_ORVO::u32 Get_Owner_Value() const { return m_owner_value; }
    JQZ_ORVO::Vec2 Get_Last_Delta() const { return m_last_delta; }

private:
    struct Attachment {
        JQZ_ORVO::Vec2* position;
        JQZ_ORVO::Vec2 offset;
    };

    bool Is_Point(JQZ_ORVO::s32 i) const { return i >= 0 && static_cast<JQZ_ORVO::u32>(i) < m_data.num_points; }
    bool Has_Segment() const;
    void Set_Segment(JQZ_ORVO::s32 point, float segment_units);
    void Set_Arrival_Flags();
    bool Step_Segment(float dt, JQZ_ORVO::Vec2* result);
    void End_Segment(JQZ_ORVO::Vec2* result);
    void Next_Segment();
    void Finish();
    void Clear_Rewind();
    float Segment_Length(const Obj_Mover_Point& point);

    Obj_Mover_Data m_data;
    Obj_Mover_Point m_points[Max_Points];
    JQZ_ORVO::Vector<Attachment> m_attachments;
    Spline_Path* m_spline_path;
    JQZ_ORVO::u32 m_owner_value;
    JQZ_ORVO::Vec2 m_last_delta;
};

/// A level object that moves along a path of its own.
class Obj_Mover_Owner {
public:
    virtual ~Obj_Mover_Owner() = default;
    virtual Obj_Mover& Get_Path_Mover() = 0;
};
