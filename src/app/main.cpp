#include "app_services.h"
#include "failure.h"
#include "main_window.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QApplication::setOrganizationName(QStringLiteral("Brivane"));

    QString settingsFile;
    const InstallationSettings settings = InstallationSettings::load(&settingsFile);
    std::unique_ptr<AppServices> services;
    try {
        services = AppServices::open(settings, settingsFile);
        if (settings.usesCloud())
            qDebug().noquote() << QStringLiteral("Firebase initialized successfully");
    } catch (const std::exception &e) {
        if (!settings.usesCloud()) {
            // A data file that cannot be used is reported and left as it is.
            QMessageBox::critical(nullptr, QStringLiteral("Brivane Vedureve"),
                                  QStringLiteral("Impossible d'ouvrir les données de l'application.\n\n%1").arg(errorText(e)));
            return 1;
        }
        qDebug().noquote() << QStringLiteral("Firebase not initialized: ") + errorText(e);
        qDebug().noquote() << QStringLiteral("App will run in demo mode without authentication");
    }

    MainWindow window;
    window.show();
    return app.exec();
}
