#include "services/picture_source.h"

#include "backends/http_client.h"
#include "base/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The file of a file address when it lies inside folder, after resolving
// "..", links and the like; empty otherwise.
QString fileInside(const QUrl &url, const QString &folder)
{
    if (!url.isLocalFile() || folder.isEmpty() || !url.host().isEmpty())
        return {};
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty())
        return {};
    if (!file.startsWith(root + QLatin1Char('/')))
        return {};
    return file;
}

} // namespace

bool PictureSource::isUsable(const QString &address, const QString &localFolder)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    if (isWeb(url))
        return true;
    if (!url.isLocalFile() || localFolder.isEmpty())
        return false;
    // A file that does not exist yet still counts when its path is inside.
    const QString root = QDir::cleanPath(QFileInfo(localFolder).absoluteFilePath());
    const QString path = QDir::cleanPath(url.toLocalFile());
    return path.startsWith(root + QLatin1Char('/'));
}

QCoro::Task<PictureBytes> PictureSource::fetch(QString address, QString localFolder, int timeoutMs)
{
    PictureBytes result;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isUsable(address, localFolder))
        co_return result; // Refused

    if (isWeb(url)) {
        HttpRequest request;
        request.url = url;
        request.timeoutMs = timeoutMs;
        HttpClient client;
        const HttpResponse response = co_await client.send(request);
        if (!response.answered())
            throw Failure(QStringLiteral("Image request failed: ") + response.transportError());
        if (response.status < 200 || response.status > 299) {
            result.outcome = PictureBytes::Outcome::NotFound;
            co_return result;
        }
        result.outcome = PictureBytes::Outcome::Loaded;
        result.bytes = response.body;
        co_return result;
    }

    const QString file = fileInside(url, localFolder);
    if (file.isEmpty()) {
        // Inside the folder by its path, but gone (or a link leading out).
        result.outcome =
            QFileInfo::exists(url.toLocalFile()) ? PictureBytes::Outcome::Refused : PictureBytes::Outcome::NotFound;
        co_return result;
    }
    QFile in(file);
    if (in.size() > kMaxFileBytes)
        throw Failure(QStringLiteral("Image file too large"));
    if (!in.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Image file cannot be read: ") + in.errorString());
    result.outcome = PictureBytes::Outcome::Loaded;
    result.bytes = in.readAll();
    co_return result;
}
