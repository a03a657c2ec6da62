// View_Manager: the render sequence is built only when the mode changes, never per frame; the
// views keep weak handles, so a level or camera that goes away leaves its view empty.
#include "Views/View_Manager.h"

#include <cmath>

#include "Engine/Camera_Provider.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Render/Game_Renderer.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Mesh_Batch.h"
#include "Render/Render_Sequence.h"
#include "Render/Render_Target.h"
#include "Render/Render_Targets_DX9.h"
#include "Render/Tridex_View_Impl.h"
#include "Scenery/Minidex.h"
#include "Scenery/Render_Controls.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

View_Manager* g_view_manager = nullptr;

constexpr u32 Mesh_Batch_Bytes = 0x200000;
constexpr float View_Aspect = 16.0f / 9.0f;

// The front view's target: one texel row per colour key.
constexpr Render_Size Color_Key_Size = {4096, 16};

// The colour targets of the picture's size; the light-shaft ones work at half of it.
struct Size_Target {
    const char* name;
    bool half;
};
constexpr Size_Target Size_Targets[] = {
    {"game_geometry_target", false}, {"effect_target", false}, {"light_shaft_source", true}, {"light_shaft_dest", true}};
constexpr const char* Size_Depths[] = {"depth_ms", "depth_normal"};

// Targets are device textures: without a device (the logic-only tests, a display that failed to
// make one) there are none. A collector can stand without a device.
bool Device_Exists() { return g_D3D9ResourceCollector != nullptr && g_D3D9ResourceCollector->Device() != nullptr; }

} // namespace

/// The front view's fixed camera: it looks at the colour-key level from 50 units away.
class View_Manager::Front_Camera final : public Camera_Provider {
public:
    Front_Camera() { Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id()); }
    ~Front_Camera() override { Leave(); }

    void Update_Time(float) override {}
    void Get_Camera_Transform(Mtx44& out) const override
    {
        out = Mtx44::Identity();
        out.m[14] = -50.0f;
    }
    float Get_Field_Of_View() const override { return 0.0f; }
    float Get_Value() const override { return 1.0f; }
    float Get_Far() const override { return 100.0f; }
    float Get_Near() const override { return 0.01f; }
    void Get_Extent(float& x, float& y) const override { x = y = 1.0f; }
    void Get_Second_Pair(float& x, float& y) const override { x = y = 0.0f; }
    bool Get_Flag() const override { return false; }
};

View_Manager::View_Manager()
{
    g_view_manager = this;
    for (u32 i = 0; i < Slot_Count; ++i) {
        Create_Tridex_View(m_slots[i].m_view, Get_Component_Id_Registry().New_Id());
        Tridex_View& view = *m_slots[i].m_view;
        if (i == 0)
            view.Set_Clear_Color_Enabled(false);
        if (i == First_Menu_View)
            view.Set_Clear_Color(0.0f, 0.0f, 0.0f, 1.0f);
        view.Set_Clear_Depth(false);
        view.Reset_Viewport();
        view.Set_Viewport(-View_Aspect, -1.0f, View_Aspect, 1.0f);
    }

    if (Device_Exists()) {
        Create_Render_Target(m_color_key, Get_Component_Id_Registry().Get_Id("color_key"), Color_Key_Size,
                             D3DFMT_A8R8G8B8, false);
        // They are drawn with "frontbuffer", the display's picture: they take its size, as on a change.
        Display_Control* display = Display_Control::Instance();
        const Display_Size* size = display != nullptr ? display->Get_Render_Size() : nullptr;
        if (size != nullptr && size->width > 0 && size->height > 0)
            Create_Size_Targets(size->width, size->height);
    }
    if (Display_Control* display = Display_Control::Instance())
        display->Set_Resize_Listener(this);

    Create_Tridex_View(m_front_view, Get_Component_Id_Registry().New_Id());
    m_front_view->Set_Clear_Color(1.0f, 0.0f, 1.0f, 1.0f);
    m_front_view->Set_Clear_Color_Enabled(false);
    m_front_view->Set_Clear_Depth(false);
    m_front_view->Reset_Viewport();
    m_front_view->Set_Viewport(-256.0f, -1.0f, 256.0f, 1.0f);
    m_front_camera.Reset(new Front_Camera);
    Weak_Handle<Camera_Provider> front_camera;
    Find_Component_Handle<Camera_Provider>(m_front_camera->Get_Id(), front_camera);
    m_front_view->Set_Camera(front_camera);

    m_mesh_batches = Create_Mesh_Batch_Manager(Mesh_Batch_Bytes);
    Set_View_Mode(0);
}

