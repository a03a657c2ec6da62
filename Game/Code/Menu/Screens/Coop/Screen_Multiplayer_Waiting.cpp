// Screen_Multiplayer_Waiting: the pause menu, the map and the quit popup it opens belong to the
// in-game pages and are made by name.
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Overlay_Focus_Watcher.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screen_Registry.h"
#include "Game/Overlay/Text_Color.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Network/Session/Coop_Menu_State.h"
#include "System/Command_Line_Options.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"

using namespace JQZ_ORVO;

namespace {

constexpr s32 Waiting_View = 8;
// Seconds an ask may stay open before the pending message appears. It does not cancel the ask;
// giving up on the partner is timed separately.
constexpr float Answer_Wait = 0.1f;
// The menu state this screen sends on entering and looks for in the partner. Seeing it means both
// players are on this page.
constexpr s32 Peer_Ready = 7;

// The partner's activity by its menu state (none for 0 and 12).
const char* const g_activity[Coop_Menu_State::max_state + 1] = {
    nullptr,
    "menu_network_waiting_player_menu",
    "menu_network_waiting_player_stats",
    "menu_network_waiting_player_map",
    "menu_network_waiting_player_map",
    "menu_network_waiting_player_warp",
    "menu_network_waiting_player_save",
    "menu_network_waiting_player_ready",
    "menu_network_waiting_player_challenge",
    "menu_network_waiting_player_quit",
    "menu_network_waiting_player_retry_challenge",
    "menu_network_waiting_player_quit_challenge",
    nullptr,
};

// Falls back to 0, which has no activity text and is not Peer_Ready, so without a menu state the
// screen neither names an activity nor starts the return to the game.
s32 Peer_State()
{
    const Coop_Menu_State* state = Get_Coop_Menu_State();
    return state != nullptr ? state->Get_Peer_State() : 0;
}

bool Busy()
{
    const Coop_Menu_State* state = Get_Coop_Menu_State();
    return state != nullptr && state->Is_Busy();
}

} // namespace

Screen_Multiplayer_Waiting::Screen_Multiplayer_Waiting(bool may_act)
    : Network_Synchronizer_Owner(Owner_Id), m_may_act(may_act), m_activity_wave(Create_Wave_Modifier()),
      m_pending_wave(Create_Wave_Modifier())
{
}

void Screen_Multiplayer_Waiting::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("MenuMultiplayerWaiting");
    // Tells the partner that this player is waiting. The partner's screen reads it through
    // Get_Peer_State and starts its own synchronize.
    if (Coop_Menu_State* state = Get_Coop_Menu_State())
        state->Send_State(Peer_Ready);
    m_pending = Pending_Idle;
}

// Posts one ask and starts both clocks: the short one that brings up the pending message and the
// long one that ends the game. Only one ask can be open, because m_asked holds a single code, so
// callers make sure that m_pending is idle.
void Screen_Multiplayer_Waiting::Send(u32 code)
{
    m_asked = code;
    m_unanswered = 0.0f;
    const Notify_Event event{code};
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Post(Notify_Event::Event_Id, &event, sizeof(event), Event_Post_Send);
    m_pending = Pending_Sent;
    m_answer_timer = Answer_Wait;
}

// If no screen is made for the name, nothing is requested and this screen stays, ready for another
// ask.
void Screen_Multiplayer_Waiting::Replace_By(const char* name)
{
    Ref_Ptr<Menu_Screen> screen = Make_Menu_Screen(name);
    if (screen)
        Set_Change_Request(Make_Replace_Request(screen.Get(), "", Screen_Change_Request::Fade_Out_In), true);
}

// Ends the wait through the error screen, as a timeout. what and seconds go only to the log.
void Screen_Multiplayer_Waiting::Give_Up(const char* what, float seconds)
{
    JQZ_LOG_ERROR("Waiting screen: %s for %.1f s: the game ends", what, double(seconds));
    Ref_Ptr<Menu_Screen> screen = Create_Network_Error_Screen(Network_Error(Network_Error::timeout));
    Set_Change_Request(Make_Replace_Request(screen.Get(), "", Screen_Change_Request::Fade_Out_In), true);
}

