// Where the focus is in a part of a page that the page builds again (after
// a reload), so that it comes back to the same place in the new part: a
// button that a sheet's work rebuilt gets the focus the sheet gives back on
// closing, with its mark when a key closed the sheet, instead of whatever
// the window would find first.
#pragma once

#include <QStringList>

class QWidget;

namespace kit {

class FocusPlace {
public:
    // The window's focus (or the focus it gives back once active again)
    // when it is under root: the object names on the way from root down to
    // it. None when it is elsewhere or the focused widget has no name.
    static FocusPlace under(QWidget *root);
    bool isEmpty() const { return m_names.isEmpty(); }
    // Gives the focus to the widget at the same place under root, when
    // there is one that takes it; the window's own focus when the window
    // is active, else the focus it gives back when it is active again.
    void restoreUnder(QWidget *root) const;
    // Once the sheets over page have closed, the system may leave no window
    // active (the focus nowhere): page's window is made active again, and
    // its focus comes back where the sheets' work left it.
    static void activateAgain(QWidget *page);

private:
    QStringList m_names;
};

} // namespace kit
