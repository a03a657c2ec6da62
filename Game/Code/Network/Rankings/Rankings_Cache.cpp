// Rankings_Cache_Impl: board states move 0 (nothing) -> 1 (first rows asked for, filter all) ->
// 2 (board known) -> 3 (friends asked for) -> 4 (friends arrived) -> 5 (complete); a failed request
// sends 1 back to 0 and 3 back to 2, so it is asked again. The player's own rows are recognised by
// their user id: display names are neither unique nor stable.
#include "Network/Rankings/Rankings_Cache.h"

#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Network/Online_Platform.h"

#include <algorithm>
#include <map>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// One board under one filter. The first Get_Board_Info call for the pair creates it and only Clear
// removes it, together with the work list, so a download found in m_work still has its state.
struct Board_State {
    s32 state = 0;
    s32 status = Rankings_Cache::Loading;
    s32 board = 0;
    s32 filter = 0;
    s32 row_count = 0;
    // Row where the service lists the player, counted from 0; -1 while no download has contained
    // that row.
    s32 server_position = -1;
    // Row where the list shows the player. It differs from server_position when the entry kept in
    // m_user_entries has a better score than the downloaded one, or when the service has not
    // listed the player.
    s32 local_position = -1;
};

// A row of a board, or the player's own entry in m_user_entries. Lookups go by position, so the
// order of m_entries does not matter to them.
struct Cache_Entry {
    s32 board = -1;
    s32 filter = 0;
    s32 position = -1;
    // Grows by dt in Update and returns to 0 when the row is read or downloaded again; the highest
    // ages are dropped first when room is needed.
    float age = 0.0f;
    Ranking_Entry entry;
};

enum Work_Kind : s32 { Work_Board = 0, Work_Friends = 1, Work_Range = 2, Work_Upload = 3 };

// A request in flight. It owns its handle, so removing the item from m_work also lets go of the
// request.
struct Work_Item {
    s32 kind = 0;
    s32 board = 0;
    s32 filter = 0;
    // Rows from first to last, both included and counted from 0. Uploads and friends requests
    // leave both at -1, so Covered matches no real row against them.
    s32 first = -1;
    s32 last = -1;
    Owner_Ptr<Online_Rankings::Handle> handle;
};

// Filter in the upper 32 bits, board in the lower: board 7 with filter 1 gives 0x100000007. Going
// through u32 first keeps a negative board from spreading its sign bits over the filter half.
u64 User_Key(s32 board, s32 filter) { return u64(u32(board)) | (u64(u32(filter)) << 32); }

class Rankings_Cache_Impl final : public Rankings_Cache {
public:
    explicit Rankings_Cache_Impl(s32 user_index) : m_user_index(user_index) {}

    // Asking is what starts the loading: a pair without a state gets one here, and later Updates
    // step it until it is Ready. Until then the row count stays 0 and the local position -1.
    Board_Info Get_Board_Info(s32 board, s32 filter) override
    {
        Board_State* state = Find_State(board, filter);
        if (state == nullptr) {
            Board_State fresh;
            fresh.board = board;
            fresh.filter = filter;
            // Clear keeps the player's own entries, so a state created after it can place the
            // player before anything is downloaded.
            if (filter == Filter_All)
                if (const Cache_Entry* own = Find_User_Entry(board, Filter_All))
                    fresh.local_position = own->position;
            m_states.push_back(fresh);
            state = &m_states.back();
        }
        Board_Info info;
        if (!Rankings_Available())
            return info;
        info.status = state->status;
        if (state->status == Ready) {
            info.row_count = state->row_count;
            info.local_position = state->local_position;
        }
        return info;
    }

