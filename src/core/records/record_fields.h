// Field readers and writers shared by the record conversions.
#pragma once

#include "records/records.h"

namespace fields {

// A key is absent when it is missing or holds null.
inline const Value *present(const ValueMap &map, const QString &key)
{
    const Value *v = map.find(key);
    return v && !v->isNull() ? v : nullptr;
}

[[noreturn]] void wrongKind(const QString &key, const Value &value, const char *wanted);
[[noreturn]] void missing(const QString &key);

QString requiredText(const ValueMap &map, const QString &key);
std::optional<QString> optionalText(const ValueMap &map, const QString &key);
QString textOr(const ValueMap &map, const QString &key, const QString &fallback);
std::optional<double> optionalNumber(const ValueMap &map, const QString &key);
double numberOr(const ValueMap &map, const QString &key, double fallback);
bool flagOr(const ValueMap &map, const QString &key, bool fallback);

// Text that parses as ISO-8601, or a ConversionError.
DateTime strictDate(const ValueMap &map, const QString &key);
std::optional<DateTime> optionalStrictDate(const ValueMap &map, const QString &key);
// Text that parses gives its date; anything else gives nullopt, never fails.
std::optional<DateTime> lenientDate(const ValueMap &map, const QString &key);

// A list whose every element is a map; absent gives an empty list; any
// other kind, or an element that is not a map, raises ConversionError.
RecordList mapList(const ValueMap &map, const QString &key);
// A list whose every element is a text; absent gives an empty list; any
// other kind, or an element that is not a text, raises ConversionError.
QStringList textList(const ValueMap &map, const QString &key);

Value optionalValue(const std::optional<QString> &v);
Value optionalValue(const std::optional<double> &v);
Value optionalDate(const std::optional<DateTime> &v);
Value recordListValue(const RecordList &list);

} // namespace fields
