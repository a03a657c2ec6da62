// Achievements on the online layer's user statistics. The platform keeps raised statistics in the
// client until they are stored, so this class stores them itself, a little after they change, and
// once more when it goes; raises and unlocks asked for before the stored statistics arrive wait for
// them, so that a fresh value never overwrites a larger stored one.
#include "Network/Rankings/Achievements.h"

#include "Core/Log.h"
#include "Online/Online_Interfaces.h"

using namespace JQZ_ORVO;

namespace {

const char* const g_achievement_names[Achievements::Achievement_Count] = {
    "environmental_exterminator", "thats_teamwork", "survivor", "two_birds", "overkill", "untouchable",
    "dont_go_alone", "arcade_master", "enthusiast", "collector", "millionaire", "grand_master",
};

const char* const g_stat_names[Achievements::Stat_Count] = {"collectibles_found", "money_collected",
                                                             "boss_flags"};

class Achievements_Steam final : public Achievements {
public:
    explicit Achievements_Steam(u64 game_id)
        : m_received(this, &Achievements_Steam::On_Stats_Received), m_stored(this, &Achievements_Steam::On_Stats_Stored),
          m_achievement_stored(this, &Achievements_Steam::On_Achievement_Stored), m_game_id(game_id)
    {
        if (ISteamUserStats* stats = SteamUserStats())
            stats->RequestCurrentStats();
        m_state = 1;
    }
    ~Achievements_Steam() override
    {
        // Raised statistics would be lost at exit otherwise.
        if (m_dirty && m_stats_received)
            Store();
    }

    bool Unlock(s32 index, s32) override
    {
        const char* name = Get_Achievement_Api_Name(index);
        ISteamUserStats* stats = SteamUserStats();
        if (name == nullptr || stats == nullptr)
            return false;
        if (!m_stats_received) {
            m_pending_unlocks |= 1u << index;
            return false;
        }
        if (!stats->SetAchievement(name))
            return false;
        return Store();
    }

    bool Is_Unlocked(s32 index) override
    {
        const char* name = Get_Achievement_Api_Name(index);
        ISteamUserStats* stats = SteamUserStats();
        bool achieved = false;
        u32 unlock_time = 0;
        if (name == nullptr || stats == nullptr || !stats->GetAchievementAndUnlockTime(name, &achieved, &unlock_time))
            return false;
        return achieved;
    }

    void Set_Stat_At_Least(s32 stat, s32 value) override
    {
        if (Get_Stat_Api_Name(stat) == nullptr)
            return;
        if (!m_stats_received) {
            if (!m_has_pending[stat] || value > m_pending[stat])
                m_pending[stat] = value;
            m_has_pending[stat] = true;
            return;
        }
        Raise(stat, value);
    }

    void Get_Stat(s32 stat, s32* out) override
    {
        if (out == nullptr)
            return;
        *out = 0;
        const char* name = Get_Stat_Api_Name(stat);
        ISteamUserStats* stats = SteamUserStats();
        if (name != nullptr && stats != nullptr && !stats->GetStat(name, out))
            *out = 0;
    }

    s32 Get_State() override { return m_state; }
    s32 Get_Stats_Status() override { return m_stats_received ? 0 : -1; }

    void Request_Stats() override
    {
        ISteamUserStats* stats = SteamUserStats();
        if (stats == nullptr)
            return;
        // A new read replaces what the client holds: what was raised is stored first.
        if (m_dirty && m_stats_received)
            Store();
        m_stats_received = false;
        stats->RequestCurrentStats();
        m_state = 3;
    }

    void Update(float dt) override
    {
        if (!m_dirty || !m_stats_received)
            return;
        m_store_timer += dt;
        if (m_store_timer >= Store_Delay)
            Store();
    }

private:
    void Raise(s32 stat, s32 value)
    {
        ISteamUserStats* stats = SteamUserStats();
        const char* name = Get_Stat_Api_Name(stat);
        if (stats == nullptr || name == nullptr)
            return;
        s32 current = 0;
        if (!stats->GetStat(name, &current))
            current = 0;
        if (value <= current || !stats->SetStat(name, value))
            return;
        if (!m_dirty)
            m_store_timer = 0.0f;
        m_dirty = true;
    }

    bool Store()
    {
        ISteamUserStats* stats = SteamUserStats();
        const bool ok = stats != nullptr && stats->StoreStats();
        // A failed store is tried again after another delay.
        m_store_timer = 0.0f;
        if (ok)
            m_dirty = false;
        return ok;
    }

    void On_Stats_Received(UserStatsReceived_t* result)
    {
        if (result->m_game_id != m_game_id || result->m_result != Online_Result_OK)
            return;
        if (ISteamUser* user = SteamUser())
            if (result->m_user != user->GetSteamID())
                return;
        m_stats_received = true;
        for (s32 stat = 0; stat < Stat_Count; ++stat)
            if (m_has_pending[stat]) {
                m_has_pending[stat] = false;
                Raise(stat, m_pending[stat]);
            }
        const u32 unlocks = m_pending_unlocks;
        m_pending_unlocks = 0;
        for (s32 index = 0; index < Achievement_Count; ++index) {
            if (!(unlocks & (1u << index)))
                continue;
            if (Unlock(index, 0))
                JQZ_LOG_WARNING("------ Achievement %d unlocked ------", index);
            else
                JQZ_LOG_WARNING("------ Achievement %d refused by the online platform ------", index);
        }
    }
    void On_Stats_Stored(UserStatsStored_t*) {}
    void On_Achievement_Stored(UserAchievementStored_t*) {}

    CCallback<Achievements_Steam, UserStatsReceived_t> m_received;
    CCallback<Achievements_Steam, UserStatsStored_t> m_stored;
    CCallback<Achievements_Steam, UserAchievementStored_t> m_achievement_stored;
    u64 m_game_id;
    bool m_stats_received = false;
    s32 m_state = 0;
    bool m_dirty = false;
    float m_store_timer = 0.0f;
    s32 m_pending[Stat_Count] = {};
    bool m_has_pending[Stat_Count] = {};
    u32 m_pending_unlocks = 0;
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
