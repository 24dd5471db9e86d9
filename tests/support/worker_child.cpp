#include "support/worker_child.h"

#include "backends/http_client.h"
#include "base/heap_settings.h"
#include "base/value_codec.h"
#include "records/collections.h"
#include "support/local_worker_fixture.h"
#include "support/test_backends.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace workerchild {

namespace {

// The flag Child passes as argv[1] and serveIfAsked looks for, so both sides depend on this one
// constant.
const char *const kServe = "--serve-local-worker";

// Exit codes: 2 when the open-file limit cannot be set, 3 when the worker has no base URL, 4 when
// the test deployment is not answered with 200; otherwise app.exec()'s code once "quit" or the end
// of input stops the loop.
int serve(const Setup &setup, int argc, char **argv)
{
    // As the program's main() does.
    heap::keepFreedMemory();
    // Only the soft limit changes and the hard limit from getrlimit is kept, so setrlimit fails
    // when openFiles is above it; zero or less keeps the inherited limit.
    if (setup.openFiles > 0) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = rlim_t(setup.openFiles);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            std::fprintf(stderr, "the open-file limit cannot be set\n");
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    LocalWorkerFixture f;
    const QString enterprise = f.addEnterprise(QStringLiteral("awa@mode.test"), QStringLiteral("Boutique Awa Mode"));
    f.signIn(QStringLiteral("awa@mode.test"));
    // With an empty base URL the child exits with 3 before printing a port, so the parent's Child
    // sees no port.
    const QString base = f.backends().websiteWorkerBaseUrl();
    if (base.isEmpty())
        return 3;
    if (setup.pictureBytes > 0) {
        // Eight header bytes plus filler, so the stored picture is exactly pictureBytes long:
        // 300000 gives the 8 header bytes and 299992 'g' bytes.
        const QByteArray picture = QByteArrayLiteral("\x89PNG\r\n\x1a\n") + QByteArray(setup.pictureBytes - 8, 'g');
        // The enterprise record is read, given a websiteProfile whose only gallery entry is the
        // stored picture, and written back before the deploy request is sent.
        ValueMap doc = f.peek(kEnterprises, enterprise);
        doc.insert(QStringLiteral("websiteProfile"),
                   ValueMap{{"galleryImageUrls", ValueList{f.storePicture(picture)}}});
        f.seed(kEnterprises, enterprise, doc);
        // The deploy request carries the signed-in user's token and names the site by
        // Child::siteId(), so the parent can reach the published site under that same id.
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(base + QStringLiteral("/deploy-test"));
        request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + f.token().toUtf8()));
        request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        request.body =
            codec::toJson(Value(ValueMap{{"enterpriseId", enterprise}, {"siteId", Child::siteId()}})).toUtf8();
        HttpClient http;
        if (await(http.send(request)).status != 200)
            return 4;
    }
    // Without the flush this line could stay buffered on the pipe, and Child's constructor would
    // wait out its 60 s for it.
    std::printf("port %d\n", int(f.worker().port()));
    std::fflush(stdout);

    int made = 0;
    // Holds bytes not yet ended by a newline; a command split across two reads is completed by the
    // next one.
    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        char bytes[256];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        // End of input or a read error stops the event loop, so the child ends when its parent
        // closes the pipe.
        if (n <= 0) {
            app.quit();
            return;
        }
        input.append(bytes, n);
        // Each complete line is taken off the front of the buffer; unknown and empty lines are
        // dropped without a reply.
        for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            const QByteArray command = input.left(end).trimmed();
            input.remove(0, end + 1);
            if (command == "quit") {
                app.quit();
            } else if (command == "file") {
                // Files are numbered made-1.txt, made-2.txt and so on in the fixture's data
                // folder, so each command needs a new descriptor under the child's limit; the
                // reply is "ok" or the error text, one line each.
                QFile file(QDir(f.dataDir()).filePath(QStringLiteral("made-%1.txt").arg(++made)));
                const bool ok = file.open(QIODevice::WriteOnly) && file.write("reçu") > 0;
                std::printf("%s\n", ok ? "ok" : qPrintable(file.errorString()));
                std::fflush(stdout);
            }
        }
    });
    return app.exec();
}

} // namespace

// Returns none when argv[1] is absent or differs from kServe, so the caller's main() carries on as
// usual.
std::optional<int> serveIfAsked(int argc, char **argv)
{
    if (argc < 2 || qstrcmp(argv[1], kServe) != 0)
        return std::nullopt;
    Setup setup;
    // A missing or non-numeric argument gives 0 through atoi/atoll, which means the inherited
    // limit and no published site.
    setup.openFiles = argc > 2 ? std::atoi(argv[2]) : 0;
    setup.pictureBytes = argc > 3 ? std::atoll(argv[3]) : 0;
    return serve(setup, argc, argv);
}

// The child's standard error goes to this process's, so messages such as the limit failure reach
// the test log while stdout carries the protocol.
Child::Child(const Setup &setup)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(),
                    QStringList{QString::fromLatin1(kServe), QString::number(setup.openFiles),
                                QString::number(setup.pictureBytes)});
    // Blocks up to 60 s for the first line; anything but "port <n>" leaves m_port at 0, so
    // started() is false.
    const QString first = line(60000);
    if (first.startsWith(QLatin1String("port ")))
        m_port = quint16(first.mid(5).toUInt());
}

