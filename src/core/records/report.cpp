/*
 * Converts a stored report between its map and the Report record. Unlike the partner and expense
 * conversions, fromMap is strict: enterpriseId, name and all four dates are required, and a
 * missing one, an unparsable date or any value of the wrong kind raises ConversionError. Only
 * selectedMetrics and data may be absent or null, which leaves an empty list and an empty map.
 */
#include "records/record_fields.h"

using namespace fields;

Report Report::fromMap(const ValueMap &map, const QString &id)
{
    Report r;
    r.id = id;
    r.enterpriseId = requiredText(map, QStringLiteral("enterpriseId"));
    r.name = requiredText(map, QStringLiteral("name"));
    r.startDate = strictDate(map, QStringLiteral("startDate"));
    r.endDate = strictDate(map, QStringLiteral("endDate"));
    if (const Value *v = present(map, QStringLiteral("selectedMetrics"))) {
        const ValueList *list = v->listIf();
        if (!list)
            wrongKind(QStringLiteral("selectedMetrics"), *v, "a list");
        // Each metric must be text; the first that is not stops the whole conversion, so no
        // partial list is kept.
        for (const Value &element : *list) {
            const std::optional<QString> s = element.textIf();
            if (!s)
                wrongKind(QStringLiteral("selectedMetrics"), element, "a text");
            r.selectedMetrics.append(*s);
        }
    }
    if (const Value *v = present(map, QStringLiteral("data"))) {
        const ValueMap *m = v->mapIf();
        if (!m)
            wrongKind(QStringLiteral("data"), *v, "a map");
        r.data = *m;
    }
    r.createdAt = strictDate(map, QStringLiteral("createdAt"));
    r.updatedAt = strictDate(map, QStringLiteral("updatedAt"));
    return r;
}

ValueMap Report::toMap() const
{
    return ValueMap{
        {QStringLiteral("enterpriseId"), enterpriseId},
        {QStringLiteral("name"), name},
        {QStringLiteral("startDate"), startDate.toIso8601()},
        {QStringLiteral("endDate"), endDate.toIso8601()},
        {QStringLiteral("selectedMetrics"), Value(selectedMetrics)},
        {QStringLiteral("data"), data},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("updatedAt"), updatedAt.toIso8601()},
    };
}
