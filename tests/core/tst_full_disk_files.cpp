// Every file the program writes, written on a disk that fills up: each
// write is made while no file may grow past one byte (RLIMIT_FSIZE, with
// SIGXFSZ ignored, fails every write past it as a disk without room does).
// The call fails, a file it was to replace keeps its bytes, no empty, cut or
// temporary file is left beside it, and where the failure's words reach the
// user they say that the disk is full, in French.
#include "backends/cloud/s3_object_storage.h"
#include "backends/cloud/token_store.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "backends/http_client.h"
#include "base/failure.h"
#include "base/value_codec.h"
#include "documents/partner_contract.h"
#include "documents/pdf_export_service.h"
#include "partner_home/partner_home_model.h"
#include "profile/profile_page_model.h"
#include "services/r2_service.h"
#include "shell/home_page_model.h"
#include "support/embedded_data.h"
#include "support/local_http_server.h"
#include "support/local_worker_fixture.h"
#include "support/page_fixture.h"
#include "support/test_backends.h"
#include "support/worker_requests.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

// While it lives, no file of the process may grow past bytes: a write past
// them fails (EFBIG) as on a full disk. Only around the write under test:
// the test itself writes files.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        const rlimit limit{bytes, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_before); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before{};
};

// What a write on the full disk did.
struct Outcome {
    QString skip;   // why the row cannot run here
    QString target; // the file it was to write; empty when its name is its own
    QByteArray old; // the target's bytes before; null when there was none
    QString folder; // where it writes: nothing may appear or go there
    QStringList before;
    // How the call said it failed: the failure's text or the notice shown;
    // empty when it said it succeeded.
    QString failure;
    std::shared_ptr<void> keep; // what holds the folder until it is checked
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The outcome of a write to target, whose old bytes are put there first.
Outcome replacing(const QString &target, const QByteArray &old = "les anciens octets, entiers")
{
    Outcome o;
    o.target = target;
    o.old = old;
    o.folder = QFileInfo(target).absolutePath();
    writeFile(target, old);
    o.before = entries(o.folder);
    return o;
}

// The outcome of a write of a new file into folder.
Outcome creatingIn(const QString &folder)
{
    Outcome o;
    o.folder = folder;
    QDir().mkpath(folder);
    o.before = entries(folder);
    return o;
}

// The failure a task raised: its code and message for a storage failure
// (whose words the services keep to the log), its text otherwise; empty
// when it ran through.
template <typename T>
QString failureOfTask(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const Failure &f) {
        return f.domain() == Failure::Domain::Storage ? f.code() + QStringLiteral(": ") + f.message() : f.text();
    } catch (const std::exception &e) {
        return errorText(e);
    }
    return QString();
}

const QString kPdfFull = QStringLiteral("le disque est plein. ") + diskfull::freeSomeRoom();

// A small PDF: below the 16 KiB that Qt keeps before it writes.
const QByteArray kPdf = "%PDF-1.4 le nouveau document\n%%EOF\n";

// The partner's home over the embedded store, its contract stored or given
// by a web address, its Downloads folder a temporary one.
struct PartnerHome : PageFixture {
    FolderStorage storage{t.dir.path(), QStringLiteral("documents")};
    QTemporaryDir downloads;

    PartnerHome()
    {
        t.backends.storage = &storage;
        PdfExportService::overrideFolders(PdfExportService::Folders{downloads.path(), downloads.path()});
        PdfExportService::overrideOpener([](const QString &) { return true; });
        t.put("Entreprises", "ent1", ValueMap{{"userId", "u1"}, {"name", "Kora Services"}});
        t.put("Utilisateurs", "u1", ValueMap{{"entrepriseId", "ent1"}, {"role", "partner"}});
        t.accounts.user = AuthUser{"u1", QStringLiteral("awa@kora.test"), QStringLiteral("Awa")};
    }
    ~PartnerHome()
    {
        PdfExportService::overrideFolders(std::nullopt);
        PdfExportService::overrideOpener({});
    }

    void partner(const QString &contractUrl)
    {
        const ValueMap contract{{"id", "d1"}, {"name", "brivane-kora.pdf"}, {"url", contractUrl}};
        t.put("Partenaires", "p1",
              ValueMap{{"enterpriseId", "operator"},
                       {"partnerEnterpriseId", "ent1"},
                       {"name", "Awa Koné"},
                       {"company", "Kora"},
                       {"plan", "1_year"},
                       {"amount", 100000.0},
                       {"createdAt", t.clock.now().toIso8601()},
                       {"documents", ValueList{contract}}});
    }

