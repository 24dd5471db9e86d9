#include "kit/plain_tip.h"

#include <QTextDocument>

namespace theme {

QString plainTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

} // namespace theme
