// Screenshots of the distributions page, run by hand under xvfb-run: the
// main page in enterprise mode over a temporary embedded store holding a
// team and several partners, opened on the distributions section. It saves
// the top of the page with a part of the ring under the pointer, the global
// split, the partner cards with a payment opened, and, over a team too
// large for the rules, a payment that cannot be distributed under the
// "Anomalies" filter; then the export's dialog (and its summary PDF) and
// the error view of a user without an enterprise.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tools/distributions_shots /tmp/shots
#include "distributions/distribution_cards.h"
#include "distributions/distribution_charts.h"
#include "distributions/distributions_page.h"
#include "documents/pdf_export_service.h"
#include "kit/theme.h"
#include "shell/home_page.h"
#include "support/record_fixtures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace {

QString g_out;

// The services of a page over a store.
struct Services {
    std::unique_ptr<AuthService> auth;
    UiContext ctx;
    explicit Services(TestBackends &t) : auth(std::make_unique<AuthService>(t.backends))
    {
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
    }
};

// The screen as the X server shows it, tooltips included.
void shoot(QWidget *window, const QString &name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    QPixmap shot = window->screen()->grabWindow(0, window->x(), window->y(), window->width(), window->height());
    if (shot.isNull())
        shot = window->grab();
    shot.save(path);
    qInfo().noquote() << "saved" << path;
}

void scrollTo(DistributionsPage *page, QWidget *target)
{
    auto *scroll = page->findChild<QScrollArea *>("distributionsContent");
    const QPoint at = target->mapTo(scroll->widget(), QPoint(0, 0));
    scroll->verticalScrollBar()->setValue(at.y() - 16);
    QTest::qWait(400);
}

DistributionsPage *open(HomePage &home)
{
    home.resize(1280, 800);
    home.move(0, 0);
    home.show();
    if (!QTest::qWaitFor([&] { return !home.model().loading(); }, 8000))
        qFatal("the main page did not load");
    home.model().navigate(QStringLiteral("distributions"));
    DistributionsPage *page = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                page = home.findChild<DistributionsPage *>();
                return page && !page->model().loading();
            },
            8000))
        qFatal("the distributions page did not load");
    QTest::qWait(700); // the fade-in
    return page;
}

