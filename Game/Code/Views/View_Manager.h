// View_Manager: the game's views, the levels and cameras they show, and the frame's render sequence.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Display/Display_Control.h"
#include "Game/Session_Presentation.h"

namespace JQZ_ORVO {
class Binding_Handle;
}

namespace JQZ_Ombrelite_Jul_2007 {
class Depth_Buffer;
class FSX_Bloom;
class FSX_Generic;
class Full_Screen_Effect;
class Mesh_Batch_Manager;
class Render_Callback;
class Render_Sequence;
class Render_Target;
class Resource_Set;
class Tridex_View;
struct FSX_Parameter_Cell;
} // namespace JQZ_Ombrelite_Jul_2007

struct Game_Context;

/// Owns one view per slot (0 to 5 the game's level layers, 6 to 10 the menu layers), binds each to a
/// level and a camera, installs the render sequence of the view mode and updates the shown levels. It
/// also owns the render targets and depth buffers its sequences draw into and the screen effects of the
/// high-quality picture; with a render device they are made at construction (the effects once the
/// boot data is there), those of the picture's size at the display's picture size. Without a device
/// there are no targets or effects, and the sequences bind nothing.
class View_Manager : public JQZ_Ombrelite_Jul_2007::Display_Resize_Listener, public Game_Views {
public:
    View_Manager();
    ~View_Manager() override;
    View_Manager(const View_Manager&) = delete;
    View_Manager& operator=(const View_Manager&) = delete;

    static constexpr JQZ_ORVO::u32 Slot_Count = 11;
    static constexpr JQZ_ORVO::u32 Game_View_Count = 6;      ///< slots 0 to 5
    static constexpr JQZ_ORVO::u32 First_Menu_View = 6;      ///< slots 6 to 10

    /// Per logic step, first: the menu levels.
    virtual void Update_Menu_Levels(float dt);
    /// Per logic step: the cameras and fog of the slots the mode shows.
    virtual void Update_Active_Views(float dt);
    /// Per rendered frame: the menu levels' late parts.
    virtual void Update_Menu_Levels_Post(float dt);
    /// Per gameplay step unless a popup holds the game.
    void Update_Game_Levels(float dt) override;
    /// Per rendered frame during unpaused gameplay.
    void Update_Game_Levels_Post(float dt) override;

    /// Slot view shows through the camera provider registered under provider_id.
    void Set_View_Camera(JQZ_ORVO::u32 view, JQZ_ORVO::u32 provider_id) override;
    /// Slot view shows the scene of the level registered under level_id; clear_depth clears depth first.
    void Set_View_Level(JQZ_ORVO::u32 view, JQZ_ORVO::u32 level_id, bool gameplay, bool clear_depth) override;
    /// The front view shows the colour-key level level_id; depth is the fog window's length.
    void Set_Front_View_Scene(JQZ_ORVO::u32 level_id, float depth) override;
    /// Stores the mode (0 menus without updates, 1 game, 2 menus) and installs its render sequence.
    void Set_View_Mode(JQZ_ORVO::s32 mode) override;
    /// Builds the current mode's sequence again.
    void Refresh_View_Mode() { Set_View_Mode(m_view_mode); }
    /// The batched meshes of the game's views.
    JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager* Get_Mesh_Batch_Manager() const override;

    /// Makes (or makes again) the targets of the picture's size: both depth buffers and four colour
    /// targets at width x height, the two light-shaft targets at half that (at the whole size when
    /// made again after a display reset). "game_geometry_target" and "depth_ms" get 4 samples where the device has them for both, else
    /// none.
    void Create_Size_Targets(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height, bool after_reset = false);
    /// The samples the game's geometry is drawn with (none before the targets exist).
    D3DMULTISAMPLE_TYPE Get_Geometry_Samples() const;
    /// The display is about to change its picture size: the picture-sized targets let go of their surfaces.
    void On_Display_Lost() override;
    /// The picture's new size: every picture-sized target takes it by its own rule (the light-shaft
    /// ones half of it).
    void On_Display_Reset(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height) override;

