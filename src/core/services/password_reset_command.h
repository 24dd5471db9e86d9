// `brivane-vedureve --reset-password <e-mail>`: on the embedded default,
// where no reset e-mail can be sent, the owner of the data folder sets a
// local account's new password from a terminal.
#pragma once

#include "base/installation_settings.h"

#include <functional>
#include <optional>

struct PasswordResetTerminal {
    // Asks for a secret without showing it; none when the input ended.
    std::function<std::optional<QString>(const QString &prompt)> askSecret;
    // Writes a line for the user.
    std::function<void(const QString &line)> say;
};

// Runs the command; returns the process's exit code (0 when the password
// was set). ownerCheck tells whether the running user owns the data folder.
int runPasswordResetCommand(const InstallationSettings &settings, const QString &email, const PasswordResetTerminal &io,
                            const std::function<bool(const QString &dataDir)> &ownerCheck);

// `brivane-vedureve --verify-email <e-mail>`: on the embedded default, the
// owner of the data folder confirms a local account's e-mail after reading
// its verification message in the outbox. io.askSecret is not used.
int runVerifyEmailCommand(const InstallationSettings &settings, const QString &email, const PasswordResetTerminal &io,
                          const std::function<bool(const QString &dataDir)> &ownerCheck);

// The check used by the program: the process's effective user owns dataDir.
bool runningUserOwns(const QString &dataDir);
