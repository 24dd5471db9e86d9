// The program's window opens with its title.
#include "main_window.h"

#include <QTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Waits until the window system exposes the shown window before its title is compared.
    void opensWithTitle()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Brivane Vedureve"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
