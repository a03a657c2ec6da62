// Breakable_Block_Obj: the scripted break-up and the late end of its solid body.
#include "Game/Entities/Level_Obj_Defs/Breakable_Block_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Core/Level_Services.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr u32 k_Default_Proto = 0xC26F81C2u;
constexpr u32 k_Break_Particle = 0x729171A5u;
constexpr u32 k_Radial_Impulse = 0x9FD21FD1u;
// Game audio event "enemy_boss04_blockbreak".
constexpr s32 k_Break_Sound = 138;

// A missing level gives null, so each caller tests the result before use.
Physical_Particle_Manager* Debris(const Level_Services* level)
{
    return level != nullptr ? level->physical_particles : nullptr;
}

} // namespace

Breakable_Block_Obj::Breakable_Block_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, k_Default_Proto), m_random(obj_id)
{
    static const u32 custom_impulse_id = Generate_MiniMD5("custom_impulse");
    m_health = 1.0f;
    m_accessor.Add_Id(custom_impulse_id, &m_custom_impulse);
}

Breakable_Block_Obj::~Breakable_Block_Obj()
{
    // The set is unregistered before it is cleared and freed, so the debris manager does not keep
    // a set whose owner is gone.
    if (m_body_set) {
        if (Physical_Particle_Manager* debris = Debris(m_level))
            debris->Unregister(*m_body_set);
        m_body_set->Clear();
    }
}

void Breakable_Block_Obj::Initialize()
{
    m_scale = {1.0f, 1.0f};
    Create_Protoscene(k_Default_Proto, this);
    Level_Obj_Entity::Initialize();
    // With a scene the hit box comes from its bounds, and the pieces need a root node as well.
    // Without a scene a default box is made, unless the base already supplied one. A block without
    // m_body_set still breaks but throws no pieces.
    if (m_proto && m_proto->Has_Proto()) {
        Fit_Collision_Box_Square(m_proto->Get_Bounds(), 1.0f);
        if (m_proto->Get_Root() != nullptr)
            m_body_set = std::make_unique<Physics_Body_Set>(m_proto->Get_Bounds(), m_proto->Get_Root());
    } else if (!m_collision_box) {
        Create_Collision_Box();
    }
}

Break_Up_Params Breakable_Block_Obj::Impulse_For(u32 custom_impulse, const Vec2& position, const Vec2& damage_direction,
                                                 Fast_Random& random)
{
    static const u32 dragon = Generate_MiniMD5("boss_dragon");
    static const u32 spider = Generate_MiniMD5("boss_spider");
    if (custom_impulse == dragon)
        return {position.x, position.y, 20.0f, 15.0f, false};
    if (custom_impulse == k_Radial_Impulse)
        return {position.x, position.y, 20.0f, 20.0f, true};
    if (custom_impulse == spider) {
        // Gameplay draws from its own seeded sequence: both machines of a co-op game throw alike.
        const float v = random.Next_Float();
        // v must be drawn before u: swapping the two draws would give a different throw from the
        // same seed.
        const float u = random.Next_Float();
        // x falls in [-1, 1) and y in (-10, -8]. With v = 0.25 and u = 0.75 the throw is (0.5,
        // -8.5).
        return {position.x, position.y, 2.0f * u - 1.0f, -2.0f * v - 8.0f, false};
    }
    return {position.x, position.y, damage_direction.x, damage_direction.y, false};
}

void Breakable_Block_Obj::On_Invoke(const Event_Invoke& invoke)
{
    // An event id of 0 means that the block listens to no event. The alive and death flags keep a
    // repeated event from breaking it twice.
    if (!invoke.Is_On() || m_event_id == 0 || static_cast<u32>(invoke.m_event_id) != m_event_id || !m_alive ||
        m_death_processed)
        return;
    // The event carries no hit, so a default damage record is passed straight to On_Death. Its
    // impulse matters only when m_custom_impulse names none of the fixed throws.
    Damage_Info damage = Default_Damage_Info();
    damage.m_damage = 1.0f;
    On_Death(damage);
}

void Breakable_Block_Obj::On_Death(const Damage_Info& info)
{
    // The call goes to Entity_Base and skips Level_Obj_Entity; the block itself is killed later,
    // in Screen_Deactivate.
    Entity_Base::On_Death(info);
    m_met.Check_Hit(m_obj_id, info.m_attacker_id, m_level, "breaks it");
    // Screen_Deactivate recognises a broken block by this zero.
    m_health = 0.0f;
    Release_Collision_Box();
    Level_Obj_Support::Fire_Particle(m_level, k_Break_Particle, m_position);
    const Break_Up_Params params = Impulse_For(m_custom_impulse, m_position, info.m_attack_impulse, m_random);
    if (Physical_Particle_Manager* debris = Debris(m_level))
        if (m_body_set)
            debris->Break_Up(*m_body_set, params, 0, 2.0f);
    // This starts the countdown in Update. The hit box is already released, but the scene's solid
    // body stays for another 0.1 seconds.
    m_armed = 1;
    m_collision_timer = 0.1f;
    Play_Audio_Event(k_Break_Sound);
}

void Breakable_Block_Obj::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    if (!m_armed)
        return;
    m_collision_timer -= dt;
    // With dt = 0.03 the timer runs 0.07, 0.04, 0.01, -0.02, so the fourth update switches the
    // body off. Disarming first makes this happen once per break.
    if (m_collision_timer < 0.0f) {
        m_armed = 0;
        if (m_proto)
            if (Collision_Body* body = m_proto->Get_Collision_Object())
                body->Set_Physics_Enabled(false);
    }
}

void Breakable_Block_Obj::Screen_Activate() { Level_Obj_Entity::Screen_Activate(); }

void Breakable_Block_Obj::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    // Health starts at 1 and is set to 0 on death, so this picks out broken blocks. Their pieces
    // are unregistered before the block is killed.
    if (m_health < 0.1f) {
        if (m_body_set)
            if (Physical_Particle_Manager* debris = Debris(m_level))
                debris->Unregister(*m_body_set);
        Kill();
    }
}

void Breakable_Block_Obj::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 block_id = Generate_MiniMD5("m_armed m_collision_timer m_custom_impulse");
    static const u32 random_id = Generate_MiniMD5("m_random");
    // The flag is widened and the float is taken as its bits, so the block is three plain 32-bit
    // words with no padding bytes of undefined content.
    const u32 block[3] = {m_armed, State_Bits(m_collision_timer), m_custom_impulse};
    visitor.Add_Deterministic(block_id, block, sizeof block);
    // The generator's state counts too, because each spider throw advances it and so changes later
    // ones.
    visitor.Add_Random(random_id, m_random);
}
