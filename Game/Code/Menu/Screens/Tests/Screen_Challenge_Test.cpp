// The challenge screens through a game whose mode the tests set: the begin screen's way back to
// the game, the end screen's panels, its upload to the boards, the choice carried out alone and
// by a co-op client, and the game screen opening both screens.
#include "Menu/Screens/Tests/Screen_Test_Services.h"
#include "Menu/Screens/Tests/Test_Online_Platform.h"

#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Game/Game_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Begin.h"
#include "Menu/Screens/Challenge/Screen_Challenge_End.h"
#include "Menu/Text_Placeholder.h"
#include "Menu/Screens/Challenge/Screen_Challenge_End_Util.h"
#include "Menu/Screens/Ingame/Screen_Game.h"
#include "Network/Network_Impl.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "Network/Online_Platform.h"
#include "Network/Rankings/Online_Rankings.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Drives the challenge begin and end screens, their panels and the game screen in fixed steps of a
// sixtieth of a second, with doubles standing in for the game, the rankings and the host role. A
// test sets flags on Mode_Game, enters a screen, feeds it held controls or posted events, then
// reads the screen's state, its change request and the calls the game recorded. The fixture
// supplies the services and a fresh game, which has to exist before a screen is entered and be
// gone before the services are torn down.
constexpr float Step = 1.0f / 60.0f;

// A game whose mode the test sets; it records what the screens ask of it.
class Mode_Game final : public Game_Manager {
public:
    using Game_Manager::Game_Manager;
    using Game_Manager::Request_Transition;

    // The mode is read from plain flags at each call, so a test can change it after construction,
    // but should do so before it enters the screen that asks.
    bool Is_Coop_Game() const override { return coop; }
    bool Is_Challenge() const override { return challenge; }
    bool Is_Arcade() const override { return arcade; }
    void Leave_Level() override { calls.push_back("leave level"); }
    void Request_Quit() override
    {
        // Unlike the level calls, which are recorded and go no further, a quit is also passed on
        // to the base class.
        calls.push_back("quit");
        Game_Manager::Request_Quit();
    }
    void Request_Transition(u32 level, u32 value, u32 type) override
    {
        // The three numbers are joined in argument order, so level 77, value 5 and type 7 read
        // "transition 77 5 7".
        calls.push_back("transition " + std::to_string(level) + " " + std::to_string(value) + " " + std::to_string(type));
    }
    // The game screen's part.
    void Update(float) override {}
    // The empty overrides let the game screen run its own states without a level being simulated.
    void Pause() override {}
    void Resume() override {}
    void Activate() override {}
    void Deactivate() override {}
    // Hands the request over once and leaves 0 behind, so one setting cannot open a second screen
    // on the next step.
    s32 Take_Screen_Request() override { return std::exchange(screen_request, 0); }

    bool coop = false, challenge = true, arcade = false;
    s32 screen_request = 0;
    // Kept in call order and compared whole, so an extra or repeated call fails a test too.
    std::vector<std::string> calls;
};

// The end screen as the co-op client when asked.
class Test_Screen_Challenge_End final : public Screen_Challenge_End {
public:
    // m_host is set after the base constructor has run, so the chosen role counts from Enter() on,
    // not during construction.
    Test_Screen_Challenge_End(const Challenge_Result& result, bool host) : Screen_Challenge_End(result), m_host(host) {}

protected:
    bool Is_Host() const override { return m_host; }

private:
    bool m_host;
};

// Rankings that record each upload; its handle answers the state the test sets.
class Recording_Rankings final : public Online_Rankings {
public:
    struct Upload {
        s32 board, score;
    };
    class Test_Handle final : public Handle {
    public:
        explicit Test_Handle(s32& state) : m_state(state) {}
        s32 Get_State() override { return m_state; }
        u32 Get_Result_Count() override { return 0; }
        void Get_Entry(Ranking_Entry& out, u32) override { out.Clear(); }

