#include "base/installation_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

namespace {

void read(QSettings &s, InstallationSettings &out)
{
    const auto get = [&](const char *key, QString &field) {
        const QVariant v = s.value(QLatin1String(key));
        if (v.isValid())
            field = v.toString();
    };
    get("cloud/apiKey", out.apiKey);
    get("cloud/appId", out.appId);
    get("cloud/messagingSenderId", out.messagingSenderId);
    get("cloud/projectId", out.projectId);
    get("cloud/storageBucket", out.storageBucket);
    get("cloud/firestoreBaseUrl", out.firestoreBaseUrl);
    get("cloud/authBaseUrl", out.authBaseUrl);
    get("cloud/secureTokenBaseUrl", out.secureTokenBaseUrl);
    get("storage/endpointHost", out.storageEndpointHost);
    if (s.contains(QStringLiteral("storage/endpointPort")))
        out.storageEndpointPort = s.value(QStringLiteral("storage/endpointPort")).toInt();
    if (s.contains(QStringLiteral("storage/useTls")))
        out.storageUseTls = s.value(QStringLiteral("storage/useTls")).toBool();
    if (s.contains(QStringLiteral("cloud/requestTimeoutMs")))
        out.requestTimeoutMs = s.value(QStringLiteral("cloud/requestTimeoutMs")).toInt();
    get("storage/accessKeyId", out.storageAccessKeyId);
    get("storage/secretAccessKey", out.storageSecretAccessKey);
    get("storage/bucket", out.documentsBucket);
    get("images/baseUrl", out.imageHostBaseUrl);
    get("images/apiKey", out.imageHostApiKey);
    get("assistant/baseUrl", out.chatBaseUrl);
    get("assistant/apiKey", out.chatApiKey);
    get("website/workerBaseUrl", out.websiteWorkerBaseUrl);
    get("website/publishingDomain", out.publishingDomain);
    get("website/hostingDefaultDomain", out.hostingDefaultDomain);
    get("company/supportPhone", out.supportPhone);
    get("company/operatorEnterpriseId", out.operatorEnterpriseId);
    get("company/fallbackEmail", out.fallbackEmail);
    get("accounts/initialPassword", out.initialPassword);
    get("embedded/dataDir", out.embeddedDataDir);
}

QString mask(const QString &secret) { return secret.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("(set)"); }

} // namespace

InstallationSettings InstallationSettings::fromFile(const QString &path)
{
    InstallationSettings out;
    QSettings s(path, QSettings::IniFormat);
    read(s, out);
    return out;
}

InstallationSettings InstallationSettings::load(QString *settingsFile)
{
    // The user's file first, then the system-wide one.
    QSettings user(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brivane"),
                   QStringLiteral("Brivane Vedureve"));
    QSettings system(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Brivane"),
                     QStringLiteral("Brivane Vedureve"));
    InstallationSettings out;
    read(system, out);
    read(user, out);
    if (settingsFile)
        *settingsFile = user.fileName();
    return out;
}

QString InstallationSettings::dataDirectory() const
{
    QString dir = embeddedDataDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

bool InstallationSettings::ensureInitialPassword(const QString &path)
{
    if (!initialPassword.isEmpty())
        return true;
    QString digits;
    for (int i = 0; i < 8; ++i)
        digits += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("accounts/initialPassword"), digits);
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    initialPassword = digits;
    return true;
}

bool InstallationSettings::saveOperatorEnterpriseId(const QString &path, const QString &id)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("company/operatorEnterpriseId"), id);
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    // The file also holds the initial password: its owner's only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    operatorEnterpriseId = id;
    return true;
}

QString InstallationSettings::describe() const
{
    if (!usesCloud())
        return QStringLiteral("embedded default, data in %1").arg(dataDirectory());
    return QStringLiteral("cloud project %1 (api key %2), object store %3 (keys %4), image host %5 (key %6)")
        .arg(projectId, mask(apiKey), storageEndpointHost, mask(storageSecretAccessKey), imageHostBaseUrl,
             mask(imageHostApiKey));
}
