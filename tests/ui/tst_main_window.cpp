// The window: its title, the demo-mode screen without services, and the
// stack of pages pushed above the main page, which close back to it as it
// was.
#include "shell/auth_wrapper.h"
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
        w.popPage();                  // never below the main page
        QCOMPARE(w.pageCount(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