    // Meant to be called again while a row is shown: a miss on the full list asks for the row and
    // answers 1, and a later call finds it once Update has merged the download.
    Entry_Result Get_Entry(s32 board, s32 filter, s32 row) override
    {
        Entry_Result result;
        result.entry.Clear();
        if (Get_Board_Info(board, filter).status != Ready)
            return result;
        // Get_Board_Info has just made sure that the state exists, so the pointer is not null, and
        // nothing below adds to m_states, which could move it.
        const Board_State& state = *Find_State(board, filter);
        const Cache_Entry* own = filter == Filter_All ? Find_User_Entry(board, Filter_All) : nullptr;
        if (own != nullptr && row == state.local_position) {
            const Cache_Entry* listed = Find_Entry(board, filter, row);
            // The own entry takes the row when the service does not list the player, or when the
            // row cached at this place has a lower score.
            if (state.server_position == -1 || (listed != nullptr && listed->entry.score < own->entry.score)) {
                result.status = 2;
                result.entry = own->entry;
                return result;
            }
        }
        // The own entry shown above its place on the service pushes the rows between down by one.
        s32 looked_up = row;
        bool shifted = false;
        if (filter == Filter_All && state.local_position != state.server_position && state.local_position < row &&
            (state.server_position == -1 || state.server_position >= row)) {
            // With the player at row 7 on the service but shown at row 3, row 4 shows cached row 3
            // and row 7 shows cached row 6. Row 8 is past the old place and is looked up
            // unchanged.
            looked_up = row - 1;
            shifted = true;
        }
        if (looked_up < 0 || looked_up >= state.row_count)
            return result;
        if (Cache_Entry* cached = Find_Entry(board, filter, looked_up)) {
            // Reading a row makes it young again, so rows on screen outlast those scrolled away.
            cached->age = 0.0f;
            result.status = 2;
            result.entry = cached->entry;
            // Only the returned copy is changed; the cached row keeps the service's rank, or the
            // rank would climb with every read.
            if (shifted)
                ++result.entry.rank;
            return result;
        }
        // Friends rows arrive together in a single request, so a missing one has no range to ask
        // for.
        if (filter != Filter_All)
            return result;
        result.status = 1;
        Request_Rows(state, looked_up);
        return result;
    }

    // Does not ask May_Send, so an upload is sent even when the limit is reached. It still takes a
    // place in m_work, so pending uploads can hold downloads back.
    void Upload(s32 board, s32 score, s32 extra) override
    {
        Online_Rankings* rankings = Online_Rankings::Instance();
        if (rankings == nullptr)
            return;
        Work_Item item;
        item.kind = Work_Upload;
        item.board = board;
        item.handle = rankings->Upload_Score(board, score, extra);
        m_work.push_back(std::move(item));
    }

    // The order matters: finished requests are taken in, their rows merged, and only then are the
    // states stepped, because a friends board that has reached state 4 is rebuilt from m_entries
    // in the same call.
    void Update(float dt) override
    {
        Online_Platform* platform = Online_Platform::Instance();
        Online_Rankings* rankings = Online_Rankings::Instance();
        if (platform == nullptr || !platform->Is_Signed_In() || !Rankings_Available()) {
            Clear();
            return;
        }
        User* cache_user = platform->Get_User(m_user_index);
        JQZ_ASSERT(cache_user != 0);
        if (cache_user == nullptr)
            return;
        const u64 user_id = cache_user->Get_Id();
        for (Cache_Entry& entry : m_entries)
            entry.age += dt;

        std::vector<Cache_Entry> collected;
        for (size_t i = 0; i < m_work.size();) {
            Work_Item& item = m_work[i];
            // An item without a handle counts as failed, so it leaves the list instead of waiting
            // forever.
            const s32 handle_state = item.handle ? item.handle->Get_State() : s32(Online_Rankings::Failed);
            if (handle_state <= Online_Rankings::Pending) {
                ++i;
                continue;
            }
            if (handle_state == Online_Rankings::Failed)
                Take_Failure(item);
            else if (item.kind == Work_Upload)
                Take_Upload(item);
            else
                Take_Download(item, user_id, *rankings, collected);
            // The last item fills the gap and i stays where it is, so the moved item is looked at
            // next. The test avoids moving an item onto itself. The order of m_work is not kept.
            if (i + 1 != m_work.size())
                m_work[i] = std::move(m_work.back());
            m_work.pop_back();
        }
        Merge(collected);

        for (size_t i = 0; i < m_states.size(); ++i)
            Step(m_states[i], *rankings, cache_user, user_id);
    }

    // Pending uploads go too, and m_user_entries stays. States and work must be dropped together,
    // since taking in a download expects to find its state.
    void Clear() override
    {
        m_states.clear();
        m_entries.clear();
        m_work.clear();
    }

