// Coop_Menu_State: which in-game menu page each co-op player is on, told to the other machine.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Events/Event_Handler.h"
#include "Events/Notify_Event.h"

struct Game_Context;

/// Payload of player_menu_state: the sender's page and how many states it has sent.
struct Player_Menu_State_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_menu_state;
    JQZ_ORVO::s32 m_state;
    JQZ_ORVO::s32 m_sequence;
};
static_assert(sizeof(Player_Menu_State_Event) == 8, "the menu state payload is 8 bytes");

/// One per game (Get_Coop_Menu_State). The page values: 0 in the game, 1 pause menu, 2 progress,
/// 3 and 5 world map, 4 level map, 6 saving, 7 waiting for the partner, 8 challenge intro, 9 to
/// 11 the quit and retry popups, 12 challenge result.
class Coop_Menu_State : private System_Event_Handler<Player_Menu_State_Event>,
                        private System_Event_Handler<Notify_Event> {
public:
    /// The largest page value.
    static constexpr JQZ_ORVO::s32 max_state = 12;

    /// Becomes the game's menu state; listens on the given system event manager (the game's by
    /// default).
    explicit Coop_Menu_State(Event_Manager* system_events = nullptr);
    virtual ~Coop_Menu_State();

    virtual void Clear();
    virtual void Set_Busy() { m_busy = 1; }
    virtual void Clear_Busy() { m_busy = 0; }
    virtual bool Is_Busy() const { return m_busy != 0; }
    /// Tells the peer the page (nothing when it is the one sent last).
    virtual void Send_State(JQZ_ORVO::s32 state);
    virtual JQZ_ORVO::s32 Get_Sent_State() const { return m_sent_state; }
    /// The peer's page; always a page value (0 to 12).
    virtual JQZ_ORVO::s32 Get_Peer_State() const { return m_peer_state; }

private:
    void On_Event(const Player_Menu_State_Event* payload) override;
    void On_Event(const Notify_Event* payload) override;

    Event_Manager* m_events;
    Game_Context* m_context; // where this state registered at construction
    JQZ_ORVO::s32 m_sent_state = 0;
    JQZ_ORVO::s32 m_peer_state = 0;
    JQZ_ORVO::u8 m_busy = 0;
    JQZ_ORVO::s32 m_sequence = 0;
};

/// Creates the game's menu state into out.
void Create_Coop_Menu_State(JQZ_ORVO::Owner_Ptr<Coop_Menu_State>& out);
/// The game's menu state, or null outside a game.
Coop_Menu_State* Get_Coop_Menu_State();
