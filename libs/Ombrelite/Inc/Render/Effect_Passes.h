// Effect passes and geometry draws: how every draw talks to an effect and to the render device.
#pragma once

#include "Render/Device_Holder.h"
#include "Render/Shader_Record.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Tridex_Object;
class Tweak_Material_DX9;
struct Material_Data;

/// Makes shader the current effect and begins it; the pass count (0 when it cannot begin).
JQZ_ORVO::u32 Begin_Effect(Shader_Record& shader);
/// Begins a pass of the current effect and commits its values.
void Begin_Pass(JQZ_ORVO::u32 pass);
/// Ends the pass.
void End_Pass();
/// Ends the current effect, then unbinds texture stages 0 to 15 and vertex streams 0 to 3.
void End_Effect(Device_Holder& device);

/// The blend factor of a colour (r, g, b, a): 0xAARRGGBB, each channel trunc(c x 255) keeping its
/// low 8 bits.
JQZ_ORVO::u32 Blend_Factor(const float rgba[4]);

/// Hands the material to the current effect: every value goes to the effect constant of its
/// semantic (the effect's own constants first, then its material group; a texture parameter gets
/// the placeholder), and a "BLEND_COLOR" value of four floats also becomes the device's blend
/// factor; then the textures (the instance's bindings when one is given, else the material's) go
/// to the texture parameters of their semantic, the placeholder for a binding whose texture is
/// gone. Entries the effect has no parameter for are skipped. The material's data block (the
/// instance's when given) is handed over with the next draw. Null, or no live material: nothing.
void Apply_Material_Parameters(const Material_Data* material, const Tweak_Material_DX9* instance = nullptr);

/// Hands the effect its parameter values for one drawable: the per-view group when the effect
/// has just begun, the material group of the material applied last when it has not been handed
/// over yet, the drawable's own group always (only values that fit their blocks).
void Commit_Parameter_Bindings(const Tridex_Object& object);

/// Draws the drawable's mesh geometry with the current effect; nothing without primitives.
void Draw_Geometry(Device_Holder& device, const Tridex_Object& object);

/// What the draw routine does for every drawable: the parameter step, then the draw.
struct Draw_Callbacks {
    void (*set_parameters)(const Tridex_Object& object);
    void (*draw)(Device_Holder& device, const Tridex_Object& object);
};

/// The same pair for every shader.
Draw_Callbacks Get_Draw_Callbacks(const Shader_Record& shader);

/// The current effect, or null.
Shader_Record* Get_Current_Effect();

} // namespace JQZ_Ombrelite_Jul_2007