// Asks the child to quit and gives it 10 s, then kills it and waits up to 5 s more so the process
// is reaped.
Child::~Child()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("quit\n");
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

// Waits for a whole line, with each wait allowed the full timeoutMs; returns empty when the child
// has ended or stays silent that long.
QString Child::line(int timeoutMs)
{
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(timeoutMs))
            return QString();
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString Child::makeFile()
{
    // Each "file" command gets exactly one reply line, so the next line read is this command's
    // answer as long as nothing else is left unread.
    m_process.write("file\n");
    m_process.waitForBytesWritten(5000);
    return line(10000);
}

} // namespace workerchild

#include <QElapsedTimer>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace workerchild {

// Self-assignment keeps the descriptor; otherwise this object closes its own socket, then takes
// other's and leaves other at -1 so its destructor closes nothing.
Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Connection::~Connection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The connect blocks, and only afterwards is the socket made non-blocking, so a valid result is
// already connected and send and readAll time out through poll. A failed connect returns a fresh
// invalid Connection, and c's destructor closes the socket.
Connection Connection::open(quint16 port, int receiveBuffer)
{
    Connection c;
    c.m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c.m_fd < 0)
        return c;
    if (receiveBuffer > 0)
        ::setsockopt(c.m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // TCP_NODELAY sends small requests at once instead of holding them back to combine them.
    const int one = 1;
    ::setsockopt(c.m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(c.m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return Connection();
    ::fcntl(c.m_fd, F_SETFL, ::fcntl(c.m_fd, F_GETFL) | O_NONBLOCK);
    return c;
}

// Every socket starts connecting before any wait, so the worker sees count connects at nearly the
// same time. A connect that completes at once needs no wait, EINPROGRESS adds the socket to the
// poll set, and any other error or a failed socket() leaves that slot invalid.
std::vector<Connection> Connection::openMany(quint16 port, int count, int timeoutMs)
{
    std::vector<Connection> all;
    all.resize(size_t(count));
    std::vector<pollfd> waiting;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (Connection &c : all) {
        c.m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (c.m_fd < 0)
            continue;
        if (::connect(c.m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            continue;
        if (errno == EINPROGRESS)
            waiting.push_back(pollfd{c.m_fd, POLLOUT, 0});
        else
            c = Connection();
    }
    QElapsedTimer clock;
    clock.start();
    // Each round polls with the time left and drops every entry that reported an event, while a
    // timeout or a poll error ends the waiting. Example: timeoutMs 10000 with three pending, two
    // ready after 40 ms, leaves one polled with about 9960 ms left.
    while (!waiting.empty() && clock.elapsed() < timeoutMs) {
        if (::poll(waiting.data(), waiting.size(), int(timeoutMs - clock.elapsed())) <= 0)
            break;
        std::erase_if(waiting, [](const pollfd &p) { return p.revents != 0; });
    }
    // Those still connecting are not valid; the others were connected,
    // whatever the other end did since.
    for (Connection &c : all) {
        // Anything still in waiting did not connect within timeoutMs, so its slot is reset, which
        // closes that socket.
        if (std::any_of(waiting.begin(), waiting.end(), [&](const pollfd &p) { return p.fd == c.m_fd; }))
            c = Connection();
    }
    return all;
}

// Any error, including a full send buffer, is reported as 0 bytes sent; MSG_NOSIGNAL keeps a
// closed peer from raising SIGPIPE.
qsizetype Connection::sendSome(const char *data, qsizetype size)
{
    const ssize_t n = ::send(m_fd, data, size_t(size), MSG_NOSIGNAL);
    return n < 0 ? 0 : n;
}

// A partial send continues at once, while a full buffer or a zero-byte send waits for POLLOUT with
// what is left of timeoutMs. Any other error, or running out of time, returns false after part of
// the bytes may already have gone.
bool Connection::send(const QByteArray &bytes, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const qint64 left = timeoutMs - clock.elapsed();
        pollfd p{m_fd, POLLOUT, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return false;
    }
    return true;
}

// A zero-timeout poll, so it never blocks; POLLHUP and POLLERR come back even though only
// POLLRDHUP is asked for.
bool Connection::closedByPeer() const
{
    pollfd p{m_fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Reads in 64 KiB chunks until the peer closes (recv gives 0) or an error. When nothing is waiting
// it polls for input with the time left, and on a timeout it returns the partial reply instead of
// failing.
QByteArray Connection::readAll(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray received;
    char bytes[65536];
    for (;;) {
        const ssize_t n = ::recv(m_fd, bytes, sizeof bytes, 0);
        if (n > 0) {
            received.append(bytes, n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return received;
        const qint64 left = timeoutMs - clock.elapsed();
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return received;
    }
}

// The clock covers connect, send and read, and the read gets what is left of timeoutMs with at
// least 1 ms. Both the 200 status line and "ok":true are required. Nanoseconds over 1e6 give
// fractional milliseconds: 1,250,000 ns is 1.25.
std::optional<double> healthMs(quint16 port, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    Connection c = Connection::open(port);
    if (!c.valid()
        || !c.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n", timeoutMs))
        return std::nullopt;
    const QByteArray reply = c.readAll(int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
    if (!reply.startsWith("HTTP/1.1 200 ") || !reply.contains("\"ok\":true"))
        return std::nullopt;
    return clock.nsecsElapsed() / 1e6;
}

} // namespace workerchild
