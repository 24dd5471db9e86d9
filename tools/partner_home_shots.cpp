// Screenshots of the partner home over a folder filled by demo_data, one
// partner login a run: before a partner record is linked, the skeleton, the
// request form and its confirmation; afterwards the dashboard (the window
// and the whole scrolled page) and, once paid in full, the contract card
// turned after the pointer's 3 s rest. Run under xvfb-run:
//   xvfb-run -a -s "-screen 0 1440x960x24" build/tools/partner_home_shots <data> <e-mail> <password> <out>
#include "partner_home/contract_flip_card.h"
#include "partner_home/partner_home_page.h"
#include "tour_support.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

void save(QWidget *widget, const QString &out, const QString &name)
{
    const QString path = QDir(out).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    qInfo().noquote() << "saved" << path;
}

// Signs out, so that the next run signs in with its own login.
QCoro::Task<void> finish()
{
    co_await shots::demoContext()->auth->signOut();
    qApp->exit(0);
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    HomePage *home = shots::screen<HomePage>(window);
    auto *page = qobject_cast<PartnerHomePage *>(home->frame()->page());
    if (!page) {
        qCritical("the partner home is not shown");
        qApp->exit(1);
        co_return;
    }
    const QString who = home->model().email().section(u'@', 0, 0);
    co_await shots::pause(1200);
    if (page->pendingView()) {
        // A load shows the skeleton until it ends.
        home->model().load();
        save(window, out, who + QStringLiteral("-1-skeleton"));
        const std::function<bool()> loaded = [home] { return !home->model().loading(); };
        co_await shots::waitFor(loaded);
        co_await shots::pause(400);
        page = qobject_cast<PartnerHomePage *>(home->frame()->page());
        PartnerPendingView *pending = page->pendingView();
        pending->requestField()->setPlainText(QStringLiteral(
            "Nous tenons une boutique de création textile avec deux points de vente. Nous souhaitons suivre "
            "les stocks, les ventes et les commandes sur mesure."));
        co_await shots::pause(300);
        shots::shoot(window, out, who + QStringLiteral("-2-pending-form"));
        pending->requestButton()->click();
        const std::function<bool()> sent = [pending] { return pending->showsConfirmation(); };
        co_await shots::waitFor(sent);
        co_await shots::pause(400);
        shots::shoot(window, out, who + QStringLiteral("-3-confirmation"));
        co_await finish();
        co_return;
    }
    // The dashboard after its fade and the rings' fill.
    co_await shots::pause(1400);
    shots::shoot(window, out, who + QStringLiteral("-1-dashboard"));
    save(page->findChild<QWidget *>(QStringLiteral("partnerHomeCanvas")), out, who + QStringLiteral("-2-whole-page"));
    PartnerDashboard *dashboard = page->dashboard();
    // The keyboard's marks: the hero's refresh button on its dark band, the
    // page that scrolls, the search field.
    if (auto *refresh = page->findChild<QWidget *>(QStringLiteral("homeRefresh"))) {
        shots::tabTo(refresh);
        co_await shots::pause(200);
        shots::shoot(window, out, who + QStringLiteral("-5-key-refresh"));
    }
    if (auto *scroll = page->findChild<QScrollArea *>()) {
        shots::tabTo(scroll);
        co_await shots::pause(200);
        shots::shoot(window, out, who + QStringLiteral("-6-key-page"));
    }
    if (auto *search = window->findChild<QWidget *>(QStringLiteral("searchEdit"))) {
        shots::tabTo(search);
        co_await shots::pause(200);
        shots::shoot(window, out, who + QStringLiteral("-7-key-search"));
    }
    if (dashboard && dashboard->figures().paidRatio >= 1) {
        auto *scroll = page->findChild<QScrollArea *>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        ContractFlipCard *card = dashboard->flipCard();
        card->pointerEntered();
        const int turning = ContractFlipCard::kHoverWaitMs + 350;
        co_await shots::pause(turning);
        shots::shoot(window, out, who + QStringLiteral("-3-card-turning"));
        co_await shots::pause(ContractFlipCard::kTurnMs);
        shots::shoot(window, out, who + QStringLiteral("-4-card-turned"));
    }
    co_await finish();
}

void withSupportNumber(InstallationSettings &settings)
{
    settings.supportPhone = QStringLiteral("+221 77 000 00 00");
    settings.supportPhoneDisplay = QStringLiteral("+221 77 000 00 00 (équipe configuration)");
}

} // namespace

int main(int argc, char *argv[])
{
    return shots::runDemoTour(argc, argv, {"partner_home_shots", tour, withSupportNumber});
}
