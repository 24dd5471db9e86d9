// The shared widgets that the pages build on: the report period pickers
// (their bounds and first days, cancelling), the notices with an action and
// one notice at a time, the lazy list with an opening row, and the motion
// the pages share (growth under the pointer, the rows' and the sections'
// entrances).
#include "kit/choice_box.h"
#include "kit/column_layout.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/expandable_row.h"
#include "kit/file_chooser.h"
#include "kit/flow_layout.h"
#include "kit/frame_clock.h"
#include "kit/lazy_row_list.h"
#include "kit/motion.h"
#include "kit/plain_tip.h"
#include "kit/refresh_button.h"
#include "kit/section_chrome.h"
#include "kit/section_flows.h"
#include "kit/stat_cards.h"
#include "kit/theme.h"
#include "documents/stored_picture.h"
#include "support/keyboard_mark.h"
#include "support/page_waits.h"
#include "support/whole_sheet.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDirIterator>
#include <QImageReader>
#include <QImageWriter>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTreeView>
#include <QHeaderView>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QToolTip>
#include <QTest>
#include <QtEndian>
#include <QVariantAnimation>

#include <cmath>

#include <algorithm>

#include "support/shown_text.h"
#include "support/test_backends.h"

Q_DECLARE_METATYPE(DateTime)

class TestKitWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void interBearingsComeFromItsOwnTable(); // first: before any other text is measured
    void linesLabelEndsWithAnEllipsis_data();
    void linesLabelEndsWithAnEllipsis();
    void periodBounds_data();
    void periodBounds();
    void periodPicked();
    void pickerOpensOverItsWindow_data();
    void pickerOpensOverItsWindow();
    void newNoticeReplacesTheShownOne();
    void noticeShowsOverTheOpenSheet();
    void fileChooserReadsFrench();
    void storedTextIsNeverMarkup_data();
    void storedTextIsNeverMarkup();
    void lazyListBuildsOnlyRowsInView();
    void lazyListKeepsTheRowsItIsTold();
    void growthMargins_data();
    void growthMargins();
    void rowGrowsUnderThePointerAndFadesBack();
    void rowsEnterOneAfterAnother();
    void sectionEntersOnce();
    void repeatingMotionPausesWhileUnseen();
    void frameClockStepsOnItsOwnTime();
    void buttonStatesDiffer_data();
    void buttonStatesDiffer();
    void focusedButtonShowsARing_data();
    void focusedButtonShowsARing();
    void everyButtonShowsTheKeyboardsFocus_data();
    void everyButtonShowsTheKeyboardsFocus();
    void refreshButtonMarkShowsOnADarkBand();
    void scrollAreaShowsTheKeyboardsFocus_data();
    void scrollAreaShowsTheKeyboardsFocus();
    void ringOnlyWhereTheKeyboardPutTheFocus_data();
    void ringOnlyWhereTheKeyboardPutTheFocus();
    void busyButtonKeepsTheFocus_data();
    void busyButtonKeepsTheFocus();
    void busyButtonKeepsThePageStill();
    void marksStandOutFromTheirGround_data();
    void marksStandOutFromTheirGround();
    void noStyleFocusBox_data();
    void noStyleFocusBox();
    void sheetOpensOnItsFirstField_data();
    void sheetOpensOnItsFirstField();
    void returnPressesTheFocusedSheetButton_data();
    void returnPressesTheFocusedSheetButton();
    void shortSheetsShowWhole_data();
    void shortSheetsShowWhole();
    void fieldShowsWhereTheFocusIs();
    void tabGoesRoundASheet();
    void namedBandKeepsItsBorder();
    void chipsWrapAtTheirWidth();
    void calendarShowsMonthAndYear();
    void fittedLabelShrinksBeforeCutting_data();
    void fittedLabelShrinksBeforeCutting();
    void iconVariantsFallBackToTheFontsGlyphs();
    void choiceBoxDrawsOnlyItsChevron_data();
    void columnGapsGiveWayFirst_data();
    void columnGapsGiveWayFirst();
    void wantedWidthsTakeTheGapsFirst_data();
    void wantedWidthsTakeTheGapsFirst();
    void titlesStandOverTheirColumns();
    void rowsSitOnABorderedPanel();
    void choiceBoxDrawsOnlyItsChevron();
    void checkedBoxShowsItsTick();
    void programPicturesLoad();
    void chosenPicturesDecode_data();
    void chosenPicturesDecode();
    void longTipsWrap_data();
    void longTipsWrap();
    void tipsKeepTheirBox_data();
    void tipsKeepTheirBox();
    void noticeLetsClicksThrough();
    void longNoticeStaysUntilRead_data();
    void longNoticeStaysUntilRead();
};

// The icons font counts 512 units per em, Inter 2816. Asked first, the
// icons font must not make Inter's bearings, which its own table gives,
// look out of bounds (each size would then load glyphs to measure them).
void TestKitWidgets::interBearingsComeFromItsOwnTable()
{
    theme::install();
    QVERIFY(QFontMetricsF(theme::iconFont(20)).minRightBearing() <= 0);
    const QFont font = theme::font(18, QFont::Medium);
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray hhea = raw.fontTable("hhea");
    QVERIFY(hhea.size() >= 16);
    const qint16 minRight = qFromBigEndian<qint16>(hhea.constData() + 14);
    QCOMPARE(QFontMetricsF(font).minRightBearing(), minRight * 18.0 / raw.unitsPerEm());
}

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
    DialogSheet *start = waitSheet(&window, QStringLiteral("datePicker"));
    QVERIFY(start);
    start->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2025, 2, 3));
    QPointer<DialogSheet> first = start;
    QTest::mouseClick(button(start, "Continuer"), Qt::LeftButton);
    QTRY_VERIFY(!first || !first->isVisible());
    DialogSheet *end = waitSheet(&window, QStringLiteral("datePicker"));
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
    first = waitSheet(&window, QStringLiteral("datePicker"));
    QTest::mouseClick(button(first, "Continuer"), Qt::LeftButton);
    QTRY_VERIFY(!first || !first->isVisible());
    QTest::mouseClick(button(waitSheet(&window, QStringLiteral("datePicker")), "Annuler"), Qt::LeftButton);
    QTRY_VERIFY(done);
    QVERIFY(!got);
}

void TestKitWidgets::pickerOpensOverItsWindow_data()
{
    QTest::addColumn<bool>("fromSheet");
    QTest::addColumn<int>("formShift");
    QTest::newRow("from a page") << false << 0;
    QTest::newRow("from a form's sheet") << true << 0;
    // The window manager reports the frameless form 32 px higher than the
    // window it was placed over: the picker still covers the window.
    QTest::newRow("from a form the manager moved") << true << -32;
}

// Under a top panel of 32 px on a screen of 1024 x 600 (the window's top at
// y = 32): a picker, opened from the page or from a form's sheet, covers
// its window exactly, as the form does.
void TestKitWidgets::pickerOpensOverItsWindow()
{
    QFETCH(bool, fromSheet);
    QFETCH(int, formShift);
    QWidget window;
    window.setGeometry(QRect(QPoint(0, 32), QSize(1024, 568)));
    auto *page = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    QCOMPARE(area.top(), 32);
    QPointer<DialogSheet> form;
    QWidget *anchor = page;
    if (fromSheet) {
        form = new DialogSheet(page, QStringLiteral("Enregistrer un paiement"), 480);
        form->addField(QStringLiteral("Montant"), QStringLiteral("payments"));
        form->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
        form->open();
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(form->geometry(), area);
        form->move(area.topLeft() + QPoint(0, formShift));
        QTRY_COMPARE(form->mapToGlobal(QPoint(0, 0)), area.topLeft() + QPoint(0, formShift));
        anchor = form;
    }
    DatePickerOptions options;
    options.first = QDate(2000, 1, 1);
    options.last = QDate(2026, 12, 31);
    options.initial = QDate(2025, 3, 10);
    options.help = QStringLiteral("Date du paiement");
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await pickDate(anchor, options);
        done = true;
    };
    run();
    DialogSheet *picker = waitSheet(anchor, QStringLiteral("datePicker"));
    QVERIFY(picker);
    QCOMPARE(picker->geometry(), area);
    QCOMPARE(picker->mapToGlobal(QPoint(0, 0)), area.topLeft());
    picker->done(2);
    QTRY_VERIFY(done);
    delete form;
}

void TestKitWidgets::storedTextIsNeverMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << QStringLiteral("<b>x</b>");
    QTest::newRow("picture") << QStringLiteral("<img src=\"file:///etc/hostname\"> Partenaire");
    QTest::newRow("link") << QStringLiteral("<a href=\"https://example.com\">ici</a>");
}

// A name or a message that looks like markup is shown as it was typed, by
// every label of the kit that shows stored or typed text.
void TestKitWidgets::storedTextIsNeverMarkup()
{
    QFETCH(QString, text);
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto *content = new QWidget;
    section::States states(content, QStringLiteral("loading"), &window);
    states.showFailed(text);
    DialogSheet sheet(&window, text);
    QList<QLabel *> labels{section::label(text, 14, QFont::Normal, Qt::black), sheet.addText(text),
                           new ElidedLabel(text, 14, QFont::Normal, Qt::black)};
    theme::showSnackBar(&window, text, theme::Notice::Error, 60000);
    labels << window.findChild<QLabel *>(QStringLiteral("snackBar"))
           << sheet.findChild<QLabel *>(QStringLiteral("dialogTitle"));
    for (QLabel *l : states.findChildren<QLabel *>())
        if (l->text() == text)
            labels << l;
    QCOMPARE(labels.size(), 6);

    for (QLabel *l : labels) {
        QVERIFY(l);
        QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(l->text(), text);
        // Drawn with its angle brackets: as wide as the text itself.
        if (!l->wordWrap())
            QVERIFY2(l->sizeHint().width() >= l->fontMetrics().horizontalAdvance(text), qPrintable(l->objectName()));
    }
    // The full text of a cut label, in its tooltip, reads as typed too.
    QCOMPARE(shownToolTip(labels.at(2)), text);
    QCOMPARE(theme::plainTip(QStringLiteral("Sahel & fils")), QStringLiteral("Sahel & fils"));
    qDeleteAll(labels.mid(0, 3));
}

