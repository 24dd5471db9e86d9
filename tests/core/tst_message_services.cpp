// The notifications board and the enterprise's web applications: stored
// forms, queries, soft delete, error texts and change notifications.
#include "services/application_config_service.h"
#include "records/enterprise_data.h"
#include "services/notification_service.h"
#include "records/records.h"
#include "support/test_backends.h"

#include <QSignalSpy>
#include <QTest>

// Registering both types lets ValueMap and Value serve as QTest data columns and QFETCH targets,
// which applicationReads_data and malformedMessageIsLeftOut_data rely on.
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(Value)

namespace {

// Expected start of the failure text when a partner read is refused; messageWriteErrors appends
// the database's cause to it and compares the whole text.
const QString kReadPrefix = QStringLiteral("Exception: Erreur lors de la récupération des messages: ");

// Refuses every operation, as an unreachable database would.
class RefusingDatabase : public DocumentDatabase {
public:
    // Each override calls refuse() before its co_return, so the exception reaches whoever awaits
    // the task; the co_return only gives the coroutine its return type.
    QCoro::Task<DocumentSnapshot> get(QString, QString) override
    {
        refuse();
        co_return {};
    }
    QCoro::Task<QList<DocumentSnapshot>> getAll(QString, QStringList) override
    {
        refuse();
        co_return {};
    }
    QCoro::Task<void> set(QString, QString, ValueMap, bool) override
    {
        refuse();
        co_return;
    }
    QCoro::Task<void> update(QString, QString, ValueMap) override
    {
        refuse();
        co_return;
    }
    QCoro::Task<QString> add(QString, ValueMap) override
    {
        refuse();
        co_return {};
    }
    QCoro::Task<void> remove(QString, QString) override
    {
        refuse();
        co_return;
    }
    QCoro::Task<QList<DocumentSnapshot>> query(Query) override
    {
        refuse();
        co_return {};
    }
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction &)>) override
    {
        refuse();
        co_return;
    }
    // A login made apart meets the same unreachable database.
    std::unique_ptr<DocumentDatabase> actingAs(const ApartLogin &) override
    {
        // A new instance is returned rather than this one because the caller takes ownership
        // through the unique_ptr.
        return std::make_unique<RefusingDatabase>();
    }

private:
    // Every override goes through here, so all operations fail with the same database failure; its
    // second text is the cause that the services are expected to put after their own prefix, as
    // messageWriteErrors and applicationWriteErrors check.
    static void refuse()
    {
        throw Failure::database(QStringLiteral("unavailable"), QStringLiteral("The service is currently unavailable."));
    }
};

// Dereferences the optional from DateTime::local, so the date must be valid there; noon by default
// lets tests order messages by day alone.
Timestamp stampOf(int year, int month, int day, int hour = 12)
{
    return dateTimeToTimestamp(*DateTime::local(year, month, day, hour));
}

// Three-field stored notification with no isActive key, which the partner query treats differently
// from an explicit true; see partnerSeesActiveTargetedMessagesOnly.
ValueMap messageDoc(const QStringList &targets, const Timestamp &createdAt)
{
    return ValueMap{{"title", "Info"}, {"targetPartnerIds", Value(targets)}, {"createdAt", createdAt}};
}

// Keeps the service's order, so comparing this list checks sorting as well as membership.
QStringList idsOf(const QList<NotificationMessage> &messages)
{
    QStringList ids;
    for (const NotificationMessage &m : messages)
        ids << m.id;
    return ids;
}

// Order is preserved so the sort test sees exactly the order the service returned.
QStringList namesOf(const QList<ApplicationConfig> &apps)
{
    QStringList names;
    for (const ApplicationConfig &a : apps)
        names << a.name;
    return names;
}

} // namespace

class TestMessageServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Notifications.
    void messageStoredFormRoundTrips();
    // Each _data slot feeds rows to the slot of the same name without the suffix, and QTest runs
    // that slot once per row.
    void malformedMessageIsLeftOut_data();
    void malformedMessageIsLeftOut();
    void partnerSeesActiveTargetedMessagesOnly();
    void deleteIsSoft();
    void updateStampsUpdatedAt();
    void messageWriteErrors();
    // Applications.
    void applicationReads_data();
    void applicationReads();
    void applicationDates();
    void applicationRejectsWrongKinds();
    void applicationsSortedByLowerCasedName();
    void applicationCopyWith();
    void applicationWritesNotify();
    void applicationWriteErrors();
};

// ------------------------------------------------------------ notifications

void TestMessageServices::messageStoredFormRoundTrips()
{
    TestBackends tb;
    NotificationService service(tb.backends);
    NotificationMessage m;
    // This id must not be reused: createMessage returns the id of the newly stored document, and
    // the test checks that it differs.
    m.id = QStringLiteral("ignored");
    m.title = QStringLiteral("Réunion");
    m.description = QStringLiteral("Lundi");
    m.attachments = QStringList{QStringLiteral("https://files/a.pdf")};
    m.targetPartnerIds = QStringList{QStringLiteral("p1"), QStringLiteral("p2")};
    m.sendToOwner = true;
    m.senderId = QStringLiteral("u1");
    m.senderName = QStringLiteral("Kora");
    m.createdAt = *DateTime::local(2025, 7, 14, 18, 45, 12, 345, 678); // summer time

    // The stored map is then read straight from the backend, so the stored form is checked
    // independently of the service's own reader.
    const QString id = await(service.createMessage(m));
    QVERIFY(id != m.id);
    const ValueMap stored = tb.read("notifications", id);
    // Every written field is listed, so adding or dropping one fails here; unset fields such as
    // imageUrl and updatedAt are still present, as nulls.
    QCOMPARE(stored.keys(),
             QStringList({"title", "description", "imageUrl", "attachments", "targetPartnerIds", "sendToAllEmployees",
                          "sendToOwner", "senderId", "senderName", "createdAt", "updatedAt", "isActive"}));
    // The last two fields given to DateTime::local end up in the stored stamp as 345678000
    // nanoseconds, so sub-millisecond precision survives storage.
    QVERIFY(stored.value("imageUrl").isNull());
    QVERIFY(stored.value("updatedAt").isNull());
    // 2025-07-14 18:45:12 in Paris is 16:45:12 UTC.
    QCOMPARE(stored.value("createdAt"), Value(Timestamp{1752511512, 345678000}));

    const QList<NotificationMessage> read = await(service.getAllMessages());
    QCOMPARE(read.size(), 1);
    // Apart from the new id, reading back must give every field unchanged, including the
    // sub-second part of createdAt.
    NotificationMessage expected = m;
    expected.id = id;
    QCOMPARE(read.first(), expected);
    // The value read back is in local time, not UTC, although it was stored as a UTC instant.
    QVERIFY(!read.first().createdAt.isUtc());
}

// Each row damages one field of an otherwise readable document; the row's key must also appear in
// the log.
void TestMessageServices::malformedMessageIsLeftOut_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Value>("value");

    // A null stamp, and text or a number where a stamp, boolean, string or string list is
    // expected, are refused rather than converted.
    QTest::newRow("createdAt null") << QStringLiteral("createdAt") << Value();
    QTest::newRow("createdAt as text") << QStringLiteral("createdAt") << Value("2025-01-01T00:00:00.000");
    QTest::newRow("updatedAt as text") << QStringLiteral("updatedAt") << Value("2025-01-01T00:00:00.000");
    QTest::newRow("isActive as text") << QStringLiteral("isActive") << Value("true");
    QTest::newRow("attachment not text") << QStringLiteral("attachments") << Value(ValueList{"a", 3});
    QTest::newRow("title as number") << QStringLiteral("title") << Value(5);
}

