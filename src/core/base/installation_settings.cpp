/*
 * Reads the installation's INI settings into an InstallationSettings value and keeps a few small
 * lists in the user's settings file. Reading starts from defaults, then the system-wide file, then
 * the user's. Each file overrides only the keys it holds, so the last file read wins key by key.
 * Numbers, switches and the initial password are checked, and a value that fails leaves the
 * earlier one in place and adds a line to problems. Each write goes through one QSettings on the
 * path, is synced and checked, and then the file is made readable by its owner alone.
 */
#include "base/installation_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Compared after trimming and lowercasing, so "Yes" and " ON " read as true.
const QStringList kTrue{QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("on")};
const QStringList kFalse{QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("no"), QStringLiteral("off")};

// A value that does not read leaves the field as it was (the default, or
// the value of the system-wide file) and is named in out.problems.
void readWhole(QSettings &s, const char *key, int &field, qint64 min, qint64 max, const QString &what,
               InstallationSettings &out)
{
    // Absent keys change nothing, so a value from the system-wide file survives when the user's
    // file leaves the key out.
    const QString name = QLatin1String(key);
    if (!s.contains(name))
        return;
    const QString text = s.value(name).toString().trimmed();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // The bounds are inclusive. A port of "70000" or "8080x" fails, and the message quotes the raw
    // text and names the value the field keeps.
    if (ok && v >= min && v <= max) {
        field = int(v);
        return;
    }
    out.problems.append(QStringLiteral("The setting %1 = \"%2\" in %3 is not %4 from %5 to %6; %7 is used.")
                            .arg(name, s.value(name).toString(), s.fileName(), what, QString::number(min),
                                 QString::number(max), QString::number(field)));
}

void readSwitch(QSettings &s, const char *key, bool &field, InstallationSettings &out)
{
    const QString name = QLatin1String(key);
    if (!s.contains(name))
        return;
    const QString text = s.value(name).toString().trimmed().toLower();
    if (kTrue.contains(text)) {
        field = true;
    } else if (kFalse.contains(text)) {
        field = false;
    } else {
        out.problems.append(QStringLiteral("The setting %1 = \"%2\" in %3 is neither true nor false; %4 is used.")
                                .arg(name, s.value(name).toString(), s.fileName(),
                                     field ? QStringLiteral("true") : QStringLiteral("false")));
    }
}

void read(QSettings &s, InstallationSettings &out)
{
    // A present key overwrites even when its value is empty, which lets the user's file blank a
    // value set system-wide. An absent key leaves the field alone.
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
    readWhole(s, "storage/endpointPort", out.storageEndpointPort, 1, 65535, QStringLiteral("a port number"), out);
    readSwitch(s, "storage/useTls", out.storageUseTls, out);
    readWhole(s, "cloud/requestTimeoutMs", out.requestTimeoutMs, InstallationSettings::kMinRequestTimeoutMs,
              InstallationSettings::kMaxRequestTimeoutMs, QStringLiteral("a time-out in milliseconds"), out);
    get("storage/accessKeyId", out.storageAccessKeyId);
    get("storage/secretAccessKey", out.storageSecretAccessKey);
    get("storage/bucket", out.documentsBucket);
    get("images/baseUrl", out.imageHostBaseUrl);
    get("images/apiKey", out.imageHostApiKey);
    get("assistant/baseUrl", out.chatBaseUrl);
    get("assistant/apiKey", out.chatApiKey);
    get("assistant/model", out.chatModel);
    get("assistant/path", out.chatPath);
    readWhole(s, "assistant/timeoutMs", out.chatTimeoutMs, InstallationSettings::kMinRequestTimeoutMs,
              InstallationSettings::kMaxRequestTimeoutMs, QStringLiteral("a time-out in milliseconds"), out);
    get("assistant/developerName", out.assistantDeveloperName);
    // Keys assistant/founder1Name and the rest go to index 0, and founder2 keys to index 1.
    for (int i = 0; i < 2; ++i) {
        const QByteArray prefix = "assistant/founder" + QByteArray::number(i + 1);
        get(QByteArray(prefix + "Name").constData(), out.assistantFounders[i].name);
        get(QByteArray(prefix + "Title").constData(), out.assistantFounders[i].title);
        get(QByteArray(prefix + "Share").constData(), out.assistantFounders[i].share);
    }
    get("storage/serviceDomain", out.storageServiceDomain);
    get("website/workerBaseUrl", out.websiteWorkerBaseUrl);
    get("website/publishingDomain", out.publishingDomain);
    get("website/hostingDefaultDomain", out.hostingDefaultDomain);
    get("company/supportPhone", out.supportPhone);
    get("company/supportChatBaseUrl", out.supportChatBaseUrl);
    get("company/supportPhoneDisplay", out.supportPhoneDisplay);
    get("company/operatorEnterpriseId", out.operatorEnterpriseId);
    get("company/fallbackEmail", out.fallbackEmail);
    if (s.contains(QStringLiteral("accounts/initialPassword"))) {
        // A secret: the message names the setting, never its value.
        const QString password = s.value(QStringLiteral("accounts/initialPassword")).toString();
        // The earlier password stays when the new one fails the check.
        if (InstallationSettings::isInitialPassword(password))
            out.initialPassword = password;
        else
            out.problems.append(
                QStringLiteral("The setting accounts/initialPassword in %1 is not eight digits; it is not used.")
                    .arg(s.fileName()));
    }
    get("embedded/dataDir", out.embeddedDataDir);
}

