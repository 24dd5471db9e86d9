// The applications page over the embedded store with its access rules: the
// enterprises each user sees, their order, search and counters, the icon
// catalogue, the create and edit dialogs, the block toggle and deletion.
#include "applications/application_config_admin_model.h"
#include "applications/application_config_admin_page.h"
#include "kit/stat_cards.h"
#include "kit/theme.h"
#include "support/event_drain.h"
#include "support/keyboard_mark.h"
#include "support/page_fixture.h"
#include "support/policed_world.h"
#include "support/tab_walk.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Reduces a list to its names, so an order can be compared in one QCOMPARE.
QStringList names(const QList<EnterpriseData> &list)
{
    QStringList out;
    for (const EnterpriseData &e : list)
        out << e.name;
    return out;
}

// A fresh model per call over the world's store and application service, acting as the operator
// and timed by the test clock; no test shares model state with another.
std::unique_ptr<ApplicationConfigAdminModel> modelOf(PolicedWorld &w)
{
    return std::make_unique<ApplicationConfigAdminModel>(*w.ctx.firestore, *w.apps, PolicedWorld::kOperator, w.t.clock);
}

// The operator serves six linked enterprises: alpha and Beta with three
// applications, Delta with two blocked ones, Gamma with one, zeta and éco
// with none.
struct Served : PolicedWorld {
    // Sectors differ on purpose: Beta's is two spaces and Delta's and éco's are empty, which the
    // sector text and search rows rely on. The totals come to 9 applications, 2 blocked and 7
    // active, as orderFilterAndCounters checks. The operator signs in only after the data is
    // written.
    Served()
    {
        enterprise("ent-a", "alpha", "commerce", "p-a");
        enterprise("ent-b", "Beta", "  ", "p-b");
        enterprise("ent-d", "Delta", "", "p-d");
        enterprise("ent-g", "Gamma", "santé", "p-g");
        enterprise("ent-z", "zeta", "commerce", "p-z");
        enterprise("ent-e", "éco", "", "p-e");
        // For e = "a" and i = 1 this writes id "a1" under "ent-a" named "App 1"; three per
        // enterprise for alpha and Beta.
        for (const QString &e : {QStringLiteral("a"), QStringLiteral("b")})
            for (int i = 1; i <= 3; ++i)
                application(e + QString::number(i), "ent-" + e, "App " + QString::number(i));
        // The fourth argument marks the application blocked; Delta's two are the only blocked
        // ones.
        application("d1", "ent-d", "Caisse", true);
        application("d2", "ent-d", "Stock", true);
        application("g1", "ent-g", "Agenda", false, "vodarado_rounded");
        signInOperator();
    }
};

// Whether w or a parent below root was hidden (a list that a rebuild
// replaced, a card's closed body); a widget just added, not shown yet,
// counts as shown.
bool hiddenUnder(QWidget *w, QWidget *root)
{
    // Walks up from w, stopping before root. WA_WState_ExplicitShowHide is set only once show or
    // hide has been called, so a widget that was never shown explicitly is not counted as hidden,
    // even though Qt marks new widgets hidden. A null w returns false.
    for (; w && w != root; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden))
            return true;
    return false;
}

// The page in a window of its own, loaded.
struct Shown {
    QWidget window;
    // The page is owned by the window through its layout and goes with it.
    ApplicationConfigAdminPage *page;
    // Each application the page asked to open, in click order.
    QList<ApplicationConfig> opened;

    // applications: how many the load ends with (they come one enterprise
    // after the other).
    explicit Shown(PolicedWorld &w, int applications = 0)
    {
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        page = new ApplicationConfigAdminPage(w.ctx, [this](const ApplicationConfig &a) { opened << a; });
        layout->addWidget(page);
        window.show();
        // The first wait ends the load; the second waits for the application count, because
        // loading can end before the last enterprise's applications have arrived. Worlds without
        // applications pass the default 0.
        QTRY_VERIFY_WITH_TIMEOUT(!page->model().loading(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(page->model().counts().applications, applications, 5000);
    }
    // The dialog of a new application, open.
    DialogSheet *openCreate()
    {
        // waitSheet can return null, so each caller checks the sheet before use.
        click(page, "addApplication");
        return waitSheet(page, "createApplicationDialog");
    }
    // Gathers the texts of labels with this object name, skipping any under a hidden parent; lists
    // replaced by a rebuild are hidden but may not yet be deleted, and would otherwise count
    // twice.
    QStringList texts(const QString &name) const
    {
        QStringList out;
        for (QLabel *l : page->findChildren<QLabel *>(name))
            if (!hiddenUnder(l, page))
                out << l->text();
        return out;
    }
};

} // namespace

class TestApplicationsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderFilterAndCounters_data();
    void orderFilterAndCounters();
    void cardTexts();
    void iconCatalogue_data();
    void iconCatalogue();
    void whoSeesWhat();
    void failedApplicationRead();
    void createChecksAndWrites();
    void editAndItsRefusal();
    void blockToggleAndDeletion();
    void pageShowsTheEnterprises();
    void createDialogFlow();
    void listsMadeAnewKeepTabsOrder();
    void editDialogAndPicker();
    void storedTextsInTooltipsArePlain();
    void longTextsKeepThePage();
    void searchAndEditKeepThePlace();
    void createDialogKeepsItsShape();
    void quietCancelButtons();
    // Last: it sets the application's style sheet for the rest of the run.
    void iconTileShowsOneMark();
};

void TestApplicationsPage::orderFilterAndCounters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    // With 3 applications each, alpha precedes Beta because "alpha" < "beta" once lower-cased.
    // zeta and éco both have none, and zeta comes first because 'z' (U+007A) is below 'é' (U+00E9)
    // in character code, not in French order.
    QTest::newRow("all: by count, then lower-cased name by character code")
        << QString() << QStringList{"alpha", "Beta", "Delta", "Gamma", "zeta", "éco"};
    QTest::newRow("trimmed, any case") << QStringLiteral("  ALPHA ") << QStringList{"alpha"};
    // The page's search runs over one text made of the name, a space and the id, so "mma ent-g"
    // matches across "Gamma ent-g"; the create dialog's search, in cardTexts, does not.
    QTest::newRow("from the name's end into the id") << QStringLiteral("mma ent-g") << QStringList{"Gamma"};
    QTest::newRow("by sector") << QStringLiteral("commerce") << QStringList{"alpha", "zeta"};
    QTest::newRow("nothing") << QStringLiteral("introuvable") << QStringList{};
}

