// The keyboard's focus on a button, marked apart from any other focus: a
// button that Tab (or Shift+Tab, or a shortcut) reaches carries the
// property keyFocus="true" until it loses the focus, so that its style
// sheet draws a ring there (QPushButton[keyFocus="true"] { ... }); the
// focus a click or a newly opened sheet gives it draws nothing, as a
// browser's :focus-visible.
#pragma once

class QWidget;

namespace theme {
void markKeyboardFocus(QWidget *widget);
} // namespace theme
