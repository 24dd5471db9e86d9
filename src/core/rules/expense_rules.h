// The expenses page's rules over its loaded expenses: the periods of its
// selector and their bounds, the figures of a period, the texts of an
// expense row, and the checks and amount texts of the expense form. Every
// bound is a local calendar time whose last second ends at hh:mm:59.000.
#pragma once

#include "base/clock.h"
#include "records/records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace expenses {

inline const QString kToday = QStringLiteral("Aujourd\u2019hui");
inline const QString kWeek = QStringLiteral("Cette semaine");
inline const QString kMonth = QStringLiteral("Ce mois");
inline const QString kYear = QStringLiteral("Cette année");
inline const QString kAllPeriods = QStringLiteral("Toutes les périodes");
inline const QString kCustomLabel = QStringLiteral("Période personnalisée");
inline const QString kCustomValue = QStringLiteral("__custom__");

// The selector's six items in order: shown labels and their values.
QStringList periodLabels();
QStringList periodValues();

// Two calendar days chosen in the range dialog.
struct DayRange {
    QDate start;
    QDate end;
    friend bool operator==(const DayRange &, const DayRange &) = default;
};

struct Bounds {
    DateTime start; // 00:00:00.000
    DateTime end;   // 23:59:59.000
};

// The bounds of a period: a custom range wins over the preset; none for
// "Toutes les périodes" and any unknown text.
std::optional<Bounds> periodBounds(const QString &period, const std::optional<DayRange> &custom, const DateTime &now);

// The expenses within the bounds (both included), in the given order; all
// of them without bounds.
QList<Expense> filter(const QList<Expense> &all, const std::optional<Bounds> &bounds);

struct Figures {
    int count = 0;
    double total = 0;
    // The greatest amount; among equals the first in list order.
    std::optional<Expense> largest;
};
Figures figuresOf(const QList<Expense> &filtered);

// The three texts of the statistics band: "0", "0 XOF", "0 XOF" when empty.
QString countText(const Figures &f);
QString totalText(const Figures &f);
QString largestText(const Figures &f);

// Row texts.
QString documentsText(int count);  // "1 document joint", "3 documents joints"
QString spendersText(int count);   // "1 dépenseur", "0 dépenseurs"
QString amountText(double amount); // "12346 XOF": no decimals, no grouping
// "name · amount XOF"; "Fondateur" without a name, "0" without an amount.
QString spenderTag(const ValueMap &spender);

// The text an amount field starts with: the shortest form that reads back
// exactly ("25000", "1500.6"), so that an untouched amount saves unchanged.
QString amountFieldText(double amount);

// The spenders' line of the form: "Réparti : 25000 / 25000.0 XOF", green
// when the assigned sum equals the parsed total exactly.
struct SplitLine {
    QString text;
    bool balanced = false;
};
SplitLine splitLine(double assigned, const QString &amountText);

// The largest gap accepted between the spenders' sum and the total.
constexpr double kSplitTolerance = 0.01;

} // namespace expenses
