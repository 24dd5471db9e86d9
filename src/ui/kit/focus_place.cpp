#include "kit/focus_place.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace kit {

FocusPlace FocusPlace::under(QWidget *root)
{
    FocusPlace place;
    QWidget *focused = root ? root->window()->focusWidget() : nullptr;
    if (!focused || !root->isAncestorOf(focused) || focused->objectName().isEmpty())
        return place;
    // The named widgets on the way: enough to tell one card's button from
    // the same button of another card.
    for (QWidget *w = focused; w && w != root; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            place.m_names.prepend(w->objectName());
    return place;
}

void FocusPlace::restoreUnder(QWidget *root) const
{
    if (!root || m_names.isEmpty())
        return;
    QWidget *at = root;
    for (const QString &name : m_names) {
        at = at->findChild<QWidget *>(name);
        if (!at)
            return;
    }
    if (at->isEnabled() && at->focusPolicy() != Qt::NoFocus)
        at->setFocus(Qt::OtherFocusReason);
}

void FocusPlace::activateAgain(QWidget *page)
{
    // After the closed sheet's own window has gone.
    QTimer::singleShot(0, page, [page] {
        if (page->isVisible() && !QApplication::activeWindow())
            page->window()->activateWindow();
    });
}

} // namespace kit
