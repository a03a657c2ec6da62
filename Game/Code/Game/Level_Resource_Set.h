// Level_Resources: a level's layers, scripts and optional scenes found by name and loaded as one set.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Resources/Resource_Set.h"

/// The resources of one level, found from its name; construction starts the loading. Main thread.
class Level_Resources : public JQZ_ORVO::Ref_Counted {
public:
    static constexpr JQZ_ORVO::u32 Max_Layers = 5; ///< scene layers by depth 1 to 5

    /// Polls the sets; called once per step.
    virtual void Update() = 0;
    /// True once the resource script and every resource it or the names gave have loaded.
    virtual bool Is_Loaded() const = 0;
    /// The set that holds the level's resources.
    virtual JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Resource_Set() const = 0;
    /// Id of the level's gameplay script (0 when it has none).
    virtual JQZ_ORVO::u32 Get_Gameplay_Script_Id() const = 0;
    /// Id of the level's locator-export script (0 when it has none).
    virtual JQZ_ORVO::u32 Get_Locator_Export_Id() const = 0;
    /// Id of the camera-hull scene (0 when absent).
    virtual JQZ_ORVO::u32 Get_Camera_Hull_Id() const = 0;
    /// Id of the colour-key scene (0 when absent).
    virtual JQZ_ORVO::u32 Get_Color_Key_Id() const = 0;
    /// Id of the map scene (0 when absent).
    virtual JQZ_ORVO::u32 Get_Map_Id() const = 0;
    /// The layer scene ids in depth order.
    virtual void Get_Layer_Ids(const JQZ_ORVO::u32*& begin, const JQZ_ORVO::u32*& end) const = 0;
    /// Position of the gameplay layer in the layer list (-1 when the level has none).
    virtual JQZ_ORVO::s32 Get_Gameplay_Layer() const = 0;
};

/// A new level resource set for the level named name (counted); its loading starts at once.
JQZ_ORVO::Ref_Ptr<Level_Resources> Create_Level_Resources(const char* name);
