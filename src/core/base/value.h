// Stored values: the content of a document, of a record's inner maps and of
// everything that goes to and comes from a backend.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <variant>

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
        bool isNull() const { return m_keys == nullptr; }

    private:
        friend class ValueMap;
        KeyList *m_keys = nullptr;
    };
    static ValueMap withKeys(const SharedKeys &keys, Value *values);

private:
    void detach(qsizetype capacity);
    void ownKeys();
    Block *d = nullptr;
};

class Value {
public:
    enum class Kind { Null, Bool, Int, Double, Text, Timestamp, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(qint64(i)) {}
    Value(qint64 i) : m_data(i) {}
    Value(double d) : m_data(d) {}
    Value(const QString &s) : m_data(s) {}
    Value(const char *s) : m_data(QString::fromUtf8(s)) {}
    Value(const QStringList &list);
    Value(const Timestamp &t) : m_data(t) {}
    Value(const ValueList &list) : m_data(list) {}
    Value(const ValueMap &map) : m_data(map) {}
    Value(QString &&s) : m_data(std::move(s)) {}
    Value(ValueList &&list) : m_data(std::move(list)) {}
    Value(ValueMap &&map) : m_data(std::move(map)) {}

    Kind kind() const { return Kind(m_data.index()); }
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
    // accepts an integer as well as a double.
    bool toBool() const;
    qint64 toInt() const;
    double toDouble() const;
    double toNumber() const;
    const QString &toText() const;
    const Timestamp &toTimestamp() const;
    const ValueList &toList() const;
    const ValueMap &toMap() const;

    // Unchecked access for callers that tested the kind.
    const QString *textIf() const { return std::get_if<QString>(&m_data); }
    const ValueList *listIf() const { return std::get_if<ValueList>(&m_data); }
    const ValueMap *mapIf() const { return std::get_if<ValueMap>(&m_data); }

    // Plain text form, as a generic "to string" of the value would write it:
    // null is empty, integers in decimal, doubles in the shortest form with a
    // ".0" for whole values, texts as they are.
    QString textForm() const;

    static QString kindName(Kind kind);

    friend bool operator==(const Value &a, const Value &b);

private:
    std::variant<std::monostate, bool, qint64, double, QString, Timestamp, ValueList, ValueMap> m_data;
};

// Shortcuts used by the record conversions.
QString describeKind(const Value &value);

inline ValueMap::EntryRef ValueMap::const_iterator::operator*() const
{
    return EntryRef{m_map->keyAt(m_i), m_map->valueAt(m_i)};
}
