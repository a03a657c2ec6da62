// Gfx_Skeleton: particle effects strung along every bone of a skeleton, moved with its animation.
#pragma once

#include "Game/Gfx_Effects/Bone_Util.h"

#include "Base/Types.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec3.h"

#include <memory>

class Proto_Bone_Set;
class Protoscene_Helper;

/// Where an effect's particles come from (the level's particle manager in the game).
class Skeleton_Particles {
public:
    virtual ~Skeleton_Particles() = default;
    /// A new effect of id; -1 when none could be made.
    virtual JQZ_ORVO::s32 Create(JQZ_ORVO::u32 id) = 0;
    virtual void Set_Scale(JQZ_ORVO::s32 handle, float scale) = 0;
    virtual void Move(JQZ_ORVO::s32 handle, const JQZ_ORVO::Vec3& position) = 0;
    /// Places and turns the effect; by default only places it.
    virtual void Set_Transform(JQZ_ORVO::s32 handle, const JQZ_ORVO::Mtx44& transform)
    {
        Move(handle, {transform.m[12], transform.m[13], transform.m[14]});
    }
    virtual bool Is_Alive(JQZ_ORVO::s32 handle) = 0;
    /// Stops the effect and lets it go.
    virtual void Release(JQZ_ORVO::s32 handle) = 0;
};

class Gfx_Skeleton {
public:
    /// Bones plus extras stay below this.
    static constexpr JQZ_ORVO::u32 max_bones = 40;
    static constexpr JQZ_ORVO::u32 max_particles = 40;
    static constexpr JQZ_ORVO::u32 max_extras = 8;
    static constexpr JQZ_ORVO::u32 max_overrides = 64;

    struct Override {
        JQZ_ORVO::u32 bone_id;
        JQZ_ORVO::u32 particle_id;
        float scale;
    };

    /// Follows bones (not owned) with particles every step; default_particle 0 makes it inert. A
    /// skeleton whose bones and extras reach 40 is refused with an error line and stays inert.
    Gfx_Skeleton(const Proto_Bone_Set& bones, Skeleton_Particles& particles, float step, JQZ_ORVO::u32 default_particle,
                 const Bone_Extra* extras, JQZ_ORVO::u32 extra_count, const Override* overrides,
                 JQZ_ORVO::u32 override_count);
    ~Gfx_Skeleton();
    Gfx_Skeleton(const Gfx_Skeleton&) = delete;
    Gfx_Skeleton& operator=(const Gfx_Skeleton&) = delete;

    /// Index of the first bone named id, 0 when none.
    JQZ_ORVO::u32 Find_Bone(JQZ_ORVO::u32 id) const;
    /// Places the particles on the pose under root.
    void Update(float dt, const JQZ_ORVO::Mtx44& root);
    /// From now on updates itself on proto's pose under its root every frame, right after the
    /// animation (a node of proto's graph that depends on its animation). Nothing happens for a
    /// protoscene that has no graph node to follow.
    void Follow(Protoscene_Helper& proto);
    /// A node runs the updates.
    bool Is_Following() const { return m_updater != nullptr; }

    void Set_Intensity(float intensity) { m_intensity = intensity; }
    float Get_Intensity() const { return m_intensity; }
    bool Is_Inert() const { return m_default_particle == 0; }
    bool All_Alive() const { return m_all_alive; }
    /// The particle of slot k of segment s, -1 when empty, and where it stands.
    JQZ_ORVO::s32 Get_Particle(JQZ_ORVO::u32 s, JQZ_ORVO::u32 k) const { return m_slots[s][k].handle; }
    const JQZ_ORVO::Vec3& Get_Position(JQZ_ORVO::u32 s, JQZ_ORVO::u32 k) const { return m_slots[s][k].position; }
    float Get_Carried(JQZ_ORVO::u32 i) const { return m_carried[i]; }

private:
    class Updater;
    struct Slot {
        JQZ_ORVO::s32 handle = -1;
        JQZ_ORVO::Vec3 position = {0.0f, 0.0f, 0.0f};
    };
    void Fill_Segment(JQZ_ORVO::u32 s, JQZ_ORVO::u32 from);
    void Place_Particle(Slot& slot, const JQZ_ORVO::Vec3& position, JQZ_ORVO::u32 id, float scale);
    void Release_Slot(Slot& slot);

    const Proto_Bone_Set& m_bones;
    Skeleton_Particles& m_particles;
    float m_intensity = 1.0f;
    float m_step;
    JQZ_ORVO::u32 m_default_particle;
    bool m_all_alive = true;
    JQZ_ORVO::u32 m_bone_count = 0;
    JQZ_ORVO::u32 m_extra_bones[max_extras] = {};
    JQZ_ORVO::Vec3 m_extra_offsets[max_extras] = {};
    JQZ_ORVO::u32 m_extra_count = 0;
    JQZ_ORVO::u32 m_segment_particle[max_bones] = {};
    float m_segment_scale[max_bones] = {};
    Slot m_slots[max_bones][max_particles];
    JQZ_ORVO::Mtx44 m_joints[max_bones] = {};
    float m_carried[max_bones] = {};
    std::unique_ptr<Updater> m_updater;
};
