// Start-up timing (scripts/startup-time): with BV_STARTUP_PROBE set, the
// program prints on its standard output "visible <ns since the epoch>" the
// first time its window is on screen (exposed, painted and flushed) and
// "ready <ns>" once its first screen is built and shown; with the value
// "quit" it then ends. Later moments a page marks (markPainted: "figures",
// the dashboard's figures readable on screen) print the same way; with
// BV_STARTUP_PROBE set to that moment's name the program ends there
// instead. Header-only, so that the bare window it is compared with uses
// the very same probe.
//
// With BV_IDLE_COUNT="<mark>:<rest ms>:<span ms>" as well (tools/idle_cost
// sets it), the program counts, over the span that begins rest ms after
// that mark is printed, what its window thread did: frames drawn, the area
// and the rectangles they repainted, timer events and wake-ups of its event
// loop; then prints "counts <frames> <pixels> <rectangles> <timers>
// <wake-ups>", each per second.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsEffect>
#include <QHash>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

// Under callgrind each printed step also closes a profile part named after
// it ("visible", "ready"), so that instruction counts up to the window's
// first frame can be read (scripts/startup-profile); a few instructions
// otherwise.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BV_PROBE_DUMP(what) CALLGRIND_DUMP_STATS_AT(what)
#else
#define BV_PROBE_DUMP(what) ((void)(what))
#endif

// What the window thread does over a span (BV_IDLE_COUNT, see above).
class IdleCount : public QObject {
public:
    // Called at each mark printed: the one named starts the count.
    static void marked(const char *what)
    {
        const QList<QByteArray> spec = qgetenv("BV_IDLE_COUNT").split(':');
        if (spec.size() != 3 || spec.at(0) != what || !QCoreApplication::instance())
            return;
        auto *count = new IdleCount;
        QTimer::singleShot(spec.at(1).toInt(), count, &IdleCount::begin);
        QTimer::singleShot(spec.at(1).toInt() + spec.at(2).toInt(), count, &IdleCount::end);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Timer: ++m_timers; break;
        case QEvent::UpdateRequest: // the previous frame's paints are done
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                closeFrame();
            break;
        case QEvent::Paint:
            if (watched->isWidgetType()) {
                auto *w = static_cast<QWidget *>(watched);
                m_frame += static_cast<QPaintEvent *>(event)->region().translated(w->mapTo(w->window(), QPoint()));
            }
            break;
        default: break;
        }
        return false;
    }

private:
    IdleCount() : QObject(QCoreApplication::instance()) {}
    void begin()
    {
        m_clock.start();
        QCoreApplication::instance()->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [this] { ++m_wakeUps; });
    }
    void end()
    {
        closeFrame();
        const double s = double(m_clock.elapsed()) / 1000.0;
        std::printf("counts %.1f %.0f %.1f %.1f %.1f\n", double(m_frames) / s, double(m_pixels) / s,
                    double(m_rects) / s, double(m_timers) / s, double(m_wakeUps) / s);
        std::fflush(stdout);
        deleteLater();
    }
    void closeFrame()
    {
        if (m_frame.isEmpty())
            return;
        ++m_frames;
        for (const QRect &r : m_frame)
            m_pixels += qint64(r.width()) * r.height();
        m_rects += m_frame.rectCount();
        m_frame = QRegion();
    }

    QElapsedTimer m_clock;
    QRegion m_frame;
    qint64 m_frames = 0, m_pixels = 0, m_rects = 0, m_timers = 0, m_wakeUps = 0;
};

class StartupProbe : public QObject {
public:
    // Call after window->show(). With ready false, "ready" waits for
    // markReady().
    static void install(QWidget *window, bool ready = true)
    {
        if (!enabled() || !window->windowHandle())
            return;
        window->windowHandle()->installEventFilter(new StartupProbe(ready, window));
    }

