/*
 * Implements the partners' subscription rules as free functions with no shared state. autoStatus
 * picks a status from the manual flag, the target date, the start and the plan, and uses periodEnd
 * plus the fixed grace duration to move from in progress to grace to finished. remaining and
 * credit both go through paidTotal, which reads every payment with paymentAmount. amountAllowed
 * and allowedRangeText both resolve the plan through planRange over the fixed table planRanges.
 * The remaining functions build display texts: status labels and tones, contract file names, and
 * dates.
 */
#include "rules/partner_status.h"

#include "base/formatting.h"
#include "base/text.h"

#include <QHash>

#include <cmath>

namespace partner_rules {

const QStringList &statusKeys()
{
    // Built once on first call. The order is the order the manual-status choice shows.
    static const QStringList keys{"development", "programmed", "in_progress", "grace",
                                  "finished",    "cancelled",  "terminated"};
    return keys;
}

QString statusLabel(const QString &status)
{
    static const QHash<QString, QString> labels{
        {"development", QStringLiteral("EN DÉVELOPPEMENT")},
        {"programmed", QStringLiteral("PROGRAMMÉ")},
        {"in_progress", QStringLiteral("EN COURS")},
        {"grace", QStringLiteral("GRÂCE")},
        {"finished", QStringLiteral("FINI")},
        {"cancelled", QStringLiteral("ANNULÉ")},
        {"terminated", QStringLiteral("RÉSILIÉ")},
    };
    const auto it = labels.constFind(status);
    // A key missing from the table is shown upper-cased, so "paused" becomes "PAUSED".
    return it != labels.cend() ? *it : status.toUpper();
}

StatusTone statusTone(const QString &status)
{
    if (status == QLatin1String("development") || status == QLatin1String("programmed")
        || status == QLatin1String("in_progress"))
        return StatusTone::Green;
    if (status == QLatin1String("grace") || status == QLatin1String("finished") || status == QLatin1String("cancelled")
        || status == QLatin1String("terminated"))
        return StatusTone::Red;
    // Any key outside the seven listed, the empty one included, gets the neutral tone.
    return StatusTone::Grey;
}

std::optional<DateTime> periodEnd(const Partner &partner, const DateTime &start)
{
    if (partner.plan == QLatin1String("lifetime"))
        return std::nullopt;
    // Any plan other than the two- and three-year ids counts as one year.
    const int years = partner.plan == QLatin1String("2_years") ? 2 : partner.plan == QLatin1String("3_years") ? 3 : 1;
    const DateTime local = start.toLocal();
    // From the first of the month, so that a day the month lacks runs over.
    const auto first = DateTime::local(local.year() + years, local.month(), 1);
    // When the local date for the first of the month cannot be built, there is no end, and
    // autoStatus then reports the partner as in progress.
    if (!first)
        return std::nullopt;
    // Adding the day offset to the first of the month lets a missing day roll over. For example, a
    // start on 29 February 2024 with one year gives 1 February 2025 plus 28 days, which is 1 March
    // 2025.
    return first->addDays(local.day() - 1);
}

std::optional<DateTime> nextEnd(const Partner &partner)
{
    if (partner.plan == QLatin1String("lifetime") || !partner.subscriptionStartDate)
        return std::nullopt;
    return periodEnd(partner, *partner.subscriptionStartDate);
}

QString autoStatus(const Partner &partner, const DateTime &now)
{
    if (partner.statusManuallySet)
        return partner.status;
    // The checks run in a fixed order: a manual status wins, then a target date still ahead gives
    // "development" even for a partner that has already started.
    if (partner.targetDate && now.isBefore(*partner.targetDate))
        return QStringLiteral("development");
    if (!partner.subscriptionStartDate)
        return QStringLiteral("programmed");
    if (partner.plan == QLatin1String("lifetime"))
        return QStringLiteral("in_progress");
    const auto end = periodEnd(partner, *partner.subscriptionStartDate);
    if (!end || now.isBefore(*end))
        return QStringLiteral("in_progress");
    // Grace lasts seven days after the end, inclusive. At exactly end plus 604800 seconds the
    // status is still "grace"; it becomes "finished" only strictly after that.
    if (now.isAfter(end->addMilliseconds(kGraceSeconds * 1000)))
        return QStringLiteral("finished");
    return QStringLiteral("grace");
}

double paymentAmount(const ValueMap &payment)
{
    const Value amount = payment.value(QStringLiteral("amount"));
    // A non-numeric amount, text included, counts 0 here instead of raising.
    return amount.isNumber() ? std::fabs(amount.toNumber()) : 0.0;
}

RecordList normalisedPayments(const RecordList &payments)
{
    RecordList out;
    out.reserve(payments.size());
    // Each payment is taken by value, so the input list is left unchanged.
    for (ValueMap payment : payments) {
        payment.insert(QStringLiteral("amount"), paymentAmount(payment));
        // Every payment is marked manual, and any stored "isManual" value is overwritten.
        payment.insert(QStringLiteral("isManual"), true);
        out.append(std::move(payment));
    }
    return out;
}

double paidTotal(const Partner &partner)
{
    double total = 0;
    for (const ValueMap &payment : partner.payments)
        total += paymentAmount(payment);
    return total;
}

// At most one of remaining and credit is non-zero. For example, contract 200000 with 250000 paid
// gives remaining 0 and credit 50000.
double remaining(const Partner &partner) { return std::max(0.0, partner.amount - paidTotal(partner)); }

double credit(const Partner &partner) { return std::max(0.0, paidTotal(partner) - partner.amount); }

// Sums contract amounts, not payments, of the partners whose plan id matches exactly.
double planTotal(const QList<Partner> &partners, const QString &plan)
{
    double total = 0;
    for (const Partner &p : partners)
        if (p.plan == plan)
            total += p.amount;
    return total;
}

const QList<PlanRange> &planRanges()
{
    static const QList<PlanRange> ranges{
        {QStringLiteral("1_year"), QStringLiteral("1 an"), 150000, 200000},
        {QStringLiteral("2_years"), QStringLiteral("2 ans"), 250000, 300000},
        {QStringLiteral("3_years"), QStringLiteral("3 ans"), 350000, 400000},
        {QStringLiteral("lifetime"), QStringLiteral("À vie"), 500000, 2000000},
    };
    return ranges;
}

const PlanRange &planRange(const QString &plan)
{
    for (const PlanRange &r : planRanges())
        if (r.id == plan)
            return r;
    // An unknown plan falls back to the first table entry, the one-year range, so the one-year row
    // must stay first.
    return planRanges().first();
}

bool amountAllowed(const QString &plan, double amount)
{
    const PlanRange &r = planRange(plan);
    // Both bounds are included: exactly 150000 or 200000 is allowed on the one-year plan.
    return amount >= r.minimum && amount <= r.maximum;
}

QString allowedRangeText(const QString &plan)
{
    const PlanRange &r = planRange(plan);
    return QStringLiteral("Autorisé : %1 à %2 FCFA").arg(toFixed(r.minimum, 0), toFixed(r.maximum, 0));
}

std::optional<double> readPaymentAmount(const QString &text)
{
    const auto value = parseDecimal(text);
    // The negated comparison rejects 0 and negatives, and also NaN, for which every comparison is
    // false.
    if (!value || !(*value > 0))
        return std::nullopt;
    return value;
}

QString normaliseEmail(const QString &email) { return trimText(email).toLower(); }

QString contractSlug(const QString &company)
{
    const QString lower = trimText(company).toLower();
    QString slug;
    bool gap = false;
    for (const QChar c : lower) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (kept) {
            // A dash is written only before a kept character and never at the start, so runs of
            // other characters collapse to one dash and no dash ends the slug. For example, " Café
            // & Co " gives "caf-co", since é is outside a-z.
            if (gap && !slug.isEmpty())
                slug += u'-';
            slug += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return slug.isEmpty() ? QStringLiteral("partenaire") : slug;
}

QString contractFileName(const QString &company)
{
    return QStringLiteral("brivane-") + contractSlug(company) + QStringLiteral(".pdf");
}

QString dateText(const std::optional<DateTime> &date)
{
    return date ? formatDate(*date) : QStringLiteral("Non renseignée");
}

QString lifetimeDuration(const std::optional<DateTime> &start, const DateTime &now)
{
    if (!start)
        return QStringLiteral("Date de début non renseignée");
    // Whole days are counted by integer division, which truncates toward zero: 36 hours gives 1,
    // and a start up to a day ahead of now gives 0.
    const qint64 days = (now.microsecondsSinceEpoch() - start->microsecondsSinceEpoch()) / (qint64(86400) * 1000000);
    return QStringLiteral("Depuis %1 · %2 jour(s)").arg(formatDate(*start)).arg(days);
}

QString paymentDateText(const Value &value)
{
    // Only a text value is parsed; a number or an unreadable text gives "Date inconnue".
    if (const std::optional<QString> text = value.textIf()) {
        if (const auto date = DateTime::parse(*text))
            return formatDate(*date);
    }
    return QStringLiteral("Date inconnue");
}

} // namespace partner_rules
