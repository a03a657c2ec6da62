// Switch_Obj: hits accepted by mask and flow, its glow, pulse and countdown stepped per frame.
#include "Game/Entities/Level_Obj_Defs/Switch_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {
// Turns accepted hits and events into state changes of the animated object and shows the state as
// light. Receive_Damage and On_Event ask for a change; the Enter_ and Snap_ overrides set the
// collision box's owner, the glow and the light shaft to suit it. Update_Graphics multiplies glow,
// pulse and blink into one brightness, and disables the switch when its countdown runs out.
// Initialize picks scene, box and tip from the bound attributes, so these must hold their values
// before it runs.
constexpr s32 k_No_Attacker = 0xFFFF;
// The glow parts take no added colour; a mesh left by a switch reads plain white.
const float k_Switch_No_Add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const float k_Switch_White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

Switch_Obj::Switch_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Animated_Obj(type_id, obj_id, position, rotation)
{
    static const u32 col_width_id = Generate_MiniMD5("col_width_multiplier");
    static const u32 attack_mask_id = Generate_MiniMD5("attack_mask");
    static const u32 enable_event_id = Generate_MiniMD5("enable_event_id");
    static const u32 disable_event_id = Generate_MiniMD5("disable_event_id");
    static const u32 stomp_mode_id = Generate_MiniMD5("stomp_mode");
    static const u32 timed_disable_id = Generate_MiniMD5("timed_disable");
    // The attributes are bound by member address; until something writes through them, the
    // initialisers in the class stand as defaults.
    m_accessor.Add_Float(col_width_id, &m_col_width_multiplier);
    m_accessor.Add_Id(attack_mask_id, &m_attack_mask);
    m_accessor.Add_Id(enable_event_id, &m_enable_event_id);
    m_accessor.Add_Id(disable_event_id, &m_disable_event_id);
    m_accessor.Add_Bool(stomp_mode_id, &m_stomp_mode);
    m_accessor.Add_Float(timed_disable_id, &m_timed_disable);
    m_deactivation_mode = deactivate_never;
    m_flow_align = Flow_Align::NEUTRAL;
    m_view_radius = 4.0f;
    m_glow.Set_Value(1.0f);
    m_pulse.Set_Value(1.0f);
}

Switch_Obj::~Switch_Obj()
{
    // The glow meshes read the switch's colour by address: they must not outlive it reading it.
    for (u32 i = 0; i < m_glow_mesh_count; ++i)
        if (JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node* node = m_glow_meshes[i].Get())
            node->Set_Colors(k_Switch_White, k_Switch_No_Add);
    m_glow_mesh_count = 0;
    // The animation drives a blend mesh of the shaft, so it is released before the shaft itself.
    m_shaft_anim.Reset();
    m_light_shaft.Reset();
    m_sound.Stop();
}

void Switch_Obj::Create_Light_Shaft()
{
    m_light_shaft = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    if (!m_light_shaft->Load(g_switch_stomp_lightshaft_proto_id, true, nullptr, 0, 0, {1.0f, 1.0f})) {
        // A failed load leaves the pointer null, and the methods that use the shaft test for that,
        // so the switch works without one.
        m_light_shaft.Reset();
        return;
    }
    m_light_shaft->Set_Transform(m_position, 0.0f, {1.0f, 1.0f});
    // Found as attached objects find theirs (the global resources' animation on the shaft's first
    // blend mesh), so that a test can hand it one.
    Find_Attached_Blend_Animation(m_shaft_anim, *m_light_shaft, g_switch_stomp_lightshaft_blend_anim_id, true, m_level);
    if (m_shaft_anim) {
        m_shaft_anim->Set_Looping(false);
        m_shaft_anim->Pause();
    }
    // The shaft is a scene of its own and has to take over the visibility the switch already has.
    m_light_shaft->Set_Visible(m_visible, false);
}

void Switch_Obj::Find_Glow_Meshes()
{
    static const u32 item_id = Generate_MiniMD5("item_id");
    static const u32 glow = Generate_MiniMD5("glow");
    for (u32 i = 0; i < m_glow_mesh_count; ++i)
        m_glow_meshes[i].Release();
    m_glow_mesh_count = 0;
    if (!Has_Proto())
        return;
    JQZ_Ombrelite_Jul_2007::DG_Collection* nodes[Protoscene_Helper::max_found_nodes];
    u32 count = 0;
    m_proto->Find_Nodes_By_Attribute(item_id, glow, nodes, count, true);
    // A node that yields no mesh does not raise the count, so its slot is used again. With three
    // nodes of which the second has no mesh, slots 0 and 1 are filled and the count is 2. The
    // limit keeps the index inside the handle array.
    for (u32 i = 0; i < count && m_glow_mesh_count < max_glow_meshes; ++i) {
        JQZ_Ombrelite_Jul_2007::Find_Component_Handle(nodes[i]->Get_Id(), m_glow_meshes[m_glow_mesh_count]);
        if (m_glow_meshes[m_glow_mesh_count].Get() != nullptr)
            ++m_glow_mesh_count;
    }
}

