// The reports page over the embedded store: its statistics, search and
// chips, the create dialog's checks and store, the day picker, the
// deletion and the PDF export.
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "documents/pdf_export_service.h"
#include "kit/section_flows.h"
#include "kit/stat_cards.h"
#include "reports/create_report_dialog.h"
#include "reports/report_date_picker.h"
#include "reports/reports_page.h"
#include "rules/report_data.h"
#include "services/auth_service.h"
#include "support/embedded_data.h"
#include "support/pdf_tools.h"
#include "support/shown_text.h"
#include "support/test_backends.h"
#include "support/event_drain.h"
#include "support/keyboard_mark.h"
#include "support/tab_walk.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <QTimer>

namespace {

const QString kOperator = QStringLiteral("op");

// Dereferences the result of DateTime::local without a check, so callers pass only valid local
// dates. Hour and minute default to zero, so at(2025, 3, 10) is midnight on 10 March 2025, while
// the store's clock reads 9:30 that day.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return *DateTime::local(y, mo, d, h, mi); }

// Each test builds its own World. The order matters: the account is created first, its uid goes
// into the enterprise record as userId, and only then does the boss sign in. After that, PDF
// exports are sent into the test directory and the viewer is replaced by a recorder.
struct World : EmbeddedData {
    // Handed to every page and dialog under test; it points at the store's services, the auth
    // service and its Firestore facade.
    UiContext ctx;
    // Every path the replaced opener received, in call order; exportWritesTheReport counts it.
    QStringList opened;
    // The Downloads folder inside the test directory; export tests compare a written file's
    // directory with it.
    QString exports;

    World() : EmbeddedData(kOperator)
    {
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
        // Waits for the uid because the enterprise record below needs it as userId before the
        // sign-in can find its enterprise.
        const QString uid = await(accounts->createUserApart("boss@op.test", "secret-boss"));
        t.put("Entreprises", kOperator, ValueMap{{"userId", uid}, {"name", "Brivane"}, {"employees", ValueList{}}});
        await(auth->signInWithEmailAndPassword("boss@op.test", "secret-boss"));
        exports = t.dir.filePath(QStringLiteral("Downloads"));
        // Created ahead of time so that exports have a folder to write into and
        // QDir(exports).isEmpty() checks a folder that exists.
        QDir().mkpath(exports);
        PdfExportService::overrideFolders(PdfExportService::Folders{exports,
                                                                    t.dir.filePath(QStringLiteral("Documents"))});
        // Records the path and reports success, so no real viewer starts; a test replaces it with
        // one that returns false to take the "not opened" branch.
        PdfExportService::overrideOpener([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    // The overrides are set through the class rather than an object, so they would outlast this
    // World. The opener also captures this, so resetting both keeps a later test from reaching a
    // destroyed fixture or a removed folder.
    ~World()
    {
        PdfExportService::overrideFolders(std::nullopt);
        PdfExportService::overrideOpener({});
    }

    // Stores a report with a single metric key and equal creation and update times, and returns
    // the id the store assigns. The period defaults to the whole of March 2025;
    // filtersStayAfterReload keeps the id to delete that report.
    QString addReport(const QString &name, const DateTime &created, const DateTime &start = at(2025, 3, 1),
                      const DateTime &end = at(2025, 3, 31))
    {
        Report r;
        r.enterpriseId = kOperator;
        r.name = name;
        r.startDate = start;
        r.endDate = end;
        r.selectedMetrics = {QStringLiteral("expenses")};
        r.createdAt = r.updatedAt = created;
        return await(db->add("Rapports", r.toMap()));
    }
    // One expense of 20000 on 12 March 2025, with one spender, Awa. Her amount is passed through
    // as given: a number gives the "Awa: 15k XOF" line, while the string in
    // exportFailureShowsDialog makes the figures fail.
    void addExpense(const Value &spenderAmount)
    {
        Expense x;
        x.enterpriseId = kOperator;
        x.amount = 20000;
        x.description = QStringLiteral("Fournitures");
        x.expenseDate = at(2025, 3, 12);
        x.spenders = {RecordMap{{"name", "Awa"}, {"amount", spenderAmount}}};
        x.createdAt = x.updatedAt = x.expenseDate;
        await(db->add("Depenses", x.toMap()));
    }
};

void waitReady(ReportsPage &page)
{
    // Polls the model for up to 10 seconds; if Ready never comes, QTRY fails the test there.
    QTRY_VERIFY_WITH_TIMEOUT(page.model().state() == ReportsModel::State::Ready, 10000);
}

// Texts of the visible labels with that object name. Labels flagged "deleted" still belong to rows
// of an earlier build awaiting deleteLater, so they are skipped. A label with a tooltip
// contributes shownToolTip instead of its own text.
QStringList labels(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>(name))
        if (!l->property("deleted").toBool())
            out << (l->toolTip().isEmpty() ? l->text() : shownToolTip(l));
    return out;
}

// Card values in findChildren order; tests read the fourth one as the last report's date, or "N/A"
// with no reports.
QStringList statValues(ReportsPage &page)
{
    QStringList out;
    for (StatCard *c : page.findChildren<StatCard *>())
        out << c->value();
    return out;
}

QString emptyText(ReportsPage &page)
{
    QApplication::processEvents(); // rows of the last build go with deleteLater
    const auto found = page.findChildren<QLabel *>(QStringLiteral("emptyText"));
    return found.isEmpty() ? QString() : found.last()->text();
}

// Searches every widget in the application, not just one page, because a dialog's snack bar can
// live in another window. It relies on each widget named "snackBar" being a QLabel, since the cast
// is unchecked.
QStringList snackTexts()
{
    QStringList out;
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("snackBar"))
            out << static_cast<QLabel *>(w)->text();
    return out;
}

// Only visible windows count, so a sheet that has closed but not yet been deleted is not returned.
// The nullptr result lets QTRY_VERIFY wait for a window to appear or disappear.
template <typename T>
T *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *t = qobject_cast<T *>(w))
                return t;
    return nullptr;
}

} // namespace

class ReportsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyPage();
    void refusedEnterpriseReadOffersRetry();
    void statisticsSearchAndChips();
    void datesShowWhole_data();
    void datesShowWhole();
    void filtersStayAfterReload();
    void createStoresTheReport();
    void createRefusals_data();
    void createRefusals();
    void failedStoreKeepsInputs();
    void picker();
    void dateFieldTakesThePickedDay();
    void createDialogByKeyboard();
    void returnOnAListKeepsTheDay_data();
    void returnOnAListKeepsTheDay();
    void exportWritesTheReport();
    void exportFailureShowsDialog();
    void exportAfterPageClosedShowsNothing();
    void rowTintStaysLight();
};

// With no reports at all, the chip at index 1 still yields "Aucun rapport créé" and not "Aucun
// résultat trouvé". The empty text follows the full list being empty, not the filter result.
void ReportsPageTest::emptyPage()
{
    World w;
    ReportsPage page(w.ctx);
    page.resize(1200, 800);
    page.show();
    waitReady(page);
    QCOMPARE(statValues(page), (QStringList{"0", "0", "0", "N/A"}));
    QCOMPARE(emptyText(page), QStringLiteral("Aucun rapport créé"));
    page.findChildren<QPushButton *>(QStringLiteral("filterChip")).at(1)->click();
    QCOMPARE(emptyText(page), QStringLiteral("Aucun rapport créé"));
}

void ReportsPageTest::refusedEnterpriseReadOffersRetry()
{
    World w;
    bool refuse = true;
    // The hook captures refuse by reference, so setting it to false below lets the retry read the
    // enterprise without installing a new hook.
    w.db->refusalFor = [&refuse](const QString &c) {
        return refuse && c == QLatin1String("Entreprises")
                   ? std::optional<Failure>(Failure::database("permission-denied",
                                                              "Missing or insufficient permissions."))
                   : std::optional<Failure>();
    };
    ReportsPage page(w.ctx);
    page.show();
    QTRY_VERIFY_WITH_TIMEOUT(page.model().state() == ReportsModel::State::Failed, 10000);
    auto *error = page.findChild<QLabel *>(QStringLiteral("loadError"));
    QVERIFY(error->isVisible());
    QVERIFY(error->text().startsWith(QStringLiteral("Impossible de charger les rapports.")));
    refuse = false;
    page.findChild<QPushButton *>(QStringLiteral("retryLoad"))->click();
    waitReady(page);
    QCOMPARE(emptyText(page), QStringLiteral("Aucun rapport créé"));
}

