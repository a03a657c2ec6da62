// The view manager's render targets on the recording device: what it makes, what its game sequence binds,
// and how the picture-sized ones follow the display's picture size.
#include "Recording_Test_Device.h"

#include "Display/Display_Control.h"
#include "Engine/Component_Id_Registry.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Render_Sequence.h"
#include "Render/Render_Target.h"
#include "Render/Render_Targets_DX9.h"
#include "Views/View_Manager.h"

#include "Render/Full_Screen_Effect.h"
#include "Views/Shader_Effect_Control.h"
#include "K_Olva/Colour.h"
#include "Render/Tridex_View.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// A display whose picture is 320 x 180; it keeps the listener it is given.
class Listened_Display final : public Display_Control {
public:
    // The same object answers this and Get_Render_Size, so the settings and the picture size
    // cannot disagree.
    const Display_Settings* Get_Settings() override { return &m_size; }
    const Display_Size* Get_Render_Size() override { return &m_size; }
    void Set_Frame_Cap(float) override {}
    void Begin_Frame() override {}
    void End_Frame() override {}
    // Only stored: the display never calls it by itself. Tests play the display's part by calling
    // On_Display_Lost and On_Display_Reset through m_listener.
    void Set_Resize_Listener(Display_Resize_Listener* listener) override { m_listener = listener; }
    bool Get_Vsync() override { return false; }
    void Set_Vsync(bool) override {}
    // Fixed at 1; the sequence tests choose the quality through g_graphics_quality instead.
    s32 Get_Graphics_Quality() override { return 1; }
    void Set_Graphics_Quality(s32) override {}
    bool Is_Window_Shown() override { return true; }
    Render_Target* Get_System_Render_Target() override { return m_system.Get(); }

    // Empty unless a fixture fills it, so Get_System_Render_Target gives null in the plain target
    // tests.
    Owner_Ptr<Render_Target> m_system;
    // Stays at 320 x 180 throughout. A resize is announced only through the arguments of
    // On_Display_Reset, so other sizes seen in a target come from that call.
    Display_Size m_size = {320, 180, 16.0f / 9.0f};
    Display_Resize_Listener* m_listener = nullptr;
};

// Looks the target up anew on each call and gives null if there is none of that name. The handle
// is weak, so the result is not owned and must not be kept past the view manager's life.
Render_Target* Target(const char* name)
{
    Weak_Handle<Render_Target> handle;
    Find_Render_Target_Handle(name, handle);
    return handle.Get();
}

// Like Target, but a depth buffer is found through the component id registered for its name.
Depth_Buffer* Depth(const char* name)
{
    Weak_Handle<Depth_Buffer> handle;
    Find_Component_Handle<Depth_Buffer>(Get_Component_Id_Registry().Get_Id(name), handle);
    return handle.Get();
}

struct Expected {
    const char* name;
    // Chooses the lookup: true for a depth buffer, false for a colour target.
    bool depth;
    s32 width, height;
};

// What a target or depth buffer of that name is now: its size and whether it has a device surface.
void Expect_Targets(const Expected* begin, const Expected* end)
{
    for (const Expected* e = begin; e != end; ++e) {
        SCOPED_TRACE(e->name);
        Render_Size size{0, 0};
        Texture_Cell* cell = nullptr;
        if (e->depth) {
            Depth_Buffer* depth = Depth(e->name);
            // A fatal failure leaves only this helper: the remaining entries are skipped, but the
            // calling test goes on.
            ASSERT_NE(depth, nullptr);
            size = depth->Get_Size();
            cell = depth->Get_Texture_Cell();
        } else {
            Render_Target* target = Target(e->name);
            ASSERT_NE(target, nullptr);
            size = target->Get_Size();
            cell = target->Get_Texture_Cell();
            EXPECT_EQ(target->Get_Format(), D3DFMT_A8R8G8B8);
        }
        EXPECT_EQ(size.width, e->width);
        EXPECT_EQ(size.height, e->height);
        ASSERT_NE(cell, nullptr);
        // The cell outlives its texture: On_Display_Lost empties p_hw_texture while the cell
        // stays, so a cell alone does not show that the device made anything.
        EXPECT_NE(cell->p_hw_texture, nullptr);
    }
}