void Switch_Obj::Play_Light_Shaft(float speed)
{
    if (!m_shaft_anim)
        return;
    m_shaft_anim->Set_Looping(false);
    m_shaft_anim->Play(speed);
}

void Switch_Obj::Hold_Light_Shaft(bool at_end)
{
    if (!m_shaft_anim)
        return;
    m_shaft_anim->Set_Time(at_end ? m_shaft_anim->Get_Duration() : 0.0f);
    m_shaft_anim->Pause();
}

void Switch_Obj::Set_Visible(bool visible)
{
    Animated_Obj::Set_Visible(visible);
    if (m_light_shaft)
        m_light_shaft->Set_Visible(visible, false);
}

void Switch_Obj::Initialize()
{
    Create_Protoscene(m_stomp_mode ? g_switch_stomp_default_proto_id : g_switch_default_proto_id, nullptr);
    // Without a scene the box is the multiplier wide and one unit high. With one, bounds of 3 by 1
    // at scale 1 and a multiplier of 1.5 give 4.5 by 1; only the width is multiplied. The stomp
    // tip area is built from the same size.
    Vec2 box_size = {m_col_width_multiplier, 1.0f};
    if (Has_Proto()) {
        const AA_Box_2D& bounds = m_proto->Get_Bounds();
        Fit_Collision_Box(bounds, {m_col_width_multiplier, 1.0f});
        box_size = {(bounds.max_x - bounds.min_x) * m_scale.x * m_col_width_multiplier,
                    (bounds.max_y - bounds.min_y) * m_scale.y};
    } else {
        Set_Collision_Box_Size(box_size.x, box_size.y);
    }
    Animated_Obj::Initialize();
    if (m_stomp_mode) {
        // Overrides a mask set through the attributes: in stomp mode only the stomp bit counts.
        m_attack_mask = stomp_attack_mask;
        // The stomp is taught from above as well: the area reaches a box's height over the switch.
        Set_Tip_Area({-box_size.x * 0.5f, -box_size.y, box_size.x * 0.5f, box_size.y}, {0.0f, 0.0f});
        Set_Tip_Id(tip_stomp_switch);
        Create_Light_Shaft();
    } else {
        Find_Glow_Meshes();
        Set_Tip_Area_From_Proto({1.0f, 1.0f});
        Set_Tip_Id(tip_hittable_switch);
    }
    m_glow.Set_Value(1.0f);
    m_pulse.Set_Value(1.0f);
    if (Has_Proto())
        Spawn_Side_Pair({1.0f, 1.0f});
}

void Switch_Obj::Set_Box_Owner(bool on)
{
    if (m_collision_box)
        m_collision_box->Set_Owner(on ? this : nullptr);
}

void Switch_Obj::Set_Glow_At_Once(float value)
{
    m_glow.Set_Value(value);
}

void Switch_Obj::Get_Tip(s32& tip_id, bool& queue)
{
    Animated_Obj::Get_Tip(tip_id, queue);
    // Tested after the base has filled in the tip, so that it can be taken back. A switch with
    // another deactivation mode keeps its tip while on, since it may be hit again later.
    if (Get_Deactivation_Mode() == deactivate_never && Is_Activated())
        tip_id = tip_none;
}

bool Switch_Obj::Can_Be_Hit(u32, u32 attack_type)
{
    // One shared bit is enough: type 0x200 passes the default mask 0xA19, while type 0x2 shares no
    // bit with it and is refused. Being disabled is not tested here; Enter_Disabling handles that
    // by taking the owner off the box.
    return !Is_Activated() && (attack_type & m_attack_mask) != 0;
}

float Switch_Obj::Get_Hit_Interval()
{
    return m_stomp_mode ? 0.0f : 0.1f;
}

