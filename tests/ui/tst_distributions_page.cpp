// The distributions page over the embedded store: its states (no
// enterprise, no partners, shares that do not total 100, a payment that
// cannot be distributed), the search and the filter, the payment cards'
// lines, the ring under the pointer, the export, and its route.
#include "distributions/distribution_cards.h"
#include "distributions/distribution_charts.h"
#include "distributions/distributions_page.h"
#include "documents/pdf_export_service.h"
#include "kit/elided_label.h"
#include "shell/home_page.h"
#include "support/database_decorator.h"
#include "support/page_fixture.h"
#include "support/shown_text.h"
#include "support/record_fixtures.h"
#include "support/test_backends.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QToolButton>

using namespace distribution;

namespace {

// Holds the test store and page context from PageFixture. The constructor signs in "owner", linked
// to enterprise "ent1" but with no enterprise stored, so a page built at once lands on the
// no-enterprise error until enterprise() is called.
struct Fixture : PageFixture {
    Fixture()
    {
        // Signed in, with no enterprise yet.
        t.accounts.user = AuthUser{"owner", std::nullopt, std::nullopt};
        // The user record only points at "ent1". The enterprise and its founders exist only once
        // enterprise() writes them, which is why tests may call it after the page is built and
        // then retry or refresh.
        t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
    }

    // Writes the enterprise owned by the signed-in user, with these employees as founders. Called
    // again with other shares, it changes what the next reload reads, but not a page that has
    // already loaded.
    void enterprise(const QList<Employee> &employees) { storeOwnedEnterprise(t, employees); }
    // Stores the partner in "Partenaires" keyed by its own id, in the shape the page reads back
    // through toMap().
    void add(const Partner &p) { t.put("Partenaires", p.id, p.toMap()); }
};

// A and B 30 % each, the product founder 40 %.
QList<Employee> team()
{
    // The ids matter to the tests: "a" is used as a project manager, "b" as a founder introducer,
    // and "brv" is the product founder whose line reads "Part Brivane". Its 40 % is what feeds the
    // operating and fund rows.
    return {teamMember("a", "Awa Ndiaye", 30), teamMember("b", "Bakary Sow", 30), teamMember("brv", "Brivane", 40)};
}

// Loads run asynchronously, so tests poll this with QTRY_VERIFY. It is also true when the load
// ended in an error, as in noEnterprise.
bool loaded(DistributionsPage &page) { return !page.model().loading(); }

QString labelText(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Gathers every label with the name, in the order findChildren returns them. The comparisons below
// treat that order as the order on the page, for example founders, then the operating row, then
// the fund row.
QStringList texts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        out << label->text();
    return out;
}

// The page's metric tiles. Comparisons below expect four of them: total, realisation plus
// founders, product share and fund.
QStringList metricValues(QWidget *page) { return texts(page, QStringLiteral("metricValue")); }

// The partner cards shown (the search and the filter hide the others).
QList<PartnerCard *> cards(QWidget *page)
{
    QList<PartnerCard *> shown;
    // isVisibleTo(page) rather than isVisible(), because most tests never show the page. A card
    // hidden by the search or filter is still a child, so plain findChildren would count it.
    for (PartnerCard *card : page->findChildren<PartnerCard *>())
        if (card->isVisibleTo(page))
            shown << card;
    return shown;
}

// A missing box counts as not shown, so the check works whether or not the page ever built one.
bool emptyBoxShown(QWidget *page)
{
    auto *box = page->findChild<QWidget *>("emptyBox");
    return box && box->isVisibleTo(page);
}

} // namespace

// Each slot builds its own Fixture and page, so no store content or page state carries from one
// test to the next. Slots ending in _data feed rows to the slot of the same name.
class TestDistributionsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noEnterprise();
    void noPartners();
    void sharesNotTotalling100();
    void invalidPartnerUnderAnomalies();
    void searchAndFilter();
    void closedBeforeTheLoadEnds();
    void aLongListIsBuiltInSteps();
    void paymentLines_data();
    void paymentLines();
    void aPartnerWithoutPayments();
    void unreadableAmountFails();
    void readsGiveUpAfterTheirLimit();
    void ringUnderThePointer();
    void namesLeaveTheTipToTheirLine();
    void paymentBar();
    void exportWritesAndOpens();
    void exportFailureIsTold();
    void methodDialog();
    void ownerOnlyRoute();
    void figuresFitTheWindow_data();
    void figuresFitTheWindow();
};

