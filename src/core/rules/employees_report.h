// The employees report: what was paid by hand and what fell due
// automatically to the salaried employees during a period, per employee and
// in total, and their administrative data.
#pragma once

#include "records/records.h"
#include "rules/report_content.h"

struct EmployeesReport {
    struct Entry {
        QString employee;
        QString position;
        DateTime date;
        bool manual = false;
        QString notes;
        double amount = 0;
    };
    struct Line {
        Employee employee;
        double manual = 0;
        double automatic = 0;
        double net() const { return automatic - manual; }
    };

    QList<Line> employees; // those who started by the end day, in list order
    QList<Entry> entries;  // their payments in the period, oldest first
    double manualTotal = 0;
    double automaticTotal = 0;
    double declaredPayroll = 0;
    double netBalance() const { return automaticTotal - manualTotal; }

    // Founders in the list are left out. Raises TypeError for a payment
    // whose "amount" is not a number, "isManual" not a boolean or
    // "paymentDate" not text.
    static EmployeesReport compute(const QList<Employee> &employees, const DateTime &start, const DateTime &end);

    ReportContent content() const;
};
