// Mesh_Blender: the process-wide owner of the worker that blend objects' blending may use.
#pragma once

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// The one mesh blender; the rendering service creates it at start-up.
class Mesh_Blender : public JQZ_ORVO::Global_Singleton<Mesh_Blender> {
public:
    ~Mesh_Blender() override = default;
    /// The renderer has drawn its queue; nothing by default.
    virtual void On_Queue_Drawn() {}
    /// The renderer is about to end its frame; nothing by default.
    virtual void On_Frame_End() {}
};

/// Creates the mesh blender into out: it owns a started spulet runner.
void Create_Mesh_Blender(JQZ_ORVO::Owner_Ptr<Mesh_Blender>& out);

} // namespace JQZ_Ombrelite_Jul_2007
