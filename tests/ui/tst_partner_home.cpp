// The partner home over the embedded store: the request and contact
// actions with a recorded opener, the refresh and its notices, the stored
// contract's download, the views each state shows, the state kept with the
// main page across a reload, the contract card's turn and the progress
// drawings sampled at fixed phases.
#include "kit/frame_clock.h"
#include "backends/embedded/folder_storage.h"
#include "documents/pdf_export_service.h"
#include "kit/keyboard_focus.h"
#include "kit/refresh_button.h"
#include "kit/theme.h"
#include "partner_home/contract_flip_card.h"
#include "partner_home/partner_dashboard.h"
#include "partner_home/partner_home_page.h"
#include "partner_home/partner_pending_view.h"
#include "partner_home/progress_painters.h"
#include "partner_home/progress_views.h"
#include "shell/desktop_layout.h"
#include "shell/home_page.h"
#include "support/event_drain.h"
#include "support/keyboard_mark.h"
#include "support/local_http_server.h"
#include "support/keyboard_mark.h"
#include "support/page_fixture.h"

#include <QPaintEvent>
#include <QPauseAnimation>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QVariantAnimation>

namespace {

using Kind = PartnerHomeModel::NoticeKind;

struct Fixture : PageFixture {
    std::unique_ptr<FolderStorage> storage;
    QTemporaryDir downloads;
    QList<QUrl> opened;
    QStringList openedFiles;
    std::function<bool(const QUrl &)> opener = [](const QUrl &) { return true; };

    Fixture()
    {
        storage = std::make_unique<FolderStorage>(t.dir.path(), QStringLiteral("documents"));
        t.backends.storage = storage.get();
        t.backends.settings.supportPhone = QStringLiteral("+225 07 00 00 00 00");
        t.backends.settings.supportPhoneDisplay = QStringLiteral("+225 07 00 00 00 00 (équipe)");
        ctx.openExternal = [this](const QUrl &url) {
            opened << url;
            return opener(url);
        };
        PdfExportService::overrideFolders(PdfExportService::Folders{downloads.path(), downloads.path()});
        PdfExportService::overrideOpener([this](const QString &path) {
            openedFiles << path;
            return true;
        });
        t.put("Entreprises", "ent1", ValueMap{{"userId", "u1"}, {"name", "Kora Services"}});
        t.put("Utilisateurs", "u1", ValueMap{{"entrepriseId", "ent1"}, {"role", "partner"}});
        t.accounts.user = AuthUser{"u1", QStringLiteral("awa@kora.test"), QStringLiteral("Awa")};
    }
    ~Fixture()
    {
        PdfExportService::overrideFolders(std::nullopt);
        PdfExportService::overrideOpener({});
    }

    // The partner record linked to ent1; amount 100 000, paid as given.
    void partner(double paid, const RecordList &documents, const QString &plan = "1_year")
    {
        const DateTime now = t.clock.now();
        ValueList payments;
        if (paid != 0)
            payments.append(ValueMap{{"id", "pay1"}, {"amount", paid}});
        ValueList stored;
        for (const ValueMap &d : documents)
            stored.append(d);
        t.put("Partenaires", "p1",
              ValueMap{{"enterpriseId", "operator"},
                       {"partnerEnterpriseId", "ent1"},
                       {"name", "Awa Koné"},
                       {"email", "awa@kora.test"},
                       {"company", "Kora"},
                       {"plan", plan},
                       {"amount", 100000.0},
                       {"createdAt", now.addMilliseconds(-10LL * 86400 * 1000).toIso8601()},
                       {"targetDate", now.addMilliseconds(20LL * 86400 * 1000).toIso8601()},
                       {"payments", payments},
                       {"documents", stored}});
    }

    // A contract stored in the embedded store, as the partners page keeps it.
    ValueMap storedContract(const QString &name, const QByteArray &bytes = "%PDF-1.4 contrat")
    {
        const QString key = QStringLiteral("DocumentsOfficiels/p1/1700000000000.pdf");
        await(storage->put(key, bytes));
        const QString url = await(storage->downloadAddress(key));
        ValueMap document{{"id", "d1"}, {"name", name}, {"url", url}};
        if (!name.startsWith("brivane-"))
            document.insert("type", "generatedContract");
        return document;
    }
};

QStringList snackTexts(QWidget *window)
{
    QStringList out;
    for (QLabel *bar : window->findChildren<QLabel *>(QStringLiteral("snackBar")))
        out << bar->text();
    return out;
}

// The partner's main page in window, after its first load.
HomePage *openMainPage(Fixture &f, QWidget &window)
{
    auto *page = new HomePage(f.ctx, true, &window);
    window.resize(1280, 800);
    page->resize(1280, 800);
    window.show();
    if (!settle([page] { return !page->model().loading(); }))
        qWarning() << "the main page is still loading";
    return page;
}

// The partner home of page once it shows its dashboard, or null.
PartnerHomePage *shownDashboard(HomePage *page)
{
    PartnerHomePage *home = nullptr;
    settle([&] { return (home = qobject_cast<PartnerHomePage *>(page->frame()->page())) && home->dashboard(); });
    return home && home->dashboard() ? home : nullptr;
}

// The journey drawn without any background: what lies around its squares
// is their glow. d pixels above square's top edge, at its middle.
QRgb aboveSquare(JourneyView *journey, JourneySquare *square, int d)
{
    QImage image(journey->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    journey->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixel(square->mapTo(journey, QPoint(square->width() / 2, -d)));
}

bool greenGlow(QRgb c) { return qAlpha(c) > 15 && qGreen(c) > qRed(c) + 8 && qGreen(c) >= qBlue(c); }

// Every text of the button is shown whole.
bool labelsFit(QPushButton *button)
{
    for (QLabel *l : button->findChildren<QLabel *>()) {
        if (l->isVisible() && !l->text().isEmpty() && l->width() < l->sizeHint().width())
            return false;
    }
    return true;
}

QString labelText(QWidget *w, const QString &name)
{
    auto *l = w->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

} // namespace

class TestPartnerHome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestAndContacts();
    void openerFailures();
    void refreshTellsTheOutcome();
    void contractDownload_data();
    void contractDownload();
    void contractFileNames_data();
    void contractFileNames();
    void pendingStateAndItsRequest();
    void dashboardWithoutContract();
    void dashboardStates_data();
    void dashboardStates();
    void contractButtonKeepsTheKeyboard();
    void refreshButtonKeepsTheKeyboard();
    void stateKeptWithTheMainPage();
    void doneSquaresGlow();
    void goLiveKeepsTheCardAndFadesTheSteps();
    void flipCardTurnsAfterThreeSeconds();
    void drawingsAtFixedPhases();
    void ringsGlowInTheirRoomAndRepaintOnlyIt();
    void everyStopShowsItsMark_data();
    void everyStopShowsItsMark();
};

void TestPartnerHome::requestAndContacts()
{
    Fixture f;
    HomePageModel main(f.ctx, true, f.t.clock);
    QVERIFY(await(main.load()).succeeded);
    PartnerHomeModel &home = PartnerHomeModel::of(f.ctx, main);
    QCOMPARE(&PartnerHomeModel::of(f.ctx, main), &home); // one kept with the main page
    QCOMPARE(home.view(), PartnerHomeModel::View::Pending);
    QSignalSpy notices(&home, &PartnerHomeModel::notice);

    // 19 characters once trimmed: refused, nothing opened.
    home.setRequestText(QStringLiteral("   Boutique de pagnes.   "));
    await(home.sendConfigurationRequest());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(0).toString(), PartnerHomeModel::shortRequestText());
    QVERIFY(f.opened.isEmpty());

