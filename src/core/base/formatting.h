// Amount and date texts shared by the pages and the reports.
#pragma once

#include "base/date_time.h"

#include <QString>

// Writes x with a fixed count of decimal places from its exact binary value:
// rounded to the nearest, a value exactly halfway going up (away from zero);
// a point as separator, no grouping, no point for zero places.
QString toFixed(double x, int places);

// The shortest text that reads back as exactly x, always with a decimal
// part: 150000 gives "150000.0", 0.1 gives "0.1", 1e21 gives "1e+21".
QString shortestDecimal(double x);

// What an amount text shows in place of a sum that is not a finite number
// (amounts near the largest double add up to infinity): "Somme trop grande".
// The amount texts below give it, without currency, for such a value.
QString sumTooLargeText();

// A sum of francs in a few characters with a magnitude suffix: below 999 a
// whole number, then "k", "M" and "B" with one decimal while the scaled value
// is below 10. A minus sign when negative; no currency.
QString compactAmount(double value);

// Whole francs with French digit grouping (pattern "#,##0" in fr_FR; the
// group separator is the narrow no-break space U+202F). No currency.
QString formatWholeFrancs(double value);

// formatWholeFrancs followed by " F CFA" ("1 234 568 F CFA").
QString money(double value);

// A chart axis label: from a million "1.5M", from a thousand "250k" (no
// decimal), below that the whole number. Decimals with a point.
QString compactAxisLabel(double value);

// A sum in francs in a few characters, always one decimal once scaled:
// "1.5M F CFA", "1.0k F CFA" from 999, "998 F CFA" below; a minus sign
// before a negative sum.
QString compactCfa(double value);

// day/month/year with two-digit day and month (05/03/2024), in the date's
// own calendar fields.
QString formatDate(const DateTime &date);

// day/month/year without leading zeros (5/3/2024).
QString formatDateUnpadded(const DateTime &date);
