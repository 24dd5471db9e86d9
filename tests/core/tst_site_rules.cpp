// The showcase website's address rules and its domain status record.
#include "records/records.h"
#include "records/website_domain_status.h"
#include "rules/site_address.h"

#include <QTest>

using namespace siteaddress;

namespace {
// The publishing domain that public addresses end with. The slug, domain and address calls below
// all receive it, so texts ending in it are recognised and cut back to their slug.
const QString kPublishing = QStringLiteral("vitrines.example.org");
const QString kHosting = QStringLiteral("web.app");
using OptText = std::optional<QString>;

// Turns a null QString into an empty optional. This lets a QString data column stand for "none" by
// holding QString(): optional(QString()) is nullopt, and any non-null text is kept as a value.
OptText optional(const QString &text) { return text.isNull() ? OptText() : OptText(text); }
} // namespace

// Registers ValueMap with Qt's meta-type system, so QTest::addColumn<ValueMap> and QFETCH can
// carry whole maps in data rows.
Q_DECLARE_METATYPE(ValueMap)

class TestSiteRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs each slot once per row filled by the *_data slot of the same name.
    void normalizeSlug_data();
    void normalizeSlug();
    void siteIdError_data();
    void siteIdError();
    void addresses();
    void savedPublicDomain_data();
    void savedPublicDomain();
    void statusDefaults();
    void statusLabel_data();
    void statusLabel();
    void statusWireAndStoredForms();
    void statusWrongKinds_data();
    void statusWrongKinds();
    void statusStoredOrderAndRoundTrip();
};

// Each row pairs a raw text and a length limit with the slug it must give. Accents are folded,
// other characters become single dashes, dashes are trimmed from both ends, and known address
// forms are reduced to their slug. Cutting happens last and drops a dash left at the cut. For
// example, "Boulangerie Patissier Du Coins" first becomes "boulangerie-patissier-du-coins", its
// first 22 characters end in "-", and that dash goes, leaving "boulangerie-patissier".
void TestSiteRules::normalizeSlug_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blanks and accents") << " Café du Marché " << 22 << "cafe-du-marche";
    QTest::newRow("ligature and symbol") << "Œuvres & Co" << 22 << "oeuvres-co";
    QTest::newRow("upper-case accents") << "ÉTÉ" << 22 << "ete";
    // "ß" has no folded form, so it becomes a dash, just like a space would.
    QTest::newRow("letter outside the table") << "Straße" << 22 << "stra-e";
    QTest::newRow("underscore") << "a_b" << 22 << "a-b";
    QTest::newRow("dashes at both ends") << "--x--" << 22 << "x";
    QTest::newRow("runs of dashes and others") << "a - -- b" << 22 << "a-b";
    // The emoji and the blanks around it merge into one dash.
    QTest::newRow("emoji") << "café 😀 bar" << 22 << "cafe-bar";
    QTest::newRow("every accented letter")
        << "àáâäã ç èéêë ìíîï ñ òóôöõ ùúûü ýÿ œ æ" << 63 << "aaaaa-c-eeee-iiii-n-ooooo-uuuu-yy-oe-ae";
    QTest::newRow("public address with slash") << "https://ma-boutique." + kPublishing + "/" << 22 << "ma-boutique";
    QTest::newRow("public address, http, upper case")
        << "HTTP://Ma-Boutique." + kPublishing.toUpper() << 22 << "ma-boutique";
    // The scheme, the trailing slash, the hosting suffix and the "brivane-" prefix are all
    // removed.
    QTest::newRow("hosting address") << "https://brivane-shop.web.app/" << 22 << "shop";
    QTest::newRow("site id") << "brivane-shop" << 22 << "shop";
    // A domain other than the publishing one is not stripped; its dots simply become dashes.
    QTest::newRow("other domain kept") << "shop.example.com" << 22 << "shop-example-com";
    QTest::newRow("blank") << "  \t " << 22 << "";
    QTest::newRow("30 letters cut to 22") << "abcdefghijklmnopqrstuvwxyzabcd" << 22 << "abcdefghijklmnopqrstuv";
    QTest::newRow("cut ending on a dash") << "Boulangerie Patissier Du Coins" << 22 << "boulangerie-patissier";
    // If slugLimit(true) is 63, then 62 x's plus a dash fill it exactly, and the trailing dash is
    // dropped, leaving 62 x's.
    QTest::newRow("63 with a recorded site id")
        << QString(62, u'x') + " " + QString(10, u'y') << slugLimit(true) << QString(62, u'x');
    QTest::newRow("70 letters cut to 63") << QString(70, u'z') << 63 << QString(63, u'z');
}

