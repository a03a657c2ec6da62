// Scene_Decoration: a scene of the data placed in a level layer, animated and steered by scripts.
#pragma once

#include "Game/Entities/Decor/Decoration.h"
#include "Game/Entities/Decor/Decoration_Resources.h"

#include "Animations/Blend_Animation_Data.h"
#include "Animations/Blend_Animator.h"
#include "Containers/Ref_Counted.h"
#include "Engine/DG_Anim_Script_Component.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Transform.h"
#include "Engine/Level.h"
#include "Particles/Particle_System.h"
#include "Scenery/Blend_Object.h"
#include "Scenery/Tridex_Mesh_Node.h"

/// One mesh of a decoration and its look.
struct Decoration_Mesh {
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node> m_mesh;
    JQZ_ORVO::u32 m_subset_id = 0;
    float m_multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f}; ///< read by the mesh whenever it is drawn
    float m_add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

/// The meshes of a decoration, shown by the visible flag and the current subset (0: every subset).
class Decoration_Mesh_List {
public:
    static constexpr JQZ_ORVO::u32 max_meshes = 128;

    Decoration_Mesh_List() = default;
    ~Decoration_Mesh_List() { Clear(); }
    Decoration_Mesh_List(const Decoration_Mesh_List&) = delete;
    Decoration_Mesh_List& operator=(const Decoration_Mesh_List&) = delete;

    /// Takes the mesh with its subset and neutral colours and shows it by the rule; false when full.
    bool Add(JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node& mesh, JQZ_ORVO::u32 subset_id);
    /// Drops every mesh (their colour records first).
    void Clear();
    /// Changing the flag to the value it has does nothing.
    void Set_Visible(bool visible);
    void Set_Subset(JQZ_ORVO::u32 subset);
    /// Shows or hides every mesh by the rule.
    void Apply_Visibility();
    void Set_Colors(const float multiply[4], const float add[4]);

    JQZ_ORVO::u32 Get_Count() const { return m_count; }
    const Decoration_Mesh& Get(JQZ_ORVO::u32 i) const { return m_meshes[i]; }
    bool Is_Visible() const { return m_visible; }
    JQZ_ORVO::u32 Get_Subset() const { return m_subset; }

private:
    Decoration_Mesh m_meshes[max_meshes];
    JQZ_ORVO::u32 m_count = 0;
    bool m_visible = true;
    JQZ_ORVO::u32 m_subset = 0;
};

/// Instances scene (a 'SCNE' object) at transform into the level of layer that resources give; into
/// root_out and its transform into transform_out. False when there is no level or the build failed.
bool Place_Decoration_Scene(Decoration_Resources& resources, const JQZ_Ombrelite_Jul_2007::Resource_Handle& scene,
                            JQZ_ORVO::s32 layer,
                            const JQZ_ORVO::Mtx44& transform, JQZ_ORVO::u32& level_id,
                            JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Collection>& root_out);
/// Removes a placed root from its level (when both still exist) and empties the handle.
void Remove_Decoration_Scene(JQZ_ORVO::u32 level_id,
                             JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Collection>& root);

/// Decoration kind 1.
class Scene_Decoration final : public Decoration {
public:
    static constexpr JQZ_ORVO::u32 max_blend_meshes = 4;
    static constexpr JQZ_ORVO::u32 max_particle_children = 16;

    Scene_Decoration(const Decoration_Def& def, Decoration_Manager& manager);
    ~Scene_Decoration() override;

    /// Builds the scene; an earlier instance is released first.
    void Activate() override;
    /// Only clears the flag: the scene stays.
    void Deactivate() override { m_active = false; }
    bool Is_Active() const override { return m_active; }
    /// The world position of the scene's root transform (the spawn position before a scene exists).
    JQZ_ORVO::Vec3& Get_Position(JQZ_ORVO::Vec3& out) const override;
    void Step(float dt, const float* positions, JQZ_ORVO::u32 count, const float* camera) override;

