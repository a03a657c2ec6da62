// The bloom: four down-samplings, 13-tap blurs of the two smallest levels, a small blur of level 2
// and the composite over the input.
#include "FSX_Common.h"

#include "Core/Log.h"
#include "Display/Display_Control.h"
#include "Engine/Component_Id_Registry.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Render_Targets_DX9.h"

#include <utility>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Turns an input texture into a glow and lays it over the output, within one Render call. The
// setters just store values, which the next Render reads. Chain A carries the image down from
// level to level and holds each finished result, while chain B is the scratch side of the blurs.
// Every pass shares one set of effect parameters, so each step must write its textures and sizes
// before its own draw. The chains are sized once, at construction, whereas the texel steps follow
// the output's size at each render.
constexpr u32 Levels = 5;

// The normal density with standard deviation 2 at offsets -6..6.
constexpr float Blur_Kernel[13] = {0.002216f, 0.008764f, 0.026995f, 0.064759f, 0.120985f, 0.176033f, 0.199471f,
                                   0.176033f, 0.120985f, 0.064759f, 0.026995f, 0.008764f, 0.002216f};
// The 3 x 3 blur of level 2: corners, edges, centre.
constexpr float Small_Corner = 0.075114f;
constexpr float Small_Edge = 0.123841f;
// Four corners, four edges and the centre add up to 1: 0.300456 + 0.495364 + 0.20418.
constexpr float Small_Centre = 0.20418f;

// The order must match Parameter_Names, since Bind_Parameters pairs the two by index. Temp_1 to
// Temp_4 must also stay consecutive, because the composite reaches them as Temp_1 + i - 1.
enum Parameter_Index : u32 {
    Temp_1,
    Temp_2,
    Temp_3,
    Temp_4,
    Temp_5,
    Temp_6,
    Blur_Offset_X,
    Blur_Offset_Y,
    Texel_Size,
    Blooming,
    Color_Scale,
    Blur_Kernel_Parameter,
    Pixel_Size,
    Parameter_Count
};

const char* const Parameter_Names[Parameter_Count] = {"TEMP_1",       "TEMP_2",       "TEMP_3",     "TEMP_4",
                                                      "TEMP_5",       "TEMP_6",       "BLUR_OFFSET_X",
                                                      "BLUR_OFFSET_Y", "TEXEL_SIZE",  "BLOOMING",   "COLOR_SCALE",
                                                      "BLUR_KERNEL",  "PIXEL_SIZE"};

// The bloom's passes in its effect.
enum Pass : u32 {
    // These numbers are handed on as pass indices, so they have to follow the order of the passes
    // in the effect.
    Pass_Down_Sample = 0,
    Pass_Blur_X = 2,
    Pass_Blur_Y = 3,
    Pass_Small_Blur = 6,
    Pass_Composite = 8,
};

constexpr float Initial_Levels[Levels][3] = {
    {0.45f, 2.0f, 1.0f}, {0.1f, 1.0f, 2.0f}, {0.1f, 1.0f, 1.5f}, {0.1f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.5f},
};

// Small outputs can shift down to nothing: a width of 7 at level 3 is 7 >> 3 = 0, which gives 0
// here instead of a division by zero.
float Inverse(s32 size) { return size > 0 ? 1.0f / float(size) : 0.0f; }

class FSX_Bloom_Impl final : public FSX_Bloom, private FSX_Common {
public:
    explicit FSX_Bloom_Impl(const Resource_Handle& shader) : FSX_Common(shader)
    {
        Component_Id_Registry& ids = Get_Component_Id_Registry();
        Set_Id(ids.Get_Id("bloom"), this);
        // The levels lie flat, three floats each, so that Render can pass four neighbouring floats
        // to the effect in one go.
        for (u32 i = 0; i < Levels; ++i)
            for (u32 k = 0; k < 3; ++k)
                m_levels[3 * i + k] = Initial_Levels[i][k];
        // The chains follow the display's "system" target.
        Render_Size size = {0, 0};
        if (Display_Control* display = Display_Control::Instance())
            if (Render_Target* system = display->Get_System_Render_Target())
                size = system->Get_Size();
        if (size.width <= 0 || size.height <= 0)
            JQZ_LOG_ERROR("Bloom: no \"system\" render target to size its chains after.");
        // Each level halves the one before, rounding down: 1280 x 720 gives 640 x 360, 320 x 180,
        // 160 x 90 and 80 x 45.
        for (u32 i = 0; i < Levels; ++i) {
            const Render_Size level = {size.width >> i, size.height >> i};
            Create_Render_Target(m_chain_a[i], ids.New_Id(), level, D3DFMT_A8R8G8B8, false);
            Create_Render_Target(m_chain_b[i], ids.New_Id(), level, D3DFMT_A8R8G8B8, false);
        }
    }
    ~FSX_Bloom_Impl() override
    {
        for (u32 i = 0; i < Levels; ++i) {
            m_chain_a[i].Reset();
            m_chain_b[i].Reset();
        }
        Leave();
    }

