/*
 * Works out every figure the partner home shows from an optional partner record, the enterprise
 * data, a display name and a given instant, then maps those figures to the badge, button, texts,
 * journey steps and messages. compute() is the only function here that reads the records. Most of
 * the later functions read only a Figures value, sometimes with a flag, so a caller computes once
 * and passes the result around. Durations are counted in whole seconds between microsecond
 * timestamps, and shares are held within 0 and 1, with NaN taken as 0. The last two functions turn
 * the same figures into debug lines.
 */
#include "partner_home/partner_home_figures.h"

#include "base/formatting.h"
#include "base/french.h"
#include "rules/partner_status.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace partnerhome {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
// A day is taken as exactly 86,400 seconds, so a local day made longer or shorter by a clock
// change is not treated apart.
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;

qint64 wholeSeconds(const DateTime &from, const DateTime &to)
{
    // Integer division cuts towards zero: 1.9 s after gives 1, and 1.9 s before gives -1.
    return (to.microsecondsSinceEpoch() - from.microsecondsSinceEpoch()) / kMicrosPerSecond;
}

// std::clamp hands a NaN back unchanged because every comparison with it is false, so it is caught
// first and read as 0.
double clamp01(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

QString textOf(const ValueMap &map, const QString &key)
{
    const Value value = map.value(key);
    return value.textForm();
}

// Absent dates print as "null", like the other missing fields of the debug lines.
QString stamp(const std::optional<DateTime> &date) { return date ? date->toIso8601() : QStringLiteral("null"); }

} // namespace

// Each document is tested by type and then by name before the next one is looked at, so list order
// decides the winner, not which test matched. A copy of the match is returned, and nullopt when
// none matches.
std::optional<ValueMap> contractDocument(const Partner &partner)
{
    for (const ValueMap &document : partner.documents) {
        if (textOf(document, QStringLiteral("type")) == QLatin1String("generatedContract"))
            return document;
        // Only the name is lower-cased, so "X.PDF" matches; the "type" comparison is exact and
        // case-sensitive.
        const QString name = textOf(document, QStringLiteral("name")).toLower();
        if (name.startsWith(QLatin1String("brivane-")) && name.endsWith(QLatin1String(".pdf")))
            return document;
    }
    return std::nullopt;
}

// Example: start on day 0, deadline on day 10, now on day 3 gives 0.3. A now before the start
// gives a negative share and reads 0, and a now past the deadline reads 1.
double configurationProgress(const DateTime &start, const std::optional<DateTime> &deadline, const DateTime &now)
{
    if (!deadline)
        return 0;
    const qint64 total = wholeSeconds(start, *deadline);
    // A deadline at or before the start, or less than one second after it, counts as finished;
    // this also keeps the division below from dividing by zero.
    if (total <= 0)
        return 1;
    return clamp01(double(wholeSeconds(start, now)) / double(total));
}

std::optional<DateTime> subscriptionEnd(const Partner &partner)
{
    // The go-live date takes precedence over the subscription's start as the base of the period.
    const std::optional<DateTime> base = partner.targetDate ? partner.targetDate : partner.subscriptionStartDate;
    if (!base)
        return std::nullopt;
    return partner_rules::periodEnd(partner, *base);
}

int wholeDaysUntil(const DateTime &now, const DateTime &then, int cap)
{
    // Example: 2.9 days ahead gives 2, and any past instant gives a negative count that is held at
    // 0.
    const qint64 days = (then.microsecondsSinceEpoch() - now.microsecondsSinceEpoch()) / kMicrosPerDay;
    return int(std::clamp<qint64>(days, 0, cap));
}

