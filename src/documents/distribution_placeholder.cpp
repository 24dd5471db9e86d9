/*
 * Builds a single summary page for the distributions. It counts the payments across every partner
 * and lays the calculation's totals out as label and amount rows. summaryPagePdf turns those rows
 * into the PDF, and the file name carries the generation time in milliseconds.
 */
#include "documents/distribution_placeholder.h"

#include "base/formatting.h"
#include "documents/summary_page.h"
#include "rules/distribution_figures.h"

QByteArray distributionSummaryPdf(const distribution::Calculation &calculation, const DateTime &generatedAt)
{
    const distribution::Totals &t = calculation.totals;
    // Sum of every partner's payment count; with no partners it stays 0 and the row reads "0".
    qsizetype payments = 0;
    for (const auto &partner : calculation.partners)
        payments += partner.payments.size();
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("Paiements recus"), distribution::money(t.received)},
        {QStringLiteral("Nombre d'encaissements"), QString::number(payments)},
        {QStringLiteral("Réalisation"), distribution::money(t.realization)},
        {QStringLiteral("Fondateurs"), distribution::money(t.founders)},
        {QStringLiteral("Introduction"), distribution::money(t.introduction)},
        {QStringLiteral("Part des personnes"), distribution::money(t.people)},
        {QStringLiteral("Part Brivane"), distribution::money(t.productShare)},
        {QStringLiteral("Fonds entreprise"), distribution::money(t.enterpriseFund)},
        {QStringLiteral("Parts fondateurs"), toFixed(calculation.shareTotal, 0) + QStringLiteral(" %")},
    };
    SummaryPage page;
    page.title = QStringLiteral("Rapport des distributions");
    page.subtitle = QStringLiteral("Généré le ") + formatDate(generatedAt);
    page.rows = rows;
    return summaryPagePdf(page);
}

QString distributionReportFileName(const DateTime &generatedAt)
{
    // The raw millisecond count goes into the name, e.g. 1700000000123 gives
    // Rapport_Distributions_1700000000123.pdf.
    return QStringLiteral("Rapport_Distributions_") + QString::number(generatedAt.millisecondsSinceEpoch())
           + QStringLiteral(".pdf");
}
