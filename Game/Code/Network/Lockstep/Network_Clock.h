// Network_Clock: the time the co-op synchronizers read. Our online layer has no shared server clock:
// each machine reads its own wall clock, kept as seconds within a window of 16384 s so that a float
// holds it to a millisecond, and the client turns its reading into the host's (Network_Synchronizer::
// Host_Now). Times are compared only through their wrapped difference.
#pragma once

namespace Network_Clock {

/// Length of the window in seconds.
constexpr float Period = 16384.0f;

/// The wall clock's seconds within the window.
float Now();
/// later - earlier, wrapped into [-Period / 2, Period / 2).
float Diff(float later, float earlier);
/// time + seconds, wrapped into [0, Period).
float Add(float time, float seconds);

} // namespace Network_Clock