    // Opens the contract while the disk is full; the notice it gave.
    Outcome open()
    {
        HomePageModel main(ctx, true, t.clock);
        await(main.load());
        PartnerHomeModel &home = PartnerHomeModel::of(ctx, main);
        QSignalSpy notices(&home, &PartnerHomeModel::notice);
        Outcome o = replacing(QDir(downloads.path()).filePath(QStringLiteral("brivane-kora.pdf")));
        {
            FileSizeLimit full(1);
            await(home.openPartnerContract());
        }
        const bool failed =
            notices.size() == 1
            && notices.first().at(1).value<PartnerHomeModel::NoticeKind>() != PartnerHomeModel::NoticeKind::Success;
        o.failure = failed ? notices.first().at(0).toString() : QString();
        return o;
    }
};

// The program's own website worker with two enterprises, the first one's
// site published and its owner signed in.
struct Sites {
    LocalWorkerFixture f;
    QString awa = f.addEnterprise(QStringLiteral("awa@mode.test"), QStringLiteral("Boutique Awa Mode"));
    QString baobab = f.addEnterprise(QStringLiteral("chef@baobab.test"), QStringLiteral("Restaurant Le Baobab"));

    Sites()
    {
        f.signIn(QStringLiteral("awa@mode.test"));
        post("/deploy-test", ValueMap{{"enterpriseId", awa}, {"siteId", "brivane-awa"}, {"name", "Awa"}});
    }

    // The error the worker answered, or empty for a success.
    QString post(const QString &path, const ValueMap &body)
    {
        HttpClient http;
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(f.backends().websiteWorkerBaseUrl() + path);
        request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + f.token().toUtf8()));
        request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        request.body = codec::toJson(Value(body)).toUtf8();
        const HttpResponse r = await(http.send(request));
        if (r.status == 200)
            return QString();
        const QString error = QJsonDocument::fromJson(r.body).object().value("error").toString();
        return error.isEmpty() ? QStringLiteral("status %1").arg(r.status) : error;
    }
};

using Write = std::function<Outcome()>;

} // namespace

Q_DECLARE_METATYPE(Write)

class TestFullDiskFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A write past the limit fails with EFBIG instead of ending the process.
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }

    void aFailedWriteLeavesTheFileAsItWas_data();
    void aFailedWriteLeavesTheFileAsItWas();
};

