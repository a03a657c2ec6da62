// View_Manager: the render sequence is built only when the mode changes, never per frame; the
// views keep weak handles, so a level or camera that goes away leaves its view empty.
#include "Views/View_Manager.h"

#include <cmath>

#include "Engine/Camera_Provider.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Core/MiniMD5.h"
#include "K_Olva/Colour.h"
#include "Flash/Flash_Manager.h"
#include "Render/Full_Screen_Effect.h"
#include "Resources/Resource_Set.h"
#include "System/Game_Context.h"
#include "Views/Shader_Effect_Control.h"
#include "Render/Game_Renderer.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Device_Holder.h"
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


constexpr u32 Mesh_Batch_Bytes = 0x200000;
// With a half-height of 1, the slot views span about -1.78 to 1.78 across and -1 to 1 down.
constexpr float View_Aspect = 16.0f / 9.0f;

// The front view's target: one texel row per colour key.
constexpr Render_Size Color_Key_Size = {4096, 16};

// The colour targets of the picture's size; the light-shaft ones work at half of it. The game's
// geometry and its depth are drawn with 4 samples where the device has them, so the edges of the
// layers' shapes are smooth; the effects read the resolved picture.
struct Size_Target {
    const char* name;
    bool half;
    bool multisampled;
};
// The geometry target must stay first: Geometry_Samples_Match and Get_Geometry_Samples read entry
// 0. The number of entries must equal Size_Target_Count, which bounds the loops over this table.
constexpr Size_Target Size_Targets[] = {{"game_geometry_target", false, true},
                                        {"effect_target", false, false},
                                        {"light_shaft_source", true, false},
                                        {"light_shaft_dest", true, false}};
struct Size_Depth {
    const char* name;
    bool multisampled;
};
// The multisampled buffer must stay first, as Geometry_Samples_Match compares entry 0 with the
// geometry target. Size_Depth_Count must follow the table's length.
constexpr Size_Depth Size_Depths[] = {{"depth_ms", true}, {"depth_normal", false}};
constexpr D3DMULTISAMPLE_TYPE Geometry_Samples = D3DMULTISAMPLE_4_SAMPLES;

// Targets are device textures: without a device (the logic-only tests, a display that failed to
// make one) there are none. A collector can stand without a device.
bool Device_Exists() { return g_D3D9ResourceCollector != nullptr && g_D3D9ResourceCollector->Device() != nullptr; }

// The effect resources of the boot set the screen effects are made of.
constexpr u32 Color_Blend_Resource = 13;
constexpr u32 Downscale_Resource = 11;
constexpr u32 Light_Shaft_Resource = 12;
constexpr u32 Bloom_Resource = 14;

// These values index m_parameters and are also the indices Get_Effect_Parameter takes, so
// reordering them changes what callers read.
enum Effect_Parameter : u32 { Center, Config, Blend_Color, Blend_Value };

// Runs at its place in the frame: the Flash manager draws one movie layer.
class Flash_Layer_Callback final : public Render_Callback {
public:
    explicit Flash_Layer_Callback(s32 layer) : m_layer(layer) {}
    void Call(s32*) override
    {
        // The manager is looked up on each call, so this callback can sit in a sequence while no
        // Flash manager exists; the layer then draws nothing.
        if (Flash_Manager* flash = Get_Flash_Manager())
            flash->Render_Layer(m_layer);
    }

private:
    s32 m_layer;
};

void Set_Cell(const Ref_Ptr<FSX_Parameter_Cell>& cell, float x, float y, float z, float w)
{
    // Callers pass their cells unchecked; with an empty one the values are simply dropped.
    if (!cell)
        return;
    cell->value[0] = x;
    cell->value[1] = y;
    cell->value[2] = z;
    cell->value[3] = w;
}

Texture_Cell* Texture_Of(const char* name)
{
    // The id comes from the name, so this finds whichever target holds the name now. The result
    // belongs to that target and has to be fetched again when the target is remade.
    Render_Target* target = Find_Component<Render_Target>(Get_Component_Id_Registry().Get_Id(name));
    return target ? target->Get_Texture_Cell() : nullptr;
}

// The effect's output becomes the target registered under name (none: an empty handle).
template <class Effect>
void Set_Output(Effect& effect, const char* name)
{
    Weak_Handle<Render_Target> handle;
    Find_Render_Target_Handle(name, handle);
    effect.Set_Target(handle);
}

} // namespace