void TestApplicationsPage::orderFilterAndCounters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    Served w;
    auto model = modelOf(w);
    await(model->load());
    model->setQuery(query);
    // The filtered list is compared in full, checking both which enterprises match and their
    // order.
    QCOMPARE(names(model->shownEnterprises()), shown);
    // The counters ignore the search; the operator's own enterprise is
    // never listed.
    const auto c = model->counts();
    // Six linked enterprises, and 3 + 3 + 2 + 1 = 9 applications of which Delta's 2 are blocked;
    // these numbers hold for every row whatever the query.
    QCOMPARE(c.enterprises, 6);
    QCOMPARE(c.applications, 9);
    QCOMPARE(c.active, 7);
    QCOMPARE(c.blocked, 2);
    // The first enterprise in load order (the service's name order) starts
    // open, though it is shown lower.
    QVERIFY(model->isExpanded("ent-b"));
    QVERIFY(!model->isExpanded("ent-a"));
}

void TestApplicationsPage::cardTexts()
{
    Served w;
    auto model = modelOf(w);
    await(model->load());
    // The count line has three forms: none, singular and plural, the plural traced here with
    // Delta's two applications.
    QCOMPARE(ApplicationConfigAdminModel::countLine(0), QStringLiteral("Aucune application configurée"));
    QCOMPARE(ApplicationConfigAdminModel::countLine(1), QStringLiteral("1 application configurée"));
    QCOMPARE(ApplicationConfigAdminModel::countLine(model->applicationsOf("ent-d").size()),
             QStringLiteral("2 applications configurées"));
    // hasActive is false both when every application is blocked and when there are none, so a card
    // cannot tell those two cases apart through it.
    QVERIFY(!model->hasActive("ent-d")); // all blocked: the red marker
    QVERIFY(!model->hasActive("ent-z")); // none
    QVERIFY(model->hasActive("ent-g"));
    QCOMPARE(ApplicationConfigAdminModel::sectorText(""), QStringLiteral("Sans secteur"));
    // Only an empty sector is replaced; a blank one of two spaces is shown as it is.
    QCOMPARE(ApplicationConfigAdminModel::sectorText("  "), QStringLiteral("  "));
    // The create dialog's search tests each field alone.
    QCOMPARE(names(model->offeredEnterprises("mma ent-g")), QStringList{});
    QCOMPARE(names(model->offeredEnterprises("ENT-G")), QStringList{"Gamma"});
}

void TestApplicationsPage::iconCatalogue_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    // The display name drops "_rounded" and turns underscores into spaces, so "inventory 2"
    // matches inventory_2_rounded.
    QTest::newRow("display name") << QStringLiteral("inventory 2") << QStringList{"inventory_2_rounded"};
    // No display name holds "rounded", yet the trimmed, case-insensitive " Rounded " matches the
    // whole catalogue, so the stored names are searched as well.
    QTest::newRow("every name") << QStringLiteral(" Rounded ") << ApplicationConfig::iconNames();
    QTest::newRow("business") << QStringLiteral("business") << QStringList{"vodarado_rounded"};
    QTest::newRow("empty") << QString() << ApplicationConfig::iconNames();
}

void TestApplicationsPage::iconCatalogue()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    QCOMPARE(ApplicationConfigAdminModel::matchingIcons(query), found);
    // 420 is the smallest width that gives five picker columns; one pixel less gives four.
    QCOMPARE(ApplicationConfigAdminModel::iconColumns(420), 5);
    QCOMPARE(ApplicationConfigAdminModel::iconColumns(419), 4);
    QCOMPARE(ApplicationConfig::iconDisplayName("vodarado_rounded"), QStringLiteral("business"));
    QCOMPARE(ApplicationConfig::iconDisplayName("receipt_long_rounded"), QStringLiteral("receipt long"));
    // vodarado_rounded is shown as "business" in both name and glyph; catalogue names keep their
    // underscores in the glyph, and a name outside the catalogue such as rocket_rounded falls back
    // to the "apps" glyph.
    QCOMPARE(ApplicationConfig::iconGlyph("vodarado_rounded"), QStringLiteral("business"));
    QCOMPARE(ApplicationConfig::iconGlyph("inventory_2_rounded"), QStringLiteral("inventory_2"));
    QCOMPARE(ApplicationConfig::iconGlyph("rocket_rounded"), QStringLiteral("apps"));
}

void TestApplicationsPage::whoSeesWhat()
{
    {
        // The operator with no linked enterprise.
        PolicedWorld w;
        // No enterprise is written, so the operator's linked list is empty; the load must end with
        // empty lists, zero counts and no error.
        w.signInOperator();
        auto model = modelOf(w);
        await(model->load());
        QVERIFY(!model->loading());
        QVERIFY(model->enterprises().isEmpty());
        QCOMPARE(model->counts().applications, 0);
        QVERIFY(!model->error());
    }
    {
        // An enterprise's own owner sees its enterprise only.
        Served w;
        // Written with no partner argument; it belongs to the owner who signs in below, among the
        // six served ones.
        w.enterprise("own", "Maison", "bois");
        w.application("o1", "own", "Atelier");
        w.signIn("own@owner.test");
        auto model = modelOf(w);
        await(model->load());
        // Of the seven enterprises in the store the owner gets only his own, and as the only one
        // loaded it starts open.
        QCOMPARE(names(model->enterprises()), QStringList{"Maison"});
        QCOMPARE(model->applications().size(), 1);
        QVERIFY(model->isExpanded("own"));
        QVERIFY(!model->error());
    }
}

void TestApplicationsPage::failedApplicationRead()
{
    Served w;
    auto model = modelOf(w);
    await(model->load());
    // The refusal comes after a good load, so only the reload of alpha fails; alpha's list is
    // emptied, Beta's three stay, and the error quotes the store's own reason.
    w.refuse("EnterpriseApplications", true);
    await(model->loadApplications("ent-a"));
    QVERIFY(model->applicationsOf("ent-a").isEmpty());
    QCOMPARE(model->applicationsOf("ent-b").size(), 3);
    QCOMPARE(model->error().value_or(QString()), QStringLiteral("Failed to get applications: store offline"));
}

