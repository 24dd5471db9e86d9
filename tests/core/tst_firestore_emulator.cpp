// The document database over the Firestore REST API against the Firestore
// emulator (skipped without it, see scripts/test-peers): every operation the
// services use, transactions that contend, and the failures the services
// pass on. What the emulator cannot show (time-outs, cut or malformed
// answers, server errors) is tested on a loopback server in
// tst_firestore_rest.
#include "support/failure_code.h"
#include "support/emulator_fixture.h"

#include "backends/http_client.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

const QString kOperator = QStringLiteral("operatorEnterprise01");

// The value with its maps' keys in order, at every depth (the database
// answers with its own key order).
Value sorted(const Value &v)
{
    if (const ValueList *list = v.listIf()) {
        ValueList out;
        for (const Value &e : *list)
            out.append(sorted(e));
        return out;
    }
    if (v.isMap()) {
        const ValueMap map = v.toMap();
        QStringList keys = map.keys();
        keys.sort();
        ValueMap out;
        for (const QString &k : keys)
            out.insert(k, sorted(map.value(k)));
        return out;
    }
    return v;
}

bool sameFields(const ValueMap &a, const ValueMap &b) { return sorted(a) == sorted(b); }

QStringList idsOf(const QList<DocumentSnapshot> &docs)
{
    QStringList out;
    for (const DocumentSnapshot &d : docs)
        out << d.id;
    return out;
}

// An enterprise owned by uid, readable by it under the rules.
ValueMap enterprise(const QString &uid, const QString &name)
{
    return ValueMap{{"name", name}, {"userId", uid}, {"employees", ValueList{}}, {"sector", "Numérique"}};
}

} // namespace

class TestFirestoreEmulator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndWrites();
    void queries();
    void transactions();
    void contendingTransactions();
    void failuresThatServicesPassOn();
};

// get, set with and without merge, update, add, remove and batch reads,
// with every stored kind of value, as the signed-in owner of an enterprise.
void TestFirestoreEmulator::readsAndWrites()
{
    REQUIRE_EMULATORS();
    EmulatorProject project(kOperator);
    CloudAccount &owner = project.signUp("owner");
    DocumentDatabase &db = *owner.database;
    const QString id = QStringLiteral("ent-%1").arg(owner.uid.left(8));
    FirestoreRestDatabase &admin = project.admin();
    await(admin.set("Entreprises", id, enterprise(owner.uid, "Kora")));

    // Every kind of stored value comes back as written.
    const ValueMap stored{{"enterpriseId", id},
                          {"title", "Fournitures «bureau»"},
                          {"count", Q_INT64_C(9007199254740993)},
                          {"amount", 12500.5},
                          {"isRecurring", true},
                          {"receiptUrl", Value()},
                          {"expenseDate", Timestamp{1704067200, 123456000}},
                          {"lines", ValueList{ValueMap{{"id", "l1"}, {"amount", 150000.0}}}},
                          {"tags", ValueMap{}}};
    await(db.set("Depenses", "x1", stored));
    DocumentSnapshot read = await(db.get("Depenses", "x1"));
    QVERIFY(read.exists);
    QCOMPARE(read.id, QStringLiteral("x1"));
    QVERIFY2(sameFields(read.data, stored), qPrintable(Value(read.data).textForm()));
    QVERIFY(read.data.value("count").isInt());

    // With merge only the given keys change; update changes the given keys
    // of an existing document; without merge the document is replaced.
    await(db.set("Depenses", "x1", ValueMap{{"category", "Bureau"}}, true));
    read = await(db.get("Depenses", "x1"));
    QCOMPARE(read.data.value("category"), Value("Bureau"));
    QCOMPARE(read.data.value("title"), Value("Fournitures «bureau»"));
    await(db.update("Depenses", "x1", ValueMap{{"title", "Papier"}, {"updatedAt", Timestamp{1704067300, 0}}}));
    read = await(db.get("Depenses", "x1"));
    QCOMPARE(read.data.value("title"), Value("Papier"));
    QCOMPARE(read.data.value("category"), Value("Bureau"));
    QCOMPARE(read.data.value("amount"), Value(12500.5));
    await(db.set("Depenses", "x1", ValueMap{{"enterpriseId", id}, {"amount", 10.0}}));
    QCOMPARE(await(db.get("Depenses", "x1")).data, (ValueMap{{"amount", 10.0}, {"enterpriseId", id}}));
    // Field names that are not identifiers are quoted in the update mask.
    await(db.update("Entreprises", id, ValueMap{{"brandingColors", ValueMap{{"primary-1", "#112233"}}}}));
    QCOMPARE(await(db.get("Entreprises", id)).data.value("brandingColors").toMap().value("primary-1"),
             Value("#112233"));

    // Added documents get an id of their own; removal leaves nothing.
    const QString expense = await(db.add("Depenses", ValueMap{{"enterpriseId", id}, {"amount", 5000.0}}));
    QCOMPARE(expense.size(), 20);
    QCOMPARE(await(db.get("Depenses", expense)).data.value("amount"), Value(5000.0));
    await(db.remove("Depenses", expense));
    // (The rules refuse a member's read of a missing record: nothing names
    // its enterprise.)
    QVERIFY(!await(admin.get("Depenses", expense)).exists);

    // Batch reads keep the order asked, missing documents included.
    await(admin.set("Entreprises", "second", enterprise(owner.uid, "Second")));
    QCOMPARE(idsOf(await(db.getAll("Entreprises", {"second", id}))), (QStringList{"second", id}));
    const auto both = await(admin.getAll("Entreprises", {"second", "absent-one", id}));
    QCOMPARE(idsOf(both), (QStringList{"second", "absent-one", id}));
    QVERIFY(both.at(0).exists && !both.at(1).exists && both.at(2).exists);
    QCOMPARE(both.at(2).data.value("name"), Value("Kora"));
    QCOMPARE(both.at(2).id, id);
}

