// What a period report prints, as plain texts: the words of its header and
// headline, its sections with their tables, its closing sentence and the
// kind its file is named after. The report rules fill it; the PDF template
// lays it out.
#pragma once

#include "base/date_time.h"
#include "base/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ReportSection {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
    QString subtitle; // a muted line under the title; none when empty
};

struct ReportContent {
    QString fileKind; // "Rapport_" + fileKind + "_" + milliseconds + ".pdf"
    QString tagLine;
    QString title;
    QString headlineLabel;
    QString headlineFigure;
    bool headlineNegative = false; // the figure in the negative colour, not the accent
    QList<ReportSection> sections;
    QString closingSentence; // begins with ". ", after "Document généré le " + date
    double firstColumnWeight = 1.4;
};

namespace reporttext {

inline const QString kXof = QStringLiteral(" XOF");
inline const QString kUnassigned = QStringLiteral("Non attribué");

// A compact amount and the suffix; no amount counts as 0.
QString money(std::optional<double> value, const QString &suffix = kXof);
// "+" for 0 and above, "-" below, then the compact absolute amount and " XOF".
QString signedMoney(double value);
// A date as day/month/year; no date gives "-".
QString date(const std::optional<DateTime> &value);
// A percentage with one decimal and "%".
QString share(double percent);

// Reads of a payment or spender record. amountOf: the stored number, 0 when
// missing; raises TypeError for another kind.
double amountOf(const ValueMap &record, const QString &key = QStringLiteral("amount"));
// A flag: nullopt when missing; raises TypeError for another kind.
std::optional<bool> flagOf(const ValueMap &record, const QString &key);
// The first of the keys present (not null), as text; nullopt when none is.
std::optional<QString> firstText(const ValueMap &record, std::initializer_list<QString> keys);

} // namespace reporttext

// The name of a report file: "Rapport_" + kind + "_" + milliseconds + ".pdf".
QString reportFileName(const QString &kind, const DateTime &now);
