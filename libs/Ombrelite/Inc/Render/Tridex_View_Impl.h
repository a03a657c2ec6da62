// The engine's view: viewport, clears, clip planes and the camera copy of one scene's view.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "D3D9/D3D9.h"
#include "Engine/Camera_Provider.h"
#include "Render/Tridex_View.h"
#include "Scenery/Minidex.h"
#include "Scenery/View_Setup.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// What a view copies from its camera once per frame; Prepare reads only this copy, so a camera
/// that moves while the frame is drawn changes nothing before the next frame.
struct View_Camera_Copy {
    JQZ_ORVO::Mtx44 transform = JQZ_ORVO::Mtx44::Identity();
    float field_of_view = 1.5707964f;
    float near_plane = 0.1f;
    float far_plane = 1000.0f;
    JQZ_ORVO::s32 projection_kind = 0; ///< 0 perspective, anything else orthographic
    float viewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float projection_offset[2] = {0.0f, 0.0f};
    float ortho_size[2] = {1.0f, 1.0f}; ///< the second value is the orthographic half height
};

/// A view registered under its component id.
class Tridex_View_Impl final : public Tridex_View {
public:
    explicit Tridex_View_Impl(JQZ_ORVO::u32 id);
    /// Tells the game renderer first, then lets go of camera, camera control and scene and empties
    /// every handle to the view.
    ~Tridex_View_Impl() override;

    void Set_Viewport(float x0, float y0, float x1, float y1) override;
    void Set_Camera(const Weak_Handle<Camera_Provider>& camera) override;
    void Set_Scene(const Weak_Handle<Minidex>& scene) override;
    Minidex* Get_Scene() override { return m_scene.Get(); }
    void Reset_Viewport() override;
    const float* Get_Viewport() override { return m_viewport; }
    void Set_Clear_Depth(bool clear) override { m_clear_depth = clear; }
    void Set_Clear_Color_Enabled(bool clear) override { m_clear_color_enabled = clear; }
    void Set_Clear_Color(float c0, float c1, float c2, float c3) override;
    void Set_Clip_Plane(JQZ_ORVO::u32 index, bool enabled, const float plane[4]) override;
    void Set_Mask_Bit(JQZ_ORVO::u32 bit, bool value) override;
    void Set_Layer(JQZ_ORVO::u32 layer) override { m_layer_mask = 1u << (layer & 31); }
    void Set_Flag(JQZ_ORVO::u8 flag) override { m_flag = flag; }
    void Update_From_Camera() override;
    void Prepare(Tridex_Object_Processor& processor) override;
    const View_Setup& Get_View_Setup() override { return m_setup; }

    /// The clear colour as packed for the device.
    D3DCOLOR Get_Packed_Clear_Color() const { return m_packed_clear_color; }
    /// The four clear colour values as given.
    const float* Get_Clear_Color() const { return m_clear_color; }
    /// The mask of Set_Mask_Bit.
    JQZ_ORVO::u32 Get_Mask() const { return m_mask; }
    /// The layer mask.
    JQZ_ORVO::u32 Get_Layer_Mask() const { return m_layer_mask; }
    /// The camera copy of the last Update_From_Camera.
    const View_Camera_Copy& Get_Camera_Copy() const { return m_camera_copy; }

private:
    Weak_Handle<Minidex> m_scene;
    JQZ_ORVO::Ref_Ptr<Camera_Control> m_camera_control;
    Weak_Handle<Camera_Provider> m_camera;
    float m_viewport[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    bool m_clear_depth = false;
    bool m_clear_color_enabled = false;
    JQZ_ORVO::u8 m_flag = 0;
    float m_clear_color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    D3DCOLOR m_packed_clear_color = 0;
    JQZ_ORVO::u32 m_layer_mask = 1; // layer 0 until a layer is set
    bool m_clip_enabled[4] = {false, false, false, false};
    float m_clip_planes[4][4] = {};
    JQZ_ORVO::u32 m_mask = 0xFFFFFFFFu;
    View_Setup m_setup;
    View_Camera_Copy m_camera_copy;
};

/// A new view registered under id.
void Create_Tridex_View(JQZ_ORVO::Owner_Ptr<Tridex_View>& out, JQZ_ORVO::u32 id);

} // namespace JQZ_Ombrelite_Jul_2007
