// A signed-in account as the accounts backends report it: its user id and,
// when the login has them, its e-mail and display name; and whether the
// e-mail was proved to belong to the account (a message sent to it was
// followed). Only a proved e-mail may take a founder's place that waits
// under that address. signedInAt is when the session began, in seconds
// since the epoch (the identity token's "auth_time", which a refreshed
// token keeps): a founder's place, once taken, opens only to sessions begun
// at or after its claim. 0 when unknown.
#pragma once

#include <QString>

#include <optional>

struct AuthUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    bool emailVerified = false;
    qint64 signedInAt = 0;
    friend bool operator==(const AuthUser &, const AuthUser &) = default;
};