void TestDistributionsPage::noEnterprise()
{
    Fixture f;
    // The Fixture has no enterprise yet, so this load is expected to end on the error text with a
    // retry button.
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    QCOMPARE(labelText(&page, "errorText"),
             QStringLiteral("Impossible de charger les distributions : Aucune entreprise configurée."));
    auto *retry = page.findChild<QPushButton *>("retryButton");
    QVERIFY(retry);
    QCOMPARE(retry->text(), QStringLiteral("Reessayer"));

    // Retry passes through loading and then shows the figures.
    f.enterprise(team());
    // The enterprise is written before the click, so the retried read finds it.
    retry->click();
    // Checked right after the click with no event loop run: the retry must put the model back into
    // loading synchronously, before the read completes.
    QVERIFY(page.model().loading());
    QTRY_VERIFY(loaded(page));
    QVERIFY(page.model().error().isEmpty());
    QVERIFY(page.findChild<QWidget *>("distributionsContent"));
}

void TestDistributionsPage::noPartners()
{
    Fixture f;
    f.enterprise(team());
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    // With no partners there is nothing to add up: all four tiles read zero, the list is empty and
    // the checks report complete shares and a balanced total.
    QCOMPARE(metricValues(&page), QStringList(4, QStringLiteral("0.00 FCFA")));
    QCOMPARE(labelText(&page, "paymentCount"), QStringLiteral("0 encaissement(s) analyses"));
    QCOMPARE(labelText(&page, "visibleCount"), QStringLiteral("0 / 0"));
    QVERIFY(emptyBoxShown(&page));
    QVERIFY(!page.findChild<QWidget *>("shareBanner"));
    QCOMPARE(texts(&page, "checkValue"), (QStringList{"100 %", "Equilibree", "0.00 FCFA"}));
    QCOMPARE(page.findChildren<QWidget *>("checkFails").size(), 0);
}

void TestDistributionsPage::sharesNotTotalling100()
{
    Fixture f;
    // 33.4 + 33.3 + 33.3 is 100 on paper, but adding the doubles in this order gives slightly
    // less. The page is expected to accept it within its tolerance.
    f.enterprise({teamMember("a", "Awa", 33.4), teamMember("b", "Bakary", 33.3), teamMember("brv", "Brivane", 33.3)});
    f.add(partnerOf("p1", "Kora", "Kora SARL", 1, {partnerPayment(100000.0, "2025-01-10")}));
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    // Equal in value, the three shares total just under 100 in this order
    // when added exactly; within the rules' tolerance they are complete.
    QVERIFY(!page.findChild<QWidget *>("shareBanner"));

    // Here the shares total 90. That is far outside any rounding tolerance, so the banner must
    // appear, the first check reads "90 %" and the second distribution is suspended.
    f.enterprise({teamMember("a", "Awa", 33.4), teamMember("b", "Bakary", 33.3), teamMember("brv", "Brivane", 23.3)});
    // The store changed after the load; only a refresh makes the page read the new shares.
    page.findChild<QToolButton *>("refreshButton")->click();
    QTRY_VERIFY(loaded(page));
    QVERIFY(page.findChild<QWidget *>("shareBanner"));
    QCOMPARE(labelText(&page, "shareBannerText"),
             QStringLiteral("Erreur de configuration: les parts des fondateurs doivent totaliser exactement 100 %. "
                            "La seconde repartition est suspendue."));
    QCOMPARE(texts(&page, "checkValue").first(), QStringLiteral("90 %"));
    QVERIFY(page.findChild<QWidget *>("checkLine0")->findChild<QWidget *>("checkFails"));
    // While the shares are suspended, each of the three founders shows zero, and neither the
    // operating row nor the fund row is built.
    QCOMPARE(texts(&page, "founderAmount"), QStringList(3, QStringLiteral("0.00 FCFA")));
    QVERIFY(!page.findChild<QWidget *>("operatingRow"));
    QVERIFY(!page.findChild<QWidget *>("fundRow"));

    // Complete shares: the product founder's part feeds the two rows.
    f.enterprise(team());
    page.findChild<QToolButton *>("refreshButton")->click();
    QTRY_VERIFY(loaded(page));
    // With team() the shares total 100 again. In the list expected next, 21000 is 30 % of the
    // 70000 product share and 28000 is 40 %. Of that 28000, 1400 (5 %) goes to the operating
    // company and 26600 to the fund.
    QVERIFY(!page.findChild<QWidget *>("shareBanner"));
    // 100000: realisation 20000, founders 2 × 5000, product share 70000;
    // the product founder's 40 % is 28000: 1400 to the operating company,
    // 26600 to the fund.
    QCOMPARE(texts(&page, "founderAmount"),
             (QStringList{"21000.00 FCFA", "21000.00 FCFA", "28000.00 FCFA", "1400.00 FCFA", "26600.00 FCFA"}));
    QVERIFY(page.findChild<QWidget *>("operatingRow"));
    // The second tile, 30000, is the 20000 realisation plus the founders' 2 × 5000. The last tile
    // is the 26600 fund amount.
    QCOMPARE(metricValues(&page), (QStringList{"100000.00 FCFA", "30000.00 FCFA", "70000.00 FCFA", "26600.00 FCFA"}));
}

