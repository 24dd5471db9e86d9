/*
 * Opens the modal sheets of the founders page: add or edit a founder, remove one, record a payout,
 * edit details, set the photo, add or edit a document, and remove one. Each public function builds
 * a DialogSheet and wires its primary button through onPress. onPress runs a coroutine against the
 * FoundersModel and closes the sheet only when that work returns an outcome. Each function then
 * awaits runSheet, which deletes the sheet and reports whether it closed with result 1. Model
 * failures are shown as snack bars on the sheet, and success notices appear on the page after it
 * closes.
 */
#include "founders/founder_dialogs.h"

#include "base/formatting.h"
#include "base/program_command.h"
#include "kit/busy_dialog.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/first_password_sheet.h"
#include "kit/remote_picture.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "rules/enterprise_profile.h"
#include "rules/founder_balances.h"
#include "rules/payment_distribution.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace founder_dialogs {

// A snack bar shown for 3000 ms, with the alert icon for errors and the check icon otherwise.
void notify(QWidget *anchor, const QString &message, bool error)
{
    theme::showSnackBar(anchor, message, error ? theme::Notice::Alert : theme::Notice::Check, 3000);
}

// The text is whatever FoundersModel::failureNotice makes of the exception and the prefix, always
// shown as an error.
void notifyFailure(QWidget *anchor, const std::exception &e, const QString &prefix)
{
    notify(anchor, FoundersModel::failureNotice(e, prefix), true);
}

namespace {

// What a dialog's work ends with: nothing to stay open, or the success
// notice to show once the dialog has closed (empty: none).
using Outcome = std::optional<QString>;
using Work = std::function<QCoro::Task<Outcome>()>;

// The primary button of a dialog: presses are ignored while its work runs
// (and the sheet cannot be dismissed then); a failure is shown on the
// sheet, which stays open with what was typed; an outcome closes it and
// shows its notice on the page.
void onPress(DialogSheet *sheet, QPushButton *button, Work work, QString prefix = QStringLiteral("Erreur: "))
{
    // The running flag is shared between presses through a shared_ptr. A second click while the
    // first work is suspended sees it set and returns at once.
    auto running = std::make_shared<bool>(false);
    QPointer<QWidget> page(sheet->parentWidget());
    QObject::connect(button, &QPushButton::clicked, sheet, [sheet, page, work, running, prefix]() -> QCoro::Task<void> {
        // Copies: the connection (and this lambda) goes with the sheet.
        QPointer<DialogSheet> guard(sheet);
        const QPointer<QWidget> owner = page;
        const auto flag = running;
        const Work job = work;
        const QString failurePrefix = prefix;
        // The flag is cleared after the work whether it returned or threw, so a failed attempt can
        // be pressed again.
        if (*flag)
            co_return;
        *flag = true;
        // The sheet cannot be dismissed during the work. Dismissal comes back only if the sheet
        // still exists.
        guard->setDismissible(false);
        Outcome outcome;
        // Only std::exception failures are caught. The outcome then stays empty, so the sheet
        // stays open with its fields as typed.
        try {
            outcome = co_await job();
        } catch (const std::exception &e) {
            if (guard)
                notifyFailure(guard, e, failurePrefix);
        }
        *flag = false;
        if (guard) {
            guard->setDismissible(true);
            // done(1) is the result runSheet reads as success.
            if (outcome)
                guard->done(1);
        }
        // The notice goes to the page captured before the work, because the sheet has just closed.
        // An empty string closes the sheet without any notice.
        if (outcome && !outcome->isEmpty() && owner)
            notify(owner, *outcome);
    });
}

// The sheet's own run is awaited, and the sheet is scheduled for deletion if it still exists. The
// result is true only for 1, the primary button's done(1). Cancel's result 2 and a dismissal give
// false.
QCoro::Task<bool> runSheet(QPointer<DialogSheet> sheet)
{
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    co_return result == 1;
}

QLineEdit *field(DialogSheet *sheet, const QString &name, const QString &label, const QString &icon,
                 const QString &text = {})
{
    QLineEdit *edit = sheet->addField(label, icon, text);
    edit->setObjectName(name);
    return edit;
}

// Cancel is added first with result 2. The primary button is added with -1 and closes the sheet
// only through onPress's done(1) after a successful outcome. Other code can find the cancel button
// by its object name.
QPushButton *primary(DialogSheet *sheet, const QString &text, const QString &name)
{
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Secondary, 2)
        ->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *b = sheet->addButton(text, DialogSheet::ButtonStyle::Filled, -1);
    b->setObjectName(name);
    return b;
}