    s32 Get_Pending_Upload_Count() override
    {
        s32 count = 0;
        for (const Work_Item& item : m_work)
            count += item.kind == Work_Upload ? 1 : 0;
        return count;
    }

private:
    static bool Rankings_Available()
    {
        Online_Rankings* rankings = Online_Rankings::Instance();
        return rankings != nullptr && rankings->Is_Available();
    }

    Board_State* Find_State(s32 board, s32 filter)
    {
        for (Board_State& state : m_states)
            if (state.board == board && state.filter == filter)
                return &state;
        return nullptr;
    }
    Cache_Entry* Find_Entry(s32 board, s32 filter, s32 position)
    {
        for (Cache_Entry& entry : m_entries)
            if (entry.board == board && entry.filter == filter && entry.position == position)
                return &entry;
        return nullptr;
    }
    // Returns a pointer into a map, so changes to m_entries do not disturb it.
    const Cache_Entry* Find_User_Entry(s32 board, s32 filter) const
    {
        auto it = m_user_entries.find(User_Key(board, filter));
        return it != m_user_entries.end() ? &it->second : nullptr;
    }
    bool Covered(s32 board, s32 filter, s32 row) const
    {
        for (const Work_Item& item : m_work)
            if (item.kind != Work_Upload && item.board == board && item.filter == filter && item.first <= row &&
                row <= item.last)
                return true;
        return false;
    }
    bool May_Send() const { return m_work.size() < Max_Requests; }

    // Asks for a missing row and its neighbours. On an uncached board of 1000 rows, row 50 becomes
    // rows 38 to 62, sent as ranks 39 to 63. When no request can be sent it does nothing, and the
    // next read of the row tries again.
    void Request_Rows(const Board_State& state, s32 row)
    {
        Online_Rankings* rankings = Online_Rankings::Instance();
        if (rankings == nullptr || !May_Send() || Covered(state.board, state.filter, row))
            return;
        auto free_row = [&](s32 r) {
            return Find_Entry(state.board, state.filter, r) == nullptr && !Covered(state.board, state.filter, r);
        };
        s32 first = row;
        // Stops at the first row already cached or on its way: with row 45 cached, a request for
        // row 50 starts at 46.
        for (s32 step = 0; step < Range_Reach && first - 1 >= 0 && free_row(first - 1); ++step)
            --first;
        s32 last = row;
        for (s32 step = 0; step < Range_Reach && last + 1 < first + state.row_count && free_row(last + 1); ++step)
            ++last;
        Work_Item item;
        item.kind = Work_Range;
        item.board = state.board;
        item.filter = state.filter;
        item.first = first;
        item.last = last;
        item.handle = rankings->Download_Range(state.board, first + 1, last + 1);
        m_work.push_back(std::move(item));
    }

    void Take_Failure(const Work_Item& item)
    {
        // An upload has no board to move back.
        if (item.kind == Work_Upload)
            return;
        Board_State* board_entry = Find_State(item.board, item.filter);
        JQZ_ASSERT(board_entry != 0);
        if (board_entry == nullptr)
            return;
        // Ranges are asked for only once a board is Ready, thus in state 5. Their failure needs no
        // step back, as the row is requested again when next read.
        if (board_entry->state == 1)
            board_entry->state = 0;
        else if (board_entry->state == 3)
            board_entry->state = 2;
        else if (board_entry->state != 5)
            JQZ_LOG_ERROR("[RANKINGS CACHE] Board %d was in inconsistent state when query failed!", item.board);
    }

    void Take_Upload(const Work_Item& item)
    {
        JQZ_ASSERT((int)item.handle->Get_Result_Count() >= 1);
        if (item.handle->Get_Result_Count() < 1)
            return;
        Cache_Entry own;
        own.board = item.board;
        own.filter = item.filter;
        item.handle->Get_Entry(own.entry, 0);
        own.position = own.entry.rank - 1;
        // Stored under both filters, as 1 - filter turns 0 into 1 and 1 into 0, so the full list
        // and the friends list each find an own entry.
        m_user_entries[User_Key(item.board, item.filter)] = own;
        own.filter = 1 - item.filter;
        m_user_entries[User_Key(item.board, 1 - item.filter)] = own;
    }