void ReportsPageTest::statisticsSearchAndChips()
{
    World w;
    // The clock reads 10 March 2025, and of the three reports only this one was created in March
    // 2025. Hence the counts 3, 1 and 2, and a last-created date of 2/3/2025, with no leading
    // zeros.
    w.addReport(QStringLiteral("rapport de mars"), at(2025, 3, 2));
    w.addReport(QStringLiteral("Mars de l'an passé"), at(2024, 3, 5)); // period in this month, created last year
    w.addReport(QStringLiteral("Janvier"), at(2025, 1, 9));
    ReportsPage page(w.ctx);
    page.resize(1200, 900);
    page.show();
    waitReady(page);
    QCOMPARE(statValues(page), (QStringList{"3", "1", "2", "2/3/2025"}));
    QApplication::processEvents();
    // Every row shows 11 metrics even though addReport stores a single key in selectedMetrics.
    QCOMPARE(labels(&page, "reportMetrics"), QStringList(3, QStringLiteral("11 métriques incluses")));
    QCOMPARE(labels(&page, "reportPeriod").first(), QStringLiteral("1/3/2025 - 31/3/2025"));

    auto *search = page.findChild<QLineEdit *>(QStringLiteral("reportSearch"));
    // Matching ignores case: "MARS" finds "rapport de mars" and "Mars de l'an passé". "janvier "
    // with its trailing space finds nothing, so the query is not trimmed.
    search->setText(QStringLiteral("MARS"));
    QCOMPARE(page.model().filtered().size(), 2);
    search->setText(QStringLiteral("janvier "));
    QCOMPARE(page.model().filtered().size(), 0);
    QCOMPARE(emptyText(page), QStringLiteral("Aucun résultat trouvé"));
    search->clear();
    // The chip at index 1 keeps only the report created on 2 March 2025, not the one created in
    // March 2024. The chip at index 2 keeps two.
    page.findChildren<QPushButton *>(QStringLiteral("filterChip")).at(1)->click();
    QCOMPARE(page.model().filtered().size(), 1);
    QCOMPARE(page.model().filtered().first().name, QStringLiteral("rapport de mars"));
    page.findChildren<QPushButton *>(QStringLiteral("filterChip")).at(2)->click();
    QCOMPARE(page.model().filtered().size(), 2);
}

void ReportsPageTest::datesShowWhole_data()
{
    // 1024 − 280 = 744 and 1280 − 280 = 1000 pixels for the page itself.
    QTest::addColumn<int>("width");
    // The page beside the 280-pixel sidebar of windows 1024 and 1280 wide.
    QTest::newRow("window of 1024") << 1024 - 280;
    QTest::newRow("window of 1280") << 1280 - 280;
}

// The last report's date and the periods show whole, in the smallest
// window too: a date is never cut inside itself.
void ReportsPageTest::datesShowWhole()
{
    QFETCH(int, width);
    World w;
    w.addReport(QStringLiteral("Rapport mensuel"), at(2025, 11, 18), at(2025, 10, 18), at(2025, 11, 17));
    ReportsPage page(w.ctx);
    page.resize(width, 640);
    page.show();
    waitReady(page);
    drainEvents();
    QStringList dates;
    for (StatCard *c : page.findChildren<StatCard *>()) {
        // QTRY waits until the card shows its full value; the test fails if the shown text stays
        // different.
        QTRY_COMPARE(c->shownValue(), c->value());
        dates << c->shownValue();
    }
    QCOMPARE(dates.last(), QStringLiteral("18/11/2025"));
    for (QLabel *period : page.findChildren<QLabel *>(QStringLiteral("reportPeriod"))) {
        if (period->property("deleted").toBool())
            continue;
        QCOMPARE(period->text(), QStringLiteral("18/10/2025 - 17/11/2025"));
        // Measures the text in the label's own font against its content width, so a period that
        // fits only by being clipped fails.
        QVERIFY(period->fontMetrics().horizontalAdvance(period->text()) <= period->contentsRect().width());
    }
}

