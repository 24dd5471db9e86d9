// The message board over the embedded store with its access rules: both
// sides, the dialog's checks, the writes (create, edit, withdrawal), the
// card's texts, the failures and the newest load winning.
#include "messages/notifications_model.h"
#include "messages/notifications_page.h"
#include "support/event_drain.h"
#include "support/page_fixture.h"
#include "support/policed_world.h"
#include "support/keyboard_mark.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The operator with two linked partners, p-a and p-b.
struct Board : PolicedWorld {
    // Two enterprises, each linked to its own partner, are created before the operator signs in,
    // so every test starts on the operator's side with both partners present. Only ent-a gets a
    // non-empty third argument.
    Board()
    {
        enterprise("ent-a", "Alpha", "commerce", "p-a");
        enterprise("ent-b", "Beta", "", "p-b");
        signInOperator();
    }

    // Keeps the model's order, so a comparison against a list also checks which messages the
    // current account sees and in what order.
    QStringList titles(NotificationsModel &model)
    {
        QStringList out;
        for (const NotificationMessage &m : model.messages())
            out << m.title;
        return out;
    }
    // Fails the test unless the load ends Ready. Tests that expect a failed load call
    // await(model.load()) directly instead.
    void reload(NotificationsModel &model)
    {
        await(model.load());
        QCOMPARE(model.state(), NotificationsModel::State::Ready);
    }
};

// Every draft gets the description "Texte" unless the caller overwrites it. With no targets and
// both flags false, a draft has no recipient, and check refuses it (see the "nobody" row).
NotificationsModel::Draft draft(const QString &title, const QStringList &targets, bool all = false, bool owner = false)
{
    NotificationsModel::Draft d;
    d.title = title;
    d.description = QStringLiteral("Texte");
    d.ticked = targets;
    d.allMembers = all;
    d.owner = owner;
    return d;
}

// The layout reparents the page into the window, so the page is destroyed with the Shown that
// holds it; tests scope a Shown in braces to switch accounts between views.
struct Shown {
    QWidget window;
    NotificationsPage *page;

    explicit Shown(PolicedWorld &w)
    {
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        page = new NotificationsPage(w.ctx);
        layout->addWidget(page);
        window.show();
        // Waits for either Ready or Failed, so a refused load also ends the wait;
        // partnerAndRefusedPages relies on this.
        QTRY_VERIFY_WITH_TIMEOUT(page->model().state() != NotificationsModel::State::Loading, 5000);
        // Lets the cards and labels built from the loaded model lay themselves out before any size
        // or visibility check.
        drainEvents();
    }
    // Only visible widgets named messageCard count, so a card that exists but is hidden is not
    // counted.
    QList<QWidget *> cards() const
    {
        QList<QWidget *> out;
        for (QWidget *c : page->findChildren<QWidget *>("messageCard"))
            if (c->isVisible())
                out << c;
        return out;
    }
};

} // namespace

class TestNotificationsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogChecks_data();
    void dialogChecks();
    void cardTexts();
    void createEditWithdraw();
    void partnerSides();
    void loadFailures();
    void newestLoadWins();
    void boardPage();
    void messageFormTabStops();
    void everyStopShowsItsMark();
    void partnerAndRefusedPages();
    void longWordsAndTheCardMenu();
    void quietCancelOnDeletion();
};

void TestNotificationsPage::dialogChecks_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QString>("refusal");
    const QString fill = QStringLiteral("Veuillez remplir le titre et la description");
    const QString recipient = QStringLiteral("Veuillez sélectionner au moins un destinataire");
    // A title of a space and a tab is treated as blank, so the check looks at trimmed text, not
    // just at emptiness.
    QTest::newRow("blank title") << " \t"
                                 << "d" << QStringList{"p-a"} << false << fill;
    QTest::newRow("blank description") << "t"
                                       << "  " << QStringList{"p-a"} << false << fill;
    QTest::newRow("nobody") << "t"
                            << "d" << QStringList{} << false << recipient;
    // The owner flag alone counts as a recipient: no partner ticked, yet no refusal.
    QTest::newRow("owner alone") << "t"
                                 << "d" << QStringList{} << true << QString();
    QTest::newRow("one partner") << "t"
                                 << "d" << QStringList{"p-a"} << false << QString();
}

