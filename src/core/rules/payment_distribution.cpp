#include "rules/payment_distribution.h"

#include "base/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace distribution {

namespace {
// x added to itself n times, as many additions in a row: eight to a turn,
// then the rest.
Q_ALWAYS_INLINE double repeatedSum(double x, int n)
{
    double sum = 0;
    for (; n >= 8; n -= 8)
        sum = ((((((((sum + x) + x) + x) + x) + x) + x) + x) + x);
    switch (n) {
    case 7: sum += x; [[fallthrough]];
    case 6: sum += x; [[fallthrough]];
    case 5: sum += x; [[fallthrough]];
    case 4: sum += x; [[fallthrough]];
    case 3: sum += x; [[fallthrough]];
    case 2: sum += x; [[fallthrough]];
    case 1: sum += x; [[fallthrough]];
    default: break;
    }
    return sum;
}
} // namespace

QList<std::pair<QString, double>> PaymentDistribution::founderParts() const
{
    QList<std::pair<QString, double>> parts;
    parts.reserve(founderIds.size());
    for (const QString &id : founderIds)
        parts.append({id, founderPart});
    return parts;
}

double PaymentDistribution::founderPartsSum() const { return repeatedSum(founderPart, int(founderIds.size())); }

double PaymentDistribution::people() const { return (realization + founderPartsSum()) + introduction; }

Totals Totals::add(const PaymentDistribution &p) const
{
    Totals t = *this;
    t.received += p.amount;
    t.realization += p.realization;
    t.founders += p.founderPartsSum();
    t.introduction += p.introduction;
    t.people += p.people();
    t.productShare += p.productShare;
    return t;
}

Totals Totals::withEnterpriseFund(double value) const
{
    Totals t = *this;
    t.enterpriseFund = value;
    return t;
}

double PartnerDistribution::total() const
{
    double sum = 0;
    for (const auto &p : payments)
        sum += p.amount;
    return sum;
}

bool PartnerDistribution::hasIssue() const
{
    return std::any_of(payments.begin(), payments.end(), [](const PaymentDistribution &p) { return !p.valid; });
}

FounderShare FounderShare::unknown(const QString &id)
{
    FounderShare share;
    share.founder.id = id;
    share.founder.fullName = id;
    share.founder.createdAt = DateTime::epoch();
    share.founder.updatedAt = DateTime::epoch();
    return share;
}

bool isBrivaneFounder(const Employee &employee)
{
    return trimText(employee.fullName).toLower() == QLatin1String("brivane");
}

DateTime dateValue(const Value &value)
{
    // A text is read in place: the value holds the characters while it is read.
    const std::optional<DateTime> parsed =
        value.isText() ? DateTime::parse(value.textView()) : DateTime::parse(value.textForm());
    return parsed.value_or(DateTime::epoch());
}

