// A one-page A4 summary of a stored period report: its name, its period and
// one line per catalogue metric (label and shown value). It stands for the
// full stored-report document until that one has its own layout.
#pragma once

#include "base/date_time.h"
#include "records/records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The metric lines, in catalogue order, from a report data map.
QList<std::pair<QString, QString>> reportSummaryLines(const ValueMap &data);

// The PDF bytes of the summary; data: the figures computed again for the
// report's dates.
QByteArray reportSummaryPdf(const Report &report, const ValueMap &data, const DateTime &generatedAt);

// "Rapport_" + the report's name + "_" + milliseconds since the epoch + ".pdf".
QString storedReportFileName(const Report &report, const DateTime &generatedAt);