Figures compute(const std::optional<Partner> &partner, const std::optional<EnterpriseData> &enterprise,
                const QString &displayName, const DateTime &now)
{
    Figures f;
    f.now = now;
    // Without a partner the set-up start stays at now, and only the debug timing line reads it
    // then.
    f.setupStart = now;
    f.greetingName = displayName;
    if (partner) {
        const Partner &p = *partner;
        f.hasPartner = true;
        f.contract = contractDocument(p);
        f.contractFound = f.contract.has_value();
        f.setupStart = p.createdAt;
        f.targetDate = p.targetDate;
        // Without a contract the progress stays 0 even when a go-live date exists, so the journey
        // and message show the waiting state.
        f.progress = f.contractFound ? configurationProgress(f.setupStart, p.targetDate, now) : 0.0;
        if (p.targetDate)
            f.daysToGoLive = wholeDaysUntil(now, *p.targetDate, 9999);
        f.subscriptionEnd = subscriptionEnd(p);
        f.amount = p.amount;
        f.paid = partner_rules::paidTotal(p);
        // Overpaying leaves nothing remaining rather than a negative amount.
        f.remaining = std::max(0.0, f.amount - f.paid);
        // A zero or negative amount gives a ratio of 0 instead of a division by zero. Example:
        // 150,000 due and 75,000 paid gives 0.5 and counts as half paid.
        f.paidRatio = f.amount > 0 ? clamp01(f.paid / f.amount) : 0.0;
        f.halfPaid = f.amount > 0 && f.paid >= f.amount / 2;
        f.contractStart = p.targetDate ? p.targetDate : p.subscriptionStartDate;
        if (f.contractStart && f.subscriptionEnd) {
            const qint64 total = wholeSeconds(*f.contractStart, *f.subscriptionEnd);
            // When the end is not after the start the share is 1. Without both dates it keeps its
            // default of 0.
            f.elapsedShare = total > 0 ? clamp01(double(wholeSeconds(*f.contractStart, now)) / double(total)) : 1.0;
        }
        if (f.subscriptionEnd)
            f.daysToContractEnd = wholeDaysUntil(now, *f.subscriptionEnd, 99999);
        // The partner's trimmed name replaces the display name only when it is not blank.
        if (!p.name.trimmed().isEmpty())
            f.greetingName = p.name.trimmed();
    }
    // The partner's company is used trimmed, the enterprise's name as stored once it is known not
    // to be blank, and the fixed wording otherwise.
    if (partner && !partner->company.trimmed().isEmpty())
        f.companyLine = partner->company.trimmed();
    else if (enterprise && !enterprise->name.trimmed().isEmpty())
        f.companyLine = enterprise->name;
    else
        f.companyLine = QStringLiteral("votre entreprise");
    return f;
}

QString money(double amount) { return formatWholeFrancs(amount) + QStringLiteral(" FCFA"); }

QString dateText(const DateTime &date)
{
    // The instant is turned to local time before its date is taken, so one stored instant can show
    // a different day depending on the machine's zone.
    const DateTime local = date.toLocal();
    return frenchLocale().toString(QDate(local.year(), local.month(), local.day()), QStringLiteral("d MMMM yyyy"));
}

// qRound64 rounds to the nearest whole percent: 0.456 gives "46 %".
QString percentText(double fraction) { return QString::number(qRound64(fraction * 100)) + QStringLiteral(" %"); }

ContractBadge contractBadge(const Figures &f)
{
    if (!f.contractFound)
        return ContractBadge::Warning;
    return f.halfPaid ? ContractBadge::Verified : ContractBadge::Information;
}

// An opening in progress takes precedence over every other state, so the button shows the
// generating label even when no contract was found.
ContractButton contractButton(const Figures &f, bool opening)
{
    if (opening)
        return ContractButton::Opening;
    if (!f.contractFound)
        return ContractButton::None;
    return f.halfPaid ? ContractButton::View : ContractButton::Sign;
}

QString contractButtonLabel(ContractButton button)
{
    switch (button) {
    case ContractButton::Opening: return QStringLiteral("Génération...");
    case ContractButton::View: return QStringLiteral("Voir le contrat");
    case ContractButton::Sign: return QStringLiteral("Signer le contrat");
    case ContractButton::None: break;
    }
    // None, and any value outside the listed ones, falls through to the no-contract label.
    return QStringLiteral("Aucun contrat");
}

QString configurationStatusText(const Figures &f)
{
    return f.contractFound ? QStringLiteral("En cours") : QStringLiteral("Aucun engagement");
}

QString configurationSentence(const Figures &f)
{
    return f.contractFound
               ? QStringLiteral("Notre équipe prépare les éléments nécessaires à la mise en service de votre espace.")
               : QStringLiteral("Aucun engagement contractuel actif. La préparation restera en attente jusqu’à la "
                                "vérification de votre contrat.");
}