void TestApplicationsPage::createChecksAndWrites()
{
    Served w;
    auto model = modelOf(w);
    await(model->load());
    // The draft holds name, description and address in that order; a name of spaces counts as
    // blank and is refused with kInvalidCreate before any write.
    model->draft() = {QStringLiteral("   "), QStringLiteral("d"), QStringLiteral("https://x.test")};
    QVERIFY(!await(model->create("ent-z", "apps_rounded")));
    QCOMPARE(model->error().value_or(QString()), ApplicationConfigAdminModel::kInvalidCreate);
    model->draft() = {QStringLiteral("Caisse"), QStringLiteral(""), QStringLiteral("caisse.test")};
    // An empty enterprise id is refused as well, even with name and address filled.
    QVERIFY(!await(model->create("", "apps_rounded")));

    // A refused write keeps the draft and says why.
    w.refuse("EnterpriseApplications", true);
    // With the store refusing, the create fails with a prefixed error and the draft is kept for
    // another try.
    QVERIFY(!await(model->create("ent-z", "web_rounded")));
    QVERIFY(model->error().value_or(QString()).startsWith("Failed to create application: "));
    QCOMPARE(model->draft().name, QStringLiteral("Caisse"));
    w.refuse("EnterpriseApplications", false);

    model->draft().name = QStringLiteral("  Caisse ");
    // The name is trimmed to "Caisse" on save; success clears the error and the draft.
    QVERIFY(await(model->create("ent-z", "web_rounded")));
    QVERIFY(!model->error());
    QCOMPARE(model->draft().name, QString());
    QCOMPARE(model->draft().url, QString());
    const QList<ApplicationConfig> apps = model->applicationsOf("ent-z");
    QCOMPARE(apps.size(), 1);
    QCOMPARE(apps.first().name, QStringLiteral("Caisse"));
    // The address gets no scheme added, and the enterprise is not opened by the create; the count
    // grows from 9 to 10.
    QCOMPARE(apps.first().url, QStringLiteral("caisse.test")); // stored as typed
    QCOMPARE(apps.first().iconName, QStringLiteral("web_rounded"));
    QVERIFY(!model->isExpanded("ent-z"));
    QCOMPARE(model->counts().applications, 10);
}

void TestApplicationsPage::editAndItsRefusal()
{
    Served w;
    w.application("z1", "ent-z", "Ancien", false, "rocket_rounded");
    auto model = modelOf(w);
    await(model->load());
    ApplicationConfig app = model->applicationsOf("ent-z").first();

    // Blank name: nothing written.
    QVERIFY(!await(model->edit(app, " ", "x", "https://y.test", app.iconName)));
    QCOMPARE(w.t.read("EnterpriseApplications", "z1").value("name").toText(), QStringLiteral("Ancien"));

    w.refuse("EnterpriseApplications", true);
    QVERIFY(!await(model->edit(app, "Nouveau", "x", "https://y.test", app.iconName)));
    QVERIFY(model->error().value_or(QString()).startsWith("Failed to update application: "));
    // A refused edit leaves the model's copy unchanged; the list is not updated before the store
    // answers.
    QCOMPARE(model->applicationsOf("ent-z").first().name, QStringLiteral("Ancien"));
    w.refuse("EnterpriseApplications", false);

    // Every text is trimmed before saving; the icon, though outside the catalogue, and the
    // enterprise id are kept as they were.
    QVERIFY(await(model->edit(app, " Nouveau ", " x ", " https://y.test ", app.iconName)));
    QVERIFY(!model->error());
    const ValueMap stored = w.t.read("EnterpriseApplications", "z1");
    QCOMPARE(stored.value("name").toText(), QStringLiteral("Nouveau"));
    QCOMPARE(stored.value("url").toText(), QStringLiteral("https://y.test"));
    QCOMPARE(stored.value("iconName").toText(), QStringLiteral("rocket_rounded")); // outside the catalogue, kept
    QCOMPARE(stored.value("enterpriseId").toText(), QStringLiteral("ent-z"));
    QCOMPARE(model->applicationsOf("ent-z").first().name, QStringLiteral("Nouveau"));
}

void TestApplicationsPage::blockToggleAndDeletion()
{
    Served w;
    auto model = modelOf(w);
    await(model->load());
    const ApplicationConfig g1 = model->applicationsOf("ent-g").first();
    // g1 was Gamma's only active application, so blocking it clears hasActive and raises the
    // blocked count from 2 to 3.
    QCOMPARE(await(model->toggleBlocked(g1)).value_or(QString()), QStringLiteral("Application bloquée."));
    QVERIFY(w.t.read("EnterpriseApplications", "g1").value("isBlocked").toBool());
    QVERIFY(!model->hasActive("ent-g"));
    QCOMPARE(model->counts().blocked, 3);
    // The model's current copy is passed, which now says blocked, so the toggle unblocks; the
    // stale g1 copy still says unblocked.
    QCOMPARE(await(model->toggleBlocked(model->applicationsOf("ent-g").first())).value_or(QString()),
             QStringLiteral("Application débloquée."));

    w.refuse("EnterpriseApplications", true);
    // With the store refusing, the toggle returns no message and the deletion sets a prefixed
    // error and keeps the row.
    QVERIFY(!await(model->toggleBlocked(g1)));
    await(model->remove("g1"));
    QVERIFY(model->error().value_or(QString()).startsWith("Failed to delete application: "));
    QCOMPARE(model->applicationsOf("ent-g").size(), 1);
    w.refuse("EnterpriseApplications", false);
    await(model->remove("g1"));
    QVERIFY(model->applicationsOf("ent-g").isEmpty());
    // After a deletion that succeeds, the list is empty and the document is gone from the database
    // itself.
    QVERIFY(!await(w.t.database->get("EnterpriseApplications", "g1")).exists);
}

