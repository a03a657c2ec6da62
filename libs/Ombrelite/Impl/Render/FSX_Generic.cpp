// The generic one-pass effect: two inputs, pixel sizes and named parameters held in shared cells.
#include "FSX_Common.h"

#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Exceptions/Assert.h"

#include <vector>

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {
// Named inside, so that its parameter names stay apart from those of the other effects compiled
// in the same unit.
namespace Generic_Effect_Parts {

// Draws one full-screen pass with a shader that can read two textures, the output's pixel size and
// extra values looked up by name. Callers keep the shared cell of a named value and write into it;
// each render copies the cells into the effect before the quad is drawn. Parameter handles belong
// to one loaded effect, so they are bound again whenever a new effect is handed in, while cells
// and names carry over.
enum Parameter_Index : u32 { Temp_1, Temp_2, Pixel_Size, Texel_Size, Pixel_Tweak, Vertex_Tweak, Parameter_Count };

// The order must follow Parameter_Index, since one index picks both the semantic here and the
// bound handle.
const char* const Parameter_Names[Parameter_Count] = {"TEMP_1",     "TEMP_2",      "PIXEL_SIZE",
                                                      "TEXEL_SIZE", "PIXEL_TWEAK", "VERTEX_TWEAK"};

struct Named_Parameter {
    Ref_Ptr<FSX_Parameter_Cell> cell;
    u32 id;                 ///< minimd5 of the name
    JQZ_ORVO::String name;  ///< the semantic looked up again after a reload
    FSX_Parameter parameter;
};

class FSX_Generic_Impl final : public FSX_Generic, private FSX_Common {
public:
    explicit FSX_Generic_Impl(const Resource_Handle& shader) : FSX_Common(shader)
    {
        Set_Id(Get_Component_Id_Registry().New_Id(), this);
    }
    ~FSX_Generic_Impl() override
    {
        m_named.clear();
        Leave();
    }

    // An index of 2 or more is ignored. The cell is kept as a plain pointer and read at each
    // render, so it must outlive its use here.
    void Set_Input(u32 index, Texture_Cell* cell) override
    {
        if (index < 2)
            m_inputs[index] = cell;
    }
    void Set_Target(const Weak_Handle<Render_Target>& target) override { m_target.Copy_From(target); }

    Ref_Ptr<FSX_Parameter_Cell> Get_Parameter_Cell(const JQZ_ORVO::String& name) override
    {
        return Get_Parameter_Cell_By_Text(name.C_Str());
    }

    // Asking twice for one name gives the same cell. A new name is bound at once; with no effect
    // loaded its handle stays null, and Bind_Parameters fills it in later.
    Ref_Ptr<FSX_Parameter_Cell> Get_Parameter_Cell_By_Text(const char* name) override
    {
        const u32 id = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
        for (const Named_Parameter& entry : m_named)
            if (entry.id == id)
                return entry.cell;
        Named_Parameter entry{Ref_Ptr<FSX_Parameter_Cell>(new FSX_Parameter_Cell), id, JQZ_ORVO::String(name), {}};
        FSX_Utility::Bind_Param(entry.parameter, m_effect, name);
        m_named.push_back(entry);
        return m_named.back().cell;
    }

    void Render() override
    {
        Shader_Record* shader = static_cast<Shader_Record*>(m_shader.Value());
        if (shader && !shader->effect)
            JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, "mp_effect. ", nullptr);
        if (!Begin_Render())
            return;
        FSX_Utility::Set_Param_Texture(m_parameters[Temp_1], m_inputs[0]);
        FSX_Utility::Set_Param_Texture(m_parameters[Temp_2], m_inputs[1]);
        const Render_Size size = Output_Size();
        // An empty output gives 0 instead of a division by zero. A width of 800 gives 0.00125.
        const float inverse_w = size.width > 0 ? 1.0f / float(size.width) : 0.0f;
        const float inverse_h = size.height > 0 ? 1.0f / float(size.height) : 0.0f;
        const float pixel[2] = {inverse_w, inverse_h};
        FSX_Utility::Set_Param_Value(m_parameters[Pixel_Size], pixel, sizeof pixel);
        FSX_Utility::Set_Param_Value(m_parameters[Texel_Size], pixel, sizeof pixel);
        // Sent after the fixed values, so a named cell with the semantic PIXEL_SIZE overrides the
        // one set above, while the two tweaks below win over any cell of their name.
        for (const Named_Parameter& entry : m_named)
            FSX_Utility::Set_Param_Value(entry.parameter, entry.cell->value, sizeof entry.cell->value);
        // The last two entries are half a pixel: 0.000625 for a width of 800.
        const float tweak[4] = {1.0f, 1.0f, 0.5f * inverse_w, 0.5f * inverse_h};
        FSX_Utility::Set_Param_Value(m_parameters[Pixel_Tweak], tweak, sizeof tweak);
        FSX_Utility::Set_Param_Value(m_parameters[Vertex_Tweak], tweak, sizeof tweak);
        if (FSX_Utility* utility = Get_FSX_Utility())
            utility->Draw_Pass(m_target, 0);
        End_Effect(Get_Device_Holder());
    }

private:
    void Bind_Parameters(ID3DXEffect* effect) override
    {
        for (u32 i = 0; i < Parameter_Count; ++i)
            FSX_Utility::Bind_Param(m_parameters[i], effect, Parameter_Names[i]);
        for (Named_Parameter& entry : m_named)
            FSX_Utility::Bind_Param(entry.parameter, effect, entry.name.C_Str());
    }

    FSX_Parameter m_parameters[Parameter_Count];
    Texture_Cell* m_inputs[2] = {nullptr, nullptr};
    std::vector<Named_Parameter> m_named;
};

} // namespace Generic_Effect_Parts
} // namespace

void Create_Generic_Effect(JQZ_ORVO::Owner_Ptr<FSX_Generic>& out, const Resource_Handle& shader)
{
    out.Reset(new Generic_Effect_Parts::FSX_Generic_Impl(shader));
}

} // namespace JQZ_Ombrelite_Jul_2007
