// The HUD over the "hud" movie, run by the Flash manager's threads: the calls it makes, the meters
// they move, and the tip queue's timing.
#include "Events/Event_Manager.h"
#include "Flash/Flash_Manager.h"
#include "Flash/Flash_Overlay.h"
#include "Flash/Movies/Hud_Movie.h"
#include "Game/Hud/Hud_Counter.h"
#include "Game/Hud/Hud_Overlay.h"
#include "Movie/Movie.h"
#include "Movie/scripted/Scripted_Movie.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

/// A HUD whose players' status the test sets.
class Test_Hud : public Hud_Overlay {
public:
    explicit Test_Hud(bool coop) : Hud_Overlay(coop) {}
    Status status[2];
    bool keys[2] = {};
    Counter_Input counters;
    Game_Facts facts;
    // While this stays false, Read_Coop still fills both entries but reports failure, so tests
    // that are not about the partner leave it alone.
    bool coop_known = false;
    Coop_Player coop[2];
    /// The gameplay view spans world x 0 to 20 and y 10 down to 0; without it nothing is projected.
    bool has_view = true;

protected:
    bool Project_Marker(float x, float y, JQZ_ORVO::Vec2& uv) const override
    {
        // Maps the 20 by 10 world view to 0..1 with v growing downwards, while world y grows
        // upwards: (15, 2.5) becomes (0.75, 0.75). Nothing is clamped here, so places outside the
        // view give values below 0 or above 1. The point is written even without a view; only the
        // return value says whether it counts.
        uv = {x / 20.0f, 1.0f - y / 10.0f};
        return has_view;
    }
    Game_Facts Read_Facts() const override { return facts; }
    bool Read_Coop(Coop_Player out[2]) const override
    {
        out[0] = coop[0];
        out[1] = coop[1];
        return coop_known;
    }
    bool Read_Counter_Input(Counter_Input& out) const override
    {
        out = counters;
        return true;
    }
    bool Read_Status(Status out[2], bool boss_keys[2]) const override
    {
        // Both entries are filled whatever the number of players, so a test with one player only
        // has to set entry 0.
        for (int i = 0; i < 2; ++i) {
            out[i] = status[i];
            boss_keys[i] = keys[i];
        }
        return true;
    }
};

// Gives each test its own Flash manager. The test registers a "hud" movie first and then builds
// m_hud, because building the HUD is what loads the movie.
class Hud_Overlay_Test : public ::testing::Test {
protected:
    void SetUp() override { Create_Flash_Manager(m_manager); }
    void TearDown() override
    {
        // The HUD goes before the manager whose movie it uses.
        m_hud.reset();
        m_manager.Reset();
    }
    void Use_Real_Movie()
    {
        // Must run before the HUD is built: the factory is called during its construction, and
        // only then is m_movie set. The fixture keeps m_movie just to look at the movie and never
        // deletes it.
        m_manager->Get_Movie_Loader().Register_Movie("hud", [this] {
            m_movie = new Hud_Movie;
            return m_movie;
        });
    }
    // One game frame: the manager's update is begun and finished before the HUD looks at its
    // inputs. The false passed to Update means that the HUD is not hidden.
    void Frame(float dt = 1.0f / 60.0f)
    {
        m_manager->Begin_Update(dt);
        m_manager->End_Update();
        m_hud->Update(dt, false);
    }

    JQZ_ORVO::Owner_Ptr<Flash_Manager> m_manager;
    std::unique_ptr<Test_Hud> m_hud;
    Hud_Movie* m_movie = nullptr;
};

} // namespace