void TestMessageServices::malformedMessageIsLeftOut()
{
    QFETCH(QString, key);
    QFETCH(Value, value);
    TestBackends tb;
    NotificationService service(tb.backends);
    tb.put("notifications", "good", messageDoc({"p1"}, stampOf(2025, 1, 2)));
    ValueMap bad = messageDoc({"p1"}, stampOf(2025, 1, 3));
    // insert replaces the key when messageDoc already has it, as for createdAt and title, so only
    // the row's value separates bad from good.
    bad.insert(key, value);
    tb.put("notifications", "bad", bad);

    // The others still come back; the damaged one is named in the log.
    LogCapture log;
    QCOMPARE(idsOf(await(service.getAllMessages())), QStringList{"good"});
    // Both the collection/id path and the damaged field name must be in the log; if not, the
    // captured lines are printed as the failure message.
    QVERIFY2(log.contains(QStringLiteral("notifications/bad")) && log.contains(key),
             qPrintable(log.lines().join('\n')));
}

void TestMessageServices::partnerSeesActiveTargetedMessagesOnly()
{
    TestBackends tb;
    NotificationService service(tb.backends);
    ValueMap active = messageDoc({"p1", "p2"}, stampOf(2025, 1, 1));
    active.insert("isActive", true);
    tb.put("notifications", "active", active);
    tb.put("notifications", "noFlag", messageDoc({"p1"}, stampOf(2025, 1, 3)));
    ValueMap inactive = messageDoc({"p1"}, stampOf(2025, 1, 4));
    inactive.insert("isActive", false);
    tb.put("notifications", "inactive", inactive);
    ValueMap newer = messageDoc({"p1"}, stampOf(2025, 1, 5));
    newer.insert("isActive", true);
    tb.put("notifications", "newer", newer);
    ValueMap other = messageDoc({"p2"}, stampOf(2025, 1, 2));
    other.insert("isActive", true);
    tb.put("notifications", "other", other);

    const QList<NotificationMessage> all = await(service.getAllMessages());
    // getAllMessages returns every message, inactive ones too, newest createdAt first: days 5, 4,
    // 3, 2, 1 give newer, inactive, noFlag, other, active.
    QCOMPARE(idsOf(all), QStringList({"newer", "inactive", "noFlag", "other", "active"}));
    QVERIFY(all[2].isActive); // no "isActive" reads as active...
    // ...but the partner's query asks for "isActive" equal to true.
    QCOMPARE(idsOf(await(service.getMessagesForPartner("p1"))), QStringList({"newer", "active"}));
    // For p1, noFlag (no isActive), inactive (false) and other (targets only p2) drop out, leaving
    // newer then active in the same newest-first order; a partner named by no message gets an
    // empty list, not an error.
    QCOMPARE(idsOf(await(service.getMessagesForPartner("p3"))), QStringList());
}

void TestMessageServices::deleteIsSoft()
{
    TestBackends tb;
    NotificationService service(tb.backends);
    ValueMap doc = messageDoc({"p1"}, stampOf(2025, 1, 1));
    doc.insert("isActive", true);
    tb.put("notifications", "m1", doc);

    // deleteMessage only rewrites isActive to false; the comparison below shows every other stored
    // field is left as it was.
    await(service.deleteMessage("m1"));
    ValueMap expected = doc;
    expected.insert("isActive", false);
    QCOMPARE(tb.read("notifications", "m1"), expected);
    // The message is still listed by getAllMessages but no longer reaches its partner.
    QCOMPARE(idsOf(await(service.getAllMessages())), QStringList({"m1"}));
    QVERIFY(await(service.getMessagesForPartner("p1")).isEmpty());
}

