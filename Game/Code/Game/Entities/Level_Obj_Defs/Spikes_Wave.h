// Spikes_Wave: a row of spikes raised one after another along a straight line, each rising and
// sinking again; reports when the wave has passed.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Actors/Obj_Mover.h"
#include "Util/Fast_Random.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <vector>

class Spikes_Wave : public Level_Obj_Entity, public Obj_Mover_Owner {
public:
    static constexpr JQZ_ORVO::s32 type_id = 13;
    enum Wave_State : JQZ_ORVO::s32 { wave_idle = 0, wave_running = 1, wave_finishing = 2, wave_start_requested = 4 };
    enum Spike_Phase : JQZ_ORVO::s32 { spike_down = 0, spike_rising = 1, spike_sinking = 2 };
    /// One spike of the pool, reused in turn. Base and top are relative to the start point.
    struct Spike {
        JQZ_ORVO::Vec2 base;
        JQZ_ORVO::Vec2 top;
        JQZ_ORVO::Ref_Ptr<Protoscene_Helper> proto;
        JQZ_ORVO::Ref_Ptr<Collision_Object> collision;
        float phase_time;
        JQZ_ORVO::s32 phase;
        float rotation;
        JQZ_ORVO::u32 shown;
    };

    Spikes_Wave(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void On_Player_Touch(JQZ_ORVO::u32 player) override { m_met.Met(m_obj_id, player, "touches it"); }
    ~Spikes_Wave() override;

    void Initialize() override;
    void Update(float dt) override;
    void On_Kill() override;
    JQZ_ORVO::AA_Box_2D Get_Bounding_Box() override;
    void Visit_State(Entity_State_Visitor& visitor) override;

    /// The next update starts the wave (an unusable wave refuses).
    void Trigger();
    /// The wave runs the other way.
    void Reverse();

    Obj_Mover& Get_Path_Mover() override { return m_path; }
    JQZ_ORVO::s32 Get_State() const { return m_state; }
    bool Is_Usable() const { return m_usable; }
    const std::vector<Spike>& Get_Spikes() const { return m_spikes; }
    /// The start point of the wave.
    JQZ_ORVO::Vec2 Get_Start_Point() const;
    /// Every spike raised since the last start, as its base's distance along the direction.
    const std::vector<float>& Get_Raised_Offsets() const { return m_raised; }

private:
    void Start();
    void Spawn_Spike();
    void Place_Spike(Spike& spike, const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& to, float g);

    std::vector<Spike> m_spikes;
    JQZ_ORVO::u32 m_next_index = 0;
    float m_spawn_timer = 0.0f;
    JQZ_ORVO::Vec2 m_pos_vec = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_pos = {0.0f, 0.0f};
    float m_path_length = 0.0f;
    Obj_Mover m_path;
    JQZ_ORVO::Vec2 m_dir = {1.0f, 0.0f};
    JQZ_ORVO::u32 m_start_index = 0;
    JQZ_ORVO::s32 m_state = wave_idle;
    JQZ_ORVO::u32 m_done_event_id = 0;
    Looped_Audio_Event m_sound;
    Fast_Random m_random;
    bool m_usable = false;
    std::vector<float> m_raised;
    Player_Meeting_Log m_met{"spikes_wave"};
};
