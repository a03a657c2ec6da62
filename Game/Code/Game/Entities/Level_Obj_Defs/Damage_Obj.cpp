// Damage_Obj: the on/off switch through the collision owner and the row of edge effects.
#include "Game/Entities/Level_Obj_Defs/Damage_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Mtx44.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Per border (1 left, 2 right, 3 top, 4 bottom): the corner in half sizes, the step direction, the
// offset direction (inwards), whether the edge runs along the height, and the effect's rotation.
struct Border_Edge {
    // In half sizes, (-1, -1) is the lower left corner of the box whatever its dimensions;
    // Build_Border scales it by the real half width and height.
    Vec2 corner;
    Vec2 step;
    Vec2 inward;
    bool vertical;
    float rotation;
};

constexpr float Pi = 3.14159265358979f;

// Indexed by the border value itself, which is why row 0 is an empty placeholder for no border.
const Border_Edge k_Edges[5] = {
    {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, false, 0.0f},
    {{-1.0f, -1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, true, 0.5f * Pi},
    {{1.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, true, -0.5f * Pi},
    {{1.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}, false, Pi},
    {{1.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, false, 0.0f},
};

Particle_Manager* Damage_Particles(const Level_Services* level)
{
    return level != nullptr ? level->particles : nullptr;
}

} // namespace

Damage_Obj::Damage_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    static const u32 damage_id = Generate_MiniMD5("damage");
    static const u32 behavior_id = Generate_MiniMD5("behavior");
    static const u32 pfx_id = Generate_MiniMD5("pfx");
    static const u32 activate_id = Generate_MiniMD5("activate_event_id");
    static const u32 deactivate_id = Generate_MiniMD5("deactivate_event_id");
    static const u32 border_id = Generate_MiniMD5("particle_border");
    static const u32 border_step_id = Generate_MiniMD5("particle_border_step");
    static const u32 border_pfx_id = Generate_MiniMD5("particle_border_pfx");
    static const u32 border_offset_id = Generate_MiniMD5("particle_border_offset");
    static const u32 is_spikes_id = Generate_MiniMD5("is_spikes");
    // Defaults are set before the members are registered by address below, so a property that is
    // not supplied keeps them.
    m_contact_damage = 1.0f;
    m_view_radius = 20.0f;
    m_accessor.Add_Float(damage_id, &m_contact_damage);
    m_accessor.Add_Id(behavior_id, &m_behavior);
    m_accessor.Add_Id(pfx_id, &m_pfx);
    m_accessor.Add_Id(activate_id, &m_event_id);
    m_accessor.Add_Id(deactivate_id, &m_deactivate_event_id);
    m_accessor.Add_Int(border_id, &m_particle_border);
    m_accessor.Add_Float(border_step_id, &m_particle_border_step);
    m_accessor.Add_Id(border_pfx_id, &m_particle_border_pfx);
    m_accessor.Add_Float(border_offset_id, &m_particle_border_offset);
    m_accessor.Add_Bool(is_spikes_id, &is_spikes);
}

Damage_Obj::~Damage_Obj()
{
    m_border_pfx.clear();
}

void Damage_Obj::Initialize()
{
    Level_Obj_Entity::Initialize();
    // A box is needed for everything that follows: it carries the on/off state, gives Build_Border
    // its edge and receives the hazard group.
    if (!m_collision_box)
        Create_Collision_Box();
    // An object with an activation id starts switched off and waits for On_Invoke; one without an
    // id is not touched here.
    if (m_event_id != 0)
        Set_Switched_On(false);
    Build_Border();
    if (m_collision_box)
        m_collision_box->Set_Group(group_hazard);
}

void Damage_Obj::Build_Border()
{
    if (m_particle_border == border_none)
        return;
    // This range check also protects the index into k_Edges. Like the step check below, it only
    // gives up the edge effects; the object itself stays in use.
    if (m_particle_border < border_left || m_particle_border > border_bottom) {
        JQZ_LOG_ERROR("Damage object at (%.2f, %.2f): particle border %d is not 0 to 4; no edge effects",
                      m_position.x, m_position.y, m_particle_border);
        return;
    }
    // The negated comparison also rejects NaN; a step of 0 would otherwise divide by zero in the
    // count.
    if (!(m_particle_border_step > 0.0f)) {
        JQZ_LOG_ERROR("Damage object at (%.2f, %.2f): particle border step %.2f is not above 0; no edge effects",
                      m_position.x, m_position.y, m_particle_border_step);
        return;
    }
    if (!m_collision_box)
        return;
    const Border_Edge& edge = k_Edges[m_particle_border];
    const AA_Box_2D box = m_collision_box->Get_World_Box();
    const Vec2 centre = box.Get_Center();
    const Vec2 half = {0.5f * (box.max_x - box.min_x), 0.5f * (box.max_y - box.min_y)};
    const float length = edge.vertical ? 2.0f * half.y : 2.0f * half.x;
    // The count is rounded down and the spacing then stretched so that both ends get an effect. An
    // edge of 10 with a step of 3 gives n = 3, spacing 3.33 and four points. An edge shorter than
    // the step gives n = 0 and a single point at the starting corner.
    const s32 n = static_cast<s32>(length / m_particle_border_step);
    const float spacing = n > 0 ? length / static_cast<float>(n) : 0.0f;
    // For a box from (0, 0) to (10, 4), the bottom border and an offset of 0.5, the centre is (5,
    // 2), the half size (5, 2) and the first point (10, 0.5); the row then runs left to (0, 0.5).
    const Vec2 first = {centre.x + edge.corner.x * half.x + edge.inward.x * m_particle_border_offset,
                        centre.y + edge.corner.y * half.y + edge.inward.y * m_particle_border_offset};
    Particle_Manager* particles = Damage_Particles(m_level);
    const float c = std::cos(edge.rotation);
    const float s = std::sin(edge.rotation);
    for (s32 i = 0; i <= n; ++i) {
        // Stored relative to the object's position, which is added again when the transform is
        // built.
        const Vec2 point = {first.x + edge.step.x * spacing * static_cast<float>(i) - m_position.x,
                            first.y + edge.step.y * spacing * static_cast<float>(i) - m_position.y};
        m_border_points.push_back(point);
        Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> effect;
        if (particles != nullptr && m_particle_border_pfx != 0)
            particles->Spawn_Attached_Current(effect, m_particle_border_pfx, -1);
        if (effect) {
            // Created silent; Screen_Activate raises the rate to 1.
            effect->Set_Rate(0.0f);
            // Rotated about z, then moved to its point.
            Mtx44 m = Mtx44::Identity();
            m.m[0] = c;
            m.m[1] = s;
            m.m[4] = -s;
            m.m[5] = c;
            m.m[12] = m_position.x + point.x;
            m.m[13] = m_position.y + point.y;
            effect->Set_Transform(m);
        }
        // Pushed even when no effect was made, so m_border_pfx and m_border_points keep matching
        // indices. Set_Border_Emission therefore has to test each entry.
        m_border_pfx.push_back(effect);
    }
}

void Damage_Obj::Set_Border_Emission(float scale)
{
    for (auto& effect : m_border_pfx)
        if (effect)
            effect->Set_Rate(scale);
}

// The box's owner is the only record of the state: this object as owner means on, null means off.
// Is_Switched_On reads the same pointer, so there is no separate flag to keep in step, and without
// a box the object counts as off.
void Damage_Obj::Set_Switched_On(bool on)
{
    if (m_collision_box)
        m_collision_box->Set_Owner(on ? this : nullptr);
}

bool Damage_Obj::Is_Switched_On() const
{
    return m_collision_box && m_collision_box->Get_Owner() == this;
}

void Damage_Obj::On_Invoke(const Event_Invoke& invoke)
{
    // Only the low byte of the kind counts here; a kind of 0x100 is ignored just like 0.
    if ((invoke.m_kind & 0xFF) == 0)
        return;
    // Only its own id and -1 reach it; its own id of 0 is no id and does nothing.
    if (invoke.m_event_id == -1)
        Level_Obj_Support::Fire_Particle(m_level, m_pfx, m_position);
    else if (static_cast<u32>(invoke.m_event_id) == m_event_id && m_event_id != 0)
        Set_Switched_On(true);
}

void Damage_Obj::On_Event(const Event_Invoke* invoke)
{
    // Switching off comes through this handler, not through On_Invoke, and does not look at the
    // kind. An id of 0 means the object is never switched off this way. The payload must not be
    // null.
    if (m_deactivate_event_id != 0 && static_cast<u32>(invoke->m_event_id) == m_deactivate_event_id)
        Set_Switched_On(false);
}

void Damage_Obj::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    // Edge emission follows the screen state alone: Set_Switched_On does not touch it, and the
    // effects are kept while off screen with their rate at 0, ready to resume.
    Set_Border_Emission(1.0f);
}

void Damage_Obj::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    Set_Border_Emission(0.0f);
}
