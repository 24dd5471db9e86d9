// The data text given to the assistant: which blocks are written and in
// which order, each block's wording, its fallbacks and its error sentence.
#include "backends/forwarding_database.h"
#include "services/firestore_service.h"
#include "support/test_backends.h"

#include <QSet>
#include <QTest>

// Lets ValueMap be used as a QTest data column type and read back with QFETCH.
Q_DECLARE_METATYPE(ValueMap)

namespace {

// The fallback sentences written when a block has no records. Each is followed by '\n' in the
// combined text.
const QString kNoExpense = QStringLiteral("Aucune dépense enregistrée.");
const QString kNoEmployee = QStringLiteral("Aucun employé enregistré.");
const QString kNoPartner = QStringLiteral("Aucun partenaire enregistré.");
const QString kNoReport = QStringLiteral("Aucun rapport enregistré.");
// The start of the configuration block's first line. That line ends with ':', and the JSON array
// follows on the next line.
const QString kPreamble = QStringLiteral(
    "CONFIGURATIONS COMPLÈTES DE TOUTES LES ENTREPRISES VISIBLES DANS LA PAGE CONFIGS ADMIN. IMPORTANT: ");

// Listed in block order: enterprise, employees, partners, expenses, reports, configuration. Index
// 2 is the partners sentence and index 5 the configuration sentence. The whole list is the
// expected text when the enterprise lookup itself fails.
const QStringList kErrorSentences{
    QStringLiteral("Erreur lors de la récupération des données de l'entreprise."),
    QStringLiteral("Erreur lors de la récupération des données des employés."),
    QStringLiteral("Erreur lors de la récupération des données des partenaires."),
    QStringLiteral("Erreur lors de la récupération des données des dépenses."),
    QStringLiteral("Erreur lors de la récupération des données des rapports."),
    QStringLiteral("Impossible de récupérer les configurations personnalisées."),
};

// Turns on all six categories. The blocks still come out in their fixed order whatever the order
// of the map.
AccessPreferences allCategories()
{
    return {{"enterprise", true}, {"employees", true}, {"partners", true},
            {"expenses", true},   {"reports", true},   {"configuration", true}};
}

// Forwards to the embedded database, but refuses every operation on the
// chosen collections with the chosen error code.
class FaultyDatabase : public ForwardingDatabase {
public:
    using ForwardingDatabase::ForwardingDatabase;

    // Names of the collections to refuse. When it is empty, every call goes straight to the inner
    // database.
    QSet<QString> failing;
    // The code carried by the thrown database failure. Tests switch it, for example to
    // "unavailable".
    QString code = QStringLiteral("permission-denied");

    // check runs inside the coroutine body, so the refusal reaches whoever awaits the task as an
    // exception, before the inner database is touched.
    QCoro::Task<DocumentSnapshot> get(QString c, QString id) override
    {
        check(c);
        co_return co_await inner().get(c, id);
    }
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString c, QStringList ids) override
    {
        check(c);
        co_return co_await inner().getAll(c, ids);
    }
    QCoro::Task<void> set(QString c, QString id, ValueMap data, bool merge) override
    {
        check(c);
        co_await inner().set(c, id, data, merge);
    }
    QCoro::Task<void> update(QString c, QString id, ValueMap fields) override
    {
        check(c);
        co_await inner().update(c, id, fields);
    }
    QCoro::Task<QString> add(QString c, ValueMap data) override
    {
        check(c);
        co_return co_await inner().add(c, data);
    }
    QCoro::Task<void> remove(QString c, QString id) override
    {
        check(c);
        co_await inner().remove(c, id);
    }
    // Queries are refused by the collection they target.
    QCoro::Task<QList<DocumentSnapshot>> query(Query q) override
    {
        check(q.collection);
        co_return co_await inner().query(q);
    }

private:
    // Throws Failure::database with the chosen code for any collection in failing.
    void check(const QString &collection) const
    {
        if (failing.contains(collection))
            throw Failure::database(code, QStringLiteral("Missing or insufficient permissions."));
    }
};

