// Remote storage, statistics, achievements and leaderboards as files in the preference folder.
#include "Online_Backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <cstdint>
#include <set>

#include "Online_Files.h"

using namespace JQZ_ORVO;

namespace {

constexpr size_t k_max_stats_file = 1024 * 1024;
constexpr size_t k_max_board_file = 16 * 1024 * 1024;
constexpr size_t k_max_board_name = 120;
constexpr int k_max_download = 5000;

bool Valid_File_Name(const char* name)
{
    if (name == nullptr)
        return false;
    size_t length = strlen(name);
    if (length == 0 || length > 255 || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)name[i];
        if (c < 32 || c == '/' || c == '\\')
            return false;
    }
    return true;
}

bool Valid_Stat_Name(const char* name)
{
    if (name == nullptr)
        return false;
    size_t length = strlen(name);
    if (length == 0 || length > 127)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

struct Board_Entry {
    u64 m_user;
    s32 m_score;
    u64 m_seq;
};

struct Board {
    u32 m_sort = Leaderboard_Sort_Descending;
    u32 m_display = Leaderboard_Display_Numeric;
    u64 m_next_seq = 1;
    std::vector<Board_Entry> m_entries;

    bool Better(s32 a, s32 b) const { return m_sort == Leaderboard_Sort_Ascending ? a < b : a > b; }
    void Sort()
    {
        std::stable_sort(m_entries.begin(), m_entries.end(), [this](const Board_Entry& x, const Board_Entry& y) {
            if (x.m_score != y.m_score)
                return Better(x.m_score, y.m_score);
            return x.m_seq < y.m_seq;
        });
    }
    int Rank_Of(u64 user) const
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].m_user == user)
                return (int)i + 1;
        return 0;
    }
};

bool Load_Board(const std::string& path, Board& board, bool& exists)
{
    board = Board();
    std::string text;
    exists = Online_Files::Read_File(path, text, k_max_board_file);
    if (!exists)
        return true;
    auto lines = Split_Records(text);
    if (lines.empty() || lines[0].size() != 2 || lines[0][0] != "tessery-board" || lines[0][1] != "1")
        return false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto& w = lines[i];
        u64 value = 0;
        if (w[0] == "entry" && w.size() == 4) {
            Board_Entry entry;
            s64 score = 0;
            if (!Online_Files::Parse_U64(w[1], entry.m_user) || !Online_Files::Parse_S64(w[2], score) ||
                score < INT32_MIN || score > INT32_MAX || !Online_Files::Parse_U64(w[3], entry.m_seq))
                return false;
            entry.m_score = (s32)score;
            board.m_entries.push_back(entry);
            board.m_next_seq = std::max(board.m_next_seq, entry.m_seq + 1);
        } else if (w.size() == 2 && Online_Files::Parse_U64(w[1], value)) {
            if (w[0] == "sort" && (value == 1 || value == 2))
                board.m_sort = (u32)value;
            else if (w[0] == "display" && value <= 3)
                board.m_display = (u32)value;
            else if (w[0] == "seq")
                board.m_next_seq = std::max(board.m_next_seq, value);
            else
                return false;
        } else {
            return false;
        }
    }
    // One entry per user: a duplicate keeps the better score.
    board.Sort();
    std::vector<Board_Entry> unique;
    std::set<u64> seen;
    for (const Board_Entry& entry : board.m_entries)
        if (seen.insert(entry.m_user).second)
            unique.push_back(entry);
    board.m_entries.swap(unique);
    return true;
}

bool Save_Board(const std::string& path, const Board& board)
{
    std::string text = "tessery-board 1\n";
    text += "sort " + std::to_string(board.m_sort) + "\n";
    text += "display " + std::to_string(board.m_display) + "\n";
    text += "seq " + std::to_string(board.m_next_seq) + "\n";
    for (const Board_Entry& entry : board.m_entries)
        text += "entry " + std::to_string(entry.m_user) + " " + std::to_string(entry.m_score) + " " +
                std::to_string(entry.m_seq) + "\n";
    return Online_Files::Write_File_Atomic(path, text.data(), text.size());
}

/// Holds a board's lock for a read-modify-write.
struct Board_Lock {
    int m_fd;
    explicit Board_Lock(const std::string& path) : m_fd(Online_Files::Lock(path + ".lock")) {}
    ~Board_Lock() { Online_Files::Unlock(m_fd); }
};

} // namespace

