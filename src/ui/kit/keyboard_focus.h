// The one way the program shows where the focus is.
//
// The keyboard's focus, as a browser's :focus-visible: what the keyboard
// itself reaches (Tab, Shift+Tab, an arrow key, a shortcut) shows a mark
// until the focus leaves it for good or the mouse is pressed; the focus a
// click, a newly opened sheet or a hidden widget's leaving gives draws
// nothing. A mark outlives a switch to another application's window or a
// pop-up and back (not one to another window of the program that takes the
// focus itself, with a field of its own), and the focus that a closing
// sheet or picker gives back is the keyboard's
// when a key closed it. A widget disabled while it has the focus (a button
// busy with what it started) leaves it on its nearest enabled parent, not
// on the next button (and the page does not scroll to that one), and gets
// it back, with its mark, once enabled again, unless the focus was moved
// meanwhile.
//
// A field shows the focus inside it, however it came: its frame carries
// focusWithin="true" while the focus is on it or on anything inside it.
//
// One watch of the application's does both; theme::install sets it up, and
// each call below makes sure it runs.
#pragma once

#include <QPointer>
#include <QString>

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

// A band of the program's darkest colour (a page's black top bar), on which
// a dark mark would not show: the mark of a button on it is drawn over its
// edge, white outside and dark inside, so that it stands out from the band
// and from the button's own colour alike.
void markDarkGround(QWidget *band);

// The focus of a part of a page that is built anew while the focus is in
// it (a view that a load replaces by its skeleton, then by a new view):
// park() moves the focus out of the old part onto holder, where Space and
// Return press nothing (not on to the next button of the window, as Qt
// would), and notes the widget that had it, by its object name, and
// whether it showed the mark; handBack() gives the focus, with that mark,
// to the widget of the same name in the new part, unless the focus was
// moved meanwhile. A part without that widget (the skeleton) leaves it
// parked.
class RebuiltFocus final {
public:
    void park(QWidget *part, QWidget *holder);
    void handBack(QWidget *part);

private:
    QPointer<QWidget> m_holder;
    QString m_name;
    bool m_marked = false;
};

} // namespace theme
