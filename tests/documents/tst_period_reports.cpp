// The report template on its layout engine and the three period reports as
// files: the laid-out pages read as data, then the PDF files read back with
// poppler's tools.
#include "base/failure.h"
#include "documents/pdf_export_service.h"
#include "documents/period_reports.h"
#include "documents/report_template.h"
#include "documents/stored_picture.h"
#include "rules/employees_report.h"
#include "support/local_http_server.h"
#include "support/pdf_tools.h"
#include "support/test_backends.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <png.h>

using pdf::Item;

namespace {

// Dereferences the result of DateTime::local directly. The fixtures only pass real calendar dates,
// such as at(2025, 3, 31).
DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return *DateTime::local(y, mo, d, h, mi); }

// The report period runs from 1 to 31 March 2025. Every fixture payment, withdrawal and expense
// lands inside it, because their days are 1 + n % 31.
const DateTime kStart = at(2025, 3, 1);
const DateTime kEnd = at(2025, 3, 31);
// Fixed instant. The signature page's "Document généré le 02/04/2025." and the millisecond stamp
// in each exported file name both come from it, so texts and paths can be compared exactly.
const FixedClock kClock(at(2025, 4, 2, 10, 15));

// An employee list whose history table has `payments` rows in March 2025.
QList<Employee> staff(int payments, int people = 6)
{
    // There are six names, so people must not exceed six. Callers pass 1, 2 or 6.
    static const QStringList names{"Awa Koné",     "Koffi Yao",       "Mariam Traoré", "Jean-Baptiste N'Guessan",
                                   "Fatou Diallo", "Ibrahim Ouattara"};
    QList<Employee> list;
    for (int i = 0; i < people; ++i) {
        Employee e;
        e.id = QString::number(i);
        e.fullName = names[i];
        // The same two digits are repeated three times, e.g. i = 2 gives "+225 07 12 12 12".
        e.contact = QStringLiteral("+225 07 %1 %1 %1").arg(10 + i);
        // Employees i = 2 and i = 5 get no position, which leaves empty cells in the tables. The
        // others alternate between two posts by parity.
        if (i % 3 != 2)
            e.position = i % 2 ? QStringLiteral("Développeur") : QStringLiteral("Chargée de clientèle");
        // Salaries rise in steps of 25000 from 150000, e.g. i = 4 earns 250000. Only i = 4 is
        // flagged as an annual salary.
        e.monthlySalary = 150000 + 25000 * i;
        e.isAnnualSalary = i == 4;
        // Start dates fall on the 3rd of January through June 2023 for i = 0 to 5.
        e.employmentStartDate = at(2023, 1 + i, 3);
        e.createdAt = at(2023, 1, 1);
        if (i == 1)
            e.description = QStringLiteral("Suit les projets web et les applications des partenaires.");
        list << e;
    }
    // Payments are dealt round-robin. With people = 2 and payments = 5, employee 0 gets payments
    // 0, 2 and 4, and employee 1 gets 1 and 3.
    for (int n = 0; n < payments; ++n) {
        // Amounts cycle through 17 values from 50000 to 66000, and every third payment is manual.
        // Days wrap after 31, so n = 32 lands on 2 March at 09:00.
        RecordMap p{{"amount", 50000 + 1000 * (n % 17)},
                    {"isManual", n % 3 == 0},
                    {"paymentDate", at(2025, 3, 1 + n % 31, 9).toIso8601()}};
        // Every fourth payment carries a note numbered from one, e.g. n = 4 gives "Salaire de
        // mars, versement 5".
        if (n % 4 == 0)
            p.insert(QStringLiteral("notes"), QStringLiteral("Salaire de mars, versement %1").arg(n + 1));
        list[n % people].payments << p;
    }
    return list;
}

// Builds three members with shares of 55, 35 and 10 percent; only the second has a position.
QList<Employee> founders(int withdrawals)
{
    QList<Employee> list;
    const QStringList names{"Ama Kouassi", "Yao N'Dri", "Brivane"};
    const double shares[] = {55, 35, 10};
    for (int i = 0; i < names.size(); ++i) {
        Employee e;
        e.id = QStringLiteral("f%1").arg(i);
        e.fullName = names[i];
        e.contact = QStringLiteral("+225 05 %1 %1").arg(40 + i);
        e.isMember = true;
        e.sharePercentage = shares[i];
        if (i == 1)
            e.position = QStringLiteral("Directeur technique");
        list << e;
    }
    // Withdrawals alternate between the first two members only. Withdrawal n is 20000 + 500 n with
    // the note "Retrait n°(n+1)", so 60 withdrawals end with "Retrait n°60", which the files test
    // looks for.
    for (int n = 0; n < withdrawals; ++n)
        list[n % 2].payments << RecordMap{{"amount", 20000 + 500 * n},
                                          {"paymentDate", at(2025, 3, 1 + n % 31, 11).toIso8601()},
                                          {"notes", QStringLiteral("Retrait n°%1").arg(n + 1)}};
    return list;
}

