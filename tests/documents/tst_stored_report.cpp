// The PDF of a stored period report: its eleven sections from the period's
// figures (cell by cell for an empty enterprise, a worked split and the
// shares' two formats), the deviations of its layout, and the file read back
// with poppler's tools, with its failures.
#include "documents/pdf_export_service.h"
#include "documents/report_template.h"
#include "documents/stored_report.h"
#include "rules/report_data.h"
#include "support/local_http_server.h"
#include "support/pdf_tools.h"
#include "support/test_backends.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using pdf::Item;

namespace {

// Hours and minutes default to midnight. The optional from DateTime::local is dereferenced without
// a check, and every caller here passes a real calendar date.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return *DateTime::local(y, mo, d, h, mi); }

// Fixed at 2 April 2025 10:15. The PDF's "Document généré le 02/04/2025" line and the millisecond
// suffix of the exported file name both come from this clock.
const FixedClock kClock(at(2025, 4, 2, 10, 15));

// The id is the lowercased name, so "A" gets id "a", which is the projectManagerId that worked()
// sets. Non-members keep no share, because the share defaults to nullopt.
Employee person(const QString &name, bool member, std::optional<double> share = std::nullopt)
{
    Employee e;
    e.id = name.toLower();
    e.fullName = name;
    e.isMember = member;
    e.sharePercentage = share;
    e.createdAt = e.updatedAt = at(2024, 1, 1);
    return e;
}

// The extra key is added only when key is non-empty, so pay(amount, date) holds just the amount
// and the ISO date.
RecordMap pay(double amount, const DateTime &date, const QString &key = {}, const Value &value = {})
{
    RecordMap p{{"amount", amount}, {"paymentDate", date.toIso8601()}};
    if (!key.isEmpty())
        p.insert(key, value);
    return p;
}

// Founders A 30 %, B 30 %, C 20 % and the product 20 %; A manages the
// partner, which came through an outside introducer and paid 100,000 on
// 10 January and 50,000 on 10 March.
struct World {
    QList<Employee> employees;
    QList<Partner> partners;
    QList<Expense> expenses;
};

// The payments are listed March first, then January. With the default period of 1 to 31 March,
// only the 50,000 of 10 March falls inside it, which is why the expected subtitle says "1
// paiement(s)". Only that payment names a receiver, B.
World worked()
{
    World w;
    w.employees = {person("A", true, 30), person("B", true, 30), person("C", true, 20), person("Brivane", true, 20)};
    Partner p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Client");
    p.company = QStringLiteral("Client SARL");
    p.plan = QStringLiteral("2_years");
    p.amount = 150000;
    p.subscriptionStartDate = at(2025, 1, 5);
    p.projectManagerId = QStringLiteral("a");
    p.referrerName = QStringLiteral("Apporteur");
    p.payments = {pay(50000, at(2025, 3, 10), "receiverFounderName", "B"), pay(100000, at(2025, 1, 10))};
    p.createdAt = p.updatedAt = at(2025, 1, 5);
    w.partners = {p};
    return w;
}

// The members' shares of 33.33 and 66.67 check rounding: one decimal in section 3, two in section
// 8. The non-member has no share, so it appears only in the staff sections. The second expense is
// a copy of the first with its spenders cleared and an earlier date.
World shares()
{
    World w;
    w.employees = {person("Awa", true, 33.33), person("Koffi", true, 66.67), person("Yao", false)};
    w.employees[2].position = QStringLiteral("Comptable");
    // The negative advance carries notes and the positive payment carries none. The expected staff
    // rows show 40k and 90k, and a total of 130k, which is the sum of their magnitudes.
    w.employees[2].payments = {pay(-40000, at(2025, 3, 3), "notes", "Avance"), pay(90000, at(2025, 3, 28))};
    Expense two;
    two.amount = 10000;
    two.description = QStringLiteral("Fournitures");
    two.expenseDate = at(2025, 3, 12);
    two.spenders = {RecordMap{{"name", "Awa"}, {"amount", 6000.0}}, RecordMap{{"name", "Koffi"}, {"amount", 4000.0}}};
    Expense none = two;
    none.description = QStringLiteral("Loyer");
    none.spenders.clear();
    none.expenseDate = at(2025, 3, 2);
    w.expenses = {two, none};
    return w;
}

// The default period runs from 1 March 00:00 to 31 March 00:00, 2025.
Report named(const QString &name, const DateTime &start = at(2025, 3, 1), const DateTime &end = at(2025, 3, 31))
{
    Report r;
    r.name = name;
    r.startDate = start;
    r.endDate = end;
    return r;
}

// Figures and distribution are both built for the report's own start and end, then handed together
// to storedreport::content.
ReportContent contentOf(const World &w, const Report &r)
{
    return storedreport::content(r, reportdata::build(w.employees, w.partners, w.expenses, r.startDate, r.endDate),
                                 reportdata::buildDistribution(w.employees, w.partners, r.startDate, r.endDate));
}

// Any unknown name, including the "empty" that file_data uses, gives an empty World.
World fixture(const QString &name)
{
    if (name == QLatin1String("worked"))
        return worked();
    if (name == QLatin1String("shares"))
        return shares();
    return World{};
}

// The eleven section titles, in order. emptyEnterprise compares them as they are, while file()
// looks for their uppercase form in the extracted text, because the PDF prints section titles in
// capitals.
const QStringList kTitles{"Synthèse des indicateurs",      "Paiements et obligations employés",
                          "Détail des paiements employés", "Fondateurs et participations",
                          "Partenaires et abonnements",    "Détail des encaissements partenaires",
                          "Synthèse des distributions",    "Répartition détaillée par paiement",
                          "Ventilation du solde Brivane",  "Résultat financier",
                          "Dépenses opérationnelles"};

// Returns the first exact text match, scanning pages in order, or null. The pointer points into
// pages, so it is valid only while that list lives.
const Item *textItem(const QList<pdf::Page> &pages, const QString &text)
{
    for (const pdf::Page &page : pages)
        for (const Item &item : page.items)
            if (item.kind == Item::Kind::Text && item.text == text)
                return &item;
    return nullptr;
}

} // namespace