void TestKitWidgets::newNoticeReplacesTheShownOne()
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
    // An action's notice outlives its duration, and its action works: a
    // plain notice of the same duration in another window ends meanwhile.
    theme::showSnackBar(&window, "Rapport prêt", theme::Notice::Info, 50, {"OUVRIR", [&pressed] { ++pressed; }});
    QWidget other;
    other.resize(400, 300);
    other.show();
    theme::showSnackBar(&other, "Témoin", theme::Notice::Info, 50);
    QVERIFY(other.findChild<QLabel *>(QStringLiteral("snackBar")));
    QTRY_VERIFY(!other.findChild<QLabel *>(QStringLiteral("snackBar")));
    QCOMPARE(shown(), QStringList{"Rapport prêt"});
    QTest::mouseClick(window.findChild<QPushButton *>("snackAction"), Qt::LeftButton);
    QCOMPARE(pressed, 1);
    QTRY_VERIFY(shown().isEmpty());

    // Three exports in a row: the screen reads the last one, and the one
    // after them replaces it in turn.
    for (const char *text : {"Rapport fondateurs exporté", "Rapport employés exporté", "Rapport dépenses exporté"})
        theme::showSnackBar(&window, text, theme::Notice::Success, 60000, {"OUVRIR", [&pressed] { ++pressed; }});
    QCOMPARE(shown(), QStringList{"Rapport dépenses exporté"});
    theme::showSnackBar(&window, "Erreur", theme::Notice::Error, 60000);
    QCOMPARE(shown(), QStringList{"Erreur"});
    QTRY_COMPARE(window.findChildren<QLabel *>(QStringLiteral("snackBar")).size(), 1);

    // The close mark dismisses without the action.
    theme::showSnackBar(&window, "Autre", theme::Notice::Info, 60000, {"OUVRIR", [&pressed] { ++pressed; }});
    QPushButton *dismiss = nullptr;
    for (QPushButton *b : window.findChildren<QPushButton *>("snackDismiss"))
        if (b->isVisible())
            dismiss = b;
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QTRY_VERIFY(shown().isEmpty());
    QCOMPARE(pressed, 1);
}

// A notice about a page under an open sheet shows on the sheet (the top one
// of two), where it can be seen, and goes with it; with no sheet open it
// shows in the window.
void TestKitWidgets::noticeShowsOverTheOpenSheet()
{
    QWidget window;
    window.resize(1024, 720);
    auto *page = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto barOf = [](const QString &text) -> QLabel * {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QLabel *bar : top->findChildren<QLabel *>(QStringLiteral("snackBar")))
                if (bar->text() == text && bar->isVisible())
                    return bar;
        return nullptr;
    };
    auto *sheet = new DialogSheet(page, QStringLiteral("Modifier"));
    sheet->open();
    QTRY_VERIFY(sheet->isVisible());
    theme::showSnackBar(page, QStringLiteral("Enregistré"), theme::Notice::Success, 60000);
    QLabel *bar = barOf(QStringLiteral("Enregistré"));
    QVERIFY(bar);
    QCOMPARE(bar->window(), sheet);
    // At the bottom of the sheet's whole window, as over the page.
    QCOMPARE(bar->geometry().bottom(), sheet->height() - 24 - 1);

    auto *picker = new DialogSheet(sheet, QStringLiteral("Couleur"));
    picker->open();
    QTRY_VERIFY(picker->isVisible());
    theme::showSnackBar(page, QStringLiteral("Code invalide"), theme::Notice::Error, 60000);
    QCOMPARE(barOf(QStringLiteral("Code invalide"))->window(), picker);

    picker->reject();
    sheet->reject();
    QVERIFY(!barOf(QStringLiteral("Enregistré")));
    theme::showSnackBar(page, QStringLiteral("Annulé"), theme::Notice::Info, 60000);
    QCOMPARE(barOf(QStringLiteral("Annulé"))->window(), &window);
    delete picker;
    delete sheet;
}

// Whatever the system's language (the tests run under LANG=C), the file
// chooser reads French, writes its dates the French way and opens in the
// folder of its kind, not in the program's working folder.
void TestKitWidgets::fileChooserReadsFrench()
{
    theme::loadQtFrench();
    std::unique_ptr<QFileDialog> dialog(chooser::makeOpenDialog(nullptr, QStringLiteral("Joindre un document"),
                                                                QStringLiteral("Documents (*.pdf)"),
                                                                chooser::Kind::Documents));
    dialog->show();
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Open)->text().remove(u'&'), QStringLiteral("Ouvrir"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Annuler"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text().remove(u'&'),
             QStringLiteral("Nom de fichier :"));
    QCOMPARE(dialog->directory().absolutePath(), QDir(chooser::startFolder(chooser::Kind::Documents)).absolutePath());
    QVERIFY(dialog->directory().absolutePath() != QDir::currentPath());
    const QString home = QDir::homePath();
    QVERIFY(chooser::startFolder(chooser::Kind::Pictures).startsWith(home));

    // The modified date and the size of a file, in the list: day, month,
    // year; octets, kibioctets, mébioctets.
    QTemporaryDir folder;
    const std::pair<const char *, qint64> files[] = {{"devis.pdf", 5}, {"photo.jpg", 2500000}};
    for (const auto &[name, size] : files) {
        QFile file(folder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(9, 5)), QFileDevice::FileModificationTime));
        file.close();
    }
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Archives")));
    dialog->setDirectory(folder.path());
    dialog->setNameFilter(QStringLiteral("Documents (*.pdf *.jpg)"));
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) == 3);
    QStringList sizes;
    for (int row = 0; row < 3; ++row) {
        const QModelIndex name = view->model()->index(row, 0, view->rootIndex());
        if (name.data().toString() == QLatin1String("Archives")) {
            QCOMPARE(view->model()->index(row, 2, view->rootIndex()).data().toString(), QStringLiteral("Dossier"));
            continue;
        }
        const QModelIndex date = view->model()->index(row, 3, view->rootIndex());
        QCOMPARE(date.data().toString(), QStringLiteral("16/12/2026 09:05"));
        sizes << view->model()->index(row, 1, view->rootIndex()).data().toString();
    }
    sizes.sort();
    QCOMPARE(sizes, (QStringList{QStringLiteral("2,38 Mio"), QStringLiteral("5 octets")}));
    QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Dernière modification"));

    // Every column shows its title and its entries whole.
    const QHeaderView *header = view->header();
    for (int column = 1; column <= 3; ++column) {
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        int widest = header->fontMetrics().horizontalAdvance(title) + 12;
        for (int row = 0; row < 3; ++row)
            widest = qMax(widest, view->fontMetrics().horizontalAdvance(
                                      view->model()->index(row, column, view->rootIndex()).data().toString())
                                      + 12);
        QVERIFY2(header->sectionSize(column) >= widest,
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(title).arg(header->sectionSize(column)).arg(widest)));
    }
    QVERIFY(header->sectionPosition(3) + header->sectionSize(3) <= view->viewport()->width() + header->offset());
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

void TestKitWidgets::lazyListKeepsTheRowsItIsTold()
{
    LazyRowList list;
    list.resize(600, 500);
    list.show();
    const auto factory = [](int i) {
        auto *header = new QLabel(QString::number(i));
        return new ExpandableRow(header, 49, [] {
            auto *body = new QLabel("détails");
            body->setFixedHeight(200);
            return body;
        });
    };
    list.setRows(100, 50, factory);
    QPointer<QWidget> first = list.rowWidget(0), second = list.rowWidget(1), third = list.rowWidget(2);
    auto *open = qobject_cast<ExpandableRow *>(list.rowWidget(3));
    QVERIFY(first && second && third && open);
    open->setExpanded(true, false);
    QTRY_COMPARE(open->height(), 250);
    const int made = list.rowsMade();
    QList<int> asked;
    // A new row at the top: every row moves down a place, but the first
    // two both claim place 1, and the third is told to go.
    list.setRows(101, 50, factory, [&asked](int old) {
        asked << old;
        return old == 0 ? 1 : old == 1 ? 1 : old == 2 ? -1 : old == 3 ? 4 : old + 1;
    });
    // Only the rows built were asked about.
    QVERIFY(asked.size() < 30);
    QCOMPARE(list.rowWidget(4), open);
    QCOMPARE(open->height(), 250); // kept open, with its height
    QCOMPARE(list.rowWidget(5)->y(), open->y() + 250);
    QVERIFY(list.rowWidget(1) == first || list.rowWidget(1) == second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!third);
    QVERIFY(!first || !second); // the place's second claimant is gone
    // Rows 0, 2 and 3 were built again; the rest were kept.
    QCOMPARE(list.rowsMade(), made + 3);
}

void TestKitWidgets::growthMargins_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("hover");
    QTest::addColumn<QMargins>("inset");
    // 1000 / 1.02 = 980.4: about 10 pixels each side at rest.
    QTest::newRow("row at rest") << QSize(1000, 132) << 1.02 << 0.0 << QMargins(10, 1, 10, 1);
    QTest::newRow("row halfway") << QSize(1000, 132) << 1.02 << 0.5 << QMargins(5, 1, 5, 1);
    QTest::newRow("row grown") << QSize(1000, 132) << 1.02 << 1.0 << QMargins();
    QTest::newRow("card at rest") << QSize(300, 200) << 1.03 << 0.0 << QMargins(4, 3, 4, 3);
    QTest::newRow("nothing to grow") << QSize(0, 0) << 1.03 << 0.0 << QMargins();
}

void TestKitWidgets::growthMargins()
{
    QFETCH(QSize, size);
    QFETCH(double, scale);
    QFETCH(double, hover);
    QFETCH(QMargins, inset);
    QCOMPARE(motion::restInset(size, scale, hover), inset);
    // The grown rectangle at 1 is the whole box; at rest 1/scale of it.
    QCOMPARE(motion::grownRect(QRectF(QPointF(0, 0), size), scale, 1.0), QRectF(QPointF(0, 0), size));
    QVERIFY(qAbs(motion::grownRect(QRectF(QPointF(0, 0), size), scale, 0.0).width() * scale - size.width()) < 1e-6);
}

void TestKitWidgets::rowGrowsUnderThePointerAndFadesBack()
{
    QWidget window;
    window.resize(1000, 300);
    auto *header = new QLabel("ligne");
    auto *row = new ExpandableRow(header, 132, {}, &window);
    row->setGeometry(0, 0, 1000, 133);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // At rest the line keeps its margin.
    QCOMPARE(header->x(), 10);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(row, &enter);
    QTRY_COMPARE(row->hoverValue(), 1.0);
    QCOMPARE(header->x(), 0);
    QCOMPARE(header->width(), 1000 - 40);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    QTRY_COMPARE(row->hoverValue(), 0.0);
    QCOMPARE(header->x(), 10);
}

