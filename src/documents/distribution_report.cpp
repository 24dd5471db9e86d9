/*
 * Lays out and exports the distributions report with the pdf layout nodes. build turns a
 * distribution::Calculation into a flow of pages: a header, four headline metrics, a flow table, a
 * per-payment table and a per-founder table, followed by a signature page. exportReport loads the
 * application logo first, so a missing logo fails before any work starts. It then renders the
 * document on a worker thread and saves the bytes through PdfExportService under the name from
 * fileName. money and percentOfReceived format every amount and share in the tables.
 */
#include "documents/distribution_report.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "base/worker_thread.h"
#include "documents/pdf_export_service.h"
#include "documents/report_template.h"
#include "rules/distribution_figures.h"

#include <memory>

using namespace pdf;

namespace distreport {

namespace {

// Report palette; every node below takes its colours from these constants, so a change here
// reaches every section.
const QColor kInk{QStringLiteral("#000000")};
const QColor kAccent{QStringLiteral("#10B981")};
const QColor kSectionTitle{QStringLiteral("#047857")};
const QColor kMuted{QStringLiteral("#64748B")};
const QColor kFill{QStringLiteral("#F1F5F9")};
const QColor kLines{QStringLiteral("#CBD5E1")};
const QColor kWhite{Qt::white};

const QString kBrand = QStringLiteral("BRIVANE VODARADO · DISTRIBUTIONS");

// Returns the nodes of a section heading rather than one node, so callers append them straight
// into the body list; the 18-point gap opens space above the previous block.
QList<NodePtr> section(const QString &title, const QString &subtitle)
{
    return {space(18), text(title.toUpper(), textStyle(10, true, kSectionTitle, 1.1)), space(3),
            text(subtitle, textStyle(8, false, kMuted)), space(8)};
}

// A boxed tile with the label uppercased in small muted text above the value in larger ink; build
// puts four of them in one row with equal weight.
NodePtr metric(const QString &label, const QString &value)
{
    BoxStyle s;
    s.padding = QMarginsF(10, 10, 10, 10);
    s.fill = kFill;
    s.borderColor = kLines;
    s.borderWidth = 0.5;
    return box(column({text(label.toUpper(), textStyle(7, true, kMuted)), space(5),
                       text(value, textStyle(12, true, kInk))}),
               s);
}

NodePtr table(const QStringList &headers, QList<QStringList> rows)
{
    // An empty table gets one row of "-" in every column, so the header never stands alone, e.g. a
    // calculation with no founders shows six dashes.
    if (rows.isEmpty())
        rows << QStringList(QList<QString>(headers.size(), QStringLiteral("-")));
    // Header in ink with white text, body rows alternating white and fill; the first column weighs
    // 1.45 so partner and founder names get more width than the figures.
    TableStyle s;
    s.cellSize = 7;
    s.padding = 6;
    s.firstColumnWeight = 1.45;
    s.borderWidth = 0.5;
    s.borderColor = kLines;
    s.headerFill = kInk;
    s.headerText = kWhite;
    s.text = kInk;
    s.evenFill = kWhite;
    s.oddFill = kFill;
    return std::make_shared<Table>(headers, rows, s);
}

// The explanation is fixed text: its percentages are literals and are not read from the
// calculation, so a change to the distribution rules has to be made here by hand too.
NodePtr calculationGuide()
{
    TextStyle paragraph = textStyle(7.5, false, kMuted);
    paragraph.lineSpacing = 1.4;
    BoxStyle s;
    s.padding = QMarginsF(10, 10, 10, 10);
    s.fill = kFill;
    s.borderColor = kLines;
    s.borderWidth = 0.5;
    return box(
        column({text(QStringLiteral("COMMENT LIRE CE RAPPORT"), textStyle(8, true, kInk, 0.8)), space(5),
                text(QStringLiteral("Chaque paiement encaisse est reparti entre la realisation, les fondateurs, "
                                    "l introduction et le solde Brivane. La realisation correspond a 20 % de "
                                    "l encaissement; les 30 % restants de cette enveloppe reviennent a Brivane. Chaque "
                                    "fondateur eligible recoit 5 %. L introduction correspond a 5 % lorsqu elle "
                                    "s applique. Le solde Brivane est le montant restant."),
                     paragraph),
                space(4),
                text(QStringLiteral("Dans la ventilation finale, la part Brivane est distribuee selon les pourcentages "
                                    "des fondateurs. 5 % de la part Brivane de Brivane sont verses a Taldrin LLC; le "
                                    "reste constitue le fonds propre de l entreprise."),
                     paragraph)}),
        s);
}

} // namespace

// Used for every amount cell, metric and flow row of the report.
QString money(double amount) { return toFixed(amount, 2) + QStringLiteral(" XOF"); }

QString percentOfReceived(double value, double received)
{
    // Only an exact 0 base takes the fixed text; any other base, negative included, goes to
    // distribution::percentText.
    return received == 0 ? QStringLiteral("0.0 %") : distribution::percentText(value, received);
}

QImage applicationLogo()
{
    // Read from the application's resources; a null image means the resource is absent or could
    // not be decoded.
    const QImage logo(QStringLiteral(":/images/logo.png"));
    if (logo.isNull())
        throw Failure(QStringLiteral("Le logo de l'application est introuvable."));
    return logo;
}

QString fileName(const DateTime &generatedAt)
{
    return QStringLiteral("Rapport_Distributions_%1.pdf").arg(generatedAt.millisecondsSinceEpoch());
}

Document build(const distribution::Calculation &calculation, const QImage &logo, const DateTime &generatedAt)
{
    const distribution::Totals &t = calculation.totals;

    // One row per payment, grouped by partner in the calculation's order; the founders column
    // holds the sum of that payment's founder parts, not each founder's part.
    QList<QStringList> paymentRows;
    for (const distribution::PartnerDistribution &partner : calculation.partners) {
        for (const distribution::PaymentDistribution &p : partner.payments) {
            paymentRows << QStringList{partner.partner.name, formatDate(p.date),         money(p.amount),
                                       money(p.realization), money(p.founderPartsSum()), money(p.introduction),
                                       money(p.productShare)};
        }
    }
    // One row per founder share: the percent with two decimals, the direct part, then the product
    // share split into the founder's, the operating company's and the enterprise fund's parts.
    QList<QStringList> founderRows;
    for (const distribution::FounderShare &s : calculation.founders) {
        founderRows << QStringList{s.founder.fullName,
                                   toFixed(s.percent, 2) + QStringLiteral(" %"),
                                   money(s.direct),
                                   money(s.productPart),
                                   money(s.operatingCompanyPart),
                                   money(s.enterpriseFundPart)};
    }

    QList<NodePtr> body;
    // Header row: logo fitted to 52 points, a fixed 13-point gap, and a text column of weight 1
    // that takes the remaining width, all centred vertically.
    body << row(
        {Flex{fittedImage(logo, 52)}, Flex{space(0, 13)},
         Flex{column({text(QStringLiteral("BRIVANE VODARADO"), textStyle(18, true, kInk)), space(4),
                      text(QStringLiteral("RAPPORT PROFESSIONNEL DES DISTRIBUTIONS"), textStyle(9, true, kAccent, 1.0)),
                      space(4),
                      text(QStringLiteral("Généré le ") + formatDate(generatedAt)
                               + QStringLiteral(" · Lecture calculée à partir des paiements encaissés"),
                           textStyle(8, false, kMuted))}),
              1}},
        CrossAlign::Center)
         << space(18);
    // A box with no content and a fixed height of 3 draws the accent bar under the header.
    BoxStyle bar;
    bar.fill = kAccent;
    bar.height = 3;
    body << box(nullptr, bar);

    body << section(QStringLiteral("Synthèse exécutive"),
                    QStringLiteral("Vue consolidée de tous les paiements partenaires effectivement reçus."));
    body << row({Flex{metric(QStringLiteral("Paiements reçus"), money(t.received)), 1},
                 Flex{metric(QStringLiteral("Part personnes"), money(t.people)), 1},
                 Flex{metric(QStringLiteral("Part Brivane"), money(t.productShare)), 1},
                 Flex{metric(QStringLiteral("Fonds entreprise"), money(t.enterpriseFund)), 1}},
                CrossAlign::Start);

    body << section(QStringLiteral("Flux global"),
                    QStringLiteral("Décomposition complète de la base encaissée, avec le rôle de chaque enveloppe."));
    body << calculationGuide() << space(8);
    // Each flow row shows the amount and its share of t.received, so all four shares read against
    // the same base.
    const auto flow = [&](const QString &category, const QString &description, double value) {
        return QStringList{category, description, money(value), percentOfReceived(value, t.received)};
    };
    body << table({QStringLiteral("Catégorie"), QStringLiteral("Description"), QStringLiteral("Montant"),
                   QStringLiteral("Part")},
                  {flow(QStringLiteral("Réalisation"), QStringLiteral("Enveloppe opérationnelle"), t.realization),
                   flow(QStringLiteral("Fondateurs"), QStringLiteral("Parts directes des membres"), t.founders),
                   flow(QStringLiteral("Introduction"), QStringLiteral("Apporteur du partenaire"), t.introduction),
                   flow(QStringLiteral("Brivane"), QStringLiteral("Solde restant de l entité"), t.productShare)});

    // The subtitle counts the payment rows, so an empty calculation reads "0 encaissement(s)"
    // above a row of dashes.
    body << section(QStringLiteral("Répartition par paiement"),
                    QString::number(paymentRows.size())
                        + QStringLiteral(" encaissement(s) · chaque ligne est calculée sur sa propre base encaissée."));
    body << table({QStringLiteral("Partenaire"), QStringLiteral("Date"), QStringLiteral("Encaissé"),
                   QStringLiteral("Réalisation\n20 %"), QStringLiteral("Fondateurs\n5 % / membre"),
                   QStringLiteral("Introduction\n5 %"), QStringLiteral("Brivane")},
                  paymentRows);

    body << section(QStringLiteral("Ventilation des fondateurs"),
                    QStringLiteral("Répartition du solde Brivane selon les parts de chaque membre fondateur."));
    body << table({QStringLiteral("Fondateur"), QStringLiteral("Parts"), QStringLiteral("Direct"),
                   QStringLiteral("Solde Brivane"), QStringLiteral("Taldrin LLC"), QStringLiteral("Fonds propre")},
                  founderRows);

    PageFormat format;
    format.margins = QMarginsF(34, 34, 34, 40);
    Document document;
    // The footer lambda gets the page number and the page count from the document; the brand line
    // has weight 1, with "Page n / m" after it.
    document.addFlow(format, body, [](int page, int count) {
        return row({Flex{text(kBrand, textStyle(7, false, kMuted)), 1},
                    Flex{text(QStringLiteral("Page %1 / %2").arg(page).arg(count), textStyle(7, false, kMuted))}});
    });
    // Added after the flow, so the signature page is the last page of the report.
    document.addBottomPage(format, signatureBlock(kInk, kBrand, 7));
    return document;
}

QCoro::Task<QString> exportReport(distribution::Calculation calculation, DateTime generatedAt)
{
    // Loaded before anything else, so a missing resource raises Failure before any worker is
    // started.
    const QImage logo = applicationLogo();
    // Application fonts are registered on the window's thread.
    pdf::fontFamily();
    // The lambda captures the calculation, logo and date by value, so the worker thread reads its
    // own copies while this coroutine is suspended.
    std::function<QByteArray()> render = [calculation, logo, generatedAt] {
        return build(calculation, logo, generatedAt).render(QStringLiteral("Rapport des distributions"));
    };
    // The shared pointer keeps the worker alive across the co_await.
    auto worker = std::make_shared<WorkerThread>(QStringLiteral("pdf-distributions"));
    const QByteArray bytes = co_await worker->run<QByteArray>(std::move(render));
    const QString name = fileName(generatedAt);
    co_return co_await PdfExportService::save(bytes, name);
}

} // namespace distreport