void TestNotificationsPage::dialogChecks()
{
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QStringList, targets);
    QFETCH(bool, owner);
    QFETCH(QString, refusal);
    NotificationsModel::Draft d = draft(title, targets, false, owner);
    d.description = description;
    // check gives an optional refusal; value_or turns "no refusal" into an empty string, which
    // matches the rows whose expected refusal is QString().
    QCOMPARE(NotificationsModel::check(d).value_or(QString()), refusal);
}

void TestNotificationsPage::cardTexts()
{
    NotificationMessage m;
    m.targetPartnerIds = {"p-a", "p-b"};
    m.sendToAllEmployees = true;
    m.sendToOwner = true;
    // One line per kind of recipient, in the order partners (as a count), all members, owner; a
    // message with all three set gets all three lines.
    QCOMPARE(NotificationsModel::recipientLines(m),
             (QStringList{"Destinataires: 2 partenaire(s)", "Destinataires: Tous les membres",
                          "Destinataires: Propriétaire de l'entreprise"}));
    // The label keeps what follows the last '/', and a name without any '/' comes back unchanged.
    QCOMPARE(NotificationsModel::attachmentLabel("docs/a/plan.pdf"), QStringLiteral("plan.pdf"));
    QCOMPARE(NotificationsModel::attachmentLabel("note"), QStringLiteral("note"));
    QCOMPARE(NotificationsModel::dateText(*DateTime::local(2025, 3, 5, 14, 7)), QStringLiteral("05 Mar 2025, 14:07"));
    // Day and hour are zero-padded to two digits, and the month is an English three-letter
    // abbreviation.
    QCOMPARE(NotificationsModel::dateText(*DateTime::local(2025, 12, 25, 9, 0)), QStringLiteral("25 Dec 2025, 09:00"));
}

void TestNotificationsPage::createEditWithdraw()
{
    Board w;
    NotificationsModel model(w.ctx);
    w.reload(model);
    QVERIFY(!model.partnerSide());
    QCOMPARE(model.partners().size(), 2);
    QVERIFY(model.messages().isEmpty());

    // The title's surrounding spaces and a whitespace-only image URL are both cleaned on submit:
    // the stored title is "Bienvenue" and the image URL is absent.
    NotificationsModel::Draft d = draft(QStringLiteral("  Bienvenue "), {"p-a"});
    d.imageUrl = QStringLiteral("   ");
    await(model.submit(d));
    w.reload(model);
    QCOMPARE(w.titles(model), QStringList{"Bienvenue"});
    NotificationMessage stored = model.messages().first();
    QCOMPARE(stored.senderId, w.bossUid);
    QCOMPARE(stored.senderName, QStringLiteral("Brivane"));
    QVERIFY(!stored.imageUrl);
    QVERIFY(stored.attachments.isEmpty());
    // A new message has no updatedAt; only an edit sets it.
    QVERIFY(!stored.updatedAt);

    // Attachments set outside the dialog survive an edit.
    ValueMap data = w.t.read("notifications", stored.id);
    // Attachments are written straight into the stored document, since the dialog's draft has no
    // attachment field to set them.
    data.insert("attachments", ValueList{"docs/a/plan.pdf"});
    w.t.put("notifications", stored.id, data);
    w.reload(model);
    stored = model.messages().first();
    // Moving the clock one hour ahead makes updatedAt provably the edit's time rather than the
    // creation time: createdAt must stay at the old value.
    w.t.clock.advanceMilliseconds(3600 * 1000);
    NotificationsModel::Draft edit = NotificationsModel::Draft::of(stored);
    edit.title = QStringLiteral("Bienvenue à tous");
    // Adds p-b beside the p-a copied by Draft::of, giving {"p-a", "p-b"} as checked below.
    edit.tick("p-b", true);
    edit.allMembers = true;
    await(model.submit(edit));
    w.reload(model);
    QCOMPARE(model.messages().size(), 1);
    const NotificationMessage edited = model.messages().first();
    QCOMPARE(edited.id, stored.id);
    QCOMPARE(edited.createdAt, stored.createdAt);
    QCOMPARE(edited.updatedAt.value_or(DateTime()), w.t.clock.now());
    QCOMPARE(edited.attachments, QStringList{"docs/a/plan.pdf"});
    QCOMPARE(edited.targetPartnerIds, (QStringList{"p-a", "p-b"}));
    QVERIFY(edited.sendToAllEmployees);
    QCOMPARE(edited.title, QStringLiteral("Bienvenue à tous"));

    // Withdrawal keeps the document and sets isActive to false; the reload no longer lists it.
    await(model.withdraw(edited.id));
    w.reload(model);
    QVERIFY(model.messages().isEmpty());
    QCOMPARE(w.t.read("notifications", edited.id).value("isActive"), Value(false));
    // Even the partner it was sent to (p-a) no longer sees a withdrawn message.
    w.signIn("ent-a@owner.test");
    w.reload(model);
    QVERIFY(model.partnerSide());
    QVERIFY(model.messages().isEmpty());
}

