// Signs in to a data folder filled by demo_data, opens the employees section
// and saves screenshots as the X server shows them: the page, a row opened
// on its details, and the employee form. Run under xvfb-run:
//   employees_shots <data folder> <e-mail> <password> <output folder>
#include "employees/employees_page.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "shell/home_page.h"
#include "shell/main_window.h"
#include "tour_support.h"

#include <QApplication>
#include <QCursor>
#include <QScrollBar>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;

void shoot(const QString &name) { shots::shoot(g_window, g_out, name); }

EmployeesPage *employeesPage()
{
    HomePage *home = shots::screen<HomePage>(g_window);
    return home ? home->findChild<EmployeesPage *>() : nullptr;
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_window = window;
    g_out = out;
    co_await pause(1200); // the frame's own entrance over
    shots::screen<HomePage>(g_window)->model().navigate(QStringLiteral("employees"));
    const std::function<bool()> shown = [] {
        EmployeesPage *p = employeesPage();
        return p && p->model().state() == EmployeesModel::State::Ready;
    };
    if (!co_await shots::waitFor(shown, 15000)) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(g_window);
    // The section rising into place and its rows entering one after another.
    co_await pause(150);
    shoot(QStringLiteral("00a-entree-150ms"));
    co_await pause(250);
    shoot(QStringLiteral("00b-entree-400ms"));
    co_await pause(2100); // the obligations stored, the entrance played
    shoot(QStringLiteral("01-employees-page"));

    EmployeesPage *page = employeesPage();
    // A row under the pointer grows and tints; leaving, the tint fades out.
    if (QWidget *second = page->list()->rowWidget(1)) {
        QCursor::setPos(second->mapToGlobal(QPoint(second->width() / 3, 40)));
        co_await pause(500);
        shoot(QStringLiteral("01b-ligne-survolee"));
        shots::restPointer(g_window);
        co_await pause(120);
        shoot(QStringLiteral("01c-ligne-quittee-120ms"));
    }
    if (QWidget *band = page->findChild<QWidget *>(QStringLiteral("animatedStatCard"))) {
        QCursor::setPos(band->mapToGlobal(band->rect().center()));
        co_await pause(400);
        shoot(QStringLiteral("01d-chiffre-survole"));
        shots::restPointer(g_window);
        co_await pause(300);
    }
    auto *row = qobject_cast<ExpandableRow *>(page->list()->showRow(0));
    if (row)
        row->setExpanded(true);
    co_await pause(700);
    page->list()->verticalScrollBar()->setValue(300);
    co_await pause(400);
    shoot(QStringLiteral("02-employee-row-open"));

    page->openForm(page->model().employees().value(0));
    for (int i = 0; i < 100; ++i) {
        bool visible = false;
        for (DialogSheet *s : g_window->findChildren<DialogSheet *>(QStringLiteral("employeeForm")))
            visible = visible || s->isVisible();
        if (visible)
            break;
        co_await pause(30);
    }
    co_await pause(500);
    shoot(QStringLiteral("03-employee-form"));
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[]) { return shots::runDemoTour(argc, argv, {"employees_shots", tour}); }
