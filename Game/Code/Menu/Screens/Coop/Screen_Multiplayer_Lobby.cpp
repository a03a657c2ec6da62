// Screen_Multiplayer_Lobby: the host creates the session, a client joins the listed sessions in
// order until one works. Each side acts only on the codes the other side's role may send: a client
// cannot start, kick or close the host's lobby.
#include "Menu/Screens/Coop/Screen_Multiplayer_Lobby.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Game/Overlay_Focus_Watcher.h"
#include "Input/Input.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Links.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Game/Overlay/Text_Color.h"
#include "Menu/Text_Placeholder.h"
#include "Network/Network.h"
#include "Network/Session/Online_Matching.h"
#include "Network/Session/Online_Presence.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"
#include "Util/Task_Sequence.h"

#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// Runs the co-op lobby as a state machine from creating or joining a session to the start of the
// game. Update_Logic handles input and moves between states, then Update_Post dispatches the
// queued events and lets Session_Check follow the matching object's progress and errors. The two
// machines agree through small notify codes: the host owns both ready marks, and a client asks for
// its mark to be flipped and waits for the answer. Once both marks are set the host sends the
// start, and each side leaves for the game when its matching reports that it is playing.
constexpr s32 Menu_View = 8;

// Engine keys that stand for the lobby's actions.
constexpr s32 Key_Start_A = 48;
constexpr s32 Key_Start_B = 49;
constexpr s32 Key_Start_C = 41;
constexpr s32 Key_Profile = 50;
constexpr s32 Key_Invite = 18;
constexpr s32 Key_Invite_Dialog = 21;

s32 Text_Id(const char* name) { return Localization_Ids::Find_String_Id(name); }
const char* Text(const char* name)
{
    // A name that is not found gives a negative id, which must not reach the cast to u32; callers
    // get an empty text instead.
    const s32 id = Text_Id(name);
    return id >= 0 ? L10n::Tag_DB::Get_Text(u32(id), true) : "";
}

s32 Controlling_Player()
{
    const Menu_Manager* manager = Get_Menu_Manager();
    return manager != nullptr ? manager->Get_Controlling_Player() : 0;
}

bool System_UI_On()
{
    const Overlay_Focus_Watcher* watcher = Get_Overlay_Focus_Watcher();
    return watcher != nullptr && watcher->Is_System_UI_On();
}

} // namespace

// The session list decides the role for the life of the screen: null makes this side the host, a
// list makes it the client that works through the entries.
Screen_Multiplayer_Lobby::Screen_Multiplayer_Lobby(const Game_Session_Parameters& params,
                                                   const Shared_Session_List_Ptr& sessions)
    : m_params(params), m_sessions(sessions), m_wave(Create_Wave_Modifier()), m_hosting(sessions.Get() == nullptr)
{
    if (JQZ_Pivrex_Sep_2002::Input* input = JQZ_Pivrex_Sep_2002::Input::Instance())
        m_keyboard = input->Create_Keyboard();
}

Screen_Multiplayer_Lobby::~Screen_Multiplayer_Lobby() = default;

// Without an input object no keyboard was created, so every key reads as not pressed.
bool Screen_Multiplayer_Lobby::Key(s32 key) const { return m_keyboard && m_keyboard->Was_Pressed(key); }

bool Screen_Multiplayer_Lobby::Is_Host() const
{
    // The network's own view of the role wins when there is a network; m_hosting, fixed at
    // construction, is only the fallback.
    const Network* network = Get_Coop_Menu_Network();
    return network != nullptr ? network->Is_Host() : m_hosting;
}

void Screen_Multiplayer_Lobby::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("MenuMultiplayerLobby");
    Set_Online_Presence(Online_Presence_Lobby);
}

void Screen_Multiplayer_Lobby::Exit()
{
    Menu_Screen::Exit();
    // Leaving the screen in the middle of a join must not leave the attempt running. Back cancels
    // the join itself and sets State_Leaving first, so it is not cancelled a second time here.
    if (m_state == State_Joining)
        if (Online_Matching* matching = Get_Coop_Menu_Matching())
            matching->Cancel_Join_Game();
}

