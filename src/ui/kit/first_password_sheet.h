// The sheet that shows a new login's first password to whoever made it,
// once: the e-mail, the password with a copy button, and the advice to
// change it at the first sign-in. It closes on its button only, so that a
// stray press does not lose the password. Beside it, the sheet shown when
// the address already had a login: the founder's one-time code, shown once
// in the same way, or the company that login keeps opening.
#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace kit {

QCoro::Task<void> showFirstPassword(QWidget *parent, QString email, QString password);
// The address given already has a login: the place waits for that login's
// proved e-mail and for the code, which the sheet shows with what the owner
// and the person do (first a new password, when the login is locked); or
// (ownCompany not empty) that login runs its own company, keeps opening it,
// and no place waits; or that login already enters the enterprise (the
// owner's own address among them), and nothing changes for it.
struct ExistingLoginNotice {
    QString email;
    QString code;
    QString ownCompany;
    bool entersAlready = false;
    bool ownAddress = false;
    bool locked = false;
};
QCoro::Task<void> showExistingLogin(QWidget *parent, ExistingLoginNotice notice);

} // namespace kit
