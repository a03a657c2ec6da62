// Button_Obj: pressed by its checker, raised again when released; reports after its animation.
#include "Game/Entities/Level_Obj_Defs/Button_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Player/Player_Progression.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Registers the two level-set properties by hashed name and gives the accessor the addresses of
// the members. Initialize picks its checker from m_collision_enabled, so the property values must
// be in place before it runs. One sound serves both pressing and raising.
Button_Obj::Button_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Animated_Obj(type_id, obj_id, position, rotation)
{
    static const u32 collision_enabled_id = Generate_MiniMD5("collision_enabled");
    static const u32 players_required_id = Generate_MiniMD5("players_required");
    m_accessor.Add_Bool(collision_enabled_id, &m_collision_enabled);
    m_accessor.Add_Id(players_required_id, &m_players_required);
    m_deactivation_mode = deactivate_at_once;
    static const u32 press_sound = Generate_MiniMD5("object_button_pressplate");
    m_sfx_activate = m_sfx_deactivate = press_sound;
}

Button_Obj::~Button_Obj() = default;

void Button_Obj::Initialize()
{
    static const u32 neutral = Generate_MiniMD5("objects_button");
    static const u32 dark = Generate_MiniMD5("objects_button_dark");
    static const u32 light = Generate_MiniMD5("objects_button_light");
    Create_Aligned_Protoscene(neutral, dark, light, m_collision_enabled ? this : nullptr);
    Animated_Obj::Initialize();
    if (!m_collision_enabled && Has_Proto())
        Fit_Collision_Box(m_proto->Get_Bounds(), {1.0f, 1.0f});
    // Exactly one checker is made, and Update chooses its path by which pointer is set: a solid
    // plate is stood on, a plate without collision is stood inside.
    if (m_collision_enabled)
        m_ground_checker = std::make_unique<Ground_Checker>(this);
    else
        m_player_checker = std::make_unique<Player_Checker>(this);
    if (m_flow_align == Flow_Align::LIGHT || m_flow_align == Flow_Align::DARK) {
        Set_Tip_Area_From_Proto({2.0f, 1.5f});
        Set_Tip_Id(m_flow_align == Flow_Align::LIGHT ? tip_needs_light_flow : tip_needs_dark_flow);
    }
}

// Overrides the base's answer: the tip vanishes once the local player has the matching flow, and
// with no local player it stays and is queued. A value other than LIGHT counts as dark here, but
// Initialize sets up a tip area for LIGHT and DARK only.
void Button_Obj::Get_Tip(s32& tip_id, bool& queue)
{
    Animated_Obj::Get_Tip(tip_id, queue);
    const Player_Manager* players = Level_Players(m_level);
    const Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr;
    const u32 flow = m_flow_align == Flow_Align::LIGHT ? Player_Ability::at_light_flow : Player_Ability::at_dark_flow;
    if (local != nullptr && local->Has_Ability(flow))
        tip_id = tip_none;
    else
        queue = true;
}

void Button_Obj::Create_Collision_Box()
{
    if (!m_collision_enabled)
        Animated_Obj::Create_Collision_Box();
}

void Button_Obj::Update(float dt)
{
    Animated_Obj::Update(dt);
    // Taken before the checkers run, so that the activation below sees the change from raised to
    // pressed and not the held state.
    const bool was_pressed = m_pressed;
    if (m_ground_checker) {
        m_ground_checker->Update();
        m_pressed = m_ground_checker->Is_Satisfied(m_players_required) &&
                    Checker_Util::Are_Enough_Players(m_level, m_players_required, m_ground_checker->Get_Flags(), m_flow_align);
    } else if (m_player_checker) {
        // Any result other than these two leaves m_pressed as it was in the last update.
        const s32 result = m_player_checker->Check(m_players_required);
        if (result == Player_Checker::result_satisfied)
            m_pressed = true;
        else if (result == Player_Checker::result_unsatisfied)
            m_pressed = false;
    }
    for (u32 i = 0; i < 2; ++i)
        if ((m_ground_checker && m_ground_checker->Get_Flag(i)) || (m_player_checker && m_player_checker->Get_Flag(i)))
            m_met.Met(m_obj_id, i, "presses it");
    // Activates on the pressing edge only. A plate already held down when it becomes enabled has
    // was_pressed true, so it must be released and pressed again.
    if (Is_Enabled() && m_pressed && !was_pressed && !Is_Activated())
        Activate();
}

// Refuses deactivation as long as the last Update found the plate held.
bool Button_Obj::Can_Deactivate()
{
    return !m_pressed;
}

void Button_Obj::Enter_Activated()
{
    Animated_Obj::Enter_Activated();
    Send_Invoke(1);
}

void Button_Obj::Enter_Deactivated()
{
    Animated_Obj::Enter_Deactivated();
    Send_Invoke(0);
}

void Button_Obj::On_Event(const Event_Invoke* invoke)
{
    // Only the low byte of the kind counts, so 0x100 is ignored while 0x101 passes. An id of 0
    // means that no deactivation event is set.
    if (m_deactivation_mode == deactivate_by_event && (invoke->m_kind & 0xFF) != 0 && m_deactivate_event_id != 0 &&
        static_cast<u32>(invoke->m_event_id) == m_deactivate_event_id)
        Deactivate();
}