void TestDistributionsPage::invalidPartnerUnderAnomalies()
{
    Fixture f;
    QList<Employee> many;
    // Sixteen founders at 6.25 total exactly 100, so the founder shares themselves are valid. What
    // is expected to fail is the payment, whose parts (sixteen founder parts, realisation and an
    // outside introduction) pass 100 %.
    for (int i = 0; i < 16; ++i)
        many.append(teamMember(QString::number(i), QStringLiteral("Membre %1").arg(i), 6.25));
    f.enterprise(many);
    Partner bad = partnerOf("bad", "Sahel Froid", "Sahel SA", 2, {partnerPayment(100000.0, "2025-01-10")});
    // An outside introducer adds an introduction part to this partner's payment. The "good"
    // partner has no payments, so it raises no anomaly.
    bad.referrerName = "Oumar";
    f.add(bad);
    f.add(partnerOf("good", "Kora", "Kora SARL", 1, {}));
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    // The second check reports the bad payment instead of "Equilibree".
    QCOMPARE(texts(&page, "checkValue").at(1), QStringLiteral("A verifier"));

    // The filter keeps only partners with an anomaly: one card of the two.
    page.findChild<QPushButton *>("anomaliesChip")->click();
    QCOMPARE(labelText(&page, "visibleCount"), QStringLiteral("1 / 2"));
    QCOMPARE(cards(&page).size(), 1);
    PartnerCard *card = cards(&page).first();
    // Payment cards are built only when a partner card is opened (paymentLines checks the list is
    // empty before). Opening is therefore needed before reading paymentCards().
    card->setOpen(true);
    QCOMPARE(card->paymentCards().size(), 1);
    PaymentCard *pay = card->paymentCards().first();
    QVERIFY(!pay->isValid());
    QCOMPARE(labelText(pay, "paymentState"), QStringLiteral("A VERIFIER"));
    QCOMPARE(labelText(pay, "paymentWarning"), QStringLiteral("Distribution impossible: le total depasse 100 %."));
    // The destination's line is the last one.
    QCOMPARE(texts(pay, "allocationLabel").last(), QStringLiteral("Part Brivane"));
    // With the distribution impossible, the last line is still listed but carries nothing.
    QCOMPARE(texts(pay, "allocationAmount").last(), QStringLiteral("0.00 FCFA"));
}

void TestDistributionsPage::searchAndFilter()
{
    Fixture f;
    f.enterprise(team());
    f.add(partnerOf("p1", "Kora Digital", "Kora SARL", 1, {partnerPayment(50000.0, "2025-01-10")}));
    f.add(partnerOf("p2", "Baobab", "KORALIS Group", 2, {partnerPayment(30000.0, "2025-01-11")}));
    f.add(partnerOf("p3", "Sahel", "Sahel SA", 3));
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    QCOMPARE(labelText(&page, "visibleCount"), QStringLiteral("3 / 3"));
    QVERIFY(!emptyBoxShown(&page));

    auto *search = page.findChild<QLineEdit *>("searchField");
    // "KOR " has upper case and a trailing space. It is expected to match "Kora Digital" by name
    // and "KORALIS Group" by company, but not Sahel. So the search ignores case, ignores outer
    // spaces and looks at the company too.
    QTest::keyClicks(search, QStringLiteral("KOR "));
    QCOMPARE(labelText(&page, "visibleCount"), QStringLiteral("2 / 3"));
    QStringList names;
    for (PartnerCard *c : cards(&page))
        names << c->name();
    // Calculation order: newest partner first.
    QCOMPARE(names, (QStringList{"Baobab", "Kora Digital"}));
    // Only the list is rebuilt: the field stays, so typing goes on.
    QCOMPARE(page.findChild<QLineEdit *>("searchField"), search);

    // No anomaly anywhere: the filter leaves the empty box.
    page.findChild<QPushButton *>("anomaliesChip")->click();
    QCOMPARE(labelText(&page, "visibleCount"), QStringLiteral("0 / 3"));
    QVERIFY(emptyBoxShown(&page));
    // A second click unchecks the filter, so the clear step below starts from the search alone.
    page.findChild<QPushButton *>("anomaliesChip")->click();

    // Clearing empties the field and the search.
    QAction *clear = search->findChild<QAction *>("clearSearch");
    // The clear action is visible only while the field holds text.
    QVERIFY(clear && clear->isVisible());
    clear->trigger();
    QCOMPARE(search->text(), QString());
    QCOMPARE(labelText(&page, "visibleCount"), QStringLiteral("3 / 3"));
    QVERIFY(!clear->isVisible());
    // Filtering never reloads.
    QVERIFY(!page.model().loading());

    // A reload keeps the search and the filter.
    search->setText(QStringLiteral("sahel"));
    // The filter is set as well, so both must survive the reload.
    page.findChild<QPushButton *>("anomaliesChip")->click();
    page.findChild<QToolButton *>("refreshButton")->click();
    QTRY_VERIFY(loaded(page));
    QCOMPARE(page.findChild<QLineEdit *>("searchField")->text(), QStringLiteral("sahel"));
    QVERIFY(page.findChild<QPushButton *>("anomaliesChip")->isChecked());
    // "sahel" matches only p3, which has no payments and so no anomaly. With the filter on,
    // nothing shows: 0 / 3.
    QCOMPARE(labelText(&page, "visibleCount"), QStringLiteral("0 / 3"));
}