QString dateBoxLine(const Figures &f)
{
    if (f.contractFound)
        return f.targetDate ? QStringLiteral("Échéance prévue le ") + dateText(*f.targetDate)
                            : QStringLiteral("Date de finalisation en préparation");
    return f.targetDate ? QStringLiteral("Date proposée de mise en service : ") + dateText(*f.targetDate)
                        : QStringLiteral("Date proposée de mise en service à déterminer");
}

QString daysLine(const Figures &f)
{
    // Zero days, which also covers a go-live date already passed because the count is held at 0,
    // gives the reached wording; a date half a day away already counts as 0.
    if (!f.contractFound || !f.targetDate || !f.daysToGoLive)
        return QString();
    if (*f.daysToGoLive > 0)
        return QString::number(*f.daysToGoLive) + QStringLiteral(" jours restants");
    return QStringLiteral("Échéance atteinte");
}

const JourneyStep &journeyStep(int index)
{
    // Each step covers the progress between its lower and upper bounds. The static table is built
    // once and shared by every caller.
    static const JourneyStep steps[3] = {
        {QStringLiteral("Préparation"), QStringLiteral("build"), 0, 0.25},
        {QStringLiteral("Validation"), QStringLiteral("checklist"), 0.25, 0.5},
        {QStringLiteral("Mise en service"), QStringLiteral("rocket_launch"), 0.5, 1},
    };
    // An index out of range is clamped: -1 reads step 0, and 5 reads step 2.
    return steps[std::clamp(index, 0, 2)];
}

StepState stepState(int index, double progress)
{
    const JourneyStep &step = journeyStep(index);
    if (progress >= step.upper)
        return StepState::Done;
    if (progress > step.lower)
        return StepState::Active;
    return StepState::Pending;
}

// The thresholds equal the upper bounds of steps 0 and 1, so a connector turns green at the moment
// the step before it is Done; any index other than 0 uses 0.5.
bool connectorDone(int index, double progress) { return progress >= (index == 0 ? 0.25 : 0.5); }

// The tests run from the highest threshold down and the first match wins; without a contract the
// amber wording shows whatever the progress. Example: 0.6 gives the 0.5 message.
Message progressMessage(const Figures &f)
{
    using T = Message::Tone;
    if (!f.contractFound)
        return {QStringLiteral("hourglass_empty"),
                QStringLiteral("La configuration est en attente de la validation de votre contrat. Dès que celle-ci "
                               "sera confirmée, notre équipe pourra commencer la préparation de votre espace."),
                T::Amber};
    if (f.progress >= 1)
        return {QStringLiteral("celebration"),
                QStringLiteral("Félicitations ! La mise en service de votre espace est terminée. Vous pouvez "
                               "maintenant profiter pleinement de votre environnement de travail."),
                T::Green};
    if (f.progress >= 0.75)
        return {QStringLiteral("rocket_launch"),
                QStringLiteral("Votre espace est presque prêt. La mise en service approche, merci de patienter encore "
                               "un peu pendant les dernières vérifications."),
                T::Green};
    if (f.progress >= 0.5)
        return {QStringLiteral("trending_up"),
                QStringLiteral("La configuration avance bien : les éléments principaux sont en cours de "
                               "finalisation. Merci pour votre patience."),
                T::Green};
    if (f.progress >= 0.25)
        return {QStringLiteral("sync"),
                QStringLiteral("La préparation progresse étape par étape. Notre équipe poursuit les vérifications "
                               "nécessaires à la mise en service de votre espace."),
                T::Green};
    return {QStringLiteral("schedule"),
            QStringLiteral("Merci pour votre patience. Votre espace est en préparation et notre équipe vient de "
                           "lancer les premières étapes de sa configuration."),
            T::Green};
}

