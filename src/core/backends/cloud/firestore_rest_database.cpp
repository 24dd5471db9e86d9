/*
 * Talks to the Cloud Firestore v1 REST API as a document database. Each operation builds a URL
 * under the documents root, or under one of its :batchGet, :runQuery, :beginTransaction, :commit
 * or :rollback endpoints, sends it through call and decodes the answer. The firestore_json helpers
 * turn Value trees into Firestore's typed JSON, such as {"integerValue": "5"}, and back again, and
 * they map error answers to lower-case Failure codes. call is the one path to the network: it adds
 * the bearer token, the time-out and the JSON body, and it turns every answer that is not 200 into
 * a Failure. Transactions buffer their writes in a RestTransaction and send them in one commit,
 * and runTransaction reruns the whole body when an attempt is aborted.
 */
#include "backends/cloud/firestore_rest_database.h"

#include "base/failure.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace firestore_json {

// Seconds become UTC calendar text and nanoseconds become a nine-digit fraction padded with
// leading zeros, so 0 s and 5 ns gives 1970-01-01T00:00:00.000000005Z; the fraction is written
// even when it is zero.
QString timestampText(const Timestamp &t)
{
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(t.seconds, Qt::UTC);
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'.'
           + QString::number(t.nanoseconds).rightJustified(9, u'0') + u'Z';
}

std::optional<Timestamp> parseTimestamp(const QString &text)
{
    // Accepts one to nine optional fraction digits and either Z or a ±hh:mm zone; any other shape
    // gives no timestamp.
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:\.(\d{1,9}))?(Z|[+-]\d\d:\d\d)$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The regular expression checks only digit counts, so impossible values such as month 13 or 30
    // February are refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    qint64 seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const QString zone = m.captured(8);
    // The offset is taken away to reach UTC: +02:00 gives (2*60+0)*60 = 7200 seconds subtracted,
    // while -05:30 gives 19800 seconds added through the negated offset.
    if (zone != QLatin1String("Z")) {
        const int offset = (zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt()) * 60;
        seconds -= zone.startsWith(u'-') ? -offset : offset;
    }
    // The fraction is padded on the right to nanoseconds, so ".5" becomes "500000000", which is
    // 500000000 ns; no fraction pads to nine zeros, which reads as 0.
    const QString fraction = m.captured(7).leftJustified(9, u'0');
    return Timestamp{seconds, qint32(fraction.isEmpty() ? 0 : fraction.toInt())};
}

