/*
 * Builds the one-page summary PDF of a stored report: the catalogue's metrics become label and
 * value pairs, which fill a SummaryPage under the report's name and a subtitle of its dates, and
 * summaryPagePdf paints it.
 */
#include "documents/report_placeholder.h"

#include "base/formatting.h"
#include "documents/summary_page.h"
#include "rules/report_data.h"


QList<std::pair<QString, QString>> reportSummaryLines(const ValueMap &data)
{
    QList<std::pair<QString, QString>> lines;
    for (const reportdata::Metric &m : reportdata::catalogue())
        lines.append({m.label, reportdata::metricValue(m.key, data)});
    return lines;
}

QByteArray reportSummaryPdf(const Report &report, const ValueMap &data, const DateTime &generatedAt)
{
    SummaryPage page;
    page.title = report.name;
    // Period dates are shown in local time, unpadded; the generation date goes through formatDate.
    page.subtitle = QStringLiteral("Période : ") + formatDateUnpadded(report.startDate.toLocal()) + QStringLiteral(" - ")
                    + formatDateUnpadded(report.endDate.toLocal()) + QStringLiteral("    Généré le ")
                    + formatDate(generatedAt);
    page.rows = reportSummaryLines(data);
    page.labelWidth = 0.65;
    return summaryPagePdf(page);
}

QString storedReportFileName(const Report &report, const DateTime &generatedAt)
{
    // The epoch milliseconds keep two files of one report apart unless both are made in the same
    // millisecond.
    return QStringLiteral("Rapport_") + report.name + QLatin1Char('_')
           + QString::number(generatedAt.millisecondsSinceEpoch()) + QStringLiteral(".pdf");
}
