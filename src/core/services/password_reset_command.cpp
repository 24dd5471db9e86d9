/*
 * Backs the two terminal commands that act on local accounts of the embedded default. Each command
 * first runs localDataDir, which refuses a cloud installation, an empty address, a missing data
 * folder, a folder the running user does not own, or one that AppServices reports as open. The
 * command then hands the folder to a coroutine that QCoro::waitFor runs to completion. Service
 * failures come back as an Outcome rather than an exception, and each command maps them to a
 * terminal line and an exit code: 0 on success, 1 for a refused step, 2 for misuse or a cloud
 * setup.
 */
#include "services/password_reset_command.h"

#include "base/failure.h"
#include "services/app_services.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <variant>

namespace {

// Result of a coroutine. done is true on success; otherwise code holds a Failure's code (empty for
// any other exception) and message holds the text to show.
struct Outcome {
    bool done = false;
    QString code;
    QString message;
};

// The failure is caught inside: waitFor does not come back from a task
// that raises.
QCoro::Task<Outcome> setPassword(QString dataDir, QString email, QString password)
{
    try {
        co_await AppServices::setLocalPassword(dataDir, email, password);
    } catch (const Failure &f) {
        // A Failure keeps its code, so the callers can tell "user-not-found" and "already-open"
        // apart from every other error.
        co_return Outcome{false, f.code(), f.message()};
    } catch (const std::exception &e) {
        // Any other standard exception gets an empty code, so the caller falls through to its
        // generic message.
        co_return Outcome{false, QString(), errorText(e)};
    }
    co_return Outcome{true, QString(), QString()};
}

} // namespace

// Uses the effective user id, not the real one, so the process is judged by the identity it acts
// as.
bool runningUserOwns(const QString &dataDir) { return QFileInfo(dataDir).ownerId() == uint(geteuid()); }

namespace {

// The checks both commands make first; the data folder, or the exit code.
std::variant<QString, int> localDataDir(const InstallationSettings &settings, const QString &email,
                                        const PasswordResetTerminal &io,
                                        const std::function<bool(const QString &dataDir)> &ownerCheck,
                                        const QString &onCloud, const QString &usage)
{
    // The cloud check comes first, so a cloud installation gets its own hint even when the address
    // is empty.
    if (settings.usesCloud()) {
        io.say(onCloud);
        return 2;
    }
    // An address made only of spaces counts as empty: the usage line is printed and the exit code
    // is 2, as for any misuse.
    if (email.trimmed().isEmpty()) {
        io.say(usage);
        return 2;
    }
    // A non-empty embeddedDataDir takes precedence over the installation's default data directory.
    const QString dataDir = settings.embeddedDataDir.isEmpty() ? settings.dataDirectory() : settings.embeddedDataDir;
    if (!QFileInfo(dataDir).isDir()) {
        io.say(QStringLiteral("Le dossier de données %1 n'existe pas.").arg(QDir::toNativeSeparators(dataDir)));
        return 1;
    }
    // ownerCheck is passed in so that tests can replace runningUserOwns; a run by another user
    // stops here, before the folder is used.
    if (!ownerCheck(dataDir)) {
        io.say(QStringLiteral("Cette commande doit être lancée par l'utilisateur du système propriétaire du dossier "
                              "de données %1.")
                   .arg(QDir::toNativeSeparators(dataDir)));
        return 1;
    }
    // A folder that AppServices reports as open is refused, so the command does not write while it
    // is in use; the wording comes from AppServices.
    if (AppServices::folderOpen(dataDir)) {
        io.say(AppServices::folderOpenMessage(dataDir));
        return 1;
    }
    // The folder is returned only after every check has passed; callers tell the two results apart
    // with std::get_if<int>.
    return dataDir;
}

// Same shape as setPassword, for the e-mail verification call, with the same Outcome codes.
QCoro::Task<Outcome> markVerified(QString dataDir, QString email)
{
    try {
        co_await AppServices::verifyLocalEmail(dataDir, email);
    } catch (const Failure &f) {
        co_return Outcome{false, f.code(), f.message()};
    } catch (const std::exception &e) {
        co_return Outcome{false, QString(), errorText(e)};
    }
    co_return Outcome{true, QString(), QString()};
}

} // namespace

