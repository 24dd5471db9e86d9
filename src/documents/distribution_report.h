// The distributions report: how every received partner payment was split
// (realisation, founders, introduction, product share) and how the product
// share goes on to the founders, the operating company and the enterprise
// fund, read from the distributions page's calculation as it stands. A
// design of its own: black and green, the application's own mark.
#pragma once

#include "base/date_time.h"
#include "documents/pdf_layout.h"
#include "rules/payment_distribution.h"

#include <QCoroTask>
#include <QImage>

namespace distreport {

inline const QString kFailurePrefix = QStringLiteral("Échec de l export PDF : ");

// Two decimals, a point, no grouping, then " XOF": 150000.00 XOF.
QString money(double amount);
// value / received × 100 with one decimal and " %"; 0.0 % when nothing was received.
QString percentOfReceived(double value, double received);

// The application's mark (":/images/logo.png"); raises Failure when it
// cannot be read.
QImage applicationLogo();

// The report: a flow of pages with a footer counting the signature page
// too, then the signature page.
pdf::Document build(const distribution::Calculation &calculation, const QImage &logo, const DateTime &generatedAt);

// "Rapport_Distributions_" + milliseconds since the epoch + ".pdf".
QString fileName(const DateTime &generatedAt);

// Builds, renders (off the window's thread) and saves the report with
// PdfExportService; returns the saved file's path. Raises Failure.
QCoro::Task<QString> exportReport(distribution::Calculation calculation, DateTime generatedAt);

} // namespace distreport
