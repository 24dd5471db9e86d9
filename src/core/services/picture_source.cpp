#include "services/picture_source.h"

#include "backends/http_client.h"
#include "base/failure.h"
#include "base/file_address.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace {

// A web address that fetch would try; nothing for any other.
std::optional<QUrl> webAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The path of a file address when it lies inside folder by its path; the
// file need not exist. Empty otherwise.
QString pathInside(const QString &address, const QString &folder)
{
    const std::optional<QString> path = fileaddress::localPath(address);
    if (!path || folder.isEmpty())
        return {};
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return path->startsWith(root + QLatin1Char('/')) ? *path : QString();
}

// The file when it really lies inside folder, links and the like resolved;
// empty otherwise.
QString fileInside(const QString &path, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return {};
    return file;
}

} // namespace

bool PictureSource::isUsable(const QString &address, const QString &localFolder)
{
    if (webAddress(address))
        return true;
    // A file that does not exist yet still counts when its path is inside;
    // one that does must really lie inside (a link leading out does not).
    const QString path = pathInside(address, localFolder);
    return !path.isEmpty() && (!QFileInfo::exists(path) || !fileInside(path, localFolder).isEmpty());
}

QCoro::Task<PictureBytes> PictureSource::fetch(QString address, QString localFolder, int timeoutMs)
{
    PictureBytes result;
    if (const std::optional<QUrl> url = webAddress(address)) {
        HttpRequest request;
        request.url = *url;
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

    const QString path = pathInside(address, localFolder);
    if (path.isEmpty())
        co_return result; // Refused
    const QString file = fileInside(path, localFolder);
    if (file.isEmpty()) {
        // Inside the folder by its path, but gone (or a link leading out).
        result.outcome = QFileInfo::exists(path) ? PictureBytes::Outcome::Refused : PictureBytes::Outcome::NotFound;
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