int runVerifyEmailCommand(const InstallationSettings &settings, const QString &email, const PasswordResetTerminal &io,
                          const std::function<bool(const QString &dataDir)> &ownerCheck)
{
    const auto checked = localDataDir(
        settings, email, io, ownerCheck,
        QStringLiteral("Cette installation utilise le cloud : l'adresse se vérifie par le lien du message de "
                       "vérification reçu par e-mail."),
        QStringLiteral("Usage : brivane-vedureve --verify-email <adresse e-mail>"));
    // An int means a check has already printed its line, and that int is the exit code.
    if (const int *code = std::get_if<int>(&checked))
        return *code;
    const QString dataDir = std::get<QString>(checked);
    // The trimmed address is sent, the same one shown in the messages.
    const Outcome outcome = QCoro::waitFor(markVerified(dataDir, email.trimmed()));
    if (!outcome.done) {
        // "already-open" prints the service's own message unchanged; every code other than the two
        // named ones gets a prefixed generic line.
        if (outcome.code == QLatin1String("user-not-found"))
            io.say(QStringLiteral("Aucun compte local n'a l'adresse %1.").arg(email.trimmed()));
        else if (outcome.code == QLatin1String("already-open"))
            io.say(outcome.message);
        else
            io.say(QStringLiteral("L'adresse n'a pas pu être vérifiée : %1").arg(outcome.message));
        return 1;
    }
    io.say(
        QStringLiteral("L'adresse %1 est vérifiée : la personne peut se connecter de nouveau.").arg(email.trimmed()));
    return 0;
}

int runPasswordResetCommand(const InstallationSettings &settings, const QString &email, const PasswordResetTerminal &io,
                            const std::function<bool(const QString &dataDir)> &ownerCheck)
{
    const auto checked =
        localDataDir(settings, email, io, ownerCheck,
                     QStringLiteral("Cette installation utilise le cloud : le mot de passe se réinitialise par le lien "
                                    "« Mot de passe oublié? » de la page de connexion."),
                     QStringLiteral("Usage : brivane-vedureve --reset-password <adresse e-mail>"));
    if (const int *code = std::get_if<int>(&checked))
        return *code;
    const QString dataDir = std::get<QString>(checked);
    const std::optional<QString> first =
        io.askSecret(QStringLiteral("Nouveau mot de passe pour %1 : ").arg(email.trimmed()));
    // No value means the input ended before a secret was given; nothing is written and the exit
    // code is 1.
    if (!first) {
        io.say(QStringLiteral("Abandon : aucun mot de passe saisi."));
        return 1;
    }
    // size() counts the QString's UTF-16 units, so "abcde" (5) is refused and "abcdef" (6) passes.
    if (first->size() < 6) {
        io.say(QStringLiteral("Le mot de passe doit contenir au moins 6 caractères"));
        return 1;
    }
    const std::optional<QString> second = io.askSecret(QStringLiteral("Répétez le mot de passe : "));
    // A second prompt that ends early counts as a mismatch, so nothing is written unless both
    // entries are equal.
    if (!second || *second != *first) {
        io.say(QStringLiteral("Les mots de passe ne correspondent pas"));
        return 1;
    }
    // Only the first entry is passed on, with the trimmed address, as in every earlier step.
    const Outcome outcome = QCoro::waitFor(setPassword(dataDir, email.trimmed(), *first));
    if (!outcome.done) {
        if (outcome.code == QLatin1String("user-not-found"))
            io.say(QStringLiteral("Aucun compte local n'a l'adresse %1.").arg(email.trimmed()));
        else if (outcome.code == QLatin1String("already-open"))
            io.say(outcome.message);
        else
            io.say(QStringLiteral("Le mot de passe n'a pas pu être changé : %1").arg(outcome.message));
        return 1;
    }
    io.say(QStringLiteral("Le mot de passe de %1 est changé.").arg(email.trimmed()));
    return 0;
}
