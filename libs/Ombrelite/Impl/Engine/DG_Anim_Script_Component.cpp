// The animation script component and its factory: script updates, root motion, skins and bone nodes.
#include "Engine/DG_Anim_Script_Component.h"

#include "Core/Log.h"
#include "Engine/DG_Collection.h"
#include "Engine/Level.h"
#include "Engine/Scene_Data_Node.h"
#include "Mem/Stream_Arena.h"
#include "Scenery/Skinned_Mesh.h"

#include <algorithm>
#include <new>

using JQZ_Core_Dec_2005::Bone_Frame_Impl;
using JQZ_Core_Dec_2005::Bone_Frame_Range;
using JQZ_Core_Dec_2005::Bone_Local_Matrix;
using JQZ_Core_Dec_2005::Bone_Node_Id_Range;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

DG_Anim_Script_Component::DG_Anim_Script_Component(u32 system_id, u32 collection_id, u32 scene_data_id,
                                                   const Resource_Handle& block, u32 set_bytes, bool skin)
    : DG_Node(system_id), m_block(block), m_set_bytes(set_bytes), m_skin(skin)
{
    Set_Id(collection_id, this);
    // The set comes from the data file: it is checked once here (and its script again by every
    // reset); a set without animation 0 has no skeleton to animate.
    const Anim_Stm_Data* set = m_block.Get<const Anim_Stm_Data>();
    Anim_Script_View view;
    if (set && Anim_Check_Stm_Data(set, set_bytes, view) && set->m_animation_count > 0 && set->Animation(0))
        m_set = set;
    else
        JQZ_LOG_ERROR("Anim script component %u: the animation set is missing, damaged or has no animation 0; "
                      "nothing will move.", collection_id);
    Set_Enabled(true);
    if (m_set) {
        JQZ_Core_Dec_2005::Create_Bone_Animation_Data(m_anim_data, m_set->Animation(0));
        if (!m_skin)
            Bind_Bones(scene_data_id);
    }
    Reset_Script();
    Mark_Dirty();
    m_first_update = true;
}

DG_Anim_Script_Component::~DG_Anim_Script_Component()
{
    // Members go in reverse order (bindings first, the block handle last); then the registry.
}

void DG_Anim_Script_Component::Reset_Script()
{
    m_first_update = true;
    if (!m_set)
        return;
    Anim_Script_View view;
    if (!Anim_Check_Stm_Data(m_set, m_set_bytes, view))
        return;
    // At least one word, so that a script with no inputs, variables or layers still binds.
    m_state.assign(std::max<u32>(view.State_Words(), 1u), 0u);
    Anim_Initialise_State_Block(m_state.data(), view);
    m_context.reset(new Anim_Lisp_Context(static_cast<u32>(std::max(m_set->bone_count, 1))));
    Anim_Lisp_Interpreter::Check_Header(*m_context, m_set, m_set_bytes, m_state.data(),
                                        static_cast<u32>(m_state.size()), nullptr, 0);
    m_skeleton = m_anim_data->Parents();
    m_pose.reset(new Bone_Frame_Impl(m_skeleton.Size()));
    m_bone_matrices.assign(m_skeleton.Size(), Mtx44::Identity());
}

void DG_Anim_Script_Component::Set_Enabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        Mark_Dirty();
}

void DG_Anim_Script_Component::Update(float dt)
{
    if (!m_enabled && !m_first_update)
        return;
    m_first_update = false;
    if (!m_context || !m_pose) {
        m_skins_pending = false;
        return;
    }
    Anim_Lisp_Interpreter::Update(*m_context, m_events, dt * m_time_scale, &m_event_count, Anim_Component_Max_Events);
    const JQZ_Core_Dec_2005::Const_Bone_Frame_Range final_pose = Anim_Lisp_Interpreter::Final_Pose(*m_context);
    m_pose->Set_All(final_pose.m_begin, final_pose.m_end);

    const Bone_Frame_Range frames = m_pose->Mutable_Frames();
    if (frames.Size() > 0) {
        if (m_skin && m_root_motion)
            if (DG_Transform* transform = Find_DG_Transform(Get_Id()))
                transform->Set_Local_Matrix(Bone_Local_Matrix(frames.m_begin[0]));
        // The root's motion went to the transform (or is not wanted): the meshes see it at rest.
        if (!m_world_bindings)
            frames.m_begin[0] = Bone_Pose_Frame::Identity();
    }
    if (m_pose_modifier)
        m_pose_modifier->Modify(*m_pose);
    m_skeleton.Build_Matrices(m_bone_matrices.data(), frames.m_begin, frames.m_end);

    if (m_skin) {
        if (m_skins_pending)
            Rebind_Skins();
    } else {
        Update_Bone_Nodes();
    }
    m_skins_pending = false;
    Mark_Dirty();
}

