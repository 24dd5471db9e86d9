#include "documents/pdf_export_service.h"

#include "base/failure.h"

#include <QCoroTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <chrono>

namespace {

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
    return folderOverride() ? folderOverride()->documents
                            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString PdfExportService::cleanFileName(const QString &fileName)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    QString name;
    name.reserve(fileName.size());
    for (const QChar c : fileName)
        name.append(forbidden.contains(c) || c.category() == QChar::Other_Control ? QLatin1Char('_') : c);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.toUtf8().size() > kMaxNameBytes) {
        // Keep what can be kept of a long name, cut on a character.
        QString kept = name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
        const QString suffix = QStringLiteral(".pdf");
        while (!kept.isEmpty() && (kept + suffix).toUtf8().size() > kMaxNameBytes)
            kept.chop(kept.size() >= 2 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
        if (kept.endsWith(suffix, Qt::CaseInsensitive))
            kept.chop(suffix.size());
        if (kept.isEmpty())
            kept = QStringLiteral("document");
        name = kept + suffix;
    }
    return name;
}

QCoro::Task<QString> PdfExportService::save(QByteArray bytes, QString fileName)
{
    // Let the page paint its notice state before the disk is touched.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const QString folder = targetFolder();
    if (folder.isEmpty())
        throw Failure(QStringLiteral("Aucun dossier où enregistrer le fichier."));
    if (!QDir().mkpath(folder))
        throw Failure(QStringLiteral("Impossible de créer le dossier ") + QDir::toNativeSeparators(folder));
    const QString path = QDir(folder).filePath(cleanFileName(fileName));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QStringLiteral("Impossible d'écrire ") + QDir::toNativeSeparators(path) + QStringLiteral(" : ")
                      + file.errorString());
    co_return path;
}

QCoro::Task<void> PdfExportService::open(QString filePath)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const bool opened = openerOverride() ? openerOverride()(filePath)
                                         : QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
    if (!opened)
        throw Failure(QStringLiteral("Aucune application n'a pu ouvrir ") + QDir::toNativeSeparators(filePath));
}
