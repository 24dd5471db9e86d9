// The partners page driven through its own widgets over the embedded store
// with real local accounts, a folder object store and a folder image host:
// a new partner with its login (who then signs in as a partner), an
// existing enterprise linked, payments accepted and refused, a document
// added, renamed and deleted, a logo changed, a partner deleted, the
// automatic statuses written back, two changes from one loaded copy, a
// failed first load and failed writes.
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "documents/pdf_export_service.h"
#include "kit/busy_dialog.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/section_chrome.h"
#include "kit/section_flows.h"
#include "kit/stat_cards.h"
#include "partners/partner_form_model.h"
#include "partners/partner_row.h"
#include "partners/partners_page.h"
#include "services/r2_service.h"
#include "rules/partner_status.h"
#include "services/auth_service.h"
#include "support/embedded_data.h"
#include "support/page_fixture.h"
#include "support/test_backends.h"
#include "support/event_drain.h"
#include "support/tab_walk.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSqlQuery>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>

namespace {

// The first password the backend settings hand to every login the page creates; the tests compare
// it with the password dialog, the clipboard and a real sign-in.
const QString kInitialPassword = QStringLiteral("48213570");
// The operator enterprise's id. Every partner added by addPartner and every form model built here
// belongs to it, and it is also the enterprise record's key.
const QString kOperator = QStringLiteral("op");

// Per-test backends and page context. The constructor signs in as the operator's owner and adds
// one member employee with a 100 share, which is the only founder payment dialogs offer, so index
// 0 and id "f1" pick it. It also sends PDF exports into the temporary folder and replaces the
// opener with one that records each path.
struct World : EmbeddedData {
    // What the page and its models are built from. Its pointers refer to members of this World, so
    // the World must outlive every Page made from it.
    UiContext ctx;
    // Every URL or path handed to the desktop, in order, from both ctx.openExternal and the PDF
    // opener. Tests wait on its size to know that a file was opened.
    QStringList opened;
    bool viewerStarts = true; // false: the desktop finds no viewer for the PDFs
    // The operator owner's uid, written as the enterprise record's userId.
    QString opUid;

    World() : EmbeddedData(kOperator)
    {
        // Set before any login is made, so the logins the page creates get this password.
        t.backends.settings.initialPassword = kInitialPassword;
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
        // Always reports success, so the page carries on as if a browser or viewer had opened the
        // URL.
        ctx.openExternal = [this](const QUrl &url) {
            opened << url.toString();
            return true;
        };
        // The returned uid is written into the operator's enterprise record just below, before the
        // owner signs in.
        opUid = await(accounts->createUserApart("boss@op.test", "secret-boss"));
        t.put("Entreprises", kOperator, ValueMap{{"userId", opUid}, {"name", "Brivane"}, {"employees", ValueList{}}});
        await(auth->signInWithEmailAndPassword("boss@op.test", "secret-boss"));
        Employee f;
        f.id = "f1";
        f.enterpriseId = kOperator;
        f.fullName = "Awa Diop";
        f.email = QStringLiteral("awa@op.test");
        f.isMember = true;
        f.sharePercentage = 100;
        // DateTime::local returns an optional; it is dereferenced here because the date is a fixed
        // valid day.
        f.createdAt = f.updatedAt = *DateTime::local(2025, 1, 2);
        await(ctx.firestore->addEmployee(f));
        // Only the Downloads folder is created; the Documents path is passed without being made.
        // Contract files land in Downloads and reports in Documents.
        const QString exports = t.dir.filePath(QStringLiteral("Downloads"));
        QDir().mkpath(exports);
        PdfExportService::overrideFolders(PdfExportService::Folders{exports,
                                                                    t.dir.filePath(QStringLiteral("Documents"))});
        // Records the path and returns viewerStarts, so savedFileWithoutViewer can make the
        // desktop fail to open the saved file.
        PdfExportService::overrideOpener([this](const QString &path) {
            opened << path;
            return viewerStarts;
        });
    }
    // PdfExportService's overrides are static, so they are reset here; otherwise the next test's
    // World would start with this one's folders and opener.
    ~World()
    {
        PdfExportService::overrideFolders(std::nullopt);
        PdfExportService::overrideOpener({});
    }

    // Writes a partner straight into the store, bypassing the page: a 1_year plan at 150000, dated
    // at the test clock. Each key in extra replaces the default, so {"plan", "lifetime"} changes
    // the plan. Returns the new record's id.
    QString addPartner(const QString &name, const ValueMap &extra = {})
    {
        Partner p;
        p.enterpriseId = kOperator;
        p.name = p.company = name;
        p.plan = "1_year";
        p.amount = 150000;
        p.createdAt = p.updatedAt = t.clock.now();
        ValueMap map = p.toMap();
        // ValueMap::insert replaces an existing key, which is how extra overrides what toMap
        // produced.
        for (const auto &e : extra)
            map.insert(e.first, e.second);
        return await(db->add("Partenaires", map));
    }
    // Reads the record back from the store, not from the page's model, so it shows what was
    // actually written.
    Partner stored(const QString &id) { return Partner::fromMap(t.read("Partenaires", id), id); }
};

// Opens a PartnersPage on the world's context at 1280 × 860, shown so that focus and layout work.
// It waits until the first load has left Loading, either Ready or Failed.
struct Page {
    World &w;
    std::unique_ptr<PartnersPage> page;
    explicit Page(World &world) : w(world)
    {
        page = std::make_unique<PartnersPage>(w.ctx);
        page->resize(1280, 860);
        page->show();
        // settle pumps events until the predicate holds. A first load that fails also ends the
        // wait.
        settle([this] { return page->model().state() != PartnersModel::State::Loading; });
    }
    // The form of a new partner with a login of its own, open.
    DialogSheet *newPartnerForm()
    {
        click(page.get(), "addPartnerButton");
        DialogSheet *mode = waitSheet(page.get(), "creationModeDialog");
        // Null when the mode chooser never appears, so callers check the form with QVERIFY.
        if (!mode)
            return nullptr;
        click(mode, "modeNew");
        return waitSheet(page.get(), "partnerForm");
    }
    // The row of the partner named name, built and in view (after the
    // rows of the records that do not read as partners).
    ExpandableRow *row(const QString &name)
    {
        const auto &list = page->model().partners();
        // The list shows unreadable records before the partners, so a partner's row index is
        // offset by their count. With one unreadable record, the partner at model index 0 is row
        // 1.
        const int first = int(page->model().unreadable().size());
        for (int i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                return qobject_cast<ExpandableRow *>(page->list()->showRow(first + i));
        return nullptr;
    }
    Partner partner(const QString &name)
    {
        for (const Partner &p : page->model().partners())
            if (p.name == name)
                return p;
        // A default Partner when no name matches, so a caller's field comparisons fail instead of
        // crashing.
        return {};
    }
};

// An object store that notes, at each removal, how many documents the
// watched partner's stored record still lists.
class WatchingStorage : public ObjectStorage {
public:
    WatchingStorage(ObjectStorage &inner, DocumentDatabase &db) : m_inner(inner), m_db(db) {}
    // Must be set before the first remove, since each removal reads this partner's record.
    QString partnerId;
    // One entry per remove call, appended before the file is actually removed.
    QList<int> documentsAtRemoval;

