// Log_Rate_Limit: the kinds in a short list, searched in order (a handful at most are live).
#include "Util/Log_Rate_Limit.h"

using namespace JQZ_ORVO;

bool Log_Rate_Limit::Allow(const std::string& kind, u32& held, JQZ_Core_Dec_2005::Timer_Reading now)
{
    held = 0;
    for (Kind& k : m_kinds) {
        if (k.m_text != kind)
            continue;
        // A held line leaves m_last alone, so the second counts from the last line allowed: after
        // one at 0.0, tries at 0.4 and 0.9 are held, and one at 1.1 passes with held 2.
        if (JQZ_Core_Dec_2005::Timer_Seconds_Between(now, k.m_last) < 1.0f) {
            ++k.m_held;
            return false;
        }
        held = k.m_held;
        k.m_held = 0;
        k.m_last = now;
        return true;
    }
    if (m_kinds.size() >= max_kinds) {
        size_t oldest = 0;
        for (size_t i = 1; i < m_kinds.size(); ++i)
            if (JQZ_Core_Dec_2005::Timer_Seconds_Between(m_kinds[oldest].m_last, m_kinds[i].m_last) > 0.0f)
                oldest = i;
        // The dropped kind's held count goes with it; should it return, it starts as new.
        m_kinds.erase(m_kinds.begin() + long(oldest));
    }
    m_kinds.push_back({kind, now, 0});
    return true;
}
