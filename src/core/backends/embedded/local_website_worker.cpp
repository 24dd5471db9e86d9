#include "backends/embedded/local_website_worker.h"

#include "backends/accounts_backend.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/local_site_page.h"
#include "backends/embedded/policed_database.h"
#include "backends/embedded/private_files.h"
#include "backends/network/network_module.h"
#include "base/clock.h"
#include "base/failure.h"
#include "base/file_writer.h"
#include "base/kill_point.h"
#include "base/value_codec.h"
#include "records/collections.h"
#include "rules/access_policy.h"
#include "rules/site_address.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QIODevice>
#include <QTimer>
#include <QUrl>

#include <limits>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#endif

const QString LocalWebsiteWorker::kNoPublicDomainReason =
    QStringLiteral("Serveur de publication local : aucun domaine public n'est relié sur cet ordinateur.");
const QString LocalWebsiteWorker::kNameTaken = QStringLiteral("Ce nom est déjà utilisé par un autre site.");

namespace {

constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
constexpr qsizetype kMaxBodyBytes = 256 * 1024;
// A reply is handed to its socket this much at a time.
constexpr qsizetype kReplyPiece = 64 * 1024;
// Served files kept in memory for the next replies, at most.
constexpr qsizetype kMaxServedBytes = 32 * 1024 * 1024;
// A picture larger than this is not copied into a site, and no served file
// is larger.
constexpr qint64 kMaxPictureBytes = 8LL * 1024 * 1024;
constexpr int kAcceptRetryMs = 250;
const QString kLocalDomain = QStringLiteral("localhost");

// Readiness to read the socket only once at least bytes wait (where the
// system can).
void awaitBytes(qintptr descriptor, qsizetype bytes)
{
#ifdef Q_OS_LINUX
    const int lowest = int(std::max<qsizetype>(1, bytes));
    setsockopt(int(descriptor), SOL_SOCKET, SO_RCVLOWAT, &lowest, sizeof lowest);
#else
    Q_UNUSED(descriptor);
    Q_UNUSED(bytes);
#endif
}

// Closing the socket then resets the connection at once: what its reader
// did not take is not kept by the system to be sent after the close.
void discardOnClose(qintptr descriptor)
{
#ifdef Q_OS_UNIX
    const linger now{1, 0};
    if (descriptor >= 0)
        setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now);
#else
    Q_UNUSED(descriptor);
#endif
}

// The lowest descriptor that leaves the process fewer than reserved open
// files: descriptors are given lowest first, so a new one at or above it
// means that every one below is in use.
qint64 descriptorCeiling(int reserved)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const qint64 files = qint64(limit.rlim_cur);
        // A small limit still lets the worker hold half of it.
        return std::max(files - reserved, files / 2);
    }
#else
    Q_UNUSED(reserved);
#endif
    return std::numeric_limits<qint64>::max();
}
const QString kHealthStage = QStringLiteral("serveur local");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

// Compares without stopping at the first difference.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The files a site folder holds, by request path: its page and its
// pictures; nothing else is ever served.
std::optional<QString> siteFileOf(const QString &path)
{
    if (path == QLatin1String("/") || path == QLatin1String("/index.html"))
        return QStringLiteral("index.html");
    static const QRegularExpression picture(QStringLiteral("^/images/([a-z0-9-]{1,40}\\.(?:png|jpg|gif|webp))$"));
    const QRegularExpressionMatch m = picture.match(path);
    if (m.hasMatch())
        return QStringLiteral("images/") + m.captured(1);
    return std::nullopt;
}

