// Player_Manager: the one or two player characters of a level and everything done to all of them.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Player_Roster.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Events.h"
#include "Game/World/Game_Events.h"
#include "Game/World/Viewport_Checker.h"
#include "K_Olva/Vec2.h"

#include <memory>

struct Player_Input_Frame;
class Game_Controller;

/// Owns the players in player order, steps them once per gameplay step and routes the flow,
/// damage, flow-power and meta-unlock events to them.
class Player_Manager : public Player_Roster,
                       private Game_Event_Handler<Player_Flow_Align_Change_Event>,
                       private Game_Event_Handler<Entity_Damage_Event>,
                       private Game_Event_Handler<Player_Removed_Flow_Powers_Event>,
                       private Game_Event_Handler<Meta_Unlocked_Event> {
public:
    /// Player identifiers of the level scripts.
    static constexpr JQZ_ORVO::u32 player_1 = 0;
    static constexpr JQZ_ORVO::u32 player_2 = 1;
    static constexpr JQZ_ORVO::u32 player_swap = 254;
    /// Set_Flow_Switcher's name for the other player than the current switcher.
    static constexpr JQZ_ORVO::u32 other_player = player_swap;
    static constexpr JQZ_ORVO::u32 no_local_player = 255;
    static constexpr JQZ_ORVO::u32 max_players = Player_Roster::max_players;
    /// The meta unlock that gives every player the turbo weapon.
    static constexpr JQZ_ORVO::u32 turbo_weapon_unlock = 12;
    /// Name ids of the two players' entities.
    static constexpr JQZ_ORVO::u32 player_1_name_id = 0xD5330995u;
    static constexpr JQZ_ORVO::u32 player_2_name_id = 0x61D8E305u;

    /// The players run in level (null: outside any, as tools and some tests do).
    explicit Player_Manager(Level_Services* level = nullptr);
    ~Player_Manager() override;
    Level_Services* Get_Level() const { return m_level; }

    // Creation and stepping.
    void Set_Spawn_Pos(const JQZ_ORVO::Vec2& position, JQZ_ORVO::s32 facing);
    const JQZ_ORVO::Vec2& Get_Spawn_Pos() const { return m_spawn_pos; }
    JQZ_ORVO::s32 Get_Spawn_Facing() const { return m_spawn_facing; }

    // Players lost below the level.
    /// How far below the level's lowest geometry a player counts as lost.
    static constexpr float lost_depth = 30.0f;
    /// Where a lost player comes back: the spawn position until a checkpoint activates, then there.
    void Set_Respawn_Pos(const JQZ_ORVO::Vec2& position) { m_respawn_pos = position; }
    const JQZ_ORVO::Vec2& Get_Respawn_Pos() const { return m_respawn_pos; }
    /// Creates the players at the spawn position (or, when they exist, puts them back there).
    /// The local player is 0 unless this machine is the client of an online game.
    virtual void Create_Players(bool coop);
    /// Entity Initialize on every player (at the entry into gameplay).
    void Initialize_Players();
    /// One step: each player reads its frame, then steps (player 0 first); nothing for dt <= 0.
    virtual void Update(const Player_Input_Frame& frame_1, const Player_Input_Frame& frame_2, float dt);
    /// The same step from two controllers (null: no input).
    void Update_From_Controllers(Game_Controller* controller_1, Game_Controller* controller_2, float dt);
    virtual void Pause_All(bool hard);
    virtual void Unpause_All(bool hard);
    bool Is_Paused() const { return m_paused != 0; }

    // Players.
    JQZ_ORVO::u32 Get_Player_Count() const override { return m_count; }
    Player_Actor* Get_Player(JQZ_ORVO::u32 index) const { return index < m_count ? m_players[index].get() : nullptr; }
    Player_Contact* Get_Player_Contact(JQZ_ORVO::u32 index) const override { return Get_Player(index); }
    Player_Contact* Get_Local_Player_Contact() const override { return Get_Local_Player(); }
    Player_Manager* Get_Player_Manager() override { return this; }
    JQZ_ORVO::u32 Get_Local_Player_Index() const { return m_local_player_id; }
    void Set_Local_Player_Index(JQZ_ORVO::u32 index) { m_local_player_id = index; }
    JQZ_ORVO::u32 Get_Other_Player_Index() const { return m_other_player_id; }
    /// The local player (the first when undefined), null without players.
    Player_Actor* Get_Local_Player() const { return Get_Player(m_local_player_id < m_count ? m_local_player_id : 0); }
    /// The other player of a co-op game, null otherwise.
    Player_Actor* Get_Other_Player() const;
    bool Is_Coop() const override { return m_is_coop_game != 0; }

    // Queries.
    bool Are_All_Players_Alive() const;
    /// Every player dead, no health ball on its way and no revive blocked.
    bool Are_Death_Conditions_Met() const;
    /// Player 0's alignment when alive (4 when dead); in co-op 4 unless player 1 alive agrees.
    JQZ_ORVO::s32 Get_Common_Flow() const;
    float Get_Health_Factor() const override;
    JQZ_ORVO::u32 Count_Players_In_Box(const JQZ_ORVO::AA_Box_2D& box) const;
    bool Is_Any_Player_In_Box(const JQZ_ORVO::AA_Box_2D& box) const override { return Count_Players_In_Box(box) > 0; }
    /// One player's collision box, or the box enclosing both.
    virtual View_Box Get_Players_Bounds() const;
    JQZ_ORVO::Vec2 Get_Vector_To_Nearest_Player(const JQZ_ORVO::Vec2& point) const;
    bool Has_Ability(JQZ_ORVO::u32 bit) const;
    bool Any_Player_Has_Item(JQZ_ORVO::u32 key) const;
    bool Any_Player_Has_Any_Item() const;
    /// Where the camera of player index looks: the player's position (feet); false without it.
    bool Get_Camera_Focus(JQZ_ORVO::u32 index, JQZ_ORVO::Vec2& out) const override;
    /// True when at least one player walks under automatic control.
    virtual bool Is_Any_Player_Walking() const;
    /// True when every player stands on the ground.
    virtual bool Are_All_Players_On_Ground() const;

    // Actions on all players.
    virtual void Heal_All_Players();
    void Set_All_Health(float value);
    virtual void Set_All_Flow(float value);
    void Grant_Ability_All(JQZ_ORVO::u32 bit);
    void Remove_Ability_All(JQZ_ORVO::u32 bit);
    virtual void Set_Players_Visible(bool on);
    virtual void Set_Awesome(bool on);
    virtual void Set_Input_Enabled(bool on);
    void Set_Invincible(float seconds);
    void Set_Revive_Blocked(bool on);
    void Reset_Multiplier_Counters();
    /// Clears each player's per-level counters (the start and a restart after death).
    void Reset_Level_Counters();
    void Set_Player_Flow(JQZ_ORVO::u32 index, JQZ_ORVO::s32 alignment);
    void Set_Time_Scale(float scale);
    float Get_Time_Scale() const { return m_time_scale; }
    /// Player i of n goes to (x + (1 - n) * s / 2 + i * s, y), s = player_spawn_offset.
    virtual void Teleport_Players(const JQZ_ORVO::Vec2& point, bool keep_state);
    /// Player i of n walks to x - (n - 1) * s / 2 + i * s.
    virtual void Walk_Players_To(float x);
    void Set_Flashback_Mesh();
    /// Co-op only: the flow barrier between the players.
    virtual void Enable_Flow_Barrier(bool on);
    bool Get_Flow_Barrier() const { return m_flow_barrier != 0; }
    void Set_Same_Flow_Attack(bool on) { m_same_flow_attack = on ? 1 : 0; }
    bool Get_Same_Flow_Attack() const { return m_same_flow_attack != 0; }
    void Set_Swap_Flow_Behavior(bool on) { m_swapped_flow_control = on ? 1 : 0; }
    bool Get_Swap_Flow_Behavior() const { return m_swapped_flow_control != 0; }
    /// The player whose flow button switches both (254: the other one than now).
    virtual void Set_Flow_Switcher(JQZ_ORVO::u32 index);
    JQZ_ORVO::u32 Get_Flow_Switcher() const { return m_flow_switch_player_id; }
    bool Is_Flow_Switch_Mode() const { return m_flow_switch_mode != 0; }

private:
    void On_Event(const Player_Flow_Align_Change_Event* payload) override;
    void On_Event(const Entity_Damage_Event* payload) override;
    void On_Event(const Player_Removed_Flow_Powers_Event* payload) override;
    void On_Event(const Meta_Unlocked_Event* payload) override;

    void Update_Shared_Effects();
    void Update_Flow_Barrier();
    void Update_Flow_Switch_Marker(float dt);
    /// Each live player fallen lost_depth below the level's geometry goes back to the respawn point.
    void Respawn_Lost_Players();

    JQZ_ORVO::s32 m_spawn_facing = 1;
    JQZ_ORVO::Vec2 m_spawn_pos = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_respawn_pos = {0.0f, 0.0f};
    JQZ_ORVO::u32 m_local_player_id = no_local_player;
    JQZ_ORVO::u32 m_other_player_id = no_local_player;
    JQZ_ORVO::u32 m_paused = 0;
    float m_time_scale = 1.0f;
    std::unique_ptr<Player_Actor> m_players[max_players];
    JQZ_ORVO::u32 m_count = 0;
    Level_Services* m_level = nullptr;
    JQZ_ORVO::u8 m_is_coop_game = 0;
    JQZ_ORVO::u8 m_same_flow_attack = 0;
    JQZ_ORVO::u8 m_swapped_flow_control = 0;
    JQZ_ORVO::u8 m_flow_barrier = 0;
    JQZ_ORVO::u8 m_flow_switch_mode = 0;
    JQZ_ORVO::u8 m_flow_barrier_warned = 0;
    JQZ_ORVO::u32 m_flow_switch_player_id = no_local_player;
    JQZ_ORVO::s32 m_flow_switch_last_align = 4;
    /// The effect over the flow-switch player, in its flow's colour.
    Combat_Effects::Effect_Ref m_flow_switch_marker;
};

/// The level's player manager, null outside a level or when its players are some other roster.
inline Player_Manager* Level_Players(const Level_Services* level)
{
    Player_Roster* roster = Level_Player_Roster(level);
    return roster != nullptr ? roster->Get_Player_Manager() : nullptr;
}