void TestSiteRules::normalizeSlug()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, expected);
    // Both domains are passed so the address rows can be recognised.
    QCOMPARE(siteaddress::normalizeSlug(text, kPublishing, kHosting, maxLength), expected);
}

// A null expected value means no error. The rows show that an empty slug always gives the empty
// message, even with a recorded site. Without a recorded site, 22 characters pass and 23 give the
// limit message. With a recorded site, 63 pass and 64 give the characters message instead.
void TestSiteRules::siteIdError_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("savedSiteId"); // null: none recorded
    QTest::addColumn<QString>("expected");    // null: no error

    const QString empty = QStringLiteral("Saisis le nom du sous-domaine.");
    const QString chars = QStringLiteral("Utilise des lettres minuscules, chiffres et tirets.");
    const QString limit = QStringLiteral("Le nom choisi dépasse la limite du site Firebase.");
    const QString saved = QStringLiteral("brivane-old");

    QTest::newRow("empty") << "" << QString() << empty;
    QTest::newRow("empty, recorded site") << "" << saved << empty;
    QTest::newRow("upper case") << "Shop" << QString() << chars;
    QTest::newRow("leading dash") << "-shop" << QString() << chars;
    QTest::newRow("trailing dash") << "shop-" << QString() << chars;
    QTest::newRow("a point") << "ma.boutique" << QString() << chars;
    // The whole text must fit the pattern, so a final line break is refused.
    QTest::newRow("final line break") << "shop\n" << QString() << chars;
    // 64 lowercase letters with a recorded site get the characters message, not the limit message.
    QTest::newRow("64 characters, recorded site") << QString(64, u'a') << saved << chars;
    QTest::newRow("23 characters") << QString(23, u'a') << QString() << limit;
    // The same 23 characters that fail without a recorded site pass once one exists.
    QTest::newRow("23 characters, recorded site") << QString(23, u'a') << saved << QString();
    QTest::newRow("63 characters, recorded site") << QString(63, u'a') << saved << QString();
    QTest::newRow("22 characters") << QString(22, u'a') << QString() << QString();
    QTest::newRow("one character") << "a" << QString() << QString();
    QTest::newRow("dashes inside") << "ma-belle-boutique" << QString() << QString();
}

void TestSiteRules::siteIdError()
{
    QFETCH(QString, slug);
    QFETCH(QString, savedSiteId);
    QFETCH(QString, expected);
    // The saved id and the expected message both go through optional, so QString() in a row
    // compares as nullopt.
    QCOMPARE(siteaddress::siteIdError(slug, optional(savedSiteId)), optional(expected));
}

// siteId adds the "brivane-" prefix to the slug unless a recorded id exists, in which case the
// recorded id is returned unchanged. An empty slug gives the "votre-site" public domain.
// isNewSiteId accepts the prefix plus 22 letters (30 characters), and refuses 23 letters or a
// trailing dash.
void TestSiteRules::addresses()
{
    QCOMPARE(siteId("shop", std::nullopt), "brivane-shop");
    QCOMPARE(siteId("shop", OptText("brivane-old")), "brivane-old");
    QCOMPARE(publicDomain("shop", kPublishing), "shop." + kPublishing);
    QCOMPARE(publicDomain("", kPublishing), "votre-site." + kPublishing);
    QCOMPARE(publicAddress("shop." + kPublishing), "https://shop." + kPublishing);
    QCOMPARE(hostingAddress("brivane-shop", kHosting), "https://brivane-shop.web.app");
    QVERIFY(isNewSiteId("brivane-" + QString(22, u'a')));
    QVERIFY(!isNewSiteId("brivane-" + QString(23, u'a')));
    QVERIFY(!isNewSiteId("brivane-a-"));
}

