// The co-op menu screens through a scripted pad: two machines of the online layer in one process
// meet through the parameter, search and lobby screens; what a peer's role may not send is
// ignored; a lost partner and network errors lead to the error screen and its return target.
#include "Core/Log_Capture.h"
#include "Menu/Screens/Tests/Test_Online_Platform.h"
#include "Scripted_Controller.h"
#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screen_Registry.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Links.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Lobby.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Online.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Online_Search.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "System/Command_Line_Options.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Network/Network_Impl.h"
#include "Network/Session/Online_Matching_Steam.h"
#include "Network/Online_Platform.h"
#include "Online/Online_Context.h"
#include "System/Game_Context.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Updates get this fixed time instead of a clock reading, so a loop's count fixes its menu time:
// 10 steps are about 0.167 s and 600 steps are 10 s, however fast the test itself runs.
constexpr float Step = 1.0f / 60.0f;
constexpr u32 Accept = Menu_Navigator::Control_Accept;
constexpr u32 Back = Menu_Navigator::Control_Back;
constexpr u32 Down = Menu_Navigator::Control_Down;
constexpr u32 Left = Menu_Navigator::Control_Left;
constexpr u32 Right = Menu_Navigator::Control_Right;


// Both fixtures install this as the menu sound player in SetUp and put null back in TearDown, so
// menu steps in the tests play nothing.
void Silent(const char*) {}

// Stands for the game screen: keeps the parameters the game would start with.
class Game_Stand_In final : public Menu_Screen {
public:
    // Keeps a copy of the parameters, so a test can still read them after the screen that built
    // them is gone.
    explicit Game_Stand_In(const Game_Session_Parameters& params) : m_params(params) {}
    const char* Get_Name() const override { return "Screen_Game"; }
    Game_Session_Parameters m_params;
};
// The game screens made last, newest last.
std::vector<Ref_Ptr<Game_Stand_In>> g_games;
Ref_Ptr<Menu_Screen> Make_Stand_In(const Game_Session_Parameters& params)
{
    // The list holds a reference of its own. The raw pointers Started_Game hands out therefore
    // stay valid after the request is dropped, until TearDown clears the list.
    g_games.push_back(Ref_Ptr<Game_Stand_In>(new Game_Stand_In(params)));
    // This second Ref_Ptr is made from a raw pointer the list already owns, so the two must share
    // a count kept in the object itself.
    return Ref_Ptr<Menu_Screen>(g_games.back().Get());
}

// The game screen a start request shows, directly or after the opening cinematic (which then
// leads to the game made last).
const Game_Stand_In* Started_Game(const Screen_Change_Request& request, bool* with_opening = nullptr)
{
    // Null covers a request of another kind, one without a screen, and the case where no game was
    // made yet. In these cases with_opening is left as it was, so callers check the result before
    // reading the flag.
    if (request.kind != Screen_Change_Request::Replace || !request.screen || g_games.empty())
        return nullptr;
    // The comparison goes through std::string because comparing two const char* would compare
    // addresses.
    const bool opening = std::string(request.screen->Get_Name()) == "Screen_Flash_Cinematics";
    if (with_opening != nullptr)
        *with_opening = opening;
    return opening ? g_games.back().Get() : dynamic_cast<const Game_Stand_In*>(request.screen.Get());
}

// One user of the online layer with its menus: network, system events, matching, a pad and the
// screen it shows, all registered in a game context of its own. Its steps run under that context.
struct Machine {
    // Also marks whether the machine exists: Run and Release do nothing while this is null, before
    // Make as well as after Release.
    std::unique_ptr<Online_Context> m_context;
    Game_Context m_game;
    std::unique_ptr<Network_Impl> m_network;
    std::unique_ptr<Network_Event_Link> m_event_link;
    std::unique_ptr<Event_Manager> m_events;
    std::unique_ptr<Online_Matching_Steam> m_matching;
    Coop_Menu_Links m_links;
    Menu_Navigator m_navigator;
    // Created together with the machine because Make passes its raw pointer to the navigator; the
    // pad has to stay in place for as long as the navigator is updated.
    Ref_Ptr<Scripted_Controller> m_pad{new Scripted_Controller};
    Ref_Ptr<Menu_Screen> m_screen;

    // Makes the machine's context (and its online user) current.
    class Scope {
    public:
        // Both machines live in one process and take turns, so code that touches a machine's
        // objects outside its own methods opens one of these as a named local for the length of
        // the block.
        explicit Scope(Machine& machine) : m_scope(machine.m_game) {}

    private:
        Game_Context_Scope m_scope;
    };