// Each Value kind becomes a one-key object naming its Firestore kind, which is exactly the shape
// decodeValue reads back.
QJsonObject encodeValue(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null: return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    case Value::Kind::Bool: return {{QStringLiteral("booleanValue"), v.toBool()}};
    // Integers go as decimal text, for example 5 becomes {"integerValue": "5"}, because a JSON
    // number held as a double cannot carry every 64-bit integer exactly.
    case Value::Kind::Int: return {{QStringLiteral("integerValue"), QString::number(v.toInt())}};
    case Value::Kind::Double: {
        const double d = v.toDouble();
        // NaN and the infinities have no JSON number form, so they are sent as these strings,
        // which decodeValue recognises again.
        if (std::isnan(d))
            return {{QStringLiteral("doubleValue"), QStringLiteral("NaN")}};
        if (std::isinf(d))
            return {{QStringLiteral("doubleValue"), d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")}};
        return {{QStringLiteral("doubleValue"), d}};
    }
    case Value::Kind::Text: return {{QStringLiteral("stringValue"), v.toText()}};
    case Value::Kind::Timestamp: return {{QStringLiteral("timestampValue"), timestampText(v.toTimestamp())}};
    case Value::Kind::List: {
        QJsonArray values;
        for (const Value &e : v.toList())
            values.append(encodeValue(e));
        QJsonObject array;
        // An empty list becomes {"arrayValue": {}} with no "values" key; decodeValue reads a
        // missing key as an empty list, so the round trip holds.
        if (!values.isEmpty())
            array.insert(QStringLiteral("values"), values);
        return {{QStringLiteral("arrayValue"), array}};
    }
    case Value::Kind::Map: {
        QJsonObject map;
        // As with lists, an empty map is sent as {"mapValue": {}} without "fields", which decodes
        // back to an empty map.
        if (!v.toMap().isEmpty())
            map.insert(QStringLiteral("fields"), encodeFields(v.toMap()));
        return {{QStringLiteral("mapValue"), map}};
    }
    }
    return {};
}

// One JSON entry per key, each encoded by encodeValue, which recurses here again for nested maps.
QJsonObject encodeFields(const ValueMap &map)
{
    QJsonObject fields;
    for (const auto &e : map)
        fields.insert(e.first, encodeValue(e.second));
    return fields;
}

namespace {
// Always throws an "internal" database Failure whose message names the part of the answer that
// could not be read.
[[noreturn]] void unreadable(const QString &what)
{
    throw Failure::database(QStringLiteral("internal"),
                            QStringLiteral("The database's answer could not be read (%1).").arg(what));
}
} // namespace

Value decodeValue(const QJsonValue &json)
{
    if (!json.isObject())
        unreadable(QStringLiteral("a value is not an object"));
    const QJsonObject o = json.toObject();
    // A typed value must carry exactly one kind key; an empty object or one with two kinds is
    // refused.
    if (o.size() != 1)
        unreadable(QStringLiteral("a value has no single kind"));
    const QString kind = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (kind == QLatin1String("nullValue"))
        return Value();
    if (kind == QLatin1String("booleanValue")) {
        if (!v.isBool())
            unreadable(kind);
        return Value(v.toBool());
    }
    if (kind == QLatin1String("integerValue")) {
        bool ok = false;
        // Text is parsed as a 64-bit integer. When the value is not text, or the text does not
        // parse, an integral JSON number such as 42.0 is still accepted, while 4.5 or "abc"
        // raises.
        const qint64 i = v.isString() ? v.toString().toLongLong(&ok) : 0;
        if (!ok) {
            if (v.isDouble() && v.toDouble() == std::floor(v.toDouble()))
                return Value(qint64(v.toDouble()));
            unreadable(kind);
        }
        return Value(i);
    }
    if (kind == QLatin1String("doubleValue")) {
        if (v.isDouble())
            return Value(v.toDouble());
        const QString s = v.toString();
        if (s == QLatin1String("NaN"))
            return Value(std::nan(""));
        if (s == QLatin1String("Infinity"))
            return Value(INFINITY);
        if (s == QLatin1String("-Infinity"))
            return Value(-INFINITY);
        unreadable(kind);
    }
    // References and bytes are kept as their raw text, so they read back as plain text values, not
    // as distinct kinds.
    if (kind == QLatin1String("stringValue") || kind == QLatin1String("referenceValue")
        || kind == QLatin1String("bytesValue")) {
        if (!v.isString())
            unreadable(kind);
        return Value(v.toString());
    }
    if (kind == QLatin1String("timestampValue")) {
        // A value that is not a string reads as empty text, which fails to parse and so raises.
        const auto t = parseTimestamp(v.toString());
        if (!t)
            unreadable(kind);
        return Value(*t);
    }
    if (kind == QLatin1String("geoPointValue")) {
        // A geo point becomes a two-key map of doubles; a missing coordinate reads as 0.
        const QJsonObject g = v.toObject();
        return Value(ValueMap{{QStringLiteral("latitude"), g.value(QStringLiteral("latitude")).toDouble()},
                              {QStringLiteral("longitude"), g.value(QStringLiteral("longitude")).toDouble()}});
    }
    if (kind == QLatin1String("arrayValue")) {
        if (!v.isObject())
            unreadable(kind);
        ValueList list;
        // When "values" is missing, toArray gives an empty array, so the list is empty.
        for (const QJsonValue &e : v.toObject().value(QStringLiteral("values")).toArray())
            list.append(decodeValue(e));
        return Value(list);
    }
    if (kind == QLatin1String("mapValue")) {
        if (!v.isObject())
            unreadable(kind);
        return Value(decodeFields(v.toObject().value(QStringLiteral("fields")).toObject()));
    }
    // Any kind not handled above raises, so an answer using a newer value type fails the whole
    // decode.
    unreadable(QStringLiteral("unknown kind %1").arg(kind));
}

// A failure in any nested value propagates, so one unreadable field fails the whole document.
ValueMap decodeFields(const QJsonObject &fields)
{
    ValueMap map;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        map.insert(it.key(), decodeValue(it.value()));
    return map;
}

// The body may be an object or an array, as batchGet and runQuery answer; for an array only the
// first element's "error" is read.
Failure errorFromAnswer(int httpStatus, const QByteArray &body)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &perr);
    QJsonObject error;
    if (doc.isObject())
        error = doc.object().value(QStringLiteral("error")).toObject();
    else if (doc.isArray() && !doc.array().isEmpty())
        error = doc.array().first().toObject().value(QStringLiteral("error")).toObject();
    QString status = error.value(QStringLiteral("status")).toString();
    QString message = error.value(QStringLiteral("message")).toString();
    // The HTTP status only decides the code when the body names none. For example, a 404 with a
    // non-JSON body gives "not-found", 502 gives "internal" and 418 gives "unknown".
    if (status.isEmpty()) {
        switch (httpStatus) {
        case 400: status = QStringLiteral("INVALID_ARGUMENT"); break;
        case 401: status = QStringLiteral("UNAUTHENTICATED"); break;
        case 403: status = QStringLiteral("PERMISSION_DENIED"); break;
        case 404: status = QStringLiteral("NOT_FOUND"); break;
        case 409: status = QStringLiteral("ABORTED"); break;
        case 429: status = QStringLiteral("RESOURCE_EXHAUSTED"); break;
        case 503: status = QStringLiteral("UNAVAILABLE"); break;
        case 504: status = QStringLiteral("DEADLINE_EXCEEDED"); break;
        default: status = httpStatus >= 500 ? QStringLiteral("INTERNAL") : QStringLiteral("UNKNOWN");
        }
    }
    // Without a message in the body, the text falls back to the numeric status, for example "The
    // database answered with status 503."
    if (message.isEmpty())
        message = QStringLiteral("The database answered with status %1.").arg(httpStatus);
    // Firestore's status names become the services' codes, so PERMISSION_DENIED becomes
    // "permission-denied" and FAILED_PRECONDITION becomes "failed-precondition".
    return Failure::database(status.toLower().replace(u'_', u'-'), message);
}

} // namespace firestore_json

