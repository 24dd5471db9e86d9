// The dashboard section of the main page over the embedded store: its
// tiles, the period selector, the pie's touched slice, the empty states,
// and the errors of a failed load and of data that cannot be counted.
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_visuals.h"
#include "dashboard/recent_activity.h"
#include "kit/startup_probe.h"
#include "shell/home_page.h"
#include "support/page_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {

// Signs in the account "owner", whose third field "Mariam" is the name the dashboard subtitle
// greets, and links its profile to "ent1", the one enterprise id that enterprise(), partner() and
// expense() all write under.
struct Fixture : PageFixture {
    Fixture()
    {
        t.accounts.user = AuthUser{"owner", std::nullopt, QStringLiteral("Mariam")};
        t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
    }

    // The enterprise, with its staff; the clock stands on Monday 10 March
    // 2025, 9:30.
    void enterprise(const QString &name, const QList<Employee> &staff = {})
    {
        // Employees are embedded in the enterprise document as a list of maps, each carrying its
        // id next to the fields from toMap().
        ValueList employees;
        for (const Employee &e : staff) {
            ValueMap element{{"id", e.id}};
            for (const auto &entry : e.toMap())
                element.insert(entry.first, entry.second);
            employees.append(element);
        }
        // The userId "owner" matches the signed-in account, so this enterprise is the one the main
        // page loads.
        t.put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", name}, {"employees", employees}});
    }
    // The partner's amount is what it owes in all; the remaining tile subtracts its recorded
    // payments, so 1 000 000 with 300 000 and 100 000 paid leaves 600 000.
    void partner(const QString &id, double amount, RecordList payments)
    {
        Partner p;
        p.enterpriseId = "ent1";
        p.company = "Boutique " + id;
        p.amount = amount;
        p.payments = std::move(payments);
        // Creation on 1 June 2024 puts every partner before each period the tests select.
        p.createdAt = *DateTime::local(2024, 6, 1);
        p.updatedAt = p.createdAt;
        t.put("Partenaires", id, p.toMap());
    }
    // One date serves as expense, creation and update date, so the expense falls in whichever
    // period contains it.
    void expense(const QString &id, double amount, const DateTime &date)
    {
        Expense x;
        x.enterpriseId = "ent1";
        x.amount = amount;
        x.description = "Loyer";
        x.expenseDate = date;
        x.createdAt = date;
        x.updatedAt = date;
        t.put("Depenses", id, x.toMap());
    }
};

// Builds a staff member with the given payments; the name "Awa Ndiaye" is what the activity
// tooltip later shows.
Employee salaried(const QString &id, RecordList payments)
{
    Employee e;
    e.id = id;
    e.enterpriseId = "ent1";
    e.fullName = "Awa Ndiaye";
    e.createdAt = *DateTime::local(2024, 1, 1);
    e.updatedAt = e.createdAt;
    e.payments = std::move(payments);
    return e;
}

// The amount is a Value so a test can store text instead of a number; every payment shares the id
// "1", and isManual defaults to true.
RecordMap payment(const Value &amount, const QString &date, bool manual = true)
{
    return RecordMap{{"id", "1"}, {"amount", amount}, {"paymentDate", date}, {"isManual", manual}};
}

// Opens the main page in a 1400 x 900 window; tiles() keys the metrics by label, so two tiles with
// the same label would count as one, and the count of 8 checked below relies on distinct labels.
struct Shown {
    QWidget window;
    HomePage *page;
    explicit Shown(Fixture &f)
    {
        page = new HomePage(f.ctx, false, &window);
        window.resize(1400, 900);
        page->resize(1400, 900);
        window.show();
    }
    // Null until the main page has built its dashboard section, which is why the tests poll it
    // with QTRY_VERIFY.
    DashboardPage *dashboard() const { return page->findChild<DashboardPage *>(); }
    QMap<QString, DashboardMetric *> tiles() const
    {
        QMap<QString, DashboardMetric *> out;
        for (DashboardMetric *m : page->findChildren<DashboardMetric *>())
            out.insert(m->label(), m);
        return out;
    }
};

