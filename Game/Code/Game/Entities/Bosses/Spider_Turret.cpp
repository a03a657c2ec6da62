// Spider_Turret: its seven states, the lamps, the near and far shots and the damage ticks.
#include "Game/Entities/Bosses/Spider_Turret.h"

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Camera/Camera_Offsets.h"
#include "Game/Entities/Bosses/Boss_Spider.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Particle_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Transform.h"
#include "Events/Event_Manager.h"
#include "Particles/Particle_System.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Runs the turret as a state machine driven by strikes, invokes and timers. Set_State changes the
// state and calls Enter for the work done once, while Update counts m_timer and chooses what comes
// next. A strike in state_ready leads through firing and shooting to cooling or, after a near hit,
// to disabled. Report_Spider_Hit leaves its result in m_hit, m_timer and m_tick_count, which the
// shooting branch of Update reads on a later frame. Lamp invokes change m_lamp_count, and its step
// from one to two enables the turret again.
constexpr float k_Turret_Pi = 3.14159265358979f;
constexpr u32 k_Protoscene = 0x2F0475AC;
constexpr u32 k_Muzzle_Tag = 0x4F53ABF8;
constexpr u32 k_Ready_Effect = 0x579F0E05;
constexpr u32 k_Cooling_Effect = 0xD96BE672;
constexpr u32 k_Spider_Item = 0x8503D1C0; // "boss_spider"
constexpr u32 k_Shut_Down_Particle = 0xA72C44A4;
constexpr u32 k_Enabled_Particle = 0xC2DC9145;
constexpr u32 k_First_Lamp_Particle = 0x9C02FEC7;
constexpr s32 k_Turn_Sound = 135;
constexpr s32 k_Shot_Sound = 133;

// The duration in seconds limits the beam and the rumble, and the camera shakes one second longer.
// The strength serves both rumble and shake.
struct Shot {
    u32 barrage;
    u32 particle;
    float duration;
    float strength;
};
constexpr Shot k_Near_Shot = {0x2CFDC9DB, 0xBB15F333, 5.0f, 0.4f};
constexpr Shot k_Far_Shot = {0x7874BD1B, 0x07A14BAE, 3.0f, 0.2f};

// An empty reference is skipped, so states can set rates even when no effect was spawned or after
// boss_end has emptied both references.
void Set_Strength(Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& effect, float strength)
{
    if (effect)
        effect->Set_Rate(strength);
}

} // namespace

Spider_Turret::Spider_Turret(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    m_view_radius = 20.0f;
}

// After boss_end both references are already empty, and the checks skip them.
Spider_Turret::~Spider_Turret()
{
    for (auto* effect : {&m_ready_effect, &m_cooling_effect})
        if (*effect)
            (*effect)->Stop();
}

void Spider_Turret::Initialize()
{
    Create_Protoscene_At(k_Protoscene, false, nullptr, 0, 0, {1.0f, 1.0f});
    m_scale = {1.2f, 1.2f};
    if (Protoscene_Helper* proto = Get_Proto())
        Fit_Collision_Box_Square(proto->Get_Bounds(), 1.0f);
    Level_Obj_Entity::Initialize();
    m_muzzle = Get_Proto() != nullptr ? Get_Proto()->Find_Tagged_Node(k_Muzzle_Tag, false) : nullptr;
    if (Particle_Manager* particles = Level_Particles(m_level)) {
        Mtx44 at = Mtx44::Identity();
        at.m[12] = m_position.x;
        at.m[13] = m_position.y;
        // Both effects are spawned once and then kept at rate zero, so the states only have to
        // change their rates.
        particles->Spawn_Attached_Current(m_ready_effect, k_Ready_Effect, -1);
        particles->Spawn_Attached_Current(m_cooling_effect, k_Cooling_Effect, -1);
        for (auto* effect : {&m_ready_effect, &m_cooling_effect})
            if (*effect)
                (*effect)->Set_Transform(at);
    }
    Set_Strength(m_ready_effect, 0.0f);
    Set_Strength(m_cooling_effect, 0.0f);
    Entity_Manager* entities = Get_Entity_Manager();
    Entity_Base* spider = entities != nullptr ? entities->Find_Entity_By_Item_Id(0, k_Spider_Item) : nullptr;
    // The id is kept instead of the pointer, so a spider that has since been removed is not
    // touched through a stale pointer. Zero stands for no spider.
    m_spider_id = spider != nullptr ? spider->Get_Obj_Id() : 0;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_colour.Set(white);
}

