// The partners report, the partner contract and the distributions report:
// their figures and texts read from the laid-out pages, then the files read
// back with poppler's tools.
#include "base/failure.h"
#include "documents/distribution_report.h"
#include "documents/partner_contract.h"
#include "documents/pdf_export_service.h"
#include "documents/period_reports.h"
#include "rules/partner_status.h"
#include "rules/partners_report.h"
#include "support/local_http_server.h"
#include "support/pdf_tools.h"
#include "support/test_backends.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a local DateTime from calendar fields and dereferences the optional that DateTime::local
// returns, so the fields passed must name an existing local time.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return *DateTime::local(y, mo, d, h, mi, s, ms);
}

// The reporting period and the clock shared by the report tests; the end is a midnight, yet the
// rows below show that payments and starts later on that same day still count, so the report
// compares the end by whole day.
const DateTime kStart = at(2025, 3, 1);
const DateTime kEnd = at(2025, 3, 31);
const DateTime kNow = at(2025, 4, 2, 10, 15);

// An absent date leaves out the paymentDate key entirely and an empty description leaves out
// description, so the undated and unlabelled payments in the data rows are missing keys, not empty
// values.
RecordMap payment(double amount, const std::optional<DateTime> &date, const QString &description = QString())
{
    RecordMap p{{"amount", amount}};
    if (date)
        p.insert(QStringLiteral("paymentDate"), date->toIso8601());
    if (!description.isEmpty())
        p.insert(QStringLiteral("description"), description);
    return p;
}

// The id and name are both the given name and the company is the name plus a suffix; the plan and
// creation time are fixed, so only the amount, start and payments vary between rows.
Partner partner(const QString &name, double amount, const DateTime &started, RecordList payments = {})
{
    Partner p;
    p.id = name;
    p.name = name;
    p.company = name + QStringLiteral(" SARL");
    p.plan = QStringLiteral("1_year");
    p.amount = amount;
    p.subscriptionStartDate = started;
    p.createdAt = at(2024, 1, 1);
    p.payments = std::move(payments);
    return p;
}

// section/row/column -> cell text; row 0 is the first body row.
QString cell(const ReportContent &c, int section, int row, int column)
{
    if (section >= c.sections.size() || row >= c.sections[section].rows.size()
        || column >= c.sections[section].rows[row].size())
        return QStringLiteral("<none>");
    return c.sections[section].rows[row][column];
}

// Every text of every page, joined by single spaces, so an expected phrase made of several
// laid-out text items on one line still matches as one string.
QString allTexts(const QList<pdf::Page> &pages)
{
    QStringList lines;
    for (const pdf::Page &p : pages)
        lines << p.texts();
    return lines.join(QLatin1Char(' '));
}

EnterpriseData enterprise(const std::optional<QString> &logo = std::nullopt)
{
    EnterpriseData e;
    e.name = QStringLiteral("Vodarado Services");
    e.logoUrl = logo;
    return e;
}

// A fully filled partner for the contract texts: only the plan varies, while the creation and
// target times supply the start and deadline days the rows expect.
Partner contractPartner(const QString &plan)
{
    Partner p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Awa Koné");
    p.company = QStringLiteral("Boulangerie Étoile");
    p.email = QStringLiteral("awa@etoile.test");
    p.contact = QStringLiteral("+225 07 00 00 01");
    p.role = QStringLiteral("Gérante");
    p.sector = QStringLiteral("Boulangerie");
    p.projectDescription = QStringLiteral("Gestion des commandes et des livraisons");
    p.plan = plan;
    p.amount = 250000;
    p.createdAt = at(2025, 3, 5);
    p.targetDate = at(2025, 4, 30);
    return p;
}

// The member whose id matches the projectManagerId set in the manager rows; its name, position,
// contact and email are what the contract is expected to print.
Employee founder()
{
    Employee f;
    f.id = QStringLiteral("f1");
    f.fullName = QStringLiteral("Ama Kouassi");
    f.email = QStringLiteral("ama@brivane.test");
    f.contact = QStringLiteral("+225 05 11 22 33");
    f.position = QStringLiteral("Directrice de projet");
    f.isMember = true;
    return f;
}