// Sends a buttonless mouse move straight to the widget; sendEvent delivers it synchronously, so
// the widget's hover state can be checked on the next line.
void hover(QWidget *widget, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A point inside the ring of the slice that starts at the top, whatever
// the pie's scale.
QPointF onFirstSlice(OutflowPie *pie)
{
    // Room is half the pie's smaller side less 2 px; fit shrinks the offset when that room is
    // smaller than the hole plus the touched radius, and never exceeds 1.
    const double room = std::min(pie->width(), pie->height()) / 2.0 - 2;
    const double fit = std::min(1.0, room / (OutflowPie::kHoleRadius + OutflowPie::kTouchedRadius));
    // The point sits (kHoleRadius + 25) px above centre, scaled by fit, and 8 px to the right, off
    // the vertical line where the first slice starts.
    return QRectF(pie->rect()).center() + QPointF(8, -(OutflowPie::kHoleRadius + 25) * fit);
}

} // namespace

class TestDashboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figuresOfTheLoadedLists();
    void figuresWholeInTheDefaultWindow_data();
    void figuresWholeInTheDefaultWindow();
    void periodSelectorReplacesTheFigures();
    void emptyEnterprise();
    void loneSalarySliceIsTheOneTouched();
    void amountOfTheWrongKindShowsTheError();
    void failedLoadShowsTheErrorWithRetry();
    void frenchWhateverTheSystemLocale();
    void periodListIsReadable();
    void overflowingSumSaysSo();
    void chartStaysAboveZero();
    void figuresMarkWaitsForTheTilesToShow();
};

void TestDashboard::figuresOfTheLoadedLists()
{
    Fixture f;
    // One salary of 200 000 on 5 March, partner payments of 300 000 on 3 March and 100 000 on 3
    // February, and an expense of 50 000 on 4 March: the sums checked below come from these.
    f.enterprise("Kora Services", {salaried("e1", {payment(200000.0, "2025-03-05T10:00:00")})});
    f.partner("p1", 1000000, {payment(300000.0, "2025-03-03T10:00:00"), payment(100000.0, "2025-02-03T10:00:00")});
    f.expense("x1", 50000, *DateTime::local(2025, 3, 4, 12));
    Shown s(f);
    QTRY_VERIFY(s.dashboard());
    QTRY_VERIFY(!s.page->model().loading());
    DashboardShell *shell = s.dashboard()->shell();
    QCOMPARE(shell->title(), QStringLiteral("Kora Services"));
    QCOMPARE(shell->subtitle(), QStringLiteral("Bonjour, Mariam  \u2022  lundi 10 mars 2025"));
    // The selector opens on "Ce mois", so the current period runs from 1 to 10 March and the
    // previous one is February.
    QCOMPARE(shell->periodSelector()->currentText(), QStringLiteral("Ce mois"));

    const auto tiles = s.tiles();
    QCOMPARE(tiles.size(), 8);
    // Amounts group thousands with a narrow no-break space.
    const QChar nnbsp(0x202F);
    QCOMPARE(tiles["Revenus entrants"]->valueText(), QString("300") + nnbsp + "000 F CFA");
    // Incoming is 300 000 this month against 100 000 in February: (300 000 - 100 000) / 100 000
    // gives +200.0 %.
    QCOMPARE(tiles["Revenus entrants"]->comparison(), QStringLiteral("+200.0 %"));
    // Outflow adds the 200 000 salary and the 50 000 expense.
    QCOMPARE(tiles["Sorties de trésorerie"]->valueText(), QString("250") + nnbsp + "000 F CFA");
    QCOMPARE(tiles["Montant restant à recevoir"]->valueText(), QString("600") + nnbsp + "000 F CFA");
    // The remaining amount went from 900 000 at the end of February to 600 000: -300 000 / 900 000
    // gives -33.3 %, and a fall shows a red chip.
    QCOMPARE(tiles["Montant restant à recevoir"]->comparison(), QStringLiteral("-33.3 %"));
    QCOMPARE(tiles["Montant restant à recevoir"]->chipColour(), QColor(0xEF, 0x44, 0x44));
    QCOMPARE(tiles["Employés"]->valueText(), QStringLiteral("1"));
    QCOMPARE(tiles["Revenus entrants"]->caption(), QStringLiteral("Revenus encaissés sur la période"));

    // The chart's read-out of 3 March: each series' name and amount.
    auto *chart = s.page->findChild<CashFlowChart *>();
    // One point a day from 1 to 10 March.
    QCOMPARE(chart->data().series[0].size(), 10);
    QTRY_VERIFY(chart->width() > 200);
    const double plotWidth = chart->width() - CashFlowChart::kLeftAxis - 8;
    // With 10 points spread over 9 intervals of the plot, the x at 2/9 of its width is index 2,
    // that is 3 March.
    chart->hoverAt(QPointF(CashFlowChart::kLeftAxis + plotWidth * 2 / 9, 100));
    QCOMPARE(chart->hoveredIndex(), 2);
    QCOMPARE(chart->readOut(), (QStringList{"Entrées\n300" + QString(nnbsp) + "000 F CFA", "Sorties\n0 F CFA",
                                            "Entrées précédentes\n0 F CFA", "Sorties précédentes\n0 F CFA"}));
    // A point left of kLeftAxis lies outside the plot, so no index is hovered.
    chart->hoverAt(QPointF(2, 2)); // on the axis labels: nothing
    QCOMPARE(chart->hoveredIndex(), -1);

    // The activity lists every movement, newest first.
    auto *activity = s.page->findChild<RecentActivity *>();
    QVERIFY(activity);
    // Four movements: the salary, the two partner payments and the expense; the salary of 5 March
    // is the newest.
    QCOMPARE(activity->feed().size(), 4);
    QCOMPARE(activity->feed().at(0).title, QStringLiteral("Salaire payé"));
    QCOMPARE(RecentActivity::tooltipOf(activity->feed().at(0)), QStringLiteral("Salaire payé \u00B7 Awa Ndiaye"));
}

