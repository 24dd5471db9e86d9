#include "base/value_codec.h"

#include "base/failure.h"

#include <QHash>
#include <QMutex>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace codec {

namespace {

// The first form kept every text as UTF-16 and every key in full; the
// second keeps texts of Latin-1 characters one byte each, and gives each
// distinct text of a document once, later uses pointing back at it.
constexpr char kMagicV1[] = {'B', 'V', '1'};
constexpr char kMagic[] = {'B', 'V', '2'};

// The tag of a text in the second form, in the low two bits of its varint.
enum TextTag : quint64 { kBackReference = 0, kLatin1 = 1, kUtf16 = 2 };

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

bool isLatin1(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

class Writer {
public:
    explicit Writer(QByteArray &out) : m_out(out) {}

    // The values of the document's own map are at depth 1, those of a map
    // or list inside them at depth 2, and so on; the reader counts the same
    // way.
    void map(const ValueMap &m, int depth)
    {
        m_out.append('M');
        putVarint(m_out, quint64(m.size()));
        for (const auto &e : m) {
            text(e.first);
            value(e.second, depth + 1);
        }
    }

private:
    void text(const QString &s)
    {
        const auto known = m_texts.constFind(s);
        if (known != m_texts.cend()) {
            putVarint(m_out, (quint64(*known) << 2) | kBackReference);
            return;
        }
        m_texts.insert(s, m_texts.size());
        if (isLatin1(s)) {
            putVarint(m_out, (quint64(s.size()) << 2) | kLatin1);
            const qsizetype at = m_out.size();
            m_out.resize(at + s.size());
            char *dst = m_out.data() + at;
            for (qsizetype i = 0; i < s.size(); ++i)
                dst[i] = char(s.at(i).unicode());
        } else {
            putVarint(m_out, (quint64(s.size()) << 2) | kUtf16);
            m_out.append(reinterpret_cast<const char *>(s.constData()), s.size() * 2);
        }
    }

    void value(const Value &v, int depth)
    {
        if (depth > kMaxDepth)
            throw Failure::database(
                QStringLiteral("invalid-argument"),
                QStringLiteral("A value nested more than %1 levels deep cannot be stored.").arg(kMaxDepth));
        switch (v.kind()) {
        case Value::Kind::Null: m_out.append('N'); break;
        case Value::Kind::Bool: m_out.append(v.toBool() ? 'T' : 'F'); break;
        case Value::Kind::Int:
            m_out.append('I');
            putRaw<qint64>(m_out, v.toInt());
            break;
        case Value::Kind::Double:
            m_out.append('D');
            putRaw<double>(m_out, v.toDouble());
            break;
        case Value::Kind::Text:
            m_out.append('S');
            text(v.toText());
            break;
        case Value::Kind::Timestamp:
            m_out.append('P');
            putRaw<qint64>(m_out, v.toTimestamp().seconds);
            putRaw<qint32>(m_out, v.toTimestamp().nanoseconds);
            break;
        case Value::Kind::List:
            m_out.append('L');
            putVarint(m_out, quint64(v.toList().size()));
            for (const Value &e : v.toList())
                value(e, depth + 1);
            break;
        case Value::Kind::Map: map(v.toMap(), depth); break;
        }
    }

    QByteArray &m_out;
    QHash<QString, qsizetype> m_texts;
};

[[noreturn]] void corrupt()
{
    throw Failure::database(QStringLiteral("data-loss"),
                            QStringLiteral("A stored document is damaged and cannot be read."));
}

// The keys of documents, kept for the whole run in blocks that are never
// freed: a key handed out from here is a text without a reference count,
// so that copying it into each of thousands of maps, and releasing those
// maps on any thread, costs no atomic operation. Keys are the fields of
// records, a few hundred at most; past kMaxChars the pool stops growing and
// hands out ordinary texts.
class KeyPool {
public:
    static KeyPool &instance()
    {
        static KeyPool *pool = new KeyPool; // never destroyed: its keys live on in values
        return *pool;
    }

    QString intern(QStringView text)
    {
        const QMutexLocker lock(&m_mutex);
        const auto known = m_keys.constFind(text);
        if (known != m_keys.cend())
            return *known;
        if (m_chars + text.size() + 1 > kMaxChars)
            return text.toString();
        if (m_left < text.size() + 1) {
            const qsizetype size = std::max<qsizetype>(kBlock, text.size() + 1);
            m_blocks.push_back(std::make_unique<char16_t[]>(size_t(size)));
            m_next = m_blocks.back().get();
            m_left = size;
        }
        char16_t *at = m_next;
        std::memcpy(at, text.utf16(), size_t(text.size()) * 2);
        at[text.size()] = 0;
        m_next += text.size() + 1;
        m_left -= text.size() + 1;
        m_chars += text.size() + 1;
        const QString key = QString::fromRawData(reinterpret_cast<const QChar *>(at), text.size());
        m_keys.insert(QStringView(at, text.size()), key);
        return key;
    }

private:
    static constexpr qsizetype kBlock = 4096;
    static constexpr qsizetype kMaxChars = 1 << 20;
    QMutex m_mutex;
    QHash<QStringView, QString> m_keys;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t *m_next = nullptr;
    qsizetype m_left = 0;
    qsizetype m_chars = 0;
};

// Keys repeat across documents ("amount", "paymentDate", ...) and so do
// many short texts (founder ids, descriptions, statuses): the reader hands
// out one shared string per distinct short text it meets, keys from the
// pool above.
class StringCache {
public:
    QString get(const char16_t *data, qsizetype n, bool key)
    {
        if (n == 0)
            return empty();
        if (n > kLongest)
            return QString(reinterpret_cast<const QChar *>(data), n);
        QString &slot = slots(key)[hash(data, n) % kSlots];
        if (slot.size() != n || std::memcmp(slot.constData(), data, size_t(n) * 2) != 0) {
            const QStringView text(data, n);
            slot = key ? KeyPool::instance().intern(text) : text.toString();
        }
        return slot;
    }

    QString getLatin1(const char *data, qsizetype n, bool key)
    {
        if (n == 0)
            return empty();
        const QLatin1StringView text(data, n);
        if (n > kLongest)
            return QString(text);
        QString &slot = slots(key)[latin1Hash(data, n) % kSlots];
        if (slot.size() != n || QStringView(slot) != text)
            slot = key ? KeyPool::instance().intern(QString(text)) : QString(text);
        return slot;
    }

private:
    static const QString &empty()
    {
        static const QString e = QStringLiteral("");
        return e;
    }
    template <typename C>
    static quint32 hash(const C *data, qsizetype n)
    {
        quint32 h = 2166136261u;
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ quint32(data[i])) * 16777619u;
        return h;
    }
    // A Latin-1 text eight bytes at a time. Its slot may differ from the
    // one the same text in UTF-16 takes: the writer gives a text in UTF-16
    // only when it has a character past Latin-1 (or in the first form), so
    // the two forms seldom meet, and a slot is only ever a guess.
    static quint32 latin1Hash(const char *data, qsizetype n)
    {
        quint64 h = quint64(n) * 0x9E3779B97F4A7C15ull;
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8) {
            quint64 w;
            std::memcpy(&w, data + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        if (i < n) {
            // The last eight bytes (overlapping those read) or, for a
            // shorter text, its bytes one by one.
            quint64 w = 0;
            if (n >= 8) {
                std::memcpy(&w, data + n - 8, 8);
            } else {
                for (; i < n; ++i)
                    w = (w << 8) | uchar(data[i]);
            }
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        // Every byte reaches the low bits the slot is taken from.
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return quint32(h);
    }
    QString *slots(bool key) { return key ? m_keySlots : m_textSlots; }

    static constexpr qsizetype kLongest = 40;
    static constexpr int kSlots = 512;
    QString m_keySlots[kSlots];
    QString m_textSlots[kSlots];
};

// Maps of the same keys in the same order (every payment of every partner)
// share one key list: the reader hands out one list per distinct sequence of
// keys it meets, up to kMost of them.
class KeyLists {
public:
    ValueMap::SharedKeys keysFor(const QString *keys, qsizetype n)
    {
        if (n == 0)
            return {};
        // Keys come from the pool, one text each, so their addresses tell
        // them apart; the texts are compared all the same.
        quint64 h = 1469598103934665603ull;
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ quint64(quintptr(keys[i].constData()))) * 1099511628211ull ^ quint64(keys[i].size());
        const auto known = m_lists.constFind(h);
        if (known != m_lists.cend() && same(*known, keys, n))
            return *known;
        ValueMap::SharedKeys made(QList<QString>(keys, keys + n));
        if (known == m_lists.cend() && m_lists.size() < kMost)
            m_lists.insert(h, made);
        return made;
    }

    // The keys of the last map of n keys read, for the sizes that are
    // common; null when the size is not kept.
    ValueMap::SharedKeys *lastOfSize(qsizetype n) { return n < kSizes ? &m_lastOfSize[n] : nullptr; }

private:
    static bool same(const ValueMap::SharedKeys &list, const QString *keys, qsizetype n)
    {
        if (list.size() != n)
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            const QString &a = list.at(i);
            if (a.constData() != keys[i].constData() && a != keys[i])
                return false;
        }
        return true;
    }
    static constexpr qsizetype kMost = 1024;
    static constexpr qsizetype kSizes = 64;
    QHash<quint64, ValueMap::SharedKeys> m_lists;
    ValueMap::SharedKeys m_lastOfSize[kSizes];
};

class Reader {
public:
    Reader(const QByteArray &b, StringCache &strings, std::vector<QString> &texts, KeyLists &keyLists)
        : p(b.constData()), end(b.constData() + b.size()), m_texts(texts), m_strings(strings), m_keyLists(keyLists)
    {
        m_texts.clear(); // keeps its capacity from one document to the next
    }

