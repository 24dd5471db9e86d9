// Signs in to a data folder filled by demo_data and saves screenshots of
// the pages whose figures must fit the window, at each window size: the
// dashboard ("Ce mois" with its period list open, "Cette année"), the
// distributions page and the profile; then every other section of the
// sidebar and, signed out, the sign-in page. Run under xvfb-run.
//   layout_shots <data folder> <e-mail> <password> <output folder>
// The sizes come from SHOT_SIZES ("1280x800,1600x1000" when unset).
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_visuals.h"
#include "shell/home_page.h"
#include "tour_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using shots::pause;

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    const QString sizes = qEnvironmentVariable("SHOT_SIZES", QStringLiteral("1280x800,1600x1000"));
    for (const QString &size : sizes.split(u',', Qt::SkipEmptyParts)) {
        const QStringList wh = size.split(u'x');
        window->resize(wh.value(0).toInt(), wh.value(1).toInt());
        HomePage *home = shots::screen<HomePage>(window);
        if (!home) {
            qApp->exit(1);
            co_return;
        }
        home->model().navigate(QStringLiteral("dashboard"));
        co_await pause(400);
        auto *dashboard = home->findChild<DashboardPage *>();
        if (!dashboard) {
            qApp->exit(1);
            co_return;
        }
        dashboard->choosePeriod(QStringLiteral("Ce mois"));
        shots::restPointer(window);
        co_await pause(2000);
        shots::shoot(window, out, size + QStringLiteral("-dashboard-ce-mois"));
        QComboBox *selector = dashboard->shell()->periodSelector();
        selector->showPopup();
        co_await pause(500);
        // The open list is a window of its own: the screen's pixels show it.
        const QPixmap screen = window->screen()->grabWindow(0);
        screen.copy(window->frameGeometry()).save(QDir(out).filePath(size + QStringLiteral("-dashboard-liste.png")));
        selector->hidePopup();
        dashboard->choosePeriod(QStringLiteral("Cette année"));
        co_await pause(1600);
        shots::shoot(window, out, size + QStringLiteral("-dashboard-cette-annee"));
        dashboard->choosePeriod(QStringLiteral("Ce mois"));

        home->model().navigate(QStringLiteral("distributions"));
        co_await pause(2500);
        shots::shoot(window, out, size + QStringLiteral("-distributions"));

        home->model().navigate(QStringLiteral("profil"));
        co_await pause(2000);
        for (QScrollArea *scroll : window->findChildren<QScrollArea *>())
            if (scroll->isVisible())
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        co_await pause(600);
        shots::shoot(window, out, size + QStringLiteral("-profil-bas"));

        for (const char *id : {"partners", "employees", "founder", "billing", "reports", "configs", "notifications"}) {
            home->model().navigate(QString::fromLatin1(id));
            shots::restPointer(window);
            co_await pause(2500);
            shots::shoot(window, out, size + u'-' + QString::fromLatin1(id));
        }
    }
    co_await shots::demoContext()->auth->signOut();
    co_await pause(1500);
    shots::shoot(window, out, QStringLiteral("connexion"));
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[]) { return shots::runDemoTour(argc, argv, {"layout_shots", tour}); }