// Looks the spider up again on each call and treats a dead one as none, so callers need only a
// null check.
Entity_Base* Spider_Turret::Get_Spider() const
{
    Entity_Manager* entities = Get_Entity_Manager();
    Entity_Base* spider = m_spider_id != 0 && entities != nullptr ? entities->Get_Entity(m_spider_id) : nullptr;
    return spider != nullptr && spider->Is_Alive() ? spider : nullptr;
}

void Spider_Turret::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    Send_Invoke_Event(event_lamp_0_lit);
    Send_Invoke_Event(event_lamp_1_lit);
    Send_Invoke_Event(event_firing);
    const float dark[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    m_colour.Set(dark);
    Set_Strength(m_ready_effect, 0.0f);
    // Written directly instead of through Set_State, so the disabled branch of Enter does not run
    // here: the colour jumps to dark without a fade and the cooling effect keeps its present rate.
    m_state = state_disabled;
}

// One shared bit is enough. An attack type of 0x8 gives 0x8 & 0x819 = 0x8 and counts, while 0x2
// gives 0 and does not.
bool Spider_Turret::Can_Be_Hit(u32, u32 attack_type) { return m_state == state_ready && (attack_type & firing_attacks) != 0; }

// The strike's damage amount is ignored. The state is tested again because a second strike may
// arrive after the first has already moved the turret to state_firing.
void Spider_Turret::Receive_Damage(const Damage_Info& info)
{
    m_met.Check_Hit(m_obj_id, info.m_attacker_id, m_level, "strikes it");
    if (m_state == state_ready)
        Set_State(state_firing);
}

void Spider_Turret::Damage_Spider()
{
    Entity_Base* spider = Get_Spider();
    if (spider == nullptr)
        return;
    Damage_Info info = Default_Damage_Info();
    info.m_damage = 1.0f;
    // The collision object comes from the last report, since near ticks are dealt on frames after
    // the one that reported the hit.
    info.m_col_obj_id = m_reported_col_obj;
    spider->Post_Damage(info);
}

// A far hit does its damage at once. A near hit only clears the timer and the count, and the next
// Update in state_shooting deals the first tick.
void Spider_Turret::Report_Spider_Hit(float, s32 col_obj_id)
{
    m_reported_col_obj = col_obj_id;
    if (m_far_shot) {
        JQZ_LOG("Hit spider with the far shot.");
        Damage_Spider();
    } else {
        JQZ_LOG("Hit spider with the near shot.");
        m_timer = 0.0f;
        m_tick_count = 0;
    }
    m_hit = true;
}

// Ends the shot early when its own barrage dies. Stop_Shot sets the id to -1, so a notice that
// arrives after it is ignored and cannot start cooling from state_disabled.
void Spider_Turret::On_Event(const Barrage_Death_Notify_Event* payload)
{
    if (m_barrage_id != -1 && payload->m_barrage_id == static_cast<u32>(m_barrage_id))
        Set_State(state_cooling);
}

void Spider_Turret::Lamp_Event(u32 lamp, const char* event)
{
    if (Decoration_Manager* decorations = Get_Decoration_Manager())
        decorations->Call_Anim_Action(lamp_decorations[lamp], event);
}

