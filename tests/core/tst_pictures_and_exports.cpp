// Where pictures may come from, and where exported documents go.
#include "backends/backends.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "documents/pdf_export_service.h"
#include "services/picture_source.h"
#include "services/r2_service.h"
#include "support/local_http_server.h"
#include "support/test_backends.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

// Each test builds its own temporary folders. The only state shared between tests is the folder
// and opener overrides of PdfExportService, which each test resets at its end, and XDG_CACHE_HOME,
// which is restored.
class PicturesAndExportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictureAddresses_data();
    void pictureAddresses();
    void picturesInAnyDataFolder_data();
    void picturesInAnyDataFolder();
    void pictureOverHttp();
    void cleanFileName_data();
    void cleanFileName();
    void saveFallsBackAndReplaces();
    void openRefusalNamesTheFile();
    void viewedCopiesAreTheUsersOwn();

private:
    // The permission bits of a path, links not followed.
    static int modeOf(const QString &path)
    {
        struct stat info {};
        // lstat reports a link's own mode rather than its target's; the mask keeps the permission,
        // setuid, setgid and sticky bits and drops the file type; -1 when the path does not exist.
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // A failed QVERIFY here records the failure and returns from this helper, not from the
        // calling test.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

void PicturesAndExportsTest::pictureAddresses_data()
{
    // Without the "@" prefix the path is joined to the temporary folder and made into a file URL.
    QTest::addColumn<QString>("relative"); // under the temporary folder; "@" prefix: a literal address
    QTest::addColumn<int>("outcome");
    const int loaded = int(PictureBytes::Outcome::Loaded);
    const int refused = int(PictureBytes::Outcome::Refused);
    const int missing = int(PictureBytes::Outcome::NotFound);
    QTest::newRow("inside the image folder") << "images/logo.png" << loaded;
    QTest::newRow("gone from the image folder") << "images/gone.png" << missing;
    // Only files inside the image folder load; a missing one there is NotFound, and everything
    // else is Refused rather than NotFound.
    QTest::newRow("beside the folder") << "secret.txt" << refused;
    QTest::newRow("dot-dot out of the folder") << "images/../secret.txt" << refused;
    // link.png lies inside the image folder but points at secret.txt outside it, so a check on the
    // path text alone would let it through.
    QTest::newRow("link leading out") << "images/link.png" << refused;
    QTest::newRow("qrc") << "@qrc:/images/logo.png" << refused;
    QTest::newRow("data") << "@data:image/png;base64,AAAA" << refused;
    QTest::newRow("ftp") << "@ftp://example.com/a.png" << refused;
    // Text that does not parse as an address is refused too, not treated as missing.
    QTest::newRow("not an address") << "@::::" << refused;
}

void PicturesAndExportsTest::pictureAddresses()
{
    QFETCH(QString, relative);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("images"));
    writeFile(dir.filePath(QStringLiteral("images/logo.png")), "png bytes");
    writeFile(dir.filePath(QStringLiteral("secret.txt")), "secret");
    QFile::link(dir.filePath(QStringLiteral("secret.txt")), dir.filePath(QStringLiteral("images/link.png")));

    const QString address = relative.startsWith(QLatin1Char('@'))
                                ? relative.mid(1)
                                : QUrl::fromLocalFile(dir.path() + QLatin1Char('/') + relative).toString();
    // The second argument is the only folder file addresses may be read from.
    const PictureBytes picture = await(PictureSource::fetch(address, dir.filePath(QStringLiteral("images")), 2000));
    QCOMPARE(int(picture.outcome), outcome);
    // Any outcome other than Loaded must come with no bytes.
    if (outcome == int(PictureBytes::Outcome::Loaded))
        QCOMPARE(picture.bytes, QByteArray("png bytes"));
    else
        QVERIFY(picture.bytes.isEmpty());
}

