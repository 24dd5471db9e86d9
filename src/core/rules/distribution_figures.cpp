/*
 * Turns a distribution's totals or one payment into the four part amounts that the ring, the bars
 * and the legends share, and formats them as money, percentages and bar weights. It also locates
 * the part under a point of the ring by summing each part's share of a turn from the top. The
 * dividing helpers use 1 in place of a zero base.
 */
#include "rules/distribution_figures.h"

#include "base/formatting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace distribution {

PartAmounts partAmounts(const Totals &totals)
{
    return {totals.realization, totals.founders, totals.introduction, totals.productShare};
}

PartAmounts partAmounts(const PaymentDistribution &payment)
{
    return {payment.realization, payment.founderPartsSum(), payment.introduction, payment.productShare};
}

QString money(double amount) { return toFixed(amount, 2) + QStringLiteral(" FCFA"); }

double baseOf(double amount) { return amount == 0 ? 1.0 : amount; }

QString percentText(double amount, double base) { return toFixed(amount / base * 100.0, 1) + QStringLiteral(" %"); }

int barWeight(double amount, double base)
{
    // Example: 0.4 of 1000 gives 0.4 thousandths, rounded to 0, so the weight is 1; 1.5 of 1 gives
    // 1500, capped at 1000.
    const double thousandths = std::round(amount / base * 1000.0);
    if (!(thousandths >= 1)) // also catches NaN
        return 1;
    return thousandths > 1000 ? 1000 : int(thousandths);
}

double ringAngle(double x, double y)
{
    const double c = kRingSide / 2;
    // atan2 is 0 pointing right; adding a quarter turn puts 0 at the top. A point straight above
    // the centre gives -π/2 + π/2 = 0.
    double a = std::atan2(y - c, x - c) + std::numbers::pi / 2;
    if (a < 0)
        a += 2 * std::numbers::pi;
    return a;
}

std::optional<int> ringPartAt(double x, double y, const PartAmounts &amounts, double received)
{
    const double c = kRingSide / 2;
    const double d = std::hypot(x - c, y - c);
    if (d < kRingInner || d > kRingOuter)
        return std::nullopt;
    const double a = ringAngle(x, y);
    const double base = received == 0 ? 1.0 : received;
    double end = 0;
    for (int i = 0; i < kPartCount; ++i) {
        // end is the running boundary of the parts so far, so part i covers the angles from the
        // previous end up to this one.
        end += amounts[i] / base * std::numbers::pi * 2;
        if (end >= a)
            return i;
    }
    // Reached when the parts add up to less than a turn and the point lies in the remaining gap.
    return std::nullopt;
}

QString ringCentreText(const Totals &totals)
{
    const double base = totals.received == 0 ? 1.0 : totals.received;
    return toFixed(totals.productShare / base * 100.0, 0) + QStringLiteral("%");
}

bool sharesComplete(double shareTotal) { return std::fabs(shareTotal - 100.0) < kShareTotalTolerance; }

bool balanced(const Totals &totals)
{
    return std::fabs(totals.received - (totals.people + totals.productShare)) < kBalanceTolerance;
}

} // namespace distribution