// The members are built in declaration order. tb comes first, then faulty wraps tb's database,
// then owned builds the service, and only then is the service reference bound to it.
struct Fixture {
    TestBackends tb;
    FaultyDatabase faulty{*tb.database};
    std::unique_ptr<FirestoreService> owned;
    FirestoreService &service;

    // Signs in as u1, so enterprises stored with userId "u1" belong to the current user.
    Fixture() : owned(withFaultyDatabase()), service(*owned)
    {
        tb.accounts.signInAs(QStringLiteral("u1"), QStringLiteral("owner@kora.sn"));
    }

    // Points the backends at faulty before the service is built, so the service reaches the data
    // only through faulty. It relies on tb and faulty being constructed first.
    std::unique_ptr<FirestoreService> withFaultyDatabase()
    {
        tb.backends.database = &faulty;
        return std::make_unique<FirestoreService>(tb.backends);
    }

    // Sets the owner through the "userId" field, overwriting any value already in data.
    void putEnterprise(const QString &id, const QString &owner, ValueMap data)
    {
        data.insert(QStringLiteral("userId"), owner);
        tb.put(QStringLiteral("Entreprises"), id, data);
    }

    // Awaits the combined text built from every block the preferences allow.
    QString text(const AccessPreferences &prefs) { return await(service.getAllAuthorizedDataForAI(prefs)); }
};

// Fills every field the enterprise block prints, so the "complete" row below shows no N/A.
ValueMap fullEnterprise()
{
    return ValueMap{
        {"name", "Kora SARL"},
        {"sector", "Commerce"},
        {"selectedModules", ValueList{"finances", "rh"}},
        {"createdAt", "2024-01-10T08:05:03.007"},
        {"updatedAt", "2024-01-10T08:05:03.007"},
        {"description", "Vente de café"},
        {"slogan", "Le goût d'ici"},
        {"logoUrl", "https://img.example/logo.png"},
        {"brandingColors", ValueList{"#10B981", "#000000"}},
    };
}

// An element of an enterprise's "employees" list, not a document in a collection of its own.
ValueMap employeeElement(const QString &id, const QString &name)
{
    return ValueMap{
        {"id", id},
        {"enterpriseId", "ent1"},
        {"fullName", name},
        {"contact", "+221 77 000 00 00"},
        {"createdAt", "2024-02-01T09:00:00.000"},
        {"updatedAt", "2024-02-01T09:00:00.000"},
    };
}

// Reports share a fixed January period and metrics, and differ only by name, creation date and
// figures.
ValueMap reportDoc(const QString &name, const QString &createdAt, const ValueMap &figures)
{
    return ValueMap{
        {"enterpriseId", "ent1"},
        {"name", name},
        {"startDate", "2025-01-01T00:00:00.000"},
        {"endDate", "2025-01-31T23:59:59.999"},
        {"selectedMetrics", ValueList{"revenue", "expenses"}},
        {"data", figures},
        {"createdAt", createdAt},
        {"updatedAt", createdAt},
    };
}

} // namespace

class TestAssistantText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void authorisedBlocks_data();
    void authorisedBlocks();
    void allCategoriesInOrder();
    void enterpriseBlock_data();
    void enterpriseBlock();
    void noEnterprise();
    void malformedEmployeeIsLeftOutOfTheBlock();
    void compactJsonKeepsKeyOrder();
    void valueWithoutJsonFormGivesErrorSentence();
    void reportsNewestFirst();
    void configurationForOwnEnterprise();
    void configurationForOperator();
    void configurationTimestampGivesErrorSentence();
    void failuresStayInsideTheirBlock_data();
    void failuresStayInsideTheirBlock();
};