// Wraps a code in a Notify_Event for the system event manager; without a manager the code is
// dropped silently. The flags decide who gets it: the lobby's codes go out with Event_Post_Send,
// except for the client's joined notice.
void Screen_Multiplayer_Lobby::Post(u32 code, u32 flags)
{
    const Notify_Event event{code};
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Post(Notify_Event::Event_Id, &event, sizeof(event), flags);
}

void Screen_Multiplayer_Lobby::On_Event(const Notify_Event* payload)
{
    const u32 code = payload->m_kind;
    // Codes 5 to 8 and above 13 belong to the in-game menus and the level flow.
    if ((code >= 5 && code <= 8) || code > Start)
        return;
    // These three codes are the only ones a client sends; the others come from the host. On the
    // host, Client_Joined gives true == true and passes, while Start gives false != true and is
    // dropped. On a client the same test works the other way round.
    const bool from_client = code == Client_Toggle_Ready || code == Client_Quit || code == Client_Joined;
    // Every code reaches this side from the peer (the host acts on its own start directly), so
    // the sender is the other role; a code that role may not send is dropped.
    if (from_client != m_hosting) {
        JQZ_LOG_WARNING("Lobby: Ignoring code %u from the %s.", code, m_hosting ? "client" : "host");
        return;
    }
    Online_Matching* matching = Get_Coop_Menu_Matching();
    switch (code) {
    case Host_Ready: m_host_ready = true; break;
    case Client_Ready: m_client_ready = true; break;
    case Host_Not_Ready: m_host_ready = false; break;
    case Client_Not_Ready:
        m_client_ready = false;
        // Second half of a client's Back: the quit question was held until the host confirmed that
        // the ready mark is gone, and it opens now. Clearing the flag first keeps a later
        // Client_Not_Ready from opening it again.
        if (m_leave_wanted) {
            m_leave_wanted = false;
            Ref_Ptr<Menu_Screen> popup(new Screen_Quit_Multiplayer_Confirm(false));
            Set_Change_Request(Make_Push_Request_Fade_In(popup.Get()), true);
        }
        break;
    case Client_Toggle_Ready:
        // Once the start is sent the ready marks no longer count, so a toggle that arrives late is
        // ignored and no answer goes back.
        if (m_state == State_Starting)
            break;
        // The host holds the real value of the client's mark. It flips it here and sends the
        // result, and the client only copies that result, so both sides show the same state.
        m_client_ready = !m_client_ready;
        JQZ_LOG("Lobby: Changing client state to %u.", m_client_ready ? 1u : 0u);
        Post(m_client_ready ? Client_Ready : Client_Not_Ready, Event_Post_Send);
        break;
    case Client_Quit:
        if (m_state == State_Starting) {
            JQZ_LOG("Lobby: Client requested quit... too late f'er.");
            break;
        }
        JQZ_LOG("Lobby: Client requested quit.");
        // The client leaves on this answer, not on its own request, so a quit refused during the
        // start keeps both sides in the game.
        Post(Quit_Answer, Event_Post_Send);
        // All three flags go back to false for the next partner. If m_client_joined stayed set,
        // State_Waiting would move on to the lobby at once with nobody there.
        m_host_ready = m_client_ready = m_client_joined = false;
        m_state = State_Waiting;
        break;
    case Quit_Answer:
        if (matching != nullptr)
            matching->Close_Game();
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
        // State_Leaving makes Session_Check return early, so closing the game here cannot bring up
        // an error screen on the way out.
        m_state = State_Leaving;
        break;
    case Kick:
        JQZ_LOG_WARNING("Received kick command.");
        Set_Change_Request(Make_Pop_Request("Screen_Multiplayer_Online", Screen_Change_Request::Fade_Out_In), true);
        break;
    case Client_Joined: m_client_joined = true; break;
    case Start:
        if (matching != nullptr)
            matching->Start_Game();
        // Only the client gets here through an event; the host sets the same state itself in
        // Update_Logic when it sends the start.
        m_state = State_Starting;
        break;
    default: break;
    }
}

