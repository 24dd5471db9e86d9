/*
 * Turns loaded expenses into what the expenses page shows. periodBounds gives the bounds that
 * filter applies; figuresOf reduces the kept expenses to a count, a sum and the largest expense,
 * and the three statistics texts read those Figures. The remaining functions format a single row
 * or form field. Bounds come from local calendar days through the file-local helpers, so a period
 * runs from 00:00:00 of its first day to 23:59:59 of its last.
 */
#include "rules/expense_rules.h"

#include "base/formatting.h"
#include "base/text.h"

#include <cmath>

namespace expenses {

namespace {

DateTime localAt(QDate day, int hour, int minute, int second)
{
    // A real calendar day always names a local instant.
    return DateTime::local(day.year(), day.month(), day.day(), hour, minute, second).value_or(DateTime::epoch());
}

QDate dayOf(const DateTime &t)
{
    // The instant is converted to local time first, so its day is the local calendar day, which
    // can differ from the UTC day.
    const auto f = t.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

Bounds days(QDate first, QDate last) { return {localAt(first, 0, 0, 0), localAt(last, 23, 59, 59)}; }

QString plural(int n) { return n == 1 ? QString() : QStringLiteral("s"); }

} // namespace

QStringList periodLabels() { return {kToday, kWeek, kMonth, kYear, kAllPeriods, kCustomLabel}; }
QStringList periodValues() { return {kToday, kWeek, kMonth, kYear, kAllPeriods, kCustomValue}; }

std::optional<Bounds> periodBounds(const QString &period, const std::optional<DayRange> &custom, const DateTime &now)
{
    // A custom range is used as given; if its start is after its end, filter keeps nothing.
    if (custom)
        return days(custom->start, custom->end);
    const QDate today = dayOf(now);
    if (period == kToday)
        return days(today, today);
    if (period == kWeek) {
        // The instant (weekday - 1) days of 24 hours back, then its day.
        const int weekday = now.toLocal().fields().weekday;
        // Example: with weekday 3, 48 hours are subtracted. The week's first day is the local day
        // on which that instant lands.
        const DateTime back = now.addMicroseconds(-qint64(weekday - 1) * 86400 * 1000 * 1000);
        return days(dayOf(back), today);
    }
    if (period == kMonth)
        return days(QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth()));
    if (period == kYear)
        return days(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31));
    // "Toutes les périodes", the custom value without a range, and any other text all give none,
    // which filter reads as keeping everything.
    return std::nullopt;
}

QList<Expense> filter(const QList<Expense> &all, const std::optional<Bounds> &bounds)
{
    if (!bounds)
        return all;
    QList<Expense> out;
    for (const Expense &e : all)
        if (!e.expenseDate.isBefore(bounds->start) && !e.expenseDate.isAfter(bounds->end))
            out.append(e);
    return out;
}

Figures figuresOf(const QList<Expense> &filtered)
{
    Figures f;
    f.count = int(filtered.size());
    for (const Expense &e : filtered) {
        f.total += e.amount;
        // Strict greater-than keeps the earlier of two equal amounts, and the first expense always
        // sets largest.
        if (!f.largest || e.amount > f.largest->amount)
            f.largest = e;
    }
    return f;
}

QString countText(const Figures &f) { return compactAmount(f.count); }
QString totalText(const Figures &f)
{
    // A sum that has overflowed to infinity, or is NaN, shows the fixed too-large text instead of
    // a number.
    return std::isfinite(f.total) ? compactAmount(f.total) + QStringLiteral(" XOF") : sumTooLargeText();
}
QString largestText(const Figures &f)
{
    return compactAmount(f.largest ? f.largest->amount : 0) + QStringLiteral(" XOF");
}

QString documentsText(int count)
{
    return QString::number(count) + QStringLiteral(" document") + plural(count) + QStringLiteral(" joint")
           + plural(count);
}

QString spendersText(int count) { return QString::number(count) + QStringLiteral(" dépenseur") + plural(count); }

QString amountText(double amount) { return toFixed(amount, 0) + QStringLiteral(" XOF"); }

QString spenderTag(const ValueMap &spender)
{
    const Value name = spender.value(QStringLiteral("name"));
    const Value amount = spender.value(QStringLiteral("amount"));
    const QString who = name.isText() ? name.toText() : QStringLiteral("Fondateur");
    const QString how = amount.isNumber() ? toFixed(amount.toNumber(), 0) : QStringLiteral("0");
    return who + QStringLiteral(" · ") + how + QStringLiteral(" XOF");
}

QString amountFieldText(double amount)
{
    QString text = shortestDecimal(amount);
    // Whole numbers can come back with a ".0" suffix; removing it gives "25000", which still reads
    // back as the same value.
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

SplitLine splitLine(double assigned, const QString &amountText)
{
    const std::optional<double> total = parseDecimal(amountText);
    SplitLine line;
    line.text = QStringLiteral("Réparti : ") + toFixed(assigned, 0) + QStringLiteral(" / ")
                + shortestDecimal(total.value_or(0)) + QStringLiteral(" XOF");
    // Exact equality is used, not kSplitTolerance. A total that cannot be parsed shows as zero in
    // the text and is never balanced.
    line.balanced = total && assigned == *total;
    return line;
}

} // namespace expenses
