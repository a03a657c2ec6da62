// Online_Rankings on the online layer's leaderboards. Requests the platform never answers, or
// cannot even send, end as failed instead of staying pending: callers such as the rankings cache
// keep a slot for each pending request and would otherwise stall.
#include "Network/Rankings/Online_Rankings.h"

#include "Network/User.h"
#include "Online/Online_Interfaces.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;

// Turns leaderboard calls into request handles that the caller polls until they are done or
// failed. Boards must be registered first: each name is looked up on the platform, and the board
// handle that comes back is stored for later uploads and downloads. Results arrive through the
// layer's callbacks and change a request's state, while the rankings' own clock fails requests
// that wait too long. Both the callbacks and the clock therefore have to be driven regularly. A
// download copies its rows into its handle, so they can be read at leisure.
void Ranking_Entry::Clear() { std::memset(this, 0, sizeof(*this)); }

namespace {

/// A request's state with the time-out of a pending one.
class Steam_Request {
protected:
    // Runs before the derived handle binds its result, so a call that was never sent is already
    // failed at the first poll. The start time is read from the clock of the current rankings
    // object.
    explicit Steam_Request(SteamAPICall_t call)
    {
        if (Online_Rankings* rankings = Online_Rankings::Instance())
            m_started = rankings->Get_Clock();
        // Nothing was sent: no result will ever come.
        if (call == k_uAPICallInvalid)
            m_state = Online_Rankings::Failed;
    }
    /// The state, failed once a pending request is too old.
    bool Timed_Out() const
    {
        // The limit itself still counts as pending: a request started at 12.0 is pending at 42.0
        // and timed out at 42.5. Without a rankings object there is no clock, so nothing times
        // out.
        Online_Rankings* rankings = Online_Rankings::Instance();
        return m_state == Online_Rankings::Pending && rankings != nullptr &&
               rankings->Get_Clock() - m_started > Online_Rankings::Request_Timeout;
    }

    s32 m_state = Online_Rankings::Pending;
    float m_started = 0.0f;
};

class Set_Handle_Steam final : public Online_Rankings::Handle, Steam_Request {
public:
    explicit Set_Handle_Steam(SteamAPICall_t call) : Steam_Request(call)
    {
        m_result.Set(call, this, &Set_Handle_Steam::On_Uploaded);
    }
    s32 Get_State() override
    {
        if (Timed_Out()) {
            // The time-out is noticed only when someone polls. Cancelling first keeps a late
            // answer from turning a request already reported as failed into a done one.
            m_result.Cancel();
            m_state = Online_Rankings::Failed;
        }
        return m_state;
    }
    u32 Get_Result_Count() override { return 1; }
    void Get_Entry(Ranking_Entry& out, u32) override { out.Clear(); }

private:
    void On_Uploaded(LeaderboardScoreUploaded_t* result, bool io_failure)
    {
        // The I/O flag is tested first, so the result's contents are not looked at after a failed
        // transfer.
        m_state = io_failure || result->m_success == 0 ? Online_Rankings::Failed : Online_Rankings::Done;
    }

    CCallResult<Set_Handle_Steam, LeaderboardScoreUploaded_t> m_result;
};

class Get_Handle_Steam final : public Online_Rankings::Handle, Steam_Request {
public:
    Get_Handle_Steam(SteamAPICall_t call, s32 request, s32 requested) : Steam_Request(call), m_request(request),
                                                                         m_requested(requested)
    {
        m_result.Set(call, this, &Get_Handle_Steam::On_Downloaded);
    }
    s32 Get_State() override
    {
        if (Timed_Out()) {
            m_result.Cancel();
            m_state = Online_Rankings::Failed;
        }
        return m_state;
    }
    // Stays 0 while the download is pending and after a failure, because rows are kept only when
    // all of them could be read.
    u32 Get_Result_Count() override { return u32(m_entries.size()); }
    void Get_Entry(Ranking_Entry& out, u32 index) override
    {
        // Clearing first means an index past the end yields an empty row, and the fields the
        // platform does not supply (value_a, value_b, details) stay zero.
        out.Clear();
        if (index >= m_entries.size())
            return;
        const LeaderboardEntry_t& entry = m_entries[index];
        out.user_id = entry.m_user.ConvertToUint64();
        out.rank = entry.m_global_rank;
        out.display_rank = entry.m_global_rank;
        out.score = entry.m_score;
        ISteamFriends* friends = SteamFriends();
        const char* name = friends != nullptr ? friends->GetFriendPersonaName(entry.m_user) : nullptr;
        // snprintf cuts a long name to 63 bytes and always ends it with a zero. A missing name
        // becomes an empty one.
        std::snprintf(out.name, sizeof(out.name), "%s", name != nullptr ? name : "");
    }

private:
    void On_Downloaded(LeaderboardScoresDownloaded_t* result, bool io_failure)
    {
        ISteamUserStats* stats = SteamUserStats();
        // A negative count has to be refused before the cast to size_t below, which would turn it
        // into a huge size.
        if (io_failure || stats == nullptr || result->m_entry_count < 0) {
            m_state = Online_Rankings::Failed;
            return;
        }
        m_entries.assign(size_t(result->m_entry_count), LeaderboardEntry_t{});
        for (s32 i = 0; i < result->m_entry_count; ++i)
            if (!stats->GetDownloadedLeaderboardEntry(result->m_entries, i, &m_entries[size_t(i)], nullptr, 0)) {
                // All or nothing: one unreadable row drops those already copied, so a caller never
                // sees a partly filled list.
                m_entries.clear();
                m_state = Online_Rankings::Failed;
                return;
            }
        m_state = Online_Rankings::Done;
    }

