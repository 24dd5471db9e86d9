// The services of a page test over the embedded store: a database whose
// refusals the test can choose, the accounts and application services, and
// the page context that hands them out; and the waits and presses of page
// tests (a dialog sheet shown, a named child, a condition met). For tests
// that link bv_ui.
#pragma once

#include "kit/dialog_sheet.h"
#include "kit/ui_context.h"
#include "support/database_decorator.h"
#include "support/test_backends.h"

#include <QAbstractButton>
#include <QDebug>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

struct PageFixture {
    TestBackends t;
    DatabaseDecorator db{*t.database};
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<ApplicationConfigService> apps;
    UiContext ctx;

    PageFixture()
    {
        t.backends.database = &db;
        auth = std::make_unique<AuthService>(t.backends);
        apps = std::make_unique<ApplicationConfigService>(t.backends);
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
        ctx.applicationConfig = apps.get();
    }
};

// The shown dialog sheet named name over page's window, if any.
inline DialogSheet *visibleSheet(QWidget *page, const QString &name)
{
    for (DialogSheet *s : page->window()->findChildren<DialogSheet *>(name))
        if (s->isVisible())
            return s;
    return nullptr;
}

// Waits up to 3 s for that sheet.
inline DialogSheet *waitSheet(QWidget *page, const QString &name)
{
    DialogSheet *s = nullptr;
    for (int i = 0; i < 300 && !(s = visibleSheet(page, name)); ++i)
        QTest::qWait(10);
    return s;
}

// The child of w named name; a missing one is said in the log.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning() << "missing" << name;
    return c;
}

inline void click(QWidget *w, const QString &name) { QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton); }

// Waits up to ms for ready; its last answer.
inline bool settle(std::function<bool()> ready, int ms = 3000)
{
    for (int i = 0; i < ms / 10; ++i) {
        if (ready())
            return true;
        QTest::qWait(10);
    }
    return ready();
}

// Waits until the widget is hidden or gone: a closed sheet deletes itself,
// so the caller holds it through a guarded pointer from the start.
template <typename T>
bool closes(const QPointer<T> &widget, int ms = 3000)
{
    return settle([widget] { return !widget || !widget->isVisible(); }, ms);
}
