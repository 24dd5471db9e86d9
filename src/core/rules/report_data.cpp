/*
 * Builds the data maps behind period reports: staff pay, founders' payouts and shares, partner
 * contracts, collections and receivables, expenses with who paid them, and the enterprise fund.
 * build walks every record once for the period figures. It keeps each partner payment's date in
 * stored order and hands that list to split, so the dates are not read a second time. split orders
 * each partner's payments, divides those inside the period by fixed percentages, and sums each
 * founder's direct part by slot. catalogue lists the metrics a report can print, and metricValue
 * formats one of them from build's map by its data key.
 */
#include "rules/report_data.h"

#include "base/formatting.h"
#include "base/text.h"
#include "records/enterprise_data.h"
#include "rules/payment_distribution.h"
#include "rules/report_content.h"
#include "rules/report_period.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace reportdata {

namespace {

// The name given to spending that belongs to nobody, and the key under which an unallocated
// expense gap is added.
const QString kUnassigned = QStringLiteral("Non attribué");

// A partner with no subscription start date counts as started when it was created.
DateTime partnerStart(const Partner &p) { return p.subscriptionStartDate.value_or(p.createdAt); }

QString textOr(const std::optional<QString> &text, const QString &fallback) { return text ? *text : fallback; }

// The spender's name as a report shows it: the product and no name at all
// are nobody's.
QString spenderName(const RecordMap &spender)
{
    // A missing or null name is nobody's. A name that is not text raises TypeError. A name
    // matching isBrivaneName also goes to kUnassigned, so the product's spending joins the
    // unassigned total.
    const Value *v = spender.find(QStringLiteral("name"));
    if (!v || v->isNull())
        return kUnassigned;
    if (!v->isText())
        throw TypeError(QStringLiteral("\"name\" is %1, not a text").arg(describeKind(*v)));
    return isBrivaneName(v->toText()) ? kUnassigned : v->toText();
}

// Adds to the total under key, appending the key when it is new, so that
// the allocations keep the order in which names first appear.
void addTo(ValueMap &totals, const QString &key, double amount)
{
    // A new key starts from 0. The map passed in here only ever receives numbers through this
    // function, so toNumber reads back a total written earlier.
    const Value *v = totals.find(key);
    totals.insert(key, (v ? v->toNumber() : 0.0) + amount);
}

} // namespace

bool isBrivaneName(const std::optional<QString> &name)
{
    // No name is never the product.
    if (!name)
        return false;
    // Names are read for every payment of a report: a plain ASCII name is
    // compared in place; any other goes through the full lower-casing.
    static constexpr char kName[] = "brivane";
    const QString &text = *name;
    // from and to bound the trimmed slice, so no trimmed copy is made on the ASCII path.
    qsizetype from = 0, to = text.size();
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii)
        return trimText(text).toLower() == QLatin1String(kName);
    while (from < to && isTrimmedSpace(text.at(from)))
        ++from;
    while (to > from && isTrimmedSpace(text.at(to - 1)))
        --to;
    // Only a seven-character slice can match: " BRIVANE " trims to from = 1, to = 8, and its
    // letters fold one by one to "brivane".
    if (to - from != 7)
        return false;
    for (qsizetype i = 0; i < 7; ++i) {
        char16_t c = text.at(from + i).unicode();
        // Only A to Z are folded; any other ASCII character must already equal the lower-case
        // letter.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(kName[i]))
            return false;
    }
    return true;
}

std::optional<DateTime> paymentDate(const RecordMap &payment)
{
    // The date stays optional: build passes it to period.contains as it is and also records it,
    // unchanged, for split's knownDates.
    return storedDate(payment, QStringLiteral("paymentDate"));
}

bool isManualPayment(const RecordMap &payment)
{
    // An explicit isManual flag decides, even false with a negative amount. With no flag, a
    // negative stored amount marks a manual payment: {"amount": -200} is manual, and paymentAmount
    // then counts it as 200.
    if (const std::optional<bool> flag = reporttext::flagOf(payment, QStringLiteral("isManual")))
        return *flag;
    return reporttext::amountOf(payment) < 0;
}

