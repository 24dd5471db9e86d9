// The shared widgets that the pages build on: the report period pickers
// (their bounds and first days, cancelling), the notices with an action and
// the queue behind them, the lazy list with an opening row.
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/theme.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "support/test_backends.h"

Q_DECLARE_METATYPE(DateTime)

class TestKitWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodBounds_data();
    void periodBounds();
    void periodPicked();
    void noticesQueueBehindAnAction();
    void lazyListBuildsOnlyRowsInView();
};

void TestKitWidgets::periodBounds_data()
{
    QTest::addColumn<DateTime>("now");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("endInitial");
    QTest::newRow("start in the past") << *DateTime::local(2025, 3, 10, 9) << QDate(2025, 1, 5) << QDate(2025, 3, 10);
    QTest::newRow("start today") << *DateTime::local(2025, 3, 10, 9) << QDate(2025, 3, 10) << QDate(2025, 3, 10);
    QTest::newRow("start in the future") << *DateTime::local(2025, 3, 10, 9) << QDate(2026, 2, 1) << QDate(2026, 2, 1);
}

void TestKitWidgets::periodBounds()
{
    QFETCH(DateTime, now);
    QFETCH(QDate, start);
    QFETCH(QDate, endInitial);
    const DatePickerOptions s = reportStartOptions(now);
    QCOMPARE(s.first, QDate(2000, 1, 1));
    QCOMPARE(s.last, QDate(2035, 1, 1));
    QCOMPARE(s.initial, QDate(2025, 3, 1));
    QCOMPARE(s.help, QStringLiteral("Date de début du rapport"));
    QCOMPARE(s.confirmText, QStringLiteral("Continuer"));
    const DatePickerOptions e = reportEndOptions(start, now);
    QCOMPARE(e.first, start);
    QCOMPARE(e.last, QDate(2035, 1, 1));
    QCOMPARE(e.initial, endInitial);
    QCOMPARE(e.help, QStringLiteral("Date de fin du rapport"));
    QCOMPARE(e.confirmText, QStringLiteral("Générer"));
    QCOMPARE(e.cancelText, QStringLiteral("Annuler"));
}

namespace {
DialogSheet *openPicker(QWidget *window)
{
    for (int i = 0; i < 200; ++i) {
        for (DialogSheet *s : window->findChildren<DialogSheet *>(QStringLiteral("datePicker")))
            if (s->isVisible())
                return s;
        QTest::qWait(5);
    }
    return nullptr;
}
QPushButton *button(QWidget *sheet, const QString &text)
{
    for (QPushButton *b : sheet->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

void TestKitWidgets::periodPicked()
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    FixedClock clock(*DateTime::local(2025, 3, 10, 9));
    std::optional<ReportPeriod> got;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        got = co_await pickReportPeriod(&window, clock);
        done = true;
    };
    run();
    DialogSheet *start = openPicker(&window);
    QVERIFY(start);
    start->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2025, 2, 3));
    QTest::mouseClick(button(start, "Continuer"), Qt::LeftButton);
    QTest::qWait(20);
    DialogSheet *end = openPicker(&window);
    QVERIFY(end && end != start);
    auto *calendar = end->findChild<QCalendarWidget *>();
    QCOMPARE(calendar->minimumDate(), QDate(2025, 2, 3));
    QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 10));
    QTest::mouseClick(button(end, "Générer"), Qt::LeftButton);
    QTRY_VERIFY(done);
    QVERIFY(got);
    QCOMPARE(got->start, QDate(2025, 2, 3));
    QCOMPARE(got->end, QDate(2025, 3, 10));

    // Cancelling the end gives nothing.
    done = false;
    run();
    QTest::mouseClick(button(openPicker(&window), "Continuer"), Qt::LeftButton);
    QTest::qWait(20);
    QTest::mouseClick(button(openPicker(&window), "Annuler"), Qt::LeftButton);
    QTRY_VERIFY(done);
    QVERIFY(!got);
}

void TestKitWidgets::noticesQueueBehindAnAction()
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    const auto shown = [&window] {
        QStringList out;
        for (QLabel *bar : window.findChildren<QLabel *>(QStringLiteral("snackBar")))
            if (bar->isVisible())
                out << bar->text();
        return out;
    };
    int pressed = 0;
    theme::showSnackBar(&window, "Rapport prêt", theme::Notice::Info, 50, {"OUVRIR", [&pressed] { ++pressed; }});
    theme::showSnackBar(&window, "Suivant 1", theme::Notice::Success, 60000);
    theme::showSnackBar(&window, "Suivant 2", theme::Notice::Error, 60000);
    QTest::qWait(120); // longer than its duration: it stays
    QCOMPARE(shown(), QStringList{"Rapport prêt"});
    QTest::mouseClick(window.findChild<QPushButton *>("snackAction"), Qt::LeftButton);
    QCOMPARE(pressed, 1);
    QTRY_COMPARE(shown().size(), 2);
    QVERIFY(shown().contains("Suivant 1") && shown().contains("Suivant 2"));

    // The close mark dismisses without the action.
    theme::showSnackBar(&window, "Autre", theme::Notice::Info, 50, {"OUVRIR", [&pressed] { ++pressed; }});
    theme::showSnackBar(&window, "Après", theme::Notice::Info, 60000);
    QTRY_VERIFY(shown().contains("Autre"));
    QVERIFY(!shown().contains("Après"));
    QPushButton *dismiss = nullptr;
    for (QPushButton *b : window.findChildren<QPushButton *>("snackDismiss"))
        if (b->isVisible())
            dismiss = b;
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QTRY_VERIFY(shown().contains("Après"));
    QCOMPARE(pressed, 1);
}

void TestKitWidgets::lazyListBuildsOnlyRowsInView()
{
    LazyRowList list;
    list.resize(600, 500);
    list.show();
    int built = 0;
    list.setRows(10000, 50, [&built](int i) {
        ++built;
        auto *header = new QLabel(QString::number(i));
        return new ExpandableRow(header, 49, [] {
            auto *body = new QLabel("détails");
            body->setFixedHeight(200);
            return body;
        });
    });
    QVERIFY(built < 30);
    auto *row = qobject_cast<ExpandableRow *>(list.showRow(5000));
    QVERIFY(row);
    row->setExpanded(true, false);
    QTRY_COMPARE(row->height(), 250);
    // The row after it moved down by the body's height.
    QWidget *next = list.rowWidget(5001);
    QVERIFY(next);
    QCOMPARE(next->y(), row->y() + 250);
    QVERIFY(list.builtRowCount() < 30);

    // A press on a label of the header closes it again; a button of the
    // header keeps its own presses.
    auto *header = row->findChild<QLabel *>();
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!row->isExpanded());
    QCOMPARE(list.verticalScrollBar()->maximum(), 10000 * 50 + 200 - list.viewport()->height());
}

QTEST_MAIN(TestKitWidgets)
#include "tst_kit_widgets.moc"