    // Every operation except remove is forwarded unchanged to the wrapped store.
    QCoro::Task<void> put(QString key, QByteArray data) override { co_await m_inner.put(key, data); }
    QCoro::Task<void> putFile(QString key, QString path) override { co_await m_inner.putFile(key, path); }
    QCoro::Task<void> download(QString key, QString path) override { co_await m_inner.download(key, path); }
    QCoro::Task<QString> downloadAddress(QString key) override { co_return co_await m_inner.downloadAddress(key); }
    QCoro::Task<QString> openableAddress(QString key) override { co_return co_await m_inner.openableAddress(key); }
    QCoro::Task<void> remove(QString key) override
    {
        const QString collection = QStringLiteral("Partenaires");
        const DocumentSnapshot stored = co_await m_db.get(collection, partnerId);
        // Counted before forwarding. The number is the record's document count at the moment its
        // file is about to go, e.g. 1 after one of two documents was dropped from the record.
        documentsAtRemoval << Partner::fromMap(stored.data, partnerId).documents.size();
        co_await m_inner.remove(key);
    }

private:
    ObjectStorage &m_inner;
    DocumentDatabase &m_db;
};

// A new partner's form filled with what it needs to be saved.
void fillNewPartner(PartnerFormModel &model, const QString &name, const QString &email, const QString &company)
{
    model.texts[PartnerFormModel::Name] = name;
    model.texts[PartnerFormModel::Email] = email;
    // A one-character contact and a short description are enough for these fields to be accepted.
    model.texts[PartnerFormModel::Contact] = QStringLiteral("1");
    model.texts[PartnerFormModel::Company] = company;
    model.texts[PartnerFormModel::Description] = QStringLiteral("Site");
    // A fractional amount, read back exactly as 175000.5 after a successful save.
    model.texts[PartnerFormModel::Amount] = QStringLiteral("175000.5");
}

} // namespace

// Each slot builds its own World and page, so no state is shared between tests; a _data slot feeds
// rows to the slot of the same name.
class TestPartnersPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void planTilesShowTheirTotalsWhole_data();
    void planTilesShowTheirTotalsWhole();
    void newPartnerWithLogin();
    void formStepsAreTabStops_data();
    void formStepsAreTabStops();
    void formTabBringsTheFieldIntoView_data();
    void formTabBringsTheFieldIntoView();
    void paymentTabStops();
    void retryAfterAFailedPartnerWrite();
    void addressWithALoginSaysHowToGoOn();
    void existingEnterpriseLinked();
    void paymentAmounts_data();
    void paymentAmounts();
    void documentsAndLogo();
    void deletePartner();
    void statusesWrittenBack();
    void manualStatus();
    void twoChangesFromOneCopy();
    void firstLoadFailureOffersRetry();
    void failedWriteIsShown();
    void contractAndReport();
    void savedFileWithoutViewer();
    void editKeepsTheRecord();
    void formSaveKeepsLaterChanges();
    void documentRecordGoesBeforeItsFile();
    void rowTexts();
    void reloadRebuildsOnlyChangedRows();
    void unreadableRecordListedToDelete();
    void loadKeepsOneShareOfThePartners();
};

void TestPartnersPage::formStepsAreTabStops_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("stops");
    QTest::addColumn<QString>("date"); // the step's date field, or none
    // Stops are the names stopName gives each focused widget, in Tab order. The Responsables and
    // Abonnement steps start from widgets named by object name, formManager and formPlan.
    QTest::newRow("Identité") << 0
                              << QStringList{"Nom du partenaire",
                                             "Email de connexion",
                                             "Contact",
                                             "Entreprise",
                                             "URL du logo (facultatif)",
                                             "Choisir",
                                             "Date de création de l’entreprise",
                                             "Continuer"}
                              << "formCompanyDate";
    QTest::newRow("Projet") << 1
                            << QStringList{"Description complète du projet",
                                           "Rôle dans l’entreprise",
                                           "Secteur d’activité",
                                           "Date limite de finalisation",
                                           "Retour",
                                           "Continuer"}
                            << "formTargetDate";
    QTest::newRow("Responsables") << 2
                                  << QStringList{"formManager",
                                                 "Apporteur fondateur",
                                                 "Nom de l’apporteur",
                                                 "Contact de l’apporteur",
                                                 "Description de l’apporteur",
                                                 "Retour",
                                                 "Continuer"}
                                  << "";
    QTest::newRow("Abonnement") << 3 << QStringList{"formPlan", "Montant en FCFA", "Retour", "Enregistrer"} << "";
}

// Each step of the form: Tab reaches every field it shows, in order, and
// its buttons. A date field opens its picker on Return; the picker closed
// by Return gives the focus back to that field, and Tab goes on from it.
void TestPartnersPage::formStepsAreTabStops()
{
    QFETCH(int, step);
    QFETCH(QStringList, stops);
    QFETCH(QString, date);
    World w;
    Page p(w);
    QPointer<DialogSheet> form = p.newPartnerForm();
    QVERIFY(form);
    // On an empty form each formNext moves one step on (newPartnerWithLogin shows that empty steps
    // can be passed), so step 2 takes two clicks.
    for (int i = 0; i < step; ++i)
        click(form, "formNext");
    QWidget *first = nullptr;
    // The first stop is looked up among visible widgets that take Tab focus by their stop name; if
    // several match, the last one found wins.
    for (QWidget *wgt : form->findChildren<QWidget *>())
        if (wgt->isVisible() && (wgt->focusPolicy() & Qt::TabFocus) && stopName(wgt) == stops.first())
            first = wgt;
    QVERIFY(first);
    // tabWalk starts at first and returns the names of the widgets Tab visits, which must equal
    // the row's list exactly.
    QCOMPARE(tabWalk(first), stops);
    if (!date.isEmpty()) {
        auto *field = child<QPushButton>(form, date);
        const QString before = field->text();
        // The stop after the date field. In the Identité step it is "Continuer", which follows
        // "Date de création de l’entreprise".
        const QString after = stops.at(stops.indexOf(stopName(field)) + 1);
        field->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Return);
        DialogSheet *picker = waitSheet(p.page.get(), "datePicker");
        QVERIFY(picker);
        // Focus moves into the picker asynchronously, so QTRY waits for it.
        QTRY_VERIFY(QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!picker->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Return in the picker accepts a date, so the field's text changes from what it showed
        // before.
        QVERIFY(field->text() != before);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(stopName(QApplication::focusWidget()), after);
    }
    // reject closes the form without saving.
    form->reject();
}

void TestPartnersPage::formTabBringsTheFieldIntoView_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    // Both rows are on step 1, Projet. Tab from its last button wraps to the step's first field;
    // Shift+Tab from its first button goes back to the step's last field.
    QTest::newRow("Tab round from the last button")
        << 1 << "Continuer" << int(Qt::Key_Tab) << "Description complète du projet";
    QTest::newRow("Shift+Tab from the first button")
        << 1 << "Retour" << int(Qt::Key_Backtab) << "Date limite de finalisation";
}

// In a window of 1024 × 600 with a panel the form's body scrolls: Tab
// from its buttons into the body brings the field it reaches into view,
// wherever the body was scrolled.
void TestPartnersPage::formTabBringsTheFieldIntoView()
{
    QFETCH(int, step);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    World w;
    Page p(w);
    // 560 high is the page's share of a 600-high window. It is small enough that the Projet step's
    // body needs a scroll bar.
    p.page->resize(1024, 560);
    QPointer<DialogSheet> form = p.newPartnerForm();
    QVERIFY(form);
    for (int i = 0; i < step; ++i)
        click(form, "formNext");
    QScrollArea *body = form->findChild<QScrollArea *>();
    QVERIFY(body && body->widget());
    QScrollBar *bar = body->verticalScrollBar();
    // A precondition: with less than 100 px of scroll range the test would prove nothing.
    QTRY_VERIFY2(bar->maximum() > 100, "the body scrolls");
    // Scrolled away from the field Tab reaches.
    bar->setValue(key == Qt::Key_Tab ? bar->maximum() : 0);
    QPushButton *button = nullptr;
    for (QPushButton *b : form->findChildren<QPushButton *>())
        if (b->isVisible() && b->text() == from)
            button = b;
    QVERIFY(button);
    // The form's window must be active for the key click to move focus.
    QApplication::setActiveWindow(form);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key(key));
    QWidget *reached = QApplication::focusWidget();
    QCOMPARE(stopName(reached), to);
    const QRect seen = body->viewport()->rect();
    // The reached field's rectangle in viewport coordinates. It must lie wholly inside the
    // viewport, and the message gives its top when it does not.
    const QRect field(reached->mapTo(body->viewport(), QPoint(0, 0)), reached->size());
    QVERIFY2(seen.contains(field),
             qPrintable(QStringLiteral("%1 px down, the view 0 to %2").arg(field.top()).arg(seen.height())));
    form->reject();
}

