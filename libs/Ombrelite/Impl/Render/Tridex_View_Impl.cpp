// The engine's view: camera copies, viewport and clears, the transform record and the collection pass.
#include "Render/Tridex_View_Impl.h"

#include "Display/Display_Projection.h"
#include "Engine/Component_Id_Registry.h"
#include "Render/Game_Renderer.h"
#include "Render/Render_Target_Manager.h"

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Carries a view's state from the bound camera into a render pass. Update_From_Camera copies the
// viewport and the camera's values into m_camera_copy, and Prepare takes them from that copy, so a
// viewport or camera change shows only after the next update. Clear settings, clip planes and the
// layer mask are read straight from the members when Prepare runs. Prepare applies the viewport,
// clears, builds m_setup from the copy and then lets the scene feed the processor.
constexpr float Initial_Field_Of_View = 1.5707964f;
constexpr float Initial_Near = 0.1f;
constexpr float Initial_Far = 10.0f;
constexpr float Initial_Aspect = 1.7777778f;

// Render target 0 of the manager, else the display's default target, else none.
Render_Target* Current_Target()
{
    if (Render_Target_Manager* manager = Render_Target_Manager::Instance())
        if (Render_Target* target = manager->Peek_Render_Target(0))
            return target;
    if (Display_Control::Instance())
        return Find_Component<Render_Target>(Get_Component_Id_Registry().Get_Id("frontbuffer"));
    return nullptr;
}

float Target_Aspect_Of(Render_Target& target)
{
    const Render_Size size = target.Get_Size();
    // The width over height ratio is scaled by the shape of a pixel: 1280 x 720 with a pixel
    // aspect of 1 gives 1.778.
    return target.Get_Pixel_Aspect() * float(size.width) / float(size.height);
}

// A colour value in [0, 1] as a byte, truncated.
u32 Color_Byte(float value)
{
    // Written as a negated test so that NaN also ends up as 0 and never reaches the integer
    // conversion.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        value = 1.0f;
    // 0.5 gives 127.5 and so 127; 255 is reached only at 1.0.
    return u32(value * 255.0f);
}

} // namespace

Tridex_View_Impl::Tridex_View_Impl(u32 id)
    : m_setup(Mtx44::Identity(), Mtx44::Identity(), Initial_Field_Of_View, Initial_Near, Initial_Far, Initial_Aspect)
{
    Set_Id(id, this);
    // Has to come before Update_From_Camera, which copies the viewport even when no scene or
    // camera is bound.
    Reset_Viewport();
    Update_From_Camera();
}

Tridex_View_Impl::~Tridex_View_Impl()
{
    // The renderer is told first, while the view's handles are still held.
    if (Game_Renderer* renderer = Game_Renderer::Instance())
        renderer->On_View_Destroyed(this);
    m_camera.Release();
    m_camera_control.Reset();
    m_scene.Release();
    Leave();
}

void Tridex_View_Impl::Set_Viewport(float x0, float y0, float x1, float y1)
{
    m_viewport[0] = x0;
    m_viewport[1] = y0;
    m_viewport[2] = x1;
    m_viewport[3] = y1;
}

void Tridex_View_Impl::Set_Camera(const Weak_Handle<Camera_Provider>& camera) { m_camera.Copy_From(camera); }

void Tridex_View_Impl::Set_Scene(const Weak_Handle<Minidex>& scene)
{
    m_scene.Copy_From(scene);
    // The scene's camera control is fetched once here; Prepare uses this stored one and does not
    // ask the scene again.
    if (Minidex* minidex = m_scene.Get())
        m_camera_control = minidex->Get_Camera_Control();
    else
        m_camera_control.Reset();
}

void Tridex_View_Impl::Reset_Viewport()
{
    Render_Target* target = Current_Target();
    const float aspect = target ? Target_Aspect_Of(*target) : 1.0f;
    // Height always spans -1 to 1 and width follows the target's shape, about -1.778 to 1.778 on a
    // 16:9 target. Without a target the rectangle is square.
    Set_Viewport(-aspect, -1.0f, aspect, 1.0f);
}

void Tridex_View_Impl::Set_Clear_Color(float c0, float c1, float c2, float c3)
{
    m_clear_color[0] = c0;
    m_clear_color[1] = c1;
    m_clear_color[2] = c2;
    m_clear_color[3] = c3;
    // c3 lands in the top byte and c0 in the lowest, so (1, 0, 0, 1) packs to 0xFF0000FF.
    m_packed_clear_color = (Color_Byte(c3) << 24) | (Color_Byte(c2) << 16) | (Color_Byte(c1) << 8) | Color_Byte(c0);
}

void Tridex_View_Impl::Set_Clip_Plane(u32 index, bool enabled, const float plane[4])
{
    if (index >= 4)
        return;
    m_clip_enabled[index] = enabled;
    // A null plane stores zero coefficients, but the enabled flag above is still taken as given.
    for (int k = 0; k < 4; ++k)
        m_clip_planes[index][k] = plane ? plane[k] : 0.0f;
}

