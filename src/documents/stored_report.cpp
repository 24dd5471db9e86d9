/*
 * Builds the contents of a stored period report's PDF and exports it. content turns two figure
 * maps, the period's report figures and its distribution split, into a ReportContent: a headline,
 * then sections appended in a fixed order. Each section is filled row by row through small readers
 * (rowsOf, money, date, text, percent) that turn missing or mistyped values into "-", 0 or an
 * empty list instead of failing. exportReport reads the clock, awaits the logo, and computes both
 * maps and the content inside one try block. It then builds the header and file name and awaits
 * the template save, which gives the file's path.
 */
#include "documents/stored_report.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "documents/period_reports.h"
#include "documents/report_template.h"
#include "rules/report_data.h"

namespace storedreport {

namespace {

// The one empty list that rowsOf returns by reference, so a missing key needs no temporary whose
// reference would outlive it.
const ValueList kNoRows;

// A row list of a figures map; a missing one counts as empty.
const ValueList &rowsOf(const ValueMap &map, const QString &key)
{
    const Value *v = map.find(key);
    if (!v || v->isNull())
        return kNoRows;
    return v->toList();
}

// Every section below reads each element of a row list through this as a map of cells.
const ValueMap &asRow(const Value &element) { return element.toMap(); }

// The cell formats of the document. An amount: none counts as 0.
QString money(const ValueMap &row, const QString &key)
{
    const Value *v = row.find(key);
    // A value of another kind, such as a stored text holding digits, is treated like a missing one
    // and is not parsed.
    return reporttext::money(v && v->isNumber() ? std::optional<double>(v->toNumber()) : std::nullopt);
}

// A date: a stored timestamp or a text read as ISO-8601; "-" when there is
// none or it does not read.
QString date(const ValueMap &row, const QString &key)
{
    const Value *v = row.find(key);
    if (!v || v->isNull())
        return QStringLiteral("-");
    // Timestamps are formatted directly. Any other non-null kind is turned into its text form and
    // parsed, so a number stored here also goes through DateTime::parse.
    if (v->isTimestamp())
        return formatDate(timestampToDateTime(v->toTimestamp()));
    return reporttext::date(DateTime::parse(v->textForm()));
}

// A text: "-" when the key is missing; an empty text stays empty.
QString text(const ValueMap &row, const QString &key)
{
    const Value *v = row.find(key);
    return v && !v->isNull() ? v->textForm() : QStringLiteral("-");
}

// The plain value for arithmetic: a missing or non-number value gives 0.0, so the result section's
// subtraction always has two numbers.
double number(const ValueMap &map, const QString &key)
{
    const Value *v = map.find(key);
    return v && v->isNumber() ? v->toNumber() : 0.0;
}

// Built on number(), so a missing key still prints toFixed of 0.0 plus the sign rather than "-".
QString percent(const ValueMap &row, const QString &key, int places, const QString &sign)
{
    return toFixed(number(row, key), places) + sign;
}

// The subtitle defaults to empty for sections that have none; rows start empty and the caller
// appends them.
ReportSection section(const QString &title, QStringList headers, const QString &subtitle = {})
{
    ReportSection s;
    s.title = title;
    s.headers = std::move(headers);
    s.subtitle = subtitle;
    return s;
}

// Each entry of the expense's allocations on a line of its own.
QString allocations(const ValueMap &expense)
{
    // A missing or null key gives an empty cell rather than the "-" that text() gives. Each entry
    // becomes "name: amount" in the map's own iteration order, and a non-number amount prints as
    // 0.
    const Value *v = expense.find(QStringLiteral("allocations"));
    if (!v || v->isNull())
        return QString();
    QStringList lines;
    for (const auto &[name, amount] : v->toMap())
        lines << name + QStringLiteral(": ") + reporttext::money(amount.isNumber() ? amount.toNumber() : 0.0);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Every section is appended even when it has no rows. Only the per-payment and share tables get a
// placeholder row.
ReportContent content(const Report &report, const ValueMap &data, const ValueMap &distribution)
{
    ReportContent c;
    c.fileKind = report.name;
    c.tagLine = kTagLine;
    c.title = report.name;
    c.headlineLabel = kHeadlineLabel;
    c.headlineFigure = money(data, QStringLiteral("netCashFlow"));
    c.firstColumnWeight = 1.5;
    c.closingSentence = QStringLiteral(". Les montants présentés correspondent aux paiements, allocations et "
                                       "charges de la période sélectionnée.");

    ReportSection metrics = section(QStringLiteral("Synthèse des indicateurs"), {"Indicateur", "Valeur"});
    // One row per catalogue metric, in catalogue order; reportdata::metricValue reads each value's
    // text from data.
    for (const reportdata::Metric &m : reportdata::catalogue())
        metrics.rows << QStringList{m.label, reportdata::metricValue(m.key, data)};
    c.sections << metrics;

    ReportSection staff = section(QStringLiteral("Paiements et obligations employés"),
                                  {"Employé", "Poste", "Paiements sortants", "Salaires dus", "Total"});
    // Missing cells show "-" for texts and reporttext::money's form of no amount for amounts.
    for (const Value &e : rowsOf(data, QStringLiteral("employeeDetails"))) {
        const ValueMap &r = asRow(e);
        staff.rows << QStringList{text(r, "name"), text(r, "position"), money(r, "manual"), money(r, "automatic"),
                                  money(r, "total")};
    }
    c.sections << staff;

    ReportSection staffPayments =
        section(QStringLiteral("Détail des paiements employés"), {"Date", "Employé", "Type", "Description", "Montant"});
    for (const Value &e : rowsOf(data, QStringLiteral("employeePaymentDetails"))) {
        const ValueMap &r = asRow(e);
        staffPayments.rows << QStringList{date(r, "date"), text(r, "employee"), text(r, "type"), text(r, "description"),
                                          money(r, "amount")};
    }
    c.sections << staffPayments;

    ReportSection founders =
        section(QStringLiteral("Fondateurs et participations"), {"Fondateur", "Participation", "Paiements sortants"});
    for (const Value &e : rowsOf(data, QStringLiteral("founderDetails"))) {
        const ValueMap &r = asRow(e);
        founders.rows << QStringList{text(r, "name"), percent(r, "sharePercentage", 1, "%"), money(r, "payments")};
    }
    c.sections << founders;

    ReportSection partners = section(QStringLiteral("Partenaires et abonnements"),
                                     {"Partenaire", "Société", "Plan", "Contrat", "Encaissé", "Reste"});
    for (const Value &e : rowsOf(data, QStringLiteral("partnerDetails"))) {
        const ValueMap &r = asRow(e);
        partners.rows << QStringList{text(r, "name"),      text(r, "company"),    text(r, "plan"),
                                     money(r, "contract"), money(r, "collected"), money(r, "remaining")};
    }
    c.sections << partners;

    ReportSection collections = section(QStringLiteral("Détail des encaissements partenaires"),
                                        {"Date", "Partenaire", "Description", "Fondateur destinataire", "Montant"});
    for (const Value &e : rowsOf(data, QStringLiteral("partnerPaymentDetails"))) {
        const ValueMap &r = asRow(e);
        collections.rows << QStringList{date(r, "date"), text(r, "partner"), text(r, "description"),
                                        text(r, "receiver"), money(r, "amount")};
    }
    c.sections << collections;

    ReportSection split =
        section(QStringLiteral("Synthèse des distributions"),
                {"Base reçue", "Réalisation", "Fondateurs", "Introduction", "Brivane", "Fonds entreprise"},
                QStringLiteral("Calcul complet des allocations sur les paiements partenaires effectivement reçus."));
    // The split summary is always exactly one row, read from the top level of distribution rather
    // than from its lists.
    split.rows << QStringList{money(distribution, "received"), money(distribution, "realization"),
                              money(distribution, "founders"), money(distribution, "introduction"),
                              money(distribution, "brivane"),  money(distribution, "enterpriseFund")};
    c.sections << split;

    // The list is read once: its size feeds the subtitle and the loop. Three entries give "3
    // paiement(s) · …"; an empty list gives "0 paiement(s)" and the placeholder row below.
    const ValueList &payments = rowsOf(distribution, QStringLiteral("payments"));
    ReportSection perPayment =
        section(QStringLiteral("Répartition détaillée par paiement"),
                {"Partenaire", "Entreprise", "Date", "Base", "Réalisation", "Fondateurs", "Introduction", "Brivane"},
                QString::number(payments.size())
                    + QStringLiteral(" paiement(s) · chaque paiement est calculé séparément."));
    for (const Value &e : payments) {
        const ValueMap &r = asRow(e);
        perPayment.rows << QStringList{text(r, "partner"),       text(r, "company"),      date(r, "date"),
                                       money(r, "amount"),       money(r, "realization"), money(r, "founders"),
                                       money(r, "introduction"), money(r, "brivane")};
    }
    // An empty table gets one row of eight "-" cells, one per header, so the row matches the
    // section's column count.
    if (perPayment.rows.isEmpty())
        perPayment.rows << QStringList(8, QStringLiteral("-"));
    c.sections << perPayment;

    ReportSection shares = section(
        QStringLiteral("Ventilation du solde Brivane"),
        {"Fondateur", "Parts", "Direct", "Solde Brivane", "Taldrin LLC", "Fonds propre"},
        QStringLiteral("Répartition selon les parts des membres fondateurs, avec Taldrin LLC et le fonds propre."));
    for (const Value &e : rowsOf(distribution, QStringLiteral("founderRows"))) {
        const ValueMap &r = asRow(e);
        shares.rows << QStringList{text(r, "name"),     percent(r, "share", 2, " %"), money(r, "direct"),
                                   money(r, "brivane"), money(r, "taldrin"),          money(r, "fund")};
    }
    // The same placeholder, with six cells for the six headers of the share table.
    if (shares.rows.isEmpty())
        shares.rows << QStringList(6, QStringLiteral("-"));
    c.sections << shares;

    // The fund comes from distribution and the spending from data. A fund of 1200 and expenses of
    // 450 give rows 1200, 450 and 750; expenses above the fund make the last row negative.
    const double fund = number(distribution, QStringLiteral("enterpriseFund"));
    const double spent = number(data, QStringLiteral("expenses"));
    ReportSection result =
        section(QStringLiteral("Résultat financier"), {"Indicateur", "Montant"},
                QStringLiteral("Fonds propre issu de la part Brivane, diminué des dépenses de la période."));
    result.rows << QStringList{QStringLiteral("Fonds propre"), reporttext::money(fund)}
                << QStringList{QStringLiteral("Dépenses opérationnelles"), reporttext::money(spent)}
                << QStringList{QStringLiteral("Bénéfice disponible"), reporttext::money(fund - spent)};
    c.sections << result;

    ReportSection spending =
        section(QStringLiteral("Dépenses opérationnelles"), {"Date", "Description", "Montant", "Répartition"});
    // Unlike the two tables above, this one gets no placeholder row when expenseDetails is empty.
    for (const Value &e : rowsOf(data, QStringLiteral("expenseDetails"))) {
        const ValueMap &r = asRow(e);
        spending.rows << QStringList{date(r, "date"), text(r, "description"), money(r, "amount"), allocations(r)};
    }
    c.sections << spending;
    return c;
}

// Everything but clock is taken by value, so the coroutine owns its inputs across its waits. clock
// is a reference, which is why it is read before the first co_await.
QCoro::Task<QString> exportReport(std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                                  QList<Partner> partners, QList<Expense> expenses, Report report, const Clock &clock,
                                  QString imagesFolder)
{
    // Read before the first wait: the clock belongs to the caller.
    const DateTime now = clock.now();
    // The logo first: a logo that cannot be had ends the export before any
    // figure is computed.
    QImage logo = co_await reports::fetchLogo(enterprise, imagesFolder);
    // Declared before the try so the content filled inside it is still in scope for the save
    // below.
    ReportContent c;
    try {
        // Both maps come from the same lists and the same dates; content only reads them.
        const ValueMap data = reportdata::build(employees, partners, expenses, report.startDate, report.endDate);
        const ValueMap split = reportdata::buildDistribution(employees, partners, report.startDate, report.endDate);
        c = content(report, data, split);
    } catch (const std::exception &e) {
        // Pure computation over the loaded lists: what fails here is a
        // stored value of the wrong kind, whichever reader met it.
        reports::failOnStoredValue(e);
    }
    // The header uses the time read at the start, so the printed time and the file name's time
    // agree even though the logo fetch ran in between.
    ReportHeader header{reportDisplayName(enterprise), std::move(logo), report.startDate, report.endDate, now};
    QString fileName = reportFileName(report.name, now);
    const ReportLayout layout = ReportLayout::storedReport();
    // The content, header and name are moved into the save; the path it yields is this task's
    // result.
    co_return co_await reports::saveTemplateReport(std::move(c), std::move(header), layout, std::move(fileName));
}

} // namespace storedreport
