// Poll_Until: the one wait loop of the tests.
#include "Core/Poll_Until.h"

#include <thread>

namespace Testing {

bool Poll_Until(const std::function<bool()>& done, std::chrono::milliseconds time_out)
{
    const auto deadline = std::chrono::steady_clock::now() + time_out;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Testing