// On a laptop's default window every tile shows its label and amount whole,
// however large the amounts; in the smallest window (a screen of 1024 x 600,
// with or without a panel) the amounts still read whole, while a long label
// may be cut.
void TestDashboard::figuresWholeInTheDefaultWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("labelsWhole");
    // Each row gives the window size and whether every label must also fit.
    QTest::newRow("1264 x 800") << QSize(1264, 800) << true;
    QTest::newRow("1264 x 720") << QSize(1264, 720) << true;
    QTest::newRow("1280 x 800") << QSize(1280, 800) << true;
    QTest::newRow("1024 x 600") << QSize(1024, 600) << false;
    QTest::newRow("1024 x 568") << QSize(1024, 568) << false;
}

void TestDashboard::figuresWholeInTheDefaultWindow()
{
    QFETCH(QSize, window);
    QFETCH(bool, labelsWhole);
    Fixture f;
    f.enterprise("Sahel Numérique", {salaried("e1", {payment(2255000.0, "2025-03-05T10:00:00")})});
    // Nine partners each pay 1 815 000 in March and a negative 1 000 in February, and the salary
    // and expense run into millions, so the values take their widest form.
    for (int i = 0; i < 9; ++i)
        f.partner(QStringLiteral("p%1").arg(i), 24000000,
                  {payment(1815000.0, "2025-03-03T10:00:00"), payment(-1000.0, "2025-02-03T10:00:00")});
    f.expense("x1", 12345678, *DateTime::local(2025, 3, 4, 12));
    Shown s(f);
    s.window.resize(window);
    s.page->resize(window);
    QTRY_VERIFY(s.dashboard());
    QTRY_VERIFY(!s.page->model().loading());
    const auto tiles = s.tiles();
    QCOMPARE(tiles.size(), 8);
    // Waits until the layout has given the tiles a real width before measuring them.
    QTRY_VERIFY(tiles.first()->width() > 100);
    for (DashboardMetric *tile : tiles) {
        // The value must fit in every window; labels are only checked where the row asks.
        QVERIFY2(tile->valueFits(), qPrintable(tile->valueText() + QStringLiteral(" in %1 px").arg(tile->width())));
        if (labelsWhole)
            QVERIFY2(tile->labelFits(), qPrintable(tile->label() + QStringLiteral(" in %1 px").arg(tile->width())));
        // Within the window: nothing cut at its right edge.
        QVERIFY(tile->mapTo(&s.window, QPoint(tile->width(), 0)).x() <= window.width());
    }
}