// The commands that a sheet names (the program's own file and its
// arguments) never break inside, not even at their hyphens, where the
// window has room: the sheet widens, within its window, until the longest
// one holds on a line with what is written against it ("(", ")."). One
// wider than the window wraps as any long word does.
void keepCommandsWhole(DialogSheet *sheet, const QStringList &commands)
{
    // The labels take the body's whole width: the sheet's less its margins.
    constexpr int kMargins = 48 + 2;
    // room is the parent's width less 48 px and the body margins, with no limit when there is no
    // parent. For example, a 900 px window leaves 900 - 48 - 50 = 802 px for a command run.
    const QWidget *over = sheet->parentWidget();
    const int room = over ? over->width() - 48 - kMargins : QWIDGETSIZE_MAX;
    int widest = 0;
    // Only plain-text labels are looked at. Rich-text labels keep their text untouched.
    for (QLabel *label : sheet->findChildren<QLabel *>()) {
        if (label->textFormat() != Qt::PlainText)
            continue;
        QString text = label->text();
        bool found = false;
        bool names = false;
        for (const QString &command : commands) {
            const qsizetype at = text.indexOf(command);
            if (at < 0)
                continue;
            names = true;
            // The unbreakable form is only swapped in when the whole run fits the room. A command
            // wider than the window keeps its ordinary break points.
            const QString whole = unbreakableText(command);
            // The run that cannot break: the command and the marks written
            // against it.
            const qsizetype start = text.lastIndexOf(u' ', at) + 1;
            qsizetype end = text.indexOf(u' ', at + command.size());
            if (end < 0)
                end = text.size();
            const int width =
                label->fontMetrics().horizontalAdvance(text.mid(start, at - start) + whole
                                                       + text.mid(at + command.size(), end - at - command.size()));
            if (width > room)
                continue;
            text.replace(at, command.size(), whole);
            widest = qMax(widest, width);
            found = true;
        }
        // The label's text is rewritten only when at least one command was swapped. Copying as
        // written is set up whenever a command was found, even one too wide to join.
        if (found)
            label->setText(text);
        // The command is there to be run: it is selected and copied as
        // written.
        if (names)
            copyCommandsAsWritten(label, commands);
    }
    // The sheet only ever widens, to the widest run plus its margins. It is never narrowed here.
    if (widest + kMargins > sheet->sheetWidth())
        sheet->setSheetWidth(widest + kMargins);
}

