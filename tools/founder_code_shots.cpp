// The founder's place for an address that already has a login, as the owner
// and the person see it, on a data folder filled by demo_data. Run under
// xvfb-run, signed in as the owner:
//   founder_code_shots <data folder> <e-mail> <password> <output folder> name <address> <its password> <partner>
// makes a login of its own for the address (a sign-up with no company),
// names it as a founder and photographs the owner's sheet, keeping the
// code in <output folder>/code.txt, then names the address of a partner
// login (which runs its own company) and photographs that sheet and the
// list; then, once the address is verified
// (brivane-vedureve --verify-email <address>),
//   founder_code_shots ... join <address> <its password> <partner>
// signs the person in as the form asks: the request for the code (the
// address and password still typed), then the home it opens.
//   founder_code_shots ... lookalike <address> <its password> <partner>
// stages a login of its own for the address with a company "Sahel
// Numérique" made under it without the program's profile, then names the
// address (the owner's sheet with its code); after the folder commands
// (--reset-password, --verify-email), `join` shows that person's sign-in.
//   founder_code_shots ... late <address> <its password> <partner>
// makes a login of its own for the address and names it (the owner's sheet
// with its code); that login's own company "Awa Digital", made afterwards
// through the services, is refused its profile, and one stored all the
// same (as an earlier version let it) is staged past the rules; then the
// owner's list. After the folder commands, `join` shows that person's
// sign-in: its own company opens, with the sheet that tells it once why
// the place stays closed.
//   founder_code_shots ... truths <address> <its password> <partner>
// photographs the owner's list with her own row, her own address refused
// (her row holds it), then names <address> (a new login), removes that founder and names it
// again (its locked login), and selects that sheet's command.
#include "backends/backends.h"
#include "base/program_command.h"
#include "founders/founders_page.h"
#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"
#include "tour_support.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;

void shoot(const QString &name) { shots::shoot(g_window, g_out, name); }

QString argument(int i) { return QApplication::arguments().value(5 + i); }

QCoro::Task<LoginPage *> signedOut()
{
    co_await shots::demoContext()->auth->signOut();
    const std::function<bool()> login = [] { return shots::screen<LoginPage>(g_window) != nullptr; };
    QCoro::Task<bool> waiting = shots::waitFor(login, 8000);
    co_await std::move(waiting);
    co_return shots::screen<LoginPage>(g_window);
}

// Fills the page's add dialog and presses "Ajouter"; the dialog.
QCoro::Task<DialogSheet *> typeFounder(FoundersPage *page, QString name, QString address)
{
    page->findChild<QPushButton *>(QStringLiteral("addFounderButton"))->click();
    QCoro::Task<bool> opening = shots::waitForSheet(g_window, QStringLiteral("memberDialog"));
    co_await std::move(opening);
    DialogSheet *form = g_window->findChild<DialogSheet *>(QStringLiteral("memberDialog"));
    form->findChild<QLineEdit *>(QStringLiteral("memberName"))->setText(name);
    form->findChild<QLineEdit *>(QStringLiteral("memberPosition"))->setText(QStringLiteral("Associée"));
    form->findChild<QLineEdit *>(QStringLiteral("memberContact"))->setText(QStringLiteral("+221 77 000 00 00"));
    form->findChild<QLineEdit *>(QStringLiteral("memberEmail"))->setText(address);
    form->findChild<QLineEdit *>(QStringLiteral("memberShare"))->setText(QStringLiteral("5"));
    form->findChild<QPushButton *>(QStringLiteral("memberSave"))->click();
    co_return form;
}

// Adds a founder through the page's dialog and waits for the owner's sheet
// about an address that already has a login.
QCoro::Task<bool> addFounder(FoundersPage *page, QString name, QString address)
{
    QCoro::Task<DialogSheet *> typing = typeFounder(page, name, address);
    co_await std::move(typing);
    const std::function<bool()> sheetShown = [] {
        for (DialogSheet *s : g_window->findChildren<DialogSheet *>(QStringLiteral("existingLoginDialog")))
            if (s->isVisible())
                return true;
        return false;
    };
    QCoro::Task<bool> naming = shots::waitFor(sheetShown, 15000);
    co_return co_await std::move(naming);
}

