// The sheet that shows a new login's first password to whoever made it,
// once: the e-mail, the password with a copy button, and the advice to
// change it at the first sign-in. It closes on its button only, so that a
// stray press does not lose the password.
#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace kit {

QCoro::Task<void> showFirstPassword(QWidget *parent, QString email, QString password);

} // namespace kit
