#include "services/app_services.h"
#include "base/failure.h"
#include "base/french.h"
#include "base/heap_settings.h"
#include "shell/connect_services.h"
#include "shell/main_window.h"
#include "kit/dialog_sheet.h"
#include "kit/startup_probe.h"
#include "kit/theme.h"
#include "password_prompt.h"
#include "startup_helper.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>

#include <exception>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <unistd.h>

namespace {
// How long the start waits for the display to show the window's first frame
// before it goes on regardless (a display may never show a window that is
// started minimised).
constexpr int kFirstFrameWaitMs = 300;

// A message that ends the start, in the program's own sheet over its window:
// one paragraph a line; a line that is a path is shown whole, on a line of
// its own.
void showStartFailure(MainWindow &window, const QString &text)
{
    if (!window.isVisible()) {
        window.showCover(MainWindow::Cover::Plain);
        window.show();
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 480;
    for (const QString &line : lines) {
        if (QFileInfo(line).isAbsolute())
            width = qMax(width, QFontMetrics(theme::font(14)).horizontalAdvance(line) + 64);
    }
    DialogSheet sheet(&window, QStringLiteral("Brivane Vedureve"), qMin(width, qMax(480, window.width() - 48)));
    sheet.setTitleIcon(QStringLiteral("error_outline"));
    for (const QString &line : lines) {
        QLabel *label = sheet.addText(line);
        if (QFileInfo(line).isAbsolute()) {
            label->setWordWrap(false);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
    }
    sheet.addButton(QStringLiteral("Fermer"), DialogSheet::ButtonStyle::Filled, 1);
    sheet.exec();
}
// The message of a data folder whose database cannot be used; the file is
// left as it is.
QString dataFailureText(const std::exception &e)
{
    return QStringLiteral("Impossible d'ouvrir les données de l'application.\n%1").arg(errorText(e));
}
} // namespace

int main(int argc, char *argv[])
{
    // The administrator's password reset on the embedded default, in a
    // terminal and without a window.
    if (argc >= 2 && qstrcmp(argv[1], "--reset-password") == 0)
        return runPasswordResetFromTerminal(argc, argv);
    // The administrator's confirmation of a local account's e-mail.
    if (argc >= 2 && qstrcmp(argv[1], "--verify-email") == 0)
        return runVerifyEmailFromTerminal(argc, argv);

    StartupProbe::mark("main");
    heap::keepFreedMemory();
#if defined(__GLIBC__)
    // One heap for every thread: what the start-up helper and the database
    // thread free is then taken again by the window's thread instead of
    // fresh pages (about 190 fewer page faults before the sign-in form).
    mallopt(M_ARENA_MAX, 1);
#endif

    // The browser engine of the applications' web view (loaded when first
    // needed) refuses to start as root without this flag.
    if (geteuid() == 0 && qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // Fonts and the logo are prepared on a thread of its own
    // (startup_helper.h) while the application connects to the display.
    StartupHelper helper;
    QApplication app(argc, argv);
    helper.applicationMade();
    QApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QApplication::setOrganizationName(QStringLiteral("Brivane"));
    // Before the first widget, so that every widget starts with Inter and
    // French (dates and numbers of calendars and fields), whatever the
    // system's language.
    theme::setApplicationFont();
    useFrenchLocale();
    StartupProbe::mark("application");

    QString settingsFile;
    const InstallationSettings settings = InstallationSettings::load(&settingsFile);
    for (const QString &problem : settings.problems)
        qWarning().noquote() << problem;
    std::unique_ptr<AppServices> services;
    bool connected = true;
    // The embedded database starts opening on its own thread before the
    // window is made (creating a new one is the longest step of a first
    // start); a folder that cannot be opened is reported below, without an
    // empty window behind the message.
    std::exception_ptr beginning;
    try {
        services = AppServices::begin(settings, settingsFile);
    } catch (...) {
        beginning = std::current_exception();
    }
    StartupProbe::mark("services begun");

    // The window comes next, with the background of its first page: it is
    // on screen while the fonts load, the data opens and that page is built
    // (a few tens of milliseconds), and the page replaces it. A first start
    // always opens on the sign-in page; a later one may go to the loading
    // skeleton of a remembered account.
    MainWindow window(MainWindow::Gate::Later);
    if (!beginning) {
        window.showCover(services->freshInstallation() ? MainWindow::Cover::SignIn : MainWindow::Cover::Plain);
        window.show();
        StartupProbe::install(&window, false);
        window.waitUntilExposed(kFirstFrameWaitMs);
    }
    StartupProbe::mark("window");

    try {
        if (beginning)
            std::rethrow_exception(beginning);
        services->finishOpening();
        if (settings.usesCloud())
            qDebug().noquote() << QStringLiteral("Firebase initialized successfully");
        StartupProbe::mark("services");
        helper.waitForFonts();
        theme::install();
        StartupProbe::mark("fonts");
    } catch (const std::exception &e) {
        helper.waitForFonts();
        theme::install();
        const auto *failure = dynamic_cast<const Failure *>(&e);
        if (failure && failure->code() == QLatin1String("already-open")) {
            // Another copy of the program works on this data folder.
            showStartFailure(window, failure->text());
            return 1;
        }
        if (!settings.usesCloud()) {
            // A data file that cannot be used is reported and left as it is.
            showStartFailure(window, dataFailureText(e));
            return 1;
        }
        qDebug().noquote() << QStringLiteral("Firebase not initialized: ") + errorText(e);
        qDebug().noquote() << QStringLiteral("App will run in demo mode without authentication");
        services = AppServices::openDemo(settings);
        connected = false;
    }

    if (!window.isVisible()) {
        window.show();
        StartupProbe::install(&window, false);
    }
    UiContext ctx;
    connectServices(ctx, *services);
    ctx.openExternal = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    window.startGate(&ctx, connected);
    StartupProbe::mark("first screen");
    StartupProbe::markReady(&window);
    // A first start makes its database once the first screen is drawn: the
    // form needs nothing from it, and a user cannot sign in before it is
    // made (the work waits behind it).
    window.afterNextFrame(
        [&window, &services] {
            services->releaseStore(&window, [&window](const std::exception_ptr &error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    showStartFailure(window, dataFailureText(e));
                }
                QCoreApplication::exit(1);
            });
        },
        kFirstFrameWaitMs);
    return app.exec();
}