namespace {

// A row of fixed, distinct keys, appended without looking them up.
class Row {
public:
    // The size is the number of keys the chain appends: 10 for a partner payment row in split, 5
    // for the staff and partner rows in build.
    explicit Row(qsizetype size) { m_map.reserve(size); }
    Row &operator()(const QString &key, Value value)
    {
        // Returns the row itself, so keys are chained as row(key, value)(key, value).
        m_map.appendDistinct(key, std::move(value));
        return *this;
    }
    // One use: the row gives its map away.
    operator Value() & { return Value(std::move(m_map)); }

private:
    ValueMap m_map;
};

// The split; its payment rows only when asked for (the report figures need
// only the fund).
// knownDates, when given, holds every partner payment's date already read
// (partner by partner, in stored order; none for a date that did not read).
ValueMap split(const QList<Employee> &employees, const QList<Partner> &partners, const DateTime &start,
               const DateTime &end, bool withRows, const QList<std::optional<DateTime>> *knownDates = nullptr)
{
    // Only payments whose date falls in this period are split. Ordering and the first-payment test
    // still see all of a partner's payments.
    const ReportPeriod period = ReportPeriod::of(start, end);
    // Looks up project managers and referrers by id.
    QHash<QString, const Employee *> byId;
    byId.reserve(employees.size());
    for (const Employee &e : employees)
        byId.insert(e.id, &e); // a later one with the same id replaces the earlier

    QList<const Employee *> founders;
    QList<const Employee *> eligible;
    // founders holds every member, including one named as the product. eligible leaves that one
    // out, and only eligible members take a 5% direct part.
    for (const Employee &e : employees) {
        if (!e.isMember)
            continue;
        founders.append(&e);
        if (!isBrivaneName(e.fullName))
            eligible.append(&e);
    }
    // n, the count of eligible founders, sets both the founders' 5% each and the product
    // percentage below.
    const qsizetype n = eligible.size();
    // Each eligible founder's direct part, one running sum per distinct id
    // (founders sharing an id share it), found by slot rather than by name
    // at every payment.
    QHash<QString, qsizetype> slotOf;
    QList<qsizetype> eligibleSlots;
    eligibleSlots.reserve(n);
    for (const Employee *f : eligible)
        eligibleSlots.append(slotOf.emplace(f->id, slotOf.size()).value());
    // One running direct total per slot, starting at zero.
    QList<double> direct(slotOf.size(), 0.0);
    // An absent id, or one with no eligible founder, gives -1: nobody is credited.
    const auto slotFor = [&](const std::optional<QString> &id) -> qsizetype { return id ? slotOf.value(*id, -1) : -1; };

    double received = 0, realization = 0, foundersTotal = 0, introduction = 0, product = 0;
    ValueList paymentRows;
    const QString paymentDateKey = QStringLiteral("paymentDate");
    const QString createdAtKey = QStringLiteral("createdAt");
    // Earliest payment date first, then earliest creation; each payment date
    // is read once, not at every comparison, and a creation date only when
    // two payment dates are equal.
    struct Keyed {
        DateTime date;
        const RecordMap *payment;
        // Filled on first use; mutable because the sort compares through const references.
        mutable std::optional<qint64> created;
        qint64 createdUs() const
        {
            if (!created) {
                const Value *v = payment->find(QStringLiteral("createdAt"));
                // A missing createdAt counts as the epoch, so such a payment comes first among
                // payments with the same date.
                created = (v ? distribution::dateValue(*v) : DateTime::epoch()).microsecondsSinceEpoch();
            }
            return *created;
        }
    };
    const auto before = [](const Keyed &a, const Keyed &b) {
        // Dates compare in microseconds. Only a tie falls back to the creation date, which is then
        // read and kept.
        const qint64 da = a.date.microsecondsSinceEpoch(), db = b.date.microsecondsSinceEpoch();
        return da != db ? da < db : a.createdUs() < b.createdUs();
    };
    QList<Keyed> sorted; // reused from partner to partner
    // Runs across all partners through the flat knownDates list. It assumes one entry per payment
    // of every partner, in stored order, as build appends them.
    qsizetype known = 0;
    for (const Partner &partner : partners) {
        sorted.clear();
        sorted.reserve(partner.payments.size());
        for (const RecordMap &payment : partner.payments) {
            if (knownDates) {
                // A date that did not read becomes the epoch, as a missing paymentDate does on the
                // other path.
                sorted.append({knownDates->at(known++).value_or(DateTime::epoch()), &payment, std::nullopt});
            } else {
                const Value *date = payment.find(paymentDateKey);
                sorted.append({date ? distribution::dateValue(*date) : DateTime::epoch(), &payment, std::nullopt});
            }
        }
        // Stable, so payments with equal dates and creation times keep their stored order.
        distribution::stableSortPayments(sorted, before);
        const Employee *manager = nullptr;
        if (partner.projectManagerId)
            manager = byId.value(*partner.projectManagerId, nullptr);
        // The 20% realization is credited to the manager only when the manager is found, is a
        // member and is not the product. Otherwise it still counts in the totals, but no founder
        // receives it.
        const bool managerCredited = manager && manager->isMember && !isBrivaneName(manager->fullName);
        const qsizetype managerSlot = managerCredited ? slotOf.value(manager->id, -1) : -1;
        // A founder introducer is credited only when referrerIsFounder is set and the id maps to
        // an eligible founder.
        const qsizetype introducerSlot = partner.referrerIsFounder ? slotFor(partner.referrerFounderId) : -1;
        const bool founderIntroducer = introducerSlot >= 0;
        // An introduction is due for a founder introducer, or for any referrer name that is not
        // blank after trimming.
        const bool introductionDue =
            founderIntroducer || (partner.referrerName && !trimText(*partner.referrerName).isEmpty());
        const Employee *referrer =
            partner.referrerFounderId ? byId.value(*partner.referrerFounderId, nullptr) : nullptr;
        // A referrer id that points to the product cancels the introduction altogether.
        const bool refused = referrer && isBrivaneName(referrer->fullName);

        // i counts all of a partner's payments, including those outside the period. So i == 0 is
        // the partner's earliest payment ever, and an outside introducer is paid only when that
        // payment falls in the period.
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            const RecordMap &payment = *sorted[i].payment;
            const DateTime &date = sorted[i].date;
            if (!period.contains(date))
                continue;
            const double a = distribution::paymentAmount(payment);
            const bool paid = introductionDue && !refused && (founderIntroducer || i == 0);
            const double g = paid ? 0.05 * a : 0.0;
            // The product takes what the others leave. With a = 1000, n = 3 and an introduction:
            // pct = 80 - 15 - 5 = 60, so o = 600, with g = 50, founders 150 and t = 200, adding up
            // to 1000. From n = 16 on, pct is at most 0 and the product gets nothing.
            const double pct = 80.0 - 5.0 * double(n) - (g > 0 ? 5.0 : 0.0);
            const double o = pct >= 0 ? a * pct / 100.0 : 0.0;
            product += o;
            for (const qsizetype slot : std::as_const(eligibleSlots))
                direct[slot] += 0.05 * a;
            // A founder introducer's 5% comes on top of the 5% every eligible founder already has.
            if (founderIntroducer)
                direct[introducerSlot] += g;
            const double t = 0.20 * a;
            if (managerSlot >= 0)
                direct[managerSlot] += t;
            // The founders' column is 5% per eligible founder, the same total the direct sums
            // above received.
            const double founderPart = 0.05 * a * double(n);
            if (withRows)
                paymentRows.append(Row(10)(QStringLiteral("partner"), partner.name)(QStringLiteral("company"),
                                                                                    partner.company)(
                    QStringLiteral("date"), Value(dateTimeToTimestamp(date)))(QStringLiteral("amount"),
                                                                              a)(QStringLiteral("realization"), t)(
                    QStringLiteral("founders"), founderPart)(QStringLiteral("introduction"),
                                                             g)(QStringLiteral("brivane"),
                                                                o)(QStringLiteral("manager"),
                                                                   manager ? manager->fullName : QStringLiteral("-"))(
                    QStringLiteral("referrer"), textOr(partner.referrerName, QStringLiteral("-"))));
            introduction += g;
            foundersTotal += founderPart;
            realization += t;
            received += a;
        }
    }