    // 20: sent, with the "+" and the whole prefilled message.
    home.setRequestText(QStringLiteral("  Boutique des pagnes. \n"));
    await(home.sendConfigurationRequest());
    QCOMPARE(f.opened.size(), 1);
    const QByteArray address = f.opened.first().toEncoded();
    QVERIFY2(address.startsWith("https://wa.me/+2250700000000?text=Bonjour%20l%E2%80%99%C3%A9quipe"),
             address.constData());
    const QString text = QUrlQuery(f.opened.first()).queryItemValue("text", QUrl::FullyDecoded);
    QVERIFY2(text.contains("- Nom : Awa\n- E-mail : awa@kora.test\n"), qPrintable(text));
    QVERIFY(text.contains("- Entreprise : Kora Services\n\nDescription de mon activité et de mes besoins :\n"
                          "Boutique des pagnes.\n\nMerci de me répondre"));
    QVERIFY(home.requestSent());
    QVERIFY(!home.requestSending());

    // The call, with its "+".
    home.callConfigurationTeam();
    QCOMPARE(f.opened.last(), QUrl("tel:+2250700000000"));
    QCOMPARE(home.supportPhoneText(), QStringLiteral("+225 07 00 00 00 00 (équipe)"));

    // The contract message, once a partner record is linked: digits only.
    f.partner(0, {});
    QVERIFY(await(main.load()).succeeded);
    home.openContractWhatsApp();
    const QByteArray contract = f.opened.last().toEncoded();
    QVERIFY2(
        contract.startsWith("https://wa.me/2250700000000?text=Bonjour%2C%20je%20suis%20Awa%20Kon%C3%A9%20de%20Kora."),
        contract.constData());

    // Another click-to-chat address from the settings.
    f.t.backends.settings.supportChatBaseUrl = QStringLiteral("https://chat.example.test/");
    QVERIFY(home.contractChatUrl().toEncoded().startsWith("https://chat.example.test/2250700000000?text="));

    // No support number: the shell's notice, nothing opened.
    f.t.backends.settings.supportPhone.clear();
    const qsizetype before = f.opened.size();
    notices.clear();
    home.callConfigurationTeam();
    home.openContractWhatsApp();
    await(home.sendConfigurationRequest());
    QCOMPARE(f.opened.size(), before);
    QCOMPARE(notices.size(), 3);
    for (const QList<QVariant> &n : notices)
        QCOMPARE(n.at(0).toString(), supportPhoneMissingText());
}

void TestPartnerHome::openerFailures()
{
    Fixture f;
    HomePageModel main(f.ctx, true, f.t.clock);
    await(main.load());
    PartnerHomeModel &home = PartnerHomeModel::of(f.ctx, main);
    QSignalSpy notices(&home, &PartnerHomeModel::notice);
    home.setRequestText(QStringLiteral("Nous vendons des pagnes et des sacs."));

    // Refused, then raising: the same notice, and the button is free again.
    f.opener = [](const QUrl &) { return false; };
    await(home.sendConfigurationRequest());
    f.opener = [](const QUrl &) -> bool { throw std::runtime_error("no handler"); };
    await(home.sendConfigurationRequest());
    QCOMPARE(notices.size(), 2);
    for (const QList<QVariant> &n : notices) {
        QCOMPARE(n.at(0).toString(), PartnerHomeModel::whatsAppFailedText());
        QCOMPARE(n.at(1).value<Kind>(), Kind::Error);
    }
    QVERIFY(!home.requestSending());
    QVERIFY(!home.requestSent());

    // The telephone handler refusing; the contract message refused says nothing.
    f.opener = [](const QUrl &) { return false; };
    notices.clear();
    home.callConfigurationTeam();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(0).toString(), PartnerHomeModel::phoneFailedText());
    f.partner(0, {});
    await(main.load());
    notices.clear();
    home.openContractWhatsApp();
    QCOMPARE(notices.size(), 0);
}