    void Take_Download(const Work_Item& item, u64 user_id, Online_Rankings& rankings,
                       std::vector<Cache_Entry>& collected)
    {
        Board_State* board_entry = Find_State(item.board, item.filter);
        JQZ_ASSERT(board_entry != 0);
        if (board_entry == nullptr)
            return;
        const Cache_Entry* own = Find_User_Entry(item.board, Filter_All);
        const u32 count = item.handle->Get_Result_Count();
        for (u32 i = 0; i < count; ++i) {
            Cache_Entry entry;
            item.handle->Get_Entry(entry.entry, i);
            // Ranks count from 1 and positions from 0; a rank of 0 would give position -1, so such
            // a row is left out.
            if (entry.entry.rank == 0)
                continue;
            entry.board = item.board;
            entry.filter = item.filter;
            entry.position = entry.entry.rank - 1;
            if (user_id != 0 && entry.entry.user_id == user_id && item.filter == Filter_All) {
                board_entry->server_position = entry.position;
                // A downloaded score at least as good as the own entry's settles the place. With a
                // better own score, the place known before is kept.
                if (own == nullptr || own->entry.score <= entry.entry.score)
                    board_entry->local_position = entry.position;
            }
            collected.push_back(entry);
        }
        // An own entry the service does not list needs one row more: 40 entries on the service
        // make 41 rows. Once listed, the player is already in the service's count.
        if (item.kind == Work_Board || item.kind == Work_Range)
            board_entry->row_count =
                rankings.Get_Entry_Count(item.board) +
                (item.filter == Filter_All && board_entry->server_position == -1 && board_entry->local_position != -1
                     ? 1
                     : 0);
        // Only the kind of request that the state waits for moves it on; ranges leave it as it is.
        if (board_entry->state == 1 && item.kind == Work_Board)
            board_entry->state = 2;
        else if (board_entry->state == 3 && item.kind == Work_Friends)
            board_entry->state = 4;
    }

    void Drop_Oldest()
    {
        if (m_entries.empty())
            return;
        auto oldest = std::max_element(m_entries.begin(), m_entries.end(),
                                       [](const Cache_Entry& a, const Cache_Entry& b) { return a.age < b.age; });
        m_entries.erase(oldest);
    }