void TestAssistantText::authorisedBlocks_data()
{
    QTest::addColumn<AccessPreferences>("prefs");
    QTest::addColumn<QString>("expected");

    // No allowed category gives an empty string. Entries set to false count as absent.
    QTest::newRow("nothing") << AccessPreferences{} << QString();
    QTest::newRow("all false") << AccessPreferences{{"enterprise", false}, {"expenses", false}} << QString();
    QTest::newRow("expenses only") << AccessPreferences{{"expenses", true}} << kNoExpense + u'\n';
    // "contracts" is not a known category and is ignored. Employees come before reports even
    // though the map lists reports first. Each block is followed by '\n'.
    QTest::newRow("table order, not map order")
        << AccessPreferences{{"reports", true}, {"contracts", true}, {"employees", true}, {"partners", false}}
        << kNoEmployee + u'\n' + kNoReport + u'\n';
}

void TestAssistantText::authorisedBlocks()
{
    QFETCH(AccessPreferences, prefs);
    QFETCH(QString, expected);
    // The enterprise exists but holds no other records, so each allowed block writes its fallback
    // sentence.
    Fixture f;
    f.putEnterprise("ent1", "u1", fullEnterprise());
    QCOMPARE(f.text(prefs), expected);
}

void TestAssistantText::allCategoriesInOrder()
{
    Fixture f;
    ValueMap enterprise = fullEnterprise();
    enterprise.insert("employees", ValueList{employeeElement("e1", "Awa Diop")});
    f.putEnterprise("ent1", "u1", enterprise);
    f.tb.put("Partenaires", "p1",
             ValueMap{{"enterpriseId", "ent1"}, {"name", "Binta"}, {"createdAt", "2025-01-05T10:00:00.000"}});
    f.tb.put("Depenses", "x1",
             ValueMap{{"enterpriseId", "ent1"}, {"amount", 5000}, {"expenseDate", "2025-01-06T10:00:00.000"}});
    f.tb.put("Rapports", "r1", reportDoc("Janvier", "2025-02-01T08:00:00.000", ValueMap{{"revenue", 10}}));
    f.tb.put("EnterprisePages", "pg1", ValueMap{{"enterpriseId", "ent1"}, {"title", "Accueil"}});

    const QString text = f.text(allCategories());
    const QString enterpriseBlock = await(f.service.getEnterpriseDataForAI());
    QVERIFY(enterpriseBlock.endsWith(u'\n'));
    // The enterprise block's own line break plus the separator: one empty line.
    QVERIFY2(text.startsWith(enterpriseBlock + u'\n'
                             + QStringLiteral("DONNÉES COMPLÈTES DES EMPLOYÉS (1 employés):\n[")),
             qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("]\n")));

    // Skips the enterprise block and the one separator that follows it. The remaining lines are
    // the header and JSON line of each of five blocks, then the empty string after the final '\n'.
    const QStringList lines = text.mid(enterpriseBlock.size() + 1).split(u'\n');
    QCOMPARE(lines.size(), 11); // five blocks of two lines, then the final break
    QCOMPARE(lines[2],
             QStringLiteral("DONNÉES COMPLÈTES DES PARTENAIRES (1 partenaires), incluant les paiements et documents:"));
    QCOMPARE(lines[4], QStringLiteral("DONNÉES COMPLÈTES DES DÉPENSES (1 dépenses):"));
    QCOMPARE(lines[6], QStringLiteral("DONNÉES DES RAPPORTS (1 rapports):"));
    QVERIFY(lines[7].startsWith(QStringLiteral("- Janvier: du ")));
    // This configuration block is for u1's own ent1 with its page pg1, since no operator
    // enterprise is set here.
    QVERIFY(lines[8].startsWith(kPreamble));
    QVERIFY(lines[8].endsWith(u':'));
    QVERIFY(lines[9].startsWith(QStringLiteral("[{\"dataType\":\"ui_configuration_only\"")));
    QCOMPARE(lines[10], QString());
}