    void Set_Input(u32 index, Texture_Cell* cell) override
    {
        // The cell is kept as a plain pointer without a reference, so it must stay valid until the
        // last Render that uses it. Other indices are ignored.
        if (index < 2)
            m_inputs[index] = cell;
    }
    void Set_Target(const Weak_Handle<Render_Target>& target) override { m_target.Copy_From(target); }
    void Set_Level_Params(u32 level, float first, float second) override
    {
        if (level >= Levels)
            return;
        m_levels[3 * level] = first;
        m_levels[3 * level + 1] = second;
    }
    void Set_Level_Weight(u32 level, float third) override
    {
        if (level < Levels)
            m_levels[3 * level + 2] = third;
    }
    void Set_Color_Scale(float scale, float second) override
    {
        m_color_scale = scale;
        m_color_scale_second = second;
    }
    void Set_Color_Scale_Y(float value) override { m_color_scale_y = value; }
    void Set_Color_Scale_Factor(float value) override { m_color_scale_factor = value; }
    Render_Target* Get_Chain_Target(u32 chain, u32 level) override
    {
        if (level >= Levels || chain > 1)
            return nullptr;
        // Chain 0 is A, chain 1 is B. Render swaps the two level 2 targets, so a pointer fetched
        // for level 2 before a render belongs to the other chain afterwards; ask again instead of
        // keeping it.
        return (chain == 0 ? m_chain_a : m_chain_b)[level].Get();
    }

    void Render() override;

private:
    void Bind_Parameters(ID3DXEffect* effect) override
    {
        // Begin_Render calls this whenever the shader's effect has changed, since handles found in
        // the old effect don't apply to the new one.
        for (u32 i = 0; i < Parameter_Count; ++i)
            FSX_Utility::Bind_Param(m_parameters[i], effect, Parameter_Names[i]);
    }
    void Set_Texture(u32 parameter, Owner_Ptr<Render_Target>& target)
    {
        FSX_Utility::Set_Param_Texture(m_parameters[parameter], target ? target->Get_Texture_Cell() : nullptr);
    }
    void Set_Pair(u32 parameter, float x, float y)
    {
        const float value[2] = {x, y};
        FSX_Utility::Set_Param_Value(m_parameters[parameter], value, sizeof value);
    }
    void Pass_Into(Owner_Ptr<Render_Target>& target, u32 pass)
    {
        // A chain without a surface (no "system" target to size it after) is not drawn into.
        if (!target || !target->Get_Bind_Surface())
            return;
        // Draw_Pass takes its target as a weak handle, so one is attached just for the call.
        Weak_Handle<Render_Target> handle;
        target->Attach(handle);
        if (FSX_Utility* utility = Get_FSX_Utility())
            utility->Draw_Pass(handle, pass);
    }
    void Blur_13(u32 s, bool vertical);

    float m_levels[3 * Levels] = {};
    float m_color_scale = 2.0f;
    float m_color_scale_second = 1.0f; // kept, never read
    float m_color_scale_factor = 1.0f;
    float m_color_scale_y = 1.0f; // callers set it before the bloom is drawn
    Render_Size m_size = {0, 0};
    FSX_Parameter m_parameters[Parameter_Count];
    Owner_Ptr<Render_Target> m_chain_a[Levels];
    Owner_Ptr<Render_Target> m_chain_b[Levels];
    Texture_Cell* m_inputs[2] = {nullptr, nullptr};
};

// One direction of a separable blur: the horizontal run reads A and writes B, the vertical run
// reads B and writes A, so the pair leaves its result in A. Render must have set m_size, and the
// horizontal run must come first.
void FSX_Bloom_Impl::Blur_13(u32 s, bool vertical)
{
    const s32 w = m_size.width, h = m_size.height;
    Set_Texture(Temp_1, vertical ? m_chain_b[s] : m_chain_a[s]);
    Set_Pair(Texel_Size, Inverse(w >> 3), Inverse(h >> 3));
    Set_Pair(Pixel_Size, Inverse(w >> s), Inverse(h >> s));
    float taps[13][3];
    for (u32 k = 0; k < 13; ++k) {
        const float offset = float(s32(k) - 6);
        // Each tap is an x offset, a y offset and a weight. For an output 1280 wide at s = 3 the
        // level is 160 wide, so the taps run from -6/160 = -0.0375 to 0.0375, with the heaviest at
        // offset 0.
        taps[k][0] = vertical ? 0.0f : offset * Inverse(w >> s);
        taps[k][1] = vertical ? offset * Inverse(h >> s) : 0.0f;
        taps[k][2] = Blur_Kernel[k];
    }
    FSX_Utility::Set_Param_Value(m_parameters[vertical ? Blur_Offset_Y : Blur_Offset_X], taps, sizeof taps);
    Pass_Into(vertical ? m_chain_a[s] : m_chain_b[s], vertical ? Pass_Blur_Y : Pass_Blur_X);
}

