// Scene_Decoration: a scene of the data placed in a level layer, animated and steered by scripts.
#pragma once

#include "Game/Entities/Decoration.h"

/// Decoration kind 1.
class Scene_Decoration final : public Decoration {
public:
    // The manager is kept by reference, not copied, so it must stay alive for as long as the
    // decoration may use it.
    Scene_Decoration(const Decoration_Def& def, Decoration_Manager& manager);
    ~Scene_Decoration() override;

    void Activate() override;
    // Clears the flag and nothing else, so the object stays intact and can be activated again.
    void Deactivate() override { m_active = false; }
    bool Is_Active() const override { return m_active; }

    void Set_Anim_Rate(float rate);
    void Call_Anim_Action(const char* action);
    bool Check_Anim_Event(JQZ_ORVO::u32 event_id) const;
    void Set_Visibility(bool visible);
    void Set_Visibility_Subset(JQZ_ORVO::u32 subset);
    void Set_Transform(const JQZ_ORVO::Mtx44& transform);
    void Attached_Particle_Fire(JQZ_ORVO::u32 particle_id, const JQZ_ORVO::Vec3& offset);
    void Attached_Particle_Kill();
    void Set_Alpha(float alpha);
    // Both parameters are plain pointers despite the [4], so the compiler does not check their
    // length; pass four floats in each.
    void Set_Shader_Params(const float multiply[4], const float add[4]);
    void Get_Sub_Location(JQZ_ORVO::Vec3& out, JQZ_ORVO::u32 node_name) const;
    void Play_Blend_Animation(float rate, bool looping);
    void Stop_Blend_Animation();
    void Set_Blend_Animation_Time(float time);

private:
    // A reference member cannot be reseated, so a decoration stays with one manager and cannot be
    // assigned.
    Decoration_Manager& m_manager;
    bool m_active = false;
};