void Switch_Obj::Receive_Damage(const Damage_Info& info)
{
    if (Is_Activated())
        return;
    // A neutral switch skips this test and takes a hit from anyone. Otherwise the attacker must be
    // a player of the same flow; the missing and negative ids are turned away before the cast to
    // unsigned.
    if (m_flow_align != Flow_Align::NEUTRAL) {
        if (info.m_attacker_id == k_No_Attacker || info.m_attacker_id < 0)
            return;
        const Player_Manager* players = Level_Players(m_level);
        const Player_Actor* attacker = players != nullptr ? players->Get_Player(static_cast<u32>(info.m_attacker_id)) : nullptr;
        if (attacker == nullptr || attacker->Get_Flow_Align() != m_flow_align)
            return;
    }
    if (m_stomp_mode) {
        Level_Obj_Support::Fire_Game_Resource(m_level, resource_stomp_switch_activate, m_position);
        Play_Sfx(Generate_MiniMD5("enemy_boss03_nodestomp"));
    } else {
        // Without a collision box, a box of no size at the position stands in, and its centre is
        // the position.
        const AA_Box_2D box = Has_Collision_Box() ? Get_Collision_Box() : AA_Box_2D{m_position.x, m_position.y, m_position.x, m_position.y};
        Level_Obj_Support::Fire_Game_Resource(m_level, resource_melee_hit_kill, box.Get_Center());
        Play_Sfx(Generate_MiniMD5("object_puzzle_lock_click"));
    }
    m_met.Check_Hit(m_obj_id, info.m_attacker_id, m_level, "strikes it");
    Activate();
}

void Switch_Obj::On_Event(const Event_Invoke* invoke)
{
    // Only the low byte of the kind is looked at: 0x100 is dropped just as 0 is, while 0x101
    // passes.
    if ((invoke->m_kind & 0xFF) == 0)
        return;
    const u32 event_id = static_cast<u32>(invoke->m_event_id);
    // Dropped before the comparisons, so that an event without an id cannot match a member that
    // holds 0.
    if (event_id == 0)
        return;
    // The first match wins: should one id serve for both, it enables. An event that matches
    // nothing returns before the persistent state is updated.
    if (event_id == m_enable_event_id)
        Enable();
    else if (event_id == m_disable_event_id)
        Disable();
    else if (event_id == m_deactivate_event_id && m_deactivation_mode == deactivate_by_event)
        Deactivate();
    else
        return;
    Update_Persistent_State();
}

void Switch_Obj::Enter_Activating()
{
    Animated_Obj::Enter_Activating();
    // The owner goes as the change begins, so no second hit lands while the switch is still
    // turning on.
    Set_Box_Owner(false);
    Send_Invoke(1);
}

void Switch_Obj::Enter_Deactivating()
{
    Animated_Obj::Enter_Deactivating();
    Send_Invoke(0);
}

void Switch_Obj::Enter_Activated()
{
    Animated_Obj::Enter_Activated();
    // A switch that is on no longer times out. The blink factor is only recomputed while the
    // countdown runs, so a hit in a dark phase would otherwise leave the switch black.
    m_countdown_running = false;
    m_blink_factor = 1.0f;
}

void Switch_Obj::Enter_Deactivated()
{
    Animated_Obj::Enter_Deactivated();
    // A switch turned off while disabled must stay out of reach; Enter_Enabled gives the box its
    // owner later.
    if (Is_Enabled())
        Set_Box_Owner(true);
}

void Switch_Obj::Enter_Enabled()
{
    Animated_Obj::Enter_Enabled();
    Set_Box_Owner(true);
    // The default of -1 means no time limit. Each entry into the enabled state starts the full
    // time again.
    if (m_timed_disable > 0.0f) {
        m_countdown_running = true;
        m_time_left = m_timed_disable;
        m_blink_factor = 1.0f;
    }
}

void Switch_Obj::Enter_Disabled() {}

void Switch_Obj::Enter_Enabling()
{
    Animated_Obj::Enter_Enabling();
    m_glow.Start_Value(1.0f, 1.0f, 0.3f, -1.0f, -1.0f);
    if (m_stomp_mode)
        Play_Light_Shaft(0.8f);
    m_blink_factor = 1.0f;
}

void Switch_Obj::Enter_Disabling()
{
    Animated_Obj::Enter_Disabling();
    Set_Box_Owner(false);
    m_glow.Start_Value(0.1f, 0.1f, 0.3f, -1.0f, -1.0f);
    // The negative speed runs the raising animation backwards, four times as fast as the 0.8 used
    // on enabling.
    if (m_stomp_mode)
        Play_Light_Shaft(-3.2f);
}

