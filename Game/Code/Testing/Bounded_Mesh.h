// Bounded_Mesh: a mesh node of a scene graph that draws nothing, with the local bounds it is given,
// keeping the colours last set on it.
#pragma once

#include "Base/Types.h"
#include "Scenery/Tridex_Mesh_Node.h"

/// A stand-in for a scene's mesh where only its id, bounds and colours matter.
class Bounded_Mesh final : public JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node {
public:
    /// Joins the graph of system_id under id.
    Bounded_Mesh(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 id, const JQZ_Ombrelite_Jul_2007::AA_Box& bounds)
        : Tridex_Mesh_Node(system_id), m_bounds(bounds)
    {
        Set_Id(id, this);
    }
    void Set_Hidden(bool) override {}
    void Set_World_Matrix(const JQZ_ORVO::Mtx44&) override {}
    void Set_Colors(const float* first, const float* second) override
    {
        multiply = first;
        add = second;
    }
    void Set_Object_Word(JQZ_ORVO::u32) override {}
    void Unsupported_1() override {}
    void Set_Sort_Bias(float) override {}
    void Unsupported_2() override {}
    void Set_Render_Slot(JQZ_ORVO::u8) override {}
    void Get_Local_Bounds(JQZ_Ombrelite_Jul_2007::AA_Box& out) const override { out = m_bounds; }
    void Set_Local_Bounds(const JQZ_Ombrelite_Jul_2007::AA_Box& box) override { m_bounds = box; }

    /// The colours last set (null before any).
    const float* multiply = nullptr;
    const float* add = nullptr;

private:
    JQZ_Ombrelite_Jul_2007::AA_Box m_bounds;
};