// Signs the owner in again and opens the founders page.
QCoro::Task<FoundersPage *> ownersFoundersPage()
{
    LoginPage *login = co_await signedOut();
    if (!login)
        co_return nullptr;
    const QStringList args = QApplication::arguments();
    QCoro::Task<bool> signing = shots::signIn(g_window, args.at(2), args.at(3));
    if (!(co_await std::move(signing)))
        co_return nullptr;
    shots::screen<HomePage>(g_window)->model().navigate(QStringLiteral("founder"));
    const std::function<bool()> shown = [] {
        HomePage *home = shots::screen<HomePage>(g_window);
        FoundersPage *p = home ? home->findChild<FoundersPage *>() : nullptr;
        return p && p->model().state() == FoundersModel::State::Ready;
    };
    QCoro::Task<bool> loading = shots::waitFor(shown, 15000);
    co_await std::move(loading);
    co_await pause(1500);
    co_return shots::screen<HomePage>(g_window)->findChild<FoundersPage *>();
}

void closeSheet(const QString &name, const QString &button)
{
    for (DialogSheet *s : g_window->findChildren<DialogSheet *>(name))
        if (s->isVisible())
            s->findChild<QPushButton *>(button)->click();
}

// Keeps the code the owner's sheet shows in <output folder>/code.txt.
void keepCode()
{
    DialogSheet *sheet = g_window->findChild<DialogSheet *>(QStringLiteral("existingLoginDialog"));
    QFile code(QDir(g_out).filePath(QStringLiteral("code.txt")));
    if (sheet && code.open(QIODevice::WriteOnly))
        code.write(sheet->findChild<QLineEdit *>(QStringLiteral("founderCode"))->text().toUtf8());
}

// Scrolls the founders list to its last card.
QCoro::Task<void> showLastFounder()
{
    FoundersPage *page = shots::screen<HomePage>(g_window)->findChild<FoundersPage *>();
    const QList<Employee> founders = page->model().founders();
    if (auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("foundersScroll")); scroll && !founders.isEmpty())
        if (QWidget *card = page->card(founders.last().id))
            scroll->ensureWidgetVisible(card, 0, 40);
    co_await pause(600);
}

// Makes a login of its own for the address (a sign-up, as anyone could);
// gives its uid.
QCoro::Task<QString> signUpTheAddress()
{
    co_await shots::demoContext()->auth->signOut();
    QCoro::Task<void> signUp = shots::demoContext()->auth->signUpWithEmailAndPassword(argument(1), argument(2));
    co_await std::move(signUp);
    co_return shots::demoContext()->auth->currentUser()->uid;
}

// The owner names the address as a founder: the sheet with its code,
// photographed as shot, the code kept. False when the page did not open.
QCoro::Task<bool> nameTheAddress(QString shot)
{
    FoundersPage *page = co_await ownersFoundersPage();
    if (!page)
        co_return false;
    QCoro::Task<bool> adding = addFounder(page, QStringLiteral("Awa Ndiaye"), argument(1));
    co_await std::move(adding);
    co_await pause(800);
    shoot(shot);
    keepCode();
    closeSheet(QStringLiteral("existingLoginDialog"), QStringLiteral("existingLoginDone"));
    co_await pause(2000);
    co_return true;
}

QCoro::Task<void> lookAlike()
{
    const QString uid = co_await signUpTheAddress();
    const ValueMap company{{QStringLiteral("userId"), uid},
                           {QStringLiteral("name"), QStringLiteral("Sahel Numérique")},
                           {QStringLiteral("employees"), ValueList{}}};
    QCoro::Task<QString> made = shots::demoBackends()->database->add(QStringLiteral("Entreprises"), company);
    co_await std::move(made);
    const QString shot = QStringLiteral("06-owner-sheet-look-alike-code");
    const bool named = co_await nameTheAddress(shot);
    qApp->exit(named ? 0 : 1);
}