void TestPartnerHome::refreshTellsTheOutcome()
{
    Fixture f;
    f.partner(0, {});
    HomePageModel main(f.ctx, true, f.t.clock);
    await(main.load());
    PartnerHomeModel &home = PartnerHomeModel::of(f.ctx, main);
    QSignalSpy notices(&home, &PartnerHomeModel::notice);

    // A second press while one runs does nothing.
    f.db.delayFor = [](const QString &) { return 200; };
    auto first = home.refreshPartnerData();
    QVERIFY(home.refreshing());
    await(home.refreshPartnerData());
    QVERIFY(home.refreshing());
    QCOMPARE(notices.size(), 0);
    await(std::move(first));
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(0).toString(), PartnerHomeModel::refreshedText());
    QCOMPARE(notices.first().at(1).value<Kind>(), Kind::Success);
    QVERIFY(!home.refreshing());

    // A failed reload is no success.
    f.db.delayFor = [](const QString &) { return 0; };
    f.db.refusalFor = [](const QString &) {
        return std::optional<Failure>(Failure::database("permission-denied", "Missing or insufficient permissions."));
    };
    notices.clear();
    await(home.refreshPartnerData());
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().at(0).toString().startsWith(PartnerHomeModel::refreshFailedPrefix()),
             qPrintable(notices.first().at(0).toString()));
    QVERIFY2(notices.first().at(0).toString().contains("Missing or insufficient permissions."),
             qPrintable(notices.first().at(0).toString()));
    QCOMPARE(notices.first().at(1).value<Kind>(), Kind::Error);

    // No enterprise found: the main page hands the account back to the
    // start-up gate, which leaves the page; nothing is said over it.
    f.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
    f.t.put("Utilisateurs", "u1", ValueMap{});
    f.t.put("Entreprises", "ent1", ValueMap{{"userId", "autre"}, {"name", "Kora Services"}});
    notices.clear();
    QSignalSpy gone(&main, &HomePageModel::enterpriseGone);
    await(home.refreshPartnerData());
    QCOMPARE(gone.size(), 1);
    QCOMPARE(notices.size(), 0);
    QVERIFY(!home.refreshing());
}

void TestPartnerHome::contractDownload_data()
{
    QTest::addColumn<QString>("source"); // stored, web, web404, ftp, none, nodownloads
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notice"); // empty: downloaded and opened
    QTest::addColumn<QString>("file");   // the file in Downloads

    const QString prefix = PartnerHomeModel::contractFailedPrefix();
    QTest::newRow("on the embedded store") << "stored"
                                           << "brivane-kora.pdf"
                                           << ""
                                           << "brivane-kora.pdf";
    QTest::newRow("a stored name with a path") << "stored"
                                               << "../x.desktop"
                                               << ""
                                               << "x.desktop.pdf";
    QTest::newRow("a web address") << "web"
                                   << "Brivane-Contrat.PDF"
                                   << ""
                                   << "Brivane-Contrat.PDF";
    QTest::newRow("refused by the server, the old file kept")
        << "web404"
        << "brivane-kora.pdf" << prefix + PartnerHomeModel::contractRefusedText() << "";
    QTest::newRow("not a web address") << "ftp"
                                       << "brivane-kora.pdf" << prefix + PartnerHomeModel::contractRefusedText() << "";
    QTest::newRow("no address") << "none"
                                << "brivane-kora.pdf" << prefix + PartnerHomeModel::noContractUrlText() << "";
    QTest::newRow("no Downloads folder") << "nodownloads"
                                         << "brivane-kora.pdf" << prefix + PartnerHomeModel::noDownloadsText() << "";
}