// Tab reaches every field of a payment, its day among them, then its
// buttons; the day's picker closed by Escape gives the focus back to it.
void TestPartnersPage::paymentTabStops()
{
    World w;
    w.addPartner("Kora");
    Page p(w);
    QVERIFY(p.row("Kora"));
    click(p.row("Kora"), "rowPayer");
    QPointer<DialogSheet> dialog = waitSheet(p.page.get(), "paymentDialog");
    QVERIFY(dialog);
    // The day button's stop name joins its text with its label. 10/03/2025 is the test clock's
    // day.
    QCOMPARE(tabWalk(child<QLineEdit>(dialog, "paymentAmount")),
             (QStringList{"Montant", "Motif / description", "Fondateur bénéficiaire", "10/03/2025\nDate du paiement",
                          "Annuler", "Enregistrer"}));
    auto *date = child<QPushButton>(dialog, "paymentDate");
    date->setFocus(Qt::TabFocusReason);
    // Space opens the day's picker here, where the form's date fields are opened with Return.
    QTest::keyClick(date, Qt::Key_Space);
    DialogSheet *picker = waitSheet(p.page.get(), "datePicker");
    QVERIFY(picker);
    QTRY_VERIFY(QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!picker->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), date);
    dialog->reject();
}

void TestPartnersPage::newPartnerWithLogin()
{
    World w;
    Page p(w);
    // With no partners the page shows its empty-state widget.
    QVERIFY(p.page->findChild<QWidget *>("partnersEmpty"));
    QPointer<DialogSheet> form = p.newPartnerForm();
    QVERIFY(form);
    // Empty steps can be passed; saving then does nothing.
    for (int i = 0; i < 3; ++i)
        click(form, "formNext");
    QCOMPARE(child<QPushButton>(form, "formNext")->text(), QStringLiteral("Enregistrer"));
    click(form, "formNext");
    drainEvents();
    // A save with every field empty leaves the form open and writes nothing.
    QVERIFY(form->isVisible());

    // Form fields are named formText plus an index and are either line or plain-text edits. The
    // indices used here are 0 name, 1 email, 2 contact, 3 company, 5 description and 11 amount.
    const auto type = [form](int index, const QString &text) {
        QWidget *e = form->findChild<QWidget *>(QStringLiteral("formText%1").arg(index));
        if (auto *line = qobject_cast<QLineEdit *>(e))
            line->setText(text);
        else
            qobject_cast<QPlainTextEdit *>(e)->setPlainText(text);
    };
    // Padding and mixed case check normalising: the stored name is trimmed and the email is
    // trimmed and lowercased.
    type(0, "  Kora Diallo ");
    type(1, "  Kora@Client.TEST ");
    type(2, "+221 77 000 00 00");
    type(3, "Kora SARL");
    type(5, "Boutique en ligne");
    // 149999 is refused and 150000 is accepted below, so the 1_year bound lies between them.
    type(11, "149999");
    click(form, "formNext");
    drainEvents();
    QVERIFY(form->isVisible()); // below the range
    // Changing the plan changes the range, not the amount typed.
    auto *plan = child<QComboBox>(form, "formPlan");
    plan->setCurrentIndex(plan->findData("lifetime"));
    // The range label follows the plan chosen, while the typed 149999 stays in its field.
    QCOMPARE(child<QLabel>(form, "formRange")->text(), QStringLiteral("Autorisé : 500000 à 2000000 FCFA"));
    plan->setCurrentIndex(plan->findData("1_year"));
    // A padded amount is accepted once trimmed, and stored as 150000.
    type(11, " 150000 ");
    click(form, "formNext");
    // The new login's first password is shown once to whoever made it.
    DialogSheet *password = waitSheet(p.page.get(), "firstPasswordDialog");
    QVERIFY(password);
    QCOMPARE(child<QLineEdit>(password, "firstPassword")->text(), kInitialPassword);
    click(password, "copyPassword");
    QCOMPARE(QGuiApplication::clipboard()->text(), kInitialPassword);
    click(password, "firstPasswordDone");
    DialogSheet *created = waitSheet(p.page.get(), "createdDialog");
    QVERIFY(created);
    click(created, "downloadContract");
    // Downloading the contract opens exactly one file. Its name joins the operator's and the
    // company's names, lowercased and hyphenated, e.g. "Kora SARL" gives "kora-sarl".
    QVERIFY(settle([&] { return w.opened.size() == 1; }));
    QVERIFY(w.opened.first().endsWith("brivane-kora-sarl.pdf"));

    const Partner stored = p.partner("Kora Diallo");
    QCOMPARE(stored.email, QStringLiteral("kora@client.test"));
    QCOMPARE(stored.amount, 150000.0);
    QCOMPARE(stored.status, QStringLiteral("programmed"));
    // Both optionals set: a login and an enterprise of its own were made for the partner.
    QVERIFY(stored.partnerUid && stored.partnerEnterpriseId);

    // The partner signs in with the initial password and is a partner.
    p.page.reset();
    await(w.auth->signOut());
    await(w.auth->signInWithEmailAndPassword("kora@client.test", kInitialPassword));
    QVERIFY(await(w.auth->isPartnerAccount()));
    // The new login's own enterprise is the one stored on the partner, and that enterprise
    // resolves back to this partner's id.
    const auto own = await(w.ctx.firestore->getEnterpriseData());
    QCOMPARE(own->id, *stored.partnerEnterpriseId);
    QCOMPARE(await(w.ctx.firestore->getPartnerForEnterprise(own->id))->id, stored.id);
}

void TestPartnersPage::retryAfterAFailedPartnerWrite()
{
    World w;
    Page p(w);
    // The partner write fails once the login and its profile exist.
    const auto logins = [&w] {
        QSqlQuery q = w.t.store->prepare(QStringLiteral("SELECT COUNT(*) FROM accounts"));
        w.t.store->exec(q);
        q.next();
        return q.value(0).toInt();
    };
    bool refuse = true;
    // Refuses only Partenaires writes, and only once the new login exists. Creating the login
    // succeeds and the partner write that follows fails.
    w.db->refusalFor = [&](const QString &c) {
        return refuse && c == "Partenaires" && logins() > 1 ? std::optional<Failure>(Failure("disk full"))
                                                            : std::nullopt;
    };
    // A form model with no existing partner (nullopt) and no founders, as for a brand-new partner.
    PartnerFormModel model(*w.auth, *w.ctx.firestore, w.t.clock, std::nullopt, kOperator, {}, false);
    fillNewPartner(model, "Sahel", "sahel@client.test", "Sahel Bois");
    // The store's failure text is wrapped in the model's own message.
    QCOMPARE(failureOf(model.save()), QStringLiteral("Failed to create partner: disk full"));
    QVERIFY(!model.saving());
    // The login made is still shown once, though the partner write failed.
    const auto login = model.takeNewLogin();
    QVERIFY(login);
    QCOMPARE(login->email, QStringLiteral("sahel@client.test"));
    QCOMPARE(login->password, kInitialPassword);
    refuse = false;
    // Still 2 before the retry, so the login made by the failed attempt remains.
    QCOMPARE(logins(), 2);
    QVERIFY(await(model.save()));
    // The retry reuses the login it made, so the count stays at 2.
    QCOMPARE(logins(), 2); // the same login, not a second one
    QVERIFY(!model.takeNewLogin());
    const Partner saved = Partner::fromMap(w.t.read("Partenaires", model.savedPartnerId()), model.savedPartnerId());
    QCOMPARE(saved.amount, 175000.5);
    QVERIFY(saved.partnerUid);
}

// A new partner's address that already has a login: the accounts'
// sentence, then the ways on that work on either backend (its company
// linked when it runs one, else another address).
void TestPartnersPage::addressWithALoginSaysHowToGoOn()
{
    World w;
    // An account already holds the address. The form below types it in another case, so the clash
    // only shows if addresses are compared lowercased.
    QVERIFY(!await(w.accounts->createUserApart("kora@client.test", "pw-kora")).isEmpty());
    PartnerFormModel model(*w.auth, *w.ctx.firestore, w.t.clock, std::nullopt, kOperator, {}, false);
    fillNewPartner(model, "Kora", "Kora@Client.test", "Kora Shop");
    const QString refusal = failureOf(model.save());
    QVERIFY2(refusal.startsWith(QStringLiteral("An account already exists with this email. Si ce compte gère déjà "
                                               "sa propre entreprise"))
                 && refusal.contains(QStringLiteral("«\u00A0Entreprise existante\u00A0»"))
                 && refusal.endsWith(QStringLiteral("avec une autre adresse e-mail de connexion.")),
             qPrintable(refusal));
    // A refused save clears the saving flag and leaves no login to show.
    QVERIFY(!model.saving());
    QVERIFY(!model.takeNewLogin());
}

