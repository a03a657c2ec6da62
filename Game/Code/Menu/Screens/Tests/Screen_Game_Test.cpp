// The game screen and its pages through a game whose reports the tests set: the states from entry
// to play, the pages opened by pause requests, results, errors, and the pause menu, its quit
// question and the book's page turning.
#include "Menu/Screens/Tests/Screen_Test_Services.h"

#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Game/Game_Manager.h"
#include "Game/World/World_Topology.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screen_Registry.h"
#include "Menu/Screens/Ingame/Screen_Book.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Confirm.h"
#include "Menu/Screens/Challenge/Screen_Challenge_End.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Lobby.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Menu/Screens/Coop/Screen_Partner_Silent.h"
#include "Network/Session/Online_Matching.h"
#include "Menu/Screens/Front/Screen_Save_Modal.h"
#include "Menu/Screens/Front/Screen_Flash_Cinematics.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Front/Screen_Options.h"
#include "Network/Session/Coop_Menu_State.h"
#include "Menu/Screens/Ingame/Screen_Game.h"
#include "Menu/Screens/Ingame/Screen_Game_Error.h"
#include "Menu/Screens/Ingame/Screen_Pause.h"
#include "Game/Arcade_Score.h"
#include "Game/Hud/Hud_Overlay.h"
#include "Network/Network_Error.h"
#include "Network/Network_Impl.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "System/Command_Line_Options.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Localization_Ids.h"
#include "Persistence/Persistent_Data.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// One menu step at sixty a second. Step counts in the tests become seconds through it: 30 steps
// are half a second, so a fade of 1 a second stands at 0.5 after them.
constexpr float Game_Step = 1.0f / 60.0f;

// Looking ids up by name keeps the expected texts in step with the string table instead of fixing
// their numbers here.
s32 Text_Id(const char* name) { return Localization_Ids::Find_String_Id(name); }


// A game that reports what the test sets and records what the screen asks of it.
class Fake_Game final : public Game_Manager {
public:
    using Game_Manager::Game_Manager;
    using Game_Manager::Request_Transition;

    // Calls that drive the game are noted in one shared list, so a test can check their order
    // across methods. State queries leave no entry there.
    void Update(float) override { calls.push_back("update"); }
    // A request is handed out once: taking it puts 0 back, so one value set by a test acts in a
    // single logic step and does not open a second screen on the next.
    s32 Take_Screen_Request() override { return std::exchange(result, 0); }
    void Take_Goal_Result(u32& origin, u32& reason) override
    {
        // Origin and reason are taken and cleared together, like the screen request, so one pause
        // opens one page.
        origin = std::exchange(pause_origin, 0);
        reason = std::exchange(pause_reason, 0);
    }
    void Get_Teleporter_Activation(u32& level, u32& value) const override
    {
        // Unlike the requests above, the activation is not cleared by reading. It stands until the
        // test changes it, as a player standing on a teleporter would keep reporting it.
        level = teleport_level;
        value = teleport_value;
    }
    s32 Get_Error_Text_Id() const override { return error; }
    void Pause() override { calls.push_back("pause"); }
    void Resume() override { calls.push_back("resume"); }
    void Activate() override { calls.push_back("activate"); }
    void Deactivate() override { calls.push_back("deactivate"); }
    bool Is_Cutscene_Active() const override { return cutscene; }
    void Skip_Cutscene() override { calls.push_back("skip"); }
    void End_Cutscene() override { calls.push_back("end"); }
    // The two overloads record into different lists, so a test can tell a two-argument transition
    // from a travel that also names an entry.
    void Request_Transition(u32 level, u32 type) override { transitions.push_back({level, type}); }
    void Request_Transition(u32 level, u32 value, u32 type) override
    {
        travels.push_back({level, value, type});
    }
    void Leave_Level() override { calls.push_back("leave"); }
    bool Is_Challenge() const override { return challenge; }
    bool Is_Arcade() const override { return arcade; }
    // A fixed level, so the test of the saved teleporter can recognise the level the player left.
    u32 Get_Current_Level_Id() const override { return 0x1234; }
    bool Can_Local_Player_Teleport() const override { return at_teleporter; }
    bool Can_Local_Player_Upgrade() const override { return at_upgrade; }
    bool Is_Coop_Game() const override { return coop; }
    float Get_Partner_Silence() const override { return silence; }
    bool Has_Partner_Input() const override { return partner_input; }
    Session_Hud* Get_Hud_Overlay() override { return &hud; }

    // Starting up and the level being loaded come from one field, so the two answers cannot
    // disagree: 0 means play, anything else a start-up for that level.
    bool Is_Starting_Up() const override { return loading_level != 0; }
    u32 Get_Loading_Level_Id() const override { return loading_level; }

    std::vector<std::string> calls;
    std::vector<std::pair<u32, u32>> transitions;
    std::vector<std::vector<u32>> travels; ///< {level, entry, type}
    // 0 is no request. The tests below use 1 for the beginning of a challenge room, 3 for the
    // story's end and 4 for the end of an arcade run.
    s32 result = 0;
    // Origin 1 is this player's pause, 2 the partner's and 0 none. The reason chooses the page for
    // this player's own pause.
    u32 pause_origin = 0, pause_reason = 0;
    u32 teleport_level = 0, teleport_value = 0;
    // -1 means no error. Any other value is the id of the text that the error screen shows.
    s32 error = -1;
    bool cutscene = false;
    bool challenge = false, arcade = false;
    bool at_teleporter = false;
    bool at_upgrade = false;
    bool coop = false;
    float silence = 0.0f;
    bool partner_input = false;
    u32 loading_level = 0; ///< a start-up runs for this level
    Hud_Overlay hud{false};
};

class Test_Screen_Game final : public Screen_Game {
public:
    using Screen_Game::Screen_Game;
    // Not owned: the game belongs to the screen, so this pointer is good only as long as the
    // screen keeps that game. It is null until the screen has made one.
    Fake_Game* game = nullptr;
    int created = 0;

protected:
    // The one place where the fake game enters the screen. The rest of the screen's code runs as
    // it is, and the counter shows whether entering again made a second game.
    void Create_Game(Owner_Ptr<Game_Manager>& out) override
    {
        Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
        params.m_bytes[2] = 1;
        // The pointer is noted before ownership passes to the screen, since the owner's type does
        // not give access to the fake's fields.
        game = new Fake_Game(params, false);
        out.Reset(game);
        ++created;
    }
};

// Stands in for the menus' sound player, so that the pages can be opened and pressed without
// playing anything.
void No_Sound(const char*) {}

class Screen_Game_Test : public Screen_Services_Test {
protected:
    void SetUp() override
    {
        // The services come first, because the screen made at the end of this method may use them.
        // TearDown goes the other way round and drops the screen before the services.
        Screen_Services_Test::SetUp();
        Set_Menu_Sound_Player(No_Sound);
        Fresh_Screen();
    }
    // The game screen owns the game's one co-op menu state: the old screen goes first.
    void Fresh_Screen()
    {
        // Assigning a new screen directly would construct it while the old one still lives, with
        // two owners of the co-op menu state for a moment.
        m_screen.Reset();
        m_screen = new Test_Screen_Game(Game_Session_Parameters::Make_Default(), false);
    }
    void TearDown() override
    {
        m_screen.Reset();
        Screen_Services_Test::TearDown();
    }

    // One menu step of a screen on top: logic, then the step that runs covered or not.
    void Step_Screen(Menu_Screen& screen)
    {
        // The navigator goes first so that the screen's logic sees the controls held in this very
        // step.
        m_navigator.Update(Game_Step);
        // Clearing the request beforehand means that whatever stands there afterwards was asked
        // for in this step, not in an earlier one.
        screen.Get_Own_Request() = Screen_Change_Request();
        screen.Update_Logic(Game_Step, m_navigator);
        screen.Update_Post(Game_Step);
    }
    // Enters page, steps it once with nothing held, then presses control on it; what it asks for.
    const Screen_Change_Request& Press_On_Entered(Menu_Screen& page, u32 control)
    {
        page.Enter();
        // The empty step makes the following hold a fresh press. The request is read straight
        // after the logic, without the post step, and the returned reference belongs to the page,
        // so the page must outlive it.
        m_controller->Hold({});
        Step_Screen(page);
        m_controller->Hold({control});
        m_navigator.Update(Game_Step);
        page.Update_Logic(Game_Step, m_navigator);
        return page.Get_Own_Request();
    }
    // A game screen of a new game, co-op or not, in play, its partner silent for silence seconds.
    void Start_Anew(bool coop, float silence)
    {
        Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
        // The first byte marks the new game as co-op for the screen, while the fake's own flag
        // answers the questions asked of the game later.
        params.m_bytes[0] = coop ? 1 : 0;
        m_screen.Reset();
        m_screen = new Test_Screen_Game(params, false);
        // The fake exists only once the screen has entered, so its flags are set afterwards. The
        // steps that lead to play therefore see neither co-op nor silence, and the caller's next
        // update is the first to meet them.
        Enter_And_Run();
        m_screen->game->coop = coop;
        m_screen->game->silence = silence;
    }
    // Enters the game screen and steps it until play runs.
    void Enter_And_Run()
    {
        m_screen->Enter();
        // Two steps are enough: waiting to ready, then ready to running. The limit of three keeps
        // a screen that gets stuck from looping for ever, and the check below then reports it.
        for (int i = 0; i < 3 && m_screen->Get_State() != Screen_Game::State_Running; ++i)
            m_screen->Update_Post(Game_Step);
        ASSERT_EQ(Screen_Game::State_Running, m_screen->Get_State());
        // Entering records activate and resume. Dropping them lets a test compare the list with
        // just the calls it causes itself.
        m_screen->game->calls.clear();
    }
    // A new game screen of a co-op session, entered and running.
    void Enter_Coop_Game()
    {
        Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
        params.m_bytes[0] = 1;
        m_screen.Reset();
        m_screen = new Test_Screen_Game(params, false);
        // The co-op flag of the fake is set after this, because a new fake is made on entering and
        // starts as a game for one.
        Enter_And_Run();
        m_screen->game->coop = true;
    }
    // An empty string stands for no screen, so one comparison covers both the expected screen and
    // its absence. A pop to a named screen carries that name in the request's own name field
    // instead.
    static std::string Screen_Name(const Screen_Change_Request& request)
    {
        return request.screen ? request.screen->Get_Name() : "";
    }

