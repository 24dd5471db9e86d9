// The demonstration data that scripts/demo-data writes: a partner login for
// each partner page (one lands on the message board with messages
// addressed to it, one opens its applications past the set-up lock), and
// partner statuses that the status rules keep as they are.
#include "backends/document_database.h"
#include "base/clock.h"
#include "base/date_time.h"
#include "records/records.h"
#include "rules/partner_status.h"
#include "services/app_services.h"
#include "support/test_backends.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Filled step by step by loginFor. An empty email, or a partner with an empty id, shows which
// lookup came back empty, and the tests check for that.
struct Login {
    QString email;
    QString enterpriseId;
    Partner partner;
};

// Outcome of one run of the tool. code stays -1 when the run timed out or did not exit normally,
// and after a timeout out and err stay empty too.
struct Run {
    int code = -1;
    QString out, err;
};

} // namespace

class TestDemoData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyPartnerPageHasItsLogin();
    void statusesAreTheRulesOwn();
    void replaceRefillsItsOwnFolder();
    // Also runs after replaceRefillsItsOwnFolder has already reset the services; resetting an
    // empty unique_ptr does nothing.
    void cleanupTestCase() { m_services.reset(); }

private:
    Run runTool(const QStringList &arguments);
    Login loginFor(const QString &role);
    QList<DocumentSnapshot> query(const Query &q) { return await(m_db->query(q)); }

    // Holds the tool's data folder, its per-user configuration folder and the settings file, all
    // removed with the test object.
    QTemporaryDir m_dir;
    // Standard output of the first run; loginFor and statusesAreTheRulesOwn parse the logins and
    // the operator id from it.
    QString m_printed;
    std::unique_ptr<AppServices> m_services;
    DocumentDatabase *m_db = nullptr;
    // Instant taken just before the tool ran, used as "now" when the stored statuses and go-live
    // dates are checked.
    DateTime m_madeAt;
};

void TestDemoData::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_madeAt = Clock::system().now();
    const Run run = runTool({m_dir.filePath(QStringLiteral("data")), QStringLiteral("--password"),
                             QStringLiteral("motdepasse-demo")});
    // Kept before the exit code is checked, so the printed output is still there when the check
    // fails.
    m_printed = run.out;
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // The application is opened on the folder the tool just filled, so every query below reads
    // what the tool wrote.
    InstallationSettings settings;
    settings.embeddedDataDir = m_dir.filePath(QStringLiteral("data"));
    m_services = AppServices::open(settings, m_dir.filePath(QStringLiteral("settings.ini")));
    m_db = m_services->backends().installationDatabase;
    QVERIFY(m_db);
}

