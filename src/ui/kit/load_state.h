// The load state of a section's model: loading until a first load ends,
// then loaded, or failed with the reason when that first load failed. A
// later load that fails keeps what is shown and says so (laterFailed);
// a model whose every failure replaces what it shows asks for that. Only
// the newest load changes the state: each load takes a ticket and checks
// it after every wait.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace section {

class States;

class LoadState : public QObject {
    Q_OBJECT
public:
    enum class Phase { Loading, Failed, Ready };
    // What a failure does once a load has succeeded.
    enum class LaterFailure { KeepShown, ShowFailure };

    explicit LoadState(LaterFailure later = LaterFailure::KeepShown, QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    bool loading() const { return m_phase == Phase::Loading; }
    bool failed() const { return m_phase == Phase::Failed; }
    bool ready() const { return m_phase == Phase::Ready; }
    // The reason shown while failed; empty otherwise.
    QString error() const { return m_phase == Phase::Failed ? m_lastError : QString(); }
    // The reason of the newest load that failed, kept until a load succeeds
    // (or forget).
    QString lastError() const { return m_lastError; }
    // The reason kept, an empty one too; none once a load succeeded or
    // after forget.
    std::optional<QString> keptError() const;

    // A new load that leaves the state as it is; gives its ticket.
    quint64 begin();
    // A new load that shows loading again.
    quint64 restart();
    bool current(quint64 ticket) const { return ticket == m_loads; }

    // The newest load ended well.
    void succeed();
    // The newest load failed. Gives true when the failure is now shown
    // (a first load, or a model whose failures replace what it shows);
    // otherwise the state stays loaded and laterFailed says why.
    bool fail(const QString &reason);
    // The newest load ended without a failure of its own, for a model whose
    // failure stays shown until it forgets it: failed again with the reason
    // kept, else loaded.
    void endKeepingFailure();
    // Drops the reason kept: a failure shown ends (loaded), a load under way
    // goes on.
    void forget();

    // Shows the indicator, or failedTitle with the reason on the next line,
    // on states and gives false; gives true when loaded, showing nothing:
    // the caller fills its content and shows it (States::showContent).
    bool showOn(States &states, const QString &failedTitle) const;

Q_SIGNALS:
    void laterFailed(const QString &reason);

private:
    LaterFailure m_later;
    Phase m_phase = Phase::Loading;
    QString m_lastError;
    bool m_hasLastError = false;
    quint64 m_loads = 0;
    bool m_succeeded = false;
};

// Each later failure of state as an error notice on page.
void sayLaterFailures(const LoadState &state, QWidget *page);

} // namespace section
