// The program's own website worker, for the embedded default when the
// installation names no worker: an HTTP server on 127.0.0.1 (a free port,
// opened on first use) that answers the website worker protocol the client
// speaks, and serves each published site as a static page at
// http://<site id>.localhost:<port>/.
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
#pragma once

#include "backends/website_host.h"

#include "base/worker_thread.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <optional>

class AccountsBackend;
class PolicedDatabase;
class QTcpSocket;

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
    quint16 port() const { return m_server.serverPort(); }
    QString sitesDirectory() const;
    QString registryFile() const;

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

    bool start();
    void accept();
    void readFrom(QTcpSocket *socket);
    QCoro::Task<void> respond(Request request, QPointer<QTcpSocket> socket);
    QCoro::Task<Reply> answer(Request request);
    QCoro::Task<Reply> serveSite(QString siteId, Request request);
    QCoro::Task<Reply> protocol(Request request);
    QCoro::Task<void> buildSite(QString siteId, QString enterpriseId, QString fallbackName);
    QCoro::Task<QByteArray> copyablePicture(QString address);
    QCoro::Task<void> saveRegistry();
    void loadRegistry();

    std::optional<Site> siteOf(const QString &enterpriseId) const;
    QString hostingDomain() const;
    QString hostingAddress(const QString &siteId) const;

    AccountsBackend &m_accounts;
    PolicedDatabase &m_database;
    Options m_options;
    QTcpServer m_server;
    QHash<QString, Site> m_sites; // by site id
    bool m_registryLoaded = false;
    QString m_registryProblem; // the registry file does not read: nothing is written over it
    // Reading served files, and building sites, apart from the window's
    // thread and from each other.
    WorkerThread m_files{QStringLiteral("site files")};
    WorkerThread m_builder{QStringLiteral("site builder")};
};