/// The front view's fixed camera: it looks at the colour-key level from 50 units away.
class View_Manager::Front_Camera final : public Camera_Provider {
public:
    // The camera needs an id of its own because the front view reaches it through a handle found
    // by id, as it would any other provider.
    Front_Camera() { Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id()); }
    ~Front_Camera() override { Leave(); }

    void Update_Time(float) override {}
    void Get_Camera_Transform(Mtx44& out) const override
    {
        // Element 14 is the z translation, the same one Update_Active_Views reads for fog. At -50
        // the plane z = 0 lies halfway to the far distance of 100.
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

// Registers the manager in the current game context, then builds the parts in the order they
// depend on each other: layer callbacks, slot views, render targets, front view and camera, and
// last the first sequence. The context is remembered so that the destructor clears the same one,
// even if another is current by then.
View_Manager::View_Manager() : m_context(&Current_Game_Context())
{
    m_context->m_view_manager = this;
    m_context->m_game_views = this;
    // The callbacks live as long as the manager and are shared by the sequences it builds, so a
    // mode change makes no new ones.
    for (u32 layer = 0; layer < 3; ++layer)
        m_flash_layers[layer] = new Flash_Layer_Callback(s32(layer));
    for (u32 i = 0; i < Slot_Count; ++i) {
        Create_Tridex_View(m_slots[i].m_view, Get_Component_Id_Registry().New_Id());
        Tridex_View& view = *m_slots[i].m_view;
        // Slot 0 is drawn without clearing the colour first. For the first menu slot only the
        // colour, opaque black, is set here; whether it clears is decided by Add_Menu_Views at
        // each build.
        if (i == 0)
            view.Set_Clear_Color_Enabled(false);
        if (i == First_Menu_View)
            view.Set_Clear_Color(0.0f, 0.0f, 0.0f, 1.0f);
        view.Set_Clear_Depth(false);
        view.Reset_Viewport();
        view.Set_Viewport(-View_Aspect, -1.0f, View_Aspect, 1.0f);
    }

    // The targets must exist before the mode is set below, because the sequence finds them by name
    // while it is being built.
    if (Device_Exists()) {
        Create_Render_Target(m_color_key, Get_Component_Id_Registry().Get_Id("color_key"), Color_Key_Size,
                             D3DFMT_A8R8G8B8, false);
        // They are drawn with "frontbuffer", the display's picture: they take its size, as on a change.
        Display_Control* display = Display_Control::Instance();
        // With no display, or an empty picture size, the colour-key target is the only one made
        // here.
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
    // The view is 512 units wide and 2 high on a target of 4096 by 16 texels, which gives 8 texels
    // per unit in both directions.
    m_front_view->Set_Viewport(-256.0f, -1.0f, 256.0f, 1.0f);
    // The manager owns this camera and the view gets a weak handle to it, so the camera has to
    // live as long as the view should show something.
    m_front_camera.Reset(new Front_Camera);
    Weak_Handle<Camera_Provider> front_camera;
    Find_Component_Handle<Camera_Provider>(m_front_camera->Get_Id(), front_camera);
    m_front_view->Set_Camera(front_camera);

    m_mesh_batches = Create_Mesh_Batch_Manager(Mesh_Batch_Bytes);
    // This comes last because it uses the callbacks, the views and the targets made above. Mode 0
    // shows the menu layers, while Update_Active_Views leaves their cameras and fog alone.
    Set_View_Mode(0);
}

// Stops the display's notifications first, so a size change can't reach targets that are being
// destroyed. The sequence goes before the callbacks, targets, effects and views it was built from,
// and the front view's camera goes just before that view.
View_Manager::~View_Manager()
{
    if (Display_Control* display = Display_Control::Instance())
        display->Set_Resize_Listener(nullptr);
    m_mesh_batches = nullptr;
    m_sequence = nullptr;
    for (Ref_Ptr<Render_Callback>& layer : m_flash_layers)
        layer = nullptr;
    for (Owner_Ptr<Render_Target>& target : m_size_targets)
        target.Reset();
    for (Owner_Ptr<Depth_Buffer>& depth : m_size_depths)
        depth.Reset();
    m_color_key.Reset();
    for (Ref_Ptr<FSX_Parameter_Cell>& cell : m_parameters)
        cell = nullptr;
    m_color_blend.Reset();
    m_downscale.Reset();
    m_light_shaft.Reset();
    m_bloom.Reset();
    m_front_camera.Reset();
    m_front_view.Reset();
    for (View_Slot& slot : m_slots)
        slot.m_view.Reset();
    // The context is cleared only where it still names this manager; a newer one that registered
    // in the meantime stays in place.
    if (m_context->m_view_manager == this)
        m_context->m_view_manager = nullptr;
    if (m_context->m_game_views == this)
        m_context->m_game_views = nullptr;
}

// Binds a camera in two ways: the view gets a weak handle for drawing, and the record keeps the
// id, by which Update_Active_Views finds the provider again in each step. A slot number out of
// range changes nothing.
void View_Manager::Set_View_Camera(u32 view, u32 provider_id)
{
    if (view >= Slot_Count)
        return;
    m_slots[view].m_record.m_provider_id = provider_id;
    Weak_Handle<Camera_Provider> camera;
    Find_Component_Handle<Camera_Provider>(provider_id, camera);
    m_slots[view].m_view->Set_Camera(camera);
}

// The one id serves two lookups: here it finds the scene to draw, and through the record it finds
// the level that the update methods advance. The gameplay flag is just recorded; nothing in this
// method acts on it.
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
    // The length given for the front view is also the fog window that Update_Active_Views applies
    // to the slots of the current mode.
    m_fog_depth = depth;
    Weak_Handle<Minidex> scene;
    Find_Minidex_Handle(level_id, scene);
    m_front_view->Set_Scene(scene);
}

// Looks both targets up by name and binds them for what is added to the sequence next, so it must
// come before the views it is meant for. A null depth name adds no depth binding at all.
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

void View_Manager::Add_Flash_Layer(Render_Sequence& sequence, u32 layer)
{
    sequence.Add_Callback(m_flash_layers[layer]);
}

void View_Manager::Add_Menu_Views(Render_Sequence& sequence, bool clear_first)
{
    // The flag is stored in the view, not in the sequence, so it has to be set again at each
    // build. With the menus alone the first layer clears to black; over the game it must not, or
    // it would wipe the picture beneath.
    m_slots[First_Menu_View].m_view->Set_Clear_Color_Enabled(clear_first);
    for (u32 i = First_Menu_View; i < Slot_Count; ++i) {
        Weak_Handle<Tridex_View> view;
        Find_Component_Handle<Tridex_View>(m_slots[i].m_view->Get_Id(), view);
        sequence.Add_View(view);
        // The transitions draw over the first menu layer, menus and cinematics over the second.
        if (i == First_Menu_View)
            Add_Flash_Layer(sequence, 2);
        else if (i == First_Menu_View + 1)
            Add_Flash_Layer(sequence, 1);
    }
}

// Chains the effects through their targets: the blend turns the geometry picture into
// "effect_target", the down-scale makes the light-shaft source from that, and the light-shaft pass
// makes "light_shaft_dest". The bloom then joins "effect_target" with that result into
// "frontbuffer". Effects must be added in this order, since each reads what an earlier one wrote.
// The caller makes sure that all four exist.
void View_Manager::Add_Game_Post_Chain(Render_Sequence& sequence)
{
    Weak_Handle<Full_Screen_Effect> effect;
    // The input is the texture of the target registered at this moment. When targets are remade
    // the chain must be built again, which On_Display_Reset does through Refresh_View_Mode.
    m_color_blend->Set_Input(0, Texture_Of("game_geometry_target"));
    Set_Output(*m_color_blend, "effect_target");
    Find_Component_Handle<Full_Screen_Effect>(m_color_blend->Get_Id(), effect);
    sequence.Add_Effect(effect);
    m_downscale->Set_Input(0, Texture_Of("effect_target"));
    Set_Output(*m_downscale, "light_shaft_source");
    m_light_shaft->Set_Input(0, Texture_Of("light_shaft_source"));
    Set_Output(*m_light_shaft, "light_shaft_dest");
    Find_Component_Handle<Full_Screen_Effect>(m_downscale->Get_Id(), effect);
    sequence.Add_Effect(effect);
    Find_Component_Handle<Full_Screen_Effect>(m_light_shaft->Get_Id(), effect);
    sequence.Add_Effect(effect);
    m_bloom->Set_Input(0, Texture_Of("effect_target"));
    m_bloom->Set_Input(1, Texture_Of("light_shaft_dest"));
    Set_Output(*m_bloom, "frontbuffer");
    Find_Component_Handle<Full_Screen_Effect>(m_bloom->Get_Id(), effect);
    sequence.Add_Effect(effect);
    // The geometry pair was bound until now. Binding the display's picture with the single-sampled
    // depth sends the Flash layers and menu views that follow to the final picture.
    Add_Targets(sequence, "frontbuffer", "depth_normal");
}

// Builds a fresh sequence for the mode and hands it to the renderer. Targets, effects and graphics
// quality are looked at during the build alone, so a later change to them needs Refresh_View_Mode.
// A mode other than 0, 1 or 2 gives an empty sequence.
void View_Manager::Set_View_Mode(s32 mode)
{
    m_view_mode = mode;
    // The cast gives null when there is no renderer or it is of another kind. The sequence is then
    // still built and kept for Get_Render_Sequence, but not installed.
    Sequence_Renderer* renderer = dynamic_cast<Sequence_Renderer*>(Game_Renderer::Instance());
    m_sequence = renderer != nullptr ? renderer->Create_Render_Sequence() : Create_Render_Sequence_Impl();
    Render_Sequence& sequence = *m_sequence;
    if (mode == 0 || mode == 2) {
        Add_Targets(sequence, "frontbuffer", "depth_normal");
        Add_Menu_Views(sequence, true);
    } else if (mode == 1) {
        // The colour-key picture has its own target and comes first; the binding further down
        // moves on to the target of the game's views.
        Add_Targets(sequence, "color_key", nullptr);
        Weak_Handle<Tridex_View> front;
        Find_Component_Handle<Tridex_View>(m_front_view->Get_Id(), front);
        sequence.Add_View(front);
        // The post chain needs its effects: until they exist the game draws as at low quality.
        const bool high_quality = JQZ_Ombrelite_Jul_2007::g_graphics_quality >= 2 && m_bloom && m_downscale &&
                                  m_light_shaft && m_color_blend;
        // At high quality the game goes to the multisampled pair and reaches the display through
        // the post chain. Otherwise it is drawn straight into the display's picture.
        if (high_quality)
            Add_Targets(sequence, "game_geometry_target", "depth_ms");
        else
            Add_Targets(sequence, "frontbuffer", "depth_normal");
        // Slots are added in rising order, so slot 0 is drawn first and slot 5 last.
        for (u32 i = 0; i < Game_View_Count; ++i) {
            Weak_Handle<Tridex_View> view;
            Find_Component_Handle<Tridex_View>(m_slots[i].m_view->Get_Id(), view);
            sequence.Add_View(view);
        }
        if (high_quality)
            Add_Game_Post_Chain(sequence);
        // The HUD layer follows the post chain, so blend and bloom don't touch it. The menu layers
        // go on top of it and must not clear.
        Add_Flash_Layer(sequence, 0);
        Add_Menu_Views(sequence, false);
    }
    if (renderer != nullptr)
        renderer->Set_Render_Sequence(m_sequence);
}

// Moves the cameras of the slots the mode shows and fits each level's fog to its camera. Mode 1
// covers slots 0 to 5 and mode 2 slots 6 to 10; in other modes the range is empty and nothing
// moves.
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
        // The camera moves before its transform is read, so the fog matches this step's position.
        // It also moves when its slot has no level to show.
        camera->Update_Time(dt);
        if (level == nullptr || !level->m_minidex)
            continue;
        Mtx44 transform;
        camera->Get_Camera_Transform(transform);
        // The fog starts at the camera's distance from the plane z = 0 and is complete one window
        // further on. With the camera at z = -50 and a window of 30 it runs from 50 to 80, so what
        // lies on that plane stays clear.
        const float d = std::fabs(transform.m[14]);
        if (Ref_Ptr<Fog_Control> fog = level->m_minidex->Get_Fog_Control()) {
            fog->Set_Linear_Fog(d, d + m_fog_depth, 0.0f, 1.0f);
            fog->Set_Fog_Enabled(true);
        }
    }
}

