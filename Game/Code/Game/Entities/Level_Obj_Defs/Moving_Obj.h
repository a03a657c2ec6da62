// Moving_Obj: a level object node that travels along a path, started, stopped and sent back by events.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Level_Obj_Node.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Actors/Obj_Mover.h"

// Describes an object that owns the path it travels on: m_mover holds the path and its motion, and
// m_move_state records what Update still has to do with it. Subclasses change single steps by
// overriding the virtual operations, and call the base version to keep sound and particle in step.
class Moving_Obj : public Level_Obj_Node, public Obj_Mover_Owner {
public:
    // The two requested states last until Update finds no ease-out running. A return passes
    // through 2, 3 and 4, then ends in 5 if the mover still runs or in 0 if it does not.
    enum Move_State : JQZ_ORVO::s32 {
        move_idle = 0,
        move_start_requested = 1,
        move_return_requested = 2,
        move_waiting_to_return = 3,
        move_returning = 4,
        move_moving = 5,
        move_stopping = 6,
    };

    Moving_Obj(JQZ_ORVO::s32 obj_type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Moving_Obj() override;

    void Initialize() override;
    void Inherit_From(Entity_Base* spawner) override;
    void Update(float dt) override;
    void On_Invoke(const Event_Invoke& invoke) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    JQZ_ORVO::AA_Box_2D Get_Bounding_Box() override;

    // Operations added by moving objects.
    virtual void Start_Moving();
    virtual void Stop_Move_Effects();
    virtual void Begin_Move();
    virtual void Stop_Moving();
    virtual void Start_Return();
    virtual void Start_Initial();
    virtual void Enter_Stopped();
    virtual void Enter_Moving();
    virtual void Resume_Moving();
    virtual JQZ_ORVO::AA_Box_2D Get_Local_Box();

    Obj_Mover& Get_Path_Mover() override { return m_mover; }
    void Set_Moving(bool moving);
    void Set_Loop_Mode(JQZ_ORVO::s32 mode);
    JQZ_ORVO::s32 Get_Move_State() const { return m_move_state; }
    bool Is_Moving_Flag() const { return m_moving; }
    /// The move particle ("move_pfx"), made at the first Set_Moving and kept.
    const Station_Effect& Get_Move_Effect() const { return m_move_effect; }

protected:
    float m_initial_delay = 0.0f;
    JQZ_ORVO::s32 m_loop_mode = Loop_Back_And_Forth;
    JQZ_ORVO::s32 m_move_state = move_idle;
    JQZ_ORVO::u32 m_start_sfx = 0;
    JQZ_ORVO::u32 m_move_sfx = 0;
    Looped_Audio_Event m_sound;
    // Gates the move particle and not the motion: Enter_Moving hands it to Move_Particle, so the
    // particle stays dark until Set_Moving(true).
    bool m_moving = false;
    JQZ_ORVO::u32 m_move_pfx = 0;
    Station_Effect m_move_effect;
    float m_return_wait = 1.0f;
    bool m_rewind_on_exit = true;
    // Zero until Initialize computes it from the path and the local box.
    JQZ_ORVO::AA_Box_2D m_bounds = {0.0f, 0.0f, 0.0f, 0.0f};
    Obj_Mover m_mover;

private:
    void Place_At_Start();
    /// The move particle on (1.0) or off (0.0); nothing without "move_pfx".
    void Move_Particle(bool on);
};
