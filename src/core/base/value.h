// Stored values: the content of a document, of a record's inner maps and of
// everything that goes to and comes from a backend.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

class Value;
class ValueMap;
using ValueList = QList<Value>;

// A database timestamp: seconds and nanoseconds since the epoch, always UTC.
struct Timestamp {
    qint64 seconds = 0;
    qint32 nanoseconds = 0;
    friend bool operator==(const Timestamp &, const Timestamp &) = default;
};

// Raised when a stored value does not have the kind a reader needs.
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A map from text keys to values that keeps insertion order. Small maps are
// the rule (a record has at most a few dozen keys), so look-ups are linear.
//
// Thousands of maps of one kind (a partner's payments, its documents) have
// the same keys in the same order, so a map keeps its keys apart from its
// values: a shared, immutable list of keys (a decoder hands the same list
// to every map of that shape) and one block of values, shared between
// copies until one of them changes. A map is one pointer wide; a payment of
// eight keys takes one allocation of a few hundred bytes.
class ValueMap {
public:
    // The keys of one or more maps, in order; immutable once shared.
    class KeyList;
    struct Block;

    // What iteration gives: the key and the value at one position.
    struct EntryRef {
        const QString &first;
        const Value &second;
    };
    class const_iterator {
    public:
        using difference_type = qsizetype;
        using value_type = EntryRef;
        const_iterator(const ValueMap *map, qsizetype i) : m_map(map), m_i(i) {}
        EntryRef operator*() const;
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator &o) const { return m_i != o.m_i; }

    private:
        const ValueMap *m_map;
        qsizetype m_i;
    };

    ValueMap() = default;
    ValueMap(std::initializer_list<std::pair<QString, Value>> entries);
    ValueMap(const ValueMap &other);
    ValueMap(ValueMap &&other) noexcept : d(std::exchange(other.d, nullptr)) {}
    ValueMap &operator=(const ValueMap &other);
    ValueMap &operator=(ValueMap &&other) noexcept
    {
        std::swap(d, other.d);
        return *this;
    }
    ~ValueMap();

    bool contains(const QString &key) const;
    // The value under key, or a null value when it is missing.
    Value value(const QString &key) const;
    const Value *find(const QString &key) const;
    // Replaces the value in place when the key exists, else appends it.
    void insert(const QString &key, const Value &value);
    bool remove(const QString &key);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    QStringList keys() const;
    // The key and the value at position i, 0 <= i < size().
    const QString &keyAt(qsizetype i) const;
    const Value &valueAt(qsizetype i) const;

    // For readers that know the keys are distinct (a decoder of data this
    // program wrote): appends without looking for the key.
    void reserve(qsizetype n);
    void appendDistinct(const QString &key, Value &&value);

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    friend bool operator==(const ValueMap &a, const ValueMap &b);

    // For decoders: a key list shared by every map made with it, and a map
    // of those keys with its values moved in (values.size() == the number
    // of keys). Releasing the handle leaves the maps that use it alone.
    class SharedKeys {
    public:
        SharedKeys() = default;
        explicit SharedKeys(const QList<QString> &keys);
        SharedKeys(const SharedKeys &other);
        SharedKeys &operator=(SharedKeys other)
        {
            std::swap(m_keys, other.m_keys);
            return *this;
        }
        ~SharedKeys();
        qsizetype size() const;
        const QString &at(qsizetype i) const;
        // The keys in order, size() of them.
        const QString *data() const;
        bool isNull() const { return m_keys == nullptr; }

    private:
        friend class ValueMap;
        KeyList *m_keys = nullptr;
    };
    static ValueMap withKeys(const SharedKeys &keys, Value *values);
    // For decoders: a map with room for n values and no keys yet. Its
    // values are made in place, in order, in the room valuesToFill() gives
    // (the map is not yet shared); finish then gives it their number and
    // its keys (at least that many), before anything else reads it. A map
    // left unfinished after an error is given the number of values made
    // (and no keys) so that they are released with it.
    static ValueMap withRoom(qsizetype n);
    // Room for the maps of one list in one allocation: each map made
    // withRoom(n, shared) takes the next place while one is left and its
    // values fit the places' width (that of the first map made); any
    // other is made alone. A map keeps the allocation alive while it
    // lives; the last map (or the Room) to go frees it.
    class SharedRoom {
    public:
        // Room for count maps, at most; none when it would take more than
        // kLargest bytes.
        explicit SharedRoom(qsizetype count) : m_count(count) {}
        SharedRoom(const SharedRoom &) = delete;
        SharedRoom &operator=(const SharedRoom &) = delete;
        ~SharedRoom();
        static constexpr qsizetype kLargest = 1 << 20;

    private:
        friend class ValueMap;
        struct Arena;
        Arena *m_arena = nullptr;
        char *m_next = nullptr;
        qsizetype m_count;
        qsizetype m_width = -1; // values a place holds; -1: not chosen yet
    };
    static ValueMap withRoom(qsizetype n, SharedRoom &shared);
    Value *valuesToFill();
    void finish(qsizetype made, const SharedKeys &keys);
    void abandon(qsizetype made);

    // Asks the memory for the map's first values ahead of their reading (a
    // hint: nothing is read).
    void prefetch() const
    {
#if defined(__GNUC__)
        if (const char *block = reinterpret_cast<const char *>(d)) {
            __builtin_prefetch(block);
            __builtin_prefetch(block + 64);
            __builtin_prefetch(block + 128);
        }
#endif
    }

