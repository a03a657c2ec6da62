// Decoration_Resources: where a level's decorations find their scenes, blend animations and layers.
#pragma once

#include "Animations/Blend_Animation_Data.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Level.h"
#include "Engine/Scene_Stream.h"

class Decoration_Manager;

/// Where scene decorations find their scenes, blend animations and layer levels. The game puts one
/// into its level context while a level exists; without one the level's scene source serves.
class Decoration_Resources {
public:
    virtual ~Decoration_Resources() = default;
    /// The stream the scene blocks come from.
    virtual JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() = 0;
    /// The engine level of layer (null when there is none).
    virtual JQZ_Ombrelite_Jul_2007::Level* Get_Layer_Level(JQZ_ORVO::s32 layer) = 0;
    /// The gameplay layer's index.
    virtual JQZ_ORVO::s32 Get_Gameplay_Layer() = 0;
    /// The scene id from the level's, the scripted or the global resources, in that order.
    virtual void Find_Scene(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::u32 id) = 0;
    /// The scene stored under index in the global resources (key images).
    virtual void Find_Global_Scene_By_Index(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::s32 index) = 0;
    /// The blend animation id from the scripted, then the level's resources (empty when neither has it).
    virtual JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> Find_Blend_Animation(JQZ_ORVO::u32 id) = 0;
};

/// Resources of a manager's level that has none of its own: the level's scene source's gameplay
/// level serves every layer, its scenes every search, and there are no blend animations.
class Scene_Source_Decoration_Resources final : public Decoration_Resources {
public:
    explicit Scene_Source_Decoration_Resources(const Decoration_Manager& manager) : m_manager(manager) {}

    JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() override;
    JQZ_Ombrelite_Jul_2007::Level* Get_Layer_Level(JQZ_ORVO::s32 layer) override;
    JQZ_ORVO::s32 Get_Gameplay_Layer() override { return 2; }
    void Find_Scene(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::u32 id) override;
    void Find_Global_Scene_By_Index(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::s32) override { out.Reset(); }
    JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> Find_Blend_Animation(JQZ_ORVO::u32) override { return {}; }

private:
    const Decoration_Manager& m_manager;
};
