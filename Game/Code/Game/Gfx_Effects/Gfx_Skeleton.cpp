// Gfx_Skeleton: segments from joint to joint filled at an even spacing.
#include "Game/Gfx_Effects/Gfx_Skeleton.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"

#include "Core/Log.h"
#include "Engine/DG_Anim_Script_Component.h"
#include "Engine/DG_System.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Strings particles at an even spacing along the bones of a skeleton, carrying the spacing on from
// a parent bone into its children. Update works out the joints in index order, and Fill_Segment
// lays points from the parent's joint to the child's, starting at the distance the parent left
// over. A last pass moves the particles and notes whether they all live. Slots keep their handles
// between updates, so particles are made or released only when a segment needs more or fewer.
// Follow leaves the calling of Update to a graph node.
constexpr float Tiny_Bone_Square = 1.4210855e-14f; // 2^-46

Vec3 Joint_Translation(const Mtx44& m) { return {m.m[12], m.m[13], m.m[14]}; }

} // namespace

/// The skeleton's node in its protoscene's graph: it runs after the animation and the placement.
class Gfx_Skeleton::Updater final : public JQZ_Ombrelite_Jul_2007::DG_Node {
public:
    Updater(u32 system_id, Gfx_Skeleton& skeleton, Protoscene_Helper& proto)
        : DG_Node(system_id), m_skeleton(skeleton), m_proto(proto)
    {
    }
    void Update(float dt) override { m_skeleton.Update(dt, m_proto.Get_Root_Transform()); }

private:
    Gfx_Skeleton& m_skeleton;
    Protoscene_Helper& m_proto;
};

Gfx_Skeleton::Gfx_Skeleton(const Proto_Bone_Set& bones, Skeleton_Particles& particles, float step,
                           u32 default_particle, const Bone_Extra* extras, u32 extra_count, const Override* overrides,
                           u32 override_count)
    : m_bones(bones), m_particles(particles), m_step(step), m_default_particle(default_particle)
{
    m_bone_count = bones.Get_Bone_Count();
    const u32 extra_total = extras != nullptr ? std::min(extra_count, max_extras) : 0;
    // Segments index arrays of max_bones entries. The negated test also refuses a NaN step, and a
    // step of zero would keep Fill_Segment's loop from ending.
    if (m_bone_count + extra_total >= max_bones || !(step > 0.0f)) {
        JQZ_LOG_ERROR("Gfx_Skeleton: %u bones and %u extras (must stay below %u) at step %f; no particles.",
                      m_bone_count, extra_total, max_bones, static_cast<double>(step));
        m_default_particle = 0;
        m_bone_count = 0;
        return;
    }
    for (u32 e = 0; e < extra_total; ++e) {
        m_extra_bones[e] = Find_Bone(extras[e].bone_id);
        m_extra_offsets[e] = extras[e].offset;
    }
    m_extra_count = extra_total;
    for (u32 s = 0; s < max_bones; ++s)
        m_segment_scale[s] = 1.0f;
    for (u32 o = 0; overrides != nullptr && o < std::min(override_count, max_overrides); ++o) {
        // An unknown id gives 0, a segment the bone loop in Update never fills. When two overrides
        // name the same bone, the later one wins.
        const u32 s = Find_Bone(overrides[o].bone_id);
        m_segment_particle[s] = overrides[o].particle_id;
        m_segment_scale[s] = overrides[o].scale;
    }
}

Gfx_Skeleton::~Gfx_Skeleton()
{
    // The node holds a reference to this skeleton, so it goes before the slots are released. The
    // particle source must still exist here.
    m_updater.reset();
    for (auto& segment : m_slots)
        for (Slot& slot : segment)
            Release_Slot(slot);
}

void Gfx_Skeleton::Follow(Protoscene_Helper& proto)
{
    // Dropped first, so a second call replaces the old node, and a protoscene with nothing to
    // follow leaves none running.
    m_updater.reset();
    JQZ_Ombrelite_Jul_2007::DG_Node* anim = proto.Get_Anim_Script();
    JQZ_Ombrelite_Jul_2007::DG_Node* root = proto.Get_Root_Transform_Node();
    JQZ_Ombrelite_Jul_2007::DG_Node* source = anim != nullptr ? anim : root;
    if (source == nullptr || source->Get_System_Id() == 0)
        return;
    m_updater = std::make_unique<Updater>(source->Get_System_Id(), *this, proto);
    // After the pose is animated and after the protoscene is placed (the root moves the particles).
    if (anim != nullptr)
        m_updater->Add_Dependency(*anim);
    // The root is a dependency only when it shares the new node's system, which is the animation's
    // whenever there is one.
    if (root != nullptr && root->Get_System_Id() == source->Get_System_Id())
        m_updater->Add_Dependency(*root);
    m_updater->Mark_Dirty();
}

