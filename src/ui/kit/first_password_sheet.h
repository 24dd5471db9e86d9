// The sheet that shows a new login's first password to whoever made it,
// once: the e-mail, the password with a copy button, and the advice to
// change it at the first sign-in. It closes on its button only, so that a
// stray press does not lose the password. Beside it, the sheet shown when
// the address already had a login.
#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace kit {

QCoro::Task<void> showFirstPassword(QWidget *parent, QString email, QString password);
// The address given already has a login: the place waits until that login
// verifies its e-mail, and the sheet says what the person must do.
QCoro::Task<void> showAwaitingVerification(QWidget *parent, QString email);

} // namespace kit
