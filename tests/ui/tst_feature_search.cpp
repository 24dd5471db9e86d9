// The feature search: which entries and catalogue rows a query finds, and
// how the results panel of the frame opens, is chosen from and is
// dismissed.
#include "shell/desktop_layout.h"
#include "shell/feature_search.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Checks FeatureSearch::search against a DesktopLayoutModel built from fixed arguments, then
// drives a shown DesktopLayout with keyboard and mouse to check the results panel. The helpers
// enterprise(), partner() and app() build the arguments that each data row needs. Frame owns the
// layout and records what it hands on through onNavigate and ctx.pushPage, which the tests compare
// against their expectations. DesktopLayoutArgs is registered as a metatype so QFETCH can carry it
// as a data column. The panel is null until typed text finds something, so the panel tests type
// into the search field first.
Q_DECLARE_METATYPE(DesktopLayoutArgs)

namespace {

// owner decides whether the Rapports entry shows locked: for a non-owner it is found as "Rapports
// • Bloqués". website decides whether the website entry can be found at all.
DesktopLayoutArgs enterprise(bool owner = true, bool website = false)
{
    DesktopLayoutArgs args;
    args.currentSectionId = QStringLiteral("dashboard");
    args.displayName = QStringLiteral("Awa");
    args.email = QStringLiteral("awa@example.com");
    args.enterpriseName = QStringLiteral("Koné Services");
    args.isOwner = owner;
    args.showWebsite = website;
    return args;
}

// The id is "app_" plus id, so the query "app_" matches every application through its id. A
// blocked one gets the lock icon, the locked flag and the label suffix: app("b", "Stock", true) is
// labelled "Stock • Bloquée".
NavigationItem app(const QString &id, const QString &name, bool blocked = false)
{
    NavigationItem item;
    item.id = QStringLiteral("app_") + id;
    item.label = blocked ? name + QStringLiteral(" • Bloquée") : name;
    item.icon = blocked ? QStringLiteral("lock_rounded") : QStringLiteral("apps");
    item.locked = blocked;
    return item;
}

// setupLocked is passed to the layout as is; the "partner under the set-up lock" row expects no
// result for "app_".
DesktopLayoutArgs partner(const QList<NavigationItem> &apps = {}, bool setupLocked = false)
{
    DesktopLayoutArgs args;
    args.partnerMode = true;
    args.currentSectionId = QStringLiteral("configuration");
    args.displayName = QStringLiteral("Jean");
    args.email = QStringLiteral("jean@client.ci");
    args.applicationItems = apps;
    args.setupLocked = setupLocked;
    return args;
}

// Keeps titles in result order, so each expected list checks the order as well as the content.
QStringList titles(const QList<SearchResult> &results)
{
    QStringList out;
    for (const SearchResult &r : results)
        out << r.title;
    return out;
}

// The frame in its own window, with a button as its page so that a click
// that gets through to the page would show.
struct Frame {
    UiContext ctx;
    // Pages handed to ctx.pushPage. The destructor deletes them only after the layout is gone.
    QList<QWidget *> pushed;
    QStringList navigations;
    // The click handler counts in pageClicks, so a dismissing click that reached the page would
    // leave it non-zero.
    QPushButton *page = new QPushButton(QStringLiteral("Page"));
    int pageClicks = 0;
    std::unique_ptr<DesktopLayout> layout;

    explicit Frame(const DesktopLayoutArgs &args)
    {
        // ctx's callbacks are filled in before the layout is built from ctx. The assistant
        // factory's "assistant" label is what choosingAResult recognises.
        ctx.pushPage = [this](QWidget *w) { pushed << w; };
        ctx.makeAssistantPage = [] { return new QLabel(QStringLiteral("assistant")); };
        QObject::connect(page, &QPushButton::clicked, [this] { ++pageClicks; });
        layout = std::make_unique<DesktopLayout>(page, args, ctx);
        layout->onNavigate = [this](const QString &id) { navigations << id; };
        // A fixed size keeps the panel's geometry predictable: it is expected at x = 1280 − 24 −
        // 320 = 936, y = 80.
        layout->resize(1280, 800);
        layout->show();
        // Only a warning: a test that needs the window exposed fails on its own checks instead.
        if (!QTest::qWaitForWindowExposed(layout.get()))
            qWarning("the frame was not exposed");
        // Focus in the line edit, so typed keys reach the search field and the focus check after
        // typing holds.
        edit()->setFocus();
    }
    ~Frame()
    {
        layout.reset();
        qDeleteAll(pushed);
    }