void TestDistributionsPage::closedBeforeTheLoadEnds()
{
    Fixture f;
    f.enterprise(team());
    f.add(partnerOf("p1", "Kora", "Kora SARL", 1, {partnerPayment(100000.0, "2025-01-10")}));
    // Only the partners' read is held back, by 150, so the page is still loading when it is
    // deleted.
    f.db.delayFor = [](const QString &collection) { return collection == QLatin1String("Partenaires") ? 150 : 0; };
    // Allocated on the heap so it can be deleted while its read is still pending.
    auto *page = new DistributionsPage(f.ctx);
    QVERIFY(page->model().loading());
    delete page;
    // The late read ends on a page that is gone, and changes nothing.
    QVERIFY(f.db.waitQuiet());
}

void TestDistributionsPage::aLongListIsBuiltInSteps()
{
    Fixture f;
    f.enterprise(team());
    // Enough partners that the page does not build every card in one go.
    for (int i = 0; i < 400; ++i)
        f.add(partnerOf(QStringLiteral("p%1").arg(i), QStringLiteral("Partenaire %1").arg(i), QStringLiteral("Société"),
                        1));
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    // Right after loading, fewer than 400 cards exist: the rest are built in later steps.
    QVERIFY(page.findChildren<PartnerCard *>().size() < 400);
    // A search typed meanwhile holds for the cards built later.
    page.findChild<QLineEdit *>("searchField")->setText(QStringLiteral("partenaire 39"));
    QCOMPARE(labelText(&page, "visibleCount"), QStringLiteral("11 / 400"));
    // Once every card is built, the same 11 are the only visible ones, so the search was applied
    // to the late cards too.
    QTRY_COMPARE(page.findChildren<PartnerCard *>().size(), 400);
    QCOMPARE(cards(&page).size(), 11);
    QVERIFY(!emptyBoxShown(&page));
}

void TestDistributionsPage::paymentLines_data()
{
    // Each row sets the introducer, the manager id and the payment date, then gives the expected
    // line labels, their full details and the shown date.
    QTest::addColumn<QString>("referrerName");
    QTest::addColumn<bool>("referrerIsFounder");
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QString>("shownDate");

    // Manager "a" puts Awa Ndiaye on the realisation line. Founders a and b get one line each.
    // Oumar's introduction adds a line, and the product founder's part closes the list.
    QTest::newRow("outside introducer, founder manager")
        << "Oumar" << false << "a"
        << "2025-01-10" << QStringList{"Réalisation", "Fondateur", "Fondateur", "Introduction", "Part Brivane"}
        << QStringList{"Awa Ndiaye", "Awa Ndiaye", "Bakary Sow", "Oumar", "Solde de l entité"} << "10/01/2025";
    // With no introducer there is no introduction line. An id that matches no employee shows the
    // "not filled in" text in place of a name.
    QTest::newRow("no introduction, unknown manager")
        << "" << false << "ghost"
        << "2025-03-05" << QStringList{"Réalisation", "Fondateur", "Fondateur", "Part Brivane"}
        << QStringList{"Charge du projet non renseignee", "Awa Ndiaye", "Bakary Sow", "Solde de l entité"}
        << "05/03/2025";
    // A founder introducer with no name is shown as "Introducteur". An empty date is expected to
    // show as the epoch, 01/01/1970.
    QTest::newRow("founder introducer without a name, no date")
        << "" << true << ""
        << "" << QStringList{"Réalisation", "Fondateur", "Fondateur", "Introduction", "Part Brivane"}
        << QStringList{"Charge du projet non renseignee", "Awa Ndiaye", "Bakary Sow", "Introducteur",
                       "Solde de l entité"}
        << "01/01/1970";
}