void TestPartnersPage::existingEnterpriseLinked()
{
    World w;
    const QString other = await(w.accounts->createUserApart("owner@kora.test", "pw-kora"));
    // An enterprise owned by another account, with its own sector, offered in the list of existing
    // companies.
    w.t.put("Entreprises", "kora", ValueMap{{"userId", other}, {"name", "Kora Shop"}, {"sector", "Commerce"}});
    // Its owner's profile as a sign-up writes it: a partner of its company.
    w.t.put("Utilisateurs", other,
            ValueMap{{"email", "owner@kora.test"},
                     {"displayName", "Kora Owner"},
                     {"entrepriseId", "kora"},
                     {"role", "partner"}});
    Page p(w);
    // The companies come slowly (every enterprise is read): the busy sign
    // shows until their list opens.
    w.db->delayFor = [](const QString &collection) { return collection == "Entreprises" ? 1500 : 0; };
    click(p.page.get(), "addPartnerButton");
    click(waitSheet(p.page.get(), "creationModeDialog"), "modeExisting");
    const auto busy = [&] {
        auto *dialog = p.page->findChild<BusyDialog *>();
        return dialog && dialog->isVisible();
    };
    QVERIFY(settle(busy));
    // delayed() counts the reads that were held back, proving the wait came from the enterprise
    // list.
    QVERIFY(w.db->delayed() > 0);
    QVERIFY(!visibleSheet(p.page.get(), "existingDialog"));
    DialogSheet *choose = waitSheet(p.page.get(), "existingDialog");
    QVERIFY(choose);
    QVERIFY(!busy());
    // Delays removed for the rest of the test.
    w.db->delayFor = [](const QString &) { return 0; };
    click(choose, "company_kora");
    QPointer<DialogSheet> form = waitSheet(p.page.get(), "partnerForm");
    QVERIFY(form);
    auto *amount = form->findChild<QLineEdit *>("formText11");
    // A linked company starts with amount 0, shown the way amountText writes whole values.
    QCOMPARE(amount->text(), QStringLiteral("0.0"));
    form->findChild<QPlainTextEdit *>("formText5")->setPlainText("Vitrine");
    form->findChild<QLineEdit *>("formText2")->setText("77");
    // The email is typed only when the linked company did not already fill it in.
    if (form->findChild<QLineEdit *>("formText1")->text().isEmpty())
        form->findChild<QLineEdit *>("formText1")->setText("owner@kora.test");
    for (int i = 0; i < 3; ++i)
        click(form, "formNext");
    click(form, "formNext");
    drainEvents();
    // The saved amount 0 is refused, so the form stays open.
    QVERIFY(form->isVisible()); // 0 is refused
    amount->setText("200000");
    click(form, "formNext");
    QVERIFY(settle([&] { return p.page->model().partners().size() == 1; }));
    drainEvents();
    // No created dialog: linking an existing enterprise makes no new login and so has no password
    // to show.
    QVERIFY(!visibleSheet(p.page.get(), "createdDialog"));
    const Partner linked = p.page->model().partners().first();
    QCOMPARE(linked.partnerEnterpriseId, std::optional<QString>("kora"));
    QCOMPARE(linked.partnerUid, std::optional<QString>(other));
    QCOMPARE(linked.company, QStringLiteral("Kora Shop"));
    // A linked enterprise is not offered again.
    QVERIFY(await(p.page->model().availableCompanies()).isEmpty());
}

void TestPartnersPage::paymentAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored"); // 0: refused
    // Comma decimals, spaced thousands, nan, inf, overflow, zero and negatives are all refused. An
    // exponent and a padded dot decimal are accepted.
    QTest::newRow("0") << "0" << 0.0;
    QTest::newRow("-5") << "-5" << 0.0;
    QTest::newRow("1500,50") << "1500,50" << 0.0;
    QTest::newRow("1 500") << "1 500" << 0.0;
    QTest::newRow("nan") << "nan" << 0.0;
    QTest::newRow("inf") << "inf" << 0.0;
    QTest::newRow("beyond the largest number") << "1e400" << 0.0;
    QTest::newRow("1e3") << "1e3" << 1000.0;
    QTest::newRow("1500.50") << " 1500.50 " << 1500.5;
}

void TestPartnersPage::paymentAmounts()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    World w;
    // The stored payment has a negative amount, to check that writing back stores it as an
    // absolute value.
    const QString id = w.addPartner("Kora", {{"payments", ValueList{ValueMap{{"id", "1"}, {"amount", -20000.0}}}}});
    Page p(w);
    QVERIFY(p.row("Kora"));
    click(p.row("Kora"), "rowPayer");
    QPointer<DialogSheet> dialog = waitSheet(p.page.get(), "paymentDialog");
    QVERIFY(dialog);
    child<QLineEdit>(dialog, "paymentAmount")->setText(typed);
    child<QPlainTextEdit>(dialog, "paymentDescription")->setPlainText("Acompte");
    auto *founder = child<QComboBox>(dialog, "paymentFounder");
    // Without a founder nothing happens.
    click(dialog, "paymentSave");
    drainEvents();
    QVERIFY(dialog->isVisible());
    // Index 0 is the World's only founder.
    founder->setCurrentIndex(0);
    click(dialog, "paymentSave");
    // Refused rows: the dialog stays open and the store still holds only the earlier payment.
    if (stored == 0) {
        drainEvents();
        QVERIFY(dialog->isVisible());
        QCOMPARE(w.stored(id).payments.size(), 1);
        // The model refuses it too when called without the dialog.
        bool refused = false;
        try {
            // The model itself throws Failure for the same text. The fields are amount text,
            // description, founder id and date.
            await(p.page->model().addPayment(id, {typed, "Acompte", "f1", w.t.clock.now()}));
        } catch (const Failure &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(w.stored(id).payments.size(), 1);
        return;
    }
    // closes waits for the dialog to close after a successful save.
    QVERIFY(closes(dialog));
    const Partner after = w.stored(id);
    QCOMPARE(after.payments.size(), 2);
    // The earlier payment is stored back as an absolute, manual amount.
    QCOMPARE(after.payments[0].value("amount"), Value(20000.0));
    QCOMPARE(after.payments[0].value("isManual"), Value(true));
    const ValueMap &pay = after.payments[1];
    // The new payment's keys, in the exact order they are stored.
    QCOMPARE(pay.keys(), QStringList({"id", "amount", "description", "paymentDate", "receiverFounderId",
                                      "receiverFounderName", "isManual", "createdAt"}));
    QCOMPARE(pay.value("amount"), Value(stored));
    QCOMPARE(pay.value("receiverFounderName"), Value("Awa Diop"));
    // The payment date is the day the dialog preset, the test clock's current time.
    QCOMPARE(pay.value("paymentDate"), Value(w.t.clock.now().toIso8601()));
}