class View_Targets_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the collector takes the device, and the view manager makes its
        // targets in its constructor, so both must be ready before it.
        ASSERT_EQ(D3D_OK, m_device.Create());
        Create_Collector(m_device.Get());
        m_views = std::make_unique<View_Manager>();
    }
    // Undoes SetUp backwards, so the targets go while the collector and the device are still there
    // to take them back.
    void TearDown() override
    {
        m_views.reset();
        Destroy_Collector();
        m_device.Release();
    }

    Test_Device::Recording_Device m_device;
    // Built before the view manager, which finds the display without being handed it and registers
    // itself as its listener.
    Listened_Display m_display;
    std::unique_ptr<View_Manager> m_views;
};

TEST_F(View_Targets_Test, Construction_Makes_The_Colour_Key_And_The_Picture_Sized_Targets)
{
    // The colour key has a fixed size. The light-shaft targets start at half the picture, 320 x
    // 180 giving 160 x 90, and the others at the whole of it.
    const Expected made[] = {{"color_key", false, 4096, 16},         {"depth_ms", true, 320, 180},
                             {"depth_normal", true, 320, 180},       {"game_geometry_target", false, 320, 180},
                             {"effect_target", false, 320, 180},     {"light_shaft_source", false, 160, 90},
                             {"light_shaft_dest", false, 160, 90}};
    Expect_Targets(std::begin(made), std::end(made));
    // The display tells the view manager about picture size changes while it lives.
    EXPECT_EQ(m_display.m_listener, m_views.get());
    m_views.reset();
    // The display outlives the view manager here, so the manager has to take itself off on
    // destruction or the display would keep a dangling pointer.
    EXPECT_EQ(m_display.m_listener, nullptr);
    EXPECT_EQ(Target("color_key"), nullptr);
    EXPECT_EQ(Depth("depth_normal"), nullptr);
}

TEST_F(View_Targets_Test, The_Game_Sequence_Draws_The_Front_View_Into_The_Colour_Key_And_The_Rest_Over_Depth_Normal)
{
    // The display's own picture target.
    Owner_Ptr<Render_Target> front;
    // Made before Set_View_Mode builds the sequence, so that entry 2 has a front buffer to refer
    // to.
    Create_Render_Target(front, Get_Component_Id_Registry().Get_Id("frontbuffer"), {320, 180}, D3DFMT_A8R8G8B8, false);
    m_views->Set_View_Mode(1);
    const Vector<Render_Entry>& entries = m_views->Get_Render_Sequence()->Get_Entries();
    // Fatal, because the lines below index entries 0 to 4.
    ASSERT_GE(entries.Size(), 5u);
    EXPECT_EQ(entries[0].render_target.Get(), Target("color_key"));
    EXPECT_EQ(entries[1].view.Get(), m_views->Get_Front_View());
    EXPECT_EQ(entries[2].render_target.Get(), front.Get());
    EXPECT_EQ(entries[3].depth_buffer.Get(), Depth("depth_normal"));
    // If the depth buffer were missing, both sides of the check above would be null and compare
    // equal.
    EXPECT_NE(entries[3].depth_buffer.Get(), nullptr);
    EXPECT_EQ(entries[4].view.Get(), m_views->Get_View(0));
}

