// What the website page shows for a given state: the launch progress, the
// state labels, the domain card's tiles, chip, accent and button, the
// technical details' subtitle, the editor's badge and save progress.
#include "websites/website_views.h"

#include <QTest>

using namespace websiteview;

namespace {

// Builds a status for the fixed test domain, with hostingerConfigured taken from dns. The
// certificate defaults to CERT_PREPARING and connected to false, so rows that pass only the first
// four arguments describe a site that is still being set up.
WebsiteDomainStatus status(bool created, bool dns, const QString &host, const QString &owner,
                           const QString &cert = QStringLiteral("CERT_PREPARING"), bool connected = false)
{
    WebsiteDomainStatus s;
    s.domain = QStringLiteral("cafe.sites.example.test");
    s.domainCreated = created;
    s.hostingerConfigured = dns;
    s.hostState = host;
    s.ownershipState = owner;
    s.certState = cert;
    s.connected = connected;
    return s;
}

using Status = std::optional<WebsiteDomainStatus>;

} // namespace

// Registers std::optional<WebsiteDomainStatus> with Qt's meta-type system.
// QTest::addColumn<Status> and QFETCH need this to carry an optional status, or no status at all,
// through the data rows.
Q_DECLARE_METATYPE(Status)

class WebsiteViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progress_data();
    void progress();
    void stateLabels_data();
    void stateLabels();
    void tiles_data();
    void tiles();
    void domainButton_data();
    void domainButton();
    void cardTexts();
    void logSubtitle();
    void saveProgress_data();
    void saveProgress();
    void badge();
};

// The rows run from the furthest launch step down to none, and the highest step reached sets the
// value. For example, an active host gives 0.76 even while DNS is still waiting, and ownership
// gives 0.88 even with the host unhosted. With no site, the value is 0.0 whatever the status says.
void WebsiteViewsTest::progress_data()
{
    QTest::addColumn<bool>("site");
    QTest::addColumn<Status>("state");
    QTest::addColumn<bool>("pageCreated");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("heroChip");

    const QString unhosted = QStringLiteral("HOST_UNHOSTED");
    const QString missing = QStringLiteral("OWNERSHIP_MISSING");
    // A status that is connected still counts for nothing without a site: both the progress and
    // the hero chip stay at the pre-launch values.
    QTest::newRow("no site, even connected")
        << false << Status(status(true, true, "HOST_ACTIVE", "OWNERSHIP_ACTIVE", "CERT_ACTIVE", true)) << true << 0.0
        << "PRÊT POUR LE LANCEMENT";
    QTest::newRow("no status") << true << Status() << true << 0.22 << "MISE EN LIGNE EN COURS";
    // The connected flag alone gives 1.0, even with an unhosted host, missing ownership and no
    // page created.
    QTest::newRow("connected") << true << Status(status(true, true, unhosted, missing, "CERT_ACTIVE", true)) << false
                               << 1.0 << "VOTRE SITE EST SÉCURISÉ";
    QTest::newRow("ownership active, host not") << true << Status(status(true, true, unhosted, "OWNERSHIP_ACTIVE"))
                                                << false << 0.88 << "MISE EN LIGNE EN COURS";
    QTest::newRow("host active") << true << Status(status(true, false, "HOST_ACTIVE", missing)) << false << 0.76
                                 << "MISE EN LIGNE EN COURS";
    QTest::newRow("dns configured") << true << Status(status(true, true, unhosted, "OWNERSHIP_PENDING")) << false
                                    << 0.58 << "MISE EN LIGNE EN COURS";
    QTest::newRow("created, dns waiting")
        << true << Status(status(true, false, unhosted, missing)) << false << 0.38 << "MISE EN LIGNE EN COURS";
    // Here pageCreated stands in for domainCreated, giving the same 0.38 as a status that reports
    // the domain as created.
    QTest::newRow("created by the page only")
        << true << Status(status(false, false, unhosted, missing)) << true << 0.38 << "MISE EN LIGNE EN COURS";
    // With a site but nothing created, the value falls back to 0.22, the same as having no status
    // at all.
    QTest::newRow("nothing created") << true << Status(status(false, false, unhosted, missing)) << false << 0.22
                                     << "MISE EN LIGNE EN COURS";
}