// Takes the partner's answer to the open ask. An answer's code must be the ask's code plus one, so
// the Ask and Granted values have to stay in such pairs. Only the idle state refuses answers, so
// one that comes after the pending message has appeared still opens its page.
void Screen_Multiplayer_Waiting::On_Event(const Notify_Event* payload)
{
    const u32 kind = payload->m_kind;
    if (kind != Pause_Granted && kind != Map_Granted && kind != Quit_Granted)
        return; // other kinds are other listeners'
    // Each ask has its own answer, taken once; any other answer opens nothing.
    if (m_pending == Pending_Idle || kind != m_asked + 1) {
        ++m_unasked_answers;
        u32 held = 0;
        // The counter rises for each dropped answer, but Allow decides whether a line is written,
        // so a partner that repeats itself does not flood the log.
        if (m_drop_lines.Allow("unasked answer", held))
            JQZ_LOG_WARNING("Waiting screen: dropped the partner's answer %u, which this screen did not ask for (%u dropped).",
                            kind, m_unasked_answers);
        return;
    }
    // Cleared before acting, so a second copy of the same answer no longer matches and is dropped.
    m_asked = 0;
    switch (kind) {
    case Pause_Granted:
        m_pending = Pending_Idle;
        Replace_By("Screen_Pause");
        break;
    case Map_Granted:
        m_pending = Pending_Idle;
        Replace_By("Screen_Ingame_Level_Map");
        break;
    case Quit_Granted: {
        m_pending = Pending_Idle;
        Ref_Ptr<Menu_Screen> popup = Make_Menu_Screen("Screen_Pause_Quit");
        // Pushed, while pause and map replace this screen: a player who declines to quit comes
        // back to waiting.
        if (popup)
            Set_Change_Request(Make_Push_Request_Fade_In(popup.Get()), true);
        break;
    }
    default: break;
    }
}