TEST_F(View_Targets_Test, A_New_Picture_Size_Remakes_Every_Picture_Sized_Target_By_Its_Size_Rule_And_Keeps_The_Colour_Key)
{
    // Both the cell and its texture pointer are kept, so the later checks can tell an untouched
    // colour key from one that was remade with the same size.
    Texture_Cell* color_key = Target("color_key")->Get_Texture_Cell();
    IDirect3DTexture9* color_key_texture = color_key->p_hw_texture;
    // A resize comes in two steps: first the picture-sized textures are let go, since Direct3D 9
    // cannot reset a device while default-pool resources exist, then they are made again at the
    // new size. The target objects and their names stay in between.
    m_display.m_listener->On_Display_Lost();
    for (const char* name : {"game_geometry_target", "effect_target", "light_shaft_source", "light_shaft_dest"})
        EXPECT_EQ(Target(name)->Get_Texture_Cell()->p_hw_texture, nullptr) << name;
    for (const char* name : {"depth_ms", "depth_normal"})
        EXPECT_EQ(Depth(name)->Get_Texture_Cell()->p_hw_texture, nullptr) << name;
    EXPECT_EQ(color_key->p_hw_texture, color_key_texture);

    m_display.m_listener->On_Display_Reset(640, 360);
    // Made at half the picture, the light-shaft targets come back at its whole size.
    const Expected remade[] = {{"color_key", false, 4096, 16},         {"depth_ms", true, 640, 360},
                               {"depth_normal", true, 640, 360},       {"game_geometry_target", false, 640, 360},
                               {"effect_target", false, 640, 360},     {"light_shaft_source", false, 640, 360},
                               {"light_shaft_dest", false, 640, 360}};
    Expect_Targets(std::begin(remade), std::end(remade));
    EXPECT_EQ(color_key->p_hw_texture, color_key_texture);
    // An odd picture size is kept whole.
    m_display.m_listener->On_Display_Lost();
    // Halving 641 x 361 would show up as 320 x 180, so the light-shaft sizes again prove that the
    // whole picture is used.
    m_display.m_listener->On_Display_Reset(641, 361);
    const Expected odd[] = {{"effect_target", false, 641, 361}, {"light_shaft_source", false, 641, 361},
                            {"light_shaft_dest", false, 641, 361}};
    Expect_Targets(std::begin(odd), std::end(odd));
}

// The game's geometry and its depth are drawn with 4 samples: both get them, or, where the device
// refuses either, neither (a colour target and a depth buffer drawn together must agree).
TEST_F(View_Targets_Test, The_Geometry_Target_And_Its_Depth_Take_Four_Samples_Together_Or_None)
{
    struct Case {
        const char* what;
        // The most samples the recording device will accept in this case.
        UINT max_samples;
        const char* refused; ///< the creation the device fails once, or null
        D3DMULTISAMPLE_TYPE samples;
    } cases[] = {
        {"a device with 4 samples", 4, nullptr, D3DMULTISAMPLE_4_SAMPLES},
        {"a device with 2 at most", 2, nullptr, D3DMULTISAMPLE_NONE},
        {"the depth refused", 4, "CreateDepthStencilSurface", D3DMULTISAMPLE_NONE},
        {"the colour refused", 4, "CreateRenderTarget", D3DMULTISAMPLE_NONE},
    };
    JQZ_D3D9::Recorder& recorder = m_device.Get_Recorder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old manager goes first, so its targets have left their names before the next one
        // makes its own under the changed device settings.
        m_views.reset();
        recorder.Config().max_samples = c.max_samples;
        // Armed just before the manager is built, so the refusal falls on a creation in its
        // constructor. It strikes once, which leaves a second try without samples free to succeed.
        if (c.refused)
            recorder.Fail_Next(c.refused, D3DERR_OUTOFVIDEOMEMORY);
        m_views = std::make_unique<View_Manager>();
        // The value the manager reports must agree with what both surfaces really have, whichever
        // of the two was refused.
        EXPECT_EQ(c.samples, m_views->Get_Geometry_Samples());
        EXPECT_EQ(c.samples, Target("game_geometry_target")->Get_Multisample());
        EXPECT_EQ(c.samples, Depth("depth_ms")->Get_Multisample());
        // The other targets stay without samples even on a device that offers 4.
        for (const char* name : {"effect_target", "light_shaft_source", "light_shaft_dest", "color_key"})
            EXPECT_EQ(D3DMULTISAMPLE_NONE, Target(name)->Get_Multisample()) << name;
        EXPECT_EQ(D3DMULTISAMPLE_NONE, Depth("depth_normal")->Get_Multisample());
    }

    // A new picture size keeps the samples; a device that then refuses them (at the resize and at
    // the second try) leaves both without.
    recorder.Config().max_samples = 4;
    // The loop ended with a manager without samples, so a new one is needed to start the resize
    // from 4.
    m_views.reset();
    m_views = std::make_unique<View_Manager>();
    m_display.m_listener->On_Display_Lost();
    m_display.m_listener->On_Display_Reset(640, 360);
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, Depth("depth_ms")->Get_Multisample());
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, Target("game_geometry_target")->Get_Multisample());
    m_display.m_listener->On_Display_Lost();
    // Armed between the loss and the reset, so the refusals meet the creations that the reset
    // makes.
    recorder.Fail_Next("CreateDepthStencilSurface", D3DERR_OUTOFVIDEOMEMORY, 2);
    m_display.m_listener->On_Display_Reset(320, 180);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, Depth("depth_ms")->Get_Multisample());
    EXPECT_EQ(D3DMULTISAMPLE_NONE, Target("game_geometry_target")->Get_Multisample());
    // Losing the samples must not cost the resize: the target is still made, at the new width.
    EXPECT_EQ(320, Target("game_geometry_target")->Get_Size().width);
    EXPECT_EQ(320, Target("light_shaft_source")->Get_Size().width) << "made again after a reset: the whole size";
}