namespace {
// A key looked up in many maps of the same keys (a partner's payments share
// one key list): the position where it was last found is tried first, and
// the very key text found there before (same characters in memory) is
// taken at once. Only for maps that all stay alive while it is used, so
// that no key text it saw is freed and its memory reused.
class KeyReader {
public:
    explicit KeyReader(QString key) : m_key(std::move(key)) {}
    const Value *in(const RecordMap &map) { return in(map, map.size()); }
    // size: map.size(), for a caller that reads several keys of one map.
    const Value *in(const RecordMap &map, qsizetype size)
    {
        if (m_at >= 0 && m_at < size) {
            const QString &k = map.keyAt(m_at);
            if (k.constData() == m_keyData && k.size() == m_key.size())
                return &map.valueAt(m_at);
        }
        const Value *v = map.find(m_key);
        if (v) {
            for (qsizetype i = 0; i < map.size(); ++i) {
                if (&map.valueAt(i) == v) {
                    m_at = i;
                    m_keyData = map.keyAt(i).constData();
                    break;
                }
            }
        }
        return v;
    }

private:
    QString m_key;
    qsizetype m_at = -1;
    const QChar *m_keyData = nullptr;
};

// The date under key, read without copying the stored value.
DateTime dateAt(const RecordMap &map, KeyReader &key)
{
    const Value *v = key.in(map);
    return v ? dateValue(*v) : DateTime::epoch();
}

// Asks for the memory at p ahead of its reading, without waiting for it.
inline void prefetch(const void *p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    Q_UNUSED(p);
#endif
}

// Asks for a list's items ahead of their reading.
inline void prefetchList(const RecordList &list)
{
    const char *begin = reinterpret_cast<const char *>(list.constData());
    const char *end = reinterpret_cast<const char *>(list.constData() + list.size());
    for (const char *p = begin; p < end; p += 64)
        prefetch(p);
    if (begin < end)
        prefetch(end - 1);
}

[[noreturn]] Q_NEVER_INLINE void amountNotANumber(const Value &v)
{
    throw TypeError(QStringLiteral("\"amount\" holds %1 where a number is expected").arg(describeKind(v)));
}

// paymentAmount, over the value found.
double amountOf(const Value *v)
{
    if (!v || v->isNull())
        return 0.0;
    if (!v->isNumber())
        amountNotANumber(*v);
    return std::fabs(v->toNumber());
}

// run[f] += x for f in [0, n): each slot's own addition, two slots at a time.
void addToEach(double *run, int n, double x)
{
#if defined(__GNUC__)
    typedef double Two __attribute__((vector_size(16)));
    const Two xx = {x, x};
    int f = 0;
    for (; f + 2 <= n; f += 2) {
        Two v;
        std::memcpy(&v, run + f, sizeof v);
        v += xx;
        std::memcpy(run + f, &v, sizeof v);
    }
    if (f < n)
        run[f] += x;
#else
    for (int f = 0; f < n; ++f)
        run[f] += x;
#endif
}
} // namespace

DateTime paymentDate(const RecordMap &payment) { return dateValue(payment.value(QStringLiteral("paymentDate"))); }

int comparePayments(const RecordMap &a, const RecordMap &b)
{
    const int byDate = paymentDate(a).compareTo(paymentDate(b));
    if (byDate != 0)
        return byDate;
    return dateValue(a.value(QStringLiteral("createdAt"))).compareTo(dateValue(b.value(QStringLiteral("createdAt"))));
}

double paymentAmount(const RecordMap &payment) { return amountOf(payment.find(QStringLiteral("amount"))); }

namespace {

// A payment's place in date order: sixteen bytes, as a partner's payments
// are sorted by moving these.
struct SortKey {
    qint64 date;
    qint32 index;
};
static_assert(sizeof(SortKey) == 16);

// The creation date's place while unread: it is read only when two payment
// dates are equal.
constexpr qint64 kUnread = std::numeric_limits<qint64>::min();

} // namespace

