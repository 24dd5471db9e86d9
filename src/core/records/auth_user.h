// A signed-in account as the accounts backends report it: its user id and,
// when the login has them, its e-mail and display name; and whether the
// e-mail was proved to belong to the account (a message sent to it was
// followed). Only a proved e-mail may take a founder's place that waits
// under that address.
#pragma once

#include <QString>

#include <optional>

struct AuthUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    bool emailVerified = false;
    friend bool operator==(const AuthUser &, const AuthUser &) = default;
};
