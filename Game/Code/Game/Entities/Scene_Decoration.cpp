// Scene_Decoration: building the scene and the script operations on it.
#include "Game/Entities/Scene_Decoration.h"

using namespace JQZ_ORVO;

// Hands the definition to the Decoration base, keeps a reference to the manager and tracks whether
// the decoration is active. The flag starts false, so a new decoration stays inactive until
// Activate is called, and Deactivate in the header clears it again.
Scene_Decoration::Scene_Decoration(const Decoration_Def& def, Decoration_Manager& manager)
    : Decoration(def), m_manager(manager)
{
}

Scene_Decoration::~Scene_Decoration() = default;

// Calling this on a decoration that is already active changes nothing.
void Scene_Decoration::Activate() { m_active = true; }
void Scene_Decoration::Set_Anim_Rate(float) {}
void Scene_Decoration::Call_Anim_Action(const char*) {}
bool Scene_Decoration::Check_Anim_Event(u32) const { return false; }
void Scene_Decoration::Set_Visibility(bool) {}
void Scene_Decoration::Set_Visibility_Subset(u32) {}
void Scene_Decoration::Set_Transform(const Mtx44&) {}
void Scene_Decoration::Attached_Particle_Fire(u32, const Vec3&) {}
void Scene_Decoration::Attached_Particle_Kill() {}
void Scene_Decoration::Set_Alpha(float) {}
void Scene_Decoration::Set_Shader_Params(const float*, const float*) {}
void Scene_Decoration::Get_Sub_Location(Vec3&, u32) const {}
void Scene_Decoration::Play_Blend_Animation(float, bool) {}
void Scene_Decoration::Stop_Blend_Animation() {}
void Scene_Decoration::Set_Blend_Animation_Time(float) {}