void TestAssistantText::enterpriseBlock_data()
{
    QTest::addColumn<ValueMap>("stored");
    QTest::addColumn<QString>("expected");

    // The stored 'T' in the creation date is printed as a space, and the milliseconds are kept.
    QTest::newRow("complete") << fullEnterprise()
                              << QStringLiteral("DONNÉES DE L'ENTREPRISE:\n"
                                                "|- Nom: Kora SARL\n"
                                                "|- Slogan: Le goût d'ici\n"
                                                "|- Description: Vente de café\n"
                                                "|- Secteur: Commerce\n"
                                                "|- Logo URL: https://img.example/logo.png\n"
                                                "|- Couleurs de branding: #10B981, #000000\n"
                                                "|- Modules sélectionnés: finances, rh\n"
                                                "|- Date de création: 2024-01-10 08:05:03.007\n");

    // Slogan, description, logo and colours read N/A when absent, while sector and modules stay
    // empty. The 'Z' date is converted to local time and truncated to milliseconds. The expected
    // 09:05 is the result for a zone one hour ahead of UTC on that date.
    QTest::newRow("absent values read N/A, UTC date with microseconds in local time to the millisecond")
        << ValueMap{{"name", "Kora"}, {"createdAt", "2024-01-10T08:05:03.007123Z"}}
        << QStringLiteral("DONNÉES DE L'ENTREPRISE:\n"
                          "|- Nom: Kora\n"
                          "|- Slogan: N/A\n"
                          "|- Description: N/A\n"
                          "|- Secteur: \n"
                          "|- Logo URL: N/A\n"
                          "|- Couleurs de branding: N/A\n"
                          "|- Modules sélectionnés: \n"
                          "|- Date de création: 2024-01-10 09:05:03.007\n");

    // Empty strings and an empty colour list stay empty instead of N/A. A date without 'Z' is
    // printed as stored.
    QTest::newRow("empty texts and empty colour list stay empty")
        << ValueMap{{"name", ""},
                    {"slogan", ""},
                    {"description", ""},
                    {"logoUrl", ""},
                    {"brandingColors", ValueList{}},
                    {"createdAt", "2023-12-31T23:00:00.000"}}
        << QStringLiteral("DONNÉES DE L'ENTREPRISE:\n"
                          "|- Nom: \n"
                          "|- Slogan: \n"
                          "|- Description: \n"
                          "|- Secteur: \n"
                          "|- Logo URL: \n"
                          "|- Couleurs de branding: \n"
                          "|- Modules sélectionnés: \n"
                          "|- Date de création: 2023-12-31 23:00:00.000\n");
}

void TestAssistantText::enterpriseBlock()
{
    QFETCH(ValueMap, stored);
    QFETCH(QString, expected);
    Fixture f;
    f.putEnterprise("ent1", "u1", stored);
    QCOMPARE(await(f.service.getEnterpriseDataForAI()), expected);
}

void TestAssistantText::noEnterprise()
{
    Fixture f; // signed in, but owning nothing
    // The enterprise and configuration blocks have their own fallbacks, while the other four use
    // the kNo* sentences.
    QCOMPARE(f.text(allCategories()), QStringLiteral("Aucune donnée d'entreprise disponible.\n") + kNoEmployee + u'\n'
                                          + kNoPartner + u'\n' + kNoExpense + u'\n' + kNoReport + u'\n'
                                          + QStringLiteral("Aucune entreprise disponible.\n"));
}

void TestAssistantText::malformedEmployeeIsLeftOutOfTheBlock()
{
    Fixture f;
    ValueMap broken = employeeElement("e2", "Moussa");
    // A string where a number belongs: the whole element is dropped, so the header counts 1
    // employee and "Moussa" appears nowhere.
    broken.insert("monthlySalary", "beaucoup"); // a value of the wrong kind
    ValueMap enterprise = fullEnterprise();
    enterprise.insert("employees", ValueList{employeeElement("e1", "Awa"), broken});
    f.putEnterprise("ent1", "u1", enterprise);
    const QString block = await(f.service.getEmployeesDataForAI());
    QVERIFY2(block.startsWith(QStringLiteral("DONNÉES COMPLÈTES DES EMPLOYÉS (1 employés):\n")), qPrintable(block));
    QVERIFY(block.contains(QStringLiteral("\"fullName\":\"Awa\"")));
    QVERIFY(!block.contains(QStringLiteral("Moussa")));
}