void TestNotificationsPage::partnerSides()
{
    Board w;
    // ent-c's owner is a partner account without a partner record.
    w.enterprise("ent-c", "Sans fiche", "", QString(), true);
    NotificationsModel model(w.ctx);
    await(model.submit(draft(QStringLiteral("Pour A"), {"p-a"})));
    // The second message targets all members and the owner but no partner, so no partner side
    // should list it.
    await(model.submit(draft(QStringLiteral("Pour l'équipe"), {}, true, true)));
    w.reload(model);
    QCOMPARE(model.messages().size(), 2);

    w.signIn("ent-a@owner.test");
    w.reload(model);
    QVERIFY(model.partnerSide());
    // ent-a sees only the message that ticked p-a, and the partner side gets no partner list.
    QCOMPARE(w.titles(model), QStringList{"Pour A"});
    QVERIFY(model.partners().isEmpty());
    w.signIn("ent-b@owner.test");
    w.reload(model);
    // Neither message ticked p-b, so ent-b's board is empty.
    QVERIFY(model.messages().isEmpty());
    w.signIn("ent-c@owner.test");
    w.reload(model);
    QVERIFY(model.partnerSide());
    // A partner account with no partner record still loads Ready (reload asserts it), on the
    // partner side and with an empty board.
    QVERIFY(model.messages().isEmpty());
}

void TestNotificationsPage::loadFailures()
{
    Board w;
    NotificationsModel model(w.ctx);
    // Another enterprise's owner in enterprise mode may not list the board:
    // it is not that enterprise's, which sees it empty, not refused.
    await(model.submit(draft(QStringLiteral("Pour A"), {"p-a"})));
    w.enterprise("own", "Maison", "bois");
    w.signIn("own@owner.test");
    await(model.load());
    // The error text is printed if the load is not Ready.
    QVERIFY2(model.state() == NotificationsModel::State::Ready, qPrintable(model.error()));
    QVERIFY(model.messages().isEmpty());
    QVERIFY(!model.partnerSide());
    // The operator's own read refused is a failure.
    w.signInOperator();
    // Refusal is switched back off after the check, so the later steps are not stopped at the
    // message read.
    w.refuse("notifications", true);
    await(model.load());
    QCOMPARE(model.state(), NotificationsModel::State::Failed);
    QVERIFY2(model.error().startsWith("Exception: Erreur lors de la récupération des messages: "),
             qPrintable(model.error()));
    w.refuse("notifications", false);

    // A failed account check is a failed load.
    w.signInOperator();
    // The Utilisateurs collection is the one read by the account check.
    w.refuse("Utilisateurs", true);
    await(model.load());
    QCOMPARE(model.state(), NotificationsModel::State::Failed);
    QVERIFY(model.error().contains("store offline"));
    // A failed partners read is not (the account check reads partner
    // records first).
    int partnerReads = 0;
    // Counting Partenaires reads: the first (the account check) succeeds and only the second (the
    // partner list) fails. The reload below must still end Ready, so from here on that is the only
    // refusal.
    w.db->refusalFor = [&](const QString &c) {
        return c == "Partenaires" && ++partnerReads == 2 ? std::optional<Failure>(Failure::database("unavailable", "x"))
                                                         : std::optional<Failure>();
    };
    w.reload(model);
    // Both reads happened, and the load stayed Ready with an empty partner list.
    QCOMPARE(partnerReads, 2);
    QVERIFY(model.partners().isEmpty());
    w.refuse("Partenaires", false);

    await(w.auth->signOut());
    await(model.load());
    // Signed out, the load fails with the not-connected message rather than a store error.
    QCOMPARE(model.error(), QStringLiteral("Exception: Utilisateur non connecté"));
}

