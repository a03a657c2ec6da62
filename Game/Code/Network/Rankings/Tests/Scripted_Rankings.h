// Scripted_Rankings: online rankings whose boards, friends and request outcomes a test sets, with
// a record of every request, for the rankings cache and the leaderboards screen.
#pragma once

#include "Network/Rankings/Online_Rankings.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Answers ranking requests from boards held in memory. Each upload or download is first logged,
// then gets a handle that already holds copies of its entries and whose state is fixed by the
// outcome set at that moment. Changing the outcome or a board later therefore affects only later
// requests. A handle reports its entries in the result count only when it is done.
class Scripted_Rankings final : public Online_Rankings {
public:
    /// What becomes of the next requests.
    enum Outcome { Complete, Fail, Never };

    struct Row {
        std::string name;
        JQZ_ORVO::s64 score;
        JQZ_ORVO::u64 user_id;
    };
    // For a range, first and last are the ranks as asked for, before any clamping; friends log 0
    // and 0, uploads -1 and -1.
    struct Request {
        std::string kind; ///< "range", "friends" or "upload"
        JQZ_ORVO::s32 board;
        JQZ_ORVO::s32 first;
        JQZ_ORVO::s32 last;
    };

    /// Board rows best first; rank = place + 1.
    std::map<JQZ_ORVO::s32, std::vector<Row>> boards;
    /// User ids of the friends (the user's own rows count too).
    std::vector<JQZ_ORVO::u64> friends;
    /// Answer of the upload handle's entry 0.
    Ranking_Entry upload_result{};
    Outcome outcome = Complete;
    bool available = true;
    std::vector<Request> requests;

    bool Is_Available() override { return available; }
    void Register_Boards(const JQZ_ORVO::Vector<JQZ_ORVO::String>&) override {}
    // Looking up an unknown board adds it empty, so its count is 0.
    JQZ_ORVO::s32 Get_Entry_Count(JQZ_ORVO::s32 board) override { return JQZ_ORVO::s32(boards[board].size()); }

    // The score sent is neither logged nor put on the board, so a test sees the service still
    // listing the old one.
    JQZ_ORVO::Owner_Ptr<Handle> Upload_Score(JQZ_ORVO::s32 board, JQZ_ORVO::s32, JQZ_ORVO::s32) override
    {
        requests.push_back({"upload", board, -1, -1});
        auto* handle = new Scripted_Handle(outcome);
        handle->m_entries.push_back(upload_result);
        return JQZ_ORVO::Owner_Ptr<Handle>(handle);
    }
    JQZ_ORVO::Owner_Ptr<Handle> Download_Friends(JQZ_ORVO::s32 board, User*) override
    {
        requests.push_back({"friends", board, 0, 0});
        auto* handle = new Scripted_Handle(outcome);
        const std::vector<Row>& rows = boards[board];
        // Ranks are places on the whole board, not among the friends: a friend at index 2 gets
        // rank 3. An id listed twice in friends yields its row twice.
        for (size_t i = 0; i < rows.size(); ++i)
            for (JQZ_ORVO::u64 id : friends)
                if (rows[i].user_id == id)
                    handle->m_entries.push_back(Entry(rows[i], JQZ_ORVO::s32(i) + 1));
        return JQZ_ORVO::Owner_Ptr<Handle>(handle);
    }
    JQZ_ORVO::Owner_Ptr<Handle> Download_Range(JQZ_ORVO::s32 board, JQZ_ORVO::s32 first, JQZ_ORVO::s32 last) override
    {
        requests.push_back({"range", board, first, last});
        auto* handle = new Scripted_Handle(outcome);
        const std::vector<Row>& rows = boards[board];
        // A first rank below 1 starts at 1 and the end stops at the board's last row: ranks 8 to
        // 20 of a ten-row board give three entries.
        for (JQZ_ORVO::s32 rank = first < 1 ? 1 : first; rank <= last && rank <= JQZ_ORVO::s32(rows.size()); ++rank)
            handle->m_entries.push_back(Entry(rows[size_t(rank - 1)], rank));
        return JQZ_ORVO::Owner_Ptr<Handle>(handle);
    }

    /// Rows named "P0".."Pn-1" with scores from high to low; user ids 1000 + place.
    static std::vector<Row> Make_Rows(int count)
    {
        std::vector<Row> rows;
        // Scores fall by one per place, 100000 for P0 and 99971 for P29, so no two rows tie.
        for (int i = 0; i < count; ++i)
            rows.push_back({"P" + std::to_string(i), JQZ_ORVO::s64(100000 - i), JQZ_ORVO::u64(1000 + i)});
        return rows;
    }
    static Ranking_Entry Entry(const Row& row, JQZ_ORVO::s32 rank)
    {
        Ranking_Entry entry;
        entry.Clear();
        // A name longer than the entry's buffer is cut to fit and still terminated.
        std::snprintf(entry.name, sizeof(entry.name), "%s", row.name.c_str());
        entry.rank = rank;
        entry.display_rank = rank;
        entry.score = row.score;
        entry.user_id = row.user_id;
        return entry;
    }

private:
    class Scripted_Handle final : public Handle {
    public:
        explicit Scripted_Handle(Outcome outcome)
            : m_state(outcome == Complete ? Done : outcome == Fail ? Failed : Pending)
        {
        }
        JQZ_ORVO::s32 Get_State() override { return m_state; }
        // A failed or pending handle holds its entries too, but counts none.
        JQZ_ORVO::u32 Get_Result_Count() override { return JQZ_ORVO::u32(m_state == Done ? m_entries.size() : 0); }
        void Get_Entry(Ranking_Entry& out, JQZ_ORVO::u32 index) override
        {
            // Only the index is checked, not the state; past the end the caller gets a cleared
            // entry rather than its old contents.
            if (index < m_entries.size())
                out = m_entries[index];
            else
                out.Clear();
        }
        JQZ_ORVO::s32 m_state;
        std::vector<Ranking_Entry> m_entries;
    };
};