    private:
        // A reference to the rankings' own state: changing that one field changes the answer of
        // handles already given out. The rankings must therefore outlive the handles, which is why
        // the tests declare them before the screens.
        s32& m_state;
    };
    bool Is_Available() override { return true; }
    void Register_Boards(const Vector<String>&) override {}
    s32 Get_Entry_Count(s32) override { return 0; }
    // Records the board and score and drops the third argument. The upload is noted at the moment
    // of the call, whatever state the handle reports later.
    Owner_Ptr<Handle> Upload_Score(s32 board, s32 score, s32) override
    {
        uploads.push_back({board, score});
        return Owner_Ptr<Handle>(new Test_Handle(state));
    }
    Owner_Ptr<Handle> Download_Friends(s32, User*) override { return Owner_Ptr<Handle>(); }
    Owner_Ptr<Handle> Download_Range(s32, s32, s32) override { return Owner_Ptr<Handle>(); }

    std::vector<Upload> uploads;
    s32 state = Pending;
};

// The game screen over a game of that kind.
class Challenge_Game_Screen final : public Screen_Game {
public:
    using Screen_Game::Screen_Game;
    // Borrowed pointer, null until Create_Game runs; the owner is the pointer passed to
    // Create_Game. It lets a test set the game's screen request.
    Mode_Game* game = nullptr;

protected:
    void Create_Game(Owner_Ptr<Game_Manager>& out) override
    {
        // Builds its own parameters, the same as the fixture's New_Game(), and ignores those the
        // screen was constructed with.
        Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
        params.m_bytes[2] = 1;
        game = new Mode_Game(params, false);
        out.Reset(game);
    }
};

// The sound player is installed as a plain function, which can carry no state of its own, so the
// names go to a global that SetUp empties for each test.
std::vector<std::string> g_sounds;
void Record_Sound(const char* name) { g_sounds.push_back(name); }

// Builds a one-player result. The limit of 60.9 s and the time of 45.2 s leave 15 whole seconds;
// at multiplier 3 the tests expect 45000 for them, which is 1000 a second times 3. Rounding the
// 15.7 s up would give 48000 instead.
Challenge_Result Make_Result(bool failed, s32 index, s64 level_score)
{
    // Zeroing first keeps the other players' scores and multipliers at 0.
    Challenge_Result result = {};
    result.m_result = failed ? 1 : 0;
    result.m_room_index = index;
    result.m_room_time_limit = 60.9f;
    result.m_level_time = 45.2f;
    result.m_player_count = 1;
    result.m_score[0] = level_score;
    result.m_score_sum = level_score;
    result.m_multiplier[0] = 3;
    return result;
}

class Challenge_Screen_Test : public Screen_Services_Test {
protected:
    void SetUp() override
    {
        // The services come first, since the game is built on top of them; TearDown goes the other
        // way round.
        Screen_Services_Test::SetUp();
        g_sounds.clear();
        Set_Menu_Sound_Player(Record_Sound);
        New_Game();
    }
    void TearDown() override
    {
        m_game.Reset();
        Screen_Services_Test::TearDown();
    }
    void New_Game()
    {
        // Destroys the old game before the new one is constructed, so two never exist side by
        // side.
        m_game.Reset();
        Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
        params.m_bytes[2] = 1;
        m_game.Reset(new Mode_Game(params, false));
    }
    // The cast holds because New_Game() is the one place that fills m_game. After m_game.Reset()
    // there is nothing to refer to until New_Game() runs again.
    Mode_Game& Game() { return static_cast<Mode_Game&>(*m_game); }
    // Writes the teleporter into the current game's save, so it must follow New_Game(), which
    // replaces the game. Level 0 with entry 0 counts as no teleporter.
    void Set_Last_Teleporter(u32 level, u32 entry)
    {
        Ref_Ptr<Save_Game_Data> save;
        Game().Get_Save_Game(save);
        save->Get_Last_Challenge_Teleporter().Set(Saved_Location{{level, entry}});
    }
    // One step of a screen on top with the controls held in it.
    void Step_Screen(Menu_Screen& screen, std::set<u32> held = {})
    {
        // The order matters: the navigator reads the held controls in its update, and the screen
        // then asks the navigator. The default empty set releases whatever the step before held.
        m_controller->Hold(std::move(held));
        m_navigator.Update(Step);
        screen.Update_Logic(Step, m_navigator);
    }
    // Steps until the end screen reaches state (at most seconds of steps).
    bool Step_Until_State(Screen_Challenge_End& screen, s32 state, float seconds = 10.0f)
    {
        // The state is tested before each step, so the screen is left in the first step that
        // reaches it, and a screen already there is not stepped at all. The time limit turns a
        // stuck screen into a failed check rather than an endless loop.
        for (float t = 0; t < seconds && screen.Get_State() != state; t += Step)
            Step_Screen(screen);
        return screen.Get_State() == state;
    }
    void Deliver_Score_Page(s32 choice)
    {
        const Score_Page_Event event = {choice};
        // Posted and dispatched in one go, so the screen has handled the message by the time this
        // returns.
        m_system_events->Post(Event_Ids::score_page_event, &event, sizeof(event), Event_Post_Local);
        m_system_events->Dispatch(Step);
    }
    static std::string Screen_Name(const Screen_Change_Request& request)
    {
        return request.screen ? request.screen->Get_Name() : "";
    }

