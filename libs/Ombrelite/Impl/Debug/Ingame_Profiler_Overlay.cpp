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

Ingame_Profiler_Overlay::Ingame_Profiler_Overlay(JQZ_Streamer_Nov_2004::Streamer* streamer, JQZ_ORVO::u32 table_block_id)
{
    const JQZ_ORVO::u32 id = Get_Component_Id_Registry().Get_Id("view_ingame_profiler");
    Create_Tridex_View(m_view, id);
    m_view->Set_Clear_Color_Enabled(false);
    m_view->Set_Clear_Depth(false);

    m_level.Reset(new Level(id, AA_Box{{-1, -1, -1}, {1, 1, 1}}));
    Weak_Handle<Minidex> scene;
    Find_Minidex_Handle(id, scene);
    m_view->Set_Scene(scene);

    m_camera.Reset(new Debug_Console_Camera_Provider);
    Weak_Handle<Camera_Provider> camera;
    Find_Component_Handle<Camera_Provider>(m_camera->Get_Id(), camera);
    m_view->Set_Camera(camera);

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
        lock.Set_Vertex_Range(0, 0);
    }
    mesh->Set_Visible(true);
    profiler->Set_Mesh_Node(std::move(node));
    profiler->Set_View(m_view.Get());
    m_handed_over = true;
}

Ingame_Profiler_Overlay::~Ingame_Profiler_Overlay()
{
    // The mesh belongs to this level's graph: it goes before the level.
    if (m_handed_over)
        if (Ingame_Profiler* profiler = Ingame_Profiler::Instance()) {
            profiler->Set_View(nullptr);
            profiler->Set_Mesh_Node(JQZ_ORVO::Owner_Ptr<DG_Node>());
        }
    m_camera.Reset();
    m_level.Reset();
    m_view.Reset();
}

} // namespace JQZ_Ombrelite_Jul_2007
