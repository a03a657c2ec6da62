// Blend objects and the mesh blender: the registry lookups and the blender that owns the worker.
#include "Scenery/Blend_Object.h"
#include "Scenery/Mesh_Blender.h"

#include "Platform/Spulet/Spulet_Runner.h"

namespace JQZ_Ombrelite_Jul_2007 {

Blend_Object* Find_Blend_Object(JQZ_ORVO::u32 id)
{
    return Find_Component<Blend_Object>(id);
}

void Find_Blend_Object_Handle(JQZ_ORVO::u32 id, Weak_Handle<Blend_Object>& handle)
{
    Find_Component_Handle<Blend_Object>(id, handle);
}

namespace {

/// Owns a started spulet runner and the blend scratch space; blending itself runs on the thread
/// that submits.
class Mesh_Blender_Impl final : public Mesh_Blender {
public:
    Mesh_Blender_Impl()
    {
        Create_Spulet_Runner(m_runner);
        if (m_runner)
            m_runner->Start();
    }
    ~Mesh_Blender_Impl() override
    {
        if (m_runner && m_runner->Is_Running())
            m_runner->Finish();
    }

private:
    JQZ_ORVO::Owner_Ptr<Spulet_Runner> m_runner;
    alignas(16) JQZ_ORVO::u8 m_scratch[16] = {};
    alignas(16) JQZ_ORVO::u8 m_vertices[50 * 48] = {};
    JQZ_ORVO::u32 m_counter = 0;
};

} // namespace

void Create_Mesh_Blender(JQZ_ORVO::Owner_Ptr<Mesh_Blender>& out)
{
    out.Reset(new Mesh_Blender_Impl);
}

} // namespace JQZ_Ombrelite_Jul_2007