// The order matters: a network error or a silent partner is handled first, even while busy; then a
// partner who is ready starts the synchronize; only after that are the player's own buttons read.
// Everything that asks for another screen returns at once.
void Screen_Multiplayer_Waiting::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    // On_Event may already have requested a screen, and going on could overwrite that request.
    if (Has_Change_Request())
        return;
    Network_Error error;
    if (Get_Coop_Network_Error(error).Is_Error()) {
        JQZ_LOG_ERROR("Waiting screen: network error occurred.");
        Set_Change_Request(Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    // The partner on its page keeps sending its input; a partner that stops (hung, stopped) is
    // given up after the same time as one that stops in play.
    const Game_Manager* game = Game_Manager::Get();
    const Controller_Buffer* buffer = game != nullptr ? game->Get_Controller_Buffer() : nullptr;
    const u32 packets = buffer != nullptr ? buffer->Get_Received_Packet_Count() : 0;
    // The packet count is compared for change, not size, so any new packet resets the clock.
    // Without a controller buffer there is nothing to measure, and the clock stays at 0.
    m_partner_quiet = packets != m_partner_packets || buffer == nullptr ? 0.0f : m_partner_quiet + dt;
    m_partner_packets = packets;
    if (m_partner_quiet >= Get_Partner_Give_Up_Seconds()) {
        Give_Up("no input from the partner", m_partner_quiet);
        return;
    }
    // Runs on after the pending message appears, since that state is not idle either. A partner
    // who still sends input but never answers is given up here.
    if (m_pending != Pending_Idle) {
        m_unanswered += dt;
        if (m_unanswered >= Get_Partner_Give_Up_Seconds()) {
            Give_Up("no answer from the partner", m_unanswered);
            return;
        }
    }
    if (Busy())
        return;
    if (Peer_State() == Peer_Ready) {
        // Busy is set before the synchronize starts, so the Busy() check above stops later updates
        // from starting it again.
        if (Coop_Menu_State* state = Get_Coop_Menu_State())
            state->Set_Busy();
        Synchronize(0, false, -1);
        return;
    }
    if (m_pending == Pending_Idle) {
        Game_Controller& controller = navigator.Get_Controller();
        const Overlay_Focus_Watcher* watcher = Get_Overlay_Focus_Watcher();
        const bool overlay = watcher != nullptr && watcher->Is_System_UI_On();
        const bool overlay_came_up = overlay && !m_overlay_seen;
        // Kept up to date even when this player may not act, so only the overlay's appearing
        // counts, not its staying open. One opening therefore sends one pause ask.
        m_overlay_seen = overlay;
        if (m_may_act) {
            if (overlay_came_up) {
                JQZ_LOG("Screen_Multiplayer_Waiting::Update_Logic: Is_System_UI_On() is on");
                Send(Ask_Pause);
            } else if (controller.Was_Pressed(Action_Pause)) {
                Play_Menu_Sound("fx_button_select");
                Send(Ask_Pause);
            } else if (controller.Was_Pressed(Action_Map)) {
                Play_Menu_Sound("fx_button_back");
                Send(Ask_Map);
            }
        }
        // Quit is open to both players, whatever m_may_act says. m_pending is tested again because
        // a pause or map ask may have just been sent, and a second Send would overwrite its code.
        if (m_pending == Pending_Idle && controller.Was_Pressed(Action_Quit)) {
            Play_Menu_Sound("fx_button_back");
            Send(Ask_Quit);
        }
    } else if (m_pending == Pending_Sent) {
        // With updates of 0.04 s the timer runs 0.06, 0.02, -0.02, so the third update shows the
        // pending message.
        m_answer_timer -= dt;
        if (m_answer_timer < 0.0f)
            m_pending = Pending_Timed_Out;
    } else if (m_pending == Pending_Timed_Out && navigator.Get_Controller().Was_Pressed(Action_Quit)) {
        // An ask the partner leaves unanswered never shuts this player in: the quit question
        // (whose yes leads to the title) opens without the partner's answer.
        Play_Menu_Sound("fx_button_back");
        // Closes the ask before the popup opens, so a late answer is dropped as unasked and cannot
        // open a second popup.
        m_pending = Pending_Idle;
        m_asked = 0;
        Ref_Ptr<Menu_Screen> popup = Make_Menu_Screen("Screen_Pause_Quit");
        if (popup)
            Set_Change_Request(Make_Push_Request_Fade_In(popup.Get()), true);
    }
}

void Screen_Multiplayer_Waiting::Display(float dt)
{
    Menu_Screen::Display(dt);
    // An ask younger than Answer_Wait does not count as waiting, so a quick answer does not make
    // the message flicker.
    const bool waiting = m_pending == Pending_Timed_Out || Busy();
    if (waiting) {
        m_pending_wave->Update(dt);
        m_gui.Draw_Text_Id("Message", Localization_Ids::Find_String_Id("menu_network_waiting_action_pending"),
                           Text_Color::Default, true, m_pending_wave.Get(), Waiting_View);
    } else {
        const s32 peer = Peer_State();
        // The state comes from the partner, so its range is checked before it indexes the table.
        // States without a text draw no message.
        if (peer >= 0 && peer <= Coop_Menu_State::max_state && g_activity[peer] != nullptr) {
            m_activity_wave->Update(dt);
            m_gui.Draw_Text_Id("Message", Localization_Ids::Find_String_Id(g_activity[peer]), Text_Color::Default,
                               true, m_activity_wave.Get(), Waiting_View);
        }
    }
    m_gui.Draw_Button_Help(Prompts(Busy(), waiting, m_may_act), Waiting_View, -1, 1.0f, "ButtonHelp");
}

u64 Screen_Multiplayer_Waiting::Prompts(bool busy, bool waiting, bool may_act)
{
    // Leaving is offered while an ask waits too; only the partner's own return to the game (the
    // busy synchronize) offers nothing.
    if (busy)
        return 0;
    // Once an ask is pending, or for a player who may not act, quitting is the only button
    // Update_Logic still responds to.
    if (waiting || !may_act)
        return Help_Quit_Game;
    return Help_Pause_Menu | Help_Book_Open | Help_Quit_Game;
}

// Normal end of the wait: both sides have met at the synchronize started in Update_Logic, and the
// screens above the game are popped.
void Screen_Multiplayer_Waiting::On_Synchronized(u32)
{
    JQZ_LOG_WARNING("Waiting screen synchronized, returning to game...");
    Set_Change_Request(Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In), true);
}

// A failed synchronize leaves by the same route as a successful one, so the player is not held on
// this page; only the log tells the two apart.
void Screen_Multiplayer_Waiting::On_Synchronize_Failed(u32)
{
    JQZ_LOG_ERROR("Waiting screen synchronizer error!");
    Set_Change_Request(Make_Pop_Request("Screen_Game", Screen_Change_Request::Fade_Out_In), true);
}

Ref_Ptr<Menu_Screen> Create_Screen_Multiplayer_Waiting(bool may_act)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Multiplayer_Waiting(may_act));
}