Run TestDemoData::runTool(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the XDG configuration folder into the temporary folder, so per-user settings the tool
    // saves stay out of the real user's configuration.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(BV_DEMO_DATA), arguments);
    Run run;
    // Waits up to 240000 ms (four minutes); on timeout the run keeps code -1 and no output.
    if (!process.waitForFinished(240000))
        return run;
    // A crash reports -1 rather than whatever exit code the process left.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The printed login of a role, its enterprise and its partner record.
Login TestDemoData::loginFor(const QString &role)
{
    Login login;
    // Matches, at any line start, a printed line of the form "<role> (details) : <email> / ...".
    // The role is escaped so its characters match literally, and the first run of non-spaces after
    // " : " is taken as the email.
    const QRegularExpression line(QStringLiteral("^\\s*%1 \\(.*\\) : (\\S+) / ").arg(QRegularExpression::escape(role)),
                                  QRegularExpression::MultilineOption);
    login.email = line.match(m_printed).captured(1);
    if (login.email.isEmpty())
        return login;
    // Chained lookups: the user profile found by email gives the enterprise id, and the partner
    // whose partnerEnterpriseId is that enterprise is the page's partner. Each empty result
    // returns the login filled so far.
    const auto profiles = query(Query(QStringLiteral("Utilisateurs")).where(QStringLiteral("email"), login.email));
    if (profiles.isEmpty())
        return login;
    login.enterpriseId = profiles.first().data.value(QStringLiteral("entrepriseId")).textForm();
    const auto partners =
        query(Query(QStringLiteral("Partenaires")).where(QStringLiteral("partnerEnterpriseId"), login.enterpriseId));
    if (!partners.isEmpty())
        login.partner = Partner::fromMap(partners.first().data, partners.first().id);
    return login;
}

void TestDemoData::everyPartnerPageHasItsLogin()
{
    // The board: the enterprise lands on it, and messages are addressed to
    // its partner record.
    const Login board = loginFor(QStringLiteral("tableau de messages"));
    // On failure the whole tool output is printed, so a changed print format shows at once.
    QVERIFY2(!board.email.isEmpty(), qPrintable(m_printed));
    QVERIFY(!board.partner.id.isEmpty());
    const DocumentSnapshot enterprise = await(m_db->get(QStringLiteral("Entreprises"), board.enterpriseId));
    QCOMPARE(enterprise.data.value(QStringLiteral("partnerLandingPage")).textForm(), QStringLiteral("notifications"));
    // Board messages are found through the partner record's id listed in targetPartnerIds, not
    // through the enterprise.
    const auto messages = query(Query(QStringLiteral("notifications"))
                                    .whereArrayContains(QStringLiteral("targetPartnerIds"), board.partner.id));
    QVERIFY(!messages.isEmpty());
    for (const DocumentSnapshot &m : messages)
        QVERIFY(!m.data.value(QStringLiteral("description")).textForm().contains(QStringLiteral("menu de gauche")));

    // The applications: live (its go-live date passed), with an
    // application that opens.
    const Login apps = loginFor(QStringLiteral("applications ouvertes"));
    QVERIFY2(!apps.email.isEmpty(), qPrintable(m_printed));
    // The go-live date must be set and lie before the instant taken before generation.
    QVERIFY(apps.partner.targetDate && apps.partner.targetDate->isBefore(m_madeAt));
    const auto configured =
        query(Query(QStringLiteral("EnterpriseApplications")).where(QStringLiteral("enterpriseId"), apps.enterpriseId));
    // At least one configured application of that enterprise must not be blocked.
    QVERIFY(std::any_of(configured.begin(), configured.end(),
                        [](const DocumentSnapshot &a) { return !a.data.value(QStringLiteral("isBlocked")).toBool(); }));
    // Each page has its own login.
    QVERIFY(apps.email != board.email);
}

void TestDemoData::statusesAreTheRulesOwn()
{
    // The operator enterprise id is read from an "operatorEnterpriseId=<id>" token anywhere in the
    // printed output.
    const QString operatorId =
        QRegularExpression(QStringLiteral("operatorEnterpriseId=(\\S+)")).match(m_printed).captured(1);
    QVERIFY(!operatorId.isEmpty());
    const auto partners = query(Query(QStringLiteral("Partenaires")).where(QStringLiteral("enterpriseId"), operatorId));
    QVERIFY(partners.size() >= 30);
    QSet<QString> seen;
    for (const DocumentSnapshot &d : partners) {
        const Partner p = Partner::fromMap(d.data, d.id);
        seen.insert(p.status);
        // Each stored status must equal what partner_rules::autoStatus gives at m_madeAt, so the
        // rules would leave it unchanged. On failure the company and its status are printed.
        QVERIFY2(partner_rules::autoStatus(p, m_madeAt) == p.status,
                 qPrintable(p.company + QStringLiteral(": ") + p.status));
    }
    // Still a varied sample.
    QVERIFY2(seen.size() >= 4, qPrintable(QStringList(seen.begin(), seen.end()).join(u',')));
}

// A folder the tool filled, and the program then opened (its web views'
// folder), is filled again with --replace; a file of anyone else's there
// stops it before anything is removed.
void TestDemoData::replaceRefillsItsOwnFolder()
{
    // The open services hold a lock on the folder that would stop the tool. Qt runs the slots in
    // declaration order, so the earlier tests have already used m_db.
    m_services.reset(); // lets the folder's lock go
    m_db = nullptr;
    const QDir data(m_dir.filePath(QStringLiteral("data")));
    // The website-port file shows the program opened this folder, and the web folder stands for
    // its web views' files.
    QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("website-port"))));
    QVERIFY(data.mkpath(QStringLiteral("web")));

    QFile foreign(data.filePath(QStringLiteral("notes.txt")));
    QVERIFY(foreign.open(QIODevice::WriteOnly) && foreign.write("à garder") > 0);
    foreign.close();
    // A file the tool did not write makes --replace exit with 1 and name the file in « » quotes,
    // and the database file is still there afterwards.
    const Run refused = runTool({data.path(), QStringLiteral("--replace")});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("« notes.txt »")), qPrintable(refused.err));
    QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("brivane.sqlite"))));
    // With the foreign file gone, the same --replace run is allowed.
    QVERIFY(foreign.remove());

    const Run again = runTool({data.path(), QStringLiteral("--replace")});
    QVERIFY2(again.code == 0, qPrintable(again.err));
    QVERIFY(again.out.contains(QStringLiteral("Entreprise « Sahel Numérique » créée")));
    // The refill recreated the data and removed the web folder it found.
    QVERIFY(!data.exists(QStringLiteral("web")));
}

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demo_data.moc"