    ValueMap readDocument()
    {
        if (end - p < 3)
            corrupt();
        if (std::memcmp(p, kMagic, 3) == 0)
            m_compact = true;
        else if (std::memcmp(p, kMagicV1, 3) != 0)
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
    bool m_compact = false;
    std::vector<QString> &m_texts; // the document's texts so far, second form
    QString m_oldForm;             // the last text read, first form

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

    QString utf16(quint64 len, bool key)
    {
        if (len > quint64(end - p) / 2)
            corrupt();
        const auto n = qsizetype(len);
        const char *bytes = p;
        p += n * 2;
        // A text's code units sit at any byte of the buffer: one that is
        // not on a 2-byte boundary is copied to one that is before it is read.
        if (reinterpret_cast<quintptr>(bytes) % alignof(char16_t) == 0)
            return m_strings.get(reinterpret_cast<const char16_t *>(bytes), n, key);
        QVarLengthArray<char16_t, 64> aligned(n);
        std::memcpy(aligned.data(), bytes, size_t(n) * 2);
        return m_strings.get(aligned.constData(), n, key);
    }

    // The next text; valid until the next one is read.
    const QString &string(bool key = false)
    {
        if (!m_compact) {
            m_oldForm = utf16(varint(), key);
            return m_oldForm;
        }
        const quint64 v = varint();
        const quint64 len = v >> 2;
        switch (v & 3) {
        case kBackReference:
            if (len >= quint64(m_texts.size()))
                corrupt();
            return m_texts[size_t(len)];
        case kLatin1: {
            if (len > quint64(end - p))
                corrupt();
            const auto n = qsizetype(len);
            const char *data = p;
            p += n;
            return m_texts.emplace_back(m_strings.getLatin1(data, n, key));
        }
        case kUtf16: return m_texts.emplace_back(utf16(len, key));
        default: corrupt();
        }
    }

    // A map; its block is taken from room when one is given.
    ValueMap readMapBody(int depth, ValueMap::SharedRoom *room = nullptr)
    {
        const quint64 count = varint();
        if (count > quint64(end - p))
            corrupt();
        const auto n = qsizetype(count);
        if (n == 0)
            return ValueMap();
        // Maps of one kind (the payments of a list) follow each other with
        // the same keys: each key is first checked against those of the
        // last map of this size, which are then shared as they are (held
        // here: a map inside may be of the same size and take their place).
        // The writer never repeats a key within a map.
        ValueMap::SharedKeys *last = m_keyLists.lastOfSize(n);
        const ValueMap::SharedKeys guess = last ? *last : ValueMap::SharedKeys();
        const QString *guessed = guess.data();
        bool same = guessed != nullptr;
        QVarLengthArray<QString, 32> keys;
        // Each value is made in its place in the map's own block.
        ValueMap map = room ? ValueMap::withRoom(n, *room) : ValueMap::withRoom(n);
        Value *values = map.valuesToFill();
        qsizetype i = 0;
        try {
            for (; i < n; ++i) {
                const QString *known = knownText();
                const QString &key = known ? *known : string(true);
                if (same && !sameText(key, guessed[i])) {
                    same = false;
                    keys.reserve(n);
                    for (qsizetype k = 0; k < i; ++k)
                        keys.append(guessed[k]);
                }
                if (!same)
                    keys.append(key);
                valueInto(values + i, depth + 1);
            }
        } catch (...) {
            map.abandon(i);
            throw;
        }
        if (same) {
            map.finish(n, guess);
            return map;
        }
        const ValueMap::SharedKeys shared = m_keyLists.keysFor(keys.constData(), n);
        if (last)
            *last = shared;
        map.finish(n, shared);
        return map;
    }

    // A text met before in this document, the most common case, read here
    // when its reference takes one or two bytes; null for anything else
    // (nothing is read then).
    const QString *knownText()
    {
        if (!m_compact || end - p < 2)
            return nullptr;
        const auto b0 = quint8(p[0]);
        quint64 v = b0;
        int used = 1;
        if (b0 & 0x80) {
            const auto b1 = quint8(p[1]);
            if (b1 & 0x80)
                return nullptr;
            v = (b0 & 0x7F) | (quint64(b1) << 7);
            used = 2;
        }
        if ((v & 3) != kBackReference || (v >> 2) >= quint64(m_texts.size()))
            return nullptr;
        p += used;
        return &m_texts[size_t(v >> 2)];
    }

    // Pooled keys are one text each, so their addresses tell them apart
    // at once; other texts are compared.
    static bool sameText(const QString &a, const QString &b)
    {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    }

    // Makes the next value at slot: room for a value, or a null value
    // (which holds nothing to release). Nothing is made there when the
    // value is damaged.
    void valueInto(Value *at, int depth, ValueMap::SharedRoom *room = nullptr)
    {
        Value &slot = *at;
        if (depth > kMaxDepth || p == end)
            corrupt();
        switch (*p++) {
        case 'N': new (&slot) Value(); return;
        case 'T': new (&slot) Value(true); return;
        case 'F': new (&slot) Value(false); return;
        case 'I': new (&slot) Value(raw<qint64>()); return;
        case 'D': new (&slot) Value(raw<double>()); return;
        case 'S': {
            const QString *known = knownText();
            new (&slot) Value(known ? *known : string());
            return;
        }
        case 'P': {
            const qint64 s = raw<qint64>();
            const qint32 ns = raw<qint32>();
            new (&slot) Value(Timestamp{s, ns});
            return;
        }
        case 'L': {
            const quint64 count = varint();
            if (count > quint64(end - p))
                corrupt();
            // The maps of a list (a partner's payments) mostly share one
            // allocation.
            ValueMap::SharedRoom room(static_cast<qsizetype>(count));
            ValueList list(static_cast<qsizetype>(count));
            for (Value &element : list)
                valueInto(&element, depth + 1, &room);
            new (&slot) Value(std::move(list));
            return;
        }
        case 'M': new (&slot) Value(readMapBody(depth, room)); return;
        default: corrupt();
        }
    }

    StringCache &m_strings;
    KeyLists &m_keyLists;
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
            throw Failure::database(
                QStringLiteral("invalid-argument"),
                QStringLiteral("Converting object to an encodable object failed: %1").arg(v.textForm()));
        out += v.textForm(); // shortest exact form, "150000.0" for whole values
        break;
    }
    case Value::Kind::Text: jsonString(out, v.toText()); break;
    case Value::Kind::Timestamp:
        throw Failure::database(
            QStringLiteral("invalid-argument"),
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
    Writer(out).map(map, 0);
    return out;
}

struct Decoder::Cache : StringCache {
    std::vector<QString> texts;
    KeyLists keyLists;
};

Decoder::Decoder() : m_cache(std::make_unique<Cache>()) {}
Decoder::~Decoder() = default;

ValueMap Decoder::decode(const QByteArray &bytes)
{
    Reader r(bytes, *m_cache, m_cache->texts, m_cache->keyLists);
    return r.readDocument();
}

ValueMap decode(const QByteArray &bytes) { return Decoder().decode(bytes); }

QString toJson(const Value &value)
{
    QString out;
    jsonValue(out, value);
    return out;
}

} // namespace codec
