/*
 * Trims Unicode blanks and byte-order marks, then reads decimal numbers by checking their shape by
 * hand before handing the digits to std::from_chars.
 */
#include "base/text.h"

#include <charconv>
#include <cmath>

bool isTrimmedSpace(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x09 && u <= 0x0D) || u == 0x20)
        return true;
    if (u < 0x85)
        return false;
    switch (u) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    // The default arm takes U+2000 through U+200A; U+200B, just past that range, is kept.
    default: return u >= 0x2000 && u <= 0x200A;
    }
}

QString trimText(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedSpace(text.at(start)))
        ++start;
    while (end > start && isTrimmedSpace(text.at(end - 1)))
        --end;
    if (start == 0 && end == text.size())
        return text;
    return text.mid(start, end - start);
}

std::optional<double> parseDecimal(const QString &text)
{
    const QString t = trimText(text);
    if (t.isEmpty())
        return std::nullopt;
    // Validate the shape first: [+-]? (\d+ (\.\d*)? | \.\d+) ([eE][+-]?\d+)?
    qsizetype i = 0;
    const auto digitAt = [&](qsizetype k) { return k < t.size() && t.at(k) >= u'0' && t.at(k) <= u'9'; };
    if (t.at(0) == u'+' || t.at(0) == u'-')
        ++i;
    qsizetype intDigits = 0, fracDigits = 0;
    while (digitAt(i)) {
        ++i;
        ++intDigits;
    }
    if (i < t.size() && t.at(i) == u'.') {
        ++i;
        while (digitAt(i)) {
            ++i;
            ++fracDigits;
        }
    }
    // A lone sign or point, such as "-" or ".", has no digits and is refused here.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < t.size() && (t.at(i) == u'e' || t.at(i) == u'E')) {
        ++i;
        if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
            ++i;
        // An exponent needs digits: "1e" and "1e+" are refused.
        if (!digitAt(i))
            return std::nullopt;
        while (digitAt(i))
            ++i;
    }
    if (i != t.size())
        return std::nullopt;
    // The shape check let through only ASCII, so toLatin1 loses nothing.
    QByteArray latin = t.toLatin1();
    const char *begin = latin.constData();
    // from_chars does not accept a leading plus, so it is skipped: "+2.5" reads as 2.5.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto res = std::from_chars(begin, latin.constData() + latin.size(), value);
    // A value too large, such as "1e400", gives result_out_of_range and is refused.
    if (res.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseDecimalAcceptingComma(const QString &text)
{
    QString t = text;
    // "1,5" reads as 1.5, while "1,000.5" becomes "1.000.5", with two points, and is refused.
    t.replace(u',', u'.');
    return parseDecimal(t);
}