using namespace firestore_json;

namespace {

// The id is the last segment of the resource name, so ".../documents/users/abc" gives "abc". The
// snapshot is always marked as existing, and an absent "fields" gives an empty map.
DocumentSnapshot snapshotOf(const QJsonObject &doc)
{
    const QString name = doc.value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        throw Failure::database(QStringLiteral("internal"),
                                QStringLiteral("The database's answer could not be read (a document has no name)."));
    return DocumentSnapshot{name.section(u'/', -1), true, decodeFields(doc.value(QStringLiteral("fields")).toObject())};
}

// Equal maps to EQUAL and every other op maps to ARRAY_CONTAINS; the compared value is encoded
// like any field.
QJsonObject fieldFilter(const QueryFilter &f)
{
    return {{QStringLiteral("fieldFilter"),
             QJsonObject{{QStringLiteral("field"), QJsonObject{{QStringLiteral("fieldPath"), f.field}}},
                         {QStringLiteral("op"),
                          f.op == QueryFilter::Op::Equal ? QStringLiteral("EQUAL") : QStringLiteral("ARRAY_CONTAINS")},
                         {QStringLiteral("value"), encodeValue(f.value)}}}};
}

// A top-level field name as a field path: names that are not plain
// identifiers are quoted with backticks.
QString fieldPath(const QString &name)
{
    // Plain identifiers pass unchanged. Any other name is quoted, with backslashes and backticks
    // escaped first, so "first name" becomes `first name` and a`b becomes `a\`b`.
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (simple.match(name).hasMatch())
        return name;
    QString quoted = name;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'`', QStringLiteral("\\`"));
    return u'`' + quoted + u'`';
}

// Lists top-level keys only, so a nested map inside the fields is replaced whole by a masked
// write.
QJsonObject mask(const ValueMap &fields)
{
    QJsonArray paths;
    for (const auto &e : fields)
        paths.append(fieldPath(e.first));
    return {{QStringLiteral("fieldPaths"), paths}};
}

// The same paths as mask, but as repeated updateMask.fieldPaths query items for a PATCH, each path
// percent-encoded.
QUrlQuery maskQuery(const ValueMap &fields)
{
    QUrlQuery query;
    for (const auto &e : fields)
        query.addQueryItem(QStringLiteral("updateMask.fieldPaths"),
                           QString::fromLatin1(QUrl::toPercentEncoding(fieldPath(e.first))));
    return query;
}

} // namespace