void TestMessageServices::updateStampsUpdatedAt()
{
    TestBackends tb;
    NotificationService service(tb.backends);
    tb.put("notifications", "m1", messageDoc({"p1"}, stampOf(2025, 1, 1)));
    // Reading through the service gives updateMessage a fully populated object, including its id
    // m1.
    NotificationMessage m = await(service.getAllMessages()).first();
    // A document without updatedAt reads as an empty optional.
    QVERIFY(!m.updatedAt);
    m.title = QStringLiteral("Nouveau titre");

    await(service.updateMessage(m));
    const ValueMap stored = tb.read("notifications", "m1");
    // updatedAt comes from tb.clock, not from the message; this equality holds only if that clock
    // gives the same reading on each call.
    QCOMPARE(stored.value("updatedAt"), Value(dateTimeToTimestamp(tb.clock.now())));
    QCOMPARE(stored.value("title"), Value("Nouveau titre"));
    QCOMPARE(stored.value("createdAt"), Value(stampOf(2025, 1, 1)));
    // The update writes the full twelve-field form, so the three-field document from messageDoc
    // grows to twelve keys.
    QCOMPARE(stored.size(), 12);

    const NotificationMessage read = await(service.getAllMessages()).first();
    // Reading back turns the stored stamp into the same DateTime the clock gave.
    QCOMPARE(read.updatedAt, std::optional<DateTime>(tb.clock.now()));
}

void TestMessageServices::messageWriteErrors()
{
    TestBackends tb;
    NotificationService service(tb.backends);
    NotificationMessage missing;
    missing.id = QStringLiteral("nope");
    // Updating an id with no document fails with the French update prefix instead of creating the
    // document.
    QVERIFY(failureOf(service.updateMessage(missing))
                .startsWith(QStringLiteral("Exception: Erreur lors de la mise à jour du message: ")));
    QVERIFY(failureOf(service.deleteMessage("nope"))
                .startsWith(QStringLiteral("Exception: Erreur lors de la suppression du message: ")));
    // Nothing was written for nope by either failing call.
    QVERIFY(tb.read("notifications", "nope").isEmpty());

    RefusingDatabase refusing;
    // The new service is built after the pointer is replaced, so it meets only refusals; refusing
    // is a local and has to stay alive while offline is used.
    tb.backends.database = &refusing;
    NotificationService offline(tb.backends);
    const QString cause = QStringLiteral("The service is currently unavailable.");
    // The failure text is the operation's prefix followed directly by the database's cause, with
    // nothing after it.
    QCOMPARE(failureOf(offline.createMessage(NotificationMessage{})),
             QStringLiteral("Exception: Erreur lors de la création du message: ") + cause);
    QCOMPARE(failureOf(offline.getMessagesForPartner("p1")), kReadPrefix + cause);
}

// ------------------------------------------------------------- applications

void TestMessageServices::applicationReads_data()
{
    // name and iconName are the fields after reading; shownIcon is what effectiveIconName returns
    // and glyph what glyph returns.
    QTest::addColumn<ValueMap>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<QString>("shownIcon");
    QTest::addColumn<QString>("glyph");

    const QString newApp = QStringLiteral("Nouvelle application");
    const QString apps = QStringLiteral("apps_rounded");
    // A missing or null name becomes Nouvelle application, but an empty string is kept; it
    // compares equal to QString() because QString treats null and empty as equal.
    QTest::newRow("nothing stored") << ValueMap{} << newApp << apps << apps << QStringLiteral("apps");
    QTest::newRow("null name") << ValueMap{{"name", nullptr}} << newApp << apps << apps << QStringLiteral("apps");
    QTest::newRow("empty name stays empty")
        << ValueMap{{"name", ""}} << QString() << apps << apps << QStringLiteral("apps");
    // An icon made only of space, tab and no-break space counts as empty and falls back to
    // apps_rounded.
    QTest::newRow("blank icon") << ValueMap{{"name", "CRM"}, {"iconName", " \t\u00a0 "}} << QStringLiteral("CRM")
                                << apps << apps << QStringLiteral("apps");
    // Surrounding whitespace is trimmed on read; glyph is looked up per icon, so settings_rounded
    // gives settings while vodarado_rounded gives business rather than its name without the
    // suffix.
    QTest::newRow("known icon trimmed") << ValueMap{{"iconName", "  settings_rounded\n"}} << newApp
                                        << QStringLiteral("settings_rounded") << QStringLiteral("settings_rounded")
                                        << QStringLiteral("settings");
    // Matching against the known names is case-sensitive: Settings_Rounded is kept as typed but
    // shown as apps_rounded.
    QTest::newRow("capitals kept, not shown") << ValueMap{{"iconName", "Settings_Rounded"}} << newApp
                                              << QStringLiteral("Settings_Rounded") << apps << QStringLiteral("apps");
    QTest::newRow("unknown icon") << ValueMap{{"iconName", "rocket_rounded"}} << newApp
                                  << QStringLiteral("rocket_rounded") << apps << QStringLiteral("apps");
    QTest::newRow("icon of the table") << ValueMap{{"iconName", "vodarado_rounded"}} << newApp
                                       << QStringLiteral("vodarado_rounded") << QStringLiteral("vodarado_rounded")
                                       << QStringLiteral("business");
}

