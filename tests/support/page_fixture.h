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
#include <QImage>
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
    ~PageFixture() { db.quietBeforeTeardown(); }
    PageFixture(const PageFixture &) = delete;
    PageFixture &operator=(const PageFixture &) = delete;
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

inline void click(QWidget *w, const QString &name)
{
    QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton);
}

// What keeps button, as drawn on its sheet, from the look of a secondary
// action (no fill, a dark label, a thin grey border), or nothing.
inline QString secondaryLookFault(QWidget *sheet, QWidget *button)
{
    if (!sheet || !button)
        return QStringLiteral("no button");
    const QImage drawn = sheet->grab(QRect(button->mapTo(sheet, QPoint(0, 0)), button->size())).toImage();
    int coloured = 0;
    int dark = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            coloured += qMax(c.red(), qMax(c.green(), c.blue())) - qMin(c.red(), qMin(c.green(), c.blue())) > 40;
            dark += qMax(c.red(), qMax(c.green(), c.blue())) < 90;
        }
    const int middle = drawn.height() / 2;
    const auto grey = [](const QColor &c) { return c.lightness() < 245 && c.lightness() > 150; };
    const QColor inside = drawn.pixelColor(4, 3);
    if (coloured > 0)
        return QStringLiteral("%1 coloured pixels").arg(coloured);
    if (dark < 10)
        return QStringLiteral("no dark label");
    if (!grey(drawn.pixelColor(0, middle)) || !grey(drawn.pixelColor(drawn.width() - 1, middle)))
        return QStringLiteral("no grey border: %1").arg(drawn.pixelColor(0, middle).name());
    if (inside.lightness() < 250)
        return QStringLiteral("filled with %1").arg(inside.name());
    return {};
}