Calculation calculate(const QList<Partner> &partners, const QList<Employee> &employees, const QList<Employee> &founders,
                      const KnownDates *paymentDates, const PaymentVisitor *eachPayment)
{
    QHash<QString, const Employee *> byId;
    byId.reserve(employees.size());
    for (const Employee &e : employees)
        byId.insert(e.id, &e); // a later duplicate wins

    // Running founder totals, one slot per founder id (product founders
    // included): the eligible founders' first, in founder order, so that
    // when their ids are distinct each payment adds to one run of slots.
    QHash<QString, int> slotOf;
    std::vector<double> running;
    const auto slotFor = [&](const QString &id) {
        auto it = slotOf.constFind(id);
        if (it != slotOf.constEnd())
            return it.value();
        const int slot = int(running.size());
        slotOf.insert(id, slot);
        running.push_back(0.0);
        return slot;
    };
    QStringList eligibleIds;
    std::vector<int> eligibleSlots;
    QHash<QString, bool> productFounderIds;
    for (const Employee &f : founders) {
        if (isBrivaneFounder(f)) {
            productFounderIds.insert(f.id, true);
        } else {
            eligibleIds.append(f.id);
            eligibleSlots.push_back(slotFor(f.id));
        }
    }
    for (const Employee &f : founders)
        slotFor(f.id);
    const int n = int(eligibleIds.size());
    bool eligibleInRun = true;
    for (int f = 0; f < n; ++f)
        eligibleInRun = eligibleInRun && eligibleSlots[size_t(f)] == f;

    Calculation result;
    if (!eachPayment)
        result.partners.reserve(partners.size());
    Totals totals;
    KeyReader paymentDateKey(QStringLiteral("paymentDate"));
    KeyReader createdAtKey(QStringLiteral("createdAt"));
    KeyReader amountKey(QStringLiteral("amount"));
    // Whether a manager is the product's founder, read once per employee.
    QHash<const Employee *, bool> productFounder;
    const auto isProductFounder = [&](const Employee *e) {
        auto it = productFounder.constFind(e);
        if (it == productFounder.cend())
            it = productFounder.insert(e, isBrivaneFounder(*e));
        return it.value();
    };

    // The split handed to eachPayment.
    PaymentDistribution visited;
    visited.founderIds = eligibleIds;
    // Reused from partner to partner; never shared, so never copied. Each
    // holds one item per payment, in stored order (keys: in date order).
    std::vector<SortKey> keys;
    std::vector<std::pair<const Value *, QStringView>> dateValues;
    std::vector<const Value *> amountValues;
    std::vector<DateTime> dates;
    std::vector<qint64> created;
    for (qsizetype partnerIndex = 0; partnerIndex < partners.size(); ++partnerIndex) {
        const Partner &partner = partners.at(partnerIndex);
        const RecordList &stored = partner.payments;
        const size_t count = size_t(stored.size());
        const std::vector<std::optional<DateTime>> *known = paymentDates && size_t(partnerIndex) < paymentDates->size()
                                                                ? &(*paymentDates)[size_t(partnerIndex)]
                                                                : nullptr;
        // Sort a copy of the payments by date, then creation; each date is
        // read once rather than at every comparison. The dates' values are
        // found first and their texts asked of memory together, rather than
        // one payment after the other.
        const auto isKnown = [&](size_t i) { return known && i < known->size() && (*known)[i]; };
        dateValues.resize(count);
        amountValues.resize(count);
        // The partners' payments lie far apart in memory and are read once:
        // the next partner's are asked for while these are read, one for
        // each payment read here (the asks of a whole partner at once
        // outrun what the memory keeps track of, and most are dropped), and
        // the list of the partner after it.
        const RecordList *following =
            partnerIndex + 1 < partners.size() ? &partners.at(partnerIndex + 1).payments : nullptr;
        if (partnerIndex + 2 < partners.size())
            prefetchList(partners.at(partnerIndex + 2).payments);
        for (size_t i = 0; i < count; ++i) {
            if (following && qsizetype(i) < following->size())
                following->at(qsizetype(i)).prefetch();
            const RecordMap &payment = stored.at(qsizetype(i));
            const qsizetype size = payment.size();
            const Value *v = isKnown(i) ? nullptr : paymentDateKey.in(payment, size);
            const QStringView text = v ? v->textView() : QStringView();
            prefetch(text.data());
            dateValues[i] = {v, text};
            amountValues[i] = amountKey.in(payment, size);
        }
        for (qsizetype i = qsizetype(count); following && i < following->size(); ++i)
            following->at(i).prefetch();
        keys.resize(count);
        dates.resize(count);
        created.assign(count, kUnread);
        for (size_t i = 0; i < count; ++i) {
            const auto [v, text] = dateValues[i];
            DateTime date;
            if (isKnown(i))
                date = *(*known)[i];
            else if (v && v->isText())
                date = DateTime::parse(text).value_or(DateTime::epoch());
            else if (v)
                date = dateValue(*v);
            dates[i] = date;
            keys[i] = {date.microsecondsSinceEpoch(), qint32(i)};
        }
        const auto createdOf = [&](const SortKey &k) {
            qint64 &c = created[size_t(k.index)];
            if (c == kUnread)
                c = dateAt(stored.at(k.index), createdAtKey).microsecondsSinceEpoch();
            return c;
        };
        const auto before = [&](const SortKey &a, const SortKey &b) {
            return a.date != b.date ? a.date < b.date : createdOf(a) < createdOf(b);
        };
        stableSortPayments(keys, before);

        const Employee *manager = nullptr;
        if (partner.projectManagerId)
            manager = byId.value(*partner.projectManagerId, nullptr);
        const int managerSlot = manager && manager->isMember && !isProductFounder(manager) ? slotFor(manager->id) : -1;

        int introducerSlot = -1;
        if (partner.referrerIsFounder && partner.referrerFounderId && eligibleIds.contains(*partner.referrerFounderId))
            introducerSlot = slotOf.value(*partner.referrerFounderId);
        const bool introducingFounder = introducerSlot >= 0;
        const bool referrerIsProductFounder =
            partner.referrerFounderId && productFounderIds.contains(*partner.referrerFounderId);
        const bool outsideNameBlank = !partner.referrerName || trimText(*partner.referrerName).isEmpty();
        const QString managerName = manager ? manager->fullName : kNoManagerName;

        // Every split of the partner starts as a copy of one that holds its
        // texts; a visitor is handed that one each time.
        visited.managerName = managerName;
        visited.introducerName = partner.referrerName;
        PaymentDistribution *splits = nullptr;
        if (!eachPayment) {
            result.partners.emplaceBack(partner, QList<PaymentDistribution>(qsizetype(count), visited));
            splits = result.partners.last().payments.data();
        }
        for (size_t k = 0; k < count; ++k) {
            const SortKey &key = keys[k];
            const double a = amountOf(amountValues[size_t(key.index)]);
            const double founderPart = a * 0.05;

            double i = a * 0.05;
            if (!introducingFounder && outsideNameBlank)
                i = 0;
            else if (referrerIsProductFounder)
                i = 0;
            else if (!introducingFounder && k > 0)
                i = 0;

            const int p = 80 - 5 * n - (i > 0 ? 5 : 0);
            const bool valid = p >= 0;

            double *const run = running.data();
            if (eligibleInRun) {
                addToEach(run, n, founderPart);
            } else {
                for (const int slot : eligibleSlots)
                    run[slot] += founderPart;
            }
            if (introducingFounder)
                run[introducerSlot] += i;
            const double r = a * 0.2;
            if (managerSlot >= 0)
                run[managerSlot] += r;

            PaymentDistribution &split = splits ? splits[k] : visited;
            split.date = dates[size_t(key.index)];
            split.amount = a;
            split.realization = r;
            split.introduction = i;
            split.founderPart = founderPart;
            split.productShare = valid ? p * a / 100 : 0.0;
            split.valid = valid;
            // As totals.add(split), the founders' parts summed once.
            const double foundersSum = repeatedSum(founderPart, n);
            totals.received += split.amount;
            totals.realization += split.realization;
            totals.founders += foundersSum;
            totals.introduction += split.introduction;
            totals.people += (split.realization + foundersSum) + split.introduction;
            totals.productShare += split.productShare;
            if (eachPayment)
                (*eachPayment)(partner, split);
        }
    }

    double shareTotal = 0.0;
    for (const Employee &f : founders)
        shareTotal += f.sharePercentage.value_or(0.0);
    const bool sharesComplete = std::fabs(shareTotal - 100.0) < kShareTotalTolerance;

    double enterpriseFund = 0.0;
    result.founders.reserve(founders.size());
    for (const Employee &f : founders) {
        FounderShare share;
        share.founder = f;
        share.percent = f.sharePercentage.value_or(0.0);
        share.productPart = sharesComplete ? totals.productShare * share.percent / 100 : 0.0;
        if (isBrivaneFounder(f)) {
            share.operatingCompanyPart = 0.05 * share.productPart;
            share.enterpriseFundPart = share.productPart - share.operatingCompanyPart;
        }
        share.direct = running.at(slotOf.value(f.id));
        enterpriseFund += share.enterpriseFundPart;
        result.founders.append(share);
    }

    result.totals = totals.withEnterpriseFund(enterpriseFund);
    result.shareTotal = shareTotal;
    return result;
}

} // namespace distribution

double calculateEnterpriseFund(const QList<Partner> &partners, const QList<Employee> &employees)
{
    QList<Employee> founders;
    for (const Employee &e : employees) {
        if (e.isMember)
            founders.append(e);
    }
    return distribution::calculate(partners, employees, founders).totals.enterpriseFund;
}
