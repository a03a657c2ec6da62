// Waiting in tests on a condition, never on the clock: the time-out only stops a hang.
#pragma once

#include <chrono>
#include <functional>

namespace Testing {

/// How long Poll_Until waits by default: a guard against a test that would hang, far longer than
/// any condition needs even under an emulator with the sanitizers on.
inline constexpr std::chrono::milliseconds Poll_Time_Out{60000};

/// Calls done() (which may also pump whatever it waits on) until it answers true, resting about a
/// millisecond between calls so that the threads being waited on get the processor. False when
/// time_out passed first.
bool Poll_Until(const std::function<bool()>& done, std::chrono::milliseconds time_out = Poll_Time_Out);

} // namespace Testing
