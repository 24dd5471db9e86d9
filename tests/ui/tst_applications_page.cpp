// The applications page over the embedded store with its access rules: the
// enterprises each user sees, their order, search and counters, the icon
// catalogue, the create and edit dialogs, the block toggle and deletion.
#include "applications/application_config_admin_model.h"
#include "support/policed_world.h"

#include <QTest>

namespace {

QStringList names(const QList<EnterpriseData> &list)
{
    QStringList out;
    for (const EnterpriseData &e : list)
        out << e.name;
    return out;
}

std::unique_ptr<ApplicationConfigAdminModel> modelOf(PolicedWorld &w)
{
    return std::make_unique<ApplicationConfigAdminModel>(*w.ctx.firestore, *w.apps, PolicedWorld::kOperator,
                                                        w.t.clock);
}

// The operator serves six linked enterprises: alpha and Beta with three
// applications, Delta with two blocked ones, Gamma with one, zeta and éco
// with none.
struct Served : PolicedWorld {
    Served()
    {
        enterprise("ent-a", "alpha", "commerce", "p-a");
        enterprise("ent-b", "Beta", "  ", "p-b");
        enterprise("ent-d", "Delta", "", "p-d");
        enterprise("ent-g", "Gamma", "santé", "p-g");
        enterprise("ent-z", "zeta", "commerce", "p-z");
        enterprise("ent-e", "éco", "", "p-e");
        for (const QString &e : {QStringLiteral("a"), QStringLiteral("b")})
            for (int i = 1; i <= 3; ++i)
                application(e + QString::number(i), "ent-" + e, "App " + QString::number(i));
        application("d1", "ent-d", "Caisse", true);
        application("d2", "ent-d", "Stock", true);
        application("g1", "ent-g", "Agenda", false, "vodarado_rounded");
        signInOperator();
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
};

void TestApplicationsPage::orderFilterAndCounters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all: by count, then lower-cased name by character code")
        << QString() << QStringList{"alpha", "Beta", "Delta", "Gamma", "zeta", "éco"};
    QTest::newRow("trimmed, any case") << QStringLiteral("  ALPHA ") << QStringList{"alpha"};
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
    QCOMPARE(names(model->shownEnterprises()), shown);
    // The counters ignore the search; the operator's own enterprise is
    // never listed.
    const auto c = model->counts();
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
    QCOMPARE(ApplicationConfigAdminModel::countLine(0), QStringLiteral("Aucune application configurée"));
    QCOMPARE(ApplicationConfigAdminModel::countLine(1), QStringLiteral("1 application configurée"));
    QCOMPARE(ApplicationConfigAdminModel::countLine(model->applicationsOf("ent-d").size()),
             QStringLiteral("2 applications configurées"));
    QVERIFY(!model->hasActive("ent-d")); // all blocked: the red marker
    QVERIFY(!model->hasActive("ent-z")); // none
    QVERIFY(model->hasActive("ent-g"));
    QCOMPARE(ApplicationConfigAdminModel::sectorText(""), QStringLiteral("Sans secteur"));
    QCOMPARE(ApplicationConfigAdminModel::sectorText("  "), QStringLiteral("  "));
    // The create dialog's search tests each field alone.
    QCOMPARE(names(model->offeredEnterprises("mma ent-g")), QStringList{});
    QCOMPARE(names(model->offeredEnterprises("ENT-G")), QStringList{"Gamma"});
}

void TestApplicationsPage::iconCatalogue_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("display name") << QStringLiteral("inventory 2") << QStringList{"inventory_2_rounded"};
    QTest::newRow("every name") << QStringLiteral(" Rounded ") << ApplicationConfig::iconNames();
    QTest::newRow("business") << QStringLiteral("business") << QStringList{"vodarado_rounded"};
    QTest::newRow("empty") << QString() << ApplicationConfig::iconNames();
}