void ReportsPageTest::filtersStayAfterReload()
{
    World w;
    const QString id = w.addReport(QStringLiteral("Janvier"), at(2025, 1, 9));
    w.addReport(QStringLiteral("Mars"), at(2025, 3, 2));
    w.addReport(QStringLiteral("Mars bis"), at(2025, 3, 3));
    ReportsPage page(w.ctx);
    page.show();
    waitReady(page);
    // The chip and the search are set before the deletion, so the check below proves both survive
    // the reload. "bis" leaves "Mars bis" out of the two March reports.
    page.findChildren<QPushButton *>(QStringLiteral("filterChip")).at(1)->click();
    page.findChild<QLineEdit *>(QStringLiteral("reportSearch"))->setText(QStringLiteral("bis"));
    // A Report carrying only its id is enough for the model to delete it.
    Report janvier;
    janvier.id = id;
    await(page.model().deleteReport(janvier));
    QCOMPARE(page.model().reports().size(), 2);
    QCOMPARE(page.model().filtered().size(), 1);
    QCOMPARE(page.model().filtered().first().name, QStringLiteral("Mars bis"));
    // The confirmation: dismissed, nothing goes; confirmed, the report goes.
    Report mars = page.model().reports().first();
    // page.deleteReport opens the confirmation sheet and awaits its answer, so the reply has to be
    // armed before the call. A timer polls every 20 ms for the visible "deleteReportDialog" and
    // answers it: 0 rejects, any other value is passed to done(). Parenting the timer to the page
    // frees it even if no sheet ever shows.
    const auto answer = [&page](int result) {
        auto *timer = new QTimer(&page);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, result] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *sheet = qobject_cast<DialogSheet *>(w);
                if (!sheet || sheet->objectName() != QLatin1String("deleteReportDialog") || !sheet->isVisible())
                    continue;
                result ? sheet->done(result) : sheet->reject();
                // deleteLater only takes effect after this slot returns, so stopping the timer
                // afterwards is still valid.
                timer->deleteLater();
                timer->stop();
                return;
            }
        });
        timer->start();
    };
    answer(0);
    await(page.deleteReport(mars));
    QCOMPARE(page.model().reports().size(), 2);
    answer(1);
    await(page.deleteReport(mars));
    // QTRY because the list may refresh after the awaited deletion returns.
    QTRY_COMPARE(page.model().reports().size(), 1);
    // A failed deletion is told, not swallowed.
    w.db->refusalFor = [](const QString &c) {
        return c == QLatin1String("Rapports") ? std::optional<Failure>(Failure::database("unavailable", "down"))
                                              : std::optional<Failure>();
    };
    QVERIFY(!failureOf(page.model().deleteReport(page.model().reports().first())).isEmpty());
}

void ReportsPageTest::createStoresTheReport()
{
    World w;
    w.addExpense(15000.0);
    ReportsPage page(w.ctx);
    page.resize(1200, 800);
    page.show();
    waitReady(page);
    QList<Report> created;
    const ReportsModel *model = &page.model();
    // The report data comes from the page's own model, so the stored data can be compared with a
    // fresh computation below.
    CreateReportDialog dialog(
        &page, *w.ctx.firestore, page.model().enterpriseId(),
        [model](const DateTime &s, const DateTime &e) { return model->buildReportData(s, e); }, w.t.clock,
        [&](const Report &r) { created << r; });
    dialog.show();
    // A name of spaces only is accepted and stored as it is, whereas the empty name in
    // createRefusals is refused.
    dialog.nameField()->setText(QStringLiteral("   "));
    dialog.setStart(w.t.clock.now()); // confirmed without a tap: 9:30
    dialog.setEnd(at(2025, 3, 10));   // tapped: midnight of the same day
    QCOMPARE(dialog.startField()->shownText(), QStringLiteral("10/3/2025"));
    // The end, midnight on 10 March, lies before the 9:30 start, yet the report is created. The
    // dates are compared by day, unlike the "end before start" row, which ends on the day before.
    await(dialog.createReport());
    QCOMPARE(created.size(), 1);
    QVERIFY(!dialog.isVisible());
    const ValueMap stored = w.t.read("Rapports", created.first().id);
    const Report back = Report::fromMap(stored, created.first().id);
    QCOMPARE(back.name, QStringLiteral("   "));
    // The dialog stores every catalogue key, not a chosen subset, with 19 data entries equal to
    // the model's result for the same period.
    QCOMPARE(back.selectedMetrics, reportdata::catalogueKeys());
    QCOMPARE(back.data.size(), 19);
    QCOMPARE(back.data, page.model().buildReportData(back.startDate, back.endDate));
    QVERIFY(snackTexts().contains(QStringLiteral("Rapport créé avec succès")));
}

void ReportsPageTest::createRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<DateTime>>("start");
    QTest::addColumn<std::optional<DateTime>>("end");
    // Each row leaves out one required input, or ends one day before it starts, a minute before
    // midnight.
    QTest::newRow("no name") << QString() << std::optional(at(2025, 3, 1)) << std::optional(at(2025, 3, 2));
    QTest::newRow("no start") << "R" << std::optional<DateTime>() << std::optional(at(2025, 3, 2));
    QTest::newRow("no end") << "R" << std::optional(at(2025, 3, 1)) << std::optional<DateTime>();
    QTest::newRow("end before start") << "R" << std::optional(at(2025, 3, 2)) << std::optional(at(2025, 3, 1, 23, 59));
}

