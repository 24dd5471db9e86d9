// The partners report: the partners under contract by the end of a period,
// what their contracts are worth, what was collected in the period and up
// to its end, what remains due, every collection of the period and the
// partners' commercial data.
#pragma once

#include "records/records.h"
#include "rules/report_content.h"

struct PartnersReport {
    struct Collection {
        QString partner;
        QString company;
        DateTime date;
        QString description;
        QString receiver;
        double amount = 0;
    };
    struct Line {
        Partner partner;
        QString status;       // the status at the moment of the export
        double paidToEnd = 0; // dated payments up to the end day, with no lower bound
    };

    DateTime end;                  // the end day, for the "Total encaissé au" label
    QList<Line> partners;          // started (or created) by the end day, in the given order
    QList<Collection> collections; // dated within the period, oldest first
    double collectedInPeriod = 0;
    double contractsTotal = 0;
    double collectedToEnd = 0;
    double receivables() const { return std::max(0.0, contractsTotal - collectedToEnd); }

    // partners: as the partners page loaded them; now: the moment of the
    // export, for the statuses. Raises TypeError for a payment "amount" or
    // "paymentDate" of the wrong kind.
    static PartnersReport compute(const QList<Partner> &partners, const DateTime &start, const DateTime &end,
                                  const DateTime &now);

    ReportContent content() const;
};

// "Abonnement 1 an" ... "À vie"; another plan id unchanged.
QString partnersReportPlanLabel(const QString &plan);
