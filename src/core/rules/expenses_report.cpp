/*
 * Builds the expenses report for a period and lays it out as report sections. compute keeps the
 * expenses the period contains and sorts them by date. It then sums the total, the largest amount
 * and per-spender sums keyed by name, and books any remaining gap to the unassigned row. content
 * reads only these computed fields to fill a summary, a per-spender split and a detail table, so
 * compute must produce the report before content is called.
 */
#include "rules/expenses_report.h"

#include "base/formatting.h"
#include "base/text.h"
#include "rules/report_period.h"

#include <algorithm>
#include <cmath>

using namespace reporttext;

namespace {

// Differences below a centime are rounding, not money nobody paid.
constexpr double kGapTolerance = 0.01;

QList<ExpensesReport::Spender>::iterator findKey(QList<ExpensesReport::Spender> &list, const QString &key)
{
    // A linear search keeps spenders in order of first appearance, the order the split table shows
    // them in.
    return std::find_if(list.begin(), list.end(), [&](const ExpensesReport::Spender &s) { return s.key == key; });
}

QString spenderKey(const RecordMap &spender)
{
    const std::optional<QString> name = firstText(spender, {QStringLiteral("name")});
    // A missing or blank name joins the unassigned row; any other name is kept untrimmed, so "A"
    // and "A " are separate spenders.
    return name && !trimText(*name).isEmpty() ? *name : kUnassigned;
}

QString spendersText(const Expense &e)
{
    if (e.spenders.isEmpty())
        return kUnassigned;
    QStringList lines;
    for (const RecordMap &s : e.spenders)
        lines << firstText(s, {QStringLiteral("name")}).value_or(kUnassigned) + QStringLiteral(": ")
                     + compactAmount(amountOf(s)) + kXof;
    return lines.join(QLatin1Char('\n'));
}

QString documentsText(const Expense &e)
{
    if (e.documents.isEmpty())
        return QStringLiteral("Aucun");
    QStringList names;
    for (const RecordMap &d : e.documents)
        names
            << firstText(d, {QStringLiteral("name"), QStringLiteral("fileName")}).value_or(QStringLiteral("Document"));
    return names.join(QStringLiteral(", "));
}

} // namespace

ExpensesReport ExpensesReport::compute(const QList<Expense> &expenses, const DateTime &start, const DateTime &end)
{
    const ReportPeriod period = ReportPeriod::of(start, end);
    ExpensesReport report;
    for (const Expense &e : expenses)
        if (period.contains(e.expenseDate))
            report.expenses.append(e);
    // stable_sort keeps the input order among expenses with the same date.
    std::stable_sort(report.expenses.begin(), report.expenses.end(),
                     [](const Expense &a, const Expense &b) { return a.expenseDate.isBefore(b.expenseDate); });
    for (const Expense &e : std::as_const(report.expenses)) {
        report.total += e.amount;
        // The first expense seeds largest with its own amount, so largest stays empty only when
        // the period has no expense.
        report.largest = std::max(report.largest.value_or(e.amount), e.amount);
        for (const RecordMap &s : e.spenders) {
            const QString key = spenderKey(s);
            const double amount = amountOf(s);
            auto it = findKey(report.spenders, key);
            if (it == report.spenders.end()) {
                report.spenders.append({key});
                // The spender was just appended, so it is the last element; the iterator is taken
                // again because append may reallocate the list.
                it = report.spenders.end() - 1;
            }
            it->sum += amount;
            it->count += 1;
            // assigned counts every spender amount, including those grouped as unassigned, so
            // gap() is the total minus all stored shares.
            report.assigned += amount;
        }
    }
    // Example: expenses totalling 30000 with spenders adding to 25000 leave a gap of 5000. It is
    // added to the unassigned row, which is created with count 0 if absent; a gap of 0.005 is
    // ignored. A negative gap beyond the tolerance is booked too and lowers that row.
    if (std::fabs(report.gap()) > kGapTolerance) {
        auto it = findKey(report.spenders, kUnassigned);
        if (it == report.spenders.end())
            report.spenders.append({kUnassigned, report.gap(), 0});
        else
            it->sum += report.gap();
    }
    return report;
}

ReportContent ExpensesReport::content() const
{
    ReportContent c;
    c.fileKind = QStringLiteral("Depenses");
    c.tagLine = QStringLiteral("BRIVANE VODARADO · DÉPENSES");
    c.title = QStringLiteral("Rapport des dépenses");
    c.headlineLabel = QStringLiteral("Total des dépenses sur la période");
    c.headlineFigure = reporttext::money(total);
    c.closingSentence = QStringLiteral(". Les montants et répartitions sont calculés à partir des dépenses "
                                       "enregistrées dans Brivane Vedureve pour la période sélectionnée.");
    c.firstColumnWeight = 1.5;

    c.sections.append({QStringLiteral("Synthèse financière"),
                       {QStringLiteral("Indicateur"), QStringLiteral("Valeur")},
                       {{QStringLiteral("Nombre de dépenses"), QString::number(expenses.size())},
                        {QStringLiteral("Montant total"), reporttext::money(total)},
                        {QStringLiteral("Montant moyen"), reporttext::money(average())},
                        {QStringLiteral("Plus grosse dépense"),
                         largest ? reporttext::money(largest) : QStringLiteral("-")},
                        {QStringLiteral("Répartition enregistrée"), reporttext::money(assigned)},
                        {QStringLiteral("Montant non attribué"), reporttext::money(gap() > 0 ? gap() : 0)}}});

    ReportSection split{QStringLiteral("Répartition par dépenseur"),
                        {QStringLiteral("Dépenseur"), QStringLiteral("Nombre de dépenses"),
                         QStringLiteral("Montant attribué"), QStringLiteral("Part du total")},
                        {}};
    for (const Spender &s : spenders)
        split.rows.append({s.key, QString::number(s.count), reporttext::money(s.sum),
                           total == 0 ? QStringLiteral("0.0%") : share(s.sum / total * 100)});

    ReportSection detail{QStringLiteral("Détail complet des dépenses"),
                         {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Montant"),
                          QStringLiteral("Dépenseurs / répartition"), QStringLiteral("Documents")},
                         {}};
    for (const Expense &e : expenses)
        detail.rows.append({formatDate(e.expenseDate), e.description.isEmpty() ? QStringLiteral("-") : e.description,
                            reporttext::money(e.amount), spendersText(e), documentsText(e)});

    c.sections << split << detail;
    return c;
}