void TestKitWidgets::rowsEnterOneAfterAnother()
{
    // Row i takes base + step × i: the later rows are further behind.
    const motion::Stagger stagger{400, 100};
    QCOMPARE(stagger.progress(0, 400), 1.0);
    QCOMPARE(stagger.progress(2, 300), 0.875); // half of 600 ms, eased
    QVERIFY(stagger.progress(5, 300) < stagger.progress(1, 300));
    QCOMPARE(stagger.progress(0, 0), 0.0);

    LazyRowList list;
    list.resize(600, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRows(100, 50, [](int i) {
        auto *label = new QLabel(QString::number(i));
        label->setFixedHeight(50);
        return label;
    });
    list.playEntrance(stagger, 20);
    QWidget *first = list.rowWidget(0);
    QWidget *later = list.rowWidget(5);
    QVERIFY(first && later);
    // Both start transparent and drawn lower than their places, the later
    // one further behind; the rows themselves stay in place.
    auto *firstEffect = qobject_cast<motion::EntranceEffect *>(first->graphicsEffect());
    auto *laterEffect = qobject_cast<motion::EntranceEffect *>(later->graphicsEffect());
    QVERIFY(firstEffect && laterEffect);
    QVERIFY(firstEffect->opacity() < 0.5);
    QVERIFY(firstEffect->shift().y() > 10 && laterEffect->shift().y() <= 20);
    QCOMPARE(later->y(), 5 * 50);
    QTRY_VERIFY(laterEffect->opacity() > 0.2);
    QVERIFY(laterEffect->opacity() < firstEffect->opacity() || firstEffect->opacity() == 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!list.entering(), 3000);
    QVERIFY(!first->graphicsEffect());
    QVERIFY(!later->graphicsEffect());
    // Rows built by scrolling afterwards come at once, in place.
    list.verticalScrollBar()->setValue(2000);
    QWidget *scrolled = list.rowWidget(45);
    QVERIFY(scrolled);
    QVERIFY(!scrolled->graphicsEffect());
    QCOMPARE(scrolled->y(), 45 * 50 - 2000);
}

void TestKitWidgets::sectionEntersOnce()
{
    auto *content = new QLabel("liste");
    section::States states(content, "loading");
    states.resize(600, 400);
    states.show();
    QVERIFY(QTest::qWaitForWindowExposed(&states));
    const QPoint place = content->pos();
    QVERIFY(states.showContent());
    // It starts transparent, drawn 30 % of its height lower, and stays put.
    auto *effect = qobject_cast<motion::EntranceEffect *>(content->graphicsEffect());
    QVERIFY(effect);
    QVERIFY(effect->opacity() < 0.5);
    QVERIFY(effect->shift().y() > content->height() / 5);
    QCOMPARE(content->pos(), place);
    QTRY_VERIFY_WITH_TIMEOUT(!content->graphicsEffect(), 3000);
    // A reload shows the indicator, then the content again without entering.
    states.showLoading();
    QVERIFY(!states.showContent());
    QVERIFY(!content->graphicsEffect());
    QVERIFY(!states.showContent());
}

// A repeating animation moves only while its widget can be seen: the widget
// hidden, its window minimised or not exposed pause it, and it goes on from
// where it stood.
void TestKitWidgets::repeatingMotionPausesWhileUnseen()
{
    QList<bool> answers; // outlives the window, which tells the watch it hides
    QWidget window;
    window.resize(200, 100);
    auto *inner = new QWidget(&window);
    auto *loop = new QVariantAnimation(inner);
    loop->setStartValue(0.0);
    loop->setEndValue(1.0);
    loop->setDuration(100000);
    loop->setLoopCount(-1);
    new motion::SeenWatch(inner, [&answers](bool seen) { answers.append(seen); });
    motion::runWhileSeen(loop, inner);
    QCOMPARE(loop->state(), QAbstractAnimation::Stopped); // not shown yet
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(loop->state(), QAbstractAnimation::Running);
    QTRY_VERIFY(loop->currentTime() > 0);

    const auto pausedWhile = [&](const std::function<void()> &away, const std::function<void()> &back) {
        away();
        QTRY_COMPARE(loop->state(), QAbstractAnimation::Paused);
        const int stood = loop->currentTime();
        QTest::qWait(30);
        QCOMPARE(loop->currentTime(), stood);
        back();
        QTRY_COMPARE(loop->state(), QAbstractAnimation::Running);
        QVERIFY(loop->currentTime() >= stood && loop->currentTime() < stood + 5000);
    };
    pausedWhile([&] { inner->hide(); }, [&] { inner->show(); });
    pausedWhile([&] { window.showMinimized(); }, [&] { window.showNormal(); });
    QCOMPARE(answers, (QList<bool>{true, false, true, false, true}));
}

namespace {

QColor centre(QWidget *w) { return w->grab().toImage().pixelColor(w->width() / 2, 3); }

bool shows(QWidget *w, const QColor &colour)
{
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

void TestKitWidgets::buttonStatesDiffer_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("texte") << int(DialogSheet::ButtonStyle::Text);
    QTest::newRow("plein") << int(DialogSheet::ButtonStyle::Filled);
    QTest::newRow("danger") << int(DialogSheet::ButtonStyle::Danger);
}

// A disabled button never looks like the enabled one: its text goes grey,
// and a filled one loses its colour.
void TestKitWidgets::buttonStatesDiffer()
{
    QFETCH(int, style);
    const QColor muted(0x94, 0xA3, 0xB8);
    QWidget host;
    auto *button = new QPushButton(QStringLiteral("Appliquer"), &host);
    styleButton(button, DialogSheet::ButtonStyle(style));
    button->resize(160, 40);
    host.resize(200, 60);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QColor enabled = centre(button);
    QVERIFY(!shows(button, muted));
    button->setEnabled(false);
    QVERIFY(shows(button, muted));
    if (style != int(DialogSheet::ButtonStyle::Text))
        QVERIFY2(centre(button) != enabled, qPrintable(enabled.name()));
}

void TestKitWidgets::focusedButtonShowsARing_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QColor>("ring");
    QTest::newRow("texte") << int(DialogSheet::ButtonStyle::Text) << theme::kAccent;
    QTest::newRow("plein") << int(DialogSheet::ButtonStyle::Filled) << theme::kText;
    QTest::newRow("danger") << int(DialogSheet::ButtonStyle::Danger) << theme::kText;
    QTest::newRow("secondaire") << int(DialogSheet::ButtonStyle::Secondary) << theme::kAccent;
    QTest::newRow("contour") << int(DialogSheet::ButtonStyle::Outlined) << theme::kAccent;
    QTest::newRow("action d'une section") << -1 << theme::kText;
}

// The keyboard's focus shows on a button as a ring 2 px wide all round its
// edge, and the button keeps its size; a click's focus shows none.
void TestKitWidgets::focusedButtonShowsARing()
{
    QFETCH(int, style);
    QFETCH(QColor, ring);
    QWidget host;
    auto *other = new QPushButton(QStringLiteral("Avant"), &host);
    QPushButton *button = nullptr;
    if (style < 0) {
        button = section::actionButton(QStringLiteral("add"), QStringLiteral("Ajouter"), theme::kAccent);
        button->setParent(&host);
    } else {
        button = new QPushButton(QStringLiteral("Enregistrer"), &host);
        styleButton(button, DialogSheet::ButtonStyle(style));
    }
    button->move(10, 40);
    button->resize(button->sizeHint());
    host.resize(240, 120);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    other->setFocus(Qt::MouseFocusReason);
    const QSize atRest = button->sizeHint();
    const auto edges = [button] {
        const QImage image = button->grab().toImage();
        const int w = image.width();
        const int h = image.height();
        return QList<QColor>{image.pixelColor(0, h / 2), image.pixelColor(1, h / 2), image.pixelColor(w - 1, h / 2),
                             image.pixelColor(w / 2, 0), image.pixelColor(w / 2, h - 2)};
    };
    for (const QColor &c : edges())
        QVERIFY2(c != ring, qPrintable(c.name()));
    QTest::keyClick(other, Qt::Key_Tab);
    QTRY_VERIFY(button->hasFocus());
    for (const QColor &c : edges())
        QVERIFY2(c == ring, qPrintable(c.name()));
    QCOMPARE(button->sizeHint(), atRest);
    // The focus a click gives draws no ring, as a browser's.
    QTest::mouseClick(other, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(button->hasFocus());
    const auto ringless = [&] {
        const QList<QColor> seen = edges();
        return std::none_of(seen.begin(), seen.end(), [&](const QColor &c) { return c == ring; });
    };
    QTRY_VERIFY(ringless());
}

void TestKitWidgets::everyButtonShowsTheKeyboardsFocus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("look");
    QTest::newRow("a page's green button") << "push"
                                           << "QPushButton { color: white; background: #10B981; border: none;"
                                              " padding: 10px 16px; }";
    QTest::newRow("a tool button on a dark bar") << "tool"
                                                 << "QToolButton { color: white; background: #1E293B; border: none;"
                                                    " padding: 10px; }";
    QTest::newRow("a check box") << "check"
                                 << "";
}

// Any button of the program that Tab reaches, styled by its page or not,
// shows a ring over its edge: dark, with a white line inside; a click's
// focus shows none.
void TestKitWidgets::everyButtonShowsTheKeyboardsFocus()
{
    QFETCH(QString, kind);
    QFETCH(QString, look);
    theme::install();
    QWidget host;
    auto *other = new QPushButton(QStringLiteral("Avant"), &host);
    QAbstractButton *button = nullptr;
    if (kind == QLatin1String("push"))
        button = new QPushButton;
    else if (kind == QLatin1String("tool"))
        button = new QToolButton;
    else
        button = new QCheckBox;
    button->setParent(&host);
    button->setText(QStringLiteral("Actualiser"));
    button->setStyleSheet(look);
    button->move(10, 40);
    button->resize(button->sizeHint() + QSize(8, 8));
    host.resize(240, 120);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    const auto edge = [&](int x) {
        const QImage image = host.grab(button->geometry()).toImage();
        return image.pixelColor(x, image.height() / 2);
    };
    other->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(other, Qt::Key_Tab);
    QTRY_VERIFY(button->hasFocus());
    QCOMPARE(edge(0), theme::kText);
    QCOMPARE(edge(2), QColor(Qt::white));
    QTest::keyClick(button, Qt::Key_Backtab);
    QTRY_VERIFY(other->hasFocus());
    QTRY_VERIFY(edge(0) != theme::kText);
    // A click, and the focus a click gives (a tool button takes none of
    // its own).
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
    button->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(button->hasFocus());
    QVERIFY(edge(0) != theme::kText);
}

// The refresh button is a white square; on the partner home's dark band a
// ring over its edge would be dark on dark and white on white. Its mark is
// a dark line inside the square, with white on both sides of it.
void TestKitWidgets::refreshButtonMarkShowsOnADarkBand()
{
    theme::install();
    QWidget band;
    band.setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kText)));
    band.setAttribute(Qt::WA_StyledBackground);
    auto *before = new QPushButton(QStringLiteral("Avant"), &band);
    auto *refresh = new RefreshButton([] {}, false, QStringLiteral("Actualiser les données"), 48, &band);
    refresh->move(20, 60);
    band.resize(200, 140);
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));
    QApplication::setActiveWindow(&band);
    // Lightness across the button's middle row, from its left edge.
    const auto across = [&](int x) { return band.grab(refresh->geometry()).toImage().pixelColor(x, 24).lightness(); };
    const int unmarked = across(4);
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(refresh->hasFocus());
    QVERIFY(theme::hasKeyboardFocus(refresh));
    QCOMPARE(unmarked, 255);
    QTRY_VERIFY2(across(4) < 60, qPrintable(QString::number(across(4))));
    QVERIFY(across(1) > 200 && across(7) > 200);
    // Gone with a click.
    QTest::mouseClick(&band, Qt::LeftButton, {}, QPoint(190, 130));
    QTRY_COMPARE(across(4), 255);
}

