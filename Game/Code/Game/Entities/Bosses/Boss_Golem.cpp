// Boss_Golem: charges, rocks, glows, the weapon's hit box, part hits, the spike wave and the death.
#include "Game/Entities/Bosses/Boss_Golem.h"

#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Spikes_Wave.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Factory.h"
#include "Engine/DG_Transform.h"
#include "Particles/Particle_System.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Runs the fight through two linked state machines, one for the charge and one for the spike wave,
// which share m_phase. Initialize finds the weapon, parts and bones; invoke events then start a
// charge, release it or mark a part as hit. Update steps the wave, the charge, the rain of rocks
// and the rocks in that order, and m_charge feeds the glow, the bone effects, the rocks' reach and
// the weapon's hit box. After a release the wave runs twice, then the next charge begins.
// Update_Graphics stores the weapon matrix that rocks and hit boxes are placed by.
const Boss_Golem::Part_Def Boss_Golem::k_parts[part_count] = {
    {0x5EDE1139, 0x6C74FEA8, 0x3B37B820, 0x396478A9},
    {0xD17FAC62, 0x6736141C, 0x3B37B820, 0x396478A9},
    {0xA81B860C, 0x9FE971E7, 0x3B37B820, 0x396478A9},
    {0x4A79A698, 0xCBB17A5D, 0x291D5B50, 0x396478A9},
};