void TestDashboard::periodSelectorReplacesTheFigures()
{
    Fixture f;
    f.enterprise("Kora Services");
    f.partner("p1", 1000000, {payment(300000.0, "2025-03-03T10:00:00"), payment(100000.0, "2025-01-03T10:00:00")});
    Shown s(f);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    DashboardPage *dashboard = s.dashboard();
    QComboBox *selector = dashboard->shell()->periodSelector();
    // Five periods, the first being today.
    QCOMPARE(selector->count(), 5);
    QCOMPARE(selector->itemText(0), QStringLiteral("Aujourd\u2019hui"));

    QWidget *before = dashboard->shell()->figures();
    // Emitting textActivated stands for a user's pick of the period.
    Q_EMIT selector->textActivated(QStringLiteral("Cette année"));
    QCOMPARE(s.page->model().periodLabel(), QStringLiteral("Cette année"));
    QVERIFY(dashboard->shell()->figures() != before);
    QCOMPARE(s.dashboard(), dashboard); // the section stays; only its figures change
    const QChar nnbsp(0x202F);
    // This year holds both payments, March and January: 300 000 + 100 000.
    QTRY_COMPARE(s.tiles().value("Revenus entrants")->valueText(), QString("400") + nnbsp + "000 F CFA");
    QTRY_COMPARE(dashboard->findChildren<CashFlowChart *>().size(), 1); // the old chart has gone
    // The yearly chart has 30 points where the monthly one had 10.
    QCOMPARE(dashboard->findChild<CashFlowChart *>()->data().series[0].size(), 30);

    // The same label again changes nothing.
    QWidget *now = dashboard->shell()->figures();
    // Picking the label already selected must not rebuild the figures widget.
    Q_EMIT selector->textActivated(QStringLiteral("Cette année"));
    QCOMPARE(dashboard->shell()->figures(), now);

    // The period survives a reload of the main page.
    QPointer<DashboardPage> old(dashboard);
    // A reload destroys the dashboard section, so the QPointer to the old one becomes null; the
    // new section must keep the chosen period.
    s.page->model().load();
    QTRY_VERIFY(!old && s.dashboard() && !s.page->model().loading());
    QCOMPARE(s.dashboard()->shell()->periodSelector()->currentText(), QStringLiteral("Cette année"));
}

void TestDashboard::emptyEnterprise()
{
    Fixture f;
    // A name of only spaces counts as none, and the title falls back to "Brivane Vedureve".
    f.enterprise("   ");
    Shown s(f);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    QCOMPARE(s.dashboard()->shell()->title(), QStringLiteral("Brivane Vedureve"));
    for (DashboardMetric *tile : s.tiles())
        QCOMPARE(tile->comparison(), QStringLiteral("0,0 %"));
    QCOMPARE(s.page->findChild<QLabel *>("noOutflow")->text(), QStringLiteral("Aucune sortie sur la période"));
    QCOMPARE(s.page->findChild<QLabel *>("noActivity")->text(), QStringLiteral("Aucune activité récente"));
    // With no outflow the pie is not built at all, only its empty label.
    QVERIFY(!s.page->findChild<OutflowPie *>());
}