// Builds count expenses whose amounts cycle through nine values in steps of 2500 from 15000.
QList<Expense> expenses(int count)
{
    QList<Expense> list;
    for (int n = 0; n < count; ++n) {
        Expense e;
        e.amount = 15000 + 2500 * (n % 9);
        // Every fifth expense (n = 4, 9, …) has an empty description.
        e.description = n % 5 == 4 ? QString() : QStringLiteral("Achat de fournitures et abonnement %1").arg(n + 1);
        e.expenseDate = at(2025, 3, 1 + n % 31, 14);
        // How spenders are assigned: n % 3 == 0 splits the amount 60/40 between two spenders, n %
        // 3 == 1 gives the first spender 60 percent, and n % 3 == 2 gets no spender at all.
        if (n % 3 != 2)
            e.spenders << RecordMap{{"name", "Ama Kouassi"}, {"amount", e.amount * 0.6}};
        if (n % 3 == 0)
            e.spenders << RecordMap{{"name", "Yao N'Dri"}, {"amount", e.amount * 0.4}};
        // Expenses 1, 5, 9, … each carry two documents, one keyed "name" and one keyed "fileName".
        // The files test expects them joined as "Reçu.pdf, facture.jpg".
        if (n % 4 == 1)
            e.documents << RecordMap{{"name", "Reçu.pdf"}} << RecordMap{{"fileName", "facture.jpg"}};
        list << e;
    }
    return list;
}

// Header with the fixture period and the clock's instant. The logo defaults to a null image, which
// the logo test expects to give no image item and the name at the margin.
ReportHeader header(const QString &name = QStringLiteral("Vodarado Services"), const QImage &logo = QImage())
{
    return {name, logo, kStart, kEnd, kClock.now()};
}

// Lays out the employees report in memory on layout A and writes no file: compute the figures,
// take their content, build the document, then lay it out into pages.
QList<pdf::Page> employeesPages(int payments, const QImage &logo = QImage(), int people = 2)
{
    const ReportContent content = EmployeesReport::compute(staff(payments, people), kStart, kEnd).content();
    return buildReportDocument(content, header(QStringLiteral("Vodarado Services"), logo), ReportLayout::a()).layout();
}

// Returns the first text item whose whole text equals the given string, or nullptr if there is
// none.
const Item *textItem(const pdf::Page &page, const QString &text)
{
    for (const Item &item : page.items)
        if (item.kind == Item::Kind::Text && item.text == text)
            return &item;
    return nullptr;
}

// Records each "Page …" text as "pageNumber:text", e.g. "2:Page 2 / 4". This lets a test check
// both which pages carry a counter and what each counter says.
QStringList counters(const QList<pdf::Page> &pages)
{
    QStringList found;
    for (int i = 0; i < pages.size(); ++i)
        for (const QString &t : pages[i].texts())
            if (t.startsWith(QLatin1String("Page ")))
                found << QStringLiteral("%1:%2").arg(i + 1).arg(t);
    return found;
}

// A PNG of one colour written row by row (a large one compresses to a few
// kilobytes and never exists whole in memory). depth 1 is grey; colour is
// then black or white.
QByteArray onePng(int width, int height, int colourType, int depth, bool interlaced, QColor colour)
{
    QByteArray out;
    // The PNG is written into out through a custom write callback; no flush callback is given.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Each chunk libpng emits is appended to out, which the callback reaches again through the io
    // pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has a single entry with its alpha in tRNS. The zero-filled row selects index 0
    // for every pixel, so palette images come out in the chosen colour and transparency.
    png_color palette[1] = {{png_byte(colour.red()), png_byte(colour.green()), png_byte(colour.blue())}};
    png_byte alpha[1] = {png_byte(colour.alpha())};
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 1);
        png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    png_write_info(png, info);
    // libpng sizes the row buffer for the header's width, depth and colour type, and the buffer
    // starts zero-filled. The palette case needs no further filling.
    QByteArray row(qsizetype(png_get_rowbytes(png, info)), 0);
    // This is 0 for depths below 8. It is only used in the RGBA branch, where the tests pass a
    // depth of 16.
    const int bytesPerSample = depth / 8;
    // One-bit grey: a byte of all ones is eight white pixels and a zero byte is eight black ones.
    // A lightness above 127 picks white.
    if (colourType == PNG_COLOR_TYPE_GRAY && depth == 1)
        row.fill(colour.lightness() > 127 ? char(0xFF) : char(0));
    else if (colourType == PNG_COLOR_TYPE_RGB_ALPHA)
        for (qsizetype x = 0; x < row.size(); x += 4 * bytesPerSample) {
            const int samples[4] = {colour.red(), colour.green(), colour.blue(), colour.alpha()};
            for (int c = 0; c < 4; ++c)
                for (int b = 0; b < bytesPerSample; ++b)
                    row[x + c * bytesPerSample + b] = char(samples[c]);
        }
    // For Adam7 this returns 7, and libpng then expects the whole image once per pass, taking what
    // each pass needs from each row. Without interlacing it returns 1. Every row is identical, so
    // the same buffer serves all passes.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(row.constData()));
    png_write_end(png, info);
    // Frees both libpng structures; the encoded bytes remain in out.
    png_destroy_write_struct(&png, &info);
    return out;
}

