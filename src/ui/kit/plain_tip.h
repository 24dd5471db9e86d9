// A tooltip reads its text as markup whenever it looks like markup (the
// same test a label makes in its automatic mode). A tooltip that shows
// stored or typed text takes it through plainTip, which escapes such a text
// so that it reads as it was typed and gives any other back unchanged.
#pragma once

#include <QString>

namespace theme {
QString plainTip(const QString &text);
}
