// Network_Clock: the time both co-op machines read. The original platform handed out its server
// time; here both read the wall clock, kept as seconds within a window of 16384 s so that a float
// holds it to a millisecond. Times are compared only through their wrapped difference.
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
