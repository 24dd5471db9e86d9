/*
 * Builds the partners report over a period and lays it out as sections. compute keeps each partner
 * whose start, or creation date when it has not started, is not after the period end, and gives it
 * its status at the moment passed as now. It sums the partner's dated payments up to the end into
 * the line, and records the payments dated inside the period as collections. The collections are
 * sorted oldest first before collectedInPeriod is summed from them. contractsTotal and
 * collectedToEnd come from the kept partners only, and receivables is derived from those two.
 * content reads only these fields.
 */
#include "rules/partners_report.h"

#include "base/formatting.h"
#include "rules/partner_status.h"
#include "rules/report_period.h"

#include <algorithm>

namespace {

// The leading space separates the figure from the currency in every amount this report writes.
const QString kFcfa = QStringLiteral(" FCFA");

QString fcfa(double value) { return reporttext::money(value, kFcfa); }

QString orDash(const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; }

// Gives the fallback when firstText yields nothing for the one key asked.
QString textOr(const ValueMap &record, const QString &key, const QString &fallback)
{
    const std::optional<QString> value = reporttext::firstText(record, {key});
    return value ? *value : fallback;
}

} // namespace

// These labels carry an "Abonnement" prefix for the plans with a duration; the lifetime label and
// unknown ids have none.
QString partnersReportPlanLabel(const QString &plan)
{
    if (plan == QLatin1String("1_year"))
        return QStringLiteral("Abonnement 1 an");
    if (plan == QLatin1String("2_years"))
        return QStringLiteral("Abonnement 2 ans");
    if (plan == QLatin1String("3_years"))
        return QStringLiteral("Abonnement 3 ans");
    if (plan == QLatin1String("lifetime"))
        return QStringLiteral("À vie");
    return plan;
}

PartnersReport PartnersReport::compute(const QList<Partner> &partners, const DateTime &start, const DateTime &end,
                                       const DateTime &now)
{
    const ReportPeriod period = ReportPeriod::of(start, end);
    PartnersReport report;
    report.end = end;
    for (const Partner &partner : partners) {
        // A partner that has not started is placed by its creation date instead.
        const DateTime began = partner.subscriptionStartDate.value_or(partner.createdAt);
        // A partner beginning after the period end is left out entirely, and its contract no
        // longer counts in contractsTotal.
        if (began.isAfter(period.to))
            continue;
        // The status is taken at now, not at the period end, so a report on a past period shows
        // today's statuses.
        Line line{partner, partner_rules::autoStatus(partner, now), 0};
        for (const RecordMap &payment : partner.payments) {
            const std::optional<DateTime> date = storedDate(payment, QStringLiteral("paymentDate"));
            // A payment without a readable date counts nowhere.
            if (!date)
                continue;
            const double amount = partner_rules::paymentAmount(payment);
            // Payments at or before the period end count toward the total up to the end, including
            // those before the period start.
            if (!date->isAfter(period.to))
                line.paidToEnd += amount;
            // A payment inside the period is counted in both the total up to the end and the
            // collections.
            if (period.contains(date)) {
                report.collections << Collection{partner.name,
                                                 partner.company,
                                                 *date,
                                                 textOr(payment, QStringLiteral("description"),
                                                        QStringLiteral("Paiement")),
                                                 textOr(payment, QStringLiteral("receiverFounderName"),
                                                        QStringLiteral("-")),
                                                 amount};
            }
        }
        report.contractsTotal += partner.amount;
        report.collectedToEnd += line.paidToEnd;
        report.partners << line;
    }
    // The stable sort keeps collections with equal dates in partner order, then in stored payment
    // order.
    std::stable_sort(report.collections.begin(), report.collections.end(),
                     [](const Collection &a, const Collection &b) { return a.date.isBefore(b.date); });
    // The period sum is taken from the collections after sorting, so it adds them in date order.
    for (const Collection &c : std::as_const(report.collections))
        report.collectedInPeriod += c.amount;
    return report;
}

ReportContent PartnersReport::content() const
{
    ReportContent c;
    c.fileKind = QStringLiteral("Partenaires");
    c.tagLine = QStringLiteral("BRIVANE VODARADO · PARTENAIRES");
    c.title = QStringLiteral("Rapport partenaires");
    c.headlineLabel = QStringLiteral("Encaissements sur la période");
    c.headlineFigure = fcfa(collectedInPeriod);
    c.closingSentence = QStringLiteral(
        ". Les montants et paiements sont calculés à partir des données enregistrées dans Brivane Vedureve.");

    ReportSection summary{QStringLiteral("Synthèse des partenaires"),
                          {QStringLiteral("Indicateur"), QStringLiteral("Valeur")},
                          {}};
    summary.rows << QStringList{QStringLiteral("Partenaires concernés"), QString::number(partners.size())}
                 << QStringList{QStringLiteral("Valeur totale des contrats"), fcfa(contractsTotal)}
                 << QStringList{QStringLiteral("Total encaissé au ") + reporttext::date(end), fcfa(collectedToEnd)}
                 << QStringList{QStringLiteral("Créances restantes"), fcfa(receivables())}
                 << QStringList{QStringLiteral("Paiements sur la période"), QString::number(collections.size())};

    ReportSection contracts{QStringLiteral("Contrats et situation financière"),
                            {QStringLiteral("Partenaire"), QStringLiteral("Société"), QStringLiteral("Plan"),
                             QStringLiteral("Statut"), QStringLiteral("Contrat"), QStringLiteral("Encaissé"),
                             QStringLiteral("Reste")},
                            {}};
    ReportSection commercial{QStringLiteral("Informations commerciales"),
                             {QStringLiteral("Partenaire"), QStringLiteral("Rôle"), QStringLiteral("Secteur"),
                              QStringLiteral("Apporteur"), QStringLiteral("Début abonnement"),
                              QStringLiteral("Projet")},
                             {}};
    for (const Line &line : partners) {
        const Partner &p = line.partner;
        // The "Reste" column clamps each partner, while receivables clamps only the total. For
        // example, a 100 contract with 150 paid and a 200 contract with 50 paid give rows of 0 and
        // 150, but receivables of max(0, 300 − 200) = 100.
        contracts.rows << QStringList{p.name,
                                      p.company,
                                      partnersReportPlanLabel(p.plan),
                                      partner_rules::statusLabel(line.status),
                                      fcfa(p.amount),
                                      fcfa(line.paidToEnd),
                                      fcfa(std::max(0.0, p.amount - line.paidToEnd))};
        // The founder flag wins over any referrer name; without either, a dash is shown.
        const QString referrer = p.referrerIsFounder ? QStringLiteral("Fondateur")
                                                     : (p.referrerName ? *p.referrerName : QStringLiteral("-"));
        commercial.rows << QStringList{p.name,
                                       orDash(p.role),
                                       orDash(p.sector),
                                       referrer,
                                       reporttext::date(p.subscriptionStartDate),
                                       orDash(p.projectDescription)};
    }

    ReportSection detail{QStringLiteral("Détail des encaissements"),
                         {QStringLiteral("Date"), QStringLiteral("Partenaire"), QStringLiteral("Société"),
                          QStringLiteral("Description"), QStringLiteral("Destinataire"), QStringLiteral("Montant")},
                         {}};
    for (const Collection &col : collections) {
        detail.rows << QStringList{reporttext::date(col.date),
                                   col.partner,
                                   col.company,
                                   col.description,
                                   col.receiver,
                                   fcfa(col.amount)};
    }
    // Sections appear as summary, contracts, detail, commercial, which differs from the order they
    // were built in.
    c.sections << summary << contracts << detail << commercial;
    return c;
}
