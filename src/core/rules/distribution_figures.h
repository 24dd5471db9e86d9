// The figures the distributions page draws from a calculation: the four
// parts of the ring, the bars and the legends, their percentages and money
// texts, the hit test of the ring and the two consistency checks.
#pragma once

#include "rules/payment_distribution.h"

#include <array>
#include <optional>

namespace distribution {

// The four parts, in the order the ring, the bars and the legends use.
enum Part { Realisation = 0, Founders = 1, Introduction = 2, ProductShare = 3 };
constexpr int kPartCount = 4;
using PartAmounts = std::array<double, kPartCount>;

PartAmounts partAmounts(const Totals &totals);
PartAmounts partAmounts(const PaymentDistribution &payment);

// An amount with two decimals, a point and no grouping, then " FCFA".
QString money(double amount);

// The base a part is measured against: the amount itself, 1 when it is 0
// (so that nothing divides by zero).
double baseOf(double amount);

// amount / base × 100 with one decimal, then " %".
QString percentText(double amount, double base);

// The width weight of a part in a payment's bar: its thousandths of the
// base, rounded, kept within 1..1000 (a sliver still shows).
int barWeight(double amount, double base);

// The ring is drawn in a square of this side; its hit band is wider than
// the drawn stroke on both sides.
constexpr double kRingSide = 190;
constexpr double kRingInner = kRingSide / 2 - 16 - 20; // 59
constexpr double kRingOuter = kRingSide / 2 - 16 + 20; // 99

// The angle of a point around the ring's centre: 0 at the top, growing
// clockwise (y grows downwards), in [0, 2π).
double ringAngle(double x, double y);

// The part under a point of the ring's square (measured from its top-left
// corner), or none outside the band or beyond the last part's end. The
// parts follow each other from the top, each over amount / base of a turn,
// base being `received` (1 when 0); a point on an end belongs to the part
// that ends there, and where parts overlap (more than a turn) the earlier
// one wins.
std::optional<int> ringPartAt(double x, double y, const PartAmounts &amounts, double received);

// The centre text of the ring: the product share as a whole percentage of
// the received total, with "%" and no blank ("65%").
QString ringCentreText(const Totals &totals);

// The founders' shares count as complete when they total 100 within the
// rules' tolerance; the product share is divided only then.
bool sharesComplete(double shareTotal);

// The people and the product share cover what was received, within half a
// centime: sums of amounts with centimes differ from the received total
// only by rounding, which is no fault.
bool balanced(const Totals &totals);
constexpr double kBalanceTolerance = 0.005;

} // namespace distribution
