// The high-resolution timer: counter readings and their conversion to seconds.
#pragma once

#include "Base/Types.h"

namespace JQZ_Core_Dec_2005 {

/// A reading of the platform's performance counter, in ticks.
using Timer_Reading = JQZ_ORVO::u64;

/// The current performance counter.
Timer_Reading Read_Timer() noexcept;

/// Seconds from earlier to later (negative when later is the earlier reading).
float Timer_Seconds_Between(Timer_Reading later, Timer_Reading earlier) noexcept;

/// Advances reading by seconds, truncated to whole ticks.
void Timer_Add_Seconds(Timer_Reading& reading, float seconds) noexcept;

} // namespace JQZ_Core_Dec_2005