void TestAssistantText::compactJsonKeepsKeyOrder()
{
    Fixture f;
    f.putEnterprise("ent1", "u1", fullEnterprise());
    // The keys are stored in a different order than they are written. The output follows a fixed
    // order, adds a missing "documents" as [], escapes the quotes and newline, and keeps null.
    f.tb.put("Depenses", "x1",
             ValueMap{{"updatedAt", "2025-01-06T10:00:00.000"},
                      {"description", "Café \"noir\"\n"},
                      {"amount", 12500.5},
                      {"spenders", ValueList{ValueMap{{"name", "Awa"}, {"share", nullptr}}}},
                      {"enterpriseId", "ent1"},
                      {"expenseDate", "2025-01-06T10:00:00.000Z"},
                      {"createdAt", "2025-01-06T10:00:00.000"}});
    QCOMPARE(
        await(f.service.getExpensesDataForAI()),
        QStringLiteral("DONNÉES COMPLÈTES DES DÉPENSES (1 dépenses):\n"
                       "[{\"enterpriseId\":\"ent1\",\"amount\":12500.5,\"description\":\"Café \\\"noir\\\"\\n\","
                       "\"expenseDate\":\"2025-01-06T10:00:00.000Z\",\"spenders\":[{\"name\":\"Awa\",\"share\":null}],"
                       "\"documents\":[],\"createdAt\":\"2025-01-06T10:00:00.000\","
                       "\"updatedAt\":\"2025-01-06T10:00:00.000\"}]"));
}

void TestAssistantText::valueWithoutJsonFormGivesErrorSentence()
{
    // A payment record keeps its stored keys, a database timestamp included.
    Fixture f;
    f.putEnterprise("ent1", "u1", fullEnterprise());
    f.tb.put("Partenaires", "p1",
             ValueMap{{"enterpriseId", "ent1"},
                      {"createdAt", "2025-01-05T10:00:00.000"},
                      {"payments", ValueList{ValueMap{{"paidAt", Timestamp{1700000000, 0}}}}}});
    // A Timestamp has no JSON form, so the whole partners block becomes its error sentence rather
    // than a partial list.
    QCOMPARE(await(f.service.getPartnersDataForAI()), kErrorSentences[2]);
}

void TestAssistantText::reportsNewestFirst()
{
    Fixture f;
    f.putEnterprise("ent1", "u1", fullEnterprise());
    // The older report stores 150000.0 and is printed as "150000.0". The newer one stores the
    // integer 150000 and is printed without decimals.
    f.tb.put("Rapports", "old", reportDoc("Janvier", "2025-02-01T08:00:00.000", ValueMap{{"revenue", 150000.0}}));
    const ValueMap figures{{"revenue", 150000},
                           {"top", ValueList{"Awa", 2.5, nullptr}},
                           {"detail", ValueMap{{"note", "ok"}, {"missing", nullptr}, {"paid", true}}}};
    f.tb.put("Rapports", "new", reportDoc("Février", "2025-03-01T08:00:00.000", figures));
    // The newest createdAt comes first. Figures use a brace form with bare keys and null, not
    // JSON, and the block has no final line break.
    QCOMPARE(await(f.service.getReportsDataForAI()),
             QStringLiteral(
                 "DONNÉES DES RAPPORTS (2 rapports):\n"
                 "- Février: du 2025-01-01T00:00:00.000 au 2025-01-31T23:59:59.999, "
                 "métriques: revenue, expenses, "
                 "données: {revenue: 150000, top: [Awa, 2.5, null], detail: {note: ok, missing: null, paid: true}}\n"
                 "- Janvier: du 2025-01-01T00:00:00.000 au 2025-01-31T23:59:59.999, "
                 "métriques: revenue, expenses, données: {revenue: 150000.0}"));
}

