// Boss_Chaos: the last boss. It sits at the centre of a turning arena and is reached only through
// the wheels of nodes it spawns in three phases; the level script runs the attacks between them.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Game/Entities/Bosses/Boss_Base.h"

class Ball_Of_Awesome;
class Chaos_Rotater;
class Protoscene_Helper;
class Skeleton_Particles;

class Boss_Chaos : public Boss_Base {
public:
    static constexpr JQZ_ORVO::s32 inactive_phase_id = -1;
    static constexpr JQZ_ORVO::u32 phase_count = 3;
    static constexpr JQZ_ORVO::u32 max_nodes = 64;
    /// The node definition the wheel spawns.
    static constexpr JQZ_ORVO::u32 node_definition = 0x8E2FB43Eu;
    static constexpr JQZ_ORVO::u32 rotater_item = 0xACF9D94Cu;
    /// The arena's launch pads, one per player, in this order.
    static constexpr JQZ_ORVO::u32 launchpad_items[2] = {0x7413A4E4u, 0x4B47C28Du};
    static constexpr JQZ_ORVO::u32 max_launchpads = 2;

    struct Phase_Info {
        JQZ_ORVO::u32 num_nodes_to_spawn_total;
        JQZ_ORVO::u32 ring_counts[3];
        float ring_radius[3];
        JQZ_ORVO::u32 layers_at_start;
        JQZ_ORVO::u32 layers_at_end;
    };
    struct Pulse {
        bool active = false;
        float timer = 0.0f;
        float value = 0.0f;
        float angle = 0.0f;
        float speed = 12.0f;
        float pause = 0.8f;
    };
    struct Node_Entry {
        JQZ_ORVO::u32 node_id;
        JQZ_ORVO::s32 disco_idx;
    };

    Boss_Chaos(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, const Actor_Def& def,
               lua_State* state);
    ~Boss_Chaos() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Screen_Activate() override;
    void On_Death(const Damage_Info& info) override;
    JQZ_ORVO::Vec2 Get_Checkpoint_Pos(JQZ_ORVO::u32 checkpoint_id) override;
    void On_Invoke_Queued(const Event_Invoke& invoke) override;

    JQZ_ORVO::s32 Get_Phase() const { return m_phase_id; }
    bool Is_Phase_Done() const { return m_phase_done; }
    const Phase_Info& Get_Phase_Info() const { return m_phases[m_phase_id < 0 ? 0 : m_phase_id]; }
    JQZ_ORVO::s32 Get_Intro_State() const { return m_intro_state; }
    JQZ_ORVO::u32 Get_Node_Count() const { return m_node_count; }
    const Node_Entry& Get_Node(JQZ_ORVO::u32 i) const { return m_node_ids[i]; }
    JQZ_ORVO::u32 Get_Destroyed_Count() const { return m_destroyed_count; }
    float Get_Wheel_Angle() const { return m_wheel_angle; }
    bool Is_Swap_Warning_On() const { return m_swap_warning_on; }
    bool Is_End_Reached() const { return m_end_reached; }
    const Pulse& Get_Pulse() const { return m_pulse; }
    float Get_Ring_Alpha() const { return m_ring_alpha; }
    /// The effect that draws the nodes (made in Initialize).
    const Ball_Of_Awesome* Get_Ball() const { return m_ball.Get(); }
    JQZ_ORVO::u32 Get_Launchpad_Count() const { return m_launchpad_count; }
    JQZ_ORVO::u32 Get_Launchpad(JQZ_ORVO::u32 i) const { return m_launchpad_ids[i]; }
    bool Are_Launchpads_On() const { return m_launchpads_on; }
    /// The share (0 to 1) of the played wheels' nodes not yet destroyed: what the boss bar shows.
    float Get_Fight_Left() const;

private:
    Chaos_Rotater* Rotater() const;
    void Update_Intro(float dt);
    void Update_Wheel(float dt);
    void Update_Flow_Swap(float dt);
    void Update_Ending(float dt);
    void Update_Pulse(float dt);
    void Update_Rings(float dt);
    void Update_Ball(float dt);
    void Start_Phase();
    void End_Phase();
    void Spawn_Nodes();
    void On_Node_Attacked();
    /// struck_by: the index + 1 of the player who struck the node down (0: none).
    void On_Node_Destroyed(JQZ_ORVO::s32 src_id, JQZ_ORVO::u32 struck_by);
    void Take_Cameras();
    void Follow_Cameras(float dt);
    void Set_Players_Input(bool on);
    void Set_Players_Visible(bool on);
    void Start_Tractor_Beam(float hold);
    void Rescue_Fallen_Players();
    void Find_Launchpads();
    void Enable_Launchpads();
    void Update_Launchpads(float dt);
    /// Calls each counted node (an existing, living, initialised node of the wheel).
    template <class Fn> void For_Counted_Nodes(Fn fn);

    /// Where the ball's particles come from; outlives the ball.
    JQZ_ORVO::Owner_Ptr<Skeleton_Particles> m_ball_particles;
    JQZ_ORVO::Owner_Ptr<Ball_Of_Awesome> m_ball;
    float m_ball_speed = 1.0f;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_ring_a;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_ring_b;
    Pulse m_pulse;
    float m_ring_angle = 0.0f;
    float m_counter_timer = 0.0f;
    bool m_counter_pending = false;
    float m_ring_alpha = 0.0f;
    float m_ring_alpha_target = 0.0f;
    JQZ_ORVO::s32 m_phase_id = inactive_phase_id;
    bool m_phase_done = false;
    bool m_flashback = false;
    JQZ_ORVO::u32 m_launchpad_ids[max_launchpads] = {0, 0};
    JQZ_ORVO::u32 m_launchpad_count = 0;
    bool m_launchpads_on = false;
    Phase_Info m_phases[phase_count];
    /// How many of the phases its level plays before the last blow (its "wheels" attribute): the
    /// bar counts their nodes only, so that it is empty when the level deals that blow.
    JQZ_ORVO::s32 m_wheels = phase_count;
    bool m_swap_warning_on = false;
    float m_swap_timer = 0.0f;
    float m_spawn_delay = 0.0f;
    bool m_nodes_spawned = false;
    float m_wheel_pause = 0.0f;
    JQZ_ORVO::u32 m_destroyed_count = 0;
    float m_wheel_angle = 0.0f;
    bool m_node_flow_to_ball = true;
    Node_Entry m_node_ids[max_nodes];
    JQZ_ORVO::u32 m_node_count = 0;
    /// The arena's turntable, by id (checked on use).
    JQZ_ORVO::u32 m_rotater_id = 0;
    bool m_has_rotater = false;
    JQZ_ORVO::Vec2 m_cam_start = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_cam_pos[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float m_cam_distance = -95.0f;
    float m_cam_follow = 0.7f;
    bool m_cam_on = false;
    bool m_end_reached = false;
    float m_end_timer = 0.0f;
    float m_explosion_timer = 0.0f;
    JQZ_ORVO::s32 m_intro_state = 0;
    float m_intro_timer = 0.0f;
    bool m_players_hidden = false;
};