// The issue's own logo: 20000 x 20000 white pixels in a file of tens of
// kilobytes, well under the logo's size limit.
QByteArray giantLogo() { return onePng(20000, 20000, PNG_COLOR_TYPE_GRAY, 1, false, Qt::white); }

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class PeriodReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void displayName_data();
    void displayName();
    void logo();
    void logoFailuresWriteNothing_data();
    void logoFailuresWriteNothing();
    void pageCounter_data();
    void pageCounter();
    void tableCrossesPages();
    void signaturePage();
    void titlesStayWithTheirTables();
    void shortColumnsKeepOneLine();
    void longNameStaysInTheHeader();
    void storedTextsAndLargeLogo();
    void largePicturesAreReadReduced_data();
    void largePicturesAreReadReduced();
    void reportWithAGiantLogo();
    void headlineColour_data();
    void headlineColour();
    void files_data();
    void files();

private:
    // Temporary directory for the whole run. It holds the redirected Downloads and docs folders
    // and is removed with the test object.
    QTemporaryDir m_dir;
    QString m_downloads;
};

// Runs once before every test. It redirects export folders into the temporary directory and
// replaces file opening with a no-op that reports success, so no viewer is launched. It also
// checks the font family, because files() expects Nimbus Sans fonts in each PDF.
void PeriodReportsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_downloads = m_dir.filePath(QStringLiteral("Downloads"));
    QVERIFY(QDir().mkpath(m_downloads));
    PdfExportService::overrideFolders(PdfExportService::Folders{m_downloads, m_dir.filePath(QStringLiteral("docs"))});
    PdfExportService::overrideOpener([](const QString &) { return true; });
    QVERIFY2(pdf::fontFamily().startsWith(QLatin1String("Nimbus Sans")), qPrintable(pdf::fontFamily()));
}

// Runs after each test function and empties Downloads. This lets logoFailuresWriteNothing show
// that a failed export leaves no file behind.
void PeriodReportsTest::cleanup()
{
    for (const QString &name : QDir(m_downloads).entryList(QDir::Files))
        QFile::remove(QDir(m_downloads).filePath(name));
}

void PeriodReportsTest::displayName_data()
{
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Surrounding whitespace is trimmed. A name made only of spaces and tabs, or no record at all,
    // falls back to "Entreprise".
    QTest::newRow("trimmed") << true << "  Vodarado  "
                             << "Vodarado";
    QTest::newRow("blank") << true << " \t "
                           << "Entreprise";
    QTest::newRow("no record") << false << ""
                               << "Entreprise";
}

void PeriodReportsTest::displayName()
{
    QFETCH(bool, hasRecord);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // An empty optional stands for the case of no enterprise record.
    std::optional<EnterpriseData> enterprise;
    if (hasRecord) {
        enterprise = EnterpriseData();
        enterprise->name = name;
    }
    QCOMPARE(reportDisplayName(enterprise), shown);
}

void PeriodReportsTest::logo()
{
    // Serves the 40 × 20 test PNG at /logo.png and a 404 for every other target.
    LocalHttpServer server([](const RecordedRequest &request) {
        if (request.target == "/logo.png")
            return CannedAnswer{200, "image/png", pngBytes()};
        return CannedAnswer{404, "text/plain", "absent"};
    });
    EnterpriseData enterprise;
    enterprise.logoUrl = server.baseUrl() + QStringLiteral("/logo.png");
    const QImage logo = await(reports::fetchLogo(enterprise, QString()));
    QCOMPARE(logo.size(), QSize(40, 20));
    // Fitted in the 54-point square, centred, proportions kept.
    QList<pdf::Page> pages = employeesPages(3, logo);
    const auto image = std::find_if(pages[0].items.begin(), pages[0].items.end(),
                                    [](const Item &i) { return i.kind == Item::Kind::Image; });
    QVERIFY(image != pages[0].items.end());
    // Worked numbers: the 40 × 20 picture fitted in the 54-point box becomes 54 × 27. It is
    // centred vertically (54 − 27) / 2 = 13.5 points below the 30-point margin.
    QCOMPARE(image->rect, QRectF(30, 30 + 13.5, 54, 27));
    // The name starts after the logo box and a 12-point gap: 30 + 54 + 12 = 96.
    QCOMPARE(textItem(pages[0], QStringLiteral("Vodarado Services"))->rect.left(), 30.0 + 54 + 12);

    // A 404, no address or an empty one: no logo box, the name at the margin.
    enterprise.logoUrl = server.baseUrl() + QStringLiteral("/missing.png");
    // A 404, an empty address and no enterprise each give a null image rather than a failure.
    QVERIFY(await(reports::fetchLogo(enterprise, QString())).isNull());
    enterprise.logoUrl = QString();
    QVERIFY(await(reports::fetchLogo(enterprise, QString())).isNull());
    QVERIFY(await(reports::fetchLogo(std::nullopt, QString())).isNull());
    pages = employeesPages(3);
    QVERIFY(std::none_of(pages[0].items.begin(), pages[0].items.end(),
                         [](const Item &i) { return i.kind == Item::Kind::Image; }));
    QCOMPARE(textItem(pages[0], QStringLiteral("Vodarado Services"))->rect.left(), 30.0);
}

