// The program's own website worker under load from another process: the
// worker runs alone in a child process (this program again), opened as the
// program opens it; this process connects to it on 127.0.0.1 and reads the
// child's memory and processor time from /proc.
//   bodies:   1,000 connections each sending all but the last byte of a
//             256 KiB body (the child's peak and resident memory, during
//             and after);
//   idle:     1,100 connections that send nothing, the child under an
//             open-file limit of 1,024 (can it still create a file?);
//   pictures: 150 connections asking for a 3.36 MB picture and reading
//             nothing (memory, and how many are still held after 25 s);
//   trickle:  one 256 KiB body sent 10 bytes at a time, against the same
//             body sent at once (the child's processor time for each).
// Throughout each, "/health" is asked every 200 ms on a new connection: the
// slowest answer, and how many got none within 5 s.
// Run: build/tests/bench_website_worker [bodies] [idle] [pictures] [trickle]
#include "support/worker_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace workerchild;

namespace {

constexpr qsizetype kBody = 256 * 1024;

// A figure of /proc/<pid>/status, in MiB.
double statusMiB(qint64 pid, const char *key)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// User and system processor seconds of the process.
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields; the list starts at the 3rd.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

int openFiles(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// Asks "/health" every 200 ms on a thread of its own until stopped.
class HealthProbe {
public:
    explicit HealthProbe(quint16 port)
        : m_thread([this, port] {
              while (!m_stop) {
                  const std::optional<double> ms = healthMs(port, 5000);
                  ++m_asked;
                  if (!ms)
                      ++m_missed;
                  else
                      m_slowest = std::max(m_slowest.load(), *ms);
                  for (int i = 0; i < 20 && !m_stop; ++i)
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~HealthProbe() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    QString summary()
    {
        stop();
        return QStringLiteral("/health: %1 asked, %2 unanswered within 5 s, slowest %3 ms")
            .arg(m_asked.load())
            .arg(m_missed.load())
            .arg(m_slowest.load(), 0, 'f', 1);
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_asked{0}, m_missed{0};
    std::atomic<double> m_slowest{0};
    std::thread m_thread;
};

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void bodies()
{
    Child child(Setup{});
    if (!child.started())
        return report("bodies: the child did not start");
    const qint64 pid = child.pid();
    const double before = statusMiB(pid, "VmRSS:");
    HealthProbe probe(child.port());
    const QByteArray head = "POST /check-site HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(child.port())
                            + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(kBody)
                            + "\r\n\r\n";
    const QByteArray request = head + QByteArray(kBody - 1, 'x');
    std::vector<Connection> connections;
    std::vector<qsizetype> sent;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 1000; ++i) {
        connections.push_back(Connection::open(child.port()));
        sent.push_back(0);
    }
    // Everything each can take within 20 s.
    bool pending = true;
    while (pending && clock.elapsed() < 20000) {
        pending = false;
        for (size_t i = 0; i < connections.size(); ++i) {
            if (!connections[i].valid() || sent[i] == request.size() || connections[i].closedByPeer())
                continue;
            sent[i] += connections[i].sendSome(request.constData() + sent[i], request.size() - sent[i]);
            pending = pending || sent[i] < request.size();
        }
        QThread::msleep(5);
    }
    const qsizetype whole = std::count(sent.begin(), sent.end(), request.size());
    const qsizetype held = std::count_if(connections.begin(), connections.end(),
                                         [](const Connection &c) { return c.valid() && !c.closedByPeer(); });
    const double during = statusMiB(pid, "VmRSS:");
    const int files = openFiles(pid);
    connections.clear();
    QThread::sleep(2);
    const double peak = statusMiB(pid, "VmHWM:");
    report(QStringLiteral("bodies: %1 of 1000 sent whole in %2 s, %3 not closed by the worker; resident %4 MiB "
                          "before, %5 during (+%6), %8 after they close, peak +%7; %9 open files during")
               .arg(whole)
               .arg(clock.elapsed() / 1000.0, 0, 'f', 1)
               .arg(held)
               .arg(before, 0, 'f', 1)
               .arg(during, 0, 'f', 1)
               .arg(during - before, 0, 'f', 1)
               .arg(peak - before, 0, 'f', 1)
               .arg(statusMiB(pid, "VmRSS:"), 0, 'f', 1)
               .arg(files));
    report(QStringLiteral("bodies: ") + probe.summary());
}

void idle()
{
    Child child(Setup{1024, 0});
    if (!child.started())
        return report("idle: the child did not start");
    HealthProbe probe(child.port());
    // In small batches, each within the listen queue, as the worker takes them.
    std::vector<Connection> connections;
    for (int batch = 0; batch < 1100 / 25; ++batch) {
        for (Connection &c : Connection::openMany(child.port(), 25, 10000))
            connections.push_back(std::move(c));
        QThread::msleep(20);
    }
    // Until the worker has taken what it takes (at most 15 s).
    QElapsedTimer clock;
    clock.start();
    for (int last = -1, now = openFiles(child.pid()); now != last && clock.elapsed() < 15000;
         now = openFiles(child.pid())) {
        last = now;
        QThread::msleep(1000);
    }
    const QString made = child.makeFile();
    const qsizetype held = std::count_if(connections.begin(), connections.end(),
                                         [](const Connection &c) { return c.valid() && !c.closedByPeer(); });
    const int files = openFiles(child.pid());
    QThread::sleep(1);
    report(QStringLiteral("idle: 1100 connected (%1 not closed by the worker), %2 open files in the worker; "
                          "a new file: %3")
               .arg(held)
               .arg(files)
               .arg(made));
    report(QStringLiteral("idle: ") + probe.summary());
}

void pictures()
{
    Child child(Setup{0, 3360000});
    if (!child.started())
        return report("pictures: the child did not start");
    const qint64 pid = child.pid();
    const double before = statusMiB(pid, "VmRSS:");
    HealthProbe probe(child.port());
    const QByteArray request = "GET " + Child::picturePath() + " HTTP/1.1\r\nHost: " + Child::siteId().toLatin1()
                               + ".localhost:" + QByteArray::number(child.port()) + "\r\n\r\n";
    std::vector<Connection> connections;
    for (int i = 0; i < 150; ++i) {
        connections.push_back(Connection::open(child.port(), 4096));
        connections.back().send(request);
    }
    QThread::sleep(3);
    const double during = statusMiB(pid, "VmRSS:");
    const auto held = [&] {
        return std::count_if(connections.begin(), connections.end(),
                             [](const Connection &c) { return c.valid() && !c.closedByPeer(); });
    };
    const qsizetype heldAt3 = held();
    QThread::sleep(22);
    report(QStringLiteral("pictures: 150 readers that read nothing: resident %1 MiB before, +%2 after 3 s "
                          "(peak +%3); held after 3 s: %4, after 25 s: %5")
               .arg(before, 0, 'f', 1)
               .arg(during - before, 0, 'f', 1)
               .arg(statusMiB(pid, "VmHWM:") - before, 0, 'f', 1)
               .arg(heldAt3)
               .arg(held()));
    report(QStringLiteral("pictures: ") + probe.summary());
}

void trickle()
{
    Child child(Setup{});
    if (!child.started())
        return report("trickle: the child did not start");
    const qint64 pid = child.pid();
    const QByteArray request = "POST /check-site HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(child.port())
                               + "\r\nContent-Length: " + QByteArray::number(kBody) + "\r\n\r\n"
                               + QByteArray(kBody, 'x');
    const auto timed = [&](qsizetype piece) {
        const double cpu = cpuSeconds(pid);
        QElapsedTimer clock;
        clock.start();
        Connection c = Connection::open(child.port());
        for (qsizetype at = 0; at < request.size(); at += piece) {
            c.send(request.mid(at, piece));
            if (piece < request.size())
                QThread::usleep(200);
        }
        const QByteArray reply = c.readAll(30000);
        return QStringLiteral("%1 bytes at a time: status %2, %3 s of processor in %4 s")
            .arg(piece)
            .arg(QString::fromLatin1(reply.left(12).mid(9)))
            .arg(cpuSeconds(pid) - cpu, 0, 'f', 2)
            .arg(clock.elapsed() / 1000.0, 0, 'f', 1);
    };
    report(QStringLiteral("trickle: ") + timed(request.size()));
    report(QStringLiteral("trickle: ") + timed(10));
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> code = serveIfAsked(argc, argv))
        return *code;
    QCoreApplication app(argc, argv);
    // This side holds more connections than the usual limit.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &limit);
    QStringList which = app.arguments().mid(1);
    if (which.isEmpty())
        which = {QStringLiteral("bodies"), QStringLiteral("idle"), QStringLiteral("pictures"),
                 QStringLiteral("trickle")};
    if (which.contains(QLatin1String("bodies")))
        bodies();
    if (which.contains(QLatin1String("idle")))
        idle();
    if (which.contains(QLatin1String("pictures")))
        pictures();
    if (which.contains(QLatin1String("trickle")))
        trickle();
    return 0;
}
