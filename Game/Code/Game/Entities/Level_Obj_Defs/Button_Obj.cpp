// Button_Obj: pressed by its checker, raised again when released; reports after its animation.
#include "Game/Entities/Level_Obj_Defs/Button_Obj.h"

#include "Core/MiniMD5.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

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
    if (m_collision_enabled)
        m_ground_checker = std::make_unique<Ground_Checker>(this);
    else
        m_player_checker = std::make_unique<Player_Checker>(this);
}

void Button_Obj::Create_Collision_Box()
{
    if (!m_collision_enabled)
        Animated_Obj::Create_Collision_Box();
}

void Button_Obj::Update(float dt)
{
    Animated_Obj::Update(dt);
    const bool was_pressed = m_pressed;
    if (m_ground_checker) {
        m_ground_checker->Update();
        m_pressed = m_ground_checker->Is_Satisfied(m_players_required) &&
                    Checker_Util::Are_Enough_Players(m_level, m_players_required, m_ground_checker->Get_Flags(), m_flow_align);
    } else if (m_player_checker) {
        const s32 result = m_player_checker->Check(m_players_required);
        if (result == Player_Checker::result_satisfied)
            m_pressed = true;
        else if (result == Player_Checker::result_unsatisfied)
            m_pressed = false;
    }
    if (Is_Enabled() && m_pressed && !was_pressed && !Is_Activated())
        Activate();
}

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
    if (m_deactivation_mode == deactivate_by_event && (invoke->m_kind & 0xFF) != 0 &&
        static_cast<u32>(invoke->m_event_id) == m_deactivate_event_id)
        Deactivate();
}
