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

namespace {

// A secret shown once, read-only in a large monospace field, with a copy
// button that says what was copied.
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
    QObject::connect(copy, &QPushButton::clicked, sheet, [sheet, secret, copiedText] {
        QApplication::clipboard()->setText(secret);
        theme::showSnackBar(sheet, copiedText, theme::Notice::Success);
    });
}

} // namespace

QCoro::Task<void> showFirstPassword(QWidget *parent, QString email, QString password)
{
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Compte créé"), 460);
    sheet->setObjectName(QStringLiteral("firstPasswordDialog"));
    sheet->setDismissible(false);
    QLabel *intro =
        sheet->addText(QStringLiteral("Le compte ") + email
                       + QStringLiteral(" a été créé. Son mot de passe provisoire n’est affiché qu’une fois :"));
    intro->setTextFormat(Qt::PlainText);
    addSecretRow(sheet, password, QStringLiteral("firstPassword"), QStringLiteral("copyPassword"),
                 QStringLiteral("Mot de passe copié"));
    sheet
        ->addText(QStringLiteral("Transmettez-le à la personne concernée et demandez-lui de le changer dès sa "
                                 "première connexion (Profil, « Changer le mot de passe »)."),
                  theme::kMutedText)
        ->setTextFormat(Qt::PlainText);
    sheet->addButton(QStringLiteral("J’ai noté le mot de passe"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("firstPasswordDone"));
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> showExistingLogin(QWidget *parent, QString email, QString code, QString ownCompany)
{
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Adresse déjà inscrite"), 480);
    sheet->setObjectName(QStringLiteral("existingLoginDialog"));
    if (!ownCompany.isEmpty()) {
        sheet
            ->addText(QStringLiteral("L’adresse ") + email
                      + QStringLiteral(" a déjà un compte Brivane Vedureve, qui gère sa propre entreprise « ")
                      + ownCompany + QStringLiteral(" »."))
            ->setTextFormat(Qt::PlainText);
        sheet
            ->addText(QStringLiteral("À chaque connexion, ce compte continuera d’ouvrir cette entreprise : il "
                                     "n’aura pas accès à la vôtre. Le fondateur est enregistré avec ses parts ; "
                                     "pour qu’il puisse se connecter à votre entreprise, donnez-lui une autre "
                                     "adresse e-mail (Modifier)."),
                      theme::kMutedText)
            ->setTextFormat(Qt::PlainText);
    } else {
        sheet->setDismissible(false);
        sheet
            ->addText(QStringLiteral("L’adresse ") + email
                      + QStringLiteral(" a déjà un compte Brivane Vedureve. Il n’entrera dans l’entreprise qu’avec "
                                       "ce code, affiché une seule fois :"))
            ->setTextFormat(Qt::PlainText);
        addSecretRow(sheet, code, QStringLiteral("founderCode"), QStringLiteral("copyFounderCode"),
                     QStringLiteral("Code copié"));
        sheet
            ->addText(QStringLiteral("Remettez-le vous-même à la personne, pas par cette adresse : quelqu’un "
                                     "d’autre a pu créer ce compte. Elle vérifiera son adresse, puis saisira le "
                                     "code dans « Code de fondateur » en se connectant. D’ici là, le fondateur est "
                                     "« En attente de connexion »."),
                      theme::kMutedText)
            ->setTextFormat(Qt::PlainText);
    }
    sheet
        ->addButton(ownCompany.isEmpty() ? QStringLiteral("J’ai noté le code") : QStringLiteral("Compris"),
                    DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("existingLoginDone"));
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

} // namespace kit