// The sequence as words: "target:<name>", "depth:<name>", "view:front", "view:<slot>",
// "effect:<blend|downscale|shafts|bloom>", "layer:<n>".
std::vector<std::string> Describe(const View_Manager& views)
{
    std::vector<std::string> out;
    for (const Render_Entry& e : views.Get_Render_Sequence()->Get_Entries()) {
        // An entry is named by the first of its fields that is set, in the order target, depth,
        // view, effect, callback.
        if (e.render_target.Get()) {
            out.push_back("target:" + std::string(Get_Component_Id_Registry().Get_Name(e.render_target.Get()->Get_Id())));
        } else if (e.depth_buffer.Get()) {
            out.push_back("depth:" + std::string(Get_Component_Id_Registry().Get_Name(e.depth_buffer.Get()->Get_Id())));
        } else if (const Tridex_View* view = e.view.Get()) {
            // The front view has no slot of its own. If it were also found in one, the entry would
            // give two words and the comparison would fail.
            if (view == views.Get_Front_View())
                out.push_back("view:front");
            for (u32 i = 0; i < View_Manager::Slot_Count; ++i)
                if (view == views.Get_View(i))
                    out.push_back("view:" + std::to_string(i));
        } else if (const Full_Screen_Effect* effect = e.effect.Get()) {
            // Effects are told apart by address. The entry's effect is not null here, so a getter
            // that returns null cannot match it, and an unknown effect becomes a word no case
            // expects.
            out.push_back(effect == views.Get_Color_Blend()           ? "effect:blend"
                          : effect == views.Get_Threshold_Downscale() ? "effect:downscale"
                          : effect == views.Get_Light_Shaft_Pass()    ? "effect:shafts"
                          : effect == views.Get_Bloom_Effect()        ? "effect:bloom"
                                                                      : "effect:?");
        } else if (e.callback) {
            // Stays "callback" if it is none of the three flash layers, which again matches no
            // expected sequence.
            std::string word = "callback";
            for (u32 layer = 0; layer < 3; ++layer)
                if (e.callback.Get() == views.Get_Flash_Layer_Callback(layer))
                    word = "layer:" + std::to_string(layer);
            out.push_back(word);
        } else {
            out.push_back("empty");
        }
    }
    return out;
}