// A picture stored by the image host, or by earlier runs (blanks and
// accents as they are, "#" and "%" escaped), loads from a data folder whatever
// its name, as the default one ("Brivane Vedureve") has a blank; a file
// outside the image folder stays refused however its address is spelled.
void PicturesAndExportsTest::picturesInAnyDataFolder_data()
{
    QTest::addColumn<QString>("folder"); // the data folder's name
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("outcome");
    const int loaded = int(PictureBytes::Outcome::Loaded);
    const int refused = int(PictureBytes::Outcome::Refused);
    // A blank, an accent, "#" and "%" are characters a file URL has to escape or may read as a
    // fragment or an escape; the last name combines them all.
    const QStringList folders{QStringLiteral("Brivane Vedureve"), QStringLiteral("Thiès"), QStringLiteral("dossier#1"),
                              QStringLiteral("100%"), QStringLiteral("Épargne #2 à 100 %")};
    // Each entry: the spelling's name, whether isUsable must accept it, and the outcome fetch must
    // give; only the first two load.
    const QList<std::tuple<const char *, bool, int>> spellings{
        {"uploaded", true, loaded},
        {"stored by earlier runs", true, loaded},
        {"beside the image folder", false, refused},
        {"beside the image folder, escaped", false, refused},
        {"dot-dot out", false, refused},
        {"escaped dot-dot out", false, refused},
        {"escaped slash out", false, refused},
        {"link leading out", false, refused},
    };
    // Every folder with every spelling: 5 × 8 = 40 rows, named "folder: spelling".
    for (const QString &folder : folders) {
        for (const auto &[spelling, usable, outcome] : spellings)
            QTest::addRow("%s: %s", qPrintable(folder), spelling)
                << folder << QString::fromLatin1(spelling) << usable << outcome;
    }
}

void PicturesAndExportsTest::picturesInAnyDataFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, spelling);
    QFETCH(bool, usable);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString root = dir.filePath(folder);
    FolderImageHost host(root);
    // The host is rooted at a folder not yet made; its upload gives the first address tested.
    const std::optional<QString> uploaded = await(host.uploadImage("GIF89a picture"));
    QVERIFY(uploaded);
    // The folder the host keeps pictures in, and the only one fetch is allowed to read.
    const QString images = host.localFolder();
    writeFile(QDir(images).filePath(QStringLiteral("logo.png")), "GIF89a picture");
    writeFile(QDir(root).filePath(QStringLiteral("secret.txt")), "secret");
    QVERIFY(QFile::link(QDir(root).filePath(QStringLiteral("secret.txt")), QDir(images).filePath("link.png")));

    // The forms QUrl gives: as earlier runs stored them, and fully escaped.
    const auto stored = [](const QString &path) { return QUrl::fromLocalFile(path).toString(); };
    // toEncoded percent-encodes blanks and non-ASCII characters as well, where toString leaves
    // them as they are.
    const auto escaped = [](const QString &path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); };
    const QMap<QString, QString> addresses{
        {QStringLiteral("uploaded"), *uploaded},
        {QStringLiteral("stored by earlier runs"), stored(QDir(images).filePath(QStringLiteral("logo.png")))},
        {QStringLiteral("beside the image folder"), stored(QDir(root).filePath(QStringLiteral("secret.txt")))},
        {QStringLiteral("beside the image folder, escaped"),
         escaped(QDir(root).filePath(QStringLiteral("secret.txt")))},
        {QStringLiteral("dot-dot out"), stored(images) + QStringLiteral("/../secret.txt")},
        {QStringLiteral("escaped dot-dot out"), escaped(images) + QStringLiteral("/%2E%2E/secret.txt")},
        {QStringLiteral("escaped slash out"), escaped(images) + QStringLiteral("%2F..%2Fsecret.txt")},
        {QStringLiteral("link leading out"), stored(QDir(images).filePath(QStringLiteral("link.png")))},
    };
    const QString address = addresses.value(spelling);
    // An empty address would mean a spelling named in the data table is absent from this map.
    QVERIFY(!address.isEmpty());

    // isUsable, which reads nothing, must agree with what fetch decides.
    QCOMPARE(PictureSource::isUsable(address, images), usable);
    const PictureBytes picture = await(PictureSource::fetch(address, images, 2000));
    QCOMPARE(int(picture.outcome), outcome);
    QCOMPARE(picture.bytes,
             outcome == int(PictureBytes::Outcome::Loaded) ? QByteArray("GIF89a picture") : QByteArray());
    // A new upload's address is read as it is by a strict reader as well.
    if (spelling == QLatin1String("uploaded"))
        QVERIFY2(QUrl(address, QUrl::StrictMode).isValid(), qPrintable(address));
}