    double shareTotal = 0;
    // Sums every member's share, the product member included, unlike build's founderEquityTotal.
    for (const Employee *f : founders)
        shareTotal += f->sharePercentage.value_or(0);
    // The product is divided among share holders only when the shares total 100. Otherwise every
    // founder's product part and the fund are 0.
    const bool sharesWhole = std::fabs(shareTotal - 100.0) <= distribution::kShareTotalTolerance;

    ValueList founderRows;
    // One row per eligible founder, in employee order. Its "brivane" column is the founder's share
    // of the product.
    for (qsizetype i = 0; i < n; ++i) {
        const Employee *f = eligible.at(i);
        const double share = f->sharePercentage.value_or(0);
        founderRows.append(ValueMap{
            {QStringLiteral("name"), f->fullName},
            {QStringLiteral("share"), share},
            {QStringLiteral("direct"), direct.at(eligibleSlots.at(i))},
            {QStringLiteral("brivane"), sharesWhole ? product * share / 100.0 : 0.0},
            {QStringLiteral("taldrin"), 0.0},
            {QStringLiteral("fund"), 0.0},
        });
    }

    // d is the first product-named member's share of the product. It stays 0 when the shares do
    // not total 100 or there is no such member.
    double d = 0;
    if (sharesWhole) {
        for (const Employee *f : founders) {
            if (isBrivaneName(f->fullName)) {
                d = product * f->sharePercentage.value_or(0) / 100.0;
                break;
            }
        }
    }
    // The fund keeps 95% of d, and "taldrin" takes the other 5%. With a product of 600 and a 40%
    // share: d = 240, taldrin 12, fund 228.
    return ValueMap{
        {QStringLiteral("received"), received},       {QStringLiteral("realization"), realization},
        {QStringLiteral("founders"), foundersTotal},  {QStringLiteral("introduction"), introduction},
        {QStringLiteral("brivane"), product},         {QStringLiteral("enterpriseFund"), d - 0.05 * d},
        {QStringLiteral("brivaneFounderShare"), d},   {QStringLiteral("taldrin"), 0.05 * d},
        {QStringLiteral("shareTotal"), shareTotal},   {QStringLiteral("payments"), paymentRows},
        {QStringLiteral("founderRows"), founderRows},
    };
}

} // namespace