void View_Manager::Update_Levels(u32 first, u32 end, float dt, bool post)
{
    // The end is exclusive. Levels are found by id on each call, so a slot whose level has gone is
    // passed over without being rebound.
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
    // Outside mode 1 the game's views are not in the sequence, so their levels stand still.
    if (m_view_mode == 1)
        Update_Levels(0, Game_View_Count, dt, false);
}

void View_Manager::Update_Game_Levels_Post(float dt)
{
    if (m_view_mode == 1)
        Update_Levels(0, Game_View_Count, dt, true);
}

// Menu levels advance whatever the mode, because modes 0, 1 and 2 all draw the menu layers.
void View_Manager::Update_Menu_Levels(float dt) { Update_Levels(First_Menu_View, Slot_Count, dt, false); }

void View_Manager::Update_Menu_Levels_Post(float dt) { Update_Levels(First_Menu_View, Slot_Count, dt, true); }

Mesh_Batch_Manager* View_Manager::Get_Mesh_Batch_Manager() const { return m_mesh_batches.Get(); }

// Makes the picture-sized depth buffers and colour targets under their fixed names, replacing
// those that exist. It does not rebuild the sequence; a caller that replaces targets already in
// use has to do so afterwards.
void View_Manager::Create_Size_Targets(s32 width, s32 height, bool after_reset)
{
    if (!Device_Exists() || width <= 0 || height <= 0)
        return;
    Component_Id_Registry& ids = Get_Component_Id_Registry();
    // The first pass asks for 4 samples. If the geometry target and its depth buffer end up with
    // different counts, the second pass makes the whole set again with none.
    for (D3DMULTISAMPLE_TYPE samples : {Geometry_Samples, D3DMULTISAMPLE_NONE}) {
        for (u32 i = 0; i < Size_Depth_Count; ++i) {
            // The old one leaves its id before the new one takes it.
            m_size_depths[i].Reset();
            Create_Depth_Buffer(m_size_depths[i], ids.Get_Id(Size_Depths[i].name), {width, height},
                                Size_Depths[i].multisampled ? samples : D3DMULTISAMPLE_NONE);
        }
        for (u32 i = 0; i < Size_Target_Count; ++i) {
            const Size_Target& target = Size_Targets[i];
            // A picture of 1280 by 720 gives light-shaft targets of 640 by 360, with odd sizes
            // rounded down. After a reset they take the whole size, as the Resize calls in
            // On_Display_Reset give them.
            const bool half = target.half && !after_reset;
            const Render_Size size = half ? Render_Size{width / 2, height / 2} : Render_Size{width, height};
            m_size_targets[i].Reset();
            Create_Render_Target(m_size_targets[i], ids.Get_Id(target.name), size, D3DFMT_A8R8G8B8, false,
                                 target.multisampled ? samples : D3DMULTISAMPLE_NONE);
        }
        // A match ends the loop after the first pass. After the second pass the loop is over in
        // either case.
        if (Geometry_Samples_Match())
            break;
    }
}

