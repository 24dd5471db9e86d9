// Signs in to a data folder filled by demo_data, opens the founders section
// and saves screenshots as the X server shows them: the page, the page with
// red lines at its column heads' edges (to measure the gaps on the picture),
// a card opened on its details, and the payout dialog. Run under xvfb-run:
//   founders_shots <data folder> <e-mail> <password> <output folder>
#include "founders/founders_page.h"
#include "rules/payment_distribution.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/theme.h"
#include "shell/home_page.h"
#include "shell/main_window.h"
#include "tour_support.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace {

QString g_out;

// Red lines across the window at the given x.
class ColumnEdges : public QWidget {
public:
    explicit ColumnEdges(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QList<int> xs;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QColor(255, 0, 0));
        for (const int x : std::as_const(xs))
            p.drawLine(x, 0, x, height());
    }
};
MainWindow *g_window = nullptr;

using shots::pause;

void shoot(const QString &name) { shots::shoot(g_window, g_out, name); }

FoundersPage *foundersPage()
{
    HomePage *home = shots::screen<HomePage>(g_window);
    return home ? home->findChild<FoundersPage *>() : nullptr;
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_window = window;
    g_out = out;
    shots::screen<HomePage>(g_window)->model().navigate(QStringLiteral("founder"));
    const std::function<bool()> shown = [] {
        FoundersPage *p = foundersPage();
        return p && p->model().state() == FoundersModel::State::Ready;
    };
    if (!co_await shots::waitFor(shown, 15000)) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(g_window);
    co_await pause(2000); // the entrance played
    shoot(QStringLiteral("01-founders-page"));
    // The same list with its columns' edges drawn, to measure the gaps on
    // the picture: a red line where each column head begins and one just
    // past where it ends.
    if (FoundersPage *shown = foundersPage()) {
        if (QWidget *heads = shown->findChild<QWidget *>(QStringLiteral("founderHeads"))) {
            auto *edges = new ColumnEdges(g_window);
            for (QLabel *head : heads->findChildren<QLabel *>())
                if (head->isVisible()) {
                    const QPoint at = head->mapTo(g_window, QPoint(0, 0));
                    edges->xs << at.x() << at.x() + head->width();
                }
            edges->resize(g_window->size());
            edges->show();
            edges->raise();
            co_await pause(300);
            shoot(QStringLiteral("01b-founders-columns"));
            delete edges;
        }
    }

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
    const QString sheetName = QStringLiteral("payoutDialog");
    co_await shots::waitForSheet(g_window, sheetName);
    co_await pause(500);
    shoot(QStringLiteral("03-payout-dialog"));
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[]) { return shots::runDemoTour(argc, argv, {"founders_shots", tour}); }