// Shows the order of precedence: the custom domain first, then the requested one, then a domain
// built from the saved site id with "brivane-" removed. An id without that prefix yields no
// domain.
void TestSiteRules::savedPublicDomain_data()
{
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("savedSiteId");
    QTest::addColumn<QString>("expectedDomain"); // null: none
    QTest::addColumn<QString>("expectedSlug");

    const QString shop = "shop." + kPublishing;
    QTest::newRow("custom first") << shop << "other." + kPublishing << "brivane-x" << shop << "shop";
    QTest::newRow("requested next") << "" << shop << "brivane-x" << shop << "shop";
    QTest::newRow("from a site id") << ""
                                    << ""
                                    << "brivane-abc"
                                    << "abc." + kPublishing << "abc";
    QTest::newRow("site id without prefix") << ""
                                            << ""
                                            << "abc" << QString() << QString();
    QTest::newRow("nothing recorded") << ""
                                      << "" << QString() << QString() << QString();
    // A domain outside the publishing one is kept as it is. slugOfPublicDomain cannot strip a
    // suffix from it, so it gives the whole domain back.
    QTest::newRow("domain elsewhere") << "www.example.com"
                                      << "" << QString() << "www.example.com"
                                      << "www.example.com";
}

void TestSiteRules::savedPublicDomain()
{
    QFETCH(QString, custom);
    QFETCH(QString, requested);
    QFETCH(QString, savedSiteId);
    QFETCH(QString, expectedDomain);
    QFETCH(QString, expectedSlug);
    const OptText domain = siteaddress::savedPublicDomain(custom, requested, optional(savedSiteId), kPublishing);
    QCOMPARE(domain, optional(expectedDomain));
    // The slug is only checked when a domain was found.
    if (domain)
        QCOMPARE(slugOfPublicDomain(*domain, kPublishing), expectedSlug);
}

void TestSiteRules::statusDefaults()
{
    // An empty map takes every default and equals a default-constructed record. Nothing has been
    // created yet, so the label is the preparation one.
    const WebsiteDomainStatus s = WebsiteDomainStatus::fromMap({});
    QCOMPARE(s.domain, QString());
    QCOMPARE(s.hostState, "HOST_UNHOSTED");
    QCOMPARE(s.ownershipState, "OWNERSHIP_MISSING");
    QCOMPARE(s.certState, "CERT_PREPARING");
    QVERIFY(!s.domainCreated && !s.connected && !s.reconciling && !s.hostingerConfigured);
    QVERIFY(s.issues.isEmpty());
    QVERIFY(!s.hostingerMessage);
    QCOMPARE(s.label(), "Préparation du domaine");
    QCOMPARE(s, WebsiteDomainStatus());
}