void Spider_Turret::On_Event(const Event_Invoke* payload)
{
    if (!payload->Is_On())
        return;
    // Compared with the count after the branches below, so the lamp effects run on the change
    // itself and not on every invoke.
    const s32 before = m_lamp_count;
    const u32 id = static_cast<u32>(payload->m_event_id);
    static const u32 boss_end = Generate_MiniMD5("boss_end");
    if (id == event_turn_right) {
        JQZ_LOG("Turn spider turret right.");
        // Turns are accepted only in state_ready and within the three angles; other requests are
        // dropped, not queued. From index 1 a right turn stores 1 as the previous index and 2 as
        // the target, and Update blends between those two angles.
        if (m_state == state_ready && m_angle_index < 2) {
            m_prev_angle_index = m_angle_index++;
            Set_State(state_turning);
        }
    } else if (id == event_turn_left) {
        JQZ_LOG("Turn spider turret left.");
        if (m_state == state_ready && m_angle_index > 0) {
            m_prev_angle_index = m_angle_index--;
            Set_State(state_turning);
        }
    } else if (id == event_light_lamp_0) {
        Send_Invoke_Event(event_lamp_0_lit);
        Lamp_Event(0, "event_enable");
        ++m_lamp_count;
    } else if (id == event_light_lamp_1) {
        Send_Invoke_Event(event_lamp_1_lit);
        Lamp_Event(1, "event_enable");
        ++m_lamp_count;
    } else if (id == event_lamp_0_out) {
        Lamp_Event(0, "event_disable");
        Set_Marker(0, false);
        --m_lamp_count;
    } else if (id == event_lamp_1_out) {
        Lamp_Event(1, "event_disable");
        Set_Marker(1, false);
        --m_lamp_count;
    } else if (id == boss_end) {
        Send_Invoke_Event(event_shot_ended);
        for (auto* effect : {&m_ready_effect, &m_cooling_effect}) {
            if (*effect)
                (*effect)->Stop();
            *effect = {};
        }
        Level_Obj_Support::Fire_Particle(m_level, k_Shut_Down_Particle, m_position);
        Send_Invoke_Event(event_near_hit_done);
        Send_Invoke_Event(event_firing);
        Rumble(1.0f, 1.0f);
        Set_State(state_disabled);
    } else if (id == event_enable) {
        Set_State(state_enabling);
    }
    // Lighting the second lamp sends event_enable, which this same handler answers by entering
    // state_enabling. The first lamp only brings the cooling effect to half rate.
    if (before == 1 && m_lamp_count == 2) {
        Level_Obj_Support::Fire_Particle(m_level, k_Enabled_Particle, m_position);
        Send_Invoke_Event(event_enable);
    } else if (before == 0 && m_lamp_count == 1) {
        Set_Strength(m_cooling_effect, 0.5f);
        Level_Obj_Support::Fire_Particle(m_level, k_First_Lamp_Particle, m_position);
    }
}

void Spider_Turret::Colour_To(float r, float g, float b, float seconds)
{
    const float target[4] = {r, g, b, 1.0f};
    m_colour.Start(target, target, seconds, 0.0f, 0.0f);
}

void Spider_Turret::Show_Ready(bool on)
{
    Set_Strength(m_ready_effect, on ? 1.0f : 0.0f);
    Set_Strength(m_cooling_effect, on ? 0.0f : 1.0f);
}

// A stored -1 means no marker. Repeated calls are harmless: state_ready is entered after every
// turn and cooling, yet a lamp that has its marker gets no second one.
void Spider_Turret::Set_Marker(u32 lamp, bool on)
{
    Hud_Sink* hud = Level_Hud(m_level);
    if (on && m_markers[lamp] == -1 && hud != nullptr) {
        // The marker sits on the lamp; a level without the lamp's decoration shows it on the turret.
        Vec3 at{m_position.x, m_position.y, 0.0f};
        Decoration_Manager* decorations = Get_Decoration_Manager();
        if (decorations != nullptr && decorations->Exists(lamp_decorations[lamp]))
            decorations->Get_Location(at, lamp_decorations[lamp]);
        m_markers[lamp] = hud->Add_Map_Marker(lamp_marker_icon, at.x, at.y);
    } else if (!on && m_markers[lamp] != -1) {
        if (hud != nullptr)
            hud->Remove_Map_Marker(m_markers[lamp]);
        m_markers[lamp] = -1;
    }
}

// Clearing the id makes a second call do nothing, which matters because Update stops a near shot
// and Enter then calls this again for state_disabled.
void Spider_Turret::Stop_Shot()
{
    if (m_barrage_id == -1)
        return;
    Barrage_Death_Event event{static_cast<u32>(m_barrage_id), 1};
    Post_Local_Game_Event(Event_Ids::barrage_death, &event, sizeof(event));
    m_barrage_id = -1;
}

