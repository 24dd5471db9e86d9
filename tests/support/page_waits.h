// The waits of page tests: for a dialog sheet to show, for a condition to
// hold, for a widget to close. Each gives up after its limit and says what
// it found, so a failing test ends instead of hanging.
#pragma once

#include "kit/dialog_sheet.h"

#include <QList>
#include <QPointer>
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
    for (int i = 0; i < 300; ++i) {
        for (DialogSheet *s : page->window()->findChildren<DialogSheet *>(name))
            if (s->isVisible() && !seen.contains(QPointer<DialogSheet>(s))) {
                seen.append(s);
                return s;
            }
        QTest::qWait(10);
    }
    return nullptr;
}

// Waits up to ms for ready; its last answer.
inline bool settle(std::function<bool()> ready, int ms = 4000)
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
