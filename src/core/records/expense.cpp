/*
 * Converts an expense between its stored map and the Expense record. fromMap reads each field
 * through the shared readers in fields, so a present value of the wrong kind raises
 * ConversionError. Its three dates go through readExpenseDate, which shares one optional "now"
 * among them, so the clock is read at most once per conversion. toMap writes the dates back as
 * ISO-8601 text and the spender and document records as lists of maps.
 */
#include "records/record_fields.h"

using namespace fields;

namespace {
// Absent or unparsable text gives "now"; a present non-text value fails.
DateTime readExpenseDate(const ValueMap &map, const QString &key, const Clock &clock, std::optional<DateTime> &now)
{
    const Value *v = present(map, key);
    if (v) {
        const std::optional<QString> s = v->textIf();
        if (!s)
            wrongKind(key, *v, "a text");
        if (const auto parsed = DateTime::parse(*s))
            return *parsed;
    }
    // Only the first date that needs a fallback reads the clock, and later ones reuse it; with
    // expenseDate, createdAt and updatedAt all missing, all three get the same instant.
    if (!now)
        now = clock.now();
    return *now;
}
} // namespace

Expense Expense::fromMap(const ValueMap &map, const QString &id, const Clock &clock)
{
    std::optional<DateTime> now;
    Expense e;
    e.id = id;
    e.enterpriseId = textOr(map, QStringLiteral("enterpriseId"), QString());
    e.amount = numberOr(map, QStringLiteral("amount"), 0);
    e.description = textOr(map, QStringLiteral("description"), QString());
    e.expenseDate = readExpenseDate(map, QStringLiteral("expenseDate"), clock, now);
    e.spenders = mapList(map, QStringLiteral("spenders"));
    e.documents = mapList(map, QStringLiteral("documents"));
    e.createdAt = readExpenseDate(map, QStringLiteral("createdAt"), clock, now);
    e.updatedAt = readExpenseDate(map, QStringLiteral("updatedAt"), clock, now);
    return e;
}

ValueMap Expense::toMap() const
{
    return ValueMap{
        {QStringLiteral("enterpriseId"), enterpriseId},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("description"), description},
        {QStringLiteral("expenseDate"), expenseDate.toIso8601()},
        {QStringLiteral("spenders"), recordListValue(spenders)},
        {QStringLiteral("documents"), recordListValue(documents)},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("updatedAt"), updatedAt.toIso8601()},
    };
}
