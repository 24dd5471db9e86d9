// What the screenshot tools share: waiting, the current screen of the
// window's gate, saving the window's pixels, signing in, and the program
// that opens a data folder filled by demo_data and runs a tour over it.
#pragma once

#include "kit/dialog_sheet.h"
#include "kit/theme.h"
#include "services/app_services.h"
#include "shell/connect_services.h"
#include "shell/auth_wrapper.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QCoroTimer>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>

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

// Signs in when the login page shows (a sign-in remembered from an earlier
// run opens the main page at once) and waits for the main page's lists.
// False, with the program told to end with 1, when either does not come.
inline QCoro::Task<bool> signIn(MainWindow *window, QString email, QString password)
{
    const std::function<bool()> started = [window] { return screen<LoginPage>(window) || screen<HomePage>(window); };
    QCoro::Task<bool> starting = waitFor(started, 15000);
    if (!(co_await std::move(starting))) {
        qApp->exit(1);
        co_return false;
    }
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
    QCoro::Task<bool> loading = waitFor(home, 15000);
    if (!(co_await std::move(loading))) {
        qApp->exit(1);
        co_return false;
    }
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
    QCoro::Task<bool> waiting = waitFor(shown, 3000);
    co_return co_await std::move(waiting);
}

// The pointer rests on the sidebar's logo, away from cards and rows.
inline void restPointer(MainWindow *window) { QCursor::setPos(window->mapToGlobal(QPoint(8, 8))); }

// The keyboard's focus on widget, as Tab gives it: the focus on the stop of
// Tab's before it, then a Tab key pressed there.
inline void tabTo(QWidget *widget)
{
    QApplication::setActiveWindow(widget->window());
    QWidget *before = widget->previousInFocusChain();
    while (before != widget && !((before->focusPolicy() & Qt::TabFocus) && before->isVisible() && before->isEnabled()))
        before = before->previousInFocusChain();
    before->setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(before, &press);
    QApplication::sendEvent(before, &release);
}

// A tour over a data folder filled by demo_data, run as
//   <name> <data folder> <e-mail> <password> <output folder> [its own arguments]
// in a 1440 x 960 window; adjust may change the settings before the
// services open (a stand-in chat service, another data folder). BV_OPERATOR_ID names the operator's enterprise (the id
// demo_data prints), without which the operator's listings are refused as
// for any other enterprise. The tour starts signed in and ends the program
// itself.
struct DemoTour {
    const char *name;
    std::function<QCoro::Task<void>(MainWindow *window, QString out)> tour;
    std::function<void(InstallationSettings &)> adjust = {};
    // The names of the arguments a tour takes after the output folder, for
    // the usage line ("partner e-mail"); the tour reads them from
    // QApplication::arguments().
    QStringList extraArguments = {};
};

inline QCoro::Task<void> signInThen(MainWindow *window, QString email, QString password, QString out,
                                    std::function<QCoro::Task<void>(MainWindow *, QString)> tour)
{
    QCoro::Task<bool> signing = signIn(window, email, password);
    const bool signedIn = co_await std::move(signing);
    if (!signedIn)
        co_return;
    QCoro::Task<void> visit = tour(window, out);
    co_await std::move(visit);
}

// The services of the running tour, for tours that write through them.
inline UiContext *&demoContext()
{
    static UiContext *context = nullptr;
    return context;
}

// The backends under them, for tours that stage what someone does around
// the program.
inline Backends *&demoBackends()
{
    static Backends *backends = nullptr;
    return backends;
}

inline int runDemoTour(int argc, char *argv[], const DemoTour &demo)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QApplication::setOrganizationName(QStringLiteral("Brivane"));
    theme::install();
    const QStringList args = app.arguments();
    if (args.size() != 5 + demo.extraArguments.size()) {
        QString extra;
        for (const QString &a : demo.extraArguments)
            extra += QStringLiteral(" <%1>").arg(a);
        qCritical("usage: %s <data folder> <e-mail> <password> <output folder>%s", demo.name, qPrintable(extra));
        return 2;
    }
    const QString out = args.at(4);
    QDir().mkpath(out);
    QTemporaryDir scratch;
    InstallationSettings settings;
    settings.embeddedDataDir = args.at(1);
    settings.operatorEnterpriseId = qEnvironmentVariable("BV_OPERATOR_ID");
    if (demo.adjust)
        demo.adjust(settings);
    std::unique_ptr<AppServices> services =
        AppServices::open(settings, QDir(scratch.path()).filePath(QStringLiteral("settings.ini")));
    UiContext ctx;
    connectServices(ctx, *services);
    ctx.openExternal = [](const QUrl &) { return true; };
    demoContext() = &ctx;
    demoBackends() = &services->backends();

    MainWindow window(&ctx, true);
    // BV_SHOT_SIZE=<width>x<height> photographs another window size;
    // BV_SHOT_SIZE=screen the window as it opens on the screen's free area.
    const QString shotSize = qEnvironmentVariable("BV_SHOT_SIZE");
    const QStringList size = shotSize.split(u'x');
    if (size.size() == 2 && size.at(0).toInt() > 0 && size.at(1).toInt() > 0)
        window.resize(size.at(0).toInt(), size.at(1).toInt());
    else if (shotSize != QLatin1String("screen"))
        window.resize(1440, 960);
    window.show();
    signInThen(&window, args.at(2), args.at(3), out, demo.tour);
    return app.exec();
}

} // namespace shots
