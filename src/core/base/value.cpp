#include "base/value.h"

#include <cstring>

#include <charconv>
#include <cmath>

TypeError::TypeError(const QString &message) : std::runtime_error(message.toStdString()) {}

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

class ValueMap::KeyList {
public:
    QAtomicInt ref{1};
    QList<QString> keys;
};

// The values of a map, in place after the header: one allocation per map.
struct ValueMap::Block {
    QAtomicInt ref{1};
    qint32 size = 0;
    qint32 capacity = 0;
    KeyList *keys = nullptr; // holds at least size keys; owned by a reference

    Value *values() { return reinterpret_cast<Value *>(this + 1); }

    static Block *allocate(qsizetype capacity)
    {
        static_assert(sizeof(Block) % alignof(Value) == 0);
        void *raw = ::operator new(sizeof(Block) + size_t(capacity) * sizeof(Value));
        Block *b = new (raw) Block;
        b->capacity = qint32(capacity);
        return b;
    }
    // Drops one reference; the last one frees the values and the block.
    static void release(Block *b)
    {
        if (!b || b->ref.deref())
            return;
        Value *v = b->values();
        for (qint32 i = 0; i < b->size; ++i)
            v[i].~Value();
        releaseKeys(b->keys);
        b->~Block();
        ::operator delete(b);
    }
    static void releaseKeys(KeyList *k)
    {
        if (k && !k->ref.deref())
            delete k;
    }
};

ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries)
{
    reserve(qsizetype(entries.size()));
    for (const auto &e : entries)
        insert(e.first, e.second);
}

ValueMap::ValueMap(const ValueMap &other) : d(other.d)
{
    if (d)
        d->ref.ref();
}

ValueMap &ValueMap::operator=(const ValueMap &other)
{
    if (other.d)
        other.d->ref.ref();
    Block::release(std::exchange(d, other.d));
    return *this;
}

ValueMap::~ValueMap() { Block::release(d); }

qsizetype ValueMap::size() const { return d ? d->size : 0; }

const QString &ValueMap::keyAt(qsizetype i) const { return d->keys->keys.at(i); }

const Value &ValueMap::valueAt(qsizetype i) const
{
    Q_ASSERT(d && i >= 0 && i < d->size);
    return d->values()[i];
}

// Makes the block this map's own, with room for at least capacity values;
// the key list may still be shared (see ownKeys).
void ValueMap::detach(qsizetype capacity)
{
    if (d && d->ref.loadRelaxed() == 1 && d->capacity >= capacity)
        return;
    Block *b = Block::allocate(std::max<qsizetype>(capacity, d ? d->size : 0));
    if (!d) {
        b->keys = new KeyList;
        d = b;
        return;
    }
    Value *from = d->values();
    Value *to = b->values();
    const bool alone = d->ref.loadRelaxed() == 1;
    for (qint32 i = 0; i < d->size; ++i) {
        if (alone)
            new (to + i) Value(std::move(from[i]));
        else
            new (to + i) Value(from[i]);
    }
    b->size = d->size;
    b->keys = d->keys;
    b->keys->ref.ref();
    Block::release(std::exchange(d, b));
}

// Makes the key list this map's own before it changes; a shared list is
// copied, its first size keys only.
void ValueMap::ownKeys()
{
    if (d->keys->ref.loadRelaxed() == 1)
        return;
    auto *own = new KeyList;
    own->keys = d->keys->keys.mid(0, d->size);
    Block::releaseKeys(std::exchange(d->keys, own));
}

const Value *ValueMap::find(const QString &key) const
{
    if (!d)
        return nullptr;
    const QString *keys = d->keys->keys.constData();
    for (qint32 i = 0; i < d->size; ++i) {
        if (sameKey(keys[i], key))
            return d->values() + i;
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
    // Copies first: either may live in this map's block, which may move.
    Value copy = value;
    if (const Value *v = find(key)) {
        const qsizetype at = v - d->values();
        detach(d->size);
        d->values()[at] = std::move(copy);
        return;
    }
    appendDistinct(QString(key), std::move(copy));
}

void ValueMap::appendDistinct(const QString &key, Value &&value)
{
    const qsizetype n = size();
    if (!d || d->ref.loadRelaxed() != 1 || d->capacity <= n)
        detach(d && d->capacity > n && d->ref.loadRelaxed() == 1 ? d->capacity : std::max<qsizetype>(4, 2 * n));
    ownKeys();
    QList<QString> &keys = d->keys->keys;
    keys.resize(n); // a list shared before may have held more
    keys.append(key);
    new (d->values() + n) Value(std::move(value));
    ++d->size;
}

void ValueMap::reserve(qsizetype n)
{
    if (n > size() || (d && d->ref.loadRelaxed() != 1))
        detach(n);
    if (d && d->keys->ref.loadRelaxed() == 1)
        d->keys->keys.reserve(n);
}

bool ValueMap::remove(const QString &key)
{
    const Value *v = find(key);
    if (!v)
        return false;
    const qsizetype at = v - d->values();
    detach(d->size);
    ownKeys();
    d->keys->keys.removeAt(at);
    Value *values = d->values();
    for (qint32 i = qint32(at); i + 1 < d->size; ++i)
        values[i] = std::move(values[i + 1]);
    values[d->size - 1].~Value();
    --d->size;
    return true;
}

QStringList ValueMap::keys() const
{
    if (!d)
        return {};
    return d->keys->keys.mid(0, d->size);
}

bool operator==(const ValueMap &a, const ValueMap &b)
{
    if (a.d == b.d)
        return true;
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!sameKey(a.keyAt(i), b.keyAt(i)) || !(a.valueAt(i) == b.valueAt(i)))
            return false;
    }
    return true;
}

ValueMap::SharedKeys::SharedKeys(const QList<QString> &keys) : m_keys(new KeyList)
{
    m_keys->keys = keys;
}

ValueMap::SharedKeys::SharedKeys(const SharedKeys &other) : m_keys(other.m_keys)
{
    if (m_keys)
        m_keys->ref.ref();
}

ValueMap::SharedKeys::~SharedKeys() { Block::releaseKeys(m_keys); }

qsizetype ValueMap::SharedKeys::size() const { return m_keys ? m_keys->keys.size() : 0; }

const QString &ValueMap::SharedKeys::at(qsizetype i) const { return m_keys->keys.at(i); }

ValueMap ValueMap::withKeys(const SharedKeys &keys, Value *values)
{
    ValueMap m;
    const qsizetype n = keys.size();
    if (n == 0)
        return m;
    Block *b = Block::allocate(n);
    Value *to = b->values();
    for (qsizetype i = 0; i < n; ++i)
        new (to + i) Value(std::move(values[i]));
    b->size = qint32(n);
    b->keys = keys.m_keys;
    b->keys->ref.ref();
    m.d = b;
    return m;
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