    void Sort_By_Rank()
    {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Cache_Entry& a, const Cache_Entry& b) { return a.entry.rank < b.entry.rank; });
    }

    // Makes room before adding, so m_entries ends with at most Max_Entries rows: 1000 cached and
    // 100 new rows drop the 76 oldest.
    void Merge(std::vector<Cache_Entry>& collected)
    {
        if (collected.empty())
            return;
        if (collected.size() > Max_Entries)
            collected.resize(Max_Entries);
        if (m_entries.size() + collected.size() > Max_Entries) {
            std::stable_sort(m_entries.begin(), m_entries.end(),
                             [](const Cache_Entry& a, const Cache_Entry& b) { return a.age < b.age; });
            while (!m_entries.empty() && m_entries.size() + collected.size() > Max_Entries)
                m_entries.pop_back();
        }
        // Runs backwards, so if two collected rows of the full list share a place, the one
        // collected first is written last and stays.
        for (size_t i = collected.size(); i-- > 0;) {
            const Cache_Entry& entry = collected[i];
            // Friends rows are always added: once rebuilt, their positions count within the
            // friends list, while fresh ones still come from the rank, so equal positions need not
            // mean the same row.
            Cache_Entry* cached =
                entry.filter == Filter_All ? Find_Entry(entry.board, entry.filter, entry.position) : nullptr;
            if (cached != nullptr) {
                cached->entry = entry.entry;
                cached->age = 0.0f;
            } else {
                m_entries.push_back(entry);
            }
        }
        // Rebuild_Friends numbers rows in the order of m_entries and relies on this sort.
        Sort_By_Rank();
    }

    void Step(Board_State& state, Online_Rankings& rankings, User* cache_user, u64 user_id)
    {
        switch (state.state) {
        case 0:
            // A friends list needs no first rows and goes straight to its friends request.
            if (state.filter != Filter_All) {
                state.state = 2;
            } else if (May_Send()) {
                // Only the rows the cache can keep; later rows come in ranges when shown.
                const s32 count = std::min(rankings.Get_Entry_Count(state.board), s32(Max_Entries));
                Work_Item item;
                item.kind = Work_Board;
                item.board = state.board;
                item.filter = Filter_All;
                item.first = 0;
                item.last = count - 1;
                item.handle = rankings.Download_Range(state.board, 1, count);
                m_work.push_back(std::move(item));
                state.state = 1;
            }
            break;
        case 1:
        case 3:
            break;
        // Boards of both filters pass through here. On the full list, the rows are filed at rank -
        // 1 like the others, which can reveal the player's place beyond the first rows. When the
        // limit is reached, the state stays at 2 and the next Update tries again.
        case 2:
            if (May_Send()) {
                Work_Item item;
                item.kind = Work_Friends;
                item.board = state.board;
                item.filter = state.filter;
                item.handle = rankings.Download_Friends(state.board, cache_user);
                m_work.push_back(std::move(item));
                state.state = 3;
            }
            break;
        case 4:
            if (state.filter == Filter_Friends)
                Rebuild_Friends(state, user_id);
            state.state = 5;
            break;
        case 5:
            // Reached one Update after state 4, so a board turns Ready only once its rows are
            // merged and, for friends, rebuilt.
            if (state.status == Loading)
                state.status = Ready;
            break;
        default:
            JQZ_ASSERT(false);
            break;
        }
    }

    // Turns ranks on the whole board into places among friends: ranks 3, 8 and 20 become rows 0, 1
    // and 2. A better own score replaces the listed one before the sort by score, so the player
    // can move up.
    void Rebuild_Friends(Board_State& state, u64 user_id)
    {
        state.row_count = 0;
        state.server_position = -1;
        const Cache_Entry* own = Find_User_Entry(state.board, Filter_Friends);
        for (Cache_Entry& entry : m_entries) {
            if (entry.board != state.board || entry.filter != Filter_Friends)
                continue;
            if (user_id != 0 && entry.entry.user_id == user_id) {
                state.server_position = state.row_count;
                if (own != nullptr && own->entry.score > entry.entry.score)
                    entry.entry = own->entry;
            }
            entry.position = state.row_count++;
        }
        if (state.server_position == -1 && own != nullptr) {
            if (m_entries.size() >= Max_Entries)
                Drop_Oldest();
            Cache_Entry added;
            added.board = state.board;
            added.filter = Filter_Friends;
            added.position = -1;
            added.entry = own->entry;
            m_entries.push_back(added);
            ++state.row_count;
        }
        // This board's friends rows are taken out, sorted by score and numbered on their own, then
        // put back beside the other boards' rows. The final sort by rank changes their order in
        // m_entries but not their positions.
        std::vector<Cache_Entry> rows, others;
        for (Cache_Entry& entry : m_entries)
            (entry.board == state.board && entry.filter == Filter_Friends ? rows : others).push_back(entry);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Cache_Entry& a, const Cache_Entry& b) { return a.entry.score > b.entry.score; });
        const s32 local = state.local_position;
        for (s32 i = 0; i < s32(rows.size()); ++i) {
            Cache_Entry& entry = rows[size_t(i)];
            entry.position = i;
            if (local != -1 && local != state.server_position && (state.server_position == -1 || state.server_position >= i))
                ++entry.entry.rank;
            if (user_id != 0 && entry.entry.user_id == user_id)
                state.local_position = i;
        }
        others.insert(others.end(), rows.begin(), rows.end());
        m_entries.swap(others);
        Sort_By_Rank();
    }

    s32 m_user_index;
    std::vector<Board_State> m_states;
    std::vector<Cache_Entry> m_entries;
    std::vector<Work_Item> m_work;
    std::map<u64, Cache_Entry> m_user_entries;
};

} // namespace

void Create_Rankings_Cache(Owner_Ptr<Rankings_Cache>& out, s32 user_index) { out.Reset(new Rankings_Cache_Impl(user_index)); }