void ReportsPageTest::createRefusals()
{
    QFETCH(QString, name);
    QFETCH(std::optional<DateTime>, start);
    QFETCH(std::optional<DateTime>, end);
    World w;
    QWidget anchor;
    anchor.show();
    bool called = false;
    CreateReportDialog dialog(
        &anchor, *w.ctx.firestore, kOperator, [](const DateTime &, const DateTime &) { return ValueMap{}; }, w.t.clock,
        [&](const Report &) { called = true; });
    dialog.show();
    dialog.nameField()->setText(name);
    dialog.setStart(start);
    dialog.setEnd(end);
    // Refused before any write: the callback is not called, a snack asks for all fields, and
    // reading the enterprise's reports back finds none.
    await(dialog.createReport());
    QVERIFY(!called);
    QVERIFY(snackTexts().contains(QStringLiteral("Veuillez remplir tous les champs")));
    QVERIFY(await(w.ctx.firestore->getReports(kOperator)).isEmpty());
}

void ReportsPageTest::failedStoreKeepsInputs()
{
    World w;
    QWidget anchor;
    anchor.show();
    // Only writes to "Rapports" fail; the enterprise and other collections still answer.
    w.db->refusalFor = [](const QString &c) {
        return c == QLatin1String("Rapports") ? std::optional<Failure>(Failure::database("unavailable", "store down"))
                                              : std::optional<Failure>();
    };
    bool called = false;
    CreateReportDialog dialog(
        &anchor, *w.ctx.firestore, kOperator, [](const DateTime &, const DateTime &) { return ValueMap{}; }, w.t.clock,
        [&](const Report &) { called = true; });
    dialog.show();
    dialog.nameField()->setText(QStringLiteral("Mars"));
    dialog.setStart(at(2025, 3, 1));
    dialog.setEnd(at(2025, 3, 31));
    await(dialog.createReport());
    QVERIFY(!called);
    // On a failed store the dialog stays open, the create button is enabled and both inputs are
    // kept, so the user can retry. The snack starts with the fixed prefix, and on failure every
    // snack is printed.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.createButton()->isEnabled());
    QCOMPARE(dialog.nameField()->text(), QStringLiteral("Mars"));
    QCOMPARE(dialog.endField()->shownText(), QStringLiteral("31/3/2025"));
    const QStringList snacks = snackTexts();
    QVERIFY2(std::any_of(snacks.begin(), snacks.end(),
                         [](const QString &s) {
                             return s.startsWith(QStringLiteral("Erreur: Failed to create report: "));
                         }),
             qPrintable(snacks.join(" | ")));
}

void ReportsPageTest::picker()
{
    FixedClock clock(at(2025, 3, 10, 9, 30));
    QWidget anchor;
    // With no initial date, the selection is the clock's full time, 9:30 included. The year list
    // runs from the 2020 minimum through the clock's 2025, six entries, and day 10 shows as Chosen
    // rather than Today.
    ReportDatePicker fresh(&anchor, std::nullopt, at(2020, 1, 1), clock.now(), clock);
    QCOMPARE(fresh.selectedDate(), clock.now()); // time of day kept
    QCOMPARE(fresh.yearList()->count(), 6);      // 2020 to 2025
    QCOMPARE(fresh.look(10), ReportDatePicker::Look::Chosen);

    ReportDatePicker picker(&anchor, at(2024, 1, 5), at(2020, 1, 1), clock.now(), clock);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a user's
    // choice would. Index 1 is February, and index 0 is January.
    picker.monthList()->setCurrentIndex(1);
    Q_EMIT picker.monthList()->activated(1);
    // One cell per day of the shown month, with no padding: 29 for February 2024, a leap year, and
    // 28 for February 2025.
    QCOMPARE(picker.cells().size(), 29); // February 2024
    Q_EMIT picker.yearList()->activated(picker.yearList()->findData(2025));
    QCOMPARE(picker.cells().size(), 28);
    Q_EMIT picker.monthList()->activated(2);
    QCOMPARE(picker.look(10), ReportDatePicker::Look::Today);
    Q_EMIT picker.yearList()->activated(picker.yearList()->findData(2024));
    Q_EMIT picker.monthList()->activated(0);
    QCOMPARE(picker.look(5), ReportDatePicker::Look::Chosen);
    // Cells are zero-based, so index 30 is day 31.
    picker.cells().at(30)->click(); // 31 January
    // April has 30 cells and none is Chosen, and the selection stays 31 January. Browsing to a
    // month without a 31st neither moves nor clamps the chosen day.
    Q_EMIT picker.monthList()->activated(3);
    QCOMPARE(picker.cells().size(), 30);
    for (int day = 1; day <= 30; ++day)
        QVERIFY(picker.look(day) != ReportDatePicker::Look::Chosen);
    QCOMPARE(picker.selectedDate(), at(2024, 1, 31));

    // Its header: the calendar in its tinted square, and a close icon that
    // closes with no day.
    QVERIFY(picker.findChild<QWidget *>(QStringLiteral("dialogTitleIcon")));
    picker.open();
    QTRY_VERIFY(picker.isVisible());
    auto *close = picker.findChild<QPushButton *>(QStringLiteral("dialogClose"));
    QVERIFY(close);
    close->click();
    QVERIFY(!picker.isVisible());
    QCOMPARE(picker.result(), int(DialogSheet::kDismissed));
}

