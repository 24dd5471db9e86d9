// A tooltip reads its text as markup whenever it looks like markup (the
// same test a label makes in its automatic mode), and draws a plain text on
// one line however long it is. A tooltip that shows stored or typed text
// takes it through plainTip, which gives it back so that it reads as it was
// typed, in lines no wider than kTipWidth: a short text without markup as
// it is, any other as escaped characters cut into lines.
#pragma once

#include <QString>

namespace theme {
inline constexpr int kTipWidth = 420;
QString plainTip(const QString &text);
} // namespace theme
