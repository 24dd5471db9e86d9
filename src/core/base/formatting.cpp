/*
 * Turns amounts and dates into display text. toFixed underlies the amount texts: it prints the
 * exact binary value in full, then rounds that digit string itself, so a value is rounded only
 * once. The amount texts scale by a thousand, a million or a billion before calling toFixed. All
 * but the axis label give sumTooLargeText for infinity or NaN. Grouping comes from frenchLocale,
 * and dates come from DateTime's calendar fields.
 */
#include "base/formatting.h"

#include "base/french.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

QString toFixed(double x, int places)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The exact decimal expansion of a double has at most 1074 fractional
    // digits; printing it whole lets the rounding below look at the true
    // value instead of an already rounded one.
    static thread_local char buf[1500];
    // The largest double has 309 integer digits, so 309 + 1 + 1080 characters fit in buf, and 1080
    // fractional digits cover the 1074 a double can need.
    const int n = std::snprintf(buf, sizeof buf, "%.1080f", std::fabs(x));
    QByteArray digits(buf, n);
    const qsizetype point = digits.indexOf('.');
    QByteArray intPart = digits.left(point);
    QByteArray frac = digits.mid(point + 1);
    // The digit after the last kept place decides the rounding. 2.675 is stored as 2.67499..., so
    // with two places that digit is 4 and the result is "2.67".
    const bool roundUp = frac.size() > places && frac.at(places) >= '5';
    frac.truncate(places);
    QByteArray all = intPart + frac;
    // The carry runs through trailing nines. 9.96 to one place gives all = "99", both digits
    // become '0' and a '1' is prepended, so out is "10.0".
    if (roundUp) {
        qsizetype i = all.size() - 1;
        while (i >= 0 && all[i] == '9') {
            all[i] = '0';
            --i;
        }
        if (i < 0)
            all.prepend('1');
        else
            all[i] = char(all[i] + 1);
    }
    // all holds the integer and kept digits together, so the point goes back in places from the
    // end, after any carry has lengthened the front.
    QByteArray out = places > 0 ? all.left(all.size() - places) + '.' + all.right(places) : all;
    bool allZero = true;
    for (char c : all) {
        if (c != '0') {
            allZero = false;
            break;
        }
    }
    // A negative value that rounds to zero keeps its sign, as "-0.0" would.
    if (std::signbit(x) && !(allZero && x == 0.0))
        out.prepend('-');
    return QString::fromLatin1(out);
}

QString sumTooLargeText() { return QStringLiteral("Somme trop grande"); }

QString compactAmount(double value)
{
    if (!std::isfinite(value))
        return sumTooLargeText();
    const double x = value;
    const QString sign = x < 0 ? QStringLiteral("-") : QString();
    // -0.0 becomes +0.0 here, and x < 0 is false for it, so it prints "0" with no sign.
    const double m = x == 0 ? 0.0 : std::fabs(x);
    if (m < 999)
        return sign + toFixed(m, 0);
    double s;
    const char *suffix;
    if (m < 1000000) {
        s = m / 1000;
        suffix = "k";
    } else if (m < 1000000000) {
        s = m / 1000000;
        suffix = "M";
    } else {
        s = m / 1000000000;
        suffix = "B";
    }
    // One decimal below 10, none above. 1500 gives "1.5k", 25000 gives "25k" and 999 gives "1.0k".
    return sign + toFixed(s, s < 10 ? 1 : 0) + QLatin1String(suffix);
}

QString formatWholeFrancs(double value)
{
    if (!std::isfinite(value))
        return sumTooLargeText();
    const double rounded = std::round(value); // halves away from zero
    // Whole numbers beyond 64 bits too: the exact digits, grouped by three.
    const QString plain = toFixed(std::fabs(rounded), 0);
    const QString separator = frenchLocale().groupSeparator();
    QString digits;
    digits.reserve(plain.size() * 2);
    // A separator goes before each digit that has a multiple of three digits after it. "1234568"
    // gets one before the 2 and one before the 5.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i > 0 && (plain.size() - i) % 3 == 0)
            digits += separator;
        digits += plain.at(i);
    }
    // -0.4 rounds to -0.0, which is not below zero, so it prints "0".
    return rounded < 0 ? u'-' + digits : digits;
}

QString money(double value)
{
    return std::isfinite(value) ? formatWholeFrancs(value) + QStringLiteral(" F CFA") : sumTooLargeText();
}

QString compactAxisLabel(double value)
{
    // 1500000 gives "1.5M" and 250000 gives "250k". Anything below a thousand, negatives included,
    // is printed whole.
    if (value >= 1000000)
        return toFixed(value / 1000000, 1) + u'M';
    if (value >= 1000)
        return toFixed(value / 1000, 0) + u'k';
    return toFixed(value, 0);
}

QString compactCfa(double value)
{
    if (!std::isfinite(value))
        return sumTooLargeText();
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const double a = std::fabs(value);
    if (a >= 1000000000)
        return sign + toFixed(a / 1000000000, 1) + QStringLiteral("B F CFA");
    if (a >= 1000000)
        return sign + toFixed(a / 1000000, 1) + QStringLiteral("M F CFA");
    if (a >= 999)
        return sign + toFixed(a / 1000, 1) + QStringLiteral("k F CFA");
    return sign + toFixed(a, 0) + QStringLiteral(" F CFA");
}

static QString two(int v) { return QString::number(v).rightJustified(2, u'0'); }

QString formatDate(const DateTime &date)
{
    const auto f = date.fields();
    return two(f.day) + u'/' + two(f.month) + u'/' + QString::number(f.year);
}

QString formatDateUnpadded(const DateTime &date)
{
    const auto f = date.fields();
    return QString::number(f.day) + u'/' + QString::number(f.month) + u'/' + QString::number(f.year);
}

QString shortestDecimal(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // QLocale::FloatingPointShortest gives the fewest digits that read back
    // exactly; a whole value gets ".0" so the text shows it is a decimal.
    QString text = QString::number(x, 'g', QLocale::FloatingPointShortest);
    const bool exponent = text.contains(u'e');
    // A text that 'g' wrote with an exponent is redone in plain digits when its magnitude lies
    // from 1e-6 up to 1e21. Outside that range it is returned as is, without ".0".
    if (exponent) {
        // Plain digits up to 21 places, as a typed amount reads best.
        const double m = std::fabs(x);
        if (m >= 1e-6 && m < 1e21)
            text = QString::number(x, 'f', QLocale::FloatingPointShortest);
        else
            return text;
    }
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}