void TestApplicationsPage::pageShowsTheEnterprises()
{
    {
        PolicedWorld w;
        w.signInOperator();
        Shown shown(w);
        // With nothing to show, the page gives the empty-list text and every stat card reads "0".
        QCOMPARE(shown.texts("noEnterpriseText"), QStringList{"Aucune entreprise disponible."});
        for (StatCard *c : shown.page->findChildren<StatCard *>())
            QCOMPARE(c->value(), QStringLiteral("0"));
    }
    Served w;
    Shown shown(w, 9);
    // The page shows the same order as the model; index 1 is Beta and index 2 is Delta in the
    // sector and count checks below.
    QCOMPARE(shown.texts("enterpriseName"), (QStringList{"alpha", "Beta", "Delta", "Gamma", "zeta", "éco"}));
    QCOMPARE(shown.texts("enterpriseSector").at(2), QStringLiteral("Sans secteur"));
    QCOMPARE(shown.texts("enterpriseSector").at(1), QStringLiteral("  "));
    QCOMPARE(shown.texts("enterpriseCount").at(2), QStringLiteral("2 applications configurées"));
    // Only Beta (first loaded) is open; a blocked application still opens.
    drainEvents();
    QCOMPARE(shown.page->findChildren<QWidget *>("applicationRow").size(), 3);
    auto *delta = [&] {
        for (QWidget *card : shown.page->findChildren<QWidget *>("enterpriseCard"))
            if (card->property("enterpriseId") == "ent-d")
                return card;
        return static_cast<QWidget *>(nullptr);
    }();
    // statusActive false is the red marker of a card whose applications are all blocked.
    QVERIFY(delta && !delta->property("statusActive").toBool());
    QTest::mouseClick(delta->findChild<QWidget *>("enterpriseHeader"), Qt::LeftButton);
    QVERIFY(shown.page->model().isExpanded("ent-d"));
    // The card just opened turns its arrow (180 ms), cross-fades its body
    // (200 ms) and grows to it (220 ms); the others stay still.
    const auto cardOf = [&](const char *id) -> QWidget * {
        for (QWidget *card : shown.page->findChildren<QWidget *>("enterpriseCard"))
            if (card->property("enterpriseId") == id && !hiddenUnder(card, shown.page))
                return card;
        return nullptr;
    };
    const auto clockOf = [&](const char *id, const char *name) {
        return cardOf(id)->findChild<QVariantAnimation *>(name);
    };
    // Beta was built open and never toggled, and has no arrow clock; the clocks belong only to a
    // card the user opens or closes.
    QVERIFY(!clockOf("ent-b", "arrowTurn"));
    const QList<std::pair<const char *, int>> clocks{{"arrowTurn", 180}, {"bodyFade", 200}, {"cardResize", 220}};
    for (const auto &[name, ms] : clocks) {
        QVERIFY2(clockOf("ent-d", name), name);
        QCOMPARE(clockOf("ent-d", name)->duration(), ms);
        QCOMPARE(clockOf("ent-d", name)->state(), QAbstractAnimation::Running);
    }
    // (A later change of the list builds the card open, without moving.)
    const auto settled = [&] {
        QVariantAnimation *resize = clockOf("ent-d", "cardResize");
        return !resize || resize->state() == QAbstractAnimation::Stopped;
    };
    QTRY_VERIFY(settled());
    QWidget *body = cardOf("ent-d")->findChild<QWidget *>("enterpriseBody");
    // Once grown, the body keeps no height cap from the animation; its real height then comes from
    // its rows.
    QCOMPARE(body->maximumHeight(), QWIDGETSIZE_MAX);
    QTRY_VERIFY(cardOf("ent-d")->findChild<QWidget *>("enterpriseBody")->height() > 40);
    QWidget *blocked = nullptr;
    for (QWidget *row : shown.page->findChildren<QWidget *>("applicationRow"))
        if (row->property("applicationId") == "d1")
            blocked = row;
    QVERIFY(blocked);
    QTest::mouseClick(blocked->findChild<QWidget *>("openApplication"), Qt::LeftButton);
    // Opening a blocked application still reaches the callback, with isBlocked set on the config
    // handed over.
    QCOMPARE(shown.opened.size(), 1);
    QVERIFY(shown.opened.first().isBlocked);
    // The sidebar's and the rows' glyph.
    for (QWidget *row : shown.page->findChildren<QWidget *>("applicationRow"))
        QCOMPARE(row->findChild<QWidget *>("applicationGlyph")->property("glyph").toString(), QStringLiteral("web"));

    shown.page->findChild<QLineEdit *>("enterpriseFilter")->setText("introuvable");
    QCOMPARE(shown.texts("noEnterpriseMatchText"), QStringList{"Aucune entreprise ne correspond à cette recherche."});
    shown.page->findChild<QLineEdit *>("enterpriseFilter")->clear();
    // Filtering to nothing and clearing rebuilds the list but keeps which enterprises were open.
    QVERIFY(shown.page->model().isExpanded("ent-d") && shown.page->model().isExpanded("ent-b"));

    // A deletion answered "Annuler" writes nothing.
    drainEvents();
    blocked = nullptr;
    // The rebuild replaced the rows, so d1's row is looked up again among the visible ones.
    for (QWidget *row : shown.page->findChildren<QWidget *>("applicationRow"))
        if (row->property("applicationId") == "d1" && !hiddenUnder(row, shown.page))
            blocked = row;
    QVERIFY(blocked);
    click(blocked, "deleteApplication");
    DialogSheet *confirm = waitSheet(shown.page, "deleteApplicationDialog");
    QVERIFY(confirm);
    // Its "Supprimer" is the green of the page's buttons, not the red of
    // the other pages' deletions.
    const QString look = confirm->findChild<QPushButton *>("confirmDelete")->styleSheet();
    QVERIFY2(look.contains(theme::kAccent.name(), Qt::CaseInsensitive), qPrintable(look));
    confirm->reject();
    // A deletion would have been handed to the database before the read
    // below, which its queue answers after it.
    drainEvents();
    // The store answers in order, so this read would come after any deletion the rejected dialog
    // had sent; the document is still there and the count stays 9.
    QVERIFY(await(w.t.database->get("EnterpriseApplications", "d1")).exists);
    QCOMPARE(shown.page->model().counts().applications, 9);

    // Closed again, the card shrinks and its body goes.
    QTest::mouseClick(cardOf("ent-d")->findChild<QWidget *>("enterpriseHeader"), Qt::LeftButton);
    QVERIFY(!shown.page->model().isExpanded("ent-d"));
    // Closing restarts the arrow turn; the body is hidden or removed once the closing animation
    // ends.
    QCOMPARE(clockOf("ent-d", "arrowTurn")->state(), QAbstractAnimation::Running);
    const auto bodyGone = [&] {
        QWidget *closing = cardOf("ent-d")->findChild<QWidget *>("enterpriseBody");
        return !closing || closing->isHidden();
    };
    QTRY_VERIFY(bodyGone());
}

// The lists a search makes anew (the enterprises of a new application, the
// icons of the picker) come in Tab's order where they show, right after
// their search field, never after the dialog's buttons; the enterprises'
// frame is no stop of its own.
void TestApplicationsPage::listsMadeAnewKeepTabsOrder()
{
    Served w;
    Shown shown(w, 9);
    DialogSheet *sheet = shown.openCreate();
    QVERIFY(sheet);
    auto *search = sheet->findChild<QLineEdit *>("enterpriseSearch");
    // "santé" is Gamma's sector, so the rebuilt list holds one choice, which must be visible
    // before Tab is walked.
    search->setText("santé");
    QTRY_VERIFY(sheet->findChildren<QPushButton *>("enterpriseChoice").size() == 1
                && sheet->findChild<QPushButton *>("enterpriseChoice")->isVisible());
    QStringList stops = tabWalk(search);
    QVERIFY2(stops.size() > 4, qPrintable(stops.join(u',')));
    // The rebuilt choice sits between its search field and the name field, and the scroll frame
    // around the choices is no stop.
    QCOMPARE(stops.mid(0, 3), (QStringList{"Rechercher une entreprise", "enterpriseChoice", "Nom de l'application"}));
    QVERIFY2(!stops.contains("enterpriseChoices"), qPrintable(stops.join(u',')));
    sheet->reject();

    sheet = shown.openCreate();
    QVERIFY(sheet);
    click(sheet, "iconTile");
    DialogSheet *picker = waitSheet(shown.page, "iconPicker");
    QVERIFY(picker);
    auto *iconSearch = picker->findChild<QLineEdit *>("iconSearch");
    // "business" leaves one icon cell, whose Tab stop must fall between the search and the two
    // buttons.
    iconSearch->setText("business");
    QTRY_VERIFY(picker->findChildren<QToolButton *>("iconCell").size() == 1
                && picker->findChild<QToolButton *>("iconCell")->isVisible());
    stops = tabWalk(iconSearch);
    QCOMPARE(stops, (QStringList{"Rechercher une icône", "iconCell", "Annuler", "Valider"}));
    picker->reject();
    sheet->reject();
}