void Tridex_View_Impl::Set_Mask_Bit(u32 bit, bool value)
{
    // The bit number wraps at 32, so 33 addresses bit 1; a shift by 32 or more would be undefined.
    const u32 mask = 1u << (bit & 31);
    m_mask = value ? (m_mask | mask) : (m_mask & ~mask);
}

void Tridex_View_Impl::Update_From_Camera()
{
    for (int k = 0; k < 4; ++k)
        m_camera_copy.viewport[k] = m_viewport[k];
    Camera_Provider* camera = m_camera.Get();
    // Without a scene or a camera the copy keeps its last camera values; only its viewport is
    // fresh.
    if (!m_scene || !camera)
        return;
    camera->Get_Camera_Transform(m_camera_copy.transform);
    m_camera_copy.field_of_view = camera->Get_Field_Of_View();
    m_camera_copy.near_plane = camera->Get_Near();
    m_camera_copy.far_plane = camera->Get_Far();
    // The provider's fourth value is its projection kind.
    m_camera_copy.projection_kind = s32(camera->Get_Value());
    camera->Get_Second_Pair(m_camera_copy.projection_offset[0], m_camera_copy.projection_offset[1]);
    camera->Get_Extent(m_camera_copy.ortho_size[0], m_camera_copy.ortho_size[1]);
}

void Tridex_View_Impl::Prepare(Tridex_Object_Processor& processor)
{
    Render_Target_Manager* manager = Render_Target_Manager::Instance();
    if (manager) {
        manager->Set_Viewport_From_View_Rect(m_camera_copy.viewport);
        if (m_clear_color_enabled || m_clear_depth)
            manager->Clear(m_clear_color_enabled, m_clear_depth, m_packed_clear_color);
    }
    Minidex* scene = m_scene.Get();
    // The viewport and the clears above have already been applied, so a view without a scene still
    // clears its target.
    if (!scene)
        return;
    if (m_camera && m_camera_control) {
        m_camera_control->Set_Transform(&m_camera_copy.transform);
        m_camera_control->Set_Fov(m_camera_copy.field_of_view);
        m_camera_control->Set_Near(m_camera_copy.near_plane);
        m_camera_control->Set_Far(m_camera_copy.far_plane);
        m_camera_control->Set_Projection_Kind(m_camera_copy.projection_kind);
    }
    // Disabled planes are passed too, so the scene gets the state of all four on each pass.
    for (u32 i = 0; i < 4; ++i)
        scene->Set_Plane(i, m_clip_enabled[i], m_clip_planes[i]);

    Render_Target* target = manager ? manager->Peek_Render_Target(0) : nullptr;
    const Render_Size target_size = target ? target->Get_Size() : Render_Size{1, 1};
    const Display_Size record = {target_size.width, target_size.height, target ? Target_Aspect_Of(*target) : 1.0f};
    const Render_Size viewport = manager ? manager->Get_Viewport_Size() : target_size;
    // An empty viewport has no shape: take the target's.
    const Window_Size size = viewport.width > 0 && viewport.height > 0 ? Window_Size{viewport.width, viewport.height}
                                                                        : Window_Size{record.width, record.height};
    // Kind 0 is perspective; every other value takes the orthographic branch, which uses only the
    // second ortho size.
    if (m_camera_copy.projection_kind == 0)
        Make_Perspective_View(m_setup, m_camera_copy.transform, m_camera_copy.field_of_view, m_camera_copy.near_plane,
                              m_camera_copy.far_plane, size, record);
    else
        Make_Ortho_View(m_setup, m_camera_copy.transform, m_camera_copy.ortho_size[1], m_camera_copy.near_plane,
                        m_camera_copy.far_plane, size, record);

    // The offset is added after projection.
    Mtx44 offset = Mtx44::Identity();
    // Row 3 adds the offset times w, so after the divide by w the shift is the same at every
    // depth: 0.1 moves the image by 0.1 in a range that runs from -1 to 1.
    offset.At(3, 0) = m_camera_copy.projection_offset[0];
    offset.At(3, 1) = m_camera_copy.projection_offset[1];
    m_setup.m_projection = m_setup.m_projection * offset;
    // The combined matrix was built from the projection without the offset, so it needs the same
    // product to stay in step with it.
    m_setup.m_view_projection = m_setup.m_view_projection * offset;

    // The processor receives the address of a member: the view must outlive its use, and the next
    // Prepare overwrites the contents.
    processor.Set_View_Setup(&m_setup);
    processor.Set_Layer_Mask(m_layer_mask);
    scene->Process(m_setup, processor);
}

void Create_Tridex_View(JQZ_ORVO::Owner_Ptr<Tridex_View>& out, u32 id) { out.Reset(new Tridex_View_Impl(id)); }

} // namespace JQZ_Ombrelite_Jul_2007
