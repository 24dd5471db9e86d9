// A signed-in account as the accounts backends report it: its user id and,
// when the login has them, its e-mail and display name.
#pragma once

#include <QString>

#include <optional>

struct AuthUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    friend bool operator==(const AuthUser &, const AuthUser &) = default;
};
