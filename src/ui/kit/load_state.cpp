/*
 * Tracks a load's phase, its last error and whether any load has succeeded, and shows that phase
 * on a section's States. Each begin returns a new number. After a success under KeepShown, a
 * failure keeps the records shown and emits laterFailed instead.
 */
#include "kit/load_state.h"

#include "kit/section_chrome.h"

namespace section {

LoadState::LoadState(LaterFailure later, QObject *parent) : QObject(parent), m_later(later) {}

// Numbers start at 1; begin leaves the phase as it is.
quint64 LoadState::begin() { return ++m_loads; }

quint64 LoadState::restart()
{
    m_phase = Phase::Loading;
    return begin();
}

void LoadState::succeed()
{
    m_phase = Phase::Ready;
    m_lastError.clear();
    m_hasLastError = false;
    m_succeeded = true;
}

std::optional<QString> LoadState::keptError() const
{
    return m_hasLastError ? std::optional<QString>(m_lastError) : std::nullopt;
}

void LoadState::endKeepingFailure()
{
    // Repeating the kept failure means KeepShown still sends it as a later failure.
    if (m_hasLastError)
        fail(m_lastError);
    else
        succeed();
}

void LoadState::forget()
{
    if (m_phase == Phase::Failed)
        m_phase = Phase::Ready;
    m_lastError.clear();
    m_hasLastError = false;
}

bool LoadState::fail(const QString &reason)
{
    m_lastError = reason;
    m_hasLastError = true;
    // Returns false when the failure went out as laterFailed, and true when the failed state
    // replaces the records.
    if (m_succeeded && m_later == LaterFailure::KeepShown) {
        m_phase = Phase::Ready;
        Q_EMIT laterFailed(reason);
        return false;
    }
    m_phase = Phase::Failed;
    return true;
}

bool LoadState::showOn(States &states, const QString &failedTitle) const
{
    switch (m_phase) {
    case Phase::Loading: states.showLoading(); return false;
    // The caller shows its records only when this returns true, in Ready.
    case Phase::Failed: states.showFailed(failedTitle + u'\n' + m_lastError); return false;
    case Phase::Ready: break;
    }
    return true;
}

void sayLaterFailures(const LoadState &state, QWidget *page)
{
    QObject::connect(&state, &LoadState::laterFailed, page, [page](const QString &reason) { showError(page, reason); });
}

} // namespace section