void TestDistributionsPage::paymentLines()
{
    QFETCH(QString, referrerName);
    QFETCH(bool, referrerIsFounder);
    QFETCH(QString, manager);
    QFETCH(QString, date);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, details);
    QFETCH(QString, shownDate);

    Fixture f;
    f.enterprise(team());
    Partner p = partnerOf("p1", "Kora", "Kora SARL", 1, {partnerPayment(100000.0, date)});
    // An empty name leaves partnerOf's default introducer in place rather than setting an empty
    // one.
    if (!referrerName.isEmpty())
        p.referrerName = referrerName;
    p.referrerIsFounder = referrerIsFounder;
    // The founder introducer is always "b" when the row asks for one.
    if (referrerIsFounder)
        p.referrerFounderId = "b";
    // An empty manager keeps partnerOf's default, which the rows expect to read as not filled in.
    if (!manager.isEmpty())
        p.projectManagerId = manager;
    f.add(p);
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    PartnerCard *card = cards(&page).first();
    // Closed cards hold no payment cards: they are built on first opening.
    QVERIFY(!card->isOpen());
    QVERIFY(card->paymentCards().isEmpty());
    card->setOpen(true);
    PaymentCard *pay = card->paymentCards().first();
    QCOMPARE(texts(pay, "allocationLabel"), labels);
    QStringList shown;
    for (QLabel *d : pay->findChildren<QLabel *>("allocationDetail"))
        shown << shownToolTip(d); // the full detail (the label may be cut)
    QCOMPARE(shown, details);
    QCOMPARE(labelText(pay, "paymentDate"), shownDate);
    QCOMPARE(labelText(pay, "paymentState"), QStringLiteral("BASE DISTRIBUABLE"));
    // A payment that can be distributed has no warning label at all, not just an empty one.
    QVERIFY(!pay->findChild<QLabel *>("paymentWarning"));
}

void TestDistributionsPage::aPartnerWithoutPayments()
{
    Fixture f;
    f.enterprise(team());
    f.add(partnerOf("p1", "Kora", "Kora SARL", 1));
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    PartnerCard *card = cards(&page).first();
    // The subtitle counts the payments and totals them, showing zero for none.
    QCOMPARE(card->subtitle(), QStringLiteral("0 encaissement(s)  /  0.00 FCFA"));
    card->setOpen(true);
    QCOMPARE(labelText(card, "noPayment"), QStringLiteral("Aucun paiement recu."));
    card->setOpen(false);
    // Closing hides the body but keeps it as a child, so isVisibleTo is the check.
    QVERIFY(!card->findChild<QWidget *>("partnerCardBody")->isVisibleTo(card));
}

void TestDistributionsPage::unreadableAmountFails()
{
    Fixture f;
    f.enterprise(team());
    ValueMap raw = partnerOf("p1", "Kora", "Kora SARL", 1).toMap();
    // The amount is stored as text rather than a number. The whole load is expected to fail with
    // an error, not to skip the payment.
    raw.insert("payments", ValueList{ValueMap{{"amount", "100000"}, {"paymentDate", "2025-01-10"}}});
    f.t.put("Partenaires", "p1", raw);
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    const QString error = labelText(&page, "errorText");
    // Only the prefix is fixed; the reason after it must merely be non-empty.
    QVERIFY2(error.startsWith(DistributionsModel::loadErrorPrefix())
                 && error.size() > DistributionsModel::loadErrorPrefix().size(),
             qPrintable(error));
    QVERIFY(page.findChild<QPushButton *>("retryButton"));
}

void TestDistributionsPage::readsGiveUpAfterTheirLimit()
{
    Fixture f;
    f.enterprise(team());
    // The read takes 500 against a limit of 100 set below, so the limit must end the load first.
    f.db.delayFor = [](const QString &collection) { return collection == QLatin1String("Partenaires") ? 500 : 0; };
    DistributionsModel model(f.ctx);
    model.setTimeLimit(std::chrono::milliseconds(100));
    // The model is used without a page. load() returns something await can wait on, and after it
    // the model is no longer loading.
    await(model.load());
    QVERIFY(!model.loading());
    // The error is the prefix followed by exactly the timeout text.
    QCOMPARE(model.error(), DistributionsModel::loadErrorPrefix() + DistributionsModel::timeoutText());
    // Let the late read end before the store goes.
    QVERIFY(f.db.waitQuiet());
}

