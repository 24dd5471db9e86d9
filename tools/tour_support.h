// What the screenshot tools share: waiting, the current screen of the
// window's gate, and saving the window's pixels.
#pragma once

#include "kit/dialog_sheet.h"
#include "shell/auth_wrapper.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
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

// Signs in through the login screen when it shows, waits for the main page's
// first load and opens the section; false when a step timed out.
inline QCoro::Task<bool> signInAndOpen(MainWindow *window, QString email, QString password, QString section)
{
    const std::function<bool()> started = [window] { return screen<LoginPage>(window) || screen<HomePage>(window); };
    if (!co_await waitFor(started, 15000))
        co_return false;
    if (LoginPage *page = screen<LoginPage>(window)) {
        LoginPageModel *login = page->model();
        if (login->isSignUp())
            login->toggleMode();
        login->setEmail(email);
        login->setPassword(password);
        co_await login->submit();
    }
    const std::function<bool()> home = [window] {
        HomePage *h = screen<HomePage>(window);
        return h && !h->model().loading();
    };
    if (!co_await waitFor(home, 15000))
        co_return false;
    screen<HomePage>(window)->model().navigate(section);
    co_return true;
}

// Waits until a dialog sheet of that name shows.
inline QCoro::Task<bool> waitForSheet(MainWindow *window, QString name)
{
    const std::function<bool()> shown = [window, name] {
        for (DialogSheet *s : window->findChildren<DialogSheet *>(name))
            if (s->isVisible())
                return true;
        return false;
    };
    co_return co_await waitFor(shown, 3000);
}

} // namespace shots
