// The pieces of a person's row on the staff pages (the employees' rows,
// the founders' cards): the avatar, a link-styled text, an information item
// (a small grey caption with its icon over a value), the description and
// website line, and the small square tool buttons.
#pragma once

#include <QString>

#include <functional>

class QColor;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QWidget;

namespace person {

// The 40-pixel square of a person: the photo at that address, or
// while it loads or when there is none the initial in bold white over a
// green gradient from the accent to darkEnd (left to right, or corner to
// corner when diagonal). imagesFolder as RemotePicture's.
QWidget *avatar(const QString &imagesFolder, const QString &photo, const QString &initial, const QColor &darkEnd,
                bool diagonal);
// An underlined green text that is a control of its own (a press on it
// does not open or close the row), cut with an ellipsis where it has less
// than its width, whole in its tooltip.
QPushButton *linkButton(const QString &value, const QString &name, std::function<void()> action);
QWidget *infoItem(const QString &icon, const QString &label, QWidget *value);
// "Description" (two lines at most) and "Site web" (a link) side by side;
// null when both are empty. A press on the website hands it to open.
QWidget *descriptionAndWebsite(const QString &description, const QString &website,
                               std::function<void(const QString &)> open);
// The identity column of a person's closed line: the avatar, the name
// (cut with an ellipsis, a label named nameObject) and under it the
// contact as a link that hands "tel:" and the contact to open; below, an
// optional extra widget.
QLayout *identity(QWidget *avatar, const QString &name, const QString &nameObject, const QString &contact,
                  std::function<void(const QString &)> open, QWidget *extra = nullptr);
QToolButton *toolButton(const QString &name, const QString &icon, const QString &tip, std::function<void()> action);

} // namespace person
