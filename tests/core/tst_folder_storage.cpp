// The embedded object store and image host: files under a data folder,
// keys that cannot leave it, and the addresses handed to the services.
#include "base/clock.h"
#include "base/failure.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"

#include "support/failure_code.h"
#include "support/test_backends.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <exception>

#include <sys/stat.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

const QString kBucket = QStringLiteral("brivane-business-docs");
const QString kKey = QStringLiteral("DocumentsOfficiels/P1/1700000000000.pdf");

} // namespace

class TestFolderStorage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString root() const { return m_dir->filePath(QStringLiteral("data")); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void putDownloadRemoveRoundTrip()
    {
        FolderStorage storage(root(), kBucket);
        // Passing the length keeps the bytes after the embedded NUL, which the plain C-string
        // constructor would drop, so the object is truly binary.
        const QByteArray pdf = QByteArray("%PDF-1.7\n\0\xff binary", 19);
        // codeOf gives an empty string when the call succeeds and the failure's code otherwise, so
        // comparing with QString() asserts success.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.put(kKey, pdf)), QString());
        // An object's file sits at data folder, then bucket, then the key taken as a relative
        // path, with the key's folders created by put.
        const QString stored = root() + u'/' + kBucket + u'/' + kKey;
        QCOMPARE(readFile(stored), pdf);