// Equality, array membership, the descending order (documents without the
// field left out) and the limit, as the services ask them.
void TestFirestoreEmulator::queries()
{
    REQUIRE_EMULATORS();
    EmulatorProject project(kOperator);
    FirestoreRestDatabase &db = project.admin();
    const auto message = [](const QString &target, bool active, qint64 seconds) {
        ValueMap m{{"targetPartnerIds", ValueList{target, "p-common"}}, {"isActive", active}};
        if (seconds > 0)
            m.insert("createdAt", Timestamp{seconds, 0});
        return m;
    };
    await(db.set("notifications", "old", message("p1", true, 1000)));
    await(db.set("notifications", "new", message("p1", true, 3000)));
    await(db.set("notifications", "middle", message("p2", true, 2000)));
    await(db.set("notifications", "withdrawn", message("p1", false, 4000)));
    await(db.set("notifications", "undated", message("p1", true, 0)));

    Query forP1("notifications");
    forP1.whereArrayContains("targetPartnerIds", "p1").where("isActive", true).orderDescending("createdAt");
    QCOMPARE(idsOf(await(db.query(forP1))), (QStringList{"new", "old"}));
    Query all("notifications");
    all.orderDescending("createdAt");
    QCOMPARE(idsOf(await(db.query(all))), (QStringList{"withdrawn", "new", "middle", "old"}));
    all.limitTo(2);
    QCOMPARE(idsOf(await(db.query(all))), (QStringList{"withdrawn", "new"}));
    Query common("notifications");
    common.whereArrayContains("targetPartnerIds", "p-common");
    QCOMPARE(await(db.query(common)).size(), 5);
    Query equal("notifications");
    equal.where("isActive", false);
    QCOMPARE(idsOf(await(db.query(equal))), QStringList{"withdrawn"});
    Query none("notifications");
    none.where("isActive", "true"); // text is not a boolean
    QVERIFY(await(db.query(none)).isEmpty());
    QVERIFY(await(db.query(Query("Rapports"))).isEmpty());
}