void TestApplicationsPage::createDialogFlow()
{
    Served w;
    Shown shown(w, 9);
    DialogSheet *sheet = shown.openCreate();
    QVERIFY(sheet);
    // Offered in the page's order, the first loaded enterprise selected.
    QList<QPushButton *> choices = sheet->findChildren<QPushButton *>("enterpriseChoice");
    // All six enterprises are offered; the selected one is the first loaded, Beta.
    QCOMPARE(choices.size(), 6);
    // The list shows several entries (at most 180 high), the selected one
    // among them.
    auto *list = sheet->findChild<QScrollArea *>("enterpriseChoices");
    // Six choices are more than fit, so the list stops at 180 pixels; QTRY waits for the layout.
    QTRY_COMPARE(list->height(), 180);
    for (QPushButton *c : choices)
        if (c->property("selected").toBool())
            QTRY_VERIFY(list->viewport()->rect().contains(QRect(c->mapTo(list->viewport(), QPoint(0, 0)), c->size())));
    QPushButton *zeta = nullptr;
    for (QPushButton *c : choices)
        if (c->property("enterpriseId") == "ent-z")
            zeta = c;
    QTest::mouseClick(zeta, Qt::LeftButton);
    // A search that hides the selected enterprise keeps it selected.
    sheet->findChild<QLineEdit *>("enterpriseSearch")->setText("santé");
    QTRY_COMPARE(sheet->findChildren<QPushButton *>("enterpriseChoice").size(), 1);
    sheet->findChild<QLineEdit *>("applicationName")->setText("Boutique");
    // Scrolled down to the buttons, as after filling the fields.
    QScrollArea *content = nullptr;
    // The dialog's own scroll area is the one holding the enterprise list.
    for (QScrollArea *a : sheet->findChildren<QScrollArea *>())
        if (a != list && a->isAncestorOf(list))
            content = a;
    QVERIFY(content);
    // Scrolled to the bottom first, so the banner's check proves the dialog scrolls back up to
    // show it.
    content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum());
    click(sheet, "saveApplication");
    // No address: the banner says why, on the page and on the dialog, in
    // view.
    auto *banner = sheet->findChild<QLabel *>("dialogBanner");
    QTRY_COMPARE(banner->text(), ApplicationConfigAdminModel::kInvalidCreate);
    QVERIFY(banner->isVisible());
    QTRY_VERIFY(content->viewport()->rect().intersects(QRect(banner->mapTo(content->viewport(), QPoint(0, 0)),
                                                             banner->size())));
    // The same message goes to the page's error banner too.
    QCOMPARE(shown.page->findChild<QLabel *>("errorBanner")->text(), ApplicationConfigAdminModel::kInvalidCreate);
    sheet->findChild<QLineEdit *>("applicationUrl")->setText("boutique.test");
    // Cancelled, then opened again: the typed text is back.
    sheet->reject();
    QTRY_VERIFY(!visibleSheet(shown.page, "createApplicationDialog"));
    click(shown.page, "addApplication");
    sheet = waitSheet(shown.page, "createApplicationDialog");
    QCOMPARE(sheet->findChild<QLineEdit *>("applicationName")->text(), QStringLiteral("Boutique"));
    QCOMPARE(sheet->findChild<QLineEdit *>("applicationUrl")->text(), QStringLiteral("boutique.test"));
    for (QPushButton *c : sheet->findChildren<QPushButton *>("enterpriseChoice"))
        if (c->property("enterpriseId") == "ent-z")
            QTest::mouseClick(c, Qt::LeftButton);
    drainEvents();
    // "alpha" leaves only alpha offered, while zeta stays chosen; the counts after saving show
    // where the application went.
    sheet->findChild<QLineEdit *>("enterpriseSearch")->setText("alpha");
    QTRY_COMPARE(sheet->findChildren<QPushButton *>("enterpriseChoice").size(), 1);

    // A second press while the write runs is ignored.
    w.db->delayFor = [](const QString &c) { return c == "EnterpriseApplications" ? 150 : 0; };
    QPushButton *save = sheet->findChild<QPushButton *>("saveApplication");
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleSheet(shown.page, "createApplicationDialog"), 5000);
    QTRY_VERIFY(snackTexts().contains("Application ajoutée avec succès."));
    // One application for zeta proves the second click wrote nothing, and alpha still has its
    // three.
    QCOMPARE(shown.page->model().applicationsOf("ent-z").size(), 1);
    QCOMPARE(shown.page->model().applicationsOf("ent-a").size(), 3);
    QVERIFY(!shown.page->findChild<QLabel *>("errorBanner")->isVisible());
    click(shown.page, "addApplication");
    sheet = waitSheet(shown.page, "createApplicationDialog");
    // A successful save clears the draft, so the next dialog opens empty.
    QCOMPARE(sheet->findChild<QLineEdit *>("applicationName")->text(), QString());
    sheet->reject();
}