ValueMap buildDistribution(const QList<Employee> &employees, const QList<Partner> &partners, const DateTime &start,
                           const DateTime &end)
{
    // No known dates are passed, so every payment date is read from its record.
    return split(employees, partners, start, end, true);
}

ValueMap build(const QList<Employee> &employees, const QList<Partner> &partners, const QList<Expense> &expenses,
               const DateTime &start, const DateTime &end)
{
    const ReportPeriod period = ReportPeriod::of(start, end);
    // True only for a present date not after the period's end. A dateless payment counts toward
    // nothing paid by the end.
    const auto notAfter = [&](const std::optional<DateTime> &d) { return d && !d->isAfter(period.to); };

    // Staff pay.
    double manualOut = 0, automatic = 0;
    ValueList employeeDetails, employeePaymentDetails;
    qint64 employeeCount = 0;
    for (const Employee &e : employees) {
        // Staff are the non-members. An employee named as the product is skipped too.
        if (e.isMember || isBrivaneName(e.fullName))
            continue;
        ++employeeCount;
        ValueList manualRows, automaticRows;
        double manual = 0, automaticSum = 0;
        for (const RecordMap &payment : e.payments) {
            const std::optional<DateTime> date = paymentDate(payment);
            if (!period.contains(date))
                continue;
            const bool isManual = isManualPayment(payment);
            const double a = distribution::paymentAmount(payment);
            Value row = Row(5)(QStringLiteral("employee"), e.fullName)(QStringLiteral("date"), date->toIso8601())(
                QStringLiteral("type"), isManual ? QStringLiteral("Manuel") : QStringLiteral("Automatique mensuel"))(
                QStringLiteral("description"),
                reporttext::firstText(payment, {QStringLiteral("notes"), QStringLiteral("description")})
                    .value_or(QStringLiteral("-")))(QStringLiteral("amount"), a);
            // Manual and automatic rows are kept apart so that the details list manual rows first.
            if (isManual) {
                manual += a;
                manualRows.append(std::move(row));
            } else {
                automaticSum += a;
                automaticRows.append(std::move(row));
            }
        }
        manualOut += manual;
        automatic += automaticSum;
        ValueList rows = manualRows + automaticRows;
        employeePaymentDetails += rows;
        employeeDetails.append(ValueMap{
            {QStringLiteral("name"), e.fullName},
            {QStringLiteral("position"), e.position.value_or(QStringLiteral("Employé"))},
            {QStringLiteral("manual"), manual},
            {QStringLiteral("automatic"), automaticSum},
            {QStringLiteral("total"), manual + automaticSum},
            {QStringLiteral("paymentDetails"), rows},
        });
    }

    // Founders' payouts and shares.
    ValueList founderDetails;
    double equity = 0;
    qint64 founderCount = 0;
    for (const Employee &f : employees) {
        // Only eligible founders count, and their payouts are just the manual payments inside the
        // period.
        if (!f.isMember || isBrivaneName(f.fullName))
            continue;
        ++founderCount;
        double payouts = 0;
        for (const RecordMap &payment : f.payments) {
            if (period.contains(paymentDate(payment)) && isManualPayment(payment))
                payouts += distribution::paymentAmount(payment);
        }
        const double share = f.sharePercentage.value_or(0);
        // Sums only eligible founders' shares, so the product member's share is left out of
        // founderEquityTotal.
        equity += share;
        founderDetails.append(ValueMap{
            {QStringLiteral("name"), f.fullName},
            {QStringLiteral("sharePercentage"), share},
            {QStringLiteral("payments"), payouts},
        });
    }

    // Partners: contracts begun in the period, collections of the period,
    // what each partner had paid by its end.
    double contracts = 0, collected = 0, receivables = 0;
    ValueList partnerDetails, partnerPaymentDetails;
    // Every payment date as read here, for the split below.
    QList<std::optional<DateTime>> partnerPaymentDates;
    // Counted first so that the date list, one entry per partner payment, is reserved once.
    qsizetype paymentCount = 0;
    for (const Partner &p : partners)
        paymentCount += p.payments.size();
    partnerPaymentDates.reserve(paymentCount);
    for (const Partner &p : partners) {
        const DateTime started = partnerStart(p);
        // A contract counts in the period in which its subscription starts.
        if (period.contains(started))
            contracts += p.amount;
        double paidByEnd = 0;
        ValueList rows;
        rows.reserve(p.payments.size());
        for (const RecordMap &payment : p.payments) {
            const std::optional<DateTime> date = paymentDate(payment);
            // Appended before any payment is skipped, so the list keeps one entry per payment in
            // stored order, which split relies on.
            partnerPaymentDates.append(date);
            const bool inside = period.contains(date);
            // Payments after the period's end, or with no date, count toward nothing.
            if (!inside && !notAfter(date))
                continue;
            const double a = distribution::paymentAmount(payment);
            // Payments before the period still reduce what the partner owes at its end.
            paidByEnd += a;
            if (!inside)
                continue;
            collected += a;
            const Value *receiver = payment.find(QStringLiteral("receiverFounderName"));
            QString receiverText = QStringLiteral("-");
            // A null receiver, or the product as receiver, prints as "-".
            if (receiver && !receiver->isNull()) {
                const QString name = receiver->textForm();
                if (!isBrivaneName(name))
                    receiverText = name;
            }
            rows.append(Row(5)(QStringLiteral("partner"), p.name)(QStringLiteral("date"), date->toIso8601())(
                QStringLiteral("description"),
                reporttext::firstText(payment, {QStringLiteral("description")}).value_or(QStringLiteral("-")))(
                QStringLiteral("receiver"), receiverText)(QStringLiteral("amount"), a));
        }
        // Partners starting after the period's end are left out of receivables and partner
        // details.
        if (started.isAfter(period.to))
            continue;
        // Overpayment owes nothing: a 1000 contract with 1200 paid leaves 0, not -200.
        const double remaining = std::max(0.0, p.amount - paidByEnd);
        // A cancelled partner is still listed, but its remainder is not owed.
        if (p.status != QLatin1String("cancelled"))
            receivables += remaining;
        partnerPaymentDetails += rows;
        partnerDetails.append(ValueMap{
            {QStringLiteral("name"), p.name},
            {QStringLiteral("company"), p.company},
            {QStringLiteral("plan"), p.plan},
            {QStringLiteral("contract"), p.amount},
            {QStringLiteral("collected"), paidByEnd},
            {QStringLiteral("remaining"), remaining},
            {QStringLiteral("date"), started.toIso8601()},
            {QStringLiteral("paymentDetails"), rows},
        });
    }

    // Expenses and who paid them.
    double expenseTotal = 0;
    qint64 expenseCount = 0;
    ValueMap allocations;
    ValueList expenseDetails;
    for (const Expense &x : expenses) {
        if (!period.contains(x.expenseDate))
            continue;
        expenseTotal += x.amount;
        ++expenseCount;
        ValueMap own;
        for (const RecordMap &spender : x.spenders) {
            const QString name = spenderName(spender);
            const double a = reporttext::amountOf(spender);
            // The overall allocations keep adding amounts by name, while own keeps one amount per
            // name for this expense.
            addTo(allocations, name, a);
            own.insert(name, a); // a second spender of the same name replaces the first here
        }
        expenseDetails.append(ValueMap{
            {QStringLiteral("date"), x.expenseDate.toIso8601()},
            {QStringLiteral("description"), x.description},
            {QStringLiteral("amount"), x.amount},
            {QStringLiteral("allocations"), own},
        });
    }
    double allocated = 0;
    for (const auto &[name, value] : allocations)
        allocated += value.toNumber();
    // The part no spender covered is shown as unassigned once it exceeds 0.01 either way. An
    // expense of 1000 with 700 paid adds 300. Spenders paying more than the expense add a negative
    // amount.
    const double gap = expenseTotal - allocated;
    if (std::fabs(gap) > 0.01)
        addTo(allocations, kUnassigned, gap);

    // The split runs without rows and reuses the dates read above; only its fund is kept.
    const double fund = split(employees, partners, start, end, false, &partnerPaymentDates)
                            .value(QStringLiteral("enterpriseFund"))
                            .toNumber();

    // operatingProfit is the fund less expenses. netCashFlow is partner collections less manual
    // staff pay and expenses; automatic staff pay is left out. counts.partners counts every
    // partner, whatever its dates.
    return ValueMap{
        {QStringLiteral("employeeManualOutflows"), manualOut},
        {QStringLiteral("employeeAutomaticObligations"), automatic},
        {QStringLiteral("partnerContracts"), contracts},
        {QStringLiteral("partnerCollected"), collected},
        {QStringLiteral("partnerReceivables"), receivables},
        {QStringLiteral("expenses"), expenseTotal},
        {QStringLiteral("enterpriseFund"), fund},
        {QStringLiteral("operatingProfit"), fund - expenseTotal},
        {QStringLiteral("expenseAllocations"), allocations},
        {QStringLiteral("founderDetails"), founderDetails},
        {QStringLiteral("founderEquityTotal"), equity},
        {QStringLiteral("expenseCount"), expenseCount},
        {QStringLiteral("employeeDetails"), employeeDetails},
        {QStringLiteral("employeePaymentDetails"), employeePaymentDetails},
        {QStringLiteral("partnerDetails"), partnerDetails},
        {QStringLiteral("partnerPaymentDetails"), partnerPaymentDetails},
        {QStringLiteral("expenseDetails"), expenseDetails},
        {QStringLiteral("netCashFlow"), collected - manualOut - expenseTotal},
        {QStringLiteral("counts"),
         ValueMap{
             {QStringLiteral("employees"), employeeCount},
             {QStringLiteral("partners"), qint64(partners.size())},
             {QStringLiteral("expenses"), expenseCount},
             {QStringLiteral("founders"), founderCount},
         }},
    };
}