// A transaction's reads go through the database inside the transaction;
// its writes land together at commit; a body that raises writes nothing.
void TestFirestoreEmulator::transactions()
{
    REQUIRE_EMULATORS();
    EmulatorProject project(kOperator);
    CloudAccount &owner = project.signUp("owner");
    FirestoreRestDatabase &db = *owner.database;
    await(project.admin().set("Entreprises", "ent", enterprise(owner.uid, "Kora")));

    await(db.runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
        const DocumentSnapshot doc = co_await tx.get("Entreprises", "ent");
        ValueList employees = doc.data.value("employees").toList();
        employees.append(ValueMap{{"id", "e1"}, {"name", "Awa"}});
        const ValueMap fields{{"employees", employees}};
        tx.update("Entreprises", "ent", fields);
        const ValueMap partner{{"enterpriseId", "ent"}, {"name", "Client"}};
        tx.set("Partenaires", "p1", partner);
    }));
    QCOMPARE(await(db.get("Entreprises", "ent")).data.value("employees").toList().size(), 1);
    QVERIFY(await(db.get("Partenaires", "p1")).exists);

    // A failure in the body is passed on and nothing is written.
    QString text;
    const QString code = codeOf(db.runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
        co_await tx.get("Entreprises", "ent");
        const ValueMap fields{{"name", "Changed"}};
        tx.update("Entreprises", "ent", fields);
        throw Failure::database(QStringLiteral("not-found"), QStringLiteral("Employé introuvable"));
    }),
                                &text);
    QCOMPARE(code, QStringLiteral("not-found"));
    QCOMPARE(text, QStringLiteral("Employé introuvable"));
    QCOMPARE(await(db.get("Entreprises", "ent")).data.value("name"), Value("Kora"));

    // A missing document reads as missing; an update of a document that is
    // gone fails the commit.
    FirestoreRestDatabase &admin = project.admin();
    QCOMPARE(codeOf(admin.runTransaction([&](Transaction &tx) -> QCoro::Task<void> {
                 const DocumentSnapshot missing = co_await tx.get("Entreprises", "nothing-here");
                 if (missing.exists || missing.id != QLatin1String("nothing-here"))
                     throw Failure(QStringLiteral("a missing document read as present"));
                 const ValueMap fields{{"name", "Ghost"}};
                 tx.update("Entreprises", "gone", fields);
             })),
             QStringLiteral("not-found"));
}

// Two transactions that read and write the same document at once: both
// land, neither loses the other's write; the one that lost the race ran its
// body again.
void TestFirestoreEmulator::contendingTransactions()
{
    REQUIRE_EMULATORS();
    EmulatorProject project(kOperator);
    FirestoreRestDatabase &db = project.admin();
    await(db.set("Entreprises", "ent", ValueMap{{"userId", "u"}, {"employees", ValueList{}}}));

    int runs = 0;
    int reads = 0;
    const auto append = [&](QString name) -> QCoro::Task<void> {
        const std::function<QCoro::Task<void>(Transaction &)> body = [&, name](Transaction &tx) -> QCoro::Task<void> {
            const bool first = ++runs <= 2;
            const DocumentSnapshot doc = co_await tx.get("Entreprises", "ent");
            ++reads;
            // Both have read before either commits: each first run waits
            // for the other's read.
            const std::chrono::milliseconds turn(2);
            while (first && reads < 2)
                co_await QCoro::sleepFor(turn);
            ValueList employees = doc.data.value("employees").toList();
            employees.append(ValueMap{{"name", name}});
            const ValueMap fields{{"employees", employees}};
            tx.update("Entreprises", "ent", fields);
        };
        co_await db.runTransaction(body);
    };
    std::exception_ptr first, second;
    auto a = trapping(append(QStringLiteral("Awa")), &first);
    auto b = trapping(append(QStringLiteral("Bintou")), &second);
    QCoro::waitFor(a);
    QCoro::waitFor(b);
    if (first)
        std::rethrow_exception(first);
    if (second)
        std::rethrow_exception(second);
    QStringList names;
    const DocumentSnapshot after = await(db.get("Entreprises", "ent"));
    // Named: the loop would run over a list inside a destroyed temporary.
    const Value employees = after.data.value("employees");
    for (const Value &e : employees.toList())
        names << e.toMap().value("name").toText();
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (QStringList{"Awa", "Bintou"}));
    QVERIFY2(runs >= 3, qPrintable(QString::number(runs)));
}

