// Player_Manager: the one or two players of a level and the operations level flow calls on them.
#pragma once

#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Viewport_Checker.h"
#include "K_Olva/Vec2.h"

#include <memory>

struct Player_Input_Frame;

/// Owns the players in player order.
class Player_Manager : private JQZ_ORVO::Non_Copyable {
public:
    static constexpr JQZ_ORVO::u32 no_local_player = 255;
    /// Set_Flow_Switcher's name for the other player than the current switcher.
    static constexpr JQZ_ORVO::u32 other_player = 254;

    Player_Manager() = default;
    virtual ~Player_Manager() = default;

    /// Creates one or two players (or resets the existing ones).
    virtual void Create_Players(bool two_players);
    /// One step of the players; nothing for dt of 0 or less.
    virtual void Update(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2, float dt);

    JQZ_ORVO::u32 Get_Player_Count() const { return m_count; }
    /// Player by index (null when absent).
    Player_Actor* Get_Player(JQZ_ORVO::u32 index) const { return index < m_count ? m_players[index].get() : nullptr; }
    JQZ_ORVO::u32 Get_Local_Player_Index() const { return m_local_index; }
    void Set_Local_Player_Index(JQZ_ORVO::u32 index) { m_local_index = index; }
    /// The local player (the first when undefined), null without players.
    Player_Actor* Get_Local_Player() const;
    /// The other player of a co-op game, null otherwise.
    Player_Actor* Get_Other_Player() const;
    /// Where the players enter the level, and the way they face (1 or -1).
    void Set_Spawn_Pos(const JQZ_ORVO::Vec2& position, JQZ_ORVO::s32 facing)
    {
        m_spawn_pos = position;
        m_spawn_facing = facing;
    }
    const JQZ_ORVO::Vec2& Get_Spawn_Pos() const { return m_spawn_pos; }
    /// Where the camera of player index looks for its player (its feet); false without that player.
    /// These players do not walk yet: they are where they entered the level.
    virtual bool Get_Camera_Focus(JQZ_ORVO::u32 index, JQZ_ORVO::Vec2& out) const
    {
        if (Get_Player(index) == nullptr)
            return false;
        out = m_spawn_pos;
        return true;
    }
    JQZ_ORVO::s32 Get_Spawn_Facing() const { return m_spawn_facing; }

    /// The box enclosing all players' bounds.
    virtual View_Box Get_Players_Bounds() const;
    /// Player i of n walks under automatic control to x - (n - 1) * 0.5 + i.
    virtual void Walk_Players_To(float x);
    /// True when at least one player is walking under automatic control.
    virtual bool Is_Any_Player_Walking() const;
    /// True when every player stands on the ground.
    virtual bool Are_All_Players_On_Ground() const;
    /// No player alive (and none about to revive).
    virtual bool Are_Death_Conditions_Met() const;
    /// Every player alive (true with no players).
    virtual bool Are_All_Players_Alive() const;
    virtual void Set_Input_Enabled(bool enabled);
    /// Invulnerability of every player.
    virtual void Set_Awesome(bool on);
    virtual void Pause_Players();
    virtual void Resume_Players();
    bool Is_Paused() const { return m_paused; }

    /// Every player's maximum flow, then its flow, to value.
    virtual void Set_Flow_All(float value);
    /// Every player's health to its maximum.
    virtual void Heal_All_Players();
    /// Player i of n is teleported to (x - (n - 1) * s / 2 + i * s, y), s = player_spawn_offset.
    virtual void Place_Players(const JQZ_ORVO::Vec2& position, bool flag);
    /// True when a player carries the boss key.
    virtual bool Any_Player_Has_Item(JQZ_ORVO::u32 key) const;
    virtual void Set_Players_Visible(bool visible);
    /// Co-op games only: both players' flow barrier.
    virtual void Set_Flow_Barrier(bool on);
    bool Get_Flow_Barrier() const { return m_flow_barrier; }
    /// The player whose flow switch counts (other_player: the other one than now).
    virtual void Set_Flow_Switcher(JQZ_ORVO::u32 index);
    JQZ_ORVO::u32 Get_Flow_Switcher() const { return m_flow_switcher; }
    void Set_Swap_Flow_Behavior(bool on) { m_swap_flow_behavior = on; }
    bool Get_Swap_Flow_Behavior() const { return m_swap_flow_behavior; }
    void Set_Same_Flow_Attack(bool on) { m_same_flow_attack = on; }
    bool Get_Same_Flow_Attack() const { return m_same_flow_attack; }
    bool Is_Coop() const { return m_count == 2; }

private:
    std::unique_ptr<Player_Actor> m_players[2];
    JQZ_ORVO::u32 m_count = 0;
    JQZ_ORVO::u32 m_local_index = no_local_player;
    bool m_paused = false;
    JQZ_ORVO::Vec2 m_spawn_pos = {0.0f, 0.0f};
    JQZ_ORVO::s32 m_spawn_facing = 1;
    bool m_flow_barrier = false;
    JQZ_ORVO::u32 m_flow_switcher = 0;
    bool m_swap_flow_behavior = false;
    bool m_same_flow_attack = false;
};
