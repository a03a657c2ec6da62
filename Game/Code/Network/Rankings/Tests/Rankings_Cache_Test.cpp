// The rankings cache over scripted rankings and the platform's user on the file-backed layer:
// loading boards, kept rows and ranges, the player's own entry, row shifting, failures, the limit.
#include "Network/Online_Platform.h"
#include "Network/Rankings/Rankings_Cache.h"
#include "Network/Tests/Online_Layer_Test.h"
#include "Network/Rankings/Tests/Scripted_Rankings.h"
#include "Online/Online_API.h"

#include <string>

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u64;

namespace {

// Steps a Rankings_Cache frame by frame against boards held in memory and checks what it answers
// and what it asks for. Each test fills boards and picks the outcome of coming requests, then lets
// Update send requests and collect their answers. Looks at rows go through Get_Entry, which can
// itself send a range request. A row's status is 0 when there is nothing to show, 1 while it is
// being fetched and 2 when its entry is filled in. The request log shows whether an answer came
// from kept rows or cost a download.
constexpr float Frame = 1.0f / 60.0f;

class Rankings_Cache_Test : public Online_Layer_Test {
protected:
    // The cache is handed neither the platform nor the rankings, so the context is made current
    // and both are created before it.
    void SetUp() override
    {
        Online_Layer_Test::SetUp();
        m_context = Make_Context();
        m_context->Make_Current();
        Create_Online_Platform(m_platform);
        m_rankings = std::make_unique<Scripted_Rankings>();
        m_me = m_context->Get_User_Id().ConvertToUint64();
        Create_Rankings_Cache(m_cache, 0);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so the cache goes while the rankings and the
        // platform still exist.
        m_cache.Reset();
        m_rankings.reset();
        m_platform.Reset();
        m_context.reset();
        Online_Layer_Test::TearDown();
    }
    // Updates until the board is ready (false when it never is).
    bool Load(s32 board, s32 filter)
    {
        // The look comes before each update because looking at a board is what makes the cache
        // load it. The bound of twenty turns a board that stays pending into a failed test instead
        // of an endless loop.
        for (int i = 0; i < 20; ++i) {
            if (m_cache->Get_Board_Info(board, filter).status == Rankings_Cache::Ready)
                return true;
            m_cache->Update(Frame);
        }
        return false;
    }
    std::string Name(s32 board, s32 filter, s32 row)
    {
        const Rankings_Cache::Entry_Result result = m_cache->Get_Entry(board, filter, row);
        // Folding the status into the string lets one comparison check both: a row's name can only
        // match when the status is 2.
        return result.status == 2 ? result.entry.name : "status " + std::to_string(result.status);
    }
    const Scripted_Rankings::Request& Last_Request() const { return m_rankings->requests.back(); }