    // The first screen is built: printed once it has been painted. A window
    // not yet exposed prints it after its first expose, which paints it.
    static void markReady(QWidget *window)
    {
        if (!enabled() || !window->windowHandle())
            return;
        auto *probe =
            static_cast<StartupProbe *>(window->findChild<QObject *>(QString(kName), Qt::FindDirectChildrenOnly));
        if (probe && !probe->m_done) {
            probe->m_ready = true;
            return;
        }
        window->repaint();
        QTimer::singleShot(0, window, [] { print("ready", true); });
    }

    // widget has painted what it shows, at a visible opacity (see
    // shownOpacity): what is printed once that frame has been flushed, the
    // first time only.
    static void markPainted(QWidget *widget, const char *what)
    {
        if (!enabled())
            return;
        if (marked(what))
            return;
        printedMarks().append(what);
        QTimer::singleShot(0, widget, [what] { print(what, false); });
    }

    // Whether markPainted took what already.
    static bool marked(const char *what) { return printedMarks().contains(what); }

    // How much of what widget paints shows on screen: the product of the
    // opacity effects of the widget and its ancestors and of what the
    // entrance veils shown leave through (setCover). 0 hides it.
    static qreal shownOpacity(const QWidget *widget)
    {
        qreal shown = 1;
        for (const qreal cover : std::as_const(covers()))
            shown *= 1 - cover;
        for (const QWidget *w = widget; w; w = w->parentWidget()) {
            if (const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(w->graphicsEffect());
                effect && effect->isEnabled())
                shown *= effect->opacity();
        }
        return shown;
    }

    // A veil drawn over a page while it enters covers this much of it (0
    // none, 1 all); the veil reports 0 once it is gone. At start-up the
    // veils shown lie over the page being timed.
    static void setCover(const QObject *veil, qreal value)
    {
        if (!enabled())
            return;
        if (value > 0)
            covers().insert(veil, value);
        else
            covers().remove(veil);
    }

    static bool enabled() { return !qgetenv("BV_STARTUP_PROBE").isEmpty(); }

    // A step of the start-up, on the standard error: "mark <what> <ms>",
    // counted from the launch when BV_STARTUP_T0 holds its time (ns since
    // the epoch, as scripts/startup-time sets it), else from the first mark.
    static void mark(const char *what)
    {
        if (!enabled())
            return;
        static const qint64 start = [] {
            bool ok = false;
            const qint64 launch = qEnvironmentVariable("BV_STARTUP_T0").toLongLong(&ok) / 1000;
            return ok ? launch : nowMicroseconds();
        }();
        const qint64 now = nowMicroseconds();
        std::fprintf(stderr, "mark %s %.1f ms\n", what, double(now - start) / 1000.0);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWindow *>(watched);
        if (!m_done && event->type() == QEvent::Expose && w && w->isExposed()) {
            m_done = true;
            // Printed once the expose has been handled: the content is flushed.
            const bool ready = m_ready;
            QTimer::singleShot(0, this, [ready] {
                print("visible", false);
                if (ready)
                    print("ready", true);
            });
        }
        return false;
    }

private:
    static constexpr QLatin1StringView kName{"startupProbe"};
    StartupProbe(bool ready, QObject *parent) : QObject(parent), m_ready(ready) { setObjectName(QString(kName)); }
    static qint64 nowMicroseconds()
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
    static QList<QByteArray> &printedMarks()
    {
        static QList<QByteArray> printed;
        return printed;
    }
    static QHash<const QObject *, qreal> &covers()
    {
        static QHash<const QObject *, qreal> shown;
        return shown;
    }
    // With last, the first screen's step ("ready"), where "quit" ends.
    static void print(const char *what, bool last)
    {
        BV_PROBE_DUMP(what);
        mark(what);
        IdleCount::marked(what);
        std::printf("%s %lld\n", what, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()) * 1000000LL);
        std::fflush(stdout);
        const QByteArray ending = qgetenv("BV_STARTUP_PROBE");
        if ((last && ending == "quit") || ending == what)
            QCoreApplication::exit(0);
    }

    bool m_ready;
    bool m_done = false;
};
