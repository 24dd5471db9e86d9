/*
 * Works out what each founder is owed from partners' payments, what has been paid out to them, and
 * the French texts of the payout form. balances walks each partner's payments in date order. Every
 * eligible founder gets a flat 5 %, and realisation and introduction credits go to the founders
 * they belong to. A pool is split by share percentages only when those add up to 100, and founders
 * that the distribution check excludes get 0. The payout helpers sum manual payments, and
 * available with checkPayout limits a new payout to what is due minus what is paid.
 */
#include "rules/founder_balances.h"

#include "base/formatting.h"
#include "base/french.h"
#include "base/text.h"
#include "rules/payment_distribution.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace founders {

double storedNumber(const Value &value)
{
    // Numbers are used as stored and null reads as 0; any other value goes through its text form,
    // so "1500.5" reads 1500.5 and unreadable text reads 0.
    if (value.isNumber())
        return value.toNumber();
    if (value.isNull())
        return 0;
    return parseDecimal(value.textForm()).value_or(0);
}

QHash<QString, double> balances(const QList<Employee> &employees, const QList<Employee> &founders,
                                const QList<Partner> &partners)
{
    // Credits are summed per founder position, then written to the result
    // once: the hash is not touched for every payment.
    const qsizetype count = founders.size();
    QList<double> credit(count, 0.0);
    QHash<QString, qsizetype> position; // the first founder with an id
    QList<bool> eligible(count, false);
    int n = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Inserting the existing value again keeps the first index, so a repeated id shares one
        // position and one credit slot.
        position.insert(founders[i].id, position.value(founders[i].id, i));
        eligible[i] = !distribution::isBrivaneFounder(founders[i]);
        n += eligible[i] ? 1 : 0;
    }
    const auto eligibleAt = [&](const QString &id) -> std::optional<qsizetype> {
        const auto it = position.constFind(id);
        // Unknown ids and excluded founders both give none, so no credit is booked for them.
        if (it == position.constEnd() || !eligible[*it])
            return std::nullopt;
        return *it;
    };

    // Every eligible founder gets 5 % of every payment: one running sum.
    double direct = 0;
    // direct is the same for every eligible founder, so one running sum replaces a credit per
    // founder.
    double pool = 0;
    for (const Partner &partner : partners) {
        // The realisation goes to the first employee with the manager's id,
        // when that is a founder other than the product one.
        std::optional<qsizetype> manager;
        if (partner.projectManagerId) {
            for (const Employee &e : employees) {
                if (e.id == *partner.projectManagerId) {
                    // Only the first employee with the manager's id is checked; unless it is an
                    // eligible member founder, nobody gets the 20 %.
                    if (e.isMember && !distribution::isBrivaneFounder(e))
                        manager = eligibleAt(e.id);
                    break;
                }
            }
        }
        const std::optional<qsizetype> introducer = partner.referrerIsFounder && partner.referrerFounderId
                                                        ? eligibleAt(*partner.referrerFounderId)
                                                        : std::nullopt;
        const bool outsideIntroducer = partner.referrerName && !trimText(*partner.referrerName).isEmpty();
        bool refused = false;
        if (partner.referrerFounderId) {
            const auto it = position.constFind(*partner.referrerFounderId);
            // A referrer id naming an excluded founder cancels the introduction share, even when
            // an outside referrer name is also set.
            refused = it != position.constEnd() && !eligible[*it];
        }
        const bool introductionDue = (introducer || outsideIntroducer) && !refused;

        struct Dated {
            DateTime date;
            double amount;
        };
        QList<Dated> payments;
        payments.reserve(partner.payments.size());
        for (const RecordMap &p : partner.payments)
            payments.append({distribution::paymentDate(p), std::abs(storedNumber(p.value(QStringLiteral("amount"))))});
        std::stable_sort(payments.begin(), payments.end(),
                         [](const Dated &a, const Dated &b) { return a.date.isBefore(b.date); });

        for (qsizetype k = 0; k < payments.size(); ++k) {
            const double a = payments[k].amount;
            direct += 0.05 * a;
            if (manager)
                credit[*manager] += 0.20 * a;
            // A founder introducer earns on every payment; an outside introducer earns only on the
            // earliest (k == 0), which is why the payments were sorted.
            const bool paidNow = introductionDue && (introducer || k == 0);
            const double introduction = paidNow ? 0.05 * a : 0;
            // Example: with 3 eligible founders and an introduction due, pct = 80 - 15 - 5 = 60,
            // so 60 % of the payment enters the pool. When pct is below 0, nothing is added.
            const int pct = 80 - 5 * n - (introduction > 0 ? 5 : 0);
            if (pct >= 0)
                pool += a * pct / 100.0;
            if (introducer && introduction > 0)
                credit[*introducer] += introduction;
        }
    }

    double shareTotal = 0;
    for (const Employee &f : founders)
        shareTotal += f.sharePercentage.value_or(0);
    // Every founder's percentage counts toward the total, excluded ones included; without a total
    // of 100 within the tolerance, no founder gets any of the pool.
    const bool shared = std::abs(shareTotal - 100) <= distribution::kShareTotalTolerance;

    QHash<QString, double> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // A repeated id is written once, from its first position, which matches its single credit
        // slot.
        if (result.contains(founders[i].id))
            continue;
        double due = 0;
        if (eligible[i]) {
            due = direct + credit[i];
            if (shared)
                due += pool * founders[i].sharePercentage.value_or(0) / 100.0;
        }
        result.insert(founders[i].id, due);
    }
    return result;
}