const QList<Metric> &catalogue()
{
    using K = Metric::Kind;
    // Built once, on first call. Each entry holds the metric key, its French label, the key of its
    // figure in build's map, and how the figure is printed.
    static const QList<Metric> metrics{
        {QStringLiteral("employee_manual_outflows"), QStringLiteral("Paiements employés sortants"),
         QStringLiteral("employeeManualOutflows"), K::Amount},
        {QStringLiteral("employee_automatic_obligations"), QStringLiteral("Paiements automatiques mensuels"),
         QStringLiteral("employeeAutomaticObligations"), K::Amount},
        {QStringLiteral("founder_equity"), QStringLiteral("Participation des fondateurs"),
         QStringLiteral("founderEquityTotal"), K::Percentage},
        {QStringLiteral("partner_contracts"), QStringLiteral("Abonnements partenaires contractés"),
         QStringLiteral("partnerContracts"), K::Amount},
        {QStringLiteral("partner_collected"), QStringLiteral("Paiements partenaires encaissés"),
         QStringLiteral("partnerCollected"), K::Amount},
        {QStringLiteral("partner_receivables"), QStringLiteral("Créances partenaires restantes"),
         QStringLiteral("partnerReceivables"), K::Amount},
        {QStringLiteral("expenses"), QStringLiteral("Dépenses opérationnelles"), QStringLiteral("expenses"), K::Amount},
        {QStringLiteral("expense_count"), QStringLiteral("Nombre de dépenses"), QStringLiteral("expenseCount"),
         K::Count},
        {QStringLiteral("enterprise_fund"), QStringLiteral("Fonds propre disponible"), QStringLiteral("enterpriseFund"),
         K::Amount},
        {QStringLiteral("operating_profit"), QStringLiteral("Bénéfice disponible"), QStringLiteral("operatingProfit"),
         K::Amount},
        {QStringLiteral("net_cash_flow"), QStringLiteral("Flux net de trésorerie"), QStringLiteral("netCashFlow"),
         K::SignedAmount},
    };
    return metrics;
}

