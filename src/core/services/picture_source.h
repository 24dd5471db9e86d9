// The bytes of a picture named by a stored address (a logo, a photo), for
// the pages and the PDF documents. Web addresses (http, https) are fetched
// with a time-out; a file address is read only when the file lies in the
// embedded image host's own folder. Any other address (another scheme, a
// file elsewhere) is refused: stored data must not make the program read
// local files.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

struct PictureBytes {
    enum class Outcome {
        Loaded,   // bytes holds the answer's body or the file's content
        NotFound, // the server answered with a status outside 200..299, or the file is gone
        Refused,  // the address may not be used (see above) or does not parse
    };
    Outcome outcome = Outcome::Refused;
    QByteArray bytes;
};

class PictureSource {
public:
    static constexpr int kDefaultTimeoutMs = 20000;

    // True when the address is one that fetch would try.
    static bool isUsable(const QString &address, const QString &localFolder);

    // Raises Failure when the request fails (no answer, time-out) or the
    // file cannot be read. localFolder is the embedded image host's folder
    // (PageServices::imagesFolder); empty: files are refused.
    static QCoro::Task<PictureBytes> fetch(QString address, QString localFolder, int timeoutMs = kDefaultTimeoutMs);

    // Files larger than this are not pictures we show.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
};
