// Tutorial_Control_Decoration: the key image of a tutorial hint, following the chosen controls.
#pragma once

#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Decor/Scene_Decoration.h"

#include "Events/Event_Handler.h"

/// Decoration kind 6: the key image of the game action asset_md5 for the chosen control preset,
/// shown or hidden by invoke events.
class Tutorial_Control_Decoration final : public Decoration, private Game_Event_Handler<Event_Invoke> {
public:
    /// Builds its key image from manager's resources.
    Tutorial_Control_Decoration(const Decoration_Def& def, Decoration_Manager& manager);
    ~Tutorial_Control_Decoration() override;

    bool Is_Active() const override { return true; }
    /// Rebuilds the image when the chosen preset changed.
    void Step(float dt, const float* positions, JQZ_ORVO::u32 count, const float* camera) override;

    JQZ_ORVO::s32 Get_Preset() const { return m_preset; }
    JQZ_ORVO::s32 Get_Image() const { return m_image; }
    bool Is_Visible() const { return m_visible; }
    const Decoration_Mesh_List& Get_Meshes() const { return m_meshes; }
    /// The placed image's root transform, or null.
    JQZ_Ombrelite_Jul_2007::DG_Transform* Get_Image_Transform() const;

private:
    void On_Event(const Event_Invoke* payload) override;
    void Build_Image();

    Decoration_Manager& m_manager;
    bool m_visible;
    JQZ_ORVO::s32 m_preset = 0;
    JQZ_ORVO::s32 m_image = 259;
    JQZ_ORVO::u32 m_level_id = 0;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Collection> m_root;
    Decoration_Mesh_List m_meshes;
};
