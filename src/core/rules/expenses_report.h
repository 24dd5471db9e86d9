// The expenses report: a period's expenses, their total, average and
// largest, how they are shared between the people who paid them, and every
// expense in detail.
#pragma once

#include "records/records.h"
#include "rules/report_content.h"

struct ExpensesReport {
    struct Spender {
        QString key; // the name as stored, or "Non attribué"
        double sum = 0;
        int count = 0;
    };

    QList<Expense> expenses; // those dated in the period, oldest first
    QList<Spender> spenders; // in order of first appearance
    double total = 0;
    double assigned = 0; // the spenders' amounts, before the gap
    double gap() const { return total - assigned; }
    double average() const { return expenses.isEmpty() ? 0 : total / expenses.size(); }
    std::optional<double> largest;

    // Raises TypeError for a spender "amount" that is not a number.
    static ExpensesReport compute(const QList<Expense> &expenses, const DateTime &start, const DateTime &end);

    ReportContent content() const;
};
