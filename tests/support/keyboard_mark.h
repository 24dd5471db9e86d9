// Whether a widget shows the keyboard's mark, as the user sees it.
#pragma once

#include "kit/keyboard_focus.h"
#include "support/tab_walk.h"

#include <QWidget>

// Its own mark (its style sheet reads the keyFocus property) or the
// application's ring over it, shown.
inline bool keyMarked(const QWidget *button)
{
    const auto *ring = button->findChild<QWidget *>(QStringLiteral("keyboardFocusRing"), Qt::FindDirectChildrenOnly);
    return theme::hasKeyboardFocus(button) || (ring && ring->isVisible());
}

// What the focus on w shows, whatever its kind: the mark a widget draws
// itself, the ring over it, or the frame of the field it is in (a caret
// alone is no mark).
inline bool focusShown(const QWidget *w)
{
    if (w->property("ownFocusMark").toBool())
        return theme::hasKeyboardFocus(w);
    const auto *ring = w->findChild<QWidget *>(QStringLiteral("keyboardFocusRing"), Qt::FindDirectChildrenOnly);
    if (ring && ring->isVisible())
        return true;
    for (const QWidget *frame = w; frame; frame = frame->isWindow() ? nullptr : frame->parentWidget())
        if (frame->property("focusFrame").toBool())
            return theme::hasFocusWithin(frame);
    return false;
}

// The stops Tab reaches from first on (as tabWalk goes) that show no mark
// once reached.
inline QStringList stopsWithoutMark(QWidget *first, int most = 60)
{
    QWidget *window = first->window();
    QApplication::setActiveWindow(window);
    if (QApplication::activeWindow() != window)
        return {QStringLiteral("(fenêtre inactive)")};
    // Reached by the keyboard, as the user does: from a Tab on the stop
    // before it.
    first->setFocus(Qt::OtherFocusReason);
    QStringList unmarked;
    QWidget *at = first;
    for (int i = 0; i <= most; ++i) {
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (!at || !at->isVisible())
            return unmarked << QStringLiteral("(rien)");
        if (!focusShown(at))
            unmarked << stopName(at);
        if (at == first)
            break;
    }
    return unmarked;
}
