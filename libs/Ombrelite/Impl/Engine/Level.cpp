// Levels: creation and tear-down of a scene world's parts in their fixed order.
#include "Engine/Level.h"

#include "Core/Log.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_Anim_Script_Component.h"
#include "Scenery/Tridex_DG_Component_Factory.h"
#include "Visibility/Dummy_Space_Partition.h"

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

// Builds a scene world and takes it down again. Both constructors end in Init, which registers the
// id that Find_Level looks up, fills the component factory and creates the graph, root, schedulers
// and minidex. Each frame's work is split between Update and Update_Post, which drive separate
// schedulers.
Level::Level(u32 id, const AA_Box& bounds)
{
    Init(id, bounds, Create_Dummy_Space_Partition_Factory());
}

Level::Level(u32 id, const AA_Box& bounds, Owner_Ptr<Space_Partition_Factory> factory)
{
    // Init dereferences the factory, so a null one is replaced by the dummy.
    if (!factory)
        factory = Create_Dummy_Space_Partition_Factory();
    Init(id, bounds, std::move(factory));
}

void Level::Init(u32 id, const AA_Box& bounds, Owner_Ptr<Space_Partition_Factory> factory)
{
    Set_Id(id, this);
    m_factory = Create_DG_Factory();
    const Ref_Ptr<DG_Component_Factory> scene_factory = Create_Tridex_DG_Component_Factory();
    // One shared factory object serves all seven kinds.
    for (u32 kind : {200u, 205u, 101u, 102u, 350u, 201u, 300u})
        m_factory->Register_Factory(kind, scene_factory);
    const Ref_Ptr<DG_Component_Factory> animation_factory(new DG_Animation_Script_Component_Factory);
    for (u32 kind : {109u, 110u, 111u})
        m_factory->Register_Factory(kind, animation_factory);
    m_graph = Create_DG_System(id);
    m_root = Create_DG_Collection(Get_Component_Id_Registry().New_Id());
    JQZ_Core_Dec_2005::Create_Scheduler(m_post_scheduler, 0.0f);
    JQZ_Core_Dec_2005::Create_Scheduler(m_update_scheduler, 0.0f);
    // Stored before use because the minidex is built from the member; the destructor releases them
    // in the opposite order.
    m_partition_factory = std::move(factory);
    m_minidex = Create_Minidex(id, bounds, *m_partition_factory);
}

Level::~Level()
{
    m_root.Reset();
    m_minidex.Reset();
    m_graph.Reset();
    m_update_scheduler.Reset();
    m_post_scheduler.Reset();
    JQZ_LOG("Level destructor called!");
    m_partition_factory.Reset();
    m_factory.Reset();
    Leave();
}

void Level::Update(float dt)
{
    // Runs before the graph, so nodes its tasks mark dirty are already marked when the graph
    // updates.
    m_update_scheduler->Cycle(dt);
    m_graph->Update(dt);
}

void Level::Update_Post(float dt)
{
    m_post_scheduler->Cycle(dt);
}

Level* Find_Level(u32 id)
{
    return Find_Component<Level>(id);
}

} // namespace JQZ_Ombrelite_Jul_2007
