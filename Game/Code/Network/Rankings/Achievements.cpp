// Achievements on the online layer's user statistics. Raised statistics stay in the layer's client
// until the next unlock stores them; the layer reads the stored statistics as it is asked for them,
// so an unlock that comes before their notice is stored at once.
#include "Network/Rankings/Achievements.h"

#include "Online/Online_Interfaces.h"

using namespace JQZ_ORVO;

namespace {

// Maps small indices to the platform's API names and carries out achievement and statistic calls
// through the Steam user statistics interface. Each call first turns its index into a name and
// fetches the interface, and gives up quietly when either is null. Raising a statistic only
// changes the client's copy; Unlock is the one call here that sends a store, which takes earlier
// raises along. The order of both name tables is the index order callers use, so entries must not
// be moved.
const char* const g_achievement_names[Achievements::Achievement_Count] = {
    "environmental_exterminator", "thats_teamwork", "survivor", "two_birds", "overkill", "untouchable",
    "dont_go_alone", "arcade_master", "enthusiast", "collector", "millionaire", "grand_master",
};

const char* const g_stat_names[Achievements::Stat_Count] = {"collectibles_found", "money_collected",
                                                             "boss_flags"};

class Achievements_Steam final : public Achievements {
public:
    // The three callback members are bound to this object, so it must stay at one address while it
    // lives. The first statistics request goes out here, without waiting for an answer.
    explicit Achievements_Steam(u64 game_id)
        : m_received(this, &Achievements_Steam::On_Stats_Received), m_stored(this, &Achievements_Steam::On_Stats_Stored),
          m_achievement_stored(this, &Achievements_Steam::On_Achievement_Stored), m_game_id(game_id)
    {
        if (ISteamUserStats* stats = SteamUserStats())
            stats->RequestCurrentStats();
        m_state = 1;
    }

    bool Unlock(s32 index, s32) override
    {
        const char* name = Get_Achievement_Api_Name(index);
        ISteamUserStats* stats = SteamUserStats();
        if (name == nullptr || stats == nullptr)
            return false;
        // This only marks the achievement in the client; the store on the next line sends it, and
        // the store's result is what the caller gets.
        stats->SetAchievement(name);
        return stats->StoreStats();
    }

    bool Is_Unlocked(s32 index) override
    {
        const char* name = Get_Achievement_Api_Name(index);
        ISteamUserStats* stats = SteamUserStats();
        bool achieved = false;
        u32 unlock_time = 0;
        // The name is tested first because the layer call needs a real one. The unlock time is
        // fetched only because the call delivers it, and is then dropped.
        if (name == nullptr || stats == nullptr || !stats->GetAchievementAndUnlockTime(name, &achieved, &unlock_time))
            return false;
        return achieved;
    }

    void Set_Stat_At_Least(s32 stat, s32 value) override
    {
        const char* name = Get_Stat_Api_Name(stat);
        ISteamUserStats* stats = SteamUserStats();
        if (name == nullptr || stats == nullptr)
            return;
        s32 current = 0;
        if (!stats->GetStat(name, &current))
            current = 0;
        // The comparison is between whole numbers: with 5 held, 3 is ignored and 8 is written. For
        // a word of flags the caller must pass the old bits too: with 5 held, 2 alone is ignored,
        // while 5 | 2 = 7 is written.
        if (value > current)
            stats->SetStat(name, value);
    }

    void Get_Stat(s32 stat, s32* out) override
    {
        if (out == nullptr)
            return;
        *out = 0;
        const char* name = Get_Stat_Api_Name(stat);
        ISteamUserStats* stats = SteamUserStats();
        // A failed read may have touched the output, so it is set back to 0.
        if (name != nullptr && stats != nullptr && !stats->GetStat(name, out))
            *out = 0;
    }

    s32 Get_State() override { return m_state; }
    s32 Get_Stats_Status() override { return m_stats_received ? 0 : -1; }

    void Request_Stats() override
    {
        if (ISteamUserStats* stats = SteamUserStats())
            stats->RequestCurrentStats();
        m_state = 3;
    }

private:
    // The layer's notices change nothing here.
    void On_Stats_Received(UserStatsReceived_t*) {}
    void On_Stats_Stored(UserStatsStored_t*) {}
    void On_Achievement_Stored(UserAchievementStored_t*) {}

    CCallback<Achievements_Steam, UserStatsReceived_t> m_received;
    CCallback<Achievements_Steam, UserStatsStored_t> m_stored;
    CCallback<Achievements_Steam, UserAchievementStored_t> m_achievement_stored;
    [[maybe_unused]] u64 m_game_id; // the application's, high word 0
    bool m_stats_received = false; // nothing sets it: the status stays -1
    s32 m_state = 0;
};

} // namespace

const char* Achievements::Get_Achievement_Api_Name(s32 index)
{
    return index >= 0 && index < Achievement_Count ? g_achievement_names[index] : nullptr;
}

const char* Achievements::Get_Stat_Api_Name(s32 stat)
{
    return stat >= 0 && stat < Stat_Count ? g_stat_names[stat] : nullptr;
}

void Create_Achievements_Steam(Owner_Ptr<Achievements>& out, u64 game_id) { out.Reset(new Achievements_Steam(game_id)); }