    std::unique_ptr<Online_Context> m_context;
    Owner_Ptr<Online_Platform> m_platform;
    std::unique_ptr<Scripted_Rankings> m_rankings;
    Owner_Ptr<Rankings_Cache> m_cache;
    u64 m_me = 0;
};

TEST_F(Rankings_Cache_Test, A_Board_Loads_Its_Rows_Then_Its_Friends_And_Answers_Rows_At_Once)
{
    m_rankings->boards[3] = Scripted_Rankings::Make_Rows(30);
    EXPECT_EQ(Rankings_Cache::Loading, m_cache->Get_Board_Info(3, 0).status);
    EXPECT_EQ("status 0", Name(3, 0, 0)) << "nothing is answered before the board is ready";
    ASSERT_TRUE(Load(3, 0));
    // Stops the test here if a request is missing, since the next lines index the first two.
    ASSERT_GE(m_rankings->requests.size(), 2u);
    EXPECT_EQ("range", m_rankings->requests[0].kind);
    EXPECT_EQ(1, m_rankings->requests[0].first);
    // The range ends at the board's 30 rows, fewer than the cache would keep.
    EXPECT_EQ(30, m_rankings->requests[0].last);
    EXPECT_EQ("friends", m_rankings->requests[1].kind);
    const Rankings_Cache::Board_Info info = m_cache->Get_Board_Info(3, 0);
    EXPECT_EQ(30, info.row_count);
    // The made rows have ids 1000 to 1029, none of them this user's, so there is no position.
    EXPECT_EQ(-1, info.local_position);

    const size_t requested = m_rankings->requests.size();
    struct Case {
        s32 row;
        const char* name;
    } cases[] = {{0, "P0"}, {17, "P17"}, {29, "P29"}, {30, "status 0"}, {-1, "status 0"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, Name(3, 0, c.row)) << c.row;
    EXPECT_EQ(requested, m_rankings->requests.size()) << "rows past either end are not asked for";
    // Rows count from 0 and ranks from 1.
    EXPECT_EQ(11, m_cache->Get_Entry(3, 0, 10).entry.rank);
}

TEST_F(Rankings_Cache_Test, Only_The_Rows_The_Cache_Keeps_Are_Downloaded_And_Later_Ones_Come_In_Ranges)
{
    m_rankings->boards[0] = Scripted_Rankings::Make_Rows(1500);
    ASSERT_TRUE(Load(0, 0));
    EXPECT_EQ(1, m_rankings->requests[0].first);
    // Rows 0 to 1023 are loaded up front, while the row count still tells the whole board's 1500.
    EXPECT_EQ(1024, m_rankings->requests[0].last);
    EXPECT_EQ(1500, m_cache->Get_Board_Info(0, 0).row_count);

    // Row 1030 is rank 1031, and twelve either side would be 1019 to 1043; ranks up to 1024 are
    // already kept, so the range starts at 1025. Row 1200 is rank 1201, far enough away for the
    // full 1189 to 1213.
    struct Case {
        s32 row;
        s32 first, last; // the range asked for (1-based ranks)
    } cases[] = {
        {1030, 1025, 1043}, // stops above the cached rows
        {1200, 1189, 1213}, // twelve rows either side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ("status 1", Name(0, 0, c.row));
        EXPECT_EQ("range", Last_Request().kind);
        EXPECT_EQ(c.first, Last_Request().first);
        EXPECT_EQ(c.last, Last_Request().last);
        const size_t requested = m_rankings->requests.size();
        // The row before lies inside the range just asked for, so it must report loading without a
        // second request.
        EXPECT_EQ("status 1", Name(0, 0, c.row - 1));
        EXPECT_EQ(requested, m_rankings->requests.size()) << "a row being fetched is not asked for again";
        // A scripted request has its outcome from the start, so a single update is enough to
        // collect it.
        m_cache->Update(Frame);
        EXPECT_EQ("P" + std::to_string(c.row), Name(0, 0, c.row));
    }

    // At most two requests in flight.
    m_rankings->outcome = Scripted_Rankings::Never;
    m_rankings->boards[0] = Scripted_Rankings::Make_Rows(3000);
    EXPECT_EQ("status 1", Name(0, 0, 1100));
    EXPECT_EQ("status 1", Name(0, 0, 1300));
    const size_t requested = m_rankings->requests.size();
    // Both earlier ranges are still pending and hold the two places. This row reports loading
    // although nothing was sent for it.
    EXPECT_EQ("status 1", Name(0, 0, 1400));
    EXPECT_EQ(requested, m_rankings->requests.size());
}

TEST_F(Rankings_Cache_Test, The_Players_Own_Row_Is_Found_By_User_Id_Not_By_Name)
{
    const std::string persona = SteamFriends()->GetPersonaName();
    // In the first case the persona's name stands at row 1 under a foreign id and the user's own
    // id at row 2, so a match by name would give 1 instead of 2.
    struct Case {
        const char* what;
        std::vector<Scripted_Rankings::Row> rows;
        s32 local_position;
    } cases[] = {
        {"own id under another name", {{"A", 50, 1}, {persona, 40, 2}, {"Renamed", 30, m_me}, {"B", 20, 3}}, 2},
        {"own name under another id", {{"A", 50, 1}, {persona, 40, 2}, {"B", 20, 3}}, -1},
    };
    // Each case takes a new board number, because a board already loaded would answer with the
    // previous case's rows.
    s32 board = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_rankings->boards[board] = c.rows;
        ASSERT_TRUE(Load(board, 0));
        EXPECT_EQ(c.local_position, m_cache->Get_Board_Info(board, 0).local_position);
        ++board;
    }
}

TEST_F(Rankings_Cache_Test, A_Better_Own_Entry_Shows_At_Its_Place_And_Pushes_The_Rows_Between_Down)
{
    // The service still lists the old score; the upload made through the cache knows better.
    m_rankings->boards[4] = {{"A", 900, 1}, {"B", 800, 2}, {"C", 700, 3}, {"Me", 100, m_me}, {"D", 50, 4}};
    // Rank 3 is row 2, between B with 800 and C with 700; the board itself keeps the old 100 at
    // row 3.
    m_rankings->upload_result = Scripted_Rankings::Entry({"Me", 750, m_me}, 3);
    m_cache->Upload(4, 750, 0);
    EXPECT_EQ(1, m_cache->Get_Pending_Upload_Count());
    m_cache->Update(Frame);
    EXPECT_EQ(0, m_cache->Get_Pending_Upload_Count());
    ASSERT_TRUE(Load(4, 0));
    const Rankings_Cache::Board_Info info = m_cache->Get_Board_Info(4, 0);
    EXPECT_EQ(2, info.local_position);
    EXPECT_EQ(5, info.row_count);
    // Only C moves, from rank 3 to 4, into the place the old entry leaves. D stays fifth and the
    // count stays 5, so the user is not listed twice.
    struct Case {
        s32 row;
        const char* name;
        s32 rank;
        JQZ_ORVO::s64 score;
    } cases[] = {
        {0, "A", 1, 900}, {1, "B", 2, 800}, {2, "Me", 3, 750}, {3, "C", 4, 700}, {4, "D", 5, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const Rankings_Cache::Entry_Result result = m_cache->Get_Entry(4, 0, c.row);
        ASSERT_EQ(2, result.status);
        EXPECT_STREQ(c.name, result.entry.name);
        EXPECT_EQ(c.rank, result.entry.rank);
        EXPECT_EQ(c.score, result.entry.score);
    }
}

TEST_F(Rankings_Cache_Test, The_Friends_Filter_Shows_Only_The_Friends_Rows_And_Never_Fetches_Ranges)
{
    m_rankings->boards[6] = Scripted_Rankings::Make_Rows(10);
    // These are the ids of P2 and P7. Under the filter they become rows 0 and 1, whatever their
    // places on the full board.
    m_rankings->friends = {1002, 1007};
    ASSERT_TRUE(Load(6, 1));
    EXPECT_EQ(2, m_cache->Get_Board_Info(6, 1).row_count);
    EXPECT_EQ("P2", Name(6, 1, 0));
    EXPECT_EQ("P7", Name(6, 1, 1));
    const size_t requested = m_rankings->requests.size();
    EXPECT_EQ("status 0", Name(6, 1, 2));
    EXPECT_EQ(requested, m_rankings->requests.size());
}

TEST_F(Rankings_Cache_Test, Failed_Requests_Are_Made_Again_And_A_Lost_Platform_Empties_The_Cache)
{
    m_rankings->boards[1] = Scripted_Rankings::Make_Rows(40);
    struct Case {
        const char* what;
        const char* kind;   // the request that fails once
        // The first update sends the range and the next one the friends, so the friends' failure
        // needs one good update before it.
        int updates_before; // updates before it is sent
    } cases[] = {{"the board's rows", "range", 0}, {"the friends", "friends", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_cache->Clear();
        m_rankings->requests.clear();
        m_cache->Get_Board_Info(1, 0);
        for (int i = 0; i < c.updates_before; ++i)
            m_cache->Update(Frame);
        // The outcome is fixed when a request is made, so it is switched just before the update
        // that sends the one meant to fail.
        m_rankings->outcome = Scripted_Rankings::Fail;
        m_cache->Update(Frame);
        ASSERT_EQ(c.kind, Last_Request().kind);
        m_rankings->outcome = Scripted_Rankings::Complete;
        ASSERT_TRUE(Load(1, 0));
        s32 asked = 0;
        for (const auto& request : m_rankings->requests)
            asked += request.kind == c.kind ? 1 : 0;
        // One request that failed and one that succeeded; a third would mean the cache repeats
        // itself needlessly.
        EXPECT_EQ(2, asked) << "asked for again after the failure";
        EXPECT_EQ("P39", Name(1, 0, 39));
    }

    // A range that fails leaves the row loading; the next look asks again.
    m_rankings->boards[1] = Scripted_Rankings::Make_Rows(2000);
    m_cache->Clear();
    ASSERT_TRUE(Load(1, 0));
    m_rankings->outcome = Scripted_Rankings::Fail;
    EXPECT_EQ("status 1", Name(1, 0, 1500));
    // Collects the failure. Until then the row counts as being fetched and another look would send
    // nothing.
    m_cache->Update(Frame);
    m_rankings->outcome = Scripted_Rankings::Complete;
    EXPECT_EQ("status 1", Name(1, 0, 1500));
    m_cache->Update(Frame);
    EXPECT_EQ("P1500", Name(1, 0, 1500));

    // Rankings unavailable: nothing; signed out: everything dropped, loaded afresh later.
    m_rankings->available = false;
    EXPECT_EQ(Rankings_Cache::Unavailable, m_cache->Get_Board_Info(1, 0).status);
    m_rankings->available = true;
    Online_Config offline = Make_Config();
    offline.m_logged_on = false;
    // The signed-out context is current for one update only. The board was ready before it, so the
    // Loading answer afterwards shows that this update dropped the rows.
    auto signed_out = Make_Context(offline);
    signed_out->Make_Current();
    m_cache->Update(Frame);
    m_context->Make_Current();
    EXPECT_EQ(Rankings_Cache::Loading, m_cache->Get_Board_Info(1, 0).status);
    EXPECT_TRUE(Load(1, 0));
}

TEST_F(Rankings_Cache_Test, A_Full_Cache_Drops_The_Rows_Not_Read_For_The_Longest_Time)
{
    m_rankings->boards[2] = Scripted_Rankings::Make_Rows(1100);
    ASSERT_TRUE(Load(2, 0));
    // A whole second passes, so the rows read after this are clearly newer than the rest of the
    // loaded ones.
    m_cache->Update(1.0f);
    // Read lately: these stay.
    EXPECT_EQ("P0", Name(2, 0, 0));
    EXPECT_EQ("P1000", Name(2, 0, 1000));
    // Asks for ranks 1039 to 1063, 25 rows on top of the 1024 already kept, so as many old ones
    // have to make room.
    EXPECT_EQ("status 1", Name(2, 0, 1050));
    m_cache->Update(Frame);
    EXPECT_EQ("P1050", Name(2, 0, 1050));
    EXPECT_EQ("P0", Name(2, 0, 0));
    EXPECT_EQ("P1000", Name(2, 0, 1000));
    EXPECT_EQ("P500", Name(2, 0, 500));
    // Status 1 means the row has to be fetched again. It is looked at last because the look itself
    // sends a request.
    EXPECT_EQ("status 1", Name(2, 0, 1023)) << "one of the oldest rows was dropped";
}

} // namespace
