/*
 * Keeps, per address, the times of recent failures and a refusal deadline: failed adds a time and
 * sets the deadline at the fifth failure within the window, refuses reads it, and succeeded drops
 * the address.
 */
#include "backends/embedded/sign_in_throttle.h"

void SignInThrottle::prune(Entry &entry, qint64 now) const
{
    // A failure exactly kWindowMs old already counts as expired.
    entry.failures.removeIf([&](qint64 at) { return now - at >= kWindowMs; });
}

bool SignInThrottle::refuses(const QString &email)
{
    const auto it = m_entries.find(email);
    if (it == m_entries.end())
        return false;
    const qint64 now = m_clock.now().millisecondsSinceEpoch();
    if (now < it->refusedUntil)
        return true;
    if (it->refusedUntil != 0) {
        // The refusal has run out: a fresh count.
        m_entries.erase(it);
        return false;
    }
    prune(*it, now);
    return false;
}

void SignInThrottle::failed(const QString &email)
{
    const qint64 now = m_clock.now().millisecondsSinceEpoch();
    Entry &entry = m_entries[email];
    prune(entry, now);
    entry.failures.append(now);
    // E.g. failures at minutes 0, 1, 2, 3 and 4 refuse the address until minute 19.
    if (entry.failures.size() >= kMaxFailures)
        entry.refusedUntil = now + kWindowMs;
    // Addresses tried once long ago are dropped, so the table stays small.
    if (m_entries.size() > 1000) {
        m_entries.removeIf([&](const QHash<QString, Entry>::iterator &e) {
            return e->refusedUntil <= now && (e->failures.isEmpty() || now - e->failures.last() >= kWindowMs);
        });
    }
}