// pdftotext's text of a contract, its page header and footer lines taken out.
QString contractBody(const QString &text)
{
    // Drops every line carrying the repeated page header or footer markers, the "Page " counter,
    // or only blanks, then trims the rest, so the text of consecutive pages joins into one string
    // with no page furniture in between.
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("BRIVANE VODARADO")) || line.contains(QLatin1String("DOCUMENT CONTRACTUEL"))
            || line.contains(QLatin1String("Contrat de partenariat")) || line.startsWith(QLatin1String("Page "))
            || line.trimmed().isEmpty())
            continue;
        kept << line.trimmed();
    }
    // Searchable as typed: no ligature stands for "fi" or "ff".
    return kept.join(QLatin1Char(' '));
}

// The body of each article, by its number.
QMap<int, QString> articleBodies(const QString &body)
{
    // Each body runs from its title's position to the next title's, or to "SIGNATURES" after the
    // last title; keys start at 1 so they match article numbers.
    QMap<int, QString> bodies;
    const QStringList titles = contract::articleTitles();
    for (int i = 0; i < titles.size(); ++i) {
        const qsizetype from = body.indexOf(titles[i]);
        const qsizetype to =
            i + 1 < titles.size() ? body.indexOf(titles[i + 1]) : body.indexOf(QLatin1String("SIGNATURES"));
        bodies.insert(i + 1, body.mid(from, to - from));
    }
    return bodies;
}

} // namespace

// Each *_data slot fills a table of rows that the slot of the same name reads with QFETCH; QtTest
// runs the slots in declaration order, so files left in Downloads by earlier slots are still there
// for later ones.
class PartnerDocumentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void partnersReport_data();
    void partnersReport();
    void partnersReportFile();
    void contractTexts_data();
    void contractTexts();
    void contractFileName_data();
    void contractFileName();
    void contractLogo_data();
    void contractLogo();
    void contractFile();
    void contractWithoutDownloads();
    void distributions_data();
    void distributions();
    void distributionsFile();

private:
    // The temporary root holding the Downloads and docs folders; it lives as long as the test
    // object, so every slot writes into the same tree.
    QTemporaryDir m_dir;
    // Path of the Downloads folder inside m_dir, used to check where contracts land and which
    // files remain.
    QString m_downloads;
};

void PartnerDocumentsTest::initTestCase()
{
    // Runs once before all slots: both export folders are redirected into the temporary root and
    // the opener becomes a lambda returning true for any path, so no export reaches the user's own
    // folders.
    QVERIFY(m_dir.isValid());
    m_downloads = m_dir.filePath(QStringLiteral("Downloads"));
    QVERIFY(QDir().mkpath(m_downloads));
    PdfExportService::overrideFolders(PdfExportService::Folders{m_downloads, m_dir.filePath(QStringLiteral("docs"))});
    PdfExportService::overrideOpener([](const QString &) { return true; });
}

