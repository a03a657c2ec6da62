// Chaos_Node and Chaos_Rotater: the targets on the last boss's wheel, and the arena's turntable
// whose layers of objects the boss speeds up, slows down and reverses per phase.
#pragma once

#include "Game/Entities/Level_Object_Base.h"

#include <vector>

class Boss_Chaos;

/// One target on the boss's wheel. The boss places it; when destroyed it hops back into the boss
/// and reports itself with the invoke "boss_chaos_node_destroyed".
class Chaos_Node : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 obj_type = 45;
    static constexpr JQZ_ORVO::u32 no_ring = 255;

    Chaos_Node(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Update(float dt) override;
    bool Can_Be_Hit(JQZ_ORVO::u32 player, JQZ_ORVO::u32 attack_bits) override;
    float Get_Hit_Interval() override { return 0.08f; }
    JQZ_ORVO::s32 Get_Hit_Score() override { return 100; }
    JQZ_ORVO::s32 Get_Kill_Score(JQZ_ORVO::u32 flag) override { return flag != 0 ? 1000 : 500; }
    bool Hit_Cooldown_Expired() override { return m_hit_cooldown <= 0.0f; }
    /// Swap (2) turns dark to light and light to dark; neutral stays neutral.
    void Set_Flow_Align_Raw(JQZ_ORVO::s32 value) override;
    void Apply_Damage(const Damage_Info& info) override;
    void On_Death(const Damage_Info& info) override;

    /// The boss that owns the wheel (by id: checked on use).
    void Set_Parent(const Entity_Base& boss) { m_parent_id = boss.Get_Obj_Id(); }
    void Set_Ring(JQZ_ORVO::u32 ring) { m_ring = ring; }
    JQZ_ORVO::u32 Get_Ring() const { return m_ring; }
    JQZ_ORVO::u32 Get_Hop_Count() const { return m_hop_count; }
    float Get_Hit_Flash() const { return m_hit_flash; }

private:
    Entity_Base* Parent() const;
    void Dying_Step(float dt);

    JQZ_ORVO::u32 m_parent_id = 0;
    bool m_has_parent = false;
    float m_hit_cooldown = 0.0f;
    float m_hit_flash = 0.0f;
    float m_running_time = 0.0f;
    JQZ_ORVO::u32 m_ring = no_ring;
    JQZ_ORVO::u32 m_hop_count = 0;
    float m_hop_timer = 0.0f;
    bool m_reported = false;
};

/// The arena's turntable: objects the level script lists turn around its centre in four layers.
class Chaos_Rotater : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 obj_type = 44;
    static constexpr JQZ_ORVO::u32 max_layer_count = 4;
    static constexpr JQZ_ORVO::u32 no_object = 0xFFFF;

    struct Layer {
        float start = 0.0f;
        float end = 0.0f;
        float target = 0.0f;
        float value = 1.0f;
        float hold = -1.0f;
        float ramp_up = 0.0f;
        float ramp_down = -1.0f;
        JQZ_ORVO::u32 state = 0; ///< 0 idle, 1 ramping up, 2 holding, 3 ramping down
        float timer = 0.0f;
        bool changed = false;
    };
    struct Object {
        JQZ_ORVO::u32 obj_id = no_object;
        JQZ_ORVO::u32 obj_type = 0;
        JQZ_ORVO::Vec2 dir = {0.0f, 0.0f};
        float distance = 0.0f;
        JQZ_ORVO::Vec2 position = {0.0f, 0.0f};
        float angular_speed = 0.0f;
        float angle = 0.0f;
        JQZ_ORVO::u32 layer = 1;
    };

    Chaos_Rotater(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Update(float dt) override;

    /// Appends an object the rotater turns (the first call only fills the placeholder entry 0).
    void Add_Target_Point(const JQZ_ORVO::Vec2& point, float speed_degrees, JQZ_ORVO::u32 layer,
                          JQZ_ORVO::u32 definition);
    /// Makes the listed objects (every one for key 0, else those of definition key).
    void Create_Objects(JQZ_ORVO::u32 key);
    /// Layer n (1 to 4) ramps to the multiplier over 1 s; its platforms are wanted.
    void Activate_Layer(JQZ_ORVO::u32 n, float mult);
    /// Layer n ramps to a standstill over 3 s; its platforms are not wanted.
    void Deactivate_Layer(JQZ_ORVO::u32 n);
    void Start() { m_started = true; }
    bool Is_Started() const { return m_started; }
    void Set_Objects_Visible(bool visible);

    const Layer& Get_Layer(JQZ_ORVO::u32 n) const { return m_layers[n - 1]; }
    JQZ_ORVO::u32 Get_Object_Count() const { return static_cast<JQZ_ORVO::u32>(m_objects.size()); }
    const Object& Get_Object(JQZ_ORVO::u32 i) const { return m_objects[i]; }

private:
    bool Valid_Layer(JQZ_ORVO::u32 n) const;
    void Step_Layers(float dt);
    void Move_Objects(float dt);

    Layer m_layers[max_layer_count];
    bool m_started = false;
    bool m_placeholder_filled = false;
    std::vector<Object> m_objects;
};
