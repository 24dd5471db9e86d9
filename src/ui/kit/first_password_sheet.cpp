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
                       + QStringLiteral(" a été créé. Son mot de passe provisoire n’est affiché qu’une fois\u00A0:"));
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
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> showExistingLogin(QWidget *parent, ExistingLoginNotice notice)
{
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Adresse déjà inscrite"), 480);
    sheet->setObjectName(QStringLiteral("existingLoginDialog"));
    const QString address = QStringLiteral("L’adresse ") + notice.email;
    const bool withCode = !notice.entersAlready && notice.ownCompany.isEmpty();
    if (notice.entersAlready) {
        sheet
            ->addText(address
                      + (notice.ownAddress
                             ? QStringLiteral(" est celle avec laquelle vous vous connectez\u00A0: vous entrez déjà "
                                              "dans l’entreprise comme propriétaire.")
                             : QStringLiteral(" est celle d’un compte qui entre déjà dans l’entreprise.")))
            ->setTextFormat(Qt::PlainText);
        sheet
            ->addText(QStringLiteral("Le fondateur est enregistré avec ses parts. Aucun code n’est nécessaire\u00A0: ")
                          + (notice.ownAddress ? QStringLiteral("vous vous connectez comme avant.")
                                               : QStringLiteral("ce compte se connecte comme avant.")),
                      theme::kMutedText)
            ->setTextFormat(Qt::PlainText);
    } else if (!notice.ownCompany.isEmpty()) {
        sheet
            ->addText(address
                      + QStringLiteral(" a déjà un compte Brivane Vedureve, qui gère sa propre entreprise «\u00A0")
                      + notice.ownCompany + QStringLiteral("\u00A0»."))
            ->setTextFormat(Qt::PlainText);
        sheet
            ->addText(QStringLiteral("À chaque connexion, ce compte continuera d’ouvrir cette entreprise\u00A0: il "
                                     "n’aura pas accès à la vôtre. Le fondateur est enregistré avec ses parts\u00A0; "
                                     "pour qu’il puisse se connecter à votre entreprise, donnez-lui une autre "
                                     "adresse e-mail (Modifier)."),
                      theme::kMutedText)
            ->setTextFormat(Qt::PlainText);
    } else {
        sheet->setDismissible(false);
        sheet
            ->addText(address
                      + QStringLiteral(" a déjà un compte Brivane Vedureve. Il n’entrera dans l’entreprise qu’avec "
                                       "ce code, affiché une seule fois\u00A0:"))
            ->setTextFormat(Qt::PlainText);
        addSecretRow(sheet, notice.code, QStringLiteral("founderCode"), QStringLiteral("copyFounderCode"),
                     QStringLiteral("Code copié"));
        // A removed founder's local login is locked: only the data folder's
        // owner opens it again, by setting a new password.
        const QString next =
            notice.locked
                ? QStringLiteral("Ce compte a été verrouillé quand ce fondateur a été retiré\u00A0: il ne se "
                                 "connectera qu’après que le propriétaire du dossier de données, programme fermé, "
                                 "lui aura choisi un nouveau mot de passe (brivane-vedureve --reset-password ")
                      + notice.email
                      + QStringLiteral("). La personne vérifiera ensuite son adresse, puis saisira le code dans "
                                       "«\u00A0Code de fondateur\u00A0» en se connectant.")
                : QStringLiteral("Elle vérifiera son adresse, puis saisira le code dans «\u00A0Code de "
                                 "fondateur\u00A0» en se connectant.");
        sheet
            ->addText(QStringLiteral("Remettez-le vous-même à la personne, pas par cette adresse\u00A0: quelqu’un "
                                     "d’autre a pu créer ce compte. ")
                          + next + QStringLiteral(" D’ici là, le fondateur est «\u00A0En attente de connexion\u00A0»."),
                      theme::kMutedText)
            ->setTextFormat(Qt::PlainText);
    }
    sheet
        ->addButton(withCode ? QStringLiteral("J’ai noté le code") : QStringLiteral("Compris"),
                    DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("existingLoginDone"));
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

} // namespace kit