void PeriodReportsTest::logoFailuresWriteNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("failure");
    // An empty expected message means the test only checks that some failure is reported; the
    // wording of the connection error is not pinned.
    QTest::newRow("host refusing") << QStringLiteral("http://127.0.0.1:%1/logo.png").arg(LocalHttpServer::closedPort())
                                   << "";
    QTest::newRow("local file") << "file:///etc/hostname"
                                << "L'adresse du logo ne peut pas être utilisée : file:///etc/hostname";
    QTest::newRow("data address") << "data:image/png;base64,AAAA"
                                  << "L'adresse du logo ne peut pas être utilisée : data:image/png;base64,AAAA";
    QTest::newRow("not an image") << "@/text"
                                  << "Le logo n'est pas une image lisible : @/text";
}

void PeriodReportsTest::logoFailuresWriteNothing()
{
    QFETCH(QString, address);
    QFETCH(QString, failure);
    // Every request is answered with plain text labelled image/png, so the "not an image" row gets
    // past fetching and fails at decoding.
    LocalHttpServer server([](const RecordedRequest &) { return CannedAnswer{200, "image/png", "not a picture"}; });
    // The server's port is only known at run time, so "@" in both the address and the expected
    // message is replaced by the base URL here.
    address.replace(QLatin1String("@"), server.baseUrl());
    failure.replace(QLatin1String("@"), server.baseUrl());
    EnterpriseData enterprise;
    enterprise.name = QStringLiteral("Vodarado");
    enterprise.logoUrl = address;
    // A non-empty failure text together with an empty Downloads folder shows that a failed export
    // writes nothing.
    const QString text = failureOf(reports::exportEmployees(enterprise, staff(2), kStart, kEnd, kClock, QString()));
    QVERIFY(!text.isEmpty());
    if (!failure.isEmpty())
        QCOMPARE(text, failure);
    QVERIFY(QDir(m_downloads).entryList(QDir::Files).isEmpty());
}

void PeriodReportsTest::pageCounter_data()
{
    QTest::addColumn<int>("bodyPages");
    QTest::newRow("one body page") << 1;
    QTest::newRow("three body pages") << 3;
}

void PeriodReportsTest::pageCounter()
{
    QFETCH(int, bodyPages);
    // The fewest history rows that fill that many pages.
    int rows = 0;
    QList<pdf::Page> pages = employeesPages(rows);
    while (pages.size() < bodyPages + 1)
        pages = employeesPages(++rows);
    QCOMPARE(pages.size(), bodyPages + 1);
    QStringList expected;
    for (int p = 1; p <= bodyPages; ++p)
        expected << QStringLiteral("%1:Page %1 / %2").arg(p).arg(bodyPages + 1);
    QCOMPARE(counters(pages), expected);
    // The counter sits right-aligned on the bottom margin.
    const Item *counter = textItem(pages[0], QStringLiteral("Page 1 / %1").arg(bodyPages + 1));
    // 595.28 × 841.89 points is A4. The counter's right edge sits on the 30-point margin and its
    // bottom sits 34 points above the page's foot.
    QVERIFY(qAbs(counter->rect.right() - (595.28 - 30)) < 0.01);
    QVERIFY(qAbs(counter->rect.bottom() - (841.89 - 34)) < 0.01);
}

void PeriodReportsTest::tableCrossesPages()
{
    // Sixty payments shared by two employees give at least three pages.
    const QList<pdf::Page> pages = employeesPages(60);
    QVERIFY(pages.size() >= 3);
    // The "Description / notes" column title is counted over all pages. It appears once, so
    // continued pages do not repeat the table header.
    int headers = 0;
    for (const pdf::Page &page : pages)
        headers += int(page.texts().count(QStringLiteral("Description / notes")));
    QCOMPARE(headers, 1);
    // The second page carries on with history rows: its first text is a date.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/03/2025$")).match(pages[1].texts().value(0)).hasMatch());
    // Nothing is drawn below the footer's room but the counter.
    for (int p = 0; p + 1 < pages.size(); ++p)
        for (const Item &item : pages[p].items)
            if (!item.text.startsWith(QLatin1String("Page ")))
                QVERIFY2(item.rect.bottom() <= 841.89 - 34 - 8.5, qPrintable(item.text));
    // Body rows alternate white and the fill colour, counting from 0.
    const pdf::Page &first = pages[0];
    QList<QColor> fills;
    // Full-width fills under 40 points high are taken as row backgrounds. fills[0] is the header,
    // and body rows then alternate white and fill, starting with row 0 as white.
    for (const Item &item : first.items)
        if (item.kind == Item::Kind::Fill && item.rect.width() > 500 && item.rect.height() < 40)
            fills << item.color;
    QVERIFY(fills.size() > 6);
    QCOMPARE(fills[0], reportcolors::accent); // the first table's header row
    QCOMPARE(fills[1], reportcolors::white);
    QCOMPARE(fills[2], reportcolors::fill);
    QCOMPARE(fills[3], reportcolors::white);
}