void TestNotificationsPage::newestLoadWins()
{
    Board w;
    NotificationsModel model(w.ctx);
    // The first load's message read waits and then fails; the second's
    // answers at once.
    int calls = 0;
    int checks = 0;
    // Only the first notifications read is delayed, by 1000 ms; every later read answers at once.
    w.db->delayFor = [&](const QString &c) { return c == "notifications" && ++calls == 1 ? 1000 : 0; };
    // The second load's read is checked at once (check 1), so check 2 is the first load's delayed
    // read, which is refused.
    w.db->refusalFor = [&](const QString &c) {
        return c == "notifications" && ++checks == 2 ? std::optional<Failure>(Failure::database("unavailable", "late"))
                                                     : std::optional<Failure>();
    };
    // Not awaited: the QTRY below waits until its read has started, so the second load is
    // certainly issued after it.
    model.load();
    QTRY_COMPARE(calls, 1);
    await(model.load());
    QVERIFY2(model.state() == NotificationsModel::State::Ready, qPrintable(model.error()));
    // The late failure arrives after its 1000 ms delay, well within the 3 s allowed.
    QTRY_COMPARE_WITH_TIMEOUT(checks, 2, 3000);
    // What the first load's failure hands to the event loop has run.
    QVERIFY(w.db->waitQuiet());
    // The older load's failure is dropped; the state set by the newer load stands.
    QCOMPARE(model.state(), NotificationsModel::State::Ready);
}

void TestNotificationsPage::boardPage()
{
    Board w;
    Shown shown(w);
    // An empty board shows the noMessage placeholder, and the operator's model allows writes.
    QVERIFY(shown.page->findChild<QWidget *>("noMessage")->isVisible());
    QVERIFY(shown.page->model().writes());
    QVERIFY(shown.page->findChild<QPushButton *>("newMessage")->isVisible());
    click(shown.page, "newMessage");
    DialogSheet *sheet = waitSheet(shown.page, "messageDialog");
    QVERIFY(sheet);
    drainEvents();
    // An empty result from secondaryLookFault means the cancel button passes its check.
    QCOMPARE(secondaryLookFault(sheet, sheet->findChild<QPushButton *>("cancelMessage")), QString());
    // One partner checkbox per linked partner of Board: p-a and p-b.
    QCOMPARE(sheet->findChildren<QCheckBox *>("partnerChoice").size(), 2);
    sheet->findChild<QLineEdit *>("messageTitleField")->setText("Maintenance");
    sheet->findChild<QPlainTextEdit *>("messageDescriptionField")->setPlainText("Samedi matin");
    // No recipient: refused on the open dialog.
    click(sheet, "sendMessage");
    QTRY_VERIFY(snackTexts().contains("Veuillez sélectionner au moins un destinataire"));
    // The refusal leaves the dialog open, so the fields typed above are kept for the next try.
    QVERIFY(sheet->isVisible());
    sheet->findChild<QCheckBox *>("sendToOwner")->setChecked(true);
    // A second press while the write runs is ignored.
    w.db->delayFor = [](const QString &c) { return c == "notifications" ? 150 : 0; };
    QPushButton *send = sheet->findChild<QPushButton *>("sendMessage");
    QTest::mouseClick(send, Qt::LeftButton);
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleSheet(shown.page, "messageDialog"), 5000);
    QTRY_VERIFY(snackTexts().contains("Message envoyé"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.cards().size(), 1, 5000);
    // The delay is removed before the direct query, so that read answers at once.
    w.db->delayFor = [](const QString &) { return 0; };
    QCOMPARE(await(w.t.database->query(Query("notifications"))).size(), 1);
    QWidget *card = shown.cards().first();
    QCOMPARE(card->findChild<QLabel *>("messageDate")->text(), QStringLiteral("10 Mar 2025, 09:30"));
    QCOMPARE(card->findChild<QLabel *>("recipientLine")->text(),
             QStringLiteral("Destinataires: Propriétaire de l'entreprise"));
    // The operator's card carries the menu; on the partner side it is absent.
    QVERIFY(card->findChild<QToolButton *>("messageMenu"));
}