View_Manager::~View_Manager()
{
    if (Display_Control* display = Display_Control::Instance())
        display->Set_Resize_Listener(nullptr);
    m_mesh_batches = nullptr;
    m_sequence = nullptr;
    for (Owner_Ptr<Render_Target>& target : m_size_targets)
        target.Reset();
    for (Owner_Ptr<Depth_Buffer>& depth : m_size_depths)
        depth.Reset();
    m_color_key.Reset();
    m_front_camera.Reset();
    m_front_view.Reset();
    for (View_Slot& slot : m_slots)
        slot.m_view.Reset();
    if (g_view_manager == this)
        g_view_manager = nullptr;
}

void View_Manager::Set_View_Camera(u32 view, u32 provider_id)
{
    if (view >= Slot_Count)
        return;
    m_slots[view].m_record.m_provider_id = provider_id;
    Weak_Handle<Camera_Provider> camera;
    Find_Component_Handle<Camera_Provider>(provider_id, camera);
    m_slots[view].m_view->Set_Camera(camera);
}

void View_Manager::Set_View_Level(u32 view, u32 level_id, bool gameplay, bool clear_depth)
{
    if (view >= Slot_Count)
        return;
    m_slots[view].m_record.m_level_id = level_id;
    m_slots[view].m_record.m_gameplay = gameplay;
    Weak_Handle<Minidex> scene;
    Find_Minidex_Handle(level_id, scene);
    m_slots[view].m_view->Set_Scene(scene);
    m_slots[view].m_view->Set_Clear_Depth(clear_depth);
}

void View_Manager::Set_Front_View_Scene(u32 level_id, float depth)
{
    m_front_level_id = level_id;
    m_front_depth = depth;
    m_fog_depth = depth;
    Weak_Handle<Minidex> scene;
    Find_Minidex_Handle(level_id, scene);
    m_front_view->Set_Scene(scene);
}

void View_Manager::Add_Targets(Render_Sequence& sequence, const char* color, const char* depth)
{
    Weak_Handle<Render_Target> target;
    Find_Render_Target_Handle(color, target);
    sequence.Set_Render_Target(0, target);
    if (depth != nullptr) {
        Weak_Handle<Depth_Buffer> buffer;
        Find_Component_Handle<Depth_Buffer>(Get_Component_Id_Registry().Get_Id(depth), buffer);
        sequence.Set_Depth_Buffer(buffer);
    }
}

void View_Manager::Add_Menu_Views(Render_Sequence& sequence, bool clear_first)
{
    m_slots[First_Menu_View].m_view->Set_Clear_Color_Enabled(clear_first);
    for (u32 i = First_Menu_View; i < Slot_Count; ++i) {
        Weak_Handle<Tridex_View> view;
        Find_Component_Handle<Tridex_View>(m_slots[i].m_view->Get_Id(), view);
        sequence.Add_View(view);
    }
}

void View_Manager::Set_View_Mode(s32 mode)
{
    m_view_mode = mode;
    Sequence_Renderer* renderer = dynamic_cast<Sequence_Renderer*>(Game_Renderer::Instance());
    m_sequence = renderer != nullptr ? renderer->Create_Render_Sequence() : Create_Render_Sequence_Impl();
    Render_Sequence& sequence = *m_sequence;
    if (mode == 0 || mode == 2) {
        Add_Targets(sequence, "frontbuffer", "depth_normal");
        Add_Menu_Views(sequence, true);
    } else if (mode == 1) {
        Add_Targets(sequence, "color_key", nullptr);
        Weak_Handle<Tridex_View> front;
        Find_Component_Handle<Tridex_View>(m_front_view->Get_Id(), front);
        sequence.Add_View(front);
        Add_Targets(sequence, "frontbuffer", "depth_normal");
        for (u32 i = 0; i < Game_View_Count; ++i) {
            Weak_Handle<Tridex_View> view;
            Find_Component_Handle<Tridex_View>(m_slots[i].m_view->Get_Id(), view);
            sequence.Add_View(view);
        }
        Add_Menu_Views(sequence, false);
    }
    if (renderer != nullptr)
        renderer->Set_Render_Sequence(m_sequence);
}