void PicturesAndExportsTest::pictureOverHttp()
{
    LocalHttpServer server([](const RecordedRequest &request) {
        if (request.target == "/logo.png")
            return CannedAnswer{200, "image/png", "image"};
        if (request.target == "/silent")
            return CannedAnswer{200, "image/png", "", CannedAnswer::Mode::Silent};
        // Any target other than the two above gets a 404.
        return CannedAnswer{404, "text/plain", "no"};
    });
    // An HTTP address needs no image folder, so it is left empty.
    PictureBytes picture = await(PictureSource::fetch(server.baseUrl() + QStringLiteral("/logo.png"), QString(), 2000));
    QCOMPARE(int(picture.outcome), int(PictureBytes::Outcome::Loaded));
    QCOMPARE(picture.bytes, QByteArray("image"));
    picture = await(PictureSource::fetch(server.baseUrl() + QStringLiteral("/missing.png"), QString(), 2000));
    // A 404 maps to NotFound, not to a Failure.
    QCOMPARE(int(picture.outcome), int(PictureBytes::Outcome::NotFound));
    // A host that does not answer, or refuses the connection, is a failure.
    QVERIFY_THROWS_EXCEPTION(Failure,
                             await(PictureSource::fetch(server.baseUrl() + QStringLiteral("/silent"), QString(), 300)));
    // closedPort gives a port with no listener, so the connection is refused.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/a.png").arg(LocalHttpServer::closedPort());
    QVERIFY_THROWS_EXCEPTION(Failure, await(PictureSource::fetch(closed, QString(), 2000)));
}

void PicturesAndExportsTest::cleanFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Rapport_Employes_1.pdf"
                           << "Rapport_Employes_1.pdf";
    // Each forbidden character becomes "_" in place: ":" and "/" each give one underscore, so the
    // length is kept.
    QTest::newRow("colon and slash") << "Rapport_Bilan: T1/2025_5.pdf"
                                     << "Rapport_Bilan_ T1_2025_5.pdf";
    QTest::newRow("every forbidden character") << "a<b>c:d\"e/f\\g|h?i*j.pdf"
                                               << "a_b_c_d_e_f_g_h_i_j.pdf";
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x01.pdf") << "a_b_c_.pdf";
    // An empty name, ".", and ".." fall back to "document.pdf".
    QTest::newRow("empty") << ""
                           << "document.pdf";
    QTest::newRow("dot") << "."
                         << "document.pdf";
    QTest::newRow("dot dot") << ".."
                             << "document.pdf";
    // 252 + 4 = 256 bytes is one too many, so one "a" is cut before ".pdf", giving 255.
    QTest::newRow("256 bytes") << QString(252, QLatin1Char('a')) + QStringLiteral(".pdf")
                               << QString(251, QLatin1Char('a')) + QStringLiteral(".pdf");
    QTest::newRow("255 bytes kept") << QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")
                                    << QString(251, QLatin1Char('a')) + QStringLiteral(".pdf");
    QTest::newRow("long accented name cut on a character")
        << QString(200, QChar(0xE9)) << QString(125, QChar(0xE9)) + QStringLiteral(".pdf");
}

void PicturesAndExportsTest::cleanFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString cleaned = PdfExportService::cleanFileName(name);
    QCOMPARE(cleaned, expected);
    // The 255-byte limit must hold for every row, not only the long ones.
    QVERIFY(cleaned.toUtf8().size() <= 255);
}