void PartnerDocumentsTest::partnersReport_data()
{
    // Each check: "section,row,column=text", or "headline=text".
    QTest::addColumn<QList<Partner>>("partners");
    // Each check names a cell as "section,row,column" or the headline, followed by the text
    // expected there.
    QTest::addColumn<QStringList>("checks");

    // The amounts straddle the compact format steps: 950 stays whole, 1500 becomes 1.5k, 250000
    // becomes 250k and two million becomes 2.0M; column 4 of section 1 holds them and section 0
    // counts all four partners.
    QList<Partner> amounts;
    for (double a : {950.0, 1500.0, 250000.0, 2000000.0})
        amounts << partner(QString::number(a), a, at(2025, 1, 1));
    QTest::newRow("compact amounts") << amounts
                                     << QStringList{"1,0,4=950 FCFA", "1,1,4=1.5k FCFA", "1,2,4=250k FCFA",
                                                    "1,3,4=2.0M FCFA", "0,0,1=4"};

    // A start at 23:59 on the end day is still inside the period, while the partner starting the
    // next day is left out of every table together with its in-period payment, so the headline is
    // 10k, not 60k.
    QTest::newRow("started after the end day, paid inside")
        << QList<Partner>{partner("Tard", 100000, at(2025, 4, 1), {payment(50000, at(2025, 3, 10))}),
                          partner("Kora", 100000, at(2025, 3, 31, 23, 59), {payment(10000, at(2025, 3, 10))})}
        << QStringList{"0,0,1=1",      "0,1,1=100k FCFA", "0,4,1=1",      "1,0,0=Kora",
                       "1,1,0=<none>", "2,0,1=Kora",      "2,1,0=<none>", "headline=10k FCFA"};

    // The payment a minute before the start day is outside the period yet counts in the total
    // collected by the end date; the negative advance counts by its size, 100000 + 20000 = 120k,
    // and is the only payment listed and the headline.
    QTest::newRow("payment before the start day")
        << QList<Partner>{partner("Kora", 300000, at(2024, 6, 1),
                                  {payment(100000, at(2025, 2, 28, 23, 59)),
                                   payment(-20000, at(2025, 3, 2), "Avance")})}
        << QStringList{"1,0,5=120k FCFA", "0,2,0=Total encaissé au 31/03/2025",
                       "0,2,1=120k FCFA", "0,4,1=1",
                       "2,0,3=Avance",    "2,0,5=20k FCFA",
                       "2,1,0=<none>",    "headline=20k FCFA"};

    // Paying more than the contract leaves a remaining amount of 0 in column 6, never a negative
    // one, while the underpaid partner keeps 100000 - 20000 = 80k.
    QTest::newRow("overpaid contract")
        << QList<Partner>{partner("Kora", 100000, at(2025, 1, 1), {payment(150000, at(2025, 3, 1))}),
                          partner("Lumo", 100000, at(2025, 1, 1), {payment(20000, at(2025, 3, 1))})}
        << QStringList{"1,0,6=0 FCFA", "1,1,6=80k FCFA", "0,3,1=30k FCFA"};

    // A payment one millisecond before the next midnight is kept and one on the next day is not,
    // and the undated payment is left out, so only 2000 is paid; its listed row shows a dash in
    // column 4 and the default label "Paiement" since it has no description.
    QTest::newRow("end-day limits and undated payments")
        << QList<Partner>{partner("Kora", 100000, at(2025, 1, 1),
                                  {payment(1000, at(2025, 4, 1)), payment(2000, at(2025, 3, 31, 23, 59, 59, 999)),
                                   payment(4000, std::nullopt)})}
        << QStringList{"1,0,5=2.0k FCFA", "0,4,1=1",        "2,0,0=31/03/2025",
                       "2,0,4=-",         "2,0,3=Paiement", "headline=2.0k FCFA"};

    // A lifetime partner without a start date whose referrer is a founder: the commercial section
    // (3) prints dashes for absent values and "Fondateur" as the referrer kind, and the plan
    // column reads "À vie".
    Partner commercial = partner("Kora", 0, at(2025, 1, 1));
    commercial.subscriptionStartDate.reset();
    commercial.referrerIsFounder = true;
    commercial.referrerName = QStringLiteral("Yao");
    commercial.plan = QStringLiteral("lifetime");
    QTest::newRow("commercial data") << QList<Partner>{
        commercial} << QStringList{"3,0,1=-", "3,0,2=-", "3,0,3=Fondateur", "3,0,4=-", "3,0,5=-", "1,0,2=À vie"};

    // With no partner every count and sum is zero and no table has a body row.
    QTest::newRow("no partner") << QList<Partner>{} << QStringList{"0,0,1=0",      "0,1,1=0 FCFA", "0,2,1=0 FCFA",
                                                                   "0,3,1=0 FCFA", "0,4,1=0",      "1,0,0=<none>",
                                                                   "2,0,0=<none>", "3,0,0=<none>", "headline=0 FCFA"};
}

