// Where the in-game profiler draws: its bars' mesh in a level and view of their own.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"

namespace JQZ_Streamer_Nov_2004 {
class Streamer;
}

namespace JQZ_Ombrelite_Jul_2007 {

class Debug_Console_Camera_Provider;
class Level;
class Tridex_View;

/// The view "view_ingame_profiler" with the console's camera (one unit up and down, the view's
/// aspect across) over a level of its own, whose one mesh, "INGAME_PROFILER" of the generated-mesh
/// table, it hands to the profiler while it lives. The game renderer draws the view while the
/// profiler is enabled.
class Ingame_Profiler_Overlay {
public:
    /// Needs the profiler; without one (or without the table's mesh) nothing is handed over.
    Ingame_Profiler_Overlay(JQZ_Streamer_Nov_2004::Streamer* streamer, JQZ_ORVO::u32 table_block_id);
    /// Takes the mesh and the view back from the profiler first.
    ~Ingame_Profiler_Overlay();
    Ingame_Profiler_Overlay(const Ingame_Profiler_Overlay&) = delete;
    Ingame_Profiler_Overlay& operator=(const Ingame_Profiler_Overlay&) = delete;

    /// Vertices of the bars' mesh: the reference pair and three sections, two bars of six each.
    static constexpr JQZ_ORVO::u32 Max_Vertices = 48;

    Tridex_View* Get_View() const { return m_view.Get(); }

private:
    JQZ_ORVO::Owner_Ptr<Tridex_View> m_view;
    JQZ_ORVO::Owner_Ptr<Level> m_level;
    JQZ_ORVO::Owner_Ptr<Debug_Console_Camera_Provider> m_camera;
    bool m_handed_over = false;
};

} // namespace JQZ_Ombrelite_Jul_2007
