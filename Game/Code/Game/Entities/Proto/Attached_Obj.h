// Attached_Obj: a piece an actor carries on a bone (or on itself): its protoscene, how it turns,
// its polarity look, and how it flies off and fades once detached.
#pragma once

#include "Animations/Blend_Animator.h"
#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Engine/DG_System.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Actors/Actor_Definition.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"
#include "Particles/Particle_System.h"

#include <memory>

class Entity_Base;
class Entity_Generator;
class Hit_Reaction_Table;
class Particle_Manager;
struct Level_Services;

/// How an attached object turns (rot_mode).
enum Attached_Rotate_Mode : JQZ_ORVO::s32 {
    ROTATE_NONE = 0,
    ROTATE_BONE = 1,
    ROTATE_FACING_DIR = 2,
    ROTATE_OWNER = 3,
    ROTATE_CUSTOM = 4,
    ROTATE_BONE_NORMAL = 5,
};

/// Supplies the transform of an attached object instead of the bone rule (an enemy may).
class Attached_Transform_Source {
public:
    virtual ~Attached_Transform_Source() = default;
    /// True with out filled when the owner places this object itself.
    virtual bool Get_Attached_Transform(const class Attached_Obj& object, JQZ_ORVO::Mtx44& out) = 0;
};

/// An actor that carries attached objects and hands them out by index.
class Attached_Obj_Owner {
public:
    virtual ~Attached_Obj_Owner() = default;
    /// Entry i, or null when i is out of range.
    virtual class Attached_Obj* Get_Attached_Obj(JQZ_ORVO::u32 i) = 0;
    /// Number of entries.
    virtual JQZ_ORVO::u32 Get_Attached_Count() const = 0;
};

/// Makes into out the blend animator of blend animation id (global: from the global resources)
/// for a protoscene; out stays empty when there is none.
using Attached_Blend_Finder = void (*)(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator>& out,
                                       Protoscene_Helper& proto, JQZ_ORVO::u32 id, bool global);
/// Installs the finder attached objects use (null: the game's).
void Set_Attached_Blend_Finder(Attached_Blend_Finder finder);
/// The installed finder's answer, else the animation on the protoscene's first blend mesh (not global:
/// from the resources of the level the game runs, none without one).
void Find_Attached_Blend_Animation(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator>& out,
                                   Protoscene_Helper& proto, JQZ_ORVO::u32 id, bool global,
                                   const Level_Services* level);

/// Built and updated by its owner; lives as long as the owner. It listens to entity_spawn to hand
/// what its spawner made to the spawner (which the entity manager does not know).
class Attached_Obj : private Game_Event_Handler<Entity_Spawn_Event> {
public:
    /// Seconds-based constants of the detached flight.
    static constexpr float detach_drag = 6.0f;
    static constexpr float detach_gravity = 16.0f;
    /// Most persistent particle effects of one object.
    static constexpr JQZ_ORVO::u32 max_particles = 64;
    /// Obj ids of attached spawners come after this one (counted by the game, never reset).
    static constexpr JQZ_ORVO::u32 first_spawner_id = 1024;

    /// owner_dual_identity: the owner's definition has a dual identity.
    Attached_Obj(Entity_Base* owner, const Attached_Obj_Info& info, bool owner_dual_identity = false);
    ~Attached_Obj() override;
    Attached_Obj(const Attached_Obj&) = delete;
    Attached_Obj& operator=(const Attached_Obj&) = delete;

    /// Once per frame of the owner.
    void Update(float dt);
    /// Places the protoscene and its collision on the current (or detached) transform.
    void Update_Transform(float dt);
    /// Shows the look of the current alignment.
    void Apply_Flow_Align();
    /// Stores the own alignment; SWAP turns to the opposite of the current one.
    void Set_Flow_Align(JQZ_ORVO::s32 alignment);
    /// Flies off with the knock-back of the hit (attack type, attack direction -1 or 1) and fades.
    void Detach(JQZ_ORVO::u32 attack_type, float attack_direction, const Hit_Reaction_Table* reactions);
    /// The same with the attack type and direction of a hit record.
    void Detach(const Damage_Info& damage, const Hit_Reaction_Table* reactions);
    void Set_Visible(bool visible);
    void Set_Visibility_Colors(const float* multiply, const float* add);
    /// Off at once; on waits in Update until the collision object is not blocked.
    void Set_Collidable(bool on);

    /// The protoscene's anim script: an input set to a symbol or a number, a function called by
    /// name, and whether its last update raised an event (only while it runs). Without a
    /// protoscene or anim script they do nothing (false).
    void Set_Anim_Input(const char* name, const char* symbol);
    void Set_Anim_Number(const char* name, float value);
    void Post_Anim_Event(const char* name);
    bool Has_Anim_Event(JQZ_ORVO::u32 event_id) const;