// The address given already had a login: the founder's one-time code,
// shown once as a first password is, the company that login keeps opening,
// or that it already enters the enterprise.
QCoro::Task<void> showExistingLogin(QWidget *parent, FoundersModel::ExistingLogin notice)
{
    // Three cases, in order: the login already enters the enterprise, it opens another company, or
    // a one-time code is shown. The last is the only undismissable one and the only one whose
    // button confirms a noted code.
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Adresse déjà inscrite"), 480);
    sheet->setObjectName(QStringLiteral("existingLoginDialog"));
    const QString address = QStringLiteral("L’adresse ") + notice.email;
    // withCode is true exactly in the third branch: not entering already and with no other
    // company.
    const bool withCode = !notice.entersAlready && notice.ownCompany.isEmpty();
    if (notice.entersAlready) {
        sheet
            ->addText(address
                      + (notice.ownAddress
                             ? QStringLiteral(" est celle avec laquelle vous vous connectez\u00A0: vous entrez déjà "
                                              "dans l’entreprise comme propriétaire.")
                             : QStringLiteral(" est celle d’un compte qui entre déjà dans l’entreprise.")))
            ->setTextFormat(Qt::PlainText);
        // A password nobody was shown is chosen first (said below).
        const QString how = notice.ownAddress ? QStringLiteral("vous vous connectez comme avant.")
                            : notice.passwordLost
                                ? QStringLiteral("la personne se connectera avec le mot de passe qu’elle choisira.")
                                : QStringLiteral("ce compte se connecte comme avant.");
        sheet
            ->addText(QStringLiteral("Le fondateur est enregistré avec ses parts. Aucun code n’est nécessaire\u00A0: ")
                          + how,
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
        // The code is shown once, so only the sheet's own button can close it.
        sheet->setDismissible(false);
        sheet
            ->addText(address
                      + QStringLiteral(" a déjà un compte Brivane Vedureve. Il n’entrera dans l’entreprise qu’avec "
                                       "ce code, affiché une seule fois\u00A0:"))
            ->setTextFormat(Qt::PlainText);
        kit::addSecretRow(sheet, notice.code, QStringLiteral("founderCode"), QStringLiteral("copyFounderCode"),
                          QStringLiteral("Code copié"));
        // A removed founder's local login is locked: only the data folder's
        // owner opens it again, by setting a new password.
        const QString resetCommand = programCommand({QStringLiteral("--reset-password"), notice.email});
        const QString next =
            notice.locked
                ? QStringLiteral("Ce compte a été verrouillé quand ce fondateur a été retiré\u00A0: il ne se "
                                 "connectera qu’après que le propriétaire du dossier de données, programme fermé, "
                                 "lui aura choisi un nouveau mot de passe (")
                      + resetCommand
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
    // A note about a lost or possibly lost password follows any of the three branches.
    // passwordLost takes precedence over perhapsLeft, and whether a reset message was sent chooses
    // its second sentence.
    if (notice.passwordLost)
        sheet
            ->addText(QStringLiteral("Ce compte a été créé par un ajout interrompu, avant que son mot de passe ne "
                                     "soit affiché. ")
                          + (notice.passwordResetSent
                                 ? QStringLiteral("Un message pour en choisir un a été envoyé à cette adresse.")
                                 : QStringLiteral("La personne en choisira un avec «\u00A0Mot de passe "
                                                  "oublié?\u00A0» sur la page de connexion.")),
                      theme::kMutedText)
            ->setTextFormat(Qt::PlainText);
    else if (notice.perhapsLeft)
        sheet
            ->addText(QStringLiteral("Un ajout interrompu a peut-être créé ce compte sans que son mot de passe soit "
                                     "affiché\u00A0: si la personne ne le connaît pas, elle en choisira un avec "
                                     "«\u00A0Mot de passe oublié?\u00A0» sur la page de connexion."),
                      theme::kMutedText)
            ->setTextFormat(Qt::PlainText);
    // Result 1 with no onPress: the button simply closes the sheet.
    sheet
        ->addButton(withCode ? QStringLiteral("J’ai noté le code") : QStringLiteral("Compris"),
                    DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("existingLoginDone"));
    // The same command is built again for keepCommandsWhole, so it matches the text verbatim. In
    // the branches that do not name it, nothing is found and the sheet keeps its width.
    keepCommandsWhole(sheet, {programCommand({QStringLiteral("--reset-password"), notice.email})});
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

} // namespace

// No sheet opens when the user cannot manage. The work gathers the five fields into a MemberInput
// and calls editFounder or addFounder. A false result keeps the sheet open with no notice from
// here, and true closes it without one.
QCoro::Task<bool> member(QWidget *parent, FoundersModel &model, std::optional<Employee> founder)
{
    if (!model.canManage())
        co_return false;
    QPointer<FoundersModel> m(&model);
    QPointer<DialogSheet> sheet =
        new DialogSheet(parent,
                        founder ? QStringLiteral("Modifier le fondateur") : QStringLiteral("Ajouter un fondateur"),
                        400);
    sheet->setObjectName(QStringLiteral("memberDialog"));
    QLineEdit *name = field(sheet, QStringLiteral("memberName"), QStringLiteral("Nom complet"),
                            QStringLiteral("person"), founder ? founder->fullName : QString());
    QLineEdit *position = field(sheet, QStringLiteral("memberPosition"), QStringLiteral("Position"),
                                QStringLiteral("work"), founder ? founder->position.value_or(QString()) : QString());
    QLineEdit *contact = field(sheet, QStringLiteral("memberContact"), QStringLiteral("Contact"),
                               QStringLiteral("phone"), founder ? founder->contact : QString());
    QLineEdit *email = field(sheet, QStringLiteral("memberEmail"), QStringLiteral("Email (optionnel)"),
                             QStringLiteral("email"), founder ? founder->email.value_or(QString()) : QString());
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    QLineEdit *share =
        field(sheet, QStringLiteral("memberShare"), QStringLiteral("Pourcentage de parts (%)"),
              QStringLiteral("pie_chart"), founder ? founders::shareField(founder->sharePercentage) : QString());
    share->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QPushButton *save = primary(sheet, founder ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"),
                                QStringLiteral("memberSave"));
    // Return in the share field presses save.
    DialogSheet::submitOnReturn(share, save);
    onPress(sheet, save, [m, founder, name, position, contact, email, share]() -> QCoro::Task<Outcome> {
        if (!m)
            co_return std::nullopt;
        const FoundersModel::MemberInput input{name->text(), position->text(), contact->text(), email->text(),
                                               share->text()};
        // Only one of the two model calls runs, chosen by whether a founder was given.
        const bool done = founder ? co_await m->editFounder(*founder, input) : co_await m->addFounder(input);
        co_return done ? Outcome(QString()) : std::nullopt;
    });
    QPointer<QWidget> owner(parent);
    const bool done = co_await runSheet(sheet);
    // A login made is shown once, also after a later step failed.
    if (m && owner) {
        if (const auto login = m->takeNewLogin()) {
            QWidget *where = owner;
            co_await kit::showFirstPassword(where, login->email, login->password);
        } else if (const auto existing = m->takeExistingLogin()) {
            QWidget *where = owner;
            const FoundersModel::ExistingLogin notice = *existing;
            co_await showExistingLogin(where, notice);
        }
    }
    co_return done;
}

// A confirmation sheet. The work awaits removeFounder and returns an empty outcome, so success
// closes the sheet silently. A thrown failure keeps the sheet open and is shown on it.
QCoro::Task<bool> removal(QWidget *parent, FoundersModel &model, Employee founder)
{
    if (!model.canManage())
        co_return false;
    QPointer<FoundersModel> m(&model);
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Supprimer le fondateur ?"), 400);
    sheet->setObjectName(QStringLiteral("deleteFounderDialog"));
    sheet->addText(QStringLiteral("Êtes-vous sûr de vouloir supprimer \"") + founder.fullName + QStringLiteral("\" ?"),
                   theme::kMutedText);
    QLabel *warning = sheet->addText(QStringLiteral("Cette action est irréversible."), theme::kError);
    warning->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; padding: 10px;")
                               .arg(theme::hex(theme::kError), theme::hex(theme::kError50),
                                    theme::hex(theme::kError200)));
    QPushButton *remove = primary(sheet, QStringLiteral("Supprimer"), QStringLiteral("confirmDelete"));
    onPress(sheet, remove, [m, founder]() -> QCoro::Task<Outcome> {
        if (!m)
            co_return std::nullopt;
        co_await m->removeFounder(founder);
        co_return QString();
    });
    co_return co_await runSheet(sheet);
}

// No sheet opens when the user cannot manage or when the distribution check on the founder
// matches. The available amount is read once, before the sheet opens. If reading it throws, the
// failure is shown on the parent and false is returned. The same figure checks the amount at save
// time.
QCoro::Task<bool> payout(QWidget *parent, FoundersModel &model, Employee founder)
{
    if (!model.canManage() || distribution::isBrivaneFounder(founder))
        co_return false;
    double available = 0;
    try {
        available = model.availableFor(founder);
    } catch (const std::exception &e) {
        notifyFailure(parent, e);
        co_return false;
    }
    QPointer<FoundersModel> m(&model);
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Enregistrer un paiement"), 400);
    sheet->setObjectName(QStringLiteral("payoutDialog"));
    QLabel *availableLabel = sheet->addText(founders::availableText(available), theme::kAccent);
    availableLabel->setObjectName(QStringLiteral("payoutAvailable"));
    availableLabel->setFont(theme::font(15, QFont::Bold));
    QLineEdit *amount =
        field(sheet, QStringLiteral("payoutAmount"), QStringLiteral("Montant (F CFA)"), QStringLiteral("payments"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit *notes =
        field(sheet, QStringLiteral("payoutNotes"), QStringLiteral("Notes (facultatif)"), QStringLiteral("notes"));

    // The chosen date is shared by the date button, its picker and the save work. It starts at the
    // model clock's current time.
    auto chosen = std::make_shared<DateTime>(model.clock().now());
    auto *dateLine = new QPushButton;
    dateLine->setObjectName(QStringLiteral("payoutDate"));
    dateLine->setCursor(Qt::PointingHandCursor);
    dateLine->setIcon(theme::icon(QStringLiteral("calendar_today"), 18));
    dateLine->setFont(theme::font(13, QFont::Medium));
    dateLine->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; background: %2; "
                                           "border: 1px solid %3; padding: 10px; }")
                                .arg(theme::hex(theme::kText), theme::hex(theme::kBackground),
                                     theme::hex(theme::kBorder)));
    const auto showDate = [dateLine, chosen] {
        dateLine->setText(QStringLiteral("  Date du paiement   ") + formatDate(*chosen));
    };
    showDate();
    sheet->body()->addWidget(dateLine);
    const Clock *clock = &model.clock();
    // The picker is bounded from 1 January 2000 to today by the model's clock, and opens on the
    // chosen day. A cancelled picker or a closed sheet changes nothing. A day DateTime::local
    // cannot turn into local midnight keeps the previous date.
    QObject::connect(dateLine, &QPushButton::clicked, sheet, [sheet, chosen, showDate, clock]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        const auto remember = chosen;
        const auto redraw = showDate;
        const DateTime now = clock->now();
        DatePickerOptions options;
        options.first = QDate(2000, 1, 1);
        options.last = QDate(now.year(), now.month(), now.day());
        options.initial = QDate(remember->year(), remember->month(), remember->day());
        options.help = QStringLiteral("Date du paiement");
        options.confirmText = QStringLiteral("Choisir");
        const auto day = co_await pickDate(guard, options);
        if (!guard || !day)
            co_return;
        if (const auto midnight = DateTime::local(day->year(), day->month(), day->day()))
            *remember = *midnight;
        redraw();
    });

    QPushButton *save = primary(sheet, QStringLiteral("Enregistrer"), QStringLiteral("payoutSave"));
    onPress(
        sheet, save,
        [m, sheet, founder, amount, notes, chosen, available]() -> QCoro::Task<Outcome> {
            QPointer<DialogSheet> guard(sheet);
            if (!m)
                co_return std::nullopt;
            // checkPayout parses the typed amount against the available figure. With no amount,
            // its error is shown and the sheet stays open without calling the model.
            const founders::PayoutCheck check = founders::checkPayout(amount->text(), available);
            if (!check.amount) {
                notify(guard, check.error, true);
                co_return std::nullopt;
            }
            const QString note = notes->text();
            co_await m->recordPayout(founder.id, *check.amount, note, *chosen);
            co_return QStringLiteral("Paiement enregistré avec succès.");
        },
        QStringLiteral("Erreur : "));
    co_return co_await runSheet(sheet);
}