void TestKitWidgets::scrollAreaShowsTheKeyboardsFocus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ring");
    QTest::newRow("a page that scrolls") << "scroll" << true;
    QTest::newRow("a text of several lines (its caret)") << "text" << false;
}

// A page's scroll area that Tab stops on (the arrow keys scroll it there)
// shows the ring over its edge; an editor shows its caret and its field's
// frame, no ring.
void TestKitWidgets::scrollAreaShowsTheKeyboardsFocus()
{
    QFETCH(QString, kind);
    QFETCH(bool, ring);
    theme::install();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *before = new QPushButton(QStringLiteral("Avant"));
    layout->addWidget(before);
    QAbstractScrollArea *area = nullptr;
    if (kind == QLatin1String("scroll")) {
        auto *scroll = new QScrollArea;
        auto *tall = new QLabel(QStringLiteral("Contenu"));
        tall->setMinimumHeight(600);
        scroll->setWidget(tall);
        area = scroll;
    } else {
        area = new QPlainTextEdit(QStringLiteral("Note"));
    }
    layout->addWidget(area);
    host.resize(300, 240);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(area->hasFocus());
    QCOMPARE(keyMarked(area) && area->findChild<QWidget *>(QStringLiteral("keyboardFocusRing")) != nullptr
                 && area->findChild<QWidget *>(QStringLiteral("keyboardFocusRing"))->isVisible(),
             ring);
    if (ring) {
        const QImage image = host.grab(area->geometry()).toImage();
        QCOMPARE(image.pixelColor(0, image.height() / 2), theme::kText);
        QCOMPARE(image.pixelColor(2, image.height() / 2), QColor(Qt::white));
    }
}

void TestKitWidgets::ringOnlyWhereTheKeyboardPutTheFocus_data()
{
    QTest::addColumn<bool>("ownMark");
    QTest::addColumn<QString>("act");
    QTest::addColumn<bool>("marked");
    for (const bool own : {true, false}) {
        const char *kind = own ? "a sheet's button" : "a page's tool button";
        QTest::addRow("%s, Tab", kind) << own << "Tab" << true;
        QTest::addRow("%s, Shift+Tab", kind) << own << "Shift+Tab" << true;
        QTest::addRow("%s, the focused button hidden", kind) << own << "hidden" << false;
        QTest::addRow("%s, a click elsewhere", kind) << own << "click elsewhere" << false;
        QTest::addRow("%s, another window and back", kind) << own << "window switch" << true;
        QTest::addRow("%s, a sheet closed by Escape", kind) << own << "sheet, Escape" << true;
        QTest::addRow("%s, a sheet closed by Space on Annuler", kind) << own << "sheet, Space" << true;
        QTest::addRow("%s, a sheet closed by a click on Annuler", kind) << own << "sheet, click" << false;
    }
}

// The mark follows what the keyboard does, not the reason Qt gives: Qt
// moves the focus off a widget being hidden as Tab would (the sign-in
// page's field gone, the next button took it: no mark), a click elsewhere
// leaves the focus where it was (the mark goes), and a window that comes
// back gives its focus back (the mark stays).
void TestKitWidgets::ringOnlyWhereTheKeyboardPutTheFocus()
{
    QFETCH(bool, ownMark);
    QFETCH(QString, act);
    QFETCH(bool, marked);
    theme::install();
    QWidget host;
    auto *before = new QPushButton(QStringLiteral("Avant"), &host);
    QAbstractButton *button = nullptr;
    if (ownMark) {
        auto *push = new QPushButton(QStringLiteral("S’inscrire"), &host);
        styleButton(push, DialogSheet::ButtonStyle::Text);
        button = push;
    } else {
        button = new QToolButton(&host);
        button->setText(QStringLiteral("Actualiser"));
        button->setFocusPolicy(Qt::StrongFocus);
    }
    auto *after = new QPushButton(QStringLiteral("Après"), &host);
    button->move(10, 40);
    after->move(10, 90);
    host.resize(240, 140);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    before->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(before->hasFocus());
    if (act == QLatin1String("Shift+Tab")) {
        after->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(after, Qt::Key_Backtab);
    } else if (act == QLatin1String("hidden")) {
        before->hide();
    } else {
        QTest::keyClick(before, Qt::Key_Tab);
    }
    QTRY_VERIFY(button->hasFocus());
    QPointer<DialogSheet> sheet;
    if (act == QLatin1String("click elsewhere")) {
        QVERIFY(keyMarked(button));
        QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(200, 130));
    } else if (act == QLatin1String("window switch")) {
        QVERIFY(keyMarked(button));
        QWidget elsewhere;
        elsewhere.resize(120, 80);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        QApplication::setActiveWindow(&elsewhere);
        QTRY_VERIFY(!button->hasFocus());
        QApplication::setActiveWindow(&host);
        QTRY_VERIFY(button->hasFocus());
    } else if (act.startsWith(QLatin1String("sheet"))) {
        // A sheet of the program's own over the window, where the
        // keyboard moves the focus on, then closes: the focus it gives
        // back is the keyboard's when a key closed it.
        QVERIFY(keyMarked(button));
        sheet = new DialogSheet(&host, QStringLiteral("Continuer ?"), 200);
        sheet->addField(QStringLiteral("Motif"), QStringLiteral("notes"));
        QPushButton *cancel = sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
        sheet->open();
        QApplication::setActiveWindow(sheet);
        QTRY_VERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), cancel);
        QVERIFY(keyMarked(cancel));
        if (act == QLatin1String("sheet, Escape"))
            QTest::keyClick(cancel, Qt::Key_Escape);
        else if (act == QLatin1String("sheet, Space"))
            QTest::keyClick(cancel, Qt::Key_Space);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!sheet->isVisible());
        // The test platform's own moves of the active window first, then
        // the window under the sheet made active as a desktop does.
        QTRY_VERIFY(QApplication::activeWindow() != sheet);
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(&host);
        QTRY_VERIFY(button->hasFocus());
    }
    QCoreApplication::processEvents();
    QCOMPARE(button->hasFocus(), true);
    QCOMPARE(keyMarked(button), marked);
    delete sheet;
}

void TestKitWidgets::busyButtonKeepsTheFocus_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("tabMeanwhile");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("marked");
    QTest::newRow("Space") << "Space" << false << true << true;
    QTest::newRow("Return") << "Return" << false << true << true;
    QTest::newRow("a click") << "click" << false << true << false;
    QTest::newRow("Space, then Tab while it works") << "Space" << true << false << false;
}

// A button that is disabled while it works what it started does not hand
// the focus to the next button, which the next key would press (Qt's own
// way): the focus waits where no key presses anything, and comes back to
// the button, its mark too when the keyboard had put it there, once it is
// enabled again, unless the user moved it meanwhile.
void TestKitWidgets::busyButtonKeepsTheFocus()
{
    QFETCH(QString, press);
    QFETCH(bool, tabMeanwhile);
    QFETCH(bool, back);
    QFETCH(bool, marked);
    theme::install();
    QWidget host;
    auto *before = new QPushButton(QStringLiteral("Actualiser"), &host);
    auto *busy = new QPushButton(QStringLiteral("Signer le contrat"), &host);
    auto *after = new QPushButton(QStringLiteral("Se déconnecter"), &host);
    busy->move(10, 40);
    after->move(10, 90);
    host.resize(240, 140);
    int signs = 0;
    int signOuts = 0;
    connect(busy, &QPushButton::clicked, busy, [&] {
        ++signs;
        busy->setEnabled(false);
    });
    connect(after, &QPushButton::clicked, after, [&] { ++signOuts; });
    // Return presses a push button of a dialog (a sheet's, its own way).
    busy->setAutoDefault(press == QLatin1String("Return"));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    before->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(before->hasFocus());
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(busy->hasFocus());
    if (press == QLatin1String("click"))
        QTest::mouseClick(busy, Qt::LeftButton);
    else
        QTest::keyClick(busy, press == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
    QCOMPARE(signs, 1);
    QVERIFY(!busy->isEnabled());
    QWidget *holder = QApplication::focusWidget();
    QVERIFY(holder);
    QVERIFY2(!qobject_cast<QAbstractButton *>(holder), holder->metaObject()->className());
    // A second press while it works presses nothing.
    QTest::keyClick(holder, Qt::Key_Space);
    QTest::keyClick(holder, Qt::Key_Return);
    QCOMPARE(signOuts, 0);
    if (tabMeanwhile) {
        QTest::keyClick(holder, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), before);
    }
    busy->setEnabled(true);
    QCoreApplication::processEvents();
    QCOMPARE(busy->hasFocus(), back);
    QCOMPARE(keyMarked(busy), marked);
    if (tabMeanwhile)
        QVERIFY(keyMarked(before));
}

