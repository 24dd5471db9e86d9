#include "base/value_codec.h"

#include "base/failure.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace codec {

namespace {

constexpr char kMagic[] = {'B', 'V', '1'};

void putVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

template <typename T>
void putRaw(QByteArray &out, T v)
{
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    out.append(buf, sizeof(T));
}

void putString(QByteArray &out, const QString &s)
{
    putVarint(out, quint64(s.size()));
    out.append(reinterpret_cast<const char *>(s.constData()), s.size() * 2);
}

void putValue(QByteArray &out, const Value &v, int depth);

// The values of the document's own map are at depth 1, those of a map or
// list inside them at depth 2, and so on; the reader counts the same way.
void putMap(QByteArray &out, const ValueMap &m, int depth)
{
    out.append('M');
    putVarint(out, quint64(m.size()));
    for (const auto &e : m) {
        putString(out, e.first);
        putValue(out, e.second, depth + 1);
    }
}

void putValue(QByteArray &out, const Value &v, int depth)
{
    if (depth > kMaxDepth)
        throw Failure::database(QStringLiteral("invalid-argument"),
                                QStringLiteral("A value nested more than %1 levels deep cannot be stored.").arg(kMaxDepth));
    switch (v.kind()) {
    case Value::Kind::Null: out.append('N'); break;
    case Value::Kind::Bool: out.append(v.toBool() ? 'T' : 'F'); break;
    case Value::Kind::Int: out.append('I'); putRaw<qint64>(out, v.toInt()); break;
    case Value::Kind::Double: out.append('D'); putRaw<double>(out, v.toDouble()); break;
    case Value::Kind::Text: out.append('S'); putString(out, v.toText()); break;
    case Value::Kind::Timestamp:
        out.append('P');
        putRaw<qint64>(out, v.toTimestamp().seconds);
        putRaw<qint32>(out, v.toTimestamp().nanoseconds);
        break;
    case Value::Kind::List:
        out.append('L');
        putVarint(out, quint64(v.toList().size()));
        for (const Value &e : v.toList())
            putValue(out, e, depth + 1);
        break;
    case Value::Kind::Map: putMap(out, v.toMap(), depth); break;
    }
}

[[noreturn]] void corrupt()
{
    throw Failure::database(QStringLiteral("data-loss"), QStringLiteral("A stored document is damaged and cannot be read."));
}

// Keys repeat across documents ("amount", "paymentDate", ...) and so do
// many short texts (founder ids, descriptions, statuses): the reader hands
// out one shared string per distinct short text it meets.
class StringCache {
public:
    QString get(const char16_t *data, qsizetype n)
    {
        static const QString empty = QStringLiteral("");
        if (n == 0)
            return empty;
        if (n > 40)
            return QString(reinterpret_cast<const QChar *>(data), n);
        quint32 h = 2166136261u;
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ data[i]) * 16777619u;
        QString &slot = m_slots[h % kSlots];
        if (slot.size() != n || std::memcmp(slot.constData(), data, size_t(n) * 2) != 0)
            slot = QString(reinterpret_cast<const QChar *>(data), n);
        return slot;
    }

private:
    static constexpr int kSlots = 512;
    QString m_slots[kSlots];
};

class Reader {
public:
    Reader(const QByteArray &b) : p(b.constData()), end(b.constData() + b.size()) {}

    ValueMap readDocument()
    {
        if (end - p < 3 || std::memcmp(p, kMagic, 3) != 0)
            corrupt();
        p += 3;
        if (p == end || *p != 'M')
            corrupt();
        ++p;
        ValueMap m = readMapBody(0);
        if (p != end)
            corrupt();
        return m;
    }

private:
    const char *p;
    const char *end;

    quint64 varint()
    {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p == end)
                corrupt();
            const auto byte = quint8(*p++);
            v |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return v;
        }
        corrupt();
    }

    template <typename T>
    T raw()
    {
        if (end - p < qsizetype(sizeof(T)))
            corrupt();
        T v;
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        return v;
    }

    const char16_t *stringData(qsizetype &n)
    {
        const quint64 len = varint();
        if (len > quint64(end - p) / 2)
            corrupt();
        n = qsizetype(len);
        const auto *data = reinterpret_cast<const char16_t *>(p);
        p += n * 2;
        return data;
    }

    QString string()
    {
        qsizetype n;
        const char16_t *data = stringData(n);
        return m_strings.get(data, n);
    }

    ValueMap readMapBody(int depth)
    {
        const quint64 count = varint();
        if (count > quint64(end - p))
            corrupt();
        ValueMap m;
        m.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i) {
            qsizetype n;
            const char16_t *key = stringData(n);
            // The writer never repeats a key within a map.
            m.appendDistinct(m_strings.get(key, n), value(depth + 1));
        }
        return m;
    }

    Value value(int depth)
    {
        if (depth > kMaxDepth || p == end)
            corrupt();
        switch (*p++) {
        case 'N': return Value();
        case 'T': return Value(true);
        case 'F': return Value(false);
        case 'I': return Value(raw<qint64>());
        case 'D': return Value(raw<double>());
        case 'S': return Value(string());
        case 'P': {
            const qint64 s = raw<qint64>();
            const qint32 ns = raw<qint32>();
            return Value(Timestamp{s, ns});
        }
        case 'L': {
            const quint64 count = varint();
            if (count > quint64(end - p))
                corrupt();
            ValueList list;
            list.reserve(qsizetype(count));
            for (quint64 i = 0; i < count; ++i)
                list.append(value(depth + 1));
            return Value(std::move(list));
        }
        case 'M': return Value(readMapBody(depth));
        default: corrupt();
        }
    }

    StringCache m_strings;
};

void jsonString(QString &out, const QString &s)
{
    out += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
}

void jsonValue(QString &out, const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null: out += QLatin1String("null"); break;
    case Value::Kind::Bool: out += v.toBool() ? QLatin1String("true") : QLatin1String("false"); break;
    case Value::Kind::Int: out += QString::number(v.toInt()); break;
    case Value::Kind::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw Failure::database(QStringLiteral("invalid-argument"),
                                    QStringLiteral("Converting object to an encodable object failed: %1").arg(v.textForm()));
        out += v.textForm(); // shortest exact form, "150000.0" for whole values
        break;
    }
    case Value::Kind::Text: jsonString(out, v.toText()); break;
    case Value::Kind::Timestamp:
        throw Failure::database(QStringLiteral("invalid-argument"),
                                QStringLiteral("Converting object to an encodable object failed: Instance of 'Timestamp'"));
    case Value::Kind::List: {
        out += u'[';
        bool first = true;
        for (const Value &e : v.toList()) {
            if (!first)
                out += u',';
            first = false;
            jsonValue(out, e);
        }
        out += u']';
        break;
    }
    case Value::Kind::Map: {
        out += u'{';
        bool first = true;
        for (const auto &e : v.toMap()) {
            if (!first)
                out += u',';
            first = false;
            jsonString(out, e.first);
            out += u':';
            jsonValue(out, e.second);
        }
        out += u'}';
        break;
    }
    }
}

} // namespace

QByteArray encode(const ValueMap &map)
{
    QByteArray out;
    out.reserve(256);
    out.append(kMagic, 3);
    putMap(out, map, 0);
    return out;
}

ValueMap decode(const QByteArray &bytes)
{
    Reader r(bytes);
    return r.readDocument();
}

QString toJson(const Value &value)
{
    QString out;
    jsonValue(out, value);
    return out;
}

} // namespace codec
