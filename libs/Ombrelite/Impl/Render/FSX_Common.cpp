// The full-screen effects' shared start of a render: the shader's effect, taken again after a reload.
#include "FSX_Common.h"

#include "Render/D3D9_Resource_Collector.h"
#include "Render/Render_Target_Manager.h"

namespace JQZ_Ombrelite_Jul_2007 {

// Holds a counted reference on the shader's effect and gates each render. Begin_Render checks the
// shader, the effect and the output in turn, and begins the effect once they are all present.
FSX_Common::~FSX_Common()
{
    Release_Device_Resource(&m_effect);
    m_target.Release();
}

void FSX_Common::Clear_Output()
{
    Render_Target_Manager* manager = Render_Target_Manager::Instance();
    if (!manager || !m_target || !m_target->Get_Bind_Surface())
        return;
    manager->Reset_Targets();
    manager->Set_Render_Target(m_target, 0);
    manager->Apply_Targets();
    manager->Clear(true, false, 0);
}

Render_Size FSX_Common::Output_Size() const
{
    Render_Target* target = m_target.Get();
    return target ? target->Get_Size() : Render_Size{0, 0};
}

bool FSX_Common::Begin_Render()
{
    Shader_Record* shader = static_cast<Shader_Record*>(m_shader.Value());
    if (!shader) {
        Clear_Output();
        return false;
    }
    // The held reference keeps the old effect's address from being reused, so comparing pointers
    // is enough to notice a reload.
    if (shader->effect != m_effect) {
        Release_Device_Resource(&m_effect);
        m_effect = shader->effect;
        if (m_effect) {
            if (g_D3D9ResourceCollector)
                g_D3D9ResourceCollector->AddRef_Effect(&m_effect);
            else
                m_effect->AddRef();
        }
        Bind_Parameters(m_effect);
    }
    Render_Target* output = m_target.Get();
    if (!m_effect || !output || !output->Get_Bind_Surface())
        return false;
    // Reached only when true is returned, so a caller owes End_Effect after true and nothing after
    // false.
    Begin_Effect(*shader);
    return true;
}

} // namespace JQZ_Ombrelite_Jul_2007
