// Blend objects: scene objects whose meshes are morph-target blends driven by channel weights.
#pragma once

#include "Engine/DG_Transform.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// {begin, end} of a blend object's morph target ids.
struct Blend_Target_Id_Range {
    const JQZ_ORVO::u32* m_begin = nullptr; ///< first id
    const JQZ_ORVO::u32* m_end = nullptr;   ///< one past the last
    /// Number of ids.
    JQZ_ORVO::u32 Size() const noexcept { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }
};

/// A graph node whose meshes blend their morph targets by weight; registered under its node id.
/// The blending itself belongs to the render side. Main thread only.
class Blend_Object : public DG_Node, public Component_Interface_Base<Blend_Object> {
public:
    /// Joins the graph of system_id.
    explicit Blend_Object(JQZ_ORVO::u32 system_id) : DG_Node(system_id) {}
    ~Blend_Object() override = default;
    /// One weight per target, in the order of Get_Target_Ids; the base mesh gets what is left of 1.
    virtual void Set_Weights(const float* begin, const float* end) = 0;
    /// Number of morph targets (0 without meshes).
    virtual JQZ_ORVO::u32 Get_Target_Count() const = 0;
    /// The morph target ids of the first mesh, base excluded (empty without meshes).
    virtual Blend_Target_Id_Range Get_Target_Ids() const = 0;
    /// A hidden object submits nothing.
    virtual void Set_Hidden(bool hidden) = 0;
    /// Passes value on to the render item of every mesh.
    virtual void Set_Item_Word(JQZ_ORVO::u32 value) = 0;
    /// Passes value on to the render item of every mesh.
    virtual void Set_Item_Byte(JQZ_ORVO::u8 value) = 0;
    /// Takes m as the world matrix and moves the bounds with it.
    virtual void Set_World_Matrix(const JQZ_ORVO::Mtx44& m) = 0;
    /// The colour pair every mesh's render item reads when drawn (4 floats each, kept by the caller;
    /// null for none). An object without render items has nothing to tint.
    virtual void Set_Colors(const float* /*first*/, const float* /*second*/) {}
};

/// The blend object registered under id, or null.
Blend_Object* Find_Blend_Object(JQZ_ORVO::u32 id);
/// Points handle at the blend object registered under id; empty when none.
void Find_Blend_Object_Handle(JQZ_ORVO::u32 id, Weak_Handle<Blend_Object>& handle);

} // namespace JQZ_Ombrelite_Jul_2007
