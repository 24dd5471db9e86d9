#include "services/app_services.h"
#include "base/failure.h"
#include "base/heap_settings.h"
#include "shell/main_window.h"
#include "kit/startup_probe.h"
#include "kit/theme.h"
#include "password_prompt.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QMessageBox>

#include <fontconfig/fontconfig.h>

#include <thread>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // The administrator's password reset on the embedded default, in a
    // terminal and without a window.
    if (argc >= 2 && qstrcmp(argv[1], "--reset-password") == 0)
        return runPasswordResetFromTerminal(argc, argv);

    heap::keepFreedMemory();

    // The browser engine of the applications' web view (loaded when first
    // needed) refuses to start as root without this flag.
    if (geteuid() == 0 && qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // Reading the system's font configuration is the largest single step
    // before the first screen. It starts on a thread of its own now, while
    // the application connects to the display and maps the window, and is
    // awaited before the first font is asked for.
    std::thread fontConfiguration([] { FcInit(); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QApplication::setOrganizationName(QStringLiteral("Brivane"));
    StartupProbe::mark("application");
    // The window is asked for first: the display maps it while the fonts
    // load, the services open and the first screen is built, and its first
    // paint is that screen.
    MainWindow window(MainWindow::Gate::Later);
    window.show();
    StartupProbe::install(&window, false);
    StartupProbe::mark("window");

    QString settingsFile;
    const InstallationSettings settings = InstallationSettings::load(&settingsFile);
    for (const QString &problem : settings.problems)
        qWarning().noquote() << problem;
    std::unique_ptr<AppServices> services;
    bool connected = true;
    try {
        // The embedded database opens on its own thread while the fonts load.
        services = AppServices::begin(settings, settingsFile);
        fontConfiguration.join();
        theme::install();
        StartupProbe::mark("fonts");
        services->finishOpening();
        if (settings.usesCloud())
            qDebug().noquote() << QStringLiteral("Firebase initialized successfully");
    } catch (const std::exception &e) {
        if (fontConfiguration.joinable()) {
            fontConfiguration.join();
            theme::install();
        }
        const auto *failure = dynamic_cast<const Failure *>(&e);
        if (failure && failure->code() == QLatin1String("already-open")) {
            // Another copy of the program works on this data folder.
            QMessageBox::warning(nullptr, QStringLiteral("Brivane Vedureve"), failure->text());
            return 1;
        }
        if (!settings.usesCloud()) {
            // A data file that cannot be used is reported and left as it is.
            QMessageBox::critical(nullptr, QStringLiteral("Brivane Vedureve"),
                                  QStringLiteral("Impossible d'ouvrir les données de l'application.\n\n%1").arg(errorText(e)));
            return 1;
        }
        qDebug().noquote() << QStringLiteral("Firebase not initialized: ") + errorText(e);
        qDebug().noquote() << QStringLiteral("App will run in demo mode without authentication");
        services = AppServices::openDemo(settings);
        connected = false;
    }

    StartupProbe::mark("services");
    UiContext ctx;
    connectServices(ctx, *services);
    ctx.openExternal = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    window.startGate(&ctx, connected);
    StartupProbe::mark("first screen");
    StartupProbe::markReady(&window);
    return app.exec();
}