    // Builds the machine from the bottom up. Each object is given raw pointers to those made
    // before it: the event link to the network, the event manager to the link, the matching to
    // both network and events. Changing the order would pass on null pointers.
    void Make(const Online_Config& config)
    {
        m_context = std::make_unique<Online_Context>(config);
        // Must be set before the Scope below, which makes m_game current for the constructors that
        // follow.
        m_game.m_online_context = m_context.get();
        Scope scope(*this);
        m_network = std::make_unique<Network_Impl>();
        m_event_link = std::make_unique<Network_Event_Link>(m_network.get());
        m_events = std::make_unique<Event_Manager>(true, m_event_link.get());
        Set_Event_Managers(nullptr, m_events.get());
        Set_Coop_Menu_Links(&m_links);
        Matching_Links links;
        links.m_network = m_network.get();
        links.m_system_events = m_events.get();
        m_matching = std::make_unique<Online_Matching_Steam>(links);
        // Network and matching refer to each other. The matching got the network through its
        // links, so the way back can be closed only now that both exist.
        m_network->Set_Matching(m_matching.get());
        m_links.m_network = m_network.get();
        m_links.m_matching = m_matching.get();
        m_navigator.Set_Player(0);
        m_navigator.Set_Controller_Override(m_pad.Get());
    }
    // Takes the machine apart roughly in the reverse order of Make, under its own context. A test
    // may call it early to play a machine that vanishes; TearDown's second call then returns at
    // the null context.
    void Release()
    {
        if (!m_context)
            return;
        Scope scope(*this);
        // The screen goes first, while the network, matching and events it may still use on its
        // way out are alive.
        m_screen = Ref_Ptr<Menu_Screen>();
        m_matching.reset();
        Set_Coop_Menu_Links(nullptr);
        // The registered pointers are cleared before the event manager is destroyed, so nothing
        // can reach it through them afterwards.
        Set_Event_Managers(nullptr, nullptr);
        m_events.reset();
        m_event_link.reset();
        m_network.reset();
        m_context.reset();
        m_game.m_online_context = nullptr;
    }
    // Enters the screen and runs its first step, which builds its list.
    void Show(const Ref_Ptr<Menu_Screen>& screen)
    {
        {
            // The inner block ends this scope before Run opens its own for the first step.
            Scope scope(*this);
            // The machines have no menu manager, so Show does that part here: the old screen is
            // told to exit before the new one enters.
            if (m_screen)
                m_screen->Exit();
            m_screen = screen;
            m_screen->Enter();
        }
        Run();
    }
    // One menu step with the controls held.
    void Run(std::set<u32> held = {})
    {
        // A released machine may still be stepped. Pump_Until relies on this when a test has
        // dropped the host and keeps running the client.
        if (!m_context)
            return;
        Scope scope(*this);
        // The set replaces what was held before, so a plain Run() lets go of all controls.
        m_pad->Hold(std::move(held));
        // The network is stepped first, then the matching, then the pad's navigator, and the
        // screen last, so the screen decides on what this same step brought in.
        m_network->Update(Step);
        m_matching->Update(Step);
        m_navigator.Update(Step);
        // A screen that has asked for a change is not stepped again until Take_Request clears the
        // request, so the request stays as it was made. The network and matching go on, which
        // keeps the other machine served meanwhile.
        if (m_screen && !m_screen->Has_Change_Request()) {
            m_screen->Update_Logic(Step, m_navigator);
            m_screen->Update_Post(Step);
        }
    }
    // Presses a control for one step and lets it go.
    void Press(u32 control)
    {
        // The second step holds nothing, which separates two presses of the same control; without
        // it, two calls in a row would look like one long hold.
        Run({control});
        Run();
    }
    // Puts a bare code on the machine's system events without going through the lobby screen's
    // actions. This lets a test send what the screen's role is not entitled to send.
    void Post(u32 code)
    {
        Scope scope(*this);
        const Notify_Event event{code};
        m_events->Post(Notify_Event::Event_Id, &event, sizeof(event), Event_Post_Send);
    }
    // Copies the pending request and resets the screen's own, which also lets Run step the screen
    // again. Needs a screen to be set; the copy keeps its reference to the requested screen.
    Screen_Change_Request Take_Request()
    {
        Screen_Change_Request request = m_screen->Get_Own_Request();
        m_screen->Get_Own_Request() = Screen_Change_Request();
        return request;
    }
    // Null when no screen is set or when the screen is something other than a lobby.
    Screen_Multiplayer_Lobby* Lobby() const { return dynamic_cast<Screen_Multiplayer_Lobby*>(m_screen.Get()); }
};

// Two machines on one shared configuration, stepped in turn by Pump_Until on a single thread. The
// tests act as the menu manager themselves: they take a screen's request, check it, and pass its
// screen to Show.
class Coop_Menu_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Set_Menu_Sound_Player(Silent);
        Set_Game_Screen_Factory(Make_Stand_In);
        m_root = Testing::Make_Scratch_Folder("tessery-coop-menus-");
        // An empty path means the folder could not be made. The failure skips the test body, but
        // TearDown still runs, and Release copes with machines that were never made.
        ASSERT_FALSE(m_root.empty());
        Online_Config config;
        // Both machines are made from this one config, so they share a rendezvous folder, and the
        // folder is new for each test.
        config.m_rendezvous_dir = m_root + "/rendezvous";
        config.m_pref_dir = m_root + "/pref/";
        m_host.Make(config);
        m_client.Make(config);
    }
    void TearDown() override
    {
        // Both machines are released before the folder they were configured with is removed. The
        // factory and sound player are process-wide settings, so they are put back to null for the
        // tests that follow.
        m_client.Release();
        m_host.Release();
        g_games.clear();
        Online_Context::Clear_Current();
        Testing::Remove_Tree(m_root);
        Set_Game_Screen_Factory(nullptr);
        Set_Menu_Sound_Player(nullptr);
    }
    // Steps the host, then the client, then asks the condition, so the condition is first checked
    // after both have moved once. A false result means it did not come true in the polling time,
    // and callers turn that into a failure with ASSERT_TRUE.
    bool Pump_Until(const std::function<bool()>& done)
    {
        return Testing::Poll_Until([&] {
            m_host.Run();
            m_client.Run();
            return done();
        });
    }
    static s32 State(const Machine& machine)
    {
        // Without a lobby the answer is -1, so a poll for a lobby state simply stays unmet instead
        // of reading through a null pointer.
        const Screen_Multiplayer_Lobby* lobby = machine.Lobby();
        return lobby != nullptr ? lobby->Get_State() : -1;
    }

    // The host picks a public story game in a new slot; the client searches, picks the game and
    // joins: both lobbies hold two players.
    void Meet(bool quick = false)
    {
        // A failed ASSERT in here returns from this helper alone. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test stops as well, rather than going on to use
        // lobbies that do not exist.
        m_host.Show(Create_Screen_Game_Parameter_Select(Make_Session_Params(true)));
        m_host.Press(Down); // off the public/private row onto the slots
        m_host.Press(Accept);
        Screen_Change_Request to_lobby = m_host.Take_Request();
        ASSERT_EQ(to_lobby.kind, Screen_Change_Request::Push);
        ASSERT_STREQ(to_lobby.screen->Get_Name(), "Screen_Multiplayer_Lobby");
        m_host.Show(to_lobby.screen);
        // The client may search only once the host waits in its lobby; before that there might be
        // no game to find.
        ASSERT_TRUE(Pump_Until([&] { return State(m_host) == Screen_Multiplayer_Lobby::State_Waiting; }));

        m_client.Show(Create_Screen_Multiplayer_Online_Search(quick));
        // A plain pointer for the typed calls; the machine's m_screen owns the search screen and
        // keeps it alive until the lobby is shown.
        auto* search = dynamic_cast<Screen_Multiplayer_Online_Search*>(m_client.m_screen.Get());
        if (quick) {
            // A quick match goes straight to the lobby with what it found.
            ASSERT_TRUE(Pump_Until([&] { return search->Has_Change_Request(); }));
        } else {
            ASSERT_TRUE(Pump_Until([&] { return search->Get_State() == Screen_Multiplayer_Online_Search::State_Browsing; }));
            m_client.Press(Accept);
        }
        Screen_Change_Request join = m_client.Take_Request();
        // The quick search replaces itself with the lobby, while the browsed list pushes the lobby
        // on top and so remains beneath it.
        ASSERT_EQ(join.kind, quick ? Screen_Change_Request::Replace : Screen_Change_Request::Push);
        ASSERT_STREQ(join.screen->Get_Name(), "Screen_Multiplayer_Lobby");
        m_client.Show(join.screen);
        ASSERT_TRUE(Pump_Until([&] {
            return State(m_host) == Screen_Multiplayer_Lobby::State_Lobby &&
                   State(m_client) == Screen_Multiplayer_Lobby::State_Lobby;
        }));
    }

    // Declared before the machines and therefore destroyed after them, so it captures from before
    // they are made until they are gone.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    std::string m_root;
    Machine m_host, m_client;
};