TEST_F(Hud_Overlay_Test, Status_Is_Sent_When_It_Changes)
{
    Scripted_Movie* movie = nullptr;
    // The calls the HUD is expected to make. With one player it starts with initialize(1). Each of
    // the four frames sends the boss key, hence four setBossKeyStatus lines, while changeStatus
    // appears only for the first status, the changed one and the one after the reset. In
    // setBossKeyStatus the key comes first and the player second.
    m_manager->Get_Movie_Loader().Register_Movie("hud", [&movie] {
        movie = new Scripted_Movie({{"_root.initialize(1)"},
                                    {"_root.changeStatus(0, 80, 100, -1, -1, 0)"},
                                    {"_root.setBossKeyStatus(0, 0)"},
                                    {"_root.setBossKeyStatus(0, 0)"},
                                    {"_root.changeStatus(0, 60, 100, 2.5, 10, 1)"},
                                    {"_root.setBossKeyStatus(1, 0)"},
                                    {"_root.levelReset()"},
                                    {"_root.changeStatus(0, 60, 100, 2.5, 10, 1)"},
                                    {"_root.setBossKeyStatus(1, 0)"},
                                    {"_root.changeBossStatus(1, 25, \"MISSING_FROM_DB!\")"}});
        return movie;
    });
    m_hud.reset(new Test_Hud(false));
    m_hud->status[0] = {80, 100, -1.0f, -1.0f, 0};
    Frame();
    // The status is the same as in the frame before, so this frame adds only a setBossKeyStatus
    // call.
    Frame();
    m_hud->status[0] = {60, 100, 2.5f, 10.0f, 1};
    m_hud->keys[0] = true;
    Frame();
    // The reset makes the HUD forget what it last sent: the next frame sends the 60 of 100 status
    // again although nothing changed.
    m_hud->Level_Reset();
    Frame();
    // Goes to the movie at once, as no frame follows it. The movie gets a percentage, 50 / 200 =
    // 25, and this name id gives the text for a missing entry.
    m_hud->Set_Boss_Status(true, 50.0f, 200.0f, 0xFFFFFFu);
    ASSERT_NE(nullptr, movie);
    // Both checks are needed: the first catches calls that the script does not have, the second
    // catches scripted calls that were never made.
    EXPECT_EQ(0, movie->Unexpected_Calls()) << testing::PrintToString(movie->Calls());
    EXPECT_EQ(0u, movie->Steps_Left());
}

TEST_F(Hud_Overlay_Test, Hurt_And_Charged_Players_Move_The_Meters)
{
    Use_Real_Movie();
    m_hud.reset(new Test_Hud(true));
    ASSERT_NE(nullptr, m_movie);
    EXPECT_EQ(2, m_movie->Get_Player_Count());
    m_hud->status[0] = {100, 100, 0.0f, 10.0f, 0};
    // A flow maximum of -1 means the player has no flow meter at all, unlike player 0's 0 of 10,
    // which is a meter standing empty.
    m_hud->status[1] = {50, 100, -1.0f, -1.0f, 0};
    // 120 frames are two seconds, long enough for the meters to arrive exactly at their targets,
    // so the checks below can compare without a tolerance.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(1.0f, m_movie->Get_Shown(0, Hud_Movie::Health));
    EXPECT_EQ(0.5f, m_movie->Get_Shown(1, Hud_Movie::Health));
    EXPECT_TRUE(m_movie->Has_Flow(0));
    EXPECT_FALSE(m_movie->Has_Flow(1));

    // Hurt and charged: the meters ease towards the new values as the movie advances.
    m_hud->status[0] = {40, 100, 7.5f, 10.0f, 1};
    // The first of these frames only hands the new status to the movie and the second starts the
    // movement, so the values are caught between the old and the new ones: health between 1 and 40
    // / 100, flow between 0 and 7.5 / 10.
    Frame();
    Frame();
    const float health = m_movie->Get_Shown(0, Hud_Movie::Health);
    const float flow = m_movie->Get_Shown(0, Hud_Movie::Flow);
    EXPECT_LT(health, 1.0f);
    EXPECT_GT(health, 0.4f);
    EXPECT_GT(flow, 0.0f);
    EXPECT_LT(flow, 0.75f);
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(0.4f, m_movie->Get_Shown(0, Hud_Movie::Health));
    EXPECT_EQ(0.75f, m_movie->Get_Shown(0, Hud_Movie::Flow));

    // Sets the boss meter to 30 / 40 = 0.75. The meter is read below through player 0.
    m_hud->Set_Boss_Status(true, 30.0f, 40.0f, 0);
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_TRUE(m_movie->Is_Boss_Active());
    EXPECT_EQ(0.75f, m_movie->Get_Shown(0, Hud_Movie::Boss));
}

TEST_F(Hud_Overlay_Test, A_Hidden_Movie_Stands_Still)
{
    Use_Real_Movie();
    m_hud.reset(new Test_Hud(false));
    m_hud->status[0] = {30, 100, -1.0f, -1.0f, 0};
    // Hiding the movie does not stop the HUD's calls: the target still becomes 30 / 100, but the
    // shown value stays at 0 because the movie does not advance.
    m_hud->Get_Movie()->Set_Visible(false);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(0.0f, m_movie->Get_Shown(0, Hud_Movie::Health));
    EXPECT_EQ(0.3f, m_movie->Get_Target(0, Hud_Movie::Health));
}