void TestMessageServices::applicationReads()
{
    QFETCH(ValueMap, stored);
    QFETCH(QString, name);
    QFETCH(QString, iconName);
    QFETCH(QString, shownIcon);
    const ApplicationConfig a = ApplicationConfig::fromMap(stored, "a1");
    QCOMPARE(a.name, name);
    QCOMPARE(a.iconName, iconName);
    QCOMPARE(a.effectiveIconName(), shownIcon);
    QFETCH(QString, glyph);
    QCOMPARE(a.glyph(), glyph);
    // The known-icon list has exactly 21 entries, so adding or removing one fails every row.
    QCOMPARE(ApplicationConfig::iconNames().size(), 21);
}

void TestMessageServices::applicationDates()
{
    TestBackends tb;
    ApplicationConfigService service(tb.backends);
    const DateTime created = *DateTime::local(2024, 8, 1, 10, 0, 0, 500);
    // a1 holds a real stamp and a text updatedAt; a2 holds ISO text with an offset for createdAt
    // and a number for updatedAt.
    tb.put("EnterpriseApplications", "a1",
           ValueMap{{"enterpriseId", "ent1"},
                    {"name", "CRM"},
                    {"createdAt", dateTimeToTimestamp(created)},
                    {"updatedAt", "pas une date"}});
    tb.put("EnterpriseApplications", "a2",
           ValueMap{{"enterpriseId", "ent1"},
                    {"name", "Site"},
                    {"createdAt", "2024-08-01T10:00:00+02:00"},
                    {"updatedAt", 42}});

    const QList<ApplicationConfig> apps = await(service.getApplicationsForEnterprise("ent1"));
    QCOMPARE(apps.size(), 2);
    // apps[0] is a1 because results are sorted by lower-cased name, crm before site.
    QCOMPARE(apps[0].createdAt, created);
    QCOMPARE(apps[0].updatedAt, tb.clock.now());
    // A stamp or ISO text is accepted for createdAt, the +02:00 offset giving 08:00 UTC; text that
    // is no date, or a number, for updatedAt is replaced by tb.clock.now() rather than refused.
    QVERIFY(apps[1].createdAt.isAtSameMomentAs(*DateTime::utcFields(2024, 8, 1, 8)));
    QCOMPARE(apps[1].updatedAt, tb.clock.now());

    // The next update writes both dates as ISO text.
    const DateTime edited = *DateTime::local(2025, 3, 11, 8, 0);
    await(service.updateApplication(apps[0].copyWith(edited)));
    const ValueMap stored = tb.read("EnterpriseApplications", "a1");
    // Milliseconds are kept, so the 500 of created appears as .500, and no zone offset is written;
    // a1's createdAt switches from stamp to text.
    QCOMPARE(stored.value("createdAt"), Value("2024-08-01T10:00:00.500"));
    QCOMPARE(stored.value("updatedAt"), Value("2025-03-11T08:00:00.000"));
}

