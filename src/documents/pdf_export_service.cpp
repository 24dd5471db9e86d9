/*
 * Decides where PDFs are saved and where private viewing copies go, and opens saved files. save
 * first yields one event-loop turn. It then takes targetFolder (Downloads when it exists, else
 * documents), cleans the name with cleanFileName and writes through FileWriter, turning a failure
 * into a French sentence from writeFailureText. fetchViewingCopy checks the copy's name, prepares
 * viewingFolder and downloads the object into it. The folder and opener overrides are
 * function-local statics shared by every call until they are reset.
 */
#include "documents/pdf_export_service.h"

#include "base/failure.h"
#include "base/file_writer.h"
#include "services/r2_service.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStandardPaths>
#include <QUrl>

#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A function-local static exists on first use, whatever the order of static initialisation; an
// empty value means the platform's folders are used.
std::optional<PdfExportService::Folders> &folderOverride()
{
    static std::optional<PdfExportService::Folders> folders;
    return folders;
}

PdfExportService::Opener &openerOverride()
{
    static PdfExportService::Opener opener;
    return opener;
}

// The most UTF-8 bytes a cleaned name may take, counting the ".pdf" suffix when the name has to be
// cut.
constexpr int kMaxNameBytes = 255;

} // namespace

void PdfExportService::overrideFolders(std::optional<Folders> folders) { folderOverride() = std::move(folders); }

void PdfExportService::overrideOpener(Opener opener) { openerOverride() = std::move(opener); }

QString PdfExportService::existingDownloadsFolder()
{
    const QString downloads = folderOverride() ? folderOverride()->downloads
                                               : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The platform names a Downloads folder even when it is missing.
    if (downloads.isEmpty() || !QFileInfo(downloads).isDir())
        return {};
    return downloads;
}

QString PdfExportService::targetFolder()
{
    const QString downloads = existingDownloadsFolder();
    if (!downloads.isEmpty())
        return downloads;
    // Existence is not checked here; save creates this folder with mkpath.
    return folderOverride() ? folderOverride()->documents
                            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString PdfExportService::viewingFolder(const QString &chosen)
{
    QString folder = chosen;
    if (folder.isEmpty()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (cache.isEmpty())
            throw Failure(QStringLiteral("Aucun dossier personnel ne peut recevoir le document."));
        folder = QDir(cache).filePath(QStringLiteral("viewed-documents"));
    }
    // Made absolute and clean so the checks and error texts below all name one path; a relative
    // chosen folder resolves against the current directory.
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    // Only the parent is created here; the folder itself is made next with owner-only rights, so
    // it never exists with wider ones.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // Made private from the start where it is new.
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(folder);
    // The folder must be a real directory owned by the effective user; otherwise it is refused
    // rather than repaired.
    struct stat info {};
    // lstat: a link put in the folder's place is not followed.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw Failure(QStringLiteral("Le dossier %1 ne peut pas recevoir le document.").arg(folder));
    // All permission bits are compared, including setuid, setgid and sticky. 0700 passes
    // untouched, while 0755 or 01700 is reset to 0700 with chmod.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw Failure(QStringLiteral("Le dossier %1 ne peut pas être réservé à l'utilisateur.").arg(folder));
#else
    // On other platforms only being a folder is checked.
    if (!QFileInfo(folder).isDir())
        throw Failure(QStringLiteral("Le dossier %1 ne peut pas recevoir le document.").arg(folder));
#endif
    return folder;
}

QCoro::Task<std::optional<QString>> PdfExportService::fetchViewingCopy(R2Service &files, QString objectKey,
                                                                       QString name, QString chosenFolder)
{
    QString path;
    // Rejecting empty, dot and separator-bearing names keeps the copy directly inside the viewing
    // folder. Any failure here, including one from viewingFolder, is logged and becomes nullopt.
    try {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/')
            || name.contains(u'\\'))
            throw Failure(QStringLiteral("Invalid copy name: ") + name);
        path = QDir(viewingFolder(chosenFolder)).filePath(name);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("No private copy of %1: %2").arg(objectKey, errorText(e));
        co_return std::nullopt;
    }
    const std::optional<QString> file = co_await files.downloadFile(objectKey, path);
    if (!file)
        co_return std::nullopt;
    // The copy is narrowed to 0600 after download; if that fails it is deleted rather than left
    // with wider rights.
    if (!QFile::setPermissions(*file, QFile::ReadOwner | QFile::WriteOwner)) {
        qWarning().noquote() << QStringLiteral("The copy %1 cannot be kept to its owner").arg(*file);
        QFile::remove(*file);
        co_return std::nullopt;
    }
    co_return file;
}