    Owner_Ptr<Game_Manager> m_game;
};

} // namespace

// Each case enters a new screen and steps it once with nothing held, which shows that it waits.
// Accept then has to pop the screen when alone, or replace it with the waiting screen in co-op.
TEST_F(Challenge_Screen_Test, The_Begin_Screen_Returns_To_The_Game_On_Accept_Through_The_Waiting_Screen_In_Coop)
{
    struct Case {
        bool coop;
        Screen_Change_Request::Kind kind;
        const char* screen;
    } cases[] = {
        {false, Screen_Change_Request::Pop, ""},
        {true, Screen_Change_Request::Replace, "Screen_Multiplayer_Waiting"},
    };
    for (const Case& c : cases) {
        Game().coop = c.coop;
        Ref_Ptr<Menu_Screen> begin = Create_Screen_Challenge_Begin(true);
        begin->Enter();
        Step_Screen(*begin);
        EXPECT_EQ(Screen_Change_Request::None, begin->Get_Own_Request().kind) << "waits for accept";
        Step_Screen(*begin, {Menu_Navigator::Control_Accept});
        EXPECT_EQ(c.kind, begin->Get_Own_Request().kind) << c.coop;
        EXPECT_EQ(c.screen, Screen_Name(begin->Get_Own_Request())) << c.coop;
        // A request can give its next screen as an object or by name; with both filled in there
        // would be two.
        EXPECT_EQ("", std::string(begin->Get_Own_Request().name.C_Str())) << "exactly one screen";
        EXPECT_EQ(Screen_Change_Request::Fade_Out_In, begin->Get_Own_Request().fade);
    }
}

// Steps the panels directly, without a screen, and brackets the finishing time from both sides:
// not finished 0.1 s before it, finished 0.35 s after it.
TEST_F(Challenge_Screen_Test, Panels_Count_Each_Score_Then_Finish_And_A_Failure_Skips_Them)
{
    struct Case {
        bool failed;
        const char* intro_sound;
        float finished_by; ///< seconds
    } cases[] = {
        // Intro 2 s, two panels of 0.7 s counting and 0.5 s pause, one more counting period.
        {false, "fx_score_screen", 5.1f},
        {true, "fx_challenge_failed", 2.0f},
    };
    for (const Case& c : cases) {
        g_sounds.clear();
        const Challenge_Result result = Make_Result(c.failed, 0, 1000);
        Challenge_Score_Summary summary;
        Make_Challenge_Score_Summary(result, summary);
        Challenge_Result_Panels panels(result, summary);
        float t = 0.0f;
        // Runs once: t goes from 0 to 0.05, half of the delay before the intro sound.
        for (; t < 0.05f; t += 0.05f)
            panels.Step(0.05f);
        EXPECT_TRUE(g_sounds.empty()) << "no sound before 0.1 s";
        // For a success this stops near 5.0 s, for a failure near 1.9 s, both just short of the
        // end.
        for (; t < c.finished_by - 0.1f; t += 0.05f)
            panels.Step(0.05f);
        EXPECT_FALSE(panels.Is_Finished()) << c.failed;
        // Each change of state may come one step late.
        for (; t < c.finished_by + 0.35f; t += 0.05f)
            panels.Step(0.05f);
        EXPECT_TRUE(panels.Is_Finished()) << c.failed;
        ASSERT_FALSE(g_sounds.empty());
        EXPECT_EQ(c.intro_sound, g_sounds.front());
        // The counting sound tells the two cases apart: a failure ends with its intro and never
        // counts.
        const bool ticked = std::find(g_sounds.begin(), g_sounds.end(), "fx_score_count") != g_sounds.end();
        EXPECT_EQ(!c.failed, ticked);
    }
}

