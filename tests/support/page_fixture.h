// The services of a page test over the embedded store: a database whose
// refusals the test can choose, the accounts and application services, and
// the page context that hands them out; the waits of page tests
// (support/page_waits.h) and their presses of a named child. For tests that
// link bv_ui.
#pragma once

#include "kit/dialog_sheet.h"
#include "kit/ui_context.h"
#include "support/database_decorator.h"
#include "support/page_waits.h"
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
