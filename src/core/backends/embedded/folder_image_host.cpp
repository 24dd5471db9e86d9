/*
 * Saves picture bytes as a new file in the images folder under the root, and answers with that
 * file's address. The name joins the clock's milliseconds, a random 32-bit number written as eight
 * hex digits, and an extension chosen from the leading bytes. A full disk, whether met while
 * making the folder or while writing the file, is raised as a storage Failure. Any other failure
 * gives an empty result.
 */
#include "backends/embedded/folder_image_host.h"

#include "base/failure.h"
#include "base/file_address.h"
#include "base/file_writer.h"

#include <QCoroTimer>
#include <QDir>
#include <QRandomGenerator>

#include <chrono>

QString FolderImageHost::pictureExtension(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return QStringLiteral("png");
    if (bytes.startsWith(QByteArrayLiteral("\xff\xd8\xff")))
        return QStringLiteral("jpg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    // A RIFF file counts as a picture only when bytes 8 to 11 hold the WEBP tag; input shorter
    // than twelve bytes is refused before that look.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return {};
}

FolderImageHost::FolderImageHost(QString rootDir, const Clock &clock) : m_rootDir(std::move(rootDir)), m_clock(clock) {}

QString FolderImageHost::imagesDir() const { return QDir(m_rootDir).absoluteFilePath(QStringLiteral("images")); }

QCoro::Task<std::optional<QString>> FolderImageHost::uploadImage(QByteArray bytes)
{
    // Yields one turn of the event loop first, so the caller always gets its answer later and
    // never inside the call itself.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const QString folder = imagesDir();
    bool noRoom = false;
    if (!makeFolder(folder, &noRoom)) {
        if (noRoom)
            throw Failure::storage(QString::fromLatin1(diskfull::kCode), diskfull::dataText());
        co_return std::nullopt;
    }
    QString extension = pictureExtension(bytes);
    if (extension.isEmpty())
        extension = QStringLiteral("img");
    const QString name = QStringLiteral("%1-%2.%3")
                             .arg(m_clock.now().millisecondsSinceEpoch())
                             .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
                             .arg(extension);
    const QString path = QDir(folder).filePath(name);
    FileWriter file(path);
    if (!file.writeWhole(bytes)) {
        if (file.outOfRoom())
            throw Failure::storage(QString::fromLatin1(diskfull::kCode), diskfull::dataText());
        co_return std::nullopt;
    }
    co_return fileaddress::of(path);
}