void TestPartnerHome::contractDownload()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, notice);
    QFETCH(QString, file);
    Fixture f;
    LocalHttpServer server([](const RecordedRequest &r) {
        if (r.target.endsWith("/missing.pdf"))
            return CannedAnswer{404, "text/plain", "expired"};
        return CannedAnswer{200, "application/pdf", "%PDF-1.4 du web"};
    });
    ValueMap document{{"id", "d1"}, {"name", name}};
    if (source == "stored" || source == "nodownloads")
        document = f.storedContract(name);
    else if (source == "web")
        document.insert("url", QString(server.baseUrl() + "/b/contrat.pdf"));
    else if (source == "web404")
        document.insert("url", QString(server.baseUrl() + "/b/missing.pdf"));
    else if (source == "ftp")
        document.insert("url", "ftp://files.test/contrat.pdf");
    f.partner(60000, RecordList{document});
    if (source == "nodownloads")
        PdfExportService::overrideFolders(PdfExportService::Folders{QString(), f.downloads.path()});
    // A file of the same name already there stays when the download fails.
    QFile old(QDir(f.downloads.path()).filePath("brivane-kora.pdf"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("ancien");
    old.close();

    HomePageModel main(f.ctx, true, f.t.clock);
    await(main.load());
    PartnerHomeModel &home = PartnerHomeModel::of(f.ctx, main);
    QSignalSpy notices(&home, &PartnerHomeModel::notice);
    QSignalSpy changes(&home, &PartnerHomeModel::changed);
    await(home.openPartnerContract());
    QVERIFY(!home.contractOpening());
    QCOMPARE(notices.size(), 1);
    QVERIFY2(changes.size() >= 2, qPrintable(notices.first().at(0).toString())); // set, then cleared
    const QString shown = notices.first().at(0).toString();
    if (notice.isEmpty()) {
        QCOMPARE(shown, file + " téléchargé depuis les documents du partenaire.");
        const QString path = QDir(f.downloads.path()).filePath(file);
        QCOMPARE(f.openedFiles, QStringList{path});
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith("%PDF-1.4"));
        QCOMPARE(QDir(f.downloads.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 file == "brivane-kora.pdf" ? 1 : 2);
    } else {
        QCOMPARE(shown, notice);
        QVERIFY(f.openedFiles.isEmpty());
        QCOMPARE(QDir(f.downloads.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"brivane-kora.pdf"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("ancien"));
    }
}

void TestPartnerHome::contractFileNames_data()
{
    QTest::addColumn<ValueMap>("document");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << ValueMap{{"name", "brivane-kora.pdf"}} << "brivane-kora.pdf";
    QTest::newRow("a path") << ValueMap{{"name", "../x.desktop"}} << "x.desktop.pdf";
    QTest::newRow("a Windows path") << ValueMap{{"name", "..\\..\\autorun.inf"}} << "autorun.inf.pdf";
    QTest::newRow("generated, any name") << ValueMap{{"name", "contrat"}, {"type", "generatedContract"}}
                                         << "contrat.pdf";
    QTest::newRow("odd characters") << ValueMap{{"name", "a:b?.pdf"}} << "a_b_.pdf";
    QTest::newRow("no name: the company's") << ValueMap{} << "brivane-Kora_Sud.pdf";
    QTest::newRow("a name ending in a slash") << ValueMap{{"name", "contrats/"}} << "";
}

void TestPartnerHome::contractFileNames()
{
    QFETCH(ValueMap, document);
    QFETCH(QString, file);
    const QString name = PartnerHomeModel::contractFileName(document, "Kora/Sud");
    if (file.isEmpty()) {
        QVERIFY2(name.endsWith(".pdf") && !name.contains('/') && name.size() > 4, qPrintable(name));
        return;
    }
    QCOMPARE(name, file);
}

void TestPartnerHome::pendingStateAndItsRequest()
{
    Fixture f;
    QWidget window;
    auto *page = new HomePage(f.ctx, true, &window);
    window.resize(1280, 800);
    page->resize(1280, 800);
    window.show();
    // The first load shows the skeleton.
    auto *home = qobject_cast<PartnerHomePage *>(page->frame()->page());
    QVERIFY(home);
    QCOMPARE(home->shownView(), PartnerHomeModel::View::Loading);
    QTRY_VERIFY(!page->model().loading());
    home = qobject_cast<PartnerHomePage *>(page->frame()->page());
    QTRY_VERIFY(home && home->pendingView());
    PartnerPendingView *pending = home->pendingView();
    QCOMPARE(labelText(pending, "pendingEnterprise"), QStringLiteral("Kora Services"));
    QCOMPARE(labelText(pending, "pendingEmail"), QStringLiteral("awa@kora.test"));
    QCOMPARE(labelText(pending, "supportPhone"), QStringLiteral("+225 07 00 00 00 00 (équipe)"));

    // While WhatsApp opens, the button is disabled and says so; Appeler is not.
    QTest::keyClicks(pending->requestField(), "nous vendons des pagnes. et des sacs");
    QCOMPARE(home->model().requestText(), QStringLiteral("Nous vendons des pagnes. Et des sacs"));
    pending->requestButton()->click();
    QTRY_VERIFY(home->model().requestSending());
    QVERIFY(!pending->requestButton()->isEnabled());
    QVERIFY(pending->callButton()->isEnabled());
    QVERIFY(pending->requestButton()->findChild<QLabel *>() != nullptr);
    bool busyText = false;
    for (QLabel *l : pending->requestButton()->findChildren<QLabel *>())
        busyText = busyText || l->text() == "OUVERTURE DE WHATSAPP...";
    QVERIFY(busyText);
    QTRY_VERIFY(pending->showsConfirmation());
    QCOMPARE(f.opened.size(), 1);

    // A refresh of the frame builds a new page: the confirmation stays.
    page->model().load();
    QTRY_VERIFY(!page->model().loading());
    QTRY_VERIFY(qobject_cast<PartnerHomePage *>(page->frame()->page()) != home);
    home = qobject_cast<PartnerHomePage *>(page->frame()->page());
    QVERIFY(home && home->pendingView() && home->pendingView()->showsConfirmation());
}

void TestPartnerHome::dashboardWithoutContract()
{
    Fixture f;
    f.partner(100000, RecordList{ValueMap{{"id", "d1"}, {"name", "facture.pdf"}, {"url", "https://x.test/a"}}});
    QWidget window;
    HomePage *page = openMainPage(f, window);
    PartnerHomePage *home = nullptr;
    QTRY_VERIFY((home = qobject_cast<PartnerHomePage *>(page->frame()->page())) && home->dashboard());
    PartnerDashboard *d = home->dashboard();
    auto *badge = d->findChild<ContractBadgeView *>("contractBadge");
    QCOMPARE(badge->color(), QColor(0xDC, 0x26, 0x26));
    QVERIFY(!d->contractButton()->isEnabled());
    bool noContract = false;
    for (QLabel *l : d->contractButton()->findChildren<QLabel *>())
        noContract = noContract || l->text() == "Aucun contrat";
    QVERIFY(noContract);
    QCOMPARE(labelText(d, "configurationStatusText"), QStringLiteral("Aucun engagement"));
    QCOMPARE(labelText(d, "configurationPercent"), QStringLiteral("0 %"));
    QCOMPARE(labelText(d, "amountTileLabel"), QStringLiteral("MONTANT PROPOSÉ"));
    QCOMPARE(labelText(d, "endTileLabel"), QStringLiteral("FIN DE CONTRAT PROPOSÉE"));
    QCOMPARE(labelText(d, "paymentBadgeText"), QStringLiteral("Aucun paiement"));
    QVERIFY(labelText(d, "contractMessageText").startsWith("Votre contrat n’a pas été trouvé."));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(d->findChild<QWidget *>(QString("journeyStep%1").arg(i))->property("state").toInt(),
                 int(partnerhome::StepState::Pending));

    // "Contacter nous" writes to the team about the contract, digits only.
    auto *contact = d->findChild<QPushButton *>("contactUsButton");
    QVERIFY(contact);
    // It sits on the face shown first (the payment face turns to the back
    // once paid in full, which this partner is).
    QVERIFY(d->flipCard()->back()->isAncestorOf(contact));
    contact->click();
    QCOMPARE(f.opened.size(), 1);
    QVERIFY(f.opened.first().toEncoded().startsWith("https://wa.me/2250700000000?text="));
}

void TestPartnerHome::dashboardStates_data()
{
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("durationFirst");
    QTest::newRow("30 %") << 30000.0 << "Signer le contrat"
                          << "Paiement partiel"
                          << "Pensez à effectuer" << false;
    QTest::newRow("60 %") << 60000.0 << "Voir le contrat"
                          << "Paiement partiel"
                          << "Tout est en bonne voie" << false;
    QTest::newRow("80 %") << 80000.0 << "Voir le contrat"
                          << "Paiement partiel"
                          << "Pour éviter toute interruption" << false;
    QTest::newRow("100 %") << 100000.0 << "Voir le contrat"
                           << "Paiement complet"
                           << "Félicitations ! Votre contrat" << true;
}

void TestPartnerHome::dashboardStates()
{
    QFETCH(double, paid);
    QFETCH(QString, button);
    QFETCH(bool, durationFirst);
    Fixture f;
    f.partner(paid, RecordList{f.storedContract("brivane-kora.pdf")});
    QWidget window;
    HomePage *page = openMainPage(f, window);
    PartnerHomePage *home = nullptr;
    QTRY_VERIFY((home = qobject_cast<PartnerHomePage *>(page->frame()->page())) && home->dashboard());
    PartnerDashboard *d = home->dashboard();
    QVERIFY(d->contractButton()->isEnabled());
    QStringList texts;
    for (QLabel *l : d->contractButton()->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY2(texts.contains(button), qPrintable(texts.join('|')));
    QTRY_VERIFY(labelsFit(d->contractButton()));
    QTEST(labelText(d, "paymentBadgeText"), "payment");
    QFETCH(QString, message);
    QVERIFY(labelText(d, "contractMessageText").startsWith(message));
    QCOMPARE(d->flipCard()->front()->objectName(),
             durationFirst ? QStringLiteral("durationFace") : QStringLiteral("paymentFace"));
    QCOMPARE(labelText(d, "daysLine"), QStringLiteral("20 jours restants"));

    // Opening the contract: the button is busy, then the file opens.
    d->contractButton()->click();
    QVERIFY(!d->contractButton()->isEnabled());
    QTRY_VERIFY(labelsFit(d->contractButton()));
    QTRY_COMPARE(f.openedFiles.size(), 1);
    QTRY_VERIFY(d->contractButton()->isEnabled());
    QTRY_VERIFY(labelsFit(d->contractButton()));
    QTRY_VERIFY(snackTexts(&window).contains("brivane-kora.pdf téléchargé depuis les documents du partenaire."));
}

// Space on "Signer le contrat" leaves the keyboard on it: while the
// contract opens, a second Space presses nothing (not the sign-out that
// comes next in Tab's order), and once it has opened the focus and its
// mark are back on the button.
void TestPartnerHome::contractButtonKeepsTheKeyboard()
{
    theme::watchFocus();
    Fixture f;
    f.partner(30000, RecordList{f.storedContract("brivane-kora.pdf")});
    QWidget window;
    HomePage *page = openMainPage(f, window);
    PartnerHomePage *home = shownDashboard(page);
    QVERIFY(home);
    QPushButton *sign = home->dashboard()->contractButton();
    QApplication::setActiveWindow(&window);
    sign->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(sign->hasFocus());
    QTest::keyClick(sign, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), sign);
    QVERIFY(keyMarked(sign));
    QTest::keyClick(sign, Qt::Key_Space);
    QVERIFY(!sign->isEnabled());
    QVERIFY(QApplication::focusWidget());
    QVERIFY(!qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(f.openedFiles.size(), 1);
    QTRY_VERIFY(sign->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), sign);
    QVERIFY(keyMarked(sign));
    for (const QDialog *sheet : window.findChildren<QDialog *>())
        QVERIFY2(!sheet->isVisible(), qPrintable(sheet->windowTitle()));
}

// Space on the hero's refresh button reloads the home, which shows its
// skeleton and then builds its dashboard anew (in a new frame): the focus
// waits on the page meanwhile, where a second Space presses nothing (not
// the sidebar's "Se déconnecter"), and comes back, marked, to the new
// refresh button.
void TestPartnerHome::refreshButtonKeepsTheKeyboard()
{
    theme::watchFocus();
    Fixture f;
    f.partner(40000, {});
    QWidget window;
    HomePage *page = openMainPage(f, window);
    PartnerHomePage *home = shownDashboard(page);
    QVERIFY(home);
    QPointer<RefreshButton> refresh = home->dashboard()->findChild<RefreshButton *>("homeRefresh");
    QVERIFY(refresh);
    QApplication::setActiveWindow(&window);
    refresh->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(refresh->hasFocus());
    QTest::keyClick(refresh, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), refresh.data());
    QVERIFY(keyMarked(refresh));
    QSignalSpy notices(&home->model(), &PartnerHomeModel::notice);
    f.db.delayFor = [](const QString &) { return 150; };
    QTest::keyClick(refresh, Qt::Key_Space);
    QTRY_COMPARE(home->shownView(), PartnerHomeModel::View::Loading);
    QWidget *waiting = QApplication::focusWidget();
    QVERIFY(waiting);
    QVERIFY2(!qobject_cast<QAbstractButton *>(waiting), waiting->metaObject()->className());
    QTest::keyClick(waiting, Qt::Key_Space);
    QTest::keyClick(waiting, Qt::Key_Return);
    QTRY_COMPARE(notices.size(), 1);
    QTRY_VERIFY(!refresh);
    RefreshButton *rebuilt = nullptr;
    QTRY_VERIFY((rebuilt = page->findChild<RefreshButton *>("homeRefresh")) && rebuilt->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), rebuilt);
    QVERIFY(keyMarked(rebuilt));
    for (const QDialog *sheet : window.findChildren<QDialog *>())
        QVERIFY2(!sheet->isVisible(), qPrintable(sheet->windowTitle()));
}

