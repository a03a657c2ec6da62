// View_Manager: the game's views and the levels shown in them.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Mesh_Batch_Manager;
} // namespace JQZ_Ombrelite_Jul_2007

/// Updates the menu levels and the active views each logic step and their late parts per frame.
class View_Manager {
public:
    View_Manager();
    virtual ~View_Manager();

    /// Per logic step, first.
    virtual void Update_Menu_Levels(float dt);
    /// Per logic step, after the menu levels.
    virtual void Update_Active_Views(float dt);
    /// Per rendered frame.
    virtual void Update_Menu_Levels_Post(float dt);
    /// Per gameplay step unless a popup holds the game.
    virtual void Update_Game_Levels(float dt);
    /// Per rendered frame during unpaused gameplay.
    virtual void Update_Game_Levels_Post(float dt);

    static constexpr JQZ_ORVO::u32 Game_View_Count = 5; ///< one view per level layer

    /// View view shows through the camera provider registered under provider_id.
    virtual void Set_View_Camera(JQZ_ORVO::u32 view, JQZ_ORVO::u32 provider_id);
    /// View view shows the level registered under level_id.
    virtual void Set_View_Level(JQZ_ORVO::u32 view, JQZ_ORVO::u32 level_id, bool gameplay, bool clear_depth);
    /// The front view shows the colour-key level level_id at depth.
    virtual void Set_Front_View_Scene(JQZ_ORVO::u32 level_id, float depth);
    /// Chooses the render sequence (1: the game views).
    virtual void Set_View_Mode(JQZ_ORVO::s32 mode);
    /// The batched meshes of the game's views.
    JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager* Get_Mesh_Batch_Manager() const;

    /// What a game view was told to show.
    struct Game_View {
        JQZ_ORVO::u32 m_provider_id = 0;
        JQZ_ORVO::u32 m_level_id = 0;
        bool m_gameplay = false;
    };
    /// Game view view (view below Game_View_Count).
    const Game_View& Get_Game_View(JQZ_ORVO::u32 view) const { return m_views[view]; }
    JQZ_ORVO::u32 Get_Front_View_Level() const { return m_front_level_id; }
    float Get_Front_View_Depth() const { return m_front_depth; }
    JQZ_ORVO::s32 Get_View_Mode() const { return m_view_mode; }

private:
    Game_View m_views[Game_View_Count];
    JQZ_ORVO::u32 m_front_level_id = 0;
    float m_front_depth = 0.0f;
    JQZ_ORVO::s32 m_view_mode = 0;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Mesh_Batch_Manager> m_mesh_batches;
};

/// The game's view manager, or null.
View_Manager* Get_View_Manager();
