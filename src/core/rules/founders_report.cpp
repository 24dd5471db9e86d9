/*
 * Builds the founders report from data passed in and lays it out as report sections. compute walks
 * the people in order, keeps the members other than the one isBrivaneFounder matches, takes each
 * one's due amount from dueBalances, and sums its withdrawals both over all dates and within the
 * period. Each withdrawal inside the period also goes into the history list, which is sorted
 * oldest first. The report-wide totals are built in the same pass. content only reads these fields
 * and turns them into a summary, a per-founder table, the withdrawal detail and an administrative
 * table.
 */
#include "rules/founders_report.h"

#include "rules/payment_distribution.h"
#include "rules/report_period.h"

#include <algorithm>
#include <cmath>

using namespace reporttext;

namespace {

// A founder with no stored position is shown as "Fondateur" in both the shares and administrative
// tables.
QString positionOf(const Employee &e) { return e.position.value_or(QStringLiteral("Fondateur")); }

} // namespace

FoundersReport FoundersReport::compute(const QList<Employee> &people, const QHash<QString, double> &dueBalances,
                                       const DateTime &start, const DateTime &end)
{
    const ReportPeriod period = ReportPeriod::of(start, end);
    FoundersReport report;
    for (const Employee &person : people) {
        // Non-members and the product founder get no line and add nothing to any total, so the
        // founder count and the total share both leave them out.
        if (!person.isMember || distribution::isBrivaneFounder(person))
            continue;
        // The due amount is looked up by id; a founder absent from dueBalances gets 0, which makes
        // its remaining balance 0 whatever it withdrew.
        Line line{person, dueBalances.value(person.id, 0)};
        for (const RecordMap &payment : person.payments) {
            // The amount, flag and date are read before the withdrawal test, so a wrongly typed
            // field raises TypeError even on a payment that is then skipped.
            const double amount = std::fabs(amountOf(payment));
            // An absent "isManual" counts as a withdrawal; only a stored false skips the payment.
            const bool withdrawal = flagOf(payment, QStringLiteral("isManual")).value_or(true);
            const std::optional<DateTime> date = storedDate(payment, QStringLiteral("paymentDate"));
            if (!withdrawal)
                continue;
            // The all-time sum is taken before the period test, so withdrawals outside the period
            // still lower the available balance.
            line.withdrawn += amount;
            if (!period.contains(date))
                continue;
            // Only withdrawals the period contains reach the period sum and the history, and the
            // history entry needs their date.
            line.withdrawnInPeriod += amount;
            report.history.append({person.fullName, *date,
                                   firstText(payment, {QStringLiteral("notes"), QStringLiteral("description")})
                                       .value_or(QStringLiteral("Retrait")),
                                   amount});
        }
        // An absent share percentage counts 0 in the total share.
        report.totalShare += person.sharePercentage.value_or(0);
        report.totalDue += line.due;
        report.totalWithdrawnInPeriod += line.withdrawnInPeriod;
        report.totalWithdrawn += line.withdrawn;
        // Each line's remainder is clamped before summing. For example, due 100 with 150 withdrawn
        // gives 0, and due 200 with 50 withdrawn gives 150, so the total is 150, not the 100 that
        // the unclamped totals would give.
        report.totalRemaining += line.remaining();
        report.founders.append(std::move(line));
    }
    // The stable sort keeps withdrawals with equal dates in the order people and then payments
    // were walked.
    std::stable_sort(report.history.begin(), report.history.end(),
                     [](const Withdrawal &a, const Withdrawal &b) { return a.date.isBefore(b.date); });
    return report;
}

ReportContent FoundersReport::content() const
{
    ReportContent c;
    c.fileKind = QStringLiteral("Fondateurs");
    c.tagLine = QStringLiteral("BRIVANE VODARADO · FONDATEURS");
    c.title = QStringLiteral("Rapport fondateurs");
    c.headlineLabel = QStringLiteral("Solde disponible des fondateurs");
    c.headlineFigure = reporttext::money(totalRemaining);
    c.closingSentence = QStringLiteral(". Les données sont calculées à partir des informations enregistrées dans "
                                       "Brivane Vedureve pour la période sélectionnée.");

    c.sections.append({QStringLiteral("Synthèse des fondateurs"),
                       {QStringLiteral("Indicateur"), QStringLiteral("Valeur")},
                       {{QStringLiteral("Fondateurs concernés"), QString::number(founders.size())},
                        {QStringLiteral("Participation totale"), share(totalShare)},
                        {QStringLiteral("Montant total dû"), reporttext::money(totalDue)},
                        {QStringLiteral("Retraits sur la période"), reporttext::money(totalWithdrawnInPeriod)},
                        {QStringLiteral("Retraits cumulés"), reporttext::money(totalWithdrawn)},
                        {QStringLiteral("Solde total disponible"), reporttext::money(totalRemaining)}}});

    ReportSection shares{QStringLiteral("Participations et situation financière"),
                         {QStringLiteral("Fondateur"), QStringLiteral("Poste"), QStringLiteral("Contact"),
                          QStringLiteral("Parts"), QStringLiteral("Montant dû"), QStringLiteral("Retraits"),
                          QStringLiteral("Solde disponible")},
                         {}};
    ReportSection admin{QStringLiteral("Informations administratives"),
                        {QStringLiteral("Fondateur"), QStringLiteral("Contact"), QStringLiteral("Poste"),
                         QStringLiteral("Parts")},
                        {}};
    // One pass over the lines fills both the shares table and the administrative table with the
    // same formatted share.
    for (const Line &line : founders) {
        const Employee &f = line.founder;
        const QString parts = share(f.sharePercentage.value_or(0));
        shares.rows.append({f.fullName, positionOf(f), f.contact, parts, reporttext::money(line.due),
                            reporttext::money(line.withdrawn), reporttext::money(line.remaining())});
        admin.rows.append({f.fullName, f.contact, positionOf(f), parts});
    }
    ReportSection detail{QStringLiteral("Historique détaillé des paiements"),
                         {QStringLiteral("Fondateur"), QStringLiteral("Date"), QStringLiteral("Type"),
                          QStringLiteral("Nom / notes"), QStringLiteral("Montant")},
                         {}};
    for (const Withdrawal &w : history)
        detail.rows.append({w.founder, date(w.date), QStringLiteral("Retrait"), w.notes, reporttext::money(w.amount)});

    // Sections appear as summary, shares, detail, administrative, which differs from the order
    // they were built in.
    c.sections << shares << detail << admin;
    return c;
}