// Back means something different in each phase. It is ignored while creating, between two joins
// and while starting, the same three states for which Prompts shows nothing.
void Screen_Multiplayer_Lobby::Back(Menu_Navigator& navigator)
{
    if (m_state == State_Creating || m_state == State_Join_Next || m_state == State_Starting ||
        !navigator.Back_Pressed())
        return;
    Play_Menu_Sound("fx_button_back");
    if (m_state == State_Joining) {
        if (Online_Matching* matching = Get_Coop_Menu_Matching())
            matching->Cancel_Join_Game();
        // Set before the pop so that neither Exit cancels the join again nor Session_Check reports
        // the cancelled attempt as an error.
        m_state = State_Leaving;
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    // A ready client first gives up its mark and asks the quit question only when the host's
    // Client_Not_Ready arrives. If the host has already started, it ignores the toggle, no
    // question appears and the game goes on.
    if (!m_hosting && m_client_ready) {
        Post(Client_Toggle_Ready, Event_Post_Send);
        m_leave_wanted = true;
        return;
    }
    // The host owns its mark, so it can withdraw it at once, tell the client and open the question
    // in the same step.
    if (m_hosting && m_state == State_Both_Ready) {
        m_host_ready = false;
        m_state = State_Lobby;
        Post(Host_Not_Ready, Event_Post_Send);
    }
    Ref_Ptr<Menu_Screen> popup(new Screen_Quit_Multiplayer_Confirm(m_hosting));
    Set_Change_Request(Make_Push_Request_Fade_In(popup.Get()), true);
}

// Describes the session to the matching object and asks for it to be created. The call only begins
// the work: Session_Check moves on to State_Waiting when the matching object reaches its lobby
// state.
void Screen_Multiplayer_Lobby::Create_Session()
{
    Network_Properties properties;
    properties.Set_Int(npk_user_index, Controlling_Player());
    const bool online = Get_Session_Param(m_params, Session_Param::Online_Coop) != 0;
    const bool is_public = Get_Session_Param(m_params, Session_Param::Public_Game) != 0;
    // Public and private slots together: an online public game gets 2 + 0, an online private game
    // 1 + 1, and a game that is not online 1 + 0. Session_Check on the client relies on the 2 to
    // recognise a public game.
    properties.Set_Unsigned(npk_public_slots, online && is_public ? 2u : 1u);
    properties.Set_Unsigned(npk_private_slots, online && !is_public ? 1u : 0u);
    properties.Set_Unsigned(npk_game_mode, u32(m_params.Get_Game_Mode()));
    properties.Set_Unsigned(npk_game_level, Is_Session_Param_Set(m_params, Session_Param::Start_Level)
                                                ? u32(Get_Session_Param(m_params, Session_Param::Start_Level))
                                                : 0u);
    const bool new_game = Get_Session_Param(m_params, Session_Param::New_Game) != 0;
    properties.Set_Bool(npk_is_new_game, new_game);
    properties.Set_Unsigned(npk_arcade_chapter, Is_Session_Param_Set(m_params, Session_Param::Arcade_Chapter)
                                                    ? u32(Get_Session_Param(m_params, Session_Param::Arcade_Chapter))
                                                    : 0u);
    if (!new_game) {
        // A continued story is advertised at the level of its last checkpoint.
        const u32 slot = u32(Get_Session_Param(m_params, Session_Param::Save_Slot));
        const Save* save = Save::Instance();
        const u8* begin = nullptr;
        const u8* end = nullptr;
        // A negative slot turns into a huge u32 and fails this test. Then begin stays null, no
        // image is read and the level set above remains the advertised one.
        if (save != nullptr && slot < Save::Slot_Count)
            save->Get_Slot_Data(slot, begin, end);
        Ref_Ptr<Save_Game_Data> data;
        Create_Save_Game_Data(data);
        if (begin != nullptr && data->Read_Image(begin, end)) {
            properties.Remove(npk_game_level);
            properties.Set_Unsigned(npk_game_level, data->Get_Last_Checkpoint().Get().m_words[0]);
        }
    }
    if (Online_Matching* matching = Get_Coop_Menu_Matching())
        matching->Create_Game(properties);
    m_state = State_Creating;
}

// Starts one attempt at the entry m_join_index points to. The outcome is seen in Session_Check,
// which either enters the lobby or advances the index and comes back through State_Join_Next.
void Screen_Multiplayer_Lobby::Join_Session()
{
    Network_Properties properties;
    properties.Set_Int(npk_user_index, Controlling_Player());
    const u32 count = m_sessions.Get() != nullptr ? m_sessions->m_sessions.Size() : 0;
    JQZ_LOG("Joining game %u/%u...", m_join_index, count);
    Online_Matching* matching = Get_Coop_Menu_Matching();
    if (matching != nullptr && m_join_index < count)
        matching->Join_Game(properties, m_sessions->m_sessions[m_join_index]);
    m_state = State_Joining;
}

// The host flips its own mark and announces it; the client only sends a request and leaves its
// mark alone until the host answers through On_Event.
void Screen_Multiplayer_Lobby::Ready_Toggle(Menu_Navigator& navigator)
{
    if (!navigator.Get_Controller().Was_Pressed(Action_Ready))
        return;
    Play_Menu_Sound("fx_button_select");
    if (m_hosting) {
        m_host_ready = !m_host_ready;
        Post(m_host_ready ? Host_Ready : Host_Not_Ready, Event_Post_Send);
        // Dropping to State_Lobby right away matters in the same update: State_Both_Ready checks
        // the state after this call, so a start pressed together with the ready button does
        // nothing.
        if (!m_host_ready)
            m_state = State_Lobby;
    } else {
        Post(Client_Toggle_Ready, Event_Post_Send);
    }
}

void Screen_Multiplayer_Lobby::Profile(Menu_Navigator& navigator)
{
    if (!navigator.Get_Controller().Was_Pressed(Action_Profile) && !Key(Key_Profile))
        return;
    Play_Menu_Sound("fx_button_select");
    if (Online_Matching* matching = Get_Coop_Menu_Matching())
        matching->Show_Gamer_Profile(Controlling_Player(), matching->Get_Remote_Gamer());
}

// Takes this player's ready mark away when the system's overlay opens, so the game does not start
// while they are looking elsewhere.
void Screen_Multiplayer_Lobby::Overlay_Check()
{
    const bool on = System_UI_On();
    // Acts only on the change from closed to open. A client's request is a toggle, so sending it
    // on every update while the overlay is up would switch the mark off and on again.
    if (on && !m_overlay_seen) {
        if (m_hosting && m_host_ready) {
            m_host_ready = false;
            Post(Host_Not_Ready, Event_Post_Send);
        } else if (!m_hosting && m_client_ready) {
            Post(Client_Toggle_Ready, Event_Post_Send);
        }
    }
    m_overlay_seen = on;
}

// Confirms that both players are still in the session. On false the state has already been
// changed, so the caller must stop handling the current one.
bool Screen_Multiplayer_Lobby::Partner_Check()
{
    Online_Matching* matching = Get_Coop_Menu_Matching();
    if (matching != nullptr && matching->Get_Current_Player_Cnt() == 2)
        return true;
    // A host can go on without its partner and returns to waiting with all marks cleared. A client
    // has no session without the host, so it fails, with an error that tells a lost connection
    // from a host who left.
    if (m_hosting) {
        m_state = State_Waiting;
        m_host_ready = m_client_ready = m_client_joined = false;
    } else {
        const bool lost = matching != nullptr && matching->Is_Remote_Disconnected();
        Fail(Network_Error(lost ? Network_Error::host_disconnected : Network_Error::host_left));
    }
    return false;
}

void Screen_Multiplayer_Lobby::Fail(const Network_Error& error)
{
    // With State_Failed set, Session_Check returns early, so the same error cannot request a
    // second error screen.
    m_state = State_Failed;
    Set_Change_Request(Make_Replace_Request(Create_Network_Error_Screen(error).Get(), "",
                                           Screen_Change_Request::Fade_Out_In),
                       true);
}

// Copies the host's game choice from the session into m_params, which the client then starts with.
// Everything is checked before the first write, so a false return leaves m_params as it was.
bool Screen_Multiplayer_Lobby::Take_Session_Params()
{
    const Online_Matching* matching = Get_Coop_Menu_Matching();
    if (matching == nullptr)
        return false;
    const Network_Properties& session = matching->Get_Session_Properties();
    const u32 mode = session.Get_Unsigned(npk_game_mode);
    const u32 new_game = session.Get_Bool(npk_is_new_game) ? 1u : 0u;
    const u32 chapter = session.Get_Unsigned(npk_arcade_chapter);
    // The host's values index the chapter list and pick the game: nothing unknown is taken.
    if (!Online_Matching::Are_Game_Parameters_Valid(mode, new_game, chapter)) {
        JQZ_LOG_ERROR("Lobby: the host's game parameters (mode %u, chapter %u) are not valid.", mode, chapter);
        return false;
    }
    Set_Session_Param(m_params, Session_Param::New_Game, s32(new_game));
    Set_Session_Param(m_params, Session_Param::Game_Mode, s32(mode));
    // The chapter is taken only for arcade mode; in other modes the client's own value is left
    // untouched.
    if (mode == Game_Session_Parameters::Mode_Arcade)
        Set_Session_Param(m_params, Session_Param::Arcade_Chapter, s32(chapter));
    return true;
}

// Advances the lobby by at most one state's work per call. Nothing runs while a screen change is
// pending, and that is tested again after Back because Back may have just requested one.
void Screen_Multiplayer_Lobby::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (Has_Change_Request())
        return;
    Back(navigator);
    if (Has_Change_Request())
        return;
    Online_Matching* matching = Get_Coop_Menu_Matching();
    Game_Controller& controller = navigator.Get_Controller();
    switch (m_state) {
    case State_Start:
        if (m_sessions.Get() != nullptr)
            m_state = State_Join_Next;
        else
            Create_Session();
        break;
    case State_Join_Next: Join_Session(); break;
    case State_Waiting:
        // The flag is set by the Client_Joined event, and is tested before the invite buttons so
        // that an arriving partner comes first.
        if (m_client_joined) {
            m_state = State_Lobby;
        } else if (controller.Was_Pressed(Action_Invite) || Key(Key_Invite)) {
            Play_Menu_Sound("fx_button_select");
            if (matching != nullptr) {
                Online_Matching::Session_Text text;
                text.m_user = navigator.Get_Player();
                text.m_title.Assign(Text("network_game_invitation_title"));
                char message[512];
                // The invitation text names the host in place of the %s in the localized message;
                // the result is limited to the size of the buffer.
                Fill_Placeholder(message, sizeof(message), Text("network_game_invitation_message"), "%s",
                                 matching->Get_Host_Gamer_Name());
                text.m_message.Assign(message);
                matching->Set_Session_Text(text);
            }
        } else if (controller.Was_Pressed(Action_Invite_Dialog) || Key(Key_Invite_Dialog)) {
            Play_Menu_Sound("fx_button_select");
            if (matching != nullptr)
                matching->Show_Invite_Dialog(Controlling_Player());
        }
        break;
    case State_Lobby:
        if (!Partner_Check())
            break;
        Ready_Toggle(navigator);
        Profile(navigator);
        Overlay_Check();
        if (m_host_ready && m_client_ready)
            m_state = State_Both_Ready;
        break;
    case State_Both_Ready: {
        // Either mark may have been cleared by an event or by the overlay since the last update,
        // so the pair is checked again before any start is accepted.
        if (!(m_host_ready && m_client_ready)) {
            m_state = State_Lobby;
            break;
        }
        if (!Partner_Check())
            break;
        // The keyboard's pad reads Return and Space as the ready button too: on the host, where
        // they start the game, they must not first take the host's ready mark away.
        const bool key_start = m_hosting && (Key(Key_Start_A) || Key(Key_Start_B) || Key(Key_Start_C));
        if (!key_start)
            Ready_Toggle(navigator);
        Profile(navigator);
        // Ready_Toggle may just have withdrawn the host's mark and changed the state; the start
        // below must not follow in that case.
        if (m_state != State_Both_Ready)
            break;
        const bool start = controller.Was_Pressed(Action_Start) || key_start;
        // The start needs both the role chosen at construction and the network's present view of
        // it. A client's start button falls through to the overlay check.
        if (m_hosting && Is_Host() && start) {
            Play_Menu_Sound("fx_button_select");
            // Sent to the client only: this side starts here, so a start arriving from the peer
            // can only be forged.
            Post(Start, Event_Post_Send);
            if (matching != nullptr)
                matching->Start_Game();
            m_state = State_Starting;
        } else {
            Overlay_Check();
        }
        break;
    }
    case State_Starting:
        // Both sides wait here until matching reports play. The client then takes the host's
        // settings, while the host already has its own in m_params.
        if (matching != nullptr && matching->Get_State() == Online_Matching::state_playing) {
            if (!m_hosting && !Take_Session_Params()) {
                Fail(Network_Error(Network_Error::game_not_available));
                break;
            }
            Screen_Change_Request request;
            Start_Game(request, m_params, false);
            Set_Change_Request(request, true);
            m_state = State_Leaving;
        }
        break;
    default: break;
    }
}