namespace {
// Enterprises A and B linked as partners of the operator "op", with pages
// for each of the three.
void putLinkedEnterprises(Fixture &f)
{
    // Makes "op" the operator enterprise. Since u1 owns "op", the signed-in user acts as the
    // operator.
    f.tb.backends.settings.operatorEnterpriseId = QStringLiteral("op");
    f.putEnterprise("op", "u1", ValueMap{{"name", "Brivane"}, {"sector", "Tech"}});
    f.putEnterprise("entB", "u3", ValueMap{{"name", "Beta"}, {"sector", "Services"}, {"description", "B"}});
    f.putEnterprise("entA", "u2", ValueMap{{"name", "Alpha"}, {"sector", "Commerce"}});
    // p1 and p2 link the operator to entB and entA. p3 goes the other way, from entA to op.
    f.tb.put("Partenaires", "p1", ValueMap{{"enterpriseId", "op"}, {"partnerEnterpriseId", "entB"}});
    f.tb.put("Partenaires", "p2", ValueMap{{"enterpriseId", "op"}, {"partnerEnterpriseId", "entA"}});
    f.tb.put("Partenaires", "p3", ValueMap{{"enterpriseId", "entA"}, {"partnerEnterpriseId", "op"}});
    // a1's own "id" field "home" replaces the document id and is written first. a2 has no such
    // field, so its document id "a2" is used, followed by its stored keys in their stored order.
    f.tb.put("EnterprisePages", "a1", ValueMap{{"enterpriseId", "entA"}, {"id", "home"}, {"title", "Accueil"}});
    f.tb.put("EnterprisePages", "a2", ValueMap{{"title", "Contact"}, {"enterpriseId", "entA"}});
    f.tb.put("EnterprisePages", "b1", ValueMap{{"enterpriseId", "entB"}, {"blocks", ValueList{1, "x"}}});
    f.tb.put("EnterprisePages", "o1", ValueMap{{"enterpriseId", "op"}});
}

// An absent description is written as null, and both of Alpha's pages are listed.
const QString kAlphaEntry =
    QStringLiteral("{\"dataType\":\"ui_configuration_only\",\"do_not_treat_as_vodarado_data\":true,"
                   "\"enterprise\":{\"id\":\"entA\",\"name\":\"Alpha\",\"sector\":\"Commerce\",\"description\":null},"
                   "\"pages\":[{\"id\":\"home\",\"enterpriseId\":\"entA\",\"title\":\"Accueil\"},"
                   "{\"id\":\"a2\",\"title\":\"Contact\",\"enterpriseId\":\"entA\"}]}");
// Beta's page keeps its "blocks" list as stored.
const QString kBetaEntry =
    QStringLiteral("{\"dataType\":\"ui_configuration_only\",\"do_not_treat_as_vodarado_data\":true,"
                   "\"enterprise\":{\"id\":\"entB\",\"name\":\"Beta\",\"sector\":\"Services\",\"description\":\"B\"},"
                   "\"pages\":[{\"id\":\"b1\",\"enterpriseId\":\"entB\",\"blocks\":[1,\"x\"]}]}");

// Returns what follows the first line break, or an empty string when there is none.
QString jsonPart(const QString &block)
{
    const qsizetype at = block.indexOf(u'\n');
    return at < 0 ? QString() : block.mid(at + 1);
}
} // namespace

void TestAssistantText::configurationForOwnEnterprise()
{
    Fixture f;
    putLinkedEnterprises(f);
    // u2 owns entA and is not the operator, so only Alpha and its pages are listed.
    f.tb.accounts.signInAs(QStringLiteral("u2"));
    const QString block = await(f.service.getConfigurationDataForAI());
    QVERIFY2(block.startsWith(kPreamble), qPrintable(block));
    // Exactly one line break: the preamble line, then the JSON with no trailing break.
    QCOMPARE(block.count(u'\n'), 1);
    QVERIFY(block.section(u'\n', 0, 0).endsWith(u':'));
    QCOMPARE(jsonPart(block), u'[' + kAlphaEntry + u']');
}