// With an accounts backend, the token is fetched for each request from whoever is signed in at
// that moment.
FirestoreRestDatabase::FirestoreRestDatabase(const InstallationSettings &settings, AccountsBackend &accounts,
                                             QNetworkAccessManager *manager)
    : m_settings(settings), m_accounts(&accounts), m_http(manager)
{
    locate();
}

// m_accounts stays null, so call sends this fixed token on every request.
FirestoreRestDatabase::FirestoreRestDatabase(const InstallationSettings &settings, QString idToken)
    : m_settings(settings), m_fixedToken(std::move(idToken))
{
    locate();
}

void FirestoreRestDatabase::locate()
{
    // An empty setting falls back to the public Firestore host; trailing slashes are cut so that
    // "B/" does not yield "B//v1/...".
    QString base = m_settings.firestoreBaseUrl.isEmpty() ? QStringLiteral("https://firestore.googleapis.com")
                                                         : m_settings.firestoreBaseUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    // m_databaseName is also the prefix of every document name sent in bodies and matched in batch
    // answers.
    m_databaseName = QStringLiteral("projects/%1/databases/(default)").arg(m_settings.projectId);
    m_root = base + QStringLiteral("/v1/") + m_databaseName + QStringLiteral("/documents");
}

std::unique_ptr<DocumentDatabase> FirestoreRestDatabase::actingAs(const ApartLogin &login)
{
    // The new instance copies the settings and uses the fixed-token constructor, so its requests
    // carry the login's token whatever user is signed in here.
    return std::make_unique<FirestoreRestDatabase>(m_settings, login.idToken);
}

// The name is left unencoded, the form Firestore uses inside request bodies and answers; batchGet
// matches answers against it exactly.
QString FirestoreRestDatabase::documentName(const QString &collection, const QString &id) const
{
    checkDocumentId(id);
    return m_databaseName + QStringLiteral("/documents/") + collection + u'/' + id;
}

QUrl FirestoreRestDatabase::documentUrl(const QString &collection, const QString &id) const
{
    // The id is checked before use; unlike documentName, the path is then percent-encoded for the
    // address.
    checkDocumentId(id);
    return urlFor(collection + u'/' + id);
}

QUrl FirestoreRestDatabase::urlFor(const QString &path) const
{
    // Ids and collection names are percent-encoded segment by segment.
    QStringList parts;
    // A slash still separates segments, so "users/a b" becomes ".../documents/users/a%20b".
    for (const QString &segment : path.split(u'/'))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return QUrl(m_root + u'/' + parts.join(u'/'), QUrl::StrictMode);
}

// The arguments are taken by value, so each copy lives in the coroutine frame across the awaits
// below.
QCoro::Task<QJsonDocument> FirestoreRestDatabase::call(QByteArray method, QUrl url, QJsonDocument body,
                                                       bool allowMissing)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeoutMs = m_settings.requestTimeoutMs;
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    // With an accounts backend but no signed-in user, no Authorization header is added and the
    // request goes out without an identity.
    if (!m_accounts) {
        request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + m_fixedToken.toUtf8()));
    } else if (m_accounts->currentUser()) {
        const QString token = co_await m_accounts->idToken();
        request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token.toUtf8()));
    }
    if (!body.isNull())
        request.body = body.toJson(QJsonDocument::Compact);
    const HttpResponse response = co_await m_http.send(request);
    // No answer at all, such as a refused connection or a time-out, becomes "unavailable" carrying
    // the transport's own text.
    if (!response.answered())
        throw Failure::database(QStringLiteral("unavailable"), response.transportError());
    if (response.status == 404 && allowMissing)
        co_return QJsonDocument();
    // Every call of this interface answers 200 when it succeeds; anything
    // else, an unfollowed redirect included, stored or read nothing.
    if (response.status != 200)
        throw errorFromAnswer(response.status, response.body);
    // An empty 200 body becomes an empty object, not a null document, because a null document is
    // what a missing document returns when allowMissing is set.
    if (response.body.trimmed().isEmpty())
        co_return QJsonDocument(QJsonObject());
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &perr);
    // Malformed JSON in a 200 answer is reported as "internal".
    if (perr.error != QJsonParseError::NoError)
        throw Failure::database(QStringLiteral("internal"), QStringLiteral("The database's answer could not be read."));
    co_return doc;
}