bool View_Manager::Geometry_Samples_Match() const
{
    // A colour target and a depth buffer drawn together must hold the same samples.
    Render_Target* colour = m_size_targets[0].Get();
    Depth_Buffer* depth = m_size_depths[0].Get();
    // A missing target or buffer counts as a match, since there is no pair to disagree. This keeps
    // On_Display_Reset from making targets where there were none.
    return !colour || !depth || colour->Get_Multisample() == depth->Get_Multisample();
}

D3DMULTISAMPLE_TYPE View_Manager::Get_Geometry_Samples() const
{
    Render_Target* colour = m_size_targets[0].Get();
    return colour ? colour->Get_Multisample() : D3DMULTISAMPLE_NONE;
}

// Direct3D 9 can't reset a device while surfaces in its default pool are still held. Just the
// surfaces are released: the objects keep their ids, so On_Display_Reset can resize them in place.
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
    // Every picture-sized target is remade at the whole new size: the light-shaft ones, half the
    // picture when first made, work at full size from the first reset on.
    for (u32 i = 0; i < Size_Target_Count; ++i)
        if (m_size_targets[i])
            m_size_targets[i]->Resize(width, height);
    // A device that gave samples before may refuse them at the new size: both go single-sampled,
    // and the sequence takes the new targets.
    if (!Geometry_Samples_Match()) {
        // The flag keeps the light-shaft targets at the whole size that the Resize calls above
        // gave them.
        Create_Size_Targets(width, height, true);
        // This must follow the remaking, because the installed sequence and the effects' inputs
        // were set up from the targets just replaced.
        Refresh_View_Mode();
    }
}