namespace {

// Fixed table colours, so the layout tests do not depend on the report's palette.
pdf::TableStyle plainTable()
{
    pdf::TableStyle s;
    s.borderColor = Qt::gray;
    s.headerFill = Qt::darkGreen;
    s.headerText = Qt::white;
    s.text = Qt::black;
    s.evenFill = Qt::white;
    s.oddFill = Qt::lightGray;
    return s;
}

// Lays out the blocks as one flow with 30-point margins on every side, passing nothing as the
// third argument. The tests take the usable height as 841.89 − 60, the page height less the top
// and bottom margins.
QList<pdf::Page> flow(QList<pdf::NodePtr> blocks)
{
    pdf::PageFormat format;
    format.margins = QMarginsF(30, 30, 30, 30);
    pdf::Document document;
    document.addFlow(format, std::move(blocks), {});
    return document.layout();
}

} // namespace

// A title (and the space under it) is never left alone at the foot of a
// page: it moves with its table's header and first row; a title followed
// by more than a page still starts where it stands.
void PeriodReportsTest::titlesStayWithTheirTables()
{
    // Two-row table: the header Nom/Montant, then the rows Awa and Koffi.
    const auto table =
        std::make_shared<pdf::Table>(QStringList{"Nom", "Montant"},
                                     QList<QStringList>{{"Awa", "+420k XOF"}, {"Koffi", "+12k XOF"}}, plainTable());
    const double area = 841.89 - 60;
    // These fillers leave 30 and 60 points at the foot of the page. The title fits there, but not
    // together with the table header and first row, so the title must open page 2.
    for (const double filler : {area - 30, area - 60}) {
        const QList<pdf::Page> pages =
            flow({pdf::space(filler), pdf::keepWithNext(pdf::text("VENTILATION", pdf::textStyle(11, true, Qt::black))),
                  pdf::keepWithNext(pdf::space(6)), table});
        QCOMPARE(pages.size(), 2);
        // Page 2 must open with the title, the header and the first row, in that order.
        QVERIFY2(pages[1].texts().mid(0, 4) == QStringList({"VENTILATION", "Nom", "Montant", "Awa"}),
                 qPrintable(pages[1].texts().join('|')));
    }
    // Room for all of it: nothing moves.
    const QList<pdf::Page> one =
        flow({pdf::space(area - 200), pdf::keepWithNext(pdf::text("VENTILATION", pdf::textStyle(11, true, Qt::black))),
              table});
    QCOMPARE(one.size(), 1);
    // A header row alone at the foot of a page goes with its first row.
    const QList<pdf::Page> header = flow({pdf::space(area - 20), table});
    QCOMPARE(header.size(), 2);
    QVERIFY(header[1].texts().mid(0, 3) == QStringList({"Nom", "Montant", "Awa"}));
    // A closing line that does not fit under the table takes the table's
    // last row with it: no page holds it alone.
    const auto closing =
        pdf::keepWithPrevious(pdf::text("Document généré le 1/1/2026.", pdf::textStyle(8, false, Qt::gray)));
    // Searches for the largest filler that still keeps the whole table on page 1, so that the
    // closing line after it cannot fit.
    double filler = area - 200; // the most room above the table that leaves it whole on the page
    while (flow({pdf::space(filler + 1), table}).size() == 1)
        ++filler;
    // The keepWithPrevious space and closing text must pull the last row (Koffi) onto page 2 with
    // them, while Awa stays on page 1.
    const QList<pdf::Page> closed = flow({pdf::space(filler), table, pdf::keepWithPrevious(pdf::space(12)), closing});
    QCOMPARE(closed.size(), 2);
    QVERIFY2(closed[1].texts().startsWith("Koffi"), qPrintable(closed[1].texts().join('|')));
    QVERIFY(closed[0].texts().contains("Awa"));
    // When there is room, the closing line stays on the table's page.
    QCOMPARE(flow({pdf::space(area - 200), table, closing}).size(), 1);
}