void View_Manager::Update_Active_Views(float dt)
{
    u32 first = 0;
    u32 end = 0;
    if (m_view_mode == 1)
        end = Game_View_Count;
    else if (m_view_mode == 2) {
        first = First_Menu_View;
        end = Slot_Count;
    }
    for (u32 i = first; i < end; ++i) {
        Level* level = Find_Level(m_slots[i].m_record.m_level_id);
        Camera_Provider* camera = Find_Camera_Provider(m_slots[i].m_record.m_provider_id);
        if (camera == nullptr)
            continue;
        camera->Update_Time(dt);
        if (level == nullptr || !level->m_minidex)
            continue;
        Mtx44 transform;
        camera->Get_Camera_Transform(transform);
        const float d = std::fabs(transform.m[14]);
        if (Ref_Ptr<Fog_Control> fog = level->m_minidex->Get_Fog_Control()) {
            fog->Set_Linear_Fog(d, d + m_fog_depth, 0.0f, 1.0f);
            fog->Set_Fog_Enabled(true);
        }
    }
}

void View_Manager::Update_Levels(u32 first, u32 end, float dt, bool post)
{
    for (u32 i = first; i < end; ++i)
        if (Level* level = Find_Level(m_slots[i].m_record.m_level_id)) {
            if (post)
                level->Update_Post(dt);
            else
                level->Update(dt);
        }
}

void View_Manager::Update_Game_Levels(float dt)
{
    if (m_view_mode == 1)
        Update_Levels(0, Game_View_Count, dt, false);
}

void View_Manager::Update_Game_Levels_Post(float dt)
{
    if (m_view_mode == 1)
        Update_Levels(0, Game_View_Count, dt, true);
}

void View_Manager::Update_Menu_Levels(float dt) { Update_Levels(First_Menu_View, Slot_Count, dt, false); }

void View_Manager::Update_Menu_Levels_Post(float dt) { Update_Levels(First_Menu_View, Slot_Count, dt, true); }

Mesh_Batch_Manager* View_Manager::Get_Mesh_Batch_Manager() const { return m_mesh_batches.Get(); }

void View_Manager::Create_Size_Targets(s32 width, s32 height)
{
    if (!Device_Exists() || width <= 0 || height <= 0)
        return;
    Component_Id_Registry& ids = Get_Component_Id_Registry();
    for (u32 i = 0; i < Size_Depth_Count; ++i) {
        // The old one leaves its id before the new one takes it.
        m_size_depths[i].Reset();
        Create_Depth_Buffer(m_size_depths[i], ids.Get_Id(Size_Depths[i]), {width, height});
    }
    for (u32 i = 0; i < Size_Target_Count; ++i) {
        const Size_Target& target = Size_Targets[i];
        const Render_Size size = target.half ? Render_Size{width / 2, height / 2} : Render_Size{width, height};
        m_size_targets[i].Reset();
        Create_Render_Target(m_size_targets[i], ids.Get_Id(target.name), size, D3DFMT_A8R8G8B8, false);
    }
}

void View_Manager::On_Display_Lost()
{
    for (Owner_Ptr<Depth_Buffer>& depth : m_size_depths)
        if (depth)
            depth->Release_Surfaces();
    for (Owner_Ptr<Render_Target>& target : m_size_targets)
        if (target)
            target->Release_Surfaces();
}

void View_Manager::On_Display_Reset(s32 width, s32 height)
{
    if (width <= 0 || height <= 0)
        return;
    for (Owner_Ptr<Depth_Buffer>& depth : m_size_depths)
        if (depth)
            depth->Resize(width, height);
    for (Owner_Ptr<Render_Target>& target : m_size_targets)
        if (target)
            target->Resize(width, height);
}

View_Manager* Get_View_Manager() { return g_view_manager; }
