// The waits of page tests: for a dialog sheet to show, for a condition to
// hold, for a widget to close, for a web page to draw. Each gives up after
// its limit and says what it found, so a failing test ends instead of
// hanging. And a press of a sheet's button by its text.
#pragma once

#include "kit/dialog_sheet.h"
#include "webview/web_view_controller.h"

#include <QDebug>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

// The shown dialog sheet named name over page's window, if any.
inline DialogSheet *visibleSheet(QWidget *page, const QString &name)
{
    for (DialogSheet *s : page->window()->findChildren<DialogSheet *>(name))
        if (s->isVisible())
            return s;
    return nullptr;
}

// Waits up to 3 s for a shown sheet named name that no earlier call gave:
// the one the test's last action opened, not one still closing after its
// work (its page reloading).
inline DialogSheet *waitSheet(QWidget *page, const QString &name)
{
    static QList<QPointer<DialogSheet>> seen;
    DialogSheet *found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (DialogSheet *s : page->window()->findChildren<DialogSheet *>(name))
                if (s->isVisible() && !seen.contains(QPointer<DialogSheet>(s))) {
                    found = s;
                    return true;
                }
            return false;
        },
        3000);
    if (!shown)
        return nullptr;
    seen.append(found);
    return found;
}

// Clicks the button of sheet whose text is text; false when there is none.
inline bool pressIn(QWidget *sheet, const QString &text)
{
    if (!sheet)
        return false;
    for (QPushButton *b : sheet->findChildren<QPushButton *>())
        if (b->text() == text) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    return false;
}

// Waits up to ms for ready; its last answer.
inline bool settle(std::function<bool()> ready, int ms = 4000) { return QTest::qWaitFor(ready, ms); }

// Waits until the widget is hidden or gone: a closed sheet deletes itself,
// so the caller holds it through a guarded pointer from the start.
template <typename T>
bool closes(const QPointer<T> &widget, int ms = 3000)
{
    return settle([widget] { return !widget || !widget->isVisible(); }, ms);
}

// The result of source run in view's current page, waited for up to 10 s.
inline QVariant runInPage(webview::Controller *view, const QString &source)
{
    QVariant result;
    bool done = false;
    view->runScript(source, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning() << "script timed out:" << source;
    return result;
}

// The widget the engine draws view's page on, which takes its input.
inline QWidget *inputSurface(webview::Controller *view)
{
    QWidget *engineView = view->focusProxy();
    return engineView && engineView->focusProxy() ? engineView->focusProxy() : view;
}

// Waits up to ms until view's page has drawn a frame since the call: two
// animation frames go round in the page (the second one's callback runs
// once the first frame was painted). The engine drops a click, a key or a
// wheel turn that comes before a page just loaded has drawn its first
// frame, so a test waits here before it sends input to a page. A page that
// is hidden or not yet shown draws nothing: false after ms. A document
// that replaces the page meanwhile is asked again.
inline bool waitDrawn(webview::Controller *view, int ms = 20000)
{
    static int calls = 0;
    const int call = ++calls;
    const QString askAndRead =
        QStringLiteral("(function () {\n"
                       "  if (window.bvFrameCall !== %1) {\n"
                       "    window.bvFrameCall = %1;\n"
                       "    requestAnimationFrame(function () {\n"
                       "      requestAnimationFrame(function () { window.bvFrameDrawn = %1; });\n"
                       "    });\n"
                       "  }\n"
                       "  return window.bvFrameDrawn === %1;\n"
                       "})()")
            .arg(call);
    if (QTest::qWaitFor([&] { return runInPage(view, askAndRead).toBool(); }, ms))
        return true;
    qWarning() << "the page at" << view->url() << "drew no frame in" << ms << "ms";
    return false;
}