        // The copy goes into folders that do not exist yet.
        const QString copy = m_dir->filePath(QStringLiteral("export/sub/copy.pdf"));
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.download(kKey, copy)), QString());
        QCOMPARE(readFile(copy), pdf);

        // A second put never replaces the object; a download replaces the
        // copy.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.put(kKey, "%PDF-1.7 second version")),
                 QStringLiteral("already-exists"));
        QCOMPARE(readFile(stored), pdf);
        // Cutting the earlier copy to 3 bytes means the next check passes only if download
        // replaces the whole file, not if it leaves a stale one.
        QFile::resize(copy, 3);
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.download(kKey, copy)), QString());
        QCOMPARE(readFile(copy), pdf);
        // Hidden is included because a temporary file from the refused write could have a
        // dot-name; the object's own file must be the only entry.
        QCOMPARE(QDir(QFileInfo(stored).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(stored).fileName()}); // no file of the refused write is left

        QCOMPARE(codeOf(Failure::Domain::Storage, storage.remove(kKey)), QString());
        QVERIFY(!QFile::exists(stored));
        // After remove the object is gone, so download reports not-found rather than reading a
        // deleted file.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.download(kKey, copy)), QStringLiteral("not-found"));
        QCOMPARE(readFile(copy), pdf); // a failed download leaves the file alone
    }

    // A file is copied to its object on the store's thread, by the same
    // rule: never over an object, nothing of a failed write left.
    void putFileCopiesTheFile()
    {
        FolderStorage storage(root(), kBucket);
        QByteArray pdf;
        // 300000 bytes from a pattern with period 251, which no power-of-two chunk size divides,
        // so a chunk written twice or out of order would change the content.
        for (int i = 0; i < 300000; ++i) // more than one chunk
            pdf += char(i % 251);
        const QString source = m_dir->filePath(QStringLiteral("source.pdf"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
        file.close();

        QCOMPARE(codeOf(Failure::Domain::Storage, storage.putFile(kKey, source)), QString());
        const QString stored = root() + u'/' + kBucket + u'/' + kKey;
        QCOMPARE(readFile(stored), pdf);
        // putFile keeps put's rule: an existing object is never overwritten.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.putFile(kKey, source)), QStringLiteral("already-exists"));
        // A missing source file is reported as unknown, not as not-found, which here is kept for
        // missing objects.
        QCOMPARE(codeOf(Failure::Domain::Storage,
                        storage.putFile(QStringLiteral("DocumentsOfficiels/P1/2.pdf"), m_dir->filePath("none"))),
                 QStringLiteral("unknown"));
        // The key is checked before the source is read, so a bad key gives invalid-argument even
        // with a readable source.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.putFile(QStringLiteral("../out.pdf"), source)),
                 QStringLiteral("invalid-argument"));
        // None of the three refused putFile calls changed the stored object or left a partial file
        // beside it.
        QCOMPARE(readFile(stored), pdf);
        QCOMPARE(QDir(QFileInfo(stored).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(stored).fileName()});
    }

    // What a run stopped while writing an object left is removed when the
    // next run makes its store; objects and other files stay.
    void leftUploadsAreRemovedAtStart()
    {
        const QString bucket = root() + u'/' + kBucket;
        // Leftovers are names of the form .upload- with 16 hex digits inside the bucket, one in
        // each of two folders.
        const QStringList left{bucket + QStringLiteral("/DocumentsOfficiels/P1/.upload-0123456789abcdef"),
                               bucket + QStringLiteral("/DocumentsOfficiels/E2/.upload-fedcba9876543210")};
        // Kept files test the limits of the cleanup: a real object, an .upload- name without the
        // 16 hex digits, and a well-formed name in the data folder but outside the bucket.
        const QStringList kept{bucket + QStringLiteral("/DocumentsOfficiels/P1/1700000000000.pdf"),
                               bucket + QStringLiteral("/DocumentsOfficiels/P1/.upload-notes"),
                               root() + QStringLiteral("/.upload-0123456789abcdef")};
        for (const QString &path : left + kept) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("partial") == 7 && file.flush());
            // Each file is backdated an hour so it is clearly older than the store made below,
            // which is what marks an upload as left over.
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
        FolderStorage storage(root(), kBucket);
        // The cleanup runs on the store's thread after construction; waiting until idle makes the
        // existence checks see its finished result.
        storage.waitUntilIdle();
        for (const QString &path : left)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    // The run's own uploads are written once those leftovers are gone: an
    // object put at once, while many are being removed, is stored, and
    // none of the leftovers is still there when it is (a file system's
    // clock lags behind the system's, so an upload written beside the
    // removal could look older than the store and be removed midway).
    void uploadsWaitForTheLeftoversRemoval()
    {
        const QString bucket = root() + u'/' + kBucket;
        QStringList left;
        for (int i = 0; i < 1500; ++i) {
            // For example i = 31 gives folder Old1 and the name .upload-000000000000001f: width
            // 16, base 16, zero-padded, matching the leftover pattern.
            const QString path =
                bucket + QStringLiteral("/Old%1/.upload-%2").arg(i % 30).arg(i, 16, 16, QLatin1Char('0'));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
            left << path;
        }
        FolderStorage storage(root(), kBucket);
        // The put comes at once, with no waitUntilIdle, so it must be held until the removal of
        // all 1500 leftovers is done.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.put(kKey, "x")), QString());
        QCOMPARE(readFile(bucket + u'/' + kKey), QByteArray("x"));
        // Counting rather than stopping at the first survivor shows in a failure how many
        // leftovers were still there when the put returned.
        qsizetype remaining = 0;
        for (const QString &path : left)
            remaining += QFile::exists(path) ? 1 : 0;
        QCOMPARE(remaining, 0);
    }

    void missingObjects()
    {
        FolderStorage storage(root(), kBucket);
        // Removing an object that does not exist counts as success.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.remove(QStringLiteral("Nothing/here.pdf"))), QString());
        const QString target = m_dir->filePath(QStringLiteral("never.pdf"));
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.download(QStringLiteral("Nothing/here.pdf"), target)),
                 QStringLiteral("not-found"));
        // A failed download creates no target file, and so no parent folders in its place.
        QVERIFY(!QFile::exists(target));
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.openableAddress(QStringLiteral("Nothing/here.pdf"))),
                 QStringLiteral("not-found"));
        // A folder is not an object.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.put(kKey, "x")), QString());
        // A key that names an existing folder, made here by the put above, is treated as a missing
        // object.
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.download(QStringLiteral("DocumentsOfficiels/P1"), target)),
                 QStringLiteral("not-found"));
    }

    // Each row must be refused by every call: any ".." is refused even inside a name, as are a
    // backslash, "." parts, empty parts and a trailing slash.
    void keysCannotLeaveTheBucket_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("parent") << "../outside.pdf";
        QTest::newRow("parent inside") << "a/../../outside.pdf";
        QTest::newRow("only parent") << "..";
        QTest::newRow("dots in a name") << "a..b";
        QTest::newRow("backslash") << "a\\b.pdf";
        QTest::newRow("current") << "./a.pdf";
        QTest::newRow("current inside") << "a/./b.pdf";
        QTest::newRow("empty part") << "a//b.pdf";
        QTest::newRow("trailing slash") << "a/";
    }

    void keysCannotLeaveTheBucket()
    {
        QFETCH(QString, key);
        // The bucket sits two levels down so that "../" still lands inside
        // the temporary folder, where a stray file would show.
        FolderStorage storage(root() + QStringLiteral("/inner"), kBucket);
        const QString target = m_dir->filePath(QStringLiteral("target.pdf"));
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.put(key, "escaped")), QStringLiteral("invalid-argument"));
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.download(key, target)), QStringLiteral("invalid-argument"));
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.remove(key)), QStringLiteral("invalid-argument"));
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.downloadAddress(key)), QStringLiteral("invalid-argument"));
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.openableAddress(key)), QStringLiteral("invalid-argument"));

        // Any file anywhere under the temporary folder means a refused call still wrote something,
        // including inside the bucket itself.
        QDirIterator files(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
    }

    void downloadAddressGivesTheKeyBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        QTest::newRow("official document")
            << kKey << "bvstore://local/brivane-business-docs/DocumentsOfficiels/P1/1700000000000.pdf";
        QTest::newRow("single part") << "logo.png"
                                     << "bvstore://local/brivane-business-docs/logo.png";
        QTest::newRow("blank and accent") << "Devis/Été 2024.pdf"
                                          << "bvstore://local/brivane-business-docs/Devis/%C3%89t%C3%A9%202024.pdf";
        // For example É becomes its UTF-8 bytes %C3%89 and the blank %20, while # and ? become %23
        // and %3F so they are not read as a fragment or a query.
        QTest::newRow("reserved characters") << "a#b/c?d.pdf"
                                             << "bvstore://local/brivane-business-docs/a%23b/c%3Fd.pdf";
    }

    void downloadAddressGivesTheKeyBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, address);
        FolderStorage storage(root(), kBucket);
        // await runs the coroutine to its end and gives its value; here the call must succeed.
        const QString actual = await(storage.downloadAddress(key));
        QCOMPARE(actual, address);
        // The address gives back the key it was made from.
        QCOMPARE(objectKeyFromAddress(actual), key);
    }

    void openableAddressIsTheLocalFile()
    {
        FolderStorage storage(root(), kBucket);
        const QString key = QStringLiteral("Devis/Été 2024.pdf");
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.put(key, "devis")), QString());
        // The openable address is a file URL of the stored file itself, not a copy.
        const QUrl url(await(storage.openableAddress(key)));
        QVERIFY(url.isLocalFile());
        QCOMPARE(readFile(url.toLocalFile()), QByteArray("devis"));
    }

    // An object whose file is a link is read only where the link leads
    // inside the bucket: one that leads out (to the database beside it, to
    // any file of the user) is neither copied out nor handed to "Ouvrir".
    void linksThatLeadOutAreRefused_data()
    {
        QTest::addColumn<QString>("leadsTo"); // relative to the data folder
        QTest::addColumn<bool>("served");
        // Only a link whose end is inside the bucket is served; every other row is refused.
        QTest::newRow("another object") << kBucket + QStringLiteral("/Devis/devis.pdf") << true;
        QTest::newRow("the database beside the bucket") << "brivane.sqlite" << false;
        QTest::newRow("a file outside the data folder") << "../secret.txt" << false;
        // This sibling's name begins with the bucket's name, so a bare string-prefix test on the
        // resolved path would let it through.
        QTest::newRow("a bucket of the same name's start") << kBucket + QStringLiteral("-other/devis.pdf") << false;
        // Here the link is a folder on the object's path, not the object's file itself.
        QTest::newRow("a link that leads out through a folder") << "linked/devis.pdf" << false;
    }

    void linksThatLeadOutAreRefused()
    {
        QFETCH(QString, leadsTo);
        QFETCH(bool, served);
        FolderStorage storage(root(), kBucket);
        QCOMPARE(codeOf(Failure::Domain::Storage, storage.put(QStringLiteral("Devis/devis.pdf"), "devis")), QString());
        const QDir data(root());
        // Writes a file after creating its folders, reporting whether every byte was written.
        const auto make = [](const QString &path, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        // Set up the possible destinations: a database file beside the bucket, a secret file
        // outside the data folder, a sibling bucket, and a folder link named linked pointing at
        // that sibling.
        QVERIFY(make(data.filePath(QStringLiteral("brivane.sqlite")), "SQLite format 3"));
        QVERIFY(make(m_dir->filePath(QStringLiteral("secret.txt")), "secret"));
        QVERIFY(make(data.filePath(kBucket + QStringLiteral("-other/devis.pdf")), "other"));
        QVERIFY(QFile::link(data.filePath(kBucket + QStringLiteral("-other")),
                            data.filePath(QStringLiteral("linked"))));
        // cleanPath resolves "../secret.txt" without touching the disk, to the secret file in the
        // temporary folder.
        const QString target = QDir::cleanPath(data.filePath(leadsTo));
        // Read before any link is made; it is compared only for the served row.
        const QByteArray expected = readFile(target);
        QString key = kKey;
        // filePath gives a key's path on disk; its parent folder must exist before a link can be
        // placed at the key.
        QVERIFY(QDir().mkpath(QFileInfo(storage.filePath(kKey)).absolutePath()));
        // For the linked row, DocumentsOfficiels/P2 becomes a link to linked, itself a link to the
        // sibling bucket, so the file is reached through two links.
        if (leadsTo.startsWith(QLatin1String("linked/"))) {
            // The object's folder is the link, its file a plain one.
            key = QStringLiteral("DocumentsOfficiels/P2/devis.pdf");
            QVERIFY(QFile::link(data.filePath(QStringLiteral("linked")),
                                storage.filePath(QStringLiteral("DocumentsOfficiels/P2"))));
        } else {
            // In every other row the object's own file is a link to the target.
            QVERIFY(QFile::link(target, storage.filePath(kKey)));
        }

        const QString copy = m_dir->filePath(QStringLiteral("copies/copy.pdf"));
        QString text;
        // This codeOf overload also hands back the failure's text, checked below for the reason
        // given.
        const QString downloaded = codeOf(storage.download(key, copy), &text);
        const QString opened = codeOf(storage.openableAddress(key));
        if (served) {
            QCOMPARE(downloaded, QString());
            QCOMPARE(readFile(copy), expected);
            QCOMPARE(opened, QString());
        } else {
            QCOMPARE(downloaded, QStringLiteral("not-found"));
            // The refusal is explained as leading outside the store, though its code is the same
            // not-found as for a missing object.
            QVERIFY2(text.contains(QStringLiteral("leads outside the store")), qPrintable(text));
            QVERIFY(!QFile::exists(copy));
            QCOMPARE(opened, QStringLiteral("not-found"));
        }
    }

    void imageHostKeepsTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        // The extension comes from the first bytes of the content; a RIFF header alone is not
        // enough for webp, and unknown or empty content falls back to img.
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "png";
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10) << "jpg";
        QTest::newRow("gif") << QByteArray("GIF89a\x01\0\x01\0", 10) << "gif";
        QTest::newRow("webp") << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << "webp";
        QTest::newRow("riff but not webp") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << "img";
        QTest::newRow("unknown") << QByteArray("hello") << "img";
        QTest::newRow("empty") << QByteArray() << "img";
    }

    void imageHostKeepsTheBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        // With a fixed clock every name starts with the same milliseconds, 1700000000123, so only
        // the random part separates two uploads.
        const FixedClock clock(DateTime::fromMillisecondsSinceEpoch(1700000000123));
        FolderImageHost host(root(), clock);

        const auto first = await(host.uploadImage(bytes));
        const auto second = await(host.uploadImage(bytes));
        QVERIFY(first && second);
        // Two uploads of the same bytes at the same instant get different files; nothing is
        // replaced or shared.
        QVERIFY(*first != *second);
        const QUrl url(*first);
        QVERIFY(url.isLocalFile());
        const QFileInfo file(url.toLocalFile());
        // Images go into an images folder of the data folder.
        QCOMPARE(file.absolutePath(), QDir(root()).absoluteFilePath(QStringLiteral("images")));
        // The name is the clock's milliseconds, a dash, eight lowercase hex digits, then the
        // extension picked from the content.
        QVERIFY2(QRegularExpression(QStringLiteral("^1700000000123-[0-9a-f]{8}\\.") + extension + u'$')
                     .match(file.fileName())
                     .hasMatch(),
                 qPrintable(file.fileName()));
        QCOMPARE(readFile(file.filePath()), bytes);
    }

    // Every folder the store and the image host make is its owner's alone,
    // whatever the umask; a folder that was there is left as it was.
    void foldersMadeAreTheOwnersAlone_data()
    {
        QTest::addColumn<int>("umask");
        // Umask 022 would leave folders readable by group and others, so the store must set 0700
        // itself rather than rely on the umask.
        QTest::newRow("the usual umask") << 022;
        // Umask 0277 removes even the owner's write and search rights, so a folder made 0777 under
        // it would be 0500 and nothing could be written inside.
        QTest::newRow("a umask that takes the owner's own rights") << 0277;
    }

    void foldersMadeAreTheOwnersAlone()
    {
        QFETCH(int, umask);
        // Gives the permission bits of a path, or -1 if stat fails, so a missing folder fails the
        // check with a readable value.
        const auto mode = [](const QString &path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        // The existing parent is set to 0750; the last check shows that making folders under it
        // does not change it.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadGroup | QFile::ExeGroup));
        // The umask is process-wide; it is set only around the store and host calls and restored
        // before any QCOMPARE, since a failing check returns early and would leave it for later
        // tests.
        const mode_t previous = ::umask(mode_t(umask));
        FolderStorage storage(root(), kBucket);
        const QString stored = root() + u'/' + kBucket + u'/' + kKey;
        const QString put = codeOf(Failure::Domain::Storage, storage.put(kKey, "%PDF-1.7"));
        FolderImageHost host(root());
        const auto picture = await(host.uploadImage("GIF89a"));
        ::umask(previous);
        QCOMPARE(put, QString());
        QCOMPARE(readFile(stored), QByteArray("%PDF-1.7"));
        QVERIFY(picture);
        // All five folders the store and host made, from the data folder down to the object's
        // folder and images, must be 0700.
        for (const QString &folder :
             QStringList{root(), root() + u'/' + kBucket, root() + u'/' + kBucket + u"/DocumentsOfficiels",
                         QFileInfo(stored).absolutePath(), root() + u"/images"})
            QVERIFY2(mode(folder) == 0700, qPrintable(QStringLiteral("%1: %2").arg(folder).arg(mode(folder), 0, 8)));
        QCOMPARE(mode(m_dir->path()), 0750);
    }

    void imageHostFailureGivesNoAddress()
    {
        // The data folder is a file, so no images folder can be made.
        QFile blocker(root());
        // Making the data folder's path an empty file means no images folder can be created under
        // it.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FolderImageHost host(root());
        // A failed upload yields an empty optional rather than an address.
        QCOMPARE(await(host.uploadImage("GIF89a")), std::nullopt);
    }
};

// Runs the tests under a core application without a GUI; the storage code needs no window system.
QTEST_GUILESS_MAIN(TestFolderStorage)
#include "tst_folder_storage.moc"