Vec2 Spider_Turret::Muzzle_Position() const
{
    if (m_muzzle == nullptr)
        return m_position;
    // Elements 12 and 13 hold the translation, the same places Initialize fills to position the
    // effects.
    const Mtx44& m = m_muzzle->Get_World_Matrix();
    return {m.m[12], m.m[13]};
}

void Spider_Turret::Rumble(float strength, float seconds)
{
    Player_Manager* players = Level_Players(m_level);
    if (Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr)
        local->Play_Rumble(strength, seconds);
}

void Spider_Turret::Set_State(u32 state)
{
    // Asking for the current state does nothing, so Enter does not restart its timer, sounds or
    // particles.
    if (state == m_state)
        return;
    // The shot sound is stopped here so that every way out of state_shooting through this method
    // ends it, be it timeout, barrage death or boss_end.
    if (m_state == state_shooting && m_looped_sound.Is_Set())
        m_looped_sound.Stop();
    m_state = state;
    Enter(state);
}

void Spider_Turret::Enter(u32 state)
{
    switch (state) {
    case state_enabling:
        Colour_To(1.0f, 1.0f, 1.0f, 2.0f);
        m_timer = 2.0f;
        break;
    case state_ready:
        Lamp_Event(0, "event_ready");
        Lamp_Event(1, "event_ready");
        Set_Marker(0, true);
        Set_Marker(1, true);
        Colour_To(1.0f, 1.0f, 1.0f, 0.3f);
        Show_Ready(true);
        break;
    case state_turning:
        // This timer counts up from zero, whereas those of the other timed states count down.
        Set_Strength(m_ready_effect, 0.0f);
        Colour_To(0.2f, 0.2f, 0.2f, 0.05f);
        m_timer = 0.0f;
        Play_Audio_Event(k_Turn_Sound);
        break;
    case state_firing: {
        Set_Strength(m_ready_effect, 0.0f);
        Colour_To(1.0f, 0.1f, 0.0f, 1.0f);
        const Boss_Spider* spider = dynamic_cast<const Boss_Spider*>(Get_Spider());
        // The kind of shot is fixed here, one second before the beam starts, and a spider that
        // changes mode later does not alter it. Without a living Boss_Spider the cast gives null
        // and the shot is far.
        m_far_shot = spider == nullptr || spider->Get_Mode() != spider_stomping;
        m_timer = 1.0f;
        Send_Invoke_Event(event_firing);
        break;
    }
    case state_shooting: {
        const Shot& shot = m_far_shot ? k_Far_Shot : k_Near_Shot;
        Level_Obj_Support::Fire_Particle(m_level, shot.particle, m_position);
        Bullet_Manager* bullets = Get_Bullet_Manager();
        // The barrage takes degrees while m_rotation is in radians: 0.6981317 * 180 / pi is about
        // 40.
        const u32 barrage = bullets != nullptr ? bullets->Spawn_Barrage(Muzzle_Position(), m_rotation * 180.0f / k_Turret_Pi,
                                                                        shot.barrage, 0, true, nullptr, 4)
                                               : Bullet_Manager::no_barrage;
        // If no barrage starts, the timer set below still runs and takes the turret out of this
        // state.
        m_barrage_id = barrage == Bullet_Manager::no_barrage ? -1 : static_cast<s32>(barrage);
        m_timer = shot.duration;
        Rumble(shot.strength, shot.duration);
        Start_Camera_Shake(shot.strength, shot.duration + 1.0f);
        m_looped_sound.Play(static_cast<u32>(k_Shot_Sound), false);
        break;
    }
    case state_cooling:
        Lamp_Event(0, "event_not_ready");
        Lamp_Event(1, "event_not_ready");
        // Cooling lasts longest after a hit. m_hit must therefore survive until here, and Update
        // clears it only when cooling is over.
        m_cooling_time = m_hit ? 8.0f : 3.0f;
        Colour_To(0.2f, 0.2f, 0.2f, m_cooling_time * 0.5f);
        m_timer = m_cooling_time;
        Show_Ready(false);
        break;
    case state_disabled:
        m_hit = false;
        Colour_To(0.1f, 0.1f, 0.1f, 0.3f);
        Stop_Shot();
        Show_Ready(false);
        break;
    default:
        break;
    }
}