// The codes and texts the services receive from the emulator.
void TestFirestoreEmulator::failuresThatServicesPassOn()
{
    REQUIRE_EMULATORS();
    EmulatorProject project(kOperator);
    CloudAccount &owner = project.signUp("owner");
    CloudAccount &outsider = project.signUp("outsider");
    await(project.admin().set("Entreprises", "ent", enterprise(owner.uid, "Kora")));

    // Not found: an update of a missing document (for anyone else the
    // rules refuse it first: nothing names its enterprise).
    QCOMPARE(codeOf(project.admin().update("Entreprises", "nothing", ValueMap{{"name", "x"}})),
             QStringLiteral("not-found"));
    QCOMPARE(codeOf(owner.database->update("Entreprises", "nothing", ValueMap{{"name", "x"}})),
             QStringLiteral("permission-denied"));
    await(project.admin().set("notifications", "n1",
                              ValueMap{{"title", "t"}, {"isActive", true}, {"createdAt", Timestamp{1000, 0}}}));
    QString text;
    NotificationMessage missing;
    missing.id = QStringLiteral("gone");
    missing.createdAt = DateTime::fromMillisecondsSinceEpoch(1000000);
    QVERIFY(!codeOf(owner.messages->updateMessage(missing), &text).isEmpty());
    QVERIFY2(text.startsWith(QStringLiteral("Exception: Erreur lors de la mise à jour du message: ")),
             qPrintable(text));

    // Permission denied: the rules refuse another account's enterprise, on
    // reads, writes, queries and inside a transaction.
    QCOMPARE(codeOf(outsider.database->get("Entreprises", "ent")), QStringLiteral("permission-denied"));
    QCOMPARE(codeOf(outsider.database->update("Entreprises", "ent", ValueMap{{"name", "Pris"}})),
             QStringLiteral("permission-denied"));
    QCOMPARE(codeOf(outsider.database->query(Query("Entreprises"))), QStringLiteral("permission-denied"));
    QCOMPARE(codeOf(outsider.database->runTransaction([](Transaction &tx) -> QCoro::Task<void> {
                 co_await tx.get("Entreprises", "ent");
             })),
             QStringLiteral("permission-denied"));
    QVERIFY(!codeOf(outsider.messages->getAllMessages(), &text).isEmpty());
    QVERIFY2(text.startsWith(QStringLiteral("Exception: Erreur lors de la récupération des messages: ")),
             qPrintable(text));
    QCOMPARE(await(project.admin().get("Entreprises", "ent")).data.value("name"), Value("Kora"));

    // Already exists: the emulator's own answer to creating a document
    // twice, read as the database reads every error answer.
    HttpClient http;
    HttpRequest create;
    create.method = "POST";
    create.url = QUrl(project.admin().documentsRoot() + QStringLiteral("/Entreprises?documentId=ent"));
    create.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer owner"));
    create.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    create.body = "{\"fields\":{}}";
    const HttpResponse twice = await(http.send(create));
    QCOMPARE(twice.status, 409);
    QCOMPARE(firestore_json::errorFromAnswer(twice.status, twice.body).code(), QStringLiteral("already-exists"));
}

QTEST_GUILESS_MAIN(TestFirestoreEmulator)
#include "tst_firestore_emulator.moc"
