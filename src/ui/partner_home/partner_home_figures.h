// What the partner home shows, worked out from the records the main page
// loaded and an instant: the contract document, the set-up progress towards
// the go-live date, the days left, the subscription's end, what was paid,
// and which badge, button, message and journey step each state gives. Pure:
// no widget, the time is always passed in.
#pragma once

#include "base/date_time.h"
#include "records/enterprise_data.h"
#include "records/records.h"

#include <QString>

#include <optional>

namespace partnerhome {

// The contract among the partner's documents: the first, in stored order,
// whose "type" is "generatedContract" or whose name, lower-cased, begins
// with "brivane-" and ends with ".pdf".
std::optional<ValueMap> contractDocument(const Partner &partner);

// From 0 to 1: the share of the time from start to deadline that has passed
// at now; 0 without a deadline, 1 when the deadline is not after the start.
double configurationProgress(const DateTime &start, const std::optional<DateTime> &deadline, const DateTime &now);

// Midnight (local) of the go-live date, else of the subscription's start,
// one, two or three years later by plan; none for "lifetime" or without
// either date.
std::optional<DateTime> subscriptionEnd(const Partner &partner);

// Whole days from now to then, cut towards zero, held within 0 and cap.
int wholeDaysUntil(const DateTime &now, const DateTime &then, int cap);

struct Figures {
    DateTime now; // the instant they were worked out for
    bool hasPartner = false;
    std::optional<ValueMap> contract;
    bool contractFound = false;
    DateTime setupStart;
    std::optional<DateTime> targetDate;
    double progress = 0;             // the set-up, 0 without a contract
    std::optional<int> daysToGoLive; // none without a go-live date
    std::optional<DateTime> subscriptionEnd;
    double amount = 0;
    double paid = 0;
    double remaining = 0;
    double paidRatio = 0;
    bool halfPaid = false;
    std::optional<DateTime> contractStart; // the go-live date, else the subscription's start
    double elapsedShare = 0;
    std::optional<int> daysToContractEnd;
    QString greetingName;
    QString companyLine;
};

// displayName: the main page's (the user's, else the enterprise's, else
// "Admin"), greeted when the partner has no name.
Figures compute(const std::optional<Partner> &partner, const std::optional<EnterpriseData> &enterprise,
                const QString &displayName, const DateTime &now);

// Text forms: "150 000 FCFA", "10 mars 2027", "30 %".
QString money(double amount);
QString dateText(const DateTime &date);
QString percentText(double fraction);

// The hero's contract badge and button.
enum class ContractBadge { Verified, Information, Warning };
ContractBadge contractBadge(const Figures &f);
enum class ContractButton { Opening, View, Sign, None };
ContractButton contractButton(const Figures &f, bool opening);
QString contractButtonLabel(ContractButton button);

// The configuration card.
QString configurationStatusText(const Figures &f); // "En cours" / "Aucun engagement"
QString configurationSentence(const Figures &f);
QString dateBoxLine(const Figures &f);
// The second line under a contract's go-live date: "N jours restants" or
// "Échéance atteinte"; empty when there is none.
QString daysLine(const Figures &f);

enum class StepState { Done, Active, Pending };
struct JourneyStep {
    QString label;
    QString icon;
    double lower;
    double upper;
};
const JourneyStep &journeyStep(int index); // 0 to 2
StepState stepState(int index, double progress);
// Green from 0.25 (the first) and from 0.5 (the second).
bool connectorDone(int index, double progress);

// The progress strip: the sentence and its icon; amber without a contract.
struct Message {
    QString icon;
    QString text;
    enum class Tone { Green, Amber, Red } tone = Tone::Green;
};
Message progressMessage(const Figures &f);
// The contract card's message; a red one carries the "Contacter nous" button.
Message contractMessage(const Figures &f);

// The duration face's payment badge.
enum class PaymentBadge { None, Complete, Partial };
PaymentBadge paymentBadge(const Figures &f);
QString paymentBadgeText(PaymentBadge badge);

// The payment face's two tiles' labels and the end's value.
QString amountLabel(const Figures &f);
QString endLabel(const Figures &f);
QString endValue(const Figures &f);

// The duration face shows first once the contract is fully paid.
bool durationFaceFirst(const Figures &f);

// The two lines each build of the dashboard writes to the debug console.
QString timingLine(const Figures &f, const DateTime &now);
QString renderLine(const Figures &f, const std::optional<Partner> &partner);

} // namespace partnerhome
