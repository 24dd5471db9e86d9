// The employees page driven through its own widgets over the embedded store,
// a folder object store and a folder image host: the rows (founders left
// out), the figures, the form (add, edit with a cleared position, a salary
// that does not read), payments, details, photo, documents, deleting an
// employee, obligations stored once, and an obligation run and a payment on
// the same employee that both survive a slow database.
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "employees/employees_page.h"
#include "kit/column_layout.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/stat_cards.h"
#include "services/employee_entries.h"
#include "support/page_fixture.h"
#include "support/record_fixtures.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include "documents/pdf_export_service.h"
#include "support/event_drain.h"
#include "support/tab_walk.h"
#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDirIterator>
#include <QTest>

using namespace salary;

namespace {

// Adds object storage and an image host, both kept in folders of the temporary directory, to the
// page fixture. External opens are recorded in "opened" instead of being launched. The clock is
// fixed at 7 March 2025 10:00, so obligation counts and day cycles come out the same on every run.
struct World : PageFixture {
    std::unique_ptr<FolderStorage> storage;
    std::unique_ptr<FolderImageHost> images;
    QStringList opened;

    World()
    {
        storage = std::make_unique<FolderStorage>(t.dir.filePath(QStringLiteral("objects")), QStringLiteral("docs"));
        images = std::make_unique<FolderImageHost>(t.dir.filePath(QStringLiteral("images")), t.clock);
        // The backends hold raw pointers while the unique_ptrs above own the objects. The World
        // must therefore outlive every page built on it, which is why each test declares it before
        // its Page.
        t.backends.storage = storage.get();
        t.backends.images = images.get();
        // Opening a website or a document only appends its address. Returning true reports a
        // successful open to the page.
        ctx.openExternal = [this](const QUrl &url) {
            opened << url.toString();
            return true;
        };
        t.clock.set(*DateTime::local(2025, 3, 7, 10, 0));
    }

    // Counts every file under the bucket folder, subfolders included. An object removed after its
    // record shows up as a lower count.
    int storedObjects() const
    {
        int n = 0;
        QDirIterator it(storage->bucketDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }

    // Reads the enterprise straight from the store, bypassing the page's model. Each entry is
    // parsed with readEmployeeEntry at the current clock, as the app reads it, so the checks see
    // what was written rather than what the model holds.
    QList<Employee> storedStaff()
    {
        QList<Employee> out;
        const ValueMap ent = t.read("Entreprises", "ent1");
        const Value employees = ent.value("employees");
        const ValueList *list = employees.listIf();
        // A missing or non-list "employees" gives an empty list instead of failing.
        if (!list)
            return out;
        for (const Value &v : *list) {
            if (const ValueMap *m = v.mapIf()) {
                // Entries the reader turns down are dropped, and entries that are not maps are
                // skipped with a warning.
                if (auto e = readEmployeeEntry(*m, "ent1", t.clock.now()))
                    out.append(*e);
            } else {
                qWarning() << "not a map";
            }
        }
        return out;
    }
    // An unknown id gives a default Employee, so a following field comparison fails instead of
    // crashing.
    Employee stored(const QString &id)
    {
        for (const Employee &e : storedStaff())
            if (e.id == id)
                return e;
        return {};
    }
};

// A non-member with the position "Technicien". Start date and salary stay unset unless given,
// which leaves the employee without a pay cycle or obligations.
Employee staff(const QString &id, const QString &name, std::optional<DateTime> start = std::nullopt,
               std::optional<double> salary = std::nullopt)
{
    Employee e = teamMember(id, name, std::nullopt, false);
    e.position = QStringLiteral("Technicien");
    e.employmentStartDate = start;
    e.monthlySalary = salary;
    return e;
}

// Owns an EmployeesPage over the world's context, shown at 1280x860. The constructor returns only
// once the model has left Loading, so the rows and figures can be read straight away.
struct Page {
    World &w;
    std::unique_ptr<EmployeesPage> page;
    explicit Page(World &world) : w(world)
    {
        page = std::make_unique<EmployeesPage>(w.ctx);
        page->resize(1280, 860);
        page->show();
        // The result of settle is not checked. Tests that expect a failed load check the state
        // themselves.
        settle([this] { return page->model().state() != EmployeesModel::State::Loading; });
    }
    // Looks the id up in the model's order and has the lazy list build the row at that index. It
    // returns nullptr when the model does not hold the id.
    ExpandableRow *row(const QString &id)
    {
        const auto &list = page->model().employees();
        for (int i = 0; i < list.size(); ++i)
            if (list[i].id == id)
                return qobject_cast<ExpandableRow *>(page->list()->showRow(i));
        return nullptr;
    }
    ExpandableRow *openRow(const QString &id)
    {
        ExpandableRow *r = row(id);
        // Opens the row so that its detail labels exist before they are queried.
        if (r)
            r->setExpanded(true, false);
        return r;
    }
    // Collects each StatCard's value in the order findChildren returns them.
    QStringList statValues()
    {
        QStringList out;
        for (StatCard *c : page->findChildren<StatCard *>())
            out << c->value();
        return out;
    }
};

// Writes a plain 8x8 image into the temporary directory and returns its path, to stand in for the
// file a photo chooser would return.
QString writeImage(World &w, const QString &name)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString path = w.t.dir.filePath(name);
    image.save(path);
    return path;
}

} // namespace

class TestEmployeesPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks the figures, the rows and the labels of rows without data.
    void rowsAndFigures()
    {
        World w;
        Employee a = staff("a", "Awa Ndiaye");
        a.payments = {ValueMap{{"id", "1"}, {"amount", 150000.0}, {"isManual", false}}};
        Employee b = staff("b", "Bintou Sarr");
        b.payments = {ValueMap{{"id", "2"}, {"amount", 200000.0}, {"isManual", true}}};
        Employee c = staff("c", "");
        // The third payment is manual, has no date and has blank notes. In b's open row it shows
        // as "Date inconnue" and "-1000 XOF".
        b.payments.append(ValueMap{{"id", "3"}, {"amount", 1000.0}, {"isManual", true}, {"notes", "  "}});
        // The founder f is stored among the employees but is not listed, so the model and the list
        // hold three rows. Employee c has an empty name.
        storeOwnedEnterprise(w.t, {a, teamMember("f", "Fondateur", 100), b, c});
        Page p(w);
        QCOMPARE(p.page->model().employees().size(), 3);
        QCOMPARE(p.page->list()->count(), 3);
        // In the balance figure, a's non-manual 150000 counts as owed and b's manual 200000 + 1000
        // counts as paid: 150000 - 201000 = -51000, shown as "-51k XOF".
        QCOMPARE(p.statValues(), (QStringList{"3", "-51k XOF", "Aucun"}));
        // The row of the nameless employee and its closed line.
        ExpandableRow *row = p.openRow("c");
        QVERIFY(row);
        // c has no payments and no start date: a +0 balance, undefined cycle and start labels, and
        // the empty payments note.
        QCOMPARE(child<QLabel>(row, "balancePreview")->text().contains("+0 XOF"), true);
        QCOMPARE(child<QLabel>(row, "cyclePreview")->text(), QStringLiteral("Période non définie"));
        QCOMPARE(child<QLabel>(row, "startDate")->text(), QStringLiteral("Non défini"));
        QCOMPARE(child<QLabel>(row, "metricPeriod")->text(), QStringLiteral("Date de début non définie"));
        QVERIFY(child<QLabel>(row, "noPayments"));
        ExpandableRow *paid = p.openRow("b");
        // b's balance is its two manual payments taken off: -(200000 + 1000) = -201000.
        QCOMPARE(child<QLabel>(paid, "balancePreview")->text().contains("-201000 XOF"), true);
        QStringList texts;
        for (QLabel *l : paid->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains("Date inconnue"));
        QVERIFY(texts.contains("-1000 XOF"));
    }

    void rowColumnsAtTheWindowsWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fullGaps");
        // The page beside the sidebar of windows 1024, 1280 and 1600 wide.
        QTest::newRow("1024") << 744 << false;
        QTest::newRow("1280") << 1000 << true;
        QTest::newRow("1600") << 1320 << true;
    }

    // The person, the role and the actions 120 pixels apart where the
    // window allows, closer in the smallest one, where nothing of the line
    // is squeezed; the line stands inside the list's panel.
    void rowColumnsAtTheWindowsWidths()
    {
        QFETCH(int, width);
        QFETCH(bool, fullGaps);
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa Ndiaye", *DateTime::local(2024, 1, 5, 0, 0), 1250000)});
        Page p(w);
        p.page->resize(width, 700);
        QCoreApplication::processEvents();
        ExpandableRow *row = p.row("a");
        QVERIFY(row);
        // The last widget whose layout is a ColumnLayout is kept, so the check assumes the row has
        // one such layout.
        ColumnLayout *columns = nullptr;
        for (QWidget *child : row->findChildren<QWidget *>())
            if (auto *c = dynamic_cast<ColumnLayout *>(child->layout()))
                columns = c;
        QVERIFY(columns);
        const QRect person = columns->itemAt(0)->geometry(), role = columns->itemAt(1)->geometry(),
                    actions = columns->itemAt(2)->geometry();
        // QRect::right() is inclusive, hence the -1 to get the empty pixels between the person
        // column and the role column.
        const int gap = role.left() - person.right() - 1;
        // The gap from role to actions must equal the gap from person to role.
        QCOMPARE(actions.left() - role.right() - 1, gap);
        if (fullGaps)
            QCOMPARE(gap, 120);
        else
            QVERIFY2(gap >= 24 && gap < 120, qPrintable(QString::number(gap)));
        // A label at least as wide as its size hint is shown whole, not cut.
        for (const char *name : {"nextPayment", "salaryTag", "cyclePreview"}) {
            auto *label = child<QLabel>(row, name);
            QVERIFY2(label->width() >= label->sizeHint().width(), name);
        }
        const QRect panel = p.page->list()->surfaceRect();
        // The row's rectangle, mapped into the viewport's coordinates, must lie inside the panel
        // drawn by the list.
        QVERIFY(panel.contains(QRect(row->mapTo(p.page->list()->viewport(), QPoint(0, 0)), row->size())));
    }

    // A reload must reuse unchanged row widgets and keep an open row open. Only a row whose
    // employee changed is rebuilt.
    void reloadRebuildsOnlyChangedRows()
    {
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa Ndiaye"), staff("b", "Bintou Sarr"), staff("c", "Coumba Diop")});
        Page p(w);
        QCOMPARE(p.page->list()->builtRowCount(), 3);
        ExpandableRow *a = p.openRow("a");
        QWidget *b = p.row("b");
        QWidget *c = p.row("c");
        // rowsMade counts every row the list has built so far. A rebuild shows up as this number
        // growing.
        const int made = p.page->list()->rowsMade();

        // A reload that changes nothing keeps every row, the open one open.
        QCoro::waitFor(p.page->model().load());
        // No row was built again by a reload that found nothing changed.
        QCOMPARE(p.page->list()->rowsMade(), made);
        QCOMPARE(p.row("a"), a);
        QVERIFY(a->isExpanded());

        // A payment to b: only b's row is built again, with its new balance.
        QCoro::waitFor(p.page->model().addPayment("b", 5000, QString()));
        // Exactly one more row is built after the payment.
        QVERIFY(settle([&] { return p.page->list()->rowsMade() == made + 1; }));
        QCOMPARE(p.row("a"), a);
        QCOMPARE(p.row("c"), c);
        // Only the pointers are compared; the old b widget is not dereferenced, as it may already
        // be gone.
        QVERIFY(p.row("b") != b);
        // The new row shows the 5000 just paid.
        QVERIFY(child<QLabel>(p.row("b"), "balancePreview")->text().contains("5000"));
        QVERIFY(a->isExpanded());
    }

    void emptyAndFailedLoads()
    {
        World w;
        storeOwnedEnterprise(w.t, {});
        {
            // The inner scope destroys the first page before the refusal is installed, so the
            // second page loads under it.
            Page p(w);
            QVERIFY(child<QWidget>(p.page.get(), "employeesEmpty"));
        }
        // Every call on "Entreprises" fails; calls on other collections go through.
        w.db.refusalFor = [](const QString &c) {
            return c == "Entreprises" ? std::optional<Failure>(Failure("refusé")) : std::nullopt;
        };
        Page p(w);
        QCOMPARE(p.page->model().state(), EmployeesModel::State::Failed);
        // The refusal is lifted before the retry, so the retry's load can reach Ready.
        w.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
        click(p.page.get(), "retryLoad");
        QVERIFY(settle([&] { return p.page->model().state() == EmployeesModel::State::Ready; }));
    }

    // Two pages open on the same employee may both store the obligations owed since the start
    // date. The store must still hold them once.
    void obligationsStoredOnce()
    {
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa", *DateTime::local(2025, 1, 1), 100000)});
        Page first(w);
        Page second(w);
        // Starting 1 January 2025 at 100000 a month, the clock on 7 March gives two obligations,
        // so +200000.
        QVERIFY(settle([&] { return w.stored("a").payments.size() == 2; }));
        // waitQuiet waits until the store has no writes pending. The count is then read again, so
        // a late duplicate write would still be caught.
        QVERIFY(w.db.waitQuiet());
        QCOMPARE(w.stored("a").payments.size(), 2);
        // The first page may have loaded before the obligations were stored. The test waits until
        // its model holds them before reading its labels.
        QVERIFY(settle([&] { return first.page->model().employees().value(0).payments.size() == 2; }));
        ExpandableRow *row = first.openRow("a");
        QCOMPARE(child<QLabel>(row, "metricBalance")->text(), QStringLiteral("+200000 XOF"));
        // The March cycle reads 5 of 30 days, and the next payment falls on 1 April 2025.
        QCOMPARE(child<QLabel>(row, "cyclePreview")->text(), QStringLiteral("5/30 j"));
        QCOMPARE(child<QLabel>(row, "nextPayment")->text(), QStringLiteral("Prochain paiement : 01/04/2025"));
    }

    void runAndPaymentBothSurvive()
    {
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa", *DateTime::local(2025, 1, 1), 100000)});
        // Slow reads and writes: the payment starts from a copy loaded
        // before the obligations were stored.
        w.db.delayFor = [](const QString &) { return 40; };
        Page p(w);
        // The copy is taken before the obligations reach the model, so it has no payments. The
        // payment made from it must not erase the obligations stored meanwhile.
        const Employee loaded = p.page->model().employees().value(0);
        QCOMPARE(loaded.payments.size(), 0);
        p.page->addPayment(loaded);
        DialogSheet *s = waitSheet(p.page.get(), "paymentDialog");
        QVERIFY(s);
        child<QLineEdit>(s, "paymentAmount")->setText("15000");
        // Notes made only of blanks must be stored as null.
        child<QPlainTextEdit>(s, "paymentNotes")->setPlainText("   ");
        click(s, "paymentSave");
        // 2 obligations + 1 manual payment = 3. The longer timeout allows for the slowed store.
        QVERIFY(settle([&] { return w.stored("a").payments.size() == 3; }, 5000));
        QVERIFY(w.db.waitQuiet());
        const RecordList payments = w.stored("a").payments;
        QCOMPARE(payments.size(), 3);
        int manual = 0;
        for (const ValueMap &m : payments)
            if (isManual(m)) {
                ++manual;
                QVERIFY(m.value("notes").isNull());
                QCOMPARE(m.value("amount").toNumber(), 15000.0);
            }
        QCOMPARE(manual, 1);
        // 200000 owed less the 15000 paid = 185000.
        QCOMPARE(balance(w.stored("a")), 185000.0);
    }

    void paymentAmountsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
        QTest::newRow("text") << "abc";
    }
    // Each refused amount leaves the dialog open and stores nothing.
    void paymentAmountsRefused()
    {
        QFETCH(QString, typed);
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa")});
        Page p(w);
        p.page->addPayment(p.page->model().employees().value(0));
        DialogSheet *s = waitSheet(p.page.get(), "paymentDialog");
        QVERIFY(s);
        child<QLineEdit>(s, "paymentAmount")->setText(typed);
        click(s, "paymentSave");
        // Lets any save the click might have started run before the checks.
        drainEvents();
        QVERIFY(s->isVisible());
        QCOMPARE(w.stored("a").payments.size(), 0);
        // Closes the dialog so it does not outlive the World.
        s->reject();
    }

    void formsAreTabStops_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("stops");
        // tabWalk reports each stop by a name taken from the widget, which for these stops is the
        // visible label text.
        QTest::newRow("employee form") << "employeeForm"
                                       << "formName"
                                       << QStringList{"Nom complet",
                                                      "Position",
                                                      "Contact",
                                                      "Salaire mensuel (optionnel)",
                                                      "Date de début de l'emploi",
                                                      "Ajouter une photo de profil",
                                                      "Annuler",
                                                      "Ajouter"};
        QTest::newRow("payment") << "paymentDialog"
                                 << "paymentAmount"
                                 << QStringList{"Montant", "Notes (optionnel)", "Annuler", "Enregistrer"};
    }
    // Tab reaches every field of the employee's form (its day among them)
    // and of a payment, in order, then their buttons.
    void formsAreTabStops()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, first);
        QFETCH(QStringList, stops);
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa")});
        Page p(w);
        // The employee form opens from the page's button; the payment dialog opens through the
        // page for the first employee.
        if (sheet == "employeeForm")
            click(p.page.get(), "addEmployeeButton");
        else
            p.page->addPayment(p.page->model().employees().value(0));
        QPointer<DialogSheet> s = waitSheet(p.page.get(), sheet);
        QVERIFY(s);
        // tabWalk starts at the first field and returns the stops in the order Tab reaches them.
        QCOMPARE(tabWalk(child<QWidget>(s, first)), stops);
        s->reject();
    }

    void addAndEditThroughTheForm()
    {
        World w;
        storeOwnedEnterprise(w.t, {});
        Page p(w);
        click(p.page.get(), "addFirstEmployee");
        QPointer<DialogSheet> s = waitSheet(p.page.get(), "employeeForm");
        QVERIFY(s);
        // The padded name must be stored trimmed.
        child<QLineEdit>(s, "formName")->setText("  Moussa Fall ");
        child<QLineEdit>(s, "formContact")->setText("+221 77 111 22 33");
        child<QLineEdit>(s, "formSalary")->setText("150000");
        click(s, "formSave");
        drainEvents();
        // No start date yet: nothing happens.
        QVERIFY(s->isVisible());
        QVERIFY(w.storedStaff().isEmpty());
        click(s, "formStartDate");
        // The picker opens on the present day; confirm it.
        QVERIFY(pressIn(waitSheet(p.page.get(), "datePicker"), "OK"));
        QVERIFY(settle([&] { return child<QAbstractButton>(s, "formStartDate")->text().startsWith("Début : "); }));
        // A salary with a blank between its digits does not parse as a number.
        child<QLineEdit>(s, "formSalary")->setText("150 000");
        click(s, "formSave");
        drainEvents();
        QVERIFY(s->isVisible()); // a salary that does not read keeps the form open
        child<QLineEdit>(s, "formSalary")->setText("150000");
        click(s, "formSave");
        QVERIFY(settle([&] { return w.storedStaff().size() == 1; }));
        const Employee added = w.storedStaff().first();
        QCOMPARE(added.fullName, QStringLiteral("Moussa Fall"));
        // The stored salary is the number typed, and the trimmed name is kept.
        QCOMPARE(added.monthlySalary, std::optional<double>(150000));
        QVERIFY(added.employmentStartDate);
        QVERIFY(settle([&] { return p.page->model().employees().size() == 1; }));

        // Edit: the salary shows 150000.0; a cleared position keeps the stored one.
        Employee e = p.page->model().employees().first();
        // Moves the clock on before the edit, so the edit is written at a later time than the add.
        w.t.clock.advanceMilliseconds(1000);
        p.page->openForm(e);
        s = waitSheet(p.page.get(), "employeeForm");
        QVERIFY(s);
        // A whole salary reads as typed, without ".0".
        QCOMPARE(child<QLineEdit>(s, "formSalary")->text(), QStringLiteral("150000"));
        child<QLineEdit>(s, "formPosition")->setText("Chef d'équipe");
        click(s, "formSave");
        QVERIFY(settle([&] { return w.stored(added.id).position == QStringLiteral("Chef d'équipe"); }));
        QVERIFY(closes(s));
        p.page->openForm(p.page->model().employee(added.id));
        s = waitSheet(p.page.get(), "employeeForm");
        // A blank position and an empty salary keep the stored values rather than clearing them.
        child<QLineEdit>(s, "formPosition")->setText("   ");
        child<QLineEdit>(s, "formSalary")->setText("");
        click(s, "formSave");
        QVERIFY(closes(s));
        // The position stays as last saved, and the salary stays 150000.
        QCOMPARE(w.stored(added.id).position, std::optional<QString>("Chef d'équipe"));
        QCOMPARE(w.stored(added.id).monthlySalary, std::optional<double>(150000));
    }

    void detailsPhotoAndDocuments()
    {
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa")});
        Page p(w);
        const Employee e = p.page->model().employees().value(0);

        p.page->editDetails(e);
        DialogSheet *s = waitSheet(p.page.get(), "detailsDialog");
        QVERIFY(s);
        // The padded description must be stored trimmed.
        child<QPlainTextEdit>(s, "detailsDescription")->setPlainText(" Chauffeur de nuit ");
        child<QLineEdit>(s, "detailsWebsite")->setText("https://awa.example");
        click(s, "detailsSave");
        QVERIFY(settle([&] { return w.stored("a").website == QStringLiteral("https://awa.example"); }));
        QCOMPARE(w.stored("a").description, std::optional<QString>("Chauffeur de nuit"));

        // The chooser is replaced by a lambda, so no file dialog opens and the written image is
        // uploaded.
        p.page->chooseImage = [&] { return writeImage(w, "photo.png"); };
        p.page->changePhoto(p.page->model().employee("a").value());
        QVERIFY(settle([&] { return w.stored("a").profilePhoto.has_value(); }));

        const QString file = w.t.dir.filePath("Contrat.PDF");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A few bytes starting with a PDF header are enough for an upload.
        f.write("%PDF-1.4 test");
        f.close();
        p.page->chooseDocument = [file] { return file; };
        p.page->addDocument(p.page->model().employee("a").value());
        QVERIFY(settle([&] { return w.stored("a").documents.size() == 1; }));
        const ValueMap doc = w.stored("a").documents.first();
        // The extension keeps the case of the file's own name.
        QCOMPARE(doc.value("extension").toText(), QStringLiteral("PDF"));
        QCOMPARE(doc.value("name").toText(), QStringLiteral("Contrat.PDF"));

        // The chip shows the PDF icon; renaming it.
        QVERIFY(settle([&] { return p.page->model().employee("a")->documents.size() == 1; }));
        ExpandableRow *row = p.openRow("a");
        click(row, "documentEdit");
        s = waitSheet(p.page.get(), "documentDialog");
        QVERIFY(s);
        child<QLineEdit>(s, "documentName")->setText(" Contrat signé ");
        click(s, "documentSave");
        QVERIFY(settle([&] {
            return w.stored("a").documents.value(0).value("name").textForm() == QStringLiteral("Contrat signé");
        }));
        // Renaming a document leaves the details saved earlier unchanged.
        QCOMPARE(w.stored("a").website, std::optional<QString>("https://awa.example"));

        // The website opens only as a web address.
        p.page->openAddress("file:///etc/passwd");
        p.page->openAddress("https://awa.example");
        QCOMPARE(w.opened, QStringList{"https://awa.example"});

        // Deleting the document: the record goes, then the object.
        p.page->deleteDocument(p.page->model().employee("a").value(), p.page->model().employee("a")->documents.first());
        s = waitSheet(p.page.get(), "deleteDocumentDialog");
        QVERIFY(s);
        click(s, "confirmDelete");
        QVERIFY(settle([&] { return w.stored("a").documents.isEmpty(); }));
        // The object goes after the record; the test's storage must outlive it.
        QVERIFY(settle([&] { return w.storedObjects() == 0; }));
    }

    // Runs the employee report through its two date pickers and checks that a PDF is written and
    // opened.
    void reportThroughThePickers()
    {
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa", *DateTime::local(2025, 1, 1), 100000)});
        const QString exports = w.t.dir.filePath("Downloads");
        QDir().mkpath(exports);
        // The export folders and the opener are set on PdfExportService itself, not on this page.
        // They are set back once the report has been opened.
        PdfExportService::overrideFolders(PdfExportService::Folders{exports, w.t.dir.filePath("Documents")});
        PdfExportService::overrideOpener([&](const QString &path) {
            w.opened << path;
            return true;
        });
        Page p(w);
        click(p.page.get(), "reportButton");
        DialogSheet *start = waitSheet(p.page.get(), "datePicker");
        // The first picker's "Continuer" accepts the start day, and a second, distinct picker with
        // "Générer" follows it.
        QVERIFY(pressIn(start, "Continuer"));
        DialogSheet *end = waitSheet(p.page.get(), "datePicker");
        QVERIFY(end && end != start);
        QVERIFY(pressIn(end, "Générer"));
        QVERIFY(settle([&] { return w.opened.size() == 1; }, 10000));
        // The file's name starts with "Rapport_Employes_".
        QVERIFY(QFileInfo(w.opened.first()).fileName().startsWith("Rapport_Employes_"));
        PdfExportService::overrideFolders(std::nullopt);
        PdfExportService::overrideOpener({});
    }

    void deleteEmployee()
    {
        World w;
        storeOwnedEnterprise(w.t, {staff("a", "Awa"), staff("b", "Bintou")});
        Page p(w);
        // Each row has its own delete button; this one is on a's row.
        click(p.row("a"), "rowSupprimer");
        DialogSheet *s = waitSheet(p.page.get(), "deleteEmployeeDialog");
        QVERIFY(s);
        click(s, "confirmDelete");
        QVERIFY(settle([&] { return w.storedStaff().size() == 1; }));
        // The list drops the row as well as the store.
        QVERIFY(settle([&] { return p.page->list()->count() == 1; }));
        QCOMPARE(w.storedStaff().first().id, QStringLiteral("b"));
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot in turn.
QTEST_MAIN(TestEmployeesPage)
#include "tst_employees_page.moc"