// Turns the matching object's errors and progress into lobby states. Errors come first, so a
// failed session is never taken for one that has reached its lobby.
void Screen_Multiplayer_Lobby::Session_Check()
{
    Online_Matching* matching = Get_Coop_Menu_Matching();
    if (matching == nullptr || m_state == State_Failed || m_state == State_Leaving)
        return;
    Network_Error error;
    matching->Get_Error(error);
    if (error.Is_Error()) {
        const u32 count = m_sessions.Get() != nullptr ? m_sessions->m_sessions.Size() : 0;
        // A failed join moves to the next entry. With three sessions, a failure at index 0 gives 1
        // < 3 and another try; a failure at index 2 gives 3, which is out of range, and the error
        // is shown.
        if (m_state == State_Joining) {
            JQZ_LOG("Joining game at %u failed.", m_join_index);
            ++m_join_index;
            if (m_join_index < count) {
                matching->Close_Game();
                // The old attempt is closed and its error cleared before the next join, so that it
                // is not counted against the next session too.
                matching->Clear_Error();
                m_state = State_Join_Next;
                return;
            }
        }
        Fail(error);
        return;
    }
    if (m_state == State_Creating && matching->Get_State() == Online_Matching::state_lobby) {
        m_state = State_Waiting;
    } else if (m_state == State_Joining && matching->Get_State() == Online_Matching::state_lobby) {
        // Two public slots mark a public game, matching what Create_Session sets; a private one
        // has a single public slot.
        const bool is_public = m_sessions->m_sessions[m_join_index]->m_public_slots == 2;
        Set_Session_Param(m_params, Session_Param::Public_Game, is_public ? 1 : 0);
        m_state = State_Lobby;
        // Tells the host that its partner is here, which takes the host from State_Waiting to
        // State_Lobby. The client sets its own flag directly, since On_Event drops this code on a
        // client.
        Post(Client_Joined, Event_Post_Send_If_Client);
        m_client_joined = true;
    }
}

