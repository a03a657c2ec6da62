// Level_Manager: loads a level's resources and builds its layers.
#pragma once

#include "Base/Types.h"

class World_Topology;

/// Holds the current level. A level counts as loaded once the master stream is ready.
class Level_Manager {
public:
    virtual ~Level_Manager() = default;
    /// Starts loading the level.
    virtual void Load_Level(World_Topology* topology, JQZ_ORVO::u32 level_id);
    /// True when the level asked for last has arrived.
    virtual bool Is_Level_Loaded() const;
    /// Builds the loaded level's layers.
    virtual void Build_Level(bool client);
    /// Unloads the layers of the current level.
    virtual void Unload_Layers();
    /// Per step: the resource sets' loading.
    virtual void Update_Resources(float dt);
    /// The level loaded last (0 for none).
    JQZ_ORVO::u32 Get_Level_Id() const { return m_level_id; }
    /// True between Build_Level and Unload_Layers.
    bool Is_Built() const { return m_built; }

private:
    JQZ_ORVO::u32 m_level_id = 0;
    bool m_built = false;
};