void Spider_Turret::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    switch (m_state) {
    case state_enabling:
        // Rises from 0 to 1 over the two seconds: with 2.0 left the rate is 0, with 1.0 left it is
        // 0.5.
        Set_Strength(m_ready_effect, 1.0f - m_timer * 0.5f);
        m_timer -= dt;
        if (m_timer < 0.0f) {
            Send_Invoke_Event(event_ready_again);
            Set_State(state_ready);
        }
        break;
    case state_turning: {
        m_timer += dt;
        // A turn takes a tenth of a second whatever the angles are.
        float k = 10.0f * m_timer;
        if (k > 1.0f) {
            JQZ_LOG("Spider turret turn done.");
            Set_State(state_ready);
            // The state has changed already, but the code below still runs once with k at 1, so
            // the rotation ends on the target angle instead of just short of it.
            k = 1.0f;
        }
        // The cosine eases both ends. At k = 0.5 the cosine is 0 and f is 0.5, so a turn from
        // -0.698 to 0 stands at about -0.349.
        const float f = (1.0f - std::cos(k * k_Turret_Pi)) / 2.0f;
        m_rotation = angles[m_prev_angle_index] * (1.0f - f) + angles[m_angle_index] * f;
        break;
    }
    case state_firing:
        m_timer -= dt;
        if (m_timer < 0.0f)
            Set_State(state_shooting);
        break;
    case state_shooting: {
        m_timer -= dt;
        // Once a near shot has hit, the timer no longer measures the beam's length but the gap
        // between damage ticks.
        const bool near_hit = !m_far_shot && m_hit;
        if (near_hit) {
            if (m_timer >= 0.0f)
                break;
            ++m_tick_count;
            // The report left the timer at zero, so ticks 1 to 5 fall about half a second apart.
            // The sixth expiry exceeds near_hit_ticks, deals no damage and falls through to end
            // the shot, about 2.5 seconds after the first tick.
            if (m_tick_count <= static_cast<s32>(near_hit_ticks)) {
                m_timer = 0.5f;
                Damage_Spider();
                break;
            }
        }
        if (m_timer >= 0.0f)
            break;
        Stop_Shot();
        Send_Invoke_Event(event_shot_ended);
        u32 next = state_cooling;
        if (near_hit) {
            Level_Obj_Support::Fire_Particle(m_level, k_Shut_Down_Particle, m_position);
            Send_Invoke_Event(event_near_hit_done);
            Send_Invoke_Event(event_firing);
            const Entity_Base* spider = Get_Spider();
            // For a surviving spider the lamps go out by invoke, so On_Event also lowers
            // m_lamp_count from 2 to 0 and both must be lit again. Otherwise only the decorations
            // and markers are switched off and the count stays.
            if (spider != nullptr && spider->Get_Health() > 0.0f) {
                Send_Invoke_Event(event_lamp_0_out);
                Send_Invoke_Event(event_lamp_1_out);
            } else {
                Lamp_Event(0, "event_disable");
                Lamp_Event(1, "event_disable");
                Set_Marker(0, false);
                Set_Marker(1, false);
            }
            next = state_disabled;
        }
        Set_State(next);
        break;
    }
    case state_cooling:
        // Fades with the time left: 2 of 8 seconds gives 0.25. The test avoids dividing by a
        // cooling time of zero.
        Set_Strength(m_cooling_effect, m_cooling_time > 0.0f ? m_timer / m_cooling_time : 0.0f);
        m_timer -= dt;
        if (m_timer < 0.0f) {
            Send_Invoke_Event(event_ready_again);
            Set_State(state_ready);
            m_hit = false;
        }
        break;
    default:
        break;
    }
}

void Spider_Turret::Update_Graphics(float dt)
{
    Level_Obj_Entity::Update_Graphics(dt);
    // The colour fade advances here and not in Update, so Enter only has to start it.
    m_colour.Advance(dt);
    if (Protoscene_Helper* proto = Get_Proto()) {
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        proto->Set_Visibility_Colors(m_colour.Get(), add);
    }
    if (m_looped_sound.Is_Set())
        m_looped_sound.Set_Position(m_position);
}
