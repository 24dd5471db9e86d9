// Signs in to a data folder filled by demo_data and saves screenshots of
// the dashboard, as the X server shows it: "Ce mois" (top and lower part),
// "Cette année", the chart's read-out and the touched pie slice. Run by
// scripts/dashboard-screenshots under xvfb-run.
//   dashboard_shots <data folder> <e-mail> <password> <output folder>
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_visuals.h"
#include "services/app_services.h"
#include "shell/auth_wrapper.h"
#include "shell/home_page.h"
#include "shell/login_page.h"
#include "shell/main_window.h"
#include "kit/theme.h"
#include "tour_support.h"

#include <QApplication>
#include <QCursor>
#include <QCoroTimer>
#include <QDir>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;

void shoot(const QString &name) { shots::shoot(g_window, g_out, name); }

template <typename T>
T *screen()
{
    return shots::screen<T>(g_window);
}

QCoro::Task<bool> waitFor(std::function<bool()> ready) { return shots::waitFor(std::move(ready), 15000); }

DashboardPage *dashboard()
{
    HomePage *home = screen<HomePage>();
    return home ? home->findChild<DashboardPage *>() : nullptr;
}

void scrollTo(DashboardPage *page, double fraction)
{
    if (auto *scroll = page->findChild<QScrollArea *>()) {
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(int(bar->maximum() * fraction));
    }
}

// Moves the pointer over a widget's point, as the X server would report it.
void hover(QWidget *widget, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QCoro::Task<void> tour(QString email, QString password)
{
    // A sign-in remembered from an earlier run opens the main page at once.
    const std::function<bool()> started = [] { return screen<LoginPage>() || screen<HomePage>(); };
    if (!co_await waitFor(started)) {
        qApp->exit(1);
        co_return;
    }
    if (LoginPage *page = screen<LoginPage>()) {
        LoginPageModel *login = page->model();
        if (login->isSignUp())
            login->toggleMode();
        login->setEmail(email);
        login->setPassword(password);
        co_await login->submit();
    }
    const std::function<bool()> shown = [] {
        HomePage *home = screen<HomePage>();
        return home && !home->model().loading() && dashboard();
    };
    if (!co_await waitFor(shown)) {
        qApp->exit(1);
        co_return;
    }
    // The pointer rests on the sidebar's logo, away from the tiles.
    QCursor::setPos(g_window->mapToGlobal(QPoint(8, 8)));
    co_await pause(2200); // the frame, the shell and the tiles have entered
    shoot(QStringLiteral("01-dashboard-ce-mois"));

    DashboardPage *page = dashboard();
    scrollTo(page, 1.0);
    co_await pause(900);
    shoot(QStringLiteral("02-dashboard-ce-mois-bas"));

    scrollTo(page, 0.0);
    page->choosePeriod(QStringLiteral("Cette année"));
    co_await pause(1600);
    shoot(QStringLiteral("03-dashboard-cette-annee"));

    // The chart's read-out on a day, and the pie's touched slice.
    scrollTo(page, 0.45);
    co_await pause(300);
    if (auto *chart = page->findChild<CashFlowChart *>()) {
        const QRect r = chart->rect();
        hover(chart, QPointF(r.width() * 0.62, r.height() * 0.5));
    }
    if (auto *pie = page->findChild<OutflowPie *>()) {
        const QPointF c = QRectF(pie->rect()).center();
        hover(pie, c + QPointF(-30, -40));
    }
    co_await pause(900);
    shoot(QStringLiteral("04-dashboard-cette-annee-survol"));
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
        qCritical("usage: dashboard_shots <data folder> <e-mail> <password> <output folder>");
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
