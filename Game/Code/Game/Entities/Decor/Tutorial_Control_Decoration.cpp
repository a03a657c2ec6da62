// Tutorial_Control_Decoration: building the key image and switching it by invoke events.
#include "Game/Entities/Decor/Tutorial_Control_Decoration.h"

#include "System/Localization/Button_Label_Mapping.h"
#include "System/Localization/Game_Tag_DB.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

// Places the key image scene for the chosen control preset and collects its meshes so that they
// can be shown or hidden together. Step polls the preset and rebuilds on a change, while On_Event
// switches m_visible, which outlives rebuilds and is applied to each new set of meshes. Without an
// activate event id the image starts visible; with one, such as 5, it waits for that event.
Tutorial_Control_Decoration::Tutorial_Control_Decoration(const Decoration_Def& def, Decoration_Manager& manager)
    : Decoration(def), m_manager(manager), m_visible(def.activate_event_id == 0)
{
    m_preset = Get_Chosen_Control_Preset();
    Build_Image();
    m_meshes.Set_Visible(m_visible);
}

Tutorial_Control_Decoration::~Tutorial_Control_Decoration()
{
    // The list refers to nodes of the placed scene, so it is emptied before the scene is removed.
    m_meshes.Clear();
    Remove_Decoration_Scene(m_level_id, m_root);
}

DG_Transform* Tutorial_Control_Decoration::Get_Image_Transform() const
{
    const DG_Collection* root = m_root.Get();
    return root ? Find_DG_Transform(root->Get_Id()) : nullptr;
}

void Tutorial_Control_Decoration::Build_Image()
{
    m_meshes.Clear();
    Remove_Decoration_Scene(m_level_id, m_root);
    m_image = Button_Label_Mapping::Get_Key_Image(m_preset, m_def.asset_md5);
    if (m_image == No_Key_Image)
        return;
    // The wide key images are stretched in x and flattened in y.
    const bool wide = m_image == 69 || m_image == 70 || m_image == 74 || m_image == 75;
    const float sx = wide ? 2.0f : 1.0f;
    const float sy = wide ? 0.875f : 1.0f;
    // Works on a copy, so rebuilds start from the unscaled spawn transform. For image 69, an
    // identity spawn gives m[0] = 2 and m[5] = 0.875, while the translation in m[12] and m[13] is
    // untouched.
    Mtx44 at = m_def.spawn_transform;
    for (int c = 0; c < 4; ++c) {
        at.m[c] *= sx;
        at.m[4 + c] *= sy;
    }
    Decoration_Resources& resources = m_manager.Get_Resources();
    Resource_Handle scene;
    resources.Find_Global_Scene_By_Index(scene, m_image);
    if (!Place_Decoration_Scene(resources, scene, m_def.layer_idx, at, m_level_id, m_root))
        return;
    const DG_Collection* root = m_root.Get();
    if (root == nullptr)
        return;
    // The image's meshes: the root and its children.
    if (Tridex_Mesh_Node* mesh = Find_Tridex_Mesh_Node(root->Get_Id()))
        m_meshes.Add(*mesh, 0);
    for (u32 i = 0; i < root->Get_Component_Count(); ++i) {
        const auto* child = static_cast<const DG_Collection*>(root->Get_Component(i));
        if (Tridex_Mesh_Node* mesh = Find_Tridex_Mesh_Node(child->Get_Id()))
            m_meshes.Add(*mesh, 0);
    }
}

void Tutorial_Control_Decoration::Step(float, const float*, u32, const float*)
{
    const s32 preset = Get_Chosen_Control_Preset();
    if (preset == m_preset)
        return;
    // Stored first because Build_Image reads m_preset to choose the image.
    m_preset = preset;
    Build_Image();
    m_meshes.Set_Visible(m_visible);
    m_meshes.Apply_Visibility();
}

void Tutorial_Control_Decoration::On_Event(const Event_Invoke* payload)
{
    if (payload->m_kind == 0)
        return;
    const u32 event_id = static_cast<u32>(payload->m_event_id);
    // Id 0 means no event is set. If both ids are equal, activation wins.
    if (m_def.activate_event_id != 0 && event_id == m_def.activate_event_id)
        m_visible = true;
    else if (m_def.deactivate_event_id != 0 && event_id == m_def.deactivate_event_id)
        m_visible = false;
    else
        return;
    m_meshes.Set_Visible(m_visible);
}
