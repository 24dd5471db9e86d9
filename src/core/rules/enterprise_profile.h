// The rules of the enterprise profile: who may change the enterprise, the
// branding colour codes, the logo's size limit, the official documents'
// extensions and icons, and the local name of a document opened for viewing.
#pragma once

#include "records/auth_user.h"
#include "records/enterprise_data.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace profile_rules {

// Only the enterprise's owner changes its identity, branding and documents,
// and deletes the account from the profile: an account is signed in, an
// enterprise is loaded and its "userId" is that account's id.
bool canEditEnterprise(const std::optional<AuthUser> &user, const std::optional<EnterpriseData> &enterprise);

// A typed colour code: blanks trimmed at both ends, the first "#" removed,
// a three-digit code doubled digit by digit; then exactly six hexadecimal
// digits, read as an opaque colour 0xFFRRGGBB. Anything else gives none.
std::optional<std::uint32_t> parseHexColor(const QString &text);
// "#" and the red, green and blue bytes in upper-case hexadecimal.
QString colorToHex(std::uint32_t argb);
// A stored colour text to draw: "#RRGGBB" (any case) as an opaque colour;
// none for any other text.
std::optional<std::uint32_t> storedColor(const QString &text);
// The list with the colour appended unless an equal text is already in it.
QStringList withColor(QStringList colors, const QString &hex);
// The list without the first text equal to hex.
QStringList withoutColor(QStringList colors, const QString &hex);
// The picker's proposed colours, in order.
const QStringList &proposedColors();

// The logo's limit: 5 MiB; exactly this many bytes is accepted.
inline constexpr qint64 kMaxLogoBytes = 5LL * 1024 * 1024;
inline bool logoTooLarge(qint64 bytes) { return bytes > kMaxLogoBytes; }

// The extension of a chosen file, without the dot and in its own letter
// case, taken from the file's name (never from a folder of its path);
// empty when the name has none.
QString documentExtension(const QString &filePath);
// The file's name: its path after the last separator.
QString fileNameOf(const QString &filePath);
// The Material icon of a document by its stored "extension" (".pdf"...),
// matched lower-cased.
QString fileIconName(const QString &extension);

// The plain name of the local copy of a stored object: the key's last part,
// every separator, control or reserved character made "_", and never "",
// "." or ".." (those become "document").
QString localCopyName(const QString &objectKey);

} // namespace profile_rules
