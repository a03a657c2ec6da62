// Network_Clock: wall-clock seconds folded into the window.
#include "Network/Lockstep/Network_Clock.h"

#include <chrono>
#include <cmath>

namespace Network_Clock {

namespace {
float Wrap(double seconds)
{
    // fmod keeps the sign of its dividend: -1 s stays -1 and then becomes 16383.
    double folded = std::fmod(seconds, static_cast<double>(Period));
    if (folded < 0.0)
        folded += Period;
    const float result = static_cast<float>(folded);
    // A value just below Period can round up to 16384 as a float; 0 keeps the result inside the
    // window.
    return result >= Period ? 0.0f : result;
}
} // namespace

float Now()
{
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return Wrap(static_cast<double>(ms % (static_cast<long long>(Period) * 1000)) / 1000.0);
}

float Diff(float later, float earlier)
{
    // From 16383 to 1 the plain difference is -16382; being below -8192 it gets Period added and
    // gives 2 s.
    double d = std::fmod(static_cast<double>(later) - earlier, static_cast<double>(Period));
    if (d < -Period / 2)
        d += Period;
    else if (d >= Period / 2)
        d -= Period;
    return static_cast<float>(d);
}

float Add(float time, float seconds)
{
    return Wrap(static_cast<double>(time) + seconds);
}

} // namespace Network_Clock
