// What a program costs while nobody touches it (scripts/idle-cost): starts
// it, waits for its start-up probe's mark (BV_STARTUP_PROBE=keep: it goes
// on running past it), lets it rest, then reads the processor time that it and the
// display server used over a span, from /proc/<pid>/stat.
//   idle_cost [--mark <name>] [--rest <ms>] [--span <ms>] [--server <pid>]
//             [--click <x>,<y> [--reached <name>]] [--minimise | --cover]
//             -- <program> <arguments>...
// Prints "idle <program %> <server %> <counts>", in percent of one core,
// then what the program counted over the same span (BV_IDLE_COUNT, see
// kit/startup_probe.h) per second: frames drawn, pixels and rectangles
// repainted, timer events and wake-ups of its window thread ("- - - - -"
// when the program did not say).
//
// With --click the left button is pressed and released at x, y of the
// program's window 3 s after the mark and again 1.5 s later (to open
// another page, as a person would); the rest counts from there. With
// --reached the program must then print that mark (the page the click was
// to open, kit/startup_probe.h) within 20 s: without it nothing is
// measured and the tool fails, naming the screen it did not reach.
//
// With --minimise the program's window is minimised as a window manager
// does it (the display's test server has none): the ICCCM state "iconic"
// is set on the window and the window is unmapped, so the toolkit sees both
// the minimised state and a window no longer exposed. The rest then counts
// from there. With --cover another window, as large as the screen, is shown
// above the program's for the rest and the span, as when another program's
// window is in front.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPoint>
#include <QProcessEnvironment>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace {

// utime + stime of a process, in clock ticks.
std::optional<qint64> processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command's name may hold spaces: fields are counted after its ')'.
    const int close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields 14 and 15 of the line (utime, stime); 3 is the first after ')'.
    if (fields.size() < 13)
        return std::nullopt;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The mapped top-level windows of pid (the display has no window manager:
// top-level windows are the root's children).
QList<xcb_window_t> windowsOf(xcb_connection_t *c, xcb_window_t root, qint64 pid)
{
    QList<xcb_window_t> found;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_property_reply_t *prop =
            xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours = prop && xcb_get_property_value_length(prop) == 4
                          && *static_cast<const uint32_t *>(xcb_get_property_value(prop)) == uint32_t(pid);
        std::free(prop);
        if (!ours)
            continue;
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            found.append(children[i]);
        std::free(attributes);
    }
    std::free(tree);
    return found;
}

bool minimise(qint64 pid)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QList<xcb_window_t> windows = windowsOf(c, root, pid);
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const xcb_atom_t netState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    for (xcb_window_t w : windows) {
        const uint32_t iconic[2] = {3, XCB_WINDOW_NONE};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netState, XCB_ATOM_ATOM, 32, 1, &hidden);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmState, wmState, 32, 2, iconic);
        xcb_unmap_window(c, w);
    }
    xcb_flush(c);
    xcb_disconnect(c);
    return !windows.isEmpty();
}

// A left click at x, y of pid's window, as the display server would send
// it (the display's test server has no input device to move).
bool click(qint64 pid, int x, int y)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QList<xcb_window_t> windows = windowsOf(c, root, pid);
    if (windows.isEmpty()) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t w = windows.first();
    xcb_translate_coordinates_reply_t *onRoot =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, int16_t(x), int16_t(y)), nullptr);
    const int16_t rootX = onRoot ? onRoot->dst_x : int16_t(x);
    const int16_t rootY = onRoot ? onRoot->dst_y : int16_t(y);
    std::free(onRoot);
    for (const uint8_t type : {uint8_t(XCB_MOTION_NOTIFY), uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
        // Press, release and motion events share one layout.
        xcb_button_press_event_t e{};
        e.response_type = type;
        e.detail = type == XCB_MOTION_NOTIFY ? 0 : 1;
        e.root = root;
        e.event = w;
        e.child = XCB_WINDOW_NONE;
        e.root_x = rootX;
        e.root_y = rootY;
        e.event_x = int16_t(x);
        e.event_y = int16_t(y);
        e.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
        e.same_screen = 1;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
    }
    xcb_flush(c);
    xcb_disconnect(c);
    return true;
}

// A plain window over the whole screen, above the others; it lasts as long
// as the connection returned (none when the display cannot be reached).
xcb_connection_t *coverScreen()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(c, w);
    xcb_flush(c);
    return c;
}

