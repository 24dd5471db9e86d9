#include "kit/load_state.h"

#include "kit/section_chrome.h"

namespace section {

LoadState::LoadState(LaterFailure later, QObject *parent) : QObject(parent), m_later(later) {}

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
    m_succeeded = true;
}

bool LoadState::fail(const QString &reason)
{
    m_lastError = reason;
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
    case Phase::Loading:
        states.showLoading();
        return false;
    case Phase::Failed:
        states.showFailed(failedTitle + u'\n' + m_lastError);
        return false;
    case Phase::Ready:
        break;
    }
    return true;
}

void sayLaterFailures(const LoadState &state, QWidget *page)
{
    QObject::connect(&state, &LoadState::laterFailed, page, [page](const QString &reason) { showError(page, reason); });
}

} // namespace section