// The file's bytes when it lies, without any symbolic link on the way,
// at root/relative; none when it is missing, elsewhere or too large.
std::optional<QByteArray> readSiteFile(const QString &sitesDir, const QString &siteId, const QString &relative)
{
    const QString root = QFileInfo(sitesDir).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QString expected = root + u'/' + siteId + u'/' + relative;
    const QFileInfo info(expected);
    if (!info.exists() || !info.isFile() || info.isSymLink() || info.canonicalFilePath() != expected
        || info.size() > kMaxPictureBytes)
        return std::nullopt;
    QFile file(expected);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

QString randomSuffix() { return QString::number(QRandomGenerator::system()->generate64(), 16); }

// Writes the site's files into a new folder, then puts it in the place of
// the old one, so that a request never sees half a site.
void writeSite(const QString &sitesDir, const QString &siteId, const QByteArray &html,
               const QList<std::pair<QString, QByteArray>> &pictures)
{
    if (!privatefiles::folder(sitesDir))
        throw Failure(QStringLiteral("Le dossier des sites ne peut pas être créé."));
    const QString building = QDir(sitesDir).filePath(QStringLiteral(".build-") + siteId + u'-' + randomSuffix());
    const auto fail = [&](const QString &what) {
        removeTree(building);
        throw Failure(QStringLiteral("Écriture du site impossible : ") + what);
    };
    const auto full = [&] {
        removeTree(building);
        throw Failure(diskfull::dataText());
    };
    // The site's folders are the data folder's owner's alone, as its others.
    bool outOfRoom = false;
    if (!makeFolder(building + QStringLiteral("/images"), &outOfRoom)) {
        if (outOfRoom)
            full();
        fail(QStringLiteral("dossier"));
    }
    const auto put = [&](const QString &relative, const QByteArray &bytes) {
        FileWriter file(building + u'/' + relative);
        if (file.writeWhole(bytes))
            return;
        if (file.outOfRoom())
            full();
        fail(relative);
    };
    put(QStringLiteral("index.html"), html);
    for (const auto &[name, bytes] : pictures)
        put(QStringLiteral("images/") + name, bytes);
    const QString place = QDir(sitesDir).filePath(siteId);
    QString old;
    if (QFileInfo(place).exists() || QFileInfo(place).isSymLink()) {
        old = QDir(sitesDir).filePath(QStringLiteral(".old-") + siteId + u'-' + randomSuffix());
        if (!QDir().rename(place, old))
            fail(QStringLiteral("remplacement"));
        // Killed here, the run leaves the site aside: the next start puts
        // it back (recoverSites).
        killpoint::reach(killpoint::kSiteMovedAside, siteId);
    }
    if (!QDir().rename(building, place)) {
        if (!old.isEmpty())
            QDir().rename(old, place);
        fail(QStringLiteral("remplacement"));
    }
    if (!old.isEmpty())
        removeTree(old);
}

// Whether name is one of the program's own names for a site being built or
// moved aside (".build-" or ".old-", the site's id, "-" and the random
// suffix in hexadecimal), not a user's file that only begins like one.
bool isSiteLeftover(const QString &name, const QStringList &registered)
{
    static const QRegularExpression form(QStringLiteral("^\\.(?:build|old)-(.+)-[0-9a-f]{1,16}$"));
    const QRegularExpressionMatch m = form.match(name);
    if (!m.hasMatch())
        return false;
    const QString siteId = m.captured(1);
    return registered.contains(siteId) || siteaddress::isNewSiteId(siteId);
}

// What a killed run left in the sites' folder. A registered site moved
// aside for its update and not replaced takes its place again (the newest
// whole copy: the site as it was before the update), so that every site is
// served whole. Gives the folders left being built or moved aside, which no
// longer serve; a user's ".old-notes" stays.
QStringList putSitesBack(const QString &sitesDir, const QStringList &registered)
{
    const QDir dir(sitesDir);
    const QDir::Filters folders = QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot;
    for (const QString &name : dir.entryList(QStringList{QStringLiteral(".old-*")}, folders, QDir::Time)) {
        const qsizetype dash = name.lastIndexOf(u'-');
        const QString siteId = name.mid(5, dash - 5);
        const QString place = dir.filePath(siteId);
        if (dash <= 5 || !isSiteLeftover(name, registered) || !registered.contains(siteId) || QFileInfo::exists(place)
            || QFileInfo(place).isSymLink() || !QFileInfo(dir.filePath(name + QStringLiteral("/index.html"))).isFile())
            continue;
        if (QDir().rename(dir.filePath(name), place))
            qInfo().noquote() << "Local website worker: the site" << siteId << "put back as it was before its update";
    }
    QStringList leftovers;
    for (const QString &name : dir.entryList(QStringList{QStringLiteral(".build-*"), QStringLiteral(".old-*")},
                                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (isSiteLeftover(name, registered))
            leftovers << name;
    return leftovers;
}

ValueMap domainStatus(const QString &domain)
{
    return ValueMap{{"domain", domain},
                    {"domainCreated", false},
                    {"hostState", QStringLiteral("HOST_UNHOSTED")},
                    {"ownershipState", QStringLiteral("OWNERSHIP_MISSING")},
                    {"certState", QStringLiteral("CERT_PREPARING")},
                    {"connected", false},
                    {"reconciling", false},
                    {"issues", ValueList{}},
                    {"hostinger",
                     ValueMap{{"configured", false}, {"reason", LocalWebsiteWorker::kNoPublicDomainReason}}}};
}

} // namespace

// One copy of each served file for every reply that sends it: the replies
// share its bytes. Filled on the files' thread (the connections asking for
// one file at once wait for one reading), forgotten from the window's
// thread when a site is rebuilt.
struct LocalWebsiteWorker::ServedFiles {
    std::optional<QByteArray> read(const QString &sitesDir, const QString &siteId, const QString &file)
    {
        const QString key = siteId + u'/' + file;
        quint64 seen = 0;
        {
            const QMutexLocker lock(&mutex);
            if (const auto it = files.constFind(key); it != files.constEnd())
                return *it;
            seen = generation;
        }
        const std::optional<QByteArray> bytes = readSiteFile(sitesDir, siteId, file);
        const QMutexLocker lock(&mutex);
        // Kept unless the site was rebuilt meanwhile.
        if (bytes && seen == generation) {
            if (total + bytes->size() > kMaxServedBytes) {
                files.clear();
                total = 0;
            }
            files.insert(key, *bytes);
            total += bytes->size();
        }
        return bytes;
    }
    // A site's files, or all when none is named.
    void forget(const QString &siteId)
    {
        const QMutexLocker lock(&mutex);
        ++generation;
        for (auto it = files.begin(); it != files.end();) {
            if (siteId.isEmpty() || it.key().startsWith(siteId + u'/')) {
                total -= it->size();
                it = files.erase(it);
            } else {
                ++it;
            }
        }
    }

    QMutex mutex;
    QHash<QString, QByteArray> files; // by "<site id>/<file>"
    qsizetype total = 0;
    quint64 generation = 0; // counts the forgettings
};

struct LocalWebsiteWorker::Request {
    QByteArray method;
    QString path;                          // without the query
    QHash<QByteArray, QByteArray> headers; // lower-cased names
    QByteArray body;
};

struct LocalWebsiteWorker::Reply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    bool site = false; // a site's file: its own security headers

    static Reply json(int status, const ValueMap &map)
    {
        return Reply{status, "application/json; charset=utf-8", codec::toJson(Value(map)).toUtf8()};
    }
    static Reply error(int status, const QString &text) { return json(status, ValueMap{{"error", text}}); }
    static Reply plain(int status, const QString &text)
    {
        return Reply{status, "text/plain; charset=utf-8", text.toUtf8() + '\n'};
    }
};

LocalWebsiteWorker::LocalWebsiteWorker(AccountsBackend &accounts, PolicedDatabase &database, Options options,
                                       QObject *parent)
    : QObject(parent), m_accounts(accounts), m_database(database), m_options(std::move(options)),
      m_served(std::make_shared<ServedFiles>())
{
    m_clock.start();
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &LocalWebsiteWorker::resume);
}

