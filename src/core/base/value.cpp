#include "base/value.h"

#include <cstring>

#include <charconv>
#include <limits>
#include <new>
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
    if (x == y || n == 0)
        return true;
    // Keys of one length mostly differ in their first character.
    return x[0] == y[0] && std::memcmp(x, y, size_t(n) * sizeof(QChar)) == 0;
}
} // namespace

class ValueMap::KeyList {
public:
    QAtomicInt ref{1};
    QList<QString> keys;
};

// The values of a map, in place after the header: one allocation per map.
// One allocation that holds the blocks of several maps (see SharedRoom):
// counted by its live blocks and by the room while it takes new ones.
struct ValueMap::SharedRoom::Arena {
    alignas(16) QAtomicInt ref{1};

    static void release(Arena *a)
    {
        if (!a->ref.deref()) {
            a->~Arena();
            ::operator delete(a);
        }
    }
};

struct ValueMap::Block {
    QAtomicInt ref{1};
    qint32 size = 0;
    qint32 capacity = 0;
    // Bytes from the start of the shared allocation that holds this block
    // to the block; 0 for a block allocated alone.
    qint32 inArena = 0;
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
        const qint32 inArena = b->inArena;
        b->~Block();
        if (inArena)
            SharedRoom::Arena::release(reinterpret_cast<SharedRoom::Arena *>(reinterpret_cast<char *>(b) - inArena));
        else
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

namespace {
// Where the last look-up of this thread found its key: records are read
// key after key in their stored order, so the next look-up in the same
// block starts just past it. Only a starting point: every key is still
// looked at before a key is reported missing.
thread_local const void *t_lastBlock = nullptr;
thread_local qint32 t_lastFound = 0;
} // namespace

const Value *ValueMap::find(const QString &key) const
{
    if (!d)
        return nullptr;
    const QString *keys = d->keys->keys.constData();
    const qint32 n = d->size;
    const qint32 start = t_lastBlock == d && t_lastFound + 1 < n ? t_lastFound + 1 : 0;
    for (qint32 i = start; i < n; ++i) {
        if (sameKey(keys[i], key)) {
            t_lastBlock = d;
            t_lastFound = i;
            return d->values() + i;
        }
    }
    for (qint32 i = 0; i < start; ++i) {
        if (sameKey(keys[i], key)) {
            t_lastBlock = d;
            t_lastFound = i;
            return d->values() + i;
        }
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

ValueMap::SharedKeys::SharedKeys(const QList<QString> &keys) : m_keys(new KeyList) { m_keys->keys = keys; }

ValueMap::SharedKeys::SharedKeys(const SharedKeys &other) : m_keys(other.m_keys)
{
    if (m_keys)
        m_keys->ref.ref();
}

ValueMap::SharedKeys::~SharedKeys() { Block::releaseKeys(m_keys); }

qsizetype ValueMap::SharedKeys::size() const { return m_keys ? m_keys->keys.size() : 0; }

const QString &ValueMap::SharedKeys::at(qsizetype i) const { return m_keys->keys.at(i); }

const QString *ValueMap::SharedKeys::data() const { return m_keys ? m_keys->keys.constData() : nullptr; }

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

ValueMap ValueMap::withRoom(qsizetype n)
{
    ValueMap m;
    if (n > 0)
        m.d = Block::allocate(n);
    return m;
}

ValueMap ValueMap::withRoom(qsizetype n, SharedRoom &shared)
{
    using Arena = SharedRoom::Arena;
    if (n > 0 && shared.m_width < 0) {
        // The first map chooses the places' width.
        shared.m_width = n;
        const qsizetype place = qsizetype(sizeof(Block)) + n * qsizetype(sizeof(Value));
        if (shared.m_count > 1 && shared.m_count <= SharedRoom::kLargest / place) {
            shared.m_arena = new (::operator new(sizeof(Arena) + size_t(shared.m_count * place))) Arena;
            shared.m_next = reinterpret_cast<char *>(shared.m_arena) + sizeof(Arena);
        }
    }
    if (n == 0 || !shared.m_arena || n > shared.m_width || shared.m_count == 0)
        return withRoom(n);
    --shared.m_count;
    Block *b = new (shared.m_next) Block;
    b->capacity = qint32(shared.m_width);
    b->inArena = qint32(shared.m_next - reinterpret_cast<char *>(shared.m_arena));
    shared.m_next += sizeof(Block) + size_t(shared.m_width) * sizeof(Value);
    shared.m_arena->ref.ref();
    ValueMap m;
    m.d = b;
    return m;
}

ValueMap::SharedRoom::~SharedRoom()
{
    if (m_arena)
        Arena::release(m_arena);
}

Value *ValueMap::valuesToFill()
{
    Q_ASSERT(!d || d->ref.loadRelaxed() == 1);
    return d ? d->values() : nullptr;
}

void ValueMap::finish(qsizetype made, const SharedKeys &keys)
{
    if (!d)
        return;
    Q_ASSERT(made <= d->capacity && keys.size() >= made);
    d->size = qint32(made);
    keys.m_keys->ref.ref();
    Block::releaseKeys(std::exchange(d->keys, keys.m_keys));
}

void ValueMap::abandon(qsizetype made)
{
    if (d)
        d->size = qint32(made);
}

namespace {
using TextData = QTypedArrayData<char16_t>;
constexpr quint8 kRawText = 1;

// Where an allocated text's characters start when nothing is reserved
// before them.
char16_t *textStart(QArrayData *d) { return TextData::dataStart(d, alignof(TextData::AlignmentDummy)); }
} // namespace

struct Value::ListBox {
    QAtomicInt ref{1};
    ValueList list;
};

Value::Value(QString &&s) : m_ptr(nullptr), m_kind(Kind::Text)
{
    QString::DataPointer *dp = &s.data_ptr();
    if (quint64(dp->size) > std::numeric_limits<quint32>::max())
        throw std::length_error("text too long to be stored");
    if (dp->d) {
        qsizetype offset = dp->ptr - textStart(dp->d);
        if (offset < 0 || offset > std::numeric_limits<quint16>::max()) {
            // A text whose characters start far into its allocation (what
            // is left after removing its head) is stored as a fresh copy.
            s = QString(s.constData(), s.size());
            dp = &s.data_ptr();
            offset = dp->d ? dp->ptr - textStart(dp->d) : 0;
            Q_ASSERT(offset >= 0 && offset <= std::numeric_limits<quint16>::max());
        }
        m_offset = quint16(offset);
    }
    m_size = quint32(dp->size);
    if (dp->d) {
        // The value takes over the text's reference.
        m_ptr = dp->d;
        dp->d = nullptr;
        dp->ptr = nullptr;
        dp->size = 0;
    } else {
        // Characters the text does not own (a literal, a pooled key) or no
        // characters at all: they outlive every copy.
        m_flags = kRawText;
        m_ptr = dp->ptr;
    }
}

Value::Value(ValueList &&list) : m_ptr(new ListBox), m_kind(Kind::List)
{
    static_cast<ListBox *>(m_ptr)->list = std::move(list);
}

Value::Value(const QStringList &list) : Value(ValueList())
{
    ValueList &values = static_cast<ListBox *>(m_ptr)->list;
    values.reserve(list.size());
    for (const QString &s : list)
        values.append(Value(s));
}

Value::Value(const Value &other)
    : m_int(0), m_size(other.m_size), m_offset(other.m_offset), m_kind(other.m_kind), m_flags(other.m_flags)
{
    switch (m_kind) {
    case Kind::Map: new (&m_map) ValueMap(other.m_map); break;
    case Kind::Text:
        m_ptr = other.m_ptr;
        if (!(m_flags & kRawText))
            static_cast<TextData *>(m_ptr)->ref();
        break;
    case Kind::List:
        m_ptr = other.m_ptr;
        static_cast<ListBox *>(m_ptr)->ref.ref();
        break;
    default: m_int = other.m_int; break;
    }
}

Value &Value::operator=(const Value &other)
{
    if (this != &other) {
        Value copy(other); // first: other may live inside this value
        *this = std::move(copy);
    }
    return *this;
}

Value &Value::operator=(Value &&other) noexcept
{
    if (this != &other) {
        Value taken(std::move(other)); // first: other may live inside this value
        release();
        new (this) Value(std::move(taken));
    }
    return *this;
}

// Drops what the value holds; it is then to be destroyed or built again.
void Value::release() noexcept
{
    switch (m_kind) {
    case Kind::Map: m_map.~ValueMap(); break;
    case Kind::Text:
        if (!(m_flags & kRawText)) {
            auto *d = static_cast<TextData *>(m_ptr);
            // A text built on the reference frees the characters when it
            // was the last one.
            const QString::DataPointer last(d, textStart(d) + m_offset, m_size);
        }
        break;
    case Kind::List: {
        auto *box = static_cast<ListBox *>(m_ptr);
        if (!box->ref.deref())
            delete box;
        break;
    }
    default: break;
    }
}

QString Value::storedText() const
{
    if (m_flags & kRawText)
        return QString(QString::DataPointer(nullptr, static_cast<char16_t *>(m_ptr), m_size));
    auto *d = static_cast<TextData *>(m_ptr);
    d->ref();
    return QString(QString::DataPointer(d, textStart(d) + m_offset, m_size));
}

QStringView Value::textView() const
{
    if (m_kind != Kind::Text)
        return {};
    if (m_flags & kRawText)
        return QStringView(static_cast<const char16_t *>(m_ptr), m_size);
    return QStringView(textStart(static_cast<TextData *>(m_ptr)) + m_offset, m_size);
}

const ValueList *Value::listIf() const
{
    return m_kind == Kind::List ? &static_cast<const ListBox *>(m_ptr)->list : nullptr;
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
    throw TypeError(
        QStringLiteral("The value is %1 where %2 is expected.").arg(describeKind(v), Value::kindName(wanted)));
}
} // namespace

bool Value::toBool() const
{
    if (m_kind == Kind::Bool)
        return m_bool;
    wrongKind(*this, Kind::Bool);
}

qint64 Value::toInt() const
{
    if (m_kind == Kind::Int)
        return m_int;
    wrongKind(*this, Kind::Int);
}

double Value::toDouble() const
{
    if (m_kind == Kind::Double)
        return m_double;
    wrongKind(*this, Kind::Double);
}

double Value::toNumber() const
{
    if (m_kind == Kind::Double)
        return m_double;
    if (m_kind == Kind::Int)
        return double(m_int);
    throw TypeError(QStringLiteral("The value is %1 where a number is expected.").arg(describeKind(*this)));
}

QString Value::toText() const
{
    if (m_kind == Kind::Text)
        return storedText();
    wrongKind(*this, Kind::Text);
}

Timestamp Value::toTimestamp() const
{
    if (m_kind == Kind::Timestamp)
        return Timestamp{m_int, qint32(m_size)};
    wrongKind(*this, Kind::Timestamp);
}

const ValueList &Value::toList() const
{
    if (const ValueList *l = listIf())
        return *l;
    wrongKind(*this, Kind::List);
}

const ValueMap &Value::toMap() const
{
    if (m_kind == Kind::Map)
        return m_map;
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
    case Kind::Bool: return m_bool ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int: return QString::number(m_int);
    case Kind::Double: return doubleText(m_double);
    case Kind::Text: return storedText();
    case Kind::Timestamp: {
        const Timestamp t = toTimestamp();
        return QStringLiteral("Timestamp(seconds=%1, nanoseconds=%2)").arg(t.seconds).arg(t.nanoseconds);
    }
    case Kind::List: {
        QStringList parts;
        for (const Value &v : toList())
            parts << v.textForm();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Kind::Map: {
        QStringList parts;
        for (const auto &e : m_map)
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
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case Value::Kind::Null: return true;
    case Value::Kind::Bool: return a.m_bool == b.m_bool;
    case Value::Kind::Text: return a.textView() == b.textView();
    case Value::Kind::Timestamp: return a.toTimestamp() == b.toTimestamp();
    case Value::Kind::List: return a.m_ptr == b.m_ptr || a.toList() == b.toList();
    case Value::Kind::Map: return a.m_map == b.m_map;
    case Value::Kind::Int:
    case Value::Kind::Double: break; // compared above
    }
    return false;
}
static_assert(sizeof(Value) == 16, "a stored value stays sixteen bytes wide");
