// Benchmark of the employees report from its figures to its file: 600
// payments of 20 employees in one month, about 20 pages. The target is one
// second for the whole export.
// Run: QT_QPA_PLATFORM=offscreen build/tests/bench_reports
#include "documents/pdf_export_service.h"
#include "documents/period_reports.h"
#include "documents/report_template.h"
#include "rules/employees_report.h"
#include "support/test_backends.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Dereferences the optional from DateTime::local unchecked. The hour defaults to 0, so period
// bounds land at midnight.
DateTime at(int y, int mo, int d, int h = 0) { return *DateTime::local(y, mo, d, h); }

// 20 employees with 30 payments each, all in March 2025 at 09:00 on days 1 to 30, give the 600
// rows. Salaries rise by 5,000 per employee, from 150,000 to 245,000.
QList<Employee> staff()
{
    QList<Employee> list;
    for (int i = 0; i < 20; ++i) {
        Employee e;
        e.id = QString::number(i);
        e.fullName = QStringLiteral("Employé numéro %1").arg(i + 1);
        // The one %1 placeholder is repeated, so each occurrence gets the same 10 + i, which
        // ranges from 10 to 29.
        e.contact = QStringLiteral("+225 07 %1 %1 %1").arg(10 + i);
        e.position = QStringLiteral("Chargé de clientèle");
        e.monthlySalary = 150000 + 5000 * i;
        e.employmentStartDate = at(2023, 1 + i % 12, 3);
        for (int n = 0; n < 30; ++n)
            e.payments << RecordMap{{"amount", 50000 + 1000 * n},
                                    {"isManual", n % 3 == 0},
                                    {"paymentDate", at(2025, 3, 1 + n, 9).toIso8601()},
                                    {"notes", QStringLiteral("Salaire de mars, versement %1").arg(n + 1)}};
        list << e;
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    // The PDF painting runs under a GUI application. The Run line starts it on the offscreen
    // platform, so no display is needed.
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // Both export folders point into the temporary directory, which is removed when dir goes out
    // of scope at the end of main.
    PdfExportService::overrideFolders(PdfExportService::Folders{dir.path(), dir.path()});
    const QList<Employee> employees = staff();
    // A fixed clock keeps the generation time in the header identical across the parts and every
    // export.
    const FixedClock clock(at(2025, 4, 2, 10));
    EnterpriseData enterprise;
    enterprise.name = QStringLiteral("Vodarado Services");
    // Called once before any timer starts, so whatever it costs on first use is not counted in the
    // first measurement.
    pdf::fontFamily();

    // The parts, once each, then the whole export a few times.
    QElapsedTimer t;
    t.start();
    // The period ends at March 31 00:00, but the last payment is on day 30, so all 600 payments
    // are inside it.
    const ReportContent content = EmployeesReport::compute(employees, at(2025, 3, 1), at(2025, 3, 31)).content();
    const qint64 figures = t.nsecsElapsed();
    t.restart();
    const ReportHeader header{enterprise.name, QImage(), at(2025, 3, 1), at(2025, 3, 31), clock.now()};
    // Layout is timed apart from painting. The page count it returns is printed with it.
    const QList<pdf::Page> pages = buildReportDocument(content, header, ReportLayout::a()).layout();
    const qint64 layout = t.nsecsElapsed();
    t.restart();
    const QByteArray bytes = pdf::Document::paint(pages, content.title);
    const qint64 paint = t.nsecsElapsed();
    std::printf("figures %.1f ms, layout %.1f ms (%lld pages), paint %.1f ms (%lld bytes)\n", figures / 1e6,
                layout / 1e6, qint64(pages.size()), paint / 1e6, qint64(bytes.size()));

    double best = 1e9;
    // Each export goes through reports::exportEmployees, which computes, lays out and paints
    // again. It writes a file in the temporary folder, whose size is printed.
    for (int run = 0; run < 5; ++run) {
        t.restart();
        const QString path =
            await(reports::exportEmployees(enterprise, employees, at(2025, 3, 1), at(2025, 3, 31), clock, QString()));
        const double ms = t.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        std::printf("export %d: %.1f ms, %lld bytes\n", run + 1, ms, QFileInfo(path).size());
    }
    std::printf("best export: %.1f ms (target 1000 ms)\n", best);
    // The exit status is 1 when even the best export reaches 1,000 ms.
    return best < 1000 ? 0 : 1;
}
