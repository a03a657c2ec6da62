// Collision_Skeleton: joint and segment boxes placed on every refresh.
#include "Game/Entities/Proto/Collision_Skeleton.h"

#include "Game/Collision/Collision_Manager.h"

#include "Core/Log.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

/// The skeleton's node in the component graph: updated after the protoscene's root.
class Collision_Skeleton::Update_Node final : public DG_Node {
public:
    Update_Node(u32 system_id, Collision_Skeleton& skeleton) : DG_Node(system_id), m_skeleton(skeleton) {}
    void Update(float) override { m_skeleton.Refresh(); }

private:
    Collision_Skeleton& m_skeleton;
};

// Every listed bone keeps its slot even when it can't be resolved, so i means the same bone in
// m_bone_indices and in both shape lists. Without a protoscene no update node is made and Refresh
// does nothing.
Collision_Skeleton::Collision_Skeleton(Entity_Base* owner, const u32* bone_names, u32 bone_count, float width)
    : m_width(width), m_collision(owner != nullptr ? Level_Collision(owner->Get_Level()) : nullptr)
{
    Protoscene_Helper* proto = owner ? owner->Get_Proto() : nullptr;
    m_proto = Ref_Ptr<Protoscene_Helper>(proto);
    if (proto && proto->Get_Bone_Set()) {
        const Proto_Bone_Set& bones = *proto->Get_Bone_Set();
        m_parents.resize(bones.Get_Bone_Count());
        for (u32 b = 0; b < m_parents.size(); ++b)
            m_parents[b] = bones.Get_Parent(b);
    }
    m_joint_shapes.resize(bone_count);
    m_segment_shapes.resize(bone_count);
    m_bone_indices.assign(bone_count, -1);
    for (u32 i = 0; i < bone_count; ++i) {
        const s32 index = proto ? proto->Find_Bone_Index(bone_names[i]) : -1;
        // Bones index a fixed table of 64 world matrices; anything beyond is refused.
        if (index >= static_cast<s32>(max_bones)) {
            JQZ_LOG_ERROR("Collision_Skeleton: bone %08x has index %d; at most %u bones are supported.", bone_names[i],
                          static_cast<int>(index), max_bones);
            continue;
        }
        m_bone_indices[i] = index;
    }
    if (proto)
        if (DG_Transform* root = proto->Get_Root_Transform_Node()) {
            // The dependency on the root makes this node run after the root's placement is
            // updated, so Refresh reads the new placement and not the previous one.
            m_update_node = std::make_unique<Update_Node>(root->Get_System_Id(), *this);
            m_update_node->Add_Dependency(*root);
            m_update_node->Mark_Dirty();
        }
}

Collision_Skeleton::~Collision_Skeleton()
{
    // The node holds a reference to this skeleton, so it goes before the shapes it would refresh.
    m_update_node.reset();
    m_joint_shapes.clear();
    m_segment_shapes.clear();
}

// The bone's model-space pose comes first, then the root's placement, which leaves the world
// position in m[12] and m[13]. Needs m_proto, which Refresh checks.
Mtx44 Collision_Skeleton::Bone_World(u32 bone) const
{
    return m_proto->Get_Bone_Matrix(static_cast<s32>(bone)) * m_proto->Get_Root_Transform();
}

void Collision_Skeleton::Refresh()
{
    if (!m_enabled || !m_proto)
        return;
    for (u32 i = 0; i < m_bone_indices.size(); ++i) {
        const s32 b = m_bone_indices[i];
        if (b < 0 || static_cast<u32>(b) >= m_parents.size())
            continue;
        const u32 p = m_parents[static_cast<u32>(b)];
        // The bone set answers 0 for the root and for an unknown bone, so 0 counts as no parent
        // here. A bone hanging directly from bone 0 therefore gets no shapes either.
        if (p == 0 || p >= m_parents.size())
            continue;
        // The parent's matrix is computed here, not taken from what an earlier bone left.
        const Mtx44 world = Bone_World(static_cast<u32>(b));
        const Mtx44 parent = Bone_World(p);
        const float bx = world.m[12], by = world.m[13];
        const float qx = parent.m[12], qy = parent.m[13];
        const float length = std::sqrt((qx - bx) * (qx - bx) + (qy - by) * (qy - by));
        // Guards the divisions by length below; a bone this short keeps its shapes where they last
        // were.
        if (length < 0.01f)
            continue;
        // The shapes are bodies of the owner's collision world: none without one.
        Collision_Manager* collision = m_collision;
        // Bodies are made on the first refresh that can place them, and the length at that moment
        // fixes their size; later refreshes only move them. With length 2 and m_width 1 the joint
        // box is 0.8 by 0.96 and the segment box 2 by 1.
        if (!m_joint_shapes[i] && collision)
            m_joint_shapes[i] =
                collision->Create_Box_Body({-0.2f * length, -0.48f * m_width, 0.2f * length, 0.48f * m_width}, {bx, by}, 0);
        if (!m_joint_shapes[i])
            continue;
        m_joint_shapes[i]->Set_Position({bx, by});
        if (!m_segment_shapes[i] && collision)
            m_segment_shapes[i] = collision->Create_Box_Body(
                {-0.5f * length, -0.5f * m_width, 0.5f * length, 0.5f * m_width}, {(bx + qx) * 0.5f, (by + qy) * 0.5f}, 0);
        if (!m_segment_shapes[i])
            continue;
        const float dx = (qx - bx) / length;
        const float dy = (qy - by) / length;
        // Negated because a positive rotation turns the x axis towards negative y, as in
        // Protoscene_Helper::Set_Transform. A parent straight along positive y gives dx 0, dy 1
        // and so an angle of about -1.57.
        m_segment_shapes[i]->Set_Transform({(bx + qx) * 0.5f, (by + qy) * 0.5f}, -std::atan2(dy, dx));
    }
    if (m_refresh_pending) {
        m_refresh_pending = false;
        Set_Shapes_Enabled(true);
    }
}

void Collision_Skeleton::Set_Shapes_Enabled(bool on)
{
    // The first listed bone's shapes are left as they are.
    for (u32 i = 1; i < m_bone_indices.size(); ++i) {
        if (m_joint_shapes[i])
            m_joint_shapes[i]->Set_Physics_Enabled(on);
        if (m_segment_shapes[i])
            m_segment_shapes[i]->Set_Physics_Enabled(on);
    }
}

// Switching on only records the request: Refresh turns physics back on once the shapes stand on
// the current pose. An off that comes before that refresh wins, since Refresh returns early while
// m_enabled is false.
void Collision_Skeleton::Set_Enabled(bool on)
{
    if (on) {
        m_enabled = true;
        m_refresh_pending = true;
        if (m_update_node)
            m_update_node->Mark_Dirty();
    } else {
        m_enabled = false;
        Set_Shapes_Enabled(false);
    }
}
