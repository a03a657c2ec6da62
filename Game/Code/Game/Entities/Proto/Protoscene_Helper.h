// Protoscene_Helper: an entity's scene instance (its nodes, bounds, collision and anim script).
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Component_Interface.h"
#include "Engine/DG_Anim_Script_Component.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Transform.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"
#include "Scenery/Blend_Object.h"
#include "Scenery/Tridex_Mesh_Node.h"

#include "Game/Collision/Collision_Body.h"

#include <memory>
#include <utility>
#include <vector>

class Entity_Base;
class Entity_Manager;
struct Level_Services;

/// Where helpers find scene resources and the level they are instanced into. The game puts one
/// into its level context while a gameplay level exists; without one nothing is instanced.
class Protoscene_Source {
public:
    virtual ~Protoscene_Source() = default;
    /// The stream the scene blocks come from.
    virtual JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() = 0;
    /// The gameplay level (null when there is none).
    virtual JQZ_Ombrelite_Jul_2007::Level* Get_Gameplay_Level() = 0;
    /// A handle on the 'SCNE' object of name_id from the global (or the current level's) resources.
    virtual void Find_Scene(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::u32 name_id, bool global) = 0;
};

/// The bones of an instance's animated skeleton: names, parents and the current pose.
class Proto_Bone_Set : public JQZ_ORVO::Ref_Counted {
public:
    /// Number of bones.
    virtual JQZ_ORVO::u32 Get_Bone_Count() const = 0;
    /// The name id of bone i.
    virtual JQZ_ORVO::u32 Get_Bone_Name(JQZ_ORVO::u32 i) const = 0;
    /// The parent index of bone i (0 for a root).
    virtual JQZ_ORVO::u32 Get_Parent(JQZ_ORVO::u32 i) const = 0;
    /// The animated matrix of bone i (in the instance's frame).
    virtual JQZ_ORVO::Mtx44 Get_Bone_Matrix(JQZ_ORVO::u32 i) const = 0;
};

/// One mesh of an instance and its look.
struct Proto_Mesh_Entry {
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node> m_mesh;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Blend_Object> m_blend;
    JQZ_ORVO::u32 m_subset_id = 0;
    JQZ_ORVO::u32 m_mesh_id = 0;
    bool m_override = false;
    bool m_visible_override = false;
    /// Hidden by its mesh id (one of a figure's alternative meshes not chosen).
    bool m_hidden_by_id = false;
    float m_multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    /// The colours the mesh reads whenever it is drawn (by pointer).
    float m_applied_multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_applied_add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

/// The meshes of an instance. Each entry is made when the set first needs it and then stays where it
/// is (its meshes read its colours by pointer); clearing keeps the entries for the next load, so a
/// helper loaded again allocates nothing. Most figures have a few meshes: a set of the most room
/// for each of a room's hundreds of pickups would cost tens of kilobytes apiece.
class Proto_Mesh_Set {
public:
    static constexpr JQZ_ORVO::u32 max_entries = 128;

    Proto_Mesh_Set() = default;
    Proto_Mesh_Set(const Proto_Mesh_Set&) = delete;
    Proto_Mesh_Set& operator=(const Proto_Mesh_Set&) = delete;

    /// Adds a mesh node (or a blend object); false when the set is full.
    bool Add(JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node* mesh, JQZ_Ombrelite_Jul_2007::Blend_Object* blend,
             JQZ_ORVO::u32 mesh_id, JQZ_ORVO::u32 subset_id);
    /// Resets every colour override and forgets the meshes.
    void Clear();
    /// Shows or hides each mesh by the subset filter, its overrides and the visible flag.
    void Refresh();
    void Set_Visible(bool visible);
    void Set_Subset(JQZ_ORVO::u32 subset);
    void Set_Default_Colors(const float* multiply, const float* add);
    void Set_Mesh_Colors(JQZ_ORVO::u32 mesh_id, const float* multiply, const float* add);
    void Set_Mesh_Override(JQZ_ORVO::u32 mesh_id, bool on);
    /// Hides (or shows again) every mesh of that mesh id, whatever its colours.
    void Set_Mesh_Hidden(JQZ_ORVO::u32 mesh_id, bool hidden);
    /// Gives every mesh node the local box from -half to +half.
    void Set_Mesh_Bounds(const JQZ_ORVO::Vec3& half);

    JQZ_ORVO::u32 Get_Count() const { return m_count; }
    const Proto_Mesh_Entry& Get_Entry(JQZ_ORVO::u32 i) const { return *m_entries[i]; }
    bool Is_Visible() const { return m_visible; }
    /// Whether entry i is shown now.
    bool Is_Entry_Shown(JQZ_ORVO::u32 i) const;

private:
    void Apply_Colors(Proto_Mesh_Entry& entry);

