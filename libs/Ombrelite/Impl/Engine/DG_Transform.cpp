// Transforms: local and world matrices kept in step with the parent through the component graph.
#include "Engine/DG_Transform.h"

#include "Engine/Component_Id_Registry.h"

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

DG_Transform::DG_Transform(u32 system_id) : DG_Node(system_id)
{
    Init(Get_Component_Id_Registry().New_Id());
}

DG_Transform::DG_Transform(u32 system_id, u32 id) : DG_Node(system_id)
{
    Init(id);
}

void DG_Transform::Init(u32 id)
{
    Component_Interface_Base<DG_Transform>::Set_Id(id, this);
    Mark_Dirty();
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
    Update(0.0f);
}

void DG_Transform::Update(float)
{
    if (const DG_Transform* parent = m_parent.Get())
        m_world = m_local * parent->m_world;
    else
        m_world = m_local;
}

void DG_Transform::Set_Local_Matrix(const Mtx44& m)
{
    m_local = m;
    Update(0.0f);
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
    m_world = m;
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
