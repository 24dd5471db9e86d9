// Whether a widget shows the keyboard's mark, as the user sees it.
#pragma once

#include "kit/keyboard_focus.h"

#include <QWidget>

// Its own mark (its style sheet reads the keyFocus property) or the
// application's ring over it, shown.
inline bool keyMarked(const QWidget *button)
{
    const auto *ring = button->findChild<QWidget *>(QStringLiteral("keyboardFocusRing"), Qt::FindDirectChildrenOnly);
    return theme::hasKeyboardFocus(button) || (ring && ring->isVisible());
}