LocalWebsiteWorker::~LocalWebsiteWorker()
{
    // The sockets outlive the connections' records: they say nothing more
    // here.
    for (const auto &[socket, connection] : m_connections)
        QObject::disconnect(socket, nullptr, this, nullptr);
    m_connections.clear();
    if (m_server)
        m_server->close();
}

quint16 LocalWebsiteWorker::port() const { return m_server ? m_server->port() : 0; }

QString LocalWebsiteWorker::sitesDirectory() const { return QDir(m_options.dataDir).filePath(QStringLiteral("sites")); }

QString LocalWebsiteWorker::registryFile() const
{
    return QDir(m_options.dataDir).filePath(QStringLiteral("website-registry.json"));
}

QString LocalWebsiteWorker::hostingDomain() const
{
    const QString d = m_options.hostingDomain.trimmed().toLower();
    return d.isEmpty() ? kLocalDomain : d;
}

QString LocalWebsiteWorker::hostingAddress(const QString &siteId) const
{
    return siteaddress::hostingAddress(siteId, hostingDomain());
}

QString LocalWebsiteWorker::baseUrl()
{
    if (!start())
        return {};
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString LocalWebsiteWorker::servedAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString host = url.host().toLower();
    const QString suffix = u'.' + hostingDomain();
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || !url.userInfo().isEmpty()
        || url.port() != -1 || !host.endsWith(suffix))
        return address;
    const QString siteId = host.chopped(suffix.size());
    if (!siteaddress::isDomainLabel(siteId) || !start())
        return address;
    QUrl local;
    local.setScheme(QStringLiteral("http"));
    local.setHost(siteId + QStringLiteral(".localhost"));
    local.setPort(port());
    local.setPath(url.path().isEmpty() ? QStringLiteral("/") : url.path());
    local.setQuery(url.query());
    return local.toString();
}

bool LocalWebsiteWorker::start()
{
    if (m_server && m_server->isListening())
        return true;
    if (!m_registryLoaded) {
        loadRegistry();
        recoverSites();
    }
    if (!m_server) {
        // The network module comes with the first site served.
        const network::Module *net = network::module();
        if (!net) {
            qWarning().noquote() << "Local website worker: no port can be opened:" << network::loadError();
            return false;
        }
        m_server.reset(net->makeServer());
        // Out of open files, the server stops accepting: it tries again a
        // little later.
        m_server->setHandlers(
            this, [this] { accept(); },
            [this] {
                m_paused = true;
                m_retry.start(kAcceptRetryMs);
            });
    }
    m_descriptorCeiling = descriptorCeiling(m_limits.reservedFiles);
    // The port of the last start, so that the addresses shown before still
    // answer; another one only when it is taken. Room in the listen queue
    // for those arriving while the held ones are being answered or closed.
    const quint16 kept = keptPort();
    const bool listening =
        (kept != 0 && m_server->listenOnLoopback(kept, 512, 1)) || m_server->listenOnLoopback(0, 512, 1);
    if (!listening) {
        qWarning().noquote() << "Local website worker: no port can be opened:" << m_server->errorString();
        return false;
    }
    if (port() != kept) {
        if (kept != 0)
            qInfo().noquote() << QStringLiteral("Local website worker: port %1 is taken").arg(kept);
        keepPort(port());
    }
    qInfo().noquote() << QStringLiteral("Local website worker on 127.0.0.1:%1").arg(port());
    return true;
}

QString LocalWebsiteWorker::portFile() const
{
    return QDir(m_options.dataDir).filePath(QStringLiteral("website-port"));
}

quint16 LocalWebsiteWorker::keptPort() const
{
    // A few bytes, read once per start.
    QFile file(portFile());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const uint port = file.read(16).trimmed().toUInt(&ok);
    return ok && port > 0 && port <= std::numeric_limits<quint16>::max() ? quint16(port) : 0;
}