void PartnerDocumentsTest::partnersReport()
{
    QFETCH(QList<Partner>, partners);
    QFETCH(QStringList, checks);
    const ReportContent c = PartnersReport::compute(partners, kStart, kEnd, kNow).content();
    // Four sections are required in every row, empty input included.
    QCOMPARE(c.sections.size(), 4);
    for (const QString &check : checks) {
        // Splits at the first '=' only; section(…, 1) takes everything after it, so an expected
        // text may itself contain '='.
        const QString where = check.section(QLatin1Char('='), 0, 0);
        const QString expected = check.section(QLatin1Char('='), 1);
        if (where == QLatin1String("headline")) {
            QCOMPARE(c.headlineFigure, expected);
            continue;
        }
        // Indices go through toInt, so a malformed one reads as 0.
        const QStringList at3 = where.split(QLatin1Char(','));
        QCOMPARE(cell(c, at3[0].toInt(), at3[1].toInt(), at3[2].toInt()), expected);
    }
}

void PartnerDocumentsTest::partnersReportFile()
{
    // A one-year partner whose start lies two years before the period, fully paid inside it; the
    // file is expected to show the status "FINI" and a two-page counter.
    Partner expired = partner("Kora", 150000, at(2023, 1, 10), {payment(150000, at(2025, 3, 3), "Solde")});
    // FixedClock pins the generation time to kNow; the returned path points into the overridden
    // folders.
    const QString path =
        await(reports::exportPartners(enterprise(), {expired}, kStart, kEnd, FixedClock(kNow), QString()));
    QVERIFY2(QFileInfo(path).fileName().startsWith(QLatin1String("Rapport_Partenaires_")), qPrintable(path));
    // -layout keeps the visual line order and "-" sends the text to standard output, which runTool
    // returns.
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const QString &t :
         {QStringLiteral("BRIVANE VODARADO · PARTENAIRES"), QStringLiteral("Rapport partenaires"),
          QStringLiteral("Encaissements sur la période"), QStringLiteral("FINI"), QStringLiteral("Page 1 / 2"),
          QStringLiteral("Les montants et paiements sont calculés à partir des données")})
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral("\n") + text));
    keepPdf(path, QStringLiteral("partners-report.pdf"));
}

