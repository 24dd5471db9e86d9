/*
 * Runs the two terminal commands that main() starts before any window. Each builds a console-only
 * Qt application with the program's names set before the installation settings are loaded, takes
 * the e-mail from the argument after its flag, and hands a PasswordResetTerminal to the shared
 * command. Secrets are read by askSecret with terminal echo switched off and then restored.
 */
#include "password_prompt.h"

#include "base/installation_settings.h"
#include "services/password_reset_command.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// Reads one line from the terminal with echo off (a plain line when the
// input is not a terminal); none at the end of the input.
std::optional<QString> askSecret(const QString &prompt)
{
    // The prompt goes to standard error, as every line the commands say through io.say does.
    std::cerr << prompt.toStdString() << std::flush;
    termios saved{};
    // Echo is changed only when standard input is a terminal whose settings could be read; piped
    // input is read as a plain line.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // Only ECHO is cleared, so line editing and Enter still work; TCSAFLUSH drops input typed
        // before the change.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    if (terminal) {
        // Restored even when getline failed, so the shell gets its echo back; the newline stands
        // in for the one the user typed unseen.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << '\n';
    }
    // End of input yields no value, which the command can tell apart from an empty password.
    if (!read)
        return std::nullopt;
    return QString::fromStdString(line);
}

} // namespace

int runPasswordResetFromTerminal(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    const QStringList args = app.arguments();
    // With the flag last, value() of an index past the end gives an empty string, so the command
    // receives an empty e-mail.
    const QString email = args.value(args.indexOf(QStringLiteral("--reset-password")) + 1);
    PasswordResetTerminal io;
    io.askSecret = askSecret;
    io.say = [](const QString &line) { std::cerr << line.toStdString() << std::endl; };
    return runPasswordResetCommand(InstallationSettings::load(), email, io, runningUserOwns);
}

int runVerifyEmailFromTerminal(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brivane Vedureve"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    const QStringList args = app.arguments();
    const QString email = args.value(args.indexOf(QStringLiteral("--verify-email")) + 1);
    PasswordResetTerminal io;
    // No secret is asked here, so askSecret is left unset.
    io.say = [](const QString &line) { std::cerr << line.toStdString() << std::endl; };
    return runVerifyEmailCommand(InstallationSettings::load(), email, io, runningUserOwns);
}