QCoro::Task<DocumentSnapshot> FirestoreRestDatabase::get(QString collection, QString id)
{
    // The id is checked inside documentUrl before any request is sent.
    const QUrl url = documentUrl(collection, id);
    const QJsonDocument noBody;
    const QJsonDocument doc = co_await call("GET", url, noBody, true);
    // A 404 means the document does not exist, so it gives a non-existing snapshot rather than a
    // failure.
    if (doc.isNull())
        co_return DocumentSnapshot{id, false, {}};
    if (!doc.isObject())
        throw Failure::database(QStringLiteral("internal"), QStringLiteral("The database's answer could not be read."));
    DocumentSnapshot s = snapshotOf(doc.object());
    // The id is taken from the caller, not from the returned name.
    s.id = id;
    co_return s;
}

QCoro::Task<QList<DocumentSnapshot>> FirestoreRestDatabase::getAll(QString collection, QStringList ids)
{
    // An empty id list answers at once, with no request sent.
    if (ids.isEmpty())
        co_return {};
    const QString noTransaction;
    co_return co_await batchGet(collection, ids, noTransaction);
}

QCoro::Task<QList<DocumentSnapshot>> FirestoreRestDatabase::batchGet(QString collection, QStringList ids,
                                                                     QString transaction)
{
    QJsonArray names;
    for (const QString &id : std::as_const(ids))
        names.append(documentName(collection, id));
    QJsonObject request{{QStringLiteral("documents"), names}};
    // Passing the transaction id makes the read part of that transaction.
    if (!transaction.isEmpty())
        request.insert(QStringLiteral("transaction"), transaction);
    const QUrl url(m_root + QStringLiteral(":batchGet"));
    const QJsonDocument body(request);
    const QJsonDocument answer = co_await call("POST", url, body);
    if (!answer.isArray())
        throw Failure::database(QStringLiteral("internal"), QStringLiteral("The database's answer could not be read."));
    // Every asked document comes back once, found or missing, in any order.
    QHash<QString, DocumentSnapshot> byName;
    // Entries are keyed by full resource name; an entry carrying neither "found" nor "missing" is
    // skipped.
    for (const QJsonValue &entry : answer.array()) {
        const QJsonObject o = entry.toObject();
        if (o.contains(QStringLiteral("found"))) {
            const QJsonObject found = o.value(QStringLiteral("found")).toObject();
            byName.insert(found.value(QStringLiteral("name")).toString(), snapshotOf(found));
        } else if (o.contains(QStringLiteral("missing"))) {
            byName.insert(o.value(QStringLiteral("missing")).toString(), DocumentSnapshot{});
        }
    }
    QList<DocumentSnapshot> out;
    // Each asked id is looked up, so duplicate ids each get the same entry and the result has
    // exactly one snapshot per asked id; an asked name absent from the answer raises "internal".
    for (const QString &id : std::as_const(ids)) {
        const auto it = byName.constFind(documentName(collection, id));
        if (it == byName.cend())
            throw Failure::database(QStringLiteral("internal"),
                                    QStringLiteral("The database's answer could not be read."));
        // A "missing" entry, stored as a default snapshot, becomes a non-existing snapshot
        // carrying the asked id.
        DocumentSnapshot s = it->exists ? *it : DocumentSnapshot{id, false, {}};
        s.id = id;
        out.append(s);
    }
    co_return out;
}

QCoro::Task<void> FirestoreRestDatabase::set(QString collection, QString id, ValueMap data, bool merge)
{
    QUrl url = documentUrl(collection, id);
    // With merge, only data's top-level keys are written and other fields are kept. Without merge,
    // the PATCH carries no mask and so replaces the document whole, or creates it.
    if (merge)
        url.setQuery(maskQuery(data));
    const QJsonDocument body(QJsonObject{{QStringLiteral("fields"), encodeFields(data)}});
    co_await call("PATCH", url, body);
}