private:
    void detach(qsizetype capacity);
    void ownKeys();
    Block *d = nullptr;
};

// A stored value, sixteen bytes wide: a kind and eight bytes of content.
// A text keeps only a counted reference to its characters (or, for texts
// that own nothing, such as literals, their address) and its length; a list
// is one shared block. Records of thousands of payments hold millions of
// values, so their width is most of the memory a large list needs.
class Value {
public:
    enum class Kind : quint8 { Null, Bool, Int, Double, Text, Timestamp, List, Map };

    Value() noexcept : m_int(0) {}
    Value(std::nullptr_t) noexcept : m_int(0) {}
    Value(bool b) noexcept : m_int(0), m_kind(Kind::Bool) { m_bool = b; }
    Value(int i) noexcept : m_int(i), m_kind(Kind::Int) {}
    Value(qint64 i) noexcept : m_int(i), m_kind(Kind::Int) {}
    Value(double d) noexcept : m_double(d), m_kind(Kind::Double) {}
    Value(const QString &s) : Value(QString(s)) {}
    Value(QString &&s);
    Value(const char *s) : Value(QString::fromUtf8(s)) {}
    Value(const QStringList &list);
    Value(const Timestamp &t) noexcept : m_int(t.seconds), m_size(quint32(t.nanoseconds)), m_kind(Kind::Timestamp) {}
    Value(const ValueList &list) : Value(ValueList(list)) {}
    Value(ValueList &&list);
    Value(const ValueMap &map) : m_map(map), m_kind(Kind::Map) {}
    Value(ValueMap &&map) noexcept : m_map(std::move(map)), m_kind(Kind::Map) {}

    Value(const Value &other);
    // A move takes the other's content as it is: a text's, a list's or a
    // map's reference goes with it.
    Value(Value &&other) noexcept
        : m_int(0), m_size(other.m_size), m_offset(other.m_offset), m_kind(other.m_kind), m_flags(other.m_flags)
    {
        if (m_kind == Kind::Map)
            new (&m_map) ValueMap(std::move(other.m_map));
        else
            m_int = other.m_int;
        other.m_int = 0;
        other.m_kind = Kind::Null;
        other.m_flags = 0;
    }
    Value &operator=(const Value &other);
    Value &operator=(Value &&other) noexcept;
    // Null, yes/no and numbers hold nothing to release.
    ~Value()
    {
        if (m_kind >= Kind::Text)
            release();
    }

    Kind kind() const { return m_kind; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isText() const { return kind() == Kind::Text; }
    bool isTimestamp() const { return kind() == Kind::Timestamp; }
    bool isList() const { return kind() == Kind::List; }
    bool isMap() const { return kind() == Kind::Map; }

    // Checked reads: a value of another kind raises TypeError. toNumber
    // accepts an integer as well as a double. A text comes back as a
    // shared copy of the stored one (no characters are copied).
    bool toBool() const;
    qint64 toInt() const;
    double toDouble() const;
    double toNumber() const;
    QString toText() const;
    Timestamp toTimestamp() const;
    const ValueList &toList() const;
    const ValueMap &toMap() const;

    // Unchecked access for callers that tested the kind.
    std::optional<QString> textIf() const
    {
        if (m_kind != Kind::Text)
            return std::nullopt;
        return storedText();
    }
    const ValueList *listIf() const;
    const ValueMap *mapIf() const { return m_kind == Kind::Map ? &m_map : nullptr; }
    // The characters of a text without taking a reference to them; valid
    // while this value lives unchanged. Empty for any other kind.
    QStringView textView() const;

    // Plain text form, as a generic "to string" of the value would write it:
    // null is empty, integers in decimal, doubles in the shortest form with a
    // ".0" for whole values, texts as they are.
    QString textForm() const;

    static QString kindName(Kind kind);

    friend bool operator==(const Value &a, const Value &b);

private:
    struct ListBox;
    QString storedText() const;
    void release() noexcept;

    // Text: the characters' allocation (or, when it owns none, the
    // characters themselves); list: its block.
    union {
        bool m_bool;
        qint64 m_int;
        double m_double;
        void *m_ptr;
        ValueMap m_map;
    };
    // Text: its length; timestamp: its nanoseconds.
    quint32 m_size = 0;
    // Text: where its characters start, counted from the first place its
    // allocation could hold them.
    quint16 m_offset = 0;
    Kind m_kind = Kind::Null;
    // Text: whether it owns no allocation (kRawText).
    quint8 m_flags = 0;
};

// Shortcuts used by the record conversions.
QString describeKind(const Value &value);

inline ValueMap::EntryRef ValueMap::const_iterator::operator*() const
{
    return EntryRef{m_map->keyAt(m_i), m_map->valueAt(m_i)};
}