void TestPartnerHome::stateKeptWithTheMainPage()
{
    Fixture f;
    f.partner(30000, RecordList{f.storedContract("brivane-kora.pdf")});
    QWidget window;
    HomePage *page = openMainPage(f, window);
    PartnerHomePage *home = nullptr;
    QTRY_VERIFY((home = qobject_cast<PartnerHomePage *>(page->frame()->page())) && home->dashboard());
    PartnerHomeModel *model = &home->model();
    model->setRequestText("gardé");
    // The rings' clock runs once the dashboard can be seen.
    QTRY_VERIFY(model->shimmerClock()->state() == QAbstractAnimation::Running);

    // The home's refresh: the skeleton while it loads, then a new frame and
    // page over the same state, the clocks included; one green notice.
    f.db.delayFor = [](const QString &c) { return c == "Entreprises" ? 200 : 0; };
    QPointer<PartnerHomePage> first = home;
    home->dashboard()->refreshButton()->click();
    QVERIFY(first && first->skeleton()); // at once, from the load's start
    QVERIFY(model->refreshing());
    QTRY_VERIFY(!model->refreshing());
    auto *again = qobject_cast<PartnerHomePage *>(page->frame()->page());
    QVERIFY(again && again != first);
    QCOMPARE(&again->model(), model);
    QCOMPARE(model->requestText(), QStringLiteral("gardé"));
    QTRY_VERIFY(again->dashboard());
    QVERIFY(!again->dashboard()->refreshButton()->isBusy());
    QTRY_COMPARE(snackTexts(&window), QStringList{PartnerHomeModel::refreshedText()});
    QTRY_VERIFY(model->shimmerClock()->state() == QAbstractAnimation::Running);

    // Another section: nothing holds the rings' clock any more.
    page->model().navigate("website");
    QTRY_VERIFY(model->shimmerClock()->state() != QAbstractAnimation::Running);
}

