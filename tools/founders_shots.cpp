// Signs in to a data folder filled by demo_data, opens the founders section
// and saves screenshots as the X server shows them: the page, a card opened
// on its details, and the payout dialog. Run under xvfb-run:
//   founders_shots <data folder> <e-mail> <password> <output folder>
#include "founders/founders_page.h"
#include "rules/payment_distribution.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/theme.h"
#include "services/app_services.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"
#include "tour_support.h"

#include <QApplication>
#include <QCursor>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;

void shoot(const QString &name) { shots::shoot(g_window, g_out, name); }

FoundersPage *foundersPage()
{
    HomePage *home = shots::screen<HomePage>(g_window);
    return home ? home->findChild<FoundersPage *>() : nullptr;
}

QCoro::Task<void> waitSheet(const QString &name)
{
    for (int i = 0; i < 100; ++i) {
        for (DialogSheet *s : g_window->findChildren<DialogSheet *>(name))
            if (s->isVisible())
                co_return;
        co_await pause(30);
    }
}

QCoro::Task<void> tour(QString email, QString password)
{
    const std::function<bool()> started = [] { return shots::screen<LoginPage>(g_window) || shots::screen<HomePage>(g_window); };
    if (!co_await shots::waitFor(started, 15000)) {
        qApp->exit(1);
        co_return;
    }
    if (LoginPage *page = shots::screen<LoginPage>(g_window)) {
        LoginPageModel *login = page->model();
        if (login->isSignUp())
            login->toggleMode();
        login->setEmail(email);
        login->setPassword(password);
        co_await login->submit();
    }
    const std::function<bool()> home = [] {
        HomePage *h = shots::screen<HomePage>(g_window);
        return h && !h->model().loading();
    };
    if (!co_await shots::waitFor(home, 15000)) {
        qApp->exit(1);
        co_return;
    }
    shots::screen<HomePage>(g_window)->model().navigate(QStringLiteral("founder"));
    const std::function<bool()> shown = [] {
        FoundersPage *p = foundersPage();
        return p && p->model().state() == FoundersModel::State::Ready;
    };
    if (!co_await shots::waitFor(shown, 15000)) {
        qApp->exit(1);
        co_return;
    }
    QCursor::setPos(g_window->mapToGlobal(QPoint(8, 8)));
    co_await pause(2000); // the entrance played
    shoot(QStringLiteral("01-founders-page"));

    FoundersPage *page = foundersPage();
    const QList<Employee> founders = page->model().founders();
    // The first founder who may be paid, opened on its details.
    Employee chosen = founders.value(0);
    for (const Employee &f : founders)
        if (!distribution::isBrivaneFounder(f)) {
            chosen = f;
            break;
        }
    if (auto *row = qobject_cast<ExpandableRow *>(page->card(chosen.id))) {
        row->setExpanded(true);
        co_await pause(700);
        if (auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("foundersScroll")))
            scroll->ensureWidgetVisible(row, 0, 40);
    }
    co_await pause(500);
    shoot(QStringLiteral("02-founder-card-open"));

    page->pay(chosen);
    co_await waitSheet(QStringLiteral("payoutDialog"));
    co_await pause(500);
    shoot(QStringLiteral("03-payout-dialog"));
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QApplication::setOrganizationName(QStringLiteral("Brivane"));
    theme::install();
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        qCritical("usage: founders_shots <data folder> <e-mail> <password> <output folder>");
        return 2;
    }
    g_out = args.at(4);
    QDir().mkpath(g_out);
    QTemporaryDir scratch;
    InstallationSettings settings;
    settings.embeddedDataDir = args.at(1);
    std::unique_ptr<AppServices> services =
        AppServices::open(settings, QDir(scratch.path()).filePath(QStringLiteral("settings.ini")));
    UiContext ctx;
    connectServices(ctx, *services);
    ctx.openExternal = [](const QUrl &) { return true; };

    MainWindow window(&ctx, true);
    g_window = &window;
    window.resize(1440, 960);
    window.show();
    tour(args.at(2), args.at(3));
    return app.exec();
}