// A screen of a given name that asks for what the test hands it.
class Named_Screen final : public Menu_Screen {
public:
    explicit Named_Screen(const char* name) : m_name(name) {}
    const char* Get_Name() const override { return m_name.c_str(); }
    void Update_Logic(float dt, Menu_Navigator& navigator) override
    {
        // The base class steps first; the handed-in request is set afterwards.
        Menu_Screen::Update_Logic(dt, navigator);
        if (m_next.kind != Screen_Change_Request::None) {
            Set_Change_Request(m_next, false);
            // Cleared once passed on, so one request given by the test leads to one screen change
            // and is not repeated on the next step.
            m_next = Screen_Change_Request();
        }
    }
    std::string m_name;
    Screen_Change_Request m_next;
};

} // namespace

TEST_F(Coop_Menu_Test, Host_And_Client_Meet_Get_Ready_And_Start_The_Hosts_Game_Together)
{
    ASSERT_NO_FATAL_FAILURE(Meet());
    // These references stay good after Take_Request, because the machines keep holding their
    // lobbies in m_screen.
    Screen_Multiplayer_Lobby& host = *m_host.Lobby();
    Screen_Multiplayer_Lobby& client = *m_client.Lobby();
    EXPECT_TRUE(host.Is_Client_Joined());
    EXPECT_EQ(Get_Session_Param(client.Get_Params(), Session_Param::Public_Game), 1)
        << "the host's public game has two public slots";

    // Start before both are ready does nothing.
    m_host.Press(Screen_Multiplayer_Lobby::Action_Start);
    EXPECT_EQ(host.Get_State(), Screen_Multiplayer_Lobby::State_Lobby);

    // The client's ready goes through the host, which answers it; the host's own is told.
    m_client.Press(Screen_Multiplayer_Lobby::Action_Ready);
    m_host.Press(Screen_Multiplayer_Lobby::Action_Ready);
    ASSERT_TRUE(Pump_Until([&] {
        return host.Get_State() == Screen_Multiplayer_Lobby::State_Both_Ready &&
               client.Get_State() == Screen_Multiplayer_Lobby::State_Both_Ready;
    }));
    EXPECT_TRUE(client.Is_Host_Ready());
    EXPECT_TRUE(host.Is_Client_Ready());
    // Both machines write to the same log, so this shows that the line was written but not by
    // which of them.
    EXPECT_TRUE(m_log->Contains("Lobby: Changing client state to 1."));

    // A client cannot start.
    m_client.Press(Screen_Multiplayer_Lobby::Action_Start);
    EXPECT_EQ(client.Get_State(), Screen_Multiplayer_Lobby::State_Both_Ready);

    m_host.Press(Screen_Multiplayer_Lobby::Action_Start);
    // The host alone pressed start. The client's request appears once the start has reached it
    // over the session, so both are pumped until each has one.
    ASSERT_TRUE(Pump_Until([&] { return host.Has_Change_Request() && client.Has_Change_Request(); }));
    for (Machine* machine : {&m_host, &m_client}) {
        bool opening = false;
        const Game_Stand_In* game = Started_Game(machine->Take_Request(), &opening);
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(opening) << "a new story game opens with its cinematic";
        EXPECT_EQ(Get_Session_Param(game->m_params, Session_Param::Online_Coop), 1);
        EXPECT_EQ(Get_Session_Param(game->m_params, Session_Param::New_Game), 1);
        EXPECT_EQ(game->m_params.Get_Game_Mode(), Game_Session_Parameters::Mode_Story);
    }
}

TEST_F(Coop_Menu_Test, Codes_The_Senders_Role_May_Not_Send_Are_Ignored)
{
    ASSERT_NO_FATAL_FAILURE(Meet());
    Screen_Multiplayer_Lobby& host = *m_host.Lobby();
    Screen_Multiplayer_Lobby& client = *m_client.Lobby();
    struct Row {
        const char* what;
        bool from_client;
        u32 code;
    };
    const Row rows[] = {
        {"a client's start", true, Screen_Multiplayer_Lobby::Start},
        {"a client's kick", true, Screen_Multiplayer_Lobby::Kick},
        {"a client's close", true, Screen_Multiplayer_Lobby::Quit_Answer},
        {"a client marking the host ready", true, Screen_Multiplayer_Lobby::Host_Ready},
        {"a client marking itself ready without the host", true, Screen_Multiplayer_Lobby::Client_Ready},
        {"a host's quit request", false, Screen_Multiplayer_Lobby::Client_Quit},
        {"a host toggling the client", false, Screen_Multiplayer_Lobby::Client_Toggle_Ready},
    };
    // The rows share one meeting, so each must leave both lobbies exactly as it found them; the
    // row's text in the messages tells which one did not.
    for (const Row& row : rows) {
        (row.from_client ? m_client : m_host).Post(row.code);
        // There is no event to poll for when a code is to be ignored, so each gets 30 steps on
        // both sides, half a second of menu time, to arrive and do harm. The seven rows take 210
        // steps.
        for (int i = 0; i < 30; ++i) {
            m_host.Run();
            m_client.Run();
        }
        EXPECT_EQ(host.Get_State(), Screen_Multiplayer_Lobby::State_Lobby) << row.what;
        EXPECT_EQ(client.Get_State(), Screen_Multiplayer_Lobby::State_Lobby) << row.what;
        EXPECT_FALSE(host.Has_Change_Request()) << row.what;
        EXPECT_FALSE(client.Has_Change_Request()) << row.what;
        EXPECT_FALSE(host.Is_Host_Ready() || host.Is_Client_Ready()) << row.what;
        EXPECT_FALSE(client.Is_Host_Ready() || client.Is_Client_Ready()) << row.what;
        // Checked apart from the lobby state, because a start that took hold would also show in
        // the host's matching.
        EXPECT_NE(m_host.m_matching->Get_State(), Online_Matching::state_playing) << row.what;
    }
}

TEST_F(Coop_Menu_Test, A_Ready_Client_Asks_The_Host_To_Clear_Its_Mark_Before_The_Quit_Popup)
{
    ASSERT_NO_FATAL_FAILURE(Meet());
    Screen_Multiplayer_Lobby& host = *m_host.Lobby();
    Screen_Multiplayer_Lobby& client = *m_client.Lobby();
    m_client.Press(Screen_Multiplayer_Lobby::Action_Ready);
    ASSERT_TRUE(Pump_Until([&] { return client.Is_Client_Ready(); }));
    // A single client step with the host standing still: the host cannot have answered yet, so a
    // popup at this point would have been opened without waiting. The control is let go by the
    // first step of the pump below.
    m_client.Run({Back});
    EXPECT_FALSE(client.Has_Change_Request()) << "no popup before the host answers";
    ASSERT_TRUE(Pump_Until([&] { return client.Has_Change_Request(); }));
    const Screen_Change_Request request = m_client.Take_Request();
    ASSERT_TRUE(request.screen);
    EXPECT_STREQ(request.screen->Get_Name(), "Screen_Quit_Multiplayer_Confirm");
    // The mark must be gone on both sides, not just on the one that asked.
    EXPECT_FALSE(host.Is_Client_Ready());
    EXPECT_FALSE(client.Is_Client_Ready());
}

