// The window: its title, the demo-mode screen without services, and the
// stack of pages pushed above the main page, which close back to it as it
// was.
#include "shell/auth_wrapper.h"
#include "support/event_drain.h"
#include "shell/home_page.h"
#include "shell/main_window.h"

#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithTitleOnTheDemoScreen()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Brivane Vedureve"));
        QVERIFY(qobject_cast<DemoModeScreen *>(w.gate()->currentScreen()));
    }

    // The program shows its window before anything else; the web engine is
    // not even loaded until a web application is opened.
    void windowFirstThenTheGateWithoutTheWebEngine()
    {
        MainWindow w(MainWindow::Gate::Later);
        w.show();
        w.waitUntilExposed();
        QVERIFY(w.isVisible());
        QVERIFY(!w.gate());
        UiContext ctx;
        w.startGate(&ctx, false);
        QVERIFY(qobject_cast<DemoModeScreen *>(w.gate()->currentScreen()));
        QCOMPARE(w.topPage(), w.gate());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libQt6WebEngine"));
    }

    // What waits for the first screen runs once, after a frame of it, or
    // after its time-out when no frame comes (a window never shown).
    void afterNextFrameRunsOnceAfterAFrame()
    {
        MainWindow shown(MainWindow::Gate::Later);
        shown.show();
        shown.waitUntilExposed();
        int calls = 0;
        shown.afterNextFrame([&] { ++calls; }, 5000);
        QCOMPARE(calls, 0);
        shown.update();
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 2000); // long before the time-out
        shown.update();
        drainEvents();
        QCOMPARE(calls, 1);

        MainWindow hidden(MainWindow::Gate::Later);
        int late = 0;
        hidden.afterNextFrame([&] { ++late; }, 50);
        QCOMPARE(late, 0);
        QTRY_COMPARE(late, 1);
    }

    void opensWithinTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("grand écran") << QRect(0, 0, 1920, 1040) << QSize(1280, 800);
        QTest::newRow("1280 x 800") << QRect(0, 0, 1280, 800) << QSize(1264, 760);
        QTest::newRow("1280 x 720") << QRect(0, 0, 1280, 720) << QSize(1264, 680);
        QTest::newRow("panneau en haut") << QRect(0, 32, 1366, 736) << QSize(1280, 696);
        QTest::newRow("écran de 1024") << QRect(0, 0, 1024, 768) << QSize(1024, 728);
        QTest::newRow("panneau à gauche") << QRect(56, 0, 1024, 768) << QSize(1024, 728);
        QTest::newRow("1032 de large") << QRect(0, 0, 1032, 768) << QSize(1024, 728);
        QTest::newRow("1024 x 600") << QRect(0, 0, 1024, 600) << QSize(1024, 560);
        QTest::newRow("1024 x 600, panneau de 32 px") << QRect(0, 32, 1024, 568) << QSize(1024, 528);
        QTest::newRow("1024 x 600, panneau en bas") << QRect(0, 0, 1024, 568) << QSize(1024, 528);
        QTest::newRow("trop petit") << QRect(0, 0, 800, 480) << QSize(1024, 440);
    }

    // On a screen too low for 1280 x 800 the whole window, its title bar,
    // its bottom row of accounts and the sign-out button included, stays
    // on the screen's free area, however low that area is; on one as
    // narrow as the window, its right edge too.
    void opensWithinTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        const QRect placed = MainWindow::initialGeometry(available);
        QCOMPARE(placed.size(), size);
        // The window with its title bar and borders.
        const QRect framed = placed.adjusted(-MainWindow::kFrameWidth / 2, -MainWindow::kTitleHeight,
                                             MainWindow::kFrameWidth / 2, MainWindow::kFrameWidth / 2);
        const auto shown = [&] {
            return QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                .arg(framed.x())
                .arg(framed.y())
                .arg(framed.width())
                .arg(framed.height())
                .arg(available.x())
                .arg(available.y())
                .arg(available.width())
                .arg(available.height());
        };
        QVERIFY2(framed.top() >= available.top() && framed.bottom() <= available.bottom(), qPrintable(shown()));
        QVERIFY2(placed.left() >= available.left(), qPrintable(shown()));
        // Where the screen is as wide as the window, none of it (the pages'
        // scroll bars at its right edge) lies past the screen's free area.
        if (size.width() <= available.width())
            QVERIFY2(placed.right() <= available.right(), qPrintable(shown()));
    }

    // The window opens where initialGeometry puts it on its screen, and on
    // a screen lower than the smallest window its smallest height is the
    // one it opens with: the window manager keeps it within the screen.
    void smallestHeightFollowsTheScreen()
    {
        MainWindow w(MainWindow::Gate::Later);
        QVERIFY(w.screen());
        const QRect placed = MainWindow::initialGeometry(w.screen()->availableGeometry());
        QCOMPARE(w.geometry(), placed);
        QCOMPARE(w.minimumWidth(), MainWindow::kMinimumWidth);
        QCOMPARE(w.minimumHeight(), qMin(MainWindow::kMinimumHeight, placed.height()));
    }

    void pagesAboveTheMainPageCloseBack()
    {
        UiContext ctx;
        MainWindow w(&ctx, false);
        QWidget *gate = w.topPage();
        ctx.pushPage(makePlaceholderRoute(ctx, QStringLiteral("Assistant IA")));
        QCOMPARE(w.pageCount(), 2);
        QVERIFY(w.topPage() != gate);
        auto *close = w.topPage()->findChild<QPushButton *>();
        QVERIFY(close);
        close->click();
        QCOMPARE(w.pageCount(), 1);
        QCOMPARE(w.topPage(), gate); // the same page, not a new one
        w.popPage();                 // never below the main page
        QCOMPARE(w.pageCount(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