void TestMessageServices::applicationRejectsWrongKinds()
{
    // Each map has one field of the wrong kind: a numeric name, a list url, a text isBlocked, a
    // boolean iconName.
    const QList<ValueMap> bad{ValueMap{{"name", 3}}, ValueMap{{"url", ValueList{}}}, ValueMap{{"isBlocked", "true"}},
                              ValueMap{{"iconName", true}}};
    for (const ValueMap &map : bad)
        QVERIFY_THROWS_EXCEPTION(ConversionError, ApplicationConfig::fromMap(map, "x"));

    // A malformed document is left out and logged; a failed read raises.
    TestBackends tb;
    ApplicationConfigService service(tb.backends);
    tb.put("EnterpriseApplications", "ok", ValueMap{{"enterpriseId", "ent1"}, {"name", "CRM"}});
    // A text isBlocked makes bad unreadable, while ok is still returned.
    tb.put("EnterpriseApplications", "bad", ValueMap{{"enterpriseId", "ent1"}, {"isBlocked", "oui"}});
    // This spy watches only the first service; its zero count at the end shows that a read
    // skipping a document emitted nothing.
    QSignalSpy spy(&service, &ApplicationConfigService::changed);
    LogCapture log;
    const auto apps = await(service.getApplicationsForEnterprise("ent1"));
    QCOMPARE(apps.size(), 1);
    QCOMPARE(apps.first().id, QStringLiteral("ok"));
    QVERIFY(log.contains(QStringLiteral("EnterpriseApplications/bad")));

    RefusingDatabase refusing;
    tb.backends.database = &refusing;
    ApplicationConfigService offline(tb.backends);
    const QString failure = failureOf(offline.getApplicationsForEnterprise("ent1"));
    // A refused read raises rather than returning an empty list; only the prefix is checked here.
    QVERIFY2(failure.startsWith(QStringLiteral("Failed to get applications: ")), qPrintable(failure));
    QCOMPARE(spy.count(), 0);
}

void TestMessageServices::applicationsSortedByLowerCasedName()
{
    TestBackends tb;
    ApplicationConfigService service(tb.backends);
    const QStringList stored{"beta", "Alpha", "alpha2", "Zeta", "_tools", "école"};
    // Ids a0 to a5 follow the stored order, so the result's order comes only from the sort;
    // lower-cased, Alpha sorts before alpha2 as the shorter prefix, and Zeta sorts after beta
    // despite its capital.
    for (int i = 0; i < stored.size(); ++i)
        tb.put("EnterpriseApplications", QStringLiteral("a%1").arg(i),
               ValueMap{{"enterpriseId", "ent1"}, {"name", stored[i]}});
    // This name would sort first but must not appear: only documents whose enterpriseId is ent1
    // are returned.
    tb.put("EnterpriseApplications", "other", ValueMap{{"enterpriseId", "ent2"}, {"name", "Aaa"}});

    // Character codes: "_" (0x5F) before letters, "é" after "z".
    QCOMPARE(namesOf(await(service.getApplicationsForEnterprise("ent1"))),
             QStringList({"_tools", "Alpha", "alpha2", "beta", "Zeta", "école"}));
}

void TestMessageServices::applicationCopyWith()
{
    ApplicationConfig a = ApplicationConfig::fromMap(ValueMap{{"enterpriseId", "ent1"},
                                                              {"name", "CRM"},
                                                              {"url", "https://crm"},
                                                              {"iconName", "web_rounded"},
                                                              {"createdAt", "2024-01-01T00:00:00.000"},
                                                              {"updatedAt", "2024-01-01T00:00:00.000"}},
                                                     "a1");
    const DateTime later = *DateTime::local(2025, 1, 1);

    // Without changes, copyWith only moves updatedAt; everything else equals the original.
    const ApplicationConfig kept = a.copyWith(later);
    ApplicationConfig expected = a;
    expected.updatedAt = later;
    QCOMPARE(kept, expected);

    // Fields left unset in Changes keep the original value, so url, ids and createdAt below come
    // through untouched.
    ApplicationConfig::Changes changes;
    changes.name = QStringLiteral("ERP");
    // A blank icon in the changes falls back to apps_rounded, as on read.
    changes.iconName = QStringLiteral("   ");
    changes.isBlocked = true;
    const ApplicationConfig changed = a.copyWith(later, changes);
    QCOMPARE(changed.name, QStringLiteral("ERP"));
    QCOMPARE(changed.iconName, QStringLiteral("apps_rounded"));
    QVERIFY(changed.isBlocked);
    QCOMPARE(changed.url, a.url);
    QCOMPARE(changed.id, a.id);
    QCOMPARE(changed.enterpriseId, a.enterpriseId);
    QCOMPARE(changed.createdAt, a.createdAt);

    // Even with no changes, copyWith trims an icon name set directly on the object.
    a.iconName = QStringLiteral(" folder_rounded ");
    QCOMPARE(a.copyWith(later).iconName, QStringLiteral("folder_rounded"));
}