void severalPartners()
{
    TestBackends t;
    Partner kora = partnerOf("p1", "Kora Digital", "Kora SARL", 3,
                             {partnerPayment(450000, "2025-01-10"), partnerPayment(250000.5, "2025-02-10")});
    kora.projectManagerId = "a";
    kora.referrerName = "Oumar Diallo";
    Partner baobab = partnerOf("p2", "Baobab Santé", "Baobab Group", 2, {partnerPayment(300000, "2025-01-22")});
    baobab.projectManagerId = "c";
    baobab.referrerIsFounder = true;
    baobab.referrerFounderId = "b";
    Partner sahel = partnerOf("p3", "Sahel Logistique", "Sahel SA", 1, {partnerPayment(180000, "2025-02-02")});
    sahel.projectManagerId = "ghost";
    storeOwnedEnterprise(t, {teamMember("a", "Awa Ndiaye", 30), teamMember("b", "Bakary Sow", 30),
                             teamMember("brv", "Brivane", 40), teamMember("c", "Claire Mendy", std::nullopt, false)});
    for (const Partner &p : {kora, baobab, sahel})
        t.put("Partenaires", p.id, p.toMap());
    Services services(t);
    HomePage home(services.ctx, false);
    DistributionsPage *page = open(home);

    // The pointer moved by the X server onto the product share's arc, to
    // the left of the ring: the ring and its tooltip follow it.
    auto *ring = page->findChild<AllocationRing *>("allocationRing");
    QCursor::setPos(ring->mapToGlobal(QPoint(95 - 70, 95 + 20)));
    QTest::qWait(150);
    QCursor::setPos(ring->mapToGlobal(QPoint(95 - 80, 95)));
    QTest::qWait(500);
    if (ring->hoveredPart() != std::optional<int>(3))
        qWarning() << "the ring did not follow the pointer";
    shoot(&home, QStringLiteral("01-top-ring-hovered"));
    QCursor::setPos(QPoint(1270, 790));
    QTest::qWait(200);

    scrollTo(page, page->findChild<QWidget *>("grandSplit"));
    shoot(&home, QStringLiteral("02-global-split"));

    QList<PartnerCard *> cards = page->findChildren<PartnerCard *>();
    cards.first()->setOpen(true); // Kora: an outside introducer on the first payment
    QTest::qWait(900);
    scrollTo(page, cards.first());
    // A bar segment under the pointer.
    PaymentCard *card = cards.first()->paymentCards().first();
    GraphicSegment *segment = card->findChild<PaymentGraphic *>()->segments().first();
    QEnterEvent enter(QPointF(4, 4), segment->mapTo(page, QPointF(4, 4)), segment->mapToGlobal(QPointF(4, 4)));
    QCoreApplication::sendEvent(segment, &enter);
    QTest::qWait(300);
    shoot(&home, QStringLiteral("03-partner-cards"));

    // The export, into a folder of this run: the dialog that offers the
    // file (the summary itself is copied beside the screenshots).
    QTemporaryDir folder;
    PdfExportService::overrideFolders(PdfExportService::Folders{folder.path(), folder.path()});
    PdfExportService::overrideOpener([](const QString &) { return true; });
    page->findChild<QPushButton *>("exportButton")->click();
    QDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = page->window()->findChild<QDialog *>("reportDialog")) != nullptr; },
                         8000))
        qFatal("no export dialog");
    QTest::qWait(300);
    shoot(&home, QStringLiteral("06-export-dialog"));
    for (const QString &name : QDir(folder.path()).entryList({QStringLiteral("*.pdf")}))
        QFile::copy(QDir(folder.path()).filePath(name), QDir(g_out).filePath(QStringLiteral("07-summary.pdf")));
    dialog->reject();
    PdfExportService::overrideFolders(std::nullopt);
    PdfExportService::overrideOpener({});
}

void noEnterprise()
{
    TestBackends t;
    t.accounts.user = AuthUser{"owner", std::nullopt, std::nullopt};
    Services services(t);
    DistributionsPage page(services.ctx);
    page.resize(1000, 600);
    page.show();
    if (!QTest::qWaitFor([&] { return !page.model().loading(); }, 8000))
        qFatal("no load");
    QTest::qWait(300);
    shoot(&page, QStringLiteral("08-no-enterprise"));
}

void anomaly()
{
    TestBackends t;
    QList<Employee> team;
    for (int i = 0; i < 16; ++i)
        team.append(teamMember(QString::number(i), QStringLiteral("Membre %1").arg(i + 1), 6.25));
    Partner bad = partnerOf("bad", "Sahel Froid", "Sahel SA", 2, {partnerPayment(200000, "2025-01-15")});
    bad.referrerName = "Oumar Diallo";
    bad.projectManagerId = "0";
    Partner good = partnerOf("good", "Kora Digital", "Kora SARL", 1, {});
    storeOwnedEnterprise(t, team);
    for (const Partner &p : {bad, good})
        t.put("Partenaires", p.id, p.toMap());
    Services services(t);
    HomePage home(services.ctx, false);
    DistributionsPage *page = open(home);
    shoot(&home, QStringLiteral("04-anomaly-top"));
    page->findChild<QPushButton *>("anomaliesChip")->click();
    PartnerCard *card = page->findChildren<PartnerCard *>().first();
    card->setOpen(true);
    QTest::qWait(900);
    scrollTo(page, page->findChild<QWidget *>("partnerSection"));
    shoot(&home, QStringLiteral("05-anomaly-card"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::install();
    g_out = app.arguments().value(1, QStringLiteral("shots-distributions"));
    QDir().mkpath(g_out);
    severalPartners();
    anomaly();
    noEnterprise();
    return 0;
}