double percent(qint64 ticks, qint64 ms)
{
    return 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) * 1000.0 / double(ms);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QByteArray mark = "ready";
    int restMs = 6000;
    int spanMs = 10000;
    qint64 server = 0;
    bool minimised = false;
    bool covered = false;
    std::optional<QPoint> clickAt;
    QByteArray reached;
    while (!args.isEmpty() && args.first() != QLatin1String("--")) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--minimise"))
            minimised = true;
        else if (option == QLatin1String("--cover"))
            covered = true;
        else if (!args.isEmpty() && option == QLatin1String("--mark"))
            mark = args.takeFirst().toUtf8();
        else if (!args.isEmpty() && option == QLatin1String("--rest"))
            restMs = args.takeFirst().toInt();
        else if (!args.isEmpty() && option == QLatin1String("--span"))
            spanMs = args.takeFirst().toInt();
        else if (!args.isEmpty() && option == QLatin1String("--click")) {
            const QStringList xy = args.takeFirst().split(u',');
            clickAt = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        } else if (!args.isEmpty() && option == QLatin1String("--reached"))
            reached = args.takeFirst().toUtf8();
        else if (!args.isEmpty() && option == QLatin1String("--server"))
            server = args.takeFirst().toLongLong();
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: idle_cost [options] -- <program> <arguments>...\n");
        return 2;
    }
    args.removeFirst();
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BV_IDLE_COUNT"),
                       QStringLiteral("%1:%2:%3").arg(QString::fromUtf8(mark)).arg(restMs).arg(spanMs));
    program.setProcessEnvironment(environment);
    program.start(args.takeFirst(), args);
    if (!program.waitForStarted())
        return 1;
    // Waits for the mark on the program's output.
    QByteArray seen;
    QElapsedTimer waited;
    waited.start();
    const QByteArray line = mark + ' ';
    const QByteArray afterLine = QByteArray("\n").append(line);
    while (!seen.contains(afterLine) && !seen.startsWith(line)) {
        if (waited.elapsed() > 60000 || !program.waitForReadyRead(60000 - int(waited.elapsed()))) {
            std::fprintf(stderr, "no \"%s\" mark from the program\n", mark.constData());
            program.kill();
            program.waitForFinished();
            return 1;
        }
        seen += program.readAllStandardOutput();
    }
    // The first screen's entrance has ended before the click; on a busy
    // machine the first may come before the screen takes clicks, so a
    // second follows (a page chosen again stays as it is).
    for (int i = 0; clickAt && i < 2; ++i) {
        QThread::msleep(i == 0 ? 3000 : 1500);
        if (!click(program.processId(), clickAt->x(), clickAt->y())) {
            std::fprintf(stderr, "the program's window was not found\n");
            program.kill();
            program.waitForFinished();
            return 1;
        }
    }
    if (!reached.isEmpty()) {
        const QByteArray reachedLine = reached + ' ';
        QElapsedTimer clicked;
        clicked.start();
        for (;;) {
            seen += program.readAllStandardOutput();
            if (seen.contains(QByteArray("\n").append(reachedLine)) || seen.startsWith(reachedLine))
                break;
            if (clicked.elapsed() > 20000 || !program.waitForReadyRead(20000 - int(clicked.elapsed()))) {
                std::fprintf(stderr, "the program did not reach \"%s\": nothing was measured\n", reached.constData());
                program.kill();
                program.waitForFinished();
                return 1;
            }
        }
    }
    if (minimised) {
        // Until none of its windows shows (a window mapped late is
        // minimised too).
        int tries = 0;
        do {
            QThread::msleep(1000);
        } while (minimise(program.processId()) && ++tries < 10);
        if (tries == 0 || tries == 10) {
            std::fprintf(stderr, "the program's window was %s\n", tries ? "not minimised" : "not found");
            program.kill();
            program.waitForFinished();
            return 1;
        }
    }
    xcb_connection_t *cover = covered ? coverScreen() : nullptr;
    if (covered && !cover) {
        std::fprintf(stderr, "the display cannot be reached\n");
        program.kill();
        program.waitForFinished();
        return 1;
    }
    QThread::msleep(restMs);
    const qint64 pid = program.processId();
    const std::optional<qint64> start = processorTicks(pid);
    const std::optional<qint64> serverStart = server ? processorTicks(server) : std::nullopt;
    QElapsedTimer span;
    span.start();
    QThread::msleep(spanMs);
    const std::optional<qint64> end = processorTicks(pid);
    const std::optional<qint64> serverEnd = server ? processorTicks(server) : std::nullopt;
    const qint64 elapsed = span.elapsed();
    // The program's own count ends with its span, about now.
    QByteArray counts = "- - - - -";
    QElapsedTimer waitedCounts;
    waitedCounts.start();
    for (;;) {
        seen += program.readAllStandardOutput();
        const qsizetype at = seen.indexOf("\ncounts ");
        const qsizetype lineEnd = at < 0 ? -1 : seen.indexOf('\n', at + 1);
        if (lineEnd > 0) {
            counts = seen.mid(at + 8, lineEnd - at - 8);
            break;
        }
        if (waitedCounts.elapsed() >= 3000 || !program.waitForReadyRead(3000 - int(waitedCounts.elapsed())))
            break;
    }
    if (cover)
        xcb_disconnect(cover);
    program.kill();
    program.waitForFinished();
    if (!start || !end) {
        std::fprintf(stderr, "the program ended before its span\n");
        return 1;
    }
    const double serverPercent = serverStart && serverEnd ? percent(*serverEnd - *serverStart, elapsed) : 0.0;
    std::printf("idle %.1f %.1f %s\n", percent(*end - *start, elapsed), serverPercent, counts.constData());
    return 0;
}