void TestDistributionsPage::ringUnderThePointer()
{
    Fixture f;
    f.enterprise(team());
    f.add(partnerOf("p1", "Kora", "Kora SARL", 1, {partnerPayment(100000.0, "2025-01-10")}));
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    auto *ring = page.findChild<AllocationRing *>("allocationRing");
    QVERIFY(ring);
    // Before any pointer move, the ring shows its invitation text.
    QCOMPARE(ring->hoverText(), QStringLiteral("Survolez un segment pour explorer la répartition globale"));
    // Sends a synthetic move straight to the ring, so hover works without showing any window. The
    // tests below treat (95, 95) as the centre and 80 as a radius inside the ring's band.
    const auto move = [ring](QPointF pos) {
        QMouseEvent event(QEvent::MouseMove, pos, ring->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ring, &event);
    };
    move(QPointF(95 + 80, 95)); // a quarter turn: realisation ends at a fifth, founders at 0.3
    QCOMPARE(ring->hoveredPart(), std::optional<int>(1));
    QCOMPARE(ring->hoverText(), QStringLiteral("Fondateurs · 10000.00 FCFA"));
    QCOMPARE(ring->toolTip(), ring->hoverText());
    move(QPointF(95, 95 - 80)); // the top: the realisation
    QCOMPARE(ring->hoverText(), QStringLiteral("Réalisation · 20000.00 FCFA"));
    move(QPointF(95, 95)); // the hole: nothing
    QCOMPARE(ring->hoveredPart(), std::nullopt);
    // The left side is three quarters of a turn from the top, past where the founders end at 0.3.
    // It is expected to fall in the segment indexed 3.
    move(QPointF(95 - 80, 95));
    QCOMPARE(ring->hoveredPart(), std::optional<int>(3));
    QEvent leave(QEvent::Leave);
    // Leaving the ring clears the hovered segment.
    QCoreApplication::sendEvent(ring, &leave);
    QCOMPARE(ring->hoveredPart(), std::nullopt);
}

