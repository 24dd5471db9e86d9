/*
 * Decides whether the next sign-up should create the operator's enterprise, and records that
 * enterprise's id once it exists, in the settings file and in this run's settings.
 */
#include "services/operator_setup.h"

#include "backends/backends.h"
#include "records/collections.h"

#include <QDebug>

QCoro::Task<bool> OperatorSetup::signUpCreatesOperator()
{
    const InstallationSettings &settings = m_backends.settings;
    // Asked of the installation, not of the account: nobody may list the
    // enterprises before the operator exists.
    DocumentDatabase *db = m_backends.installationDatabase ? m_backends.installationDatabase : m_backends.database;
    // Any one of these returns false without a query: a cloud installation, an operator already
    // set, or no database to ask.
    if (settings.usesCloud() || !settings.operatorEnterpriseId.trimmed().isEmpty() || !db)
        co_return false;
    // One document is enough to tell whether any enterprise exists.
    const Query query = Query(kEnterprises).limitTo(1);
    const QList<DocumentSnapshot> any = co_await db->query(query);
    co_return any.isEmpty();
}

bool OperatorSetup::recordOperatorEnterprise(const QString &enterpriseId)
{
    InstallationSettings &settings = m_backends.settings;
    // An empty settings-file path skips the save and counts as a failed save.
    if (!m_backends.settingsFile.isEmpty() && settings.saveOperatorEnterpriseId(m_backends.settingsFile, enterpriseId))
        return true;
    qWarning().noquote()
        << QStringLiteral("The operator enterprise could not be recorded in %1").arg(m_backends.settingsFile);
    // The id is still set in memory, so the rest of this run treats the operator as already
    // existing.
    settings.operatorEnterpriseId = enterpriseId;
    return false;
}