QCoro::Task<void> lateLookAlike()
{
    const QString address = argument(1);
    const QString uid = co_await signUpTheAddress();
    const QString shot = QStringLiteral("10-owner-sheet-code");
    if (!(co_await nameTheAddress(shot))) {
        qApp->exit(1);
        co_return;
    }

    // Whoever holds the login's password makes a company under it.
    co_await shots::demoContext()->auth->signOut();
    QCoro::Task<void> signIn = shots::demoContext()->auth->signInWithEmailAndPassword(address, argument(2));
    co_await std::move(signIn);
    FirestoreService &store = *shots::demoContext()->firestore;
    try {
        QCoro::Task<void> made = store.createEnterpriseForUser(uid, address, QStringLiteral("Awa Digital"));
        co_await std::move(made);
        qInfo("the look-alike's profile was written");
    } catch (const std::exception &e) {
        qInfo().noquote() << "the look-alike's profile was refused:" << errorText(e);
    }
    // The same company with its profile, as an earlier version stored it.
    DocumentDatabase *stored = shots::demoBackends()->installationDatabase;
    Query owned(QStringLiteral("Entreprises"));
    owned.where(QStringLiteral("userId"), uid).limitTo(1);
    QCoro::Task<QList<DocumentSnapshot>> finding = stored->query(owned);
    const QList<DocumentSnapshot> companies = co_await std::move(finding);
    if (companies.isEmpty()) {
        qApp->exit(1);
        co_return;
    }
    const ValueMap profile{{QStringLiteral("email"), address.toLower()},
                           {QStringLiteral("entrepriseId"), companies.first().id},
                           {QStringLiteral("role"), QStringLiteral("partner")}};
    QCoro::Task<void> staging = stored->set(QStringLiteral("Utilisateurs"), uid, profile, false);
    co_await std::move(staging);

    if (!(co_await ownersFoundersPage())) {
        qApp->exit(1);
        co_return;
    }
    // The notice the sign-in of that login left goes first.
    const std::function<bool()> noNotice = [] {
        for (QWidget *w : g_window->findChildren<QWidget *>(QStringLiteral("loginNotice")))
            if (w->isVisible())
                return false;
        return true;
    };
    QCoro::Task<bool> quiet = shots::waitFor(noNotice, 30000);
    co_await std::move(quiet);
    shots::restPointer(g_window);
    co_await showLastFounder();
    shoot(QStringLiteral("11-owner-list-look-alike"));
    qApp->quit();
}

QCoro::Task<void> truths()
{
    FoundersPage *page = co_await ownersFoundersPage();
    if (!page) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(g_window);
    shoot(QStringLiteral("07-owner-list-own-row"));
    const QStringList args = QApplication::arguments();
    // Her own address, which her founder's row holds: refused, the form
    // kept open with what was typed.
    QCoro::Task<DialogSheet *> own = typeFounder(page, QStringLiteral("Mariam Traoré (bis)"), args.at(2));
    QPointer<DialogSheet> form = co_await std::move(own);
    co_await pause(800);
    shoot(QStringLiteral("08-owner-own-address-refused"));
    if (form)
        form->reject();
    co_await pause(3000);

    // A founder with a login of its own, removed, then named again.
    page = shots::screen<HomePage>(g_window)->findChild<FoundersPage *>();
    FoundersModel &model = page->model();
    QCoro::Task<bool> fresh = model.addFounder({QStringLiteral("Ousmane Ba"), QStringLiteral("Associé"),
                                                QStringLiteral("+221 77 000 00 01"), argument(1), QStringLiteral("2")});
    co_await std::move(fresh);
    model.takeNewLogin();
    const Employee added = model.founders().last();
    QCoro::Task<void> removing = model.removeFounder(added);
    co_await std::move(removing);
    co_await pause(1000);
    page = shots::screen<HomePage>(g_window)->findChild<FoundersPage *>();
    QCoro::Task<bool> again = addFounder(page, QStringLiteral("Ousmane Ba"), argument(1));
    co_await std::move(again);
    co_await pause(800);
    shoot(QStringLiteral("09-owner-sheet-locked-login"));
    // Its command selected, as it is to be copied.
    if (auto *sheet = g_window->findChild<DialogSheet *>(QStringLiteral("existingLoginDialog"))) {
        for (QLabel *label : sheet->findChildren<QLabel *>()) {
            if (!(label->textInteractionFlags() & Qt::TextSelectableByMouse))
                continue;
            const QString shown = unbreakableText(programCommand({QStringLiteral("--reset-password"), argument(1)}));
            const qsizetype at = label->text().indexOf(shown);
            if (at >= 0)
                label->setSelection(int(at), int(shown.size()));
        }
    }
    co_await pause(300);
    shoot(QStringLiteral("10-owner-sheet-locked-login-command-selected"));
    closeSheet(QStringLiteral("existingLoginDialog"), QStringLiteral("existingLoginDone"));
    co_await pause(2000);
    qApp->quit();
}