void WebsiteViewsTest::progress()
{
    QFETCH(bool, site);
    QFETCH(Status, state);
    QFETCH(bool, pageCreated);
    QFETCH(double, expected);
    QFETCH(QString, heroChip);
    QCOMPARE(domainProgress(site, state, pageCreated), expected);
    // The hero chip sees only the site flag and isConnected. The "no status" row shows that an
    // empty optional counts as not connected.
    QCOMPARE(heroChipText(site, isConnected(state)), heroChip);
}

void WebsiteViewsTest::stateLabels_data()
{
    QTest::addColumn<int>("kind"); // 0 host, 1 ownership, 2 certificate
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("label");
    // States that no row names fall back per kind: to "En vérification" for host and ownership,
    // and to "En attente" for the certificate. The "host_active" row gives a host value, in lower
    // case, to the ownership label, and that falls back too.
    const QList<std::tuple<int, const char *, const char *>> rows{
        {0, "HOST_ACTIVE", "Connecté"},
        {0, "HOST_UNHOSTED", "En attente du DNS"},
        {0, "HOST_MISMATCH", "Cible DNS à vérifier"},
        {0, "HOST_CONFLICT", "Conflit DNS à résoudre"},
        {0, "HOST_UNREACHABLE", "Domaine inaccessible"},
        {0, "HOST_SOMETHING_NEW", "En vérification"},
        {0, "", "En vérification"},
        {1, "OWNERSHIP_ACTIVE", "Validée"},
        {1, "OWNERSHIP_PENDING", "Vérification en cours"},
        {1, "OWNERSHIP_MISSING", "En attente"},
        {1, "OWNERSHIP_MISMATCH", "Vérification requise"},
        {1, "OWNERSHIP_CONFLICT", "Vérification requise"},
        {1, "OWNERSHIP_UNREACHABLE", "Domaine inaccessible"},
        {1, "host_active", "En vérification"},
        {2, "CERT_ACTIVE", "Sécurisé"},
        {2, "CERT_EXPIRING_SOON", "Renouvellement automatique"},
        {2, "CERT_PREPARING", "Préparation"},
        {2, "CERT_VALIDATING", "Préparation"},
        {2, "CERT_PROPAGATING", "Activation"},
        {2, "CERT_EXPIRED", "Certificat à renouveler"},
        {2, "CERT_OTHER", "En attente"},
    };
    // Row names read "<kind> <state>", so the empty host state gives "0 ". The labels are decoded
    // as UTF-8 because of their accents, while the ASCII state names can be read as Latin-1.
    for (const auto &[kind, state, label] : rows) {
        QTest::addRow("%d %s", kind, state) << kind << QString::fromLatin1(state) << QString::fromUtf8(label);
    }
}

void WebsiteViewsTest::stateLabels()
{
    QFETCH(int, kind);
    QFETCH(QString, state);
    QFETCH(QString, label);
    WebsiteDomainStatus s;
    // Setting all three fields to the same string lets one status object serve whichever label the
    // row's kind selects.
    s.hostState = s.ownershipState = s.certState = state;
    const Status some(s);
    const QString shown = kind == 0   ? hostStateLabel(some)
                          : kind == 1 ? ownershipStateLabel(some)
                                      : certificateStateLabel(some);
    QCOMPARE(shown, label);
    // A missing status reads as the table's last row.
    QCOMPARE(hostStateLabel(std::nullopt), QStringLiteral("En vérification"));
    // The empty-status checks repeat on every row; they do not depend on the fetched data.
    QCOMPARE(ownershipStateLabel(std::nullopt), QStringLiteral("En vérification"));
    QCOMPARE(certificateStateLabel(std::nullopt), QStringLiteral("En attente"));
}