void PartnerDocumentsTest::contractTexts_data()
{
    QTest::addColumn<Partner>("partner");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // A two-year plan still yields the annual contract type; the amount is printed without
    // grouping, the start comes from createdAt and the deadline from targetDate.
    Partner twoYears = contractPartner(QStringLiteral("2_years"));
    QTest::newRow("two years") << twoYears
                               << QStringList{"CONTRAT ANNUEL",
                                              "Abonnement 2 ans",
                                              "Le contrat annuel prend effet",
                                              "MONTANT 250000 F CFA PLAN Abonnement 2 ans",
                                              "Montant du partenariat : 250000 F CFA.",
                                              "DEBUT 05/03/2025 ECHEANCE DE CONFIGURATION 30/04/2025"}
                               << QStringList{"CONTRAT A VIE"};
    // The lifetime plan swaps the contract title and payment wording; the expected texts carry no
    // accents, as the contract prints them.
    QTest::newRow("lifetime") << contractPartner(QStringLiteral("lifetime"))
                              << QStringList{"CONTRAT A VIE", "Plan : Abonnement a vie.", "Le contrat a vie est paye"}
                              << QStringList{"CONTRAT ANNUEL"};
    // An unknown plan falls back to the annual contract and prints the plan code as stored.
    QTest::newRow("unknown plan") << contractPartner(QStringLiteral("6_months"))
                                  << QStringList{"CONTRAT ANNUEL", "Plan : 6_months.", "du contrat annuel."}
                                  << QStringList{"contrat a vie"};

    // Without a target date the deadline reads "A determiner"; the amount is rounded to a whole
    // unit, 149999.6 printing as 150000.
    Partner open = contractPartner(QStringLiteral("1_year"));
    open.targetDate.reset();
    open.amount = 149999.6;
    QTest::newRow("no deadline") << open
                                 << QStringList{"ECHEANCE DE CONFIGURATION A determiner",
                                                "Date limite de configuration : A determiner.", "150000 F CFA"}
                                 << QStringList{};

    // A name of blanks counts as missing, so the company stands as its own representative; an
    // empty role and sector take default texts, and with no manager the placeholder manager text
    // appears.
    Partner nameless = contractPartner(QStringLiteral("1_year"));
    nameless.name = QStringLiteral("  ");
    nameless.role.clear();
    nameless.sector.clear();
    QTest::newRow("blank name") << nameless
                                << QStringList{"Boulangerie Étoile, representee par Boulangerie Étoile.",
                                               "Fonction : Representant habilite", "Secteur : Non precise",
                                               "Charge du projet designe par Brivane", "Non renseigne"}
                                << QStringList{};

    // withProjectManager fills the manager fields from the member whose id equals
    // projectManagerId.
    Partner managed = contractPartner(QStringLiteral("1_year"));
    managed.projectManagerId = QStringLiteral("f1");
    managed = contract::withProjectManager(managed, {founder()});
    QTest::newRow("manager from the founder")
        << managed
        << QStringList{"representee dans le cadre du projet Brivane par Ama Kouassi.",
                       "Fonction : Directrice de projet · Contact : +225 05 11 22 33 · Email : ama@brivane.test",
                       "par Ama Kouassi, Directrice de projet, contact : +225 05 11 22 33, email : ama@brivane.test."}
        << QStringList{"Charge du projet designe"};

    // An empty manager name already stored is kept rather than replaced by the member's name,
    // while the member's position is still printed.
    Partner keptEmpty = contractPartner(QStringLiteral("1_year"));
    keptEmpty.projectManagerId = QStringLiteral("f1");
    keptEmpty.projectManagerName = QString();
    keptEmpty = contract::withProjectManager(keptEmpty, {founder()});
    QTest::newRow("stored empty manager name wins")
        << keptEmpty << QStringList{"par Charge du projet designe par Brivane.", "Directrice de projet"}
        << QStringList{"Ama Kouassi"};

    // Curly quotes, the en dash and the no-break space must each come out as their plain ASCII
    // counterpart, and none of the originals may remain.
    Partner typographic = contractPartner(QStringLiteral("1_year"));
    typographic.company = QStringLiteral("L\u2019Atelier \u201CSud\u201D \u2013 Abidjan\u00A0Plateau");
    QTest::newRow("typographic characters")
        << typographic << QStringList{"L'Atelier \"Sud\" - Abidjan Plateau, representee par"}
        << QStringList{"\u2019", "\u201C", "\u2013", "\u00A0"};
}

void PartnerDocumentsTest::contractTexts()
{
    QFETCH(Partner, partner);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // A null QImage builds the contract without a logo; only the page layout is produced, no file
    // is written.
    const QString text = allTexts(contract::build(enterprise(), partner, QImage()).layout());
    for (const QString &t : present)
        QVERIFY2(text.contains(t), qPrintable(t));
    for (const QString &t : absent)
        QVERIFY2(!text.contains(t), qPrintable(t));
}

void PartnerDocumentsTest::contractFileName_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("fileName");
    // The fixed prefix is followed by the company lowercased, letters outside ASCII dropped, runs
    // of other characters merged into one dash and dashes at either end trimmed; a blank company
    // falls back to "partenaire".
    QTest::newRow("accented") << "Boulangerie Étoile"
                              << "brivane-boulangerie-toile.pdf";
    QTest::newRow("dashes and blanks") << "  --ACME & Co--  "
                                       << "brivane-acme-co.pdf";
    QTest::newRow("blank") << "   "
                           << "brivane-partenaire.pdf";
}

void PartnerDocumentsTest::contractFileName()
{
    QFETCH(QString, company);
    QFETCH(QString, fileName);
    QCOMPARE(partner_rules::contractFileName(company), fileName);
}