QCoro::Task<void> FirestoreRestDatabase::update(QString collection, QString id, ValueMap fields)
{
    QUrl url = documentUrl(collection, id);
    QUrlQuery query = maskQuery(fields);
    // The precondition makes the database refuse the write when the document does not exist;
    // fields outside the mask are kept.
    query.addQueryItem(QStringLiteral("currentDocument.exists"), QStringLiteral("true"));
    url.setQuery(query);
    const QJsonDocument body(QJsonObject{{QStringLiteral("fields"), encodeFields(fields)}});
    co_await call("PATCH", url, body);
}

QCoro::Task<QString> FirestoreRestDatabase::add(QString collection, ValueMap data)
{
    const QJsonDocument body(QJsonObject{{QStringLiteral("fields"), encodeFields(data)}});
    // A POST to the collection address lets the database choose the id, which is read back as the
    // last segment of the returned name.
    const QUrl url = urlFor(collection);
    const QJsonDocument answer = co_await call("POST", url, body);
    const QString name = answer.object().value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        throw Failure::database(QStringLiteral("internal"), QStringLiteral("The database's answer could not be read."));
    co_return name.section(u'/', -1);
}

QCoro::Task<void> FirestoreRestDatabase::remove(QString collection, QString id)
{
    const QUrl url = documentUrl(collection, id);
    const QJsonDocument noBody;
    // allowMissing is not set here, so a 404 on delete raises "not-found".
    co_await call("DELETE", url, noBody);
}

QCoro::Task<QList<DocumentSnapshot>> FirestoreRestDatabase::query(Query q)
{
    QJsonObject structured{
        {QStringLiteral("from"), QJsonArray{QJsonObject{{QStringLiteral("collectionId"), q.collection}}}}};
    // One filter is sent as itself and several are joined by AND; with none, no "where" is sent
    // and the whole collection matches.
    if (q.filters.size() == 1) {
        structured.insert(QStringLiteral("where"), fieldFilter(q.filters.first()));
    } else if (q.filters.size() > 1) {
        QJsonArray filters;
        for (const QueryFilter &f : std::as_const(q.filters))
            filters.append(fieldFilter(f));
        structured.insert(QStringLiteral("where"),
                          QJsonObject{{QStringLiteral("compositeFilter"),
                                       QJsonObject{{QStringLiteral("op"), QStringLiteral("AND")},
                                                   {QStringLiteral("filters"), filters}}}});
    }
    // Only a descending order on one field can be asked for.
    if (!q.orderByDescending.isEmpty())
        structured.insert(QStringLiteral("orderBy"),
                          QJsonArray{QJsonObject{{QStringLiteral("field"),
                                                  QJsonObject{{QStringLiteral("fieldPath"), q.orderByDescending}}},
                                                 {QStringLiteral("direction"), QStringLiteral("DESCENDING")}}});
    // A limit of zero or less sends no limit at all.
    if (q.limit > 0)
        structured.insert(QStringLiteral("limit"), q.limit);
    const QJsonDocument request(QJsonObject{{QStringLiteral("structuredQuery"), structured}});
    const QUrl url(m_root + QStringLiteral(":runQuery"));
    const QJsonDocument answer = co_await call("POST", url, request);
    if (!answer.isArray())
        throw Failure::database(QStringLiteral("internal"), QStringLiteral("The database's answer could not be read."));
    QList<DocumentSnapshot> out;
    for (const QJsonValue &entry : answer.array()) {
        const QJsonObject o = entry.toObject();
        // An error entry is wrapped as its own object so errorFromAnswer finds its "error"; 400 is
        // only the fallback when it names no status.
        if (o.contains(QStringLiteral("error")))
            throw errorFromAnswer(400, QJsonDocument(o).toJson());
        // Entries without a document, such as those carrying only a read time, add nothing to the
        // result.
        if (o.contains(QStringLiteral("document")))
            out.append(snapshotOf(o.value(QStringLiteral("document")).toObject()));
    }
    co_return out;
}

// Reads go to the database at once inside the transaction, while writes are only buffered and sent
// together at commit, so a read never sees the body's own earlier writes.
class RestTransaction : public Transaction {
public:
    RestTransaction(FirestoreRestDatabase &db, QString id) : m_db(db), m_id(std::move(id)) {}