void WebsiteViewsTest::tiles_data()
{
    QTest::addColumn<Status>("state");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("tones"); // G green, A amber, S slate per tile

    // The rows give the tone rule: finished states are green, and states still in progress are
    // amber (unhosted, missing, propagating, unreachable, pending, validating). Unknown states and
    // faults such as a DNS conflict or an expired certificate are slate, and so is a missing
    // status.
    QTest::newRow("no status") << Status() << "En vérification|En vérification|En attente"
                               << "SSS";
    QTest::newRow("waiting") << Status(status(true, false, "HOST_UNHOSTED", "OWNERSHIP_MISSING", "CERT_PROPAGATING"))
                             << "En attente du DNS|En attente|Activation"
                             << "AAA";
    QTest::newRow("unreachable, pending, validating")
        << Status(status(true, true, "HOST_UNREACHABLE", "OWNERSHIP_PENDING", "CERT_VALIDATING"))
        << "Domaine inaccessible|Vérification en cours|Préparation"
        << "AAA";
    QTest::newRow("done") << Status(status(true, true, "HOST_ACTIVE", "OWNERSHIP_ACTIVE", "CERT_EXPIRING_SOON", true))
                          << "Connecté|Validée|Renouvellement automatique"
                          << "GGG";
    QTest::newRow("unknown and faults") << Status(status(true, true, "HOST_NEW_STATE", "OWNERSHIP_CONFLICT",
                                                         "CERT_EXPIRED"))
                                        << "En vérification|Vérification requise|Certificat à renouveler"
                                        << "SSS";
}

void WebsiteViewsTest::tiles()
{
    QFETCH(Status, state);
    QFETCH(QString, values);
    QFETCH(QString, tones);
    const auto t = stateTiles(state);
    QStringList shown;
    QString shownTones;
    // Each tile turns into its value for the joined string and one letter for its tone. A tile
    // must never be both done and waiting, because tileTone could not choose between green and
    // amber.
    for (const StateTile &tile : t) {
        shown << tile.value;
        const Tone tone = tileTone(tile);
        shownTones += tone == Tone::Green ? u'G' : tone == Tone::Amber ? u'A' : u'S';
        QVERIFY(!(tile.done && tile.waiting));
    }
    QCOMPARE(shown.join(u'|'), values);
    QCOMPARE(shownTones, tones);
    // The three titles stay in the same order whatever the state, and this line indexes up to
    // t[2]. So stateTiles must always return at least three tiles, even for an empty status.
    QCOMPARE(t[0].title + u'|' + t[1].title + u'|' + t[2].title, QStringLiteral("DNS|Vérification|Certificat SSL"));
}

void WebsiteViewsTest::domainButton_data()
{
    QTest::addColumn<Status>("state");
    QTest::addColumn<bool>("configuring");
    QTest::addColumn<bool>("nameError");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("green");

    // The button stays enabled while DNS waits, so the user can try again. It is disabled while
    // ownership is pending, during a configuration run, and when the name has an error. Once
    // connected it stays disabled but turns green.
    const Status none;
    const Status waiting(status(true, false, "HOST_UNHOSTED", "OWNERSHIP_MISSING"));
    const Status underWay(status(true, true, "HOST_UNHOSTED", "OWNERSHIP_PENDING"));
    const Status connected(status(true, true, "HOST_ACTIVE", "OWNERSHIP_ACTIVE", "CERT_ACTIVE", true));
    QTest::newRow("no status") << none << false << false << "Configurer mon sous-domaine" << true << false;
    QTest::newRow("no status, bad name") << none << false << true << "Configurer mon sous-domaine" << false << false;
    QTest::newRow("dns waiting") << waiting << false << false << "Configurer mon sous-domaine" << true << false;
    QTest::newRow("under way") << underWay << false << false << "Configuration en cours" << false << false;
    QTest::newRow("configuring") << none << true << false << "Configuration…" << false << false;
    QTest::newRow("connected") << connected << false << false << "Sous-domaine configuré" << false << true;
}