TEST_F(Coop_Menu_Test, A_Client_Leaving_Returns_The_Host_To_Waiting)
{
    ASSERT_NO_FATAL_FAILURE(Meet());
    {
        Machine::Scope scope(m_client);
        // Closes the session directly in the matching, so the client leaves without the lobby's
        // own quit exchange.
        m_client.m_matching->Close_Game();
    }
    // The client has no screen from here on, but Run still steps its network and matching, so the
    // host can learn that it left.
    m_client.m_screen = Ref_Ptr<Menu_Screen>();
    ASSERT_TRUE(Pump_Until([&] { return State(m_host) == Screen_Multiplayer_Lobby::State_Waiting; }));
    EXPECT_FALSE(m_host.Lobby()->Is_Client_Joined());
    EXPECT_FALSE(m_host.Lobby()->Has_Change_Request()) << "the host keeps its lobby open";
}

TEST_F(Coop_Menu_Test, A_Host_Lost_In_The_Lobby_Sends_The_Client_To_The_Error_Screen)
{
    ASSERT_NO_FATAL_FAILURE(Meet(true));
    // Destroys the whole host, network and context included, with no goodbye from its lobby. The
    // pump below then steps the client alone.
    m_host.Release();
    ASSERT_TRUE(Pump_Until([&] { return m_client.m_screen->Has_Change_Request(); }));
    const Screen_Change_Request request = m_client.Take_Request();
    ASSERT_EQ(request.kind, Screen_Change_Request::Replace);
    auto* error = dynamic_cast<Screen_Network_Error*>(request.screen.Get());
    ASSERT_NE(error, nullptr);
    // Either code will do: the test settles that the loss of the host is reported, not which of
    // the two ways the client noticed it.
    EXPECT_TRUE(error->Get_Error().Is(Network_Error::host_left) || error->Get_Error().Is(Network_Error::host_disconnected))
        << error->Get_Error().Get_Code();
}

TEST_F(Coop_Menu_Test, A_Found_Session_Naming_An_Unknown_Mode_Or_Level_Shows_Neither)
{
    {
        // The host creates its game straight through the matching, because the parameter screen
        // offers no such mode or level to choose.
        Machine::Scope scope(m_host);
        Network_Properties properties;
        properties.Set_Int(npk_user_index, 0);
        properties.Set_Unsigned(npk_public_slots, 2);
        properties.Set_Unsigned(npk_private_slots, 0);
        properties.Set_Unsigned(npk_game_mode, 9);
        properties.Set_Unsigned(npk_game_level, 0xDEADBEEF);
        properties.Set_Unsigned(npk_arcade_chapter, 77);
        properties.Set_Bool(npk_is_new_game, true);
        m_host.m_matching->Create_Game(properties);
    }
    ASSERT_TRUE(Pump_Until([&] { return m_host.m_matching->Get_State() == Online_Matching::state_lobby; }));
    auto* search = new Screen_Multiplayer_Online_Search(false);
    // The Ref_Ptr passed to Show takes ownership; search stays usable while the client shows that
    // screen.
    m_client.Show(Ref_Ptr<Menu_Screen>(search));
    ASSERT_TRUE(Pump_Until([&] { return search->Get_State() == Screen_Multiplayer_Online_Search::State_Browsing; }));
    // Display and Get_Level_Text are called directly rather than through Run, so the client's
    // context has to be made current here for the rest of the test.
    Machine::Scope scope(m_client);
    // The row is drawn from the lobby's own values: nothing may be looked up by them unchecked.
    search->Display(Step);
    // A session built by hand with the same odd mode and level lets the text lookup be checked on
    // its own, apart from what drawing the row does.
    Available_Network_Session session("Host's Lobby", "", 2, 0, 0, 0.0f, Network_Properties(), Network_Address());
    session.m_properties.Set_Unsigned(npk_game_mode, 9);
    session.m_properties.Set_Unsigned(npk_game_level, 0xDEADBEEF);
    EXPECT_STREQ(search->Get_Level_Text(session).C_Str(), "");
}

TEST_F(Coop_Menu_Test, A_Quick_Match_That_Finds_Nothing_Offers_To_Create_A_Game)
{
    // The host machine exists but has opened no game, so this search has nothing to join.
    m_client.Show(Create_Screen_Multiplayer_Online_Search(true));
    ASSERT_TRUE(Pump_Until([&] { return m_client.m_screen->Has_Change_Request(); }));
    const Screen_Change_Request request = m_client.Take_Request();
    ASSERT_EQ(request.kind, Screen_Change_Request::Replace);
    ASSERT_STREQ(request.screen->Get_Name(), "Screen_Create_Game_Confirm");
    Screen_Change_Request yes;
    // Answers the popup without showing it: the option is picked by its string id, and the request
    // it leads to is written into yes. The static_cast leans on the name check just above.
    static_cast<Popup_Screen*>(request.screen.Get())->Make_Option_Request(yes, Localization_Ids::Find_String_Id("yes"));
    ASSERT_EQ(yes.kind, Screen_Change_Request::Replace);
    auto* select = dynamic_cast<Screen_Game_Parameter_Select*>(yes.screen.Get());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(Get_Session_Param(select->Get_Params(), Session_Param::Online_Coop), 1);
    EXPECT_TRUE(select->Is_On_Game_Type_Row());
}

// ---------------------------------------------------------------------------------------------
// One machine