// One long cell does not squeeze the short columns: amounts and dates
// stay on one line while the long column wraps.
void PeriodReportsTest::shortColumnsKeepOneLine()
{
    // A post description that, repeated three times, is far wider than the page.
    const QString post = QStringLiteral("Responsable des opérations commerciales, de la relation client et du suivi "
                                        "des projets web des partenaires de la région")
                             .repeated(3);
    const auto table =
        std::make_shared<pdf::Table>(QStringList{"Nom", "Poste", "Salaire", "Payé", "Solde"},
                                     QList<QStringList>{{"Awa Koné", post, "+420k XOF", "+380k XOF", "+40k XOF"}},
                                     plainTable());
    const QList<pdf::Page> pages = flow({table});
    const QStringList texts = pages[0].texts();
    // Each amount must appear as one whole text item, which shows it was not broken across lines.
    for (const char *amount : {"+420k XOF", "+380k XOF", "+40k XOF"})
        QVERIFY2(texts.contains(QString::fromUtf8(amount)), qPrintable(texts.join('|')));
    QVERIFY(texts.count() > 8); // the post wraps onto several lines
}

// However long the enterprise's name, the header keeps to three lines and
// the first page's contents stay above its footer.
void PeriodReportsTest::longNameStaysInTheHeader()
{
    // "Société " repeated 625 times makes a 5000-character name.
    const QString name = QStringLiteral("Société ").repeated(625);
    const ReportContent content = EmployeesReport::compute(staff(3, 2), kStart, kEnd).content();
    const QList<pdf::Page> pages = buildReportDocument(content, header(name), ReportLayout::a()).layout();
    int nameLines = 0;
    for (const Item &item : pages[0].items) {
        if (item.kind == Item::Kind::Text && item.text.startsWith(QStringLiteral("Société")))
            ++nameLines;
        // Every item on page 1 must end at or above the footer line, 34 points from the foot, with
        // 0.01 of slack.
        QVERIFY2(item.rect.bottom() <= 841.89 - 34 + 0.01, qPrintable(item.text));
    }
    // However long the name, it takes exactly three lines.
    QCOMPARE(nameLines, 3);
    QVERIFY(pages[0].texts().contains(content.title));
}

void PeriodReportsTest::signaturePage()
{
    // With no payments, the document is one body page plus the signature page.
    const QList<pdf::Page> pages = employeesPages(0);
    QCOMPARE(pages.size(), 2);
    const QStringList texts = pages[1].texts();
    // The exact texts of the signature page in order, ending with the generation date taken from
    // kClock in day/month/year form.
    QCOMPARE(texts, (QStringList{"Validation et signature", "Document vérifié et approuvé par la personne habilitée.",
                                 "Nom complet du signataire", "Signature", "Date de signature",
                                 "Document généré le 02/04/2025."}));
    const Item *last = textItem(pages[1], texts.last());
    // The last line's bottom must sit on the footer line.
    QVERIFY(qAbs(last->rect.bottom() - (841.89 - 34)) < 0.01);
    // The white signature box: 39 points high, between the two lines' columns.
    const auto box = std::find_if(pages[1].items.begin(), pages[1].items.end(), [](const Item &i) {
        return i.kind == Item::Kind::Fill && i.color == reportcolors::white;
    });
    QVERIFY(box != pages[1].items.end());
    // The box is taken to be the first white fill on the page.
    QCOMPARE(box->rect.height(), 39.0);
}

void PeriodReportsTest::storedTextsAndLargeLogo()
{
    Employee e = staff(0, 1).constFirst();
    // The note contains a CR LF pair, a tab and a BEL control character.
    e.payments = {{{"amount", 1000}, {"paymentDate", "2025-03-03T10:00:00"}, {"notes", "Avance\r\npayée\tle 3\u0007"}}};
    const ReportContent content = EmployeesReport::compute({e}, kStart, kEnd).content();
    // A 4000 × 2000 red logo, far larger than its box.
    QImage huge(4000, 2000, QImage::Format_RGB32);
    huge.fill(Qt::red);
    const QList<pdf::Page> pages =
        buildReportDocument(content, header(QStringLiteral("Vodarado"), huge), ReportLayout::a()).layout();
    const QStringList texts = pages[0].texts();
    const qsizetype at = texts.indexOf(QStringLiteral("Avance"));
    QVERIFY(at >= 0);
    // The CR LF splits the note into two lines, the tab becomes a space and the BEL is dropped,
    // giving "payée le 3".
    QCOMPARE(texts.value(at + 1), QStringLiteral("payée le 3"));
    for (const Item &item : pages[0].items)
        if (item.kind == Item::Kind::Image)
            QCOMPARE(item.image.size(), QSize(216, 108));
}