void PicturesAndExportsTest::saveFallsBackAndReplaces()
{
    QTemporaryDir dir;
    const QString downloads = dir.filePath(QStringLiteral("Downloads"));
    const QString documents = dir.filePath(QStringLiteral("Documents/deep"));
    // No Downloads folder: the documents folder, created.
    PdfExportService::overrideFolders(PdfExportService::Folders{downloads, documents});
    QString path = await(PdfExportService::save("one", QStringLiteral("a:b.pdf")));
    // "Documents/deep" did not exist; save creates it, and the name is cleaned as cleanFileName
    // does.
    QCOMPARE(path, QDir(documents).filePath(QStringLiteral("a_b.pdf")));
    // Once Downloads exists it is used, and a file of the same name is replaced.
    QDir().mkpath(downloads);
    await(PdfExportService::save("first", QStringLiteral("r.pdf")));
    // A second save under the same name overwrites the file: the path does not change and its
    // content is the new one.
    path = await(PdfExportService::save("second", QStringLiteral("r.pdf")));
    QCOMPARE(path, QDir(downloads).filePath(QStringLiteral("r.pdf")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("second"));
    // Neither folder: a failure, nothing written.
    PdfExportService::overrideFolders(PdfExportService::Folders{QString(), QString()});
    // With both folders empty the save throws, so no path is returned.
    QVERIFY_THROWS_EXCEPTION(Failure, await(PdfExportService::save("x", QStringLiteral("x.pdf"))));
    PdfExportService::overrideFolders(std::nullopt);
}

void PicturesAndExportsTest::openRefusalNamesTheFile()
{
    QString opened;
    PdfExportService::overrideOpener([&](const QString &path) {
        opened = path;
        // Returning false stands for an opener that refused the file.
        return false;
    });
    try {
        await(PdfExportService::open(QStringLiteral("/tmp/Rapport_X.pdf")));
        QFAIL("a refused opening must raise");
    } catch (const Failure &failure) {
        QVERIFY(failure.text().contains(QStringLiteral("Rapport_X.pdf")));
    }
    QCOMPARE(opened, QStringLiteral("/tmp/Rapport_X.pdf"));
    // An empty function removes the opener override.
    PdfExportService::overrideOpener({});
}

// Copies written to be opened go to a folder of the user's (0700), as files
// of the user's (0600), never into the shared temporary folder.
void PicturesAndExportsTest::viewedCopiesAreTheUsersOwn()
{
    TestBackends t;
    FolderStorage storage(t.dir.filePath(QStringLiteral("storage")), QStringLiteral("docs"));
    // The copies' bytes come from this folder store, where the object is put just below.
    t.backends.storage = &storage;
    R2Service &files = t.pages.r2();
    const QString key = QStringLiteral("DocumentsOfficiels/ent1/1700000000000.pdf");
    await(storage.put(key, "%PDF confidentiel"));

    // The default place: in the user's cache folder, made private.
    QTemporaryDir home;
    // A null value means the variable was unset, which is told apart from an empty one when it is
    // restored below.
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    // Without an argument the folder is made under the cache home and narrowed to 0700.
    const QString folder = PdfExportService::viewingFolder();
    QVERIFY2(folder.startsWith(home.path() + u'/'), qPrintable(folder));
    QCOMPARE(modeOf(folder), 0700);
    const std::optional<QString> copy =
        await(PdfExportService::fetchViewingCopy(files, key, QStringLiteral("1700000000000.pdf")));
    QVERIFY(copy);
    // The copy lands directly in the viewing folder, under the name given.
    QCOMPARE(QFileInfo(*copy).dir().path(), folder);
    QCOMPARE(modeOf(*copy), 0600);
    QFile read(*copy);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), QByteArray("%PDF confidentiel"));
    if (cacheBefore.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", cacheBefore);

    // A folder left open to others is narrowed; a copy replaced stays private.
    const QString open = home.filePath(QStringLiteral("ouvert"));
    QVERIFY(QDir().mkdir(open));
    // The folder is deliberately left readable by others before the copies are fetched into it.
    QVERIFY(::chmod(QFile::encodeName(open).constData(), 0755) == 0);
    QVERIFY(await(PdfExportService::fetchViewingCopy(files, key, QStringLiteral("a.pdf"), open)));
    // The second fetch under the same name replaces the first copy; both modes are checked only
    // afterwards.
    QVERIFY(await(PdfExportService::fetchViewingCopy(files, key, QStringLiteral("a.pdf"), open)));
    QCOMPARE(modeOf(open), 0700);
    QCOMPARE(modeOf(QDir(open).filePath(QStringLiteral("a.pdf"))), 0600);

    // A link in the folder's place, or a name that leaves the folder: no copy.
    const QString link = home.filePath(QStringLiteral("lien"));
    QVERIFY(QFile::link(open, link));
    // A link in the folder's place is refused with a Failure rather than followed.
    QVERIFY_THROWS_EXCEPTION(Failure, PdfExportService::viewingFolder(link));
    QVERIFY(!await(PdfExportService::fetchViewingCopy(files, key, QStringLiteral("b.pdf"), link)));
    // A name with a parent step would land in the home folder; no copy is made, and the check
    // below shows nothing was written there.
    QVERIFY(!await(PdfExportService::fetchViewingCopy(files, key, QStringLiteral("../b.pdf"), open)));
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("b.pdf"))));
}

QTEST_GUILESS_MAIN(PicturesAndExportsTest)
#include "tst_pictures_and_exports.moc"