    /// The emission rate of every persistent particle effect.
    void Set_Pfx_Rate(float rate);
    /// A one-shot of the particle effect at the current world transform.
    void Spawn_Particle();

    /// The spawner makes one entity at the current world transform; it gets the velocity and the
    /// owner's definition id in its spare word. Null without a spawner or when none was made.
    Entity_Base* Spawn_Entity(const JQZ_ORVO::Vec2& velocity);
    /// Entities the spawner made that are still listed.
    JQZ_ORVO::u32 Get_Spawned_Count() const;
    Entity_Generator* Get_Generator() const { return m_generator.get(); }

    /// The blend animator of the current protoscene: play at a rate (remembered), pause, looping
    /// (remembered), time as a fraction of the length (clamped). Without one they do nothing.
    void Play_Blend_Anim(float rate);
    void Pause_Blend_Anim();
    void Set_Blend_Anim_Looping(bool looping);
    void Set_Blend_Anim_Time(float fraction);
    JQZ_Ombrelite_Jul_2007::Blend_Animator* Get_Animator() const { return m_animator.Get(); }
    /// The spare protoscene of the dark (0) or light (1) look, when it is not the current one.
    Protoscene_Helper* Get_Spare_Proto(JQZ_ORVO::u32 index) const
    {
        return index < 2 ? m_spare_protos[index].Get() : nullptr;
    }

    /// The transform the object follows now (bone rule and rotation mode).
    JQZ_ORVO::Mtx44 Get_World_Transform() const;
    /// The local transform of a bone-rule matrix w by the rotation mode.
    JQZ_ORVO::Mtx44 Local_Transform(const JQZ_ORVO::Mtx44& w) const;

    const Attached_Obj_Info& Get_Def() const { return m_obj_def; }
    Protoscene_Helper* Get_Proto() const { return m_proto.Get(); }
    bool Is_Detached() const { return m_is_detached; }
    float Get_Detach_Life() const { return m_detach_life; }
    const JQZ_ORVO::Vec2& Get_Position() const { return m_position; }
    const JQZ_ORVO::Vec2& Get_Detach_Velocity() const { return m_detach_velocity; }
    const JQZ_ORVO::Vec2& Get_Scale_Used() const { return m_scale_used; }
    JQZ_ORVO::s32 Get_Bone_Index() const { return m_bone_index; }
    JQZ_ORVO::s32 Get_Own_Flow_Align() const { return m_flow_align; }
    float Get_Custom_Angle() const { return m_custom_angle; }
    void Set_Local_Matrix(const JQZ_ORVO::Mtx44& m) { m_local = m; }
    /// Installs the owner's transform source (null: none).
    void Set_Transform_Source(Attached_Transform_Source* source) { m_transform_source = source; }

private:
    class Transform_Updater;
    void On_Event(const Entity_Spawn_Event* payload) override;
    void Create_Particles();
    void Create_Spawner();
    void Create_Light_Dark_Protos();
    void Swap_Light_Dark(JQZ_ORVO::s32 alignment);
    bool Has_Persistent_Particles() const;
    /// The particle layer (-1: the gameplay layer, which the particle manager preloads into).
    JQZ_ORVO::s32 Particle_Layer(const Particle_Manager& particles) const;
    void Stop_Particles();
    JQZ_ORVO::Mtx44 Detached_Transform(float dt);
    JQZ_ORVO::s32 Current_Alignment() const;

    Entity_Base* m_owner;
    Attached_Obj_Info m_obj_def;
    bool m_owner_dual_identity;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_particles[max_particles];
    JQZ_ORVO::u32 m_particle_count = 0;
    std::unique_ptr<Entity_Generator> m_generator;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_proto;
    bool m_collidable = false;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_spare_protos[2];
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator> m_spare_animators[2];
    float m_blend_rate = 0.0f;
    bool m_blend_looping = false;
    JQZ_ORVO::s32 m_bone_index = 0;
    bool m_is_detached = false;
    float m_detach_life = 0.0f;
    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_detach_velocity = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_scale_used = {1.0f, 1.0f};
    float m_custom_angle = 0.0f;
    JQZ_ORVO::Mtx44 m_local = JQZ_ORVO::Mtx44::Identity();
    JQZ_ORVO::s32 m_flow_align;
    Attached_Transform_Source* m_transform_source = nullptr;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator> m_animator;
    std::unique_ptr<Transform_Updater> m_transform_updater;
};