    Ref_Ptr<Test_Screen_Game> m_screen;
};

} // namespace

// Each step does one thing: the first finds the network closed, the second resumes play, and the
// third runs the first frame. If resuming and the frame fell into one step, update would follow
// resume a step too early.
TEST_F(Screen_Game_Test, Entering_Waits_For_The_Network_Then_Resumes_One_Update_Later)
{
    EXPECT_EQ(Screen_Game::State_Constructed, m_screen->Get_State());
    m_screen->Enter();
    ASSERT_NE(nullptr, m_screen->game);
    EXPECT_EQ(Screen_Game::State_Waiting_Network_Closed, m_screen->Get_State());
    EXPECT_EQ((std::vector<std::string>{"activate"}), m_screen->game->calls);
    // The closed network makes it ready; play resumes on the next step, and the frame after that.
    m_screen->Update_Post(Game_Step);
    EXPECT_EQ(Screen_Game::State_Ready, m_screen->Get_State());
    m_screen->Update_Post(Game_Step);
    EXPECT_EQ(Screen_Game::State_Running, m_screen->Get_State());
    m_screen->Update_Post(Game_Step);
    EXPECT_EQ((std::vector<std::string>{"activate", "resume", "update"}), m_screen->game->calls);
}

TEST_F(Screen_Game_Test, Pause_Requests_Open_Their_Pages)
{
    // For this player the reason picks the page, and the station matters for reason 4 alone:
    // reason 3 opens the pause menu there as well. The partner's pause leads to the waiting screen
    // for both reasons tried. Reason 7 and origin 0 open nothing.
    struct Case {
        u32 origin, reason;
        bool at_teleporter;
        const char* page; ///< "" none
    } cases[] = {
        // The partner's pause: this machine waits for it on the waiting screen.
        {2, 1, false, "Screen_Multiplayer_Waiting"},
        {2, 4, false, "Screen_Multiplayer_Waiting"},
        {1, 1, false, "Screen_Pause"},
        {1, 3, false, "Screen_Pause"},
        // A save that failed during play is shown, with retry and going on without saving.
        {1, 2, false, "Screen_Save_Modal_Ingame"},
        {1, 4, false, "Screen_Ingame_Level_Map"},
        // At a ready station the map key opens the world map to travel from.
        {1, 4, true, "Screen_Ingame_World_Map"},
        {1, 3, true, "Screen_Pause"},
        {1, 7, false, ""},
        {0, 3, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << "/" << c.reason << " " << c.at_teleporter);
        // An opened page leaves the screen in a state other than running, where the next case
        // could not start, so every case gets its own.
        Fresh_Screen();
        Enter_And_Run();
        m_screen->game->pause_origin = c.origin;
        m_screen->game->pause_reason = c.reason;
        m_screen->game->at_teleporter = c.at_teleporter;
        m_screen->Update_Logic(Game_Step, m_navigator);
        const bool opened = *c.page != '\0';
        const Screen_Change_Request& request = m_screen->Get_Own_Request();
        EXPECT_EQ(c.page, Screen_Name(request));
        EXPECT_EQ(opened ? Screen_Change_Request::Push : Screen_Change_Request::None, request.kind);
        // The partner's pause has a state of its own, apart from that of a page this player
        // opened.
        const s32 page_state = c.origin == 2 ? Screen_Game::State_Partner_Pause : Screen_Game::State_Page_Open;
        EXPECT_EQ(opened ? page_state : Screen_Game::State_Running, m_screen->Get_State());
        // The name decides whether the cast below is valid, so it must be checked first. A map
        // opened for travel stands alone and must not turn to the other pages of the book.
        if (Screen_Name(request) == "Screen_Ingame_World_Map") {
            EXPECT_FALSE(static_cast<const Screen_Ingame_Base&>(*request.screen).Has_Page_Switching())
                << "opened for teleporting";
        }
    }
}

TEST_F(Screen_Game_Test, The_Waiting_Screen_Makes_The_In_Game_Pages_It_Opens_By_Name)
{
    // Nothing registered: the game's own pages, not a null and an error line.
    Clear_Registered_Menu_Screens();
    for (const char* name : {"Screen_Pause", "Screen_Ingame_Level_Map", "Screen_Pause_Quit"}) {
        Ref_Ptr<Menu_Screen> page = Make_Menu_Screen(name);
        ASSERT_TRUE(page) << name;
        // The name is compared as well, since a factory that returned some other page would still
        // pass the check for null.
        EXPECT_STREQ(name, page->Get_Name());
    }
}

TEST_F(Screen_Game_Test, Rumble_Runs_Out_In_Play_And_Under_A_Page)
{
    Owner_Ptr<Tessery_Controls> controls;
    // The screen's update has to reach these controls by itself: the test triggers the rumble and
    // reads the effects, but never steps the controls.
    Create_Tessery_Controls(controls, 0);
    Enter_And_Run();
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered ? "covered" : "in play");
        // The second pass goes on with the same screen and covers it through an ordinary pause
        // request, so the effects must also run out while the game's own frame stands still.
        if (covered) {
            m_screen->game->pause_origin = 1;
            m_screen->game->pause_reason = 3;
            m_screen->Update_Logic(Game_Step, m_navigator);
            ASSERT_EQ(Screen_Game::State_Page_Open, m_screen->Get_State());
        }
        controls->Trigger_Rumble_Both(1.0f, 0.1f);
        ASSERT_EQ(1u, controls->Get_Effect_Count(0, 0));
        // 0.1 s held and 0.2 s of fading: gone within half a second of menu updates.
        for (int i = 0; i < 30; ++i)
            m_screen->Update_Post(Game_Step);
        EXPECT_EQ(0u, controls->Get_Effect_Count(0, 0));
        EXPECT_EQ(0u, controls->Get_Effect_Count(0, 1));
    }
}

TEST_F(Screen_Game_Test, A_Covered_Game_Pauses_Stops_Its_Frame_And_Resumes_Without_A_Second_Game)
{
    Enter_And_Run();
    Fake_Game* game = m_screen->game;
    game->pause_origin = 1;
    game->pause_reason = 3;
    m_screen->Update_Logic(Game_Step, m_navigator);
    // The page is only asked for by now; leaving the screen is what pauses and deactivates the
    // game, in that order.
    m_screen->Exit();
    EXPECT_EQ((std::vector<std::string>{"pause", "deactivate"}), game->calls);
    // Covered: events still flow, the game's frame does not run.
    game->calls.clear();
    for (int i = 0; i < 5; ++i)
        m_screen->Update_Post(Game_Step);
    EXPECT_TRUE(game->calls.empty());
    // The page pops: the same game resumes after the network check.
    m_screen->Enter();
    // Coming back takes the same three steps as the first entry: ready, running, first frame.
    for (int i = 0; i < 3; ++i)
        m_screen->Update_Post(Game_Step);
    EXPECT_EQ(1, m_screen->created);
    // The count and the pointer both show that entering again keeps the game it had. A new game
    // here would lose the play that the page had only interrupted.
    EXPECT_EQ(game, m_screen->Get_Game());
    EXPECT_EQ((std::vector<std::string>{"activate", "resume", "update"}), game->calls);
}

TEST_F(Screen_Game_Test, A_Tip_Showing_In_Play_Hides_Under_A_Page_And_Waits_There)
{
    Enter_And_Run();
    Hud_Overlay& hud = m_screen->game->hud;
    hud.Queue_Tip("a tip");
    // The fake's update merely records its call, so the HUD is stepped by hand here. After that,
    // whatever changes the tip comes from the screen itself.
    hud.Update(Game_Step, false); // the game's frame
    for (int i = 0; i < 3; ++i)
        m_screen->Update_Post(Game_Step);
    ASSERT_TRUE(hud.Is_Tip_Drawn()) << "in play the screen leaves the HUD to the game";
    // Kept for the comparison at the end. It is compared exactly, because a tip whose time stands
    // still gains not even one step.
    const float shown_for = hud.Get_Tip_Time();

    m_screen->game->pause_origin = 1;
    m_screen->game->pause_reason = 4; // the book's level map
    m_screen->Update_Logic(Game_Step, m_navigator);
    ASSERT_EQ(Screen_Game::State_Page_Open, m_screen->Get_State());
    for (int i = 0; i < 3; ++i)
        m_screen->Update_Post(Game_Step);
    EXPECT_FALSE(hud.Is_Tip_Drawn()) << "nothing of the HUD over the page";
    EXPECT_EQ(0.0f, hud.Get_Tip_Alpha());
    EXPECT_EQ(1, hud.Get_Tip_Count()) << "the tip waits for play";
    EXPECT_EQ(shown_for, hud.Get_Tip_Time()) << "and its time stands still";
}