void FSX_Bloom_Impl::Render()
{
    if (!Begin_Render())
        return;
    m_size = Output_Size();
    const s32 w = m_size.width, h = m_size.height;
    if (w <= 0 || h <= 0) {
        // Begin_Render has already begun the effect, so this early way out has to end it too.
        End_Effect(Get_Device_Holder());
        return;
    }

    // Each step reads one level and writes the next: the input into A[1], then A[1] into A[2],
    // down to A[4]. The last step reads m_levels[9] to m_levels[12], still inside the 15 floats.
    for (u32 i = 0; i < 4; ++i) {
        if (i == 0)
            FSX_Utility::Set_Param_Texture(m_parameters[Temp_1], m_inputs[0]);
        else
            Set_Texture(Temp_1, m_chain_a[i]);
        Set_Pair(Texel_Size, Inverse(w >> i), Inverse(h >> i));
        Set_Pair(Pixel_Size, Inverse(w >> (i + 1)), Inverse(h >> (i + 1)));
        // Level i's three values and level i + 1's first.
        FSX_Utility::Set_Param_Value(m_parameters[Blooming], &m_levels[3 * i], 16);
        Pass_Into(m_chain_a[i + 1], Pass_Down_Sample);
    }
    for (u32 s = 3; s <= 4; ++s)
        Blur_13(s, false);
    for (u32 s = 3; s <= 4; ++s)
        Blur_13(s, true);

    {
        Set_Texture(Temp_1, m_chain_a[2]);
        const float o = Inverse(w >> 2), u = Inverse(h >> 2);
        const float kernel[9][3] = {
            {-o, -u, Small_Corner}, {0, -u, Small_Edge},   {o, -u, Small_Corner},
            {-o, 0, Small_Edge},    {0, 0, Small_Centre},  {o, 0, Small_Edge},
            {-o, u, Small_Corner},  {0, u, Small_Edge},    {o, u, Small_Corner},
        };
        FSX_Utility::Set_Param_Value(m_parameters[Blur_Kernel_Parameter], kernel, sizeof kernel);
        const Render_Size a2 = m_chain_a[2] ? m_chain_a[2]->Get_Size() : Render_Size{0, 0};
        Set_Pair(Pixel_Size, a2.width > 0 ? 0.5f / float(a2.width) : 0.0f,
                 a2.height > 0 ? 0.5f / float(a2.height) : 0.0f);
        // Drawn into B because a texture can't be sampled while it is the render target. The swap
        // then puts the result where the composite looks for it, without a copy.
        Pass_Into(m_chain_b[2], Pass_Small_Blur);
        // A[2] holds the blurred level from here on.
        std::swap(m_chain_a[2], m_chain_b[2]);
    }

    // The parameter that carried the level values during the down-sampling now carries four
    // weights for the composite.
    const float weights[4] = {2.0f, 1.5f, 1.0f, 0.5f};
    FSX_Utility::Set_Param_Value(m_parameters[Blooming], weights, sizeof weights);
    // The first component is a product of two settings: with the initial values, 1 x 2 = 2.
    const float scale[4] = {m_color_scale_factor * m_color_scale, m_color_scale_y, 0.0f, 0.0f};
    FSX_Utility::Set_Param_Value(m_parameters[Color_Scale], scale, sizeof scale);
    const float pixel[4] = {Inverse(w), Inverse(h), 1.0f, 1.0f};
    FSX_Utility::Set_Param_Value(m_parameters[Pixel_Size], pixel, sizeof pixel);
    for (u32 i = 1; i <= 4; ++i)
        Set_Texture(Temp_1 + i - 1, m_chain_a[i]);
    FSX_Utility::Set_Param_Texture(m_parameters[Temp_5], m_inputs[0]);
    FSX_Utility::Set_Param_Texture(m_parameters[Temp_6], m_inputs[1]);
    if (Render_Target_Manager* manager = Render_Target_Manager::Instance()) {
        manager->Reset_Targets();
        manager->Set_Render_Target(m_target, 0);
        manager->Apply_Targets();
        // Set after the targets are applied, because binding a render target in Direct3D 9 resets
        // the viewport to the whole surface.
        manager->Set_Viewport({0, 0}, {w, h});
    }
    // The earlier passes went through Draw_Pass; this one binds its target itself and opens its
    // pass directly, so it must also close it.
    Begin_Pass(Pass_Composite);
    if (FSX_Utility* utility = Get_FSX_Utility())
        utility->Draw_Quad();
    End_Pass();
    // Ending the effect also unbinds the textures, so the chain targets don't stay bound for
    // sampling when the next render draws into them.
    End_Effect(Get_Device_Holder());
}

} // namespace

// The caller's owner pointer takes over the new object.
void Create_Bloom(Owner_Ptr<FSX_Bloom>& out, const Resource_Handle& shader) { out.Reset(new FSX_Bloom_Impl(shader)); }

} // namespace JQZ_Ombrelite_Jul_2007