void PartnerDocumentsTest::contractLogo_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loaded");
    // "@" becomes the local server's base URL; only an image served over http loads, and a leading
    // blank is rejected rather than trimmed.
    QTest::newRow("web") << "@/logo.png" << true;
    QTest::newRow("leading blank") << " @/logo.png" << false;
    QTest::newRow("not found") << "@/absent.png" << false;
    QTest::newRow("not an image") << "@/text" << false;
    QTest::newRow("other scheme") << "ftp://example.test/logo.png" << false;
    QTest::newRow("file outside the image folder") << "file:///etc/hostname" << false;
    QTest::newRow("blank") << "  " << false;
}

void PartnerDocumentsTest::contractLogo()
{
    QFETCH(QString, address);
    QFETCH(bool, loaded);
    // The server sends a PNG at /logo.png, plain text at /text and a 404 for every other path.
    LocalHttpServer server([](const RecordedRequest &r) {
        if (r.url().path() == QLatin1String("/logo.png"))
            return CannedAnswer{200, "image/png", pngBytes(40, 40, QColor("#2563EB"))};
        if (r.url().path() == QLatin1String("/text"))
            return CannedAnswer{200, "text/plain", "no picture"};
        return CannedAnswer{404, "text/plain", "absent"};
    });
    address.replace(QLatin1String("@"), server.baseUrl());
    const QImage logo = await(contract::loadLogo(address, QString()));
    QCOMPARE(!logo.isNull(), loaded);
    // The contract carries the logo twice (page header and above the title) or not at all.
    int images = 0;
    // Only the first page is scanned: a loaded logo appears there twice, once in the header and
    // once above the title.
    for (const pdf::Page &page : contract::build(enterprise(), contractPartner("1_year"), logo).layout().mid(0, 1))
        for (const pdf::Item &item : page.items)
            images += item.kind == pdf::Item::Kind::Image;
    QCOMPARE(images, loaded ? 2 : 0);
}

