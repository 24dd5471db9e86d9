// How every partner payment is split between the project manager, the
// founders, the introducer, the product share and the enterprise fund.
// A pure computation over loaded records: nothing is stored or cached.
#pragma once

#include "records/records.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace distribution {

// The split of one payment.
struct PaymentDistribution {
    DateTime date;
    double amount = 0;
    double realization = 0;
    QString managerName;
    double introduction = 0;
    std::optional<QString> introducerName;
    // The eligible founders' ids, in founder order, and the part that each
    // of them receives (the same for all).
    QStringList founderIds;
    double founderPart = 0;
    double productShare = 0;
    bool valid = true;

    // Founder id to its part, in eligible-founder order.
    QList<std::pair<QString, double>> founderParts() const;
    double founderPartsSum() const;
    // realization + founder parts + introduction
    double people() const;
};

struct Totals {
    double received = 0;
    double realization = 0;
    double founders = 0;
    double introduction = 0;
    double people = 0;
    double productShare = 0;
    double enterpriseFund = 0;

    Totals add(const PaymentDistribution &payment) const;
    Totals withEnterpriseFund(double value) const;
};

struct PartnerDistribution {
    Partner partner;
    QList<PaymentDistribution> payments; // in payment order

    double total() const;
    bool hasIssue() const;
};

struct FounderShare {
    Employee founder;
    double percent = 0;
    double direct = 0;
    double productPart = 0;
    double operatingCompanyPart = 0;
    double enterpriseFundPart = 0;

    // A placeholder for a founder id that no share carries: the id stands
    // in for the name.
    static FounderShare unknown(const QString &id);
};

struct Calculation {
    QList<PartnerDistribution> partners;
    QList<FounderShare> founders;
    Totals totals;
    double shareTotal = 0;
};

// The manager name shown when a partner has no known project manager.
inline const QString kNoManagerName = QStringLiteral("Charge du projet non renseignee");

// A member whose full name, trimmed and lower-cased, is "brivane" stands for
// the product itself.
bool isBrivaneFounder(const Employee &employee);

// The text form of a stored value read as an ISO-8601 date; the epoch (local)
// when it does not parse.
DateTime dateValue(const Value &value);
DateTime paymentDate(const RecordMap &payment);
// The absolute "amount" of a payment (absent or null: 0). An amount
// stored as anything else raises TypeError.
double paymentAmount(const RecordMap &payment);
// Earliest "paymentDate" first, then earliest "createdAt".
int comparePayments(const RecordMap &a, const RecordMap &b);

// Sorts stably: a few dozen items (a partner's payments) by insertion,
// without a merge sort's buffer; longer lists by std::stable_sort.
template <typename List, typename Less>
void stableSortPayments(List &items, Less less)
{
    const qsizetype n = qsizetype(items.size());
    if (n > 64) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    for (qsizetype i = 1; i < n; ++i) {
        auto item = std::move(items[i]);
        qsizetype j = i;
        for (; j > 0 && less(item, items[j - 1]); --j)
            items[j] = std::move(items[j - 1]);
        items[j] = std::move(item);
    }
}

// Share percentages count as totalling 100 within this tolerance, so that
// 33.4 + 33.3 + 33.3 is 100 whatever the order of the founders.
constexpr double kShareTotalTolerance = 1e-9;

// Payment dates a caller has already read: partner by partner, payment by
// payment in stored order. A date that is not there is read from the
// payment.
using KnownDates = std::vector<std::vector<std::optional<DateTime>>>;

// Splits every payment of the partners. A payment whose "amount" is stored
// as something other than a number or null raises TypeError. paymentDates,
// when given, holds the partners' payment dates as read from their
// "paymentDate" texts, so that they are not read again.
// A caller that needs each payment's split only once passes eachPayment:
// every split is handed to it, partner by partner in payment order, and the
// result's partners list stays empty (totals and founders as ever).
using PaymentVisitor = std::function<void(const Partner &, const PaymentDistribution &)>;
Calculation calculate(const QList<Partner> &partners, const QList<Employee> &employees, const QList<Employee> &founders,
                      const KnownDates *paymentDates = nullptr, const PaymentVisitor *eachPayment = nullptr);

} // namespace distribution

// The enterprise fund of the partners' payments, the members of the
// employee list taken as the founders.
double calculateEnterpriseFund(const QList<Partner> &partners, const QList<Employee> &employees);