// Tab reaches every field of a message and every recipient, in order,
// then the buttons.
void TestNotificationsPage::messageFormTabStops()
{
    Board w;
    Shown shown(w);
    click(shown.page, "newMessage");
    DialogSheet *sheet = waitSheet(shown.page, "messageDialog");
    QVERIFY(sheet);
    // The two partnerChoice stops are the two partner checkboxes, which have no visible label of
    // their own in this walk.
    QCOMPARE(tabWalk(sheet->findChild<QLineEdit *>("messageTitleField")),
             (QStringList{"Titre", "Description", "URL de l'image (optionnel)",
                          "Envoyer au propriétaire de l'entreprise", "Envoyer à tous les membres", "partnerChoice",
                          "partnerChoice", "Annuler", "Envoyer"}));
    // Closes the dialog without sending anything.
    sheet->reject();
}

// Every stop Tab reaches on the board with a message shows where the
// focus is: the page that scrolls, the buttons, the card's menu.
void TestNotificationsPage::everyStopShowsItsMark()
{
    theme::watchFocus();
    Board w;
    {
        NotificationsModel model(w.ctx);
        await(model.submit(draft(QStringLiteral("Maintenance"), {"p-a"})));
    }
    Shown shown(w);
    QTRY_COMPARE(shown.cards().size(), 1);
    auto *first = shown.page->findChild<QPushButton *>("newMessage");
    QVERIFY(first);
    // stopsWithoutMark names each stop lacking a focus mark; joining an empty list gives the empty
    // string.
    QCOMPARE(stopsWithoutMark(first).join(QStringLiteral(", ")), QString());
}

void TestNotificationsPage::partnerAndRefusedPages()
{
    Board w;
    NotificationsModel writer(w.ctx);
    NotificationsModel::Draft d = draft(QStringLiteral("Pour A"), {"p-a"});
    // The image URL points at port 1 of the local host; the card must still carry a messageImage
    // widget, and the image itself is never waited for.
    d.imageUrl = QStringLiteral("https://127.0.0.1:1/none.png");
    await(writer.submit(d));
    {
        w.signIn("ent-a@owner.test");
        Shown shown(w);
        QTRY_COMPARE(shown.cards().size(), 1);
        // On the partner side there is no way to write: no new-message button and no card menu.
        QVERIFY(!shown.page->findChild<QPushButton *>("newMessage")->isVisible());
        QVERIFY(!shown.page->findChild<QToolButton *>("messageMenu"));
        QVERIFY(shown.cards().first()->findChild<QWidget *>("messageImage"));
    }
    {
        // The owner of an enterprise that is not the operator's: the board is
        // empty and nothing offers a message it could not send.
        w.enterprise("own", "Maison", "bois");
        w.signIn("own@owner.test");
        Shown shown(w);
        QCOMPARE(shown.page->model().state(), NotificationsModel::State::Ready);
        QVERIFY(shown.page->findChild<QWidget *>("noMessage")->isVisible());
        // writes() is false, so the new-message button hides, while refresh stays offered.
        QVERIFY(!shown.page->model().writes());
        QVERIFY(!shown.page->findChild<QPushButton *>("newMessage")->isVisible());
        QVERIFY(shown.page->findChild<QPushButton *>("refreshMessages")->isVisible());
    }
    {
        w.signInOperator();
        w.refuse("notifications", true);
        Shown shown(w);
        QCOMPARE(shown.page->model().state(), NotificationsModel::State::Failed);
        auto *error = shown.page->findChild<QLabel *>("loadError");
        QVERIFY(error->isVisible());
        // The label shows the same text as the model's error, prefix included.
        QVERIFY(error->text().startsWith("Exception: Erreur lors de la récupération des messages: "));
        QVERIFY(shown.page->findChild<QPushButton *>("retryLoad")->isVisible());
        // Under the large red error icon, in a framed panel.
        QVERIFY(shown.page->findChild<QWidget *>("loadErrorIcon")->isVisible());
        QVERIFY(shown.page->findChild<QWidget *>("loadErrorPanel")->styleSheet().contains("border"));
    }
}