namespace {
// The create dialog over a window of its own, shown.
struct ShownCreateDialog {
    // Declared before dialog, so it exists when dialog is built with it and is destroyed after
    // dialog.
    QWidget anchor;
    CreateReportDialog dialog;
    explicit ShownCreateDialog(World &w)
        : dialog(
            &anchor, *w.ctx.firestore, kOperator, [](const DateTime &, const DateTime &) { return ValueMap{}; },
            w.t.clock, [](const Report &) {})
    {
        anchor.show();
        dialog.show();
    }
};
} // namespace

void ReportsPageTest::dateFieldTakesThePickedDay()
{
    World w;
    ShownCreateDialog shown(w);
    CreateReportDialog &dialog = shown.dialog;
    // "Sélectionner" stands in for a field that has no date.
    QCOMPARE(dialog.endField()->shownText(), QStringLiteral("Sélectionner"));
    dialog.endField()->click();
    QTRY_VERIFY(topLevel<ReportDatePicker>(QStringLiteral("reportDatePicker")));
    auto *picker = topLevel<ReportDatePicker>(QStringLiteral("reportDatePicker"));
    QCOMPARE(picker->yearList()->count(), 6); // 2020 to the clock's 2025
    // The picker opens on the clock's month, so index 4 is 5 March 2025. A tapped day is stored at
    // midnight, unlike the clock time a fresh picker holds.
    picker->cells().at(4)->click();
    picker->confirmButton()->click();
    QTRY_COMPARE(dialog.endField()->shownText(), QStringLiteral("5/3/2025"));
    QCOMPARE(*dialog.endField()->date(), at(2025, 3, 5));
    // Cancelled: the field keeps its day.
    dialog.endField()->click();
    QTRY_VERIFY(topLevel<ReportDatePicker>(QStringLiteral("reportDatePicker")));
    topLevel<ReportDatePicker>(QStringLiteral("reportDatePicker"))->reject();
    drainEvents();
    QCOMPARE(dialog.endField()->shownText(), QStringLiteral("5/3/2025"));
}

// The dialog opens on the name, not on its close icon; Tab reaches the
// name, both days and the buttons; a day's picker opened from the keyboard
// opens on its year and, closed by Escape, gives the focus back to its day
// with its mark.
void ReportsPageTest::createDialogByKeyboard()
{
    World w;
    ShownCreateDialog shown(w);
    CreateReportDialog &dialog = shown.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Keyboard focus needs an active window; this makes the dialog one even when the platform
    // doesn't raise it.
    QApplication::setActiveWindow(&dialog);
    QTRY_COMPARE(QApplication::focusWidget(), dialog.nameField());
    QCOMPARE(tabWalk(dialog.nameField()),
             (QStringList{"reportName", "dateField", "dateField", "Annuler", "Créer le rapport", "dialogClose"}));
    // Two Tabs go from the name past the start field to the end field, matching the order tabWalk
    // reported.
    QTest::keyClick(dialog.nameField(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.endField());
    QTest::keyClick(dialog.endField(), Qt::Key_Space);
    QTRY_VERIFY(topLevel<ReportDatePicker>(QStringLiteral("reportDatePicker")));
    auto *picker = topLevel<ReportDatePicker>(QStringLiteral("reportDatePicker"));
    QTRY_COMPARE(QApplication::focusWidget(), picker->yearList());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!picker->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), dialog.endField());
    QVERIFY(keyMarked(dialog.endField()));
}

void ReportsPageTest::returnOnAListKeepsTheDay_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("Année") << "yearList";
    QTest::newRow("Mois") << "monthList";
}

