// Signs in to a data folder filled by demo_data and saves screenshots of
// the reports page: the page with its stored reports, the create dialog
// filled in, its day picker, and the sheets after an export (the PDF of the
// first report is copied beside the screenshots).
//   reports_shots <data folder> <e-mail> <password> <output folder>
#include "documents/pdf_export_service.h"
#include "reports/create_report_dialog.h"
#include "reports/export_result_sheet.h"
#include "reports/report_date_picker.h"
#include "reports/reports_page.h"
#include "shell/home_page.h"
#include "shell/main_window.h"
#include "tour_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString g_out;
MainWindow *g_window = nullptr;

using shots::pause;

// The topmost visible sheet of a kind: dialogs are windows of their own, so
// they are photographed as the screen shows them.
template <typename T>
T *sheet()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

void shootScreen(const QString &name)
{
    QApplication::processEvents();
    const QPixmap shot =
        g_window->screen()->grabWindow(0, g_window->x(), g_window->y(), g_window->width(), g_window->height());
    shot.save(QDir(g_out).filePath(name + QStringLiteral(".png")));
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_window = window;
    g_out = out;
    // The exported report goes beside the screenshots.
    PdfExportService::overrideFolders(PdfExportService::Folders{g_out, g_out});
    PdfExportService::overrideOpener([](const QString &) { return true; });
    shots::screen<HomePage>(g_window)->model().navigate(QStringLiteral("reports"));
    const std::function<bool()> ready = [] {
        auto *page = g_window->findChild<ReportsPage *>();
        return page && page->model().state() == ReportsModel::State::Ready;
    };
    if (!co_await shots::waitFor(ready, 15000)) {
        qApp->exit(1);
        co_return;
    }
    shots::restPointer(g_window);
    co_await pause(1800);
    shootScreen(QStringLiteral("01-reports-page"));

    ReportsPage *page = g_window->findChild<ReportsPage *>();
    page->showCreateReportDialog();
    co_await pause(400);
    auto *dialog = sheet<CreateReportDialog>();
    if (!dialog) {
        qApp->exit(1);
        co_return;
    }
    const DateTime now = page->model().clock().now().toLocal();
    const DateTime::Fields f = now.fields();
    dialog->nameField()->setText(QStringLiteral("Rapport mensuel"));
    dialog->setStart(DateTime::local(f.year, f.month, 1));
    dialog->setEnd(DateTime::local(f.year, f.month, f.day));
    co_await pause(300);
    shootScreen(QStringLiteral("02-create-dialog"));

    dialog->startField()->click();
    co_await pause(500);
    shootScreen(QStringLiteral("03-date-picker"));
    if (auto *picker = sheet<ReportDatePicker>())
        picker->reject();
    co_await pause(200);
    dialog->reject();
    co_await pause(200);

    if (!page->model().reports().isEmpty()) {
        const Report report = page->model().reports().first();
        co_await page->exportReportPdf(report);
        co_await pause(500);
        shootScreen(QStringLiteral("04-export-success"));
        if (auto *done = sheet<DialogSheet>())
            done->reject();
        co_await pause(200);
    }
    DialogSheet *failed = exportFailureSheet(page, QStringLiteral("type 'String' is not a subtype of type 'num?'"));
    failed->open();
    co_await pause(500);
    shootScreen(QStringLiteral("05-export-failure"));
    failed->reject();
    co_await pause(200);
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[]) { return shots::runDemoTour(argc, argv, {"reports_shots", tour}); }