QCoro::Task<void> nameFounder()
{
    const QString address = argument(1);
    // The address's own login, made as anyone could (no company).
    co_await shots::demoContext()->auth->signOut();
    const QString password = argument(2);
    QCoro::Task<void> signUp = shots::demoContext()->auth->signUpWithEmailAndPassword(address, password);
    co_await std::move(signUp);
    FoundersPage *page = co_await ownersFoundersPage();
    if (!page) {
        qApp->exit(1);
        co_return;
    }
    QCoro::Task<bool> adding = addFounder(page, QStringLiteral("Aïssatou Diallo"), address);
    co_await std::move(adding);
    co_await pause(800);
    shoot(QStringLiteral("01-owner-sheet-code"));
    keepCode();
    closeSheet(QStringLiteral("existingLoginDialog"), QStringLiteral("existingLoginDone"));
    co_await pause(2500);
    // An address whose login runs a partner company of its own.
    page = shots::screen<HomePage>(g_window)->findChild<FoundersPage *>();
    QCoro::Task<bool> partner = addFounder(page, QStringLiteral("Fatou Ndiaye"), argument(3));
    co_await std::move(partner);
    co_await pause(800);
    shoot(QStringLiteral("02-owner-sheet-own-company"));
    g_window->findChild<DialogSheet *>(QStringLiteral("existingLoginDialog"))
        ->findChild<QPushButton *>(QStringLiteral("existingLoginDone"))
        ->click();
    co_await pause(2500);
    // The new founders, at the end of the list.
    co_await showLastFounder();
    shoot(QStringLiteral("02-founders-list-marks"));
    qApp->quit();
}

QCoro::Task<void> join()
{
    QFile file(QDir(g_out).filePath(QStringLiteral("code.txt")));
    file.open(QIODevice::ReadOnly);
    const QString code = QString::fromUtf8(file.readAll());
    LoginPage *login = co_await signedOut();
    if (!login) {
        qApp->exit(1);
        co_return;
    }
    QPointer<LoginPageModel> form = login->model();
    form->setEmail(argument(1));
    form->setPassword(argument(2));
    co_await form->submit();
    co_await pause(1200);
    // Not asked for the code: a login that runs its own company opens it
    // (the sign-in page goes), told once why the place stays closed;
    // anything else the sign-in says.
    if (!form || !form->founderCodeShown()) {
        const std::function<bool()> told = [] {
            for (DialogSheet *s : g_window->findChildren<DialogSheet *>(QStringLiteral("closedPlaceNotice")))
                if (s->isVisible())
                    return true;
            return false;
        };
        QCoro::Task<bool> telling = shots::waitFor(told, 15000);
        const bool closedPlace = co_await std::move(telling);
        co_await pause(1500);
        shoot(closedPlace ? QStringLiteral("03-own-company-told") : QStringLiteral("03-founder-told"));
        if (closedPlace) {
            closeSheet(QStringLiteral("closedPlaceNotice"), QStringLiteral("closedPlaceOk"));
            co_await pause(1500);
            shoot(QStringLiteral("03-own-company-home"));
        }
        qApp->quit();
        co_return;
    }
    shoot(QStringLiteral("03-founder-asked-for-code"));
    // The form keeps what was typed: only the code is added.
    login = shots::screen<LoginPage>(g_window);
    form = login->model();
    form->setFounderCode(code);
    co_await pause(300);
    shoot(QStringLiteral("04-founder-code-typed"));
    co_await form->submit();
    const std::function<bool()> home = [] {
        HomePage *h = shots::screen<HomePage>(g_window);
        return h && !h->model().loading();
    };
    QCoro::Task<bool> opening = shots::waitFor(home, 15000);
    co_await std::move(opening);
    co_await pause(2500);
    shoot(QStringLiteral("05-founder-home"));
    qApp->quit();
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_window = window;
    g_out = out;
    if (argument(0) == QLatin1String("join"))
        co_await join();
    else if (argument(0) == QLatin1String("lookalike"))
        co_await lookAlike();
    else if (argument(0) == QLatin1String("late"))
        co_await lateLookAlike();
    else if (argument(0) == QLatin1String("truths"))
        co_await truths();
    else
        co_await nameFounder();
}

} // namespace

int main(int argc, char *argv[])
{
    return shots::runDemoTour(argc, argv,
                              {"founder_code_shots",
                               tour,
                               {},
                               {QStringLiteral("name|join|lookalike|late|truths"), QStringLiteral("address"),
                                QStringLiteral("its password"), QStringLiteral("a partner login's address")}});
}