std::string Online_Backend::Board_Path(const std::string& name) const
{
    return m_online_dir + "boards/" + Online_Files::To_Hex(name);
}

// ---- Remote storage ----

bool Online_Storage_Impl::FileExists(const char* name)
{
    struct stat st;
    return b->m_ready && Valid_File_Name(name) && stat((b->m_user_dir + "remote/" + name).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

s32 Online_Storage_Impl::GetFileSize(const char* name)
{
    struct stat st;
    if (!b->m_ready || !Valid_File_Name(name) || stat((b->m_user_dir + "remote/" + name).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return 0;
    // A file too big to read still reports its size: 0 would pass for an empty file that the caller
    // may write over.
    return st.st_size > INT32_MAX ? INT32_MAX : (s32)st.st_size;
}

s32 Online_Storage_Impl::FileRead(const char* name, void* buffer, s32 size)
{
    std::string data;
    if (!b->m_ready || !Valid_File_Name(name) || buffer == nullptr || size <= 0 ||
        !Online_Files::Read_File(b->m_user_dir + "remote/" + name, data, (size_t)k_max_remote_file))
        return 0;
    size_t count = std::min(data.size(), (size_t)size);
    if (b->m_read_limit >= 0 && (u64)b->m_read_limit < count)
        count = (size_t)b->m_read_limit;
    memcpy(buffer, data.data(), count);
    return (s32)count;
}

bool Online_Storage_Impl::FileWrite(const char* name, const void* data, s32 size)
{
    if (!b->m_ready || !Valid_File_Name(name) || size < 0 || size > k_max_remote_file || (data == nullptr && size > 0))
        return false;
    bool ok = Online_Files::Write_File_Atomic(b->m_user_dir + "remote/" + name, data, (size_t)size,
                                              b->m_write_fault_after);
    if (!ok)
        b->Log(1, "Online: remote file '%s' could not be written.", name);
    return ok;
}

// ---- Statistics and achievements ----

bool Online_Stats_Impl::RequestCurrentStats()
{
    UserStatsReceived_t result{};
    result.m_game_id = b->m_config.m_app_id;
    result.m_user = CSteamID(b->m_user);
    result.m_result = Online_Result_Fail;
    if (!b->m_ready || !b->m_config.m_logged_on) {
        b->Post_Callback(result);
        return false;
    }
    b->m_stats.clear();
    b->m_achievements.clear();
    b->m_new_unlocks.clear();
    std::string path = b->m_user_dir + "stats", text;
    if (Online_Files::Read_File(path, text, k_max_stats_file)) {
        auto lines = Split_Records(text);
        bool valid = !lines.empty() && lines[0].size() == 2 && lines[0][0] == "tessery-stats" && lines[0][1] == "1";
        for (size_t i = 1; valid && i < lines.size(); ++i) {
            const auto& w = lines[i];
            std::string name;
            s64 value = 0;
            valid = w.size() == 3 && Decode_Word(w[1], name) && Valid_Stat_Name(name.c_str()) &&
                    Online_Files::Parse_S64(w[2], value);
            if (valid && w[0] == "stat" && value >= INT32_MIN && value <= INT32_MAX)
                b->m_stats[name] = (s32)value;
            else if (valid && w[0] == "ach" && value >= 0 && value <= 0xFFFFFFFFll)
                b->m_achievements[name] = (u32)value;
            else
                valid = false;
        }
        if (!valid) {
            // Kept aside, never overwritten silently.
            b->Log(1, "Online: the statistics file is damaged; kept as 'stats.bad', starting afresh.");
            rename(path.c_str(), (path + ".bad").c_str());
            b->m_stats.clear();
            b->m_achievements.clear();
        }
    }
    b->m_stats_loaded = true;
    result.m_result = Online_Result_OK;
    b->Post_Callback(result);
    return true;
}

bool Online_Stats_Impl::GetStat(const char* name, s32* value)
{
    if (!b->m_stats_loaded || !Valid_Stat_Name(name) || value == nullptr)
        return false;
    auto it = b->m_stats.find(name);
    *value = it == b->m_stats.end() ? 0 : it->second;
    return true;
}

bool Online_Stats_Impl::SetStat(const char* name, s32 value)
{
    if (!b->m_stats_loaded || !Valid_Stat_Name(name))
        return false;
    b->m_stats[name] = value;
    return true;
}

bool Online_Stats_Impl::SetAchievement(const char* name)
{
    if (!b->m_stats_loaded || !Valid_Stat_Name(name))
        return false;
    if (b->m_achievements.count(name) == 0) {
        b->m_achievements[name] = (u32)time(nullptr);
        b->m_new_unlocks.insert(name);
    }
    return true;
}

bool Online_Stats_Impl::GetAchievementAndUnlockTime(const char* name, bool* achieved, u32* unlock_time)
{
    if (!b->m_stats_loaded || !Valid_Stat_Name(name))
        return false;
    auto it = b->m_achievements.find(name);
    if (achieved != nullptr)
        *achieved = it != b->m_achievements.end();
    if (unlock_time != nullptr)
        *unlock_time = it != b->m_achievements.end() ? it->second : 0;
    return true;
}

bool Online_Stats_Impl::StoreStats()
{
    if (!b->m_stats_loaded)
        return false;
    std::string text = "tessery-stats 1\n";
    for (const auto& stat : b->m_stats)
        text += "stat " + Encode_Word(stat.first) + " " + std::to_string(stat.second) + "\n";
    for (const auto& achievement : b->m_achievements)
        text += "ach " + Encode_Word(achievement.first) + " " + std::to_string(achievement.second) + "\n";
    bool ok = Online_Files::Write_File_Atomic(b->m_user_dir + "stats", text.data(), text.size());
    UserStatsStored_t stored{};
    stored.m_game_id = b->m_config.m_app_id;
    stored.m_result = ok ? Online_Result_OK : Online_Result_Fail;
    b->Post_Callback(stored);
    if (ok) {
        for (const std::string& name : b->m_new_unlocks) {
            UserAchievementStored_t unlocked{};
            unlocked.m_game_id = b->m_config.m_app_id;
            snprintf(unlocked.m_achievement_name, sizeof(unlocked.m_achievement_name), "%s", name.c_str());
            b->Post_Callback(unlocked);
        }
        b->m_new_unlocks.clear();
    }
    return ok;
}

// ---- Leaderboards ----

SteamAPICall_t Online_Stats_Impl::FindOrCreateLeaderboard(const char* name, Leaderboard_Sort_Method sort,
                                                          Leaderboard_Display_Type display)
{
    LeaderboardFindResult_t result{};
    if (!b->m_ready || name == nullptr || *name == 0 || strlen(name) > k_max_board_name ||
        (sort != Leaderboard_Sort_Ascending && sort != Leaderboard_Sort_Descending) || (u32)display > 3)
        return b->Post_Result(result);
    std::string path = b->Board_Path(name);
    {
        Board_Lock lock(path);
        Board board;
        bool exists = false;
        if (lock.m_fd < 0 || !Load_Board(path, board, exists)) {
            b->Log(1, "Online: leaderboard '%s' cannot be read.", name);
            return b->Post_Result(result, true);
        }
        if (!exists) {
            board.m_sort = sort;
            board.m_display = display;
            if (!Save_Board(path, board))
                return b->Post_Result(result, true);
        }
    }
    auto it = std::find(b->m_boards.begin(), b->m_boards.end(), std::string(name));
    if (it == b->m_boards.end())
        it = b->m_boards.insert(b->m_boards.end(), name);
    result.m_leaderboard = (SteamLeaderboard_t)(it - b->m_boards.begin()) + 1;
    result.m_found = 1;
    return b->Post_Result(result);
}

const char* Online_Stats_Impl::GetLeaderboardName(SteamLeaderboard_t board)
{
    if (board == 0 || board > b->m_boards.size())
        return "";
    return b->m_boards[(size_t)board - 1].c_str();
}

int Online_Stats_Impl::GetLeaderboardEntryCount(SteamLeaderboard_t handle)
{
    if (handle == 0 || handle > b->m_boards.size())
        return 0;
    Board board;
    bool exists = false;
    if (!Load_Board(b->Board_Path(b->m_boards[(size_t)handle - 1]), board, exists))
        return 0;
    return (int)board.m_entries.size();
}

SteamAPICall_t Online_Stats_Impl::UploadLeaderboardScore(SteamLeaderboard_t handle,
                                                         Leaderboard_Upload_Score_Method method, s32 score,
                                                         const s32*, int)
{
    LeaderboardScoreUploaded_t result{};
    result.m_leaderboard = handle;
    result.m_score = score;
    if (!b->m_ready || handle == 0 || handle > b->m_boards.size() ||
        (method != Leaderboard_Upload_Keep_Best && method != Leaderboard_Upload_Force_Update))
        return b->Post_Result(result);
    std::string path = b->Board_Path(b->m_boards[(size_t)handle - 1]);
    Board_Lock lock(path);
    Board board;
    bool exists = false;
    if (lock.m_fd < 0 || !Load_Board(path, board, exists) || !exists)
        return b->Post_Result(result, true);
    result.m_global_rank_previous = board.Rank_Of(b->m_user);
    auto mine = std::find_if(board.m_entries.begin(), board.m_entries.end(),
                             [&](const Board_Entry& entry) { return entry.m_user == b->m_user; });
    if (mine == board.m_entries.end()) {
        board.m_entries.push_back({b->m_user, score, board.m_next_seq++});
        result.m_score_changed = 1;
    } else if (method == Leaderboard_Upload_Force_Update ? mine->m_score != score : board.Better(score, mine->m_score)) {
        mine->m_score = score;
        mine->m_seq = board.m_next_seq++;
        result.m_score_changed = 1;
    }
    board.Sort();
    if (result.m_score_changed && !Save_Board(path, board))
        return b->Post_Result(result, true);
    result.m_success = 1;
    result.m_global_rank_new = board.Rank_Of(b->m_user);
    return b->Post_Result(result);
}

SteamAPICall_t Online_Stats_Impl::DownloadLeaderboardEntries(SteamLeaderboard_t handle,
                                                             Leaderboard_Data_Request request, int first, int last)
{
    LeaderboardScoresDownloaded_t result{};
    result.m_leaderboard = handle;
    if (!b->m_ready || handle == 0 || handle > b->m_boards.size())
        return b->Post_Result(result, true);
    Board board;
    bool exists = false;
    {
        std::string path = b->Board_Path(b->m_boards[(size_t)handle - 1]);
        Board_Lock lock(path);
        if (lock.m_fd < 0 || !Load_Board(path, board, exists))
            return b->Post_Result(result, true);
    }
    std::vector<LeaderboardEntry_t> entries;
    auto add = [&](size_t i) {
        LeaderboardEntry_t entry{};
        entry.m_user = CSteamID(board.m_entries[i].m_user);
        entry.m_global_rank = (s32)i + 1;
        entry.m_score = board.m_entries[i].m_score;
        entries.push_back(entry);
    };
    long long count = (long long)board.m_entries.size();
    if (request == Leaderboard_Request_Friends) {
        for (size_t i = 0; i < board.m_entries.size() && entries.size() < (size_t)k_max_download; ++i) {
            User_Info info;
            u64 user = board.m_entries[i].m_user;
            if (user == b->m_user || b->Read_User(user, info))
                add(i);
        }
    } else {
        long long from = first, to = last;
        if (request == Leaderboard_Request_Global_Around_User) {
            long long rank = board.Rank_Of(b->m_user);
            from = rank == 0 ? 1 : rank + first;
            to = rank == 0 ? 0 : rank + last;
        } else if (request != Leaderboard_Request_Global) {
            to = 0;
        }
        from = std::max(from, 1ll);
        to = std::min({to, count, from + k_max_download - 1});
        for (long long rank = from; rank <= to; ++rank)
            add((size_t)rank - 1);
    }
    SteamLeaderboardEntries_t id = b->m_next_entries++;
    result.m_entries = id;
    result.m_entry_count = (int)entries.size();
    b->m_downloads[id] = std::move(entries);
    return b->Post_Result(result, false, id);
}

bool Online_Stats_Impl::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                                      LeaderboardEntry_t* entry, s32*, int)
{
    auto it = b->m_downloads.find(entries);
    if (it == b->m_downloads.end() || index < 0 || (size_t)index >= it->second.size() || entry == nullptr)
        return false;
    *entry = it->second[(size_t)index];
    return true;
}
