// The reports page's state and actions, apart from its widgets: the one
// load of the enterprise and its employees, partners and expenses, the list
// of stored reports with its search and period chip, the statistics, the
// figures of a new report, its creation, deletion and PDF export.
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "records/enterprise_data.h"
#include "records/records.h"
#include "services/firestore_service.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class ReportsModel : public QObject {
    Q_OBJECT
public:
    using State = section::LoadState::Phase;
    enum class Filter { All, ThisMonth, ThisYear };

    // imagesFolder: where the reports' logo may be read from
    // (PageServices::imagesFolder).
    ReportsModel(FirestoreService &firestore, const Clock &clock, QString imagesFolder, QObject *parent = nullptr);

    State state() const { return m_load.phase(); }
    QString loadError() const { return m_load.error(); }
    const section::LoadState &loadState() const { return m_load; }
    const Clock &clock() const { return m_clock; }
    QString enterpriseId() const { return m_enterprise ? m_enterprise->id : QString(); }
    const QList<Employee> &employees() const { return m_employees; }
    const QList<Partner> &partners() const { return m_partners; }
    const QList<Expense> &expenses() const { return m_expenses; }

    // The enterprise and its three lists, then the reports. No enterprise
    // keeps what is shown (loading at first); a failed first load ends in
    // Failed, a later one keeps the data and says so
    // (LoadState::laterFailed). Never raises.
    QCoro::Task<void> load();
    // The reports again (after a creation or a deletion); the newest
    // answer wins. Never raises: a failure after a load keeps the list
    // shown and says so.
    QCoro::Task<void> loadReports();

    const QList<Report> &reports() const { return m_reports; }
    // The reports that pass the search text and the chip, in list order;
    // both stay applied across reloads.
    const QList<Report> &filtered() const { return m_filtered; }
    void setQuery(const QString &query);
    void setFilter(Filter filter);
    QString query() const { return m_query; }
    Filter filter() const { return m_filter; }

    struct Stats {
        qsizetype total = 0;
        qsizetype thisMonth = 0;
        qsizetype thisYear = 0;
        QString last; // the newest creation day unpadded, or "N/A"
    };
    Stats stats() const;

    // A new report's figures for its period, from the lists as loaded.
    // Raises TypeError for a stored value of the wrong kind.
    ValueMap buildReportData(const DateTime &start, const DateTime &end) const;

    // Deletes the report (no id: nothing) and reloads the list. Raises the
    // store's error.
    QCoro::Task<void> deleteReport(Report report);

    // The PDF of a stored report, its figures computed again for its dates
    // from the lists as loaded, saved in Downloads; gives the path. Raises
    // Failure with the text to show.
    QCoro::Task<QString> exportReport(Report report);

Q_SIGNALS:
    void changed();

private:
    void applyFilter();

    FirestoreService &m_firestore;
    const Clock &m_clock;
    QString m_imagesFolder;
    section::LoadState m_load;
    std::optional<EnterpriseData> m_enterprise;
    QList<Employee> m_employees;
    QList<Partner> m_partners;
    QList<Expense> m_expenses;
    QList<Report> m_reports;
    QList<Report> m_filtered;
    QString m_query;
    Filter m_filter = Filter::All;
    quint64 m_reportsGeneration = 0;
};