TEST_F(Challenge_Screen_Test, Accept_During_The_Intro_Shows_The_Final_Score_At_Once)
{
    // page keeps the screen alive; end is just a typed view of it and is valid as long as page is.
    Ref_Ptr<Menu_Screen> page = Create_Screen_Challenge_End(Make_Result(false, 0, 1234567));
    auto& end = static_cast<Screen_Challenge_End&>(*page);
    end.Enter();
    Step_Screen(end);
    ASSERT_EQ(Challenge_Result_Panels::State_Intro, end.Get_Panels()->Get_State());
    EXPECT_EQ(0, end.Get_Panels()->Draw(end.Get_GUI())) << "nothing counted during the intro";
    // One press ends the intro and both counts together, and takes the page out of its panel state
    // in the same step.
    Step_Screen(end, {Menu_Navigator::Control_Accept});
    EXPECT_TRUE(end.Get_Panels()->Is_Finished());
    // 15 s left at multiplier 3: 45000 on top of the level score.
    EXPECT_EQ(1234567 + 45000, end.Get_Panels()->Draw(end.Get_GUI()));
    EXPECT_NE(Screen_Challenge_End::State_Panels, end.Get_State());
}

TEST_F(Challenge_Screen_Test, Panel_Values_And_Times_Read_As_Shown)
{
    EXPECT_EQ(500, Scale_Score(1000, 0.5f));
    EXPECT_EQ(0, Scale_Score(1000, 0.0f));
    // INT64_MAX has no exact float and rounds up to 2^63, one more than an s64 holds, so
    // converting it straight back would be undefined.
    EXPECT_EQ(INT64_MAX, Scale_Score(INT64_MAX, 1.0f)) << "a float at 2^63 is kept in range";
    char text[32];
    EXPECT_STREQ("1:00", Format_Challenge_Time(text, sizeof(text), 60));
    EXPECT_STREQ("0:45", Format_Challenge_Time(text, sizeof(text), 45));
    // Whole minutes are 0 here, so the sign cannot come from the minutes number and has to be
    // written separately.
    EXPECT_STREQ("-0:05", Format_Challenge_Time(text, sizeof(text), -5));
    // 2147483648 s is 35791394 min and 8 s. INT_MIN has no positive counterpart in 32 bits, so the
    // sign has to be dropped in a wider or unsigned type.
    EXPECT_STREQ("-35791394:08", Format_Challenge_Time(text, sizeof(text), INT_MIN));
}

TEST_F(Challenge_Screen_Test, The_Title_Fills_Only_The_Name_Into_The_Text)
{
    char text[64];
    EXPECT_STREQ("Trial Quarry done", Fill_Name_Placeholder(text, sizeof(text), "Trial %s done", "Quarry"));
    // Of two matching placeholders the first is filled and the second stays as text.
    EXPECT_STREQ("%d %n Quarry %s", Fill_Name_Placeholder(text, sizeof(text), "%d %n %s %s", "Quarry"));
    EXPECT_STREQ("no name", Fill_Name_Placeholder(text, sizeof(text), "no name", "Quarry"));
    // A translated text fills its one placeholder; other conversions stay text, never arguments.
    const struct {
        const char* format;
        const char* placeholder;
        const char* value;
        const char* expected;
    } fills[] = {
        {"Slot %d", "%d", "2", "Slot 2"},
        {"%s %d %n slot %d", "%d", "3", "%s 3 %n slot %d"},
        {"Joining %s...", "%s", "Ana", "Joining Ana..."},
        {"100% of %s", "%s", "you", "100% of you"},
        {"no placeholder %x", "%s", "Ana", "no placeholder %x"},
        {nullptr, "%s", "Ana", ""},
    };
    for (const auto& f : fills)
        EXPECT_STREQ(f.expected, Fill_Placeholder(text, sizeof(text), f.format, f.placeholder, f.value))
            << (f.format ? f.format : "(null)");
    char small[6];
    // Six bytes hold "Slot " and the terminator, so the value is cut off entirely and the result
    // is still terminated.
    EXPECT_STREQ("Slot ", Fill_Placeholder(small, sizeof(small), "Slot %d of many", "%d", "12345"));
}