void LocalWebsiteWorker::keepPort(quint16 port)
{
    const QString path = portFile();
    const QByteArray bytes = QByteArray::number(port) + '\n';
    m_files.queue([path, bytes] {
        FileWriter file(path);
        if (!file.writeWhole(bytes)) {
            qWarning().noquote() << "Local website worker: the port cannot be kept:" << file.errorString();
            return;
        }
        privatefiles::narrowIfExists(path);
    });
}

// ------------------------------------------------------------- registry

void LocalWebsiteWorker::recoverSites()
{
    // The sites first, before any is served; what no longer serves goes
    // off the window's thread, before the first site is built.
    const QString sitesDir = sitesDirectory();
    const QStringList leftovers = putSitesBack(sitesDir, m_sites.keys());
    const QString dataDir = m_options.dataDir;
    m_builder.queue([sitesDir, dataDir, leftovers] {
        for (const QString &name : leftovers)
            removeTree(QDir(sitesDir).filePath(name));
        removeWriterLeftovers(dataDir);
    });
}

void LocalWebsiteWorker::loadRegistry()
{
    if (m_registryLoaded)
        return;
    m_registryLoaded = true;
    QFile file(registryFile());
    if (!file.exists())
        return;
    // A few lines per site, read once at the first use.
    if (!file.open(QIODevice::ReadOnly)) {
        m_registryProblem = file.errorString();
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        m_registryProblem = error.errorString();
        return;
    }
    for (const QJsonValue &v : doc.object().value(QStringLiteral("sites")).toArray()) {
        const QJsonObject o = v.toObject();
        Site s{o.value("siteId").toString(), o.value("enterpriseId").toString(), o.value("customDomain").toString(),
               o.value("name").toString(),   o.value("createdAt").toString(),    o.value("updatedAt").toString()};
        if (siteaddress::isDomainLabel(s.siteId) && !s.enterpriseId.isEmpty())
            m_sites.insert(s.siteId, s);
    }
}

QCoro::Task<void> LocalWebsiteWorker::saveRegistry()
{
    QJsonArray sites;
    QStringList ids = m_sites.keys();
    ids.sort();
    for (const QString &id : ids) {
        const Site &s = m_sites[id];
        sites.append(QJsonObject{{"siteId", s.siteId},
                                 {"enterpriseId", s.enterpriseId},
                                 {"customDomain", s.customDomain},
                                 {"name", s.name},
                                 {"createdAt", s.createdAt},
                                 {"updatedAt", s.updatedAt}});
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{"sites", sites}}).toJson(QJsonDocument::Indented);
    const QString path = registryFile();
    const std::function<void()> write = [path, bytes] {
        FileWriter file(path);
        if (!file.writeWhole(bytes))
            throw Failure(file.outOfRoom()
                              ? diskfull::dataText()
                              : QStringLiteral("Le registre des sites ne peut pas être écrit : ") + file.errorString());
        privatefiles::narrowIfExists(path);
    };
    co_await m_files.run(write);
}

std::optional<LocalWebsiteWorker::Site> LocalWebsiteWorker::siteOf(const QString &enterpriseId) const
{
    for (const Site &s : m_sites) {
        if (s.enterpriseId == enterpriseId)
            return s;
    }
    return std::nullopt;
}

// ----------------------------------------------------------------- HTTP

struct LocalWebsiteWorker::Connection {
    enum class Stage { Asking, Answering, Replying };
    quint64 order = 0;     // the order it was accepted in
    qint64 acceptedAt = 0; // on the worker's clock
    Stage stage = Stage::Asking;
    QTimer *deadline = nullptr; // the socket's child
    // The head as it arrives, then the body appended to it once the head
    // is read into request.
    QByteArray buffer;
    qsizetype searched = 0; // bytes already searched for the end of the head
    qsizetype headEnd = -1; // where the blank line starts, once found
    qsizetype length = 0;   // of the body
    Request request;
    // The reply's body, sent a piece at a time.
    QByteArray body;
    qsizetype sent = 0;
    bool closing = false; // all of it is with the socket
};