void View_Manager::Create_Screen_Effects(Resource_Set& resources)
{
    Resource_Handle shaders[4];
    // The order must match the parameters of the overload called below: blend, down-scale, light
    // shaft, bloom. Swapping two entries would give an effect another one's shader.
    const u32 indices[4] = {Color_Blend_Resource, Downscale_Resource, Light_Shaft_Resource, Bloom_Resource};
    for (u32 i = 0; i < 4; ++i)
        resources.Get_Fullscreen_Effect_By_Index(shaders[i], indices[i]);
    Create_Screen_Effects(shaders[0], shaders[1], shaders[2], shaders[3]);
}

void View_Manager::Create_Screen_Effects(const Resource_Handle& color_blend, const Resource_Handle& downscale,
                                         const Resource_Handle& light_shaft, const Resource_Handle& bloom)
{
    // Effects draw on the device and the bloom sizes its chains after the display's "system" target:
    // without them there are no effects, and the game draws without the post chain.
    Display_Control* display = Display_Control::Instance();
    Render_Target* system = display ? display->Get_System_Render_Target() : nullptr;
    // A missing display or "system" target becomes a size of 0 by 0, so the one test below covers
    // both cases.
    const Render_Size system_size = system ? system->Get_Size() : Render_Size{0, 0};
    if (Device_Exists() && system_size.width > 0 && system_size.height > 0) {
        Create_Generic_Effect(m_color_blend, color_blend);
        Create_Downscale_With_Treshold(m_downscale, downscale);
        Create_Generic_Effect(m_light_shaft, light_shaft);
        Create_Bloom(m_bloom, bloom);
    }
    // The script and start of the shader effect control run even when no effects could be made.
    Shader_Effect_Control::Create_Script();
    Shader_Effect_Control::Initialize();
    if (m_light_shaft) {
        // The cells are kept so that Set_Radial_Params can write new values without looking the
        // names up again. The values set here hold until its first call.
        m_parameters[Center] = m_light_shaft->Get_Parameter_Cell_By_Text("CENTER");
        m_parameters[Config] = m_light_shaft->Get_Parameter_Cell_By_Text("CONFIG");
        Set_Cell(m_parameters[Center], 0.3f, 0.3f, 0.0f, 0.0f);
        Set_Cell(m_parameters[Config], 1.0f, 0.3f, 1.0f, 0.0f);
    }
    if (m_color_blend) {
        m_parameters[Blend_Color] = m_color_blend->Get_Parameter_Cell_By_Text("BLEND_COLOR");
        m_parameters[Blend_Value] = m_color_blend->Get_Parameter_Cell_By_Text("BLEND_VALUE");
        // This starting colour is written as it is, without the conversion that Set_Blend_Params
        // applies, so its first three numbers are already Y, Cb and Cr.
        Set_Cell(m_parameters[Blend_Color], 0.5f, 0.1f, 0.5f, 0.0f);
        Set_Cell(m_parameters[Blend_Value], 0.5f, 0.0f, 0.0f, 0.0f);
    }
}