QString PdfExportService::cleanFileName(const QString &fileName)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    QString name;
    name.reserve(fileName.size());
    // Example: "a/b:c?.pdf" becomes "a_b_c_.pdf".
    for (const QChar c : fileName)
        name.append(forbidden.contains(c) || c.category() == QChar::Other_Control ? QLatin1Char('_') : c);
    // Example: 300 ASCII characters are cut to 251, so adding ".pdf" gives exactly 255 bytes.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.toUtf8().size() > kMaxNameBytes) {
        // Keep what can be kept of a long name, cut on a character.
        QString kept = name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
        const QString suffix = QStringLiteral(".pdf");
        while (!kept.isEmpty() && (kept + suffix).toUtf8().size() > kMaxNameBytes)
            kept.chop(kept.size() >= 2 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
        // A kept name already ending in ".pdf" in any case loses it, so the suffix is never
        // doubled. An empty name, ".", or ".." ends as "document.pdf".
        if (kept.endsWith(suffix, Qt::CaseInsensitive))
            kept.chop(suffix.size());
        if (kept.isEmpty())
            kept = QStringLiteral("document");
        name = kept + suffix;
    }
    return name;
}

namespace {
// Why a file could not be written in folder, in French, a whole sentence.
QString writeFailureReason(const QString &folder, qint64 size, bool outOfRoom)
{
    const QString full = QStringLiteral("le disque est plein. ") + diskfull::freeSomeRoom();
    // The system said so; else the folder and the room left are looked at.
    if (outOfRoom)
        return full;
    const QFileInfo info(folder);
    // Checked in order: an unwritable folder is reported before free room or the read-only state
    // is looked at.
    if (!info.isWritable())
        return QStringLiteral("le dossier n'autorise pas l'écriture.");
    const QStorageInfo storage(folder);
    // Room counts as short when fewer than size plus 4096 bytes remain. For example, a 10000-byte
    // PDF with 12000 bytes free reports a full disk. A negative count means the free room is
    // unknown and is skipped.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < size + 4096)
        return full;
    if (storage.isValid() && storage.isReadOnly())
        return QStringLiteral("le disque est en lecture seule.");
    return QStringLiteral("le système a refusé l'écriture du fichier.");
}
} // namespace

QString PdfExportService::writeFailureText(const QString &path, qint64 size, bool outOfRoom, const QString &systemText)
{
    qWarning().noquote() << QStringLiteral("Writing %1 failed: %2").arg(path, systemText);
    return QStringLiteral("Impossible d'enregistrer %1 : %2")
        .arg(QDir::toNativeSeparators(path), writeFailureReason(QFileInfo(path).absolutePath(), size, outOfRoom));
}

QString PdfExportService::writeFailureText(const FileWriter &failed, qint64 size)
{
    return writeFailureText(failed.path(), size, failed.outOfRoom(), failed.errorString());
}

QCoro::Task<QString> PdfExportService::save(QByteArray bytes, QString fileName)
{
    // Let the page paint its notice state before the disk is touched.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const QString folder = targetFolder();
    if (folder.isEmpty())
        throw Failure(QStringLiteral("Aucun dossier où enregistrer le fichier."));
    // mkpath also returns true when the folder already exists, so this raises only when it cannot
    // be created.
    if (!QDir().mkpath(folder))
        throw Failure(QStringLiteral("Impossible de créer le dossier ") + QDir::toNativeSeparators(folder));
    const QString path = QDir(folder).filePath(cleanFileName(fileName));
    FileWriter file(path);
    // The byte count feeds the free-room check behind the failure sentence.
    if (!file.writeWhole(bytes))
        throw Failure(writeFailureText(file, bytes.size()));
    co_return path;
}

QCoro::Task<void> PdfExportService::open(QString filePath)
{
    // Like save, this yields one event-loop turn before acting.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // A test opener set through overrideOpener replaces the desktop call entirely; a false result
    // from either raises the same Failure.
    const bool opened =
        openerOverride() ? openerOverride()(filePath) : QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
    if (!opened)
        throw Failure(QStringLiteral("Aucune application n'a pu ouvrir ") + QDir::toNativeSeparators(filePath));
}