namespace {

constexpr float k_Pi = 3.14159265358979f;
constexpr u32 k_Bone_Names[Boss_Golem::bone_particle_count] = {0xC997B583, 0x05D5ED8E, 0xDB3C9A1F, 0xEA5112CC};
// The parts' hits and glows: the particle manager has five layers, so the 14 is the render slot
// they take in the level's current layer (as a layer it would be refused with an error).
constexpr s32 k_Part_Slot = 14;

// Builds a turn about z plus a translation, for row vectors with the translation in elements 12 to
// 14. A positive angle turns the local y axis towards +x: at a quarter turn (0, 1) becomes (1, 0).
// Node_Angle reads the same elements back, so the signs here and there must agree.
Mtx44 Placed(const Vec3& at, float angle)
{
    Mtx44 m = Mtx44::Identity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m[0] = c;
    m.m[1] = -s;
    m.m[4] = s;
    m.m[5] = c;
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

// A looping effect at transform (null without a particle manager).
// An effect in the level's current layer; render slot -1 takes the effect's default slot.
Boss_Golem::Effect Start_Effect(const Level_Services* level, u32 effect_id, s32 render_slot, const Mtx44& transform)
{
    Boss_Golem::Effect effect;
    if (Particle_Manager* particles = Level_Particles(level)) {
        particles->Spawn_Attached_Current(effect, effect_id, render_slot);
        if (effect)
            effect->Set_Transform(transform);
    }
    return effect;
}

// The handle is emptied after the stop, so a second call on the same effect does nothing and later
// checks of the handle skip it.
void Stop_Effect(Boss_Golem::Effect& effect)
{
    if (effect)
        effect->Stop();
    effect = {};
}

// A missing node gives the origin, so callers can pass a failed lookup straight in.
Vec3 Node_Position(const DG_Transform* node)
{
    if (node == nullptr)
        return {0.0f, 0.0f, 0.0f};
    const Mtx44& m = node->Get_World_Matrix();
    return {m.m[12], m.m[13], m.m[14]};
}

// A node's position in its scene's own frame: the root's place, turn and scale undone. The weapon's
// path is kept in this frame, since a rock's point is carried by the weapon's matrix.
Vec3 Position_In(const DG_Transform* node, const Mtx44& root)
{
    const Vec3 at = Node_Position(node);
    const float d[3] = {at.x - root.m[12], at.y - root.m[13], at.z - root.m[14]};
    float out[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        // Each matrix row is one axis of the root. Dividing the dot product by the squared length
        // undoes the scale as well as the turn: with a row of (2, 0, 0), a node 6 units away along
        // x comes out as 12 / 4 = 3. An axis of no length leaves that coordinate at 0.
        const float* axis = &root.m[4 * i];
        const float length2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
        if (length2 > 0.0f)
            out[i] = (d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) / length2;
    }
    return {out[0], out[1], out[2]};
}

float Node_Angle(const DG_Transform* node)
{
    if (node == nullptr)
        return 0.0f;
    const Mtx44& m = node->Get_World_Matrix();
    // Elements 4 and 5 hold the sine and cosine as Placed writes them; a common scale on that row
    // cancels out in atan2.
    return std::atan2(m.m[4], m.m[5]);
}

// Gives 0 when the node lacks the attribute, which a caller can't tell from a stored 0.
u32 Node_Attribute(const DG_Collection& node, u32 attribute)
{
    const Component_Parameter_Record* record = node.Get_Parameter_List()->Get_Record(attribute);
    return record != nullptr ? record->m_value : 0;
}

} // namespace

// The rocks draw from their own generator, seeded with the object id, so the same id gives the
// same sequence of rocks. The glow starts at zero, which multiplies the figure's colours down to
// black until something sets it.
Boss_Golem::Boss_Golem(u32 obj_id, const Vec2& position, float rotation, const Actor_Def& def, lua_State* state)
    : Boss_Base(obj_id, position, rotation, def, state), m_rock_random(obj_id)
{
    for (Float_Tween& tween : m_glow)
        tween.Set_Value(0.0f);
    m_flash.Set_Value(0.0f);
    m_accessor.Add_Id(Generate_MiniMD5("activate_event_id"), &m_event_id);
}

// Rocks, bones and parts hold running effects, which are stopped here before their handles go.
Boss_Golem::~Boss_Golem()
{
    for (Rock& rock : m_rocks)
        Stop_Effect(rock.effect);
    Remove_Bone_Particles();
    for (Part& part : m_parts)
        Stop_Effect(part.effect);
}

void Boss_Golem::Initialize()
{
    // A second initialisation starts from nothing again.
    Remove_Bone_Particles();
    m_bone_particle_count = 0;
    m_bone_count = 0;
    m_items.clear();
    m_other_attached.clear();
    // Pointers to attached objects are dropped before the base initialises and are looked up again
    // afterwards.
    m_weapon = nullptr;
    for (Part& part : m_parts) {
        Stop_Effect(part.effect);
        part = Part{};
    }
    // The debris manager is told to let go of the body set while the set still has its bodies;
    // clearing comes after.
    if (Physical_Particle_Manager* debris = Level_Physical_Particles(m_level))
        debris->Unregister(m_body_set);
    m_body_set.Clear();
    Boss_Base::Initialize();
    Protoscene_Helper* proto = Get_Proto();
    if (proto != nullptr && proto->Get_Root() != nullptr)
        Build_Physics_Bodies(m_body_set, proto->Get_Root(), proto->Get_Bounds());
    static const u32 item_name = Generate_MiniMD5("item_name");
    static const u32 particle = Generate_MiniMD5("particle");
    // The weapon: its items and the points of its path.
    std::vector<Vec3> points;
    for (u32 i = 0; i < Get_Attached_Count(); ++i) {
        Attached_Obj* object = Get_Attached_Obj(i);
        if (object->Get_Def().name != weapon_name || object->Get_Proto() == nullptr)
            continue;
        m_weapon = object;
        DG_Collection* nodes[Protoscene_Helper::max_found_nodes];
        u32 count = 0;
        object->Get_Proto()->Find_Node_With_Attribute(item_name, nodes, count, true);
        Entity_Manager* entities = Level_Entities(m_level);
        for (u32 n = 0; n < count && entities != nullptr; ++n) {
            DG_Transform* node = Find_DG_Transform(nodes[n]->Get_Id());
            // The node's attribute value is the id of the entity to create. The origin is only a
            // starting place, because Update moves each item to its node and turns it to match.
            Entity_Base* item = entities->Create_Entity(Node_Attribute(*nodes[n], item_name), {0.0f, 0.0f},
                                                        Node_Angle(node), 0xFFFFu);
            if (item == nullptr)
                continue;
            item->Set_Group_Id(m_group_id);
            // Items are kept by id rather than by pointer, so one that has left the entity manager
            // is simply skipped at the next lookup.
            m_items.push_back({item->Get_Obj_Id(), node});
        }
        count = 0;
        object->Get_Proto()->Find_Node_With_Attribute(particle, nodes, count, true);
        // The attribute's value is the point's place along the path, not the order in which nodes
        // are found: among 4 points, a value of 2 fills the third. If two nodes share a value the
        // later one wins, and a place that no node fills stays at the origin.
        points.assign(count, Vec3{0.0f, 0.0f, 0.0f});
        for (u32 n = 0; n < count; ++n) {
            const u32 index = Node_Attribute(*nodes[n], particle);
            if (index < count)
                points[index] = Position_In(Find_DG_Transform(nodes[n]->Get_Id()),
                                            object->Get_Proto()->Get_Root_Transform());
            else
                JQZ_LOG_ERROR("Boss_Golem: weapon point %u is beyond its %u points", index, count);
        }
    }
    // The bones that glow while the golem charges.
    for (u32 i = 0; i < bone_particle_count; ++i) {
        // A bone that isn't found is stored as -1 and keeps its slot, so m_bones and
        // m_bone_particles stay matched by index. Update leaves the effect of such a bone where it
        // was created.
        m_bones[m_bone_count++] = proto != nullptr ? proto->Find_Bone_Index(k_Bone_Names[i]) : -1;
        m_bone_particles[m_bone_particle_count++] = Start_Effect(m_level, bone_effect, -1, Mtx44::Identity());
    }
    // The effects exist from the start but run at rate 0; Charge_Step raises the rate with the
    // charge.
    Set_Bone_Particles(0.0f);
    if (m_weapon != nullptr)
        m_weapon->Set_Local_Matrix(Make_Rotation_Y(k_Pi / 2.0f));
    Set_Gauntlet_Points(points);
    // Sorts the attached objects for colouring: the weapon blinks, the named parts can be drawn
    // untinted, and the rest take the body's tint. An object must land in only one of these
    // groups, or Apply_Colours would set its colours twice.
    for (u32 i = 0; i < Get_Attached_Count(); ++i) {
        Attached_Obj* object = Get_Attached_Obj(i);
        bool is_part = false;
        for (u32 p = 0; p < part_count; ++p) {
            if (object->Get_Def().name == k_parts[p].name) {
                m_parts[p].object = object;
                m_parts[p].node = object->Get_Proto() != nullptr ? object->Get_Proto()->Find_Tagged_Node(part_node, true)
                                                                 : nullptr;
                is_part = true;
            }
        }
        if (!is_part && object != m_weapon)
            m_other_attached.push_back(object);
    }
    m_root_bone = proto != nullptr ? proto->Find_Bone_Index(root_bone) : -1;
    for (u32 i = 0; i < Get_Def().attacks.Size(); ++i)
        if (Get_Def().attacks[i].name == attack_name)
            m_attack_index = static_cast<s32>(i);
}

// The spline takes at most max_points points and ignores the rest, while m_gauntlet_points keeps
// the full list. The length table is built last because it depends on the points added.
void Boss_Golem::Set_Gauntlet_Points(const std::vector<Vec3>& points)
{
    m_gauntlet_points = points;
    m_spline.Clear();
    for (const Vec3& point : m_gauntlet_points) {
        if (m_spline.Get_Point_Count() >= Spline_Path::max_points)
            break;
        m_spline.Add_Point(point);
    }
    m_spline.Build_Length_Table(false);
}

// Looks the wave up afresh on each call and gives null when the id is 0, the entity is gone or
// dead, or it is of another type; the type check is what makes the cast valid. Brain_Step treats
// null as a wave that has finished, so the fight goes on without one.
Spikes_Wave* Boss_Golem::Get_Brain_Obj() const
{
    Entity_Manager* entities = Level_Entities(m_level);
    Entity_Base* entity = m_brain_obj_id != 0 && entities != nullptr ? entities->Get_Entity(m_brain_obj_id) : nullptr;
    return entity != nullptr && entity->Is_Alive() && entity->Is_Obj_Type(Spikes_Wave::type_id)
               ? static_cast<Spikes_Wave*>(entity)
               : nullptr;
}

void Boss_Golem::Screen_Activate()
{
    Boss_Base::Screen_Activate();
    // A boss already beaten is put straight into its dead pose and skips the fight. Otherwise the
    // spike wave is looked up by its item id and remembered by entity id, with 0 for none.
    if (m_boss_done) {
        Set_Anim_Input("actor_state", "dead");
        Set_Active(false);
        Set_Glow(0.15f, 0.0f, 0.0f);
        for (u32 p = 0; p < part_count; ++p)
            if (p != core_part && m_parts[p].object != nullptr)
                m_parts[p].object->Set_Visible(false);
        Step_Core();
        m_phase = phase_dying;
        Set_Depth_20();
        // Beaten before: the level hears so before it hears the wake-up, so it keeps its gates open
        // (the wake-up alone reads as a battle beginning, which shuts them for good) and lays the
        // key again for a player who left without it.
        static const u32 defeated = Generate_MiniMD5("golem_defeated");
        Send_Invoke_Event(defeated);
        Send_Invoke_Event(event_wake_up_done);
        // Cleared: the figure's own colours, untinted.
        static const float plain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        static const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (Protoscene_Helper* proto = Get_Proto())
            proto->Set_Visibility_Colors(plain, none);
    } else {
        Entity_Manager* entities = Level_Entities(m_level);
        Entity_Base* wave = entities != nullptr ? entities->Find_Entity_By_Item_Id(Spikes_Wave::type_id, spike_wave_item)
                                                : nullptr;
        m_brain_obj_id = wave != nullptr ? wave->Get_Obj_Id() : 0;
    }
    // Items stay inactive until the attack state is entered.
    Set_Items_Active(false);
}

void Boss_Golem::Set_Items_Active(bool on)
{
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    for (const Item& item : m_items)
        if (Entity_Base* entity = entities->Get_Entity(item.entity_id))
            entity->Set_Active(on);
}

void Boss_Golem::Visit_State(Entity_State_Visitor& visitor)
{
    Boss_Base::Visit_State(visitor);
    Offer_Boss_Done(visitor);
    // The fight: its phase, the charge and the brain's spike wave (the glow, flash and rocks are only drawn).
    static const u32 fight_name = Generate_MiniMD5("Boss_Golem fight");
    // The length is written out, so a new value needs the 11 raised as well. Restore_State reads
    // back only the boss-done mark on top of the base's state, not these values.
    const u32 fight[11] = {State_Bits(m_charge),
                           u32(m_charge_message_sent),
                           State_Bits(m_rock_timer),
                           u32(m_raining),
                           State_Bits(m_blink_time),
                           m_phase,
                           m_charge_state,
                           m_brain_state,
                           State_Bits(m_brain_timer),
                           m_brain_obj_id,
                           u32(m_attack_index)};
    visitor.Add_Deterministic(fight_name, fight, sizeof fight);
}

void Boss_Golem::Restore_State(Entity_State_Visitor& visitor)
{
    Boss_Base::Restore_State(visitor);
    Read_Boss_Done(visitor);
}

void Boss_Golem::On_State_Enter(u32 name_id)
{
    if (name_id == g_boss_names.golem_state_attack) {
        Set_Items_Active(true);
    } else if (name_id == g_boss_names.golem_state_dying) {
        Set_Items_Active(false);
        // The wave has to be killed before the id is cleared, since Get_Brain_Obj finds it through
        // that id.
        if (Spikes_Wave* wave = Get_Brain_Obj())
            wave->Kill();
        m_brain_obj_id = 0;
        // With the brain idle, a wave cycle that was under way can't start another charge after
        // death.
        m_brain_state = brain_idle;
        Remove_Bone_Particles();
        m_charge_state = charge_released;
        m_flash.Start_Value(0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        Glow_To(0.15f, 0.0f, 0.0f, 4.0f);
        // Leaving phase_charged matters here: Charge_Step then goes from released to idle once the
        // glow has faded, instead of starting the pulse.
        m_phase = phase_dying;
        m_raining = false;
        // With the limit at 0, a rock still moving outwards is past its limit at once and bursts
        // on the next Rocks_Step.
        m_charge = 0.0f;
        // This mark hides the health bar in Update and sends a later Screen_Activate down the
        // beaten branch.
        m_boss_done = true;
        Set_Bone_Particles(0.0f);
        Step_Core();
        Set_Depth_20();
        for (Part& part : m_parts) {
            Stop_Effect(part.effect);
            part.effect = Start_Effect(m_level, dying_part_effect, k_Part_Slot, Placed(Node_Position(part.node), 0.0f));
        }
        Set_Stat_Bit(0);
        Check_No_Damage_Achievement();
    } else if (name_id == g_boss_names.golem_state_dead) {
        Set_Active(false);
    }
}

void Boss_Golem::On_State_Exit(u32 name_id)
{
    if (name_id == g_boss_names.golem_state_wake_up)
        Send_Invoke_Event(event_wake_up_done);
}

void Boss_Golem::On_Invoke_Event(const Event_Invoke& invoke)
{
    Boss_Base::On_Invoke_Event(invoke);
    if (!invoke.Is_On())
        return;
    const u32 id = static_cast<u32>(invoke.m_event_id);
    for (u32 p = 0; p < part_count; ++p)
        if (id == k_parts[p].hit_event)
            Part_Hit(p);
    if (id == event_ping) {
        // The reply is held back once the golem is dead or out of health, so a sender that waits
        // for it can tell the fight is over.
        if (!m_is_dead && Get_Health() > 0.0f)
            Send_Invoke_Event(event_pong);
    } else if (id == event_release) {
        m_raining = false;
        // Negative speed sends the rocks back down the weapon's path, where they burst on passing
        // its start: one at 0.8 gets there in 0.4 seconds. Rocks moving back are not checked
        // against the charge, so setting it to 0 below doesn't burst them early.
        for (Rock& rock : m_rocks)
            rock.speed = -2.0f;
        m_charge = 0.0f;
        m_charge_state = charge_released;
        // Flashes all three channels to full, then fades in 0.1 seconds to (0.3, 0, 0), the same
        // dark red that a new charge starts from.
        m_glow[0].Set_Value(1.0f);
        m_glow[0].Start_Value(0.3f, 0.3f, 0.1f, 0.0f, 0.0f);
        for (u32 c = 1; c < 3; ++c) {
            m_glow[c].Set_Value(1.0f);
            m_glow[c].Start_Value(0.0f, 0.0f, 0.1f, 0.0f, 0.0f);
        }
        Set_Bone_Particles(0.0f);
        // From here Brain_Step takes over: it waits for this wave to end and leads on to the next
        // charge.
        m_brain_state = brain_wait_wave;
        if (Spikes_Wave* wave = Get_Brain_Obj())
            wave->Trigger();
    } else if (id == event_first_charge) {
        if (Physical_Particle_Manager* physical = Level_Physical_Particles(m_level))
            physical->Break_Up(m_body_set, Break_Up_Params{m_position.x, m_position.y - 5.0f, 10.0f, 10.0f, true}, 0,
                               0.0f);
        Start_Charge();
    }
}

void Boss_Golem::Part_Hit(u32 index)
{
    Part& part = m_parts[index];
    const Vec3 at = Node_Position(part.node);
    // The arguments are x first, then y, so the angle is measured from straight up: a part
    // directly to the right gives a quarter turn. Passed to Placed, it points the effect's y axis
    // away from the golem's position.
    const float angle = std::atan2(at.x - m_position.x, at.y - m_position.y);
    const Mtx44 transform = Placed(at, angle);
    if (Particle_Manager* particles = Level_Particles(m_level))
        particles->Spawn_One_Shot_Current(k_parts[index].particle, transform, k_Part_Slot);
    Stop_Effect(part.effect);
    part.effect = Start_Effect(m_level, k_parts[index].effect, k_Part_Slot, transform);
}

// Used for the first charge and for each later one that Brain_Step begins. m_phase is left alone,
// because it records whether a full charge has ever been reached. The event goes out last, after
// the fields are set.
void Boss_Golem::Start_Charge()
{
    m_charge = 0.0f;
    m_charge_state = charge_charging;
    m_raining = true;
    m_charge_message_sent = false;
    m_rock_timer = 0.2f;
    m_blink_time = 0.0f;
    Send_Invoke_Event(event_charge_started);
}

void Boss_Golem::Update(float dt)
{
    Boss_Base::Update(dt);
    // The bar shows while it fights; beaten, the bar goes as it sinks.
    Show_Boss_Status(Is_Active() && !m_boss_done && Get_Health() > 0.0f, "boss_golem");
    for (Float_Tween& tween : m_glow)
        tween.Advance(dt);
    m_flash.Advance(dt);
    // The order of the steps counts: a charge begun by the brain already advances in this update,
    // and Rocks_Step at the end measures the rocks against the new charge.
    Brain_Step(dt);
    for (u32 i = 0; i < m_bone_particle_count; ++i) {
        if (m_bone_particles[i] && m_bones[i] >= 0) {
            const Vec2 at = Get_Bone_World_Pos(m_bones[i]);
            m_bone_particles[i]->Set_Transform(Placed({at.x, at.y, 0.0f}, 0.0f));
        }
    }
    Charge_Step(dt);
    Rain_Step(dt);
    Entity_Manager* entities = Level_Entities(m_level);
    for (const Item& item : m_items) {
        Entity_Base* entity = entities != nullptr ? entities->Get_Entity(item.entity_id) : nullptr;
        if (entity == nullptr || item.node == nullptr)
            continue;
        const Vec3 at = Node_Position(item.node);
        entity->Set_Position({at.x, at.y});
        entity->Set_Rotation(Node_Angle(item.node));
    }
    Rocks_Step(dt);
}

// After a release this waits for the first wave to end, pauses 1 second, runs the wave reversed,
// waits again, then charges anew. With no wave both waits end at once, so the next charge comes
// just over a second after the release.
void Boss_Golem::Brain_Step(float dt)
{
    Spikes_Wave* wave = Get_Brain_Obj();
    switch (m_brain_state) {
    case brain_wait_wave:
        if (wave == nullptr || wave->Get_State() == Spikes_Wave::wave_idle) {
            m_brain_state = brain_delay;
            m_brain_timer = 1.0f;
        }
        break;
    case brain_delay:
        m_brain_timer -= dt;
        if (m_brain_timer < 0.0f) {
            m_brain_state = brain_wave_running;
            if (wave != nullptr) {
                wave->Reverse();
                wave->Trigger();
            }
        }
        break;
    case brain_wave_running:
        if (wave == nullptr || wave->Get_State() == Spikes_Wave::wave_idle) {
            m_brain_state = brain_idle;
            // Turns the wave back to its first direction, ready for the next release.
            if (wave != nullptr)
                wave->Reverse();
            // The check keeps a golem that is dying, or has not yet reached a full charge, from
            // starting one here.
            if (m_phase == phase_charged)
                Start_Charge();
        }
        break;
    default:
        break;
    }
}

// The charge grows by 0.5 a second. Blinking starts above 0.2 (0.4 s), the attack's collision
// object comes on at 0.7 (1.4 s), the warning event goes out at 0.9 (1.8 s), blinking ends above
// 1.05 (2.1 s), and the charge is full at 1.4 (2.8 s).
void Boss_Golem::Charge_Step(float dt)
{
    switch (m_charge_state) {
    case charge_charging: {
        m_blink_time += dt;
        m_charge += dt * 0.5f;
        const s32 attack_obj = Find_Col_Obj(attack_name);
        if (m_charge >= 0.7f && attack_obj >= 0)
            Enable_Col_Obj_Safe(static_cast<u32>(attack_obj), true);
        const float half_period = m_charge > 0.2f ? 0.07f : 0.0f;
        if (half_period == 0.0f || m_charge > 1.05f)
            m_brightness = 1.0f;
        else
            m_brightness = std::fmod(m_blink_time, 0.14f) > 0.07f ? 1.0f : 0.0f;
        if (m_charge >= 1.4f) {
            m_charge = 1.4f;
            m_charge_state = charge_flash;
            m_flash.Set_Value(0.0f);
            m_flash.Start_Value(0.8f, 0.0f, 0.1f, 0.2f, 0.3f);
            // Moves on only from the uncharged phase, so the first full charge counts once and a
            // dying golem isn't brought back into the fight.
            if (m_phase == phase_uncharged)
                m_phase = phase_charged;
            Send_Invoke_Event(event_charged);
            Set_Items_Active(false);
            if (attack_obj >= 0)
                Enable_Col_Obj_Safe(static_cast<u32>(attack_obj), false);
            // Full charge can fall anywhere in a blink, so the weapon is set back to lit.
            m_brightness = 1.0f;
        } else if (!m_charge_message_sent && m_charge >= 0.9f) {
            // Sent once per charge. Being the else branch, it is left out if a single long step
            // jumps from below 0.9 to full.
            m_charge_message_sent = true;
            Send_Invoke_Event(event_charge_high);
        }
        // The bone effects reach full rate at a charge of about 0.67. The glow starts dark red and
        // turns white over the last fifth of c: at a charge of 0.6, c is 0.9 and b is 0.5, which
        // gives (0.65, 0.5, 0.5).
        const float c = std::clamp(1.5f * m_charge, 0.0f, 1.0f);
        const float b = std::clamp(5.0f * (c - 0.8f), 0.0f, 1.0f);
        Set_Glow(0.3f + 0.7f * b, b, b);
        Set_Bone_Particles(c);
        break;
    }
    case charge_released:
        if (!m_glow[0].Is_Active()) {
            if (m_phase == phase_charged) {
                m_glow[0].Set_Value(0.1f);
                m_glow[0].Start_Value(0.3f, 0.1f, 1.0f, 0.1f, 1.0f);
                m_charge_state = charge_pulsing;
            } else {
                m_charge_state = charge_idle;
            }
        }
        break;
    case charge_flash:
        if (!m_flash.Is_Active()) {
            m_flash.Set_Value(0.0f);
            Apply_Colours();
            // Idle doesn't end the threat: the charge stays at 1.4 and rocks keep coming until the
            // release event or death.
            m_charge_state = charge_idle;
        }
        break;
    case charge_flash_wait:
        if (!m_flash.Is_Active())
            m_charge_state = charge_idle;
        break;
    case charge_pulsing:
        // The pulse is a finite tween, so it is started again each time it ends, until a new
        // charge or death changes the state.
        if (!m_glow[0].Is_Active()) {
            m_glow[0].Set_Value(0.1f);
            m_glow[0].Start_Value(0.3f, 0.1f, 1.0f, 0.1f, 1.0f);
        }
        break;
    default:
        break;
    }
}

void Boss_Golem::Rain_Step(float dt)
{
    if (!m_raining)
        return;
    m_rock_timer -= dt;
    if (m_rock_timer >= 0.0f)
        return;
    // The timer is set afresh rather than added to, so a long step gives one burst and does not
    // catch up on missed ones.
    m_rock_timer = 0.2f;
    for (u32 i = 0; i < rocks_per_burst; ++i) {
        if (m_rocks.size() >= max_rocks) {
            JQZ_LOG_ERROR("Boss_Golem: no room for more than %u rocks", max_rocks);
            return;
        }
        const float r1 = m_rock_random.Next_Fraction();
        const float r2 = m_rock_random.Next_Fraction();
        const float r3 = m_rock_random.Next_Fraction();
        const float r4 = m_rock_random.Next_Fraction();
        // For fractions from 0 to 1, the rock starts at a random angle at the foot of the path,
        // climbs at 0.5 to 1.5 path lengths a second and spins at up to 5 radians a second either
        // way. Even the slowest climbs as fast as the charge grows.
        Rock rock{2.0f * k_Pi * r1, 0.0f, r2 + 0.5f, (4.0f * r4 + 1.0f) * (2.0f * r3 - 1.0f), {}};
        rock.effect = Start_Effect(m_level, rock_effect, -1, Placed(Rock_Point(rock.progress, rock.angle), 0.0f));
        m_rocks.push_back(std::move(rock));
    }
}

Vec3 Boss_Golem::Rock_Point(float t, float a) const
{
    const s32 count = m_spline.Get_Point_Count();
    // t runs from 0 to 1 over the whole path and is scaled to point numbers: with 5 points, 0.5
    // evaluates at 2. An empty path gives the weapon's own origin.
    const Vec3 p = count > 0 ? m_spline.Evaluate(t * static_cast<float>(count - 1)) : Vec3{0.0f, 0.0f, 0.0f};
    // The path point's distance from the y axis, widened by a fifth, is the radius of the rock's
    // circle around the weapon. The result is in the weapon's frame until the matrix carries it
    // into the world.
    const float r = 1.2f * std::fabs(p.x);
    return Vec3{r * std::sin(a), p.y, p.z + r * std::cos(a)} * m_weapon_matrix;
}

void Boss_Golem::Rocks_Step(float dt)
{
    // Rocks climb only as far as the charge has reached and burst there; the path ends at 1
    // although the charge runs on to 1.4.
    const float limit = std::clamp(m_charge, 0.0f, 1.0f);
    for (u32 i = 0; i < m_rocks.size();) {
        Rock& rock = m_rocks[i];
        rock.angle += rock.spin * dt;
        rock.progress += rock.speed * dt;
        const Vec3 at = Rock_Point(rock.progress, rock.angle);
        if ((rock.speed > 0.0f && rock.progress > limit) || rock.progress < 0.0f) {
            if (Particle_Manager* particles = Level_Particles(m_level))
                particles->Spawn_One_Shot_Current(rock_burst, Placed(at, 0.0f), -1);
            Stop_Effect(rock.effect);
            // The last rock takes its place.
            rock = std::move(m_rocks.back());
            m_rocks.pop_back();
            // The index stays put, so the rock moved into this slot gets its own step too.
            continue;
        }
        if (rock.effect)
            rock.effect->Set_Transform(Placed(at, 0.0f));
        ++i;
    }
}

void Boss_Golem::Set_Bone_Particles(float intensity)
{
    for (u32 i = 0; i < m_bone_particle_count; ++i)
        if (m_bone_particles[i])
            m_bone_particles[i]->Set_Rate(intensity);
}

// The count is kept and only the handles are emptied; Update and Set_Bone_Particles check each
// handle and pass over them.
void Boss_Golem::Remove_Bone_Particles()
{
    for (u32 i = 0; i < m_bone_particle_count; ++i)
        Stop_Effect(m_bone_particles[i]);
}

void Boss_Golem::Set_Glow(float red, float green, float blue)
{
    m_glow[0].Set_Value(red);
    m_glow[1].Set_Value(green);
    m_glow[2].Set_Value(blue);
}

void Boss_Golem::Glow_To(float red, float green, float blue, float seconds)
{
    const float target[3] = {red, green, blue};
    for (u32 c = 0; c < 3; ++c)
        m_glow[c].Start_Value(target[c], target[c], seconds, 0.0f, 0.0f);
}

// Updates the core outside its normal turn, with zero elapsed time so that no time is counted for
// it.
void Boss_Golem::Step_Core()
{
    if (m_parts[core_part].object != nullptr)
        m_parts[core_part].object->Update(0.0f);
}

// The result is an index into the definition's collisions, or -1 when none has the name, so it
// must be checked before it is used as an unsigned index.
s32 Boss_Golem::Find_Col_Obj(u32 id) const
{
    for (u32 i = 0; i < Get_Def().collisions.Size(); ++i)
        if (Get_Def().collisions[i].name == id)
            return static_cast<s32>(i);
    return -1;
}

void Boss_Golem::Apply_Colours()
{
    const float mul[4] = {m_glow[0].Value(), m_glow[1].Value(), m_glow[2].Value(), 1.0f};
    const float f = m_flash.Value();
    float add[4] = {f, f, f, 0.0f};
    // The full-charge flash is orange instead of white: a flash of 0.8 adds (0.8, 0.4, 0).
    if (m_charge_state == charge_flash)
        add[1] = f / 2.0f, add[2] = 0.0f;
    if (Protoscene_Helper* proto = Get_Proto())
        proto->Set_Visibility_Colors(mul, add);
    if (m_weapon != nullptr) {
        // The blink darkens only the weapon, through its multiplier; anything the flash adds still
        // shows.
        const float weapon_mul[4] = {mul[0] * m_brightness, mul[1] * m_brightness, mul[2] * m_brightness, 1.0f};
        m_weapon->Set_Visibility_Colors(weapon_mul, add);
    }
    for (Attached_Obj* object : m_other_attached)
        object->Set_Visibility_Colors(mul, add);
    // Once the golem has charged fully, its parts stand out in their own colours while the body
    // keeps its tint, except during the full-charge flash, when they share it.
    const bool plain = m_phase == phase_charged && m_charge_state != charge_flash;
    const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (Part& part : m_parts)
        if (part.object != nullptr)
            part.object->Set_Visibility_Colors(plain ? one : mul, plain ? zero : add);
}

void Boss_Golem::Update_Graphics(float dt)
{
    Apply_Colours();
    Boss_Base::Update_Graphics(dt);
    if (m_weapon != nullptr && m_weapon->Get_Proto() != nullptr) {
        // Read after the base's graphics update. Rocks and hit boxes placed before the next one
        // use this stored matrix, so they follow the weapon as it was last posed here.
        m_weapon_matrix = m_weapon->Get_Proto()->Get_Root_Transform();
        if (Collision_Body* body = m_weapon->Get_Proto()->Get_Collision_Object())
            body->Set_Transform({m_weapon_matrix.m[12], m_weapon_matrix.m[13]},
                                std::atan2(m_weapon_matrix.m[4], m_weapon_matrix.m[5]));
    }
}

void Boss_Golem::Update_Transform()
{
    Boss_Base::Update_Transform();
}

void Boss_Golem::Place_Col_Obj(Col_Obj_Record& record, const Collision_Info& info)
{
    // Only the weapon's hit box and the attack box follow the weapon; other records, and those
    // with no object, are left to the base.
    if (!record.object || (info.name != weapon_hit_box && info.name != attack_name)) {
        Boss_Base::Place_Col_Obj(record, info);
        return;
    }
    const Vec2 at = {m_weapon_matrix.m[12], m_weapon_matrix.m[13]};
    const float angle = std::atan2(m_weapon_matrix.m[4], m_weapon_matrix.m[5]);
    if (info.name == attack_name) {
        record.object->Set_Transform(at, angle);
        return;
    }
    // The weapon's box grows from its foot with the charge.
    const AA_Box_2D box = m_weapon != nullptr && m_weapon->Get_Proto() != nullptr ? m_weapon->Get_Proto()->Get_Bounds()
                                                                                  : AA_Box_2D{0.0f, 0.0f, 0.0f, 0.0f};
    const float h = (box.max_y - box.min_y) * 0.5f;
    // For a box from 0 to 10, the full reach is 10 - 1.8 = 8.2, so a charge of 0.5 puts the top at
    // 4.1 and a charge of 0 leaves no height. The charge isn't clamped here: at 1.4 the top is at
    // 11.48, above the weapon's own bounds.
    const AA_Box_2D cut = {box.min_x, box.min_y, box.max_x, box.min_y + (2.0f * h - 1.8f) * m_charge};
    const float half_w = (cut.max_x - cut.min_x) * 0.5f;
    const float half_h = (cut.max_y - cut.min_y) * 0.5f;
    record.object->Set_Box(1.3f * half_w * m_scale.x, 2.0f * half_h * m_scale.y,
                           {(cut.min_x + cut.max_x) * 0.5f * m_scale.x, ((cut.min_y + cut.max_y) * 0.5f - 2.0f) * m_scale.y});
    // The half turn applies to this box alone, and it also swings the offset set above to the
    // opposite side; the attack box takes the weapon's angle as it is.
    record.object->Set_Transform(at, angle + k_Pi);
}