class Coop_Menu_Local_Test : public ::testing::Test {
protected:
    // The local fixture shows one screen with a pad and a navigator and makes no online machine.
    // Tests needing a network, a platform or a menu stack set these up themselves.
    void SetUp() override
    {
        Set_Menu_Sound_Player(Silent);
        Set_Game_Screen_Factory(Make_Stand_In);
        m_navigator.Set_Player(0);
        m_navigator.Set_Controller_Override(m_pad.Get());
    }
    void TearDown() override
    {
        // The manager goes before the game list and the factory, so the screens on its stack are
        // dropped while both are still in place.
        m_manager.Reset();
        g_games.clear();
        Set_Game_Screen_Factory(nullptr);
        Set_Menu_Sound_Player(nullptr);
    }
    // Enters the screen and runs its first step, which builds its list.
    void Show(const Ref_Ptr<Menu_Screen>& screen)
    {
        // Unlike the machine's Show, this does not call Exit on the screen before; that screen is
        // merely let go, so pointers a test kept to it end here.
        m_screen = screen;
        m_screen->Enter();
        Run();
    }
    void Run(std::set<u32> held = {})
    {
        m_pad->Hold(std::move(held));
        m_navigator.Update(Step);
        // Unlike the machine's Run, the screen is stepped even when it already holds a request. It
        // must not be null.
        m_screen->Update_Logic(Step, m_navigator);
        m_screen->Update_Post(Step);
    }
    void Press(u32 control)
    {
        Run({control});
        Run();
    }
    // A menu manager whose stack holds screens of these names, bottom first.
    void Stack(const std::vector<const char*>& names)
    {
        // The list needs at least one name, since the first screen is what the manager is created
        // with.
        Ref_Ptr<Named_Screen> below(new Named_Screen(names[0]));
        Create_Menu_Manager(m_manager, below.Get());
        m_manager->Update(Step);
        for (size_t i = 1; i < names.size(); ++i) {
            Ref_Ptr<Named_Screen> next(new Named_Screen(names[i]));
            // The topmost screen asks for the next one itself: it turns m_next into a change
            // request in its own logic step, and the manager then carries out the push.
            below->m_next = Make_Push_Request(next.Get(), Screen_Change_Request::Cut);
            // The manager may need several steps for a change. For i = 1 the stack starts at 1 and
            // the loop ends when it reaches 2; the cap of 600 steps turns a push that does not
            // happen into a failed assert instead of a hang.
            for (int step = 0; step < 600 && m_manager->Get_Stack_Count() <= s32(i); ++step)
                m_manager->Update(Step);
            ASSERT_EQ(m_manager->Get_Stack_Count(), s32(i + 1));
            // The screen just pushed is now on top, so the next push must be asked from it.
            below = next;
        }
    }

    Menu_Navigator m_navigator;
    Ref_Ptr<Scripted_Controller> m_pad{new Scripted_Controller};
    Ref_Ptr<Menu_Screen> m_screen;
    Owner_Ptr<Menu_Manager> m_manager;
};

TEST_F(Coop_Menu_Local_Test, Modes_Reach_Challenge_Rooms_Only_Online_And_The_Online_List_Returns_To_The_Game_Type_Row)
{
    struct Row {
        bool online;
        std::vector<u32> presses;
        s32 mode;
        bool on_type_row;
    };
    // The mode starts at 0 and stops at its ends. Alone, three rights give 0, 1, 1, 1; online they
    // give 0, 1, 2, 2. Online the list begins on the public/private row, so a down has to come
    // first before left and right change the mode.
    const Row rows[] = {
        {false, {Right, Right, Right}, 1, false},
        {false, {Right, Left, Left}, 0, false},
        {true, {Down, Right, Right, Right}, 2, false},
        {true, {Right}, 0, true},                        // public/private moves, not the mode
        {true, {Down, Down, Down, Down, Down}, 0, false}, // no wrap past the last slot
        {true, {Down, Menu_Navigator::Control_Up}, 0, true},
    };
    for (const Row& row : rows) {
        auto* screen = new Screen_Game_Parameter_Select(Make_Session_Params(row.online));
        Show(Ref_Ptr<Menu_Screen>(screen));
        for (u32 control : row.presses)
            Press(control);
        EXPECT_EQ(screen->Get_Params().Get_Game_Mode(), row.mode) << row.online << " " << row.presses.size();
        EXPECT_EQ(screen->Is_On_Game_Type_Row(), row.on_type_row) << row.online << " " << row.presses.size();
    }
    // Off the row, right on the public/private choice makes a private game.
    auto* screen = new Screen_Game_Parameter_Select(Make_Session_Params(true));
    Show(Ref_Ptr<Menu_Screen>(screen));
    Press(Right);
    EXPECT_EQ(Get_Session_Param(screen->Get_Params(), Session_Param::Public_Game), 0);
    // Alone, down from the last slot wraps to the first.
    auto* alone = new Screen_Game_Parameter_Select(Make_Session_Params(false));
    Show(Ref_Ptr<Menu_Screen>(alone));
    Press(Down);
    Press(Down);
    Press(Down);
    // Alone there is no public/private row and the list starts at slot 0, so three downs go 1, 2
    // and back to 0. The online row above with five downs stays on the last slot instead.
    EXPECT_EQ(alone->Get_Selected_Index(), 0);
}

TEST_F(Coop_Menu_Local_Test, An_Empty_Slot_Starts_A_New_Story_Game_Over_The_Title_With_Its_Opening)
{
    Show(Create_Screen_Game_Parameter_Select(Make_Session_Params(false)));
    // One down from slot 0 selects the second slot, which the game receives as Save_Slot 1: slots
    // count from zero.
    Press(Down);
    Press(Accept);
    // A copy and not a reference, because Start_Game below fills this variable again.
    Screen_Change_Request request = m_screen->Get_Own_Request();
    ASSERT_EQ(request.kind, Screen_Change_Request::Replace);
    EXPECT_EQ(std::string(request.name.C_Str()), "Screen_Title");
    EXPECT_EQ(request.style, 1);
    bool opening = false;
    const Game_Stand_In* game = Started_Game(request, &opening);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(opening);
    EXPECT_EQ(Get_Session_Param(game->m_params, Session_Param::Save_Slot), 1);
    EXPECT_EQ(Get_Session_Param(game->m_params, Session_Param::New_Game), 1);
    // The level must be left unset, which is not the same as being set to 0; these parameters keep
    // the two apart.
    EXPECT_FALSE(Is_Session_Param_Set(game->m_params, Session_Param::Start_Level));

    // Continuing a saved game, or skipping, shows the game at once.
    Game_Session_Parameters params = game->m_params;
    Set_Session_Param(params, Session_Param::New_Game, 0);
    Start_Game(request, params, false);
    ASSERT_NE(Started_Game(request, &opening), nullptr);
    EXPECT_FALSE(opening);
}

