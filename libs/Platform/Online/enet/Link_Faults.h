// Link_Faults: packet loss, delay and reordering applied to received peer packets, for tests.
#pragma once

#include "Base/Types.h"

#include <map>
#include <string>

/// Drops, holds back and reorders what a link received, as configured and from a seeded generator
/// (the same seed gives the same faults for the same packets). Only what the game's protocols
/// survive: reliable packets are never dropped and keep their order; unreliable ones may be lost
/// or overtaken.
class Link_Faults {
public:
    struct Settings {
        JQZ_ORVO::u32 m_loss_percent = 0;    ///< unreliable packets dropped, 0 to 100
        JQZ_ORVO::u32 m_delay_ms = 0;        ///< every packet held back this long
        JQZ_ORVO::u32 m_reorder_percent = 0; ///< unreliable packets held back longer, 0 to 100
        JQZ_ORVO::u32 m_seed = 1;
    };
    /// Packets held at most; past it the oldest is released at once.
    static constexpr JQZ_ORVO::u32 max_held = 4096;

    /// No faults.
    Link_Faults();
    explicit Link_Faults(const Settings& settings);

    /// True when any fault is configured (otherwise packets should bypass this object).
    bool Is_Active() const;
    /// A packet received at now_ms; false when it was dropped. When max_held packets wait already,
    /// the one due first goes to deliver(from, bytes) at once.
    template <class Deliver>
    bool Offer(JQZ_ORVO::u64 from, const JQZ_ORVO::u8* data, size_t size, bool reliable, JQZ_ORVO::u64 now_ms,
               Deliver&& deliver)
    {
        JQZ_ORVO::u64 due = 0;
        if (!Decide(reliable, now_ms, due))
            return false;
        if (m_held.size() >= max_held) {
            auto first = m_held.begin();
            const JQZ_ORVO::u64 first_from = first->second.m_from;
            const std::string bytes = std::move(first->second.m_bytes);
            m_held.erase(first);
            deliver(first_from, bytes);
        }
        m_held.emplace(due, Held{from, std::string(reinterpret_cast<const char*>(data), size)});
        return true;
    }
    /// Hands deliver(from, bytes) every packet due by now_ms, in release order.
    template <class Deliver>
    void Release(JQZ_ORVO::u64 now_ms, Deliver&& deliver)
    {
        while (!m_held.empty() && m_held.begin()->first <= now_ms) {
            auto first = m_held.begin();
            const JQZ_ORVO::u64 from = first->second.m_from;
            const std::string bytes = std::move(first->second.m_bytes);
            m_held.erase(first);
            deliver(from, bytes);
        }
    }
    /// Hands deliver every held packet now (the oldest first), e.g. when the link closes.
    template <class Deliver>
    void Release_All(Deliver&& deliver)
    {
        Release(~JQZ_ORVO::u64(0), deliver);
    }
    size_t Get_Held_Count() const { return m_held.size(); }

private:
    struct Held {
        JQZ_ORVO::u64 m_from;
        std::string m_bytes;
    };
    /// False when the packet is lost; otherwise when it is due.
    bool Decide(bool reliable, JQZ_ORVO::u64 now_ms, JQZ_ORVO::u64& due);
    /// 0 to 99 from the seeded generator.
    JQZ_ORVO::u32 Roll();

    Settings m_settings;
    JQZ_ORVO::u32 m_state;
    JQZ_ORVO::u64 m_last_reliable_due = 0;
    /// Keyed by due time; equal times keep their arrival order.
    std::multimap<JQZ_ORVO::u64, Held> m_held;
};