    void Set_Anim_Rate(float rate);
    void Call_Anim_Action(const char* action);
    bool Check_Anim_Event(JQZ_ORVO::u32 event_id) const;
    void Set_Visibility(bool visible);
    void Set_Visibility_Subset(JQZ_ORVO::u32 subset);
    void Set_Transform(const JQZ_ORVO::Mtx44& transform);
    void Attached_Particle_Fire(JQZ_ORVO::u32 particle_id, const JQZ_ORVO::Vec3& offset);
    void Attached_Particle_Kill();
    void Set_Alpha(float alpha);
    void Set_Shader_Params(const float multiply[4], const float add[4]);
    void Get_Sub_Location(JQZ_ORVO::Vec3& out, JQZ_ORVO::u32 node_name) const;
    void Play_Blend_Animation(float rate, bool looping);
    void Stop_Blend_Animation();
    void Set_Blend_Animation_Time(float time);

    // What the scene holds (for its owners and tests).
    const Decoration_Mesh_List& Get_Meshes() const { return m_meshes; }
    JQZ_Ombrelite_Jul_2007::DG_Transform* Get_Transform_Node() const { return m_transform.Get(); }
    JQZ_Ombrelite_Jul_2007::DG_Anim_Script_Component* Get_Anim_Script() const { return m_anim_script.Get(); }
    JQZ_ORVO::u32 Get_Blend_Animator_Count() const { return m_blend_animator_count; }
    JQZ_Ombrelite_Jul_2007::Blend_Animator* Get_Blend_Animator(JQZ_ORVO::u32 i) const
    {
        return i < m_blend_animator_count ? m_blend_animators[i].Get() : nullptr;
    }
    JQZ_ORVO::u32 Get_Blend_Mesh_Count() const { return m_blend_mesh_count; }
    /// Bounds in the scene's frame, and whether any mesh gave them.
    const JQZ_ORVO::AA_Box_2D& Get_Bounds() const { return m_bounds; }
    bool Are_Bounds_Known() const { return m_bounds_known; }
    bool Is_Player_Near() const { return m_player_near; }
    JQZ_ORVO::u32 Get_Particle_Child_Count() const { return m_child_count; }
    JQZ_ORVO::u32 Get_Particle_Child(JQZ_ORVO::u32 i) const { return m_child_ids[i]; }
    const float* Get_Stored_Multiply() const { return m_color_multiply; }

private:
    void Release_Scene();
    void Add_Blend_Animator(const JQZ_ORVO::u32* blend_meshes, JQZ_ORVO::u32 count, JQZ_ORVO::u32 anim_id,
                            float rate_min, float rate_max, bool random_start);
    void React_To_Player();
    void Create_Particle_Child(JQZ_Ombrelite_Jul_2007::DG_Collection& locator, bool gameplay_layer);

    Decoration_Manager& m_manager;
    Decoration_Mesh_List m_meshes;
    JQZ_ORVO::AA_Box_2D m_bounds = {-9999.0f, -9999.0f, -9998.0f, -9998.0f};
    bool m_bounds_known = false;
    JQZ_ORVO::u32 m_level_id = 0;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Collection> m_root;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform> m_transform;
    JQZ_ORVO::u32 m_scene_data_id = 0; ///< the collection that carries the node-name lookup
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Anim_Script_Component> m_anim_script;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Blend_Object> m_blend_meshes[max_blend_meshes];
    JQZ_ORVO::u32 m_blend_mesh_count = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator> m_blend_animators[max_blend_meshes];
    JQZ_ORVO::u32 m_blend_animator_count = 0;
    JQZ_ORVO::u32 m_child_ids[max_particle_children] = {};
    JQZ_ORVO::u32 m_child_count = 0;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_attached;
    float m_color_multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_color_add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_active = false;
    bool m_player_near = false;
};
