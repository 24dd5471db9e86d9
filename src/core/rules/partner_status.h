// The partners' subscription rules: the status a partner has at a given
// instant (unless an operator set it by hand), the end of its paid period,
// what it has paid, the amount ranges of the plans, and the small texts the
// partners page, its dialogs and its documents share. Pure; the time is
// always passed in.
#pragma once

#include "base/date_time.h"
#include "records/records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace partner_rules {

// The status keys, in the order the manual-status choice offers them.
const QStringList &statusKeys();
// "EN COURS" for "in_progress"; an unknown key upper-cased.
QString statusLabel(const QString &status);
enum class StatusTone { Green, Red, Grey };
StatusTone statusTone(const QString &status);

// The grace period after the end of a paid period: a fixed duration.
constexpr qint64 kGraceSeconds = 7 * 24 * 3600;

// End of the paid period that starts at start: none for "lifetime"; else
// midnight (local) of the start's calendar day 1, 2 or 3 years later (any
// unknown plan counts as one year); a day missing in that month runs over
// into the next one (29 February gives 1 March).
std::optional<DateTime> periodEnd(const Partner &partner, const DateTime &start);
// The period end shown on a row: only for a started plan that is not
// "lifetime".
std::optional<DateTime> nextEnd(const Partner &partner);
// The status of partner at now: the stored one when set by hand, else
// derived from its target date, start and plan.
QString autoStatus(const Partner &partner, const DateTime &now);

// Payment amounts are read as absolute values; a missing amount counts 0.
double paymentAmount(const ValueMap &payment);
// Each payment copied with its amount made absolute and "isManual" true,
// which is how the partners page stores them back.
RecordList normalisedPayments(const RecordList &payments);
double paidTotal(const Partner &partner);
double remaining(const Partner &partner);
double credit(const Partner &partner);
double planTotal(const QList<Partner> &partners, const QString &plan);

// The subscription plans and the amounts allowed for each (both bounds
// included).
struct PlanRange {
    QString id;
    QString label;
    double minimum;
    double maximum;
};
const QList<PlanRange> &planRanges();
// The range of a plan id; an unknown plan takes the one-year range.
const PlanRange &planRange(const QString &plan);
bool amountAllowed(const QString &plan, double amount);
// "Autorisé : 150000 à 200000 FCFA".
QString allowedRangeText(const QString &plan);

// The amount of a manual payment as typed: a decimal number with a point
// (exponent allowed, blanks around it only), above 0.
std::optional<double> readPaymentAmount(const QString &text);

// The e-mail of a partner's login: trimmed and lower-cased.
QString normaliseEmail(const QString &email);
// The contract's file name: "brivane-" + the company as a slug + ".pdf";
// the slug is lower-case a-z and digits, runs of anything else become one
// "-", none at either end, "partenaire" when nothing is left.
QString contractSlug(const QString &company);
QString contractFileName(const QString &company);

// dd/mm/yyyy, or "Non renseignée" without a date.
QString dateText(const std::optional<DateTime> &date);
// "Depuis dd/mm/yyyy · N jour(s)", or "Date de début non renseignée".
QString lifetimeDuration(const std::optional<DateTime> &start, const DateTime &now);
// A stored payment date written dd/mm/yyyy, or "Date inconnue".
QString paymentDateText(const Value &value);

} // namespace partner_rules