void Screen_Multiplayer_Lobby::Update_Post(float dt)
{
    Menu_Screen::Update_Post(dt);
    // Events are dispatched before the session check, so the check works with the state that the
    // peer's codes have left behind.
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Dispatch(dt);
    Session_Check();
}

// Builds the help flags from the state and role alone. With both ready, the host sees back, ready
// and start, while the client sees back and ready.
u64 Screen_Multiplayer_Lobby::Prompts(s32 state, bool hosting)
{
    if (state == State_Creating || state == State_Join_Next || state == State_Starting)
        return 0;
    u64 prompts = Help_Back;
    if (state == State_Waiting)
        prompts |= Help_Network_Show_Friends;
    if (state == State_Lobby || state == State_Both_Ready)
        prompts |= Help_Network_Ready_Up;
    if (state == State_Both_Ready && hosting)
        prompts |= Help_Network_Start_Game;
    return prompts;
}

void Screen_Multiplayer_Lobby::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Button_Help(Prompts(m_state, m_hosting), Menu_View, -1, 1.0f, "ButtonHelp");
    m_wave->Update(dt);
    const Online_Matching* matching = Get_Coop_Menu_Matching();
    if (m_state == State_Creating) {
        m_gui.Draw_Text_Id("Message", Text_Id("menu_network_creating_game"), Text_Color::Default, true, m_wave.Get(),
                           Menu_View);
    } else if (m_state == State_Joining) {
        char line[128];
        const u32 count = m_sessions.Get() != nullptr ? m_sessions->m_sessions.Size() : 0;
        // The index is checked again because it can equal the count once the list is used up; the
        // line is then filled with an empty name.
        Fill_Placeholder(line, sizeof(line), Text("menu_network_joining_game"), "%s",
                         m_join_index < count ? m_sessions->m_sessions[m_join_index]->m_name.C_Str() : "");
        m_gui.Draw_Text("Message", line, Text_Color::Default, true, m_wave.Get(), 0, Menu_View, -1, 1.0f);
    } else if (m_state == State_Waiting) {
        m_gui.Draw_Text_Id("Message", Text_Id("menu_network_waiting_player"), Text_Color::Default, true, m_wave.Get(),
                           Menu_View);
    } else if ((m_state == State_Lobby || m_state == State_Both_Ready) && matching != nullptr) {
        m_gui.Draw_Text("PlayerOneName", matching->Get_Host_Gamer_Name(), Text_Color::Default, false, nullptr, 0,
                        Menu_View, -1, 1.0f);
        m_gui.Draw_Text_Id("PlayerOneState", Text_Id(m_host_ready ? "menu_network_player_ready" : "menu_network_player_not_ready"),
                           Text_Color::Default, false, nullptr, Menu_View);
        m_gui.Draw_Text("PlayerTwoName", matching->Get_Client_Gamer_Name(), Text_Color::Default, false, nullptr, 0,
                        Menu_View, -1, 1.0f);
        m_gui.Draw_Text_Id("PlayerTwoState", Text_Id(m_client_ready ? "menu_network_player_ready" : "menu_network_player_not_ready"),
                           Text_Color::Default, false, nullptr, Menu_View);
        // Only the client needs this line, since the host has the start prompt at this point.
        if (m_state == State_Both_Ready && !m_hosting)
            m_gui.Draw_Text_Id("Message", Text_Id("menu_network_waiting_host"), Text_Color::Default, true, nullptr,
                               Menu_View);
    }
}

// Callers choose the role through the list: pass a null pointer to host, or the found sessions to
// join one of them.
Ref_Ptr<Menu_Screen> Create_Multiplayer_Lobby_Screen(const Game_Session_Parameters& params,
                                                     const Shared_Session_List_Ptr& sessions)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Multiplayer_Lobby(params, sessions));
}

// The quit popup -------------------------------------------------------------------------------

Screen_Quit_Multiplayer_Confirm::Screen_Quit_Multiplayer_Confirm(bool host)
{
    Set_Texts({Text_Id(host ? "menu_quit_lobby_really_host" : "menu_quit_lobby_really_client"), Text_Id("yes"),
               Text_Id("no"), 1});
}

void Screen_Quit_Multiplayer_Confirm::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    // The answer arrives as the text id of the chosen option, so it is compared with the id and
    // not with a position. Only yes closes the session; any other answer leaves it open.
    if (chosen == Text_Id("yes")) {
        if (Online_Matching* matching = Get_Coop_Menu_Matching())
            matching->Close_Game();
        out = Make_Pop_Request("Screen_Multiplayer_Online", Screen_Change_Request::Fade_Out_In);
    } else {
        out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
    }
}
