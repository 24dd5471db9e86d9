// Start-up timing (scripts/startup-time): with BV_STARTUP_PROBE set, the
// program prints on its standard output "visible <ns since the epoch>" the
// first time its window is on screen (exposed, painted and flushed) and
// "ready <ns>" once its first screen is built and shown; with the value
// "quit" it then ends. Header-only, so that the bare window it is compared
// with uses the very same probe.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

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

    // The first screen is built: printed once it has been painted.
    static void markReady(QWidget *window)
    {
        if (!enabled())
            return;
        window->repaint();
        QTimer::singleShot(0, window, [] { print("ready", true); });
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
    StartupProbe(bool ready, QObject *parent) : QObject(parent), m_ready(ready) {}
    static bool enabled() { return !qgetenv("BV_STARTUP_PROBE").isEmpty(); }
    static void print(const char *what, bool last)
    {
        std::printf("%s %lld\n", what, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()) * 1000000LL);
        std::fflush(stdout);
        if (last && qgetenv("BV_STARTUP_PROBE") == "quit")
            QCoreApplication::exit(0);
    }

    bool m_ready;
    bool m_done = false;
};
