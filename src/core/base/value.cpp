#include "base/value.h"

#include <cstring>

#include <charconv>
#include <cmath>

TypeError::TypeError(const QString &message) : std::runtime_error(message.toStdString()) {}

ValueMap::ValueMap(std::initializer_list<Entry> entries)
{
    m_entries.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries)
        insert(e.first, e.second);
}

namespace {
// Key equality without the general comparison: lengths first, then the
// same text data (keys are often shared copies), then the bytes.
bool sameKey(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    return x == y || std::memcmp(x, y, size_t(n) * sizeof(QChar)) == 0;
}
} // namespace

const Value *ValueMap::find(const QString &key) const
{
    for (const Entry &e : m_entries) {
        if (sameKey(e.first, key))
            return &e.second;
    }
    return nullptr;
}

bool ValueMap::contains(const QString &key) const { return find(key) != nullptr; }

Value ValueMap::value(const QString &key) const
{
    const Value *v = find(key);
    return v ? *v : Value();
}

void ValueMap::insert(const QString &key, const Value &value)
{
    for (Entry &e : m_entries) {
        if (sameKey(e.first, key)) {
            e.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

void ValueMap::appendDistinct(const QString &key, Value &&value) { m_entries.emplaceBack(key, std::move(value)); }

bool ValueMap::remove(const QString &key)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == key) {
            m_entries.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList ValueMap::keys() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        out.append(e.first);
    return out;
}

bool operator==(const ValueMap &a, const ValueMap &b)
{
    return a.m_entries == b.m_entries;
}

Value::Value(const QStringList &list)
{
    ValueList values;
    values.reserve(list.size());
    for (const QString &s : list)
        values.append(Value(s));
    m_data = values;
}

QString Value::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Null: return QStringLiteral("nothing");
    case Kind::Bool: return QStringLiteral("a yes/no value");
    case Kind::Int: return QStringLiteral("a whole number");
    case Kind::Double: return QStringLiteral("a decimal number");
    case Kind::Text: return QStringLiteral("a text");
    case Kind::Timestamp: return QStringLiteral("a date");
    case Kind::List: return QStringLiteral("a list");
    case Kind::Map: return QStringLiteral("a map");
    }
    return QString();
}

QString describeKind(const Value &value) { return Value::kindName(value.kind()); }

namespace {
[[noreturn]] void wrongKind(const Value &v, Value::Kind wanted)
{
    throw TypeError(QStringLiteral("The value is %1 where %2 is expected.").arg(describeKind(v), Value::kindName(wanted)));
}
}

bool Value::toBool() const
{
    if (const bool *b = std::get_if<bool>(&m_data))
        return *b;
    wrongKind(*this, Kind::Bool);
}

qint64 Value::toInt() const
{
    if (const qint64 *i = std::get_if<qint64>(&m_data))
        return *i;
    wrongKind(*this, Kind::Int);
}

double Value::toDouble() const
{
    if (const double *d = std::get_if<double>(&m_data))
        return *d;
    wrongKind(*this, Kind::Double);
}

double Value::toNumber() const
{
    if (const double *d = std::get_if<double>(&m_data))
        return *d;
    if (const qint64 *i = std::get_if<qint64>(&m_data))
        return double(*i);
    throw TypeError(QStringLiteral("The value is %1 where a number is expected.").arg(describeKind(*this)));
}

const QString &Value::toText() const
{
    if (const QString *s = std::get_if<QString>(&m_data))
        return *s;
    wrongKind(*this, Kind::Text);
}

const Timestamp &Value::toTimestamp() const
{
    if (const Timestamp *t = std::get_if<Timestamp>(&m_data))
        return *t;
    wrongKind(*this, Kind::Timestamp);
}

const ValueList &Value::toList() const
{
    if (const ValueList *l = std::get_if<ValueList>(&m_data))
        return *l;
    wrongKind(*this, Kind::List);
}

const ValueMap &Value::toMap() const
{
    if (const ValueMap *m = std::get_if<ValueMap>(&m_data))
        return *m;
    wrongKind(*this, Kind::Map);
}

static QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E'))
        s += QStringLiteral(".0");
    return s;
}

QString Value::textForm() const
{
    switch (kind()) {
    case Kind::Null: return QString();
    case Kind::Bool: return std::get<bool>(m_data) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int: return QString::number(std::get<qint64>(m_data));
    case Kind::Double: return doubleText(std::get<double>(m_data));
    case Kind::Text: return std::get<QString>(m_data);
    case Kind::Timestamp: {
        const Timestamp &t = std::get<Timestamp>(m_data);
        return QStringLiteral("Timestamp(seconds=%1, nanoseconds=%2)").arg(t.seconds).arg(t.nanoseconds);
    }
    case Kind::List: {
        QStringList parts;
        for (const Value &v : std::get<ValueList>(m_data))
            parts << v.textForm();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Kind::Map: {
        QStringList parts;
        for (const auto &e : std::get<ValueMap>(m_data))
            parts << e.first + QStringLiteral(": ") + e.second.textForm();
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    }
    return QString();
}

bool operator==(const Value &a, const Value &b)
{
    // Numbers compare by value whatever their stored kind, as 5 and 5.0 do.
    if (a.isNumber() && b.isNumber()) {
        if (a.isInt() && b.isInt())
            return a.toInt() == b.toInt();
        return a.toNumber() == b.toNumber();
    }
    return a.m_data == b.m_data;
}
