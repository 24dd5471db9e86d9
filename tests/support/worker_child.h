// The program's own website worker alone in a child process, opened as the
// program opens it, for the tests and benchmarks that load it from another
// process: the child's open files and memory are then its own.
//
// The child is the calling program itself, started with the arguments
// below; its main() first hands them to serveIfAsked. The child prints
// "port <n>" once its worker listens, then answers each line of its input:
// "file" creates a new file in its data folder ("ok" or the error), "quit"
// ends it.
#pragma once

#include <QProcess>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace workerchild {

struct Setup {
    int openFiles = 0;          // the child's open-file limit; 0: as inherited
    qsizetype pictureBytes = 0; // a published site with a gallery picture of this size
};

// When the arguments ask for a child, serves until told to quit and gives
// the exit code; otherwise none.
std::optional<int> serveIfAsked(int argc, char **argv);

class Child {
public:
    explicit Child(const Setup &setup);
    ~Child();

    // False when it did not start or named no port.
    bool started() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    // The published site's id, and the path of its picture.
    static QString siteId() { return QStringLiteral("brivane-awa"); }
    static QByteArray picturePath() { return "/images/gallery-1.png"; }

    // "ok" when the child could create a file, else its error.
    QString makeFile();

private:
    QString line(int timeoutMs);

    QProcess m_process;
    quint16 m_port = 0;
};

// Plain sockets to 127.0.0.1, outside any event loop, for loads of
// thousands of connections.
class Connection {
public:
    Connection() = default;
    Connection(Connection &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Connection &operator=(Connection &&other) noexcept;
    ~Connection();

    // Connected, or not valid. A receive buffer of bytes (0: the system's)
    // keeps what a reader that does not read takes in small.
    static Connection open(quint16 port, int receiveBuffer = 0);
    // count connections asked for at once, each valid once connected
    // within timeoutMs (the other end may have closed it since).
    static std::vector<Connection> openMany(quint16 port, int count, int timeoutMs = 10000);
    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Sends what it can without waiting; the bytes sent.
    qsizetype sendSome(const char *data, qsizetype size);
    // Sends it all, waiting up to timeoutMs.
    bool send(const QByteArray &bytes, int timeoutMs = 5000);
    // The other end hung up or reset (what is waiting unread aside).
    bool closedByPeer() const;
    // Everything up to the other end's close, within timeoutMs.
    QByteArray readAll(int timeoutMs = 5000);

private:
    int m_fd = -1;
};

// Milliseconds to a whole "/health" answer of status 200 on a new
// connection; none when it did not come within timeoutMs.
std::optional<double> healthMs(quint16 port, int timeoutMs = 5000);

} // namespace workerchild
