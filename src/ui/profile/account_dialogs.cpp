/*
 * Builds, without showing them, the three account dialogs: the personal name, the password change
 * and the account deletion. In each one the action button disables itself, reads the fields,
 * awaits one call on the profile model and then accepts the dialog if the dialog still exists. The
 * caller opens the returned dialog; reporting success or failure is left to the model.
 */
#include "profile/account_dialogs.h"

#include "kit/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace profile {

ledger::LedgerDialog *personalInfoDialog(ProfilePageModel &m, QWidget *parent)
{
    // The dialog is created with the caller's parent. Its button handlers use the dialog itself as
    // the context of their connections.
    auto *dialog = new ledger::LedgerDialog(QStringLiteral("Modifier les informations personnelles"), parent);
    auto *name = new QLineEdit(m.displayName());
    name->setObjectName(QStringLiteral("displayName"));
    // No operation changes an account's e-mail: it is shown, not edited.
    auto *email = new QLineEdit(m.email());
    email->setObjectName(QStringLiteral("email"));
    email->setReadOnly(true);
    dialog->content()->addWidget(ledger::dialogField(name, QStringLiteral("Nom complet"), dialog));
    dialog->content()->addWidget(ledger::dialogField(email, QStringLiteral("Adresse email"), dialog));
    auto *save = ledger::dialogFilledButton(QStringLiteral("ENREGISTRER"), theme::kAccent, dialog);
    save->setObjectName(QStringLiteral("savePersonalInfo"));
    dialog->content()->addWidget(save);
    auto *cancel = ledger::dialogTextButton(QStringLiteral("ANNULER"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    // The model is captured through a QPointer, while the dialog is checked through its own guard
    // after the await.
    QPointer<ProfilePageModel> model(&m);
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, name, save, model]() -> QCoro::Task<void> {
        QPointer<QDialog> guard(dialog);
        // Disabling the button stops a second click from starting another save while the first is
        // pending. It is never re-enabled, so the dialog accepts whatever the outcome.
        save->setEnabled(false);
        // The name is read before the await, while the line edit is certainly alive.
        const QString shownName = name->text();
        co_await model->savePersonalInfo(shownName);
        if (guard)
            guard->accept();
    });
    return dialog;
}

ledger::LedgerDialog *changePasswordDialog(ProfilePageModel &m, QWidget *parent)
{
    auto *dialog = new ledger::LedgerDialog(QStringLiteral("Changer le mot de passe"), parent);
    auto *current = new QLineEdit;
    current->setObjectName(QStringLiteral("currentPassword"));
    auto *next = new QLineEdit;
    next->setObjectName(QStringLiteral("newPassword"));
    auto *confirmation = new QLineEdit;
    confirmation->setObjectName(QStringLiteral("confirmPassword"));
    dialog->content()->addWidget(ledger::dialogPasswordField(current, QStringLiteral("Mot de passe actuel"), dialog));
    dialog->content()->addWidget(ledger::dialogPasswordField(next, QStringLiteral("Nouveau mot de passe"), dialog));
    dialog->content()->addWidget(ledger::dialogPasswordField(confirmation, QStringLiteral("Confirmer le mot de passe"),
                                                             dialog));
    auto *save = ledger::dialogFilledButton(QStringLiteral("ENREGISTRER"), theme::kAccent, dialog);
    save->setObjectName(QStringLiteral("savePassword"));
    dialog->content()->addWidget(save);
    auto *cancel = ledger::dialogTextButton(QStringLiteral("ANNULER"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    QPointer<ProfilePageModel> model(&m);
    QObject::connect(save, &QPushButton::clicked, dialog,
                     [dialog, current, next, confirmation, save, model]() -> QCoro::Task<void> {
                         QPointer<QDialog> guard(dialog);
                         save->setEnabled(false);
                         // All three values are read before the await and passed unchanged to the
                         // model, which compares and applies them.
                         const QString currentPassword = current->text();
                         const QString newPassword = next->text();
                         const QString confirmed = confirmation->text();
                         co_await model->changePassword(currentPassword, newPassword, confirmed);
                         if (guard)
                             guard->accept();
                     });
    return dialog;
}

ledger::LedgerDialog *deleteAccountDialog(ProfilePageModel &m, QWidget *parent)
{
    auto *dialog = new ledger::LedgerDialog(QStringLiteral("Supprimer le compte"), parent);
    auto *text =
        new QLabel(QStringLiteral("Êtes-vous sûr de vouloir supprimer votre compte ? Cette action est irréversible."),
                   dialog);
    text->setFont(theme::font(14));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    dialog->content()->addWidget(text);
    auto *cancel = ledger::dialogTextButton(QStringLiteral("ANNULER"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The confirm button uses the error colour, because the deletion cannot be undone.
    auto *confirm = ledger::dialogFilledButton(QStringLiteral("SUPPRIMER"), theme::kError);
    confirm->setObjectName(QStringLiteral("confirmDeleteAccount"));
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    QPointer<ProfilePageModel> model(&m);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, confirm, model]() -> QCoro::Task<void> {
        QPointer<QDialog> guard(dialog);
        confirm->setEnabled(false);
        // Accepts only after the model's deletion finishes; if the dialog is destroyed meanwhile,
        // the guard stops the accept.
        co_await model->deleteAccount();
        if (guard)
            guard->accept();
    });
    return dialog;
}

} // namespace profile
