// Chaos_Node, Chaos_Beam, Chaos_Platform and Chaos_Rotater: the targets on the last boss's wheel,
// the beams that join them to the boss, the platforms that fade in and out, and the arena's
// turntable whose layers of objects the boss speeds up, slows down and reverses per phase.
#pragma once

#include "Animations/Blend_Animator.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Bosses/Tractor_Beam.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Node.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Util/Fast_Random.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
}
class Attracted_Texture;
class Boss_Chaos;
class Chaos_Beam;

/// One target on the boss's wheel. The boss places it; when destroyed it hops back into the boss
/// and reports itself with the invoke "boss_chaos_node_destroyed", whose second value names the
/// player who struck it down (index + 1; 0: no player).
class Chaos_Node : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 obj_type = 45;
    static constexpr JQZ_ORVO::u32 no_ring = 255;
    static constexpr JQZ_ORVO::u32 beam_definition = 0xA0F4328Eu;
    static constexpr JQZ_ORVO::u32 scene_id = 0xA5B24173u;

    Chaos_Node(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Chaos_Node() override;

    void Initialize() override;
    void Update(float dt) override;
    /// The hit shake and the loop's position.
    void Update_Graphics(float dt) override;
    /// The scene shaken, spun about y and turned; the hit box at the position.
    void Update_Transform() override;
    void Screen_Activate() override;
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
    /// Who dealt the lethal blow: its attacker id (-1 until struck down).
    JQZ_ORVO::s32 Get_Killer() const { return m_killer; }

    /// The node's beam (every node makes one); null once it is gone.
    Chaos_Beam* Beam() const;
    /// The scene's looped blend animation, or null.
    JQZ_Ombrelite_Jul_2007::Blend_Animator* Get_Blend_Animation() const { return m_blend.Get(); }

private:
    Entity_Base* Parent() const;
    void Dying_Step(float dt);
    /// Tints the scene with the colour of its flow.
    void Show_Flow_Colour();

    JQZ_ORVO::u32 m_parent_id = 0;
    JQZ_ORVO::u32 m_beam_id = 0;
    bool m_has_beam = false;
    bool m_has_parent = false;
    float m_hit_cooldown = 0.0f;
    float m_hit_flash = 0.0f;
    float m_running_time = 0.0f;
    JQZ_ORVO::u32 m_ring = no_ring;
    JQZ_ORVO::u32 m_hop_count = 0;
    float m_hop_timer = 0.0f;
    bool m_reported = false;
    JQZ_ORVO::s32 m_killer = -1;
    JQZ_ORVO::Vec2 m_shake = {0.0f, 0.0f};
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_particles;
    Looped_Audio_Event m_loop;
    /// The scene's looped blend animation (none when the scene has none), and how long it has stood.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator> m_blend;
    float m_blend_idle = 0.0f;
    Player_Meeting_Log m_met{"boss_chaos_node"};
};

/// The hurting line from the boss to one node; it takes its node's flow and shows where a player
/// touches it.
class Chaos_Beam : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 obj_type = 46;

    Chaos_Beam(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void On_Player_Touch(JQZ_ORVO::u32 player) override { m_met.Met(m_obj_id, player, "touches it"); }
    ~Chaos_Beam() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Update_Transform() override;
    void Set_Flow_Align_Raw(JQZ_ORVO::s32 value) override;
    void Screen_Activate() override;
    /// Off, its collision object no longer hurts and the contact effects stop.
    void Set_Active(bool on) override;

    /// The unit direction from the boss to the node.
    void Set_Direction(const JQZ_ORVO::Vec2& direction);
    void Set_Length(float length) { m_length = length; }
    float Get_Length() const { return m_length; }
    bool Is_Beam_On() const { return m_active; }
    bool Is_Contact_Shown(JQZ_ORVO::u32 player) const { return player < 2 && m_contacts[player].shown; }

private:
    struct Contact {
        JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> inner;
        JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> outer;
        bool shown = false;
    };
    void Start_Contact(Contact& contact);
    void Stop_Contact(Contact& contact);

    bool m_active = false;
    Contact m_contacts[2];
    JQZ_ORVO::Vec2 m_direction = {0.0f, 1.0f};
    float m_length = 0.0f;
    Player_Meeting_Log m_met{"chaos_beam"};
};

