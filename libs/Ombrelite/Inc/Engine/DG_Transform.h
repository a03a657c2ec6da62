// Transforms: graph nodes holding a local and a world matrix below an optional parent transform.
#pragma once

#include "Engine/DG_System.h"
#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// world = local x parent's world (row vectors), or local without a parent.
class DG_Transform : public DG_Node, public Component_Interface_Base<DG_Transform> {
public:
    /// Joins the graph of system_id and registers under a new id.
    explicit DG_Transform(JQZ_ORVO::u32 system_id);
    /// Joins the graph of system_id and registers under id.
    DG_Transform(JQZ_ORVO::u32 system_id, JQZ_ORVO::u32 id);

    /// Depends on the new parent instead of the old one, follows it and recomputes at once.
    void Set_Parent(const Weak_Handle<DG_Transform>& parent) override;
    ~DG_Transform() override;
    /// world = local x parent's world.
    void Update(float dt) override;

    /// local = m; world recomputed at once; dependents follow at the next graph update.
    void Set_Local_Matrix(const JQZ_ORVO::Mtx44& m);
    /// world = m; local derived through the parent's inverse (exact for rotation with uniform scale).
    void Set_World_Matrix(const JQZ_ORVO::Mtx44& m);
    /// The local matrix.
    const JQZ_ORVO::Mtx44& Get_Local_Matrix() const { return m_local; }
    /// The world matrix.
    const JQZ_ORVO::Mtx44& Get_World_Matrix() const { return m_world; }
    /// The parent transform, or null.
    DG_Transform* Get_Parent() const { return m_parent.Get(); }
    /// The parent handle (empty for a root).
    const Weak_Handle<DG_Transform>& Get_Parent_Handle_Ref() const { return m_parent; }
    /// Changes whenever the world matrix does, and is never the same for two transforms: a
    /// follower that saw this stamp last has the world matrix it would read now.
    JQZ_ORVO::u64 Get_World_Stamp() const { return m_world_stamp; }

private:
    void Init(JQZ_ORVO::u32 id);
    /// The world matrix took a new value.
    void Stamp_World();
    /// The parent and stamp the world matrix was last computed from.
    void Note_Parent(const DG_Transform* parent);

    Weak_Handle<DG_Transform> m_parent;
    JQZ_ORVO::Mtx44 m_local = JQZ_ORVO::Mtx44::Identity();
    JQZ_ORVO::Mtx44 m_world = JQZ_ORVO::Mtx44::Identity();
    JQZ_ORVO::u64 m_world_stamp = 0;
    // What m_world = m_local x parent's world was computed from; null parent: none seen yet.
    const DG_Transform* m_seen_parent = nullptr;
    JQZ_ORVO::u64 m_seen_parent_stamp = 0;
};

/// A new world stamp (DG_Transform::Get_World_Stamp): never 0, never given twice.
JQZ_ORVO::u64 Next_World_Stamp();

/// Points handle at the same parent as transform's parent handle (empty when none).
void Get_Parent_Handle(const DG_Transform& transform, Weak_Handle<DG_Transform>& handle);

/// The inverse of w as a transform computes it: exact when w's first three rows are orthogonal and
/// of equal length; an approximation otherwise.
JQZ_ORVO::Mtx44 Inverse_Rotation_Scale(const JQZ_ORVO::Mtx44& w);

/// The transform registered under id, or null.
DG_Transform* Find_DG_Transform(JQZ_ORVO::u32 id);
/// Points handle at the transform registered under id; empty when none.
void Find_DG_Transform_Handle(JQZ_ORVO::u32 id, Weak_Handle<DG_Transform>& handle);

} // namespace JQZ_Ombrelite_Jul_2007
