// Player_Manager: the players' shared operations; their own update belongs to the player actor.
#include "Game/Entities/Player/Player_Manager.h"

#include "Game/Entities/Static_Attributes.h"

#include <algorithm>

using namespace JQZ_ORVO;

void Player_Manager::Create_Players(bool two_players)
{
    m_count = two_players ? 2 : 1;
    for (u32 i = 0; i < 2; ++i)
        m_players[i] = i < m_count ? std::make_unique<Player_Actor>(i) : nullptr;
}

void Player_Manager::Update(const Player_Input_Frame&, const Player_Input_Frame&, float) {}

Player_Actor* Player_Manager::Get_Local_Player() const
{
    return Get_Player(m_local_index < m_count ? m_local_index : 0);
}

Player_Actor* Player_Manager::Get_Other_Player() const
{
    if (m_count < 2)
        return nullptr;
    const Player_Actor* local = Get_Local_Player();
    return local == m_players[0].get() ? m_players[1].get() : m_players[0].get();
}

View_Box Player_Manager::Get_Players_Bounds() const
{
    View_Box box = {0.0f, 0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < m_count; ++i) {
        const View_Box b = m_players[i]->Get_Bounds();
        if (i == 0) {
            box = b;
            continue;
        }
        box = {std::min(box.min_x, b.min_x), std::min(box.min_y, b.min_y), std::max(box.max_x, b.max_x),
               std::max(box.max_y, b.max_y)};
    }
    return box;
}

void Player_Manager::Walk_Players_To(float x)
{
    for (u32 i = 0; i < m_count; ++i) {
        m_players[i]->m_auto_walk = true;
        m_players[i]->m_walk_target = x - static_cast<float>(m_count - 1) * 0.5f + static_cast<float>(i);
    }
}

bool Player_Manager::Is_Any_Player_Walking() const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_players[i]->m_auto_walk)
            return true;
    return false;
}

bool Player_Manager::Are_All_Players_On_Ground() const
{
    for (u32 i = 0; i < m_count; ++i)
        if (!m_players[i]->m_on_ground)
            return false;
    return true;
}

bool Player_Manager::Are_Death_Conditions_Met() const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_players[i]->m_alive)
            return false;
    return m_count > 0;
}

bool Player_Manager::Are_All_Players_Alive() const
{
    for (u32 i = 0; i < m_count; ++i)
        if (!m_players[i]->m_alive)
            return false;
    return true;
}

void Player_Manager::Set_Input_Enabled(bool enabled)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->m_input_enabled = enabled;
}

void Player_Manager::Set_Awesome(bool on)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->m_awesome = on;
}

void Player_Manager::Pause_Players()
{
    m_paused = true;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->m_paused = true;
}

void Player_Manager::Resume_Players()
{
    m_paused = false;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->m_paused = false;
}

void Player_Manager::Set_Flow_All(float value)
{
    for (u32 i = 0; i < m_count; ++i) {
        m_players[i]->Set_Max_Flow(value);
        m_players[i]->Set_Flow(value);
    }
}

void Player_Manager::Heal_All_Players()
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Health(m_players[i]->Get_Health_Max());
}

void Player_Manager::Place_Players(const Vec2& position, bool flag)
{
    const float s = g_player_spawn_offset;
    const float first = position.x + static_cast<float>(1 - static_cast<s32>(m_count)) * s * 0.5f;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Teleport(Vec2(first + static_cast<float>(i) * s, position.y), flag);
}

bool Player_Manager::Any_Player_Has_Item(u32 key) const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_players[i]->Has_Item(key))
            return true;
    return false;
}

void Player_Manager::Set_Players_Visible(bool visible)
{
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Visible(visible);
}

void Player_Manager::Set_Flow_Barrier(bool on)
{
    if (!Is_Coop())
        return;
    m_flow_barrier = on;
    for (u32 i = 0; i < m_count; ++i)
        m_players[i]->Set_Flow_Barrier(on);
}

void Player_Manager::Set_Flow_Switcher(u32 index)
{
    if (index == other_player)
        index = Is_Coop() ? 1 - m_flow_switcher : m_flow_switcher;
    if (index < m_count)
        m_flow_switcher = index;
}