TEST(Hud_Tip_Test, Tip_Lifetimes)
{
    // Runs tips through the queue at 0.01 s per update until the queue empties; the seconds each
    // front tip showed.
    auto run = [](const std::vector<std::string>& texts, float second_after) {
        // No Flash manager exists in this test; the tip queue works without a movie.
        Test_Hud hud(false);
        hud.Queue_Tip(texts[0].c_str());
        std::vector<float> shown;
        float t = 0.0f, start = 0.0f;
        int count = hud.Get_Tip_Count();
        // With a single text this starts as true, which keeps the loop from reading texts[1].
        bool second_queued = texts.size() < 2;
        // The limit of 2000 steps is 20 s of tip time. It ends the loop if a tip never leaves; the
        // number of recorded times then fails to match the row.
        for (int i = 0; i < 2000 && hud.Get_Tip_Count() > 0; ++i) {
            if (!second_queued && t >= second_after) {
                hud.Queue_Tip(texts[1].c_str());
                second_queued = true;
                // The count must be taken again after queueing. With the old count of 1, the drop
                // from 2 back to 1 would go unnoticed and the first tip's time would be lost.
                count = hud.Get_Tip_Count();
            }
            hud.Update(0.01f, false);
            t += 0.01f;
            // A smaller count means the front tip has left. Its time runs from the moment it came
            // to the front, so start moves on to now for the next tip.
            if (hud.Get_Tip_Count() < count) {
                shown.push_back(t - start);
                start = t;
                count = hud.Get_Tip_Count();
            }
        }
        return shown;
    };
    struct Row {
        const char* what;
        std::vector<std::string> texts;
        float second_after;
        std::vector<float> seconds;
    };
    const std::string five(5, 'a'), hundred(100, 'b'), twenty(20, 'c');
    // A tip alone shows for its hold plus 0.8 s: 0.8 + 0.8 = 1.6 for 5 bytes, 1.5 + 0.8 = 2.3 for
    // 20 and 4 + 0.8 = 4.8 for 100. In the last row the long tip leaves at 1.2 s instead of 4.8,
    // and the five bytes after it show for 1.4 s, 0.2 less than when alone.
    const Row rows[] = {
        {"5 bytes hold 0.8 s", {five}, 0.0f, {1.6f}},
        {"100 bytes hold 4 s", {hundred}, 0.0f, {4.8f}},
        {"20 bytes hold 1.5 s", {twenty}, 0.0f, {2.3f}},
        // A second tip at 0.5 s shortens the first to 0.2 + 0.8 + 0.2 s from where it was.
        {"a second tip shortens the first", {hundred, five}, 0.5f, {1.2f, 1.4f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> shown = run(row.texts, row.second_after);
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(row.seconds.size(), shown.size());
        // The tolerance is two steps of 0.01 s and a little more for rounding.
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(row.seconds[i], shown[i], 0.0201f) << i;
    }
}

TEST(Hud_Tip_Test, Duplicates_And_A_Ninth_Are_Dropped_And_Hidden_Time_Stands_Still)
{
    Test_Hud hud(false);
    hud.Queue_Tip("same");
    hud.Queue_Tip("same");
    EXPECT_EQ(1, hud.Get_Tip_Count());
    // "same" holds slot 0, so "1" to "7" fill slots 1 to 7, and "8" and "9" find the queue full.
    // The newest tips are dropped, not the oldest.
    for (int i = 1; i < 10; ++i)
        hud.Queue_Tip(std::to_string(i).c_str());
    EXPECT_EQ(Hud_Overlay::Max_Tips, hud.Get_Tip_Count());
    EXPECT_EQ("7", hud.Get_Tip(7));

    hud.Update(0.1f, false);
    hud.Update(0.1f, false);
    const float t = hud.Get_Tip_Time();
    EXPECT_GT(hud.Get_Tip_Alpha(), 0.0f);
    EXPECT_TRUE(hud.Is_Tip_Drawn());
    // A hidden update takes the tip off the screen but leaves its time alone, so it goes on from
    // the same point once the HUD is back.
    hud.Update(0.5f, true);
    EXPECT_EQ(t, hud.Get_Tip_Time());
    EXPECT_EQ(0.0f, hud.Get_Tip_Alpha());
    EXPECT_FALSE(hud.Is_Tip_Drawn());
    hud.Clear_Tips();
    EXPECT_EQ(0, hud.Get_Tip_Count());
}

TEST(Hud_Counter_Test, An_Envelope_Rises_Holds_And_Falls_Carrying_Time_Over)
{
    // The envelope used here rises to 1 in 0.2 s, holds for 4 s and falls to 0 in 0.2 s. At 4.3 s
    // it has used up 4.2 s and is 0.1 s into the fall, which gives 0.5; at 4.5 s it is past its
    // end at 4.4 s and has stopped.
    struct Row {
        float at;
        float value;
        Hud_Envelope::Phase phase;
    } rows[] = {
        {0.1f, 0.5f, Hud_Envelope::Rising},   {0.25f, 1.0f, Hud_Envelope::Holding},
        {4.3f, 0.5f, Hud_Envelope::Falling},  {4.5f, 0.0f, Hud_Envelope::Stopped},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.at);
        Hud_Envelope e;
        e.Restart(1.0f, 0.0f, 0.2f, 4.0f, 0.2f);
        // One long step: what is left of one phase goes on in the next.
        e.Advance(r.at);
        EXPECT_NEAR(r.value, e.current, 1e-4f);
        EXPECT_EQ(r.phase, e.phase);
    }
    // A restart goes on from where the value stands.
    Hud_Envelope e;
    e.Restart(1.0f, 0.0f, 0.2f, 4.0f, 0.2f);
    e.Advance(0.1f);
    // The value stands at 0.5 here and gets the full 0.2 s for the way to 1, so half of that time
    // brings it to 0.75. Starting from 0 again would give 0.5.
    e.Restart(1.0f, 0.0f, 0.2f, 4.0f, 0.2f);
    e.Advance(0.1f);
    EXPECT_NEAR(0.75f, e.current, 1e-4f);
}

TEST(Hud_Counter_Test, The_Local_Players_Coins_Show_For_A_While_After_They_Change)
{
    // The coins that change are always player 0's. In the last row the local player is 1, so that
    // counter exists but is not drawn.
    struct Row {
        const char* what;
        bool story, cutscene, hidden, boss, coop;
        JQZ_ORVO::u32 local;
        bool drawn;
    } rows[] = {
        {"story play", true, false, false, false, false, 0, true},
        {"arcade play", false, false, false, false, false, 0, false},
        {"a cutscene", true, true, false, false, false, 0, false},
        {"a hidden HUD", true, false, true, false, false, 0, false},
        {"a boss fight", true, false, false, true, false, 0, false},
        {"the other machine's player", true, false, false, false, true, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Test_Hud hud(r.coop);
        hud.counters.story = r.story;
        hud.counters.cutscene = r.cutscene;
        hud.counters.local = r.local;
        if (r.boss)
            hud.Set_Boss_Status(true, 1.0f, 2.0f, 0);
        // This update comes before the coins change, so that the next one finds a difference while
        // the row's conditions already hold.
        hud.Update(0.1f, r.hidden);
        hud.counters.coins[0] = 3;
        hud.Update(0.1f, r.hidden);
        ASSERT_NE(nullptr, hud.Get_Counter(0));
        EXPECT_EQ(r.drawn, hud.Get_Counter(0)->Is_Drawn());
        // The second counter exists only in a game for two; with one player the HUD returns null
        // for it.
        EXPECT_EQ(r.coop, hud.Get_Counter(1) != nullptr);
    }

    // A change swells the number to 1.5 and back; it fades after four seconds.
    Test_Hud hud(false);
    hud.counters.story = true;
    hud.counters.coins[0] = 12;
    // A count that differs on the very first update is a change too: after 0.1 s the number is at
    // its largest, and 0.3 s later it is back to normal size and fully visible.
    hud.Update(0.1f, false);
    const Hud_Counter& counter = *hud.Get_Counter(0);
    EXPECT_EQ("12", counter.Get_Text());
    EXPECT_NEAR(1.5f, counter.Get_Scale(), 1e-4f);
    hud.Update(0.3f, false);
    EXPECT_NEAR(1.0f, counter.Get_Scale(), 1e-4f);
    EXPECT_NEAR(1.0f, counter.Get_Alpha(), 1e-4f);
    // This brings the time since the change to 4.4 s, by which the counter has faded out.
    hud.Update(4.0f, false);
    EXPECT_FALSE(counter.Is_Drawn());
    // In a shrine the count stays up.
    hud.counters.at_shrine[0] = true;
    // Ten seconds are more than twice the time after which the count disappeared above, and the
    // coins do not change meanwhile, so only the shrine can keep it up.
    for (int i = 0; i < 10; ++i)
        hud.Update(1.0f, false);
    EXPECT_TRUE(counter.Is_Drawn());
    EXPECT_EQ("12", counter.Get_Text());
}

TEST(Hud_Tip_Test, Each_Tip_Is_Given_Once_Per_Player_And_Shows_Only_For_The_Local_One)
{
    struct Call {
        JQZ_ORVO::u32 tip, player;
        int queued; // tips the call queued
    };
    // Player 0xFF stands for whoever is local. A tip for the other player queues nothing here, but
    // it marks only that player, so the local one can still get it later. Player 2 is refused
    // without using up the tip for player 0.
    struct Row {
        const char* what;
        JQZ_ORVO::u32 local;
        std::vector<Call> calls;
    } rows[] = {
        {"the local player's tip shows once", 0, {{8, 0, 1}, {8, 0, 0}, {8, 0xFF, 0}}},
        {"no player means the local one", 1, {{8, 0xFF, 1}, {8, 1, 0}}},
        {"the partner's tip is his alone", 0, {{8, 1, 0}, {8, 1, 0}, {8, 0, 1}}},
        {"another tip is given anew", 0, {{8, 0, 1}, {9, 0, 1}}},
        {"tip 70 never shows", 0, {{70, 0, 0}, {70, 0xFF, 0}}},
        {"players past the second are refused", 0, {{8, 2, 0}, {8, 0, 1}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Test_Hud hud(true);
        hud.facts.local = r.local;
        for (const Call& c : r.calls) {
            hud.Show_Tip(c.tip, c.player);
            EXPECT_EQ(c.queued, hud.Get_Tip_Count()) << c.tip << " for " << c.player;
            // Emptying the queue makes each count that of a single call. It does not remove the
            // marks of tips already given, which is why repeated calls still queue nothing.
            hud.Clear_Tips();
        }
    }
    // The mark stays with the player even when his tip was not shown here.
    Test_Hud hud(true);
    hud.Show_Tip(12, 1);
    EXPECT_TRUE(hud.Was_Tip_Given(12, 1));
    EXPECT_FALSE(hud.Was_Tip_Given(12, 0));
}

TEST(Hud_Tip_Test, Arcade_Runs_Leave_Out_The_Tips_That_Do_Not_Fit_Them)
{
    // Whether a tip fits depends on the mode, the level group and the tip together: 17 shows
    // outside arcade but not in arcade group 0, where 18 does, and 18 is left out in group 2. Tips
    // 66 and 8 show even in group 2.
    struct Row {
        bool arcade;
        JQZ_ORVO::s32 group;
        JQZ_ORVO::u32 tip;
        bool shown;
    } rows[] = {
        {false, 5, 17, true}, {true, 0, 17, false}, {true, 0, 18, true},  {true, 1, 29, true},
        {true, 2, 18, false}, {true, 2, 29, false}, {true, 3, 62, false}, {true, 7, 67, false},
        {true, 2, 66, true},  {false, 4, 62, true}, {true, 2, 8, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "arcade " << r.arcade << " group " << r.group << " tip " << r.tip);
        Test_Hud hud(false);
        hud.facts.arcade = r.arcade;
        hud.facts.level_group = r.group;
        hud.Queue_Tip_Id(r.tip);
        EXPECT_EQ(r.shown ? 1 : 0, hud.Get_Tip_Count());
    }
    // Tip 44 shows three times, whoever asks.
    Test_Hud hud(false);
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
        hud.Queue_Tip_Id(44);
        shown += hud.Get_Tip_Count();
        // Without this the second request would find tip 44 still waiting. The limit of three
        // outlives the clearing, so the five requests add up to 3.
        hud.Clear_Tips();
    }
    EXPECT_EQ(3, shown);
}

TEST_F(Hud_Overlay_Test, A_Running_Resurrection_Marks_The_Partner_With_The_Seconds_Left)
{
    Use_Real_Movie();
    m_hud.reset(new Test_Hud(true));
    m_hud->coop_known = true;
    m_hud->facts.local = 0;
    m_hud->coop[0] = {true, false, 0.0f, {0.25f, 0.5f}};
    m_hud->coop[1] = {false, false, 0.0f, {0.75f, 0.25f}};
    Frame();
    EXPECT_FALSE(m_movie->Get_Coop_Status().running);
    EXPECT_EQ(0.0f, m_movie->Get_Shown_State().revive);

    // A rescue runs only if a living player is the one resurrecting, so two dead players give none
    // even with both flags set. The seconds lose their fraction, 4.7 to 4, do not go below 0, and
    // are -1 when nothing runs.
    struct Row {
        const char* what;
        bool local_alive, local_running, other_alive, other_running;
        float seconds;
        bool running, local_rescues;
        int shown_seconds;
    } rows[] = {
        {"the local player revives his partner", true, true, false, false, 4.7f, true, true, 4},
        {"the partner comes to revive", false, false, true, true, 2.2f, true, false, 2},
        {"a dead rescuer rescues nobody", false, true, false, true, 3.0f, false, false, -1},
        {"time run out shows 0", true, true, false, false, -0.5f, true, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_hud->coop[0].alive = r.local_alive;
        m_hud->coop[0].resurrecting = r.local_running;
        // Both players get the same seconds, so the expected number does not depend on whose time
        // the HUD reads.
        m_hud->coop[0].seconds_left = r.seconds;
        m_hud->coop[1].alive = r.other_alive;
        m_hud->coop[1].resurrecting = r.other_running;
        m_hud->coop[1].seconds_left = r.seconds;
        // The HUD calls the movie after its frame: the next frame shows what it was told.
        Frame();
        Frame();
        const Hud_Movie::Coop_Status& status = m_movie->Get_Coop_Status();
        EXPECT_EQ(r.running, status.running);
        EXPECT_EQ(r.local_rescues, status.local_rescues);
        EXPECT_EQ(r.shown_seconds, status.seconds);
        EXPECT_FLOAT_EQ(0.75f, status.other_x);
        const Hud_Movie::Shown& shown = m_movie->Get_Shown_State();
        EXPECT_EQ(r.running ? 1.0f : 0.0f, shown.revive);
        if (r.running) {
            // The mark stands at the partner's place, (0.75, 0.25) in view coordinates. In menu
            // coordinates x runs from -16/9 to 16/9 and y from -1 at the bottom to 1 at the top:
            // (2 * 0.75 - 1) * 16/9 and 1 - 2 * 0.25.
            EXPECT_FLOAT_EQ(0.5f * 16.0f / 9.0f, shown.revive_x);
            EXPECT_FLOAT_EQ(0.5f, shown.revive_y);
            EXPECT_EQ(std::to_string(r.shown_seconds), shown.revive_text);
        }
    }
}

TEST_F(Hud_Overlay_Test, The_Local_Players_Pick_Ups_Reach_The_Movie_Through_The_Gameplay_Events)
{
    JQZ_ORVO::Owner_Ptr<Event_Manager> events;
    Create_Event_Manager(events, false);
    // Posted events go to the manager set here, so it has to be in place before the first post.
    Set_Event_Managers(events.Get(), nullptr);
    Use_Real_Movie();
    m_hud.reset(new Test_Hud(true));
    m_hud->facts.local = 1;
    // The kind decides the text: 1 gives "+count", 5 gives "count/total" and 2 gives "xcount".
    // Player 0 is not the local one here, and kind 6 has no notice, so those two rows must leave
    // the top slot as it was.
    struct Row {
        JQZ_ORVO::u32 player, kind, count, total;
        bool shown;
        const char* text;
    } rows[] = {
        {1, 1, 12, 42, true, "+12"}, {0, 1, 3, 42, false, ""}, {1, 6, 1, 42, false, ""},
        {1, 5, 3, 13, true, "3/13"}, {1, 2, 4, 42, true, "x4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "player " << r.player << " kind " << r.kind);
        // A copy on purpose: a reference would follow the slot and make the comparison below
        // meaningless.
        const Hud_Movie::Notice before = m_movie->Get_Notice(0);
        const Collectable_Player_Event event{r.player, r.kind, r.count, r.total};
        Post_Local_Game_Event(Event_Ids::collectable_player, &event, sizeof event);
        // Posting only queues the event; the HUD hears of it in Dispatch. That comes before the
        // movie's frame, so a single Frame is enough to show the text.
        events->Dispatch(0.0f);
        Frame();
        const Hud_Movie::Notice& now = m_movie->Get_Notice(0);
        if (r.shown) {
            EXPECT_EQ(int(r.kind), now.kind);
            EXPECT_EQ(int(r.count), now.count);
            EXPECT_EQ(r.text, m_movie->Get_Shown_State().notice_text[0]);
        } else {
            EXPECT_EQ(before.kind, now.kind);
            EXPECT_EQ(before.count, now.count);
        }
    }
    // Three notices at most, newest first; each leaves after its time.
    EXPECT_EQ(2, m_movie->Get_Notice(0).kind);
    EXPECT_EQ(5, m_movie->Get_Notice(1).kind);
    EXPECT_EQ(1, m_movie->Get_Notice(2).kind);
    // 200 frames are about 3.3 s, longer than a notice stays.
    for (int i = 0; i < 200; ++i)
        Frame();
    EXPECT_FALSE(m_movie->Get_Notice(0).active);
    EXPECT_EQ(0.0f, m_movie->Get_Shown_State().notice[0]);
    // The event manager is a local of this test and would be gone before TearDown removes the HUD,
    // so the HUD is removed here first. The global pointer is then cleared so that it does not
    // outlive the manager.
    m_hud.reset();
    Set_Event_Managers(nullptr, nullptr);
}

TEST_F(Hud_Overlay_Test, Pick_Ups_Of_A_Kind_Already_Shown_Replace_Its_Notice_Rather_Than_Stack)
{
    JQZ_ORVO::Owner_Ptr<Event_Manager> events;
    Create_Event_Manager(events, false);
    Set_Event_Managers(events.Get(), nullptr);
    Use_Real_Movie();
    m_hud.reset(new Test_Hud(false));
    // Relics, a multiplier between them, then relics again: one relic line, counting, on top.
    const JQZ_ORVO::u32 picked[][2] = {{5, 1}, {5, 2}, {2, 4}, {5, 3}};
    for (const auto& p : picked) {
        const Collectable_Player_Event event{0, p[0], p[1], 42};
        Post_Local_Game_Event(Event_Ids::collectable_player, &event, sizeof event);
        events->Dispatch(0.0f);
        Frame();
    }
    EXPECT_EQ(5, m_movie->Get_Notice(0).kind);
    EXPECT_EQ("3/42", m_movie->Get_Shown_State().notice_text[0]);
    EXPECT_EQ(2, m_movie->Get_Notice(1).kind);
    EXPECT_FALSE(m_movie->Get_Notice(2).active);
    EXPECT_EQ(0.0f, m_movie->Get_Shown_State().notice[2]);
    m_hud.reset();
    Set_Event_Managers(nullptr, nullptr);
}

TEST_F(Hud_Overlay_Test, Polarity_Boss_Keys_And_The_Boss_Name_Show_On_The_Movie)
{
    Use_Real_Movie();
    m_hud.reset(new Test_Hud(true));
    // The sign of align picks the side: 1 lights the light mark, -1 the dark one, 0 neither. A
    // flow maximum of -1 turns both off whatever align says, but the boss key still shows.
    struct Row {
        const char* what;
        float flow_max;
        JQZ_ORVO::s32 align;
        bool key;
        float light, dark, key_shown;
    } rows[] = {
        {"light", 10.0f, 1, false, 1.0f, 0.0f, 0.0f},
        {"dark with a key", 10.0f, -1, true, 0.0f, 1.0f, 1.0f},
        {"neutral", 10.0f, 0, false, 0.0f, 0.0f, 0.0f},
        {"no flow powers yet", -1.0f, 1, true, 0.0f, 0.0f, 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_hud->status[1] = {50, 100, r.flow_max > 0.0f ? 5.0f : -1.0f, r.flow_max, r.align};
        m_hud->keys[1] = r.key;
        Frame();
        Frame();
        const Hud_Movie::Shown& shown = m_movie->Get_Shown_State();
        EXPECT_EQ(r.light, shown.light[1]);
        EXPECT_EQ(r.dark, shown.dark[1]);
        EXPECT_EQ(r.key_shown, shown.boss_key[1]);
        // Only player 1 is given keys, so player 0's must stay dark in every row.
        EXPECT_EQ(0.0f, shown.boss_key[0]);
    }
    m_hud->Set_Boss_Status(true, 30.0f, 40.0f, 0xFFFFFFu);
    Frame();
    EXPECT_EQ(1.0f, m_movie->Get_Shown_State().boss_bar);
    EXPECT_EQ("MISSING_FROM_DB!", m_movie->Get_Shown_State().boss_name);
    // Ending the boss fight clears the name as well, although the same name id is passed again.
    m_hud->Set_Boss_Status(false, 0.0f, 40.0f, 0xFFFFFFu);
    Frame();
    EXPECT_EQ("", m_movie->Get_Shown_State().boss_name);
}

TEST(Hud_Marker_Test, Markers_Show_Where_The_View_Shows_Their_Place_Held_Inside_Its_Edges)
{
    Test_Hud hud(false);
    // The expected places follow from x = (2u - 1) * 16/9 and y = 1 - 2v. World (15, 2.5) is uv
    // (0.75, 0.75) and gives (8/9, -0.5). Each axis is held at the edge by itself: (-5, 7.5) has u
    // = -0.25 and stops at the left edge, while its y stays at 0.5.
    struct Row {
        const char* what;
        float x, y;
        float menu_x, menu_y;
    } rows[] = {
        {"centre", 10.0f, 5.0f, 0.0f, 0.0f},
        {"top left", 0.0f, 10.0f, -16.0f / 9.0f, 1.0f},
        {"a quarter in", 15.0f, 2.5f, 8.0f / 9.0f, -0.5f},
        {"past the right edge and below", 40.0f, -3.0f, 16.0f / 9.0f, -1.0f},
        {"left of the view", -5.0f, 7.5f, -16.0f / 9.0f, 0.5f},
    };
    std::vector<JQZ_ORVO::s32> ids;
    for (const Row& r : rows)
        ids.push_back(hud.Add_Map_Marker(136, r.x, r.y));
    // Adding a marker only stores its world place; the update projects it and decides whether it
    // is drawn.
    hud.Update(1.0f / 60.0f, false);
    ASSERT_EQ(int(std::size(rows)), hud.Get_Marker_Count());
    for (int i = 0; i < hud.Get_Marker_Count(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const Hud_Overlay::Shown_Marker& m = hud.Get_Marker(i);
        // Markers keep the order in which they were added, which lets the rows be matched by
        // index.
        EXPECT_EQ(ids[size_t(i)], m.id);
        EXPECT_EQ(136u, m.icon);
        EXPECT_TRUE(m.drawn);
        EXPECT_NEAR(rows[i].menu_x, m.at.x, 1e-5f);
        EXPECT_NEAR(rows[i].menu_y, m.at.y, 1e-5f);
    }
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i], ids[j]);
}

TEST(Hud_Marker_Test, Removed_Markers_Go_And_Ids_Are_Not_Reused)
{
    Test_Hud hud(false);
    const JQZ_ORVO::s32 a = hud.Add_Map_Marker(136, 1.0f, 1.0f);
    const JQZ_ORVO::s32 b = hud.Add_Map_Marker(136, 2.0f, 2.0f);
    hud.Remove_Map_Marker(a);
    hud.Remove_Map_Marker(a);     // twice: nothing more goes
    hud.Remove_Map_Marker(b + 50); // never given
    ASSERT_EQ(1, hud.Get_Marker_Count());
    EXPECT_EQ(b, hud.Get_Marker(0).id);
    const JQZ_ORVO::s32 c = hud.Add_Map_Marker(136, 3.0f, 3.0f);
    EXPECT_NE(a, c) << "a stale id must not reach a newer marker";
    // The id of the removed marker matches nothing now, so b and c both stay.
    hud.Remove_Map_Marker(a);
    EXPECT_EQ(2, hud.Get_Marker_Count());
    hud.Remove_Map_Marker(b);
    hud.Remove_Map_Marker(c);
    EXPECT_EQ(0, hud.Get_Marker_Count());

    // The level starting again takes the markers of the objects that went with it.
    hud.Add_Map_Marker(136, 3.0f, 3.0f);
    hud.Level_Reset();
    EXPECT_EQ(0, hud.Get_Marker_Count());
    // So does the level being torn down, before any other level starts.
    hud.Add_Map_Marker(136, 3.0f, 3.0f);
    hud.Add_Map_Marker(136, 4.0f, 3.0f);
    hud.Clear_Map_Markers();
    EXPECT_EQ(0, hud.Get_Marker_Count());
}

TEST(Hud_Marker_Test, A_Marker_Is_Not_Drawn_While_The_Hud_Is_Hidden_Without_A_View_Or_Without_An_Icon)
{
    EXPECT_NE(0u, Hud_Overlay::Marker_Mesh_Key(136));
    // A key of 0 means that the icon has no picture; the last row below shows that such a marker
    // is kept but not drawn.
    EXPECT_EQ(0u, Hud_Overlay::Marker_Mesh_Key(7));
    struct Row {
        const char* what;
        JQZ_ORVO::u32 icon;
        bool hidden, visible, view;
        bool drawn;
    } rows[] = {
        {"shown", 136, false, true, true, true},
        {"a cutscene runs", 136, true, true, true, false},
        {"the HUD is switched off", 136, false, false, true, false},
        {"no gameplay view", 136, false, true, false, false},
        {"an icon with no picture", 7, false, true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Test_Hud hud(false);
        hud.has_view = r.view;
        hud.Set_Visible(r.visible);
        // The marker stands in the centre of the view, so only the row's own conditions can keep
        // it from being drawn.
        hud.Add_Map_Marker(r.icon, 10.0f, 5.0f);
        hud.Update(1.0f / 60.0f, r.hidden);
        // The marker is still in the list when it is not drawn; only its drawn flag changes.
        EXPECT_EQ(r.drawn, hud.Get_Marker(0).drawn);
    }
}