// Plays each list of presses on a new game and screen, then takes one empty step in which the
// choice is carried out. Without a choice that step must leave the game uncalled and the screen in
// place.
TEST_F(Challenge_Screen_Test, Alone_The_Choice_Is_Carried_Out_The_Step_After_It_Is_Made)
{
    struct Case {
        const char* what;
        bool teleporter; ///< a last challenge teleporter is saved
        // One set of held controls per step; an empty set is a step with everything released
        // between the question and its answer.
        std::vector<std::set<u32>> presses;
        s32 choice;
        std::vector<std::string> calls;
    } cases[] = {
        {"continue", true, {{Menu_Navigator::Control_Accept}}, 1, {"transition 77 5 7"}},
        {"accept without a teleporter", false, {{Menu_Navigator::Control_Accept}}, 0, {}},
        {"retry", true, {{Screen_Challenge_End::Control_Retry}}, 2, {"leave level"}},
        {"quit", true, {{Screen_Challenge_End::Control_Quit}, {}, {Screen_Challenge_End::Control_Yes}}, 3, {"quit"}},
        {"quit withdrawn", true, {{Screen_Challenge_End::Control_Quit}, {}, {Screen_Challenge_End::Control_No}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        New_Game();
        // The game is new in each case, so the teleporter has to be saved again, before the screen
        // is entered.
        Set_Last_Teleporter(c.teleporter ? 77 : 0, c.teleporter ? 5 : 0);
        Ref_Ptr<Menu_Screen> page = Create_Screen_Challenge_End(Make_Result(false, 0, 100));
        auto& end = static_cast<Screen_Challenge_End&>(*page);
        end.Enter();
        ASSERT_TRUE(Step_Until_State(end, Screen_Challenge_End::State_Host_Choice)) << "no upload when not signed in";
        EXPECT_FALSE(end.Has_Upload());
        EXPECT_EQ(c.teleporter, end.Can_Continue());
        for (const std::set<u32>& held : c.presses)
            Step_Screen(end, held);
        EXPECT_EQ(c.choice, end.Get_Choice());
        Step_Screen(end);
        EXPECT_EQ(c.calls, Game().calls);
        const Screen_Change_Request& request = end.Get_Own_Request();
        // Alone, a choice pops back to the game; the co-op host gets the waiting screen instead.
        EXPECT_EQ(c.choice != 0 ? Screen_Change_Request::Pop : Screen_Change_Request::None, request.kind);
        EXPECT_EQ("", std::string(request.name.C_Str()));
    }
}

// Exit() itself settles an open choice: it picks retry and carries it out at once, with no further
// step.
TEST_F(Challenge_Screen_Test, Leaving_Without_A_Choice_Retries)
{
    Ref_Ptr<Menu_Screen> page = Create_Screen_Challenge_End(Make_Result(true, 0, 0));
    auto& end = static_cast<Screen_Challenge_End&>(*page);
    end.Enter();
    EXPECT_EQ(Screen_Challenge_End::State_Host_Choice, end.Get_State()) << "a failure asks at once";
    end.Exit();
    EXPECT_EQ(Screen_Challenge_End::Choice_Retry, end.Get_Choice());
    EXPECT_EQ(std::vector<std::string>{"leave level"}, Game().calls);
}

// The rows fit three runs of boards: a challenge uses its index, an arcade chapter alone 5 + index
// (4 gives 9) and in co-op 10 + index (2 gives 12). The challenge flag wins over arcade. Index 5
// and index -1 are out of range and send nothing; unchecked, -1 would land on board 4, which
// belongs to a challenge.
TEST_F(Challenge_Screen_Test, The_Total_Goes_To_The_Board_Of_The_Room_Or_Chapter_Within_The_Boards_Range)
{
    Test_Platform platform;
    Recording_Rankings rankings;
    struct Case {
        bool challenge, arcade, coop;
        s32 index;
        // INT64_MAX - 45000 is the largest level score whose total still fits in 64 bits; that
        // total is then cut to INT_MAX for the board.
        s64 level_score;
        s32 board; ///< -1 none
        s32 score;
    } cases[] = {
        {true, false, false, 3, 100, 3, 100 + 45000},
        {false, true, true, 2, 0, 12, 45000},
        {false, true, false, 4, 0, 9, 45000},
        {true, true, true, 0, INT64_MAX - 45000, 0, INT_MAX},
        {true, false, false, 5, 100, -1, 0},
        {false, true, false, -1, 100, -1, 0},
    };
    for (const Case& c : cases) {
        New_Game();
        Game().challenge = c.challenge;
        Game().arcade = c.arcade;
        Game().coop = c.coop;
        rankings.uploads.clear();
        Test_Screen_Challenge_End end(Make_Result(false, c.index, c.level_score), true);
        // The upload starts inside Enter(), before any step, so the recorded list can be read
        // straight away.
        end.Enter();
        if (c.board < 0) {
            EXPECT_TRUE(rankings.uploads.empty()) << c.index;
            EXPECT_FALSE(end.Has_Upload());
            continue;
        }
        // An ASSERT, because the next lines index the first upload.
        ASSERT_EQ(1u, rankings.uploads.size()) << c.index;
        EXPECT_EQ(c.board, rankings.uploads[0].board);
        EXPECT_EQ(c.score, rankings.uploads[0].score);
    }
}

// Changes the state behind the handle while the page is open: pending blocks accept, failed allows
// another upload or going on without one.
TEST_F(Challenge_Screen_Test, A_Pending_Upload_Holds_The_Page_And_A_Failed_One_Can_Be_Sent_Again)
{
    Test_Platform platform;
    Recording_Rankings rankings;
    Ref_Ptr<Menu_Screen> page = Create_Screen_Challenge_End(Make_Result(false, 1, 10));
    auto& end = static_cast<Screen_Challenge_End&>(*page);
    end.Enter();
    ASSERT_TRUE(Step_Until_State(end, Screen_Challenge_End::State_Leaderboard));
    Step_Screen(end, {Menu_Navigator::Control_Accept});
    EXPECT_EQ(Screen_Challenge_End::State_Leaderboard, end.Get_State()) << "pending: accept does not leave";
    // The handle the page already holds sees this at once. The second upload reports Failed too,
    // so the accept below leaves without a finished upload.
    rankings.state = Online_Rankings::Failed;
    Step_Screen(end, {Screen_Challenge_End::Control_Upload_Again});
    EXPECT_EQ(2u, rankings.uploads.size());
    EXPECT_EQ(Screen_Challenge_End::State_Leaderboard, end.Get_State());
    Step_Screen(end, {Menu_Navigator::Control_Accept});
    EXPECT_EQ(Screen_Challenge_End::State_Host_Choice, end.Get_State()) << "accept goes on without the upload";

    // A finished upload leaves the page by itself.
    rankings.state = Online_Rankings::Done;
    Test_Screen_Challenge_End done(Make_Result(false, 1, 10), true);
    done.Enter();
    // Skips the counting, so two steps are enough to get past the panels and the finished upload.
    done.Get_Panels()->Finish();
    Step_Screen(done);
    Step_Screen(done);
    EXPECT_EQ(Screen_Challenge_End::State_Host_Choice, done.Get_State());
}

// The client makes no choice of its own: it waits in State_Carry_Out for the host's message. The
// values 1 to 3 are taken and carried out on the next step; the others, negative and extreme ones
// included, leave the choice at 0 and the game uncalled.
TEST_F(Challenge_Screen_Test, The_Client_Carries_Out_Only_A_Choice_The_Host_Can_Make)
{
    struct Case {
        s32 sent;
        s32 choice;
        std::vector<std::string> calls;
    } cases[] = {
        {1, 1, {"transition 77 5 7"}},
        {2, 2, {"leave level"}},
        {3, 3, {"quit"}},
        {0, 0, {}},
        {4, 0, {}},
        {-1, 0, {}},
        {99, 0, {}},
        {INT_MIN, 0, {}},
    };
    for (const Case& c : cases) {
        New_Game();
        Game().coop = true;
        // The teleporter gives choice 1 a destination to carry out.
        Set_Last_Teleporter(77, 5);
        Test_Screen_Challenge_End end(Make_Result(true, 0, 0), false);
        end.Enter();
        ASSERT_EQ(Screen_Challenge_End::State_Carry_Out, end.Get_State()) << "the client waits for the host";
        Step_Screen(end);
        // Shows that the wait itself does nothing, so calls found later come from the message.
        EXPECT_TRUE(Game().calls.empty());
        Deliver_Score_Page(c.sent);
        EXPECT_EQ(c.choice, end.Get_Choice()) << c.sent;
        Step_Screen(end);
        EXPECT_EQ(c.calls, Game().calls) << c.sent;
    }
}

// The host's retry is remembered but held back until the client reports ready, through the same
// event that carries choices to the client. It then leaves by way of the waiting screen.
TEST_F(Challenge_Screen_Test, The_Host_Waits_For_The_Clients_Ready_Message)
{
    Game().coop = true;
    Test_Screen_Challenge_End end(Make_Result(true, 0, 0), true);
    end.Enter();
    EXPECT_FALSE(end.Is_Partner_Ready());
    Step_Screen(end, {Screen_Challenge_End::Control_Retry});
    Step_Screen(end);
    EXPECT_TRUE(Game().calls.empty()) << "not before the client is ready";
    Deliver_Score_Page(Screen_Challenge_End::Choice_Client_Ready);
    Step_Screen(end);
    EXPECT_EQ(std::vector<std::string>{"leave level"}, Game().calls);
    EXPECT_EQ(Screen_Change_Request::Replace, end.Get_Own_Request().kind);
    EXPECT_EQ("Screen_Multiplayer_Waiting", Screen_Name(end.Get_Own_Request()));
}

TEST_F(Challenge_Screen_Test, The_Game_Screen_Opens_The_Begin_Screen_For_A_Challenge_And_The_End_Screen_For_Its_Result)
{
    // Drops the fixture's game, since the game screens below create their own; Game() must not be
    // used in this test.
    m_game.Reset();
    for (s32 result : {1, 2}) {
        Ref_Ptr<Challenge_Game_Screen> screen(new Challenge_Game_Screen(Game_Session_Parameters::Make_Default(), false));
        screen->Enter();
        // Three updates bring the screen to its running state, in which it takes up the game's
        // request.
        for (int i = 0; i < 3; ++i)
            screen->Update_Post(Step);
        ASSERT_EQ(Screen_Game::State_Running, screen->Get_State());
        screen->game->screen_request = result;
        screen->Update_Logic(Step, m_navigator);
        const Screen_Change_Request& request = screen->Get_Own_Request();
        EXPECT_EQ(Screen_Change_Request::Push, request.kind);
        // An ASSERT, because the cast in the next check is valid for this screen type alone.
        ASSERT_EQ("Screen_Challenge_Begin", Screen_Name(request));
        EXPECT_EQ(result == 1, static_cast<Screen_Challenge_Begin&>(*request.screen).Is_Challenge_Room());
        EXPECT_EQ(Screen_Game::State_Challenge_Begin, screen->Get_State());
    }

    Ref_Ptr<Challenge_Game_Screen> screen(new Challenge_Game_Screen(Game_Session_Parameters::Make_Default(), false));
    screen->Enter();
    const Challenge_Result result = Make_Result(false, 2, 500);
    // The event is not dispatched here, so the single Update_Post below has to deliver it and open
    // the end screen.
    m_system_events->Post(Event_Ids::challenge_end, &result, sizeof(result), Event_Post_Local);
    screen->Update_Post(Step);
    const Screen_Change_Request& request = screen->Get_Own_Request();
    EXPECT_EQ(Screen_Change_Request::Push, request.kind);
    EXPECT_EQ(2, request.style);
    ASSERT_EQ("Screen_Challenge_End", Screen_Name(request));
    // Room 2 arriving in the summary shows that the posted result itself, not a default one,
    // reached the new screen.
    EXPECT_EQ(2, static_cast<Screen_Challenge_End&>(*request.screen).Get_Summary().result.m_room_index);
    EXPECT_EQ(Screen_Game::State_Challenge_End, screen->Get_State());
}
