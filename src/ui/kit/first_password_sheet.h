// The sheet that shows a new login's first password to whoever made it,
// once: the e-mail, the password with a copy button, and the advice to
// change it at the first sign-in. It closes on its button only, so that a
// stray press does not lose the password. Its secret row serves the other
// sheets that show a secret once (the founder's one-time code).
#pragma once

#include <QCoroTask>
#include <QString>

class DialogSheet;
class QWidget;

namespace kit {

QCoro::Task<void> showFirstPassword(QWidget *parent, QString email, QString password);
// A secret shown once on sheet, read-only in a large monospace field, with
// a copy button that says what was copied (copiedText).
void addSecretRow(DialogSheet *sheet, const QString &secret, const QString &fieldName, const QString &copyName,
                  const QString &copiedText);

} // namespace kit
