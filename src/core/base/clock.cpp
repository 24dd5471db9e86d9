/*
 * SystemClock reads the system clock to the microsecond and returns it as a local DateTime;
 * Clock::system() hands out one shared instance.
 */
#include "base/clock.h"

#include <chrono>

DateTime SystemClock::now() const
{
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return DateTime::fromMicrosecondsSinceEpoch(us, false);
}

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}