TEST_F(Coop_Menu_Local_Test, The_Error_Screen_Returns_To_The_Online_Menu_Only_For_A_Signed_In_User_Still_Connected)
{
    struct Row {
        std::vector<const char*> stack;
        bool signed_in;
        u32 code;
        const char* target;
        const char* logged; // the error line names the code's text
    };
    // The user goes back to the online menu if signed in and the error is not a lost connection:
    // host_left gives Screen_Multiplayer_Online, connection_lost gives Screen_Main. Signed out,
    // host_left gives Screen_Main too. Where Screen_Main is not on the stack, the target falls to
    // Screen_Title. Code 43 has no text of its own, so its number is logged, and it still counts
    // as connected.
    const Row rows[] = {
        {{"Screen_Title", "Screen_Main", "Screen_Multiplayer_Online"}, true, Network_Error::host_left, "Screen_Multiplayer_Online",
         "ne_host_left_xb"},
        {{"Screen_Title", "Screen_Main", "Screen_Multiplayer_Online"}, true, Network_Error::connection_lost, "Screen_Main",
         "ne_connection_lost_steam"},
        {{"Screen_Title", "Screen_Main", "Screen_Multiplayer_Online"}, false, Network_Error::host_left, "Screen_Main",
         "ne_host_left_xb"},
        {{"Screen_Title", "Screen_Multiplayer_Online"}, true, Network_Error::disconnected, "Screen_Title",
         "ne_disconnected_xb"},
        {{"Screen_Title", "Screen_Multiplayer_Online"}, true, 41, "Screen_Title", "ne_cable_not_connected_xb"},
        {{"Screen_Title", "Screen_Main", "Screen_Multiplayer_Online"}, true, 43, "Screen_Multiplayer_Online", "code 43"},
    };
    for (const Row& row : rows) {
        Test_Platform platform;
        // Set before the error screen is made, since the sign-in state takes part in choosing the
        // target.
        platform.m_user.m_signed_in = row.signed_in;
        ASSERT_NO_FATAL_FAILURE(Stack(row.stack));
        Ref_Ptr<Screen_Network_Error> screen(new Screen_Network_Error(Network_Error(row.code)));
        // Opened for each row after the stack is built, so the one matching line expected below
        // comes from showing this row's screen.
        JQZ_Core_Dec_2005::Scoped_Log_Capture log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                         JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
        Show(Ref_Ptr<Menu_Screen>(screen.Get()));
        const std::vector<JQZ_Core_Dec_2005::Captured_Log_Line> lines = log->Find("Screen_Network_Error: ");
        ASSERT_EQ(lines.size(), 1u) << row.code;
        EXPECT_EQ(lines[0].m_channel, JQZ_Core_Dec_2005::Log_Channel_Error) << row.code;
        EXPECT_EQ(lines[0].m_text, std::string("Screen_Network_Error: ") + row.logged);
        EXPECT_EQ(std::string(screen->Get_Target().C_Str()), row.target) << row.code;
        // A message gains a second line just when the screen returns to the title, so the line
        // break is tested against the target.
        const bool title_line = std::string(screen->Get_Message().C_Str()).find('\n') != std::string::npos;
        EXPECT_EQ(title_line, std::string(row.target) == "Screen_Title") << row.code;
        Press(Accept);
        const Screen_Change_Request& request = screen->Get_Own_Request();
        // Accept pops back down to the named screen on the stack; it does not create a new one.
        EXPECT_EQ(request.kind, Screen_Change_Request::Pop);
        EXPECT_EQ(std::string(request.name.C_Str()), row.target);
        // Each row builds its own stack, so this one is dropped before the row's platform goes out
        // of scope.
        m_manager.Reset();
    }
}

TEST_F(Coop_Menu_Local_Test, The_Online_Menu_Checks_Sign_In_And_Privileges_Before_Offering_Its_Choices)
{
    struct Row {
        bool signed_in;
        bool unrestricted;
        u32 error; // 0: the menu
    };
    // Sign-in and privileges are each failed alone, and the last row passes both and reaches the
    // menu.
    const Row rows[] = {{false, true, Network_Error::user_not_signed_in}, {true, false, 39}, {true, true, 0}};
    for (const Row& row : rows) {
        Test_Platform platform;
        platform.m_user.m_signed_in = row.signed_in;
        platform.m_user.m_unrestricted = row.unrestricted;
        Network_Impl network;
        Coop_Menu_Links links;
        links.m_network = &network;
        Set_Coop_Menu_Links(&links);
        auto* online = new Screen_Multiplayer_Online(Make_Session_Params(true), false);
        Show(Ref_Ptr<Menu_Screen>(online));
        // The checks may take more than one step, so up to five are allowed. The loop stops early
        // at a request, and the row without an error runs through all five.
        for (int i = 0; i < 5 && !online->Has_Change_Request(); ++i)
            Run();
        if (row.error != 0) {
            const Screen_Change_Request& request = online->Get_Own_Request();
            ASSERT_EQ(request.kind, Screen_Change_Request::Replace) << row.error;
            auto* error = dynamic_cast<Screen_Network_Error*>(request.screen.Get());
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->Get_Error().Get_Code(), row.error);
        } else {
            EXPECT_EQ(online->Get_State(), Screen_Multiplayer_Online::State_Menu);
            // Two downs move from the first line to the third.
            Press(Down);
            Press(Down);
            Press(Accept);
            const Screen_Change_Request& request = online->Get_Own_Request();
            ASSERT_EQ(request.kind, Screen_Change_Request::Push);
            auto* select = dynamic_cast<Screen_Game_Parameter_Select*>(request.screen.Get());
            ASSERT_NE(select, nullptr) << "the third line creates a game";
            EXPECT_EQ(Get_Session_Param(select->Get_Params(), Session_Param::Online_Coop), 1);
        }
        // The network and the links are locals of this loop, so the screen using them is dropped
        // and the links are unregistered before they go out of scope.
        m_screen = Ref_Ptr<Menu_Screen>();
        Set_Coop_Menu_Links(nullptr);
    }
}