void TestMessageServices::applicationWritesNotify()
{
    TestBackends tb;
    ApplicationConfigService service(tb.backends);
    QSignalSpy spy(&service, &ApplicationConfigService::changed);

    ApplicationConfig app;
    app.id = QStringLiteral("ignored");
    app.enterpriseId = QStringLiteral("ent1");
    app.name = QStringLiteral("CRM");
    // The empty iconName of this object is written as apps_rounded, as checked below.
    app.createdAt = app.updatedAt = tb.clock.now();
    const QString id = await(service.createApplication(app));
    QCOMPARE(spy.count(), 1);
    QVERIFY(id != app.id);
    const ValueMap stored = tb.read("EnterpriseApplications", id);
    // The id is not among the stored keys; it exists only as the document's id.
    QCOMPARE(stored.keys(), QStringList({"enterpriseId", "name", "description", "url", "iconName", "isBlocked",
                                         "createdAt", "updatedAt"}));
    QCOMPARE(stored.value("iconName"), Value("apps_rounded"));

    QList<ApplicationConfig> apps = await(service.getApplicationsForEnterprise("ent1"));
    QCOMPARE(spy.count(), 1); // reads never notify
    ApplicationConfig::Changes changes;
    changes.isBlocked = true;
    // A successful update emits changed exactly once.
    await(service.updateApplication(apps.first().copyWith(tb.clock.now(), changes)));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(tb.read("EnterpriseApplications", id).value("isBlocked"), Value(true));

    await(service.deleteApplication(id));
    // Deleting removes the document outright, unlike the notifications' soft delete, and emits
    // once more.
    QCOMPARE(spy.count(), 3);
    // The check reads the database directly, so it does not depend on the service's reader.
    QVERIFY(!await(tb.database->get("EnterpriseApplications", id)).exists);
}

void TestMessageServices::applicationWriteErrors()
{
    TestBackends tb;
    ApplicationConfigService service(tb.backends);
    QSignalSpy spy(&service, &ApplicationConfigService::changed);
    ApplicationConfig missing;
    missing.id = QStringLiteral("nope");
    // A missing application makes update fail with its English prefix.
    QVERIFY(failureOf(service.updateApplication(missing)).startsWith(QStringLiteral("Failed to update application: ")));

    RefusingDatabase refusing;
    tb.backends.database = &refusing;
    ApplicationConfigService offline(tb.backends);
    // A second spy is needed because changed belongs to each service object separately.
    QSignalSpy offlineSpy(&offline, &ApplicationConfigService::changed);
    const QString cause = QStringLiteral("The service is currently unavailable.");
    QCOMPARE(failureOf(offline.createApplication(ApplicationConfig{})),
             QStringLiteral("Failed to create application: ") + cause);
    QCOMPARE(failureOf(offline.deleteApplication("a1")), QStringLiteral("Failed to delete application: ") + cause);
    // Neither service emitted, so failed writes do not notify.
    QCOMPARE(spy.count() + offlineSpy.count(), 0);
}

// Runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestMessageServices)
#include "tst_message_services.moc"