// The rows trace the label's order of cases. Connected comes first. Next is a token named in the
// worker's reason or in the stored message, even without domainCreated. After that, DNS not yet
// configured gives "DNS en attente". Then the certificate state (preparing or validating, then
// propagating) is checked, followed by pending ownership and an active host. Anything left over
// gives "DNS en propagation".
void TestSiteRules::statusLabel_data()
{
    QTest::addColumn<ValueMap>("map");
    QTest::addColumn<QString>("expected");

    const ValueMap dns{{"configured", true}};
    // Being connected outranks a missing token.
    QTest::newRow("connected wins over the token")
        << ValueMap{{"connected", true}, {"hostinger", ValueMap{{"reason", "HOSTINGER_API_TOKEN manquant"}}}}
        << "Connecté · SSL actif";
    QTest::newRow("token named") << ValueMap{{"domainCreated", true},
                                             {"hostinger",
                                              ValueMap{{"configured", true}, {"reason", "no HOSTINGER_API_TOKEN"}}}}
                                 << "Configuration Hostinger requise";
    // The stored message counts even though domainCreated is absent.
    QTest::newRow("token named, stored form")
        << ValueMap{{"hostingerMessage", "HOSTINGER_API_TOKEN"}} << "Configuration Hostinger requise";
    // A flag given as text is read as false and does not throw, so the record stays at the
    // preparation label.
    QTest::newRow("connected as text") << ValueMap{{"connected", "true"}} << "Préparation du domaine";
    QTest::newRow("other reason") << ValueMap{{"domainCreated", true}, {"hostinger", ValueMap{{"reason", "quota"}}}}
                                  << "DNS en attente";
    // "configured" given as text is also false, so the DNS step still counts as pending.
    QTest::newRow("configured as text") << ValueMap{{"domainCreated", true},
                                                    {"hostinger", ValueMap{{"configured", "true"}}}}
                                        << "DNS en attente";
    QTest::newRow("certificate preparing")
        << ValueMap{{"domainCreated", true}, {"hostinger", dns}} << "DNS configuré · SSL en validation";
    QTest::newRow("certificate validating, stored form")
        << ValueMap{{"domainCreated", true}, {"hostingerConfigured", true}, {"certState", "CERT_VALIDATING"}}
        << "DNS configuré · SSL en validation";
    QTest::newRow("certificate propagating")
        << ValueMap{{"domainCreated", true}, {"hostinger", dns}, {"certState", "CERT_PROPAGATING"}}
        << "Certificat SSL en propagation";
    QTest::newRow("ownership pending") << ValueMap{{"domainCreated", true},
                                                   {"hostinger", dns},
                                                   {"certState", "CERT_ACTIVE"},
                                                   {"ownershipState", "OWNERSHIP_PENDING"}}
                                       << "Vérification DNS en cours";
    QTest::newRow("host active") << ValueMap{{"domainCreated", true},
                                             {"hostinger", dns},
                                             {"certState", "CERT_ACTIVE"},
                                             {"ownershipState", "OWNERSHIP_ACTIVE"},
                                             {"hostState", "HOST_ACTIVE"}}
                                 << "Configuration en cours";
    // With an unknown certificate state and the default unhosted host, none of the earlier cases
    // match.
    QTest::newRow("otherwise") << ValueMap{{"domainCreated", true},
                                           {"hostinger", dns},
                                           {"certState", "CERT_UNKNOWN_NEW"},
                                           {"ownershipState", "OWNERSHIP_ACTIVE"}}
                               << "DNS en propagation";
}

void TestSiteRules::statusLabel()
{
    QFETCH(ValueMap, map);
    QFETCH(QString, expected);
    QCOMPARE(WebsiteDomainStatus::fromMap(map).label(), expected);
}

void TestSiteRules::statusWireAndStoredForms()
{
    // The worker's "hostinger" object wins over stored keys; without it the
    // stored keys count; null keys take the defaults.
    const ValueMap wire{{"domain", QString("shop." + kPublishing)},
                        {"issues", Value()},
                        {"hostState", Value()},
                        {"hostingerConfigured", true},
                        {"hostingerMessage", "stored"},
                        {"hostinger", ValueMap{{"configured", false}, {"reason", Value()}}}};
    // Null "issues" and "hostState" fall back to their defaults. The worker's object sets
    // configured to false, and its null reason leaves no message, despite the stored true and
    // "stored".
    const WebsiteDomainStatus fromWire = WebsiteDomainStatus::fromMap(wire);
    QCOMPARE(fromWire.domain, "shop." + kPublishing);
    QVERIFY(fromWire.issues.isEmpty());
    QCOMPARE(fromWire.hostState, "HOST_UNHOSTED");
    QVERIFY(!fromWire.hostingerConfigured);
    QVERIFY(!fromWire.hostingerMessage);

    ValueMap stored = wire;
    // A "hostinger" that is not a map is skipped without an error, so the stored keys are read
    // instead.
    stored.insert("hostinger", "not an object");
    const WebsiteDomainStatus fromStored = WebsiteDomainStatus::fromMap(stored);
    QVERIFY(fromStored.hostingerConfigured);
    QCOMPARE(fromStored.hostingerMessage, OptText("stored"));
}