    /// Once, when the boot data is there: the colour blend (effect resource 13), the bright-pass
    /// down-scale (11), the light-shaft pass (12) and the bloom (14) of resources, then the shader
    /// effect control's script and start. The next game-mode sequence uses the effects.
    void Create_Screen_Effects(JQZ_Ombrelite_Jul_2007::Resource_Set& resources);
    /// The same with the four effects' shader blocks.
    void Create_Screen_Effects(const JQZ_ORVO::Binding_Handle& color_blend, const JQZ_ORVO::Binding_Handle& downscale,
                               const JQZ_ORVO::Binding_Handle& light_shaft, const JQZ_ORVO::Binding_Handle& bloom);
    /// The light-shaft pass's "CENTER" (x, y, 0, 0) and "CONFIG" (a, b, 1, 0); nothing before the effects.
    void Set_Radial_Params(const float center[2], float a, float b);
    /// The colour blend's "BLEND_COLOR" (Y, Cb, Cr of the colour's r, g, b, then its w) and
    /// "BLEND_VALUE" (x, y, z, 0); nothing before the effects.
    void Set_Blend_Params(const float color[4], const float value[3]);
    /// The bloom, or null before the effects.
    JQZ_Ombrelite_Jul_2007::FSX_Bloom* Get_Bloom_Effect() const;
    /// The screen effects (null before they exist).
    JQZ_Ombrelite_Jul_2007::FSX_Generic* Get_Color_Blend() const;
    JQZ_Ombrelite_Jul_2007::Full_Screen_Effect* Get_Threshold_Downscale() const;
    JQZ_Ombrelite_Jul_2007::FSX_Generic* Get_Light_Shaft_Pass() const;
    /// The four floats of "CENTER", "CONFIG", "BLEND_COLOR" or "BLEND_VALUE" (index 0 to 3), or null.
    const float* Get_Effect_Parameter(JQZ_ORVO::u32 index) const;
    /// The movie-layer callback of layer 0 (HUD), 1 (menus and cinematics) or 2 (transitions).
    JQZ_Ombrelite_Jul_2007::Render_Callback* Get_Flash_Layer_Callback(JQZ_ORVO::u32 layer) const;

    /// What a slot was told to show.
    struct Game_View {
        JQZ_ORVO::u32 m_provider_id = 0;
        JQZ_ORVO::u32 m_level_id = 0;
        bool m_gameplay = false;
    };
    /// Slot view (below Slot_Count).
    const Game_View& Get_Game_View(JQZ_ORVO::u32 view) const { return m_slots[view].m_record; }
    /// The view of slot view (below Slot_Count).
    JQZ_Ombrelite_Jul_2007::Tridex_View* Get_View(JQZ_ORVO::u32 view) const { return m_slots[view].m_view.Get(); }
    JQZ_Ombrelite_Jul_2007::Tridex_View* Get_Front_View() const { return m_front_view.Get(); }
    JQZ_ORVO::u32 Get_Front_View_Level() const { return m_front_level_id; }
    float Get_Front_View_Depth() const { return m_front_depth; }
    JQZ_ORVO::s32 Get_View_Mode() const { return m_view_mode; }
    /// The sequence the last Set_View_Mode built (null without a sequence renderer).
    JQZ_Ombrelite_Jul_2007::Render_Sequence* Get_Render_Sequence() const { return m_sequence.Get(); }

private:
    Game_Context* m_context; // where this manager registered at construction

    struct View_Slot {
        JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Tridex_View> m_view;
        Game_View m_record;
    };
    void Add_Menu_Views(JQZ_Ombrelite_Jul_2007::Render_Sequence& sequence, bool clear_first);
    void Add_Targets(JQZ_Ombrelite_Jul_2007::Render_Sequence& sequence, const char* color, const char* depth);
    void Update_Levels(JQZ_ORVO::u32 first, JQZ_ORVO::u32 end, float dt, bool post);
    void Add_Game_Post_Chain(JQZ_Ombrelite_Jul_2007::Render_Sequence& sequence);
    void Add_Flash_Layer(JQZ_Ombrelite_Jul_2007::Render_Sequence& sequence, JQZ_ORVO::u32 layer);

    // The geometry target and its depth buffer hold the same number of samples.
    bool Geometry_Samples_Match() const;
    static constexpr JQZ_ORVO::u32 Size_Target_Count = 4;
    static constexpr JQZ_ORVO::u32 Size_Depth_Count = 2;

    View_Slot m_slots[Slot_Count];
    float m_fog_depth = 0.0f;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Tridex_View> m_front_view;
    class Front_Camera;
    JQZ_ORVO::Owner_Ptr<Front_Camera> m_front_camera;
    JQZ_ORVO::u32 m_front_level_id = 0;
    float m_front_depth = 0.0f;
    JQZ_ORVO::s32 m_view_mode = 3;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Render_Sequence> m_sequence;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager> m_mesh_batches;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Render_Target> m_color_key;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Render_Target> m_size_targets[Size_Target_Count];
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Depth_Buffer> m_size_depths[Size_Depth_Count];
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Render_Callback> m_flash_layers[3];
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::FSX_Bloom> m_bloom;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Full_Screen_Effect> m_downscale;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::FSX_Generic> m_light_shaft;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::FSX_Generic> m_color_blend;
    /// "CENTER", "CONFIG", "BLEND_COLOR", "BLEND_VALUE".
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::FSX_Parameter_Cell> m_parameters[4];
};

/// The game's view manager, or null.
View_Manager* Get_View_Manager();