void TestApplicationsPage::editDialogAndPicker()
{
    Served w;
    // b9 goes under Beta, the card that starts open, so its row is on screen.
    w.application("b9", "ent-b", "Zèbre", false, "rocket_rounded");
    Shown shown(w, 10);
    QWidget *row = nullptr;
    for (QWidget *r : shown.page->findChildren<QWidget *>("applicationRow"))
        if (r->property("applicationId") == "b9" && !hiddenUnder(r, shown.page))
            row = r;
    QVERIFY(row);
    click(row, "editApplication");
    DialogSheet *sheet = waitSheet(shown.page, "editApplicationDialog");
    QVERIFY(sheet);
    // The tile names an icon outside the catalogue by its stored name without "_rounded".
    QCOMPARE(sheet->findChild<QLabel *>("iconTileName")->text(), QStringLiteral("rocket"));
    click(sheet, "iconTile");
    DialogSheet *picker = waitSheet(shown.page, "iconPicker");
    QVERIFY(picker);
    // The picker opens with an empty search, which offers the whole catalogue: 21 cells here.
    QTRY_COMPARE(picker->findChildren<QToolButton *>("iconCell").size(), 21);
    // At most 520 wide, five columns.
    QVERIFY(picker->findChild<QFrame *>("sheet")->width() <= 520);
    const QList<QToolButton *> cells = picker->findChildren<QToolButton *>("iconCell");
    // At most 520 wide gives five columns, so five cells share the first cell's row.
    QCOMPARE(std::count_if(cells.begin(), cells.end(), [&](QToolButton *c) { return c->y() == cells.first()->y(); }),
             5);
    for (QToolButton *cell : picker->findChildren<QToolButton *>("iconCell"))
        QVERIFY(!cell->property("current").toBool()); // outside the catalogue
    // Every display name whole under its glyph, on at most two lines,
    // within its cell: "account balance" is not cut to "accoun…alance".
    for (QToolButton *cell : cells) {
        const QString name = ApplicationConfig::iconDisplayName(cell->property("iconName").toString());
        auto *label = cell->findChild<QLabel *>("iconCellName");
        QVERIFY2(label, qPrintable(name));
        // Joining the lines with a space must give back the display name, so a line break only
        // replaces a space and cuts no word.
        QCOMPARE(label->text().split(u'\n').join(u' '), name);
        QVERIFY2(label->text().count(u'\n') <= 1, qPrintable(label->text()));
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(cell->rect().contains(label->geometry()));
        for (const QString &line : label->text().split(u'\n'))
            QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        if (name == QStringLiteral("account balance"))
            QCOMPARE(label->text(), QStringLiteral("account\nbalance"));
    }
    // Cells a little taller than wide; the search field keeps its height.
    QToolButton *full = picker->findChildren<QToolButton *>("iconCell").first();
    const QSize cell = full->size();
    // Width over height near 0.9: a cell 90 wide is about 100 high.
    QVERIFY2(qAbs(double(cell.width()) / cell.height() - 0.9) < 0.02, qPrintable(QString::number(cell.width())));
    auto *search = picker->findChild<QLineEdit *>("iconSearch");
    const int searchHeight = search->parentWidget()->height();
    search->setText("business");
    QTRY_COMPARE(picker->findChildren<QToolButton *>("iconCell").size(), 1);
    // One result: a cell of the same size, not one across the width.
    QTRY_COMPARE(picker->findChild<QToolButton *>("iconCell")->size(), cell);
    QCOMPARE(search->parentWidget()->height(), searchHeight);
    QVERIFY(searchHeight < 80);
    click(picker, "validateIcon"); // no cell pressed: the name comes back unchanged
    QTRY_VERIFY(!visibleSheet(shown.page, "iconPicker"));

    // A blank address is not saved: the dialog says why and keeps the
    // typed text.
    auto *address = sheet->findChild<QLineEdit *>("applicationUrl");
    const QString typed = address->text();
    address->setText("   ");
    click(sheet, "saveApplication");
    // The edit dialog reports a blank address as a snack, not in a banner, and stays open with the
    // text as typed.
    QTRY_VERIFY(snackTexts().contains(ApplicationConfigAdminModel::kInvalidEdit));
    QVERIFY(visibleSheet(shown.page, "editApplicationDialog"));
    QCOMPARE(address->text(), QStringLiteral("   "));
    // The stored address is unchanged by the refused save.
    QCOMPARE(w.t.read("EnterpriseApplications", "b9").value("url").toText(), typed);
    address->setText(typed);

    w.db->delayFor = [](const QString &c) { return c == "EnterpriseApplications" ? 150 : 0; };
    sheet->findChild<QLineEdit *>("applicationName")->setText("Zèbre 2");
    QPushButton *save = sheet->findChild<QPushButton *>("saveApplication");
    QTest::mouseClick(save, Qt::LeftButton);
    // The second click lands during the delayed write; the stored name shows a single save, with
    // the icon still kept.
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleSheet(shown.page, "editApplicationDialog"), 5000);
    QTRY_VERIFY(snackTexts().contains("Application modifiée."));
    const ValueMap stored = w.t.read("EnterpriseApplications", "b9");
    QCOMPARE(stored.value("name").toText(), QStringLiteral("Zèbre 2"));
    QCOMPARE(stored.value("iconName").toText(), QStringLiteral("rocket_rounded"));
}

// An enterprise renamed with markup by its partner: its name, sector and
// application show in tooltips as typed, never as bold text or a picture
// read from a local file.
void TestApplicationsPage::storedTextsInTooltipsArePlain()
{
    PolicedWorld w;
    // Markup in stored texts: a bold tag and an image tag.
    const QString markup = QStringLiteral("<b>GRAS</b><img src=\"file:///etc/hostname\" width=40>");
    w.enterprise("ent-m", markup, markup, "p-m");
    w.application("m1", "ent-m", markup);
    w.signInOperator();
    Shown shown(w, 1);
    // Opens the single card so its application's row is built and its tooltips exist.
    QTest::mouseClick(shown.page->findChild<QWidget *>("enterpriseHeader"), Qt::LeftButton);
    int tips = 0;
    for (QWidget *widget : shown.page->findChildren<QWidget *>()) {
        const QString tip = widget->toolTip();
        if (!tip.contains(QStringLiteral("GRAS")))
            continue;
        ++tips;
        QVERIFY2(!tip.contains(QStringLiteral("<b>")) && !tip.contains(QStringLiteral("<img")), qPrintable(tip));
        // Markup must be escaped, so the tooltips show the tags as text.
        QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;GRAS")), qPrintable(tip));
    }
    // At least two tooltips carry the text, so escaping reaches more than one place.
    QVERIFY(tips >= 2);
}

