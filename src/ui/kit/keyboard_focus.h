// The one way the program shows where the focus is.
//
// The keyboard's focus, as a browser's :focus-visible: what the keyboard
// itself reaches (Tab, Shift+Tab, an arrow key, a shortcut) shows a mark
// until the focus leaves it for good or the mouse is pressed; the focus a
// click, a newly opened sheet or a hidden widget's leaving gives draws
// nothing. A mark outlives a switch to another window or a pop-up and back,
// and the focus that a closing sheet or picker gives back is the keyboard's
// when a key closed it. A widget disabled while it has the focus (a button
// busy with what it started) leaves it on its nearest enabled parent, not
// on the next button, and gets it back, with its mark, once enabled again,
// unless the focus was moved meanwhile.
//
// A field shows the focus inside it, however it came: its frame carries
// focusWithin="true" while the focus is on it or on anything inside it.
//
// One watch of the application's does both; theme::install sets it up, and
// each call below makes sure it runs.
#pragma once

class QWidget;

namespace theme {

// The application's watch on the focus. Called once by theme::install;
// calling it again does nothing.
void watchFocus();

// A widget whose style sheet draws its own keyboard mark: it carries the
// property keyFocus="true" while the keyboard's focus is on it, for its
// style sheet to read (QPushButton[keyFocus="true"] { ... }), and gets no
// ring of the application's. Every other button (push, tool, check and the
// kit's own), and every scroll area that is neither an editor nor a list,
// gets a ring over its edge, dark with a white line inside, seen on light
// and dark grounds alike.
void markKeyboardFocus(QWidget *widget);
// Whether the keyboard's focus is on widget (its mark shows).
bool hasKeyboardFocus(const QWidget *widget);

// A field's frame (or a field alone) that shows when the focus is on it or
// inside it: it carries focusWithin="true" then, for its style sheet
// (QLineEdit[focusWithin="true"] { ... }); a frame that paints itself reads
// hasFocusWithin. Switching to another window keeps it.
void markFocusWithin(QWidget *frame);
bool hasFocusWithin(const QWidget *frame);

} // namespace theme
