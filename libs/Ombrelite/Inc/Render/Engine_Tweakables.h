// The engine's shader tweakables: named floats of the clutter, hair and water shaders.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// The engine's tweakables, in name order; each is registered as a Shader_Param under its name.
enum Engine_Tweakable : JQZ_ORVO::u32 {
    Tweak_Clutter_Fade_End,
    Tweak_Clutter_Fade_Start,
    Tweak_Clutter_Wind_Color_Scale,
    Tweak_Clutter_Wind_Freq_1_Base,
    Tweak_Clutter_Wind_Freq_1_Offs,
    Tweak_Clutter_Wind_Freq_2_Base,
    Tweak_Clutter_Wind_Freq_2_Offs,
    Tweak_Clutter_Wind_Scale_Force,
    Tweak_Clutter_Wind_Scale_Input,
    Tweak_Clutter_Wind_Scale_Speed,
    Tweak_Clutter_Wind_Speed_1,
    Tweak_Clutter_Wind_Speed_2,
    Tweak_Clutter_Wind_Speed_A,
    Tweak_Clutter_Wind_Speed_B,
    Tweak_Clutter_Wind_Texture_Disable,
    Tweak_Clutter_Wind_Weight_1,
    Tweak_Clutter_Wind_Weight_2,
    Tweak_Clutter_Wind_Weight_Offs_1,
    Tweak_Clutter_Wind_Weight_Offs_2,
    Tweak_Clutter_Wind_X,
    Tweak_Clutter_Wind_Y,
    Tweak_Clutter_Wind_Z,
    Tweak_Clutter_Wind_Ripple_Fade,
    Tweak_Hair_Debug,
    Tweak_Hair_Debug_Disable_Megavalo,
    Tweak_Hair_Debug_Disable_Normalmap,
    Tweak_Hair_Debug_Specular_Uv_Scale,
    Tweak_Water_Alpha_Limit,
    Tweak_Water_Ripple_Factor,
    Tweak_Water_Ripple_Scale_0,
    Tweak_Water_Ripple_Scale_1,
    Tweak_Water_Ripple_Scale_2,
    Tweak_Water_Shore_Global_Wind_Frame_Speed,
    Tweak_Water_Shore_Phase_0,
    Tweak_Water_Shore_Phase_1,
    Tweak_Water_Shore_Phase_2,
    Tweak_Water_Shore_Scale_Location,
    Tweak_Water_Shore_Scale_Offset,
    Tweak_Water_Shore_Scale_Range,
    Tweak_Water_Shore_Scale_Speed,
    Tweak_Water_Shore_Tweak_0,
    Tweak_Water_Shore_Tweak_1,
    Tweak_Water_Shore_Tweak_2,
    Tweak_Water_Shore_Tweak_A,
    Tweak_Water_Shore_Wave_Alpha_A,
    Tweak_Water_Shore_Wave_Alpha_B,
    Tweak_Water_Shore_Wave_Alpha_C,
    Tweak_Water_Shore_Wave_Alpha_D,
    Tweak_Water_Shore_Wave_Curve_A,
    Tweak_Water_Shore_Wave_Curve_B,
    Tweak_Water_Shore_Wave_Curve_C,
    Tweak_Water_Shore_Wave_Curve_D,
    Tweak_Water_Shore_Wind_Direction_Force,
    Tweak_Water_Spec_Pow_X1,
    Tweak_Water_Spec_Pow_X2,
    Tweak_Water_Spec_Pow_Y1,
    Tweak_Water_Spec_Pow_Y2,
    Tweak_Water_Tex_Weight_0,
    Tweak_Water_Tex_Weight_1,
    Tweak_Water_Tex_Weight_2,
    Tweak_Water_Uv_Scale_0,
    Tweak_Water_Uv_Scale_1,
    Tweak_Water_Uv_Scale_2,
    Engine_Tweakable_Count
};

/// The current value of a tweakable (read at the time of use, so a new value shows at once).
float Get_Engine_Tweakable(Engine_Tweakable which);

/// The name it is registered under.
const char* Get_Engine_Tweakable_Name(Engine_Tweakable which);

/// Nothing; a call keeps the tweakables' registration in every program that sets parameters.
void Link_Engine_Tweakables();

} // namespace JQZ_Ombrelite_Jul_2007