TEST_F(Screen_Game_Test, Leaving_During_A_Cutscene_Skips_It_Instead_Of_Pausing)
{
    Enter_And_Run();
    m_screen->game->cutscene = true;
    m_screen->Exit();
    // One update follows the skip and another the end, both before the game is deactivated. No
    // pause appears in the list.
    EXPECT_EQ((std::vector<std::string>{"skip", "update", "end", "update", "deactivate"}), m_screen->game->calls);
}

TEST_F(Screen_Game_Test, A_Challenge_Teleport_Is_Saved_And_Travelled)
{
    Enter_And_Run();
    m_screen->game->teleport_level = 0xABCD;
    // The value travels along with the level, but it ends up in the save and not in the
    // transition, which carries the level and type 6.
    m_screen->game->teleport_value = 3;
    m_screen->Update_Logic(Game_Step, m_navigator);
    ASSERT_EQ(1u, m_screen->game->transitions.size());
    EXPECT_EQ((std::pair<u32, u32>{0xABCD, 6}), m_screen->game->transitions[0]);
    Ref_Ptr<Save_Game_Data> save;
    m_screen->game->Get_Save_Game(save);
    const Saved_Location last = save->Get_Last_Challenge_Teleporter().Get();
    // The first word is the level being left, 0x1234, not the target 0xABCD; the second is the
    // activation's value. A way back needs the place of departure.
    EXPECT_EQ(0x1234u, last.m_words[0]);
    EXPECT_EQ(3u, last.m_words[1]);
    // A value without a target level is no teleport.
    m_screen->game->transitions.clear();
    // The value is still 3 here, so it is the level alone that stops the teleport.
    m_screen->game->teleport_level = 0;
    m_screen->Update_Logic(Game_Step, m_navigator);
    EXPECT_TRUE(m_screen->game->transitions.empty());
}

TEST_F(Screen_Game_Test, Results_And_Errors_Become_Screens)
{
    Enter_And_Run();
    m_screen->game->result = 3;
    m_screen->Update_Logic(Game_Step, m_navigator);
    ASSERT_EQ("Screen_Flash_Cinematics", Screen_Name(m_screen->Get_Own_Request()));
    EXPECT_EQ(2, m_screen->Get_Own_Request().style);
    // The name asserted above vouches for the type of this cast.
    const auto& ending = static_cast<const Screen_Flash_Cinematics&>(*m_screen->Get_Own_Request().screen);
    ASSERT_NE(nullptr, ending.Get_Follower()) << "the credits follow the ending";
    EXPECT_STREQ("Screen_Credits", ending.Get_Follower()->Get_Name());
    EXPECT_EQ(Screen_Game::State_Game_Over, m_screen->Get_State());
    // Over: neither the frame nor pause requests run any more.
    m_screen->Get_Own_Request() = Screen_Change_Request();
    m_screen->game->calls.clear();
    m_screen->game->pause_origin = 1;
    m_screen->game->pause_reason = 3;
    m_screen->Update_Logic(Game_Step, m_navigator);
    m_screen->Update_Post(Game_Step);
    EXPECT_EQ(Screen_Change_Request::None, m_screen->Get_Own_Request().kind);
    EXPECT_TRUE(m_screen->game->calls.empty());

    // A failed start-up replaces the game screen by the error screen with the game's text.
    Fresh_Screen();
    Enter_And_Run();
    m_screen->game->error = Game_Manager::Error_Startup_Timed_Out;
    // The error is picked up in the post step, whereas results and pause requests are taken in the
    // logic step.
    m_screen->Update_Post(Game_Step);
    const Screen_Change_Request& request = m_screen->Get_Own_Request();
    EXPECT_EQ(Screen_Change_Request::Replace, request.kind);
    ASSERT_EQ("Screen_Game_Error", Screen_Name(request));
    // The game's error value is itself the text id, so it must reach the error screen unchanged.
    EXPECT_EQ(Game_Manager::Error_Startup_Timed_Out, static_cast<Screen_Game_Error&>(*request.screen).Get_Text_Id());
    // The fade to it runs without the game, and asks for no second screen.
    EXPECT_EQ(Screen_Game::State_Game_Over, m_screen->Get_State());
    m_screen->Get_Own_Request() = Screen_Change_Request();
    m_screen->game->calls.clear();
    m_screen->Update_Post(Game_Step);
    EXPECT_EQ(Screen_Change_Request::None, m_screen->Get_Own_Request().kind);
    EXPECT_TRUE(m_screen->game->calls.empty());
}

TEST_F(Screen_Game_Test, Menu_Exceptions_Open_The_Error_Screen_And_Are_Always_Handled)
{
    struct Case {
        u32 code;
        const char* text; ///< null: nothing opens
        bool invitation;
    } cases[] = {
        {0, "xb_dest_action_sign_out", false},
        {1, "xb_dest_action_accept_invite", true},
        {5, nullptr, false},
    };
    for (const Case& c : cases) {
        Fresh_Screen();
        Enter_And_Run();
        // The answer is 2 for an unknown code as well, so the exception counts as handled even
        // when no screen opens and play goes on.
        EXPECT_EQ(2, m_screen->Handle_Menu_Exception(c.code));
        const Screen_Change_Request& request = m_screen->Get_Own_Request();
        if (c.text == nullptr) {
            EXPECT_EQ(Screen_Change_Request::None, request.kind);
            EXPECT_EQ(Screen_Game::State_Running, m_screen->Get_State());
            continue;
        }
        ASSERT_EQ("Screen_Game_Error", Screen_Name(request)) << c.code;
        const auto& error = static_cast<Screen_Game_Error&>(*request.screen);
        EXPECT_EQ(Text_Id(c.text), error.Get_Text_Id());
        EXPECT_EQ(c.invitation, error.Is_Invitation());
        // This state differs from the one after a failed start-up, which ends in game over.
        EXPECT_EQ(Screen_Game::State_Error_Open, m_screen->Get_State());
    }
}

TEST_F(Screen_Game_Test, Back_On_The_Invitation_Error_Screen_Declines_It_And_Waits_For_The_Partner_Only_In_A_Coop_Game)
{
    // A running game is needed because the error screen asks it whether play is co-op before
    // choosing where back leads.
    Enter_And_Run();
    struct Case {
        bool coop;
        bool invitation;
        u32 control;
        Screen_Change_Request::Kind kind;
        const char* screen;
        const char* target;
        bool declined;
    } cases[] = {
        {false, true, Menu_Navigator::Control_Back, Screen_Change_Request::Pop, "", "", true},
        {true, true, Menu_Navigator::Control_Back, Screen_Change_Request::Replace, "Screen_Multiplayer_Waiting", "", true},
        // Without an invitation back does nothing; accept leaves (for the title, none stands here)
        // and keeps the invitation.
        {true, false, Menu_Navigator::Control_Back, Screen_Change_Request::None, "", "", false},
        {true, true, Menu_Navigator::Control_Accept, Screen_Change_Request::Pop, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.coop ? "co-op" : "alone") << (c.invitation ? ", invited" : "") << ", control "
                                        << c.control);
        m_screen->game->coop = c.coop;
        // The menus hold an accepted invitation, which the game's online matching reports.
        Online_Matching matching;
        Owner_Ptr<Menu_Manager> menus;
        Create_Menu_Manager(menus, new Screen_Game_Error(Text_Id("xb_dest_action_sign_out"), false));
        // The first update runs without an invitation and the second after it was accepted, so the
        // menus see it arrive and take it up as state 1.
        menus->Update(Game_Step);
        matching.Set_Invite_Accepted(true);
        menus->Update(Game_Step);
        ASSERT_EQ(1, menus->Get_Invitation_State());

        Ref_Ptr<Menu_Screen> error = Create_Screen_Game_Error(Text_Id("xb_dest_action_accept_invite"), c.invitation);
        const Screen_Change_Request& request = Press_On_Entered(*error, c.control);
        EXPECT_EQ(c.kind, request.kind);
        EXPECT_EQ(c.screen, Screen_Name(request));
        EXPECT_EQ(c.target, std::string(request.name.C_Str()));
        if (request.kind == Screen_Change_Request::Replace) {
            EXPECT_EQ(Screen_Change_Request::Fade_Out_In, request.fade);
            EXPECT_FALSE(static_cast<const Screen_Multiplayer_Waiting&>(*request.screen).May_Act())
                << "the waiting player may only quit";
        }
        EXPECT_EQ(c.declined, !matching.Is_Invite_Accepted());
        // Declining changes both sides: the matching forgets the accepted invitation and the menus
        // go from state 1 to 2. Accept leaves both as they were.
        EXPECT_EQ(c.declined ? 2 : 1, menus->Get_Invitation_State());
        m_controller->Hold({});
        // The page is let go before the menus that it was used with.
        error = Ref_Ptr<Menu_Screen>();
        menus.Reset();
    }
    m_screen->game->coop = false;
}

