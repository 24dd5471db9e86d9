// What the screenshot tools share: waiting, the current screen of the
// window's gate, and saving the window's pixels.
#pragma once

#include "shell/auth_wrapper.h"
#include "shell/main_window.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QScreen>

#include <functional>

namespace shots {

inline QCoro::Task<void> pause(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

// The window's pixels as the X server has them (not a fresh rendering),
// saved as folder/name.png.
inline void shoot(MainWindow *window, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    (shot.isNull() ? window->grab() : shot).save(path);
    qInfo().noquote() << "saved" << path;
}

template <typename T>
T *screen(MainWindow *window)
{
    return qobject_cast<T *>(window->gate()->currentScreen());
}

inline QCoro::Task<bool> waitFor(std::function<bool()> ready, int ms = 8000)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (ready())
            co_return true;
        co_await pause(50);
    }
    qWarning() << "timed out";
    co_return false;
}

} // namespace shots
