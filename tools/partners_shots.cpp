// Screenshots of the partners page over a temporary embedded store filled
// with sample partners: the list with one row open, the payment dialog and
// the four steps of the partner form. Run under xvfb-run:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tools/partners_shots /tmp/shots-partners
#include "backends/backends.h"
#include "backends/embedded/embedded_store.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/sqlite_document_database.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/theme.h"
#include "partners/partners_page.h"
#include "services/auth_service.h"

#include <QApplication>
#include <QBuffer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QComboBox>
#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Output folder, set once in main before the tour starts; shoot joins each PNG name onto it.
QString g_out;

// Waits without blocking: the coroutine suspends and the event loop keeps running, so loads, fades
// and expansions progress between shots.
QCoro::Task<void> pause(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

// Grabs the whole primary screen (window id 0) rather than one widget, so sheets drawn over the
// page appear too; main places the window at 0,0 with the same 1280 x 800 size as the xvfb screen.
void shoot(const QString &name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    QApplication::primaryScreen()->grabWindow(0).save(path);
    qInfo().noquote() << "saved" << path;
}

// Returns the first visible DialogSheet with this object name among the window's descendants; a
// sheet that was dismissed but still exists is hidden and skipped, and nullptr comes back when
// none shows.
DialogSheet *visibleSheet(QWidget *window, const QString &name)
{
    for (DialogSheet *s : window->findChildren<DialogSheet *>(name))
        if (s->isVisible())
            return s;
    return nullptr;
}

// Polls every 20 ms for at most 200 tries, so it gives up after about 4 s and returns nullptr.
QCoro::Task<DialogSheet *> waitSheet(QWidget *window, const QString &name)
{
    for (int i = 0; i < 200; ++i) {
        if (DialogSheet *s = visibleSheet(window, name))
            co_return s;
        co_await pause(20);
    }
    co_return nullptr;
}

// One payment in the map shape the partner record stores; the same ISO 8601 date fills both
// paymentDate and createdAt, and the receiver is always founder f1, whom main creates.
ValueMap payment(const QString &id, double amount, const QString &description, const DateTime &date)
{
    return ValueMap{{"id", id},
                    {"amount", amount},
                    {"description", description},
                    {"paymentDate", date.toIso8601()},
                    {"receiverFounderId", "f1"},
                    {"receiverFounderName", "Awa Diop"},
                    {"isManual", true},
                    {"createdAt", date.toIso8601()}};
}

QCoro::Task<void> tour(QWidget *window, PartnersPage *page)
{
    // Polls the model every 50 ms until it leaves Loading, then allows 600 ms more before touching
    // rows.
    while (page->model().state() == PartnersModel::State::Loading)
        co_await pause(50);
    co_await pause(600);
    // Row 0 is opened in place; the list hands back the row widget, which is cast to ExpandableRow
    // to expand it.
    auto *row = qobject_cast<ExpandableRow *>(page->list()->showRow(0));
    row->setExpanded(true);
    co_await pause(800);
    // Two views of the same list: scrolled to 250 for the first shot, then back to 0 for the
    // second.
    page->list()->verticalScrollBar()->setValue(250);
    co_await pause(300);
    shoot(QStringLiteral("01-list-expanded"));
    page->list()->verticalScrollBar()->setValue(0);
    co_await pause(200);
    shoot(QStringLiteral("02-list-top"));

    // The second row's rowPayer button opens the sheet named paymentDialog, which waitSheet then
    // finds.
    QTest::mouseClick(page->list()->showRow(1)->findChild<QPushButton *>(QStringLiteral("rowPayer")), Qt::LeftButton);
    const QString paymentSheet = QStringLiteral("paymentDialog");
    DialogSheet *pay = co_await waitSheet(window, paymentSheet);
    pay->findChild<QLineEdit *>(QStringLiteral("paymentAmount"))->setText(QStringLiteral("50000"));
    pay->findChild<QPlainTextEdit *>(QStringLiteral("paymentDescription"))
        ->setPlainText(QStringLiteral("Deuxième versement"));
    pay->findChild<QComboBox *>(QStringLiteral("paymentFounder"))->setCurrentIndex(0);
    co_await pause(400);
    shoot(QStringLiteral("03-payment-dialog"));
    // The sheet is dismissed and given 300 ms to hide, so the next waitSheet cannot return it by
    // mistake.
    pay->reject();
    co_await pause(300);

    // Opens the form for the second partner in the model's list.
    page->openForm(page->model().partners().at(1));
    const QString formSheet = QStringLiteral("partnerForm");
    DialogSheet *form = co_await waitSheet(window, formSheet);
    for (int step = 0; step < 4; ++step) {
        co_await pause(400);
        // Names continue after the three earlier shots: the first number is zero-padded to two
        // digits, so step 2 gives "06-form-step-3".
        shoot(QStringLiteral("%1-form-step-%2").arg(4 + step, 2, 10, QChar(u'0')).arg(step + 1));
        // Only three clicks on formNext, so the fourth step is shot without advancing past it.
        if (step < 3)
            QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("formNext")), Qt::LeftButton);
    }
    form->reject();
    co_await pause(200);
    // Ends app.exec in main, which returns.
    QApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    theme::install();
    // The first argument is the output folder; with none given a fixed folder under /tmp is used.
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots-partners");
    QDir().mkpath(g_out);
    // Every store, outbox and object folder lives under this temporary directory, so each run
    // starts empty and leaves nothing behind.
    QTemporaryDir dir;
    EmbeddedStore store(EmbeddedStore::defaultPath(dir.path()));
    SqliteDocumentDatabase database(store);
    LocalAccounts accounts(store, dir.filePath(QStringLiteral("outbox")));
    accounts.setHashCost(LocalAccounts::HashCost::Fast);
    FolderStorage storage(dir.filePath(QStringLiteral("objects")), QStringLiteral("docs"));
    FolderImageHost images(dir.filePath(QStringLiteral("images")));
    Backends backends;
    backends.settings.embeddedDataDir = dir.path();
    backends.settings.initialPassword = QStringLiteral("48213570");
    backends.database = &database;
    backends.accounts = &accounts;
    backends.storage = &storage;
    backends.images = &images;

    // QCoro::waitFor drives each coroutine to its end here, before app.exec, so all sample data
    // exists before the page first loads; the new account's uid becomes the enterprise's userId.
    const QString uid =
        QCoro::waitFor(accounts.createUserApart(QStringLiteral("boss@op.test"), QStringLiteral("secret")));
    QCoro::waitFor(database.set(QStringLiteral("Entreprises"), QStringLiteral("op"),
                                ValueMap{{"userId", uid}, {"name", "Brivane"}, {"employees", ValueList{}}}, false));
    QCoro::waitFor(accounts.signIn(QStringLiteral("boss@op.test"), QStringLiteral("secret")));
    AuthService auth(backends);
    FirestoreService &firestore = auth.firestore();
    // Two founders with 50 % each; f1 is the receiver in every payment and each partner's project
    // manager.
    for (const auto &[id, name] : {std::pair{"f1", "Awa Diop"}, std::pair{"f2", "Moussa Sarr"}}) {
        Employee f;
        f.id = QString::fromLatin1(id);
        f.enterpriseId = QStringLiteral("op");
        f.fullName = QString::fromUtf8(name);
        f.isMember = true;
        f.sharePercentage = 50;
        f.createdAt = f.updatedAt = DateTime::fromMillisecondsSinceEpoch(1735800000000);
        QCoro::waitFor(firestore.addEmployee(f));
    }
    // A 96 x 96 logo painted in memory, PNG-encoded through a QBuffer and uploaded; the returned
    // address goes to the first partner only.
    QImage logo(96, 96, QImage::Format_RGB32);
    logo.fill(QColor(0x0F, 0x76, 0x6E));
    {
        QPainter p(&logo);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Inter"), 40, QFont::Bold));
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("K"));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    const auto logoUrl = QCoro::waitFor(images.uploadImage(png));

    const DateTime now = Clock::system().now();
    struct Sample {
        const char *name, *contact, *company, *sector, *plan;
        double amount;
        // -1 leaves subscriptionStartDate unset.
        int startDaysAgo; // -1: not started
        QList<double> paid;
    };
    // The samples cover distinct cases: part paid (100000 of 150000), paid beyond the amount
    // (350000 of 300000), not started and unpaid, an empty sector, and paid exactly (200000 of
    // 200000).
    const QList<Sample> samples{
        {"Kora Diallo", "+221 77 123 45 67", "Kora SARL", "Commerce en ligne", "1_year", 150000, 200, {60000, 40000}},
        {"Ibrahima Ndiaye", "+221 76 555 12 12", "Sahel Bois", "Menuiserie", "2_years", 300000, 740, {300000, 50000}},
        {"Fatou Sow", "+221 70 987 65 43", "Teranga Voyages", "Tourisme", "3_years", 350000, -1, {}},
        {"Moussa Ba", "+221 78 222 33 44", "Baobab Conseil", "", "lifetime", 750000, 90, {250000}},
        {"Aminata Fall", "+221 77 444 55 66", "Dakar Fresh", "Restauration", "1_year", 200000, 380, {200000}},
    };
    int k = 0;
    for (const Sample &s : samples) {
        Partner p;
        p.enterpriseId = QStringLiteral("op");
        p.name = QString::fromUtf8(s.name);
        p.contact = QString::fromUtf8(s.contact);
        p.company = QString::fromUtf8(s.company);
        p.sector = QString::fromUtf8(s.sector);
        p.email = p.name.section(u' ', 0, 0).toLower() + QStringLiteral("@client.sn");
        p.role = QStringLiteral("Gérant");
        p.plan = QString::fromLatin1(s.plan);
        p.amount = s.amount;
        p.projectDescription = QStringLiteral("Site vitrine, boutique en ligne et tableau de bord des ventes.");
        // Founding dates are staggered by partner: k = 0 gives 2000 days ago, k = 4 gives 2400.
        p.companyCreatedAt = now.addDays(-2000 - 100 * k);
        if (s.startDaysAgo >= 0)
            p.subscriptionStartDate = now.addDays(-s.startDaysAgo);
        if (k == 0)
            p.logoUrl = logoUrl;
        // Only the second partner has a founder as referrer; the others carry a named referrer.
        if (k == 1)
            p.referrerIsFounder = true;
        else
            p.referrerName = QStringLiteral("Cheikh Diop");
        p.projectManagerId = QStringLiteral("f1");
        // Payment ids restart at the same base for each partner, so they are unique only within
        // one partner; dates end 30 days ago, e.g. two payments fall 60 and 30 days back.
        for (int n = 0; n < s.paid.size(); ++n)
            p.payments.append(payment(QString::number(1700000000000 + n), s.paid[n],
                                      n == 0 ? QStringLiteral("Acompte") : QStringLiteral("Solde"),
                                      now.addDays(-30 * (int(s.paid.size()) - n))));
        if (k == 0) {
            p.documents.append(ValueMap{{"id", "1"},
                                        {"name", "Contrat signé.pdf"},
                                        {"url", "https://example.com/c.pdf"},
                                        {"extension", "pdf"},
                                        {"description", "Contrat de partenariat signé par les deux parties"}});
            p.documents.append(ValueMap{{"id", "2"},
                                        {"name", "Maquette.png"},
                                        {"url", "https://example.com/m.png"},
                                        {"extension", "png"}});
        }
        // Each later sample is one day older, so the first is the newest.
        p.createdAt = p.updatedAt = now.addDays(-k);
        QCoro::waitFor(firestore.createPartner(p));
        ++k;
    }

    PageServices pages(backends);
    UiContext ctx;
    ctx.services = &pages;
    ctx.auth = &auth;
    ctx.firestore = &firestore;
    // Opening an external address does nothing and reports success.
    ctx.openExternal = [](const QUrl &) { return true; };
    QWidget window;
    window.setWindowTitle(QStringLiteral("Partenaires"));
    window.setGeometry(0, 0, 1280, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new PartnersPage(ctx, &window);
    layout->addWidget(page);
    window.show();
    // The tour runs until its first co_await, then resumes from the event loop that app.exec
    // starts; its Task is not kept.
    tour(&window, page);
    return app.exec();
}
