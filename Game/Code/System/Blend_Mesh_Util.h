// Blend_Mesh_Util: binds a blend animation of the game's or a level's resources to a blend node.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Component_Interface.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Blend_Animator;
class Blend_Object;
class Resource_Set;
} // namespace JQZ_Ombrelite_Jul_2007
namespace JQZ_Core_Dec_2005 {
class Blend_Animation_Data;
}

/// Looks the blend animation blend_anim_id up (the "GLOBAL" set, then the script-declared set, when
/// global; level otherwise, the running level's set, which the caller gives: null when no level runs)
/// and builds an animator of it for node into out. out stays empty when no set has the animation, its
/// block is not there or fails its checks, or the node is gone.
void Find_Blend_Animation(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator>& out,
                          const JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Blend_Object>& node,
                          JQZ_ORVO::u32 blend_anim_id, bool global,
                          JQZ_Ombrelite_Jul_2007::Resource_Set* level = nullptr);

/// The data of the blend animation blend_anim_id, looked up as Find_Blend_Animation does; empty when no
/// set has it or its block fails the checks.
JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data>
Find_Blend_Animation_Data(JQZ_ORVO::u32 blend_anim_id, bool global,
                          JQZ_Ombrelite_Jul_2007::Resource_Set* level = nullptr);
