/*
 * Pure functions for the enterprise profile: an ownership check; colour codes converted between
 * typed text, stored "#RRGGBB" text and opaque 0xFFRRGGBB values; palette list edits; and file
 * name helpers for documents. Each function works only on its arguments and returns a new value,
 * except the proposed palette, which is a static list built on first call.
 */
#include "rules/enterprise_profile.h"

#include <algorithm>

namespace profile_rules {

bool canEditEnterprise(const std::optional<AuthUser> &user, const std::optional<EnterpriseData> &enterprise)
{
    // An empty uid is refused even when the enterprise's userId is also empty, so two blank ids
    // never count as a match.
    return user && enterprise && !user->uid.isEmpty() && enterprise->userId == user->uid;
}

namespace {
bool isHexDigits(const QString &text, int count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}
} // namespace

std::optional<std::uint32_t> parseHexColor(const QString &text)
{
    QString code = text.trimmed();
    // The first "#" is removed wherever it sits, not only at the start, so "12#3" becomes "123"
    // and is then doubled.
    const qsizetype hash = code.indexOf(u'#');
    if (hash >= 0)
        code.remove(hash, 1);
    // Example: "#F0a" trims to "F0a", doubles to "FF00aa" and yields 0xFFFF00AA.
    if (code.size() == 3) {
        QString doubled;
        for (QChar c : code)
            doubled += QString(2, c);
        code = doubled;
    }
    if (!isHexDigits(code, 6))
        return std::nullopt;
    return 0xFF000000u | code.toUInt(nullptr, 16);
}

QString colorToHex(std::uint32_t argb)
{
    // The alpha byte is masked off and the value is zero-padded to six digits, so 0xFF0000AA gives
    // "#0000AA".
    return u'#' + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<std::uint32_t> storedColor(const QString &text)
{
    // No trimming and no three-digit form here, so " #FFFFFF" and "#FFF" both give none.
    if (!text.startsWith(u'#') || !isHexDigits(text.mid(1), 6))
        return std::nullopt;
    return 0xFF000000u | text.mid(1).toUInt(nullptr, 16);
}

QStringList withColor(QStringList colors, const QString &hex)
{
    if (!colors.contains(hex))
        colors.append(hex);
    return colors;
}

QStringList withoutColor(QStringList colors, const QString &hex)
{
    colors.removeOne(hex);
    return colors;
}

const QStringList &proposedColors()
{
    static const QStringList colors{
        "#111827", "#374151", "#6366F1", "#8B5CF6", "#A855F7", "#EC4899", "#EF4444", "#F97316", "#F59E0B", "#EAB308",
        "#84CC16", "#10B981", "#14B8A6", "#06B6D4", "#0EA5E9", "#3B82F6", "#1D4ED8", "#92400E", "#FFFFFF",
    };
    return colors;
}

QString fileNameOf(const QString &filePath)
{
    // lastIndexOf returns -1 when a separator is missing, so with neither separator the cut is -1
    // and mid(0) keeps the whole path.
    const qsizetype cut = std::max(filePath.lastIndexOf(u'/'), filePath.lastIndexOf(u'\\'));
    return filePath.mid(cut + 1);
}

QString documentExtension(const QString &filePath)
{
    const QString name = fileNameOf(filePath);
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot <= 0 rejects both a missing dot and a leading one: ".env" has no extension, and
    // "a.tar.gz" gives "gz".
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString fileIconName(const QString &extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String(".pdf"))
        return QStringLiteral("picture_as_pdf");
    if (e == QLatin1String(".doc") || e == QLatin1String(".docx"))
        return QStringLiteral("description");
    if (e == QLatin1String(".xls") || e == QLatin1String(".xlsx"))
        return QStringLiteral("table_chart");
    if (e == QLatin1String(".jpg") || e == QLatin1String(".jpeg") || e == QLatin1String(".png"))
        return QStringLiteral("image");
    return QStringLiteral("insert_drive_file");
}

QString localCopyName(const QString &objectKey)
{
    QString name = fileNameOf(objectKey);
    static const QString reserved = QStringLiteral("<>:\"/\\|?*");
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || reserved.contains(c))
            c = u'_';
    }
    // Trimming runs after the replacement, so a name made only of spaces becomes empty and falls
    // back to "document".
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("document");
    return name;
}

} // namespace profile_rules
