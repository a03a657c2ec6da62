// Levels: one scene world with its component graph, root collection, schedulers and minidex.
#pragma once

#include "Engine/DG_Factory.h"
#include "Engine/Scheduler.h"
#include "Scenery/Minidex.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Registered under its id; its graph and minidex share that id. Main thread only.
class Level : public Component_Interface_Base<Level> {
public:
    /// A level whose partitions cull nothing (a dummy partition factory).
    Level(JQZ_ORVO::u32 id, const AA_Box& bounds);
    /// A level whose partitions come from factory.
    Level(JQZ_ORVO::u32 id, const AA_Box& bounds, JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> factory);
    /// Deletes the root collection first, so no node outlives the graph it joined.
    ~Level() override;

    /// Cycles the update scheduler, then updates the graph.
    void Update(float dt);
    /// Cycles the post scheduler.
    void Update_Post(float dt);

    JQZ_ORVO::Owner_Ptr<Minidex> m_minidex;                              ///< the level's render world
    JQZ_ORVO::Owner_Ptr<DG_System> m_graph;                              ///< its component graph
    JQZ_ORVO::Owner_Ptr<DG_Collection> m_root;                           ///< owner of placed scenes
    JQZ_ORVO::Owner_Ptr<DG_Factory> m_factory;                           ///< its scene builder
    JQZ_ORVO::Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> m_update_scheduler; ///< run by Update
    JQZ_ORVO::Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> m_post_scheduler;   ///< run by Update_Post
    JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> m_partition_factory;    ///< the minidex's partitions

private:
    void Init(JQZ_ORVO::u32 id, const AA_Box& bounds, JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> factory);
};

/// The level registered under id, or null.
Level* Find_Level(JQZ_ORVO::u32 id);

} // namespace JQZ_Ombrelite_Jul_2007
