// The in-game profiler: update and render times of every frame, drawn as bars measured in logic steps.
#pragma once

#include "Base/Types.h"
#include "Containers/Global_Singleton.h"
#include "Containers/Non_Copyable.h"
#include "Containers/Owner_Ptr.h"
#include "Core/Timer.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Cycler_Clock;
class DG_Node;
class Generated_Mesh_Lock;
class Tridex_Generated_Mesh;
class Tridex_View;

/// Times the sections of each frame; draws a bar of each section's latest time and a thinner bar of
/// its recent peak into its mesh node while enabled.
class Ingame_Profiler : public JQZ_ORVO::Global_Singleton<Ingame_Profiler>, private JQZ_ORVO::Non_Copyable {
public:
    /// One timed section.
    struct Section {
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        JQZ_Core_Dec_2005::Timer_Reading start = 0;
        /// Seconds of the section's last run.
        float time = 0.0f;
        /// Drawn frames since the peak was taken.
        JQZ_ORVO::s32 peak_hold = 0;
        /// Seconds of the peak.
        float peak = 0.0f;
    };

    static constexpr JQZ_ORVO::s32 Max_Sections = 256;
    /// Drawn frames a peak is held unless a larger time replaces it.
    static constexpr JQZ_ORVO::s32 Peak_Hold_Frames = 120;

    /// Reads time from clock (the performance counter when null); disabled and without a node.
    explicit Ingame_Profiler(Cycler_Clock* clock = nullptr);
    ~Ingame_Profiler() override;

    /// A new frame: three sections drawn, no vertices yet.
    void Begin_Frame();
    /// The update section starts now.
    void Start_Update();
    /// The update section ends and the render section starts now.
    void Start_Render();
    /// The render section ends now.
    void End_Render();
    /// Writes the bars into the mesh node; nothing while disabled.
    void Draw();

    /// Switches the drawing on or off.
    void Set_Enabled(bool enabled) { m_enabled = enabled; }
    bool Is_Enabled() const { return m_enabled; }
    /// The generated mesh the bars are written into (owned from here on; replaces any). A node that
    /// is no generated mesh is kept but not drawn into.
    void Set_Mesh_Node(JQZ_ORVO::Owner_Ptr<DG_Node> node);
    Tridex_Generated_Mesh* Get_Mesh_Node() const { return m_mesh; }
    /// The view that shows the mesh node (not owned; null: none).
    void Set_View(Tridex_View* view) { m_view = view; }
    /// The view the game renderer draws over the frame: the view while enabled, else null.
    Tridex_View* Get_Render_View() const { return m_enabled ? m_view : nullptr; }

    /// Section k (0 update, 1 render).
    const Section& Get_Section(JQZ_ORVO::s32 k) const { return m_sections[k]; }
    /// Vertices written since the frame began.
    JQZ_ORVO::s32 Get_Vertex_Count() const { return m_vertex_count; }

private:
    JQZ_Core_Dec_2005::Timer_Reading Now() const;
    void Start_Section(JQZ_ORVO::s32 k, float red, float green, float blue);
    void End_Section(JQZ_ORVO::s32 k);
    void Bar_Pair(Generated_Mesh_Lock& lock, JQZ_ORVO::u32 capacity, const float colour[3], float height,
                  float peak_height);
    void Bar(Generated_Mesh_Lock& lock, JQZ_ORVO::u32 capacity, const float colour[3], float alpha, float width,
             float height);

    Section m_sections[Max_Sections];
    JQZ_ORVO::s32 m_sections_drawn = 3;
    JQZ_ORVO::s32 m_unused = 0;
    bool m_enabled = false;
    JQZ_ORVO::s32 m_vertex_count = 0;
    float m_cursor_x = 0.0f;
    JQZ_ORVO::Owner_Ptr<DG_Node> m_mesh_node;
    Tridex_Generated_Mesh* m_mesh = nullptr;
    Tridex_View* m_view = nullptr;
    Cycler_Clock* m_clock;
};

} // namespace JQZ_Ombrelite_Jul_2007