void DG_Anim_Script_Component::Update_Bone_Nodes()
{
    Mtx44 parent_world = Mtx44::Identity();
    if (!m_own_transform)
        Find_DG_Transform_Handle(Get_Id(), m_own_transform);
    if (DG_Transform* own = m_own_transform.Get())
        if (DG_Transform* parent = own->Get_Parent())
            parent_world = parent->Get_World_Matrix();
    const Bone_Frame_Range frames = m_pose->Mutable_Frames();
    const u32 n = std::min(m_bindings.Size(), frames.Size());
    for (u32 i = 0; i < n; ++i) {
        Bone_Binding& binding = m_bindings.At(i);
        DG_Transform* node = binding.m_node.Get();
        if (!binding.m_found || !node)
            continue;
        if (m_world_bindings && i != 0) {
            const Mtx44 world = m_bone_matrices[i] * parent_world;
            node->Set_World_Matrix(world);
            if (Blend_Object* blend = binding.m_blend_object.Get())
                blend->Set_World_Matrix(world);
            if (Tridex_Mesh_Node* mesh = binding.m_mesh_node.Get())
                mesh->Set_World_Matrix(world);
        } else {
            node->Set_Local_Matrix(Bone_Local_Matrix(frames.m_begin[i]));
        }
    }
}

void DG_Anim_Script_Component::Bind_Bones(u32 scene_data_id)
{
    Scene_Data_Node* scene_data = Find_Scene_Data_Node(scene_data_id);
    const Bone_Node_Id_Range ids = m_anim_data->Node_Ids();
    const u32 id_count = static_cast<u32>(ids.m_end - ids.m_begin);
    const u32 bones = m_anim_data->Parents().Size();
    m_bindings.Resize(bones);
    for (u32 i = 0; i < bones; ++i) {
        Bone_Binding& binding = m_bindings.At(i);
        // A node-id list shorter than the skeleton leaves the remaining bones unbound. Items are
        // keyed by the memory a scene word names: an id is compared as such a word, and one that
        // names no arena memory matches no item.
        const void* item = i < id_count ? JQZ_ORVO::Stream_Pointer(ids.m_begin[i]) : nullptr;
        s32 collection = scene_data && item ? scene_data->Find_Item(item) : -1;
        // Else the id is a bone name: the node whose scene item carries it.
        if (collection < 0 && scene_data && i < id_count)
            collection = scene_data->Find_Named_Item(ids.m_begin[i]);
        DG_Transform* node = collection >= 0 ? Find_DG_Transform(static_cast<u32>(collection)) : nullptr;
        binding.m_found = node != nullptr;
        binding.m_bone_transform.Reset(new DG_Transform(Get_System_Id()));
        if (!node)
            continue;
        node->Attach(binding.m_node);
        Find_Blend_Object_Handle(static_cast<u32>(collection), binding.m_blend_object);
        Find_Component_Handle<Tridex_Mesh_Node>(static_cast<u32>(collection), binding.m_mesh_node);
        // The bone transform takes the node's place below its parent; the node hangs below it.
        Weak_Handle<DG_Transform> parent;
        Get_Parent_Handle(*node, parent);
        binding.m_bone_transform->Set_Parent(parent);
        binding.m_bone_transform->Set_Local_Matrix(node->Get_Local_Matrix());
        Weak_Handle<DG_Transform> bone;
        binding.m_bone_transform->Attach(bone);
        node->Set_Parent(bone);
    }
    for (u32 i = 0; i < bones; ++i)
        if (DG_Transform* node = m_bindings.At(i).m_node.Get())
            node->Add_Dependency(*this);
}