    QLineEdit *edit() const { return layout->searchField()->lineEdit(); }
    SearchResultsPanel *panel() const { return layout->searchField()->panel(); }
    void type(const QString &text) { QTest::keyClicks(edit(), text); }

    // Matches a panel row by exact title and returns nullptr when none matches. The panel must be
    // open, since panel() is null otherwise.
    SearchResultItem *row(const QString &title) const
    {
        for (SearchResultItem *item : panel()->items()) {
            if (item->result().title == title)
                return item;
        }
        return nullptr;
    }

    // A click at a point of the window, delivered to whatever is there.
    void clickAt(QPoint pos)
    {
        // childAt returns the topmost visible child at pos, so a widget covering the spot receives
        // the click, in its own coordinates.
        QWidget *target = layout->childAt(pos);
        // A failing QVERIFY here returns from clickAt only, and the caller's later checks still
        // run.
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(layout.get(), pos));
    }
};

} // namespace

class TestFeatureSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogue()
    {
        const QList<SearchableFeature> rows = searchableFeatures();
        // Pins the catalogue: 35 rows with fixed first and last titles, none routed to configs,
        // notifications or website.
        QCOMPARE(rows.size(), 35);
        QCOMPARE(rows.first().title, QStringLiteral("Revenus entrants"));
        QCOMPARE(rows.last().title, QStringLiteral("Changer le mot de passe"));
        QStringList toAssistant;
        for (const SearchableFeature &f : rows) {
            if (f.route == QLatin1String("ai"))
                toAssistant << f.title;
            // The row's title is the failure message, so the offending row is named.
            QVERIFY2(f.route != QLatin1String("configs") && f.route != QLatin1String("notifications")
                         && f.route != QLatin1String("website"),
                     qPrintable(f.title));
        }
        // Exactly these three rows, in this order, route to the assistant ("ai").
        QCOMPARE(toAssistant,
                 (QStringList{"Brivane AI", QStringLiteral("Analyse financière"), "Exporter une analyse IA"}));
    }

    void results_data()
    {
        QTest::addColumn<DesktopLayoutArgs>("args");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("entryResults"); // how many of them, first, come from the sidebar

        // Leading and trailing spaces are dropped and case is ignored; all four hits come from the
        // catalogue.
        QTest::newRow("kpi in capitals with spaces")
            << enterprise() << QStringLiteral("  KPI ")
            << QStringList{"Revenus entrants", QStringLiteral("Montant restant à recevoir"),
                           QStringLiteral("Sorties de trésorerie"), QStringLiteral("Projets réalisés")}
            << 0;
        // "billing" finds the Dépenses entry by its id but no catalogue row through a route.
        QTest::newRow("a route is not searched in the catalogue")
            << enterprise() << QStringLiteral("billing") << QStringList{QStringLiteral("Dépenses")} << 1;
        QTest::newRow("entry first, then a keyword row")
            << enterprise() << QStringLiteral("dashboard")
            << QStringList{"Dashboard", QStringLiteral("Activité récente")} << 1;
        // Without the accent nothing matches: accents are not folded away.
        QTest::newRow("accents count") << enterprise() << QStringLiteral("depense") << QStringList() << 0;
        // Accented capitals still match lower-case accented text, giving the entry plus three
        // catalogue rows.
        QTest::newRow("accented capitals")
            << enterprise() << QStringLiteral("DÉPENSES")
            << QStringList{QStringLiteral("Dépenses"), QStringLiteral("Sorties de trésorerie"),
                           QStringLiteral("Rapport dépenses"), QStringLiteral("Filtrer les dépenses")}
            << 1;
        // Only two of the three assistant rows match, since "Brivane AI" holds no "ia".
        QTest::newRow("ia") << enterprise() << QStringLiteral("ia")
                            << QStringList{QStringLiteral("Analyse financière"), "Exporter une analyse IA"} << 0;
        QTest::newRow("inner spaces are part of the query")
            << enterprise() << QStringLiteral("mot passe") << QStringList{"Changer le mot de passe"} << 0;
        // The website entry is found by keyword only when showWebsite is set; the next row hides
        // it and finds nothing.
        QTest::newRow("website keyword when shown") << enterprise(true, true) << QStringLiteral("site internet")
                                                    << QStringList{QStringLiteral("Site de l\u2019entreprise")} << 1;
        QTest::newRow("website keyword when hidden")
            << enterprise(true, false) << QStringLiteral("site internet") << QStringList() << 0;
        // The locked entry is still found, first, followed by eight catalogue rows (nine titles,
        // entryResults 1).
        QTest::newRow("non-owner: locked entry and the report rows")
            << enterprise(false) << QStringLiteral("rapport")
            << QStringList{QStringLiteral("Rapports • Bloqués"),
                           "Rapport partenaires",
                           QStringLiteral("Rapport employés"),
                           "Rapport fondateurs",
                           QStringLiteral("Rapport dépenses"),
                           "Nouveau rapport",
                           "Rechercher un rapport",
                           "Exporter un rapport",
                           "Exporter le rapport de distributions"}
            << 1;
        // Partner mode searches no catalogue: "rapport" finds nothing unless an application
        // carries it.
        QTest::newRow("partner: no catalogue")
            << partner({app("a", "Caisse")}) << QStringLiteral("rapport") << QStringList() << 0;
        QTest::newRow("partner: application named with it")
            << partner({app("a", "Rapport mensuel")}) << QStringLiteral("rapport") << QStringList{"Rapport mensuel"}
            << 1;
        // Blocked applications are found too, with their locked label; both are entries.
        QTest::newRow("partner: every application, blocked ones too")
            << partner({app("a", "Caisse"), app("b", "Stock", true)}) << QStringLiteral("app_")
            << QStringList{"Caisse", QStringLiteral("Stock • Bloquée")} << 2;
        QTest::newRow("partner under the set-up lock")
            << partner({}, true) << QStringLiteral("app_") << QStringList() << 0;
        // The partner's Configuration entry is found by the keyword ADMIN, ignoring case.
        QTest::newRow("partner entry keyword")
            << partner() << QStringLiteral("ADMIN") << QStringList{"Configuration"} << 1;
        // Spaces alone count as an empty query.
        QTest::newRow("blank query") << enterprise() << QStringLiteral("   ") << QStringList() << 0;
    }

    void results()
    {
        QFETCH(DesktopLayoutArgs, args);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QFETCH(int, entryResults);
        const QList<SearchResult> found = FeatureSearch::search(query, DesktopLayoutModel(args));
        QCOMPARE(titles(found), expected);
        // Entries must come first: isNavigation is true exactly for the first entryResults
        // results, for example both partner applications.
        for (int i = 0; i < found.size(); ++i)
            QCOMPARE(found.at(i).isNavigation, i < entryResults);
    }

    void resultsCarryRouteAndIcon()
    {
        const QList<SearchResult> found =
            FeatureSearch::search(QStringLiteral("rapport"), DesktopLayoutModel(enterprise(false)));
        // Equality covers title, route, icon and isNavigation. The locked entry carries
        // lock_outline and the reports route, while the first catalogue row routes to partners.
        QCOMPARE(found.first(), (SearchResult{QStringLiteral("Rapports • Bloqués"), "reports", "lock_outline", true}));
        QCOMPARE(found.at(1), (SearchResult{"Rapport partenaires", "partners", "picture_as_pdf", false}));
    }

    // ------------------------------------------------------------ the panel

    void typingOpensThePanelUnderTheTopBar()
    {
        Frame frame(enterprise());
        QVERIFY(!frame.panel());
        frame.type(QStringLiteral("KPI"));
        QVERIFY(frame.panel());
        // The four KPI catalogue rows, none of them an entry.
        QCOMPARE(frame.panel()->items().size(), 4);
        for (SearchResultItem *item : frame.panel()->items())
            QVERIFY(!item->result().isNavigation); // drawn with "Fonctionnalité"
        QVERIFY(frame.panel()->findChild<QLabel *>(QStringLiteral("searchResultsHeading")));
        QCOMPARE(frame.panel()->findChild<QLabel *>(QStringLiteral("searchResultsHeading"))->text(),
                 QStringLiteral("Résultats de recherche"));
        // Waits out the opening animation so the geometry is read at rest.
        QTRY_VERIFY(!frame.panel()->isAnimating());
        const QPoint topLeft = frame.panel()->mapTo(frame.layout.get(), QPoint());
        QCOMPARE(topLeft, QPoint(1280 - 24 - 320, 80));
        QCOMPARE(frame.panel()->width(), 320);
        // Opening the panel leaves the keyboard focus in the field.
        QCOMPARE(QApplication::focusWidget(), frame.edit());

        // Each change replaces the panel; a query without results closes it.
        SearchResultsPanel *first = frame.panel();
        // "KPI x" finds nothing, so the panel closes; Backspace returns to "KPI " and a new panel
        // object.
        frame.type(QStringLiteral(" x"));
        QVERIFY(!frame.panel());
        QTest::keyClick(frame.edit(), Qt::Key_Backspace);
        QVERIFY(frame.panel());
        QVERIFY(frame.panel() != first);
        // Enter does nothing more than a text field does.
        QTest::keyClick(frame.edit(), Qt::Key_Return);
        QVERIFY(frame.panel());
        // Enter leaves the text and navigates nowhere.
        QCOMPARE(frame.edit()->text(), QStringLiteral("KPI "));
        QVERIFY(frame.navigations.isEmpty());
        // Emptying the text with the keyboard closes the panel.
        frame.edit()->selectAll();
        QTest::keyClick(frame.edit(), Qt::Key_Backspace);
        QVERIFY(!frame.panel());
    }

    void nothingFoundOpensNoPanel()
    {
        Frame frame(enterprise());
        frame.type(QStringLiteral("depense"));
        QVERIFY(!frame.panel());
    }

    void choosingAResult_data()
    {
        QTest::addColumn<DesktopLayoutArgs>("args");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        // navigations is what onNavigate should receive; assistant says whether a page was pushed
        // instead.
        QTest::addColumn<QStringList>("navigations");
        QTest::addColumn<bool>("assistant");
        QTest::newRow("entry") << enterprise() << QStringLiteral("billing") << QStringLiteral("Dépenses")
                               << QStringList{"billing"} << false;
        // A catalogue row navigates to its route: "Projets réalisés" goes to dashboard.
        QTest::newRow("catalogue row") << enterprise() << QStringLiteral("kpi") << QStringLiteral("Projets réalisés")
                                       << QStringList{"dashboard"} << false;
        QTest::newRow("assistant row") << enterprise() << QStringLiteral("ia") << QStringLiteral("Analyse financière")
                                       << QStringList() << true;
        QTest::newRow("other assistant row") << enterprise() << QStringLiteral("ia")
                                             << QStringLiteral("Exporter une analyse IA") << QStringList() << true;
        // The main page refuses it; the frame only hands it on.
        QTest::newRow("locked entry of a non-owner")
            << enterprise(false) << QStringLiteral("rapport") << QStringLiteral("Rapports • Bloqués")
            << QStringList{"reports"} << false;
        // A partner application navigates to its own "app_" id.
        QTest::newRow("partner application") << partner({app("a", "Caisse")}) << QStringLiteral("cai")
                                             << QStringLiteral("Caisse") << QStringList{"app_a"} << false;
    }

    void choosingAResult()
    {
        QFETCH(DesktopLayoutArgs, args);
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QStringList, navigations);
        QFETCH(bool, assistant);
        Frame frame(args);
        frame.type(query);
        QVERIFY(frame.panel());
        SearchResultItem *row = frame.row(title);
        QVERIFY(row);
        // Clicking a row closes the panel and empties the field, whichever way the result is
        // handed on.
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(!frame.panel());
        QVERIFY(frame.edit()->text().isEmpty());
        QCOMPARE(frame.navigations, navigations);
        // Assistant rows push the factory's page and navigate nowhere; the other rows push
        // nothing.
        QCOMPARE(frame.pushed.size(), assistant ? 1 : 0);
        if (assistant)
            QCOMPARE(qobject_cast<QLabel *>(frame.pushed.first())->text(), QStringLiteral("assistant"));
    }

    void clickOutsideTheRowsOnlyDismisses_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("search field") << QStringLiteral("field");
        QTest::newRow("page") << QStringLiteral("page");
        QTest::newRow("sidebar entry") << QStringLiteral("entry");
        QTest::newRow("bell") << QStringLiteral("bell");
        QTest::newRow("panel heading") << QStringLiteral("heading");
    }

    // Every spot, even the panel's own heading, only closes the panel and clears the text. No
    // navigation, page click or pushed page follows.
    void clickOutsideTheRowsOnlyDismisses()
    {
        QFETCH(QString, where);
        Frame frame(enterprise());
        frame.type(QStringLiteral("rapport"));
        QVERIFY(frame.panel());
        // Waits for the panel to settle so the heading's position is final before it is clicked.
        QTRY_VERIFY(!frame.panel()->isAnimating());
        QWidget *spot = where == QLatin1String("field")   ? static_cast<QWidget *>(frame.layout->searchField())
                        : where == QLatin1String("page")  ? frame.page
                        : where == QLatin1String("entry") ? frame.layout->entryWidget(QStringLiteral("partners"))
                        : where == QLatin1String("bell")
                            ? frame.layout->notificationButton()
                            : frame.panel()->findChild<QLabel *>(QStringLiteral("searchResultsHeading"));
        QVERIFY(spot);
        // Clicks the spot's centre through the frame window, so whatever covers that point
        // receives the click.
        frame.clickAt(spot->mapTo(frame.layout.get(), spot->rect().center()));
        QVERIFY(!frame.panel());
        QVERIFY(frame.edit()->text().isEmpty());
        QVERIFY(frame.navigations.isEmpty());
        QCOMPARE(frame.pageClicks, 0);
        QVERIFY(frame.pushed.isEmpty());
    }

    void clearButtonEmptiesTheField()
    {
        Frame frame(enterprise());
        // The clear button shows only while the field holds text.
        QVERIFY(frame.layout->searchField()->clearButton()->isHidden());
        frame.type(QStringLiteral("rap"));
        QVERIFY(!frame.layout->searchField()->clearButton()->isHidden());
        // Clicking it empties the field, closes the panel and hides the button again.
        frame.layout->searchField()->clearButton()->click();
        QVERIFY(!frame.panel());
        QVERIFY(frame.edit()->text().isEmpty());
        QVERIFY(frame.layout->searchField()->clearButton()->isHidden());
    }

    void closingTheFrameRemovesThePanel()
    {
        QWidget window;
        window.resize(1280, 800);
        auto frame = std::make_unique<Frame>(enterprise());
        // The layout is put inside another window; its panel's overlay then hangs under that
        // window, not under the layout.
        frame->layout->setParent(&window);
        frame->layout->resize(1280, 800);
        frame->layout->show();
        window.show();
        frame->type(QStringLiteral("rapport"));
        QVERIFY(frame->panel());
        // QPointer becomes null once the overlay is deleted.
        QPointer<QWidget> overlay = frame->panel()->parentWidget();
        QCOMPARE(overlay->parentWidget(), &window);
        frame.reset();
        // Destroying the frame must take the overlay with it. QTRY_VERIFY lets that deletion
        // happen in a later pass of the event loop.
        QTRY_VERIFY(!overlay);
    }
};

QTEST_MAIN(TestFeatureSearch)
#include "tst_feature_search.moc"