void TestApplicationsPage::iconCatalogue()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    QCOMPARE(ApplicationConfigAdminModel::matchingIcons(query), found);
    QCOMPARE(ApplicationConfigAdminModel::iconColumns(420), 5);
    QCOMPARE(ApplicationConfigAdminModel::iconColumns(419), 4);
    QCOMPARE(ApplicationConfig::iconDisplayName("vodarado_rounded"), QStringLiteral("business"));
    QCOMPARE(ApplicationConfig::iconDisplayName("receipt_long_rounded"), QStringLiteral("receipt long"));
    QCOMPARE(ApplicationConfig::iconGlyph("vodarado_rounded"), QStringLiteral("business"));
    QCOMPARE(ApplicationConfig::iconGlyph("inventory_2_rounded"), QStringLiteral("inventory_2"));
    QCOMPARE(ApplicationConfig::iconGlyph("rocket_rounded"), QStringLiteral("apps"));
}

void TestApplicationsPage::whoSeesWhat()
{
    {
        // The operator with no linked enterprise.
        PolicedWorld w;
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
        w.enterprise("own", "Maison", "bois");
        w.application("o1", "own", "Atelier");
        w.signIn("own@owner.test");
        auto model = modelOf(w);
        await(model->load());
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
    model->draft() = {QStringLiteral("   "), QStringLiteral("d"), QStringLiteral("https://x.test")};
    QVERIFY(!await(model->create("ent-z", "apps_rounded")));
    QCOMPARE(model->error().value_or(QString()), ApplicationConfigAdminModel::kInvalidCreate);
    model->draft() = {QStringLiteral("Caisse"), QStringLiteral(""), QStringLiteral("caisse.test")};
    QVERIFY(!await(model->create("", "apps_rounded")));

    // A refused write keeps the draft and says why.
    w.refuse("EnterpriseApplications", true);
    QVERIFY(!await(model->create("ent-z", "web_rounded")));
    QVERIFY(model->error().value_or(QString()).startsWith("Failed to create application: "));
    QCOMPARE(model->draft().name, QStringLiteral("Caisse"));
    w.refuse("EnterpriseApplications", false);

    model->draft().name = QStringLiteral("  Caisse ");
    QVERIFY(await(model->create("ent-z", "web_rounded")));
    QVERIFY(!model->error());
    QCOMPARE(model->draft().name, QString());
    QCOMPARE(model->draft().url, QString());
    const QList<ApplicationConfig> apps = model->applicationsOf("ent-z");
    QCOMPARE(apps.size(), 1);
    QCOMPARE(apps.first().name, QStringLiteral("Caisse"));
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
    QCOMPARE(model->applicationsOf("ent-z").first().name, QStringLiteral("Ancien"));
    w.refuse("EnterpriseApplications", false);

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
    QCOMPARE(await(model->toggleBlocked(g1)).value_or(QString()), QStringLiteral("Application bloquée."));
    QVERIFY(w.t.read("EnterpriseApplications", "g1").value("isBlocked").toBool());
    QVERIFY(!model->hasActive("ent-g"));
    QCOMPARE(model->counts().blocked, 3);
    QCOMPARE(await(model->toggleBlocked(model->applicationsOf("ent-g").first())).value_or(QString()),
             QStringLiteral("Application débloquée."));

    w.refuse("EnterpriseApplications", true);
    QVERIFY(!await(model->toggleBlocked(g1)));
    await(model->remove("g1"));
    QVERIFY(model->error().value_or(QString()).startsWith("Failed to delete application: "));
    QCOMPARE(model->applicationsOf("ent-g").size(), 1);
    w.refuse("EnterpriseApplications", false);
    await(model->remove("g1"));
    QVERIFY(model->applicationsOf("ent-g").isEmpty());
    QVERIFY(!await(w.t.database->get("EnterpriseApplications", "g1")).exists);
}

QTEST_MAIN(TestApplicationsPage)
#include "tst_applications_page.moc"