// Qt hands the focus of a button being disabled to the next one, and a
// page that scrolls brings that one into view: the page goes back to where
// it was.
void TestKitWidgets::busyButtonKeepsThePageStill()
{
    theme::install();
    QScrollArea area;
    auto *content = new QWidget;
    content->resize(240, 1200);
    auto *before = new QPushButton(QStringLiteral("Actualiser"), content);
    auto *busy = new QPushButton(QStringLiteral("Publier"), content);
    auto *after = new QPushButton(QStringLiteral("Configurer"), content);
    before->move(10, 10);
    busy->move(10, 60);
    after->move(10, 1100);
    area.setWidget(content);
    area.resize(280, 160);
    connect(busy, &QPushButton::clicked, busy, [busy] { busy->setEnabled(false); });
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QApplication::setActiveWindow(&area);
    before->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(before->hasFocus());
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(busy->hasFocus());
    QCOMPARE(area.verticalScrollBar()->value(), 0);
    QTest::keyClick(busy, Qt::Key_Space);
    QVERIFY(!busy->isEnabled());
    QVERIFY(!qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
    QCOMPARE(area.verticalScrollBar()->value(), 0);
    busy->setEnabled(true);
    QCoreApplication::processEvents();
    QVERIFY(busy->hasFocus());
}

namespace {

// The contrast of two colours as the accessibility guidelines reckon it:
// 1 for the same light, 21 for black on white.
double contrast(QColor a, QColor b)
{
    const auto light = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = light(a);
    const double lb = light(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

void TestKitWidgets::marksStandOutFromTheirGround_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("band");
    QTest::newRow("a filled button on a page's top bar") << "filled" << true;
    QTest::newRow("a filled action button on a top bar") << "action" << true;
    QTest::newRow("a green tool button on a top bar") << "tool" << true;
    QTest::newRow("a filled button on a white page") << "filled" << false;
}

// The keyboard's mark on a button, seen at the middle of its left edge,
// stands out (contrast 3 or more) from the ground beside the button (a
// page's black top bar, or white) and, at its inner side, from the
// button's own colour.
void TestKitWidgets::marksStandOutFromTheirGround()
{
    QFETCH(QString, kind);
    QFETCH(bool, band);
    theme::install();
    QWidget host;
    host.setObjectName(QStringLiteral("host"));
    host.setAttribute(Qt::WA_StyledBackground);
    host.setStyleSheet(QStringLiteral("QWidget#host { background: white; }"));
    auto *column = new QVBoxLayout(&host);
    auto *other = new QLineEdit;
    column->addWidget(other);
    QAbstractButton *button = nullptr;
    if (kind == QLatin1String("filled")) {
        button = section::primaryButton(QStringLiteral("add"), QStringLiteral("Nouveau rapport"));
    } else if (kind == QLatin1String("action")) {
        button = section::actionButton(QStringLiteral("add"), QStringLiteral("Ajouter"), theme::kAccent, 16);
    } else {
        auto *tool = new QToolButton;
        tool->setIcon(theme::icon(QStringLiteral("refresh"), 20, Qt::white));
        tool->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; padding: 8px; }")
                                .arg(theme::hex(theme::kAccent)));
        button = tool;
    }
    QWidget *ground =
        band ? section::topBar(QStringLiteral("testTopBar"), QStringLiteral("BRIVANE DULMORA  /  RAPPORTS"),
                               QStringLiteral("Rapports"), {button})
             : button;
    column->addWidget(ground, 0, band ? Qt::Alignment() : Qt::AlignLeft);
    host.resize(900, 240);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    other->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(other->hasFocus());
    const QImage before = host.grab().toImage();
    QTest::keyClick(other, Qt::Key_Tab);
    QTRY_VERIFY(button->hasFocus());
    QVERIFY(keyMarked(button));
    QCoreApplication::processEvents();
    const QImage shot = host.grab().toImage();
    const QPoint edge = button->mapTo(&host, QPoint(0, button->height() / 2));
    const QColor beside = shot.pixelColor(edge - QPoint(3, 0));
    const QColor fill = before.pixelColor(edge + QPoint(6, 0));
    QVERIFY2(contrast(beside, fill) >= 2, "the button itself stands out");
    // The mark: from the edge inwards, up to the button's own colour.
    int inner = -1;
    while (inner < 5 && shot.pixelColor(edge + QPoint(inner + 1, 0)) != fill)
        ++inner;
    QVERIFY2(inner >= 0 && inner < 5, qPrintable(QStringLiteral("no mark at the edge (%1)").arg(inner)));
    const QColor outer = shot.pixelColor(edge);
    const QColor innermost = shot.pixelColor(edge + QPoint(inner, 0));
    QVERIFY2(contrast(outer, beside) >= 3, qPrintable(QStringLiteral("%1 beside %2").arg(outer.name(), beside.name())));
    QVERIFY2(contrast(innermost, fill) >= 3, qPrintable(QStringLiteral("%1 on %2").arg(innermost.name(), fill.name())));
}

void TestKitWidgets::noStyleFocusBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("an outlined button") << "outlined";
    QTest::newRow("a tile with its own layout") << "tile";
    QTest::newRow("a check box") << "check";
    QTest::newRow("a tab bar") << "tabs";
}

// The focus a click gives draws nothing: the style's own focus box is
// never drawn beside the program's mark, which the keyboard alone shows.
void TestKitWidgets::noStyleFocusBox()
{
    QFETCH(QString, kind);
    theme::install();
    QWidget host;
    auto *other = new QLineEdit(&host);
    QWidget *widget = nullptr;
    if (kind == QLatin1String("tabs")) {
        auto *tabs = new QTabBar(&host);
        tabs->setDrawBase(false);
        tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 10px; border: none; }"));
        for (const char *name : {"Identité", "Contact"})
            tabs->addTab(QString::fromUtf8(name));
        widget = tabs;
    } else if (kind == QLatin1String("check")) {
        widget = new QCheckBox(QStringLiteral("Actif"), &host);
    } else {
        auto *button = new QPushButton(kind == QLatin1String("tile") ? QString() : QStringLiteral("Actualiser"), &host);
        button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #CBD5E1;"
                                             " padding: 8px 14px; }"));
        if (kind == QLatin1String("tile")) {
            auto *row = new QHBoxLayout(button);
            auto *square = new QWidget;
            square->setFixedSize(40, 40);
            square->setStyleSheet(QStringLiteral("background: #ECFDF5;"));
            row->addWidget(square);
            row->addWidget(new QLabel(QStringLiteral("Tableau")));
            button->setMinimumSize(160, 56);
        }
        widget = button;
    }
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->move(10, 40);
    widget->resize(widget->sizeHint().expandedTo(widget->minimumSize()));
    host.resize(240, 140);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    other->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(other->hasFocus());
    const QImage unfocused = widget->grab().toImage();
    widget->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(widget->hasFocus());
    QCOMPARE(widget->grab().toImage(), unfocused);
}

void TestKitWidgets::sheetOpensOnItsFirstField_data()
{
    QTest::addColumn<bool>("field");
    QTest::newRow("a field under the close icon") << true;
    QTest::newRow("buttons alone") << false;
}

// A sheet with a close icon at the top opens on its first field, or its
// first button when it has no field, never on the icon.
void TestKitWidgets::sheetOpensOnItsFirstField()
{
    QFETCH(bool, field);
    QWidget window;
    window.resize(800, 600);
    auto *page = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<DialogSheet> sheet = new DialogSheet(page, QStringLiteral("Créer un rapport"), 400);
    sheet->addCloseIcon();
    QLineEdit *name = field ? sheet->addField(QStringLiteral("Nom du rapport"), QStringLiteral("title")) : nullptr;
    QPushButton *cancel = sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    sheet->addButton(QStringLiteral("Créer le rapport"), DialogSheet::ButtonStyle::Filled, 1);
    sheet->open();
    QApplication::setActiveWindow(sheet);
    QTRY_VERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(QApplication::focusWidget(), field ? static_cast<QWidget *>(name) : cancel);
    delete sheet;
}

void TestKitWidgets::returnPressesTheFocusedSheetButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("dayPresses");
    QTest::newRow("Annuler") << "Annuler" << 2 << 0;
    QTest::newRow("Enregistrer") << "Enregistrer" << 1 << 0;
    QTest::newRow("a field") << "field" << -1 << 0;
    QTest::newRow("a choice") << "choice" << -1 << 0;
    QTest::newRow("a button of the body") << "day" << -1 << 1;
}

// Return presses the sheet's button that the focus is on, as Space does,
// and no other; in a field or on a choice it presses nothing, not even a
// push button of the body (a day of a picker's grid, which Qt would make
// the dialog's default).
void TestKitWidgets::returnPressesTheFocusedSheetButton()
{
    QFETCH(QString, focus);
    QFETCH(int, result);
    QFETCH(int, dayPresses);
    QWidget window;
    window.resize(1024, 600);
    auto *page = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<DialogSheet> sheet = new DialogSheet(page, QStringLiteral("Enregistrer un paiement"), 400);
    auto *day = new QPushButton(QStringLiteral("1"));
    sheet->body()->addWidget(day);
    int days = 0;
    connect(day, &QPushButton::clicked, sheet, [&days] { ++days; });
    QLineEdit *amount = sheet->addField(QStringLiteral("Montant"), QStringLiteral("payments"));
    QComboBox *kind = sheet->addChoice(QStringLiteral("Mode"), {QStringLiteral("Espèces"), QStringLiteral("Virement")});
    QPushButton *cancel = sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Secondary, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, 1);
    int finished = -1;
    connect(sheet, &QDialog::finished, sheet, [&finished](int r) { finished = r; });
    sheet->open();
    QTRY_VERIFY(sheet->isVisible());
    QApplication::setActiveWindow(sheet);
    const QHash<QString, QWidget *> targets{{QStringLiteral("Annuler"), cancel},
                                            {QStringLiteral("Enregistrer"), save},
                                            {QStringLiteral("field"), amount},
                                            {QStringLiteral("choice"), kind},
                                            {QStringLiteral("day"), day}};
    QWidget *target = targets.value(focus);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key_Return);
    QCoreApplication::processEvents();
    if (sheet->isVisible())
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    QCOMPARE(finished, result);
    QCOMPARE(sheet->isVisible(), result < 0);
    QCOMPARE(days, result < 0 ? 2 * dayPresses : dayPresses);
    delete sheet;
}

void TestKitWidgets::shortSheetsShowWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("window");
    for (const QSize size : {QSize(1280, 800), QSize(1280, 720), QSize(1024, 600)})
        for (const char *kind : {"confirmation", "confirmation with its warning", "buttons alone"})
            QTest::addRow("%s, %dx%d", kind, size.width(), size.height()) << QString::fromLatin1(kind) << size;
}

// A short sheet (a confirmation, two buttons with nothing above them) shows
// its title, its text and its buttons at their whole height in every
// window from the largest common one down to the smallest the program
// allows.
void TestKitWidgets::shortSheetsShowWhole()
{
    QFETCH(QString, kind);
    QFETCH(QSize, window);
    QWidget host;
    host.resize(window);
    auto *page = new QWidget(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    std::optional<QCoro::Task<bool>> asked;
    QPointer<DialogSheet> sheet;
    if (kind == QLatin1String("buttons alone")) {
        sheet = new DialogSheet(page, QStringLiteral("Continuer ?"), 420);
        sheet->setObjectName(QStringLiteral("shortSheet"));
        sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, DialogSheet::kDismissed);
        sheet->addButton(QStringLiteral("Se déconnecter"), DialogSheet::ButtonStyle::Filled, 1);
        sheet->open();
    } else {
        asked.emplace(section::confirmDeletion(page, QStringLiteral("Supprimer le message"),
                                               QStringLiteral("Voulez-vous vraiment supprimer ce message ?"),
                                               QStringLiteral("shortSheet"), kind != QLatin1String("confirmation")));
        sheet = waitSheet(page, QStringLiteral("shortSheet"));
    }
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(sheet->size(), window);
    const QString squeezed = squeezedInSheet(sheet);
    QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed));
    sheet->reject();
    if (asked)
        QVERIFY(!await(std::move(*asked)));
    delete sheet;
}

// A field of the dialogs shows a grey border 1 px wide, and a green one
// 2 px wide while its editor (a line, a text, a choice) has the focus.
void TestKitWidgets::fieldShowsWhereTheFocusIs()
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *line = new QLineEdit;
    auto *text = new QPlainTextEdit;
    text->setFixedHeight(60);
    auto *choice = new QComboBox;
    choice->addItems({QStringLiteral("Ordinateur"), QStringLiteral("Mobile")});
    QList<FieldBox *> fields{new FieldBox(QStringLiteral("Nom complet"), QStringLiteral("person"), line),
                             new FieldBox(QStringLiteral("Notes"), QStringLiteral("notes"), text),
                             new FieldBox(QStringLiteral("Appareil"), QStringLiteral("devices"), choice)};
    for (FieldBox *f : fields)
        column->addWidget(f);
    host.resize(360, 260);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    const auto edge = [](FieldBox *f, int x) {
        const QImage image = f->grab().toImage();
        return image.pixelColor(x, image.height() / 2);
    };
    const QList<QWidget *> editors{line, text, choice};
    for (int focused = 0; focused < editors.size(); ++focused) {
        editors[focused]->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(editors[focused]->hasFocus());
        for (int i = 0; i < fields.size(); ++i) {
            const QString what = QStringLiteral("field %1, focus in %2").arg(i).arg(focused);
            if (i == focused) {
                QVERIFY2(edge(fields[i], 0) == theme::kAccent, qPrintable(what));
                QVERIFY2(edge(fields[i], 1) == theme::kAccent, qPrintable(what));
            } else {
                QVERIFY2(edge(fields[i], 0) == theme::kBorder, qPrintable(what));
                QVERIFY2(edge(fields[i], 1) == Qt::white, qPrintable(what));
            }
        }
    }
}