void PeriodReportsTest::largePicturesAreReadReduced_data()
{
    // Each row gives the PNG bytes, the expected decoded size and the colour expected at three
    // sample pixels.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");
    // In the expected sizes the longest side is reduced to 512 with proportions kept, e.g. 12000 ×
    // 6000 becomes 512 × 256 and 3000 × 6000 becomes 256 × 512. Small pictures such as 40 × 20 are
    // kept as they are.
    QTest::newRow("one-bit grey, 20000 x 20000") << giantLogo() << QSize(512, 512) << QColor(Qt::white);
    QTest::newRow("palette with transparency, 12000 x 6000")
        << onePng(12000, 6000, PNG_COLOR_TYPE_PALETTE, 8, false, QColor(16, 185, 129, 128)) << QSize(512, 256)
        << QColor(16, 185, 129, 128);
    QTest::newRow("16-bit RGBA, interlaced, 3000 x 6000")
        << onePng(3000, 6000, PNG_COLOR_TYPE_RGB_ALPHA, 16, true, QColor(200, 40, 60)) << QSize(256, 512)
        << QColor(200, 40, 60);
    QTest::newRow("small, kept as it is") << pngBytes(40, 20) << QSize(40, 20) << QColor("#10B981");
    QTest::newRow("large but decodable whole") << pngBytes(2000, 1000) << QSize(512, 256) << QColor("#10B981");
}

void PeriodReportsTest::largePicturesAreReadReduced()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    // Every input is under 5 MiB. The 20000 × 20000 grey file stays small because all its rows are
    // identical.
    QVERIFY(bytes.size() < 5 * 1024 * 1024);
    const QImage image = await(storedpicture::decodeInBackground(bytes, storedpicture::kDocumentBound));
    QCOMPARE(image.size(), size);
    // Compares a corner, the centre and the opposite corner within 2 per channel, which allows for
    // rounding during reduction and 16-to-8-bit conversion.
    for (const QPoint at :
         {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2), QPoint(size.width() - 1, size.height() - 1)}) {
        const QColor got = image.pixelColor(at);
        QVERIFY2(qAbs(got.red() - colour.red()) <= 2 && qAbs(got.green() - colour.green()) <= 2
                     && qAbs(got.blue() - colour.blue()) <= 2 && qAbs(got.alpha() - colour.alpha()) <= 2,
                 qPrintable(got.name(QColor::HexArgb)));
    }
}

// A logo of 20000 x 20000 pixels in a file of tens of kilobytes is printed
// like any other: reduced to its box, the export written.
void PeriodReportsTest::reportWithAGiantLogo()
{
    const QByteArray logo = giantLogo();
    // Serves the giant logo for any request.
    LocalHttpServer server([logo](const RecordedRequest &) { return CannedAnswer{200, "image/png", logo}; });
    EnterpriseData enterprise;
    enterprise.name = QStringLiteral("Vodarado Services");
    enterprise.logoUrl = server.baseUrl() + QStringLiteral("/logo.png");
    const QString path = await(reports::exportEmployees(enterprise, staff(3, 2), kStart, kEnd, kClock, QString()));
    QVERIFY(QFileInfo(path).isFile());
    // pdfimages -list prints one line per image. The pattern matches an "image" line whose width
    // and height columns are equal.
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    // The logo is printed, square like the picture.
    QVERIFY2(images.contains(QRegularExpression(QStringLiteral("\\bimage\\s+(\\d+)\\s+\\1\\s"))), qPrintable(images));

    // Cut short, it is not a readable picture: the export says so.
    const QByteArray cut = logo.left(logo.size() / 2);
    // Serves only the first half of the PNG. The export must report it as unreadable, with the
    // logo's address in the message.
    LocalHttpServer cutServer([cut](const RecordedRequest &) { return CannedAnswer{200, "image/png", cut}; });
    enterprise.logoUrl = cutServer.baseUrl() + QStringLiteral("/logo.png");
    QCOMPARE(failureOf(reports::exportEmployees(enterprise, staff(3, 2), kStart, kEnd, kClock, QString())),
             QStringLiteral("Le logo n'est pas une image lisible : ") + *enterprise.logoUrl);
}

void PeriodReportsTest::headlineColour_data()
{
    // Each row sets a manual payment against an automatic one of 100000.
    QTest::addColumn<double>("manual");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QColor>("colour");
    // Equal amounts show "+0 XOF" in the accent colour. A manual payment of 130000 against 100000
    // shows "-30k XOF" in the negative colour.
    QTest::newRow("equal") << 100000.0 << "+0 XOF" << reportcolors::accent;
    QTest::newRow("manual above") << 130000.0 << "-30k XOF" << reportcolors::negative;
}

void PeriodReportsTest::headlineColour()
{
    QFETCH(double, manual);
    QFETCH(QString, figure);
    QFETCH(QColor, colour);
    Employee e = staff(0, 1).constFirst();
    e.payments = {{{"amount", manual}, {"isManual", true}, {"paymentDate", "2025-03-03T10:00:00"}},
                  {{"amount", 100000}, {"paymentDate", "2025-03-04T10:00:00"}}};
    const ReportContent content = EmployeesReport::compute({e}, kStart, kEnd).content();
    const QList<pdf::Page> pages = buildReportDocument(content, header(), ReportLayout::a()).layout();
    const Item *item = textItem(pages[0], figure);
    QVERIFY(item);
    QCOMPARE(item->style.color, colour);
    QCOMPARE(item->style.size, 15.0);
    QVERIFY(item->style.bold);
    // At the right of the headline box, inside its 11-point margin.
    QVERIFY(qAbs(item->rect.right() - (595.28 - 30 - 11)) < 0.01);
}