void TestApplicationsPage::longTextsKeepThePage()
{
    // One long word in a name or a description: the page keeps its width,
    // the row's actions stay on screen, the texts end with "…" and the
    // description takes at most two lines.
    PolicedWorld w;
    // 200 letters with no space give no point at which a line can break.
    const QString word(200, u'm');
    w.enterprise("ent-l", word, word, "p-l");
    // Written straight into the store, bypassing the model's checks, with every field a row needs.
    w.t.put("EnterpriseApplications", "l1",
            ValueMap{{"enterpriseId", "ent-l"},
                     {"name", word},
                     {"description", QString("Une " + word + " fin")},
                     {"url", QString("https://" + word + ".test")},
                     {"iconName", "web_rounded"},
                     {"isBlocked", false},
                     {"createdAt", w.t.clock.now().toIso8601()},
                     {"updatedAt", w.t.clock.now().toIso8601()}});
    w.signInOperator();
    Shown shown(w, 1);
    QTRY_COMPARE(shown.page->findChildren<QWidget *>("applicationRow").size(), 1);
    auto *scroll = shown.page->findChild<QScrollArea *>("applicationsScroll");
    // A horizontal scroll maximum of 0 means the row fits the page's width.
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QWidget *row = shown.page->findChild<QWidget *>("applicationRow");
    auto *remove = row->findChild<QPushButton *>("deleteApplication");
    // The delete button's right edge stays within the window.
    QTRY_VERIFY(remove->mapTo(&shown.window, QPoint(remove->width(), 0)).x() <= shown.window.width());
    for (const char *name : {"applicationName", "applicationUrl", "enterpriseName", "enterpriseSector"}) {
        const QStringList texts = shown.texts(name);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().endsWith(QChar(0x2026)), name);
    }
    const QString description = shown.texts("applicationDescription").value(0);
    // One line break makes the description two lines, the second ending with U+2026.
    QCOMPARE(description.count(u'\n'), 1);
    QVERIFY(description.endsWith(QChar(0x2026)));
    // The name and its status chip do not overlap.
    auto *title = row->findChild<QLabel *>("applicationName");
    auto *chip = row->findChild<QLabel *>("applicationStatus");
    // The title's right edge stops at or before the chip's left edge.
    QVERIFY(title->mapTo(row, QPoint(title->width(), 0)).x() <= chip->mapTo(row, QPoint(0, 0)).x());
}

void TestApplicationsPage::searchAndEditKeepThePlace()
{
    Served w;
    // Six extra enterprises without applications make the list tall enough to scroll past 200.
    for (int i = 0; i < 6; ++i)
        w.enterprise(QString("ent-x%1").arg(i), QString("Extra %1").arg(i), "", QString("p-x%1").arg(i));
    Shown shown(w, 9);
    // The counters keep their height while the search narrows the list.
    auto *band = shown.page->findChild<StatBand *>();
    QVERIFY(band);
    const int bandHeight = band->height();
    auto *filter = shown.page->findChild<QLineEdit *>("enterpriseFilter");
    const int filterTop = filter->y();
    filter->setText("Gamma");
    QTRY_COMPARE(shown.texts("enterpriseName"), QStringList{"Gamma"});
    drainEvents();
    // The stat band's height and the filter's place hold while the list shrinks to one card and
    // then to none.
    QCOMPARE(band->height(), bandHeight);
    QCOMPARE(filter->y(), filterTop);
    filter->setText("introuvable");
    QTRY_COMPARE(shown.texts("noEnterpriseMatchText").size(), 1);
    QCOMPARE(band->height(), bandHeight);
    filter->clear();

    // An edit reloads the page where it stood.
    auto *scroll = shown.page->findChild<QScrollArea *>("applicationsScroll");
    // Scrolled to 200, then b2, one of Beta's rows under the open card, is edited.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 200);
    scroll->verticalScrollBar()->setValue(200);
    QWidget *row = nullptr;
    for (QWidget *r : shown.page->findChildren<QWidget *>("applicationRow"))
        if (r->property("applicationId") == "b2" && !hiddenUnder(r, shown.page))
            row = r;
    QVERIFY(row);
    QTest::mouseClick(row->findChild<QPushButton *>("editApplication"), Qt::LeftButton);
    DialogSheet *sheet = waitSheet(shown.page, "editApplicationDialog");
    QVERIFY(sheet);
    sheet->findChild<QLineEdit *>("applicationName")->setText("Nouveau nom");
    click(sheet, "saveApplication");
    QTRY_VERIFY_WITH_TIMEOUT(!visibleSheet(shown.page, "editApplicationDialog"), 5000);
    QTRY_VERIFY(snackTexts().contains("Application modifiée."));
    QTRY_VERIFY(shown.texts("applicationName").contains("Nouveau nom"));
    drainEvents();
    // After the reload the scroll position is back at 200.
    QCOMPARE(scroll->verticalScrollBar()->value(), 200);
}

namespace {

// The scrolling body of a sheet.
QScrollArea *bodyOf(DialogSheet *sheet)
{
    // In a QScrollArea the content widget's parent is the viewport and the viewport's parent is
    // the area, so this climbs from the body's holder; qobject_cast gives null if the nesting
    // differs.
    return qobject_cast<QScrollArea *>(sheet->body()->parentWidget()->parentWidget()->parentWidget());
}

// Whether w lies whole within the visible width of the sheet's body.
bool withinBody(DialogSheet *sheet, QWidget *w)
{
    QWidget *viewport = bodyOf(sheet)->viewport();
    const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
    // QRect::right is left + width − 1, hence the strict comparison with the viewport's width.
    return r.left() >= 0 && r.right() < viewport->width();
}

} // namespace