/// One of the turntable's platforms: it fades in when its layer is wanted, holds players while
/// solid, and shakes and vanishes when its layer is let go.
class Chaos_Platform : public Level_Obj_Node {
public:
    static constexpr JQZ_ORVO::s32 obj_type = 47;
    enum State : JQZ_ORVO::u32 { state_appearing = 0, state_solid = 1, state_vanishing = 2, state_gone = 3 };
    /// The corner pieces at its two ends.
    static constexpr JQZ_ORVO::u32 corner_definition = 0x44EED1DEu;

    Chaos_Platform(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Chaos_Platform() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Set_Visible(bool visible) override;
    void Screen_Activate() override;

    /// The corner pieces, the body and the scene together.
    void Set_Solid(bool on);
    /// Wanted: a vanishing or gone platform appears; not wanted: an appearing or solid one vanishes.
    void Set_Wanted(bool on);
    bool Is_Wanted() const { return m_wanted; }
    JQZ_ORVO::u32 Get_State() const { return m_state; }
    float Get_Alpha() const { return m_alpha; }
    bool Is_Body_Enabled() const;
    const Attracted_Texture* Get_Texture() const { return m_texture.Get(); }

private:
    void Set_Alpha(float alpha);
    void Step_State(float dt);

    JQZ_ORVO::Owner_Ptr<Attracted_Texture> m_texture;
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_body;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_particles;
    Fast_Random m_random;
    bool m_first_activation = true;
    JQZ_ORVO::u32 m_state = state_gone;
    float m_state_timer = 0.0f;
    bool m_wanted = false;
    bool m_shaking = false;
    JQZ_ORVO::Vec2 m_shaken = {0.0f, 0.0f};
    float m_alpha = 0.0f;
    bool m_body_on = false;
    Player_Meeting_Log m_met{"chaos_platform"};
};

/// The arena's turntable: objects the level script lists turn around its centre in four layers.
class Chaos_Rotater : public Level_Obj_Entity, private Game_Event_Handler<Entity_Remove_Event> {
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

    /// The own tractor beam carries the level's players.
    void On_Added_To_Level() override;
    void Initialize() override;
    void Update(float dt) override;
    /// An object it turns that leaves the level leaves its list.
    void On_Event(const Entity_Remove_Event* payload) override;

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
    /// The beam that carries fallen players to the wanted platforms: the rotater's own unless
    /// another is set (not owned; null: none).
    void Set_Tractor_Beam(Chaos_Tractor* beam);
    Chaos_Tractor* Get_Tractor_Beam() const { return m_tractor; }

    const Layer& Get_Layer(JQZ_ORVO::u32 n) const { return m_layers[n - 1]; }
    JQZ_ORVO::u32 Get_Object_Count() const { return static_cast<JQZ_ORVO::u32>(m_objects.size()); }
    const Object& Get_Object(JQZ_ORVO::u32 i) const { return m_objects[i]; }

private:
    bool Valid_Layer(JQZ_ORVO::u32 n) const;
    void Step_Layers(float dt);
    void Move_Objects(float dt);
    /// Set_Wanted on every platform of layer n.
    void Want_Layer(JQZ_ORVO::u32 n, bool wanted);

    Layer m_layers[max_layer_count];
    bool m_started = false;
    bool m_placeholder_filled = false;
    std::vector<Object> m_objects;
    Tractor_Beam m_own_tractor;
    Chaos_Tractor* m_tractor = &m_own_tractor;
    std::vector<JQZ_ORVO::Vec2> m_landing;
};