void PartnerDocumentsTest::contractFile()
{
    // Every request gets the PNG, so the logo loads for both plans.
    LocalHttpServer server([](const RecordedRequest &) {
        return CannedAnswer{200, "image/png", pngBytes(40, 40, QColor("#2563EB"))};
    });
    // One map of article bodies per plan, compared after the loop.
    QMap<int, QString> bodies[2];
    const QStringList plans{QStringLiteral("1_year"), QStringLiteral("lifetime")};
    for (int v = 0; v < 2; ++v) {
        const Partner p = contractPartner(plans[v]);
        // The timing is only logged; no limit is asserted.
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = await(contract::generate(enterprise(server.baseUrl() + "/logo.png"), p, QString()));
        qInfo("contract (%s, with logo): %lld ms", qPrintable(plans[v]), timer.elapsed());
        const QString path = await(contract::saveToDownloads(bytes, partner_rules::contractFileName(p.company)));
        // Both plans save under the same name derived from the company, so the second save
        // replaces the first, which the count after the loop checks.
        QCOMPARE(path, QDir(m_downloads).filePath(QStringLiteral("brivane-boulangerie-toile.pdf")));
        keepPdf(path, QStringLiteral("contract-%1.pdf").arg(plans[v]));

        const QString info = runTool(QStringLiteral("pdfinfo"), {path});
        // The page count comes from pdfinfo, and at least three pages are required.
        const QRegularExpressionMatch pagesLine = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        QVERIFY2(pagesLine.hasMatch(), qPrintable(info));
        const int pages = pagesLine.captured(1).toInt();
        QVERIFY(pages >= 3);
        for (int n = 1; n <= pages; ++n) {
            // -f and -l extract one page at a time, so each page must carry the header, the
            // confidentiality line, its own "n / total" counter and the footer.
            const QString page = runTool(QStringLiteral("pdftotext"), {"-f", QString::number(n), "-l",
                                                                       QString::number(n), path, QStringLiteral("-")});
            QVERIFY2(page.contains(QStringLiteral("Vodarado Services · BRIVANE VODARADO")), qPrintable(page));
            QVERIFY2(page.contains(QLatin1String("DOCUMENT CONTRACTUEL CONFIDENTIEL")), qPrintable(page));
            QVERIFY2(page.contains(QStringLiteral("Page %1 / %2").arg(n).arg(pages)), qPrintable(page));
            QVERIFY2(page.contains(QStringLiteral("Taldrin LLC · Brivane · Contrat de partenariat")), qPrintable(page));
        }
        const QString body = contractBody(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
        qsizetype last = -1;
        for (const QString &title : contract::articleTitles()) {
            // Each search starts just after the previous title, so titles must appear in order; a
            // missing one returns -1 and fails the check.
            const qsizetype at = body.indexOf(title, last + 1);
            QVERIFY2(at > last, qPrintable(title));
            last = at;
        }
        QCOMPARE(contract::articleTitles().size(), 34);
        QVERIFY(body.contains(QLatin1String("les documents expresssement incorpores")));
        bodies[v] = articleBodies(body);
    }
    QList<int> differing;
    for (int n = 1; n <= 34; ++n)
        if (bodies[0][n] != bodies[1][n])
            differing << n;
    // Only these seven articles may differ between the annual and the lifetime contract.
    QCOMPARE(differing, (QList<int>{7, 8, 9, 17, 18, 19, 21}));
    // The file was replaced, not added beside: one contract in Downloads.
    QCOMPARE(QDir(m_downloads).entryList({QStringLiteral("brivane-*")}, QDir::Files).size(), 1);

    const QImage none;
    // Rendering the layout directly with a null image still gives bytes starting with the PDF
    // signature.
    const QByteArray withoutLogo =
        contract::build(enterprise(), contractPartner("1_year"), none).render(QStringLiteral("Contrat"));
    QVERIFY(withoutLogo.startsWith("%PDF"));
    keepPdfBytes(withoutLogo, QStringLiteral("contract-nologo.pdf"));
}

void PartnerDocumentsTest::contractWithoutDownloads()
{
    // This earlier contract must survive both failing saves below.
    const QString earlier = QDir(m_downloads).filePath(QStringLiteral("brivane-kora.pdf"));
    {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier contract");
    }
    const QString gone = m_dir.filePath(QStringLiteral("NoDownloads"));
    // A Downloads path that does not exist makes the save fail with kNoDownloads, and the folder
    // is not created.
    PdfExportService::overrideFolders(PdfExportService::Folders{gone, m_dir.filePath(QStringLiteral("docs"))});
    QCOMPARE(failureOf(contract::saveToDownloads("%PDF", QStringLiteral("brivane-kora.pdf"))), contract::kNoDownloads);
    QVERIFY(!QFileInfo::exists(gone)); // never created
    // The real folders are restored so the later slots export into Downloads again.
    PdfExportService::overrideFolders(PdfExportService::Folders{m_downloads, m_dir.filePath(QStringLiteral("docs"))});
    // A write that cannot be completed (the name is taken by a folder here)
    // leaves the folder's other files and reports the failure.
    QVERIFY(QDir(m_downloads).mkpath(QStringLiteral("brivane-dossier.pdf")));
    QCOMPARE(failureOf(contract::saveToDownloads("%PDF", QStringLiteral("brivane-dossier.pdf"))),
             QStringLiteral("Impossible d'enregistrer %1 : le système a refusé l'écriture du fichier.")
                 .arg(QDir::toNativeSeparators(QDir(m_downloads).filePath(QStringLiteral("brivane-dossier.pdf")))));
    QFile f(earlier);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("earlier contract"));
}

