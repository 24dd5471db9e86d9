// What moves stops while its window is wholly covered by another and goes on
// when it shows again: on a display server of the test's own (Xvfb), since
// covering is told by the X server alone.
#include "kit/motion.h"
#include "kit/window_cover.h"
#include "support/own_display.h"

#include <QApplication>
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

int main(int argc, char *argv[]) { return runOnOwnDisplay<TestWindowCover>(argc, argv, QStringLiteral("800x600x24")); }

#include "tst_window_cover.moc"