// Only a done square glows, past its own cell and faded out before the
// journey's edge.
void TestPartnerHome::doneSquaresGlow()
{
    Fixture f;
    f.partner(30000, RecordList{f.storedContract("brivane-kora.pdf")});
    QWidget window;
    PartnerHomePage *home = shownDashboard(openMainPage(f, window));
    QVERIFY(home);
    auto *journey = home->dashboard()->findChild<JourneyView *>("journey");
    QVERIFY(journey);
    const QList<JourneySquare *> squares = journey->findChildren<JourneySquare *>();
    QCOMPARE(squares.size(), 3);
    // Laid out: the last square right of the first.
    QTRY_VERIFY(squares[2]->mapTo(journey, QPoint()).x() > squares[0]->mapTo(journey, QPoint()).x() + 200);
    using partnerhome::StepState;
    QCOMPARE(squares[0]->state(), StepState::Done);
    QCOMPARE(squares[1]->state(), StepState::Active);
    QCOMPARE(squares[2]->state(), StepState::Pending);
    QCOMPARE(squares[0]->glow(), 1.0);
    QCOMPARE(squares[1]->glow(), 0.0);
    QCOMPARE(squares[2]->glow(), 0.0);

    const QRgb done = aboveSquare(journey, squares[0], 3);
    QVERIFY2(greenGlow(done), qPrintable(QColor::fromRgba(done).name(QColor::HexArgb)));
    for (int i : {1, 2})
        QCOMPARE(qAlpha(aboveSquare(journey, squares[i], 3)), 0);
    // The room above the squares holds the whole glow: none at the top edge.
    const int top = squares[0]->mapTo(journey, QPoint(0, 0)).y();
    QVERIFY(top >= progressdraw::StepGlow::kRoom);
    QCOMPARE(qAlpha(aboveSquare(journey, squares[0], top)), 0);
}

// At the go-live instant the dashboard is built anew over the new figures:
// a contract card turned to its back stays turned, and each journey square
// whose state changed fades to its new look over 500 ms.
void TestPartnerHome::goLiveKeepsTheCardAndFadesTheSteps()
{
    Fixture f;
    f.partner(30000, RecordList{f.storedContract("brivane-kora.pdf")});
    // Set up for 2 s, going live in 3 s (the progress counts whole
    // seconds): step 2 active.
    ValueMap record = f.t.read("Partenaires", "p1");
    record.insert("createdAt", f.t.clock.now().addMilliseconds(-2000).toIso8601());
    record.insert("targetDate", f.t.clock.now().addMilliseconds(3000).toIso8601());
    f.t.put("Partenaires", "p1", record);
    QWidget window;
    HomePage *page = openMainPage(f, window);
    PartnerHomePage *home = nullptr;
    QTRY_VERIFY((home = qobject_cast<PartnerHomePage *>(page->frame()->page())) && home->dashboard());
    QPointer<PartnerDashboard> before = home->dashboard();
    const auto squareStates = [](PartnerDashboard *d) {
        QList<int> states;
        for (auto *square : d->findChildren<JourneySquare *>())
            states << int(square->state());
        return states;
    };
    QVERIFY(squareStates(before) != (QList<int>{0, 0, 0}));
    for (auto *square : before->findChildren<JourneySquare *>())
        QCOMPARE(square->change()->state(), QAbstractAnimation::Stopped); // first shown: no change
    ContractFlipCard *card = before->flipCard();
    card->pointerEntered();
    card->hoverWait()->setCurrentTime(ContractFlipCard::kHoverWaitMs);
    card->turnClock()->setCurrentTime(ContractFlipCard::kTurnMs);
    QVERIFY(card->showsBack());
    QVERIFY(home->model().contractCardTurned());

    f.t.clock.advanceMilliseconds(3100);
    QTRY_VERIFY_WITH_TIMEOUT(home->dashboard() && home->dashboard() != before.data(), 5000);
    PartnerDashboard *after = home->dashboard();
    QVERIFY(home->model().contractCardTurned());
    QCOMPARE(after->figures().progress, 1.0);
    QVERIFY(after->flipCard()->showsBack());
    QVERIFY(after->flipCard()->back()->isVisible());
    QCOMPARE(squareStates(after), (QList<int>{0, 0, 0})); // every step done
    // A change that started is running, or (on a slow machine) already
    // at its end.
    const auto started = [](QVariantAnimation *a) {
        return a->state() == QAbstractAnimation::Running || a->currentTime() == a->duration();
    };
    int changing = 0;
    for (auto *square : after->findChildren<JourneySquare *>()) {
        QCOMPARE(square->change()->duration(), 500);
        if (started(square->change()))
            ++changing;
    }
    QVERIFY(changing > 0);
    // A square becoming done brings its glow in with its fill.
    JourneySquare *last = after->findChildren<JourneySquare *>().last();
    QVERIFY(started(last->change()));
    if (last->change()->state() == QAbstractAnimation::Running)
        last->change()->pause();
    last->change()->setCurrentTime(JourneySquare::kChangeMs / 2);
    QVERIFY2(last->glow() > 0.3 && last->glow() < 0.7, qPrintable(QString::number(last->glow())));
    auto *journey = after->findChild<JourneyView *>("journey");
    const int half = qAlpha(aboveSquare(journey, last, 3));
    if (last->change()->state() == QAbstractAnimation::Paused)
        last->change()->resume();
    else
        last->change()->setCurrentTime(JourneySquare::kChangeMs);
    QTRY_COMPARE(last->fill(), theme::kAccent);
    QCOMPARE(last->glow(), 1.0);
    const QRgb full = aboveSquare(journey, last, 3);
    QVERIFY(greenGlow(full));
    QVERIFY2(half > 0 && half < qAlpha(full), qPrintable(QString("%1 %2").arg(half).arg(qAlpha(full))));

    // Leaving turns it to the front, which a later dashboard keeps.
    after->flipCard()->pointerLeft();
    after->flipCard()->turnClock()->setCurrentTime(0);
    QVERIFY(!home->model().contractCardTurned());
}

