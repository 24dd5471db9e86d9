// The addresses that reach the support team: a click-to-chat message to the
// support number and a telephone call. Every page that offers the support
// chat builds its address here, over the installation's settings.
#pragma once

#include <QString>
#include <QUrl>

namespace supportchat {

// The number's digits, with a leading "+" when asked; blanks, dashes,
// brackets and an existing "+" are dropped.
QString number(const QString &supportPhone, bool withPlus);

// chatBase (for instance "https://wa.me") + "/" + the number + "?text=" +
// text encoded as a URI component (letters, digits and - _ . ! ~ * ' ( )
// kept). An empty chatBase gives "https://wa.me".
QUrl chatUrl(const QString &chatBase, const QString &supportPhone, const QString &text, bool withPlus);

// "tel:" + the number with its leading "+".
QUrl callUrl(const QString &supportPhone);

// The number as the pages show it: the display form when one is set, else
// the number as set.
QString displayForm(const QString &supportPhone, const QString &display);

} // namespace supportchat