TEST_F(Screen_Game_Test, The_Pause_Menu_Closes_On_Resume_Back_Or_The_Pause_Control_And_Asks_Before_Quitting)
{
    struct Case {
        const char* what;
        std::set<u32> controls;
        // Also the number of presses of down before the control, so -1 and 0 both skip that loop
        // and press on the first line.
        s32 line; ///< selected with accept, or -1
        Screen_Change_Request::Kind kind;
        const char* screen;
    } cases[] = {
        {"resume", {Menu_Navigator::Control_Accept}, 0, Screen_Change_Request::Pop, ""},
        {"back", {Menu_Navigator::Control_Back}, -1, Screen_Change_Request::Pop, ""},
        {"pause control", {20}, -1, Screen_Change_Request::Pop, ""},
        {"leaderboards", {Menu_Navigator::Control_Accept}, 1, Screen_Change_Request::Push, "Screen_Leaderboards"},
        {"options", {Menu_Navigator::Control_Accept}, 2, Screen_Change_Request::Push, "Screen_Options"},
        {"quit", {Menu_Navigator::Control_Accept}, 3, Screen_Change_Request::Push, "Screen_Pause_Quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new menu for every case, so the selection starts on resume and the count of presses
        // equals the line.
        Ref_Ptr<Menu_Screen> pause = Create_Screen_Pause();
        pause->Enter();
        m_controller->Hold({});
        Step_Screen(*pause);
        for (s32 i = 0; i < c.line; ++i) {
            m_controller->Hold({Menu_Navigator::Control_Down});
            Step_Screen(*pause);
            // The release makes the next down a new press. Without it, holding the control through
            // several steps would not be one line per round.
            m_controller->Hold({});
            Step_Screen(*pause);
        }
        m_controller->Hold(c.controls);
        m_navigator.Update(Game_Step);
        pause->Update_Logic(Game_Step, m_navigator);
        EXPECT_EQ(c.kind, pause->Get_Own_Request().kind);
        EXPECT_EQ(c.screen, Screen_Name(pause->Get_Own_Request()));
        // No case names a screen to pop to: closing the menu takes off just the menu itself.
        EXPECT_EQ("", std::string(pause->Get_Own_Request().name.C_Str()));
    }
}

TEST_F(Screen_Game_Test, Pages_Return_To_Play_Through_The_Waiting_Screen_Only_In_A_Coop_Game)
{
    Enter_And_Run();
    struct Case {
        const char* what;
        // Plain function pointers: a lambda without captures converts to one, so pages that need
        // an argument can stand in the same table as the bare factories.
        Ref_Ptr<Menu_Screen> (*make)();
        u32 control;
    } cases[] = {
        {"pause: back", Create_Screen_Pause, Menu_Navigator::Control_Back},
        {"pause: pause control", Create_Screen_Pause, 20},
        {"level map: map control", Create_Screen_Ingame_Level_Map, Screen_Ingame_Base::Control_Book},
        {"progress: back", Create_Screen_Ingame_Progress, Menu_Navigator::Control_Back},
        {"world map for travel: back", [] { return Create_Screen_Ingame_World_Map(true); }, Menu_Navigator::Control_Back},
    };
    for (const bool coop : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (coop ? " (co-op)" : ""));
            // Nothing is passed to the page: it finds out from the running game, so the same
            // factory and control give different requests by this flag alone.
            m_screen->game->coop = coop;
            Ref_Ptr<Menu_Screen> page = c.make();
            const Screen_Change_Request& request = Press_On_Entered(*page, c.control);
            // Alone, the page comes off and play lies beneath it. In co-op the waiting screen
            // takes the page's place, so the game stays covered.
            EXPECT_EQ(coop ? Screen_Change_Request::Replace : Screen_Change_Request::Pop, request.kind);
            EXPECT_EQ(coop ? "Screen_Multiplayer_Waiting" : "", Screen_Name(request));
            m_controller->Hold({});
        }
    m_screen->game->coop = false;
}

TEST_F(Screen_Game_Test, Play_Prompts_Name_What_The_Local_Player_Can_Do_Where_It_Stands)
{
    Enter_And_Run();
    Fake_Game& game = *m_screen->game;
    // The flag bits are written out here rather than taken from the screen, so a moved bit shows
    // up as a failure.
    constexpr u32 Teleport = 1u << 22, Challenge = 1u << 23, Upgrade = 1u << 29;
    struct Case {
        bool at_teleporter, at_upgrade;
        u32 challenge_value;
        u32 flags;
    } cases[] = {
        {false, false, 0, 0},
        {true, false, 0, Teleport},
        {false, true, 0, Upgrade},
        {false, false, 7, Challenge},
        {true, true, 7, Teleport | Upgrade | Challenge},
    };
    for (const Case& c : cases) {
        game.at_teleporter = c.at_teleporter;
        game.at_upgrade = c.at_upgrade;
        // A level goes with the value because an activation without a target counts as no teleport
        // elsewhere in the screen. Value 7 must yield the challenge prompt, and the last row shows
        // that the three flags combine instead of one hiding another.
        game.teleport_level = c.challenge_value ? 0x99u : 0u;
        game.teleport_value = c.challenge_value;
        EXPECT_EQ(c.flags, Get_Play_Prompt_Flags(game))
            << c.at_teleporter << c.at_upgrade << c.challenge_value;
    }
    game.at_teleporter = game.at_upgrade = false;
    game.teleport_level = game.teleport_value = 0;
}

TEST_F(Screen_Game_Test, A_Network_Error_Event_Ends_The_Game_On_The_Error_Screen_Even_Under_A_Page)
{
    // On top: the error screen replaces the game at once.
    Enter_And_Run();
    // The first member tells whether the screen is on top; further down it is set to false to put
    // the screen under a page.
    m_screen->Get_GUI().Set_Display_State({true, 1.0f, 1.0f});
    // The code for no error has to come first: it must leave the game running, so that the second
    // code still finds something to end.
    for (const u32 code : {u32(Network_Error::ok), u32(Network_Error::host_disconnected)}) {
        const Network_Error_Event event{code};
        // Posting alone changes nothing yet; the event reaches the screen in the post step that
        // follows.
        m_system_events->Post(Network_Error_Event::Event_Id, &event, sizeof(event), Event_Post_Local);
        m_screen->Update_Post(Game_Step);
        const Screen_Change_Request& request = m_screen->Get_Own_Request();
        if (code == Network_Error::ok) {
            EXPECT_EQ(Screen_Change_Request::None, request.kind) << "no error, no change";
            continue;
        }
        EXPECT_EQ(Screen_Change_Request::Replace, request.kind);
        EXPECT_EQ("Screen_Network_Error", Screen_Name(request));
    }

    // Under a page (the waiting screen whose synchronization failed, say): the menus take changes
    // only from the top screen, so the report waits; when the page hands play back the game does
    // not resume, and the error screen replaces it, once.
    Fresh_Screen();
    Enter_And_Run();
    Fake_Game& game = *m_screen->game;
    game.coop = true;
    // The reason stays 0 here: the partner's pause opens the waiting screen even so.
    game.pause_origin = 2;
    m_screen->Update_Logic(Game_Step, m_navigator);
    ASSERT_EQ("Screen_Multiplayer_Waiting", Screen_Name(m_screen->Get_Own_Request())) << "a page covers play";
    m_screen->Get_Own_Request() = Screen_Change_Request();
    m_screen->Get_GUI().Set_Display_State({false, 1.0f, 1.0f});
    const Network_Error_Event event{u32(Network_Error::synchronize)};
    m_system_events->Post(Network_Error_Event::Event_Id, &event, sizeof(event), Event_Post_Local);
    m_screen->Update_Post(Game_Step);
    EXPECT_EQ(Screen_Game::State_Game_Over, m_screen->Get_State());
    m_screen->Get_Own_Request() = Screen_Change_Request(); // what the menus do with a covered screen's ask

    m_screen->Exit();
    m_screen->Get_GUI().Set_Display_State({true, 1.0f, 1.0f});
    m_screen->Enter();
    // Cleared after entering, so what entering itself does with the game is not judged here, only
    // the steps after it.
    game.calls.clear();
    for (int i = 0; i < 3; ++i)
        m_screen->Update_Post(Game_Step);
    EXPECT_EQ(Screen_Game::State_Game_Over, m_screen->Get_State()) << "play does not resume";
    EXPECT_EQ(std::vector<std::string>{}, game.calls) << "the game is neither resumed nor updated";
    // The held report becomes a request in the logic step, now that the screen is on top again.
    // Three post steps before it must not have brought play back.
    m_screen->Update_Logic(Game_Step, m_navigator);
    EXPECT_EQ(Screen_Change_Request::Replace, m_screen->Get_Own_Request().kind);
    ASSERT_EQ("Screen_Network_Error", Screen_Name(m_screen->Get_Own_Request()));
    EXPECT_EQ(Network_Error::synchronize,
              static_cast<Screen_Network_Error*>(m_screen->Get_Own_Request().screen.Get())->Get_Error().Get_Code());
    // With the first request taken away, a second logic step shows that the report was used up and
    // does not replace the error screen again.
    m_screen->Get_Own_Request() = Screen_Change_Request();
    m_screen->Update_Logic(Game_Step, m_navigator);
    EXPECT_EQ(Screen_Change_Request::None, m_screen->Get_Own_Request().kind) << "once";
}