void TestPartnerHome::flipCardTurnsAfterThreeSeconds()
{
    QWidget window;
    auto *front = new QLabel("face", &window);
    auto *back = new QLabel("dos", &window);
    auto *card = new ContractFlipCard(front, back, &window);
    card->resize(600, 300);
    window.resize(640, 340);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The clocks are moved by hand: each stands still unless told.
    QPauseAnimation *wait = card->hoverWait();
    QVariantAnimation *turn = card->turnClock();
    QCOMPARE(wait->duration(), 3000);

    // Resting 2.9 s and leaving: no turn.
    card->pointerEntered();
    wait->setCurrentTime(2900);
    QVERIFY(card->waiting());
    card->pointerLeft();
    QVERIFY(!card->waiting());
    QCOMPARE(turn->state(), QAbstractAnimation::Stopped);
    QVERIFY(front->isVisible() && !back->isVisible());

    // Entering again starts a new wait: at 3 s the card turns to its back.
    card->pointerEntered();
    QCOMPARE(wait->currentTime(), 0);
    wait->setCurrentTime(3000);
    QCOMPARE(turn->state(), QAbstractAnimation::Running);
    turn->setCurrentTime(300);
    QVERIFY(card->turn() > 0 && card->turn() < 1);
    QVERIFY(!front->isVisible() && !back->isVisible()); // drawn turning
    QVERIFY(!card->grab().isNull());
    turn->setCurrentTime(ContractFlipCard::kTurnMs);
    QCOMPARE(card->turn(), 1.0);
    QVERIFY(back->isVisible() && !front->isVisible());
    QVERIFY(card->showsBack());

    // Leaving turns it back to the front at once, from where it stands.
    card->pointerLeft();
    QCOMPARE(turn->state(), QAbstractAnimation::Running);
    QCOMPARE(turn->direction(), QAbstractAnimation::Backward);
    turn->setCurrentTime(0);
    QCOMPARE(card->turn(), 0.0);
    QVERIFY(front->isVisible() && !back->isVisible());

    // The perspective: half-way a face stands edge-on; a near edge is drawn
    // larger than the far one.
    const QTransform edge = ContractFlipCard::faceTransform(QSizeF(400, 200), M_PI / 2);
    QVERIFY(qAbs(edge.map(QPointF(0, 100)).x() - 200) < 0.5);
    const QTransform quarter = ContractFlipCard::faceTransform(QSizeF(400, 200), M_PI / 4);
    const double left = quarter.map(QPointF(0, 200)).y() - quarter.map(QPointF(0, 0)).y();
    const double right = quarter.map(QPointF(400, 200)).y() - quarter.map(QPointF(400, 0)).y();
    QVERIFY2(qAbs(left - right) > 5, qPrintable(QString("%1 %2").arg(left).arg(right)));
}

void TestPartnerHome::drawingsAtFixedPhases()
{
    using namespace progressdraw;
    // BV_KEEP_DRAWINGS=<folder> keeps each sample, enlarged, to look at.
    const QString keep = qEnvironmentVariable("BV_KEEP_DRAWINGS");
    int kept = 0;
    const auto render = [&keep, &kept](auto drawing, QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawing.paint(p, QSizeF(size));
        p.end();
        if (!keep.isEmpty()) {
            QImage shown(size * 3, QImage::Format_ARGB32_Premultiplied);
            shown.fill(Qt::white);
            QPainter s(&shown);
            s.drawImage(QRect(QPoint(0, 0), size * 3), image);
            s.end();
            shown.save(QDir(keep).filePath(QStringLiteral("drawing-%1.png").arg(++kept)));
        }
        return image;
    };
    const auto green = [](QRgb c) { return qAlpha(c) > 200 && qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c); };
    const auto grey = [](QRgb c) {
        return qAlpha(c) > 200 && qAbs(qRed(c) - qGreen(c)) < 20 && qAbs(qGreen(c) - qBlue(c)) < 20;
    };
    const auto transparent = [](QRgb c) { return qAlpha(c) < 8; };
    // The ring's radius is 63 on 142: the top of the stroke at y 8, the
    // right at x 134, the bottom at y 134, the left at x 8.
    const QSize ring(142, 142);

    // Progress 0: the track only (no arc, glow or head).
    const QImage none = render(ConfigurationRing{0, 0.25, true}, ring);
    QCOMPARE(none.pixel(71, 8), QColor(0xE5, 0xE7, 0xEB).rgba());
    QCOMPARE(none.pixel(134, 71), QColor(0xE5, 0xE7, 0xEB).rgba());
    QVERIFY(transparent(none.pixel(71, 30)));

    // No contract: a grey arc of the progress, no glow.
    const QImage greyArc = render(ConfigurationRing{0.5, 0.25, false}, ring);
    QCOMPARE(greyArc.pixel(134, 71), QColor(0xCB, 0xD5, 0xE1).rgba()); // clockwise from the top: the right side
    QCOMPARE(greyArc.pixel(8, 71), QColor(0xE5, 0xE7, 0xEB).rgba());   // not yet the left
    QVERIFY(transparent(greyArc.pixel(141, 71)));                      // no glow past the stroke

    // A contract at 0.25: green to the right, the glow beyond the stroke there.
    const QImage quarter = render(ConfigurationRing{0.25, 0.25, true}, ring);
    QVERIFY(green(quarter.pixel(100, 13)));
    QVERIFY(!transparent(quarter.pixel(140, 60))); // blurred glow outside the track
    QVERIFY(transparent(quarter.pixel(0, 71)));    // none at the left

    // 0.05: the configuration glow covers the sweep from the top, glowing
    // past the stroke there; the contract ring's stays 0.14 long.
    QVERIFY(qAbs(ConfigurationRing{0.05, 0, true}.glowLength() - 0.05 * 2 * M_PI) < 1e-9);
    QVERIFY(qAbs(ConfigurationRing{0.5, 0, true}.glowLength() - 0.14 * M_PI) < 1e-9);
    const QImage small = render(ConfigurationRing{0.05, 0.75, true}, ring);
    QVERIFY(qAlpha(small.pixel(73, 0)) > 0);  // glow beyond the track, at the arc's start
    QVERIFY(transparent(small.pixel(30, 0))); // none left of the top
    QCOMPARE(DurationRing::kGlowLength, 0.14);
    const QImage smallDuration = render(DurationRing{0.05, 0.75}, ring);
    QVERIFY(qAlpha(smallDuration.pixel(88, 1)) > 0); // around its end only

    // The bar at 1 % of 500: a 5-wide fill, the shine clipped to it.
    const PaymentBar bar{0.01, 0.5};
    QCOMPARE(bar.fillWidth(500), 5.0);
    QCOMPARE(bar.shineWidth(500), 28.0);
    const QImage barImage = render(bar, QSize(500, 12));
    QVERIFY(green(barImage.pixel(2, 6)) || qGreen(barImage.pixel(2, 6)) > 200);
    QCOMPARE(barImage.pixel(20, 6), QColor(0xE2, 0xE8, 0xF0).rgba()); // the shine is not drawn past the fill
    QCOMPARE(render(PaymentBar{0, 0.5}, QSize(500, 12)).pixel(2, 6), QColor(0xE2, 0xE8, 0xF0).rgba());
    const PaymentBar over{2, 0};
    const PaymentBar under{-1, 0};
    QCOMPARE(over.fillWidth(500), 500.0);
    QCOMPARE(under.fillWidth(500), 0.0);

    // The step border: the light part on the left at phase 0, at the top a
    // quarter later (clockwise).
    const QImage at0 = render(StepBorder{0}, QSize(42, 42));
    const QImage at25 = render(StepBorder{0.25}, QSize(42, 42));
    const auto lightness = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
    QVERIFY(lightness(at0.pixel(1, 21)) > lightness(at0.pixel(40, 21)) + 200);
    QVERIFY(lightness(at25.pixel(21, 1)) > lightness(at25.pixel(21, 40)) + 200);
    QVERIFY(transparent(at0.pixel(21, 21)));
    Q_UNUSED(grey);
}

