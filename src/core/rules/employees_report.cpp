/*
 * Builds the employees report for a period and lays it out as report sections. compute keeps each
 * non-member employee who started by the period's end. It sums that employee's in-period payments
 * into manual and automatic totals and records each payment as a dated entry. content() only reads
 * the lines, entries and totals that compute filled, and renders them as a summary, a per-employee
 * situation, a chronological history and an administrative table.
 */
#include "rules/employees_report.h"

#include "base/formatting.h"
#include "base/text.h"
#include "rules/report_period.h"

#include <algorithm>
#include <cmath>

using namespace reporttext;

namespace {

// "Employé" is used when no position is stored; the entries, the situation rows and the admin rows
// all show this same text.
QString positionOf(const Employee &e) { return e.position.value_or(QStringLiteral("Employé")); }

} // namespace

EmployeesReport EmployeesReport::compute(const QList<Employee> &employees, const DateTime &start, const DateTime &end)
{
    const ReportPeriod period = ReportPeriod::of(start, end);
    EmployeesReport report;
    for (const Employee &employee : employees) {
        // Members are left out entirely: they get no line, no entries and no share of the declared
        // payroll.
        if (employee.isMember)
            continue;
        // The employment start date is used, or the creation date when there is none. A start
        // equal to the period's end is still kept.
        const DateTime started = employee.employmentStartDate.value_or(employee.createdAt);
        if (started.isAfter(period.to))
            continue;
        Line line{employee};
        for (const RecordMap &payment : employee.payments) {
            // Every value is read before the period test, so a malformed
            // payment fails the report wherever it is dated.
            const double amount = std::fabs(amountOf(payment));
            // A missing flag counts as an automatic obligation.
            const bool manual = flagOf(payment, QStringLiteral("isManual")).value_or(false);
            const std::optional<DateTime> date = storedDate(payment, QStringLiteral("paymentDate"));
            if (!period.contains(date))
                continue;
            (manual ? line.manual : line.automatic) += amount;
            // The note text is the first of "notes" and "description" that firstText yields, or
            // "-" when neither gives one.
            report.entries.append({employee.fullName, positionOf(employee), *date, manual,
                                   firstText(payment, {QStringLiteral("notes"), QStringLiteral("description")})
                                       .value_or(QStringLiteral("-")),
                                   amount});
        }
        // These are added even when no payment fell in the period, so an employee with none still
        // gets a line and adds their salary to the payroll.
        report.manualTotal += line.manual;
        report.automaticTotal += line.automatic;
        // A missing salary adds 0.
        report.declaredPayroll += employee.monthlySalary.value_or(0);
        report.employees.append(std::move(line));
    }
    // The sort is stable and oldest first, so payments with the same date keep the employee order
    // and then each employee's stored payment order.
    std::stable_sort(report.entries.begin(), report.entries.end(),
                     [](const Entry &a, const Entry &b) { return a.date.isBefore(b.date); });
    return report;
}

ReportContent EmployeesReport::content() const
{
    ReportContent c;
    c.fileKind = QStringLiteral("Employes");
    c.tagLine = QStringLiteral("BRIVANE VODARADO · EMPLOYÉS");
    c.title = QStringLiteral("Rapport employés");
    c.headlineLabel = QStringLiteral("Solde net de la période");
    c.headlineFigure = signedMoney(netBalance());
    c.headlineNegative = netBalance() < 0;
    c.closingSentence = QStringLiteral(". Les montants sont calculés à partir des données enregistrées dans "
                                       "Brivane Vedureve pour la période sélectionnée.");

    // The employee count is the number of lines, which includes employees with no payment in the
    // period.
    c.sections.append({QStringLiteral("Synthèse financière"),
                       {QStringLiteral("Indicateur"), QStringLiteral("Valeur")},
                       {{QStringLiteral("Employés concernés"), QString::number(employees.size())},
                        {QStringLiteral("Masse salariale mensuelle déclarée"), reporttext::money(declaredPayroll)},
                        {QStringLiteral("Paiements manuels sortants"), reporttext::money(manualTotal)},
                        {QStringLiteral("Obligations automatiques"), reporttext::money(automaticTotal)},
                        {QStringLiteral("Nombre total de paiements"), QString::number(entries.size())}}});

    ReportSection situation{QStringLiteral("Situation par employé"),
                            {QStringLiteral("Employé"), QStringLiteral("Poste"), QStringLiteral("Contact"),
                             QStringLiteral("Début"), QStringLiteral("Salaire mensuel"), QStringLiteral("Manuel"),
                             QStringLiteral("Automatique"), QStringLiteral("Net")},
                            {}};
    ReportSection admin{QStringLiteral("Informations administratives"),
                        {QStringLiteral("Employé"), QStringLiteral("Contact"), QStringLiteral("Poste"),
                         QStringLiteral("Salaire"), QStringLiteral("Cycle"), QStringLiteral("Description")},
                        {}};
    for (const Line &line : employees) {
        const Employee &e = line.employee;
        situation.rows.append({e.fullName, positionOf(e), e.contact, date(e.employmentStartDate),
                               e.monthlySalary ? reporttext::money(e.monthlySalary) : QStringLiteral("-"),
                               reporttext::money(line.manual), reporttext::money(line.automatic),
                               signedMoney(line.net())});
        // An absent description and one that trims to nothing both show as "-".
        const QString description = e.description ? trimText(*e.description) : QString();
        admin.rows.append({e.fullName, e.contact, positionOf(e),
                           e.monthlySalary ? compactAmount(*e.monthlySalary) + kXof + QStringLiteral(" / mois")
                                           : QStringLiteral("Non renseigné"),
                           e.isAnnualSalary ? QStringLiteral("Annuel") : QStringLiteral("Mensuel"),
                           description.isEmpty() ? QStringLiteral("-") : description});
    }

    ReportSection history{QStringLiteral("Historique détaillé des paiements"),
                          {QStringLiteral("Date"), QStringLiteral("Employé"), QStringLiteral("Poste"),
                           QStringLiteral("Type"), QStringLiteral("Description / notes"), QStringLiteral("Montant")},
                          {}};
    history.rows.reserve(entries.size());
    for (const Entry &entry : entries)
        history.rows.append({date(entry.date), entry.employee, entry.position,
                             entry.manual ? QStringLiteral("Paiement manuel")
                                          : QStringLiteral("Obligation automatique"),
                             entry.notes, reporttext::money(entry.amount)});

    // The summary was appended first, so the sections read summary, situation, history and then
    // admin. This differs from the order in which they were built.
    c.sections << situation << history << admin;
    return c;
}
