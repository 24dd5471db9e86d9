// Text rules shared by every page: trimming and reading typed numbers.
#pragma once

#include <QString>

#include <optional>

// True for the white-space characters that trimming removes: the Unicode
// white space and the byte-order mark U+FEFF.
bool isTrimmedSpace(QChar c);

// Removes white space and byte-order marks at both ends. QString::trimmed
// keeps U+FEFF and a few Unicode blanks, so every page trims through this.
QString trimText(const QString &text);

// Reads a typed decimal number with a point as decimal separator: optional
// sign, digits, optional fraction and exponent, surrounding white space
// allowed. Infinity, NaN, hexadecimal and grouped digits are refused, and so
// is anything whose value is not finite.
std::optional<double> parseDecimal(const QString &text);

// As parseDecimal, after turning every comma into a point.
std::optional<double> parseDecimalAcceptingComma(const QString &text);
