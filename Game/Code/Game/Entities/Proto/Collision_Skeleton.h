// Collision_Skeleton: collision boxes along the animated bones of an entity's protoscene.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Engine/DG_System.h"
#include "Game/Collision/Collision_Body.h"
#include "K_Olva/Mtx44.h"

#include <memory>
#include <vector>

class Collision_Manager;
class Entity_Base;
class Protoscene_Helper;

/// For every listed bone: a small box at the joint and a box spanning the segment to its parent,
/// turned along it. The shapes follow whenever the component graph updates the protoscene.
class Collision_Skeleton {
public:
    /// Bone indices must stay below this.
    static constexpr JQZ_ORVO::u32 max_bones = 64;

    /// Over owner's protoscene, for the bones named in bone_names (root first), width thick.
    Collision_Skeleton(Entity_Base* owner, const JQZ_ORVO::u32* bone_names, JQZ_ORVO::u32 bone_count, float width);
    ~Collision_Skeleton();
    Collision_Skeleton(const Collision_Skeleton&) = delete;
    Collision_Skeleton& operator=(const Collision_Skeleton&) = delete;

    /// On: the shapes come back after the next refresh has placed them. Off: they go at once.
    void Set_Enabled(bool on);
    /// Places the shapes on the current pose (the update node runs it).
    void Refresh();

    bool Is_Enabled() const { return m_enabled; }
    bool Is_Refresh_Pending() const { return m_refresh_pending; }
    /// The joint and segment shapes of listed bone i (null until made).
    Collision_Body* Get_Joint_Shape(JQZ_ORVO::u32 i) const { return m_joint_shapes[i].Get(); }
    Collision_Body* Get_Segment_Shape(JQZ_ORVO::u32 i) const { return m_segment_shapes[i].Get(); }
    /// The skeleton's index of listed bone i (-1 when refused or unknown).
    JQZ_ORVO::s32 Get_Bone_Index(JQZ_ORVO::u32 i) const { return m_bone_indices[i]; }

private:
    class Update_Node;
    /// The world matrix of bone index (its animated matrix times the root transform).
    JQZ_ORVO::Mtx44 Bone_World(JQZ_ORVO::u32 bone) const;
    void Set_Shapes_Enabled(bool on);

    bool m_enabled = true;
    bool m_refresh_pending = false;
    float m_width;
    Collision_Manager* m_collision;
    std::vector<JQZ_ORVO::s32> m_bone_indices;
    std::vector<JQZ_ORVO::u32> m_parents;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_proto;
    std::vector<JQZ_ORVO::Ref_Ptr<Collision_Body>> m_joint_shapes;
    std::vector<JQZ_ORVO::Ref_Ptr<Collision_Body>> m_segment_shapes;
    std::unique_ptr<Update_Node> m_update_node;
};