    // A read inside the transaction is a batch read carrying it in its body
    // (a GET with a "transaction" parameter is not understood everywhere).
    QCoro::Task<DocumentSnapshot> get(const QString &collection, const QString &id) override
    {
        const QString collectionName = collection;
        const QStringList ids{id};
        const QList<DocumentSnapshot> docs = co_await m_db.batchGet(collectionName, ids, m_id);
        // batchGet returns exactly one snapshot per asked id, so the first is the asked document,
        // existing or not.
        co_return docs.first();
    }

    void set(const QString &collection, const QString &id, const ValueMap &data) override
    {
        // No mask and no precondition, so the document is replaced whole at commit, or created if
        // it is missing.
        m_writes.append(QJsonObject{
            {QStringLiteral("update"), QJsonObject{{QStringLiteral("name"), m_db.documentName(collection, id)},
                                                   {QStringLiteral("fields"), encodeFields(data)}}}});
    }

    void update(const QString &collection, const QString &id, const ValueMap &fields) override
    {
        // The mask keeps fields that are not listed, and the exists precondition makes the commit
        // fail when the document is missing.
        m_writes.append(QJsonObject{{QStringLiteral("update"),
                                     QJsonObject{{QStringLiteral("name"), m_db.documentName(collection, id)},
                                                 {QStringLiteral("fields"), encodeFields(fields)}}},
                                    {QStringLiteral("updateMask"), mask(fields)},
                                    {QStringLiteral("currentDocument"),
                                     QJsonObject{{QStringLiteral("exists"), true}}}});
    }

    QJsonObject commitRequest() const
    {
        // All buffered writes go in one commit together with the transaction id, so they apply
        // together or not at all.
        return {{QStringLiteral("writes"), m_writes}, {QStringLiteral("transaction"), m_id}};
    }

private:
    FirestoreRestDatabase &m_db;
    QString m_id;
    QJsonArray m_writes;
};

QCoro::Task<void> FirestoreRestDatabase::runTransaction(std::function<QCoro::Task<void>(Transaction &)> body)
{
    // Each attempt begins a fresh transaction with a new RestTransaction, so writes buffered by an
    // aborted attempt are dropped and the body runs again from its start; the body may run up to
    // kTransactionAttempts times.
    for (int attempt = 0; attempt < kTransactionAttempts; ++attempt) {
        const QUrl beginUrl(m_root + QStringLiteral(":beginTransaction"));
        const QJsonDocument beginBody{QJsonObject()};
        const QJsonDocument begun = co_await call("POST", beginUrl, beginBody);
        const QString id = begun.object().value(QStringLiteral("transaction")).toString();
        if (id.isEmpty())
            throw Failure::database(QStringLiteral("internal"),
                                    QStringLiteral("The database's answer could not be read."));
        RestTransaction transaction(*this, id);
        std::exception_ptr failure;
        bool retry = false;
        // co_await is not allowed inside a catch handler, so the handlers only record the outcome,
        // and the rollback and the pause happen after the try.
        try {
            co_await body(transaction);
            const QUrl commitUrl(m_root + QStringLiteral(":commit"));
            const QJsonDocument commitBody(transaction.commitRequest());
            co_await call("POST", commitUrl, commitBody);
            co_return;
        } catch (const Failure &f) {
            // An aborted failure, from a read or from the commit, is retried without a rollback;
            // any other failure is rolled back and then raised.
            if (f.code() == QLatin1String("aborted"))
                retry = true;
            else
                failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            try {
                const QUrl rollbackUrl(m_root + QStringLiteral(":rollback"));
                const QJsonDocument rollback(QJsonObject{{QStringLiteral("transaction"), id}});
                // The rollback is done on a best-effort basis, and its own failure is swallowed so
                // that the body's failure is the one raised.
                co_await call("POST", rollbackUrl, rollback);
            } catch (const std::exception &) {
                // The transaction expires by itself.
            }
            std::rethrow_exception(failure);
        }
        if (retry) {
            // The pause grows with each attempt: 50 ms after the first, then 100, 150, 200 and 250
            // ms.
            const std::chrono::milliseconds pause(50 * (attempt + 1));
            co_await QCoro::sleepFor(pause);
        }
    }
    // Reached only when every attempt ended in an aborted failure.
    throw Failure::database(QStringLiteral("aborted"),
                            QStringLiteral("Too much contention on these documents. Please try again."));
}