double payoutAmount(const RecordMap &payment) { return distribution::paymentAmount(payment); }

namespace {
// Only a boolean true counts as manual; the text "true" or the number 1 does not.
bool isManual(const RecordMap &payment) { return payment.value(QStringLiteral("isManual")) == Value(true); }
} // namespace

double payoutsTotal(const Employee &founder)
{
    double sum = 0;
    for (const RecordMap &p : founder.payments)
        if (isManual(p))
            sum += payoutAmount(p);
    return sum;
}

double payoutsShown(const Employee &founder)
{
    double sum = 0;
    for (const RecordMap &p : founder.payments) {
        if (!isManual(p))
            continue;
        const Value amount = p.value(QStringLiteral("amount"));
        // Unlike payoutsTotal, this reads the stored amount directly and skips any amount that is
        // not a number.
        if (amount.isNumber())
            sum += std::abs(amount.toNumber());
    }
    return sum;
}

// Never negative: a founder paid more than is due shows 0 available.
double available(double due, double paid) { return std::max(0.0, due - paid); }

QString availableText(double available)
{
    return QStringLiteral("Solde disponible : ") + compactAmount(available) + QStringLiteral(" F CFA");
}

PayoutCheck checkPayout(const QString &typed, double available)
{
    const auto amount = parseDecimalAcceptingComma(trimText(typed));
    // The negated comparison also rejects NaN; zero and negative amounts are invalid too.
    if (!amount || !(*amount > 0))
        return {std::nullopt, QStringLiteral("Entrez un montant valide.")};
    // An amount equal to the available balance is accepted.
    if (*amount > available)
        return {std::nullopt, QStringLiteral("Le paiement ne peut pas dépasser le solde disponible de ")
                                  + compactAmount(available) + QStringLiteral(" F CFA.")};
    return {amount, QString()};
}

QString shareText(const std::optional<double> &share)
{
    return share ? shortestDecimal(*share) + QStringLiteral("% parts") : QStringLiteral("—");
}

QString shareField(const std::optional<double> &share) { return share ? shortestDecimal(*share) : QString(); }

QString remainingPaymentText(const Partner &partner)
{
    double paid = 0;
    for (const RecordMap &p : partner.payments)
        paid += std::abs(storedNumber(p.value(QStringLiteral("amount"))));
    // The remainder is clamped at 0 and printed without decimals.
    return toFixed(std::max(0.0, partner.amount - paid), 0) + QStringLiteral(" F CFA");
}

QString longDate(const DateTime &date)
{
    const DateTime::Fields f = date.fields();
    return frenchLocale().toString(QDate(f.year, f.month, f.day), QStringLiteral("d MMMM yyyy"));
}

QString planLabel(const QString &plan)
{
    if (plan == QLatin1String("1_year"))
        return QStringLiteral("1 an");
    if (plan == QLatin1String("2_years"))
        return QStringLiteral("2 ans");
    if (plan == QLatin1String("3_years"))
        return QStringLiteral("3 ans");
    if (plan == QLatin1String("lifetime"))
        return QStringLiteral("À vie");
    // Unknown plan codes are shown as stored.
    return plan;
}

} // namespace founders
