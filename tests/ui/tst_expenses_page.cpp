// The expenses page driven through its own widgets over the embedded store
// and a folder object store: the figures and rows of a period, the form
// (checks, the spenders' split, receipts, an amount kept exactly), adding,
// editing and deleting an expense with its receipts, a receipt removed in a
// form closed unsaved, the uploads of a form closed unsaved, a refused deletion, the row's document actions, the
// custom range dialog and the expense report.
#include "backends/embedded/folder_storage.h"
#include "documents/pdf_export_service.h"
#include "finances/custom_range_dialog.h"
#include "finances/expense_form_model.h"
#include "finances/finances_page.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/plain_tip.h"
#include "services/r2_service.h"
#include "support/keyboard_mark.h"
#include "support/page_fixture.h"
#include "support/pdf_tools.h"
#include "support/record_fixtures.h"
#include "support/event_drain.h"
#include "support/tab_walk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace expenses;

namespace {

// Fixes the clock at 15 February 2024 10:00 and stores enterprise ent1 with founders f1 (60) and
// f2 (40) and a salaried non-member e1. The form's spender choices can then be checked to leave e1
// out.
struct World : PageFixture {
    std::unique_ptr<FolderStorage> storage;
    QStringList opened;

    World()
    {
        storage = std::make_unique<FolderStorage>(t.dir.filePath(QStringLiteral("objects")), QStringLiteral("docs"));
        t.backends.storage = storage.get();
        ctx.openExternal = [this](const QUrl &url) {
            opened << url.toString();
            return true;
        };
        t.clock.set(*DateTime::local(2024, 2, 15, 10, 0));
        storeOwnedEnterprise(t, {teamMember("f1", "Awa Ndiaye", 60), teamMember("e1", "Salarié", std::nullopt, false),
                                 teamMember("f2", "Moussa Diop", 40)});
    }