void TestPartnerHome::everyStopShowsItsMark_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("the dashboard") << true;
    QTest::newRow("the request for a configuration") << false;
}

// Every stop Tab reaches in the partner's window, the frame's and the
// home's (its page that scrolls among them), shows where the focus is.
void TestPartnerHome::everyStopShowsItsMark()
{
    QFETCH(bool, linked);
    theme::watchFocus();
    Fixture f;
    if (linked)
        f.partner(40000, {});
    QWidget window;
    HomePage *page = openMainPage(f, window);
    PartnerHomePage *home = nullptr;
    QTRY_VERIFY((home = qobject_cast<PartnerHomePage *>(page->frame()->page()))
                && (linked ? home->dashboard() != nullptr : home->pendingView() != nullptr));
    QWidget *first = linked ? static_cast<QWidget *>(home->dashboard()->findChild<RefreshButton *>("homeRefresh"))
                            : home->pendingView()->requestField();
    QVERIFY(first);
    QCOMPARE(stopsWithoutMark(first).join(QStringLiteral(", ")), QString());
}

QTEST_MAIN(TestPartnerHome)
namespace {

struct PaintLog : QObject {
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

// A ring's glow reaches past the ring's area: its view keeps room for it all
// around, over the place the layout gives the ring; a step of the clock
// repaints the glow's box only, and only when the glow looks different.
void TestPartnerHome::ringsGlowInTheirRoomAndRepaintOnlyIt()
{
    Fixture f;
    f.partner(100000, RecordList{f.storedContract("brivane-kora.pdf")});
    QWidget window;
    HomePage *page = openMainPage(f, window);
    PartnerHomePage *home = nullptr;
    QTRY_VERIFY((home = qobject_cast<PartnerHomePage *>(page->frame()->page())) && home->dashboard());
    auto *config = home->dashboard()->findChild<ConfigurationRingView *>();
    auto *duration = home->dashboard()->findChild<DurationRingView *>();
    QVERIFY(config && duration);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(config->drawnValue() - config->drawing().progress) < 1e-9
                                 && config->drawnValue() > 0.05,
                             4000);
    // The fill's animation has ended (it goes once stopped).
    QTRY_VERIFY_WITH_TIMEOUT(config->findChildren<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(),
                             ConfigurationRingView::kFillMs * 3);
    QVERIFY(config->drawing().contractFound);

    QVariantAnimation *clock = home->model().shimmer();
    QTRY_COMPARE(home->model().shimmerClock()->state(), QAbstractAnimation::Running);
    home->model().shimmerClock()->pause();
    for (RingView *ring : {static_cast<RingView *>(config), static_cast<RingView *>(duration)}) {
        const QRect area = ring->ringArea();
        // Where the layout put the ring.
        QCOMPARE(ring->geometry().topLeft() + area.topLeft(), ring->slot()->geometry().topLeft());
        QCOMPARE(area.size(), ring->slot()->size());
        const QRect glow =
            ring == config ? config->drawing().movingArea(area.size()) : duration->drawing().movingArea(area.size());
        // The elapsed ring shows no glow before the contract's time runs.
        if (glow.isEmpty()) {
            QVERIFY(ring == duration && duration->drawing().progress <= 0);
            continue;
        }
        QVERIFY2(ring->rect().contains(glow.translated(area.topLeft())),
                 qPrintable(QStringLiteral("%1: glow %2,%3 %4x%5 in %6x%7")
                                .arg(ring->objectName())
                                .arg(glow.left())
                                .arg(glow.top())
                                .arg(glow.width())
                                .arg(glow.height())
                                .arg(ring->width())
                                .arg(ring->height())));
    }

    // Steps of the clock: only the configuration ring's glow repaints.
    PaintLog log;
    config->installEventFilter(&log);
    const QRect glow = config->drawing().movingArea(config->ringArea().size()).translated(config->ringArea().topLeft());
    for (int i = 0; i < 4 && log.painted.isEmpty(); ++i) {
        clock->setCurrentTime(clock->currentTime() + 120);
        drainEvents();
    }
    QVERIFY(!log.painted.isEmpty());
    QVERIFY(glow.contains(log.painted.boundingRect()));
    QVERIFY(log.painted.boundingRect().width() * log.painted.boundingRect().height()
            < config->width() * config->height() / 2);
    // A step too small to change the glow's look draws nothing: at the
    // pulse's height a millisecond changes it by far less than a step.
    clock->setCurrentTime(PartnerHomeModel::kShimmerMs / 4);
    drainEvents();
    log.painted = QRegion();
    clock->setCurrentTime(PartnerHomeModel::kShimmerMs / 4 + 1);
    drainEvents();
    QVERIFY(log.painted.isEmpty());
}

#include "tst_partner_home.moc"