void WebsiteViewsTest::domainButton()
{
    QFETCH(Status, state);
    QFETCH(bool, configuring);
    QFETCH(bool, nameError);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, green);
    // The name-error case passes a message. The rows expect it to disable the button while leaving
    // its text unchanged.
    const DomainButton b =
        websiteview::domainButton(state, configuring,
                                  nameError ? std::optional<QString>(QStringLiteral("Nom invalide.")) : std::nullopt);
    QCOMPARE(b.text, text);
    QCOMPARE(b.enabled, enabled);
    QCOMPARE(b.tone == Tone::Green, green);
    // In every row, the spinner shows exactly when a configuration run is under way.
    QCOMPARE(b.spinner, configuring);
}

void WebsiteViewsTest::cardTexts()
{
    WebsiteDomainStatus waiting = status(true, false, "HOST_UNHOSTED", "OWNERSHIP_MISSING");
    QCOMPARE(domainAccent(std::nullopt), Tone::Slate);
    // DNS waiting (hostingerConfigured false with an unhosted host) makes the accent amber. Once
    // DNS is configured and ownership is pending it is slate, and a connected status is green even
    // with DNS unconfigured.
    QCOMPARE(domainAccent(waiting), Tone::Amber);
    QCOMPARE(domainAccent(status(true, true, "HOST_UNHOSTED", "OWNERSHIP_PENDING")), Tone::Slate);
    QCOMPARE(domainAccent(status(true, false, "HOST_ACTIVE", "OWNERSHIP_ACTIVE", "CERT_ACTIVE", true)), Tone::Green);

    // The first argument is whether a site exists. Without one, the chip promises configuration
    // after publication, whatever the status.
    QCOMPARE(domainChipText(false, std::nullopt), QStringLiteral("Configuration automatique après publication"));
    QCOMPARE(domainChipText(true, std::nullopt), QStringLiteral("Prêt à configurer"));
    QCOMPARE(domainChipText(true, waiting), QStringLiteral("DNS en attente"));

    // The default waiting line is shown until the status carries a Hostinger message, which then
    // replaces it. There is no line without a site, without a status, or once DNS is configured.
    QCOMPARE(dnsWaitingLine(true, waiting), QStringLiteral("La configuration DNS Hostinger est en attente."));
    waiting.hostingerMessage = QStringLiteral("Zone introuvable chez Hostinger.");
    QCOMPARE(dnsWaitingLine(true, waiting), QStringLiteral("Zone introuvable chez Hostinger."));
    QCOMPARE(dnsWaitingLine(false, waiting), std::nullopt);
    QCOMPARE(dnsWaitingLine(true, std::nullopt), std::nullopt);
    QCOMPARE(dnsWaitingLine(true, status(true, true, "HOST_UNHOSTED", "OWNERSHIP_PENDING")), std::nullopt);

    const auto steps = launchSteps(true, status(true, true, "HOST_UNHOSTED", "OWNERSHIP_ACTIVE"));
    QCOMPARE(steps[0].done, true);
    QCOMPARE(steps[1].done, false); // "Domaine relié" waits for the host too
    QCOMPARE(steps[2].done, false);
    // The bar durations rise by 130 ms per step: 420, 550, 680.
    QCOMPARE(steps[0].barMs, 420);
    QCOMPARE(steps[1].barMs, 550);
    QCOMPARE(steps[2].barMs, 680);
    // 0.875 rounds up to 88, not down to 87.
    QCOMPARE(percentText(0.875), QStringLiteral("88%"));
}

