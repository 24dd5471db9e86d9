// What the program asks of the network, in a module of its own
// (bv_network, loaded at the first use): Qt's network library and what it
// brings (Kerberos, the proxy library, ...) then stay out of the program's
// start. The program's side names no network type beyond a pointer; the
// module implements the calls below.
#pragma once

#include "backends/http_client.h"

#include <QIODevice>
#include <QMetaObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace network {

// A TCP server on the loopback address, and the calls its connections
// need beyond their QIODevice (each connection is a QIODevice that the
// server owns until it is deleted).
class SocketServer {
public:
    virtual ~SocketServer() = default;

    // Listens at port (0: one the system chooses), with room for backlog
    // waiting connections and maxPending accepted ones not yet taken.
    virtual bool listenOnLoopback(quint16 port, int backlog, int maxPending) = 0;
    virtual bool isListening() const = 0;
    virtual quint16 port() const = 0;
    virtual QString errorString() const = 0;
    virtual void close() = 0;
    virtual void pauseAccepting() = 0;
    virtual void resumeAccepting() = 0;
    virtual bool hasPendingConnections() const = 0;
    virtual QIODevice *nextPendingConnection() = 0;
    // Called on context's thread: when connections wait, and when
    // accepting fails (out of open files).
    virtual void setHandlers(QObject *context, std::function<void()> newConnection,
                             std::function<void()> acceptError) = 0;

    virtual qintptr descriptor(QIODevice *connection) const = 0;
    // Small writes go out at once; at most readBuffer bytes are read ahead.
    virtual void prepare(QIODevice *connection, qint64 readBuffer) = 0;
    virtual void abort(QIODevice *connection) = 0;
    virtual void disconnectFromHost(QIODevice *connection) = 0;
    virtual QMetaObject::Connection onDisconnected(QIODevice *connection, QObject *context,
                                                   std::function<void()> then) = 0;
};

// The module's calls, as bv_networkModule() returns them.
struct Module {
    QNetworkAccessManager *(*makeManager)();
    QCoro::Task<HttpResponse> (*send)(QNetworkAccessManager *manager, HttpRequest request);
    bool (*isLoopbackAddress)(const QString &host);
    SocketServer *(*makeServer)();
};

// The module, loaded once; null when it cannot be (loadError() says why).
const Module *module();
QString loadError();

} // namespace network
