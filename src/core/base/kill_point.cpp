/*
 * Keeps the test handler in one atomic pointer; setHandler stores it and reach calls it whenever
 * one is set.
 */
#include "base/kill_point.h"

#include <atomic>

namespace killpoint {

namespace {
std::atomic<Handler> current{nullptr};
} // namespace

void setHandler(Handler handler) { current.store(handler); }

void reach(const char *point, const QString &subject)
{
    if (const Handler handler = current.load(std::memory_order_relaxed))
        handler(point, subject);
}

} // namespace killpoint