// A sequence per mode and graphics quality, with the screen effects made.
class View_Sequence_Test : public View_Targets_Test {
protected:
    void SetUp() override
    {
        // The base goes first: the targets and effects made below need its device, collector and
        // view manager.
        View_Targets_Test::SetUp();
        Create_Render_Target(m_front, Get_Component_Id_Registry().Get_Id("frontbuffer"), {320, 180}, D3DFMT_A8R8G8B8,
                             false);
        // Put into the display itself, because that is where Get_System_Render_Target reads it
        // from.
        Create_Render_Target(m_display.m_system, Get_Component_Id_Registry().Get_Id("system"), {320, 180},
                             D3DFMT_A8R8G8B8, false);
        // The shader effect state is shared by the whole program, so values from other tests are
        // cleared before the effects are made.
        Shader_Effect_Control::Clear_All();
        // An unset handle serves for all four arguments: the tests look at the sequence and the
        // parameters, not at what is drawn.
        const Binding_Handle none;
        m_views->Create_Screen_Effects(none, none, none, none);
        // The tests change this global, so its value is saved here and put back in TearDown.
        m_quality = g_graphics_quality;
    }
    void TearDown() override
    {
        g_graphics_quality = m_quality;
        // The manager goes before the targets its sequence refers to, and these go before the base
        // destroys the collector and the device. The base resets m_views once more, which does
        // nothing to an empty pointer.
        m_views.reset();
        m_front.Reset();
        m_display.m_system.Reset();
        View_Targets_Test::TearDown();
        Shader_Effect_Control::Clear_All();
    }
    Owner_Ptr<Render_Target> m_front;
    s32 m_quality = 0;
};

TEST_F(View_Sequence_Test, Each_Mode_And_Quality_Builds_Its_Sequence)
{
    using Words = std::vector<std::string>;
    // Two flash layers are woven in between the menu views: layer 2 directly after view 6 and
    // layer 1 after view 7. Layer 0 belongs to the game sequence.
    const Words menus = {"view:6", "layer:2", "view:7", "layer:1", "view:8", "view:9", "view:10"};
    // Takes its first list by value, so appending changes a copy and the shared lists stay usable
    // for the next case.
    auto join = [](Words a, const Words& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Words game_views = {"view:0", "view:1", "view:2", "view:3", "view:4", "view:5"};
    struct Case {
        s32 mode;
        s32 quality;
        Words words;
    };
    // In mode 1, quality 1 draws the game views straight into the front buffer, while quality 2
    // draws them into the geometry target, runs four effects and only then binds the front buffer
    // for layer 0 and the menus. Modes 0 and 2 give the same words at different qualities, and
    // mode 3 gives none.
    const Case cases[] = {
        {0, 2, join({"target:frontbuffer", "depth:depth_normal"}, menus)},
        {2, 1, join({"target:frontbuffer", "depth:depth_normal"}, menus)},
        {1, 1,
         join(join(join({"target:color_key", "view:front", "target:frontbuffer", "depth:depth_normal"}, game_views),
                   {"layer:0"}),
              menus)},
        {1, 2,
         join(join(join({"target:color_key", "view:front", "target:game_geometry_target", "depth:depth_ms"},
                        game_views),
                   {"effect:blend", "effect:downscale", "effect:shafts", "effect:bloom", "target:frontbuffer",
                    "depth:depth_normal", "layer:0"}),
              menus)},
        {3, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " quality " << c.quality);
        // Set before the mode, because Set_View_Mode builds the sequence from the quality in force
        // at that moment.
        g_graphics_quality = c.quality;
        // The same manager runs through all cases, so entries left from the sequence before would
        // also show up as a mismatch.
        m_views->Set_View_Mode(c.mode);
        EXPECT_EQ(Describe(*m_views), c.words);
    }
}

TEST_F(View_Sequence_Test, The_Effect_Parameters_Start_At_Their_Values_And_Take_The_Setters)
{
    struct Case {
        // Picks one of four parameter blocks, each read as four floats.
        u32 index;
        float value[4];
    };
    const Case start[] = {{0, {0.3f, 0.3f, 0, 0}}, {1, {1.0f, 0.3f, 1.0f, 0}}, {2, {0.5f, 0.1f, 0.5f, 0}},
                          {3, {0.5f, 0, 0, 0}}};
    for (const Case& c : start)
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(m_views->Get_Effect_Parameter(c.index)[k], c.value[k]) << c.index << " " << k;

    const float centre[2] = {0.25f, 0.75f};
    // The centre goes into the first two values of block 0, and the 2 and 3 into the first two of
    // block 1, whose third value keeps its starting 1.
    m_views->Set_Radial_Params(centre, 2.0f, 3.0f);
    // The colour is turned into YCbCr for block 2, while its fourth value, 0.6, passes through
    // unchanged.
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.6f};
    const float value[3] = {0.7f, 0.8f, 0.9f};
    m_views->Set_Blend_Params(red, value);
    // The expected colour comes from the conversion function itself, so this checks where the
    // result is stored and not the conversion's own arithmetic.
    const Vec3 ycc = Rgb_To_YCbCr(1.0f, 0.0f, 0.0f);
    const Case after[] = {{0, {0.25f, 0.75f, 0, 0}}, {1, {2.0f, 3.0f, 1.0f, 0}}, {2, {ycc.x, ycc.y, ycc.z, 0.6f}},
                          {3, {0.7f, 0.8f, 0.9f, 0}}};
    for (const Case& c : after)
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(m_views->Get_Effect_Parameter(c.index)[k], c.value[k]) << c.index << " " << k;
    EXPECT_NE(m_views->Get_Bloom_Effect(), nullptr);
}

} // namespace