void TestAssistantText::configurationForOperator()
{
    Fixture f;
    putLinkedEnterprises(f);
    // The operator's own enterprise and its pages are left out; the linked
    // enterprises come by name.
    const QString block = await(f.service.getConfigurationDataForAI());
    // entA is listed before entB although p1 links entB first, because the entries are ordered by
    // name. The operator's page o1 is left out.
    QCOMPARE(jsonPart(block), u'[' + kAlphaEntry + u',' + kBetaEntry + u']');

    // Rewrites p1 and p2 without partnerEnterpriseId. With no linked enterprise left, the block
    // becomes the fallback sentence, because p3, which points from entA to op, does not count.
    f.tb.put("Partenaires", "p1", ValueMap{{"enterpriseId", "op"}});
    f.tb.put("Partenaires", "p2", ValueMap{{"enterpriseId", "op"}});
    QCOMPARE(await(f.service.getConfigurationDataForAI()), QStringLiteral("Aucune entreprise disponible."));
}

void TestAssistantText::configurationTimestampGivesErrorSentence()
{
    Fixture f;
    putLinkedEnterprises(f);
    // A Timestamp in one of Beta's pages spoils only the configuration block. The enterprise block
    // is still written in full.
    f.tb.put("EnterprisePages", "b2", ValueMap{{"enterpriseId", "entB"}, {"publishedAt", Timestamp{1700000000, 0}}});
    const QString text = f.text(AccessPreferences{{"enterprise", true}, {"configuration", true}});
    QVERIFY(text.startsWith(QStringLiteral("DONNÉES DE L'ENTREPRISE:\n|- Nom: Brivane\n")));
    // The enterprise block's own final break plus the separator give the "\n\n" before the error
    // sentence.
    QVERIFY(text.endsWith(QStringLiteral("\n\nImpossible de récupérer les configurations personnalisées.\n")));
}

void TestAssistantText::failuresStayInsideTheirBlock_data()
{
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected"); // per block, without the separators

    // Every block needs the enterprise lookup, so refusing "Entreprises" turns all six into their
    // error sentences.
    QTest::newRow("enterprise lookup refused: every block fails")
        << QStringList{"Entreprises"} << QStringLiteral("permission-denied") << kErrorSentences;
    // "*" stands for the enterprise block and "P" for the partners block, as computed by the test
    // under the same faults.
    QTest::newRow("page query fails: configuration only")
        << QStringList{"EnterprisePages"} << QStringLiteral("unavailable")
        << QStringList{QStringLiteral("*"), kNoEmployee, QStringLiteral("P"),
                       kNoExpense,          kNoReport,   kErrorSentences[5]};
    // The configuration block reads Partenaires to find linked enterprises, so it fails together
    // with the partners block.
    QTest::newRow("partner read fails: partners and linked lookup fail")
        << QStringList{"Partenaires"} << QStringLiteral("unavailable")
        << QStringList{QStringLiteral("*"), kNoEmployee, kErrorSentences[2], kNoExpense, kNoReport, kErrorSentences[5]};
}

void TestAssistantText::failuresStayInsideTheirBlock()
{
    QFETCH(QStringList, failing);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    Fixture f;
    putLinkedEnterprises(f);
    f.faulty.failing = QSet<QString>(failing.begin(), failing.end());
    f.faulty.code = code;
    // Computed after the faults are set, so "*" matches what the combined text holds, including
    // the error sentence in the first row.
    const QString enterpriseBlock = await(f.service.getEnterpriseDataForAI());
    // The operator's two records, undated, are read as made now and listed.
    const QString partnersBlock = await(f.service.getPartnersDataForAI());
    // Only rows that expect a partners block check that it lists the operator's two records.
    if (expected.contains(QStringLiteral("P")))
        QVERIFY2(partnersBlock.contains(QStringLiteral("(2 partenaires)")), qPrintable(partnersBlock));
    QString wanted;
    // Builds the expected text by replacing each placeholder with its block and following every
    // block with '\n'.
    for (const QString &block : expected)
        wanted += (block == QLatin1String("*")   ? enterpriseBlock
                   : block == QLatin1String("P") ? partnersBlock
                                                 : block)
                  + u'\n';
    QCOMPARE(f.text(allCategories()), wanted);
}

QTEST_GUILESS_MAIN(TestAssistantText)
#include "tst_assistant_text.moc"
