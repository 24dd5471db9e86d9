// Settings fixed at installation: an INI file read through QSettings from
// the standard configuration locations. Secrets are never logged or shown;
// describe() masks them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct InstallationSettings {
    // Cloud project. With no project id the embedded default serves.
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    // Service addresses; empty means the public Google address.
    QString firestoreBaseUrl;
    QString authBaseUrl;
    QString secureTokenBaseUrl;
    // Time-out of every cloud request, in milliseconds: 1 s to 10 min.
    static constexpr int kMinRequestTimeoutMs = 1000;
    static constexpr int kMaxRequestTimeoutMs = 600000;
    int requestTimeoutMs = 30000;

    // Object store: HTTPS on port 443 unless the settings say otherwise
    // (tests point it at a local server).
    QString storageEndpointHost;
    int storageEndpointPort = 443;
    bool storageUseTls = true;
    QString storageAccessKeyId;
    QString storageSecretAccessKey;
    QString documentsBucket = QStringLiteral("brivane-business-docs");
    // The domain that every stored document's address ends in; empty: the
    // endpoint host. Links in assistant answers on such a host are
    // downloaded through the store rather than handed to the browser.
    QString storageServiceDomain;
    QString documentsDomain() const;

    // Image host.
    QString imageHostBaseUrl;
    QString imageHostApiKey;

    // Assistant: its chat-completions service (the key is a secret), the
    // model, the request path and the time-out of a request without
    // progress; the developer's name its instructions give, and the two
    // founders the dashboard's assistant names.
    QString chatBaseUrl;
    QString chatApiKey;
    QString chatModel = QStringLiteral("openai/gpt-oss-120b");
    QString chatPath = QStringLiteral("/openai/v1/chat/completions");
    int chatTimeoutMs = 120000;
    QString assistantDeveloperName;
    struct Founder {
        QString name;
        QString title;
        QString share;
    };
    Founder assistantFounders[2];

    // Website worker.
    QString websiteWorkerBaseUrl;
    QString publishingDomain;
    QString hostingDefaultDomain;

    // Company. The support number as dialled ("+225 07 00 00 00 00"), the
    // click-to-chat address its messages go to, and the number as the
    // partner home shows it (the number itself when empty).
    QString supportPhone;
    QString supportChatBaseUrl = QStringLiteral("https://wa.me");
    QString supportPhoneDisplay;
    QString operatorEnterpriseId;
    QString fallbackEmail;
    // The first password of every login made for a founder or a partner
    // (eight digits), for installations that hand out one password; empty:
    // each such login gets a random password of its own.
    QString initialPassword;
    static bool isInitialPassword(const QString &text);

    // Embedded default: where its data lives (the standard application
    // data location when empty).
    QString embeddedDataDir;

    // The values of the files that did not read (a time-out, a port, a
    // switch, an initial password), each named with what was used in its
    // place; the program logs them at start-up.
    QStringList problems;

    bool usesCloud() const { return !projectId.trimmed().isEmpty(); }

    // Reads the settings files and checks their values once; the values
    // that do not read keep their defaults and are listed in problems.
    // The path of the file that was read, or of
    // the user's file when none exists, goes to settingsFile.
    static InstallationSettings load(QString *settingsFile = nullptr);
    static InstallationSettings fromFile(const QString &path);
    // The same, the values that do not read keeping those of defaults.
    static InstallationSettings fromFile(const QString &path, const InstallationSettings &defaults);

    // The embedded default's data folder, created when missing.
    QString dataDirectory() const;

    // Records the operator enterprise's id in the settings file at path
    // (and here). Returns false when the file cannot be written.
    bool saveOperatorEnterpriseId(const QString &path, const QString &id);

    // The logins ([notices] closedPlaceTold, by uid) that this installation
    // has told why a founder's place stays closed to them, in the settings
    // file at path; and one more recorded there (false when the file cannot
    // be written).
    static QStringList closedPlaceTold(const QString &path);
    static bool saveClosedPlaceTold(const QString &path, const QString &uid);
    // The logins that this installation made for an address and did not
    // see finished or undone, each noted with its id as soon as it was made
    // ([provisioning] partnerMakings for partners, founderLogins for
    // founders; entries "uid address", an older program's partner entries
    // the address alone): the id noted for address in the settings file at
    // path (empty when its note has none; none when it has no note); and a
    // note written there, or dropped with no uid (false when the file
    // cannot be written). A list left empty is removed from the file.
    enum class Making { Partner, Founder };
    static std::optional<QString> madeLogin(const QString &path, Making kind, const QString &address);
    static bool saveMadeLogin(const QString &path, Making kind, const QString &address,
                              const std::optional<QString> &uid);

    // A one-line summary for the log, secrets masked.
    QString describe() const;
};