void TestApplicationsPage::createDialogKeepsItsShape()
{
    PolicedWorld w;
    // A name far longer than the dialog's width.
    const QString longName = QStringLiteral("Société Coopérative Agricole des Producteurs de Cacao et de Café "
                                            "de la Région du Sud-Ouest et des Savanes");
    w.enterprise("ent-l", longName, "agriculture", "p-l");
    w.enterprise("ent-z", "Zénith", "", "p-z");
    w.signInOperator();
    Shown shown(w);
    drainEvents();

    // From the enterprise's card: the dialog keeps its width, every field
    // whole in it, the name cut with "…".
    QWidget *card = nullptr;
    for (QWidget *c : shown.page->findChildren<QWidget *>("enterpriseCard"))
        if (c->property("enterpriseId") == "ent-l")
            card = c;
    QVERIFY(card);
    // The card's own add button creates under that enterprise, showing its fixed name instead of a
    // list.
    auto *add = card->findChild<QPushButton *>("addToEnterprise");
    QVERIFY(add && add->isVisible());
    QTest::mouseClick(add, Qt::LeftButton);
    QPointer<DialogSheet> sheet = waitSheet(shown.page, "createApplicationDialog");
    QVERIFY(sheet);
    drainEvents();
    QScrollArea *body = bodyOf(sheet);
    QVERIFY(body);
    QVERIFY2(body->widget()->width() <= body->viewport()->width(),
             qPrintable(QString("%1 in %2").arg(body->widget()->width()).arg(body->viewport()->width())));
    for (FieldBox *field : sheet->findChildren<FieldBox *>())
        QVERIFY(withinBody(sheet, field));
    QVERIFY(withinBody(sheet, sheet->findChild<QWidget *>("iconTile")));
    auto *fixedName = sheet->findChild<QLabel *>("fixedEnterpriseName");
    QVERIFY(fixedName);
    QVERIFY(fixedName->text().endsWith(QChar(0x2026)));
    // The cut name keeps the full text in its tooltip.
    QVERIFY(fixedName->toolTip().contains("Savanes"));
    sheet->reject();
    // The sheet is a QPointer, so closes can see it go away.
    QVERIFY(closes(sheet));

    // From the top bar: the list's long names end with "…".
    click(shown.page, "addApplication");
    sheet = waitSheet(shown.page, "createApplicationDialog");
    QVERIFY(sheet);
    drainEvents();
    body = bodyOf(sheet);
    QStringList shownNames;
    for (QLabel *l : sheet->findChildren<QLabel *>("enterpriseChoiceName"))
        shownNames << l->text();
    // The list holds both enterprises, the long name first, since "société" sorts before "zénith"
    // by character code.
    QCOMPARE(shownNames.size(), 2);
    QVERIFY2(shownNames.first().endsWith(QChar(0x2026)), qPrintable(shownNames.first()));
    QCOMPARE(shownNames.last(), QStringLiteral("Zénith"));

    // One enterprise offered, then none: "Description" keeps the height of
    // its label and editor, and the dialog ends under its content.
    auto *description = sheet->findChild<QPlainTextEdit *>("applicationDescription");
    auto *field = qobject_cast<FieldBox *>(description->parentWidget());
    QVERIFY(field);
    auto *frame = sheet->findChild<QFrame *>("sheet");
    auto *search = sheet->findChild<QLineEdit *>("enterpriseSearch");
    // The three queries leave two, one and no choices offered.
    for (const char *query : {"", "zénith", "introuvable"}) {
        search->setText(QString::fromUtf8(query));
        drainEvents();
        QLabel *caption = nullptr;
        for (QLabel *l : field->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Description"))
                caption = l;
        QVERIFY(caption);
        // The Description field is no taller than its editor and label plus 14 px of spacing,
        // however many choices sit above it.
        QVERIFY2(
            field->height() <= description->height() + caption->height() + 14,
            qPrintable(QString("%1: field %2, editor %3").arg(query).arg(field->height()).arg(description->height())));
        // A press just under the label reaches the editor.
        const QPoint under = caption->mapTo(field, QPoint(caption->width() / 2, caption->height() + 2));
        // The point 2 px below the label must land in the editor or one of its children.
        QWidget *hit = field->childAt(under);
        QVERIFY2(hit && (hit == description || description->isAncestorOf(hit)),
                 qPrintable(QString("%1: %2 at %3,%4; editor at %5, caption %6 high")
                                .arg(query, hit ? hit->metaObject()->className() : "nothing")
                                .arg(under.x())
                                .arg(under.y())
                                .arg(description->y())
                                .arg(caption->height())));
        auto *tile = sheet->findChild<QWidget *>("iconTile");
        auto *save = sheet->findChild<QPushButton *>("saveApplication");
        const int gap = save->mapTo(frame, QPoint(0, 0)).y() - tile->mapTo(frame, QPoint(0, tile->height())).y();
        // No more than 40 px between the icon tile and the buttons, and no vertical scroll: the
        // dialog ends under its content.
        QVERIFY2(gap <= 40, qPrintable(QString("%1: %2 px between the icon and the buttons").arg(query).arg(gap)));
        QCOMPARE(body->verticalScrollBar()->maximum() > 0, false);
    }
    sheet->reject();
}

void TestApplicationsPage::quietCancelButtons()
{
    Served w;
    Shown shown(w, 9);
    click(shown.page, "addApplication");
    DialogSheet *sheet = waitSheet(shown.page, "createApplicationDialog");
    QVERIFY(sheet);
    drainEvents();
    // secondaryLookFault returns an empty string when the button has the quiet secondary look.
    QCOMPARE(secondaryLookFault(sheet, sheet->findChild<QPushButton *>("cancelApplication")), QString());
    click(sheet, "iconTile");
    DialogSheet *picker = waitSheet(shown.page, "iconPicker");
    QVERIFY(picker);
    drainEvents();
    QCOMPARE(secondaryLookFault(picker, picker->findChild<QPushButton *>("cancelIcon")), QString());
    picker->reject();
    QTRY_VERIFY(!visibleSheet(shown.page, "iconPicker"));
    sheet->reject();
    QTRY_VERIFY(!visibleSheet(shown.page, "createApplicationDialog"));

    QWidget *row = nullptr;
    // Takes the last visible application row; which one does not matter for the cancel button's
    // look.
    for (QWidget *r : shown.page->findChildren<QWidget *>("applicationRow"))
        if (!hiddenUnder(r, shown.page))
            row = r;
    QVERIFY(row);
    click(row, "deleteApplication");
    DialogSheet *confirm = waitSheet(shown.page, "deleteApplicationDialog");
    QVERIFY(confirm);
    drainEvents();
    QPushButton *cancel = nullptr;
    // The delete dialog's cancel button is found by its text.
    for (QPushButton *b : confirm->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Annuler"))
            cancel = b;
    QCOMPARE(secondaryLookFault(confirm, cancel), QString());
    confirm->reject();
}

// The icon tile reached by Tab shows the keyboard's ring over its edge and
// nothing else: no box of the style's inside it.
void TestApplicationsPage::iconTileShowsOneMark()
{
    // theme::install sets the application's style sheet for the rest of the run, which is why this
    // test runs last.
    theme::install();
    Served w;
    Shown shown(w, 9);
    click(shown.page, "addApplication");
    DialogSheet *sheet = waitSheet(shown.page, "createApplicationDialog");
    QVERIFY(sheet);
    drainEvents();
    QApplication::setActiveWindow(sheet);
    auto *tile = sheet->findChild<QPushButton *>("iconTile");
    // Waits until focus rests on another widget, so the grab below shows the tile unfocused.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != tile);
    // Only the tile's inside, 4 px in from each edge, is compared; the keyboard ring may show
    // outside that band.
    const QRect inside = tile->rect().adjusted(4, 4, -4, -4);
    const QImage unfocused = tile->grab(inside).toImage();
    tile->setFocus(Qt::MouseFocusReason);
    // A mouse focus then Backtab and Tab brings focus back to the tile by keyboard, which is what
    // draws the ring.
    QTest::keyClick(tile, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), tile);
    QVERIFY(keyMarked(tile));
    // The inside is unchanged from the unfocused grab, so no extra box was drawn within the ring.
    QCOMPARE(tile->grab(inside).toImage(), unfocused);
    sheet->reject();
}

QTEST_MAIN(TestApplicationsPage)
#include "tst_applications_page.moc"