TEST(Coop_Menu_Registry, The_Main_Menus_Names_Make_The_Co_Op_Entry_Screens_And_A_Full_Registry_Refuses)
{
    // These two names are made without any registration in this test, so they must be known to the
    // screen registry already.
    Ref_Ptr<Menu_Screen> online = Make_Menu_Screen("Screen_Multiplayer_Online");
    ASSERT_TRUE(online);
    EXPECT_STREQ(online->Get_Name(), "Screen_Multiplayer_Online");
    Ref_Ptr<Menu_Screen> new_game = Make_Menu_Screen("Screen_Game_Parameter_Select");
    auto* alone = dynamic_cast<Screen_Game_Parameter_Select*>(new_game.Get());
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(Get_Session_Param(alone->Get_Params(), Session_Param::Online_Coop), 0);
    // Online_Coop is 0 here but explicitly set, which tells a game chosen to be played alone from
    // one where nothing was decided.
    EXPECT_TRUE(Is_Session_Param_Set(alone->Get_Params(), Session_Param::Online_Coop));

    JQZ_Core_Dec_2005::Scoped_Log_Capture log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    // These 33 names are more than the registry has room for. The text checked below ends in a
    // bare D, so it matches whichever of D0, D1 and D2 is refused.
    static const char* const names[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B0",
                                        "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "C0", "C1",
                                        "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "D0", "D1", "D2"};
    auto make = []() { return Ref_Ptr<Menu_Screen>(new Named_Screen("Registered")); };
    bool all = true;
    // The registration stands first in the && so that it still runs after an earlier refusal; the
    // other way round, the first false would skip the remaining names.
    for (const char* name : names)
        all = Register_Menu_Screen(name, make) && all;
    EXPECT_FALSE(all) << "the registry holds " << Max_Registered_Screens;
    EXPECT_TRUE(log->Contains("Screen_Registry: no room for D"));
    // Names accepted before the registry was full must go on working after the refusals.
    EXPECT_STREQ(Make_Menu_Screen("A5")->Get_Name(), "Registered");
    EXPECT_FALSE(Make_Menu_Screen("Screen_Nobody_Makes"));
    // The registry is shared by the whole process, so the names are removed for later tests.
    Clear_Registered_Menu_Screens();
}

// ---------------------------------------------------------------------------------------------
// Waiting for the partner in a game

namespace {

// A session whose error the test sets.
class Error_Matching final : public Online_Matching {
public:
    // Reports the same code on each call until the test changes it; the initial 0 makes a waiting
    // screen carry on.
    void Get_Error(Network_Error& out) const override { out = Network_Error(m_code); }
    // Stays at two players even with an error set, so a test that sets an error exercises the
    // error alone and not a missing partner.
    u32 Get_Current_Player_Cnt() const override { return 2; }
    u32 m_code = 0;
};

// These makers stand in for the pages a granted answer opens. The tests tell them apart by name,
// so no real pause or map screen is needed.
Ref_Ptr<Menu_Screen> Make_Pause() { return Ref_Ptr<Menu_Screen>(new Named_Screen("Screen_Pause")); }
Ref_Ptr<Menu_Screen> Make_Level_Map() { return Ref_Ptr<Menu_Screen>(new Named_Screen("Screen_Ingame_Level_Map")); }
Ref_Ptr<Menu_Screen> Make_Pause_Quit() { return Ref_Ptr<Menu_Screen>(new Named_Screen("Screen_Pause_Quit")); }

} // namespace

class Coop_Menu_Waiting_Test : public Coop_Menu_Local_Test {
protected:
    void SetUp() override
    {
        Coop_Menu_Local_Test::SetUp();
        // Registered before a test shows its screen, so the waiting screen finds the event manager
        // that the test posts to.
        Set_Event_Managers(nullptr, &m_events);
        Register_Menu_Screen("Screen_Pause", Make_Pause);
        Register_Menu_Screen("Screen_Ingame_Level_Map", Make_Level_Map);
        Register_Menu_Screen("Screen_Pause_Quit", Make_Pause_Quit);
    }
    void TearDown() override
    {
        // The screen must go here and not with the fixture: m_events belongs to the derived class
        // and is destroyed before the base's m_screen, which would then outlive the events it
        // listens to.
        m_screen = Ref_Ptr<Menu_Screen>();
        Clear_Registered_Menu_Screens();
        Set_Event_Managers(nullptr, nullptr);
        Coop_Menu_Local_Test::TearDown();
    }
    Error_Matching m_matching;
    Event_Manager m_events{false};
};

TEST_F(Coop_Menu_Waiting_Test, Only_The_Answer_To_This_Screens_Own_Ask_Opens_A_Page)
{
    struct Row {
        u32 ask; // the action pressed first (0: none)
        u32 code;
        s32 kind;
        const char* name;
    };
    const Row rows[] = {
        {Screen_Multiplayer_Waiting::Action_Pause, Screen_Multiplayer_Waiting::Pause_Granted, Screen_Change_Request::Replace, "Screen_Pause"},
        {Screen_Multiplayer_Waiting::Action_Map, Screen_Multiplayer_Waiting::Map_Granted, Screen_Change_Request::Replace, "Screen_Ingame_Level_Map"},
        {Screen_Multiplayer_Waiting::Action_Quit, Screen_Multiplayer_Waiting::Quit_Granted, Screen_Change_Request::Push, "Screen_Pause_Quit"},
        // Answers nobody asked for, or to another ask, are dropped.
        {0, Screen_Multiplayer_Waiting::Pause_Granted, Screen_Change_Request::None, nullptr},
        {0, Screen_Multiplayer_Waiting::Map_Granted, Screen_Change_Request::None, nullptr},
        {0, Screen_Multiplayer_Waiting::Quit_Granted, Screen_Change_Request::None, nullptr},
        {Screen_Multiplayer_Waiting::Action_Map, Screen_Multiplayer_Waiting::Pause_Granted, Screen_Change_Request::None, nullptr},
        {Screen_Multiplayer_Waiting::Action_Pause, Screen_Multiplayer_Waiting::Quit_Granted, Screen_Change_Request::None, nullptr},
        // Codes that are no answer are other listeners'.
        {0, Screen_Multiplayer_Waiting::Ask_Map, Screen_Change_Request::None, nullptr},
        {0, 13, Screen_Change_Request::None, nullptr},
    };
    for (const Row& row : rows) {
        auto* waiting = new Screen_Multiplayer_Waiting(true);
        Show(Ref_Ptr<Menu_Screen>(waiting));
        if (row.ask != 0)
            Press(row.ask);
        const Notify_Event event{row.code};
        // Posted locally, as if the partner's answer had just arrived on this machine; the
        // Dispatch that follows delivers it to the screen.
        m_events.Post(Notify_Event::Event_Id, &event, sizeof(event), Event_Post_Local);
        m_events.Dispatch(Step);
        const Screen_Change_Request& request = m_screen->Get_Own_Request();
        EXPECT_EQ(request.kind, row.kind) << row.ask << " " << row.code;
        if (row.name != nullptr && request.screen) {
            EXPECT_STREQ(request.screen->Get_Name(), row.name);
        }
        // Separates the three answers from other codes. An answer nobody waited for is dropped and
        // counted, while Ask_Map or 13 is passed over without being counted.
        const bool answer = row.code == Screen_Multiplayer_Waiting::Pause_Granted ||
                            row.code == Screen_Multiplayer_Waiting::Map_Granted ||
                            row.code == Screen_Multiplayer_Waiting::Quit_Granted;
        // Asking for the map and getting Pause_Granted counts 1, asking for pause and getting
        // Pause_Granted counts 0, and code 13 with no ask counts 0.
        EXPECT_EQ(waiting->Get_Unasked_Answer_Count(), answer && row.name == nullptr ? 1u : 0u) << row.ask << " " << row.code;
    }
    // An answer is taken once: the same answer again opens nothing more.
    auto* waiting = new Screen_Multiplayer_Waiting(true);
    Show(Ref_Ptr<Menu_Screen>(waiting));
    Press(Screen_Multiplayer_Waiting::Action_Map);
    const Notify_Event granted{Screen_Multiplayer_Waiting::Map_Granted};
    // Both answers are queued before one dispatch. The first uses up the ask and the second finds
    // none, which makes the count 1.
    m_events.Post(Notify_Event::Event_Id, &granted, sizeof(granted), Event_Post_Local);
    m_events.Post(Notify_Event::Event_Id, &granted, sizeof(granted), Event_Post_Local);
    m_events.Dispatch(Step);
    EXPECT_EQ(waiting->Get_Unasked_Answer_Count(), 1u);
}

TEST_F(Coop_Menu_Waiting_Test, Only_A_Player_Who_May_Act_Asks_For_The_Pause_Menu_And_An_Unanswered_Ask_Ends_Pending)
{
    struct Row {
        bool may_act;
        u32 action;
        s32 pending;
    };
    // Without the right to act, pause and map send nothing and the screen stays idle, but quit is
    // still sent. With it, pause and map are sent as well.
    const Row rows[] = {
        {false, Screen_Multiplayer_Waiting::Action_Pause, Screen_Multiplayer_Waiting::Pending_Idle},
        {false, Screen_Multiplayer_Waiting::Action_Map, Screen_Multiplayer_Waiting::Pending_Idle},
        {false, Screen_Multiplayer_Waiting::Action_Quit, Screen_Multiplayer_Waiting::Pending_Sent},
        {true, Screen_Multiplayer_Waiting::Action_Pause, Screen_Multiplayer_Waiting::Pending_Sent},
        {true, Screen_Multiplayer_Waiting::Action_Map, Screen_Multiplayer_Waiting::Pending_Sent},
    };
    for (const Row& row : rows) {
        auto* waiting = new Screen_Multiplayer_Waiting(row.may_act);
        Show(Ref_Ptr<Menu_Screen>(waiting));
        // One step and no release, so the pending state is read right after the ask, well before
        // the tenth of a second is over.
        Run({row.action});
        EXPECT_EQ(waiting->Get_Pending(), row.pending) << row.may_act << " " << row.action;
        if (row.pending == Screen_Multiplayer_Waiting::Pending_Sent) {
            // No answer within a tenth of a second: the screen shows it waits, and asks nothing more.
            for (int i = 0; i < 10; ++i)
                Run({});
            // Six steps make a tenth of a second, so the ten run above are past the limit with
            // some to spare.
            EXPECT_EQ(waiting->Get_Pending(), Screen_Multiplayer_Waiting::Pending_Timed_Out);
            // A further pause press must neither send again nor restart the wait, so the state
            // stays timed out.
            Run({Screen_Multiplayer_Waiting::Action_Pause});
            EXPECT_EQ(waiting->Get_Pending(), Screen_Multiplayer_Waiting::Pending_Timed_Out);
            EXPECT_FALSE(m_screen->Has_Change_Request());
        }
    }
}

TEST_F(Coop_Menu_Waiting_Test, An_Unanswered_Ask_Still_Offers_The_Quit_Question_And_Is_Given_Up_After_The_Partners_Time)
{
    // Quit pressed while the ask waits: the quit question opens here without the partner.
    auto* waiting = new Screen_Multiplayer_Waiting(true);
    Show(Ref_Ptr<Menu_Screen>(waiting));
    Press(Screen_Multiplayer_Waiting::Action_Pause);
    for (int i = 0; i < 10; ++i)
        Run();
    ASSERT_EQ(waiting->Get_Pending(), Screen_Multiplayer_Waiting::Pending_Timed_Out);
    // Quit is the exception among the actions while an ask hangs: the question is pushed at once
    // by this screen, with no answer needed.
    Run({Screen_Multiplayer_Waiting::Action_Quit});
    const Screen_Change_Request& quit = m_screen->Get_Own_Request();
    EXPECT_EQ(quit.kind, Screen_Change_Request::Push);
    ASSERT_TRUE(quit.screen);
    EXPECT_STREQ(quit.screen->Get_Name(), "Screen_Pause_Quit");

    // Left waiting: the game ends on the network error screen once the partner's time is up.
    waiting = new Screen_Multiplayer_Waiting(true);
    Show(Ref_Ptr<Menu_Screen>(waiting));
    Press(Screen_Multiplayer_Waiting::Action_Map);
    // The partner's time in whole steps, rounded down; a time of 10 s would be about 600.
    const u32 limit = u32(Get_Partner_Give_Up_Seconds() / Step);
    u32 step = 0;
    // The 120 extra steps leave two seconds for the screen to react, and end the loop if it does
    // not.
    for (; step < limit + 120 && !m_screen->Has_Change_Request(); ++step)
        Run();
    // Press has already used two steps that the loop did not count, so they are added before
    // checking that the screen did not give up early.
    EXPECT_GE(step + 2, limit) << "the partner had its time";
    const Screen_Change_Request& error = m_screen->Get_Own_Request();
    EXPECT_EQ(error.kind, Screen_Change_Request::Replace);
    ASSERT_TRUE(error.screen);
    EXPECT_STREQ(error.screen->Get_Name(), "Screen_Network_Error");
}

TEST_F(Coop_Menu_Waiting_Test, A_Partner_Lost_In_Game_Hands_Back_To_The_Game_Screen_Which_Reports_It)
{
    Show(Create_Screen_Multiplayer_Waiting(true));
    EXPECT_FALSE(m_screen->Has_Change_Request());
    // The first step passed with no error; the next one sees the code and must react at once, with
    // no ask pending.
    m_matching.m_code = Network_Error::connection_lost;
    Run();
    const Screen_Change_Request& request = m_screen->Get_Own_Request();
    // The waiting screen does not show the error itself. It pops back to Screen_Game, unlike the
    // unanswered ask above, which is replaced by the error screen.
    EXPECT_EQ(request.kind, Screen_Change_Request::Pop);
    EXPECT_EQ(std::string(request.name.C_Str()), "Screen_Game");
}

TEST(Coop_Menu_Search, The_Quality_Mark_Follows_The_Sort_Key_And_An_Invitation_Has_None)
{
    const struct {
        float sort_key;
        u32 image;
    } rows[] = {{-1.0f, 0}, {0.0f, 67}, {0.1f, 67}, {0.15f, 68}, {0.2f, 68}, {0.25f, 69}, {3.0f, 69}};
    // The steps include their upper bound: 0.1 still gives 67 and 0.2 still gives 68, while 0.15
    // and 0.25 already belong to the next image. A negative key gives 0, meaning no image.
    for (const auto& row : rows)
        EXPECT_EQ(Screen_Multiplayer_Online_Search::Get_Ping_Image(row.sort_key), row.image) << row.sort_key;
}
