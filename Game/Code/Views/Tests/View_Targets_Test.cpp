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

#include <gtest/gtest.h>
#include <memory>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// A display whose picture is 320 x 180; it keeps the listener it is given.
class Listened_Display final : public Display_Control {
public:
    const Display_Settings* Get_Settings() override { return &m_size; }
    const Display_Size* Get_Render_Size() override { return &m_size; }
    void Set_Frame_Cap(float) override {}
    void Begin_Frame() override {}
    void End_Frame() override {}
    void Set_Resize_Listener(Display_Resize_Listener* listener) override { m_listener = listener; }
    bool Get_Vsync() override { return false; }
    void Set_Vsync(bool) override {}
    s32 Get_Graphics_Quality() override { return 1; }
    void Set_Graphics_Quality(s32) override {}
    bool Is_Window_Shown() override { return true; }

    Display_Size m_size = {320, 180, 16.0f / 9.0f};
    Display_Resize_Listener* m_listener = nullptr;
};

Render_Target* Target(const char* name)
{
    Weak_Handle<Render_Target> handle;
    Find_Render_Target_Handle(name, handle);
    return handle.Get();
}

Depth_Buffer* Depth(const char* name)
{
    Weak_Handle<Depth_Buffer> handle;
    Find_Component_Handle<Depth_Buffer>(Get_Component_Id_Registry().Get_Id(name), handle);
    return handle.Get();
}

struct Expected {
    const char* name;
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
        EXPECT_NE(cell->p_hw_texture, nullptr);
    }
}

class View_Targets_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(D3D_OK, m_device.Create());
        Create_Collector(m_device.Get());
        m_views = std::make_unique<View_Manager>();
    }
    void TearDown() override
    {
        m_views.reset();
        Destroy_Collector();
        m_device.Release();
    }

    Test_Device::Recording_Device m_device;
    Listened_Display m_display;
    std::unique_ptr<View_Manager> m_views;
};

TEST_F(View_Targets_Test, Construction_Makes_The_Colour_Key_And_The_Picture_Sized_Targets)
{
    const Expected made[] = {{"color_key", false, 4096, 16},         {"depth_ms", true, 320, 180},
                             {"depth_normal", true, 320, 180},       {"game_geometry_target", false, 320, 180},
                             {"effect_target", false, 320, 180},     {"light_shaft_source", false, 160, 90},
                             {"light_shaft_dest", false, 160, 90}};
    Expect_Targets(std::begin(made), std::end(made));
    // The display tells the view manager about picture size changes while it lives.
    EXPECT_EQ(m_display.m_listener, m_views.get());
    m_views.reset();
    EXPECT_EQ(m_display.m_listener, nullptr);
    EXPECT_EQ(Target("color_key"), nullptr);
    EXPECT_EQ(Depth("depth_normal"), nullptr);
}

TEST_F(View_Targets_Test, The_Game_Sequence_Draws_The_Front_View_Into_The_Colour_Key_And_The_Rest_Over_Depth_Normal)
{
    // The display's own picture target.
    Owner_Ptr<Render_Target> front;
    Create_Render_Target(front, Get_Component_Id_Registry().Get_Id("frontbuffer"), {320, 180}, D3DFMT_A8R8G8B8, false);
    m_views->Set_View_Mode(1);
    const Vector<Render_Entry>& entries = m_views->Get_Render_Sequence()->Get_Entries();
    ASSERT_GE(entries.Size(), 5u);
    EXPECT_EQ(entries[0].render_target.Get(), Target("color_key"));
    EXPECT_EQ(entries[1].view.Get(), m_views->Get_Front_View());
    EXPECT_EQ(entries[2].render_target.Get(), front.Get());
    EXPECT_EQ(entries[3].depth_buffer.Get(), Depth("depth_normal"));
    EXPECT_NE(entries[3].depth_buffer.Get(), nullptr);
    EXPECT_EQ(entries[4].view.Get(), m_views->Get_View(0));
}

TEST_F(View_Targets_Test, A_New_Picture_Size_Remakes_Every_Picture_Sized_Target_By_Its_Size_Rule_And_Keeps_The_Colour_Key)
{
    Texture_Cell* color_key = Target("color_key")->Get_Texture_Cell();
    IDirect3DTexture9* color_key_texture = color_key->p_hw_texture;
    m_display.m_listener->On_Display_Lost();
    for (const char* name : {"game_geometry_target", "effect_target", "light_shaft_source", "light_shaft_dest"})
        EXPECT_EQ(Target(name)->Get_Texture_Cell()->p_hw_texture, nullptr) << name;
    for (const char* name : {"depth_ms", "depth_normal"})
        EXPECT_EQ(Depth(name)->Get_Texture_Cell()->p_hw_texture, nullptr) << name;
    EXPECT_EQ(color_key->p_hw_texture, color_key_texture);

    m_display.m_listener->On_Display_Reset(640, 360);
    // The light-shaft targets keep working at half the picture.
    const Expected remade[] = {{"color_key", false, 4096, 16},         {"depth_ms", true, 640, 360},
                               {"depth_normal", true, 640, 360},       {"game_geometry_target", false, 640, 360},
                               {"effect_target", false, 640, 360},     {"light_shaft_source", false, 320, 180},
                               {"light_shaft_dest", false, 320, 180}};
    Expect_Targets(std::begin(remade), std::end(remade));
    EXPECT_EQ(color_key->p_hw_texture, color_key_texture);
    // An odd picture size halves by integer division.
    m_display.m_listener->On_Display_Lost();
    m_display.m_listener->On_Display_Reset(641, 361);
    const Expected odd[] = {{"effect_target", false, 641, 361}, {"light_shaft_source", false, 320, 180}};
    Expect_Targets(std::begin(odd), std::end(odd));
}

} // namespace

// A resource collector without a device (the display failed to make one): no targets, and a new
// picture size makes none either.
TEST(View_Targets_Without_Device_Test, A_Collector_Without_A_Device_Makes_No_Targets)
{
    Listened_Display display;
    Create_Collector(nullptr);
    {
        View_Manager views;
        EXPECT_EQ(Target("color_key"), nullptr);
        EXPECT_EQ(Target("game_geometry_target"), nullptr);
        views.Create_Size_Targets(640, 360);
        EXPECT_EQ(Target("game_geometry_target"), nullptr);
        EXPECT_EQ(Depth("depth_ms"), nullptr);
    }
    Destroy_Collector();
}