// Tab goes round a sheet's fields and buttons in their order and stops on
// nothing else; in a text of several lines it moves on to the next field
// (and Shift+Tab back) instead of typing a tab: the notes of a payment, a
// form's text in a field box of its own.
void TestKitWidgets::tabGoesRoundASheet()
{
    QWidget window;
    window.resize(1024, 600);
    auto *page = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<DialogSheet> sheet = new DialogSheet(page, QStringLiteral("Enregistrer un paiement"), 400);
    QLineEdit *amount = sheet->addField(QStringLiteral("Montant"), QStringLiteral("payments"));
    QPlainTextEdit *notes = sheet->addTextArea(QStringLiteral("Notes"), QStringLiteral("notes"), 3);
    auto *own = new QPlainTextEdit;
    sheet->body()->addWidget(new FieldBox(QStringLiteral("Description"), QStringLiteral("description"), own));
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, 1);
    sheet->open();
    QTRY_VERIFY(sheet->isVisible());
    QApplication::setActiveWindow(sheet);
    amount->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(amount->hasFocus());
    QTest::keyClick(amount, Qt::Key_Tab);
    QTRY_VERIFY(notes->hasFocus());
    QTest::keyClicks(notes, QStringLiteral("Acompte"));
    QTest::keyClick(notes, Qt::Key_Tab);
    QTRY_VERIFY(own->hasFocus());
    QCOMPARE(notes->toPlainText(), QStringLiteral("Acompte"));
    QTest::keyClick(own, Qt::Key_Tab);
    QTRY_VERIFY(save->hasFocus());
    QVERIFY(own->toPlainText().isEmpty());
    QTest::keyClick(save, Qt::Key_Tab);
    QTRY_VERIFY2(amount->hasFocus(), QApplication::focusWidget()->metaObject()->className());
    QTest::keyClick(amount, Qt::Key_Backtab);
    QTRY_VERIFY(save->hasFocus());
    QTest::keyClick(save, Qt::Key_Backtab);
    QTRY_VERIFY(own->hasFocus());
    QTest::keyClick(own, Qt::Key_Backtab);
    QTRY_VERIFY(notes->hasFocus());
    sheet->reject();
    delete sheet;
}

// The band draws its border by its class: a caller that names it for its
// tests or styles keeps the border.
void TestKitWidgets::namedBandKeepsItsBorder()
{
    StatBand band;
    band.setObjectName(QStringLiteral("expensesStats"));
    band.addCard(QStringLiteral("payments"), QStringLiteral("TOTAL"), QStringLiteral("12k"), theme::kAccent);
    band.resize(400, 120);
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));
    const QImage image = band.grab().toImage();
    QCOMPARE(image.pixelColor(0, 60), QColor(0xE2, 0xE8, 0xF0));
    QCOMPARE(image.pixelColor(200, 0), QColor(0xE2, 0xE8, 0xF0));
}

// Eight chips in a narrow box go onto several lines, none cut.
void TestKitWidgets::chipsWrapAtTheirWidth()
{
    QWidget box;
    auto *flow = new FlowLayout(8, &box);
    QList<QWidget *> chips;
    for (int i = 0; i < 8; ++i) {
        auto *chip = new QWidget;
        chip->setFixedSize(150, 30);
        flow->addWidget(chip);
        chips << chip;
    }
    QCOMPARE(flow->heightForWidth(320), 4 * 30 + 3 * 8);
    QCOMPARE(flow->heightForWidth(2000), 30);
    box.resize(320, flow->heightForWidth(320));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(chips[1]->geometry(), QRect(158, 0, 150, 30));
    QCOMPARE(chips[2]->geometry(), QRect(0, 38, 150, 30));
    for (QWidget *chip : chips)
        QCOMPARE(chip->width(), 150);
}

// A calendar inside a dialog body (white background for everything under
// it) still shows its month and year, in French, white on the accent bar.
void TestKitWidgets::calendarShowsMonthAndYear()
{
    QWidget body;
    body.setStyleSheet(QStringLiteral("background: white;"));
    auto *calendar = new QCalendarWidget(&body);
    styleCalendar(calendar);
    calendar->setSelectedDate(QDate(2025, 3, 10));
    calendar->resize(380, 280);
    body.resize(380, 280);
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    auto *year = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    QVERIFY(month && year);
    QCOMPARE(month->text(), QStringLiteral("mars"));
    QCOMPARE(year->text(), QStringLiteral("2025"));
    QVERIFY(month->isVisible() && year->isVisible());
    auto *bar = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    QVERIFY(bar);
    QVERIFY(shows(bar, theme::kAccent));
    QVERIFY(shows(month, Qt::white));
    QVERIFY(shows(year, Qt::white));
}

// A figure in a row narrower than it needs: smaller first, cut only when
// even its smallest size does not hold it; whole again when there is room.
void TestKitWidgets::fittedLabelShrinksBeforeCutting_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("smaller");
    const int full = QFontMetrics(theme::font(20, QFont::Bold)).horizontalAdvance("16487000.00 FCFA");
    const int smallest = QFontMetrics(theme::font(12, QFont::Bold)).horizontalAdvance("16487000.00 FCFA");
    QTest::newRow("room enough") << full + 10 << true << false;
    QTest::newRow("a little short") << full - 6 << true << true;
    QTest::newRow("half") << (full + smallest) / 2 << true << true;
    QTest::newRow("below the smallest size") << smallest - 20 << false << true;
}

void TestKitWidgets::fittedLabelShrinksBeforeCutting()
{
    QFETCH(int, width);
    QFETCH(bool, whole);
    QFETCH(bool, smaller);
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *figure = new FittedLabel("16487000.00 FCFA", 20, 12, QFont::Bold);
    layout->addWidget(figure);
    row.resize(width, 40);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QTRY_COMPARE(figure->width(), width);
    QCOMPARE(figure->shownText() == figure->full(), whole);
    QCOMPARE(figure->shownPixelSize() < 20, smaller);
    QVERIFY(figure->minimumSizeHint().width() < width);
    // Wider again: whole at its full size.
    row.resize(1000, 40);
    QTRY_COMPARE(figure->shownPixelSize(), 20);
    QCOMPARE(figure->shownText(), figure->full());
}

// Rounded and outlined names draw the font's own glyph where it has one,
// else the plain icon's: never the name spelled out.
void TestKitWidgets::iconVariantsFallBackToTheFontsGlyphs()
{
    for (const QString &name : {QStringLiteral("south_west_rounded"), QStringLiteral("payments_outlined"),
                                QStringLiteral("workspace_premium_rounded"), QStringLiteral("refresh_rounded")}) {
        const QString drawn = theme::iconText(name);
        QVERIFY2(theme::fontHasIcon(drawn), qPrintable(name + " -> " + drawn));
    }
}

void TestKitWidgets::choiceBoxDrawsOnlyItsChevron_data()
{
    QTest::addColumn<bool>("inField");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("border");
    QTest::newRow("framed") << false << QColor(Qt::white) << theme::kBorder;
    QTest::newRow("on a dark bar") << false << QColor(Qt::white) << QColor(Qt::transparent);
    QTest::newRow("dark") << false << QColor(0x11, 0x18, 0x27) << QColor(0x1F, 0x29, 0x37);
    QTest::newRow("inside a field") << true << QColor(Qt::white) << QColor(Qt::transparent);
}

// A styled drop-down box shows its background (and its border) and the
// kit's chevron, well inside its edge: no platform arrow, no notch of the
// arrow's frame at the right.
void TestKitWidgets::choiceBoxDrawsOnlyItsChevron()
{
    QFETCH(bool, inField);
    QFETCH(QColor, background);
    QFETCH(QColor, border);
    QWidget host;
    host.setAttribute(Qt::WA_StyledBackground);
    host.setStyleSheet(QStringLiteral("background: #0F172A;"));
    auto *box = new QComboBox;
    box->addItems({QStringLiteral("Toutes les périodes"), QStringLiteral("Ce mois")});
    QWidget *shown = box;
    if (inField) {
        shown = new FieldBox(QStringLiteral("Fondateur"), QStringLiteral("person"), box, &host);
        shown->resize(300, 64);
    } else {
        box->setParent(&host);
        ChoiceBoxLook look;
        look.background = background;
        look.border = border;
        styleChoiceBox(box, look);
        box->resize(210, 52);
    }
    host.resize(340, 100);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::processEvents();

    auto *arrow = box->findChild<QWidget *>(QStringLiteral("choiceArrow"));
    QVERIFY(arrow && arrow->isVisible());
    const QPoint at = box->mapTo(shown, QPoint(0, 0));
    const QRect chevron = arrow->geometry().translated(at);
    // Inside the box's edge (the field's, for a box in a field).
    QVERIFY(shown->rect().adjusted(4, 4, -4, -4).contains(chevron));
    const QImage image = shown->grab().toImage();
    // The right part of the box, inside its border.
    for (int x = at.x() + box->width() - 44; x < at.x() + box->width() - 1; ++x)
        for (int y = at.y() + 1; y < at.y() + box->height() - 1; ++y) {
            if (chevron.contains(x, y))
                continue;
            const QColor pixel = image.pixelColor(x, y);
            QVERIFY2(pixel == background || (border.alpha() > 0 && pixel == border),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
        }
}

void TestKitWidgets::columnGapsGiveWayFirst_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("gap"); // -1: between the smallest and the full gap
    QTest::addColumn<bool>("inProportion");
    QTest::newRow("room") << 1100 << 120 << true;
    QTest::newRow("narrower") << 600 << -1 << true;
    QTest::newRow("narrowest") << 470 << 24 << false;
}

// A person's column (3 parts, at least 200 pixels), a role's (2 parts, at
// least 120) and 120 pixels of actions (down to 80), 120 pixels apart: the
// gaps shrink first, the proportions go next and the fixed column last; no
// column gets less than its smallest width and the row is filled exactly.
void TestKitWidgets::columnGapsGiveWayFirst()
{
    QFETCH(int, width);
    QFETCH(int, gap);
    QFETCH(bool, inProportion);
    const ColumnLayout layout({{3, 0, 0, 200}, {2, 0, 120, 120}, {0, 120, 120, 80}}, 24);
    const QList<QPair<int, int>> spans = layout.columnSpans(width);
    QCOMPARE(spans.size(), 3);
    const int gap1 = spans[1].first - spans[0].second;
    const int gap2 = spans[2].first - spans[1].first - spans[1].second;
    QCOMPARE(gap1, gap2);
    if (gap >= 0)
        QCOMPARE(gap1, gap);
    else
        QVERIFY2(gap1 > 24 && gap1 < 120, qPrintable(QString::number(gap1)));
    QVERIFY(spans[0].second >= 200);
    QVERIFY(spans[1].second >= 120);
    QVERIFY(spans[2].second >= 80 && spans[2].second <= 120);
    QCOMPARE(spans[2].second == 120, gap != 24);
    QCOMPARE(qAbs(spans[0].second * 2 - spans[1].second * 3) <= 5, inProportion);
    QCOMPARE(spans[2].first + spans[2].second, width);
    if (width == 1100)
        QCOMPARE(spans, (QList<QPair<int, int>>{{0, 444}, {564, 296}, {980, 120}}));
}

