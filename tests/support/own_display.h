// A display server of the test's own (Xvfb), for what only an X server
// shows (a window wholly covered, a native window made anew): the test
// runs under it on the xcb platform, whatever the platform CTest gives the
// other tests. Xvfb tells the display it took.
#pragma once

#include <QApplication>
#include <QProcess>
#include <QTest>

template <typename Test>
int runOnOwnDisplay(int argc, char *argv[], const QString &screen)
{
    QProcess server;
    {
        QCoreApplication probe(argc, argv);
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(10000)) {
            qWarning("Xvfb cannot be started");
            return 1;
        }
        QByteArray display;
        while (!display.contains('\n') && server.waitForReadyRead(10000))
            display += server.readAllStandardOutput();
        if (display.trimmed().isEmpty()) {
            qWarning("Xvfb gave no display");
            return 1;
        }
        qputenv("DISPLAY", ":" + display.trimmed());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    server.terminate();
    server.waitForFinished(5000);
    return result;
}