    // Writes the given bytes ("receipt" by default) into the temporary directory and returns the
    // path. The result of open is not checked.
    QString file(const QString &name, const QByteArray &bytes = "receipt")
    {
        const QString path = t.dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Uploads the file through the page services' r2 service under ent1 and returns the address it
    // gives back, ready to store in a document map.
    QString upload(const QString &name) { return *await(t.pages.r2().uploadFile("ent1", file(name), name)); }
    // Counts every object under the objects folder, subfolders included. The tests compare it with
    // the receipts that should still exist.
    int storedFiles()
    {
        int n = 0;
        QDirIterator it(t.dir.filePath(QStringLiteral("objects")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }
    // Downloads the object behind the address to a new local name on each call, using the m_checks
    // counter, so repeated checks never write over each other. It is true while the object can
    // still be fetched.
    bool fileStored(const QString &url)
    {
        const QString local = t.dir.filePath(QStringLiteral("check-%1").arg(++m_checks));
        return await(t.pages.r2().downloadFile(R2Service::getObjectKeyFromUrl(url), local)).has_value();
    }
    // Reads the expenses through the app's own database service, the same path the page uses.
    QList<Expense> stored() { return await(ctx.firestore->getExpenses("ent1")); }
    // Writes an expense record straight into "Depenses", bypassing the form, with createdAt and
    // updatedAt both set to 5 January 2024 09:00.
    void putExpense(const QString &id, double amount, const DateTime &date, const QString &description,
                    RecordList documents = {}, RecordList spenders = {})
    {
        Expense e;
        e.enterpriseId = "ent1";
        e.amount = amount;
        e.description = description;
        e.expenseDate = date;
        e.documents = std::move(documents);
        e.spenders = std::move(spenders);
        e.createdAt = *DateTime::local(2024, 1, 5, 9, 0);
        e.updatedAt = e.createdAt;
        t.put("Depenses", id, e.toMap());
    }
    // A document in the stored shape, with a fixed upload time and a "pdf" extension.
    ValueMap document(const QString &id, const QString &name, const QString &url)
    {
        return ValueMap{{"id", id},
                        {"name", name},
                        {"url", url},
                        {"extension", "pdf"},
                        {"uploadedAt", "2024-01-05T09:00:00.000"}};
    }

private:
    // Numbers the local files written by fileStored.
    int m_checks = 0;
};

// Finds a named descendant and warns when it is missing. A null parent or a missing child gives
// nullptr.
template <typename T>
T *child(QObject *w, const QString &name)
{
    T *c = w ? w->findChild<T *>(name) : nullptr;
    if (!c)
        qWarning() << "missing" << name;
    return c;
}

// A left click at the widget's centre.
void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// Joins the text of every "snackBar" label in the window with '|', so a check finds a message even
// when several bars are shown.
QString snackText(QWidget *page)
{
    QStringList texts;
    for (QLabel *bar : page->window()->findChildren<QLabel *>(QStringLiteral("snackBar")))
        texts << bar->text();
    return texts.join(u'|');
}

// Owns a FinancesPage shown at 1280x860 and waits until its model has left Loading. Its document
// chooser returns whatever "chosen" holds when it is called.
struct Page {
    World &w;
    std::unique_ptr<FinancesPage> page;
    QString chosen;
    explicit Page(World &world) : w(world)
    {
        page = std::make_unique<FinancesPage>(w.ctx);
        // Tests set "chosen" before pressing attach or replace, so no file dialog opens.
        page->chooseDocument = [this] { return chosen; };
        page->resize(1280, 860);
        page->show();
        settle([this] { return page->model().state() != FinancesModel::State::Loading; });
    }
    QStringList stats()
    {
        // Stat labels replaced after a period change are deleted later. Flushing the deferred
        // deletes keeps the old labels out of findChildren.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList out;
        for (QLabel *l : page->findChildren<QLabel *>(QStringLiteral("statValue")))
            out << l->text();
        return out;
    }
    // Builds the row at index i through the lazy list and returns it as an ExpandableRow.
    ExpandableRow *row(int i) { return qobject_cast<ExpandableRow *>(page->list()->showRow(i)); }
    // setCurrentIndex does not emit activated, which QComboBox emits only for user choices. The
    // signal is emitted by hand so the page reacts as it would to a pick.
    void choose(const QString &value)
    {
        QComboBox *c = page->periodSelector();
        const int i = c->findData(value);
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
    }
};

// The picker over a dialog: picks the day and confirms.
bool pickDay(QWidget *page, QWidget *field, QDate day)
{
    // Opens the picker by clicking the field, sets the day on its calendar and presses "OK".
    click(field);
    DialogSheet *picker = waitSheet(page, "datePicker");
    if (!picker)
        return false;
    picker->findChild<QCalendarWidget *>()->setSelectedDate(day);
    const bool ok = pressIn(picker, "OK");
    // The dialog's wait resumes from the event loop.
    drainEvents();
    return ok;
}

} // namespace

class TestExpensesPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks the figures under three periods, the labels of two rows and the empty view of a
    // period without expenses.
    void figuresAndRowsOfAPeriod()
    {
        World w;
        w.putExpense("a", 50000, *DateTime::local(2024, 2, 10), "Loyer", {w.document("1", "Bail", "x")},
                     {ValueMap{{"founderId", "f1"}, {"name", "Awa Ndiaye"}, {"amount", 50000.0}}});
        w.putExpense("b", 50000, *DateTime::local(2024, 2, 3), "Matériel");
        w.putExpense("c", 1000000.4, *DateTime::local(2023, 12, 1), "Véhicule");
        Page p(w);
        QCOMPARE(p.page->model().selectorValue(), kAllPeriods);
        // All periods: 3 expenses totalling 50000 + 50000 + 1000000.4 = 1100000.4, shown "1.1M
        // XOF". The third figure, "1.0M XOF", matches the largest amount.
        QCOMPARE(p.stats(), (QStringList{"3", "1.1M XOF", "1.0M XOF"}));
        // Month of the 15 February clock: a (10 February) and b (3 February) remain, 100k in all.
        // c, in December 2023, is left out.
        p.choose(kMonth);
        QCOMPARE(p.stats(), (QStringList{"2", "100k XOF", "50k XOF"}));
        QCOMPARE(p.page->findChildren<QLabel *>("statSubtitle").last()->text(), QStringLiteral("Loyer"));
        QCOMPARE(p.page->list()->count(), 2);
        // Row 0 is a, the one with a receipt and a spender, so the later date comes first.
        ExpandableRow *row = p.row(0);
        QCOMPARE(child<QLabel>(row, "documentsCount")->text(), QStringLiteral("1 document joint"));
        QCOMPARE(child<QLabel>(row, "spendersCount")->text(), QStringLiteral("1 dépenseur"));
        QCOMPARE(child<QLabel>(row, "expenseAmount")->text(), QStringLiteral("50000 XOF"));
        row->setExpanded(true, false);
        QCOMPARE(child<QLabel>(row, "spenderTag")->text(), QStringLiteral("Awa Ndiaye · 50000 XOF"));
        QVERIFY(row->findChild<QLabel *>("documentsHeading"));
        ExpandableRow *second = p.row(1);
        // Zero documents take the plural form.
        QCOMPARE(child<QLabel>(second, "documentsCount")->text(), QStringLiteral("0 documents joints"));
        second->setExpanded(true, false);
        // An expense without documents shows no documents heading when opened.
        QVERIFY(!second->findChild<QLabel *>("documentsHeading"));
        // A period without expenses: zeros and the empty view.
        p.choose(kToday);
        QCOMPARE(p.stats(), (QStringList{"0", "0 XOF", "0 XOF"}));
        // A subtitle that is absent, hidden or empty all pass.
        QVERIFY(!p.page->findChild<QLabel *>("statSubtitle")
                || !p.page->findChild<QLabel *>("statSubtitle")->isVisible()
                || p.page->findChild<QLabel *>("statSubtitle")->text().isEmpty());
        QVERIFY(p.page->findChild<QWidget *>("expensesEmpty"));
        QCOMPARE(p.page->list()->count(), 0);
    }

    // A description longer than its room: one line cut in the row, two in
    // the details, each with an ellipsis and the whole text in its tooltip.
    void longDescriptionIsCut()
    {
        World w;
        // Twenty repeats make the text far longer than either label can hold.
        const QString text = QStringLiteral("Achat groupé de fournitures ").repeated(20).trimmed();
        w.putExpense("a", 5000, *DateTime::local(2024, 2, 10), text);
        Page p(w);
        ExpandableRow *row = p.row(0);
        row->setExpanded(true, false);
        // Waits until the details are laid out, so the cut is made at the label's final width.
        QTRY_VERIFY(child<QLabel>(row, "detailDescription")->isVisible());
        // The row's label cuts to one line and the details' label to two. Each ends in U+2026, is
        // shorter than the text, and carries the full text as its tooltip.
        for (const auto &[name, lines] : {std::pair{"expenseDescription", 1}, std::pair{"detailDescription", 2}}) {
            QLabel *label = child<QLabel>(row, name);
            QVERIFY2(label->text().endsWith(QChar(0x2026)), name);
            QCOMPARE(label->text().split(u'\n').size(), lines);
            QVERIFY(label->text().size() < text.size());
            QCOMPARE(label->toolTip(), theme::plainTip(text));
        }
    }

    void customRangeDialog()
    {
        World w;
        // The two expenses fall on either side of midnight. A range of 3 February alone must count
        // the 22:00 one and not the one at 00:00 on the 4th.
        w.putExpense("a", 7000, *DateTime::local(2024, 2, 3, 22, 0), "Taxi");
        w.putExpense("b", 3000, *DateTime::local(2024, 2, 4, 0, 0), "Café");
        Page p(w);
        p.choose(kCustomValue);
        DialogSheet *dialog = waitSheet(p.page.get(), "customRangeDialog");
        QVERIFY(dialog);
        auto *apply = child<QPushButton>(dialog, "rangeApply");
        // Opened on 30 days back and today; the start's own day as the end
        // is accepted.
        QVERIFY(apply->isEnabled());
        // An end on 16 January, the start's own day, is still accepted.
        QVERIFY(pickDay(p.page.get(), child<QWidget>(dialog, "rangeEnd"), QDate(2024, 1, 16)));
        QVERIFY(apply->isEnabled());
        // A start of 20 February, after the 16 January end, disables Apply.
        QVERIFY(pickDay(p.page.get(), child<QWidget>(dialog, "rangeStart"), QDate(2024, 2, 20)));
        QVERIFY(!apply->isEnabled());
        QVERIFY(pickDay(p.page.get(), child<QWidget>(dialog, "rangeStart"), QDate(2024, 2, 3)));
        // Start and end both on 3 February is a valid one-day range.
        QVERIFY(pickDay(p.page.get(), child<QWidget>(dialog, "rangeEnd"), QDate(2024, 2, 3)));
        QVERIFY(apply->isEnabled());
        click(apply);
        QVERIFY(settle([&] { return p.page->model().customRange().has_value(); }));
        QCOMPARE(*p.page->model().customRange(), (DayRange{QDate(2024, 2, 3), QDate(2024, 2, 3)}));
        QCOMPARE(p.page->periodSelector()->currentText(), kCustomLabel);
        // Only the 22:00 expense falls within 3 February.
        QCOMPARE(p.stats().first(), QStringLiteral("1"));
        p.choose(kMonth);
        // Picking a listed period clears the custom range.
        QVERIFY(!p.page->model().customRange());
        // The month period counts both expenses again.
        QCOMPARE(p.stats().first(), QStringLiteral("2"));
        // The picker bounds of the end start at the start.
        const RangeChoice choice{QDate(2024, 2, 20), QDate(2024, 2, 10)};
        QCOMPARE(choice.endOptions(w.t.clock.now()).first, QDate(2024, 2, 20));
        // The end picker's first day and its initial day are both pulled up to the start.
        QCOMPARE(choice.endOptions(w.t.clock.now()).initial, QDate(2024, 2, 20));
        // From a clock on 15 February 2024, the start can be picked up to 14 February 2025.
        QCOMPARE(choice.startOptions(w.t.clock.now()).last, QDate(2025, 2, 14));
    }

    void formChecks_data()
    {
        QTest::addColumn<QString>("amount");
        // Each entry is "founder id:share", split at the first colon in the loop below.
        QTest::addColumn<QStringList>("spenders"); // founder:amount
        QTest::addColumn<int>("check");
        using C = ExpenseFormModel::Check;
        // A grouped, comma-decimal, lettered, zero or negative amount is refused, while blanks
        // around the number are allowed.
        QTest::newRow("grouped") << "25 000" << QStringList{} << int(C::BadAmount);
        QTest::newRow("comma") << "25000,50" << QStringList{} << int(C::BadAmount);
        QTest::newRow("letters") << "abc" << QStringList{} << int(C::BadAmount);
        QTest::newRow("zero") << "0" << QStringList{} << int(C::BadAmount);
        QTest::newRow("negative") << "-5" << QStringList{} << int(C::BadAmount);
        QTest::newRow("blanks around") << " 25000 " << QStringList{} << int(C::Ok);
        QTest::newRow("balanced") << "25000" << QStringList{"f1:10000", "f2:15000"} << int(C::Ok);
        // 10000 + 14999.995 = 24999.995, within a cent of 25000, so the split counts as balanced.
        QTest::newRow("within a cent") << "25000" << QStringList{"f1:10000", "f2:14999.995"} << int(C::Ok);
        // 10000 + 14999 = 24999, a unit short, is unbalanced.
        QTest::newRow("short") << "25000" << QStringList{"f1:10000", "f2:14999"} << int(C::Unbalanced);
        // An empty founder id and an id not among the founders are both refused as spenders
        // without a founder.
        QTest::newRow("no founder") << "25000" << QStringList{"f1:10000", ":15000"} << int(C::SpenderWithoutFounder);
        QTest::newRow("gone founder") << "25000" << QStringList{"f1:10000", "old:15000"}
                                      << int(C::SpenderWithoutFounder);
        // An empty share is refused, while a zero share is accepted.
        QTest::newRow("empty share") << "25000" << QStringList{"f1:25000", "f2:"} << int(C::BadSpenderAmount);
        QTest::newRow("zero share") << "25000" << QStringList{"f1:25000", "f2:0"} << int(C::Ok);
    }
    void formChecks()
    {
        QFETCH(QString, amount);
        QFETCH(QStringList, spenders);
        QFETCH(int, check);
        World w;
        // A form for a new expense (nullopt) in ent1 that offers founders f1 and f2.
        ExpenseFormModel form(*w.ctx.firestore, w.t.clock, w.t.pages.attachments(), std::nullopt, "ent1",
                              {teamMember("f1", "Awa Ndiaye", 60), teamMember("f2", "Moussa Diop", 40)});
        form.description = QStringLiteral("Carburant");
        form.amount = amount;
        for (const QString &s : spenders)
            form.spenders.append({s.section(':', 0, 0), s.section(':', 1)});
        QCOMPARE(int(form.check()), check);
        // save succeeds only when check() is Ok, and only then is one expense stored.
        QCOMPARE(await(form.save()), check == int(ExpenseFormModel::Check::Ok));
        QCOMPARE(w.stored().size(), check == int(ExpenseFormModel::Check::Ok) ? 1 : 0);
    }

    // A new expense is stored with the trimmed description, empty lists, equal created and updated
    // times, and the clock's time as its date.
    void newExpenseStoredAsTyped()
    {
        World w;
        ExpenseFormModel form(*w.ctx.firestore, w.t.clock, w.t.pages.attachments(), std::nullopt, "ent1", {});
        form.description = QStringLiteral("  Carburant ");
        form.amount = QStringLiteral("25000");
        QVERIFY(await(form.save()));
        const QList<Expense> all = w.stored();
        QCOMPARE(all.size(), 1);
        const ValueMap m = w.t.read("Depenses", all[0].id);
        QCOMPARE(m.value("description").toText(), QStringLiteral("Carburant"));
        QCOMPARE(m.value("enterpriseId").toText(), QStringLiteral("ent1"));
        QCOMPARE(m.value("spenders").toList().size(), 0);
        QCOMPARE(m.value("documents").toList().size(), 0);
        // A new expense has the same time for creation and update.
        QCOMPARE(m.value("createdAt"), m.value("updatedAt"));
        // With no date chosen, the expense is dated at the clock's present time, stored in ISO
        // form.
        QCOMPARE(m.value("expenseDate").toText(), w.t.clock.now().toIso8601());
    }

    // Adds an expense with two spenders and a receipt through the form, edits it with the receipt
    // replaced, then deletes it. Every step is checked in both the store and the object folder.
    void addEditAndDeleteWithReceipts()
    {
        World w;
        Page p(w);
        QVERIFY(p.page->findChild<QWidget *>("expensesEmpty"));
        click(p.page.get(), "addExpenseButton");
        DialogSheet *form = waitSheet(p.page.get(), "expenseForm");
        QVERIFY(form);
        child<QPlainTextEdit>(form, "formDescription")->setPlainText("Carburant");
        child<QLineEdit>(form, "formAmount")->setText("25000");
        click(form, "addSpender");
        click(form, "addSpender");
        const auto founders = form->findChildren<QComboBox *>("spenderFounder");
        QCOMPARE(founders.size(), 2);
        // Only f1 and f2 are offered; the salaried e1 is not.
        QCOMPARE(founders[0]->count(), 2); // the salaried employee is not offered
        founders[0]->setCurrentIndex(0);
        founders[1]->setCurrentIndex(1);
        const auto shares = form->findChildren<QLineEdit *>("spenderAmount");
        shares[0]->setText("10000");
        shares[1]->setText("14999");
        auto *split = child<QLabel>(form, "splitLine");
        // The shares, 10000 + 14999 = 24999, are shown against the 25000 total.
        QCOMPARE(split->text(), QStringLiteral("Réparti : 24999 / 25000.0 XOF"));
        QVERIFY(split->styleSheet().contains("#EF4444"));
        click(form, "formSave"); // refused without a word
        drainEvents();
        QVERIFY(form->isVisible());
        shares[1]->setText("15000");
        QCOMPARE(split->text(), QStringLiteral("Réparti : 25000 / 25000.0 XOF"));
        QVERIFY(split->styleSheet().contains("#10B981"));
        p.chosen = w.file("facture.pdf");
        click(form, "attachDocument");
        // The chip appears once the upload has finished.
        QVERIFY(settle([&] { return form->findChildren<QWidget *>("documentChip").size() == 1; }));
        click(form, "formSave");
        QVERIFY(settle([&] { return p.page->list()->count() == 1; }));
        QList<Expense> all = w.stored();
        QCOMPARE(all.size(), 1);
        const Expense added = all[0];
        QCOMPARE(added.amount, 25000.0);
        QCOMPARE(added.spenders.size(), 2);
        QCOMPARE(added.spenders[1].value("name").toText(), QStringLiteral("Moussa Diop"));
        QCOMPARE(added.documents.size(), 1);
        QCOMPARE(added.documents[0].value("name").toText(), QStringLiteral("facture.pdf"));
        QCOMPARE(added.documents[0].value("extension").toText(), QStringLiteral("pdf"));
        // The stored address leads to an object that exists.
        QVERIFY(w.fileStored(added.documents[0].value("url").toText()));

        // Edit: the form starts from the stored values; a replaced receipt
        // is removed once the save has written the expense.
        click(p.row(0), "rowModifier");
        form = waitSheet(p.page.get(), "expenseForm");
        QVERIFY(form);
        // The amount shows as stored, without a decimal part.
        QCOMPARE(child<QLineEdit>(form, "formAmount")->text(), QStringLiteral("25000"));
        QCOMPARE(child<QPushButton>(form, "formSave")->text(), QStringLiteral("Mettre à jour"));
        child<QPlainTextEdit>(form, "formDescription")->setPlainText("Carburant du mois");
        click(form, "chipEdit");
        DialogSheet *docDialog = waitSheet(p.page.get(), "formDocumentDialog");
        QVERIFY(docDialog);
        child<QLineEdit>(docDialog, "documentName")->setText("Facture mars.pdf");
        p.chosen = w.file("scan.png", "png bytes");
        click(docDialog, "replaceFile");
        // Pressing "Enregistrer" here only changes the form's document; the expense is not written
        // yet.
        QVERIFY(pressIn(docDialog, "Enregistrer"));
        QVERIFY(settle([&] {
            auto *m = form->findChild<ExpenseFormModel *>("expenseFormModel");
            return m && m->documents.size() == 1 && m->documents[0].value("name").toText() == "Facture mars.pdf"
                   && !m->busy();
        }));
        QVERIFY(w.fileStored(added.documents[0].value("url").toText())); // not before the save
        click(form, "formSave");
        QVERIFY(settle([&] { return w.stored().value(0).description == "Carburant du mois"; }));
        const Expense edited = w.stored()[0];
        QCOMPARE(edited.createdAt, added.createdAt);
        // After the file is replaced by a png, the stored extension stays "pdf", and the document
        // gains an updatedAt.
        QCOMPARE(edited.documents[0].value("extension").toText(), QStringLiteral("pdf"));
        QVERIFY(edited.documents[0].contains("updatedAt"));
        QVERIFY(w.fileStored(edited.documents[0].value("url").toText()));
        // The old receipt goes after the write, possibly later, hence the wait.
        QVERIFY(settle([&] { return !w.fileStored(added.documents[0].value("url").toText()); }));
        // Only the replacement file remains in storage.
        QCOMPARE(w.storedFiles(), 1);

        // Delete: the record, then its receipt.
        QVERIFY(settle([&] { return p.page->model().expenses().value(0).description == "Carburant du mois"; }));
        click(p.row(0), "rowSupprimer");
        DialogSheet *confirm = waitSheet(p.page.get(), "deleteExpenseDialog");
        QVERIFY(confirm);
        // The confirmation quotes the edited description.
        QVERIFY(confirm->findChildren<QLabel *>().last()->text().contains(
            "« Carburant du mois » et ses données associées."));
        QVERIFY(pressIn(confirm, "Supprimer"));
        QVERIFY(settle([&] { return p.page->list()->count() == 0; }));
        QCOMPARE(w.stored().size(), 0);
        // Deleting the expense removes its receipt object too.
        QCOMPARE(w.storedFiles(), 0);
    }

    void formKeepsAmountAndNoFounders()
    {
        World w;
        w.putExpense("a", 1500.6, *DateTime::local(2024, 2, 10), "Fournitures", {},
                     {ValueMap{{"founderId", "f1"}, {"name", "Awa Ndiaye"}, {"amount", 1500.6}}});
        ExpenseFormModel form(*w.ctx.firestore, w.t.clock, w.t.pages.attachments(), w.stored()[0], "ent1",
                              {teamMember("f1", "Awa Ndiaye", 60)});
        // 1500.6 is shown exactly as stored, and saving it back leaves the stored amount
        // unchanged.
        QCOMPARE(form.amount, QStringLiteral("1500.6"));
        QCOMPARE(form.spenders[0].amount, QStringLiteral("1500.6"));
        QVERIFY(await(form.save()));
        QCOMPARE(w.stored()[0].amount, 1500.6);

        // No founders: "Ajouter" disabled, the notice shown, a stored row blocks.
        Page p(w);
        // Overwrites the enterprise with one that has no people. After the reload the page knows
        // no founders, while the stored expense still names f1 as a spender.
        w.t.put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", "Taldrin"}});
        await(p.page->model().load());
        click(p.row(0), "rowModifier");
        DialogSheet *sheet = waitSheet(p.page.get(), "expenseForm");
        QVERIFY(sheet);
        QVERIFY(!child<QPushButton>(sheet, "addSpender")->isEnabled());
        QVERIFY(child<QLabel>(sheet, "noFounders")->isVisible());
        // The stored spender's row stays in the form although no founder can be chosen.
        QCOMPARE(sheet->findChildren<QComboBox *>("spenderFounder").size(), 1);
        click(sheet, "formSave");
        drainEvents();
        // Save is refused, so the form stays open.
        QVERIFY(sheet->isVisible());
        QVERIFY(pressIn(sheet, "Annuler"));
    }

    // Deleting a receipt in a form that is then cancelled changes neither the stored expense nor
    // its file.
    void formClosedAfterDeletingAReceipt()
    {
        World w;
        const QString url = w.upload("Facture.pdf");
        w.putExpense("a", 5000, *DateTime::local(2024, 2, 10), "Papier", {w.document("1", "Facture", url)});
        Page p(w);
        click(p.row(0), "rowModifier");
        DialogSheet *form = waitSheet(p.page.get(), "expenseForm");
        QVERIFY(form);
        click(form, "chipDelete");
        DialogSheet *confirm = waitSheet(p.page.get(), "formDeleteDocument");
        QVERIFY(pressIn(confirm, "Supprimer"));
        QVERIFY(settle([&] { return form->findChildren<QWidget *>("documentChip").isEmpty(); }));
        QVERIFY(child<QLabel>(form, "noDocuments")->isVisible());
        QVERIFY(pressIn(form, "Annuler"));
        drainEvents();
        // The stored expense still lists its receipt, and the object is still there.
        QCOMPARE(w.stored()[0].documents.size(), 1);
        QVERIFY(w.fileStored(url));
    }

    // The files a form uploaded go when it closes unsaved, however it
    // closes; the stored expense keeps its own. "Annuler" is pressed once
    // the uploads are done (the form's buttons wait during an upload).
    void uploadsOfAFormClosedUnsaved_data()
    {
        // editing chooses an edit form or a new one, and pageClosed closes it by destroying the
        // page rather than cancelling.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("pageClosed");
        QTest::newRow("edited, cancelled") << true << false;
        QTest::newRow("edited, page closed") << true << true;
        QTest::newRow("new, cancelled") << false << false;
    }
    void uploadsOfAFormClosedUnsaved()
    {
        QFETCH(bool, editing);
        QFETCH(bool, pageClosed);
        World w;
        const QString url = w.upload("Facture.pdf");
        w.putExpense("a", 5000, *DateTime::local(2024, 2, 10), "Papier", {w.document("1", "Facture", url)});
        Page p(w);
        if (editing)
            click(p.row(0), "rowModifier");
        else
            click(p.page.get(), "addExpenseButton");
        QPointer<DialogSheet> form = waitSheet(p.page.get(), "expenseForm");
        QVERIFY(form);
        QPointer<ExpenseFormModel> model = form->findChild<ExpenseFormModel *>();
        QVERIFY(model);
        // Done uploading: the count of chips would not do, as the chips
        // replaced go only at the next turn of the event loop.
        auto uploaded = [&](qsizetype documents, int files) {
            return settle([&] {
                return model && !model->busy() && model->documents.size() == documents && w.storedFiles() == files;
            });
        };
        if (editing) {
            click(form, "chipEdit");
            DialogSheet *docDialog = waitSheet(p.page.get(), "formDocumentDialog");
            QVERIFY(docDialog);
            p.chosen = w.file("scan.png", "png bytes");
            click(docDialog, "replaceFile");
            QVERIFY(pressIn(docDialog, "Enregistrer"));
            // One document, the replaced one, and two objects: the stored receipt plus the scan.
            QVERIFY(uploaded(1, 2));
        }
        p.chosen = w.file("ajout.pdf");
        click(form, "attachDocument");
        // Editing gives 2 documents and 3 objects; a new form gives 1 document and 2 objects, the
        // stored receipt plus this upload.
        QVERIFY(uploaded(editing ? 2 : 1, editing ? 3 : 2));

        if (pageClosed) {
            // Destroying the page while the form is open must also remove the form's uploads.
            p.page.reset();
        } else {
            QVERIFY(child<QPushButton>(form, "formCancel")->isEnabled());
            click(form, "formCancel");
            QVERIFY(closes(form));
        }
        // Only the stored expense's own receipt is left.
        QVERIFY(settle([&] { return w.storedFiles() == 1; }));
        QCOMPARE(w.stored().size(), 1);
        QCOMPARE(w.stored()[0].documents.size(), 1);
        QCOMPARE(w.stored()[0].documents[0].value("url").toText(), url);
        QVERIFY(w.fileStored(url));
    }

    // A refused delete shows the error in a snack bar and keeps both the record and its receipt
    // object.
    void refusedDeletionKeepsEverything()
    {
        World w;
        const QString url = w.upload("Facture.pdf");
        w.putExpense("a", 5000, *DateTime::local(2024, 2, 10), "Papier", {w.document("1", "Facture", url)});
        Page p(w);
        w.db.refusalFor = [](const QString &c) {
            return c == "Depenses" ? std::optional<Failure>(Failure("permission-denied")) : std::nullopt;
        };
        click(p.row(0), "rowSupprimer");
        QVERIFY(pressIn(waitSheet(p.page.get(), "deleteExpenseDialog"), "Supprimer"));
        // The snack bar carries the failure, beginning "Erreur: ".
        QVERIFY(settle([&] { return snackText(p.page.get()).contains("Erreur: "); }));
        QVERIFY(snackText(p.page.get()).contains("Failed to delete expense"));
        w.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
        QCOMPARE(w.stored().size(), 1);
        // The record and its object are both still there.
        QVERIFY(w.fileStored(url));
    }

    void rowDocumentActions()
    {
        World w;
        const QString url = w.upload("Facture.pdf");
        const QString other = w.upload("Ticket.pdf");
        w.putExpense("a", 5000, *DateTime::local(2024, 2, 10), "Papier",
                     {w.document("1", "Facture", url), w.document("2", "Ticket", other)});
        Page p(w);
        ExpandableRow *row = p.row(0);
        row->setExpanded(true, false);
        // Opening goes through a fresh address, not the stored one.
        click(row->findChildren<QWidget *>("chipName").first());
        QVERIFY(settle([&] { return w.opened.size() == 1; }));
        // The opened address is not the one stored in the document.
        QVERIFY(w.opened[0] != url);

        // A rename without a file changes only "name" and "updatedAt".
        w.t.clock.set(*DateTime::local(2024, 2, 16, 8, 0));
        click(row->findChildren<QWidget *>("chipEdit").first());
        DialogSheet *dialog = waitSheet(p.page.get(), "documentDialog");
        child<QLineEdit>(dialog, "documentName")->setText("  Facture mars ");
        QVERIFY(pressIn(dialog, "Enregistrer"));
        QVERIFY(settle([&] { return w.stored()[0].documents[0].value("name").toText() == "Facture mars"; }));
        ValueMap renamed = w.stored()[0].documents[0];
        QCOMPARE(renamed.value("url").toText(), url);
        QCOMPARE(renamed.value("extension").toText(), QStringLiteral("pdf"));
        QCOMPARE(renamed.value("updatedAt").toText(), QStringLiteral("2024-02-16T08:00:00.000"));
        // With the old name put back, the map must equal the original plus updatedAt, so nothing
        // else changed.
        renamed.insert("name", "Facture");
        ValueMap before = w.document("1", "Facture", url);
        before.insert("updatedAt", renamed.value("updatedAt"));
        QCOMPARE(renamed, before);
        // The other document is untouched.
        QCOMPARE(w.stored()[0].documents[1], w.document("2", "Ticket", other));

        // Removing a document writes the expense, then deletes its file.
        QVERIFY(settle([&] {
            return p.page->model().expenses().value(0).documents.value(0).value("name").toText() == "Facture mars";
        }));
        // The row is fetched and opened again, as it may have been rebuilt after the reload.
        row = p.row(0);
        row->setExpanded(true, false);
        // The last delete button belongs to the second document, "Ticket".
        click(row->findChildren<QWidget *>("chipDelete").last());
        QVERIFY(pressIn(waitSheet(p.page.get(), "deleteDocumentDialog"), "Supprimer"));
        QVERIFY(settle([&] { return w.stored()[0].documents.size() == 1; }));
        // Its object goes after the write.
        QVERIFY(settle([&] { return !w.fileStored(other); }));
        QVERIFY(w.fileStored(url));

        // A refused write keeps the document and its file, and says why.
        w.db.refusalFor = [](const QString &c) {
            return c == "Depenses" ? std::optional<Failure>(Failure("permission-denied")) : std::nullopt;
        };
        // Waits until the model holds the single remaining document before the refused delete is
        // tried.
        QVERIFY(settle([&] { return p.page->model().expenses().value(0).documents.size() == 1; }));
        row = p.row(0);
        row->setExpanded(true, false);
        click(row->findChildren<QWidget *>("chipDelete").first());
        QVERIFY(pressIn(waitSheet(p.page.get(), "deleteDocumentDialog"), "Supprimer"));
        QVERIFY(settle([&] { return snackText(p.page.get()).contains("Erreur: "); }));
        w.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
        // The refused write keeps the last document and its object.
        QCOMPARE(w.stored()[0].documents.size(), 1);
        QVERIFY(w.fileStored(url));
    }

    // A refused create keeps the form open with its values, ready for another try.
    void failedSaveKeepsTheForm()
    {
        World w;
        Page p(w);
        w.db.refusalFor = [](const QString &c) {
            return c == "Depenses" ? std::optional<Failure>(Failure("permission-denied")) : std::nullopt;
        };
        click(p.page.get(), "addExpenseButton");
        DialogSheet *form = waitSheet(p.page.get(), "expenseForm");
        child<QPlainTextEdit>(form, "formDescription")->setPlainText("Carburant");
        child<QLineEdit>(form, "formAmount")->setText("25000");
        click(form, "formSave");
        QVERIFY(settle([&] { return snackText(p.page.get()).contains("Erreur: Failed to create expense"); }));
        QVERIFY(form->isVisible());
        // The save button is enabled again and the typed amount is kept.
        QVERIFY(child<QPushButton>(form, "formSave")->isEnabled());
        QCOMPARE(child<QLineEdit>(form, "formAmount")->text(), QStringLiteral("25000"));
        QVERIFY(pressIn(form, "Annuler"));
    }

    // Tab reaches every field of the form in the order it shows, the day
    // among them, a spender's row and a receipt's chip where they show (not
    // after the form's buttons, though they are made after them), then the
    // buttons, and comes back to the description.
    void formFieldsAreTabStops()
    {
        World w;
        Page p(w);
        click(p.page.get(), "addExpenseButton");
        DialogSheet *form = waitSheet(p.page.get(), "expenseForm");
        QVERIFY(form);
        click(form, "addSpender");
        p.chosen = w.file("facture.pdf");
        click(form, "attachDocument");
        // The spender row and the chip are built after the clicks return, so the test waits until
        // both are visible.
        QTRY_VERIFY(form->findChild<QComboBox *>("spenderFounder")
                    && form->findChild<QComboBox *>("spenderFounder")->isVisible()
                    && form->findChild<QWidget *>("chipEdit") && form->findChild<QWidget *>("chipEdit")->isVisible());
        const QStringList stops = tabWalk(child<QPlainTextEdit>(form, "formDescription"));
        // The spender row's stops follow "Ajouter" and the chip's follow "Joindre", all before the
        // form's buttons.
        QCOMPARE(stops, (QStringList{"formDescription", "formAmount", "Date de la dépense", "Ajouter", "spenderFounder",
                                     "spenderAmount", "removeSpender", "Joindre", "chipOpenIcon", "chipEdit",
                                     "chipDelete", "Annuler", "Enregistrer"}));
        QVERIFY(pressIn(form, "Annuler"));
        // The receipt of the form closed unsaved is removed before the
        // store goes.
        QVERIFY(settle([&] { return w.storedFiles() == 0; }));
    }

    void dateFieldTakesTheFocusBack_data()
    {
        // The key sent to the day field to open the picker.
        QTest::addColumn<int>("opening"); // the key that opens the picker
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QDate>("day");   // the form's day after it closed
        QTest::addColumn<bool>("marked"); // the day shows the keyboard's mark
        const QDate today(2024, 2, 15);
        // A key that closes the picker leaves the keyboard mark on the day, while a click does
        // not. Escape and "Annuler" keep today, 15 February.
        QTest::newRow("Return, picked by Return") << int(Qt::Key_Return) << "Return" << QDate(2024, 2, 3) << true;
        QTest::newRow("Space, picked by a click on OK") << int(Qt::Key_Space) << "OK" << QDate(2024, 2, 3) << false;
        QTest::newRow("Return, Escape") << int(Qt::Key_Return) << "Escape" << today << true;
        QTest::newRow("Enter, a click on Annuler") << int(Qt::Key_Enter) << "Annuler" << today << false;
    }

    // The day is a Tab stop that opens the picker from the keyboard, as a
    // button would; once the picker has closed, however it closed, the focus
    // is back on the day, with its mark when a key closed the picker, and
    // Tab goes on from there.
    void dateFieldTakesTheFocusBack()
    {
        QFETCH(int, opening);
        QFETCH(QString, closing);
        QFETCH(QDate, day);
        World w;
        Page p(w);
        click(p.page.get(), "addExpenseButton");
        DialogSheet *form = waitSheet(p.page.get(), "expenseForm");
        QVERIFY(form);
        auto *date = child<QLabel>(form, "formDate");
        // One Tab step from the amount reaches the day field.
        QCOMPARE(tabWalk(child<QLineEdit>(form, "formAmount"), 1), (QStringList{"formAmount", "Date de la dépense"}));
        QCOMPARE(QApplication::focusWidget(), date);
        QTest::keyClick(date, Qt::Key(opening));
        DialogSheet *picker = waitSheet(p.page.get(), "datePicker");
        QVERIFY(picker);
        auto *calendar = picker->findChild<QCalendarWidget *>();
        calendar->setSelectedDate(QDate(2024, 2, 3));
        // The picker has the focus: it is gone from the form.
        QTRY_VERIFY(QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
        if (closing == "Return" || closing == "Escape") {
            // The key goes to whatever in the picker holds the focus.
            QTest::keyClick(QApplication::focusWidget(), closing == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        } else {
            QVERIFY(pressIn(picker, closing));
        }
        QTRY_VERIFY(!picker->isVisible());
        // The field shows the picked day, or today when the picker was dismissed.
        QTRY_COMPARE(date->text(), day.toString(QStringLiteral("dd/MM/yyyy")));
        QTRY_COMPARE(QApplication::focusWidget(), date);
        // QTEST compares the mark with this row's "marked" column.
        QTEST(keyMarked(date), "marked");
        QTest::keyClick(date, Qt::Key_Tab);
        // Tab from the day goes on to the spender button.
        QCOMPARE(stopName(QApplication::focusWidget()), QStringLiteral("Ajouter"));
        QVERIFY(pressIn(form, "Annuler"));
    }

    // A failed load shows the error and a retry button, and a retry after the failure clears
    // reaches Ready.
    void failedLoadOffersARetry()
    {
        World w;
        w.db.refusalFor = [](const QString &c) {
            return c == "Depenses" ? std::optional<Failure>(Failure("unavailable")) : std::nullopt;
        };
        Page p(w);
        QCOMPARE(p.page->model().state(), FinancesModel::State::Failed);
        QVERIFY(child<QLabel>(p.page.get(), "loadError")->text().contains("Impossible de charger les dépenses."));
        w.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
        // The retry button is found by its text and clicked.
        for (QPushButton *b : p.page->findChildren<QPushButton *>())
            if (b->text().contains("Réessayer"))
                click(b);
        QVERIFY(settle([&] { return p.page->model().state() == FinancesModel::State::Ready; }));
    }

    void reportTakesTheEndDayWhole()
    {
        World w;
        // One expense at 23:59:59.999 on 10 February and one at midnight on the 11th. A report
        // ending on 10 February must contain the first and not the second.
        w.putExpense("a", 4321, *DateTime::local(2024, 2, 10, 23, 59, 59, 999), "Dernière minute");
        w.putExpense("b", 999, *DateTime::local(2024, 2, 11, 0, 0), "Lendemain");
        const QString exports = w.t.dir.filePath("Downloads");
        QDir().mkpath(exports);
        // The export folders and the opener are set on PdfExportService itself. They are set back
        // at the end.
        PdfExportService::overrideFolders(PdfExportService::Folders{exports, w.t.dir.filePath("Documents")});
        QStringList openedFiles;
        PdfExportService::overrideOpener([&](const QString &path) {
            openedFiles << path;
            return true;
        });
        Page p(w);
        p.choose(kToday); // the report reads every loaded expense, not the period's
        // Waits for the report from 1 to 10 February.
        await(p.page->exportExpenseReport(QDate(2024, 2, 1), QDate(2024, 2, 10)));
        QCOMPARE(openedFiles.size(), 1);
        QVERIFY(QFileInfo(openedFiles[0]).fileName().startsWith("Rapport_Depenses_"));
        QVERIFY(snackText(p.page.get()).contains("Rapport dépenses exporté avec succès."));
        // runTool passes the PDF to pdftotext in layout mode and returns the text it writes.
        const QString text = runTool("pdftotext", {"-layout", openedFiles[0], "-"});
        QVERIFY2(text.contains("Dernière minute"), qPrintable(text.left(400)));
        QVERIFY(!text.contains("Lendemain"));
        PdfExportService::overrideFolders(std::nullopt);
        PdfExportService::overrideOpener({});
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot in turn.
QTEST_MAIN(TestExpensesPage)
#include "tst_expenses_page.moc"
