// Shake_Generator: the pod's growth, shake, release, burst and removal.
#include "Game/Entities/Level_Obj_Defs/Shake_Generator.h"

#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Drives a pod that grows, shakes and then releases one entity. Events choose m_state and start
// the size tween; Update advances the tween, counts down the release and copies the size into
// m_scale. This class's Spawn_One returns null, so the release has to call the base version by its
// qualified name. The spawn event needs a pod of some size, so a prepare event must come before
// it, and a hit that sets the size to 0 makes a later spawn event do nothing.
constexpr u32 Pod_Proto = 0xE699A3A9u;
constexpr u32 Burst_Pfx = 0x96F442CDu;
constexpr float Grow_Time = 2.0f;
constexpr float Shrink_Time = 1.0f;

} // namespace

Shake_Generator::Shake_Generator(u32 obj_id, const Vec2& position, float rotation)
    : Entity_Generator(obj_id, position, rotation),
      m_random(obj_id)
{
    static const u32 prepare_id = Generate_MiniMD5("prepare_event_id");
    m_obj_type = type_id;
    m_dyn_col_group = group_level_obj;
    m_accessor.Add_Id(prepare_id, &prepare_event_id);
}

Shake_Generator::~Shake_Generator() = default;

// The box has to exist before hits are switched off, since Set_Hittable does nothing without one.
// A pod with no scene and no box therefore gets a 1 by 1 box.
void Shake_Generator::Initialize()
{
    Create_Protoscene_At(Pod_Proto, false, nullptr, 0, 0, {1.0f, 1.0f});
    if (Has_Proto())
        Fit_Collision_Box_Square(m_proto->Get_Bounds(), 0.4f);
    else if (!m_collision_box)
        Set_Collision_Box_Size(1.0f, 1.0f);
    m_size_tween.Set_Value(0.0f);
    Entity_Generator::Initialize();
    // Until the pod grows, attacks cannot resolve it to this generator.
    Set_Hittable(false);
}

float Shake_Generator::Get_Size() const
{
    return m_size_tween.Value();
}

// The box's owner pointer is itself the flag; Is_Hittable reads it back, so no second value can
// disagree with it.
void Shake_Generator::Set_Hittable(bool on)
{
    if (m_collision_box)
        m_collision_box->Set_Owner(on ? this : nullptr);
}

bool Shake_Generator::Is_Hittable() const
{
    return m_collision_box && m_collision_box->Get_Owner() == this;
}

void Shake_Generator::On_Event(const Event_Invoke* payload)
{
    Entity_Generator::On_Event(payload);
    const u32 id = static_cast<u32>(payload->m_event_id);
    if (id == 0)
        return;
    if (id == prepare_event_id) {
        // While an entity released earlier is still active, no new pod grows.
        if (!Get_Active_Entities().Is_Empty())
            return;
        m_state = state_tweening;
        m_size_tween.Start_Value(1.0f, 1.0f, Grow_Time, -1.0f, -1.0f);
        Set_Hittable(true);
    } else if (id == Get_Spawn_Event_Id()) {
        // A pod that is only partly grown is enough; the negated test also turns away a NaN size.
        if (!(Get_Size() > 0.0f))
            return;
        // Once the shake begins, a hit can no longer burst the pod and cancel the release.
        Set_Hittable(false);
        const float r = m_random.Next_Float();
        m_state = state_shaking;
        // The delay lies between 0.1 and 0.3 seconds; a draw of 0.5 gives 0.2.
        m_release_timer = 0.1f + 0.2f * r;
        if (Has_Proto() && Has_Anim_Script())
            Post_Anim_Event("event_shake");
    } else if (id == kill_event_id) {
        Kill_Spawned();
        m_size_tween.Start_Value(0.0f, 0.0f, Shrink_Time, -1.0f, -1.0f);
        // Leaving state_shaking also cancels a release that was still counting down.
        m_state = state_tweening;
        Set_Hittable(false);
    }
}

void Shake_Generator::Update(float dt)
{
    m_size_tween.Advance(dt);
    if (m_state == state_tweening) {
        if (m_size_tween.Get_Phase() == Float_Tween::phase_idle)
            m_state = state_idle;
    } else if (m_state == state_shaking) {
        m_release_timer -= dt;
        if (m_release_timer < 0.0f) {
            // The size drops to 0 before m_scale is set below, so the pod vanishes in the same
            // update that releases the entity.
            m_size_tween.Set_Value(0.0f);
            m_state = state_idle;
            Entity_Generator::Spawn_One();
        }
    }
    m_scale = {Get_Size(), Get_Size()};
    Entity_Generator::Update(dt);
}

// No hit is refused here; whether the pod can be struck is decided by the owner of its box.
bool Shake_Generator::Can_Be_Hit(u32, u32)
{
    return true;
}

s32 Shake_Generator::Get_Kill_Score(u32 a)
{
    return a != 0 ? 1000 : 500;
}

void Shake_Generator::Receive_Damage(const Damage_Info& info)
{
    m_met.Check_Hit(m_obj_id, info.m_attacker_id, m_level, "bursts its pod");
    // The pod bursts and releases nothing; the generator can grow it again.
    m_size_tween.Set_Value(0.0f);
    m_state = state_idle;
    Set_Hittable(false);
    Level_Obj_Support::Fire_Particle(m_level, Burst_Pfx, m_position);
}

void Shake_Generator::Visit_State(Entity_State_Visitor& visitor)
{
    static const u32 state_id = Generate_MiniMD5("m_state");
    Entity_Generator::Visit_State(visitor);
    visitor.Add_Deterministic(state_id, &m_state, 4);
    static const u32 random_id = Generate_MiniMD5("m_random");
    visitor.Add_Random(random_id, m_random);
}

Entity_Base* Shake_Generator::Spawn_One()
{
    // The generator's own spawning never releases anything: the shake does.
    return nullptr;
}

void Shake_Generator::Get_Spawn_Position(Vec2& out) const
{
    out = m_position;
    if (Has_Proto()) {
        // The centre of the scene's bounds is added to the position: a centre of (0, 1) on a pod
        // at (10, 5) gives (10, 6).
        const Vec2 centre = m_proto->Get_Bounds().Get_Center();
        out = {m_position.x + centre.x, m_position.y + centre.y};
    }
}
