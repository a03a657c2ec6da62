// Level_Skeleton_Particles: the particles a boss's skeleton effect strings along its bones, made by
// the level's particle manager in its gameplay layer.
#pragma once

#include "Game/Gfx_Effects/Gfx_Skeleton.h"

#include "Containers/Ref_Counted.h"

#include <vector>

struct Level_Services;
namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
}

class Level_Skeleton_Particles : public Skeleton_Particles {
public:
    /// Effects of the level (none without a particle manager: every Create gives -1).
    explicit Level_Skeleton_Particles(const Level_Services* level);
    ~Level_Skeleton_Particles() override;
    Level_Skeleton_Particles(const Level_Skeleton_Particles&) = delete;
    Level_Skeleton_Particles& operator=(const Level_Skeleton_Particles&) = delete;

    JQZ_ORVO::s32 Create(JQZ_ORVO::u32 id) override;
    void Set_Scale(JQZ_ORVO::s32 handle, float scale) override;
    void Move(JQZ_ORVO::s32 handle, const JQZ_ORVO::Vec3& position) override;
    void Set_Transform(JQZ_ORVO::s32 handle, const JQZ_ORVO::Mtx44& transform) override;
    bool Is_Alive(JQZ_ORVO::s32 handle) override;
    void Release(JQZ_ORVO::s32 handle) override;

    /// Effects held now.
    JQZ_ORVO::u32 Get_Live_Count() const;

private:
    using Effect_Ref = JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>;
    struct Entry {
        Effect_Ref effect;
        bool used = false;
    };
    JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* Effect(JQZ_ORVO::s32 handle) const;

    const Level_Services* m_level;
    /// Handles are indices; a released entry is taken again by the next Create.
    std::vector<Entry> m_entries;
};
