// A file fetched from a web address straight into a device, as it arrives,
// never whole in memory, with the HTTP client's rules (time-outs,
// redirects). For the pages that save a document given by its address.
#pragma once

#include <QCoroTask>
#include <QUrl>

class QIODevice;

struct WebFileAnswer {
    int status = 0;          // 0 when no answer came back
    bool sinkFailed = false; // writing into the device failed
    bool succeeded() const { return status >= 200 && status <= 299 && !sinkFailed; }
};

namespace webfile {
// GETs url into sink; the body of a successful answer only is written.
// Never raises for a status or a transport failure: the answer tells.
QCoro::Task<WebFileAnswer> fetchInto(QUrl url, QIODevice *sink);
// The address with its query removed, for log lines.
QString redactedAddress(const QUrl &url);
} // namespace webfile
