/*
 * Builds report periods by moving the start to local midnight and the end to the last millisecond
 * of its day, then tests an optional date against both ends inclusively. storedDate turns a
 * record's text field into such an optional date, so a missing or unparsable value falls outside
 * every period.
 */
#include "rules/report_period.h"

namespace {

DateTime dayAt(const DateTime &date, int hour, int minute, int second, int ms)
{
    const DateTime::Fields f = date.fields();
    // The fields come from a real date, so they always name a local instant.
    return DateTime::local(f.year, f.month, f.day, hour, minute, second, ms).value_or(date);
}

} // namespace

ReportPeriod ReportPeriod::of(const DateTime &start, const DateTime &end)
{
    // A start of 10 March at 15:42 and an end of 12 March at 08:00 give 10 March 00:00:00.000 to
    // 12 March 23:59:59.999.
    return {dayAt(start, 0, 0, 0, 0), dayAt(end, 23, 59, 59, 999)};
}

bool ReportPeriod::contains(const std::optional<DateTime> &date) const
{
    return date && !date->isBefore(from) && !date->isAfter(to);
}

bool inPeriod(const std::optional<DateTime> &date, const DateTime &start, const DateTime &end)
{
    return ReportPeriod::of(start, end).contains(date);
}

std::optional<DateTime> storedDate(const ValueMap &record, const QString &key)
{
    const Value *v = record.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->isText())
        throw TypeError(QStringLiteral("\"%1\" is %2, not a date text").arg(key, describeKind(*v)));
    return DateTime::parse(v->toText());
}