void TestKitWidgets::wantedWidthsTakeTheGapsFirst_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("identity");  // what the 3-part column wants
    QTest::addColumn<int>("role");      // what the 2-part column wants
    QTest::addColumn<int>("toDefault"); // the row's width in the default window less its width now; -1: none
    QTest::addColumn<int>("gap");       // -1: between the smallest and the full gap
    QTest::addColumn<bool>("whole");    // each column as wide as it wants (at most its share at the default)
    QTest::addColumn<bool>("inProportion");
    QTest::newRow("room") << 800 << 200 << 150 << -1 << 120 << true << true;
    QTest::newRow("gaps shrink for a name") << 640 << 230 << 150 << -1 << -1 << true << true;
    QTest::newRow("then the proportions give way") << 600 << 300 << 80 << -1 << 24 << true << false;
    QTest::newRow("then each is cut by its part") << 560 << 300 << 150 << -1 << 24 << false << false;
    QTest::newRow("the default window keeps its gaps") << 800 << 220 << 170 << 0 << 120 << true << false;
    QTest::newRow("the default window cuts") << 800 << 300 << 150 << 0 << 120 << false << false;
    QTest::newRow("wider than the default") << 900 << 320 << 150 << -100 << 120 << true << false;
    QTest::newRow("narrower than the default") << 700 << 400 << 150 << 100 << -1 << false << false;
}

// A person's column (3 parts, at least 40 pixels) and a role's (2 parts)
// that want the widths their texts read whole at, then 160 fixed pixels,
// 120 pixels apart: what they want is taken from the gaps first (down to
// 24), then from the proportions; a row narrower still cuts both, each by
// its part of what they lack. Given the row's width in the default window,
// the gaps keep their full size there and wider: what the columns want
// past their shares there is taken from the proportions, or cut.
void TestKitWidgets::wantedWidthsTakeTheGapsFirst()
{
    QFETCH(int, width);
    QFETCH(int, identity);
    QFETCH(int, role);
    QFETCH(int, toDefault);
    QFETCH(int, gap);
    QFETCH(bool, whole);
    QFETCH(bool, inProportion);
    ColumnLayout layout({{3, 0, 0, 40, identity}, {2, 0, 120, 0, role}, {0, 160, 120, 0}}, 24);
    if (toDefault != -1)
        layout.setFullGapsFrom([toDefault](int w) { return w + toDefault; });
    const QList<QPair<int, int>> spans = layout.columnSpans(width);
    QCOMPARE(spans.size(), 3);
    const int gap1 = spans[1].first - spans[0].second;
    QCOMPARE(spans[2].first - spans[1].first - spans[1].second, gap1);
    if (gap >= 0)
        QCOMPARE(gap1, gap);
    else
        QVERIFY2(gap1 > 24 && gap1 < 120, qPrintable(QString::number(gap1)));
    QCOMPARE(spans[2].second, 160);
    QCOMPARE(spans[2].first + spans[2].second, width);
    QCOMPARE(qAbs(spans[0].second * 2 - spans[1].second * 3) <= 5, inProportion);
    if (whole) {
        QVERIFY2(spans[0].second >= identity, qPrintable(QString::number(spans[0].second)));
        QVERIFY2(spans[1].second >= role, qPrintable(QString::number(spans[1].second)));
    } else {
        QVERIFY(spans[0].second < identity && spans[0].second >= 40 && spans[1].second < role);
        // Each lacks in proportion to what it wants past its smallest width.
        const int lackIdentity = identity - spans[0].second, lackRole = role - spans[1].second;
        QVERIFY2(qAbs(lackIdentity * role - lackRole * (identity - 40)) <= 2 * identity,
                 qPrintable(QStringLiteral("%1 %2").arg(lackIdentity).arg(lackRole)));
    }
}

// The titles built with the columns of the rows' lines stand over them,
// the line being inside an expandable row (its chevron and its margin at
// rest), in a wide list and in a narrow one.
void TestKitWidgets::titlesStandOverTheirColumns()
{
    const QList<ColumnLayout::Column> columns{{3, 0, 0, 150}, {2, 0, 120, 100}, {0, 120, 120, 0}};
    const QMargins lineMargins(8, 10, 0, 10);
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *heads = section::columnHeads({"UN", "DEUX", "TROIS"}, columns, 24, lineMargins, 100);
    column->addWidget(heads);
    auto *line = new QWidget;
    auto *lineColumns = new ColumnLayout(columns, 24, line);
    lineColumns->setContentsMargins(lineMargins);
    QList<QLabel *> cells;
    for (const char *text : {"a", "b", "c"}) {
        cells << new QLabel(QString::fromLatin1(text));
        lineColumns->addWidget(cells.last());
    }
    column->addWidget(new ExpandableRow(line, 100, [] { return new QWidget; }));
    host.show();
    for (int width : {1000, 560}) {
        host.resize(width, 200);
        QCoreApplication::processEvents();
        const QList<QLabel *> titles =
            heads->findChild<QWidget *>(QStringLiteral("columnTitles"))->findChildren<QLabel *>();
        QCOMPARE(titles.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(titles[i]->mapTo(&host, QPoint(0, 0)).x(), cells[i]->mapTo(&host, QPoint(0, 0)).x());
    }
}

// A list on a panel: a white box with a grey border from the widget of the
// header it begins with down past the last row; the rows stand inside its
// border and padding; without rows it ends with that widget.
void TestKitWidgets::rowsSitOnABorderedPanel()
{
    LazyRowList list;
    list.resize(600, 500);
    list.viewport()->setAutoFillBackground(true);
    list.viewport()->setPalette(QPalette(QColor(0xF8, 0xFA, 0xFC)));
    const auto header = [&list](int bottomPadding) {
        auto *h = new QWidget;
        auto *col = new QVBoxLayout(h);
        col->setContentsMargins(32, 20, 32, 0);
        auto *top = new QWidget;
        top->setObjectName(QStringLiteral("surface"));
        auto *inside = new QVBoxLayout(top);
        inside->setContentsMargins(25, 25, 25, bottomPadding);
        auto *titles = new QLabel(QStringLiteral("TITRES"));
        titles->setFixedHeight(30);
        inside->addWidget(titles);
        col->addWidget(top);
        list.setHeader(h);
        list.setSurface(top, 32);
        return top;
    };
    header(0);
    list.setRows(3, 50, [](int) { return new ExpandableRow(new QWidget, 49, [] { return new QWidget; }); });
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();

    const QRect panel = list.surfaceRect();
    QCOMPARE(panel.left(), 32);
    QCOMPARE(panel.top(), 20);
    QWidget *last = list.rowWidget(2);
    QVERIFY(last);
    QCOMPARE(last->geometry().left(), panel.left() + 25);
    QCOMPARE(last->geometry().right(), panel.right() - 25);
    QCOMPARE(panel.bottom() + 1, last->geometry().bottom() + 1 + 25);
    const QImage image = list.viewport()->grab().toImage();
    const QColor border(0xE2, 0xE8, 0xF0);
    QCOMPARE(image.pixelColor(panel.left(), last->geometry().center().y()), border);
    QCOMPARE(image.pixelColor(panel.right(), last->geometry().center().y()), border);
    QCOMPARE(image.pixelColor(panel.center().x(), panel.bottom()), border);
    QCOMPARE(image.pixelColor(panel.left() + 10, last->geometry().center().y()), QColor(Qt::white));

    // No rows: the panel ends with its widget.
    QWidget *alone = header(25);
    list.setRows(0, 50, [](int) { return new QWidget; });
    QCoreApplication::processEvents();
    QCOMPARE(list.surfaceRect(), alone->geometry());
}

void TestKitWidgets::linesLabelEndsWithAnEllipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    const QString longText =
        QStringLiteral("Erreur de chargement : net::ERR_NAME_NOT_RESOLVED pendant la lecture de "
                       "https://brivane-hotel-de-la-corniche.web.app/index.html, réessayez plus tard.");
    QTest::newRow("short") << QStringLiteral("Hors ligne.") << 2 << false;
    QTest::newRow("long, two lines") << longText << 2 << true;
    QTest::newRow("long, one line") << longText << 1 << true;
    QTest::newRow("one unbroken word") << QString(300, u'x') << 2 << true;
}

void TestKitWidgets::linesLabelEndsWithAnEllipsis()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    LinesLabel label(lines);
    label.resize(220, 60);
    label.setFullText(text);
    const QStringList shown = label.text().split(u'\n');
    QVERIFY(shown.size() <= lines);
    for (const QString &line : shown)
        QVERIFY2(label.fontMetrics().horizontalAdvance(line) <= 220, qPrintable(line));
    QCOMPARE(label.text().endsWith(QChar(0x2026)), cut);
    QCOMPARE(label.full(), text);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.toolTip().isEmpty(), !cut);
    if (!cut)
        QCOMPARE(label.text(), text);
}

// A ticked box draws its tick (a picture of the style sheet): white strokes
// inside its green square. Without the toolkit's reader of that picture the
// square stays plain green.
void TestKitWidgets::checkedBoxShowsItsTick()
{
    theme::install();
    QCheckBox box(QStringLiteral("Awa Diop"));
    box.setChecked(true);
    box.resize(box.sizeHint());
    const QImage picture = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto near = [](QRgb px, const QColor &c) {
        return qAbs(qRed(px) - c.red()) + qAbs(qGreen(px) - c.green()) + qAbs(qBlue(px) - c.blue()) < 40;
    };
    QRect square;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (near(picture.pixel(x, y), theme::kAccent))
                square |= QRect(x, y, 1, 1);
    QVERIFY2(square.width() >= 12 && square.height() >= 12, "no green square drawn");
    int white = 0;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (near(picture.pixel(x, y), Qt::white))
                ++white;
    QVERIFY2(white >= 10, qPrintable(QStringLiteral("%1 white pixels in the ticked square").arg(white)));
}