// A resource collector without a device (the display failed to make one): no targets, and a new
// picture size makes none either.
TEST(View_Targets_Without_Device_Test, A_Collector_Without_A_Device_Makes_No_Targets)
{
    Listened_Display display;
    // Tests the collector itself without a device, which differs from having no collector:
    // creation calls reach it but yield nothing.
    Create_Collector(nullptr);
    {
        // The inner scope destroys the manager before Destroy_Collector runs, the same order the
        // fixture keeps.
        View_Manager views;
        EXPECT_EQ(Target("color_key"), nullptr);
        EXPECT_EQ(Target("game_geometry_target"), nullptr);
        // Asks for the picture-sized targets directly, since no display event is sent in this
        // test.
        views.Create_Size_Targets(640, 360);
        EXPECT_EQ(Target("game_geometry_target"), nullptr);
        EXPECT_EQ(Depth("depth_ms"), nullptr);
        // No effects either: the setters do nothing and the game draws without the post chain.
        const Binding_Handle none;
        Shader_Effect_Control::Clear_All();
        views.Create_Screen_Effects(none, none, none, none);
        EXPECT_EQ(views.Get_Bloom_Effect(), nullptr);
        const float centre[2] = {0.0f, 0.0f};
        // With no effects there is no parameter block to write to, so the call must simply return;
        // the null from Get_Effect_Parameter confirms it.
        views.Set_Radial_Params(centre, 1.0f, 1.0f);
        EXPECT_EQ(views.Get_Effect_Parameter(0), nullptr);
        // Has to be above 1, where mode 1 has no effects in its sequence anyway and the loop would
        // prove nothing.
        g_graphics_quality = 3;
        views.Set_View_Mode(1);
        for (const Render_Entry& e : views.Get_Render_Sequence()->Get_Entries())
            EXPECT_EQ(e.effect.Get(), nullptr);
        // The quality is a global that outlives this test, so it is not left at 3.
        g_graphics_quality = 2;
        Shader_Effect_Control::Clear_All();
    }
    Destroy_Collector();
}