void TestDashboard::loneSalarySliceIsTheOneTouched()
{
    Fixture f;
    f.enterprise("Kora Services", {salaried("e1", {payment(200000.0, "2025-03-05T10:00:00")})});
    Shown s(f);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    auto *pie = s.page->findChild<OutflowPie *>();
    QVERIFY(pie);
    QTRY_VERIFY(pie->height() >= 150);
    // Only slice 1, the salaries, is drawn, since the expense slice is empty; its lone share reads
    // 100%.
    QCOMPARE(pie->drawnSlices(), QList<int>{1});
    QCOMPARE(pie->labelOf(1), QStringLiteral("100%"));
    // The pie reports position 0 among the drawn slices: that is the
    // salaries here, not the expenses.
    QCOMPARE(OutflowPie::sliceOfDrawn(s.dashboard()->model().outflow(), 0), 1);
    // Touching the slice replaces its percentage with its amount, 200 000 as "200.0k F CFA", and
    // the page model records the same index.
    hover(pie, onFirstSlice(pie));
    QCOMPARE(pie->touchedSlice(), 1);
    QCOMPARE(pie->labelOf(1), QStringLiteral("200.0k F CFA"));
    QCOMPARE(s.page->model().pieTouchIndex(), 1);
    // The hole and the outside touch nothing.
    hover(pie, QRectF(pie->rect()).center());
    QCOMPARE(pie->touchedSlice(), -1);
    QCOMPARE(pie->labelOf(1), QStringLiteral("100%"));
}

void TestDashboard::amountOfTheWrongKindShowsTheError()
{
    Fixture f;
    f.enterprise("Kora Services");
    // The amount is stored as text, not a number, so the figures cannot be counted.
    f.partner("p1", 1000000, {payment(QStringLiteral("150000"), "2025-03-03T10:00:00")});
    Shown s(f);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    auto *text = s.page->findChild<QLabel *>("dashboardErrorText");
    QVERIFY(text);
    QVERIFY2(text->text().startsWith(DashboardPage::figuresErrorPrefix()), qPrintable(text->text()));
    // No tile is built from data that failed to count, yet a retry button is offered.
    QVERIFY(s.tiles().isEmpty());
    QVERIFY(s.page->findChild<QPushButton *>("dashboardRetry"));
    // The rest of the program goes on: another section opens.
    s.page->model().navigate("partners");
    QTRY_VERIFY(!s.dashboard());
}

void TestDashboard::failedLoadShowsTheErrorWithRetry()
{
    Fixture f;
    f.enterprise("Kora Services");
    f.partner("p1", 1000000, {payment(300000.0, "2025-03-03T10:00:00")});
    Shown s(f);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    QVERIFY(!s.page->findChild<QWidget *>("dashboardError"));

    // Every collection's read now fails with the same permission error.
    f.db.refusalFor = [](const QString &) {
        return std::optional<Failure>(Failure::database("permission-denied", "Missing or insufficient permissions."));
    };
    s.dashboard()->model().reload();
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    QTRY_VERIFY(s.page->findChild<QLabel *>("dashboardErrorText"));
    QVERIFY(s.page->findChild<QLabel *>("dashboardErrorText")->text().contains("Missing or insufficient permissions."));
    // The tiles of the earlier successful load remain under the error.
    QCOMPARE(s.tiles().size(), 8); // what was loaded stays shown

    // Lifting the refusal lets the retry succeed, which clears both the error label and the
    // model's last load error.
    f.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
    QTest::mouseClick(s.page->findChild<QPushButton *>("dashboardRetry"), Qt::LeftButton);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading() && !s.page->findChild<QLabel *>("dashboardErrorText"));
    QVERIFY(s.page->model().lastLoadError().isEmpty());
}

// Run by CTest under LANG=C and LANG=en_US.UTF-8 as well.
void TestDashboard::frenchWhateverTheSystemLocale()
{
    Fixture f;
    f.enterprise("Kora Services");
    // 1 234 567 needs two group separators, showing French grouping whatever LANG is set.
    f.partner("p1", 2000000, {payment(1234567.0, "2025-03-03T10:00:00")});
    Shown s(f);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    QCOMPARE(s.dashboard()->shell()->subtitle(), QStringLiteral("Bonjour, Mariam  \u2022  lundi 10 mars 2025"));
    const QChar nnbsp(0x202F);
    QCOMPARE(s.tiles().value("Revenus entrants")->valueText(), QString("1") + nnbsp + "234" + nnbsp + "567 F CFA");
}