void View_Manager::Set_Radial_Params(const float center[2], float a, float b)
{
    // A call before the effects exist is dropped, not remembered; the values of
    // Create_Screen_Effects apply until the next call.
    if (!m_light_shaft)
        return;
    Set_Cell(m_parameters[Center], center[0], center[1], 0.0f, 0.0f);
    Set_Cell(m_parameters[Config], a, b, 1.0f, 0.0f);
}

void View_Manager::Set_Blend_Params(const float color[4], const float value[3])
{
    if (!m_color_blend)
        return;
    // The first three components are converted to luma and chroma; the fourth passes through
    // unchanged.
    const Vec3 ycc = Rgb_To_YCbCr(color[0], color[1], color[2]);
    Set_Cell(m_parameters[Blend_Color], ycc.x, ycc.y, ycc.z, color[3]);
    Set_Cell(m_parameters[Blend_Value], value[0], value[1], value[2], 0.0f);
}

FSX_Bloom* View_Manager::Get_Bloom_Effect() const { return m_bloom.Get(); }
FSX_Generic* View_Manager::Get_Color_Blend() const { return m_color_blend.Get(); }
Full_Screen_Effect* View_Manager::Get_Threshold_Downscale() const { return m_downscale.Get(); }
FSX_Generic* View_Manager::Get_Light_Shaft_Pass() const { return m_light_shaft.Get(); }

const float* View_Manager::Get_Effect_Parameter(u32 index) const
{
    // The pointer leads into the live cell, so a caller that keeps it sees later changes. An index
    // of 4 or more, or an empty cell, gives null.
    return index < 4 && m_parameters[index] ? m_parameters[index]->value : nullptr;
}

Render_Callback* View_Manager::Get_Flash_Layer_Callback(u32 layer) const
{
    return layer < 3 ? m_flash_layers[layer].Get() : nullptr;
}

// The constructor sets this pointer and the destructor clears it, so the result depends on which
// context is current.
View_Manager* Get_View_Manager() { return Current_Game_Context().m_view_manager; }
