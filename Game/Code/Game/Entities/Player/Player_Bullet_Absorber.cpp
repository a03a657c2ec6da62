// Player_Bullet_Absorber: catching for 0.2 s, the shrinking shield, the count of absorbed bullets.
#include "Game/Entities/Player/Player_Bullet_Absorber.h"

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Combat_Effects.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "System/Game_Resources.h"

#include <algorithm>

using namespace JQZ_ORVO;

namespace {
constexpr u32 Res_Shield = 31;
constexpr u32 Res_Absorb_Effect = 111;
constexpr float Shield_Scale = 1.2f;
// Catching stops after this; the shield shrinks from shrink_start over 0.45 s.
constexpr float Catch_Time = 0.2f;
constexpr float Shrink_Start = 0.22f;
// 1 / 0.45, so the shrink that starts at 0.22 s ends at 0.67 s.
constexpr float Shrink_Rate = 2.2222223f;
// With nothing caught by then, the shield is done.
constexpr float Empty_Time = 0.6f;
} // namespace

Player_Bullet_Absorber::Player_Bullet_Absorber(const Level_Services* level) : m_shield(new Protoscene_Helper(level))
{
    m_shield->Load(Get_Game_Resource(Res_Shield), true, nullptr, 0, 0, {1.0f, 1.0f});
    // Tint 0 keeps the shield unseen until Start places it with tint 1.
    Place_Shield(Shield_Scale, 0.0f);
}

Player_Bullet_Absorber::~Player_Bullet_Absorber()
{
    Combat_Effects::Stop(m_absorb_pfx);
    // Caught bullets point at the shield: none may outlive it.
    Bullet_Manager* bullets = Level_Bullets(m_level);
    if (bullets == nullptr)
        return;
    // Another absorber may have become the target since this one started; its registration must
    // stay.
    if (bullets->Get_Counter_Target() == this)
        bullets->Set_Counter_Target(nullptr);
    // Fewer absorbed than caught means that some bullets are still on their way to the shield.
    if (m_absorbed_cnt < m_absorbed_cnt_total)
        bullets->Kill_Bullets(Bullet_Manager::kill_caught_bullets);
}

void Player_Bullet_Absorber::Start(const Level_Services* level, const Vec2& position)
{
    // Both counts go to zero before the manager gets this target, because Add_To_Total adds to
    // whatever is there and Absorb_One compares the two.
    m_absorbed_cnt_total = 0;
    m_absorbed_cnt = 0;
    m_progress = 0.0f;
    m_position = position;
    m_time = 0.0f;
    m_done = 0;
    m_active = 1;
    m_level = level;
    Combat_Effects::Start(level, m_absorb_pfx, Res_Absorb_Effect, position, 0.0f);
    if (Bullet_Manager* bullets = Level_Bullets(m_level))
        bullets->Set_Counter_Target(this);
    Place_Shield(Shield_Scale, 1.0f);
}

void Player_Bullet_Absorber::Update(const Vec2& position, float dt)
{
    m_position = position;
    m_time += dt;
    if (m_time > Shrink_Start) {
        // At 0.445 s shrink is 0.5, giving scale 0.6 and tint 0.5. From 0.67 s the scale is 0,
        // while the tint never falls below 0.45.
        const float shrink = std::clamp((m_time - Shrink_Start) * Shrink_Rate, 0.0f, 1.0f);
        Place_Shield(Shield_Scale * (1.0f - shrink), std::max(1.0f - shrink, 0.45f));
    }
    // Ends only the catching: bullets caught before this still count through Absorb_One, which
    // sets m_done when the last of them arrives.
    if (m_time >= Catch_Time)
        m_active = 0;
    if (m_time > Empty_Time && m_absorbed_cnt_total == 0)
        m_done = 1;
    Combat_Effects::Place(m_absorb_pfx, m_position, 0.0f);
}

// Hides the shield and ends the catching but keeps the counts and m_progress, so the charge can
// still be read afterwards.
void Player_Bullet_Absorber::Stop()
{
    Combat_Effects::Stop(m_absorb_pfx);
    m_active = 0;
    Place_Shield(Shield_Scale, 0.0f);
}

void Player_Bullet_Absorber::Absorb_One()
{
    // The manager only sends bullets it counted in; one more is a fault of the caller, not a charge.
    if (m_absorbed_cnt >= m_absorbed_cnt_total)
        return;
    ++m_absorbed_cnt;
    // One thirtieth for each bullet: 15 give 0.5, and from 30 on the charge stays at 1.
    m_progress = std::clamp(static_cast<float>(m_absorbed_cnt) * 0.033333335f, 0.0f, 1.0f);
    // The last caught bullet has arrived. This closes the catcher even when Catch_Time has not
    // passed yet.
    if (m_absorbed_cnt == m_absorbed_cnt_total) {
        m_active = 0;
        m_done = 1;
    }
}

void Player_Bullet_Absorber::Place_Shield(float scale, float tint)
{
    // Without a loaded scene the absorber still catches and counts; it just has nothing to draw.
    if (!m_shield->Is_Loaded())
        return;
    m_shield->Set_Transform(m_position, 0.0f, {scale, scale});
    const float multiply[4] = {tint, tint, tint, tint};
    const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_shield->Set_Visibility_Colors(multiply, add);
}

void Player_Bullet_Absorber::Visit_State(Entity_State_Visitor& visitor) const
{
    static const u32 absorber_id = JQZ_Core_Dec_2005::Generate_MiniMD5("m_absorber");
    // Floats are offered as their bits, so the state holds their exact values. The position of
    // each word in the array is part of the layout.
    const u32 absorber[8] = {m_active,
                             State_Bits(m_position.x),
                             State_Bits(m_position.y),
                             m_absorbed_cnt_total,
                             m_absorbed_cnt,
                             State_Bits(m_progress),
                             State_Bits(m_time),
                             m_done};
    visitor.Add_Deterministic(absorber_id, absorber, sizeof absorber);
}