// Each row puts a value of the wrong kind into a text or list field. Unlike the text flags in
// statusLabel, these make fromMap throw ConversionError rather than fall back to a default.
void TestSiteRules::statusWrongKinds_data()
{
    QTest::addColumn<ValueMap>("map");
    QTest::newRow("domain a number") << ValueMap{{"domain", 5}};
    QTest::newRow("certificate state a flag") << ValueMap{{"certState", true}};
    QTest::newRow("issues a text") << ValueMap{{"issues", "x"}};
    // One non-text element is enough to reject the whole issues list.
    QTest::newRow("an issue a number") << ValueMap{{"issues", ValueList{Value("ok"), Value(1)}}};
    // The reason inside the worker's object is checked as well.
    QTest::newRow("reason a number") << ValueMap{{"hostinger", ValueMap{{"reason", 3}}}};
    QTest::newRow("stored message a list") << ValueMap{{"hostingerMessage", ValueList{}}};
}

void TestSiteRules::statusWrongKinds()
{
    QFETCH(ValueMap, map);
    QVERIFY_THROWS_EXCEPTION(ConversionError, WebsiteDomainStatus::fromMap(map));
}

// toMap writes its keys in a fixed order. "hostingerMessage" is added only when there is a
// message.
void TestSiteRules::statusStoredOrderAndRoundTrip()
{
    const QStringList order{"domain",    "domainCreated", "hostState", "ownershipState",     "certState",
                            "connected", "reconciling",   "issues",    "hostingerConfigured"};

    const WebsiteDomainStatus plain = WebsiteDomainStatus::fromMap({});
    // The defaults have no message, so only the nine fixed keys appear.
    QCOMPARE(plain.toMap().keys(), order);
    QCOMPARE(WebsiteDomainStatus::fromMap(plain.toMap()), plain);

    // The keys are given in reverse order, with the worker's nested object. toMap still writes the
    // fixed order, turning "configured" into hostingerConfigured and "reason" into
    // hostingerMessage.
    const ValueMap wire{{"hostinger", ValueMap{{"configured", true}, {"reason", "DNS posé"}}},
                        {"issues", ValueList{Value("Enregistrement A manquant"), Value("TXT en attente")}},
                        {"reconciling", true},
                        {"connected", true},
                        {"certState", "CERT_ACTIVE"},
                        {"ownershipState", "OWNERSHIP_ACTIVE"},
                        {"hostState", "HOST_ACTIVE"},
                        {"domainCreated", true},
                        {"domain", QString("shop." + kPublishing)}};
    const WebsiteDomainStatus full = WebsiteDomainStatus::fromMap(wire);
    const ValueMap stored = full.toMap();
    QCOMPARE(stored.keys(), order + QStringList{"hostingerMessage"});
    // The issues are stored as a QStringList value, even though they arrived as a list of Values.
    QCOMPARE(stored.value("issues"), Value(QStringList{"Enregistrement A manquant", "TXT en attente"}));
    QCOMPARE(stored.value("hostingerMessage"), Value("DNS posé"));
    const WebsiteDomainStatus back = WebsiteDomainStatus::fromMap(stored);
    // Reading back the stored form, which has no worker object, rebuilds the same record.
    QCOMPARE(back, full);
    QVERIFY(back.domainCreated && back.hostingerConfigured && back.connected && back.reconciling);
}

// Builds a main that runs every slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSiteRules)
#include "tst_site_rules.moc"
