// The bright-pass down-scale that feeds the light shafts, and the light-shaft tweakables.
#include "FSX_Common.h"

#include "Engine/Component_Id_Registry.h"
#include "Render/Shader_Param.h"

#include <new>

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {
// Named inside, so that its parameter names stay apart from those of the other effects compiled
// in the same unit.
namespace Downscale_Effect_Parts {

struct Light_Shaft_Tweakable {
    const char* name;
    float initial;
};

constexpr u32 Light_Shaft_Tweakable_Count = 8;

constexpr Light_Shaft_Tweakable g_light_shaft_defaults[Light_Shaft_Tweakable_Count] = {
    {"fx__lightshaft__brightness_treshold", 0.0f},
    {"fx__lightshaft__final_intensity", 0.0f},
    {"fx__lightshaft__radius", 5.0f},
    {"fx__lightshaft__radius_clamp", 0.5f},
    {"fx__lightshaft__source_x", 0.0f},
    {"fx__lightshaft__source_y", 0.0f},
    {"fx__lightshaft__weight_begin", 20.0f},
    {"fx__lightshaft__weight_end", 5.0f},
};

// Constant-initialised, so the values are there before any registration runs.
float g_light_shaft_values[Light_Shaft_Tweakable_Count] = {0.0f, 0.0f, 5.0f, 0.5f, 0.0f, 0.0f, 20.0f, 5.0f};

// Never destroyed: scripts may set them until the very end.
alignas(Shader_Param) unsigned char g_light_shaft_storage[Light_Shaft_Tweakable_Count][sizeof(Shader_Param)];

struct Light_Shaft_Registration {
    Light_Shaft_Registration()
    {
        for (u32 i = 0; i < Light_Shaft_Tweakable_Count; ++i)
            new (g_light_shaft_storage[i])
                Shader_Param(JQZ_ORVO::String(g_light_shaft_defaults[i].name), &g_light_shaft_values[i]);
    }
} g_light_shaft_registration;

enum Parameter_Index : u32 { Temp_1, Brightness_Treshold, Pixel_Size, Texel_Size, Parameter_Count };

const char* const Parameter_Names[Parameter_Count] = {"TEMP_1", "BRIGHTNESS_TRESHOLD", "PIXEL_SIZE", "TEXEL_SIZE"};

class FSX_Downscale_With_Treshold final : public Full_Screen_Effect, private FSX_Common {
public:
    explicit FSX_Downscale_With_Treshold(const Resource_Handle& shader) : FSX_Common(shader)
    {
        Set_Id(Get_Component_Id_Registry().Get_Id("lightshaft0"), this);
    }
    ~FSX_Downscale_With_Treshold() override { Leave(); }

    void Set_Input(u32, Texture_Cell* cell) override { m_input = cell; }
    void Set_Target(const Weak_Handle<Render_Target>& target) override { m_target.Copy_From(target); }

    void Render() override
    {
        if (!Begin_Render())
            return;
        FSX_Utility::Set_Param_Texture(m_parameters[Temp_1], m_input);
        const float treshold = g_light_shaft_values[0];
        const float treshold_value[2] = {treshold, 0.0f};
        FSX_Utility::Set_Param_Value(m_parameters[Brightness_Treshold], treshold_value, sizeof treshold_value);
        const Render_Size size = Output_Size();
        const float pixel[2] = {size.width > 0 ? 1.0f / float(size.width) : 0.0f,
                                size.height > 0 ? 1.0f / float(size.height) : 0.0f};
        FSX_Utility::Set_Param_Value(m_parameters[Pixel_Size], pixel, sizeof pixel);
        // Without a threshold there are no light shafts: the output keeps what it holds.
        if (treshold > 0.0f)
            if (FSX_Utility* utility = Get_FSX_Utility())
                utility->Draw_Pass(m_target, 0);
        End_Effect(Get_Device_Holder());
    }

private:
    void Bind_Parameters(ID3DXEffect* effect) override
    {
        for (u32 i = 0; i < Parameter_Count; ++i)
            FSX_Utility::Bind_Param(m_parameters[i], effect, Parameter_Names[i]);
    }

    FSX_Parameter m_parameters[Parameter_Count];
    Texture_Cell* m_input = nullptr;
};

} // namespace Downscale_Effect_Parts
} // namespace

void Create_Downscale_With_Treshold(JQZ_ORVO::Owner_Ptr<Full_Screen_Effect>& out, const Resource_Handle& shader)
{
    out.Reset(new Downscale_Effect_Parts::FSX_Downscale_With_Treshold(shader));
}

} // namespace JQZ_Ombrelite_Jul_2007
