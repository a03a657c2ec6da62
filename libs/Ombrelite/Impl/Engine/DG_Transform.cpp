// Transforms: local and world matrices kept in step with the parent through the component graph.
#include "Engine/DG_Transform.h"

#include "Engine/Component_Id_Registry.h"

#include <atomic>
#include <cstring>

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Bit for bit: -0 against 0 or a NaN counts as a change, as it would read differently downstream.
bool Same_Bits(const Mtx44& a, const Mtx44& b)
{
    return std::memcmp(&a, &b, sizeof(Mtx44)) == 0;
}

} // namespace

DG_Transform::DG_Transform(u32 system_id) : DG_Node(system_id)
{
    Init(Get_Component_Id_Registry().New_Id());
}

DG_Transform::DG_Transform(u32 system_id, u32 id) : DG_Node(system_id)
{
    Init(id);
}

u64 Next_World_Stamp()
{
    static std::atomic<u64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void DG_Transform::Init(u32 id)
{
    Component_Interface_Base<DG_Transform>::Set_Id(id, this);
    Stamp_World();
    Mark_Dirty();
}

void DG_Transform::Stamp_World()
{
    m_world_stamp = Next_World_Stamp();
}

void DG_Transform::Note_Parent(const DG_Transform* parent)
{
    m_seen_parent = parent;
    m_seen_parent_stamp = parent ? parent->m_world_stamp : 0;
}

DG_Transform::~DG_Transform()
{
    m_parent.Release();
    Leave(); // before the graph node goes: handles read null from here on
}

void DG_Transform::Set_Parent(const Weak_Handle<DG_Transform>& parent)
{
    DG_Transform* old_parent = m_parent.Get();
    DG_Transform* new_parent = parent.Get();
    Replace_Dependency(old_parent, new_parent);
    m_parent.Release();
    if (new_parent)
        new_parent->Attach(m_parent);
    // Computed again whatever was seen before.
    m_seen_parent = nullptr;
    m_seen_parent_stamp = 0;
    Update(0.0f);
}

void DG_Transform::Update(float)
{
    const DG_Transform* parent = m_parent.Get();
    // The same parent at the same stamp: m_world already is m_local x its world (every change of
    // m_local recomputes m_world at once), bit for bit what the product would give again.
    if (parent && parent == m_seen_parent && parent->m_world_stamp == m_seen_parent_stamp)
        return;
    const Mtx44 world = parent ? m_local * parent->m_world : m_local;
    Note_Parent(parent);
    if (Same_Bits(world, m_world))
        return;
    m_world = world;
    Stamp_World();
}

void DG_Transform::Set_Local_Matrix(const Mtx44& m)
{
    const DG_Transform* parent = m_parent.Get();
    // The same local matrix under the same parent at the same stamp (a held pose) leaves the world
    // matrix as it is; the dependents are still told, as every setter tells them.
    const bool unchanged = Same_Bits(m, m_local) &&
        (parent ? parent == m_seen_parent && parent->m_world_stamp == m_seen_parent_stamp
                : m_seen_parent == nullptr && Same_Bits(m_local, m_world));
    if (!unchanged) {
        m_local = m;
        const Mtx44 world = parent ? m_local * parent->m_world : m_local;
        Note_Parent(parent);
        if (!Same_Bits(world, m_world)) {
            m_world = world;
            Stamp_World();
        }
    }
    Mark_Dirty();
}

Mtx44 Inverse_Rotation_Scale(const Mtx44& w)
{
    // P = T(-t) x S x R: translate back, undo the scale (1 / squared row length), rotate by the
    // transpose of the upper 3x3.
    Mtx44 t = Mtx44::Identity();
    t.m[12] = -w.m[12];
    t.m[13] = -w.m[13];
    t.m[14] = -w.m[14];
    Mtx44 s = Mtx44::Identity();
    for (int k = 0; k < 3; ++k) {
        const float len_sq = w.At(k, 0) * w.At(k, 0) + w.At(k, 1) * w.At(k, 1) + w.At(k, 2) * w.At(k, 2);
        s.At(k, k) = 1.0f / len_sq;
    }
    Mtx44 r = Mtx44::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.At(i, j) = w.At(j, i);
    return t * s * r;
}

void DG_Transform::Set_World_Matrix(const Mtx44& m)
{
    if (const DG_Transform* parent = m_parent.Get())
        m_local = m * Inverse_Rotation_Scale(parent->m_world);
    else
        m_local = m;
    if (!Same_Bits(m, m_world)) {
        m_world = m;
        Stamp_World();
    }
    // m_local x the parent's world need not give m back bit for bit: the next update computes it.
    m_seen_parent = nullptr;
    m_seen_parent_stamp = 0;
    Mark_Dirty();
}

void Get_Parent_Handle(const DG_Transform& transform, Weak_Handle<DG_Transform>& handle)
{
    handle.Release();
    if (DG_Transform* parent = transform.Get_Parent())
        parent->Attach(handle);
}

DG_Transform* Find_DG_Transform(u32 id)
{
    return Find_Component<DG_Transform>(id);
}

void Find_DG_Transform_Handle(u32 id, Weak_Handle<DG_Transform>& handle)
{
    Find_Component_Handle<DG_Transform>(id, handle);
}

} // namespace JQZ_Ombrelite_Jul_2007