    s32 m_request;
    s32 m_requested;
    std::vector<LeaderboardEntry_t> m_entries;
    CCallResult<Get_Handle_Steam, LeaderboardScoresDownloaded_t> m_result;
};

// A registered board; handle stays 0 until the platform has answered the lookup for its name.
struct Board_Record {
    s32 index = 0;
    String name;
    SteamLeaderboard_t handle = 0;
};

class Online_Rankings_Steam final : public Online_Rankings {
public:
    bool Is_Available() override { return true; }

    void Register_Boards(const Vector<String>& names) override
    {
        // Requests are rebuilt only when the number of boards changes, which drops lookups still
        // under way. Each sits in its own allocation because the layer refers to it by address,
        // which must not change as the vector grows.
        if (names.Size() != m_finds.size()) {
            m_finds.clear();
            for (u32 i = 0; i < names.Size(); ++i)
                m_finds.push_back(std::make_unique<Find_Request>());
        }
        ISteamUserStats* stats = SteamUserStats();
        for (u32 i = 0; i < names.Size(); ++i) {
            if (m_boards.find(s32(i)) == m_boards.end())
                m_boards[s32(i)] = Board_Record{s32(i), names[i], 0};
            const SteamAPICall_t call =
                stats != nullptr ? stats->FindOrCreateLeaderboard(names[i].C_Str(), Leaderboard_Sort_Descending,
                                                                  Leaderboard_Display_Numeric)
                                 : k_uAPICallInvalid;
            m_finds[i]->Set(call, this, &Online_Rankings_Steam::On_Found);
        }
    }

    s32 Get_Entry_Count(s32 board) override
    {
        ISteamUserStats* stats = SteamUserStats();
        const SteamLeaderboard_t handle = Board_Handle(board);
        return stats != nullptr && handle != 0 ? stats->GetLeaderboardEntryCount(handle) : 0;
    }

    Owner_Ptr<Handle> Upload_Score(s32 board, s32 score, s32) override
    {
        ISteamUserStats* stats = SteamUserStats();
        const SteamAPICall_t call =
            stats != nullptr ? stats->UploadLeaderboardScore(Board_Handle(board), Leaderboard_Upload_Keep_Best, score,
                                                             nullptr, 0)
                             : k_uAPICallInvalid;
        return Owner_Ptr<Handle>(new Set_Handle_Steam(call));
    }

    Owner_Ptr<Handle> Download_Friends(s32 board, User*) override
    {
        // The range is 0 to 0 because a friends request does not use one.
        return Download(board, Leaderboard_Request_Friends, 0, 0);
    }

    Owner_Ptr<Handle> Download_Range(s32 board, s32 first, s32 last) override
    {
        return Download(board, Leaderboard_Request_Global, first, last);
    }

private:
    using Find_Request = CCallResult<Online_Rankings_Steam, LeaderboardFindResult_t>;

    SteamLeaderboard_t Board_Handle(s32 board) const
    {
        // Uses find rather than the index operator, which would add an empty record for an unknown
        // board.
        auto it = m_boards.find(board);
        return it != m_boards.end() ? it->second.handle : 0;
    }

    Owner_Ptr<Handle> Download(s32 board, Leaderboard_Data_Request request, s32 first, s32 last)
    {
        ISteamUserStats* stats = SteamUserStats();
        const SteamAPICall_t call =
            stats != nullptr ? stats->DownloadLeaderboardEntries(Board_Handle(board), request, first, last)
                             : k_uAPICallInvalid;
        return Owner_Ptr<Handle>(new Get_Handle_Steam(call, s32(request), last - first));
    }

    // The answer does not say which board index it belongs to, so the board's name is matched
    // against the registered ones; answers may thus come in any order. If two boards shared a
    // name, only the lower index would get the handle. A failed lookup leaves the handle as it
    // was.
    void On_Found(LeaderboardFindResult_t* result, bool io_failure)
    {
        ISteamUserStats* stats = SteamUserStats();
        if (io_failure || result->m_found == 0 || stats == nullptr)
            return;
        const char* name = stats->GetLeaderboardName(result->m_leaderboard);
        if (name == nullptr)
            return;
        for (s32 key = 0; key < s32(m_finds.size()); ++key) {
            auto it = m_boards.find(key);
            if (it != m_boards.end() && std::strcmp(it->second.name.C_Str(), name) == 0) {
                it->second.handle = result->m_leaderboard;
                return;
            }
        }
    }

    std::vector<std::unique_ptr<Find_Request>> m_finds;
    std::map<s32, Board_Record> m_boards;
};

} // namespace

void Create_Online_Rankings(Owner_Ptr<Online_Rankings>& out) { out.Reset(new Online_Rankings_Steam); }
