// The program's own website worker, for the embedded default when the
// installation names no worker: an HTTP server on 127.0.0.1 (opened on
// first use) that answers the website worker protocol the client speaks,
// and serves each published site as a static page at
// http://<site id>.localhost:<port>/. The port stays the same from one start
// to the next on a data folder (kept in it), so that an address shown
// before still answers; another is taken only when that one is taken.
//
// Every protocol request but "/health" carries the signed-in local
// account's identity token (401 otherwise, before anything is read), must
// name an enterprise whose website keys the account may write (403), and a
// site id of the hosting service's pattern (400). The sites are kept by
// enterprise in a registry file of the data folder, one site per
// enterprise, each name for one enterprise only; each site is a folder
// sites/<site id>/ rebuilt off the window's thread from the enterprise's
// texts, profile and pictures. A site request is served only for a
// registered site named by its Host, from that site's own files, with no
// "..", no encoded character, no listing and no symbolic link followed.
// There is no public domain here: the domain operations always answer a
// domain neither created nor connected, with the reason.
//
// Every local account reaches the port, so what one connection can cost is
// bounded: a few connections are held at once (beyond them the oldest one
// still sending its request, or still being sent its reply, is closed once
// it has had a moment to send its request), a
// request must arrive whole and a reply be taken whole within a deadline,
// a request is kept in one buffer it is appended to, a served file is read
// once for all the connections that ask for it, and no connection is held
// on the last open files the process may have.
#pragma once

#include "backends/website_host.h"

#include "base/worker_thread.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QIODevice>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AccountsBackend;
class PolicedDatabase;
namespace network {
class SocketServer;
}

class LocalWebsiteWorker : public QObject, public WebsiteHost {
    Q_OBJECT
public:
    // The bytes of a stored picture address by PictureSource's rules (web
    // addresses and the image host's folder); none when it cannot be read.
    using PictureFetcher = std::function<QCoro::Task<std::optional<QByteArray>>(QString address)>;

    struct Options {
        QString dataDir;       // the registry and sites/ live here
        QString hostingDomain; // the hosting default domain; empty: "localhost"
        PictureFetcher fetchPicture;
    };

    struct Limits {
        int maxConnections = 64;       // connections held at once
        int requestDeadlineMs = 20000; // from the connection to the whole request
        int replyDeadlineMs = 20000;   // from the start of the reply to its last byte taken
        int reservedFiles = 128;       // open files no connection takes
        // A new connection is not closed for the next ones before it has
        // had this long to send its request.
        int graceMs = 50;
    };

    // The reason every domain answer gives.
    static const QString kNoPublicDomainReason;
    // The error of a name another enterprise holds.
    static const QString kNameTaken;

    LocalWebsiteWorker(AccountsBackend &accounts, PolicedDatabase &database, Options options,
                       QObject *parent = nullptr);
    ~LocalWebsiteWorker() override;

    QString baseUrl() override;
    QString servedAddress(const QString &address) override;

    // The listening port; 0 before the first use.
    quint16 port() const;
    void setLimits(const Limits &limits);
    // The connections held now.
    int heldConnections() const { return int(m_connections.size()); }
    QString sitesDirectory() const;
    QString registryFile() const;
    // Where the listening port is kept from one start to the next.
    QString portFile() const;

private:
    struct Site {
        QString siteId;
        QString enterpriseId;
        QString customDomain;
        QString name;
        QString createdAt;
        QString updatedAt;
    };
    struct Request;
    struct Reply;
    struct Connection;

    bool start();
    // The port of the last start on this data folder; 0 when none is kept.
    quint16 keptPort() const;
    // Keeps port for the next start, off the window's thread.
    void keepPort(quint16 port);
    void accept();
    // Closes the oldest connection that is neither being answered nor new;
    // false when there is none.
    bool evictOne();
    // While accepting waits: accepts again when a held connection may be
    // closed.
    void acceptLater();
    void resume();
    void drop(QIODevice *socket);
    void readFrom(QIODevice *socket);
    void refuse(QIODevice *socket, int status, const QString &text);
    void startReply(QIODevice *socket, QByteArray head, QByteArray body);
    void feed(QIODevice *socket);
    QCoro::Task<void> respond(Request request, QPointer<QIODevice> socket);
    QCoro::Task<Reply> answer(Request request);
    QCoro::Task<Reply> serveSite(QString siteId, Request request);
    QCoro::Task<Reply> protocol(Request request);
    QCoro::Task<void> buildSite(QString siteId, QString enterpriseId, QString fallbackName);
    QCoro::Task<QByteArray> copyablePicture(QString address);
    QCoro::Task<void> saveRegistry();
    void loadRegistry();
    // Once per run, before the first site is served: puts back a site that
    // a killed update left aside, and removes what killed builds, updates
    // and writes left in the data folder.
    void recoverSites();

    std::optional<Site> siteOf(const QString &enterpriseId) const;
    QString hostingDomain() const;
    QString hostingAddress(const QString &siteId) const;

    AccountsBackend &m_accounts;
    PolicedDatabase &m_database;
    Options m_options;
    std::unique_ptr<network::SocketServer> m_server; // made at the first site served
    Limits m_limits;
    // Connections held, by socket.
    std::map<QIODevice *, std::unique_ptr<Connection>> m_connections;
    quint64 m_accepted = 0;
    QElapsedTimer m_clock;
    QTimer m_retry; // accepts again once a new connection may be closed
    bool m_paused = false;
    // A socket whose descriptor reaches this number leaves the process
    // fewer than the reserved files: it is not held.
    qint64 m_descriptorCeiling = 0;
    // Served files, shared by the replies that send them, until their site
    // is rebuilt; read and filled on the files' thread.
    struct ServedFiles;
    std::shared_ptr<ServedFiles> m_served;
    QHash<QString, Site> m_sites; // by site id
    bool m_registryLoaded = false;
    QString m_registryProblem; // the registry file does not read: nothing is written over it
    // Reading served files, and building sites, apart from the window's
    // thread and from each other.
    WorkerThread m_files{QStringLiteral("site files")};
    WorkerThread m_builder{QStringLiteral("site builder")};
};
