/*
 * Converts between local date-times and database timestamps, and reads and writes an enterprise
 * document. Reading is lenient throughout: missing texts default, lists keep only elements of the
 * expected kind, and dates fall back to the epoch. Writing always stores dates as ISO text, even
 * when they were read from a timestamp.
 */
#include "records/enterprise_data.h"

#include "records/record_fields.h"

using namespace fields;

Timestamp dateTimeToTimestamp(const DateTime &dt)
{
    const qint64 us = dt.microsecondsSinceEpoch();
    // C++ division truncates toward zero, so for a date before the epoch the remainder is negative
    // and is moved up one second. For example, -1500000 µs gives -1 s and -500000 µs, which become
    // -2 s and 500000 µs, stored as 500000000 ns.
    qint64 seconds = us / 1000000;
    qint64 rest = us % 1000000;
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    return Timestamp{seconds, qint32(rest * 1000)};
}

DateTime timestampToDateTime(const Timestamp &t)
{
    // Nanoseconds are truncated to microseconds, so 999 ns of a timestamp is lost.
    return DateTime::fromMicrosecondsSinceEpoch(t.seconds * 1000000 + t.nanoseconds / 1000, false);
}

namespace {

QStringList stringList(const Value *v)
{
    // Absent and non-list values give an empty list; non-text elements are dropped.
    QStringList out;
    if (const ValueList *list = v ? v->listIf() : nullptr) {
        for (const Value &element : *list) {
            if (const std::optional<QString> s = element.textIf())
                out.append(*s);
        }
    }
    return out;
}

RecordList lenientMapList(const Value *v)
{
    // Absent and non-list values give an empty list; elements that are not maps are dropped.
    RecordList out;
    if (const ValueList *list = v ? v->listIf() : nullptr) {
        for (const Value &element : *list) {
            if (const ValueMap *m = element.mapIf())
                out.append(*m);
        }
    }
    return out;
}

DateTime enterpriseDate(const Value *v)
{
    if (v) {
        if (v->isTimestamp())
            return timestampToDateTime(v->toTimestamp());
        if (const std::optional<QString> s = v->textIf()) {
            if (const auto parsed = DateTime::parse(*s))
                return *parsed;
        }
    }
    // A value that is neither a timestamp nor parsable text, or no value at all, reads as the
    // epoch.
    return DateTime::epoch();
}

} // namespace

EnterpriseData EnterpriseData::fromMap(const ValueMap &data, const QString &id)
{
    EnterpriseData e;
    e.id = id;
    e.userId = textOr(data, QStringLiteral("userId"), QString());
    e.name = textOr(data, QStringLiteral("name"), QString());
    e.sector = textOr(data, QStringLiteral("sector"), QString());
    e.selectedModules = stringList(present(data, QStringLiteral("selectedModules")));
    e.createdAt = enterpriseDate(present(data, QStringLiteral("createdAt")));
    e.updatedAt = enterpriseDate(present(data, QStringLiteral("updatedAt")));
    e.description = optionalText(data, QStringLiteral("description"));
    e.slogan = optionalText(data, QStringLiteral("slogan"));
    e.logoUrl = optionalText(data, QStringLiteral("logoUrl"));
    // brandingColors stays unset only when the key is absent; a present value that is not a list
    // gives an empty list.
    if (const Value *colours = present(data, QStringLiteral("brandingColors")))
        e.brandingColors = stringList(colours);
    e.employees = lenientMapList(present(data, QStringLiteral("employees")));
    e.documents = lenientMapList(present(data, QStringLiteral("documents")));
    e.partnerNavigationOrder = stringList(present(data, QStringLiteral("partnerNavigationOrder")));
    e.partnerLandingPage = textOr(data, QStringLiteral("partnerLandingPage"), QStringLiteral("configuration"));
    return e;
}

ValueMap EnterpriseData::toMap() const
{
    return ValueMap{
        {QStringLiteral("userId"), userId},
        {QStringLiteral("name"), name},
        {QStringLiteral("sector"), sector},
        {QStringLiteral("selectedModules"), Value(selectedModules)},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("updatedAt"), updatedAt.toIso8601()},
        {QStringLiteral("description"), optionalValue(description)},
        {QStringLiteral("slogan"), optionalValue(slogan)},
        {QStringLiteral("logoUrl"), optionalValue(logoUrl)},
        {QStringLiteral("brandingColors"), brandingColors ? Value(*brandingColors) : Value()},
        {QStringLiteral("employees"), recordListValue(employees)},
        {QStringLiteral("documents"), recordListValue(documents)},
        {QStringLiteral("partnerNavigationOrder"), Value(partnerNavigationOrder)},
        {QStringLiteral("partnerLandingPage"), partnerLandingPage},
    };
}
