// Signs in to a copy of a data folder filled by demo_data and saves
// screenshots of the applications page (two enterprises, one open), its
// create dialog (a search that leaves one enterprise, then none; opened
// from the card of an enterprise the copy gives a long name) and icon
// picker, then of the message board: the operator's side with its dialog,
// and a partner's side inside its main page. With BV_OPERATOR_ID naming
// another enterprise, the owner signed in is not the operator: the tool
// saves that owner's board alone.
//   BV_OPERATOR_ID=<operator enterprise id> applications_shots <data folder> <e-mail> <password> <output folder>
//   <partner e-mail> <partner password>
// The partner is one of the logins demo_data prints under "applications et
// messages", with its own first password. A partner reads its board only
// when its enterprise lands there, which nothing in the program sets: the
// tool writes it, as an installer would, straight into the database of its
// own copy of the folder. The folder given is left as it was.
#include "applications/application_config_admin_page.h"
#include "backends/embedded/embedded_store.h"
#include "backends/embedded/folder_lock.h"
#include "backends/embedded/sqlite_document_database.h"
#include "base/failure.h"
#include "messages/notifications_page.h"
#include "records/collections.h"
#include "tour_support.h"

#include <QApplication>
#include <QCoroTask>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>

namespace {

using shots::pause;

// Why the copy with the partner landing on its board could not be made;
// empty when it was.
QString &preparationFailure()
{
    static QString text;
    return text;
}

// Copies every file and folder of from into to.
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The enterprise of the partner's login lands on the message board and
// gets a long name, in the database of the folder dataDir (the program's
// own access rules keep everyone from writing the first key). The error's
// text, or empty.
QCoro::Task<QString> landOnBoard(QString dataDir, QString partnerEmail)
{
    try {
        EmbeddedStore store(EmbeddedStore::defaultPath(dataDir));
        SqliteDocumentDatabase database(store);
        Query byEmail(kUsers);
        byEmail.where(QStringLiteral("email"), partnerEmail.trimmed().toLower());
        const QList<DocumentSnapshot> users = co_await database.query(byEmail);
        if (users.isEmpty())
            co_return QStringLiteral("no account has the address %1").arg(partnerEmail);
        const QString enterpriseId = users.first().data.value(QStringLiteral("entrepriseId")).toText();
        if (enterpriseId.isEmpty())
            co_return QStringLiteral("the account %1 has no enterprise").arg(partnerEmail);
        // With a long name, for the screens that must cut it.
        const ValueMap landing{{QStringLiteral("partnerLandingPage"), QStringLiteral("notifications")},
                               {QStringLiteral("name"),
                                QStringLiteral("Société Coopérative des Producteurs de Cacao et de Café "
                                               "de la Région du Sud-Ouest et des Savanes")}};
        co_await database.update(kEnterprises, enterpriseId, landing);
        co_return QString();
    } catch (const std::exception &e) {
        co_return errorText(e);
    }
}

// The id of the enterprise with the longest name.
QString longNamed(const QList<EnterpriseData> &enterprises)
{
    QString id;
    qsizetype longest = -1;
    for (const EnterpriseData &e : enterprises)
        if (e.name.size() > longest) {
            longest = e.name.size();
            id = e.id;
        }
    return id;
}

// Points the run at a copy of the data folder in which the partner's
// enterprise lands on its board.
void prepareCopy(InstallationSettings &settings)
{
    static QTemporaryDir copy;
    const QString source = settings.embeddedDataDir;
    {
        // Nothing may write the folder while it is copied.
        const FolderLock lock(source);
        if (lock.outcome() != FolderLock::Outcome::Locked) {
            preparationFailure() = QStringLiteral("the data folder %1 is in use or cannot be locked").arg(source);
            return;
        }
        if (!copy.isValid() || !copyFolder(source, copy.path())) {
            preparationFailure() = QStringLiteral("the data folder %1 could not be copied").arg(source);
            return;
        }
    }
    const QString partner = QApplication::arguments().at(5);
    preparationFailure() = QCoro::waitFor(landOnBoard(copy.path(), partner));
    settings.embeddedDataDir = copy.path();
}

// Opens the message board and waits for its messages; false, with the
// program told to end with 1, when they do not come.
QCoro::Task<bool> openBoard(MainWindow *window)
{
    shots::screen<HomePage>(window)->model().navigate(QStringLiteral("notifications"));
    const std::function<bool()> board = [window] {
        auto *p = window->findChild<NotificationsPage *>();
        return p && p->model().state() == NotificationsModel::State::Ready;
    };
    if (co_await shots::waitFor(board, 15000))
        co_return true;
    qApp->exit(1);
    co_return false;
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    const QString email = QApplication::arguments().at(2);
    const QString password = QApplication::arguments().at(3);
    const QString partner = QApplication::arguments().at(5);
    const QString partnerPassword = QApplication::arguments().at(6);
    if (!preparationFailure().isEmpty()) {
        qCritical().noquote() << preparationFailure();
        qApp->exit(1);
        co_return;
    }
    UiContext *ctx = shots::demoContext();
    // A run that ended signed in as the partner opens its space again.
    if (shots::screen<HomePage>(window)->model().partnerMode()) {
        co_await ctx->auth->signOut();
        const bool again = co_await shots::signIn(window, email, password);
        if (!again)
            co_return;
    }
    // BV_OPERATOR_ID naming another enterprise: the owner is one who is not
    // the operator, whose board is empty and offers nothing to write.
    const std::optional<EnterpriseData> &own = shots::screen<HomePage>(window)->model().enterprise();
    if (own && own->id != qEnvironmentVariable("BV_OPERATOR_ID")) {
        if (!co_await openBoard(window))
            co_return;
        shots::restPointer(window);
        co_await pause(1200);
        shots::shoot(window, out, QStringLiteral("04-board-owner-not-operator"));
        qApp->quit();
        co_return;
    }
    shots::screen<HomePage>(window)->model().navigate(QStringLiteral("configs"));
    const std::function<bool()> ready = [window] {
        auto *page = window->findChild<ApplicationConfigAdminPage *>();
        return page && !page->model().loading() && page->model().counts().applications >= 5;
    };
    if (!co_await shots::waitFor(ready, 15000)) {
        qApp->exit(1);
        co_return;
    }
    ApplicationConfigAdminPage *page = window->findChild<ApplicationConfigAdminPage *>();
    shots::restPointer(window);
    co_await pause(1200);
    shots::shoot(window, out, QStringLiteral("01-applications"));

    page->showCreateDialog();
    const QString createName = QStringLiteral("createApplicationDialog");
    co_await shots::waitForSheet(window, createName);
    if (DialogSheet *sheet = window->findChild<DialogSheet *>(QStringLiteral("createApplicationDialog"))) {
        sheet->findChild<QLineEdit *>(QStringLiteral("applicationName"))->setText(QStringLiteral("Facturation"));
        sheet->findChild<QLineEdit *>(QStringLiteral("applicationUrl"))
            ->setText(QStringLiteral("factures.exemple.test"));
        co_await pause(400);
        shots::shoot(window, out, QStringLiteral("02-create-dialog"));
        // A description longer than its field, scrolled to its last line:
        // the caption stays above the text.
        if (auto *description = sheet->findChild<QPlainTextEdit *>(QStringLiteral("applicationDescription"))) {
            description->setFocus();
            description->setPlainText(QStringLiteral("Suivi des factures émises.\nRelances automatiques.\n"
                                                     "Export comptable mensuel.\nTableau des impayés.\n"
                                                     "Archivage des pièces.\nDernière ligne visible."));
            description->moveCursor(QTextCursor::End);
            co_await pause(300);
            shots::shoot(window, out, QStringLiteral("02b-create-description-scrolled"));
        }
        // A search that leaves one enterprise, then none: the dialog
        // shortens, its fields keep their height.
        if (auto *search = sheet->findChild<QLineEdit *>(QStringLiteral("enterpriseSearch"))) {
            search->setText(page->model().enterprises().value(0).name);
            co_await pause(400);
            shots::shoot(window, out, QStringLiteral("02c-create-search-one"));
            search->setText(QStringLiteral("introuvable"));
            co_await pause(400);
            shots::shoot(window, out, QStringLiteral("02d-create-search-none"));
            search->clear();
            co_await pause(200);
        }
        sheet->findChild<QPushButton *>(QStringLiteral("iconTile"))->click();
        const QString pickerName = QStringLiteral("iconPicker");
        co_await shots::waitForSheet(window, pickerName);
        co_await pause(400);
        shots::shoot(window, out, QStringLiteral("03-icon-picker"));
        if (DialogSheet *picker = window->findChild<DialogSheet *>(QStringLiteral("iconPicker")))
            picker->reject();
        co_await pause(200);
        sheet->reject();
        co_await pause(200);
    }
    // From the card of the enterprise with the longest name (the tool
    // gives one a long name in its copy): the name cut, the fields whole.
    page->showCreateDialog(longNamed(page->model().enterprises()));
    co_await shots::waitForSheet(window, createName);
    co_await pause(400);
    shots::shoot(window, out, QStringLiteral("02e-create-from-card-long-name"));
    if (DialogSheet *sheet = window->findChild<DialogSheet *>(QStringLiteral("createApplicationDialog")))
        sheet->reject();
    co_await pause(200);

    if (!co_await openBoard(window))
        co_return;
    co_await pause(1200);
    shots::shoot(window, out, QStringLiteral("04-board-operator"));
    NotificationsPage *messages = window->findChild<NotificationsPage *>();
    const std::optional<NotificationMessage> first =
        messages->model().messages().isEmpty() ? std::nullopt : std::optional(messages->model().messages().first());
    messages->showMessageDialog(first);
    const QString dialogName = QStringLiteral("messageDialog");
    co_await shots::waitForSheet(window, dialogName);
    co_await pause(400);
    shots::shoot(window, out, QStringLiteral("05-message-dialog"));
    if (DialogSheet *sheet = window->findChild<DialogSheet *>(QStringLiteral("messageDialog")))
        sheet->reject();
    co_await pause(200);

    // The partner's side: its board inside its main page, where its
    // enterprise lands.
    co_await ctx->auth->signOut();
    const bool signedIn = co_await shots::signIn(window, partner, partnerPassword);
    if (!signedIn)
        co_return;
    const std::function<bool()> partnerBoard = [window] {
        HomePage *home = shots::screen<HomePage>(window);
        auto *p = home ? qobject_cast<NotificationsPage *>(home->frame()->page()) : nullptr;
        return p && p->isVisible() && p->model().state() == NotificationsModel::State::Ready
               && p->model().partnerSide();
    };
    if (!co_await shots::waitFor(partnerBoard, 15000)) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(window);
    co_await pause(1200);
    shots::shoot(window, out, QStringLiteral("06-board-partner"));
    co_await ctx->auth->signOut();
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
    return shots::runDemoTour(argc, argv,
                              {"applications_shots",
                               tour,
                               [](InstallationSettings &settings) {
                                   settings.operatorEnterpriseId = qEnvironmentVariable("BV_OPERATOR_ID");
                                   prepareCopy(settings);
                               },
                               {QStringLiteral("partner e-mail"), QStringLiteral("partner password")}});
}
