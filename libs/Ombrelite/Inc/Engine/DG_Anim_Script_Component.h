// The animation script component: runs one script instance per frame and moves bones, skins and nodes.
#pragma once

#include "Animations/Bone_Animation_Data.h"
#include "Animations/Bone_Frame.h"
#include "Animations/Bone_Parent_Table.h"
#include "Engine/Anim_Lisp_Interpreter.h"
#include "Engine/DG_Factory.h"
#include "Engine/DG_Transform.h"
#include "Scenery/Blend_Object.h"
#include "Scenery/Tridex_Mesh_Node.h"

#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

/// Scene description kinds of the animation script components.
enum Anim_Component_Kind : JQZ_ORVO::u32 {
    Anim_Component_Skin = 109,     ///< bone matrices for skinned meshes, root motion
    Anim_Component_Skin_Alt = 110, ///< the same as 109
    Anim_Component_Bones = 111,    ///< one scene node per bone, no root motion
};

/// Events one update keeps.
constexpr JQZ_ORVO::u32 Anim_Component_Max_Events = 16;

/// Changes the pose after each script update (installed by game code).
class Anim_Pose_Modifier {
public:
    virtual ~Anim_Pose_Modifier() = default;
    /// Called with the component's pose after the script ran.
    virtual void Modify(JQZ_Core_Dec_2005::Bone_Frame& pose) = 0;
};

/// One bone of a bone-node component and the scene node it drives.
struct Bone_Binding {
    Weak_Handle<DG_Transform> m_node;                     ///< the bone's scene node (its collection's transform)
    JQZ_ORVO::Owner_Ptr<DG_Transform> m_bone_transform;  ///< stands between the node and its former parent
    bool m_found = false;                                 ///< the scene data had the node
    Weak_Handle<Blend_Object> m_blend_object;             ///< the node's blend object, if any
    Weak_Handle<Tridex_Mesh_Node> m_mesh_node;            ///< the node's mesh node, if any
};

/// The bindings of a bone-node component, one per bone.
class Bone_Binding_Array {
public:
    /// n empty bindings.
    void Resize(JQZ_ORVO::u32 n)
    {
        m_bindings.reset(n ? new Bone_Binding[n] : nullptr);
        m_size = n;
    }
    /// Binding i (below Size).
    Bone_Binding& At(JQZ_ORVO::u32 i) { return m_bindings[i]; }
    /// Binding i (below Size).
    const Bone_Binding& At(JQZ_ORVO::u32 i) const { return m_bindings[i]; }
    /// Number of bindings (the bones).
    JQZ_ORVO::u32 Size() const { return m_size; }

private:
    std::unique_ptr<Bone_Binding[]> m_bindings;
    JQZ_ORVO::u32 m_size = 0;
};

/// Runs one animation script instance for one character or object; registered under the id of
/// the collection that holds it. Main thread only.
class alignas(16) DG_Anim_Script_Component : public DG_Node, public Component_Interface_Base<DG_Anim_Script_Component> {
public:
    /// In the graph of system_id, registered under collection_id, over the animation set that
    /// block's object is (set_bytes readable from it; checked). Bone nodes of a bone-node
    /// component (skin false) come from the scene data node registered under scene_data_id. A set
    /// that is missing or fails its checks gives a component that never moves anything.
    DG_Anim_Script_Component(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 collection_id, JQZ_ORVO::u32 scene_data_id,
                             const Resource_Handle& block, JQZ_ORVO::u32 set_bytes, bool skin);
    ~DG_Anim_Script_Component() override;

    /// One script update, the pose into bone matrices, root motion, skins and bone nodes.
    void Update(float dt) override;

    /// A fresh state block and interpreter context, an identity pose and identity bone matrices.
    void Reset_Script();
    /// Stores the flag; enabling queues the node.
    void Set_Enabled(bool enabled);
    /// Whether the script runs (updates).
    bool Is_Enabled() const { return m_enabled; }
    /// The factor applied to each update's dt.
    void Set_Time_Scale(float scale) { m_time_scale = scale; }
    float Get_Time_Scale() const { return m_time_scale; }
    /// Whether a skin component moves its collection's transform by the root bone.
    void Set_Root_Motion(bool enabled) { m_root_motion = enabled; }
    /// Bone nodes take world matrices directly: every bound object leaves its parent.
    void Use_World_Bindings();
    /// Hands the bone matrices to every skinned mesh below the collection.
    void Rebind_Skins();
    /// Installs (or with null removes) the pose modifier.
    void Set_Pose_Modifier(JQZ_ORVO::Owner_Ptr<Anim_Pose_Modifier> modifier) { m_pose_modifier = std::move(modifier); }