// The Snap_ methods set at once what the Enter_ methods blend towards: glow 1 and the shaft at its
// end, or glow 0.1 and the shaft at its start when disabled. The switch's own parts are set first,
// then the base's result is returned.
bool Switch_Obj::Snap_Activate()
{
    Set_Glow_At_Once(1.0f);
    if (m_stomp_mode)
        Hold_Light_Shaft(true);
    Set_Box_Owner(false);
    return Animated_Obj::Snap_Activate();
}

bool Switch_Obj::Snap_Deactivate()
{
    Set_Glow_At_Once(1.0f);
    if (m_stomp_mode)
        Hold_Light_Shaft(true);
    Set_Box_Owner(true);
    return Animated_Obj::Snap_Deactivate();
}

bool Switch_Obj::Snap_Enable()
{
    Set_Glow_At_Once(1.0f);
    if (m_stomp_mode)
        Hold_Light_Shaft(true);
    Set_Box_Owner(true);
    return Animated_Obj::Snap_Enable();
}

bool Switch_Obj::Snap_Disable()
{
    Set_Glow_At_Once(0.1f);
    if (m_stomp_mode)
        Hold_Light_Shaft(false);
    Set_Box_Owner(false);
    return Animated_Obj::Snap_Disable();
}

void Switch_Obj::Update_Graphics(float dt)
{
    Animated_Obj::Update_Graphics(dt);
    m_glow.Advance(dt);
    if (m_countdown_running) {
        const float elapsed = m_timed_disable - m_time_left;
        // The countdown is only started with a time above 0, so this cannot divide by zero.
        const float f = elapsed / m_timed_disable;
        // Steady up to 77 % of the time, then blinking, faster in the last tenth. With 10 seconds,
        // 8 elapsed gives e = 0.12 and a remainder of 0.08 in the 0.24 period, so dark; 9.2 gives
        // e = 0.07 and a remainder of 0.10 in 0.14, so lit.
        const float e = f > 0.9f ? 0.07f : (f > 0.77f ? 0.12f : 0.0f);
        m_blink_factor = e > 0.0f ? (std::fmod(elapsed, 2.0f * e) > e ? 1.0f : 0.0f) : 1.0f;
        m_time_left -= dt;
        if (m_time_left < 0.0f) {
            m_countdown_running = false;
            // Stays 0 after the countdown, which keeps a timed-out switch dark whatever its glow,
            // until Enter_Enabling sets it back to 1.
            m_blink_factor = 0.0f;
            Disable();
        }
    }
    m_pulse.Advance(dt);
    // The state is read only when a pulse has ended, so a switch just turned on finishes the old
    // pulse first. While on, it pulses between 0.3 and 0.5 at half the speed; otherwise between
    // 0.6 and 1.
    if (!m_pulse.Is_Active()) {
        const bool on = Is_Activated();
        const float k = on ? 2.0f : 1.0f;
        m_pulse.Start_Value(on ? 0.3f : 0.6f, on ? 0.5f : 1.0f, 0.3f * k, 0.5f * k, 0.3f * k);
    }
    const float brightness = m_glow.Value() * m_pulse.Value() * m_blink_factor;
    float c[4];
    Flow_Align::Get_Color(m_flow_align, c);
    m_scene_color[0] = c[0] * brightness;
    m_scene_color[1] = c[1] * brightness;
    m_scene_color[2] = c[2] * brightness;
    m_scene_color[3] = c[3];
    // The scene is dimmed through its colour, the shaft and glow parts through alpha. A flow
    // colour of (1, 0.5, 0, 1) at brightness 0.5 gives the scene (0.5, 0.25, 0, 1) and these (1,
    // 0.5, 0, 0.5).
    const float lit[4] = {c[0], c[1], c[2], c[3] * brightness};
    if (m_light_shaft)
        m_light_shaft->Set_Visibility_Colors(lit, k_Switch_No_Add);
    // Copied to a member because the glow meshes keep reading the colour by address, and the local
    // array is gone once this method returns.
    std::copy(lit, lit + 4, m_glow_color);
    if (Has_Proto())
        m_proto->Set_Visibility_Colors(m_scene_color, k_Switch_No_Add);
    // The glow parts read the glow colour itself, after the scene's colours have been handed out.
    for (u32 i = 0; i < m_glow_mesh_count; ++i)
        if (JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node* node = m_glow_meshes[i].Get())
            node->Set_Colors(m_glow_color, k_Switch_No_Add);
}