// Order matters: a ratio of 0.7 or more always implies half paid, so 0.8 gets the amber reminder
// about the balance rather than the green one.
Message contractMessage(const Figures &f)
{
    using T = Message::Tone;
    if (!f.contractFound)
        return {QStringLiteral("warning"),
                QStringLiteral("Votre contrat n’a pas été trouvé. Vérifiez votre espace ou contactez-nous pour "
                               "vérifier son état."),
                T::Red};
    if (f.paidRatio >= 1)
        return {QStringLiteral("celebration"),
                QStringLiteral("Félicitations ! Votre contrat est entièrement réglé. Profitez pleinement de votre "
                               "espace et restez un partenaire modèle."),
                T::Green};
    if (f.paidRatio >= 0.7)
        return {QStringLiteral("priority_high"),
                QStringLiteral("Pour éviter toute interruption de service, pensez à régler le solde restant de votre "
                               "contrat."),
                T::Amber};
    if (f.halfPaid)
        return {QStringLiteral("check_circle"),
                QStringLiteral("Tout est en bonne voie. Préparez le solde restant au plus tard à la fin de la "
                               "configuration pour la mise en service."),
                T::Green};
    return {QStringLiteral("info"),
            QStringLiteral("Pensez à effectuer le règlement nécessaire pour éviter un retard dans la mise en service "
                           "de votre espace."),
            T::Amber};
}

// None when no contract was found, no amount is set or nothing is paid; anything paid up to the
// full amount counts as Complete.
PaymentBadge paymentBadge(const Figures &f)
{
    if (!f.contractFound || f.amount <= 0 || f.paid <= 0)
        return PaymentBadge::None;
    return f.paid >= f.amount ? PaymentBadge::Complete : PaymentBadge::Partial;
}

QString paymentBadgeText(PaymentBadge badge)
{
    switch (badge) {
    case PaymentBadge::Complete: return QStringLiteral("Paiement complet");
    case PaymentBadge::Partial: return QStringLiteral("Paiement partiel");
    case PaymentBadge::None: break;
    }
    return QStringLiteral("Aucun paiement");
}

QString amountLabel(const Figures &f)
{
    return f.contractFound ? QStringLiteral("Montant du contrat") : QStringLiteral("Montant proposé");
}

QString endLabel(const Figures &f)
{
    return f.contractFound ? QStringLiteral("Fin du contrat") : QStringLiteral("Fin de contrat proposée");
}

QString endValue(const Figures &f)
{
    return f.subscriptionEnd ? dateText(*f.subscriptionEnd) : QStringLiteral("À déterminer");
}

// It uses the same threshold as the contract message's congratulations branch, so the two change
// together.
bool durationFaceFirst(const Figures &f) { return f.paidRatio >= 1; }

// It prints the now passed in, which can differ from the instant the figures were worked out for;
// the progress is shown as a percent with two decimals.
QString timingLine(const Figures &f, const DateTime &now)
{
    return QStringLiteral("[PARTNER_CONFIG] timing: start=") + f.setupStart.toIso8601() + QStringLiteral(", deadline=")
           + stamp(f.targetDate) + QStringLiteral(", now=") + now.toIso8601() + QStringLiteral(", progress=")
           + toFixed(f.progress * 100, 2) + QStringLiteral("%, daysRemaining=")
           + (f.daysToGoLive ? QString::number(*f.daysToGoLive) : QStringLiteral("null"))
           + QStringLiteral(", contractFound=") + (f.contractFound ? QStringLiteral("true") : QStringLiteral("false"));
}

// Without a partner its fields print "null", while the amounts print their zero defaults.
QString renderLine(const Figures &f, const std::optional<Partner> &partner)
{
    const QString null = QStringLiteral("null");
    return QStringLiteral("[PARTNER_CONFIG] render: partner=") + (partner ? partner->id : null)
           + QStringLiteral(", name=") + f.greetingName + QStringLiteral(", company=")
           + (partner ? partner->company : null) + QStringLiteral(", createdAt=")
           + (partner ? partner->createdAt.toIso8601() : null) + QStringLiteral(", targetDate=")
           + stamp(partner ? partner->targetDate : std::nullopt) + QStringLiteral(", plan=")
           + (partner ? partner->plan : null) + QStringLiteral(", amount=") + shortestDecimal(f.amount)
           + QStringLiteral(", paid=") + shortestDecimal(f.paid) + QStringLiteral(", remaining=")
           + shortestDecimal(f.remaining);
}

} // namespace partnerhome