void LocalWebsiteWorker::accept()
{
    while (m_server->hasPendingConnections()) {
        if (int(m_connections.size()) >= std::max(1, m_limits.maxConnections) && !evictOne()) {
            // Every held connection is being answered or is new: the next
            // ones wait in the listen queue until one of them ends or the
            // oldest new one may be closed.
            m_server->pauseAccepting();
            m_paused = true;
            acceptLater();
            return;
        }
        QIODevice *socket = m_server->nextPendingConnection();
        if (m_server->descriptor(socket) >= m_descriptorCeiling) {
            // The process's last open files are kept for its own files.
            m_server->abort(socket);
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->order = ++m_accepted;
        connection->acceptedAt = m_clock.elapsed();
        connection->deadline = new QTimer(socket);
        connection->deadline->setSingleShot(true);
        connect(connection->deadline, &QTimer::timeout, this, [this, socket] { drop(socket); });
        connection->deadline->start(m_limits.requestDeadlineMs);
        m_connections.emplace(socket, std::move(connection));
        // What Qt keeps unread for the connection stays small; the request
        // itself is bounded by the size limits below.
        m_server->prepare(socket, 64 * 1024);
        m_server->onDisconnected(socket, this, [this, socket] { drop(socket); });
        connect(socket, &QIODevice::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QIODevice::bytesWritten, this, [this, socket] { feed(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void LocalWebsiteWorker::setLimits(const Limits &limits)
{
    m_limits = limits;
    if (m_server && m_server->isListening())
        m_descriptorCeiling = descriptorCeiling(m_limits.reservedFiles);
}

void LocalWebsiteWorker::acceptLater()
{
    std::optional<qint64> soonest;
    for (const auto &[socket, connection] : m_connections) {
        if (connection->stage != Connection::Stage::Answering)
            soonest = std::min(soonest.value_or(connection->acceptedAt), connection->acceptedAt);
    }
    if (soonest)
        m_retry.start(int(std::max<qint64>(0, *soonest + m_limits.graceMs - m_clock.elapsed())) + 1);
}

bool LocalWebsiteWorker::evictOne()
{
    QIODevice *oldest = nullptr;
    quint64 order = 0;
    for (const auto &[socket, connection] : m_connections) {
        if (connection->stage != Connection::Stage::Answering
            && m_clock.elapsed() - connection->acceptedAt >= m_limits.graceMs
            && (!oldest || connection->order < order)) {
            oldest = socket;
            order = connection->order;
        }
    }
    if (oldest)
        drop(oldest);
    return oldest != nullptr;
}

void LocalWebsiteWorker::drop(QIODevice *socket)
{
    if (m_connections.erase(socket) == 0)
        return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    discardOnClose(m_server->descriptor(socket));
    m_server->abort(socket);
    socket->deleteLater();
    if (m_paused)
        m_retry.start(0);
}

void LocalWebsiteWorker::resume()
{
    if (!m_paused || !m_server || !m_server->isListening())
        return;
    m_paused = false;
    m_server->resumeAccepting();
    // Those that waited in the meantime.
    accept();
}

void LocalWebsiteWorker::refuse(QIODevice *socket, int status, const QString &text)
{
    const Reply reply = Reply::plain(status, text);
    const QByteArray head =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\nContent-Type: " + reply.contentType
        + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    startReply(socket, head, reply.body);
}

void LocalWebsiteWorker::readFrom(QIODevice *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection &c = *found->second;
    // One request per connection: once it is read, whatever follows is
    // dropped.
    if (c.stage != Connection::Stage::Asking) {
        socket->skip(socket->bytesAvailable());
        return;
    }
    // Appended where it ends, never more than the head and body may hold.
    const qsizetype room = (c.headEnd < 0 ? kMaxHeaderBytes + 4 : c.length) - c.buffer.size();
    const qsizetype incoming = std::min<qsizetype>(socket->bytesAvailable(), room + 1);
    const qsizetype had = c.buffer.size();
    c.buffer.resize(had + incoming);
    const qint64 got = socket->read(c.buffer.data() + had, incoming);
    c.buffer.truncate(had + std::max<qint64>(got, 0));
    if (c.headEnd < 0) {
        // Searched from where the last search stopped.
        const qsizetype end = c.buffer.indexOf("\r\n\r\n", std::max<qsizetype>(0, c.searched - 3));
        c.searched = c.buffer.size();
        if (end < 0) {
            if (c.buffer.size() > kMaxHeaderBytes)
                return refuse(socket, 431, QStringLiteral("En-têtes trop longs."));
            return;
        }
        if (end > kMaxHeaderBytes)
            return refuse(socket, 431, QStringLiteral("En-têtes trop longs."));
        c.headEnd = end;
        Request &request = c.request;
        const QList<QByteArray> lines = c.buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.") || !first[1].startsWith('/'))
            return refuse(socket, 400, QStringLiteral("Requête invalide."));
        request.method = first[0];
        const QByteArray target = first[1];
        const qsizetype query = target.indexOf('?');
        request.path = QString::fromLatin1(query < 0 ? target : target.left(query));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return refuse(socket, 400, QStringLiteral("En-tête invalide."));
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (request.headers.contains(name)
                && (name == "host" || name == "content-length" || name == "authorization"))
                return refuse(socket, 400, QStringLiteral("En-tête répété."));
            request.headers.insert(name, line.mid(colon + 1).trimmed());
        }
        if (request.headers.contains("transfer-encoding"))
            return refuse(socket, 411, QStringLiteral("Longueur du corps requise."));
        if (request.headers.contains("content-length")) {
            bool ok = false;
            const QByteArray text = request.headers.value("content-length");
            c.length = text.toLongLong(&ok);
            if (!ok || c.length < 0
                || !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                return refuse(socket, 400, QStringLiteral("Longueur du corps invalide."));
            if (c.length > kMaxBodyBytes)
                return refuse(socket, 413, QStringLiteral("Corps de requête trop long."));
        }
        // The head is read: the body goes after it, into room made once,
        // starting with what came with the head.
        c.buffer.remove(0, end + 4);
        c.buffer.reserve(c.length);
        return readFrom(socket);
    }
    if (c.buffer.size() < c.length) {
        // The socket says it has more once a good part of the rest is
        // there (or the other end closes): a body sent a few bytes at a
        // time is not read a few bytes at a time.
        awaitBytes(m_server->descriptor(socket), std::min(c.length - c.buffer.size(), kReplyPiece));
        return;
    }
    Request request = std::move(c.request);
    request.body = std::move(c.buffer);
    request.body.truncate(c.length);
    c.buffer = QByteArray();
    // The answer may take a while (a publication copies pictures): the
    // request's deadline is over.
    c.stage = Connection::Stage::Answering;
    c.deadline->stop();
    respond(std::move(request), QPointer<QIODevice>(socket));
}

void LocalWebsiteWorker::startReply(QIODevice *socket, QByteArray head, QByteArray body)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection &c = *found->second;
    c.stage = Connection::Stage::Replying;
    // It may be closed for the next ones from now on.
    if (m_paused && !m_retry.isActive())
        acceptLater();
    c.buffer = QByteArray();
    c.body = std::move(body);
    c.deadline->start(m_limits.replyDeadlineMs);
    // The head and a small body leave in one write, in as few packets as
    // they can.
    c.sent = std::min(c.body.size(), kReplyPiece);
    socket->write(head + QByteArrayView(c.body).first(c.sent));
    feed(socket);
}

void LocalWebsiteWorker::feed(QIODevice *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->second->stage != Connection::Stage::Replying || found->second->closing)
        return;
    Connection &c = *found->second;
    // A piece more each time the last one is taken: a reader that does not
    // read holds one piece, until the deadline.
    while (c.sent < c.body.size() && socket->bytesToWrite() < kReplyPiece) {
        const qsizetype piece = std::min(c.body.size() - c.sent, kReplyPiece);
        socket->write(c.body.constData() + c.sent, piece);
        c.sent += piece;
    }
    if (c.sent < c.body.size())
        return;
    c.closing = true;
    c.body = QByteArray();
    // Closes once the rest is taken (the connection may end here).
    m_server->disconnectFromHost(socket);
}

QCoro::Task<void> LocalWebsiteWorker::respond(Request request, QPointer<QIODevice> socket)
{
    QPointer<LocalWebsiteWorker> self(this);
    const bool headOnly = request.method == "HEAD";
    Reply reply;
    try {
        reply = co_await answer(std::move(request));
    } catch (const std::exception &e) {
        qWarning().noquote() << "Local website worker:" << errorText(e);
        reply = Reply::error(500, QStringLiteral("Erreur du serveur de publication local : ") + errorText(e));
    }
    if (!self || !socket)
        co_return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    if (reply.site) {
        // The page needs no script, frame or outside resource: none runs.
        head += "Content-Security-Policy: default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; "
                "base-uri 'none'; form-action 'none'\r\nReferrer-Policy: no-referrer\r\n";
    }
    if (reply.status == 405)
        head += "Allow: " + QByteArray(reply.site ? "GET, HEAD" : "GET, POST") + "\r\n";
    head += "Connection: close\r\n\r\n";
    startReply(socket, head, headOnly ? QByteArray() : reply.body);
}

QCoro::Task<LocalWebsiteWorker::Reply> LocalWebsiteWorker::answer(Request request)
{
    // The Host names the worker itself, or one of its sites.
    const QByteArray hostHeader = request.headers.value("host").toLower();
    if (hostHeader.isEmpty())
        co_return Reply::plain(400, QStringLiteral("En-tête Host manquant."));
    QByteArray host = hostHeader;
    const qsizetype colon = host.lastIndexOf(':');
    if (colon >= 0) {
        if (host.mid(colon + 1) != QByteArray::number(port()))
            co_return Reply::plain(421, QStringLiteral("Hôte non servi ici."));
        host.truncate(colon);
    }
    if (host == "127.0.0.1" || host == "localhost")
        co_return co_await protocol(std::move(request));
    if (host.endsWith(".localhost")) {
        const QString siteId = QString::fromLatin1(host.chopped(10));
        if (siteaddress::isDomainLabel(siteId))
            co_return co_await serveSite(siteId, std::move(request));
    }
    co_return Reply::plain(421, QStringLiteral("Hôte non servi ici."));
}

// ---------------------------------------------------------------- sites

QCoro::Task<LocalWebsiteWorker::Reply> LocalWebsiteWorker::serveSite(QString siteId, Request request)
{
    Reply reply;
    reply.site = true;
    const auto refuse = [&reply](int status, const QString &text) {
        const Reply r = Reply::plain(status, text);
        reply.status = r.status;
        reply.contentType = r.contentType;
        reply.body = r.body;
        return reply;
    };
    if (request.method != "GET" && request.method != "HEAD")
        co_return refuse(405, QStringLiteral("Méthode non permise."));
    // Paths are taken as sent: an encoded character, a backslash or a
    // "." segment never reaches the files.
    const QString &path = request.path;
    if (path.contains(u'%') || path.contains(u'\\') || path.contains(QLatin1String("/."))
        || path.contains(QLatin1String("//")))
        co_return refuse(400, QStringLiteral("Chemin refusé."));
    if (!m_sites.contains(siteId))
        co_return refuse(404, QStringLiteral("Site inconnu."));
    const std::optional<QString> relative = siteFileOf(path);
    if (!relative)
        co_return refuse(404, QStringLiteral("Page introuvable."));
    const QString file = *relative;
    const QString sitesDir = sitesDirectory();
    const std::shared_ptr<ServedFiles> served = m_served;
    const std::function<std::optional<QByteArray>()> read = [sitesDir, siteId, file, served] {
        return served->read(sitesDir, siteId, file);
    };
    const std::optional<QByteArray> bytes = co_await m_files.run(read);
    if (!bytes)
        co_return refuse(404, QStringLiteral("Page introuvable."));
    reply.status = 200;
    reply.contentType = localsite::contentType(file);
    reply.body = *bytes;
    co_return reply;
}

QCoro::Task<QByteArray> LocalWebsiteWorker::copyablePicture(QString address)
{
    if (!m_options.fetchPicture)
        co_return QByteArray();
    try {
        const std::optional<QByteArray> bytes = co_await m_options.fetchPicture(address);
        if (bytes && bytes->size() <= kMaxPictureBytes && !FolderImageHost::pictureExtension(*bytes).isEmpty())
            co_return *bytes;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Local website worker: a picture cannot be copied:" << errorText(e);
    }
    co_return QByteArray();
}

QCoro::Task<void> LocalWebsiteWorker::buildSite(QString siteId, QString enterpriseId, QString fallbackName)
{
    QPointer<LocalWebsiteWorker> self(this);
    const DocumentSnapshot doc = co_await m_database.get(kEnterprises, enterpriseId);
    if (!self)
        throw Failure(QStringLiteral("Serveur de publication local arrêté."));
    const localsite::Content content = localsite::Content::fromDocument(doc.data, fallbackName);

    localsite::Pictures pictures;
    QList<std::pair<QString, QByteArray>> files;
    const auto keep = [&files](const QString &base, const QByteArray &bytes) {
        const QString name = base + u'.' + FolderImageHost::pictureExtension(bytes);
        files.append({name, bytes});
        return name;
    };
    if (content.logoAddress) {
        const QString address = *content.logoAddress;
        const QByteArray bytes = co_await copyablePicture(address);
        if (!self)
            throw Failure(QStringLiteral("Serveur de publication local arrêté."));
        if (!bytes.isEmpty())
            pictures.logo = keep(QStringLiteral("logo"), bytes);
    }
    if (content.heroAddress) {
        const QString address = *content.heroAddress;
        const QByteArray bytes = co_await copyablePicture(address);
        if (!self)
            throw Failure(QStringLiteral("Serveur de publication local arrêté."));
        if (!bytes.isEmpty())
            pictures.hero = keep(QStringLiteral("hero"), bytes);
    }
    for (int i = 0; i < content.galleryAddresses.size(); ++i) {
        const QString address = content.galleryAddresses[i];
        const QByteArray bytes = co_await copyablePicture(address);
        if (!self)
            throw Failure(QStringLiteral("Serveur de publication local arrêté."));
        if (!bytes.isEmpty())
            pictures.gallery.append(keep(QStringLiteral("gallery-%1").arg(i + 1), bytes));
    }
    const QString sitesDir = sitesDirectory();
    const std::function<void()> write = [sitesDir, siteId, content, pictures, files] {
        writeSite(sitesDir, siteId, localsite::pageHtml(content, pictures), files);
    };
    co_await m_builder.run(write);
    if (self)
        m_served->forget(siteId);
}

// ------------------------------------------------------------- protocol

QCoro::Task<LocalWebsiteWorker::Reply> LocalWebsiteWorker::protocol(Request request)
{
    static const QStringList posts{QStringLiteral("/check-site"), QStringLiteral("/deploy-test"),
                                   QStringLiteral("/configure-domain"), QStringLiteral("/domain-status"),
                                   QStringLiteral("/update-site")};
    const QString path = request.path;
    if (path == QLatin1String("/health")) {
        if (request.method != "GET" && request.method != "HEAD")
            co_return Reply::error(405, QStringLiteral("Méthode non permise."));
        co_return Reply::json(200, ValueMap{{"ok", true}, {"stage", kHealthStage}});
    }
    if (!posts.contains(path))
        co_return Reply::error(404, QStringLiteral("Opération inconnue."));
    if (request.method != "POST")
        co_return Reply::error(405, QStringLiteral("Méthode non permise."));

    // The bearer first: a token that is not the signed-in account's
    // current one gets nothing else looked at.
    QPointer<LocalWebsiteWorker> self(this);
    const QByteArray authorization = request.headers.value("authorization");
    const QByteArray bearer =
        authorization.left(7).toLower() == "bearer " ? authorization.mid(7).trimmed() : QByteArray();
    const std::optional<AuthUser> user = m_accounts.currentUser();
    QString token;
    if (user && !bearer.isEmpty()) {
        try {
            token = co_await m_accounts.idToken();
        } catch (const Failure &) {
            token.clear(); // signed out meanwhile
        }
    }
    if (!self)
        co_return Reply::error(500, QStringLiteral("Serveur de publication local arrêté."));
    if (!user || m_accounts.currentUser() != user || !sameSecret(bearer, token.toUtf8()))
        co_return Reply::error(401, QStringLiteral("Session invalide ou expirée : reconnecte-toi."));

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (!doc.isObject())
        co_return Reply::error(400, QStringLiteral("Corps de requête invalide : un objet JSON est attendu."));
    const QJsonObject body = doc.object();
    QString badField;
    const auto field = [&](const char *key, bool required) {
        const QJsonValue v = body.value(QLatin1String(key));
        if (v.isString() && (!required || !v.toString().trimmed().isEmpty()))
            return v.toString();
        if (!(v.isUndefined() && !required) && badField.isEmpty())
            badField = QString::fromLatin1(key);
        return QString();
    };
    const QString enterpriseId = field("enterpriseId", true);
    if (!badField.isEmpty())
        co_return Reply::error(400, QStringLiteral("Champ « %1 » manquant ou invalide.").arg(badField));

    const acl::Identity who = co_await m_database.identity();
    if (!self)
        co_return Reply::error(500, QStringLiteral("Serveur de publication local arrêté."));
    const acl::Request write =
        acl::Request::update(kEnterprises, enterpriseId, ValueMap{}, ValueMap{{"websiteSiteId", QStringLiteral("?")}},
                             QStringList{QStringLiteral("websiteSiteId")});
    if (m_accounts.currentUser() != user || who.uid != user->uid || !acl::AccessPolicy::allows(who, write))
        co_return Reply::error(403, QStringLiteral("Ce compte ne peut pas gérer le site de cette entreprise."));
    if (!m_registryProblem.isEmpty())
        co_return Reply::error(500,
                               QStringLiteral("Le registre des sites locaux est illisible : ") + m_registryProblem);

    if (path == QLatin1String("/configure-domain") || path == QLatin1String("/domain-status")) {
        const QString domain = field("domain", false);
        if (!badField.isEmpty())
            co_return Reply::error(400, QStringLiteral("Champ « %1 » invalide.").arg(badField));
        co_return Reply::json(200, domainStatus(domain));
    }

    if (path == QLatin1String("/update-site")) {
        const std::optional<Site> site = siteOf(enterpriseId);
        if (!site)
            co_return Reply::error(404,
                                   QStringLiteral("Aucun site publié pour cette entreprise sur ce serveur local."));
        co_await buildSite(site->siteId, enterpriseId, site->name);
        if (!self)
            co_return Reply::error(500, QStringLiteral("Serveur de publication local arrêté."));
        if (m_sites.contains(site->siteId)) {
            m_sites[site->siteId].updatedAt = Clock::system().now().toIso8601();
            co_await saveRegistry();
        }
        co_return Reply::json(200, ValueMap{{"updated", true}, {"siteId", site->siteId}});
    }

    const QString siteId = field("siteId", true);
    const QString customDomain = field("customDomain", false);
    const QString name = field("name", false);
    if (!badField.isEmpty())
        co_return Reply::error(400, QStringLiteral("Champ « %1 » manquant ou invalide.").arg(badField));
    if (!siteaddress::isNewSiteId(siteId))
        co_return Reply::error(400, QStringLiteral("Identifiant de site invalide."));
    const std::optional<Site> taken =
        m_sites.contains(siteId) ? std::optional<Site>(m_sites.value(siteId)) : std::nullopt;

    if (path == QLatin1String("/check-site")) {
        if (taken && taken->enterpriseId == enterpriseId)
            co_return Reply::json(200, ValueMap{{"available", true},
                                                {"isCurrentSite", true},
                                                {"currentUrl", hostingAddress(siteId)}});
        if (taken)
            co_return Reply::json(200, ValueMap{{"available", false}, {"isCurrentSite", false}, {"error", kNameTaken}});
        co_return Reply::json(200, ValueMap{{"available", true}, {"isCurrentSite", false}});
    }

    // "/deploy-test": one site per enterprise, each name for one enterprise.
    if (const std::optional<Site> own = siteOf(enterpriseId)) {
        co_return Reply::json(200, ValueMap{{"siteId", own->siteId},
                                            {"publicUrl", hostingAddress(own->siteId)},
                                            {"url", hostingAddress(own->siteId)},
                                            {"alreadyPublished", true},
                                            {"customDomain", own->customDomain},
                                            {"domainStatus", domainStatus(own->customDomain)}});
    }
    if (taken)
        co_return Reply::error(409, kNameTaken);
    const QString now = Clock::system().now().toIso8601();
    m_sites.insert(siteId, Site{siteId, enterpriseId, customDomain.trimmed(), name.trimmed(), now, now});
    std::exception_ptr failed;
    try {
        co_await saveRegistry();
        if (self)
            co_await buildSite(siteId, enterpriseId, name);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self)
        co_return Reply::error(500, QStringLiteral("Serveur de publication local arrêté."));
    if (failed) {
        // Nothing half made stays: the name is free again.
        m_sites.remove(siteId);
        try {
            co_await saveRegistry();
        } catch (const std::exception &e) {
            qWarning().noquote() << "Local website worker:" << errorText(e);
        }
        std::rethrow_exception(failed);
    }
    co_return Reply::json(200, ValueMap{{"siteId", siteId},
                                        {"publicUrl", hostingAddress(siteId)},
                                        {"url", hostingAddress(siteId)},
                                        {"alreadyPublished", false},
                                        {"customDomain", customDomain},
                                        {"domainStatus", domainStatus(customDomain)}});
}