// cleanup runs after each test function, so each export starts with an empty Downloads folder.
class StoredReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void emptyEnterprise();
    void cells_data();
    void cells();
    void layoutDeviations();
    void file_data();
    void file();
    void failuresWriteNothing_data();
    void failuresWriteNothing();

private:
    QTemporaryDir m_dir;
    QString m_downloads;
};

// Export folders are redirected into the temporary directory. The opener is replaced by a lambda
// that only reports success, so an export never depends on a real viewer.
void StoredReportTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_downloads = m_dir.filePath(QStringLiteral("Downloads"));
    QVERIFY(QDir().mkpath(m_downloads));
    PdfExportService::overrideFolders(PdfExportService::Folders{m_downloads, m_dir.filePath(QStringLiteral("docs"))});
    PdfExportService::overrideOpener([](const QString &) { return true; });
}

// Empties Downloads after every test, so the emptiness check in failuresWriteNothing sees only
// what its own export wrote.
void StoredReportTest::cleanup()
{
    for (const QString &name : QDir(m_downloads).entryList(QDir::Files))
        QFile::remove(QDir(m_downloads).filePath(name));
}

// The content keeps its closing sentence starting at "."; file() shows that the PDF puts "Document
// généré le <date>" in front of it.
void StoredReportTest::emptyEnterprise()
{
    const ReportContent c = contentOf(World{}, named(QStringLiteral("Vide")));
    QCOMPARE(c.title, QStringLiteral("Vide"));
    QCOMPARE(c.tagLine, QStringLiteral("Projet Brivane"));
    QCOMPARE(c.headlineLabel, QStringLiteral("Flux net de trésorerie"));
    QCOMPARE(c.headlineFigure, QStringLiteral("0 XOF"));
    QCOMPARE(c.closingSentence, QStringLiteral(". Les montants présentés correspondent aux paiements, allocations et "
                                               "charges de la période sélectionnée."));
    QStringList titles;
    for (const ReportSection &s : c.sections)
        titles << s.title;
    QCOMPARE(titles, kTitles);
    QStringList values;
    // Column 1 of the eleven summary rows. Every amount is "0 XOF", the rate is "0.0%", and the
    // last row carries an explicit sign, "+0 XOF".
    for (const QStringList &row : c.sections[0].rows)
        values << row[1];
    QCOMPARE(values, (QStringList{"0 XOF", "0 XOF", "0.0%", "0 XOF", "0 XOF", "0 XOF", "0 XOF", "0 dépense(s)", "0 XOF",
                                  "0 XOF", "+0 XOF"}));
    // With no records, these six sections have no rows, while sections 6 to 8 still carry one
    // placeholder row each: six zero amounts, eight dashes and six dashes.
    for (int s : {1, 2, 3, 4, 5, 10})
        QVERIFY2(c.sections[s].rows.isEmpty(), qPrintable(c.sections[s].title));
    QCOMPARE(c.sections[6].rows, QList<QStringList>{QStringList(6, "0 XOF")});
    QCOMPARE(c.sections[7].rows, QList<QStringList>{QStringList(8, "-")});
    QCOMPARE(c.sections[7].subtitle, QStringLiteral("0 paiement(s) · chaque paiement est calculé séparément."));
    QCOMPARE(c.sections[8].rows, QList<QStringList>{QStringList(6, "-")});
    QCOMPARE(c.sections[9].rows, (QList<QStringList>{{"Fonds propre", "0 XOF"},
                                                     {"Dépenses opérationnelles", "0 XOF"},
                                                     {"Bénéfice disponible", "0 XOF"}}));
}