// Hovering a name in the legend, the flow, the checks or the founders'
// split shows its line's tooltip, which gives the figures with the name.
void TestDistributionsPage::namesLeaveTheTipToTheirLine()
{
    Fixture f;
    f.enterprise(team());
    f.add(partnerOf("p1", "Kora", "Kora SARL", 1, {partnerPayment(100000.0, "2025-01-10")}));
    DistributionsPage page(f.ctx);
    // Shown and exposed, because QToolTip only displays tips for visible widgets.
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(loaded(page));
    // One line from each area: the legend, the flow, the first check and the founders' split. Each
    // line's tooltip must contain " · " between name and figures.
    for (const char *name : {"mixLegend", "flowRow", "checkLine0", "founderRow"}) {
        QWidget *line = page.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(line && line->toolTip().contains(QStringLiteral(" · ")), name);
        QLabel *label = nullptr; // the name: the longest text that begins the tooltip
        for (QLabel *l : line->findChildren<QLabel *>())
            if (line->toolTip().startsWith(l->text()) && (!label || l->text().size() > label->text().size()))
                label = l;
        QVERIFY2(label && label->text().size() > 1, name);
        // The help event goes to the name label, not the line. The tip shown must still be the
        // line's own tooltip.
        const QPoint at = label->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
        QApplication::sendEvent(label, &help);
        QTRY_COMPARE(QToolTip::text(), line->toolTip());
        // Each tip is hidden and confirmed gone before the next line, so the next QTRY_COMPARE
        // cannot match a stale tip.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }
}

void TestDistributionsPage::paymentBar()
{
    // 100 FCFA with an outside introducer and 15 founders: realisation 20,
    // founders 75, introduction 5, product share 0: three segments whose
    // weights are their thousandths.
    PaymentDistribution p;
    p.amount = 100;
    p.realization = 20;
    p.founderIds = QStringList(15, QStringLiteral("f"));
    p.founderPart = 5;
    p.introduction = 5;
    p.productShare = 0;
    // Built from a hand-made distribution, with no store or page involved.
    PaymentGraphic graphic(p);
    // The product share of 0 gets no segment, yet it keeps its legend: four legends for three
    // segments.
    QCOMPARE(graphic.segments().size(), 3);
    QStringList legends;
    for (GraphicLegend *l : graphic.findChildren<GraphicLegend *>())
        legends << l->text();
    QCOMPARE(legends, (QStringList{"Realisation 20.0 %", "Fondateurs 75.0 %", "Introduction 5.0 %", "Brivane 0.0 %"}));
    QCOMPARE(graphic.segments().first()->toolTip(), QStringLiteral("Realisation · 20.0 % · 20.00 FCFA"));
    graphic.resize(700, 120);
    graphic.show();
    // The fill opacity reaches 0.88 only after the graphic is shown, hence the polling.
    QTRY_COMPARE(graphic.segments().first()->fillOpacity(), 0.88);
    // The widths follow the weights 200 : 750 : 50.
    const int bar = graphic.findChild<QWidget *>("paymentBar")->width();
    // The founders' segment should be 750/1000 of the bar, within 2 pixels for rounding and
    // spacing. For example, a 680-pixel bar gives 510.
    QVERIFY(std::abs(graphic.segments().at(1)->width() - bar * 750 / 1000) <= 2);

    // A payment of 0: an empty bar and 0.0 % everywhere.
    PaymentGraphic empty(PaymentDistribution{});
    // An amount of 0 yields no segments. The legends still read 0.0 % rather than dividing by
    // zero.
    QCOMPARE(empty.segments().size(), 0);
    for (GraphicLegend *l : empty.findChildren<GraphicLegend *>())
        QVERIFY2(l->text().endsWith(QStringLiteral(" 0.0 %")), qPrintable(l->text()));
}

void TestDistributionsPage::exportWritesAndOpens()
{
    Fixture f;
    f.enterprise(team());
    f.add(partnerOf("p1", "Kora", "Kora SARL", 1, {partnerPayment(100000.0, "2025-01-10")}));
    QTemporaryDir downloads;
    // Both the Downloads and documents folders point at the temporary directory, so the report
    // lands where the test can read it.
    PdfExportService::overrideFolders(PdfExportService::Folders{downloads.path(), downloads.path()});
    QString opened;
    // The opener records the path instead of launching anything, and returns success.
    PdfExportService::overrideOpener([&opened](const QString &path) {
        opened = path;
        return true;
    });
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    page.findChild<QPushButton *>("exportButton")->click();
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = page.findChild<QDialog *>("reportDialog")));
    // The file name carries the fixture clock's time in milliseconds, so the test can rebuild the
    // exact path.
    const QString name = QStringLiteral("Rapport_Distributions_%1.pdf").arg(f.t.clock.now().millisecondsSinceEpoch());
    const QString path = QDir(downloads.path()).filePath(name);
    QCOMPARE(labelText(dialog, "reportPath"), QStringLiteral("Le rapport complet a été enregistré ici :\n") + path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first five bytes mark a PDF file.
    QVERIFY(file.read(5) == "%PDF-");
    dialog->findChild<QPushButton *>("openReport")->click();
    QTRY_COMPARE(opened, path);
    // The overrides are process-wide, so they are reset before the next test runs.
    PdfExportService::overrideFolders(std::nullopt);
    PdfExportService::overrideOpener({});
}

void TestDistributionsPage::exportFailureIsTold()
{
    Fixture f;
    f.enterprise(team());
    QTemporaryDir dir;
    // A plain file named "blocker": a folder cannot be created beneath it, so preparing
    // "blocker/documents" fails.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // No Downloads, and a documents folder that cannot be made.
    PdfExportService::overrideFolders(PdfExportService::Folders{QString(), dir.filePath("blocker/documents")});
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    page.findChild<QPushButton *>("exportButton")->click();
    // The failure is reported in a snack bar, and no report dialog is opened.
    QTRY_VERIFY(page.findChild<QLabel *>("snackBar"));
    QVERIFY2(labelText(&page, "snackBar").startsWith(QStringLiteral("Échec de l export PDF : ")),
             qPrintable(labelText(&page, "snackBar")));
    QVERIFY(!page.findChild<QDialog *>("reportDialog"));
    PdfExportService::overrideFolders(std::nullopt);
}

void TestDistributionsPage::methodDialog()
{
    Fixture f;
    f.enterprise(team());
    DistributionsPage page(f.ctx);
    QTRY_VERIFY(loaded(page));
    page.findChild<QToolButton *>("methodButton")->click();
    auto *dialog = page.findChild<QDialog *>("methodDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Methode de calcul"));
    // The method dialog lays out four calculation steps.
    QCOMPARE(dialog->findChildren<QLabel *>("methodStep").size(), 4);
    dialog->findChild<QPushButton *>("closeMethod")->click();
    // Polled, because the dialog leaves the page's children only after events run.
    QTRY_VERIFY(!page.findChild<QDialog *>("methodDialog"));
}

