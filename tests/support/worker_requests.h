// Requests to the program's own website worker as a browser sends them, and
// a demo-sized site to serve: for its tests and its benchmark.
#pragma once

#include "records/collections.h"
#include "support/local_worker_fixture.h"

#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace worker_requests {

struct RawReply {
    int status = 0;
    QHash<QByteArray, QByteArray> headers; // lower-cased names
    QByteArray body;
};

// Sends the bytes as they are (no client tidies the path) and reads the
// answer until the worker hangs up.
inline RawReply raw(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    received += socket.readAll();
    RawReply reply;
    const qsizetype end = received.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = received.left(end).split('\n');
    reply.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        reply.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    reply.body = end < 0 ? QByteArray() : received.mid(end + 4);
    return reply;
}

inline QByteArray get(const QString &siteId, quint16 port, const QByteArray &path = "/")
{
    return "GET " + path + " HTTP/1.1\r\nHost: " + siteId.toLatin1() + ".localhost:" + QByteArray::number(port)
           + "\r\n\r\n";
}

inline QByteArray png(char fill, int size = 2048)
{
    return QByteArrayLiteral("\x89PNG\r\n\x1a\n") + QByteArray(size, fill);
}

// A demo-sized site for the enterprise: a full profile, a long
// description, a logo, a cover and six gallery pictures of 300 KB.
inline void seedShowcaseSite(LocalWorkerFixture &f, const QString &enterpriseId)
{
    ValueList gallery;
    for (int i = 0; i < 6; ++i)
        gallery.append(f.storePicture(png(char('a' + i), 300 * 1024)));
    ValueMap profile{{"phone", "+221 78 123 45 67"},
                     {"whatsapp", "+221 78 123 45 67"},
                     {"email", "contact@awa.test"},
                     {"address", "Rue 10, Médina"},
                     {"city", "Dakar"},
                     {"country", "Sénégal"},
                     {"openingHours", "Lun-Sam 9h-19h"},
                     {"latitude", "14.69"},
                     {"longitude", "-17.44"},
                     {"instagram", "https://instagram.com/awa"},
                     {"facebook", "https://facebook.com/awa"},
                     {"tiktok", "https://tiktok.com/@awa"},
                     {"snapchat", "awa"},
                     {"heroImageUrl", f.storePicture(png('h', 600 * 1024))},
                     {"galleryImageUrls", gallery}};
    ValueMap doc = f.peek(kEnterprises, enterpriseId);
    doc.insert("description", QString("Boutique de mode et de couture sur mesure. ").repeated(40));
    doc.insert("slogan", "L'élégance au quotidien");
    doc.insert("logoUrl", f.storePicture(png('l', 40 * 1024)));
    doc.insert("websiteProfile", profile);
    f.seed(kEnterprises, enterpriseId, doc);
}

} // namespace worker_requests
