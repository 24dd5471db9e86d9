/*
 * Reads the enterprise, then its partners and employees, through the database service with a time
 * limit on each read. It keeps the employees flagged as members as founders and passes all three
 * lists to calculate(); the resulting Calculation and the logo address are what every other method
 * reads. A ticket from m_load lets only the newest load, on a model still alive, store a result or
 * an error, and changed() makes the page rebuild. The search text and the anomalies filter raise
 * filterChanged() only when their value really changes, and the rest turns the Calculation into
 * display lines.
 */
#include "distributions/distributions_model.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "base/task_utils.h"
#include "base/text.h"
#include "documents/distribution_report.h"
#include "documents/pdf_export_service.h"
#include "kit/theme_colours.h"

#include <QPointer>

namespace distribution {

const std::array<QColor, kPartCount> &partColours()
{
    // Built once on the first call and returned by reference. The order must follow the part
    // indices it is read with, as colours[Founders] in attributions() and partColours()[i] on the
    // page.
    static const std::array<QColor, kPartCount> colours{theme::kSlate800, theme::kLime, theme::kError600,
                                                        theme::kAccent};
    return colours;
}

QString ringLabel(int part)
{
    static const QStringList labels{QStringLiteral("Réalisation"), QStringLiteral("Fondateurs"),
                                    QStringLiteral("Introduction"), QStringLiteral("Brivane")};
    // QStringList::value gives an empty QString for an index out of range, so a bad part yields an
    // empty label rather than a crash.
    return labels.value(part);
}

QString graphicLabel(int part)
{
    // Same four parts as ringLabel, in the same order; only the first label differs, written
    // without its accent.
    static const QStringList labels{QStringLiteral("Realisation"), QStringLiteral("Fondateurs"),
                                    QStringLiteral("Introduction"), QStringLiteral("Brivane")};
    return labels.value(part);
}

} // namespace distribution

using namespace distribution;