// The keyboard on the picker's year list (where it opens) or month list:
// an arrow shows another month, Return chooses no day (not the first of
// the grid, as a dialog's default button would); "Confirmer" gives the
// day chosen before.
void ReportsPageTest::returnOnAListKeepsTheDay()
{
    QFETCH(QString, list);
    World w;
    ShownCreateDialog shown(w);
    CreateReportDialog &dialog = shown.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    // TabFocusReason gives the field focus as if reached by keyboard, so Space opens its picker
    // the same way as in createDialogByKeyboard.
    dialog.endField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog.endField(), Qt::Key_Space);
    QTRY_VERIFY(topLevel<ReportDatePicker>(QStringLiteral("reportDatePicker")));
    auto *picker = topLevel<ReportDatePicker>(QStringLiteral("reportDatePicker"));
    QTRY_COMPARE(QApplication::focusWidget(), picker->yearList());
    const DateTime before = picker->selectedDate();
    QCOMPARE(before, w.t.clock.now());
    auto *box = picker->findChild<QComboBox *>(list);
    // The picker opens on the year list, so one Tab is needed to reach the month list.
    if (box != picker->yearList())
        QTest::keyClick(picker->yearList(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box);
    // Neither Return nor keypad Enter closes the picker or picks the grid's first day.
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    drainEvents();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->selectedDate(), before);
    QTest::keyClick(box, Qt::Key_Up); // 2024, or February
    // shownYear × 100 + shownMonth: Up on the year list gives 2024 × 100 + 3 = 202403, and Up on
    // the month list gives 2025 × 100 + 2 = 202502.
    QCOMPARE(picker->shownYear() * 100 + picker->shownMonth(), box == picker->yearList() ? 202403 : 202502);
    QTest::keyClick(box, Qt::Key_Return);
    drainEvents();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->selectedDate(), before);
    QCOMPARE(QApplication::focusWidget(), box);
    picker->confirmButton()->click();
    // The day chosen before, the clock's 10 March, is what Confirmer gives, even after browsing
    // away from its month.
    QTRY_COMPARE(dialog.endField()->shownText(), QStringLiteral("10/3/2025"));
}

void ReportsPageTest::exportWritesTheReport()
{
    World w;
    w.addExpense(15000.0);
    ReportsPage page(w.ctx);
    page.show();
    waitReady(page);
    Report r;
    // The report is never stored; its name checks that ':' and '/' become '_' in the file name:
    // "Bilan: T1/2025" turns into "Bilan_ T1_2025".
    r.name = QStringLiteral("Bilan: T1/2025");
    r.startDate = at(2025, 3, 1);
    r.endDate = at(2025, 3, 31);
    const QString path = await(page.model().exportReport(r));
    QCOMPARE(QFileInfo(path).dir().path(), w.exports);
    QCOMPARE(QFileInfo(path).fileName(),
             QStringLiteral("Rapport_Bilan_ T1_2025_%1.pdf").arg(w.t.clock.now().millisecondsSinceEpoch()));
    // The figures of the lists the page loaded, computed again.
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const QString &t :
         {QStringLiteral("Bilan: T1/2025"), QStringLiteral("Brivane"), QStringLiteral("1 dépense(s)"),
          QStringLiteral("-20k XOF"), QStringLiteral("Awa: 15k XOF")})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral("\n") + text));

    await(page.exportReportPdf(r));
    QTRY_VERIFY(topLevel<DialogSheet>(QStringLiteral("exportResult")));
    auto *dialog = topLevel<DialogSheet>(QStringLiteral("exportResult"));
    QStringList texts;
    for (QLabel *l : dialog->findChildren<QLabel *>())
        if (l->isVisible())
            texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Export réussi !")));
    QVERIFY(texts.contains(QStringLiteral("Votre rapport a été exporté avec succès")));
    QVERIFY(texts.contains(QStringLiteral("Attention")));
    // "Ouvrir" closes the sheet, then opens the file.
    dialog->findChild<QPushButton *>(QStringLiteral("openExport"))->click();
    QTRY_COMPARE(w.opened.size(), 1);
    QCOMPARE(QFileInfo(w.opened.first()).dir().path(), w.exports);
    QTRY_VERIFY(!topLevel<DialogSheet>(QStringLiteral("exportResult")));

    // Without a viewer, "Ouvrir" says where the saved file is.
    PdfExportService::overrideOpener([](const QString &) { return false; });
    await(page.exportReportPdf(r));
    QTRY_VERIFY(topLevel<DialogSheet>(QStringLiteral("exportResult")));
    topLevel<DialogSheet>(QStringLiteral("exportResult"))
        ->findChild<QPushButton *>(QStringLiteral("openExport"))
        ->click();
    const auto told = [&] {
        // Only the page's window is searched; the expected text is built from the path returned by
        // the first export.
        for (QLabel *bar : page.window()->findChildren<QLabel *>(QStringLiteral("snackBar")))
            if (bar->text() == section::notOpenedText(path))
                return true;
        return false;
    };
    QTRY_VERIFY(told());
}