void TestPartnersPage::documentsAndLogo()
{
    World w;
    const QString id = w.addPartner("Kora");
    // A name with two dots and an upper-case extension: it is stored whole, and the extension is
    // the text after the last dot, case kept.
    const QString file = w.t.dir.filePath("Contrat.final.PDF");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 test");
    f.close();
    Page p(w);
    // Replaces the file chooser, so the action uploads this file without a dialog.
    p.page->chooseDocument = [file] { return file; };
    ExpandableRow *row = p.row("Kora");
    row->setExpanded(true, false);
    click(row->body(), "actionDocument");
    // Waits on the stored record, since the upload and the write finish asynchronously.
    QVERIFY(settle([&] { return w.stored(id).documents.size() == 1; }));
    ValueMap doc = w.stored(id).documents.first();
    QCOMPARE(doc.value("name"), Value("Contrat.final.PDF"));
    QCOMPARE(doc.value("extension"), Value("PDF"));
    QCOMPARE(doc.keys(), QStringList({"id", "name", "url", "extension", "uploadedAt"}));

    // Opening goes through a fresh address: the stored file.
    settle([&] { return p.partner("Kora").documents.size() == 1; });
    // The row is fetched again because the reload can rebuild it, leaving the earlier pointer
    // stale.
    row = p.row("Kora");
    row->setExpanded(true, false);
    QTest::mouseClick(row->body()->findChild<QWidget *>("documentChip"), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(settle([&] { return !w.opened.isEmpty(); }));
    // The folder object store gives a local file URL, and that file exists.
    QVERIFY(QUrl(w.opened.first()).isLocalFile());
    QVERIFY(QFile::exists(QUrl(w.opened.first()).toLocalFile()));

    // Renamed to an empty name.
    click(row->body(), "documentEdit");
    DialogSheet *edit = waitSheet(p.page.get(), "documentDialog");
    QVERIFY(edit);
    // A blank name is trimmed and stored as empty, the description is trimmed to "Signé", and the
    // URL is left unchanged.
    child<QLineEdit>(edit, "documentName")->setText("  ");
    child<QLineEdit>(edit, "documentDescription")->setText(" Signé ");
    click(edit, "documentSave");
    QVERIFY(settle([&] { return w.stored(id).documents.first().value("description") == Value("Signé"); }));
    QCOMPARE(w.stored(id).documents.first().value("name"), Value(""));
    QCOMPARE(w.stored(id).documents.first().value("url"), doc.value("url"));

    // Deleted with its file.
    settle([&] { return p.partner("Kora").documents.first().value("description") == Value("Signé"); });
    row = p.row("Kora");
    row->setExpanded(true, false);
    click(row->body(), "documentDelete");
    DialogSheet *confirm = waitSheet(p.page.get(), "deleteDocumentDialog");
    QVERIFY(confirm);
    click(confirm, "confirmDelete");
    QVERIFY(settle([&] { return w.stored(id).documents.isEmpty(); }));
    // The stored file's path is the bucket folder plus the object key taken from the document's
    // URL.
    const QString stored = w.folder->bucketDir() + "/" + R2Service::getObjectKeyFromUrl(doc.value("url").toText());
    QVERIFY(settle([&] { return !QFile::exists(stored); })); // after the record

    // The logo goes to the image host.
    const QString image = w.t.dir.filePath("logo.png");
    // An 8 × 8 image saved as PNG to stand as the chosen logo.
    QImage(8, 8, QImage::Format_RGB32).save(image);
    p.page->chooseImage = [image] { return image; };
    settle([&] { return p.partner("Kora").documents.isEmpty(); });
    row = p.row("Kora");
    row->setExpanded(true, false);
    click(row->body(), "actionLogo");
    QVERIFY(settle([&] { return w.stored(id).logoUrl.has_value(); }));
    // The image host's address keeps the .png extension.
    QVERIFY(w.stored(id).logoUrl->contains(".png"));
}

void TestPartnersPage::deletePartner()
{
    World w;
    const QString id = w.addPartner("Kora");
    w.addPartner("Sahel");
    Page p(w);
    click(p.row("Kora"), "rowSupprimer");
    DialogSheet *confirm = waitSheet(p.page.get(), "deletePartnerDialog");
    QVERIFY(confirm);
    // The last label of the confirmation names the partner being deleted.
    QVERIFY(confirm->findChildren<QLabel *>().last()->text().contains(
        "Cette action supprimera définitivement Kora et ses"));
    click(confirm, "confirmDelete");
    QVERIFY(settle([&] { return p.page->model().partners().size() == 1; }));
    // read returns an empty map once the record is gone.
    QVERIFY(w.t.read("Partenaires", id).isEmpty());
}

void TestPartnersPage::statusesWrittenBack()
{
    World w;
    // Started 10/03/2024 15:00, the clock says 10/03/2025 09:30: grace.
    const QString late = w.addPartner("Late", {{"subscriptionStartDate", DateTime::local(2024, 3, 10, 15)->toIso8601()},
                                               {"status", "cancelled"}});
    // statusManuallySet keeps terminated even though the computed status differs.
    const QString manual = w.addPartner("Manual", {{"status", "terminated"}, {"statusManuallySet", true}});
    const QString fresh = w.addPartner("Fresh");
    Page p(w);
    QVERIFY(settle([&] { return w.stored(late).status == "grace"; }));
    QCOMPARE(w.stored(manual).status, QStringLiteral("terminated"));
    // Fresh's status is unchanged, so it is not written; its updatedAt is still the clock time
    // addPartner set.
    QCOMPARE(w.stored(fresh).updatedAt, w.t.clock.now()); // not rewritten: same status
    // The rows show the computed status even before a reload.
    QCOMPARE(p.row("Late")->findChild<QPushButton *>("statusBadge")->text(), QStringLiteral("GRÂCE"));
}

void TestPartnersPage::manualStatus()
{
    World w;
    // A 1_year plan started in 2020, so the computed status preselected in the dialog is
    // "finished".
    const QString id = w.addPartner("Kora", {{"subscriptionStartDate", DateTime::local(2020, 1, 1)->toIso8601()}});
    Page p(w);
    click(p.row("Kora"), "statusBadge");
    DialogSheet *dialog = waitSheet(p.page.get(), "statusDialog");
    QVERIFY(dialog);
    auto *choice = child<QComboBox>(dialog, "statusChoice");
    QCOMPARE(choice->currentData().toString(), QStringLiteral("finished"));
    choice->setCurrentIndex(choice->findData("in_progress"));
    click(dialog, "statusSave");
    QVERIFY(settle([&] { return w.stored(id).statusManuallySet; }));
    QCOMPARE(w.stored(id).status, QStringLiteral("in_progress"));
    // Setting a status by hand also sets the subscription start to the clock's current time.
    QCOMPARE(w.stored(id).subscriptionStartDate, std::optional<DateTime>(w.t.clock.now()));
}

void TestPartnersPage::twoChangesFromOneCopy()
{
    World w;
    const QString id = w.addPartner("Kora");
    PartnersModel model(*w.ctx.firestore, w.t.clock, w.ctx.services->imgbb(), w.ctx.services->attachments());
    await(model.load());
    const QString file = w.t.dir.filePath("devis.pdf");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // Both start from the same loaded copy before either reload.
    auto a = model.addPayment(id, {"5000", "Acompte", "f1", w.t.clock.now()});
    auto b = model.addDocument(id, file);
    // Neither write may overwrite the other: the stored record ends with one payment and one
    // document.
    await(std::move(a));
    await(std::move(b));
    const Partner after = w.stored(id);
    QCOMPARE(after.payments.size(), 1);
    QCOMPARE(after.documents.size(), 1);
}

void TestPartnersPage::firstLoadFailureOffersRetry()
{
    World w;
    w.addPartner("Kora");
    bool refuse = true;
    // refuse is captured by reference, so clearing it later lets the retry through.
    w.db->refusalFor = [&refuse](const QString &c) {
        return refuse && c == "Partenaires" ? std::optional<Failure>(Failure("offline")) : std::nullopt;
    };
    Page p(w);
    // The first load failed, so the page shows its error text and a retry button instead of rows.
    QCOMPARE(p.page->model().state(), PartnersModel::State::Failed);
    QVERIFY(child<QLabel>(p.page.get(), "loadError")->text().contains("Failed to get partners: offline"));
    refuse = false;
    click(p.page.get(), "retryLoad");
    QVERIFY(settle([&] { return p.page->model().state() == PartnersModel::State::Ready; }));
    QCOMPARE(p.page->model().partners().size(), 1);
}

void TestPartnersPage::failedWriteIsShown()
{
    World w;
    const QString id = w.addPartner("Kora");
    Page p(w);
    // Every Partenaires write is refused, so the deletion fails with the store's message in a
    // snack bar.
    w.db->refusalFor = [](const QString &c) {
        return c == "Partenaires" ? std::optional<Failure>(Failure("quota")) : std::nullopt;
    };
    click(p.row("Kora"), "rowSupprimer");
    click(waitSheet(p.page.get(), "deletePartnerDialog"), "confirmDelete");
    QVERIFY(settle([&] {
        for (QLabel *bar : p.page->findChildren<QLabel *>("snackBar"))
            if (bar->text() == "Erreur: Failed to delete partner: quota")
                return true;
        return false;
    }));
    // The record is still in the store after the failed deletion.
    QVERIFY(!w.t.read("Partenaires", id).isEmpty());

    // A payment whose write fails (the partner was deleted elsewhere): the
    // dialog stays open with its entries and the error is shown over it.
    w.db->refusalFor = [](const QString &) { return std::optional<Failure>(); };
    click(p.row("Kora"), "rowPayer");
    QPointer<DialogSheet> dialog = waitSheet(p.page.get(), "paymentDialog");
    QVERIFY(dialog);
    child<QLineEdit>(dialog, "paymentAmount")->setText("5000");
    child<QPlainTextEdit>(dialog, "paymentDescription")->setPlainText("Acompte");
    child<QComboBox>(dialog, "paymentFounder")->setCurrentIndex(0);
    // The record is removed straight from the database, behind the page's back, so the payment's
    // update fails.
    await(w.t.database->remove("Partenaires", id));
    // Guards against the dialog being deleted; the checks below need it to stay.
    QPointer<DialogSheet> alive(dialog);
    click(dialog, "paymentSave");
    QVERIFY(settle([&] {
        for (QLabel *bar : alive ? alive->findChildren<QLabel *>("snackBar") : QList<QLabel *>())
            if (bar->text().startsWith("Erreur: Failed to update partner: "))
                return true;
        return false;
    }));
    QVERIFY(alive && dialog->isVisible());
    // The amount typed is still in the dialog, so the user can save again.
    QCOMPARE(child<QLineEdit>(dialog, "paymentAmount")->text(), QStringLiteral("5000"));
}

void TestPartnersPage::contractAndReport()
{
    World w;
    // A company name with a path prefix, an ampersand and padding. The file name drops all of
    // them, giving the "kora-fils" part, and stays inside Downloads.
    w.addPartner("Kora", {{"company", " ../Kora & Fils "}, {"projectManagerId", "f1"}});
    Page p(w);
    click(p.row("Kora"), "rowContrat");
    QVERIFY(settle([&] { return !w.opened.isEmpty(); }));
    QCOMPARE(QFileInfo(w.opened.first()).fileName(), QStringLiteral("brivane-kora-fils.pdf"));
    QCOMPARE(QFileInfo(w.opened.first()).dir().dirName(), QStringLiteral("Downloads"));
    // More than 100 bytes: a real PDF was written, not an empty file.
    QVERIFY(QFile(w.opened.first()).size() > 100);

    // Without a Downloads folder the contract says so.
    PdfExportService::overrideFolders(PdfExportService::Folders{QString(), w.t.dir.filePath("Documents")});
    click(p.row("Kora"), "rowContrat");
    QVERIFY(settle([&] {
        for (QLabel *bar : p.page->findChildren<QLabel *>("snackBar"))
            if (bar->text()
                == "Impossible de générer le contrat : Le dossier Downloads est introuvable sur cet appareil.")
                return true;
        return false;
    }));

    // The report, through its two date pickers, goes to the documents
    // folder then; it opens, and its notice opens it again on "OUVRIR".
    w.opened.clear();
    click(p.page.get(), "reportButton");
    // The report asks for a start date ("Continuer") and then an end date ("Générer") in two
    // separate pickers.
    DialogSheet *start = waitSheet(p.page.get(), "datePicker");
    QVERIFY(start);
    QPushButton *next = nullptr;
    for (QPushButton *b : start->findChildren<QPushButton *>())
        if (b->text() == "Continuer")
            next = b;
    QTest::mouseClick(next, Qt::LeftButton);
    DialogSheet *end = waitSheet(p.page.get(), "datePicker");
    // A second, distinct picker for the end date.
    QVERIFY(end && end != start);
    for (QPushButton *b : end->findChildren<QPushButton *>())
        if (b->text() == "Générer")
            next = b;
    QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(settle([&] { return w.opened.size() == 1; }));
    const QString path = w.opened.first();
    QVERIFY(QFileInfo(path).fileName().startsWith("Rapport_Partenaires_"));
    QCOMPARE(QFileInfo(path).dir().dirName(), QStringLiteral("Documents"));
    QLabel *notice = nullptr;
    for (QLabel *bar : p.page->findChildren<QLabel *>("snackBar"))
        if (bar->text() == "Rapport partenaires exporté avec succès.")
            notice = bar;
    QVERIFY(notice);
    // Its button stands over it in the window (clicks pass through the bar).
    QPushButton *open = nullptr;
    for (QPushButton *b : notice->window()->findChildren<QPushButton *>("snackAction"))
        if (b->isVisible())
            open = b;
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(settle([&] { return w.opened.size() == 2; }));
    // The notice's action reopens the same report path.
    QCOMPARE(w.opened.last(), path);
}

void TestPartnersPage::savedFileWithoutViewer()
{
    World w;
    // The opener now returns false, as if no viewer could open the PDF.
    w.viewerStarts = false;
    w.addPartner("Kora");
    Page p(w);
    const auto notices = [&] {
        QStringList out;
        for (QLabel *bar : p.page->window()->findChildren<QLabel *>("snackBar"))
            if (bar->isVisible())
                out << bar->text();
        return out;
    };
    const auto press = [](DialogSheet *sheet, const QString &text) {
        for (QPushButton *b : sheet->findChildren<QPushButton *>())
            if (b->text() == text)
                QTest::mouseClick(b, Qt::LeftButton);
    };

    // The report is written; the last notice, which replaces the export's,
    // says where it is and that it could not be opened; never that it was
    // not generated.
    click(p.page.get(), "reportButton");
    press(waitSheet(p.page.get(), "datePicker"), "Continuer");
    press(waitSheet(p.page.get(), "datePicker"), "Générer");
    // Allowed up to 10 seconds, since the report is generated before it is opened.
    QVERIFY(settle([&] { return w.opened.size() == 1; }, 10000));
    const QString report = w.opened.first();
    QVERIFY(QFile::exists(report));
    // Exactly one visible notice, the not-opened text for this report's path.
    QVERIFY(settle([&] { return notices() == QStringList{section::notOpenedText(report)}; }));
    QVERIFY(section::notOpenedText(report).contains(QDir::toNativeSeparators(report)));

    // The contract the same way.
    qDeleteAll(p.page->window()->findChildren<QLabel *>("snackBar"));
    click(p.row("Kora"), "rowContrat");
    QVERIFY(settle([&] { return w.opened.size() == 2; }));
    const QString contract = w.opened.last();
    QVERIFY(QFile::exists(contract));
    QVERIFY(settle([&] { return notices() == QStringList{section::notOpenedText(contract)}; }));
    // No notice says the file could not be generated, since it was written.
    for (const QString &text : notices())
        QVERIFY2(!text.startsWith("Impossible"), qPrintable(text));
}

void TestPartnersPage::editKeepsTheRecord()
{
    World w;
    // Fields the form does not show: a manual status, a payment and a manager id that matches no
    // founder.
    const QString id = w.addPartner("Kora", {{"statusManuallySet", true},
                                             {"status", "cancelled"},
                                             {"payments", ValueList{ValueMap{{"id", "1"}, {"amount", 5000.0}}}},
                                             {"projectManagerId", "gone"}});
    Page p(w);
    click(p.row("Kora"), "rowModifier");
    QPointer<DialogSheet> form = waitSheet(p.page.get(), "partnerForm");
    QVERIFY(form);
    // The stored 150000 is shown with ".0", the way amountText writes whole values.
    QCOMPARE(form->findChild<QLineEdit *>("formText11")->text(), QStringLiteral("150000.0"));
    // amountText keeps a fraction as typed and adds ".0" to a whole value: 2000000 gives
    // "2000000.0".
    QCOMPARE(PartnerFormModel::amountText(175000.5), QStringLiteral("175000.5"));
    QCOMPARE(PartnerFormModel::amountText(2000000), QStringLiteral("2000000.0"));
    form->findChild<QLineEdit *>("formText1")->setText("kora@x.test");
    form->findChild<QLineEdit *>("formText2")->setText("77");
    form->findChild<QPlainTextEdit *>("formText5")->setPlainText("Refonte");
    // Three clicks reach the last step and the fourth saves.
    for (int i = 0; i < 4; ++i)
        click(form, "formNext");
    QVERIFY(closes(form));
    const Partner after = w.stored(id);
    QCOMPARE(after.status, QStringLiteral("cancelled"));
    QVERIFY(after.statusManuallySet);
    QCOMPARE(after.payments.size(), 1);
    QCOMPARE(after.projectDescription, QStringLiteral("Refonte"));
    // The unknown manager id is kept, while no manager name is written for it.
    QCOMPARE(after.projectManagerId, std::optional<QString>("gone"));
    QVERIFY(!after.projectManagerName);
    // Editing makes no login, so no created dialog appears.
    QVERIFY(!visibleSheet(p.page.get(), "createdDialog"));
}

void TestPartnersPage::formSaveKeepsLaterChanges()
{
    World w;
    const QString id = w.addPartner("Kora");
    PartnersModel model(*w.ctx.firestore, w.t.clock, w.ctx.services->imgbb(), w.ctx.services->attachments());
    await(model.load());
    // The form opens on the loaded copy; a payment and a status are recorded
    // before it saves.
    PartnerFormModel form(*w.auth, *w.ctx.firestore, w.t.clock, model.partner(id), kOperator, model.founders(), false);
    await(model.addPayment(id, {"7000", "Solde", "f1", w.t.clock.now()}));
    await(model.setManualStatus(id, "cancelled"));
    form.texts[PartnerFormModel::Name] = " Kora SA ";
    form.texts[PartnerFormModel::Email] = "Kora@X.test";
    form.texts[PartnerFormModel::Contact] = "77";
    form.texts[PartnerFormModel::Description] = "Refonte";
    form.plan = "2_years";
    form.texts[PartnerFormModel::Amount] = "260000";
    QVERIFY(await(form.save()));
    const Partner after = w.stored(id);
    // Changes made after the form opened survive its save, which keeps the stored payment and
    // status and sets only the form's fields.
    QCOMPARE(after.payments.size(), 1);
    QCOMPARE(after.payments.first().value("amount"), Value(7000.0));
    QCOMPARE(after.status, QStringLiteral("cancelled"));
    QVERIFY(after.statusManuallySet);
    QCOMPARE(after.name, QStringLiteral("Kora SA"));
    QCOMPARE(after.email, QStringLiteral("kora@x.test"));
    QCOMPARE(after.plan, QStringLiteral("2_years"));
    QCOMPARE(after.amount, 260000.0);

    // Payments are written back normalised: absolute amounts, all manual.
    Partner stored = after;
    stored.payments = {ValueMap{{"id", "1"}, {"amount", -5000.0}},
                       ValueMap{{"id", "2"}, {"amount", 2000}, {"isManual", false}}};
    // withFormFields takes the payments from its first argument: -5000 becomes 5000, the integer
    // 2000 becomes 2000.0, and both are marked manual.
    const Partner written = PartnerFormModel::withFormFields(stored, after);
    QCOMPARE(written.payments.at(0).value("amount"), Value(5000.0));
    QCOMPARE(written.payments.at(1).value("amount"), Value(2000.0));
    QCOMPARE(written.payments.at(0).value("isManual"), Value(true));
    QCOMPARE(written.payments.at(1).value("isManual"), Value(true));
}

void TestPartnersPage::documentRecordGoesBeforeItsFile()
{
    World w;
    // Wraps the folder store and is installed before the model is made, so every removal passes
    // through it.
    WatchingStorage watching(*w.storage, *w.t.database);
    w.t.backends.storage = &watching;
    const QString id = w.addPartner("Kora");
    // Set once the partner's id is known, before any document is deleted.
    watching.partnerId = id;
    PartnersModel model(*w.ctx.firestore, w.t.clock, w.ctx.services->imgbb(), w.ctx.services->attachments());
    await(model.load());
    for (const QString name : {"a.pdf", "b.pdf"}) {
        QFile f(w.t.dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
        f.close();
        await(model.addDocument(id, f.fileName()));
        w.t.clock.advanceMilliseconds(1); // a document id of its own
    }
    const RecordList docs = w.stored(id).documents;
    QCOMPARE(docs.size(), 2);
    const auto fileOf = [&](const ValueMap &doc) -> QString {
        return w.folder->bucketDir() + "/" + R2Service::getObjectKeyFromUrl(doc.value("url").toText());
    };

    // The file is removed once the stored record no longer lists it.
    QVERIFY(await(model.deleteDocument(id, docs.at(0))));
    // One removal, made when the stored record already listed only 1 of its 2 documents.
    QCOMPARE(watching.documentsAtRemoval, QList<int>{1});
    QVERIFY(!QFile::exists(fileOf(docs.at(0))));

    // A record that cannot be written keeps its file.
    await(w.db->remove("Partenaires", id));
    QVERIFY(!failureOf(model.deleteDocument(id, docs.at(1))).isEmpty());
    // No removal was made after the failed write, so the second file is still in the bucket.
    QCOMPARE(watching.documentsAtRemoval, QList<int>{1});
    QVERIFY(QFile::exists(fileOf(docs.at(1))));
}

namespace {
// Collects the text of every label under w, rich-text markup included, for contains checks.
QStringList texts(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        out << l->text();
    return out;
}
} // namespace

void TestPartnersPage::rowTexts()
{
    World w;
    // Paid 200,000 against 150,000: a credit; a lifetime plan started
    // 8 days ago; a nameless partner with a "jpeg" document.
    w.addPartner("Credit", {{"payments", ValueList{ValueMap{{"amount", 120000.0}},
                                                   ValueMap{{"amount", -80000.0},
                                                            {"description", "Solde"},
                                                            {"paymentDate", "2025-03-01T10:00:00.000"}}}}});
    w.addPartner("Forever", {{"plan", "lifetime"},
                             {"amount", 600000.0},
                             {"subscriptionStartDate", DateTime::local(2025, 3, 2, 8)->toIso8601()}});
    w.addPartner("", {{"documents", ValueList{ValueMap{{"id", "d1"}, {"name", "photo.jpeg"}, {"extension", "jpeg"}}}}});
    Page p(w);

    ExpandableRow *credit = p.row("Credit");
    // The paid and credit summary is one rich-text label, with its colours inline.
    QVERIFY(texts(credit).contains(
        "<span style='color:#64748B'>Payé </span><span style='color:#10b981'>200k FCFA</span>"
        "<span style='color:#64748B'> · Crédit </span><span style='color:#10b981'>50k FCFA</span>"));
    QVERIFY(texts(credit).contains("Payé"));
    credit->setExpanded(true, false);
    const QStringList details = texts(credit->body());
    QVERIFY(details.contains("Crédit partenaire"));
    QVERIFY(details.contains("Solde"));
    QVERIFY(details.contains("Paiement")); // the payment without a description, listed last stored first
    QVERIFY(details.indexOf("Solde") < details.indexOf("Paiement"));
    QVERIFY(details.contains("01/03/2025 · Fondateur non renseigné"));
    // A payment with no date or founder reads "Date inconnue" and "Fondateur non renseigné".
    QVERIFY(details.contains("Date inconnue · Fondateur non renseigné"));
    QVERIFY(details.contains("Aucun document enregistré"));
    // Accepted in either the row's header or its body.
    QVERIFY(details.contains("Fin : non démarré") || texts(credit).contains("Fin : non démarré"));

    ExpandableRow *forever = p.row("Forever");
    QVERIFY(texts(forever).contains("À vie"));
    QCOMPARE(forever->findChild<QPushButton *>("statusBadge")->text(), QStringLiteral("EN COURS"));
    forever->setExpanded(true, false);
    // Started 02/03/2025 08:00, with the clock on 10/03/2025: 8 days.
    QVERIFY(texts(forever->body()).contains("Depuis 02/03/2025 · 8 jour(s)"));
    QVERIFY(texts(forever->body()).contains("lifetime · 600k FCFA"));

    ExpandableRow *nameless = p.row("");
    nameless->setExpanded(true, false);
    QVERIFY(texts(nameless->body()).contains("Aucune description"));
    // An empty name's initial is "?".
    QCOMPARE(section::initial(""), QStringLiteral("?"));
    // jpeg gets the generic icon while "PNG" gets the image icon.
    QCOMPARE(section::documentIcon("jpeg"), QStringLiteral("insert_drive_file"));
    QCOMPARE(section::documentIcon("PNG"), QStringLiteral("image"));
    QCOMPARE(section::documentIcon("pdf"), QStringLiteral("picture_as_pdf"));

    // The plan totals count every partner of the plan.
    QStringList values;
    for (StatCard *c : p.page->findChildren<StatCard *>())
        values << c->value();
    // Tiles in plan order: 1_year counts Credit and the nameless partner at 150000 each, 300k;
    // 2_years and 3_years are empty; lifetime is 600k. Totals add plan amounts, not payments.
    QCOMPARE(values, QStringList({"300k FCFA", "0 FCFA", "0 FCFA", "600k FCFA"}));
}

void TestPartnersPage::planTilesShowTheirTotalsWhole_data()
{
    QTest::addColumn<int>("width");
    // The page beside the 280-pixel sidebar of windows 1024 and 1280 wide.
    QTest::newRow("window of 1024") << 1024 - 280;
    QTest::newRow("window of 1280") << 1280 - 280;
}

// Each plan's total shows on one line, whole, without an ellipsis, in the
// smallest window too.
void TestPartnersPage::planTilesShowTheirTotalsWhole()
{
    QFETCH(int, width);
    World w;
    w.addPartner("Kora", {{"amount", 4800000.0}});
    w.addPartner("Sahel", {{"plan", "2_years"}, {"amount", 12400000.0}});
    w.addPartner("Tamba", {{"plan", "3_years"}, {"amount", 10800000.0}});
    w.addPartner("Baobab", {{"plan", "lifetime"}, {"amount", 17000000.0}});
    Page p(w);
    p.page->resize(width, 640);
    drainEvents();
    QStringList shown;
    for (StatCard *c : p.page->findChildren<StatCard *>()) {
        // shownValue equals value only when the tile's text is not elided.
        QTRY_COMPARE(c->shownValue(), c->value());
        shown << c->shownValue();
    }
    // 4800000 keeps one decimal, 4.8M, while 12400000 and 10800000 round to whole millions, 12M
    // and 11M.
    QCOMPARE(shown, QStringList({"4.8M FCFA", "12M FCFA", "11M FCFA", "17M FCFA"}));
}

void TestPartnersPage::reloadRebuildsOnlyChangedRows()
{
    World w;
    w.addPartner("Kora");
    w.addPartner("Sahel");
    w.addPartner("Tamba");
    Page p(w);
    QList<Partner> listed = p.page->model().partners();
    QCOMPARE(listed.size(), 3);
    // The first listed partner goes, so that the others move up a place;
    // the second stays as it was, open; the third is changed in place,
    // keeping its update time.
    const Partner gone = listed[0], kept = listed[1], changed = listed[2];
    ExpandableRow *keptRow = p.row(kept.name);
    keptRow->setExpanded(true, false);
    QWidget *changedRow = p.row(changed.name);
    // Rows built so far, to show that the reload builds only one more.
    const int made = p.page->list()->rowsMade();

    // Changed through the store directly, so its updatedAt stays as it was.
    ValueMap stored = w.t.read("Partenaires", changed.id);
    stored.insert("company", "Société Renommée");
    w.t.put("Partenaires", changed.id, stored);
    await(w.db->remove("Partenaires", gone.id));
    QCoro::waitFor(p.page->model().load());

    QCOMPARE(p.page->model().partners().size(), 2);
    QCOMPARE(p.row(kept.name), keptRow);
    QVERIFY(keptRow->isExpanded());
    ExpandableRow *rebuilt = p.row(changed.name);
    QVERIFY(rebuilt != changedRow);
    QVERIFY(texts(rebuilt).contains("Société Renommée"));
    // Exactly one new row, the changed partner's; the kept row is reused and stays open.
    QCOMPARE(p.page->list()->rowsMade(), made + 1);

    // The next day, the same partners are worked out again: a status or
    // an end may read differently.
    w.t.clock.advanceMilliseconds(qint64(86400) * 1000);
    QCoro::waitFor(p.page->model().load());
    // The kept partner's data is equal, yet its row is built again because the day has changed.
    QCOMPARE(p.page->model().partners().at(0), kept);
    QVERIFY(p.row(kept.name) != keptRow);
}

void TestPartnersPage::loadKeepsOneShareOfThePartners()
{
    // The status write-back waits for the next turn of the event loop; the
    // load must not hold a second share of the list meanwhile (it would
    // outlive a page closed at once, into the next read).
    World w;
    w.addPartner("Kora");
    PartnersModel model(*w.ctx.firestore, w.t.clock, w.ctx.services->imgbb(), w.ctx.services->attachments());
    bool alone = false;
    // isDetached is true when the list's shared data has only one owner. It is checked at each
    // changed signal, and the last check is kept.
    connect(&model, &PartnersModel::changed, &model, [&] { alone = model.partners().isDetached(); });
    QCoro::waitFor(model.load());
    QCOMPARE(model.partners().size(), 1);
    QVERIFY(alone);
}

// A record that does not read as a partner (a founder wrote a number for
// its name) is listed first with what can be read of it and "Supprimer"
// alone, counts in no total, and goes once deleted; the other rows stay as
// they were.
void TestPartnersPage::unreadableRecordListedToDelete()
{
    World w;
    w.addPartner("Kora");
    w.addPartner("Sahel");
    // A record whose name is a number, so it does not read as a partner.
    const QString bad = await(w.db->add("Partenaires", ValueMap{{"enterpriseId", kOperator},
                                                                {"name", 42},
                                                                {"company", "Kora Bis"},
                                                                {"contact", "77 000 00 00"},
                                                                {"plan", "1_year"},
                                                                {"amount", 900000},
                                                                {"createdAt", "2020-01-01T00:00:00.000"}}));
    Page p(w);
    QCOMPARE(p.page->model().partners().size(), 2);
    // Three rows: the two partners and the unreadable record.
    QCOMPARE(p.page->list()->count(), 3);
    QWidget *row = p.page->list()->showRow(0);
    QCOMPARE(row->objectName(), QStringLiteral("unreadablePartnerRow"));
    // The unreadable row's height is the partner header height plus one.
    QCOMPARE(row->height(), partner_row::kHeaderHeight + 1);
    const QStringList shown = texts(row);
    for (const char *text : {"Nom illisible", "77 000 00 00", "Kora Bis",
                             "Fiche illisible : « name » n’a pas le type "
                             "attendu."})
        QVERIFY2(shown.contains(QString::fromUtf8(text)), qPrintable(shown.join(" | ")));
    QStringList buttons;
    for (QPushButton *b : row->findChildren<QPushButton *>())
        buttons << b->text();
    QCOMPARE(buttons, QStringList{"Supprimer"});
    QStringList totals;
    for (StatCard *c : p.page->findChildren<StatCard *>())
        totals << c->value();
    // The first total is Kora's and Sahel's 150000 each, 300k; the unreadable record's 900000
    // counts nowhere.
    QCOMPARE(totals.first(), QStringLiteral("300k FCFA"));

    ExpandableRow *kora = p.row("Kora");
    // Kora is expanded before the deletion; afterwards the same row must still be open.
    kora->setExpanded(true, false);
    click(row, "rowSupprimer");
    DialogSheet *confirm = waitSheet(p.page.get(), "deletePartnerDialog");
    QVERIFY(confirm);
    QVERIFY(confirm->findChildren<QLabel *>().last()->text().contains(
        "Cette action supprimera définitivement cette fiche illisible et ses"));
    click(confirm, "confirmDelete");
    QVERIFY(settle([&] { return p.page->model().unreadable().isEmpty(); }));
    QVERIFY(w.t.read("Partenaires", bad).isEmpty());
    QCOMPARE(p.page->list()->count(), 2);
    QCOMPARE(p.row("Kora"), kora);
    QVERIFY(kora->isExpanded());
}

// QTEST_MAIN creates the QApplication the widgets need and runs every slot.
QTEST_MAIN(TestPartnersPage)
#include "tst_partners_page.moc"
