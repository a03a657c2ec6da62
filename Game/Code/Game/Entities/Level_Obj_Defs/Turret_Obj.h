// Turret_Def: a stationary gun that fires a barrage at players in range, announcing each shot, or
// (a bomb turret) drops bombs through an entity generator, one at a time.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

// Holds the state of a stationary gun that works through a timed cycle of shots. The private steps
// prepare a shot, fire it, choose its effects and stop firing, and the public getters expose that
// cycle without changing it. Barrage death notices and invokes arrive through two handler bases;
// these are inherited as protected, so outside code cannot treat a turret as one of those
// handlers. Bombs go through a generator kept by object id instead of by pointer.
class Turret_Def : public Level_Obj_Entity,
                   protected Game_Event_Handler<Barrage_Death_Notify_Event>,
                   protected Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 5;
    enum Visual_Type : JQZ_ORVO::s32 { visual_none = 0, visual_directed = 1, visual_half_circle = 2, visual_circle = 3 };

    Turret_Def(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Turret_Def() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Update_Transform() override;
    void On_Invoke(const Event_Invoke& invoke) override;
    void On_Kill() override;
    void Set_Active(bool active) override;
    void Screen_Activate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void On_Death(const Damage_Info& info) override;

    /// Where shots leave: the muzzle node, else the position.
    JQZ_ORVO::Vec2 Get_Origin() const;
    bool Is_Bomb_Turret() const;
    bool Is_Firing_Active() const { return m_firing_active; }
    bool Is_Prepared() const { return m_prepared; }
    float Get_Shoot_Timer() const { return m_shoot_timer; }
    float Get_Aim() const { return m_cur_rot; }
    JQZ_ORVO::u32 Get_Shots_Fired() const { return m_shots_fired; }
    JQZ_ORVO::s32 Get_Barrage_Obj_Id() const { return m_barrage_obj_id; }
    JQZ_ORVO::u32 Get_Barrage_Index() const { return m_barrage_index; }
    JQZ_ORVO::s32 Get_Next_Alignment() const { return m_next_align; }
    JQZ_ORVO::s32 Get_Previous_Alignment() const { return m_prev_align; }
    /// The game resources of the coming shot's prepare and muzzle effects (0: none).
    JQZ_ORVO::u32 Get_Prepare_Particle() const { return m_prepare_particle; }
    JQZ_ORVO::u32 Get_Muzzle_Particle() const { return m_muzzle_particle; }
    // Asks the effect itself, so the answer is independent of the m_prepared flag that Is_Prepared
    // returns.
    bool Is_Preparing_Effect() const { return m_prepare_effect.Is_Running(); }
    /// The body colour multiplier of the last Update_Graphics (RGBA).
    const float* Get_Body_Color() const { return m_body_color; }
    JQZ_ORVO::u32 Get_Bomb_Generator_Id() const { return m_bomb_generator; }

protected:
    void On_Event(const Barrage_Death_Notify_Event* notify) override;
    // Takes the same payload type as On_Invoke but by pointer, through the handler base, so
    // invokes have two entry points to keep in step.
    void On_Event(const Event_Invoke* invoke) override;

private:
    void Prepare();
    void Fire();
    void Select_Effects();
    void Stop_Firing();
    void Apply_Visibility();
    JQZ_ORVO::s32 Alignment_Of(JQZ_ORVO::u32 index) const;
    bool Fires_Beam() const;
    void Set_Body_Color(const float* rgba);

    JQZ_ORVO::u32 m_shoot_times = 0;
    JQZ_ORVO::u32 m_shots_fired = 0;
    // Has no initial value here, so it must be set before the first read; m_shoot_interval below
    // has the same need.
    float m_detect_radius;
    bool m_firing_active = false;
    float m_initial_delay = 0.0f;
    float m_lifetime = 0.0f;
    bool m_follow_player = false;
    float m_shoot_interval;
    float m_shoot_timer = 0.0f;
    bool m_prepared = false;
    Station_Effect m_prepare_effect;
    float m_cur_rot = 0.0f;
    JQZ_ORVO::u32 m_barrage_id = 0;
    // Starts at -1 while m_barrage_id starts at 0, so one test for the starting state cannot serve
    // both.
    JQZ_ORVO::s32 m_barrage_obj_id = -1;
    JQZ_ORVO::u32 m_prepare_particle = 0;
    JQZ_ORVO::u32 m_muzzle_particle = 0;
    JQZ_ORVO::u32 m_reset_event_id = 0;
    JQZ_ORVO::u32 m_barrage_index = 0;
    JQZ_ORVO::s32 m_next_align = 0;
    JQZ_ORVO::s32 m_prev_align = 0;
    // Kept as a plain s32, so it can hold numbers outside Visual_Type and code that switches on it
    // has to cope with them.
    JQZ_ORVO::s32 m_visual_type = visual_directed;
    JQZ_ORVO::u32 m_turret_type = 0;
    bool m_hide_when_inactive = false;
    JQZ_ORVO::u32 m_activate_event_id = 0;
    JQZ_ORVO::u32 m_deactivate_event_id = 0;
    // A new tween holds the largest float until it is given a value, so this one and m_flash need
    // Set_Value before Value is used in a colour or Start_Value runs from it.
    Float_Tween m_brightness;
    Float_Tween m_flash;
    bool m_spawn_barrage_pfx = true;
    /// The bomb generator by object id (0: none), looked up on use.
    JQZ_ORVO::u32 m_bomb_generator = 0;
    // Starts as all ones, which as a multiplier changes nothing. Get_Body_Color returns a pointer
    // to this array, valid only as long as the turret lives.
    float m_body_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Player_Meeting_Log m_met{"turret"};
};
