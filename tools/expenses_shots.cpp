// Signs in to a data folder filled by demo_data, opens the expenses section
// on "Ce mois" and saves screenshots as the X server shows them: the page, a
// row opened on its details, and the expense form with its spenders. Run
// under xvfb-run:
//   expenses_shots <data folder> <e-mail> <password> <output folder>
#include "finances/finances_page.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/theme.h"
#include "services/r2_service.h"
#include "shell/home_page.h"
#include "shell/main_window.h"
#include "tour_support.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;

void shoot(const QString &name) { shots::shoot(g_window, g_out, name); }

FinancesPage *financesPage()
{
    HomePage *home = shots::screen<HomePage>(g_window);
    return home ? home->findChild<FinancesPage *>() : nullptr;
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_window = window;
    g_out = out;
    shots::screen<HomePage>(g_window)->model().navigate(QStringLiteral("billing"));
    const std::function<bool()> shown = [] {
        FinancesPage *p = financesPage();
        return p && p->model().state() == FinancesModel::State::Ready;
    };
    if (!co_await shots::waitFor(shown, 15000)) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(g_window);
    FinancesPage *page = financesPage();
    page->model().choosePeriod(expenses::kMonth);
    // A receipt on the newest expense of the month, for the opened row.
    if (!page->model().filtered().isEmpty()) {
        Expense first = page->model().filtered().first();
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("facture.pdf"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4 receipt");
        f.close();
        for (const QString &name : {QStringLiteral("Facture du mois.pdf"), QStringLiteral("Reçu de paiement.pdf")}) {
            R2Service &files = shots::demoContext()->services->r2();
            const std::optional<QString> url = co_await files.uploadFile(first.enterpriseId, path, name);
            if (url)
                first.documents.append(ValueMap{{"id", name},
                                                {"name", name},
                                                {"url", *url},
                                                {"extension", "pdf"},
                                                {"uploadedAt", first.expenseDate.toIso8601()}});
        }
        co_await shots::demoContext()->firestore->updateExpense(first);
        co_await page->model().load();
    }
    co_await pause(2500); // the entrance played
    shoot(QStringLiteral("01-expenses-page"));

    auto *row = qobject_cast<ExpandableRow *>(page->list()->showRow(0));
    if (row)
        row->setExpanded(true);
    co_await pause(700);
    page->list()->verticalScrollBar()->setValue(300);
    co_await pause(400);
    shoot(QStringLiteral("02-expense-row-open"));

    // The form on the expense with the most spenders.
    QList<Expense> byPayers = page->model().filtered();
    std::stable_sort(byPayers.begin(), byPayers.end(),
                     [](const Expense &a, const Expense &b) { return a.spenders.size() > b.spenders.size(); });
    page->openForm(byPayers.value(0));
    const QString sheetName = QStringLiteral("expenseForm");
    co_await shots::waitForSheet(g_window, sheetName);
    co_await pause(500);
    shoot(QStringLiteral("03-expense-form"));

    // The keyboard through the form: the description, then Tab to the
    // amount and to the day, whose picker Return opens; Return picks the
    // day and the focus is back on it.
    const auto key = [](int code) {
        if (QWidget *at = QApplication::focusWidget()) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
            QApplication::sendEvent(at, &press);
            QApplication::sendEvent(at, &release);
        }
    };
    if (DialogSheet *form = g_window->findChild<DialogSheet *>(sheetName)) {
        if (auto *description = form->findChild<QWidget *>(QStringLiteral("formDescription")))
            description->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        co_await pause(300);
        shoot(QStringLiteral("04-expense-form-date-by-tab"));
        key(Qt::Key_Return);
        const QString pickerName = QStringLiteral("datePicker");
        co_await shots::waitForSheet(g_window, pickerName);
        co_await pause(400);
        shoot(QStringLiteral("05-expense-date-picker"));
        key(Qt::Key_Return);
        co_await pause(400);
        shoot(QStringLiteral("06-expense-form-date-focused-again"));
    }
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[]) { return shots::runDemoTour(argc, argv, {"expenses_shots", tour}); }