void WebsiteViewsTest::logSubtitle()
{
    // A count of zero gives the plain title instead of a count.
    QCOMPARE(websiteview::logSubtitle(0), QStringLiteral("Journal de configuration"));
    QCOMPARE(websiteview::logSubtitle(1), QStringLiteral("1 étapes enregistrées"));
    QCOMPARE(websiteview::logSubtitle(12), QStringLiteral("12 étapes enregistrées"));
}

void WebsiteViewsTest::saveProgress_data()
{
    // The expected value is the middle of the current step, (step + 0.5) / total. For example,
    // step 1 of 2 gives 1.5 / 2 = 0.75. A step past the last one, as in step 2 without the
    // preview, is held at the last step.
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("value");
    QTest::newRow("1/2") << 0 << false << "Enregistrement du profil"
                         << "1 / 2" << 0.25;
    QTest::newRow("2/2") << 1 << false << "Publication de la mise à jour"
                         << "2 / 2" << 0.75;
    QTest::newRow("step 2 without the preview stays 2/2") << 2 << false << "Publication de la mise à jour"
                                                          << "2 / 2" << 0.75;
    QTest::newRow("1/3") << 0 << true << "Enregistrement du profil"
                         << "1 / 3" << 0.5 / 3;
    QTest::newRow("2/3") << 1 << true << "Publication de la mise à jour"
                         << "2 / 3" << 0.5;
    QTest::newRow("3/3") << 2 << true << "Actualisation de l’aperçu"
                         << "3 / 3" << 2.5 / 3;
}

void WebsiteViewsTest::saveProgress()
{
    QFETCH(int, step);
    QFETCH(bool, preview);
    QFETCH(QString, line);
    QFETCH(QString, label);
    QFETCH(double, value);
    const SaveProgress p = websiteview::saveProgress(step, preview);
    QCOMPARE(p.title, QStringLiteral("Mise à jour de votre vitrine"));
    QCOMPARE(p.line, line);
    QCOMPARE(p.stepLabel, label);
    // QCOMPARE on doubles is a fuzzy comparison, so computed thirds such as 0.5 / 3 match.
    QCOMPARE(p.value, value);
}

void WebsiteViewsTest::badge()
{
    WebsiteProfileFields fields;
    // Thirteen empty texts give zero filled fields.
    fields.texts = QStringList(13, QString());
    QCOMPARE(profileBadge(false, fields).text, QStringLiteral("0 infos"));
    fields.texts[0] = QStringLiteral("+221 77 000 00 00");
    fields.texts[5] = QStringLiteral("   "); // blank
    fields.slogan = QStringLiteral("Le goût du marché");
    fields.description = QStringLiteral(" \n ");
    fields.logoUrl = QString();
    fields.heroImageUrl = QStringLiteral("https://i.example.test/hero.png");
    fields.galleryImageUrls = {QStringLiteral("https://i.example.test/1.png"),
                               QStringLiteral("https://i.example.test/2.png")};
    // Five infos: texts[0], the slogan, the hero image and each of the two gallery images. The
    // blank text and the whitespace-only description are not counted, and neither is the empty
    // logo URL.
    QCOMPARE(profileBadge(false, fields).text, QStringLiteral("5 infos"));
    QCOMPARE(profileBadge(false, fields).tone, Tone::Slate);
    // Once saved, the badge shows "Enregistré" in green instead of the count.
    QCOMPARE(profileBadge(true, fields).text, QStringLiteral("Enregistré"));
    QCOMPARE(profileBadge(true, fields).tone, Tone::Green);
    // The gallery holds at most six images. Two show as "2/6", and six leave no room to add
    // another.
    QCOMPARE(galleryCount(fields), QStringLiteral("2/6"));
    QVERIFY(canAddToGallery(fields));
    fields.galleryImageUrls = QStringList(6, QStringLiteral("https://i.example.test/x.png"));
    QVERIFY(!canAddToGallery(fields));
}

// The functions under test return plain values, so a GUI-less application object is enough to run
// them.
QTEST_GUILESS_MAIN(WebsiteViewsTest)
#include "tst_website_views.moc"
