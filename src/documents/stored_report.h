// The PDF of a stored period report: its name as title, its period, the net
// cash flow as headline and eleven sections (the metric catalogue, staff
// pay, founders, partners, the split of the partner payments received, the
// financial result and the expenses), on the report template in layout B.
// The figures are computed again, for the report's dates, from the lists
// the reports page holds; what was stored with the report is not read.
#pragma once

#include "base/clock.h"
#include "records/enterprise_data.h"
#include "records/records.h"
#include "rules/report_content.h"

#include <QCoroTask>

#include <optional>

namespace storedreport {

inline const QString kTagLine = QStringLiteral("Projet Brivane");
inline const QString kHeadlineLabel = QStringLiteral("Flux net de trésorerie");

// The document's texts from the report figures (reportdata::build) and the
// split of the period (reportdata::buildDistribution) of the report's dates.
ReportContent content(const Report &report, const ValueMap &data, const ValueMap &distribution);

// Fetches the logo, computes the figures from the lists, lays out, renders
// (off the window's thread) and saves "Rapport_" + name + "_" + milliseconds
// + ".pdf" with PdfExportService; gives the saved file's path. Any failure
// (the logo, a stored value of the wrong kind, the folder, the write)
// raises Failure carrying the text to show; nothing is written then.
QCoro::Task<QString> exportReport(std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                                  QList<Partner> partners, QList<Expense> expenses, Report report, const Clock &clock,
                                  QString imagesFolder);

} // namespace storedreport