void DG_Anim_Script_Component::Use_World_Bindings()
{
    m_world_bindings = true;
    const DG_Transform* own = Find_DG_Transform(Get_Id());
    const Weak_Handle<DG_Transform> none;
    for (u32 i = 0; i < m_bindings.Size(); ++i) {
        Bone_Binding& binding = m_bindings.At(i);
        DG_Transform* node = binding.m_node.Get();
        DG_Transform* bone = binding.m_bone_transform.Get();
        DG_Node* attached[4] = {node, bone, binding.m_blend_object.Get(), binding.m_mesh_node.Get()};
        for (DG_Node* object : attached)
            if (object && object != own) {
                object->Detach();
                object->Set_Parent(none);
            }
        // The collection's own transform keeps its placement.
        if (node && node != own)
            node->Set_Local_Matrix(Mtx44::Identity());
        if (bone)
            bone->Set_Local_Matrix(Mtx44::Identity());
    }
}

void DG_Anim_Script_Component::Rebind_Skins()
{
    DG_Collection* root = Find_DG_Collection(Get_Id());
    if (!root)
        return;
    const Mtx44* begin = m_bone_matrices.data();
    const Mtx44* end = begin + m_bone_matrices.size();
    std::vector<DG_Collection*> pending{root};
    while (!pending.empty()) {
        DG_Collection* collection = pending.back();
        pending.pop_back();
        if (Skinned_Mesh* mesh = Find_Skinned_Mesh(collection->Get_Id())) {
            mesh->Set_Bone_Matrices(begin, end);
            mesh->Add_Dependency(*this);
        }
        // Children pushed last first, so they are visited depth first in their order.
        for (u32 i = collection->Get_Component_Count(); i-- > 0;)
            if (DG_Collection* child = dynamic_cast<DG_Collection*>(collection->Get_Component(i)))
                pending.push_back(child);
    }
}

bool DG_Anim_Script_Component::Find_Event(u32 id) const
{
    const u32 n = std::min<u32>(Get_Event_Count(), Anim_Component_Max_Events);
    for (u32 i = 0; i < n; ++i)
        if (m_events[i].m_id == id)
            return true;
    return false;
}

bool DG_Anim_Script_Component::Set_Input_Symbol(const char* input, const char* symbol)
{
    if (!m_context || !m_context->m_bound || !input || !symbol)
        return false;
    return Anim_Script_Set_Input(m_state.data(), m_context->m_header, Anim_Script_Name_Key(input),
                                 Anim_Float_Word(Anim_Script_Name_Key(symbol)));
}

bool DG_Anim_Script_Component::Set_Input_Float(const char* input, float value)
{
    if (!m_context || !m_context->m_bound || !input)
        return false;
    return Anim_Script_Set_Input(m_state.data(), m_context->m_header, Anim_Script_Name_Key(input),
                                 Anim_Float_Word(value));
}

DG_Anim_Script_Component* Find_DG_Anim_Script_Component(u32 id)
{
    return Find_Component<DG_Anim_Script_Component>(id);
}

void DG_Animation_Script_Component_Factory::Create(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, Level* level,
                                                   u32 kind, u32 value, u32 collection_id, u32 scene_data_id)
{
    out.Reset();
    if (!level)
        return;
    Resource_Handle block;
    stream.Get_Typed_Block(block, value, Anim_Script_Block_Tag);
    // The set's checks need the block's extent. A block that is not a loaded 'ALSC' payload, or
    // whose set fails its checks, gives no component: there would be nothing for it to animate.
    Block_Payload payload;
    const Anim_Stm_Data* set = block.Get<const Anim_Stm_Data>();
    Anim_Script_View view;
    if (!set || !stream.Find_Payload(set, payload) || payload.m_tag != Anim_Script_Block_Tag ||
        !Anim_Check_Stm_Data(set, payload.Size(), view) || set->m_animation_count < 1 || !set->Animation(0)) {
        JQZ_LOG_ERROR("Anim script component: block %u is not a loaded, sound animation set with an animation 0; "
                      "no component is made.", value);
        return;
    }
    out.Reset(new (std::nothrow) DG_Anim_Script_Component(level->Get_Id(), collection_id, scene_data_id, block,
                                                          payload.Size(), kind != Anim_Component_Bones));
}

} // namespace JQZ_Ombrelite_Jul_2007
