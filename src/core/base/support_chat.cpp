/*
 * Builds the support chat and call addresses from the phone setting: number keeps only ASCII
 * digits, which both URL builders append.
 */
#include "base/support_chat.h"

namespace supportchat {

QString number(const QString &supportPhone, bool withPlus)
{
    QString digits;
    for (const QChar c : supportPhone)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    // With no digits, withPlus still gives an empty string, never a lone plus.
    return withPlus && !digits.isEmpty() ? QStringLiteral("+") + digits : digits;
}

QUrl chatUrl(const QString &chatBase, const QString &supportPhone, const QString &text, bool withPlus)
{
    QString base = chatBase.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("https://wa.me");
    // Qt keeps letters, digits and - . _ ~ unencoded, and the extra set adds ! * ' ( ); a space
    // becomes %20.
    const QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()"));
    return QUrl::fromEncoded(base.toUtf8() + '/' + number(supportPhone, withPlus).toUtf8() + "?text=" + encoded,
                             QUrl::StrictMode);
}

QUrl callUrl(const QString &supportPhone) { return QUrl(QStringLiteral("tel:") + number(supportPhone, true)); }

QString displayForm(const QString &supportPhone, const QString &display)
{
    const QString shown = display.trimmed();
    return shown.isEmpty() ? supportPhone.trimmed() : shown;
}

} // namespace supportchat