void ReportsPageTest::exportFailureShowsDialog()
{
    World w;
    // The spender amount is a string, so the figures cannot be computed. A failure sheet is shown
    // instead, and no file reaches the exports folder.
    w.addExpense(Value(QStringLiteral("15000")));
    ReportsPage page(w.ctx);
    page.show();
    waitReady(page);
    Report r;
    r.name = QStringLiteral("Mars");
    r.startDate = at(2025, 3, 1);
    r.endDate = at(2025, 3, 31);
    await(page.exportReportPdf(r)); // never raises
    QTRY_VERIFY(topLevel<DialogSheet>(QStringLiteral("exportResult")));
    auto *dialog = topLevel<DialogSheet>(QStringLiteral("exportResult"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Échec de l'export"));
    // The error's text alone.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("exportText"))->text(),
             QStringLiteral("Les chiffres du rapport n'ont pas pu être calculés : une donnée enregistrée "
                            "n'a pas la forme attendue (le détail est dans le journal)."));
    QVERIFY(QDir(w.exports).isEmpty());
}

void ReportsPageTest::exportAfterPageClosedShowsNothing()
{
    World w;
    // Allocated with new so it can be deleted while the export task is still running.
    auto *page = new ReportsPage(w.ctx);
    page->show();
    waitReady(*page);
    Report r;
    r.name = QStringLiteral("Mars");
    r.startDate = at(2025, 3, 1);
    r.endDate = at(2025, 3, 31);
    // The rendering runs on its own thread: the page goes before it ends.
    QCoro::Task<void> running = page->exportReportPdf(r);
    delete page;
    // The task is awaited after the page is gone. The file is still written, exactly one, but no
    // result sheet appears, since nothing is left to show it.
    await(std::move(running));
    QTRY_COMPARE(QDir(w.exports).entryList(QDir::Files).size(), 1);
    drainEvents();
    QVERIFY(!topLevel<DialogSheet>(QStringLiteral("exportResult")));
}

// Under the pointer a row fades to a light accent tint: every step of the
// fade is light, the faintest too (style sheets read an opacity of 1 in
// "rgba()" as a fraction, that is opaque).
void ReportsPageTest::rowTintStaysLight()
{
    World w;
    w.addReport(QStringLiteral("Janvier"), at(2025, 1, 9));
    ReportsPage page(w.ctx);
    page.resize(1200, 800);
    page.show();
    waitReady(page);
    QWidget *row = nullptr;
    QTRY_VERIFY((row = page.findChild<QWidget *>(QStringLiteral("reportRow"))) && row->isVisible());
    auto *fade = row->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(fade);
    // The row drawn alone: its background as it covers what lies behind.
    // Every step is at most the end's tint, which is light (about 5 % of the
    // accent; a build with the sanitizers composes the row's background
    // twice, so the bound is the end's tint as drawn, not a number).
    const QPoint corner(row->width() - 2, 2);
    QList<std::pair<int, QRgb>> steps;
    // Drives the fade by hand every 6 ms up to its duration, letting each step repaint before the
    // grab.
    for (int ms = 0; ms <= fade->duration(); ms += 6) {
        fade->setCurrentTime(ms);
        drainEvents();
        steps.append({ms, row->grab().toImage().pixel(corner)});
    }
    fade->setCurrentTime(fade->duration());
    drainEvents();
    const int end = qAlpha(row->grab().toImage().pixel(corner));
    // 5 % of 255 is about 13; composed twice, 1 − 0.95² ≈ 9.75 %, about 25, so 26 bounds the end
    // alpha. Above zero means the tint is actually drawn.
    QVERIFY2(end > 0 && end <= 26, qPrintable(QString::number(end))); // the tint is there at the end, light
    for (const auto &[ms, seen] : std::as_const(steps))
        QVERIFY2(qAlpha(seen) <= end, qPrintable(QStringLiteral("%1 ms: #%2").arg(ms).arg(seen, 8, 16)));
}

// QTEST_MAIN provides main with a QApplication. The moc include is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(ReportsPageTest)
#include "tst_reports_page.moc"
