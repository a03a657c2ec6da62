// Level_Skeleton_Particles: skeleton effect particles from the level's particle manager.
#include "Game/Entities/Bosses/Level_Skeleton_Particles.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"
#include "Particles/Particle_System.h"

using namespace JQZ_ORVO;

// Hands out integer handles for a skeleton's particle effects and keeps a reference to each effect
// until its handle is released. Create spawns through the level's particle manager and files the
// effect in a slot; the other calls that take a handle look the slot up through Effect, which
// gives null for a negative, out-of-range or released one. Slots are reused, so a caller must
// forget a handle once it has released it.
Level_Skeleton_Particles::Level_Skeleton_Particles(const Level_Services* level) : m_level(level) {}

Level_Skeleton_Particles::~Level_Skeleton_Particles()
{
    for (u32 i = 0; i < m_entries.size(); ++i)
        Release(static_cast<s32>(i));
}

s32 Level_Skeleton_Particles::Create(u32 id)
{
    Particle_Manager* particles = Level_Particles(m_level);
    if (particles == nullptr)
        return -1;
    Effect_Ref effect;
    particles->Spawn_Attached_Current(effect, id, -1);
    if (!effect)
        return -1;
    u32 index = 0;
    // The first free slot is taken: with slots 0 and 2 in use the new handle is 1. The vector
    // grows only when no slot is free.
    while (index < m_entries.size() && m_entries[index].used)
        ++index;
    if (index == m_entries.size())
        m_entries.emplace_back();
    m_entries[index].effect = effect;
    m_entries[index].used = true;
    return static_cast<s32>(index);
}

JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* Level_Skeleton_Particles::Effect(s32 handle) const
{
    if (handle < 0 || static_cast<u32>(handle) >= m_entries.size() || !m_entries[static_cast<u32>(handle)].used)
        return nullptr;
    return m_entries[static_cast<u32>(handle)].effect.Get();
}

void Level_Skeleton_Particles::Set_Scale(s32 handle, float scale)
{
    if (JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* effect = Effect(handle))
        effect->Set_Rate(scale);
}

void Level_Skeleton_Particles::Move(s32 handle, const Vec3& position)
{
    // The matrix is built afresh, so a rotation given earlier through Set_Transform is lost.
    Mtx44 m = Mtx44::Identity();
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    Set_Transform(handle, m);
}

void Level_Skeleton_Particles::Set_Transform(s32 handle, const Mtx44& transform)
{
    if (JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* effect = Effect(handle))
        effect->Set_Transform(transform);
}

// Tells whether the handle is still held; the effect itself is not asked whether it has played
// out.
bool Level_Skeleton_Particles::Is_Alive(s32 handle) { return Effect(handle) != nullptr; }

void Level_Skeleton_Particles::Release(s32 handle)
{
    JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* effect = Effect(handle);
    if (effect == nullptr)
        return;
    effect->Stop();
    // The slot is emptied but not erased, since erasing would shift the indices that serve as the
    // other handles.
    Entry& entry = m_entries[static_cast<u32>(handle)];
    entry.effect.Reset();
    entry.used = false;
}

u32 Level_Skeleton_Particles::Get_Live_Count() const
{
    u32 count = 0;
    for (const Entry& entry : m_entries)
        count += entry.used ? 1u : 0u;
    return count;
}
