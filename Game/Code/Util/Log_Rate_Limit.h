// Log_Rate_Limit: at most one log line of a kind per second, however often what it reports happens
// (a flooding peer must not grow the log without bound).
#pragma once

#include "Base/Types.h"
#include "Core/Timer.h"

#include <string>
#include <vector>

class Log_Rate_Limit {
public:
    /// Kinds remembered at once; a new kind beyond them takes the place of the one least recently
    /// written.
    static constexpr JQZ_ORVO::u32 max_kinds = 32;

    /// Whether a line of kind may be written at now: the first of a kind does, then one a second.
    /// When it may, held is the number of lines of the kind held back since the last one written.
    bool Allow(const std::string& kind, JQZ_ORVO::u32& held, JQZ_Core_Dec_2005::Timer_Reading now);
    bool Allow(const std::string& kind, JQZ_ORVO::u32& held) { return Allow(kind, held, JQZ_Core_Dec_2005::Read_Timer()); }

private:
    struct Kind {
        std::string m_text;
        JQZ_Core_Dec_2005::Timer_Reading m_last;
        JQZ_ORVO::u32 m_held;
    };
    std::vector<Kind> m_kinds;
};
