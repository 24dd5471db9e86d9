// The source of "now" for every rule that depends on the time. Production
// code uses the system clock; tests pass a fixed one.
#pragma once

#include "base/date_time.h"

class Clock {
public:
    virtual ~Clock() = default;
    // The current time, as local time.
    virtual DateTime now() const = 0;

    static const Clock &system();
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(const DateTime &now) : m_now(now) {}
    DateTime now() const override { return m_now; }
    void set(const DateTime &now) { m_now = now; }
    void advanceMilliseconds(qint64 ms) { m_now = m_now.addMilliseconds(ms); }

private:
    DateTime m_now;
};