// Each row gives a fixture name, a section index and that section's exact expected rows.
void StoredReportTest::cells_data()
{
    QTest::addColumn<QString>("world");
    QTest::addColumn<int>("section");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::newRow("worked: distributions")
        << "worked" << 6 << QList<QStringList>{{"50k XOF", "10k XOF", "7.5k XOF", "0 XOF", "33k XOF", "6.2k XOF"}};
    // Only the 10 March payment appears, because the January one is outside the period; section 5
    // below likewise lists only 10/03/2025.
    QTest::newRow("worked: per payment, the January one outside")
        << "worked" << 7
        << QList<QStringList>{
               {"Client", "Client SARL", "10/03/2025", "50k XOF", "10k XOF", "7.5k XOF", "0 XOF", "33k XOF"}};
    // The product founder has no row of its own; its part is the fund.
    QTest::newRow("worked: eligible founders")
        << "worked" << 8
        << QList<QStringList>{{"A", "30.00 %", "13k XOF", "9.8k XOF", "0 XOF", "0 XOF"},
                              {"B", "30.00 %", "2.5k XOF", "9.8k XOF", "0 XOF", "0 XOF"},
                              {"C", "20.00 %", "2.5k XOF", "6.5k XOF", "0 XOF", "0 XOF"}};
    // The fund of 6.2k is the last column of the distributions row, and with no expenses the
    // available profit equals it.
    QTest::newRow("worked: result") << "worked" << 9
                                    << QList<QStringList>{{"Fonds propre", "6.2k XOF"},
                                                          {"Dépenses opérationnelles", "0 XOF"},
                                                          {"Bénéfice disponible", "6.2k XOF"}};
    // The plan column shows the stored id "2_years" unchanged.
    QTest::newRow("worked: partner with its stored plan id")
        << "worked" << 4 << QList<QStringList>{{"Client", "Client SARL", "2_years", "150k XOF", "150k XOF", "0 XOF"}};
    // The receiver column shows "B", taken from the payment's receiverFounderName.
    QTest::newRow("worked: collections of the period")
        << "worked" << 5 << QList<QStringList>{{"10/03/2025", "Client", "-", "B", "50k XOF"}};
    // One decimal with no space before "%" here, against two decimals and a space in section 8.
    // The amounts are zero because this fixture has no partners.
    QTest::newRow("shares: one decimal, no blank")
        << "shares" << 3 << QList<QStringList>{{"Awa", "33.3%", "0 XOF"}, {"Koffi", "66.7%", "0 XOF"}};
    QTest::newRow("shares: two decimals and a blank")
        << "shares" << 8
        << QList<QStringList>{{"Awa", "33.33 %", "0 XOF", "0 XOF", "0 XOF", "0 XOF"},
                              {"Koffi", "66.67 %", "0 XOF", "0 XOF", "0 XOF", "0 XOF"}};
    QTest::newRow("shares: staff pay") << "shares" << 1
                                       << QList<QStringList>{{"Yao", "Comptable", "40k XOF", "90k XOF", "130k XOF"}};
    QTest::newRow("shares: staff payments, manual first")
        << "shares" << 2
        << QList<QStringList>{{"03/03/2025", "Yao", "Manuel", "Avance", "40k XOF"},
                              {"28/03/2025", "Yao", "Automatique mensuel", "-", "90k XOF"}};
    // Each spender goes on its own line as "name: amount", with one decimal in thousands. An
    // expense with no spenders gets an empty cell, and rows keep the input order, so 12/03 comes
    // before 02/03.
    QTest::newRow("shares: two spenders, then none")
        << "shares" << 10
        << QList<QStringList>{{"12/03/2025", "Fournitures", "10k XOF", "Awa: 6.0k XOF\nKoffi: 4.0k XOF"},
                              {"02/03/2025", "Loyer", "10k XOF", ""}};
}

