// Where the cloud accounts keep the refresh token of the signed-in user
// between runs. The production store is the system keychain; when the
// keychain cannot be used (no keychain service, access refused, ...) the
// token goes to a file in the data folder that only its owner can read.
//
// A store never raises and never writes the token into a log line or a
// failure text.
#pragma once

#include <QCoroTask>
#include <QString>

class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The stored refresh token; empty when there is none or it cannot be
    // read.
    virtual QCoro::Task<QString> load() = 0;
    // Keeps the token in place of any previous one; false when it could be
    // kept nowhere (the session then lasts for this run only).
    virtual QCoro::Task<bool> save(QString refreshToken) = 0;
    // Forgets the token.
    virtual QCoro::Task<void> clear() = 0;
};

// A token kept in one file, readable and writable by its owner only,
// written whole or not at all.
class FileTokenStore : public TokenStore {
public:
    explicit FileTokenStore(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }

    // The same operations, synchronous.
    QString read() const;
    bool write(const QString &refreshToken);
    void remove();

    QCoro::Task<QString> load() override;
    QCoro::Task<bool> save(QString refreshToken) override;
    QCoro::Task<void> clear() override;

private:
    QString m_path;
};

// The system keychain (through qtkeychain), with a FileTokenStore in the
// data folder as the fallback for any keychain error.
class KeychainTokenStore : public TokenStore {
public:
    static const QString kService; // "Brivane Vedureve"

    // One entry per cloud project; the fallback file lives in fallbackDir.
    KeychainTokenStore(const QString &projectId, const QString &fallbackDir);

    QString key() const { return m_key; }
    QString fallbackPath() const { return m_fallback.path(); }

    // How long a keychain request may take before the fallback serves.
    void setKeychainTimeoutMs(int ms) { m_timeoutMs = ms; }

    QCoro::Task<QString> load() override;
    QCoro::Task<bool> save(QString refreshToken) override;
    QCoro::Task<void> clear() override;

private:
    QString m_key;
    FileTokenStore m_fallback;
    int m_timeoutMs = 10000;
};