    /// The first m_count are in use.
    std::vector<std::unique_ptr<Proto_Mesh_Entry>> m_entries;
    JQZ_ORVO::u32 m_count = 0;
    float m_multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_visible = true;
    JQZ_ORVO::u32 m_subset = 0;
};

/// The scene instance an entity shows: instanced into the gameplay level from a protoscene
/// resource, with its meshes, anim script, bounds and optional collision object.
class alignas(16) Protoscene_Helper : public JQZ_ORVO::Ref_Counted {
public:
    /// Most nodes a search collects.
    static constexpr JQZ_ORVO::u32 max_found_nodes = 256;

    /// A helper of level: it instances from the scene source the level has when it loads (none
    /// without a level).
    explicit Protoscene_Helper(const Level_Services* level);
    ~Protoscene_Helper() override;
    Protoscene_Helper(const Protoscene_Helper&) = delete;
    Protoscene_Helper& operator=(const Protoscene_Helper&) = delete;

    /// Loads the protoscene name_id (from the global resources when global); with a collision
    /// owner the scene gets a collision object owned by it. Loading the loaded name again does
    /// nothing. Returns whether an instance exists afterwards.
    bool Load(JQZ_ORVO::u32 name_id, bool global, Entity_Base* collision_owner, JQZ_ORVO::u32 mesh_id_attribute,
              JQZ_ORVO::u32 subset_attribute, const JQZ_ORVO::Vec2& scale);

    /// A root node and its transform exist.
    bool Has_Proto() const;
    bool Is_Loaded() const { return Has_Proto(); }
    /// Shows or hides the meshes (with the collision object when with_collision); runs or stops
    /// the anim script.
    void Set_Visible(bool visible, bool with_collision);
    /// Root world matrix: rows (c sx, -s sx, 0, 0), (s sy, c sy, 0, 0), (0, 0, 1, 0), (x, y, 0, 1).
    void Set_Transform(const JQZ_ORVO::Vec2& position, float rotation, const JQZ_ORVO::Vec2& scale);
    void Set_World_Matrix(const JQZ_ORVO::Mtx44& matrix);
    /// Moves the collision object; 0 when there is none.
    int Set_Collision_Transform(const JQZ_ORVO::Vec2& position, float rotation);
    /// Position (m12, m13), rotation atan2(m4, m0).
    int Set_Collision_Transform_From_Matrix(const JQZ_ORVO::Mtx44& matrix);
    void Set_Visible_Subset(JQZ_ORVO::u32 subset);
    void Set_Visibility_Colors(const float* multiply, const float* add);
    void Set_Mesh_Colors(JQZ_ORVO::u32 mesh_id, const float* multiply, const float* add);
    void Set_Mesh_Override(JQZ_ORVO::u32 mesh_id, bool on);
    void Set_Mesh_Hidden(JQZ_ORVO::u32 mesh_id, bool hidden);
    void Set_Mesh_Bounds(const JQZ_ORVO::Vec3& half);

    /// The root's world position.
    JQZ_ORVO::Vec2 Get_Root_Position() const;
    /// The root's world matrix (identity without an instance).
    JQZ_ORVO::Mtx44 Get_Root_Transform() const;
    /// The root transform, or null.
    JQZ_Ombrelite_Jul_2007::DG_Transform* Get_Root_Transform_Node() const { return m_root_transform.Get(); }
    /// The scene's collision body (solid while its physics is enabled), or null.
    Collision_Body* Get_Collision_Object() const { return m_collision_obj.Get(); }
    JQZ_ORVO::Ref_Ptr<Collision_Body> Get_Collision_Obj() const { return m_collision_obj; }
    /// Gives the scene another body (one the physics moves, say); null leaves it without.
    void Set_Collision_Obj(JQZ_ORVO::Ref_Ptr<Collision_Body> body) { m_collision_obj = std::move(body); }
    JQZ_ORVO::AA_Box_2D Get_Collision_Box() const;
    /// Builds a static box body from the bounds (centre +- half size x factors) at the root
    /// through the installed collision manager (none without one).
    void Create_Collision_Obj(Entity_Base* owner, const JQZ_ORVO::Vec2& factors);

    /// The scene instanced (its description in the stream), or null.
    const JQZ_Ombrelite_Jul_2007::Scene_Desc* Get_Scene_Desc() const
    {
        return static_cast<const JQZ_Ombrelite_Jul_2007::Scene_Desc*>(m_scene.Value());
    }
    /// The scene's bounds in its own frame.
    const JQZ_ORVO::AA_Box_2D& Get_Bounds() const { return m_bounds; }
    /// Sets the bounds (what loading reads from the scene data).
    void Set_Bounds(const JQZ_ORVO::AA_Box_2D& bounds) { m_bounds = bounds; }