// value() gives an empty section for an index out of range, so a wrong index fails the comparison
// instead of crashing.
void StoredReportTest::cells()
{
    QFETCH(QString, world);
    QFETCH(int, section);
    QFETCH(QList<QStringList>, rows);
    const ReportContent c = contentOf(fixture(world), named(QStringLiteral("Mars")));
    QCOMPARE(c.sections.value(section).rows, rows);
}

// The same content and header are laid out twice, with the stored-report layout and with layout B,
// so their positions can be compared directly.
void StoredReportTest::layoutDeviations()
{
    const ReportContent c = contentOf(worked(), named(QStringLiteral("Mars")));
    const ReportHeader header{QStringLiteral("Vodarado"), QImage(), at(2025, 3, 1), at(2025, 3, 31), kClock.now()};
    const QList<pdf::Page> stored = buildReportDocument(c, header, ReportLayout::storedReport()).layout();
    const QList<pdf::Page> plain = buildReportDocument(c, header, ReportLayout::b()).layout();

    // Two points more above the title than layout B gives.
    const Item *title = textItem(stored, QStringLiteral("Mars"));
    QVERIFY(title);
    // The layout-B title is assumed to exist, and the offset must be exactly 2.0.
    QCOMPARE(title->rect.top() - textItem(plain, QStringLiteral("Mars"))->rect.top(), 2.0);
    // A positive net cash flow: no sign in the headline, "+" in the table.
    QVERIFY(textItem(stored, QStringLiteral("50k XOF")));
    QVERIFY(textItem(stored, QStringLiteral("+50k XOF")));

    // The subtitle: 8 points, muted, 3 points under its title.
    const Item *sectionTitle = textItem(stored, QStringLiteral("SYNTHÈSE DES DISTRIBUTIONS"));
    const Item *subtitle =
        textItem(stored,
                 QStringLiteral("Calcul complet des allocations sur les paiements partenaires effectivement reçus."));
    QVERIFY(sectionTitle && subtitle);
    QCOMPARE(subtitle->style.size, 8.0);
    QCOMPARE(subtitle->style.color, reportcolors::muted);
    // Tolerance of 0.01 points between the subtitle's top and the title's bottom plus 3.
    QVERIFY(qAbs(subtitle->rect.top() - sectionTitle->rect.bottom() - 3) < 0.01);

    // The closing line right under the last table's frame.
    const pdf::Page &last = stored[stored.size() - 2];
    const Item *closing = nullptr;
    double tableBottom = 0;
    // tableBottom is the lowest border bottom on the page. The closing text must start within 0.5
    // points of it.
    for (const Item &item : last.items) {
        if (item.kind == Item::Kind::Text && item.text.startsWith(QStringLiteral("Document généré le ")))
            closing = &item;
        else if (item.kind == Item::Kind::Border)
            tableBottom = std::max(tableBottom, item.rect.bottom());
    }
    QVERIFY2(closing, qPrintable(last.texts().join(QLatin1Char('|'))));
    QVERIFY2(qAbs(closing->rect.top() - tableBottom) < 0.5,
             qPrintable(QStringLiteral("%1 %2").arg(closing->rect.top()).arg(tableBottom)));
}

// These texts are checked on top of the common list that file() builds.
void StoredReportTest::file_data()
{
    QTest::addColumn<QString>("world");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("worked split") << "worked"
                                  << QStringList{"1 paiement(s) · chaque paiement est calculé séparément.", "+50k XOF",
                                                 "6.2k XOF"};
    QTest::newRow("empty enterprise") << "empty"
                                      << QStringList{"0 paiement(s) · chaque paiement est calculé séparément.",
                                                     "+0 XOF", "0 dépense(s)"};
}