// The clock is bound once here; exportReport() stamps the report with its time.
DistributionsModel::DistributionsModel(UiContext &ctx, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_clock(ctx.clock())
{
}

QString DistributionsModel::timeoutText()
{
    return QStringLiteral("le serveur n'a pas répondu dans les 10 secondes. Vérifiez votre connexion puis réessayez.");
}

QCoro::Task<void> DistributionsModel::load()
{
    // The coroutine can outlive the model while it waits, so every later access goes through this
    // guard.
    QPointer<DistributionsModel> self(this);
    // A later load() restarts m_load again, which makes this ticket stale; current() then refuses
    // the older result.
    const quint64 ticket = m_load.restart();
    // Emitted before the first wait, so the page swaps to its loading view at once.
    Q_EMIT changed();
    // Only the newest load, on a model still there, changes the state.
    const auto current = [self, ticket] { return self && self->m_load.current(ticket); };
    // Copied into the coroutine frame before any suspension, so the reads below never go back
    // through the model for them.
    FirestoreService *firestore = m_ctx.firestore;
    const std::chrono::milliseconds limit = m_timeLimit;

    try {
        auto reading = firestore->getEnterpriseData();
        // An empty optional means the limit passed; an empty inner value means no enterprise is
        // set up. The two cases get different texts.
        const auto enterprise = co_await withTimeout(std::move(reading), limit);
        if (!enterprise)
            throw Failure(timeoutText());
        if (!*enterprise)
            throw Failure(noEnterpriseText());
        const QString id = (*enterprise)->id;
        const std::optional<QString> logoUrl = (*enterprise)->logoUrl;
        // Both reads run at once, each with its own limit.
        auto partnersTask = withTimeout(firestore->getPartners(id), limit);
        auto employeesTask = withTimeout(firestore->getEmployees(id), limit);
        const auto partners = co_await std::move(partnersTask);
        const auto employees = co_await std::move(employeesTask);
        // One read that times out fails the whole load, even when the other one arrived.
        if (!partners || !employees)
            throw Failure(timeoutText());
        if (!current())
            co_return;
        // Founders keep employee order; an empty list is still passed to calculate().
        QList<Employee> founders;
        for (const Employee &e : *employees) {
            if (e.isMember)
                founders.append(e);
        }
        // Anything calculate() throws lands in the catch below, like a read failure.
        Calculation calculation = calculate(*partners, *employees, founders);
        if (!current())
            co_return;
        m_calculation = std::move(calculation);
        // No logo becomes an empty string, which the page tests to draw a plain square instead.
        m_logoUrl = logoUrl.value_or(QString());
        m_load.succeed();
        Q_EMIT changed();
    } catch (const std::exception &e) {
        // Logged before the staleness check, so failures of superseded loads still reach the debug
        // output.
        const QString text = errorText(e);
        qDebug().noquote() << QStringLiteral("Distributions load failed: ") + text;
        if (!current())
            co_return;
        // The prefix keeps every load error under one heading, such as the prefix followed by the
        // time-out text.
        m_load.fail(loadErrorPrefix() + text);
        Q_EMIT changed();
    }
}

void DistributionsModel::setSearchText(const QString &text)
{
    // Returning on an equal value keeps filterChanged() from firing, so retyping the same text
    // does not make the page refilter.
    if (text == m_search)
        return;
    m_search = text;
    Q_EMIT filterChanged();
}

void DistributionsModel::setAnomaliesOnly(bool on)
{
    if (on == m_anomaliesOnly)
        return;
    m_anomaliesOnly = on;
    Q_EMIT filterChanged();
}

bool DistributionsModel::isVisible(const PartnerDistribution &p) const
{
    // Trimmed and lowercased on every call: a search of "  Nord " matches a company named "Nord
    // Conseil".
    const QString q = trimText(m_search).toLower();
    const bool matches = q.isEmpty() || p.partner.name.toLower().contains(q) || p.partner.company.toLower().contains(q);
    // The search and the filter combine: with anomaliesOnly on, a partner must also have an issue.
    return matches && (!m_anomaliesOnly || p.hasIssue());
}

QList<const PartnerDistribution *> DistributionsModel::visiblePartners() const
{
    QList<const PartnerDistribution *> out;
    // The pointers point into m_calculation, so they hold only until the next load replaces it.
    for (const PartnerDistribution &p : m_calculation.partners) {
        if (isVisible(p))
            out.append(&p);
    }
    return out;
}

QString DistributionsModel::countText() const
{
    return QString::number(visiblePartners().size()) + QStringLiteral(" / ")
           + QString::number(m_calculation.partners.size());
}

qsizetype DistributionsModel::paymentCount() const
{
    // Counts payments over all partners, whatever the search or filter.
    qsizetype count = 0;
    for (const PartnerDistribution &p : m_calculation.partners)
        count += p.payments.size();
    return count;
}

QString DistributionsModel::founderName(const QString &id) const
{
    for (const FounderShare &share : m_calculation.founders) {
        // Linear scan; the first share with that id wins.
        if (share.founder.id == id)
            return share.founder.fullName;
    }
    // An unknown id falls back to the name FounderShare::unknown gives it.
    return FounderShare::unknown(id).founder.fullName;
}

QList<CheckLine> DistributionsModel::checks() const
{
    const Totals &t = m_calculation.totals;
    // The share line passes when sharesComplete() holds, the rule line shows "Equilibree" or "A
    // verifier" from balanced(), and the product-share line always passes.
    return {
        {QStringLiteral("Parts fondateurs"), toFixed(m_calculation.shareTotal, 0) + QStringLiteral(" %"),
         sharesComplete(m_calculation.shareTotal)},
        {QStringLiteral("Regle de distribution"),
         balanced(t) ? QStringLiteral("Equilibree") : QStringLiteral("A verifier"), balanced(t)},
        {QStringLiteral("Part Brivane"), distribution::money(t.productShare), true},
    };
}

QList<AllocationItem> DistributionsModel::attributions(const PaymentDistribution &payment) const
{
    const auto &colours = partColours();
    QList<AllocationItem> items;
    // The realisation line always comes first, even at zero. Founder lines follow in
    // founderParts() order, and introduction appears only when positive.
    items.append({QStringLiteral("Réalisation"), payment.realization, colours[Realisation], payment.managerName});
    for (const auto &[id, part] : payment.founderParts())
        items.append({QStringLiteral("Fondateur"), part, colours[Founders], founderName(id)});
    if (payment.introduction > 0)
        items.append({QStringLiteral("Introduction"), payment.introduction, colours[Introduction],
                      payment.introducerName.value_or(QStringLiteral("Introducteur"))});
    return items;
}

AllocationItem DistributionsModel::destination(const PaymentDistribution &payment)
{
    // Static: it depends only on the payment.
    return {QStringLiteral("Part Brivane"), payment.productShare, partColours()[ProductShare],
            QStringLiteral("Solde de l entité")};
}

bool DistributionsModel::showsOperatingRows() const
{
    for (const FounderShare &share : m_calculation.founders) {
        // One positive part is enough; e.g. parts 0, 0, 12.5 show the rows.
        if (share.operatingCompanyPart > 0)
            return true;
    }
    return false;
}

double DistributionsModel::operatingCompanyTotal() const
{
    double sum = 0;
    for (const FounderShare &share : m_calculation.founders)
        sum += share.operatingCompanyPart;
    return sum;
}

QCoro::Task<QString> DistributionsModel::exportReport()
{
    // The time is taken before suspending; co_await passes export failures on to the caller.
    const DateTime generatedAt = m_clock.now();
    co_return co_await distreport::exportReport(m_calculation, generatedAt);
}
