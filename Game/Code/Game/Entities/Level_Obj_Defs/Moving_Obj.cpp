// Moving_Obj: its mover advanced every update, the move state stepping start, stop and return.
#include "Game/Entities/Level_Obj_Defs/Moving_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Actors/Entity_Generator.h"

#include <algorithm>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Drives a level object along the path in m_mover and keeps its sound, particle and animation
// events in step with the motion. Start_Moving and Start_Return leave a request in m_move_state;
// Update advances the mover first and acts on the request once no ease-out is running. Initialize
// copies the loop mode and start delay into the mover, so the attributes must be filled in before
// it runs. Screen_Activate puts the object back at point 0, and Screen_Deactivate stops the motion
// and drops a pending return.
Moving_Obj::Moving_Obj(s32 obj_type, u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Node(obj_type, obj_id, position, rotation),
      m_mover(obj_id + static_cast<u32>(obj_type) * 65536u)
{
    static const u32 initial_delay_id = Generate_MiniMD5("initial_delay");
    static const u32 loop_mode_id = Generate_MiniMD5("loop_mode");
    static const u32 move_sfx_id = Generate_MiniMD5("move_sfx");
    static const u32 move_pfx_id = Generate_MiniMD5("move_pfx");
    static const u32 rewind_id = Generate_MiniMD5("invoke_exit_rewind");
    m_accessor.Add_Float(initial_delay_id, &m_initial_delay);
    m_accessor.Add_Int(loop_mode_id, &m_loop_mode);
    m_accessor.Add_Id(move_sfx_id, &m_move_sfx);
    m_accessor.Add_Id(move_pfx_id, &m_move_pfx);
    m_accessor.Add_Bool(rewind_id, &m_rewind_on_exit);
}

Moving_Obj::~Moving_Obj()
{
    m_sound.Stop();
}

void Moving_Obj::Place_At_Start()
{
    m_position = m_mover.Point(0).position;
    if (m_mover.Has_Flag(Obj_Mover::Flag_Rotation_Output))
        m_rotation = m_mover.Point(0).rotation;
}

void Moving_Obj::Initialize()
{
    // An empty path gets the object's own position as its one point, so that the reads of Point(0)
    // here and in Place_At_Start have a point to read.
    if (m_mover.Data().num_points == 0)
        m_mover.Add_Point(m_position, 1.0f, -1);
    m_mover.Set_Loop_Mode(m_loop_mode);
    m_position = m_mover.Point(0).position;
    m_rotation = m_mover.Point(0).rotation;
    m_mover.Set_Rotation_Output(true);
    m_mover.Set_Start_Delay(m_initial_delay);
    Level_Obj_Node::Initialize();
    // The box covers the whole path and not just the present place: a path from x 0 to 10 with a
    // local box from -1 to 1 gives -1 to 11. A subclass must create its scene before this runs, as
    // Get_Local_Box may measure it.
    const AA_Box_2D path = m_mover.Get_Bounds();
    const AA_Box_2D local = Get_Local_Box();
    m_bounds = {path.min_x + local.min_x, path.min_y + local.min_y, path.max_x + local.max_x, path.max_y + local.max_y};
}

void Moving_Obj::Inherit_From(Entity_Base* spawner)
{
    if (Entity_Generator* generator = dynamic_cast<Entity_Generator*>(spawner))
        m_mover.Assign(generator->Get_Mover());
    Level_Obj_Node::Inherit_From(spawner);
}

AA_Box_2D Moving_Obj::Get_Local_Box()
{
    // The first source that applies wins, so a view radius of 4 gives a box from -4 to 4 on both
    // axes whatever the size of the scene.
    if (m_view_radius > 0.0f)
        return {-m_view_radius, -m_view_radius, m_view_radius, m_view_radius};
    if (m_collision_box)
        return m_collision_box->Get_Local_Box();
    if (Has_Proto()) {
        if (const Collision_Body* body = m_proto->Get_Collision_Object())
            return body->Get_Local_Box();
        return m_proto->Get_Bounds();
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

AA_Box_2D Moving_Obj::Get_Bounding_Box()
{
    return m_bounds;
}

void Moving_Obj::Set_Moving(bool moving)
{
    m_moving = moving;
    Move_Particle(moving);
}

void Moving_Obj::Move_Particle(bool on)
{
    if (m_move_pfx == 0)
        return;
    // Made at the first use and kept with the object; later uses only turn its emission up and down.
    m_move_effect.Start_Effect(m_level, m_move_pfx, Station_Transform(m_position, 0.0f));
    m_move_effect.Set_Intensity(on ? 1.0f : 0.0f);
}

void Moving_Obj::Set_Loop_Mode(s32 mode)
{
    m_loop_mode = mode;
    m_mover.Set_Loop_Mode(mode);
}

void Moving_Obj::Start_Moving()
{
    // Stop_Moving may set move_stopping, so the request has to be written after it. Update then
    // waits for the ease-out to end before it calls Begin_Move.
    Stop_Moving();
    m_move_state = move_start_requested;
}

void Moving_Obj::Stop_Move_Effects()
{
    m_sound.Stop();
    Move_Particle(false);
}

void Moving_Obj::Begin_Move()
{
    m_mover.Resume();
    // Point 0's interpolation decides for the whole path. A linear path, or one still at progress
    // 0, resumes without the ease-in.
    if (m_mover.Point(0).interpolation != Interpolation_Linear && m_mover.Get_Progress() > 0.0f)
        m_mover.Begin_Ease_In();
    Enter_Moving();
}

void Moving_Obj::Stop_Moving()
{
    Obj_Mover_Data& data = m_mover.Data();
    if (data.ease_state == 2)
        return;
    if (m_mover.Has_Flag(Obj_Mover::Flag_Running)) {
        m_mover.Ease_Out_And_Stop();
        Enter_Stopped();
        // Marks a plain stop, which Update turns into move_idle when the ease-out ends.
        // Start_Moving and Start_Return overwrite it with their own request.
        m_move_state = move_stopping;
    } else if (data.rewind_state != 0) {
        // The mover stands still but a return is scheduled: the return is cancelled and the
        // direction saved for it is put back.
        data.rewind_state = 0;
        m_mover.Set_Direction(data.saved_direction);
    }
}

void Moving_Obj::Start_Return()
{
    Stop_Moving();
    m_move_state = move_return_requested;
}

void Moving_Obj::Start_Initial()
{
    if (m_mover.Data().num_points == 1)
        return;
    // An object with an event id does not set off by itself. The mover is started and stopped at
    // once, and then waits for On_Invoke to call Start_Moving.
    if (m_event_id != 0) {
        m_mover.Set_Direction(1);
        m_mover.Start(0);
        m_mover.Stop();
        return;
    }
    m_mover.Restart(1);
    Start_Moving();
}

void Moving_Obj::Enter_Stopped()
{
    if (Has_Anim_Script())
        Post_Anim_Event("event_stop");
    m_sound.Stop();
    Move_Particle(false);
}

void Moving_Obj::Enter_Moving()
{
    if (Has_Anim_Script())
        Post_Anim_Event("event_move");
    Play_Sfx(m_start_sfx);
    m_sound.Play(m_move_sfx, true);
    Move_Particle(m_moving);
}

// Differs from Enter_Moving in leaving out m_start_sfx; Update calls it when a scheduled return
// sets off.
void Moving_Obj::Resume_Moving()
{
    if (Has_Anim_Script())
        Post_Anim_Event("event_move");
    m_sound.Play(m_move_sfx, true);
    Move_Particle(m_moving);
}

void Moving_Obj::On_Invoke(const Event_Invoke& invoke)
{
    if (m_event_id == 0 || static_cast<u32>(invoke.m_event_id) != m_event_id)
        return;
    // The low byte of m_kind tells on from off: nonzero starts the object, and zero sends it back
    // if m_rewind_on_exit is set.
    if ((invoke.m_kind & 0xFF) != 0)
        Start_Moving();
    else if (m_rewind_on_exit)
        Start_Return();
}

void Moving_Obj::Screen_Activate()
{
    Place_At_Start();
    Start_Initial();
    Level_Obj_Node::Screen_Activate();
}

void Moving_Obj::Screen_Deactivate()
{
    m_sound.Stop();
    Move_Particle(false);
    m_mover.Data().rewind_state = 0;
    m_mover.Reset_Motion();
    m_mover.Start(0);
    m_mover.Stop();
    m_move_state = move_idle;
    Level_Obj_Node::Screen_Deactivate();
}

void Moving_Obj::Update(float dt)
{
    if (m_mover.Data().num_points >= 2) {
        // Read before the mover advances, so that comparing it with the flag afterwards shows
        // whether the path ended in this very update.
        const bool was_running = m_mover.Has_Flag(Obj_Mover::Flag_Running);
        Vec2 position = m_position;
        float rotation = m_rotation;
        m_mover.Update(dt, m_position, &position, &rotation, nullptr);
        m_position = position;
        m_rotation = rotation;
        const Obj_Mover_Data& data = m_mover.Data();
        const bool easing_out = data.ease_state == 2;
        switch (m_move_state) {
        case move_start_requested:
            if (!easing_out) {
                Begin_Move();
                m_move_state = move_moving;
            }
            break;
        case move_return_requested:
            if (!easing_out) {
                m_mover.Schedule_Rewind(m_return_wait);
                m_move_state = move_waiting_to_return;
            }
            break;
        case move_waiting_to_return:
            if (data.rewind_state == 2) {
                Resume_Moving();
                m_move_state = move_returning;
            }
            break;
        case move_returning:
            if (data.rewind_state == 0) {
                Stop_Move_Effects();
                // When the return is over, a mover that still runs is treated as a fresh move,
                // start sound included; otherwise the object goes idle.
                if (m_mover.Has_Flag(Obj_Mover::Flag_Running)) {
                    Enter_Moving();
                    m_move_state = move_moving;
                } else {
                    m_move_state = move_idle;
                }
            }
            break;
        case move_moving:
            // The state stays move_moving after the path ends, but was_running is false from the
            // next update on, so Enter_Stopped is called here once per stop.
            if (was_running && !m_mover.Has_Flag(Obj_Mover::Flag_Running))
                Enter_Stopped();
            break;
        case move_stopping:
            if (!easing_out)
                m_move_state = move_idle;
            break;
        default:
            break;
        }
    }
    if (m_sound.Is_Set())
        m_sound.Set_Position(m_position);
    if (m_move_effect.Is_Running())
        m_move_effect.Move(Station_Transform(m_position, 0.0f));
    Level_Obj_Node::Update(dt);
}
