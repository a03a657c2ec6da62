// Screen quads: flat rectangles in a level's view coordinates (fades, wipes, filling bars, icons),
// drawn through a generated mesh.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Engine/DG_System.h"
#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Minidex;
class Stream;
class Tridex_Generated_Mesh;

/// x runs from -aspect to +aspect across the screen, y from +1 (top) to -1 (bottom). A quad whose
/// alpha is not above 0.01 is hidden.
class Screen_Quad {
public:
    /// A quad from corner0 to corner1; the stream must be ready.
    Screen_Quad(Stream& stream, Minidex& minidex, JQZ_ORVO::u32 mesh_key, const float corner0[2],
                const float corner1[2], float alpha, JQZ_ORVO::u32 render_slot);
    virtual ~Screen_Quad();

    /// The alpha clamped to [0, 1].
    float Get_Alpha() const;
    /// Rewrites the mesh when alpha changes.
    void Set_Alpha(float alpha);
    /// Rewrites the mesh when the horizontal fill fraction changes.
    void Set_Fill(float fill);
    /// The mesh's world matrix.
    void Set_Transform(const JQZ_ORVO::Mtx44& m);
    /// The generated mesh, or null when none could be made.
    Tridex_Generated_Mesh* Get_Mesh() const;

protected:
    /// For quads that compute their rectangle first.
    Screen_Quad() = default;
    void Create_Node(Stream& stream, Minidex& minidex, JQZ_ORVO::u32 mesh_key, JQZ_ORVO::u32 render_slot);
    void Update_Mesh();

    JQZ_ORVO::Owner_Ptr<DG_Node> m_node;
    float m_alpha = -1.0f;
    float m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    float m_fill = 1.0f;
};

/// A quad over the whole screen, a little past its edges.
class Screen_Quad_Full_Screen : public Screen_Quad {
public:
    Screen_Quad_Full_Screen(Stream& stream, Minidex& minidex, JQZ_ORVO::u32 mesh_key, float alpha,
                            JQZ_ORVO::u32 render_slot);
};

} // namespace JQZ_Ombrelite_Jul_2007