TEST_F(Screen_Game_Test, The_In_Game_Save_Goes_Back_Through_The_Waiting_Screen_Only_In_A_Coop_Game)
{
    Enter_And_Run();
    struct Case {
        bool in_game, coop;
        Screen_Change_Request::Kind kind;
        const char* screen;
        const char* name;
    } cases[] = {
        {true, false, Screen_Change_Request::Pop, "", "Screen_Game"},
        {true, true, Screen_Change_Request::Replace, "Screen_Multiplayer_Waiting", ""},
        // The options' save outside play pops down to the options even while a co-op game runs.
        {false, true, Screen_Change_Request::Pop, "", "Screen_Options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.in_game ? "in game" : "menus") << (c.coop ? ", co-op" : ""));
        m_screen->game->coop = c.coop;
        // The second argument is the screen to pop down to. In a co-op game the save made during
        // play gives the waiting screen instead, and the name goes unused.
        Screen_Save_Modal save(c.in_game, c.in_game ? "Screen_Game" : "Screen_Options");
        save.Enter();
        // The way out is settled on entering, before the save is over, so it can be read while the
        // modal is still saving or showing its error.
        const Screen_Change_Request& next = save.Get_Next_Request();
        EXPECT_EQ(c.kind, next.kind);
        EXPECT_EQ(c.screen, Screen_Name(next));
        EXPECT_EQ(c.name, std::string(next.name.C_Str()));
        EXPECT_EQ(c.in_game ? Screen_Save_Modal::Error_Shown : Screen_Save_Modal::Saving, save.Get_State())
            << "the in-game save reports the failed save first";
    }
    m_screen->game->coop = false;
}

TEST_F(Screen_Game_Test, The_Partner_Learns_Which_Page_This_Player_Has_Open)
{
    Enter_And_Run();
    // The state belongs to the game screen, so it can be had only while one exists.
    Coop_Menu_State* coop = Get_Coop_Menu_State();
    ASSERT_NE(nullptr, coop);
    struct Case {
        const char* what;
        Ref_Ptr<Menu_Screen> (*make)();
        // Options opened from the pause menu report the same 1 as the menu, so to the partner the
        // player is still in the pause menu.
        s32 state;
    } cases[] = {
        {"pause", Create_Screen_Pause, 1},
        {"options over the pause menu", [] { return Create_Screen_Options(true); }, 1},
        {"quit question", Create_Screen_Pause_Quit, 9},
        {"level map", Create_Screen_Ingame_Level_Map, 4},
        {"in-game save", [] { return Create_Screen_Save_Modal(true, "Screen_Game"); }, 6},
    };
    for (const Case& c : cases) {
        // Reset between the pages, because the first two send the same number and a leftover 1
        // would hide a page that sent nothing.
        coop->Send_State(0);
        Ref_Ptr<Menu_Screen> page = c.make();
        page->Enter();
        EXPECT_EQ(c.state, coop->Get_Sent_State()) << c.what;
    }
}

TEST_F(Screen_Game_Test, The_Challenge_Lines_Follow_The_Mode_And_Wait_For_The_Clock)
{
    Enter_And_Run();
    Fake_Game& game = *m_screen->game;
    ASSERT_NE(nullptr, game.Get_Arcade_Score());
    // The clock must be past 0.1 seconds: 0.1 itself hides both lines and 0.11 shows them. A
    // challenge room offers retry and quit, an arcade run retry alone, and ordinary play neither.
    struct Case {
        bool challenge, arcade;
        float clock;
        bool retry, quit;
    } cases[] = {
        {false, false, 5.0f, false, false}, {true, false, 5.0f, true, true},   {false, true, 5.0f, true, false},
        {true, false, 0.1f, false, false},  {true, false, 0.11f, true, true}, {false, true, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        game.challenge = c.challenge;
        game.arcade = c.arcade;
        game.Get_Arcade_Score()->Set_Clock(c.clock);
        const Pause_Challenge_Lines lines = Get_Pause_Challenge_Lines();
        EXPECT_EQ(c.retry, lines.retry) << c.challenge << c.arcade << c.clock;
        EXPECT_EQ(c.quit, lines.quit) << c.challenge << c.arcade << c.clock;
    }
    // In a challenge room the two lines follow resume and open their questions.
    game.challenge = true;
    game.Get_Arcade_Score()->Set_Clock(5.0f);
    const std::pair<s32, const char*> lines[] = {{1, "Screen_Retry_Challenge_Confirm"},
                                                 {2, "Screen_Quit_Challenge_Confirm"},
                                                 {3, "Screen_Leaderboards"}};
    for (const auto& [line, screen] : lines) {
        Ref_Ptr<Menu_Screen> pause = Create_Screen_Pause();
        pause->Enter();
        m_controller->Hold({});
        Step_Screen(*pause);
        // One press and one release for each line, as in the test of the plain pause menu.
        for (s32 i = 0; i < line; ++i) {
            m_controller->Hold({Menu_Navigator::Control_Down});
            Step_Screen(*pause);
            m_controller->Hold({});
            Step_Screen(*pause);
        }
        m_controller->Hold({Menu_Navigator::Control_Accept});
        m_navigator.Update(Game_Step);
        pause->Update_Logic(Game_Step, m_navigator);
        EXPECT_EQ(Screen_Change_Request::Push, pause->Get_Own_Request().kind) << line;
        EXPECT_EQ(screen, Screen_Name(pause->Get_Own_Request()));
    }
}

TEST_F(Screen_Game_Test, The_Challenge_Questions_Return_To_The_World_Quit_Or_Restart)
{
    Ref_Ptr<Save_Game_Data> save;
    struct Case {
        const char* what;
        bool retry, challenge;
        // Two words, level and value. A value of 0 means that no teleporter was saved, even with a
        // level beside it, and then the question quits the game instead of travelling.
        Saved_Location teleporter;
        const char* answer;
        std::vector<std::string> calls;
        std::vector<std::vector<u32>> travels;
        Screen_Change_Request::Kind kind;
        const char* screen; ///< the new screen's name, or the name popped to
        bool quit;
    } cases[] = {
        {"back to the teleporter", false, true, {{0xAB, 7}}, "yes", {}, {{0xAB, 7, 7}}, Screen_Change_Request::Replace,
         "Screen_Multiplayer_Waiting", false},
        {"no teleporter: quit", false, true, {{0xAB, 0}}, "yes", {}, {}, Screen_Change_Request::Pop, "Screen_Game", true},
        {"not a room", false, false, {{0xAB, 7}}, "yes", {}, {}, Screen_Change_Request::Replace,
         "Screen_Multiplayer_Waiting", false},
        {"stay", false, true, {{0xAB, 7}}, "no", {}, {}, Screen_Change_Request::Pop, "", false},
        {"restart", true, true, {{0, 0}}, "yes", {"leave"}, {}, Screen_Change_Request::Pop, "Screen_Game", false},
        {"do not restart", true, true, {{0, 0}}, "no", {}, {}, Screen_Change_Request::Pop, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh_Screen();
        Enter_And_Run();
        Fake_Game& fresh = *m_screen->game;
        fresh.challenge = c.challenge;
        // The save is shared with the game, so the teleporter set through this reference is the
        // one the question will read.
        fresh.Get_Save_Game(save);
        ASSERT_TRUE(save);
        save->Get_Last_Challenge_Teleporter().Set(c.teleporter);
        Ref_Ptr<Menu_Screen> question =
            c.retry ? Create_Screen_Retry_Challenge_Confirm() : Create_Screen_Quit_Challenge_Confirm();
        auto& popup = static_cast<Popup_Screen&>(*question);
        popup.Enter();
        EXPECT_EQ(1, popup.Get_Option()) << "no is offered first";
        Screen_Change_Request request;
        fresh.travels.clear();
        // The answer goes in directly as its text id, without controls, so this tests what an
        // answer does and not how it is chosen.
        popup.Make_Option_Request(request, Text_Id(c.answer));
        EXPECT_EQ(c.calls, fresh.calls);
        EXPECT_EQ(c.travels, fresh.travels);
        EXPECT_EQ(c.kind, request.kind);
        // A replacement brings a new screen with a name of its own, while a pop carries just the
        // name to go down to, empty for a single step.
        EXPECT_EQ(c.screen, request.kind == Screen_Change_Request::Replace ? Screen_Name(request)
                                                                           : std::string(request.name.C_Str()));
        EXPECT_EQ(c.quit, fresh.Is_Quit_Requested());
    }
}

TEST_F(Screen_Game_Test, The_End_Of_An_Arcade_Run_Shows_Its_Result)
{
    Enter_And_Run();
    Fake_Game& game = *m_screen->game;
    Ref_Ptr<Save_Game_Data> save;
    game.Get_Save_Game(save);
    ASSERT_TRUE(save);
    // The half second is there to be cut: the summary must show 75, not 76.
    save->Get_Time_Played().Set(75.5f);
    game.arcade = true;
    // The score is added before the result is raised, since the summary is made in the logic step
    // that takes the result.
    game.Get_Arcade_Score()->Add_Score(0, 1200, 0, 0.0f, 0.0f, 0.0f, false, false);
    game.result = 4;
    m_screen->Update_Logic(Game_Step, m_navigator);
    const Screen_Change_Request& request = m_screen->Get_Own_Request();
    EXPECT_EQ(Screen_Change_Request::Push, request.kind);
    EXPECT_EQ(2, request.style);
    ASSERT_EQ("Screen_Challenge_End", Screen_Name(request));
    // The result is pushed over the game screen, yet the state is already game over, so play does
    // not go on beneath it.
    EXPECT_EQ(Screen_Game::State_Game_Over, m_screen->Get_State());
    const Challenge_Score_Summary& summary = static_cast<Screen_Challenge_End&>(*request.screen).Get_Summary();
    EXPECT_EQ(75, summary.your_seconds);
    EXPECT_EQ(1200, summary.level_score);
    EXPECT_EQ(0, summary.result.m_result) << "an arcade run always reaches its end";
}

TEST_F(Screen_Game_Test, Questions_About_What_Cannot_Be_Undone_Start_On_No_Each_Time_They_Come_On_Top)
{
    struct Case {
        const char* name;
        // The multiplayer question appears twice, once for each value of its argument, since both
        // forms must start on no.
        Ref_Ptr<Menu_Screen> (*make)();
    } cases[] = {
        {"Screen_Pause_Quit", Create_Screen_Pause_Quit},
        {"Screen_Select_Save_Slot_Confirm", [] { return Ref_Ptr<Menu_Screen>(new Screen_Select_Save_Slot_Confirm(1)); }},
        {"Screen_Quit_Multiplayer_Confirm",
         [] { return Ref_Ptr<Menu_Screen>(new Screen_Quit_Multiplayer_Confirm(true)); }},
        {"Screen_Quit_Multiplayer_Confirm",
         [] { return Ref_Ptr<Menu_Screen>(new Screen_Quit_Multiplayer_Confirm(false)); }},
        {"Screen_Quit_Challenge_Confirm", Create_Screen_Quit_Challenge_Confirm},
        {"Screen_Retry_Challenge_Confirm", Create_Screen_Retry_Challenge_Confirm},
    };
    for (const Case& c : cases) {
        Ref_Ptr<Menu_Screen> screen = c.make();
        ASSERT_STREQ(c.name, screen->Get_Name());
        auto& popup = static_cast<Popup_Screen&>(*screen);
        popup.Enter();
        EXPECT_EQ(1, popup.Get_Option()) << c.name;
        // Moved to "yes", covered and on top again: back on "no".
        m_controller->Hold({Menu_Navigator::Control_Left});
        m_navigator.Update(Game_Step);
        popup.Update_Logic(Game_Step, m_navigator);
        EXPECT_EQ(0, popup.Get_Option()) << c.name;
        m_controller->Hold({});
        // Leaving and entering is what a popup goes through when another screen covers it. The
        // choice must be set on every entry and not just at construction, or a yes left selected
        // would be waiting for the next accept.
        popup.Exit();
        popup.Enter();
        EXPECT_EQ(1, popup.Get_Option()) << c.name;
    }
}

TEST_F(Screen_Game_Test, Yes_To_The_Quit_Question_Returns_To_The_Game_Screen_Which_Leaves_To_The_Title)
{
    Enter_And_Run();
    Ref_Ptr<Menu_Screen> page = Create_Screen_Pause_Quit();
    auto& quit = static_cast<Screen_Pause_Quit&>(*page);
    quit.Enter();
    EXPECT_EQ(1, quit.Get_Option()) << "no is offered first";
    Screen_Change_Request request;
    quit.Make_Option_Request(request, Text_Id("no"));
    EXPECT_EQ(Screen_Change_Request::Pop, request.kind);
    EXPECT_EQ("", std::string(request.name.C_Str()));
    EXPECT_FALSE(m_screen->game->Is_Quit_Requested());

    // The same request is filled a second time, so the name and style must be written anew. It
    // pops past the pause menu down to the game screen.
    quit.Make_Option_Request(request, Text_Id("yes"));
    EXPECT_EQ(Screen_Change_Request::Pop, request.kind);
    EXPECT_EQ("Screen_Game", std::string(request.name.C_Str()));
    EXPECT_EQ(1, request.style);
    // Yes merely marks the game. The quit happens when the game screen enters again and finds the
    // mark.
    EXPECT_TRUE(m_screen->game->Is_Quit_Requested());
    m_screen->Exit();
    // The menus would enter the game screen once the pages above it are gone; this does the same
    // by hand, and the pop to the title must follow without a step of play.
    m_screen->Enter();
    EXPECT_EQ(Screen_Change_Request::Pop, m_screen->Get_Own_Request().kind);
    EXPECT_EQ("Screen_Title", std::string(m_screen->Get_Own_Request().name.C_Str()));
    EXPECT_EQ(1, m_screen->Get_Own_Request().style);
}

TEST_F(Screen_Game_Test, Book_Pages_Turn_With_Wrap_And_The_Map_Control_Returns_To_The_Game)
{
    Enter_And_Run();
    // The book runs progress, level map, world map. Back from progress at index 0 wraps to the
    // world map at 2, and forward from the world map wraps to progress.
    struct Case {
        Ref_Ptr<Menu_Screen> (*make)();
        u32 control;
        Screen_Change_Request::Kind kind;
        const char* next; ///< "" a pop
    } cases[] = {
        {Create_Screen_Ingame_Progress, Screen_Ingame_Base::Control_Previous_Page, Screen_Change_Request::Replace,
         "Screen_Ingame_World_Map"},
        {Create_Screen_Ingame_Progress, Screen_Ingame_Base::Control_Next_Page, Screen_Change_Request::Replace,
         "Screen_Ingame_Level_Map"},
        {[] { return Create_Screen_Ingame_World_Map(false); }, Screen_Ingame_Base::Control_Next_Page,
         Screen_Change_Request::Replace, "Screen_Ingame_Progress"},
        {Create_Screen_Ingame_Level_Map, Screen_Ingame_Base::Control_Book, Screen_Change_Request::Pop, ""},
        {Create_Screen_Ingame_Level_Map, Menu_Navigator::Control_Back, Screen_Change_Request::Pop, ""},
        // Opened for teleporting, the world map turns no page.
        {[] { return Create_Screen_Ingame_World_Map(true); }, Screen_Ingame_Base::Control_Next_Page,
         Screen_Change_Request::None, ""},
        {[] { return Create_Screen_Ingame_World_Map(true); }, Screen_Ingame_Base::Control_Book,
         Screen_Change_Request::Pop, ""},
    };
    for (const Case& c : cases) {
        Ref_Ptr<Menu_Screen> page = c.make();
        const Screen_Change_Request& request = Press_On_Entered(*page, c.control);
        EXPECT_EQ(c.kind, request.kind) << page->Get_Name() << " " << c.control;
        EXPECT_EQ(c.next, Screen_Name(request)) << page->Get_Name() << " " << c.control;
    }
    EXPECT_EQ(0, Get_Ingame_Page_Index("Screen_Ingame_Progress"));
    EXPECT_EQ(2, Get_Ingame_Page_Index("Screen_Ingame_World_Map"));
    // A name that is no page of the book gives 3, one past the last index, so a caller has to
    // check the result before using it as an index.
    EXPECT_EQ(3, Get_Ingame_Page_Index("Screen_Pause"));
}

namespace {

// A co-op session that plays, whose error the test sets.
class Playing_Matching final : public Online_Matching {
public:
    // Playing with two players is what a running co-op session reports. The tests never hand this
    // object to the screen: constructing it is enough for the screen to find it.
    u32 Get_State() const override { return state_playing; }
    u32 Get_Current_Player_Cnt() const override { return 2; }
    // Built from the code on every call, so a test may change the code while the session runs.
    void Get_Error(Network_Error& out) const override { out = Network_Error(m_code); }
    u32 m_code = 0;
};

} // namespace

// A start-up that ran out of time (in a co-op game too: its partner never came) ends on the game
// error screen with the time-out's text; a network error ends a co-op game on the network error
// screen. When both come in one update of a co-op game the network error stands: the game error
// screen is asked for first and the network error screen replaces it. Outside co-op the network is
// not asked, and a game that stopped opens no waiting page for a silent partner.
TEST_F(Screen_Game_Test, A_Start_Up_Failure_Ends_On_The_Game_Error_Screen_And_A_Network_Error_In_The_Same_Update_Stands)
{
    Playing_Matching matching;
    const struct {
        const char* what;
        bool coop;
        bool start_up_failed;
        u32 network_code;
        float silence;
        const char* screen;
    } rows[] = {
        {"a co-op start-up that ran out of time", true, true, Network_Error::ok, 0.0f, "Screen_Game_Error"},
        {"a start-up that ran out of time alone", false, true, Network_Error::ok, 0.0f, "Screen_Game_Error"},
        {"a co-op network error alone", true, false, Network_Error::disconnected, 0.0f, "Screen_Network_Error"},
        {"both in one co-op update", true, true, Network_Error::disconnected, 0.0f, "Screen_Network_Error"},
        {"both in one update, the partner also silent", true, true, Network_Error::connection_lost,
         Default_Partner_Give_Up_Seconds, "Screen_Network_Error"},
        {"a start-up failure with the partner silent", true, true, Network_Error::ok, Default_Partner_Give_Up_Seconds,
         "Screen_Game_Error"},
        {"outside co-op the network is not asked", false, true, Network_Error::disconnected, 0.0f,
         "Screen_Game_Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The code can be set before the game starts because the fake answers co-op only once play
        // runs, and outside co-op the network is not asked. The error thus first appears in the
        // update under test.
        matching.m_code = row.network_code;
        Start_Anew(row.coop, row.silence);
        if (row.start_up_failed)
            m_screen->game->error = Game_Manager::Error_Startup_Timed_Out;
        m_screen->Update_Post(Game_Step);
        const Screen_Change_Request request = m_screen->Get_Own_Request();
        EXPECT_EQ(Screen_Change_Request::Replace, request.kind);
        ASSERT_EQ(row.screen, Screen_Name(request));
        EXPECT_EQ(Screen_Game::State_Game_Over, m_screen->Get_State());
        // The type tells which of the two screens was asked for, and each is checked for its own
        // number: the network code, or the text id of the timed-out start-up.
        if (auto* network = dynamic_cast<Screen_Network_Error*>(request.screen.Get()))
            EXPECT_EQ(row.network_code, network->Get_Error().Get_Code());
        else
            EXPECT_EQ(659, static_cast<Screen_Game_Error&>(*request.screen).Get_Text_Id());
        // Over: later updates ask for nothing else.
        m_screen->Get_Own_Request() = Screen_Change_Request();
        // In the rows with both failures one error is left over after the first update; it must
        // not bring up another screen now.
        m_screen->Update_Post(Game_Step);
        EXPECT_EQ(Screen_Change_Request::None, m_screen->Get_Own_Request().kind);
    }
}

TEST_F(Screen_Game_Test, A_Partner_Silent_Past_The_Set_Time_Brings_Its_Waiting_Screen_Only_In_A_Coop_Game)
{
    Playing_Matching matching;
    const struct {
        bool coop;
        float silence;
        bool opens;
        // What is left of the whole time: the partner's silence so far is taken off, so a page
        // opened right at the waiting time still has the difference of the two constants. Ten
        // seconds past the end leaves 0, not a negative time. The waiting time itself already
        // opens the page; a tenth less does not.
        float give_up_after;
    } rows[] = {
        {true, 0.0f, false, 0.0f},
        {true, Default_Partner_Wait_Seconds - 0.1f, false, 0.0f},
        {true, Default_Partner_Wait_Seconds, true, Default_Partner_Give_Up_Seconds - Default_Partner_Wait_Seconds},
        {true, Default_Partner_Give_Up_Seconds + 10.0f, true, 0.0f},
        {false, Default_Partner_Give_Up_Seconds, false, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.coop << " " << row.silence);
        Start_Anew(row.coop, row.silence);
        m_screen->Update_Post(Game_Step);
        const Screen_Change_Request& request = m_screen->Get_Own_Request();
        EXPECT_EQ(row.opens ? "Screen_Partner_Silent" : "", Screen_Name(request));
        // A state of its own, so the game screen can tell this page from the ones opened by a
        // pause.
        EXPECT_EQ(row.opens ? Screen_Game::State_Partner_Silent : Screen_Game::State_Running, m_screen->Get_State());
        if (row.opens) {
            auto* silent = dynamic_cast<Screen_Partner_Silent*>(request.screen.Get());
            ASSERT_NE(nullptr, silent);
            EXPECT_FLOAT_EQ(row.give_up_after, silent->Get_Give_Up_After());
        }
    }
}

TEST_F(Screen_Game_Test, The_Partners_Waiting_Screen_Returns_To_Play_On_Its_Input_Offers_Leaving_And_Ends_The_Game_After_The_Set_Time)
{
    Playing_Matching matching;
    Enter_Coop_Game();

    // The partner's input comes again: back to the game screen, which resumes play.
    Ref_Ptr<Menu_Screen> page = Create_Screen_Partner_Silent(30.0f);
    page->Enter();
    // Two seconds of a thirty second wait: nothing may be asked for yet, so the pop below is due
    // to the partner's input alone.
    for (int i = 0; i < 120; ++i)
        Step_Screen(*page);
    EXPECT_EQ(Screen_Change_Request::None, page->Get_Own_Request().kind);
    m_screen->game->partner_input = true;
    Step_Screen(*page);
    EXPECT_EQ(Screen_Change_Request::Pop, page->Get_Own_Request().kind);
    EXPECT_EQ("Screen_Game", std::string(page->Get_Own_Request().name.C_Str()));
    // Switched off again, or the pages made below would return to play on their first step.
    m_screen->game->partner_input = false;

    // Still silent when the time is up: the network error screen, which ends the session.
    page = Create_Screen_Partner_Silent(1.0f);
    page->Enter();
    int steps = 0;
    // One second is about 60 steps, with one either way for the rounding of the summed step. The
    // bound of 600 ends the loop if the page never gives up.
    while (page->Get_Own_Request().kind == Screen_Change_Request::None && steps < 600) {
        Step_Screen(*page);
        ++steps;
    }
    EXPECT_NEAR(steps, 60, 1);
    const Screen_Change_Request& ended = page->Get_Own_Request();
    EXPECT_EQ(Screen_Change_Request::Replace, ended.kind);
    auto* error = dynamic_cast<Screen_Network_Error*>(ended.screen.Get());
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(u32(Network_Error::timeout), error->Get_Error().Get_Code());

    // The player need not sit out the wait: the quit key opens the quit question over it.
    page = Create_Screen_Partner_Silent(30.0f);
    page->Enter();
    Step_Screen(*page);
    EXPECT_EQ(Screen_Change_Request::None, page->Get_Own_Request().kind);
    m_controller->Hold({Screen_Partner_Silent::Action_Quit});
    Step_Screen(*page);
    m_controller->Hold({});
    const Screen_Change_Request& quit = page->Get_Own_Request();
    // The question goes over the waiting page, which stays beneath it for a player who answers no.
    EXPECT_EQ(Screen_Change_Request::Push, quit.kind);
    ASSERT_TRUE(quit.screen);
    EXPECT_STREQ("Screen_Pause_Quit", quit.screen->Get_Name());

    // A lost link on the way: the game screen reports it, as in play.
    matching.m_code = Network_Error::connection_lost;
    page = Create_Screen_Partner_Silent(30.0f);
    page->Enter();
    Step_Screen(*page);
    EXPECT_EQ(Screen_Change_Request::Pop, page->Get_Own_Request().kind);
    EXPECT_EQ("Screen_Game", std::string(page->Get_Own_Request().name.C_Str()));
}

namespace {

constexpr u32 Hub_Picture = 0xCF7C449Au;
// A level and, below it, the picture expected while that level loads. The fade test uses the pair
// as the successor to the hub.
constexpr u32 Particular_Level = 0x7481AF23u;
constexpr u32 Particular_Picture = 0x0E8676F4u;
constexpr u32 Fields_Picture = 0x62CE7268u; ///< the first two groups' picture, listed twice

// The loading-image set as the screen holds it: the alphas of one id's entries.
std::vector<float> Alphas_Of(const Screen_Game& screen, u32 id)
{
    std::vector<float> alphas;
    for (u32 i = 0; i < screen.Get_Loading_Image_Count(); ++i)
        if (screen.Get_Loading_Image_Id(i) == id)
            alphas.push_back(screen.Get_Loading_Image_Alpha(i));
    return alphas;
}

// The largest alpha of an entry whose id is none of these.
float Others_Alpha(const Screen_Game& screen, std::initializer_list<u32> ids)
{
    float most = 0.0f;
    for (u32 i = 0; i < screen.Get_Loading_Image_Count(); ++i)
        if (std::find(ids.begin(), ids.end(), screen.Get_Loading_Image_Id(i)) == ids.end())
            most = std::max(most, screen.Get_Loading_Image_Alpha(i));
    return most;
}

} // namespace

// The screen is not entered here: the set is complete on construction, with all alphas at 0, so
// the first fade starts from nothing.
TEST_F(Screen_Game_Test, The_Loading_Set_Holds_The_Ten_Pictures_In_Order_From_Nothing)
{
    const u32* begin = nullptr;
    const u32* end = nullptr;
    World_Topology::Get_Level_Group_Asset_Ids(begin, end);
    ASSERT_EQ(10, end - begin);
    ASSERT_EQ(10u, m_screen->Get_Loading_Image_Count());
    for (u32 i = 0; i < 10; ++i) {
        EXPECT_EQ(begin[i], m_screen->Get_Loading_Image_Id(i)) << i;
        EXPECT_EQ(0.0f, m_screen->Get_Loading_Image_Alpha(i)) << i;
    }
    EXPECT_EQ(2u, Alphas_Of(*m_screen, Fields_Picture).size());
}

// The wanted picture fades in at 1 a second, every other one out at 2 a second, each clamped to
// [0, 1]: one level's picture gives way to the next, never cut.
TEST_F(Screen_Game_Test, The_Loading_Pictures_Fade_In_At_One_And_Out_At_Two_A_Second)
{
    Enter_And_Run();
    Fake_Game& game = *m_screen->game;
    String error;
    // The level is defined for this test, so that a start-up exists whose picture is the one
    // listed twice. Both entries must then rise together.
    ASSERT_TRUE(game.Get_World_Topology()->Define_Level_In_Group("levels.fields_level", 0x3A692C8C, 404, 0, error));
    // A level's id is the hash of its name, so the ids in the rows below are made the same way.
    const u32 fields_level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.fields_level");
    // The rows build on one another and must keep their order. The hub reaches 0.5, then stops at
    // 1 rather than 1.5. Six steps take it to 0.8 and six more to 0.6, while the next picture
    // climbs to 0.1 and 0.2. Another 18 steps end the hub at 0 with the next at 0.5, which twelve
    // steps of the fields level lower to 0.1.
    const struct {
        const char* what;
        u32 loading; ///< the level being set up, 0 for play
        int steps;
        u32 picture; ///< the picture checked
        float alpha; ///< every entry of it
        float others; ///< the most any other entry shows
    } rows[] = {
        {"the hub's comes in", JQZ_Core_Dec_2005::Generate_MiniMD5("levels.ch0_hub2"), 30, Hub_Picture, 0.5f, 0.0f},
        {"and is held at full", JQZ_Core_Dec_2005::Generate_MiniMD5("levels.ch0_hub2"), 60, Hub_Picture, 1.0f, 0.0f},
        {"the next level's comes in", Particular_Level, 6, Particular_Picture, 0.1f, 0.8f},
        {"while the hub's goes twice as fast", Particular_Level, 6, Hub_Picture, 0.6f, 0.2f},
        {"gone", Particular_Level, 18, Hub_Picture, 0.0f, 0.5f},
        {"a group's two entries come in together", fields_level, 12, Fields_Picture, 0.2f, 0.1f},
        {"in play every picture goes", 0, 3, Fields_Picture, 0.1f, 0.0f},
        {"and stays out", 0, 30, Fields_Picture, 0.0f, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        game.loading_level = row.loading;
        for (int i = 0; i < row.steps; ++i)
            m_screen->Display(Game_Step);
        // All entries of the picture are checked, so a duplicate left behind would fail. The
        // tolerance covers the rounding of many added sixtieths.
        for (float alpha : Alphas_Of(*m_screen, row.picture))
            EXPECT_NEAR(row.alpha, alpha, 1e-4f);
        EXPECT_NEAR(row.others, Others_Alpha(*m_screen, {row.picture}), 1e-4f);
    }
}

// The level's title fades in with its start-up and out at twice the rate once play runs; the
// level stays named until the title is gone.
TEST_F(Screen_Game_Test, The_Level_Title_Fades_Out_At_Two_A_Second_And_Is_Then_Forgotten)
{
    Enter_And_Run();
    Fake_Game& game = *m_screen->game;
    const u32 hub = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.ch0_hub2");
    game.loading_level = hub;
    // 45 steps bring the title to 0.75. The 15 steps out take off 0.5 and leave 0.25, and the last
    // 8 would take off 0.27, so the value stops at exactly 0.
    for (int i = 0; i < 45; ++i)
        m_screen->Display(Game_Step);
    EXPECT_NEAR(0.75f, m_screen->Get_Title_Fade(), 1e-4f);
    EXPECT_EQ(hub, m_screen->Get_Shown_Level());
    game.loading_level = 0;
    for (int i = 0; i < 15; ++i)
        m_screen->Display(Game_Step);
    EXPECT_NEAR(0.25f, m_screen->Get_Title_Fade(), 1e-4f);
    EXPECT_EQ(hub, m_screen->Get_Shown_Level()) << "named while it fades";
    for (int i = 0; i < 8; ++i)
        m_screen->Display(Game_Step);
    EXPECT_EQ(0.0f, m_screen->Get_Title_Fade());
    // The level is dropped only with the last of the fade; clearing it sooner would leave a fading
    // title without a name.
    EXPECT_EQ(0u, m_screen->Get_Shown_Level());
}

// The pictures change only while the game runs: a page opened while one still shows (a trial's
// opening page as its start-up ends) leaves it as it is, and play fades it out once the page closes.
TEST_F(Screen_Game_Test, Under_A_Page_The_Loading_Overlay_Holds_Still)
{
    Enter_And_Run();
    Fake_Game& game = *m_screen->game;
    game.loading_level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.ch0_hub2");
    for (int i = 0; i < 30; ++i)
        m_screen->Display(Game_Step);
    ASSERT_NEAR(0.5f, Alphas_Of(*m_screen, Hub_Picture).at(0), 1e-4f);
    const float title = m_screen->Get_Title_Fade();

    // The start-up ends before the page opens, so in play the picture would now be fading out.
    // That makes its standing still below the work of the page.
    game.loading_level = 0;
    game.result = 1; // a challenge room begins
    m_screen->Update_Logic(Game_Step, m_navigator);
    ASSERT_EQ("Screen_Challenge_Begin", Screen_Name(m_screen->Get_Own_Request()));
    m_screen->Exit();
    // Two seconds under the page. In play, 0.5 would be gone after a quarter of a second, so a
    // fade that still ran could not be missed.
    for (int i = 0; i < 120; ++i) {
        m_screen->Update_Post(Game_Step);
        m_screen->Display(Game_Step);
    }
    EXPECT_NEAR(0.5f, Alphas_Of(*m_screen, Hub_Picture).at(0), 1e-4f) << "held under the page";
    EXPECT_EQ(0.0f, Others_Alpha(*m_screen, {Hub_Picture}));
    EXPECT_EQ(title, m_screen->Get_Title_Fade());

    // The page closes: play runs again, and the picture leaves at its own rate.
    m_screen->Enter();
    // These steps do not call Display, so the picture is still at 0.5 when play runs. The six
    // steps after them take off 0.2.
    for (int i = 0; i < 3 && m_screen->Get_State() != Screen_Game::State_Running; ++i)
        m_screen->Update_Post(Game_Step);
    ASSERT_EQ(Screen_Game::State_Running, m_screen->Get_State());
    for (int i = 0; i < 6; ++i)
        m_screen->Display(Game_Step);
    EXPECT_NEAR(0.3f, Alphas_Of(*m_screen, Hub_Picture).at(0), 1e-4f);
}

namespace {

// The save file kept whole in memory, written and read at once.
std::vector<u8> g_memory_file;

class Memory_Store : public JQZ_Ombrelite_Jul_2007::Persistent_Data {
public:
    void Write(const u8* begin, const u8* end, bool, u32) override
    {
        // The whole file is replaced, so a shorter save leaves no tail of a longer one behind.
        g_memory_file.assign(begin, end);
        m_written = true;
    }
    JQZ_Ombrelite_Jul_2007::Persistent_Status Get_Save_Status() const override
    {
        return {m_written ? JQZ_Ombrelite_Jul_2007::Persistent_Success : JQZ_Ombrelite_Jul_2007::Persistent_Nothing_Done,
                {0, 0}};
    }
    void Load() override
    {
        // The load works on a copy, so a write that comes before the data is taken does not change
        // what was loaded.
        m_loaded = g_memory_file;
        // An empty file counts as one that does not exist, which is how a first start looks to the
        // save object.
        m_load_code = m_loaded.empty() ? JQZ_Ombrelite_Jul_2007::Persistent_Not_Found : JQZ_Ombrelite_Jul_2007::Persistent_Success;
    }
    u32 Get_Loaded_Size() const override { return static_cast<u32>(m_loaded.size()); }
    void Take_Loaded_Data(u8* begin, u8* end) override
    {
        // The smaller of the two sizes is copied, so neither the caller's buffer nor the loaded
        // data is overrun.
        std::copy_n(m_loaded.begin(), std::min(static_cast<size_t>(end - begin), m_loaded.size()), begin);
        // The data can be taken once. Afterwards the store reports that nothing was done, as
        // before the load.
        m_loaded.clear();
        m_load_code = JQZ_Ombrelite_Jul_2007::Persistent_Nothing_Done;
    }
    JQZ_Ombrelite_Jul_2007::Persistent_Status Get_Load_Status() const override { return {m_load_code, {0, 0}}; }
    bool Keep_Aside(const u8*, const u8*, String&) override { return false; }

private:
    bool m_written = false;
    std::vector<u8> m_loaded;
    s32 m_load_code = JQZ_Ombrelite_Jul_2007::Persistent_Nothing_Done;
};

// The name is ignored: every store made here shares the one file in memory.
void Create_Memory_Store(Owner_Ptr<JQZ_Ombrelite_Jul_2007::Persistent_Data>& out, const char*)
{
    out.Reset(new Memory_Store());
}

// Steps a save object until its load or save is over (a guard of steps, not of time).
void Settle(Save& save)
{
    // The store finishes at once, but the save object notices this only in its own update. The
    // limit of 100 ends a load or save that never settles, and the caller's check of the state
    // then fails instead of the test hanging.
    for (int i = 0; i < 100 && (save.Get_State() == Save_State_Loading || save.Get_State() == Save_State_Saving); ++i)
        save.Update();
}

// A save object over the file in memory, loaded.
Owner_Ptr<Save> Loaded_Memory_Save()
{
    Save_Setup setup;
    // The maker has to be in the setup before the save object is created, so that the load below
    // goes to memory and not to a file on disk.
    setup.m_create_store = Create_Memory_Store;
    Owner_Ptr<Save> save;
    Create_Save(save, setup);
    save->Start_Load();
    Settle(*save);
    return save;
}

} // namespace

// The story's end is remembered in the options, saved at once, so that the title shows the finished
// story from then on; a story completed before needs no second save.
TEST_F(Screen_Game_Test, The_Story_End_Is_Kept_In_The_Saved_Options)
{
    g_memory_file.clear();
    // The save object has to exist before the story ends: the screen finds it without being given
    // it, and the test watches it from outside.
    Owner_Ptr<Save> save = Loaded_Memory_Save();
    ASSERT_EQ(Save_State_Done, save->Get_State());
    ASSERT_FALSE(save->Get_Story_Completed_Once().Get());

    Enter_And_Run();
    m_screen->game->result = 3;
    m_screen->Update_Logic(Game_Step, m_navigator);
    ASSERT_EQ("Screen_Flash_Cinematics", Screen_Name(m_screen->Get_Own_Request())) << "the ending plays as before";
    EXPECT_TRUE(save->Get_Story_Completed_Once().Get());
    // Checked before any update of the save, so it shows that the logic step itself started the
    // save.
    EXPECT_EQ(Save_State_Saving, save->Get_State()) << "saved at once";
    Settle(*save);
    ASSERT_EQ(Save_State_Done, save->Get_State());
    ASSERT_FALSE(g_memory_file.empty());
    EXPECT_FALSE(save->Options_Changed()) << "nothing left unsaved";

    // What the file holds: a save object made afresh reads the story as completed.
    save.Reset();
    Owner_Ptr<Save> again = Loaded_Memory_Save();
    ASSERT_EQ(Save_State_Done, again->Get_State());
    EXPECT_TRUE(again->Get_Story_Completed_Once().Get());

    // A copy of the file, to show below that a second ending of the story leaves it byte for byte
    // the same.
    const std::vector<u8> written = g_memory_file;
    Fresh_Screen();
    Enter_And_Run();
    m_screen->game->result = 3;
    m_screen->Update_Logic(Game_Step, m_navigator);
    // A save that had been started would still read as saving here, since nothing has updated the
    // object since the logic step.
    EXPECT_EQ(Save_State_Done, again->Get_State()) << "no save started";
    EXPECT_EQ(written, g_memory_file);
    EXPECT_TRUE(again->Get_Story_Completed_Once().Get());
}