void TestDistributionsPage::ownerOnlyRoute()
{
    Fixture f;
    f.enterprise(team());
    {
        // The first home page lives in its own scope, so it is destroyed before the member's page
        // is built.
        HomePage home(f.ctx, false);
        QTRY_VERIFY(!home.model().loading());
        // Navigating as the owner builds the distributions page.
        home.model().navigate(QStringLiteral("distributions"));
        QTRY_VERIFY(home.findChild<DistributionsPage *>());
    }
    // A member of the enterprise who is not its owner stays where he was.
    f.t.put("Utilisateurs", "member", ValueMap{{"entrepriseId", "ent1"}});
    f.t.accounts.user = AuthUser{"member", std::nullopt, std::nullopt};
    HomePage home(f.ctx, false);
    QTRY_VERIFY(!home.model().loading());
    home.model().navigate(QStringLiteral("distributions"));
    // The navigation is refused and the section stays on the dashboard.
    QCOMPARE(home.model().sectionId(), QStringLiteral("dashboard"));
    QVERIFY(!home.findChild<DistributionsPage *>());
}

// The .moc include must follow the class with Q_OBJECT. Member functions defined after it still
// belong to the test.
QTEST_MAIN(TestDistributionsPage)
#include "tst_distributions_page.moc"

void TestDistributionsPage::figuresFitTheWindow_data()
{
    // Each row gives a page width and whether the metric tiles should share one row.
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("tilesInOneRow");
    // The page beside the 280-pixel sidebar of windows 1024, 1280 and 1600
    // pixels wide.
    QTest::newRow("1024") << 744 << false;
    // 1280 minus the 280-pixel sidebar leaves 1000, which is wide enough for one row of tiles. The
    // 744 left by 1024 is not.
    QTest::newRow("1280") << 1000 << true;
    QTest::newRow("1600") << 1320 << true;
}

// Amounts of eight digits, long names: in the smallest window as in the
// larger ones, the page never scrolls sideways, no figure is cut and the
// labels beside the figures stay whole; the tiles go two by two and the
// panels one under the other where they would not fit side by side.
void TestDistributionsPage::figuresFitTheWindow()
{
    QFETCH(int, width);
    QFETCH(bool, tilesInOneRow);
    Fixture f;
    // These shares total 100 (25 + 25 + 10 + 40), so every figure is computed and none is
    // suspended.
    f.enterprise({teamMember("a", "Aminata Diallo-Traoré", 25), teamMember("b", "Bakary Sow", 25),
                  teamMember("c", "Cheikh Ndiaye", 10), teamMember("brv", "Brivane", 40)});
    RecordList payments;
    for (int i = 0; i < 20; ++i)
        payments.append(partnerPayment(1305250.0, "2025-01-10"));
    Partner big = partnerOf("p1", "Groupe Hôtelier de la Petite Côte", "Petite Côte Hôtels SA", 1, payments);
    // An outside introducer adds the introduction line to every payment.
    big.referrerName = "Oumar";
    f.add(big);
    DistributionsPage page(f.ctx);
    page.resize(width, 600);
    page.show();
    QTRY_VERIFY(loaded(page));
    QTRY_VERIFY(!cards(&page).isEmpty());
    // Opening the card brings the payment cards into the width check too.
    cards(&page).first()->setOpen(true);
    QCoreApplication::processEvents();

    auto *scroll = page.findChild<QScrollArea *>("distributionsContent");
    // Polled, because the layout settles over several event passes after show and open.
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    // Hidden figures are skipped. A visible figure must show its full text, not a shortened one.
    for (FittedLabel *figure : scroll->widget()->findChildren<FittedLabel *>())
        QVERIFY2(!figure->isVisible() || figure->shownText() == figure->full(), qPrintable(figure->shownText()));
    for (const char *panel : {"allocationPanel", "controlPanel", "flowPanel"})
        for (ElidedLabel *label : page.findChild<QWidget *>(panel)->findChildren<ElidedLabel *>())
            QVERIFY2(label->text() == label->full(), qPrintable(label->text()));

    QList<int> tileRows;
    // Tiles are grouped by their top edge: one distinct y is one row, two are tiles going two by
    // two.
    for (QWidget *tile : page.findChildren<QWidget *>("metricTile"))
        if (!tileRows.contains(tile->y()))
            tileRows << tile->y();
    QCOMPARE(tileRows.size(), tilesInOneRow ? 1 : 2);
}
