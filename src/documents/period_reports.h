// The employees, founders and expenses reports: one call per report that
// computes its figures from the lists a page has loaded, fetches the logo,
// lays out and renders the document off the window's thread and saves it
// with PdfExportService. Each returns the saved file's path; the page then
// shows its success notice (below, with the action "OUVRIR", which opens
// the file again) and opens the file with PdfExportService::open. Any
// failure raises Failure with the text the page puts after kFailurePrefix;
// nothing is written then.
#pragma once

#include "base/clock.h"
#include "documents/report_template.h"
#include "records/enterprise_data.h"
#include "rules/report_content.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>

#include <optional>

namespace reports {

inline const QString kFailurePrefix = QStringLiteral("Impossible de générer le rapport : ");
inline const QString kOpenAction = QStringLiteral("OUVRIR");
inline const QString kEmployeesNotice = QStringLiteral("Rapport employés exporté avec succès.");
inline const QString kFoundersNotice = QStringLiteral("Rapport fondateurs exporté avec succès.");
inline const QString kExpensesNotice = QStringLiteral("Rapport dépenses exporté avec succès.");

// The salaried employees' report (founders in the list are left out).
QCoro::Task<QString> exportEmployees(std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                                     DateTime start, DateTime end, const Clock &clock, QString imagesFolder);

// people: founders and employees as the founders page loaded them;
// dueBalances: a founder's id to what the partner payments owe it.
QCoro::Task<QString> exportFounders(std::optional<EnterpriseData> enterprise, QList<Employee> people,
                                    QHash<QString, double> dueBalances, DateTime start, DateTime end,
                                    const Clock &clock, QString imagesFolder);

// partners: as the partners page loaded them (payment amounts already made
// absolute); the statuses are those of the clock's now. Layout B.
QCoro::Task<QString> exportPartners(std::optional<EnterpriseData> enterprise, QList<Partner> partners, DateTime start,
                                    DateTime end, const Clock &clock, QString imagesFolder);
inline const QString kPartnersNotice = QStringLiteral("Rapport partenaires exporté avec succès.");

// expenses: all the enterprise's expenses; the report keeps the period's.
QCoro::Task<QString> exportExpenses(std::optional<EnterpriseData> enterprise, QList<Expense> expenses, DateTime start,
                                    DateTime end, const Clock &clock, QString imagesFolder);

// A stored value of the wrong kind met while a report's figures are
// computed: the report's failure says so in French, the technical cause
// (which field, what it holds) goes to the log.
[[noreturn]] void failOnStoredValue(const std::exception &cause);

// The logo of a report: none without an enterprise, an address or when the
// server answers outside 200..299. Raises Failure when the request fails
// (20 s without an answer included), the address may not be used (another
// scheme, a local file outside imagesFolder, the embedded image host's
// folder) or the bytes are no image.
QCoro::Task<QImage> fetchLogo(std::optional<EnterpriseData> enterprise, QString imagesFolder);

// Lays out, renders (off the window's thread) and saves one template report
// and returns the file's path.
QCoro::Task<QString> exportTemplateReport(ReportContent content, std::optional<EnterpriseData> enterprise,
                                          DateTime start, DateTime end, const Clock &clock, QString imagesFolder,
                                          ReportLayout layout = ReportLayout::a());
// The last steps of every template report: renders the document (off the
// window's thread) and saves it under fileName; gives the path.
QCoro::Task<QString> saveTemplateReport(ReportContent content, ReportHeader header, ReportLayout layout,
                                        QString fileName);

} // namespace reports
