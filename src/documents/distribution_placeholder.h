// A one-page A4 summary of the distributions: the totals and the number of
// payments. It stands for the full distribution report until that report
// has its own layout.
#pragma once

#include "base/date_time.h"
#include "rules/payment_distribution.h"

#include <QByteArray>

// The PDF bytes of the summary, dated `generatedAt`.
QByteArray distributionSummaryPdf(const distribution::Calculation &calculation, const DateTime &generatedAt);

// "Rapport_Distributions_" + milliseconds since the epoch + ".pdf".
QString distributionReportFileName(const DateTime &generatedAt);
