// The window stays on screen when the first web view of the run opens in it:
// its native window is the one it was shown with (the same X window), not
// one made anew for the web engine. On a display server of the test's own
// (Xvfb), whose windows OpenGL can draw as a desktop's: the offscreen
// platform of the other tests has no OpenGL and never makes a window anew.
#include "kit/theme.h"
#include "kit/web_view.h"
#include "shell/main_window.h"
#include "support/own_display.h"
#include "support/page_waits.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

class TestFirstWebView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowStaysForTheFirstWebView()
    {
        theme::install();
        MainWindow window(MainWindow::Gate::Later);
        window.showCover(MainWindow::Cover::Plain);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const WId shown = window.winId();
        const QWindow *handle = window.windowHandle();
        int hidden = 0;
        QObject::connect(window.windowHandle(), &QWindow::visibleChanged, &window, [&hidden](bool visible) {
            if (!visible)
                ++hidden;
        });

        bool loaded = false;
        webview::Handlers handlers;
        handlers.loadFinished = [&loaded](const webview::LoadResult &r) {
            loaded = r.status == webview::LoadResult::Status::Loaded;
        };
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        webview::Controller *view = theme::makeWebView({}, handlers);
        column->addWidget(view);
        window.pushPage(page);
        QVERIFY(theme::webViewModuleLoaded());
        QVERIFY(view->load(QUrl(QStringLiteral("data:text/html,<body style='background:%2310B981'>Vitrine</body>"))));
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 30000);
        // Drawn at least once with the page in it.
        window.update();
        QVERIFY(waitDrawn(view));

        QCOMPARE(window.windowHandle(), handle);
        QCOMPARE(window.winId(), shown);
        QCOMPARE(hidden, 0);
        QVERIFY(window.isVisible());
    }
};

int main(int argc, char *argv[])
{
    return runOnOwnDisplay<TestFirstWebView>(argc, argv, QStringLiteral("1280x800x24"));
}

#include "tst_first_web_view.moc"
