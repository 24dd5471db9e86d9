// The founders report: each founder's share, what is due to it from the
// partner payments, its withdrawals and its available balance, the
// withdrawals of a period in detail, and the founders' administrative data.
#pragma once

#include "records/records.h"
#include "rules/report_content.h"

#include <QHash>

struct FoundersReport {
    struct Line {
        Employee founder;
        double due = 0;
        double withdrawn = 0; // all its withdrawals, whatever their dates
        double withdrawnInPeriod = 0;
        double remaining() const { return std::max(0.0, due - withdrawn); }
    };
    struct Withdrawal {
        QString founder;
        DateTime date;
        QString notes;
        double amount = 0;
    };

    QList<Line> founders;      // members, less the one standing for the product, in list order
    QList<Withdrawal> history; // withdrawals in the period, oldest first
    double totalShare = 0;
    double totalDue = 0;
    double totalWithdrawnInPeriod = 0;
    double totalWithdrawn = 0;
    double totalRemaining = 0;

    // people: every member and employee as the founders page loaded them;
    // dueBalances: a founder's id to what the partner payments owe it.
    // A payment is a withdrawal unless its "isManual" is false. Raises
    // TypeError for an "amount" that is not a number, an "isManual" that is
    // not a boolean or a "paymentDate" that is not text.
    static FoundersReport compute(const QList<Employee> &people, const QHash<QString, double> &dueBalances,
                                  const DateTime &start, const DateTime &end);

    ReportContent content() const;
};