void StoredReportTest::file()
{
    QFETCH(QString, world);
    QFETCH(QStringList, texts);
    // Every request gets PNG bytes with status 200, so the logo download succeeds.
    LocalHttpServer server([](const RecordedRequest &) { return CannedAnswer{200, "image/png", pngBytes()}; });
    EnterpriseData enterprise;
    enterprise.name = QStringLiteral("  Vodarado Services ");
    enterprise.logoUrl = server.baseUrl() + QStringLiteral("/logo.png");
    const World w = fixture(world);
    const QString path = await(storedreport::exportReport(enterprise, w.employees, w.partners, w.expenses,
                                                          named(QStringLiteral("Bilan: T1/2025")), kClock, QString()));
    // The name "Bilan: T1/2025" becomes "Bilan_ T1_2025": the colon and the slash each turn into
    // "_" and the space stays. The suffix is the clock's milliseconds since the epoch.
    QCOMPARE(path,
             QDir(m_downloads)
                 .filePath(QStringLiteral("Rapport_Bilan_ T1_2025_%1.pdf").arg(kClock.now().millisecondsSinceEpoch())));
    keepPdf(path, QStringLiteral("stored-report-%1.pdf").arg(world));

    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QLatin1String("(A4)")), qPrintable(info));
    // The PDF's Title metadata keeps the report name unchanged, colon and slash included, unlike
    // the file name.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Bilan: T1/2025\\n"))), qPrintable(info));
    const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QStringList expected = texts;
    expected << QStringList{"Vodarado Services",
                            "Projet Brivane",
                            "Bilan: T1/2025",
                            "Période analysée : 01/03/2025 au 31/03/2025",
                            "Flux net de trésorerie",
                            "Répartition selon les parts des membres fondateurs, avec Taldrin LLC et le fonds propre.",
                            "Document généré le 02/04/2025. Les montants présentés correspondent aux paiements,"};
    for (const QString &t : kTitles)
        expected << t.toUpper();
    for (const QString &t : expected)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral("\n") + text));
    // pdftotext ends each page with a form feed, so counting them gives the page count, which is
    // then checked against pdfinfo's Pages line.
    const int pages = int(text.count(QLatin1Char('\f')));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
    QVERIFY(pages >= 2);
    // Every page except the last carries a "Page p / n" footer. Page p is the form-feed section p
    // - 1.
    for (int p = 1; p < pages; ++p)
        QVERIFY(
            text.section(QLatin1Char('\f'), p - 1, p - 1).contains(QStringLiteral("Page %1 / %2").arg(p).arg(pages)));
    // The last page holds the signature block and no page footer.
    const QString signaturePage = text.section(QLatin1Char('\f'), pages - 1, pages - 1);
    QVERIFY(signaturePage.contains(QLatin1String("Validation et signature")));
    QVERIFY(!signaturePage.contains(QLatin1String("Page ")));
}

void StoredReportTest::failuresWriteNothing_data()
{
    QTest::addColumn<QString>("logo");
    QTest::addColumn<bool>("amountAsText");
    // An empty expected failure accepts any non-empty message.
    QTest::addColumn<QString>("failure"); // empty: any text
    // The logo URL points at the loopback address on LocalHttpServer::closedPort(), so the logo
    // fetch is expected to fail with some message.
    QTest::newRow("logo host refusing")
        << QStringLiteral("http://127.0.0.1:%1/logo.png").arg(LocalHttpServer::closedPort()) << false << "";
    QTest::newRow("amount stored as text")
        << "" << true
        << "Les chiffres du rapport n'ont pas pu être calculés : une donnée enregistrée n'a pas la forme attendue "
           "(le détail est dans le journal).";
}

void StoredReportTest::failuresWriteNothing()
{
    QFETCH(QString, logo);
    QFETCH(bool, amountAsText);
    QFETCH(QString, failure);
    EnterpriseData enterprise;
    enterprise.name = QStringLiteral("Vodarado");
    if (!logo.isEmpty())
        enterprise.logoUrl = logo;
    World w = worked();
    if (amountAsText)
        w.partners[0].payments[0].insert(QStringLiteral("amount"), QStringLiteral("50000"));
    const QString text = failureOf(storedreport::exportReport(enterprise, w.employees, w.partners, w.expenses,
                                                              named(QStringLiteral("Mars")), kClock, QString()));
    QVERIFY(!text.isEmpty());
    if (!failure.isEmpty())
        QCOMPARE(text, failure);
    // After a failed export, no file may be left in Downloads. Relies on cleanup having emptied it
    // before the test.
    QVERIFY(QDir(m_downloads).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(StoredReportTest)
#include "tst_stored_report.moc"
