// The period of a report: from the first instant of the start's calendar day
// to the last millisecond of the end's, both included, in local time. Every
// period report and period figure tests its dated records with it.
#pragma once

#include "base/date_time.h"
#include "base/value.h"

#include <optional>

struct ReportPeriod {
    DateTime from; // the start's day at 00:00:00.000
    DateTime to;   // the end's day at 23:59:59.999

    // Times of day in start and end play no part: only their calendar days.
    static ReportPeriod of(const DateTime &start, const DateTime &end);

    // False for no date; a period whose end day lies before its start day
    // holds nothing.
    bool contains(const std::optional<DateTime> &date) const;
};

// The period rule as one call.
bool inPeriod(const std::optional<DateTime> &date, const DateTime &start, const DateTime &end);

// A stored date read for the period rule: a missing key or null, and a text
// that does not parse, give no date (outside every period); any other kind
// of value raises TypeError naming the key.
std::optional<DateTime> storedDate(const ValueMap &record, const QString &key);
