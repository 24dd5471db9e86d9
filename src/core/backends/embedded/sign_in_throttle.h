// Failed sign-ins per e-mail address: after five failures within fifteen
// minutes, the address is refused for fifteen minutes, whatever the
// password, as a cloud project refuses with "too-many-requests". Kept in
// memory for the run.
#pragma once

#include "base/clock.h"

#include <QHash>
#include <QList>
#include <QString>

class SignInThrottle {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kWindowMs = 15 * 60 * 1000;

    explicit SignInThrottle(const Clock &clock) : m_clock(clock) {}

    // The address is refused now.
    bool refuses(const QString &email);
    void failed(const QString &email);
    void succeeded(const QString &email) { m_entries.remove(email); }

private:
    struct Entry {
        QList<qint64> failures; // milliseconds since the epoch
        qint64 refusedUntil = 0;
    };
    void prune(Entry &entry, qint64 now) const;

    const Clock &m_clock;
    QHash<QString, Entry> m_entries;
};
