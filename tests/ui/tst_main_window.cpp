// The window: its title, the demo-mode screen without services, and the
// stack of pages pushed above the main page, which close back to it as it
// was.
#include "shell/auth_wrapper.h"
#include "support/event_drain.h"
#include "shell/home_page.h"
#include "shell/main_window.h"

#include <QFile>
#include <QPushButton>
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
        QTest::newRow("1280 x 720") << QRect(0, 0, 1280, 720) << QSize(1264, 680);
        QTest::newRow("panneau en haut") << QRect(0, 32, 1366, 736) << QSize(1280, 696);
        QTest::newRow("trop petit") << QRect(0, 0, 800, 480) << QSize(1024, 600);
        QTest::newRow("écran de 1024") << QRect(0, 0, 1024, 768) << QSize(1024, 728);
        QTest::newRow("panneau à gauche") << QRect(56, 0, 1024, 768) << QSize(1024, 728);
        QTest::newRow("1032 de large") << QRect(0, 0, 1032, 768) << QSize(1024, 728);
    }

    // On a screen too low for 1280 x 800 the whole window, its bottom row
    // of accounts and the sign-out button included, stays on the screen;
    // on one as narrow as the window, its right edge too.
    void opensWithinTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        const QRect placed = MainWindow::initialGeometry(available);
        QCOMPARE(placed.size(), size);
        QVERIFY(placed.top() >= available.top());
        QVERIFY(placed.left() >= available.left());
        // Where the screen is as wide as the window, none of it (the pages'
        // scroll bars at its right edge) lies past the screen's free area.
        if (size.width() <= available.width())
            QVERIFY2(placed.right() <= available.right(),
                     qPrintable(QStringLiteral("%1 > %2").arg(placed.right()).arg(available.right())));
        if (size.height() < 800 && size.height() > MainWindow::kMinimumHeight)
            QVERIFY(placed.bottom() <= available.bottom());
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