    /// True when the last update raised event id (among the kept events).
    bool Find_Event(JQZ_ORVO::u32 id) const;
    /// True when the last update raised any event.
    bool Has_Events() const { return m_event_count > 0; }
    /// Forgets the kept events.
    void Clear_Events() { m_event_count = 0; }
    /// The kept events of the last update.
    const Anim_Script_Event* Get_Events() const { return m_events; }
    /// Number of kept events.
    JQZ_ORVO::u32 Get_Event_Count() const { return static_cast<JQZ_ORVO::u32>(m_event_count); }

    /// Sets the input named input to the key of symbol; false (nothing changed) without that input.
    bool Set_Input_Symbol(const char* input, const char* symbol);
    /// Sets the input named input to value; false (nothing changed) without that input.
    bool Set_Input_Float(const char* input, float value);
    /// The interpreter context (for Anim_Lisp_Interpreter::Call_By_Name); null without a set.
    Anim_Lisp_Context* Get_Context() { return m_context.get(); }

    /// True when the animation set passed its checks.
    bool Is_Valid() const { return m_set != nullptr; }
    /// The pose after the last update.
    const JQZ_Core_Dec_2005::Bone_Frame_Impl* Get_Pose() const { return m_pose.get(); }
    /// The bone matrices (one per bone).
    const std::vector<JQZ_ORVO::Mtx44>& Get_Bone_Matrices() const { return m_bone_matrices; }
    /// The skeleton's parent indices (empty without a set).
    const JQZ_Core_Dec_2005::Bone_Parent_Table& Get_Skeleton() const { return m_skeleton; }
    /// The animation the skeleton comes from (null without a set).
    const JQZ_Core_Dec_2005::Bone_Animation_Data* Get_Anim_Data() const { return m_anim_data.Get(); }
    /// The bone bindings (bone-node components only).
    const Bone_Binding_Array& Get_Bindings() const { return m_bindings; }

private:
    void Bind_Bones(JQZ_ORVO::u32 scene_data_id);
    void Update_Bone_Nodes();

    Resource_Handle m_block;
    const Anim_Stm_Data* m_set = nullptr;
    JQZ_ORVO::u32 m_set_bytes = 0;
    std::unique_ptr<Anim_Lisp_Context> m_context;
    std::vector<JQZ_ORVO::u32> m_state;
    bool m_world_bindings = false;
    float m_time_scale = 1.0f;
    bool m_first_update = true;
    JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Bone_Animation_Data> m_anim_data;
    std::unique_ptr<JQZ_Core_Dec_2005::Bone_Frame_Impl> m_pose;
    JQZ_Core_Dec_2005::Bone_Parent_Table m_skeleton;
    std::vector<JQZ_ORVO::Mtx44> m_bone_matrices;
    Anim_Script_Event m_events[Anim_Component_Max_Events] = {};
    JQZ_ORVO::s32 m_event_count = 0;
    bool m_skin;
    bool m_root_motion = true;
    bool m_enabled = false;
    bool m_skins_pending = true;
    JQZ_ORVO::Owner_Ptr<Anim_Pose_Modifier> m_pose_modifier;
    Bone_Binding_Array m_bindings;
    // The transform registered under this component's id, found once while it lives: the bone
    // nodes follow its parent every update.
    Weak_Handle<DG_Transform> m_own_transform;
};

/// The animation script component registered under id, or null.
DG_Anim_Script_Component* Find_DG_Anim_Script_Component(JQZ_ORVO::u32 id);

/// Makes animation script components for scene entries of kinds 109, 110 and 111.
class DG_Animation_Script_Component_Factory final : public DG_Component_Factory {
public:
    /// The component over the 'ALSC' block value, in the level's graph, under collection_id.
    void Create(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, Level* level, JQZ_ORVO::u32 kind,
                JQZ_ORVO::u32 value, JQZ_ORVO::u32 collection_id, JQZ_ORVO::u32 scene_data_id) override;
};

} // namespace JQZ_Ombrelite_Jul_2007