// The open period list shows every entry in dark text, not only the one
// under the pointer.
void TestDashboard::periodListIsReadable()
{
    Fixture f;
    f.enterprise("Kora Services");
    Shown s(f);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    QComboBox *selector = s.dashboard()->shell()->periodSelector();
    // Grabs the open popup's viewport and counts, row by row, the pixels darker than gray 120;
    // every row needs more than 20 of them, so every entry's text is dark.
    selector->showPopup();
    QAbstractItemView *list = selector->view();
    QTRY_VERIFY(list->isVisible());
    const QImage shot = list->viewport()->grab().toImage();
    for (int row = 0; row < selector->count(); ++row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0)).intersected(shot.rect());
        QVERIFY(!rect.isEmpty());
        int dark = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 120)
                    ++dark;
        QVERIFY2(dark > 20, qPrintable(selector->itemText(row)));
    }
    selector->hidePopup();
}

void TestDashboard::overflowingSumSaysSo()
{
    Fixture f;
    f.enterprise("Kora Services");
    // Each expense is near the double maximum (about 1.797e308), so their sum of 3.4e308 overflows
    // to infinity and the tile shows a message in place of a number.
    f.expense("x1", 1.7e308, *DateTime::local(2025, 3, 4, 12));
    f.expense("x2", 1.7e308, *DateTime::local(2025, 3, 5, 12));
    Shown s(f);
    QTRY_VERIFY(s.dashboard() && !s.page->model().loading());
    QCOMPARE(s.tiles().value("Sorties de trésorerie")->valueText(), QStringLiteral("Somme trop grande"));
}

// A negative outflow (a refund) does not draw the red line below the axis
// into the day labels: the axis starts at 0.
void TestDashboard::chartStaysAboveZero()
{
    dashboard::ChartData data;
    // A chart fed directly with six points per series at x 1 to 6, all 0 except a peak of 100 000
    // and, in series 1, a refund of -45 000.
    data.maxValue = 100000;
    for (int i = 1; i <= 6; ++i) {
        for (QList<QPointF> &series : data.series)
            series.append(QPointF(i, 0));
    }
    data.series[1][2].setY(-45000);
    data.series[0][4].setY(100000);
    CashFlowChart chart(data);
    chart.resize(420, CashFlowChart::kHeight);
    const QImage shot = chart.grab().toImage();
    // The axis line's y; scanning starts 3 px below it, and any strongly red pixel there means the
    // outflow line dipped under the axis.
    const int axis = CashFlowChart::kHeight - CashFlowChart::kBottomAxis;
    int redBelow = 0;
    for (int y = axis + 3; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 140 && c.blue() < 140)
                ++redBelow;
        }
    QCOMPARE(redBelow, 0);
}

QTEST_MAIN(TestDashboard)
// The start-up timing's "figures" moment is what a user sees: not while
// the tiles paint under something that hides them whole, however often;
// as soon as they paint where they show.
void TestDashboard::figuresMarkWaitsForTheTilesToShow()
{
    // The variable enables the probe for this test only; the scope guard unsets it on every exit,
    // failed checks included.
    qputenv("BV_STARTUP_PROBE", "timing test");
    const auto unset = qScopeGuard([] { qunsetenv("BV_STARTUP_PROBE"); });
    QObject hidingVeil;
    // The veil registered with 1 covers the page whole, so paints under it must not count as the
    // figures being seen.
    StartupProbe::setCover(&hidingVeil, 1);
    Fixture f;
    f.enterprise("Kora Services");
    Shown s(f);
    QTRY_VERIFY(s.dashboard());
    QTRY_VERIFY(!s.page->model().loading());
    QTRY_VERIFY(s.tiles().size() == 8);
    int painted = 0;
    for (DashboardMetric *tile : s.tiles())
        connect(tile, &DashboardMetric::painted, tile, [&painted] { ++painted; });
    // More than 16 paints over 8 tiles means each painted repeatedly while covered, and still no
    // mark was taken.
    QTRY_VERIFY(painted > 16); // their entrance runs
    QVERIFY(!StartupProbe::marked("figures"));

    StartupProbe::setCover(&hidingVeil, 0);
    // Forces a paint in case the entrance animation has stopped, so the tiles paint once more with
    // the cover at 0.
    s.window.update(); // their entrance may have ended
    QTRY_VERIFY(StartupProbe::marked("figures"));
}

#include "tst_dashboard.moc"