// The description is held to kDescriptionLimit characters: the initial text is cut to it, and
// count() enforces it on every change.
QCoro::Task<bool> details(QWidget *parent, FoundersModel &model, Employee founder)
{
    QPointer<FoundersModel> m(&model);
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Informations détaillées"), 400);
    sheet->setObjectName(QStringLiteral("detailsDialog"));
    QPlainTextEdit *description = sheet->addTextArea(QStringLiteral("Description"), QStringLiteral("description"), 3,
                                                     founder.description.value_or(QString()).left(kDescriptionLimit));
    description->setObjectName(QStringLiteral("detailsDescription"));
    QLabel *counter = sheet->addText(QString(), theme::kMutedText);
    counter->setObjectName(QStringLiteral("detailsCounter"));
    counter->setAlignment(Qt::AlignRight);
    const auto count = [description, counter] {
        QString text = description->toPlainText();
        // For a limit of 500, pasting 520 characters keeps the first 500, puts the cursor at the
        // end and shows 500/500. The blocker stops setPlainText from re-entering count through
        // textChanged.
        if (text.size() > kDescriptionLimit) {
            // A paste beyond the limit keeps its first characters.
            const QSignalBlocker block(description);
            description->setPlainText(text.left(kDescriptionLimit));
            description->moveCursor(QTextCursor::End);
            text = description->toPlainText();
        }
        counter->setText(QString::number(text.size()) + u'/' + QString::number(kDescriptionLimit));
    };
    count();
    QObject::connect(description, &QPlainTextEdit::textChanged, sheet, count);
    QLineEdit *website = field(sheet, QStringLiteral("detailsWebsite"), QStringLiteral("Site web"),
                               QStringLiteral("language"), founder.website.value_or(QString()));
    QPushButton *save = primary(sheet, QStringLiteral("Enregistrer"), QStringLiteral("detailsSave"));
    const QString id = founder.id;
    onPress(sheet, save, [m, sheet, id, description, website]() -> QCoro::Task<Outcome> {
        if (!m)
            co_return std::nullopt;
        // The model's task is handed to BusyDialog::during, which shows the message over the sheet
        // while it is awaited. A throw from it reaches onPress and keeps the sheet open.
        QCoro::Task<void> work = m->saveDetails(id, description->toPlainText(), website->text());
        const QString message = QStringLiteral("Sauvegarde en cours...");
        co_await BusyDialog::during(sheet, std::move(work), message);
        co_return QStringLiteral("Informations enregistrées avec succès");
    });
    co_return co_await runSheet(sheet);
}