// Every picture the program carries (its own and the toolkit's: the style
// sheet's tick, the logo, the file chooser's icons) is one it can read.
void TestKitWidgets::programPicturesLoad()
{
    QStringList failed;
    int read = 0;
    QDirIterator it(QStringLiteral(":/"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (!QStringList{"svg", "svgz", "png", "jpg", "jpeg", "gif", "webp", "bmp", "ico"}.contains(suffix))
            continue;
        QImageReader reader(path);
        if (reader.read().isNull())
            failed << path + QStringLiteral(": ") + reader.errorString();
        ++read;
    }
    QVERIFY(read >= 2);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
}

void TestKitWidgets::chosenPicturesDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const auto written = [](const char *format) {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(theme::kAccent);
        QByteArray out;
        QBuffer sink(&out);
        sink.open(QIODevice::WriteOnly);
        QImageWriter(&sink, format).write(image);
        return out;
    };
    for (const char *format : {"png", "jpeg", "bmp"})
        QTest::newRow(format) << written(format);
    // The toolkit reads GIF and WebP without writing them: 3 x 2 files made
    // elsewhere (a WebP lossy, as a camera or a web page gives one).
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf0,
                                        0x00, 0x00, 0x10, 0xb9, 0x81, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x03,
                                        0x00, 0x02, 0x00, 0x00, 0x02, 0x02, 0x84, 0x5f, 0x00, 0x3b};
    QTest::newRow("gif") << QByteArray(reinterpret_cast<const char *>(gif), sizeof gif);
    static const unsigned char webp[] = {0x52, 0x49, 0x46, 0x46, 0x30, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50,
                                         0x56, 0x50, 0x38, 0x20, 0x24, 0x00, 0x00, 0x00, 0x50, 0x01, 0x00, 0x9d,
                                         0x01, 0x2a, 0x03, 0x00, 0x02, 0x00, 0x02, 0x00, 0x34, 0x25, 0xa0, 0x00,
                                         0x04, 0xe3, 0x80, 0x00, 0xf0, 0xcf, 0xff, 0xf6, 0x77, 0x7f, 0xff, 0x46,
                                         0x6f, 0xff, 0xe9, 0xdd, 0xfd, 0xef, 0x80, 0x00};
    QTest::newRow("webp") << QByteArray(reinterpret_cast<const char *>(webp), sizeof webp);
}

// The pictures a user may choose for a logo or a photo (png, jpeg, gif,
// webp, bmp) are ones the program can show.
void TestKitWidgets::chosenPicturesDecode()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    const QImage image = storedpicture::decode(bytes, storedpicture::kScreenBound);
    QCOMPARE(image.size(), QSize(3, 2));
}

namespace {

// The tooltip's label on screen, if one shows (Qt makes it a child window
// of the widget it is for).
QLabel *shownTipLabel()
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

} // namespace

void TestKitWidgets::longTipsWrap_data()
{
    QTest::addColumn<QString>("text");
    // Narrower than the test's screen (the toolkit wraps only a text wider
    // than the screen), wider than a readable line.
    QTest::newRow("description") << QStringLiteral(
        "Agenda partagé des praticiens, rappels par SMS la veille et facturation des actes en francs CFA.");
    QTest::newRow("one long word") << QStringLiteral("Blocage de ") + QString(77, QLatin1Char('m'))
                                          + QStringLiteral(" demandé par l'opérateur");
    QTest::newRow("markup") << QStringLiteral("<b>Sahel & fils</b> ").repeated(12);
}

// A long text in a tooltip (an application's description) is shown in lines
// of a readable width, as typed, never across the whole screen.
void TestKitWidgets::longTipsWrap()
{
    QFETCH(QString, text);
    theme::install();
    QWidget window;
    window.resize(1200, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setToolTip(theme::plainTip(text));
    QToolTip::showText(window.mapToGlobal(QPoint(20, 20)), window.toolTip(), &window);
    QLabel *tip = nullptr;
    QTRY_VERIFY((tip = shownTipLabel()));
    QVERIFY2(tip->width() <= theme::kTipWidth + 40, qPrintable(QString::number(tip->width())));
    QVERIFY(tip->height() >= 2 * tip->fontMetrics().height());
    QCOMPARE(shownToolTip(&window), text);
    QToolTip::hideText();
}

void TestKitWidgets::tipsKeepTheirBox_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("onChild");
    QTest::newRow("label on a card") << QStringLiteral("color: #0F172A; background: transparent;") << false;
    QTest::newRow("white label") << QStringLiteral("color: white; background: transparent; border: none;") << false;
    QTest::newRow("dark bar") << QStringLiteral("background: #0F172A; color: white; border-radius: 12px;") << true;
}

// Whatever style sheet the widget or its parents carry, its tooltip is the
// tooltips' box: white, framed, with dark text.
void TestKitWidgets::tipsKeepTheirBox()
{
    QFETCH(QString, sheet);
    QFETCH(bool, onChild);
    theme::install();
    QWidget window;
    window.resize(600, 300);
    auto *styled = new QLabel(QStringLiteral("Hébergement et noms…"), &window);
    styled->setStyleSheet(sheet);
    styled->setGeometry(20, 20, 300, 60);
    QWidget *target = styled;
    if (onChild) {
        target = new QLabel(QStringLiteral("Nom"), styled);
        target->setGeometry(10, 10, 100, 30);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString text = QStringLiteral("Hébergement et noms de domaine pour le site vitrine, la messagerie de toute "
                                        "l'équipe et la sauvegarde mensuelle des données");
    for (const QString &shown : {QStringLiteral("Court"), theme::plainTip(text)}) {
        QToolTip::showText(target->mapToGlobal(QPoint(5, 5)), shown, target);
        QLabel *tip = nullptr;
        QTRY_VERIFY((tip = shownTipLabel()));
        const QImage box = tip->grab().toImage();
        QCOMPARE(QColor(box.pixel(box.width() / 2, 2)), QColor(Qt::white));
        QCOMPARE(QColor(box.pixel(0, box.height() / 2)), theme::kBorder);
        int darkest = 255;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                darkest = qMin(darkest, qGray(box.pixel(x, y)));
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
        QToolTip::hideText(); // the tooltip's label goes too
        QTRY_VERIFY(!QToolTip::isVisible());
    }
}

// A notice over a button lets the button's click through; a notice's own
// buttons still take theirs.
void TestKitWidgets::noticeLetsClicksThrough()
{
    QWidget window;
    window.resize(1280, 720);
    auto *under = new QPushButton(QStringLiteral("CONTACTER L'ÉQUIPE SUR WHATSAPP"), &window);
    under->setGeometry(window.width() / 2 - 200, window.height() - 64, 400, 48);
    int clicks = 0;
    connect(under, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto clickAt = [&window](const QPoint &at) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    };
    theme::showSnackBar(&window, QStringLiteral("Interface actualisée avec succès"), theme::Notice::Success, 4000);
    auto *bar = window.findChild<QLabel *>(QStringLiteral("snackBar"));
    QVERIFY(bar && bar->isVisible());
    const QRect covered = bar->geometry() & under->geometry();
    QVERIFY(!covered.isEmpty());
    clickAt(covered.center());
    QCOMPARE(clicks, 1);

    int pressed = 0;
    theme::showSnackBar(&window, QStringLiteral("Rapport prêt"), theme::Notice::Info, 4000,
                        {QStringLiteral("OUVRIR"), [&pressed] { ++pressed; }});
    QTRY_COMPARE(window.findChildren<QLabel *>(QStringLiteral("snackBar")).size(), 1);
    bar = window.findChild<QLabel *>(QStringLiteral("snackBar"));
    clickAt(bar->geometry().center() - QPoint(bar->width() / 4, 0));
    QCOMPARE(clicks, 2);
    auto *action = window.findChild<QPushButton *>(QStringLiteral("snackAction"));
    QVERIFY(action && action->isVisible());
    clickAt(action->mapTo(&window, action->rect().center()));
    QCOMPARE(pressed, 1);
    QCOMPARE(clicks, 2);
    QVERIFY(!action->isVisible());
}

void TestKitWidgets::longNoticeStaysUntilRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("askedMs");
    QTest::addColumn<int>("leastMs");
    QTest::newRow("short") << QStringLiteral("Interface actualisée avec succès") << 4000 << 4000;
    QTest::newRow("one word, briefly") << QStringLiteral("Copié") << 1000 << 1000;
    // 45 words: about 14 seconds at 200 words a minute.
    QTest::newRow("45 words") << QStringLiteral("mot ").repeated(45) << 4000 << 13500;
    QTest::newRow("asked longer") << QStringLiteral("mot ").repeated(10) << 8000 << 8000;
}

// A notice stays at least as long as asked, and a long one as long as its
// words take to read.
void TestKitWidgets::longNoticeStaysUntilRead()
{
    QFETCH(QString, text);
    QFETCH(int, askedMs);
    QFETCH(int, leastMs);
    QWidget window;
    window.resize(900, 700);
    window.show();
    theme::showSnackBar(&window, text, theme::Notice::Error, askedMs);
    auto *bar = window.findChild<QLabel *>(QStringLiteral("snackBar"));
    QVERIFY(bar);
    auto *timer = bar->findChild<QTimer *>(QStringLiteral("noticeTimer"));
    QVERIFY(timer && timer->isActive());
    QVERIFY2(timer->interval() >= leastMs, qPrintable(QString::number(timer->interval())));
    QVERIFY(timer->interval() <= qMax(askedMs, leastMs + 3000));
}

// A frame clock steps its animation from a time of its own, which stops
// while it is paused and wraps at the end of each loop; Qt's animation
// timer never drives the animation, nor its own frames a time moved by hand.
void TestKitWidgets::frameClockStepsOnItsOwnTime()
{
    QObject owner;
    auto *loop = new QVariantAnimation(&owner);
    loop->setStartValue(0.0);
    loop->setEndValue(1.0);
    loop->setDuration(1000);
    loop->setLoopCount(-1);
    FrameClock clock(loop, 33, &owner);
    qint64 now = 5000;
    clock.setTimeSource([&now] { return now; });
    int steps = 0;
    QObject::connect(&clock, &FrameClock::stepped, &owner, [&steps] { ++steps; });

    clock.start();
    QCOMPARE(steps, 1); // a first step at once
    QCOMPARE(loop->currentValue().toDouble(), 0.0);
    // Moved by hand: its own timer stays off, so it never steps on its own.
    auto *timer = clock.findChild<QTimer *>();
    QVERIFY(timer && !timer->isActive());
    QCOMPARE(steps, 1);
    now += 250;
    clock.stepNow();
    QCOMPARE(loop->currentValue().toDouble(), 0.25);

    clock.pause();
    now += 600;
    clock.stepNow(); // paused: no step
    QCOMPARE(steps, 2);
    QCOMPARE(clock.elapsed(), 250);
    clock.resume(); // on from where it stood
    QCOMPARE(steps, 3);
    QCOMPARE(clock.elapsed(), 250);
    now += 1000;
    clock.stepNow(); // a whole loop later: the same place
    QCOMPARE(clock.elapsed(), 1250);
    QCOMPARE(loop->currentValue().toDouble(), 0.25);
    QCOMPARE(loop->state(), QAbstractAnimation::Stopped);

    clock.stop();
    QCOMPARE(clock.state(), QAbstractAnimation::Stopped);
    QCOMPARE(clock.elapsed(), 0);
}

QTEST_MAIN(TestKitWidgets)
#include "tst_kit_widgets.moc"
