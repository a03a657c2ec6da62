// Skinned meshes as the animation side sees them: graph nodes that draw with a bone matrix array.
#pragma once

#include "Engine/DG_System.h"
#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A mesh skinned by bone matrices, registered under the id of the collection that holds it.
class Skinned_Mesh : public DG_Node, public Component_Interface_Base<Skinned_Mesh> {
public:
    /// Joins the graph of system_id.
    explicit Skinned_Mesh(JQZ_ORVO::u32 system_id) : DG_Node(system_id) {}
    ~Skinned_Mesh() override = default;
    /// The bone matrices to draw with (kept by pointer; the animation component owns them).
    virtual void Set_Bone_Matrices(const JQZ_ORVO::Mtx44* begin, const JQZ_ORVO::Mtx44* end) = 0;
};

/// The skinned mesh registered under id, or null.
inline Skinned_Mesh* Find_Skinned_Mesh(JQZ_ORVO::u32 id)
{
    return Find_Component<Skinned_Mesh>(id);
}

} // namespace JQZ_Ombrelite_Jul_2007