void PartnerDocumentsTest::distributions_data()
{
    QTest::addColumn<QList<Partner>>("partners");
    QTest::addColumn<QList<double>>("shares");
    QTest::addColumn<QStringList>("present");

    // With no payment every figure is zero and each member column shows dashes.
    QTest::newRow("no payment") << QList<Partner>{} << QList<double>{}
                                << QStringList{"PAIEMENTS REÇUS 0.00 XOF",
                                               "FONDS ENTREPRISE 0.00 XOF FLUX GLOBAL",
                                               "Enveloppe opérationnelle 0.00 XOF 0.0 %",
                                               "Solde restant de l entité 0.00 XOF 0.0 %",
                                               "0 encaissement(s) · chaque ligne",
                                               "Brivane - - - - - - - VENTILATION",
                                               "Fonds propre - - - - - -"};
    // The undated payment is listed with the day of a zero timestamp, and amounts keep two
    // decimals: 1234567.891 prints as 1234567.89.
    Partner odd = partner(QStringLiteral("Kora"), 2000000, at(2025, 1, 1), {payment(1234567.891, std::nullopt)});
    QTest::newRow("amounts, shares and a missing date")
        << QList<Partner>{odd} << QList<double>{25, 75}
        << QStringList{"Kora 01/01/1970 1234567.89 XOF", "SYNTHÈSE EXÉCUTIVE", "1 encaissement(s)", "25.00 %",
                       "75.00 %"};
    // Shares totalling 95 rather than 100 leave the enterprise fund at 0.00 and nothing in the
    // last member's fund columns.
    QTest::newRow("shares not totalling 100")
        << QList<Partner>{partner(QStringLiteral("Kora"), 200000, at(2025, 1, 1), {payment(100000, at(2025, 3, 2))})}
        << QList<double>{25, 50, 20}
        << QStringList{"0.00 XOF FLUX GLOBAL", "Ama 25.00 % 5000.00 XOF 0.00 XOF 0.00 XOF 0.00 XOF",
                       "Brivane 20.00 % 0.00 XOF 0.00 XOF 0.00 XOF 0.00 XOF"};
    // With shares totalling 100 the third member carries the fund: its columns hold 14000, a 700
    // deduction and 14000 - 700 = 13300, the same figure as the enterprise fund line.
    QTest::newRow("product founder carries the fund")
        << QList<Partner>{partner(QStringLiteral("Kora"), 200000, at(2025, 1, 1), {payment(100000, at(2025, 3, 2))})}
        << QList<double>{25, 55, 20}
        << QStringList{"Brivane 20.00 % 0.00 XOF 14000.00 XOF 700.00 XOF 13300.00 XOF",
                       "Ama 25.00 % 5000.00 XOF 17500.00 XOF 0.00 XOF 0.00 XOF",
                       "FONDS ENTREPRISE 13300.00 XOF FLUX GLOBAL"};
}

void PartnerDocumentsTest::distributions()
{
    QFETCH(QList<Partner>, partners);
    QFETCH(QList<double>, shares);
    QFETCH(QStringList, present);
    QList<Employee> founders;
    const QStringList names{"Ama", "Yao", "Brivane"};
    // One member per share, named by index from the three names, so a row may give at most three
    // shares.
    for (int i = 0; i < shares.size(); ++i) {
        Employee f;
        f.id = names[i];
        f.fullName = names[i];
        f.isMember = true;
        f.sharePercentage = shares[i];
        founders << f;
    }
    const distribution::Calculation calc = distribution::calculate(partners, founders, founders);
    // A fixed generation time and the application logo keep the laid-out text the same between
    // runs.
    const QList<pdf::Page> pages =
        distreport::build(calc, distreport::applicationLogo(), at(2025, 4, 2, 10, 15)).layout();
    const QString text = allTexts(pages);
    for (const QString &t : present)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral("\n") + text));
}

void PartnerDocumentsTest::distributionsFile()
{
    // An empty calculation is exported; the file name carries the generation time in milliseconds
    // since the epoch.
    const QString path = await(distreport::exportReport(distribution::Calculation{}, at(2025, 4, 2, 10, 15)));
    QCOMPARE(QFileInfo(path).fileName(),
             QStringLiteral("Rapport_Distributions_%1.pdf").arg(at(2025, 4, 2, 10, 15).millisecondsSinceEpoch()));
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    // The file must have exactly two pages, yet the page counter text is expected for the first
    // page only.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY2(text.contains(QLatin1String("Page 1 / 2")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("Page 2 / 2")));
    QVERIFY(text.contains(QLatin1String("Validation et signature")));
    keepPdf(path, QStringLiteral("distributions.pdf"));
}

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(PartnerDocumentsTest)
#include "tst_partner_documents.moc"