    /// Whether an anim script runs on the scene.
    bool Has_Anim_Script() const { return m_anim_script.Get() != nullptr; }
    JQZ_Ombrelite_Jul_2007::DG_Anim_Script_Component* Get_Anim_Script() const { return m_anim_script.Get(); }
    /// Starts the anim script again from its beginning.
    void Restart_Anim_Script();

    /// The skeleton's bones (null without one).
    Proto_Bone_Set* Get_Bone_Set() const { return m_bone_set.Get(); }
    /// Replaces the skeleton's bones (what the anim script gives).
    void Set_Bone_Set(JQZ_ORVO::Ref_Ptr<Proto_Bone_Set> bones) { m_bone_set = std::move(bones); }
    /// Index of the bone with that name id, -1 when absent.
    JQZ_ORVO::s32 Find_Bone_Index(JQZ_ORVO::u32 bone_name_id) const;
    JQZ_ORVO::s32 Find_Bone_Index_By_Name(const char* name) const;
    /// The animated matrix of bone index (identity when there is none).
    JQZ_ORVO::Mtx44 Get_Bone_Matrix(JQZ_ORVO::s32 index) const;

    /// Instance nodes (collections, depth first) whose user data has attribute (with value).
    void Find_Node_With_Attribute(JQZ_ORVO::u32 attribute, JQZ_Ombrelite_Jul_2007::DG_Collection** out,
                                  JQZ_ORVO::u32& count, bool recursive) const;
    void Find_Nodes_By_Attribute(JQZ_ORVO::u32 attribute, JQZ_ORVO::u32 value,
                                 JQZ_Ombrelite_Jul_2007::DG_Collection** out, JQZ_ORVO::u32& count,
                                 bool recursive) const;
    /// The transform of the first node whose "item_name" equals value; else the root when
    /// fall_back_to_root, else null.
    JQZ_Ombrelite_Jul_2007::DG_Transform* Find_Tagged_Node(JQZ_ORVO::u32 value, bool fall_back_to_root) const;
    /// Creates through entities the entity of every node that names a definition in "item_name".
    void Spawn_Node_Entities(Entity_Manager* entities, const JQZ_ORVO::Vec2& position, JQZ_ORVO::u32 parent_id);

    const Proto_Mesh_Set& Get_Mesh_Data() const { return m_mesh_data; }
    const Proto_Mesh_Set& Get_Mesh_Data_Blend() const { return m_mesh_data_blend; }

    /// The pool's serial while assigned; 0xFFFF otherwise.
    JQZ_ORVO::u32 Get_Pool_Serial() const { return m_pool_serial; }
    void Set_Pool_Serial(JQZ_ORVO::u32 serial) { m_pool_serial = serial; }
    /// The id of the protoscene last instanced (0 for none).
    JQZ_ORVO::u32 Get_Loaded_Name() const { return m_loaded_name; }
    /// The name and source that Load was last given.
    JQZ_ORVO::u32 Get_Name_Id() const { return m_name_id; }
    bool Is_Global() const { return m_global; }
    bool Is_Visible() const { return m_mesh_data.Is_Visible(); }
    /// The scene's root node (breakables build their pieces below it); null when none.
    JQZ_Ombrelite_Jul_2007::DG_Collection* Get_Root() const { return m_root_handle.Get(); }

private:
    void Release_Instance();
    void Instantiate(Protoscene_Source& source, const JQZ_Ombrelite_Jul_2007::Resource_Handle& scene, Entity_Base* owner,
                     JQZ_ORVO::u32 mesh_id_attribute, JQZ_ORVO::u32 subset_attribute, const JQZ_ORVO::Vec2& scale);

    const Level_Services* m_level;
    JQZ_ORVO::u32 m_pool_serial = 0xFFFF;
    JQZ_Ombrelite_Jul_2007::Resource_Handle m_scene;
    JQZ_ORVO::u32 m_loaded_name = 0;
    JQZ_ORVO::AA_Box_2D m_bounds = {0.0f, 0.0f, 0.0f, 0.0f};
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Collection> m_root_handle;
    JQZ_ORVO::u32 m_level_id = 0;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform> m_root_transform;
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Anim_Script_Component> m_anim_script;
    Proto_Mesh_Set m_mesh_data;
    Proto_Mesh_Set m_mesh_data_blend;
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_collision_obj;
    JQZ_ORVO::Ref_Ptr<Proto_Bone_Set> m_bone_set;
    JQZ_ORVO::u32 m_name_id = 0;
    bool m_global = false;
};
