// A disk that fills up while the program runs, on the embedded default: a
// right password still opens the session (for this run only, since it
// cannot be remembered) and a wrong one is still refused; every refused
// write tells, after its operation's words, in French, that the disk is
// full (never the database driver's words glued on); nothing stored
// changes, and the same write goes through once there is room again.
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "support/embedded_data.h"
#include "support/full_disk.h"
#include "support/test_backends.h"

#include <QTest>

#include <functional>

namespace {

const QString kOperator = QStringLiteral("op");
const QString kOwner = QStringLiteral("boss@op.test");
const QString kPassword = QStringLiteral("secret-boss");
const QString kDiskIsFull = QStringLiteral("Le disque qui contient les données de l'application est plein. "
                                           "Libérez de la place sur ce disque, puis réessayez.");

// The operator's enterprise with one partner and one expense, its owner
// signed in.
struct Enterprise : EmbeddedData {
    std::unique_ptr<FirestoreService> firestore;
    Partner partner;

    Enterprise() : EmbeddedData(kOperator)
    {
        firestore = std::make_unique<FirestoreService>(t.backends);
        await(auth->signUpWithEmailAndPassword(kOwner, kPassword));
        t.put("Entreprises", kOperator,
              ValueMap{{"userId", accounts->currentUser()->uid},
                       {"name", "Brivane"},
                       {"employees", ValueList{}},
                       {"documents", ValueList{}}});
        partner.enterpriseId = kOperator;
        partner.name = partner.company = QStringLiteral("Sahel Bois");
        partner.amount = 300000;
        partner.createdAt = partner.updatedAt = *DateTime::local(2025, 2, 1);
        partner.id = await(firestore->createPartner(partner));
        await(firestore->createExpense(expense()));
    }

    static Expense expense()
    {
        Expense e;
        e.enterpriseId = kOperator;
        e.amount = 45000;
        e.description = QStringLiteral("Loyer");
        e.expenseDate = e.createdAt = e.updatedAt = *DateTime::local(2025, 3, 5);
        return e;
    }

    // Every stored document and login, read underneath.
    QString stored()
    {
        QStringList out;
        for (const QString &c : QStringList{"Entreprises", "Utilisateurs", "Partenaires", "Depenses"}) {
            for (const DocumentSnapshot &d : await(t.database->query(Query(c))))
                out << c + u'/' + d.id + u'=' + Value(d.data).textForm();
        }
        out << t.store->runAndWait<QString>([this] {
            QSqlQuery q = t.store->prepare(QStringLiteral("SELECT email, display_name FROM accounts ORDER BY email"));
            t.store->exec(q);
            QStringList logins;
            while (q.next())
                logins << q.value(0).toString() + u'=' + q.value(1).toString();
            return logins.join(u',');
        });
        out.sort();
        return out.join(u'\n');
    }
};

using Write = std::function<QCoro::Task<void>(Enterprise &)>;

// The text of the failure the task raised, or "done".
QString outcome(QCoro::Task<void> &&task)
{
    try {
        await(std::move(task));
        return QStringLiteral("done");
    } catch (const std::exception &e) {
        return errorText(e);
    }
}

} // namespace

Q_DECLARE_METATYPE(Write)

class TestFullDisk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Under every database the tests open from here on.
    void initTestCase() { FullDisk::install(); }

    void signInOpensTheSessionForThisRun();
    void refusedWritesSayTheDiskIsFull_data();
    void refusedWritesSayTheDiskIsFull();
};

void TestFullDisk::signInOpensTheSessionForThisRun()
{
    Enterprise e;
    await(e.auth->signOut());
    {
        FullDisk full;
        QCOMPARE(outcome(e.auth->signInWithEmailAndPassword(kOwner, QStringLiteral("wrong-pass"))),
                 QStringLiteral("An error occurred: The supplied auth credential is incorrect, malformed or has "
                                "expired."));
        QVERIFY(!e.auth->isSignedIn());

        QCOMPARE(outcome(e.auth->signInWithEmailAndPassword(kOwner, kPassword)), QStringLiteral("done"));
        QVERIFY(e.auth->isSignedIn());
        QCOMPARE(e.auth->currentUser()->email, kOwner);
        QVERIFY(await(e.auth->hasEnterpriseConfigured()));
        const auto enterprise = await(e.firestore->getEnterpriseData());
        QVERIFY(enterprise);
        QCOMPARE(enterprise->name, QStringLiteral("Brivane"));
    }

    // The next run, with room again, starts signed out: the session was not
    // remembered.
    LocalAccounts nextRun(*e.t.store, e.t.dir.filePath(QStringLiteral("outbox")), e.t.clock);
    QCOMPARE(nextRun.currentUser(), std::nullopt);
}

void TestFullDisk::refusedWritesSayTheDiskIsFull_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("text");
    QTest::newRow("an expense created") << Write([](Enterprise &e) -> QCoro::Task<void> {
        const Expense expense = Enterprise::expense();
        co_await e.firestore->createExpense(expense);
    }) << QStringLiteral("Failed to create expense: ") + kDiskIsFull;
    QTest::newRow("a partner changed") << Write([](Enterprise &e) {
        Partner changed = e.partner;
        changed.amount = 350000;
        return e.firestore->updatePartner(changed);
    }) << QStringLiteral("Failed to update partner: ") + kDiskIsFull;
    QTest::newRow("the enterprise's profile saved")
        << Write([](Enterprise &e) { return e.firestore->updateEnterpriseInfo(QStringLiteral("Brivane SA")); })
        << QStringLiteral("Failed to update enterprise info: ") + kDiskIsFull;
    QTest::newRow("the user's name saved")
        << Write([](Enterprise &e) { return e.auth->updateProfile(QStringLiteral("Awa Diop")); })
        << QStringLiteral("Failed to update profile: ") + kDiskIsFull;
    QTest::newRow("a sign-up") << Write([](Enterprise &e) {
        return e.auth->signUpWithEmailAndPassword(QStringLiteral("new@else.test"), QStringLiteral("secret-new"));
    }) << QStringLiteral("An error occurred: ") + kDiskIsFull;
}

void TestFullDisk::refusedWritesSayTheDiskIsFull()
{
    QFETCH(Write, write);
    QFETCH(QString, text);
    Enterprise e;
    const QString before = e.stored();
    {
        FullDisk full;
        QCOMPARE(outcome(write(e)), text);
    }
    QCOMPARE(e.stored(), before);

    QCOMPARE(outcome(write(e)), QStringLiteral("done"));
    QVERIFY(e.stored() != before);
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