QStringList catalogueKeys()
{
    // Keys come in catalogue order.
    QStringList keys;
    for (const Metric &m : catalogue())
        keys.append(m.key);
    return keys;
}

QString metricValue(const QString &metricKey, const ValueMap &data)
{
    const auto it =
        std::find_if(catalogue().begin(), catalogue().end(), [&](const Metric &m) { return m.key == metricKey; });
    // An unknown metric key prints "N/A".
    if (it == catalogue().end())
        return QStringLiteral("N/A");
    const Value v = data.value(it->dataKey);
    switch (it->kind) {
    case Metric::Kind::Percentage:
        // A missing figure prints as "0.0%".
        return (v.isNull() ? QStringLiteral("0.0") : toFixed(v.toNumber(), 1)) + QLatin1Char('%');
    case Metric::Kind::Count: {
        QString count = QStringLiteral("0");
        // A whole number prints as it is; any other number is rounded to no decimals.
        if (v.isInt())
            count = QString::number(v.toInt());
        else if (!v.isNull())
            count = toFixed(v.toNumber(), 0);
        return count + QStringLiteral(" dépense(s)");
    }
    case Metric::Kind::Amount:
    case Metric::Kind::SignedAmount: break;
    }
    // Amounts must be numbers: a missing amount prints "N/A", not 0.
    if (!v.isNumber())
        return QStringLiteral("N/A");
    const double x = v.toNumber();
    // Only a signed amount gets "+", and only when it is 0 or above.
    const QString sign = it->kind == Metric::Kind::SignedAmount && x >= 0 ? QStringLiteral("+") : QString();
    return sign + compactAmount(x) + QStringLiteral(" XOF");
}

} // namespace reportdata
