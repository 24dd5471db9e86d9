/*
 * Builds the non-dismissible sheet that shows a new account's provisional password: an intro
 * naming the e-mail, a secret row, advice, and one confirming button. The coroutine awaits the
 * sheet's run, then schedules its deletion if it still exists. addSecretRow puts a read-only field
 * and a "Copier" button into the sheet's body; the button copies the secret to the clipboard and
 * shows a success snack bar on the sheet.
 */
#include "kit/first_password_sheet.h"

#include "kit/dialog_sheet.h"
#include "kit/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace kit {

// The row is appended to the sheet's body, so its order among the sheet's texts follows the order
// of calls.
void addSecretRow(DialogSheet *sheet, const QString &secret, const QString &fieldName, const QString &copyName,
                  const QString &copiedText)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit(secret);
    field->setObjectName(fieldName);
    field->setReadOnly(true);
    field->setFont(theme::font(16, QFont::DemiBold));
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; padding: 8px; font-family: monospace; }")
                             .arg(theme::hex(theme::kSlate300)));
    layout->addWidget(field, 1);
    auto *copy = new QPushButton(QStringLiteral("Copier"));
    copy->setObjectName(copyName);
    styleButton(copy, DialogSheet::ButtonStyle::Text);
    layout->addWidget(copy);
    sheet->body()->addWidget(row);
    // The secret and message are captured by value, so the button keeps working after the caller's
    // strings are gone.
    QObject::connect(copy, &QPushButton::clicked, sheet, [sheet, secret, copiedText] {
        QApplication::clipboard()->setText(secret);
        theme::showSnackBar(sheet, copiedText, theme::Notice::Success);
    });
}

QCoro::Task<void> showFirstPassword(QWidget *parent, QString email, QString password)
{
    // Held through a QPointer because the sheet may be destroyed while the coroutine is suspended;
    // the check after co_await relies on this.
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Compte créé"), 460);
    sheet->setObjectName(QStringLiteral("firstPasswordDialog"));
    sheet->setDismissible(false);
    QLabel *intro =
        sheet->addText(QStringLiteral("Le compte ") + email
                       + QStringLiteral(" a été créé. Son mot de passe provisoire n’est affiché qu’une fois\u00A0:"));
    // Plain text, so an e-mail containing markup characters is shown as written rather than read
    // as rich text.
    intro->setTextFormat(Qt::PlainText);
    addSecretRow(sheet, password, QStringLiteral("firstPassword"), QStringLiteral("copyPassword"),
                 QStringLiteral("Mot de passe copié"));
    sheet
        ->addText(QStringLiteral("Transmettez-le à la personne concernée et demandez-lui de le changer dès sa "
                                 "première connexion (Profil, «\u00A0Changer le mot de passe\u00A0»)."),
                  theme::kMutedText)
        ->setTextFormat(Qt::PlainText);
    sheet->addButton(QStringLiteral("J’ai noté le mot de passe"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("firstPasswordDone"));
    // Suspends until the sheet's run completes.
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

} // namespace kit