// Secrets are reported only as set or not, never as their text.
QString mask(const QString &secret) { return secret.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("(set)"); }

} // namespace

InstallationSettings InstallationSettings::fromFile(const QString &path)
{
    return fromFile(path, InstallationSettings());
}

// Keys the file lacks keep their values from defaults.
InstallationSettings InstallationSettings::fromFile(const QString &path, const InstallationSettings &defaults)
{
    InstallationSettings out = defaults;
    QSettings s(path, QSettings::IniFormat);
    read(s, out);
    return out;
}

// The system file is read first so that the user's keys win. settingsFile receives the user file's
// path whether or not that file exists.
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

QString InstallationSettings::documentsDomain() const
{
    const QString domain = storageServiceDomain.trimmed();
    // The service domain wins when set. Otherwise the endpoint host serves as the documents'
    // domain.
    return domain.isEmpty() ? storageEndpointHost.trimmed() : domain;
}

QString InstallationSettings::dataDirectory() const
{
    QString dir = embeddedDataDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // mkpath also makes missing parents, so the folder is made on every call, including the call
    // from describe().
    QDir().mkpath(dir);
    return dir;
}

bool InstallationSettings::isInitialPassword(const QString &text)
{
    // size() counts UTF-16 units, and the test below admits only ASCII '0' to '9'. "1234567" and
    // "1234 567" fail, and "12345678" passes.
    if (text.size() != 8)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

namespace {

const QString kClosedPlaceTold = QStringLiteral("notices/closedPlaceTold");
const QString kPartnerMakings = QStringLiteral("provisioning/partnerMakings");
const QString kFounderLogins = QStringLiteral("provisioning/founderLogins");

// One value written into the settings file at path, the rest kept.
bool saveSetting(const QString &path, const QString &key, const QVariant &value)
{
    // The parent must exist before QSettings can create the file there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
        // sync() writes at once, so status() reports a failed write here instead of at
        // destruction.
        if (s.status() != QSettings::NoError)
            return false;
    }
    // The file may also hold the initial password: its owner's only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace

bool InstallationSettings::saveOperatorEnterpriseId(const QString &path, const QString &id)
{
    if (!saveSetting(path, QStringLiteral("company/operatorEnterpriseId"), id))
        return false;
    operatorEnterpriseId = id;
    return true;
}

QStringList InstallationSettings::closedPlaceTold(const QString &path)
{
    // A missing file gives an empty list, and no QSettings is opened on a path that does not
    // exist.
    if (!QFileInfo::exists(path))
        return {};
    return QSettings(path, QSettings::IniFormat).value(kClosedPlaceTold).toStringList();
}

bool InstallationSettings::saveClosedPlaceTold(const QString &path, const QString &uid)
{
    QStringList told = closedPlaceTold(path);
    // A uid already noted is not written again, and the call still counts as a success.
    if (told.contains(uid))
        return true;
    told.append(uid);
    return saveSetting(path, kClosedPlaceTold, told);
}

namespace {
QString makingsKey(InstallationSettings::Making kind)
{
    return kind == InstallationSettings::Making::Partner ? kPartnerMakings : kFounderLogins;
}

QStringList makings(const QString &path, InstallationSettings::Making kind)
{
    if (!QFileInfo::exists(path))
        return {};
    return QSettings(path, QSettings::IniFormat).value(makingsKey(kind)).toStringList();
}

// The address and the id of a note ("uid address", or the address alone).
std::pair<QString, QString> noteParts(const QString &entry)
{
    const qsizetype space = entry.indexOf(u' ');
    if (space < 0)
        return {entry, QString()};
    return {entry.mid(space + 1), entry.left(space)};
}
} // namespace

// An entry with no uid yields an empty string, not nullopt. Only nullopt means the address was
// never noted.
std::optional<QString> InstallationSettings::madeLogin(const QString &path, Making kind, const QString &address)
{
    for (const QString &entry : makings(path, kind)) {
        const auto [noted, uid] = noteParts(entry);
        if (noted == address)
            return uid;
    }
    return std::nullopt;
}

bool InstallationSettings::saveMadeLogin(const QString &path, Making kind, const QString &address,
                                         const std::optional<QString> &uid)
{
    const QStringList before = makings(path, kind);
    QStringList after;
    // Every entry for the address is dropped before the new one is appended, so each address has
    // at most one entry.
    for (const QString &entry : before) {
        if (noteParts(entry).first != address)
            after.append(entry);
    }
    // A nullopt uid forgets the address, and an empty uid notes the address alone. With ["u1 a@x"]
    // and uid "u2" the list becomes ["u2 a@x"]. With nullopt it becomes empty, and the key is
    // removed below.
    if (uid)
        after.append(uid->isEmpty() ? address : *uid + u' ' + address);
    // An unchanged list is not written, which leaves the file untouched.
    if (after == before)
        return true;
    if (!after.isEmpty())
        return saveSetting(path, makingsKey(kind), after);
    // No empty list is left in the file.
    {
        QSettings s(path, QSettings::IniFormat);
        s.remove(makingsKey(kind));
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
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