void TestFullDiskFiles::aFailedWriteLeavesTheFileAsItWas_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("words"); // what the failure says; empty where no words reach the user

    QTest::newRow("a logo chosen in the enterprise's profile") << Write([] {
        auto p = std::make_shared<PageFixture>();
        FolderImageHost images(p->t.dir.path(), p->t.clock);
        p->t.backends.images = &images;
        p->t.put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", "Kora Services"}});
        p->t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
        p->t.accounts.user = AuthUser{"owner", QStringLiteral("owner@kora.test"), QStringLiteral("Awa")};
        ProfilePageModel model(p->ctx);
        await(model.start());
        QStringList notices;
        QObject::connect(&model, &ProfilePageModel::notice, &model,
                         [&notices](const QString &text, ProfilePageModel::NoticeForm, int) { notices << text; });
        const QString logo = p->t.dir.filePath(QStringLiteral("logo.png"));
        writeFile(logo, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'L'));
        Outcome o = creatingIn(images.imagesDir());
        o.keep = p;
        std::optional<QString> address;
        {
            FileSizeLimit full(1);
            address = await(model.uploadLogo(logo));
        }
        o.failure = address ? QString() : notices.value(notices.size() - 1);
        p->t.backends.images = nullptr;
        return o;
    }) << QStringLiteral("Échec du téléchargement du logo. ") + diskfull::dataText();

    QTest::newRow("a stored document copied out of the store") << Write([] {
        auto e = std::make_shared<EmbeddedData>(QStringLiteral("operator"));
        const QString key = QStringLiteral("DocumentsOfficiels/p1/1700000000000.pdf");
        await(e->storage->put(key, kPdf));
        Outcome o = replacing(e->t.dir.filePath(QStringLiteral("copies/contrat.pdf")));
        o.keep = e;
        FileSizeLimit full(1);
        o.failure = failureOfTask(e->storage->download(key, o.target));
        return o;
    }) << QString::fromLatin1(diskfull::kCode) + QStringLiteral(": ");

    QTest::newRow("a document stored") << Write([] {
        auto e = std::make_shared<EmbeddedData>(QStringLiteral("operator"));
        R2Service files(e->storage.get(), e->t.clock);
        const QString document = e->t.dir.filePath(QStringLiteral("devis.pdf"));
        writeFile(document, kPdf);
        const std::optional<QString> first = await(files.uploadFile(QStringLiteral("p1"), document, "devis.pdf"));
        Outcome o = creatingIn(e->folder->filePath(QStringLiteral("DocumentsOfficiels/p1")));
        o.keep = e;
        o.skip = first ? QString() : QStringLiteral("the first document was not stored");
        FileSizeLimit full(1);
        const std::optional<QString> second = await(files.uploadFile(QStringLiteral("p1"), document, "devis.pdf"));
        o.failure = second ? QString() : QStringLiteral("no address");
        return o;
    }) << QString();

    const auto putInTheStore = [](bool fromFile) {
        return Write([fromFile] {
            auto e = std::make_shared<EmbeddedData>(QStringLiteral("operator"));
            const QString document = e->t.dir.filePath(QStringLiteral("devis.pdf"));
            writeFile(document, kPdf);
            Outcome o = creatingIn(e->folder->filePath(QStringLiteral("DocumentsOfficiels/p1")));
            o.keep = e;
            const QString key = QStringLiteral("DocumentsOfficiels/p1/1700000000000.pdf");
            FileSizeLimit full(1);
            o.failure = fromFile ? failureOfTask(e->storage->putFile(key, document))
                                 : failureOfTask(e->storage->put(key, kPdf));
            return o;
        });
    };
    QTest::newRow("an object stored from its file")
        << putInTheStore(true) << QString::fromLatin1(diskfull::kCode) + QStringLiteral(": ");
    QTest::newRow("an object stored from its bytes")
        << putInTheStore(false) << QString::fromLatin1(diskfull::kCode) + QStringLiteral(": ");

    QTest::newRow("the sites' registry, as a site is published") << Write([] {
        auto s = std::make_shared<Sites>();
        const QString registry = s->f.worker().registryFile();
        Outcome o = replacing(registry, readFile(registry));
        o.keep = s;
        s->f.signOut();
        s->f.signIn(QStringLiteral("chef@baobab.test"));
        FileSizeLimit full(1);
        o.failure = s->post("/deploy-test", ValueMap{{"enterpriseId", s->baobab}, {"siteId", "brivane-baobab"}});
        return o;
    }) << diskfull::dataText();

    QTest::newRow("a published site's page, as the site is updated") << Write([] {
        auto s = std::make_shared<Sites>();
        const QString page = QDir(s->f.worker().sitesDirectory()).filePath(QStringLiteral("brivane-awa/index.html"));
        Outcome o = replacing(page, readFile(page));
        o.keep = s;
        o.folder = s->f.worker().sitesDirectory();
        o.before = entries(o.folder);
        FileSizeLimit full(1);
        o.failure = s->post("/update-site", ValueMap{{"enterpriseId", s->awa}});
        return o;
    }) << diskfull::dataText();

    QTest::newRow("the website worker's port") << Write([] {
        auto s = std::make_shared<Sites>();
        const QString file = s->f.worker().portFile();
        const quint16 kept = s->f.worker().port();
        s->f.reopen();
        // Its port taken, the worker opens another one and keeps it.
        QTcpServer other;
        other.listen(QHostAddress::LocalHost, kept);
        Outcome o = replacing(file, readFile(file));
        o.keep = s;
        LogCapture log;
        {
            FileSizeLimit full(1);
            const quint16 port = QUrl(s->f.backends().websiteWorkerBaseUrl()).port();
            // The port is written on the worker's files thread before the
            // page it then serves is read there.
            worker_requests::raw(port, worker_requests::get("brivane-awa", port));
        }
        o.skip = other.isListening() ? QString() : QStringLiteral("the kept port could not be taken");
        o.failure = log.contains(QStringLiteral("the port cannot be kept")) ? QStringLiteral("logged") : QString();
        return o;
    }) << QString();

    QTest::newRow("a message of the outbox") << Write([] {
        auto e = std::make_shared<EmbeddedData>(QStringLiteral("operator"));
        await(e->auth->signUpWithEmailAndPassword(QStringLiteral("awa@kora.test"), QStringLiteral("secret-awa")));
        Outcome o = creatingIn(e->t.dir.filePath(QStringLiteral("outbox")));
        o.keep = e;
        FileSizeLimit full(1);
        o.failure = failureOfTask(e->accounts->sendEmailVerification());
        return o;
    }) << diskfull::dataText();

    QTest::newRow("a password reset's message") << Write([] {
        auto e = std::make_shared<EmbeddedData>(QStringLiteral("operator"));
        await(e->auth->signUpWithEmailAndPassword(QStringLiteral("awa@kora.test"), QStringLiteral("secret-awa")));
        await(e->accounts->signOut());
        Outcome o = creatingIn(e->t.dir.filePath(QStringLiteral("outbox")));
        o.keep = e;
        FileSizeLimit full(1);
        o.failure = failureOfTask(e->accounts->sendPasswordResetEmail(QStringLiteral("awa@kora.test")));
        return o;
    }) << diskfull::dataText();

    using SavePdf = std::function<QCoro::Task<QString>(QByteArray bytes, QString name)>;
    const auto savedInDownloads = [](SavePdf save) {
        return Write([save] {
            auto downloads = std::make_shared<QTemporaryDir>();
            PdfExportService::overrideFolders(PdfExportService::Folders{downloads->path(), downloads->path()});
            Outcome o = replacing(QDir(downloads->path()).filePath(QStringLiteral("document.pdf")));
            o.keep = downloads;
            {
                FileSizeLimit full(1);
                o.failure = failureOfTask(save(kPdf, QStringLiteral("document.pdf")));
            }
            PdfExportService::overrideFolders(std::nullopt);
            return o;
        });
    };
    QTest::newRow("a report saved as a PDF") << savedInDownloads(PdfExportService::save) << kPdfFull;
    QTest::newRow("a partner's contract saved as a PDF") << savedInDownloads(contract::saveToDownloads) << kPdfFull;

    QTest::newRow("the partner's contract downloaded from a web address") << Write([] {
        auto h = std::make_shared<PartnerHome>();
        LocalHttpServer server([](const RecordedRequest &) { return CannedAnswer{200, "application/pdf", kPdf}; });
        h->partner(server.baseUrl() + QStringLiteral("/contrat.pdf"));
        Outcome o = h->open();
        o.keep = h;
        return o;
    }) << PartnerHomeModel::contractFailedPrefix() + QStringLiteral("Impossible d'enregistrer");

    QTest::newRow("the partner's contract downloaded from the store") << Write([] {
        auto h = std::make_shared<PartnerHome>();
        const QString key = QStringLiteral("DocumentsOfficiels/p1/1700000000000.pdf");
        await(h->storage.put(key, kPdf));
        h->partner(await(h->storage.downloadAddress(key)));
        Outcome o = h->open();
        o.keep = h;
        return o;
    }) << kPdfFull;

    QTest::newRow("the cloud session kept in a file") << Write([] {
        auto dir = std::make_shared<QTemporaryDir>();
        FileTokenStore store(dir->filePath(QStringLiteral("session-demo.token")));
        Outcome o = replacing(store.path(), "le-jeton-d-avant");
        o.keep = dir;
        FileSizeLimit full(1);
        const bool written = store.write(QStringLiteral("le-jeton-qui-suit-et-qui-est-plus-long"));
        o.failure = written ? QString() : QStringLiteral("not written");
        return o;
    }) << QString();

    QTest::newRow("an object of the cloud store downloaded") << Write([] {
        Outcome o;
        S3rverBucket bucket;
        const QString made = bucket.create(QStringLiteral("disk-"));
        if (!bucket.available() || !made.isEmpty()) {
            o.skip = made.isEmpty() ? QStringLiteral("no s3rver (BV_TEST_S3_ENDPOINT)") : made;
            return o;
        }
        InstallationSettings settings;
        settings.storageEndpointHost = QStringLiteral("127.0.0.1");
        settings.storageEndpointPort = bucket.port;
        settings.storageUseTls = false;
        settings.storageAccessKeyId = QStringLiteral("S3RVER");
        settings.storageSecretAccessKey = QString(64, u'a');
        settings.documentsBucket = bucket.name;
        S3ObjectStorage store(settings);
        const QString key = QStringLiteral("DocumentsOfficiels/p1/1700000000000.pdf");
        await(store.put(key, kPdf));
        auto dir = std::make_shared<QTemporaryDir>();
        o = replacing(dir->filePath(QStringLiteral("contrat.pdf")));
        o.keep = dir;
        {
            FileSizeLimit full(1);
            o.failure = failureOfTask(store.download(key, o.target));
        }
        bucket.drop();
        return o;
    }) << QString::fromLatin1(diskfull::kCode) + QStringLiteral(": ");
}

void TestFullDiskFiles::aFailedWriteLeavesTheFileAsItWas()
{
    QFETCH(Write, write);
    QFETCH(QString, words);
    const Outcome o = write();
    if (!o.skip.isEmpty())
        QSKIP(qPrintable(o.skip));
    if (!o.target.isEmpty()) {
        QCOMPARE(QFileInfo::exists(o.target), !o.old.isNull());
        QCOMPARE(readFile(o.target), o.old);
    }
    if (!o.folder.isEmpty())
        QCOMPARE(entries(o.folder), o.before);
    QVERIFY2(!o.failure.isEmpty(), "the write was said to succeed");
    if (!words.isEmpty())
        QVERIFY2(o.failure.contains(words), qPrintable(o.failure));
}

QTEST_MAIN(TestFullDiskFiles)
#include "tst_full_disk_files.moc"
