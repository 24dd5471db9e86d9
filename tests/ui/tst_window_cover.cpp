// What moves stops while its window is wholly covered by another and goes on
// when it shows again: on a display server of the test's own (Xvfb), since
// covering is told by the X server alone.
#include "kit/motion.h"
#include "kit/window_cover.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

class TestWindowCover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void animationPausesWhileCovered_data()
    {
        QTest::addColumn<QRect>("other");
        QTest::addColumn<bool>("covers");
        QTest::newRow("wholly covered") << QRect(0, 0, 500, 400) << true;
        QTest::newRow("partly covered") << QRect(100, 100, 150, 150) << false;
        QTest::newRow("beside it") << QRect(420, 0, 200, 200) << false;
    }
    void animationPausesWhileCovered()
    {
        QFETCH(QRect, other);
        QFETCH(bool, covers);
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(10, 10, 300, 300);
        auto *moving = new QVariantAnimation(&window);
        moving->setStartValue(0.0);
        moving->setEndValue(1.0);
        moving->setDuration(1000);
        moving->setLoopCount(-1);
        motion::runWhileSeen(moving, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(moving->state(), QAbstractAnimation::Running);

        QWidget above;
        above.setWindowFlag(Qt::FramelessWindowHint);
        above.setGeometry(other);
        above.show();
        QVERIFY(QTest::qWaitForWindowExposed(&above));
        if (covers) {
            QTRY_COMPARE(moving->state(), QAbstractAnimation::Paused);
            QVERIFY(cover::isCovered(window.windowHandle()));
            const int at = moving->currentTime();
            above.hide();
            QTRY_COMPARE(moving->state(), QAbstractAnimation::Running);
            QVERIFY(!cover::isCovered(window.windowHandle()));
            // It goes on from where it stood.
            QVERIFY(moving->currentTime() >= at);
        } else {
            // The server's word on the window comes after the window above
            // is drawn; a round trip to it makes sure it came.
            QApplication::sync();
            QCoreApplication::processEvents();
            QCOMPARE(moving->state(), QAbstractAnimation::Running);
            QVERIFY(!cover::isCovered(window.windowHandle()));
        }
    }
};

// The test's own display server: Xvfb tells the display it took.
int main(int argc, char *argv[])
{
    QProcess server;
    {
        QCoreApplication probe(argc, argv);
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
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
        TestWindowCover test;
        result = QTest::qExec(&test, argc, argv);
    }
    server.terminate();
    server.waitForFinished(5000);
    return result;
}

#include "tst_window_cover.moc"
