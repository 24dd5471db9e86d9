// The document database over the Cloud Firestore REST API (v1). Requests
// carry the signed-in user's identity token; every request has a time-out.
// Answers are decoded from Firestore's typed JSON values; errors are mapped
// to the codes the services test ("permission-denied", "not-found",
// "failed-precondition" for a missing index, "aborted", "unavailable" when
// no answer came back, "internal" for an answer that cannot be read).
#pragma once

#include "backends/accounts_backend.h"
#include "backends/document_database.h"
#include "base/failure.h"
#include "backends/http_client.h"
#include "base/installation_settings.h"

#include <QJsonObject>
#include <QJsonValue>

class FirestoreRestDatabase : public DocumentDatabase {
public:
    FirestoreRestDatabase(const InstallationSettings &settings, AccountsBackend &accounts,
                          QNetworkAccessManager *manager = nullptr);
    // Requests carrying a login's own token instead: a login made apart,
    // for what it writes of its own (its token lasts an hour, far longer
    // than the writes it is kept for).
    FirestoreRestDatabase(const InstallationSettings &settings, QString idToken);

    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override;
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString collection, QStringList ids) override;
    QCoro::Task<void> set(QString collection, QString id, ValueMap data, bool merge = false) override;
    QCoro::Task<void> update(QString collection, QString id, ValueMap fields) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<void> remove(QString collection, QString id) override;
    QCoro::Task<QList<DocumentSnapshot>> query(Query query) override;
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)> body) override;
    std::unique_ptr<DocumentDatabase> actingAs(const ApartLogin &login) override;

    static constexpr int kTransactionAttempts = 5;

    // The documents root: <base>/v1/projects/<project>/databases/(default)/documents
    QString documentsRoot() const { return m_root; }
    // The full resource name of a document; refuses an id that
    // checkDocumentId refuses.
    QString documentName(const QString &collection, const QString &id) const;

private:
    friend class RestTransaction;

    // Sends a request and parses its JSON answer; raises the mapped
    // Failure for an error status, a transport failure or an unreadable
    // answer. 404 is returned as a null document when allowMissing.
    QCoro::Task<QJsonDocument> call(QByteArray method, QUrl url, QJsonDocument body, bool allowMissing = false);
    // Reads documents of one collection by id, inside a transaction when
    // one is given; the result follows the order of ids.
    QCoro::Task<QList<DocumentSnapshot>> batchGet(QString collection, QStringList ids, QString transaction);
    // Sets the documents' root from the settings.
    void locate();
    QUrl urlFor(const QString &path) const;
    // The address of one document, its id checked first.
    QUrl documentUrl(const QString &collection, const QString &id) const;

    InstallationSettings m_settings;
    AccountsBackend *m_accounts = nullptr; // null: m_fixedToken
    QString m_fixedToken;
    HttpClient m_http;
    QString m_root;
    QString m_databaseName;
};

namespace firestore_json {
// Firestore's typed values.
QJsonObject encodeValue(const Value &value);
QJsonObject encodeFields(const ValueMap &map);
// Raises Failure ("internal") for a value it cannot read.
Value decodeValue(const QJsonValue &value);
ValueMap decodeFields(const QJsonObject &fields);
// RFC 3339 text of a timestamp, nanoseconds kept, and back.
QString timestampText(const Timestamp &t);
std::optional<Timestamp> parseTimestamp(const QString &text);
// The Failure of an error answer: {"error": {"code", "message", "status"}}.
Failure errorFromAnswer(int httpStatus, const QByteArray &body);
} // namespace firestore_json
