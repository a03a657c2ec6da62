// The profiler's overlay: its view, level, camera and the bars' mesh handed to the profiler.
#include "Debug/Ingame_Profiler_Overlay.h"

#include "Core/MiniMD5.h"
#include "Debug/Debug_Console_Renderer_Impl.h"
#include "Debug/Ingame_Profiler.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_System.h"
#include "Engine/Level.h"
#include "Render/Tridex_View_Impl.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

namespace JQZ_Ombrelite_Jul_2007 {

// Sets up the view, level and camera the profiler's bars are drawn in, then makes the bars' mesh
// and hands it to the profiler. Without a profiler or streamer the overlay stays empty, and so it
// does if the mesh has another type. The profiler owns the node from then on, while the overlay
// still owns the level it belongs to, so the destructor takes it back first.
Ingame_Profiler_Overlay::Ingame_Profiler_Overlay(JQZ_Streamer_Nov_2004::Streamer* streamer, JQZ_ORVO::u32 table_block_id)
{
    Create_Screen_Overlay_View("view_ingame_profiler", false, m_view, m_level, m_camera);

    Ingame_Profiler* profiler = Ingame_Profiler::Instance();
    if (!profiler || !streamer)
        return;
    Generated_Mesh_Desc desc;
    desc.streamer = streamer;
    desc.table_block_id = table_block_id;
    desc.key = JQZ_Core_Dec_2005::Generate_MiniMD5("INGAME_PROFILER");
    desc.vertex_count = Max_Vertices;
    desc.render_slot = 0xFFFFFFFFu;
    desc.primitive_type = Generated_Triangle_List;
    JQZ_ORVO::Owner_Ptr<DG_Node> node;
    m_level->m_minidex->Create_Generated_Mesh(node, desc);
    auto* mesh = dynamic_cast<Tridex_Generated_Mesh*>(node.Get());
    if (!mesh)
        return;
    {
        Generated_Mesh_Lock lock(mesh);
        // Nothing is drawn until the profiler's first Draw sets a range.
        lock.Set_Vertex_Range(0, 0);
    }
    mesh->Set_Visible(true);
    profiler->Set_Mesh_Node(std::move(node));
    profiler->Set_View(m_view.Get());
    // Tells the destructor that the profiler holds this overlay's view and mesh; after an early
    // return there is nothing to withdraw.
    m_handed_over = true;
}

Ingame_Profiler_Overlay::~Ingame_Profiler_Overlay()
{
    // The mesh belongs to this level's graph: it goes before the level.
    if (m_handed_over)
        if (Ingame_Profiler* profiler = Ingame_Profiler::Instance()) {
            profiler->Set_View(nullptr);
            // Handing over an empty node makes the profiler drop the mesh while the level still
            // exists.
            profiler->Set_Mesh_Node(JQZ_ORVO::Owner_Ptr<DG_Node>());
        }
    m_camera.Reset();
    m_level.Reset();
    m_view.Reset();
}

} // namespace JQZ_Ombrelite_Jul_2007
