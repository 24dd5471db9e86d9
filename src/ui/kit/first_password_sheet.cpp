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

QCoro::Task<void> showFirstPassword(QWidget *parent, QString email, QString password)
{
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Compte créé"), 460);
    sheet->setObjectName(QStringLiteral("firstPasswordDialog"));
    sheet->setDismissible(false);
    QLabel *intro = sheet->addText(QStringLiteral("Le compte ") + email
                                   + QStringLiteral(" a été créé. Son mot de passe provisoire n’est affiché qu’une fois :"));
    intro->setTextFormat(Qt::PlainText);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit(password);
    field->setObjectName(QStringLiteral("firstPassword"));
    field->setReadOnly(true);
    field->setFont(theme::font(16, QFont::DemiBold));
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; padding: 8px; font-family: monospace; }")
                             .arg(theme::hex(theme::kSlate300)));
    layout->addWidget(field, 1);
    auto *copy = new QPushButton(QStringLiteral("Copier"));
    copy->setObjectName(QStringLiteral("copyPassword"));
    styleButton(copy, DialogSheet::ButtonStyle::Text);
    layout->addWidget(copy);
    sheet->body()->addWidget(row);
    QObject::connect(copy, &QPushButton::clicked, sheet, [sheet, password] {
        QApplication::clipboard()->setText(password);
        theme::showSnackBar(sheet, QStringLiteral("Mot de passe copié"), theme::Notice::Success);
    });

    sheet->addText(QStringLiteral("Transmettez-le à la personne concernée et demandez-lui de le changer dès sa "
                                  "première connexion (Profil, « Changer le mot de passe »)."),
                   theme::kMutedText)
        ->setTextFormat(Qt::PlainText);
    sheet->addButton(QStringLiteral("J’ai noté le mot de passe"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("firstPasswordDone"));
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> showAwaitingVerification(QWidget *parent, QString email)
{
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Adresse déjà inscrite"), 460);
    sheet->setObjectName(QStringLiteral("awaitingVerificationDialog"));
    sheet->addText(QStringLiteral("L’adresse ") + email
                   + QStringLiteral(" a déjà un compte Brivane Vedureve. Ce compte n’entrera dans l’entreprise "
                                    "qu’une fois son adresse e-mail vérifiée."))
        ->setTextFormat(Qt::PlainText);
    sheet->addText(QStringLiteral("Si elle ne l’est pas encore, un message de vérification lui sera envoyé à sa "
                                  "prochaine connexion : la personne le suit, puis se connecte de nouveau. D’ici là, "
                                  "ce compte n’a accès à rien de l’entreprise."),
                   theme::kMutedText)
        ->setTextFormat(Qt::PlainText);
    sheet->addButton(QStringLiteral("Compris"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("awaitingVerificationDone"));
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

} // namespace kit
