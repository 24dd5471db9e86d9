// The distributions page's logic: it loads the enterprise's partners and
// employees, splits every received payment with the distribution rules, and
// gives the page what it shows (checks, visible partners, allocation lines,
// founder rows). Nothing here writes to the database.
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "rules/distribution_figures.h"
#include "kit/ui_context.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace distribution {

// The colours of the four parts, in part order.
const std::array<QColor, kPartCount> &partColours();
// The labels of the ring's tooltip ("Réalisation") and of the page's legends
// and payment bars ("Realisation").
QString ringLabel(int part);
QString graphicLabel(int part);

} // namespace distribution

// One line of a payment card's allocation columns.
struct AllocationItem {
    QString label;
    double amount = 0;
    QColor colour;
    QString detail;
};

// One line of the control panel.
struct CheckLine {
    QString label;
    QString value;
    bool passes = true;
};

class DistributionsModel : public QObject {
    Q_OBJECT
public:
    explicit DistributionsModel(UiContext &ctx, QObject *parent = nullptr);

    // Loads and recalculates. A failure (time-out, missing enterprise, a
    // payment amount stored as text) sets the error text; the newest load
    // alone changes the state.
    QCoro::Task<void> load();
    static QString loadErrorPrefix() { return QStringLiteral("Impossible de charger les distributions : "); }
    static QString noEnterpriseText() { return QStringLiteral("Aucune entreprise configurée."); }
    static QString timeoutText();
    // Each read gives up after this time (tests shorten it).
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    bool loading() const { return m_load.loading(); }
    QString error() const { return m_load.error(); }
    const distribution::Calculation &calculation() const { return m_calculation; }
    const distribution::Totals &totals() const { return m_calculation.totals; }
    QString logoUrl() const { return m_logoUrl; }

    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    bool anomaliesOnly() const { return m_anomaliesOnly; }
    void setAnomaliesOnly(bool on);

    // The partner distributions that pass the search and the filter, in
    // calculation order.
    QList<const distribution::PartnerDistribution *> visiblePartners() const;
    bool isVisible(const distribution::PartnerDistribution &partner) const;
    // "2 / 7": visible over all.
    QString countText() const;
    // The payments of every partner distribution, visible or not.
    qsizetype paymentCount() const;

    // The founder's full name, or the id itself when no share carries it.
    QString founderName(const QString &id) const;

    bool showsShareBanner() const { return !distribution::sharesComplete(m_calculation.shareTotal); }
    // "Parts fondateurs", "Regle de distribution", "Part Brivane".
    QList<CheckLine> checks() const;

    // The "ATTRIBUTIONS" column of a payment card, and its "DESTINATION DU
    // RESTE" line.
    QList<AllocationItem> attributions(const distribution::PaymentDistribution &payment) const;
    static AllocationItem destination(const distribution::PaymentDistribution &payment);

    // The operating company and enterprise fund rows show when some founder
    // share has an operating-company part.
    bool showsOperatingRows() const;
    double operatingCompanyTotal() const;

    // Writes the distribution report and returns its path; raises on
    // failure. Reads the current calculation without changing it.
    QCoro::Task<QString> exportReport();

Q_SIGNALS:
    // The load state or the calculation changed: the page is rebuilt.
    void changed();
    // Only the search text or the filter changed: the partner list is.
    void filterChanged();

private:
    UiContext &m_ctx;
    const Clock &m_clock;
    std::chrono::milliseconds m_timeLimit{10000};
    // Every load shows loading and every failure the error view.
    section::LoadState m_load{section::LoadState::LaterFailure::ShowFailure};
    distribution::Calculation m_calculation;
    QString m_logoUrl;
    QString m_search;
    bool m_anomaliesOnly = false;
};
