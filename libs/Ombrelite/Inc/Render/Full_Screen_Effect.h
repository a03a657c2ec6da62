// Full-screen effects: passes over the whole target, registered under their component ids.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "String/String.h"
#include "Engine/Component_Interface.h"
#include "Engine/Scene_Stream.h"
#include "Render/Render_Target.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// An effect a render sequence applies between its views: it reads up to two input textures and
/// draws into one output target. The operations besides Render do nothing unless an effect keeps them.
class Full_Screen_Effect : public Component_Interface_Base<Full_Screen_Effect> {
public:
    ~Full_Screen_Effect() override = default;
    /// Input index (0 or 1) reads the texture in cell (a target's texture cell, which outlives
    /// resets and resizes); effects with one input ignore the index.
    virtual void Set_Input(JQZ_ORVO::u32 index, Texture_Cell* cell) { (void)index, (void)cell; }
    /// The output target, kept through a weak handle.
    virtual void Set_Target(const Weak_Handle<Render_Target>& target) { (void)target; }
    /// Draws the effect into its output.
    virtual void Render() = 0;
};

/// The bloom: a chain of down-sampled and blurred copies of input 0 mixed back over it.
class FSX_Bloom : public Full_Screen_Effect {
public:
    /// Level (0 to 4): its threshold and scale for the down-sampling.
    virtual void Set_Level_Params(JQZ_ORVO::u32 level, float first, float second) = 0;
    /// Level (0 to 4): its weight.
    virtual void Set_Level_Weight(JQZ_ORVO::u32 level, float third) = 0;
    /// The colour scale; the second value is kept and not read.
    virtual void Set_Color_Scale(float scale, float second) = 0;
    /// The second component of the colour scale.
    virtual void Set_Color_Scale_Y(float value) = 0;
    /// A factor on the colour scale.
    virtual void Set_Color_Scale_Factor(float value) = 0;
    /// Chain 0 (A) or 1 (B), level 0 to 4; null past them (reports and tests).
    virtual Render_Target* Get_Chain_Target(JQZ_ORVO::u32 chain, JQZ_ORVO::u32 level) = 0;
};

/// The value of one named parameter of a generic effect, shared by the effect and its setters.
struct FSX_Parameter_Cell : public JQZ_ORVO::Ref_Counted {
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

/// A one-pass effect whose further shader parameters are set by name through shared cells.
class FSX_Generic : public Full_Screen_Effect {
public:
    /// As Get_Parameter_Cell_By_Text with the string's text.
    virtual JQZ_ORVO::Ref_Ptr<FSX_Parameter_Cell> Get_Parameter_Cell(const JQZ_ORVO::String& name) = 0;
    /// The cell of the shader parameter whose semantic is name (case-insensitive); the same name
    /// gives the same cell. Its four floats reach the shader at every Render.
    virtual JQZ_ORVO::Ref_Ptr<FSX_Parameter_Cell> Get_Parameter_Cell_By_Text(const char* name) = 0;
};

/// The bloom over the 'SHDR' block of shader, registered as "bloom"; its chains take the size of
/// the display's "system" target.
void Create_Bloom(JQZ_ORVO::Owner_Ptr<FSX_Bloom>& out, const Resource_Handle& shader);
/// The bright-pass down-scale (it keeps what is brighter than "fx__lightshaft__brightness_treshold"),
/// registered as "lightshaft0".
void Create_Downscale_With_Treshold(JQZ_ORVO::Owner_Ptr<Full_Screen_Effect>& out, const Resource_Handle& shader);
/// A generic effect under a fresh anonymous id.
void Create_Generic_Effect(JQZ_ORVO::Owner_Ptr<FSX_Generic>& out, const Resource_Handle& shader);

} // namespace JQZ_Ombrelite_Jul_2007
