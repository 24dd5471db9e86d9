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
    DialogSheet *found = nullptr;
    QTest::qWaitFor(
        [&] {
            for (DialogSheet *s : page->window()->findChildren<DialogSheet *>(name))
                if (s->isVisible() && !seen.contains(QPointer<DialogSheet>(s))) {
                    found = s;
                    return true;
                }
            return false;
        },
        3000);
    if (found)
        seen.append(found);
    return found;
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
