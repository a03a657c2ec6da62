// Screen_Multiplayer_Waiting: shown while the co-op partner has an in-game menu open; returns both
// players to the game together once the partner is ready.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/World/Game_Events.h"
#include "Menu/Menu_Screen.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "System/Localization/Button_Prompt.h"
#include "Util/Log_Rate_Limit.h"

class Screen_Multiplayer_Waiting : public Menu_Screen,
                                   private System_Event_Handler<Notify_Event>,
                                   public Network_Synchronizer_Owner {
public:
    /// Synchronizer owner id of the screen.
    static constexpr JQZ_ORVO::u32 Owner_Id = 21;
    enum Pending : JQZ_ORVO::s32 { Pending_Idle = 0, Pending_Sent = 1, Pending_Timed_Out = 2 };
    /// Codes sent to the partner and its answers.
    enum Code : JQZ_ORVO::u32 { Ask_Pause = 5, Pause_Granted = 6, Ask_Map = 7, Map_Granted = 8, Ask_Quit = 9, Quit_Granted = 10 };
    enum : JQZ_ORVO::u32 { Action_Pause = 20, Action_Map = 24, Action_Quit = 50 };

    /// may_act: the waiting player may ask for the pause menu or the map.
    explicit Screen_Multiplayer_Waiting(bool may_act);
    const char* Get_Name() const override { return "Screen_Multiplayer_Waiting"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    void On_Synchronized(JQZ_ORVO::u32 n) override;
    void On_Synchronize_Failed(JQZ_ORVO::u32 n) override;

    /// The prompts shown (Button_Help_Bits): none while the partner's return is synchronised (busy), quit alone while
    /// an ask waits or the player may not act, else pause menu, map and quit.
    static JQZ_ORVO::u64 Prompts(bool busy, bool waiting, bool may_act);

    JQZ_ORVO::s32 Get_Pending() const { return m_pending; }
    bool May_Act() const { return m_may_act; }
    /// Answers the partner sent that this screen had not asked for (dropped).
    JQZ_ORVO::u32 Get_Unasked_Answer_Count() const { return m_unasked_answers; }

private:
    void On_Event(const Notify_Event* payload) override;
    void Send(JQZ_ORVO::u32 code);
    void Replace_By(const char* name);
    /// The partner stopped answering: the game ends on the network error screen.
    void Give_Up(const char* what, float seconds);

    bool m_may_act;
    JQZ_ORVO::s32 m_pending = Pending_Idle;
    /// The code of the ask that waits for its answer.
    JQZ_ORVO::u32 m_asked = 0;
    float m_answer_timer = 0.0f;
    /// Seconds the ask has waited, and seconds without any input packet from the partner: either
    /// past the give-up time ends the game.
    float m_unanswered = 0.0f;
    float m_partner_quiet = 0.0f;
    JQZ_ORVO::u32 m_partner_packets = 0;
    JQZ_ORVO::u32 m_unasked_answers = 0;
    Log_Rate_Limit m_drop_lines;
    bool m_overlay_seen = false;
    JQZ_ORVO::Ref_Ptr<Wave_Modifier> m_activity_wave;
    JQZ_ORVO::Ref_Ptr<Wave_Modifier> m_pending_wave;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Multiplayer_Waiting(bool may_act);
