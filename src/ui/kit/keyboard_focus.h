// The keyboard's focus, shown apart from any other focus, as a browser's
// :focus-visible: what Tab (or Shift+Tab, or a shortcut) reaches shows a
// mark until it loses the focus; the focus a click or a newly opened sheet
// gives draws nothing.
#pragma once

class QObject;
class QWidget;

namespace theme {

// A button whose style sheet draws its own mark: it carries the property
// keyFocus="true" while the keyboard's focus is on it, for its style sheet
// to read (QPushButton[keyFocus="true"] { ... }), and gets no ring of the
// application's.
void markKeyboardFocus(QWidget *widget);

// The application's watch on every other button (push, tool, check and
// the kit's own): a ring over its edge while the keyboard's focus is on
// it, dark with a white line inside, seen on light and dark grounds alike.
// Installed once by theme::install; parent owns it.
QObject *makeFocusRings(QObject *parent);

} // namespace theme
