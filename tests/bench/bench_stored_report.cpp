// Benchmark of a stored report's PDF from its figures to its file: a month
// of 12 employees paid 10 times, 4 founders, 50 partners paying 3 times and
// 40 expenses, about 20 pages. The target is one second for the whole export.
// Run: QT_QPA_PLATFORM=offscreen TZ=Europe/Paris build/tests/bench_stored_report
#include "documents/pdf_export_service.h"
#include "documents/report_template.h"
#include "documents/stored_report.h"
#include "rules/report_data.h"
#include "support/test_backends.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Dereferences the optional from DateTime::local unchecked. The hour defaults to 0.
DateTime at(int y, int mo, int d, int h = 0) { return *DateTime::local(y, mo, d, h); }

// Four founders, members at 25 percent each so the shares total 100, with no payments. Then 12
// employees with ids "0" to "11", each paid every third day from March 1 to March 28, as n = 9
// gives day 28.
QList<Employee> people()
{
    QList<Employee> list;
    const QStringList founders{"Ama Kouassi", "Yao N'Dri", "Fatou Diallo", "Brivane"};
    for (int i = 0; i < founders.size(); ++i) {
        Employee f;
        f.id = QStringLiteral("f%1").arg(i);
        f.fullName = founders[i];
        f.isMember = true;
        f.sharePercentage = 25;
        list << f;
    }
    for (int i = 0; i < 12; ++i) {
        Employee e;
        e.id = QString::number(i);
        e.fullName = QStringLiteral("Employé numéro %1").arg(i + 1);
        e.position = QStringLiteral("Chargé de clientèle");
        for (int n = 0; n < 10; ++n)
            e.payments << RecordMap{{"amount", 50000 + 1000 * n},
                                    {"isManual", n % 3 == 0},
                                    {"paymentDate", at(2025, 3, 1 + 3 * n, 9).toIso8601()},
                                    {"notes", QStringLiteral("Salaire de mars, versement %1").arg(n + 1)}};
        list << e;
    }
    return list;
}

// Plans alternate by the parity of i: odd partners get "1_year", even ones "lifetime".
// Subscriptions start between January and March 2025.
QList<Partner> partners()
{
    QList<Partner> list;
    for (int i = 0; i < 50; ++i) {
        Partner p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = QStringLiteral("Partenaire %1").arg(i + 1);
        p.company = QStringLiteral("Société %1 SARL").arg(i + 1);
        p.plan = i % 2 ? QStringLiteral("1_year") : QStringLiteral("lifetime");
        // The amount grows by 10,000 per partner. For example, i = 49 gives 1,090,000.
        p.amount = 600000 + 10000 * i;
        p.subscriptionStartDate = at(2025, 1 + i % 3, 1 + i % 28);
        // Project managers cycle through f0 to f2, all founders. The fourth founder manages none.
        p.projectManagerId = QStringLiteral("f%1").arg(i % 3);
        // Every fourth partner, i = 0, 4, …, 48, gets a referrer, which makes 13 of the 50.
        if (i % 4 == 0)
            p.referrerName = QStringLiteral("Apporteur %1").arg(i);
        // Payments fall on March 2, 11 and 20 at 10:00, with amounts 100,000, 100,500 and 101,000.
        for (int n = 0; n < 3; ++n)
            p.payments << RecordMap{{"amount", 100000.0 + 500 * n},
                                    {"paymentDate", at(2025, 3, 2 + 9 * n, 10).toIso8601()},
                                    {"description", QStringLiteral("Versement %1").arg(n + 1)},
                                    {"receiverFounderName", "Ama Kouassi"}};
        p.createdAt = p.updatedAt = *p.subscriptionStartDate;
        list << p;
    }
    return list;
}

QList<Expense> expenses()
{
    QList<Expense> list;
    for (int n = 0; n < 40; ++n) {
        Expense x;
        // The amount cycles through nine steps, from 15,000 at n % 9 = 0 to 35,000 at n % 9 = 8.
        x.amount = 15000 + 2500 * (n % 9);
        x.description = QStringLiteral("Achat de fournitures et abonnement %1").arg(n + 1);
        // The day 1 + n % 31 runs from 1 to 31 and then wraps, so n = 31 falls on March 1 again.
        x.expenseDate = at(2025, 3, 1 + n % 31, 14);
        // Two spenders split each amount 60/40. For example, 15,000 gives 9,000 and 6,000.
        x.spenders << RecordMap{{"name", "Ama Kouassi"}, {"amount", x.amount * 0.6}}
                   << RecordMap{{"name", "Yao N'Dri"}, {"amount", x.amount * 0.4}};
        list << x;
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    // The painting runs under a GUI application, started on the offscreen platform by the Run
    // line.
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // Exports land in the temporary directory, removed at the end of main.
    PdfExportService::overrideFolders(PdfExportService::Folders{dir.path(), dir.path()});
    const QList<Employee> employees = people();
    const QList<Partner> clients = partners();
    const QList<Expense> spending = expenses();
    // A fixed clock keeps the header's generation time the same in every part and run.
    const FixedClock clock(at(2025, 4, 2, 10));
    EnterpriseData enterprise;
    enterprise.name = QStringLiteral("Vodarado Services");
    // The report period runs from March 1 00:00 to March 31 00:00.
    Report report;
    report.name = QStringLiteral("Bilan de mars");
    report.startDate = at(2025, 3, 1);
    report.endDate = at(2025, 3, 31);
    // Called before any timer starts, so whatever it costs on first use is not counted in the
    // figures.
    pdf::fontFamily();

    // The parts, once each, then the whole export a few times.
    QElapsedTimer t;
    t.start();
    // The "figures" time covers both reportdata computations and the assembly of the content from
    // them.
    const ReportContent content =
        storedreport::content(report, reportdata::build(employees, clients, spending, report.startDate, report.endDate),
                              reportdata::buildDistribution(employees, clients, report.startDate, report.endDate));
    const qint64 figures = t.nsecsElapsed();
    t.restart();
    const ReportHeader header{enterprise.name, QImage(), report.startDate, report.endDate, clock.now()};
    // The stored report has its own layout, ReportLayout::storedReport, unlike the employees
    // report's ReportLayout::a.
    const QList<pdf::Page> pages = buildReportDocument(content, header, ReportLayout::storedReport()).layout();
    const qint64 layout = t.nsecsElapsed();
    t.restart();
    const QByteArray bytes = pdf::Document::paint(pages, content.title);
    const qint64 paint = t.nsecsElapsed();
    std::printf("figures %.1f ms, layout %.1f ms (%lld pages), paint %.1f ms (%lld bytes)\n", figures / 1e6,
                layout / 1e6, qint64(pages.size()), paint / 1e6, qint64(bytes.size()));

    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        t.restart();
        // The whole export starts again from the raw lists and the report. It recomputes and
        // repaints each time and writes a new file, whose size is printed.
        const QString path =
            await(storedreport::exportReport(enterprise, employees, clients, spending, report, clock, QString()));
        const double ms = t.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        std::printf("export %d: %.1f ms, %lld bytes\n", run + 1, ms, QFileInfo(path).size());
    }
    std::printf("best export: %.1f ms (target 1000 ms)\n", best);
    // The exit status is 1 when even the best export reaches 1,000 ms.
    return best < 1000 ? 0 : 1;
}
