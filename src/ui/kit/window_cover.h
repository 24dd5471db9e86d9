// Whether a window is wholly covered by other windows. The X server tells a
// window that asks (its visibility changes); the toolkit does not ask, and
// without a compositor a covered window still counts as exposed, so what
// moves in it would go on being drawn for nobody. Elsewhere (other
// platforms, or a compositor, under which windows are never covered) a
// window is never reported covered.
#pragma once

#include <QEvent>

class QWindow;

namespace cover {

// Starts following window's coverage (again after the window was made
// anew); cheap to call more than once.
void follow(QWindow *window);

// The last coverage the X server reported for window.
bool isCovered(const QWindow *window);

// Sent to a followed window when its coverage changes.
QEvent::Type changedEvent();

} // namespace cover