// Two buttons in the body. Choose uploads a picked file and writes the returned address into the
// field. Save stores whatever address the field holds. Close (result 2) leaves without saving, and
// the preview follows every change of the field.
QCoro::Task<bool> photo(QWidget *parent, FoundersModel &model, Employee founder, Chooser chooseImage)
{
    QPointer<FoundersModel> m(&model);
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Photo de profil"), 400);
    sheet->setObjectName(QStringLiteral("photoDialog"));
    auto *preview = new RemotePicture(model.imagesFolder());
    preview->setObjectName(QStringLiteral("photoPreview"));
    preview->setFixedSize(100, 100);
    preview->setBackground(theme::kSlate100);
    preview->setPlaceholder([](QPainter &painter, const QRectF &r, RemotePicture::State) {
        painter.fillRect(r, theme::kSlate100);
        painter.setPen(QPen(theme::kBorder, 1));
        painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setFont(theme::iconFont(48));
        painter.setPen(theme::kSlate400);
        painter.drawText(r, Qt::AlignCenter, theme::iconText(QStringLiteral("person")));
    });
    preview->setAddress(founder.profilePhoto.value_or(QString()));
    sheet->body()->addWidget(preview, 0, Qt::AlignHCenter);
    QLineEdit *address = field(sheet, QStringLiteral("photoAddress"), QStringLiteral("URL de l'image"),
                               QStringLiteral("link"), founder.profilePhoto.value_or(QString()));
    QObject::connect(address, &QLineEdit::textChanged, preview,
                     [preview](const QString &text) { preview->setAddress(text); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *choose = new QPushButton(theme::icon(QStringLiteral("image"), 16, Qt::white), QStringLiteral("Choisir"));
    choose->setObjectName(QStringLiteral("photoChoose"));
    styleButton(choose, DialogSheet::ButtonStyle::Filled);
    auto *store = new QPushButton(theme::icon(QStringLiteral("save"), 16, Qt::white), QStringLiteral("Sauvegarder"));
    store->setObjectName(QStringLiteral("photoSave"));
    styleButton(store, DialogSheet::ButtonStyle::Filled);
    store->setStyleSheet(store->styleSheet()
                         + QStringLiteral(" QPushButton { background: %1; }").arg(theme::hex(theme::kBlack)));
    buttons->addWidget(choose, 1);
    buttons->addWidget(store, 1);
    sheet->body()->addLayout(buttons);
    sheet->addButton(QStringLiteral("Fermer"), DialogSheet::ButtonStyle::Text, 2)
        ->setObjectName(QStringLiteral("photoClose"));

    QObject::connect(choose, &QPushButton::clicked, sheet, [sheet, m, address, chooseImage]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        const QPointer<FoundersModel> model = m;
        const QString path = chooseImage ? chooseImage() : QString();
        // An empty path, from a cancelled choice or no chooser, does nothing. A closed sheet or a
        // missing model does nothing either.
        if (path.isEmpty() || !guard || !model)
            co_return;
        try {
            QFile file(path);
            // A file that cannot be opened throws a Failure with its message instead of uploading.
            if (!file.open(QIODevice::ReadOnly))
                throw Failure(QStringLiteral("impossible de lire l'image choisie."));
            QCoro::Task<QString> work = model->uploadPhoto(file.readAll());
            const QString message = QStringLiteral("Upload en cours...");
            const QString uploaded = co_await BusyDialog::during(guard.data(), std::move(work), message);
            // The sheet may have closed during the upload. The returned address is then dropped.
            if (!guard)
                co_return;
            address->setText(uploaded);
            notify(guard, QStringLiteral("Image uploadée avec succès"));
        } catch (const std::exception &e) {
            if (guard)
                notifyFailure(guard, e);
        }
    });
    const QString id = founder.id;
    onPress(sheet, store, [m, sheet, id, address]() -> QCoro::Task<Outcome> {
        // An empty address does nothing and keeps the sheet open.
        if (!m || address->text().isEmpty())
            co_return std::nullopt;
        QCoro::Task<void> work = m->savePhoto(id, address->text());
        const QString message = QStringLiteral("Sauvegarde en cours...");
        co_await BusyDialog::during(sheet, std::move(work), message);
        co_return QStringLiteral("Photo de profil mise à jour avec succès");
    });
    co_return co_await runSheet(sheet);
}

// The sheet adds a document when record is absent and edits it when record holds the stored map.
// Adding requires a file. Editing keeps the stored file unless a new one is chosen.
QCoro::Task<bool> document(QWidget *parent, FoundersModel &model, Employee founder, std::optional<ValueMap> record,
                           Chooser chooseFile)
{
    QPointer<FoundersModel> m(&model);
    const bool editing = record.has_value();
    QPointer<DialogSheet> sheet =
        new DialogSheet(parent,
                        editing ? QStringLiteral("Modifier le document") : QStringLiteral("Ajouter un document"), 400);
    sheet->setObjectName(QStringLiteral("documentDialog"));
    // Reads a text value from the record. A non-text value, or no record at all, gives an empty
    // string.
    const auto text = [&](const QString &key) {
        const Value v = record ? record->value(key) : Value();
        return v.isText() ? v.toText() : QString();
    };
    QLineEdit *name = field(sheet, QStringLiteral("documentName"), QStringLiteral("Nom du document"),
                            QStringLiteral("description"), text(QStringLiteral("name")));
    QLineEdit *description = field(sheet, QStringLiteral("documentDescription"), QStringLiteral("Description"),
                                   QStringLiteral("notes"), text(QStringLiteral("description")));
    const QString idleTile =
        editing ? QStringLiteral("Remplacer le fichier (optionnel)") : QStringLiteral("Sélectionner un fichier");
    auto *tile = new QPushButton(theme::icon(QStringLiteral("upload_file"), 18), idleTile);
    tile->setObjectName(QStringLiteral("documentFile"));
    tile->setCursor(Qt::PointingHandCursor);
    tile->setFont(theme::font(13, QFont::Medium));
    tile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; background: %2; "
                                       "border: 1px dashed %3; padding: 14px; }")
                            .arg(theme::hex(theme::kText), theme::hex(theme::kBackground),
                                 theme::hex(theme::kSlate300)));
    sheet->body()->addWidget(tile);
    auto *busyRow = new QWidget;
    busyRow->setObjectName(QStringLiteral("documentBusy"));
    auto *busyLayout = new QHBoxLayout(busyRow);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->addWidget(new Spinner(nullptr, 18, theme::kAccent, 2));
    auto *busyText = new QLabel(QStringLiteral("Upload en cours..."));
    busyText->setTextFormat(Qt::PlainText);
    busyText->setFont(theme::font(12));
    busyLayout->addWidget(busyText);
    busyLayout->addStretch();
    busyRow->hide();
    sheet->body()->addWidget(busyRow);

    auto file = std::make_shared<QString>();
    // Choosing a file fills an empty name with the file's name and shows that name on the tile. A
    // cancelled choice keeps the previous file.
    QObject::connect(tile, &QPushButton::clicked, sheet, [tile, name, file, chooseFile] {
        const QString path = chooseFile ? chooseFile() : QString();
        if (path.isEmpty())
            return;
        *file = path;
        if (name->text().isEmpty())
            name->setText(profile_rules::fileNameOf(path));
        tile->setIcon(theme::icon(QStringLiteral("check_circle"), 18));
        tile->setText(profile_rules::fileNameOf(path));
    });
    QPushButton *save = primary(sheet, editing ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"),
                                QStringLiteral("documentSave"));
    // The cancel button is found by the name primary() gave it, so the work can disable it.
    QPushButton *cancel = sheet->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    const QString id = founder.id;
    onPress(sheet, save,
            [m, sheet, id, record, name, description, file, busyRow, cancel, tile]() -> QCoro::Task<Outcome> {
                QPointer<DialogSheet> guard(sheet);
                if (!m)
                    co_return std::nullopt;
                // A missing name, or on adding a missing file, is reported on the sheet without
                // calling the model.
                if (name->text().isEmpty()) {
                    notify(guard, QStringLiteral("Veuillez entrer un nom"), true);
                    co_return std::nullopt;
                }
                if (!record && file->isEmpty()) {
                    notify(guard, QStringLiteral("Veuillez sélectionner un fichier"), true);
                    co_return std::nullopt;
                }
                // While it runs, neither button does anything.
                busyRow->show();
                cancel->setEnabled(false);
                tile->setEnabled(false);
                // Idle undoes the busy state when the coroutine ends: on success, on a thrown
                // failure, or on the model vanishing. It does so only if the sheet still exists.
                struct Idle {
                    QPointer<DialogSheet> sheet;
                    QWidget *busy;
                    QPushButton *cancel;
                    QPushButton *tile;
                    ~Idle()
                    {
                        if (sheet) {
                            busy->hide();
                            cancel->setEnabled(true);
                            tile->setEnabled(true);
                        }
                    }
                } idle{guard, busyRow, cancel, tile};
                if (record) {
                    const QString title = name->text();
                    const QString about = description->text();
                    // file is empty when no new file was chosen, so the model keeps the stored
                    // one.
                    co_await m->editDocument(id, *record, title, about, *file);
                    co_return QStringLiteral("Document modifié avec succès");
                }
                const QString title = name->text();
                const QString about = description->text();
                co_await m->addDocument(id, title, about, *file);
                co_return QStringLiteral("Document ajouté avec succès");
            });
    co_return co_await runSheet(sheet);
}

// A confirmation naming the document, with an empty name when the stored name is not text. The
// work awaits deleteDocument and returns a notice shown on the page after the sheet closes.
QCoro::Task<bool> documentRemoval(QWidget *parent, FoundersModel &model, Employee founder, ValueMap record)
{
    QPointer<FoundersModel> m(&model);
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Supprimer le document"), 400);
    sheet->setObjectName(QStringLiteral("deleteDocumentDialog"));
    const Value name = record.value(QStringLiteral("name"));
    sheet->addText(QStringLiteral("Voulez-vous vraiment supprimer \"") + (name.isText() ? name.toText() : QString())
                       + QStringLiteral("\" ?"),
                   theme::kMutedText);
    QPushButton *remove = primary(sheet, QStringLiteral("Supprimer"), QStringLiteral("confirmDelete"));
    const QString id = founder.id;
    onPress(sheet, remove, [m, id, record]() -> QCoro::Task<Outcome> {
        if (!m)
            co_return std::nullopt;
        co_await m->deleteDocument(id, record);
        co_return QStringLiteral("Document supprimé avec succès");
    });
    co_return co_await runSheet(sheet);
}

} // namespace founder_dialogs