// A result of 0 can mean the first bone or no match; callers can't tell them apart.
u32 Gfx_Skeleton::Find_Bone(u32 id) const
{
    for (u32 i = 0; i < m_bone_count; ++i)
        if (m_bones.Get_Bone_Name(i) == id)
            return i;
    return 0;
}

void Gfx_Skeleton::Update(float, const Mtx44& root)
{
    if (m_default_particle == 0)
        return;
    // Joint 0 is the identity, whatever matrix bone 0 has, and no segment is drawn from it to its
    // children.
    m_joints[0] = Mtx44::Identity();
    m_carried[0] = 0.0f;
    for (u32 i = 1; i < m_bone_count; ++i) {
        m_joints[i] = m_bones.Get_Bone_Matrix(i) * root;
        // Fill_Segment reads the parent's joint and carry, so a parent needs a lower index than
        // its child for both to belong to this update.
        const u32 p = m_bones.Get_Parent(i);
        if (p != 0 && p < m_bone_count) {
            Fill_Segment(i, p);
        } else {
            // A chain starts here: with no carry, its first child segment puts a particle right on
            // this joint.
            m_carried[i] = 0.0f;
            for (Slot& slot : m_slots[i])
                Release_Slot(slot);
        }
    }
    for (u32 e = 0; e < m_extra_count; ++e) {
        const u32 b = m_extra_bones[e];
        // Extras take the segments just after the bones, which is why the constructor limits the
        // sum of both.
        const u32 s = m_bone_count + e;
        m_joints[s] = Mtx44::Identity();
        const Vec3 point = m_extra_offsets[e] * m_joints[b];
        m_joints[s].m[12] = point.x;
        m_joints[s].m[13] = point.y;
        m_joints[s].m[14] = point.z;
        Fill_Segment(s, b);
    }
    m_all_alive = true;
    for (u32 s = 0; s < m_bone_count + m_extra_count; ++s)
        for (Slot& slot : m_slots[s]) {
            // Fill_Segment fills from slot 0 and releases the tail, so the first empty slot ends
            // the segment.
            if (slot.handle < 0)
                break;
            m_particles.Move(slot.handle, slot.position);
            // Is_Alive stands first so that it is still asked for the remaining particles once one
            // has died.
            m_all_alive = m_particles.Is_Alive(slot.handle) && m_all_alive;
        }
}

void Gfx_Skeleton::Fill_Segment(u32 s, u32 from)
{
    const Vec3 start = Joint_Translation(m_joints[from]);
    const Vec3 d = Joint_Translation(m_joints[s]) - start;
    const float square = d.x * d.x + d.y * d.y + d.z * d.z;
    // Lengths up to 2^-23 count as zero, which keeps c / h below from dividing by almost nothing.
    // Such a segment gets a particle only if the carry is 0, and otherwise passes the carry on
    // unchanged.
    const float h = square <= Tiny_Bone_Square ? 0.0f : std::sqrt(square);
    float c = m_carried[from];
    const u32 id = m_segment_particle[s] != 0 ? m_segment_particle[s] : m_default_particle;
    const float scale = m_segment_scale[s] * m_intensity;
    u32 k = 0;
    bool clamped = false;
    for (; c <= h; c += m_step) {
        if (k >= max_particles) {
            clamped = true;
            // Goes on stepping c without placing anything, so the carry handed to the children is
            // still right.
            continue;
        }
        const Vec3 at = h > 0.0f ? start + d * (c / h) : start;
        Place_Particle(m_slots[s][k++], at, id, scale);
    }
    if (clamped)
        JQZ_LOG_ERROR("Gfx_Skeleton: segment %u needs more than %u particles; the rest are not placed.", s,
                      max_particles);
    // Distance past the end at which the next particle is due. With step 1, carry 0.25 and length
    // 2.5, particles stand at 0.25, 1.25 and 2.25; c stops at 3.25 and 0.75 is carried, so the
    // child's first one is again 1 further on.
    m_carried[s] = c - h;
    for (; k < max_particles; ++k)
        Release_Slot(m_slots[s][k]);
}

void Gfx_Skeleton::Place_Particle(Slot& slot, const Vec3& position, u32 id, float scale)
{
    // The id counts only when a slot is empty. A failed Create leaves -1, so the next update that
    // needs the slot tries again.
    if (slot.handle < 0)
        slot.handle = m_particles.Create(id);
    if (slot.handle >= 0)
        m_particles.Set_Scale(slot.handle, scale);
    slot.position = position;
}

void Gfx_Skeleton::Release_Slot(Slot& slot)
{
    if (slot.handle < 0)
        return;
    m_particles.Set_Scale(slot.handle, 0.0f);
    m_particles.Release(slot.handle);
    // Marks the slot empty, so releasing it twice does nothing and a later fill creates a new
    // particle.
    slot.handle = -1;
}
