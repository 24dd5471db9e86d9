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

// Waits until the widget is hidden or gone: a closed sheet deletes itself,
// so the caller holds it through a guarded pointer from the start.
template <typename T>
bool closes(const QPointer<T> &widget, int ms = 3000)
{
    return settle([widget] { return !widget || !widget->isVisible(); }, ms);
}
