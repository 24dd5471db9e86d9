// Every section of the sidebar in the smallest windows (1024 x 720 and
// 1024 x 600; SHOT_SIZES picks others), over a data folder filled by
// demo_data, as the owner, as a founder who is not the owner (a login the
// tour names as a founder) and as a partner: each section at its top and
// scrolled to its end, the founder's removal question and a founder's card
// opened. For each screen the tool also prints what scrolls sideways and
// the widgets that reach past the window's right edge. Run under xvfb-run:
//   smallest_window_shots <data folder> <owner e-mail> <password> <output folder> <partner e-mail> <partner password>
#include "founders/founder_dialogs.h"
#include "founders/founders_page.h"
#include "kit/expandable_row.h"
#include "shell/desktop_layout_model.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "tour_support.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace {

using shots::pause;

QString g_out;

QStringList sizes()
{
    return qEnvironmentVariable("SHOT_SIZES", QStringLiteral("1024x720,1024x600")).split(u',', Qt::SkipEmptyParts);
}

// What scrolls sideways and what reaches past the window's right edge.
void reportOverflow(MainWindow *window, const QString &name)
{
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        if (area->isVisible() && area->horizontalScrollBar()->maximum() > 0)
            qInfo().noquote() << name << "scrolls sideways:" << area->metaObject()->className() << area->objectName()
                              << area->horizontalScrollBar()->maximum() << "px";
    }
    const QRect shown = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow() || w->width() == 0)
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        // A widget inside a viewport may lie outside it when scrolled
        // vertically; only the sideways overflow counts.
        if (r.right() > shown.right() + 1 && r.left() < shown.right())
            qInfo().noquote() << name << "past the right edge:" << w->metaObject()->className() << w->objectName()
                              << r.right() - shown.right() << "px";
    }
}

void shoot(MainWindow *window, const QString &name)
{
    reportOverflow(window, name);
    shots::shoot(window, g_out, name);
}

// The tallest visible scroll area (the page's own) scrolled to its end.
bool scrollToEnd(MainWindow *window)
{
    QAbstractScrollArea *page = nullptr;
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0 && (!page || area->height() > page->height()))
            page = area;
    }
    if (!page)
        return false;
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    return true;
}

QCoro::Task<HomePage *> home(MainWindow *window)
{
    const std::function<bool()> shown = [window] {
        HomePage *h = shots::screen<HomePage>(window);
        return h && !h->model().loading();
    };
    QCoro::Task<bool> waiting = shots::waitFor(shown, 15000);
    co_await std::move(waiting);
    co_return shots::screen<HomePage>(window);
}

// Every section of the sidebar but the applications (full-screen pages),
// at each size: its top, then its end when it scrolls.
QCoro::Task<void> everySection(MainWindow *window, QString who)
{
    for (const QString &size : sizes()) {
        const QStringList wh = size.split(u'x');
        window->resize(wh.value(0).toInt(), wh.value(1).toInt());
        co_await pause(400);
        HomePage *page = co_await home(window);
        if (!page)
            co_return;
        const QList<NavigationItem> items = DesktopLayoutModel(page->model().frameArgs()).navigationItems();
        for (const NavigationItem &item : items) {
            if (item.locked || item.id.startsWith(QLatin1String("app_")))
                continue;
            page = co_await home(window);
            if (!page)
                co_return;
            page->model().navigate(item.id);
            shots::restPointer(window);
            co_await pause(2500);
            const QString name = size + u'-' + who + u'-' + item.id;
            shoot(window, name);
            if (scrollToEnd(window)) {
                co_await pause(500);
                shoot(window, name + QStringLiteral("-fin"));
            }
        }
    }
}

QCoro::Task<bool> signInAs(MainWindow *window, QString email, QString password)
{
    co_await shots::demoContext()->auth->signOut();
    const std::function<bool()> login = [window] { return shots::screen<LoginPage>(window) != nullptr; };
    QCoro::Task<bool> out = shots::waitFor(login, 8000);
    co_await std::move(out);
    QCoro::Task<bool> in = shots::signIn(window, email, password);
    co_return co_await std::move(in);
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_out = out;
    const QStringList args = QApplication::arguments();
    const QString owner = QStringLiteral("gerant");
    co_await everySection(window, owner);

    // The removal question of the first founder.
    HomePage *page = co_await home(window);
    if (!page)
        co_return;
    page->model().navigate(QStringLiteral("founder"));
    const std::function<bool()> listed = [page] {
        auto *founders = page->findChild<FoundersPage *>();
        return founders && !founders->model().founders().isEmpty();
    };
    QCoro::Task<bool> listing = shots::waitFor(listed, 15000);
    co_await std::move(listing);
    co_await pause(1500);
    if (auto *founders = page->findChild<FoundersPage *>(); founders && !founders->model().founders().isEmpty()) {
        QCoro::Task<bool> asking =
            founder_dialogs::removal(founders, founders->model(), founders->model().founders().constLast());
        const QString sheetName = QStringLiteral("deleteFounderDialog");
        co_await shots::waitForSheet(window, sheetName);
        co_await pause(500);
        shoot(window, QStringLiteral("gerant-supprimer-fondateur"));
        for (DialogSheet *sheet : window->findChildren<DialogSheet *>(sheetName))
            sheet->done(0);
        co_await std::move(asking);
        // A founder's card opened: what is due, its description and tools.
        const Employee &second =
            founders->model().founders().at(std::min<qsizetype>(1, founders->model().founders().size() - 1));
        if (auto *row = qobject_cast<ExpandableRow *>(founders->card(second.id))) {
            row->setExpanded(true, false);
            co_await pause(600);
            shoot(window, QStringLiteral("gerant-fondateur-ouvert"));
        }
    }

    // A founder who is not the owner: a login named for the enterprise.
    page = co_await home(window);
    if (!page || !page->model().enterprise())
        co_return;
    const QString founderEmail = QStringLiteral("ousmane.sarr-fondateur@sahel-numerique.test");
    UiContext *ctx = shots::demoContext();
    const QString enterpriseId = page->model().enterprise()->id;
    const FounderNaming naming = co_await ctx->auth->createFounderAccount(founderEmail, enterpriseId);
    if (!naming.login) {
        qWarning() << "no login made for the founder";
        qApp->exit(1);
        co_return;
    }
    Employee founder;
    founder.id = QStringLiteral("ousmane-sarr");
    founder.enterpriseId = enterpriseId;
    founder.fullName = QStringLiteral("Ousmane Sarr");
    founder.contact = QStringLiteral("+221 77 123 45 67");
    founder.email = founderEmail;
    founder.position = QStringLiteral("Directeur des opérations");
    founder.sharePercentage = 0;
    founder.isMember = true;
    founder.createdAt = Clock::system().now();
    founder.updatedAt = founder.createdAt;
    co_await ctx->firestore->addEmployee(founder);
    const QString founderRole = QStringLiteral("fondateur");
    if (co_await signInAs(window, founderEmail, naming.login->firstPassword))
        co_await everySection(window, founderRole);

    const QString partnerEmail = args.value(5), partnerPassword = args.value(6),
                  partnerRole = QStringLiteral("partenaire");
    if (co_await signInAs(window, partnerEmail, partnerPassword))
        co_await everySection(window, partnerRole);
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
    return shots::runDemoTour(
        argc, argv,
        {"smallest_window_shots", tour, {}, {QStringLiteral("partner e-mail"), QStringLiteral("partner password")}});
}
