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
class ValueMap {
public:
    using Entry = std::pair<QString, Value>;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);

    bool contains(const QString &key) const;
    // The value under key, or a null value when it is missing.
    Value value(const QString &key) const;
    const Value *find(const QString &key) const;
    // Replaces the value in place when the key exists, else appends it.
    void insert(const QString &key, const Value &value);
    bool remove(const QString &key);

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList keys() const;
    const QList<Entry> &entries() const { return m_entries; }

    // For readers that know the keys are distinct (a decoder of data this
    // program wrote): appends without looking for the key.
    void reserve(qsizetype n) { m_entries.reserve(n); }
    void appendDistinct(const QString &key, Value &&value);

    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

    friend bool operator==(const ValueMap &a, const ValueMap &b);

private:
    QList<Entry> m_entries;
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
