// Signs in to a data folder filled by demo_data and saves screenshots of
// the dashboard, as the X server shows it: "Ce mois" (top and lower part),
// "Cette année", the chart's read-out and the touched pie slice. Run by
// scripts/dashboard-screenshots under xvfb-run.
//   dashboard_shots <data folder> <e-mail> <password> <output folder>
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_visuals.h"
#include "shell/auth_wrapper.h"
#include "shell/home_page.h"
#include "shell/main_window.h"
#include "tour_support.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_window = window;
    g_out = out;
    const std::function<bool()> shown = [] {
        HomePage *home = screen<HomePage>();
        return home && !home->model().loading() && dashboard();
    };
    if (!co_await shots::waitFor(shown, 15000)) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(g_window);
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

int main(int argc, char *argv[]) { return shots::runDemoTour(argc, argv, {"dashboard_shots", tour}); }
