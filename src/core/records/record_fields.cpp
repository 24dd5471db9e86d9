/*
 * Implements the field readers and writers that the record conversions share. Each reader first
 * asks present(), so a missing key and a null one behave the same, and then checks the value's
 * kind. A wrong kind ends in wrongKind and a required absent key in missing; both throw
 * ConversionError with the key in the message. textOr and numberOr wrap the optional readers, and
 * the writers turn unset optionals into null values.
 */
#include "records/record_fields.h"

// The message is stored as UTF-8 in std::runtime_error, and message() decodes it back from what().
ConversionError::ConversionError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace fields {

void wrongKind(const QString &key, const Value &value, const char *wanted)
{
    throw ConversionError(
        QStringLiteral("\"%1\" holds %2 where %3 is expected").arg(key, describeKind(value), QLatin1String(wanted)));
}

void missing(const QString &key)
{
    throw ConversionError(QStringLiteral("\"%1\" is missing, and a value is required").arg(key));
}

QString requiredText(const ValueMap &map, const QString &key)
{
    const Value *v = present(map, key);
    if (!v)
        missing(key);
    if (std::optional<QString> s = v->textIf())
        return std::move(*s);
    // wrongKind is [[noreturn]], so control never reaches the end of this non-void function;
    // optionalText ends the same way.
    wrongKind(key, *v, "a text");
}

std::optional<QString> optionalText(const ValueMap &map, const QString &key)
{
    const Value *v = present(map, key);
    if (!v)
        return std::nullopt;
    if (std::optional<QString> s = v->textIf())
        return std::move(*s);
    wrongKind(key, *v, "a text");
}

QString textOr(const ValueMap &map, const QString &key, const QString &fallback)
{
    return optionalText(map, key).value_or(fallback);
}

std::optional<double> optionalNumber(const ValueMap &map, const QString &key)
{
    const Value *v = present(map, key);
    if (!v)
        return std::nullopt;
    if (!v->isNumber())
        wrongKind(key, *v, "a number");
    return v->toNumber();
}

double numberOr(const ValueMap &map, const QString &key, double fallback)
{
    return optionalNumber(map, key).value_or(fallback);
}

// Only a boolean is accepted; a number such as 1 or the text "true" raises rather than being read
// as a flag.
bool flagOr(const ValueMap &map, const QString &key, bool fallback)
{
    const Value *v = present(map, key);
    if (!v)
        return fallback;
    if (!v->isBool())
        wrongKind(key, *v, "a yes/no value");
    return v->toBool();
}

DateTime strictDate(const ValueMap &map, const QString &key)
{
    const Value *v = present(map, key);
    if (!v)
        missing(key);
    const std::optional<QString> s = v->textIf();
    if (!s)
        wrongKind(key, *v, "a text");
    const auto parsed = DateTime::parse(*s);
    if (!parsed)
        throw ConversionError(QStringLiteral("\"%1\": invalid date format %2").arg(key, *s));
    return *parsed;
}

// Unlike lenientDate, a present value that is not parsable text still throws; only an absent or
// null key gives nullopt.
std::optional<DateTime> optionalStrictDate(const ValueMap &map, const QString &key)
{
    if (!present(map, key))
        return std::nullopt;
    return strictDate(map, key);
}

// A number, a map or unparsable text gives nullopt just as absence does, so a caller cannot tell a
// bad date from a missing one.
std::optional<DateTime> lenientDate(const ValueMap &map, const QString &key)
{
    const Value *v = present(map, key);
    if (!v)
        return std::nullopt;
    const std::optional<QString> s = v->textIf();
    return s ? DateTime::parse(*s) : std::nullopt;
}

namespace {

// A list whose every element is read by elementOf (the element's content,
// or null or nullopt for another kind); absent gives an empty list.
template <typename Element, typename ElementOf>
QList<Element> typedList(const ValueMap &map, const QString &key, ElementOf elementOf, const char *elementKind)
{
    const Value *v = present(map, key);
    if (!v)
        return {};
    const ValueList *list = v->listIf();
    if (!list)
        wrongKind(key, *v, "a list");
    QList<Element> out;
    out.reserve(list->size());
    // One bad element fails the whole list; in [{...}, 3] under "spenders", the 3 is reported
    // against the key "spenders".
    for (const Value &element : *list) {
        const auto e = elementOf(element);
        if (!e)
            wrongKind(key, element, elementKind);
        out.append(*e);
    }
    return out;
}

} // namespace

RecordList mapList(const ValueMap &map, const QString &key)
{
    return typedList<ValueMap>(
        map, key, [](const Value &e) { return e.mapIf(); }, "a map");
}

QStringList textList(const ValueMap &map, const QString &key)
{
    return typedList<QString>(
        map, key, [](const Value &e) { return e.textIf(); }, "a text");
}

// A null Value stands for none, and present() treats null as absent, so what these write reads
// back as nullopt.
Value optionalValue(const std::optional<QString> &v) { return v ? Value(*v) : Value(); }
Value optionalValue(const std::optional<double> &v) { return v ? Value(*v) : Value(); }
Value optionalDate(const std::optional<DateTime> &v) { return v ? Value(v->toIso8601()) : Value(); }

Value recordListValue(const RecordList &list)
{
    ValueList out;
    out.reserve(list.size());
    for (const ValueMap &m : list)
        out.append(Value(m));
    return Value(out);
}

} // namespace fields