void TestNotificationsPage::longWordsAndTheCardMenu()
{
    Board w;
    NotificationsModel writer(w.ctx);
    // 200 letters with no break point, so only wrapping inside the word can keep the card within
    // the page.
    const QString word(200, u'x');
    NotificationsModel::Draft d = draft(word, {"p-a"});
    d.description = QStringLiteral("Début ") + word + QStringLiteral(" fin");
    await(writer.submit(d));
    Shown shown(w);
    QTRY_COMPARE(shown.cards().size(), 1);
    QWidget *card = shown.cards().first();
    // One long word wraps inside the card: the page keeps its width and the
    // menu stays on screen.
    QTRY_VERIFY(card->width() <= shown.page->width());
    auto *menuButton = card->findChild<QToolButton *>("messageMenu");
    // The menu button's right edge, mapped into window coordinates, must not pass the window's
    // width.
    QVERIFY(menuButton->mapTo(&shown.window, QPoint(menuButton->width(), 0)).x() <= shown.window.width());
    // The wrapped title must be more than twice as tall as the single-line date.
    QVERIFY(card->findChild<QLabel *>("messageTitle")->height()
            > 2 * card->findChild<QLabel *>("messageDate")->height());

    // The ⋮ alone: without its icon the button draws nothing (no drop-down
    // arrow beside it).
    menuButton->setIcon(QIcon());
    const QImage bare = menuButton->grab().toImage();
    // Counts every pixel that differs from the top-left one; zero means the grab is a single flat
    // colour.
    int marks = 0;
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x)
            marks += bare.pixel(x, y) != bare.pixel(0, 0);
    QCOMPARE(marks, 0);

    // "Supprimer" in red, under the pointer too; the entry under the
    // pointer on a pale grey, never the system's blue with a white label.
    QMenu *menu = menuButton->menu();
    QAction *remove = menu->findChild<QAction *>("delete");
    QAction *edit = menu->findChild<QAction *>("edit");
    QVERIFY(remove && edit);
    menu->ensurePolished();
    menu->adjustSize();
    // Pixel counts over one entry's rectangle: strongly red, clearly blue (blue over red by 40 and
    // over green by 10), light (lightness 230 or more) and dark (under 90).
    struct Drawn {
        int red = 0, blue = 0, light = 0, dark = 0;
    };
    const auto look = [menu](QAction *hovered, QAction *item) {
        // A null action leaves no entry under the pointer.
        menu->setActiveAction(hovered);
        const QImage drawn = menu->grab().toImage();
        const QRect r = menu->actionGeometry(item);
        Drawn d;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                d.red += c.red() > 150 && c.green() < 110 && c.blue() < 110;
                d.blue += c.blue() > c.red() + 40 && c.blue() > c.green() + 10;
                d.light += c.lightness() >= 230;
                d.dark += c.lightness() < 90;
            }
        return d;
    };
    // The delete entry is checked both unhovered and hovered: red text in both cases, no blue
    // pixel in either.
    for (QAction *hovered : {static_cast<QAction *>(nullptr), remove}) {
        const Drawn d = look(hovered, remove);
        QVERIFY(d.red > 0);
        QCOMPARE(d.blue, 0);
    }
    const Drawn hoveredEdit = look(edit, edit);
    QCOMPARE(hoveredEdit.blue, 0);
    QVERIFY(hoveredEdit.dark > 0);
    // More than half the hovered edit entry must be light; for a 120×30 entry, that means over
    // 1800 light pixels, with some dark pixels for the label.
    QVERIFY(hoveredEdit.light > menu->actionGeometry(edit).width() * menu->actionGeometry(edit).height() / 2);
}

void TestNotificationsPage::quietCancelOnDeletion()
{
    Board w;
    NotificationsModel writer(w.ctx);
    await(writer.submit(draft(QStringLiteral("Maintenance"), {"p-a"})));
    Shown shown(w);
    QTRY_COMPARE(shown.cards().size(), 1);
    auto *menuButton = shown.cards().first()->findChild<QToolButton *>("messageMenu");
    // Triggering the delete action opens a confirmation sheet rather than deleting at once.
    menuButton->menu()->findChild<QAction *>("delete")->trigger();
    DialogSheet *sheet = waitSheet(shown.page, "deleteMessageDialog");
    QVERIFY(sheet);
    drainEvents();
    QCOMPARE(secondaryLookFault(sheet, sheet->findChild<QPushButton *>("cancelDelete")), QString());
    // Rejecting the sheet closes it without deleting.
    sheet->reject();
}

QTEST_MAIN(TestNotificationsPage)
#include "tst_notifications_page.moc"
