// A record's documents on both stores: the file is uploaded before the
// record naming it is written (in one transaction, modifyExpense), the old
// file goes only once the record no longer names it, and a write that
// fails leaves the files as they were before the change.
#include "backends/cloud/s3_object_storage.h"
#include "backends/embedded/folder_storage.h"
#include "records/collections.h"
#include "services/attachments_service.h"
#include "services/firestore_service.h"
#include "services/r2_service.h"
#include "support/test_backends.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

const QString kBucket = QStringLiteral("brivane-business-docs");

// The path is returned whether or not the open succeeded, so the result can be handed straight on
// as an upload source.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

} // namespace

class TestAttachments : public QObject {
    Q_OBJECT

private:
    // Holds the source files and every downloaded copy for all rows; stored() gives each copy a
    // random name so earlier copies are not overwritten.
    QTemporaryDir m_files;
    // Created once in initTestCase under a prefix and dropped in cleanupTestCase; rows on "s3rver"
    // are skipped when it reports itself unavailable.
    S3rverBucket m_s3;

    // The expense "x1" with one stored document, on the store of the row,
    // which t's page services use.
    struct World {
        TestBackends t;
        std::unique_ptr<ObjectStorage> objects;
        std::unique_ptr<FirestoreService> firestore;
        QString owner;
        QString oldUrl;
    };
    // Builds a fresh World for each row, so no row sees another row's record or files; the row's
    // store name picks the ObjectStorage, and anything other than "s3rver" gets the folder store.
    std::unique_ptr<World> world(const QString &store)
    {
        auto w = std::make_unique<World>();
        if (store == QLatin1String("s3rver")) {
            InstallationSettings s;
            s.storageEndpointHost = m_s3.host;
            s.storageEndpointPort = m_s3.port;
            s.storageUseTls = false;
            s.storageAccessKeyId = QStringLiteral("S3RVER");
            s.storageSecretAccessKey = QStringLiteral("S3RVER");
            s.documentsBucket = m_s3.name;
            s.requestTimeoutMs = 5000;
            w->objects = std::make_unique<S3ObjectStorage>(s);
        } else {
            w->objects = std::make_unique<FolderStorage>(w->t.dir.filePath(QStringLiteral("storage")), kBucket);
        }
        // Installed before the old document is uploaded, so that document lands on the store of
        // the row; the World keeps ownership through objects and the backends hold only the raw
        // pointer.
        w->t.backends.storage = w->objects.get();
        w->t.accounts.signInAs(QStringLiteral("owner"));
        w->firestore = std::make_unique<FirestoreService>(w->t.backends);
        // A random 64-bit value in hex, so each World gets a different owner even when rows share
        // one S3 bucket.
        w->owner = QStringLiteral("E%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        const QString source = writeFile(m_files.filePath(QStringLiteral("old.pdf")), "old");
        // A failed upload leaves oldUrl empty rather than throwing; replaceAndAdd checks for that
        // before going on.
        w->oldUrl = await(w->t.pages.r2().uploadFile(w->owner, source, QStringLiteral("old.pdf"))).value_or(QString());
        // The record is stored directly with a single document "d1" naming oldUrl; writeTo
        // rewrites this entry and storedUrl reads it back.
        w->t.put(kExpenses, QStringLiteral("x1"),
                 ValueMap{{QStringLiteral("enterpriseId"), w->owner},
                          {QStringLiteral("amount"), 10.0},
                          {QStringLiteral("description"), QStringLiteral("Loyer")},
                          {QStringLiteral("documents"), ValueList{ValueMap{{QStringLiteral("id"), QStringLiteral("d1")},
                                                                           {QStringLiteral("url"), w->oldUrl}}}}});
        return w;
    }

    // A URL counts as stored when its object key can be downloaded; the download's success is the
    // answer, not the copied bytes.
    bool stored(World &w, const QString &url)
    {
        const QString key = R2Service::getObjectKeyFromUrl(url);
        const QString copy =
            m_files.filePath(QStringLiteral("copy-") + QString::number(QRandomGenerator::global()->generate()));
        return await(w.t.pages.r2().downloadFile(key, copy)).has_value();
    }

    // The write of the expense's document list: d1 names url; the expense
    // "missing" is not stored, so its write fails in the transaction.
    AttachmentsService::Write writeTo(FirestoreService *firestore, const QString &expenseId, QStringList *seen)
    {
        // Each URL the service hands over is recorded in seen before writing, so the test can
        // count the calls; an empty seen means the write was never reached.
        return [firestore, expenseId, seen](QString url) {
            seen->append(url);
            // Only entries whose id is "d1" get the new URL; any other entry passes through
            // unchanged.
            const std::function<Expense(Expense)> change = [url](Expense e) {
                for (ValueMap &d : e.documents)
                    if (d.value(QStringLiteral("id")) == Value(QStringLiteral("d1")))
                        d.insert(QStringLiteral("url"), url);
                return e;
            };
            // The transaction's task is returned as the write itself, so its success or failure is
            // what the service sees.
            return firestore->modifyExpense(expenseId, change);
        };
    }

    // Reads x1 back and takes the URL of its first document, relying on "documents" still being a
    // list.
    QString storedUrl(World &w)
    {
        const Value documents = w.t.read(kExpenses, QStringLiteral("x1")).value(QStringLiteral("documents"));
        return AttachmentsService::urlOf(documents.listIf()->value(0).toMap());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        // An empty string means the bucket was made; anything else is the reason it was not.
        const QString failure = m_s3.create(QStringLiteral("bv-attach-"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    void cleanupTestCase() { m_s3.drop(); }

    void replaceAndAdd_data();
    void replaceAndAdd();
    void remove_data();
    void remove();
};

void TestAttachments::replaceAndAdd_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<bool>("sourceExists");
    // Each store gets three rows: a write that succeeds, one refused because its expense is not
    // stored, and an upload with no source file.
    for (const char *store : {"embedded", "s3rver"}) {
        QTest::addRow("%s, written", store) << store << "x1" << true;
        QTest::addRow("%s, write refused", store) << store << "missing" << true;
        QTest::addRow("%s, upload failed", store) << store << "x1" << false;
    }
}

// After a replacement exactly one of the two files is left: the one the
// stored record names. A failed upload writes nothing.
void TestAttachments::replaceAndAdd()
{
    QFETCH(QString, store);
    QFETCH(QString, expense);
    QFETCH(bool, sourceExists);
    if (store == QLatin1String("s3rver") && !m_s3.available())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    auto w = world(store);
    QVERIFY(!w->oldUrl.isEmpty());
    const QString source = sourceExists ? writeFile(m_files.filePath(QStringLiteral("new.pdf")), "new")
                                        : m_files.filePath(QStringLiteral("absent.pdf"));
    QStringList seen;
    const AttachmentsService::Write write = writeTo(w->firestore.get(), expense, &seen);
    // Only "x1" exists, so any other expense id makes the write fail.
    const bool refused = expense != QLatin1String("x1");

    const QString failure =
        failureOf(w->t.pages.attachments().replace(w->owner, w->oldUrl, source, QStringLiteral("new.pdf"), write));
    // With no source file the first call still reports no failure and never calls write; the
    // second call below shows the outcome is NotUploaded.
    QCOMPARE(failure.isEmpty(), !refused);
    QCOMPARE(seen.size(), sourceExists ? 1 : 0);
    if (!sourceExists) {
        QCOMPARE(await(w->t.pages.attachments().replace(w->owner, w->oldUrl, source, QStringLiteral("new.pdf"), write)),
                 AttachmentsService::Replacement::NotUploaded);
        QVERIFY(seen.isEmpty());
        QCOMPARE(storedUrl(*w), w->oldUrl);
        QVERIFY(stored(*w, w->oldUrl));
        return;
    }
    const QString newUrl = seen.first();
    // Example: on the "written" row the record names newUrl, the old file is gone and the new one
    // is stored; on the "write refused" row the record keeps oldUrl, the old file stays and the
    // new one is gone.
    QCOMPARE(storedUrl(*w), refused ? w->oldUrl : newUrl);
    QCOMPARE(stored(*w, w->oldUrl), refused);
    QCOMPARE(stored(*w, newUrl), !refused);

    // An addition follows the same order: the upload goes when no record
    // can name it.
    seen.clear();
    // The same source and write are reused; on the refused row the uploaded file must not stay
    // once the write fails.
    const QString added = failureOf(w->t.pages.attachments().add(w->owner, source, QStringLiteral("more.pdf"), write));
    QCOMPARE(added.isEmpty(), !refused);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(stored(*w, seen.first()), !refused);
}

void TestAttachments::remove_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("expense");
    for (const char *store : {"embedded", "s3rver"}) {
        QTest::addRow("%s, written", store) << store << "x1";
        QTest::addRow("%s, write refused", store) << store << "missing";
    }
}

// The file goes only after the record stops naming it.
void TestAttachments::remove()
{
    QFETCH(QString, store);
    QFETCH(QString, expense);
    if (store == QLatin1String("s3rver") && !m_s3.available())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    auto w = world(store);
    FirestoreService *firestore = w->firestore.get();
    // Clears every document of the chosen expense; for "missing" the transaction fails, so x1
    // keeps its document.
    const AttachmentsService::Unlink unlink = [firestore, expense] {
        const std::function<Expense(Expense)> change = [](Expense e) {
            e.documents.clear();
            return e;
        };
        return firestore->modifyExpense(expense, change);
    };
    const bool refused = expense != QLatin1String("x1");
    const QString url = w->oldUrl;
    bool gone = false;
    AttachmentsService &attachments = w->t.pages.attachments();
    // gone is set only if remove completes; on a failure it keeps false, which the check below
    // expects on the refused row.
    const auto run = [&]() -> QCoro::Task<void> { gone = co_await attachments.remove(url, unlink); };
    const QString failure = failureOf(run());
    QCOMPARE(failure.isEmpty(), !refused);
    QCOMPARE(gone, !refused);
    QCOMPARE(stored(*w, url), refused);
    // x1 is read even on the refused row, where the unlink targeted "missing" and x1 still lists
    // its one document.
    const Value documents = w->t.read(kExpenses, QStringLiteral("x1")).value(QStringLiteral("documents"));
    QCOMPARE(documents.listIf()->isEmpty(), !refused);
}

QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