void PeriodReportsTest::files_data()
{
    // kind selects the export and appears in the file name. rows is the number of payments,
    // withdrawals or expenses.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("onePage"); // a body of one page, else of several
    QTest::newRow("employees, one page") << "Employes" << 3
                                         << QStringList{"BRIVANE VODARADO · EMPLOYÉS", "Rapport employés",
                                                        "Période analysée : 01/03/2025 au 31/03/2025",
                                                        "SYNTHÈSE FINANCIÈRE", "HISTORIQUE DÉTAILLÉ DES PAIEMENTS"}
                                         << true;
    // Sixty rows are enough to make the body run over several pages.
    QTest::newRow("employees, 60 rows") << "Employes" << 60 << QStringList{"Obligation automatique"} << false;
    QTest::newRow("founders, one page") << "Fondateurs" << 2
                                        << QStringList{"BRIVANE VODARADO · FONDATEURS",
                                                       "Solde disponible des fondateurs", "Retrait n°2"}
                                        << true;
    QTest::newRow("founders, 60 rows") << "Fondateurs" << 60 << QStringList{"Retrait n°60"} << false;
    QTest::newRow("expenses, one page") << "Depenses" << 5
                                        << QStringList{"BRIVANE VODARADO · DÉPENSES", "RÉPARTITION PAR DÉPENSEUR",
                                                       "Non attribué"}
                                        << true;
    QTest::newRow("expenses, 60 rows") << "Depenses" << 60 << QStringList{"Reçu.pdf, facture.jpg"} << false;
}

void PeriodReportsTest::files()
{
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(QStringList, texts);
    QFETCH(bool, onePage);
    LocalHttpServer server([](const RecordedRequest &) { return CannedAnswer{200, "image/png", pngBytes()}; });
    EnterpriseData enterprise;
    enterprise.name = QStringLiteral("Vodarado Services");
    enterprise.logoUrl = server.baseUrl() + QStringLiteral("/logo.png");
    QString path;
    // Fewer than 10 rows use two employees; larger counts use six.
    if (kind == QLatin1String("Employes"))
        path = await(reports::exportEmployees(enterprise, staff(rows, rows < 10 ? 2 : 6), kStart, kEnd, kClock,
                                              QString()));
    else if (kind == QLatin1String("Fondateurs"))
        path = await(reports::exportFounders(enterprise, founders(rows), {{"f0", 2e6}, {"f1", 150000}}, kStart, kEnd,
                                             kClock, QString()));
    else
        path = await(reports::exportExpenses(enterprise, expenses(rows), kStart, kEnd, kClock, QString()));
    // The expected path is "Rapport_<kind>_<milliseconds of kClock>.pdf" in the redirected
    // Downloads folder.
    QCOMPARE(path,
             QDir(m_downloads)
                 .filePath(QStringLiteral("Rapport_%1_%2.pdf").arg(kind).arg(kClock.now().millisecondsSinceEpoch())));

    // Kept for looking at when asked.
    keepPdf(path, QStringLiteral("%1-%2.pdf").arg(kind).arg(rows));

    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QLatin1String("(A4)")), qPrintable(info));
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const QString &t : texts)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral("\n") + text));
    // pdftotext ends each page with a form feed, so counting form feeds gives the page count,
    // which is then checked against pdfinfo's "Pages:" line.
    const int pages = int(text.count(QLatin1Char('\f')));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
    // A one-page body makes two pages in total once the signature page is added.
    QVERIFY(onePage ? pages == 2 : pages > 2);
    // Each body page p must carry "Page p / total".
    for (int p = 1; p < pages; ++p)
        QVERIFY(
            text.section(QLatin1Char('\f'), p - 1, p - 1).contains(QStringLiteral("Page %1 / %2").arg(p).arg(pages)));
    // No counter on the signature page, which closes the document.
    const QString signaturePage = text.section(QLatin1Char('\f'), pages - 1, pages - 1);
    QVERIFY(signaturePage.contains(QLatin1String("Validation et signature")));
    QVERIFY(!signaturePage.contains(QLatin1String("Page ")));
    const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
    QVERIFY2(fonts.contains(QLatin1String("NimbusSans-Regular")) && fonts.contains(QLatin1String("NimbusSans-Bold")),
             qPrintable(fonts));
    // Every font embedded.
    QCOMPARE(fonts.count(QRegularExpression(QStringLiteral("Identity-H\\s+yes"))), 2);
}

// QTEST_MAIN creates the application and runs each test slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(PeriodReportsTest)
#include "tst_period_reports.moc"
