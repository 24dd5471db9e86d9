// The founders page driven through its own widgets over the embedded store
// with real local accounts and the access rules, a folder object store and
// a folder image host: the cards and figures for the owner and, locked,
// for a founder; the member dialogs and the logins they make; removal,
// after which the removed founder cannot sign in; payouts; documents;
// photos; details; the report.
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "base/program_command.h"
#include "documents/pdf_export_service.h"
#include "founders/founder_card.h"
#include "founders/founders_page.h"
#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/expandable_row.h"
#include "kit/plain_tip.h"
#include "kit/remote_picture.h"
#include "kit/window_size.h"
#include "rules/access_policy.h"
#include "rules/founder_balances.h"
#include "services/r2_service.h"
#include "shell/main_window.h"
#include "support/embedded_data.h"
#include "support/page_waits.h"
#include "support/record_fixtures.h"
#include "support/test_backends.h"
#include "support/event_drain.h"
#include "support/keyboard_mark.h"
#include "support/tab_walk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kInitialPassword = QStringLiteral("48213570");

struct World : EmbeddedData {
    UiContext ctx;
    QString ownerUid;
    QStringList opened;

    World() : EmbeddedData(QStringLiteral("ent1"))
    {
        t.backends.settings.initialPassword = kInitialPassword;
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
        ctx.openExternal = [this](const QUrl &url) {
            opened << url.toString();
            return true;
        };
        t.clock.set(*DateTime::local(2025, 3, 7, 10, 0));
        ownerUid =
            await(accounts->createUserApart(QStringLiteral("owner@taldrin.test"), QStringLiteral("secret-owner")));
        signIn(QStringLiteral("owner@taldrin.test"), QStringLiteral("secret-owner"));
    }

    void signIn(const QString &email, const QString &password)
    {
        if (auth->isSignedIn())
            await(auth->signOut());
        await(auth->signInWithEmailAndPassword(email, password));
    }

    // The enterprise "ent1" of the owner with its people and partners.
    void store(const QList<Employee> &team, const QList<Partner> &partners = {})
    {
        ValueList elements;
        for (const Employee &e : team)
            elements.append(employeeElement(e));
        t.put("Entreprises", "ent1", ValueMap{{"userId", ownerUid}, {"name", "Taldrin"}, {"employees", elements}});
        t.put("Utilisateurs", ownerUid, ValueMap{{"email", "owner@taldrin.test"}, {"entrepriseId", "ent1"}});
        for (const Partner &p : partners)
            t.put("Partenaires", p.id, p.toMap());
    }

    QList<Employee> people()
    {
        QList<Employee> out;
        const Value employees = t.read("Entreprises", "ent1").value("employees");
        for (const Value &v : employees.toList())
            out.append(Employee::fromMap(v.toMap(), v.toMap().value("id").toText()));
        return out;
    }
    std::optional<Employee> stored(const QString &id)
    {
        for (const Employee &e : people())
            if (e.id == id)
                return e;
        return std::nullopt;
    }
    int logins()
    {
        QSqlQuery q = t.store->prepare(QStringLiteral("SELECT COUNT(*) FROM accounts"));
        t.store->exec(q);
        q.next();
        return q.value(0).toInt();
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = t.dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
};

Employee founder(const QString &id, const QString &name, std::optional<double> share)
{
    Employee e = teamMember(id, name, share);
    e.position = QStringLiteral("Associé");
    return e;
}

// The worked example: A, B, C and the product founder at 30, 30, 20 and
// 20 %, and one partner managed by A, introduced by an outside person,
// that paid 100,000 and 50,000.
Partner workedPartner()
{
    Partner p =
        partnerOf("p1", "Kadi", "Kadi SARL", 3,
                  {partnerPayment(100000, "2025-01-10T10:00:00"), partnerPayment(50000, "2025-03-10T10:00:00")});
    p.projectManagerId = "a";
    p.referrerName = "Moussa Diop";
    return p;
}
QList<Employee> workedFounders()
{
    return {founder("a", "Awa", 30), founder("b", "Bakary", 30), founder("c", "Coumba", 20),
            founder("br", "Brivane", 20)};
}

template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w ? w->findChild<T *>(name) : nullptr;
    if (!c)
        qWarning() << "missing" << name;
    return c;
}

void click(QWidget *w, const QString &name) { QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton); }

// The texts of the notices shown anywhere.
QStringList notices()
{
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QLabel *l : top->findChildren<QLabel *>(QStringLiteral("snackBar")))
            out << l->text();
    return out;
}
bool noticeShown(const QString &text)
{
    return settle([&] { return notices().contains(text); });
}

struct Page {
    World &w;
    std::unique_ptr<FoundersPage> page;
    explicit Page(World &world) : w(world)
    {
        page = std::make_unique<FoundersPage>(w.ctx);
        page->documentFolder = w.t.dir.filePath(QStringLiteral("copies"));
        QDir().mkpath(page->documentFolder);
        page->openFile = [this](const QString &path) {
            w.opened << path;
            return true;
        };
        page->resize(1280, 900);
        page->show();
        settle([this] { return page->model().state() != FoundersModel::State::Loading; });
    }
    QWidget *card(const QString &id) { return page->card(id); }
    ExpandableRow *open(const QString &id)
    {
        settle([&] { return qobject_cast<ExpandableRow *>(card(id)) != nullptr; });
        auto *row = qobject_cast<ExpandableRow *>(card(id));
        if (row)
            row->setExpanded(true, false);
        return row;
    }
    // Names email through the add dialog once that address has a login of
    // its own ("login"), was named and removed ("removed"), or was named
    // with random first passwords by a run that ended before the founder's
    // row was stored ("cut short"); the owner's sheet about that login, or
    // none.
    DialogSheet *nameWithALogin(const QString &before, const QString &email)
    {
        FoundersModel &model = page->model();
        if (before == QLatin1String("login") && await(w.accounts->createUserApart(email, "secret-other")).isEmpty())
            return nullptr;
        if (before == QLatin1String("cut short")) {
            w.t.backends.settings.initialPassword.clear();
            if (!await(w.auth->createFounderAccount(email, QStringLiteral("ent1"))).login)
                return nullptr;
        }
        if (before == QLatin1String("removed")) {
            if (!await(model.addFounder({"Ex", "", "77", email, "10"})) || !model.takeNewLogin())
                return nullptr;
            await(model.removeFounder(model.founders().last()));
        }
        click(page.get(), "addFounderButton");
        DialogSheet *s = waitSheet(page.get(), "memberDialog");
        if (!s)
            return nullptr;
        child<QLineEdit>(s, "memberName")->setText("Nommée");
        child<QLineEdit>(s, "memberContact")->setText("77");
        child<QLineEdit>(s, "memberEmail")->setText(email);
        click(s, "memberSave");
        return waitSheet(page.get(), "existingLoginDialog");
    }
    QString text(QWidget *in, const QString &name)
    {
        auto *l = child<QLabel>(in, name);
        return l ? l->text() : QString();
    }
    // Waits for a write and the reload after it: the condition met and
    // the dialog closed (it closes once the page has reloaded).
    bool reloaded(std::function<bool()> ready)
    {
        return settle([&] {
            if (!ready())
                return false;
            for (DialogSheet *s : page->window()->findChildren<DialogSheet *>())
                if (s->isVisible())
                    return false;
            return true;
        });
    }
};

// A label's text as it reads: a command kept whole on its line joins its
// words with no-break spaces and its hyphens with word joiners.
QString readAs(QString text) { return text.remove(QChar(0x2060)).replace(QChar(0x00A0), u' '); }

// The lines a wrapped label lays its text out in, at its width (or at
// another).
QStringList wrappedLines(const QLabel *label, int width = -1)
{
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width < 0 ? label->contentsRect().width() : width);
        lines << readAs(label->text().mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

QStringList buttonTexts(QWidget *w)
{
    QStringList out;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->objectName() == "payButton" || b->objectName() == "editButton" || b->objectName() == "deleteButton")
            out << b->text() + (b->isEnabled() ? "" : "(off)");
    return out;
}

} // namespace

class TestFoundersPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<DialogSheet *>(top))
                top->deleteLater();
        drainEvents();
    }

    void cardsAndFiguresForTheOwner()
    {
        World w;
        Employee a = founder("a", "Awa", 25);
        a.payments = {ValueMap{{"id", "1"}, {"amount", -30000}, {"isManual", true}},
                      ValueMap{{"id", "2"}, {"amount", -20000}, {"isManual", true}},
                      ValueMap{{"id", "3"}, {"amount", -99999}, {"isManual", false}}};
        Employee b = founder("b", "Bakary", std::nullopt);
        b.position.reset();
        Employee salaried = teamMember("s", "Salarié", std::nullopt, false);
        // 800,000 paid: each of the two eligible founders is due 5 %, 40,000.
        Partner p = partnerOf("p1", "Kadi", "Kadi SARL", 3, {partnerPayment(800000, "2025-01-10T10:00:00")});
        w.store({a, salaried, b, founder("br", " Brivane ", 50)}, {p});
        // The partner record linked to the enterprise: its project.
        Partner own = partnerOf("own", "Fatou", "  ", 5, {partnerPayment(100000.6, "2025-03-06T10:00:00")});
        own.enterpriseId = "elsewhere";
        own.partnerEnterpriseId = "ent1";
        own.amount = 150000;
        own.plan = "2_years";
        own.createdAt = *DateTime::local(2025, 3, 5, 9, 0);
        w.t.put("Partenaires", own.id, own.toMap());

        Page page(w);
        QCOMPARE(page.page->model().state(), FoundersModel::State::Ready);
        QCOMPARE(page.text(page.page.get(), "foundersTopBarSubtitle"), QStringLiteral("3 fondateur(s)"));
        QCOMPARE(child<QPushButton>(page.page.get(), "reportButton")->text(), QStringLiteral("Rapport fondateurs"));
        QCOMPARE(page.text(page.page.get(), "projectTitle"), QStringLiteral("Fatou"));
        QCOMPARE(page.text(page.page.get(), "projectStart"), QStringLiteral("5 mars 2025"));
        QCOMPARE(page.text(page.page.get(), "projectTarget"), QStringLiteral("À déterminer"));
        QCOMPARE(page.text(page.page.get(), "projectPlan"), QStringLiteral("2 ans"));
        QCOMPARE(page.text(page.page.get(), "projectRemaining"), QStringLiteral("49999 F CFA"));

        QVERIFY(!page.card("s"));
        QCOMPARE(page.text(page.card("a"), "shareBadge"), QStringLiteral("25.0% parts"));
        QCOMPARE(page.text(page.card("b"), "shareBadge"), QStringLiteral("—"));
        QCOMPARE(buttonTexts(page.card("a")), (QStringList{"Payer", "Modifier", "Supprimer"}));
        ExpandableRow *row = page.open("a");
        QVERIFY(row && row->body());
        QCOMPARE(page.text(row, "dueValue"), QStringLiteral("40k F CFA"));
        QCOMPARE(page.text(row, "paidValue"), QStringLiteral("50k F CFA"));
        QCOMPARE(page.text(row, "balanceValue"), QStringLiteral("0 F CFA"));
        // A founder without documents shows no heading.
        QVERIFY(!row->findChild<QLabel *>("documentsHeading"));

        // The product founder: no payout, and no payment figures.
        QCOMPARE(buttonTexts(page.card("br")), (QStringList{"Modifier", "Supprimer"}));
        ExpandableRow *product = page.open("br");
        QVERIFY(child<QLabel>(product, "paymentsNotApplicable"));
        QVERIFY(!product->findChild<QLabel *>("dueValue"));
    }

    // "Ajouter" with the address of a founder already listed (any capitals,
    // blanks around it) changes nothing of that founder: the sheet stays
    // open with what was typed and says, in French, whose address it is and
    // where to change it.
    void addressOfAnotherFounderIsRefused()
    {
        World w;
        Employee kofi = founder("k", "Kofi Mensah", 20);
        kofi.position = QStringLiteral("Directeur technique");
        kofi.email = QStringLiteral("kofi@taldrin.test");
        w.store({founder("a", "Awa", 60), kofi}, {workedPartner()});
        Page page(w);
        const QList<Employee> before = w.people();
        const int logins = w.logins();
        click(page.page.get(), "addFounderButton");
        DialogSheet *s = waitSheet(page.page.get(), "memberDialog");
        QVERIFY(s);
        child<QLineEdit>(s, "memberName")->setText("Doublon Test");
        child<QLineEdit>(s, "memberPosition")->setText("Stagiaire");
        child<QLineEdit>(s, "memberContact")->setText("78");
        child<QLineEdit>(s, "memberEmail")->setText(" Kofi@Taldrin.TEST ");
        child<QLineEdit>(s, "memberShare")->setText("7");
        click(s, "memberSave");
        QVERIFY(noticeShown(FoundersModel::alreadyListed(kofi, QStringLiteral("Kofi@Taldrin.TEST"))));
        QVERIFY(notices().join(u'|').contains(QStringLiteral("«\u00A0Kofi Mensah\u00A0»")));
        QVERIFY(s->isVisible());
        QCOMPARE(child<QLineEdit>(s, "memberName")->text(), QStringLiteral("Doublon Test"));
        QCOMPARE(w.people(), before);
        QCOMPARE(w.logins(), logins);
        QCOMPARE(page.text(page.page.get(), "foundersTopBarSubtitle"), QStringLiteral("2 fondateur(s)"));
        s->reject();
    }

    void focusComesBackToTheAddButton_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("without an e-mail") << QString();
        QTest::newRow("with an e-mail, its first password shown") << QStringLiteral("binta@taldrin.test");
    }

    // "Ajouter un fondateur" reached and pressed by the keyboard, the form
    // filled and sent with Return: once the list has reloaded and the sheets
    // have closed by the keyboard, the focus and its mark are back on the
    // (rebuilt) "Ajouter un fondateur", so that Space opens the form again.
    void focusComesBackToTheAddButton()
    {
        QFETCH(QString, email);
        theme::install();
        World w;
        w.store({founder("a", "Awa", 60)});
        Page page(w);
        auto *report = child<QPushButton>(page.page.get(), "reportButton");
        QCOMPARE(tabWalk(report, 1), (QStringList{"Rapport fondateurs", "Ajouter un fondateur"}));
        QPointer<QWidget> add = QApplication::focusWidget();
        QVERIFY(keyMarked(add));
        QTest::keyClick(add, Qt::Key_Space);
        // Closed sheets are deleted later: they are followed by guarded pointers.
        QPointer<DialogSheet> s = waitSheet(page.page.get(), "memberDialog");
        QVERIFY(s);
        QApplication::setActiveWindow(s);
        child<QLineEdit>(s, "memberName")->setText("Binta Fall");
        child<QLineEdit>(s, "memberContact")->setText("77");
        child<QLineEdit>(s, "memberEmail")->setText(email);
        auto *share = child<QLineEdit>(s, "memberShare");
        share->setText("10");
        share->setFocus(Qt::TabFocusReason);
        QTest::keyClick(share, Qt::Key_Return);
        QVERIFY(settle([&] { return w.people().size() == 2 && (!s || !s->isVisible()); }));
        if (!email.isEmpty()) {
            QPointer<DialogSheet> shown = waitSheet(page.page.get(), "firstPasswordDialog");
            QVERIFY(shown);
            QApplication::setActiveWindow(shown);
            auto *done = child<QPushButton>(shown, "firstPasswordDone");
            done->setFocus(Qt::TabFocusReason);
            QTest::keyClick(done, Qt::Key_Space);
            QTRY_VERIFY(!shown || !shown->isVisible());
        }
        auto *again = child<QPushButton>(page.page.get(), "addFounderButton");
        QVERIFY(again && !add); // the list was built again
        QTRY_COMPARE(QApplication::focusWidget(), again);
        QVERIFY(keyMarked(again));
        QTest::keyClick(again, Qt::Key_Space);
        QVERIFY(waitSheet(page.page.get(), "memberDialog"));
    }

    // A founder added with blanks around its e-mail gets a login for the
    // trimmed address; signed in, it sees the figures with every action
    // locked.
    void addedFounderSignsInLocked()
    {
        World w;
        w.store({founder("a", "Awa", 100)}, {workedPartner()});
        Page page(w);
        click(page.page.get(), "addFounderButton");
        DialogSheet *s = waitSheet(page.page.get(), "memberDialog");
        QVERIFY(s);
        child<QLineEdit>(s, "memberName")->setText("Binta Fall");
        child<QLineEdit>(s, "memberEmail")->setText(" binta@taldrin.test ");
        child<QLineEdit>(s, "memberShare")->setText("12,5");
        // Without a contact nothing happens.
        click(s, "memberSave");
        drainEvents();
        QVERIFY(s->isVisible());
        QCOMPARE(w.people().size(), 1);
        child<QLineEdit>(s, "memberContact")->setText("+221 70 111 22 33");
        click(s, "memberSave");
        // The login's first password is shown once to the owner.
        DialogSheet *password = waitSheet(page.page.get(), "firstPasswordDialog");
        QVERIFY(password);
        QCOMPARE(child<QLineEdit>(password, "firstPassword")->text(), kInitialPassword);
        click(password, "firstPasswordDone");
        QVERIFY(page.reloaded([&] { return page.page->model().founders().size() == 2; }));
        const Employee added = page.page->model().founders().last();
        QCOMPARE(added.email, std::optional<QString>("binta@taldrin.test"));
        QCOMPARE(added.sharePercentage, std::optional<double>());
        QCOMPARE(added.enterpriseId, QStringLiteral("ent1"));
        QCOMPARE(added.position, std::optional<QString>());
        QCOMPARE(w.logins(), 2);
        // Its password handed over with its row, that login is no longer
        // one for a naming to finish: named again, it enters as before.
        const FounderNaming again = await(w.auth->createFounderAccount("binta@taldrin.test", "ent1"));
        QVERIFY(again.entersAlready && !again.login && !again.passwordLost);

        // An address that already has a login: a pending profile.
        const QString other = await(w.accounts->createUserApart("deja@ailleurs.test", "secret-other"));
        QVERIFY(!other.isEmpty());
        click(page.page.get(), "addFounderButton");
        s = waitSheet(page.page.get(), "memberDialog");
        child<QLineEdit>(s, "memberName")->setText("Déjà Inscrit");
        child<QLineEdit>(s, "memberContact")->setText("77");
        child<QLineEdit>(s, "memberEmail")->setText("Deja@Ailleurs.test");
        click(s, "memberSave");
        // The owner is shown, once, the code that opens the place waiting
        // for that login; the list marks the founder as waiting.
        DialogSheet *waiting = waitSheet(page.page.get(), "existingLoginDialog");
        QVERIFY(waiting);
        bool named = false;
        for (QLabel *l : waiting->findChildren<QLabel *>())
            named = named || l->text().contains(QStringLiteral("Deja@Ailleurs.test"));
        QVERIFY(named);
        const QString code = child<QLineEdit>(waiting, "founderCode")->text();
        QCOMPARE(code.size(), 19);
        click(waiting, "existingLoginDone");
        QVERIFY(page.reloaded([&] { return page.page->model().founders().size() == 3; }));
        const ValueMap pending = w.t.read("Utilisateurs", "deja@ailleurs.test");
        QCOMPARE(pending.value("pendingUid"), Value(true));
        QCOMPARE(pending.value("entrepriseId"), Value("ent1"));
        QCOMPARE(pending.value("codeHash"), Value(acl::founderCodeHash(code)));
        const Employee waitingFounder = page.page->model().founders().last();
        QCOMPARE(page.page->model().accessOf(waitingFounder), FoundersModel::Access::Waiting);
        QCOMPARE(page.page->model().accessOf(added), FoundersModel::Access::Joined);
        page.page.reset();

        // The new founder signs in with the initial password.
        w.signIn("binta@taldrin.test", kInitialPassword);
        Page mine(w);
        QCOMPARE(mine.page->model().state(), FoundersModel::State::Ready);
        QCOMPARE(mine.page->model().founders().size(), 3);
        QCOMPARE(child<QPushButton>(mine.page.get(), "reportButton")->text(), QStringLiteral("Rapport bloqué"));
        QCOMPARE(child<QPushButton>(mine.page.get(), "addFounderButton")->text(), QStringLiteral("Ajout bloqué"));
        QVERIFY(!child<QPushButton>(mine.page.get(), "addFounderButton")->isEnabled());
        QCOMPARE(buttonTexts(mine.card("a")), (QStringList{"Bloqué(off)", "Bloqué(off)", "Bloqué(off)"}));
        QVERIFY(!qobject_cast<ExpandableRow *>(mine.card("a")));
        QCOMPARE(child<QLabel>(mine.card("a"), "detailsLocked")->toolTip(), QStringLiteral("Détails bloqués"));
        // The dialogs do not open either.
        mine.page->pay(mine.page->model().founders().first());
        mine.page->addFounder();
        drainEvents();
        QVERIFY(mine.page->window()->findChildren<DialogSheet *>().isEmpty());
    }

    // The owner, also a founder under her own sign-in address, enters as
    // owner: her row carries no mark; a founder whose address has no login
    // is marked without access.
    void ownRowIsMarkedAsEntering()
    {
        World w;
        Employee mariam = founder("m", "Mariam", 60);
        mariam.email = QStringLiteral("Owner@Taldrin.test");
        Employee kofi = founder("k", "Kofi", 40);
        kofi.email = QStringLiteral("kofi@taldrin.test");
        w.store({mariam, kofi});
        Page page(w);
        QCOMPARE(page.page->model().accessOf(mariam), FoundersModel::Access::Joined);
        QVERIFY(!page.card("m")->findChild<QLabel *>("accessMark"));
        QCOMPARE(page.text(page.card("k"), "accessMark"), QStringLiteral("Sans accès à l’entreprise"));
    }

    void listFitsTheWindow_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("longTexts");
        QTest::addColumn<bool>("fullGaps");
        // The page beside the sidebar in the program's first window on a
        // screen of that size (the window manager's frame left around it).
        for (const bool owner : {true, false})
            for (const bool longTexts : {false, true})
                for (const QSize screen : {QSize(1024, 600), QSize(1280, 800)})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, screen of %3 x %4")
                                                 .arg(owner ? QStringLiteral("owner") : QStringLiteral("founder"),
                                                      longTexts ? QStringLiteral("a long name and position")
                                                                : QStringLiteral("the demonstration's founders"))
                                                 .arg(screen.width())
                                                 .arg(screen.height())))
                        << owner
                        << MainWindow::initialGeometry(QRect(QPoint(0, 0), screen)).width() - window_size::kSidebarWidth
                        << longTexts << (screen.width() == 1280);
    }

    // The founders list beside the sidebar, in the program's window on a
    // 1024 x 600 screen and on a 1280 x 800 one (1264 px wide inside its
    // frame): nothing scrolls sideways, every card and the column heads line
    // up, and the gaps between the columns are 120 px on the 1280 x 800
    // screen; on the smallest one they shrink before a name, a position or a
    // share is cut, so that the demonstration's founders read whole. A name
    // or a position too long even then is cut, whole in its tooltip, and the
    // gaps are at their smallest (but keep 120 px on the 1280 x 800 screen).
    void listFitsTheWindow()
    {
        QFETCH(bool, owner);
        QFETCH(int, width);
        QFETCH(bool, longTexts);
        QFETCH(bool, fullGaps);
        World w;
        Employee brivane = founder("p", "Brivane", 40);
        brivane.position = QStringLiteral("Plateforme");
        Employee mariam = founder("m", "Mariam Traoré", 25);
        mariam.contact = QStringLiteral("+221 77 783 22 33");
        mariam.position = QStringLiteral("Directrice générale");
        mariam.email = QStringLiteral("owner@taldrin.test");
        Employee kofi = founder("k", "Kofi Mensah", 20); // an address without a login: marked
        kofi.contact = QStringLiteral("+221 77 786 64 48");
        kofi.position = QStringLiteral("Directeur technique");
        kofi.email = QStringLiteral("kofi@taldrin.test");
        Employee aicha = founder("a", "Aïcha Diallo", 12.5);
        aicha.contact = QStringLiteral("+221 77 546 73 33");
        aicha.position = QStringLiteral("Responsable commerciale");
        if (longTexts) {
            aicha.fullName = QStringLiteral("Aïcha Ndèye Fatou Diallo-Konaté épouse Ba-Sylla de Ziguinchor");
            aicha.position = QStringLiteral("Responsable commerciale et des relations avec les partenaires");
        }
        Employee binta = founder("b", "Binta Fall", 10);
        binta.email = QStringLiteral("binta@taldrin.test");
        w.store({brivane, mariam, kofi, aicha, binta});
        if (!owner) {
            await(w.auth->createFounderAccount(QStringLiteral("binta@taldrin.test"), QStringLiteral("ent1")));
            w.signIn(QStringLiteral("binta@taldrin.test"), kInitialPassword);
        }
        Page page(w);
        page.page->resize(width, 640);
        QCOMPARE(page.page->model().canManage(), owner);
        auto *scroll = child<QScrollArea>(page.page.get(), "foundersScroll");
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->widget() && scroll->widget()->width() == scroll->viewport()->width());
        drainEvents();
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        if (owner)
            QCOMPARE(page.card("k")->findChild<ElidedLabel *>("accessMark")->full(),
                     QStringLiteral("Sans accès à l’entreprise"));

        // Whole, or cut with an ellipsis and whole in its tooltip.
        const auto readable = [](QLabel *l) {
            auto *elided = qobject_cast<ElidedLabel *>(l);
            if (!elided)
                return l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width();
            const bool fits = elided->fontMetrics().horizontalAdvance(elided->text()) <= elided->contentsRect().width();
            return fits && (!elided->isCut() || elided->toolTip().contains(theme::plainTip(elided->full())));
        };
        const auto xIn = [&page](QWidget *c) { return c->mapTo(page.page.get(), QPoint(0, 0)).x(); };
        const auto rightIn = [&xIn](QWidget *c) { return xIn(c) + c->width(); };
        const bool smallest = !fullGaps;
        QList<int> roles, actions, gaps;
        for (const char *id : {"p", "m", "k", "a", "b"}) {
            QWidget *card = page.card(id);
            QVERIFY(card);
            const bool cutExpected = longTexts && QByteArray(id) == "a";
            for (QLabel *l : card->findChildren<QLabel *>()) {
                const QString name = l->objectName();
                if (name != "founderName" && name != "accessMark" && name != "shareBadge" && name != "position")
                    continue;
                QVERIFY2(readable(l), qPrintable(name + ": " + l->text()));
                // Long texts may cut the others' in the smallest window.
                if (name != "accessMark" && !cutExpected && !(longTexts && smallest))
                    QVERIFY2(!qobject_cast<ElidedLabel *>(l)->isCut(), qPrintable(name + ": " + l->text()));
            }
            if (cutExpected) {
                QVERIFY(child<ElidedLabel>(card, "founderName")->isCut());
                QVERIFY(child<ElidedLabel>(card, "position")->isCut());
            }
            auto *contact = child<QPushButton>(card, "contactLink");
            QVERIFY2(contact->width() >= contact->sizeHint().width()
                         || contact->toolTip() == theme::plainTip(contact->text()),
                     qPrintable(contact->text()));
            auto *share = child<QLabel>(card, "shareBadge");
            gaps << xIn(share) - rightIn(child<QLabel>(card, "founderName"));
            gaps << xIn(child<QPushButton>(card, "editButton")) - rightIn(child<QLabel>(card, "position"));
            roles << xIn(share);
            actions << xIn(child<QPushButton>(card, "editButton"));
        }
        QCOMPARE(roles, QList<int>(roles.size(), roles.first()));
        QCOMPARE(actions, QList<int>(actions.size(), actions.first()));
        QCOMPARE(gaps, QList<int>(gaps.size(), gaps.first()));
        const int gap = gaps.first();
        if (!smallest)
            QCOMPARE(gap, founder_card::ColumnLine::kGap);
        else if (longTexts)
            QCOMPARE(gap, founder_card::ColumnLine::kSmallestGap);
        else
            QVERIFY2(gap >= founder_card::ColumnLine::kSmallestGap && gap < founder_card::ColumnLine::kGap,
                     qPrintable(QString::number(gap)));

        QWidget *heads = child<QWidget>(page.page.get(), "founderHeads");
        QVERIFY(heads);
        QMap<QString, ElidedLabel *> head;
        for (ElidedLabel *l : heads->findChildren<ElidedLabel *>()) {
            QVERIFY2(!l->isCut(), qPrintable(l->full()));
            head.insert(l->full(), l);
        }
        QLabel *actionsHead = nullptr;
        for (QLabel *l : heads->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("ACTIONS"))
                actionsHead = l;
        QVERIFY(head.contains("INFORMATIONS") && head.contains("RÔLE & PARTS") && actionsHead);
        QCOMPARE(xIn(head["RÔLE & PARTS"]) - rightIn(head["INFORMATIONS"]), gap);
        QCOMPARE(xIn(actionsHead) - rightIn(head["RÔLE & PARTS"]), gap);
        QVERIFY2(qAbs(xIn(head["RÔLE & PARTS"]) - roles.first()) <= 1,
                 qPrintable(QString::number(xIn(head["RÔLE & PARTS"]) - roles.first())));
        QVERIFY2(qAbs(xIn(actionsHead) - actions.first()) <= 1,
                 qPrintable(QString::number(xIn(actionsHead) - actions.first())));
    }

    // The removal question keeps its question mark with its words at any
    // width: no line of the sheet begins with a lone mark.
    void removalQuestionKeepsItsMark()
    {
        World w;
        w.store({founder("a", "Aïcha Diallo", 50), founder("b", "Bakary", 50)});
        Page page(w);
        click(page.card("a"), "deleteButton");
        DialogSheet *s = waitSheet(page.page.get(), "deleteFounderDialog");
        QVERIFY(s);
        for (QLabel *l : s->findChildren<QLabel *>()) {
            if (!l->text().contains(u'?'))
                continue;
            for (int width = 80; width <= 400; ++width) {
                for (const QString &line : wrappedLines(l, width))
                    QVERIFY2(!line.trimmed().startsWith(u'?'), qPrintable(QString::number(width) + ": " + l->text()));
            }
        }
        s->reject();
    }

    // What the owner is told when the address named already has a login,
    // with the place and the mark that follow: her own address enters as
    // before (no place, no code); a login of its own waits for its proof
    // and the code; a login whose password nobody was shown enters once
    // its person chose one; a removed founder's login is locked until the
    // data folder's owner sets a new password, which the sheet says. No line
    // of the sheet begins with a lone colon or closing quote.
    void namingAnAddressWithALogin_data()
    {
        QTest::addColumn<QString>("before"); // "removed": named, then removed; "login": a login of its own
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("code");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("notSaid");
        QTest::addColumn<int>("access");
        QTest::newRow("the owner's own address")
            << ""
            << "Owner@Taldrin.test" << false << "vous entrez déjà dans l’entreprise comme propriétaire"
            << "qu’avec ce code" << int(FoundersModel::Access::Joined);
        QTest::newRow("a login of its own")
            << "login"
            << "deja@ailleurs.test" << true << "Elle vérifiera son adresse, puis saisira le code"
            << "--reset-password" << int(FoundersModel::Access::Waiting);
        QTest::newRow("a naming cut short before the founder's row, random passwords")
            << "cut short"
            << "moussa@taldrin.test" << false << "la personne se connectera avec le mot de passe qu’elle choisira"
            << "se connecte comme avant" << int(FoundersModel::Access::Joined);
        QTest::newRow("a removed founder's locked login")
            << "removed"
            << "ex@taldrin.test" << true
            << "il ne se connectera qu’après que le propriétaire du dossier de données, programme fermé, lui aura "
               "choisi un nouveau mot de passe (PROGRAM --reset-password ex@taldrin.test)"
            << "Elle vérifiera son adresse" << int(FoundersModel::Access::Waiting);
    }

    void namingAnAddressWithALogin()
    {
        QFETCH(QString, before);
        QFETCH(QString, email);
        QFETCH(bool, code);
        QFETCH(QString, said);
        QFETCH(QString, notSaid);
        QFETCH(int, access);
        // The command runs as written: the program's own file.
        said.replace(QStringLiteral("PROGRAM"), programCommand({}));
        World w;
        w.store({founder("a", "Awa", 100)});
        Page page(w);
        FoundersModel &model = page.page->model();
        DialogSheet *sheet = page.nameWithALogin(before, email);
        QVERIFY(sheet);
        QString text;
        static const QRegularExpression looseSpace(QStringLiteral(" [:;»]|« "));
        for (QLabel *l : sheet->findChildren<QLabel *>()) {
            QVERIFY2(!l->text().contains(looseSpace), qPrintable(l->text()));
            text += l->text() + u'\n';
        }
        text = readAs(text);
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY2(!text.contains(notSaid), qPrintable(text));
        QCOMPARE(sheet->findChild<QLineEdit *>("founderCode") != nullptr, code);
        QCOMPARE(w.t.read("Utilisateurs", email.toLower()).isEmpty(), !code);
        click(sheet, "existingLoginDone");
        QVERIFY(page.reloaded([&] { return model.founders().size() == 2; }));
        QCOMPARE(int(model.accessOf(model.founders().last())), access);
        // The waiting mark's tooltip writes its colon as French does.
        if (access == int(FoundersModel::Access::Waiting)) {
            QTextDocument tip;
            tip.setHtml(child<ElidedLabel>(page.card(model.founders().last().id), "accessMark")->toolTip());
            QVERIFY2(tip.toRawText().contains(QStringLiteral("Son compte existait déjà\u00A0: il entrera")),
                     qPrintable(tip.toRawText()));
        }
    }

    // The owner's sheet for an address that already has a login shows whole
    // in the smallest windows: it takes the height its text needs and
    // nothing scrolls; the command it names stands on one line (a long
    // address widens the sheet).
    void existingLoginSheetShowsWhole_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QSize>("window");
        for (const QSize size : {QSize(1280, 720), QSize(1024, 720)}) {
            const auto row = [size](const char *what) -> QByteArray {
                return QByteArray(what) + ", " + QByteArray::number(size.width()) + " x 720";
            };
            QTest::newRow(row("a login of its own").constData()) << "login"
                                                                 << "deja@ailleurs.test" << size;
            QTest::newRow(row("a removed founder").constData()) << "removed"
                                                                << "ex@taldrin.test" << size;
            QTest::newRow(row("a removed founder with a long address").constData())
                << "removed"
                << "aissatou.ndiaye-sow@cabinet-taldrin-conseil.test" << size;
        }
    }

    void existingLoginSheetShowsWhole()
    {
        QFETCH(QString, before);
        QFETCH(QString, email);
        QFETCH(QSize, window);
        World w;
        w.store({founder("a", "Awa", 100)});
        Page page(w);
        page.page->resize(window);
        FoundersModel &model = page.page->model();
        DialogSheet *sheet = page.nameWithALogin(before, email);
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), window);
        auto *frame = child<QFrame>(sheet, "sheet");
        QVERIFY(sheet->rect().contains(frame->geometry()));
        auto *scroll = sheet->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(sheet->findChild<QLineEdit *>("founderCode"));

        const QString program = programCommand({});
        QCOMPARE(QFileInfo(program).fileName(), QStringLiteral("brivane-vedureve"));
        const QString command = program + QStringLiteral(" --reset-password ") + email;
        bool named = false;
        for (QLabel *l : sheet->findChildren<QLabel *>()) {
            if (!readAs(l->text()).contains(command))
                continue;
            named = true;
            QVERIFY(l->width() <= frame->width());
            const QStringList lines = wrappedLines(l);
            const bool whole = std::any_of(lines.begin(), lines.end(),
                                           [&command](const QString &line) { return line.contains(command); });
            QVERIFY2(whole, qPrintable(lines.join(u'|')));
        }
        QCOMPARE(named, before == QLatin1String("removed"));
        click(sheet, "existingLoginDone");
        QVERIFY(page.reloaded([&] { return model.founders().size() == 2; }));
    }

    // Return in the form's last field adds the founder, as "Ajouter" does;
    // Return in another field adds nothing.
    void returnInTheLastFieldAdds()
    {
        World w;
        w.store({founder("a", "Awa", 100)});
        Page page(w);
        click(page.page.get(), "addFounderButton");
        DialogSheet *s = waitSheet(page.page.get(), "memberDialog");
        QVERIFY(s);
        auto *name = child<QLineEdit>(s, "memberName");
        auto *share = child<QLineEdit>(s, "memberShare");
        name->setText("Binta Fall");
        child<QLineEdit>(s, "memberContact")->setText("77");
        share->setText("10");
        QTest::keyClick(name, Qt::Key_Return);
        drainEvents();
        QVERIFY(s->isVisible());
        QCOMPARE(w.people().size(), 1);
        QTest::keyClick(share, Qt::Key_Return);
        QVERIFY(page.reloaded([&] { return w.people().size() == 2; }));
    }

    // The locked login's command is selected and copied as it runs: the
    // program's file and its arguments with plain spaces, without the word
    // joiners and no-break spaces that keep it on one line on the sheet.
    void lockedLoginCommandCopiesAsWritten()
    {
        World w;
        w.store({founder("a", "Awa", 100)});
        Page page(w);
        const QString email = QStringLiteral("ex@taldrin.test");
        DialogSheet *sheet = page.nameWithALogin(QStringLiteral("removed"), email);
        QVERIFY(sheet);
        const QString command = programCommand({QStringLiteral("--reset-password"), email});
        const QString shown = unbreakableText(command);
        QLabel *said = nullptr;
        for (QLabel *l : sheet->findChildren<QLabel *>())
            if (l->text().contains(shown))
                said = l;
        QVERIFY2(said, "the command is shown whole");
        QApplication::setActiveWindow(sheet);
        QTest::mouseClick(said, Qt::LeftButton);
        QTest::keyClick(said, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(said->hasSelectedText());
        // The selection the desktop keeps (pasted with the middle button)
        // holds what Ctrl+C copies.
        const bool desktopSelection = QGuiApplication::clipboard()->supportsSelection();
        if (desktopSelection)
            QTRY_VERIFY(QGuiApplication::clipboard()->text(QClipboard::Selection).contains(command));
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(said, Qt::Key_C, Qt::ControlModifier);
        const QString all = QGuiApplication::clipboard()->text();
        QVERIFY2(all.contains(command), qPrintable(all));
        QVERIFY(!all.contains(QChar(0x2060)));
        if (desktopSelection)
            QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), all);
        // The command alone selected: the command itself.
        said->setSelection(int(said->text().indexOf(shown)), int(shown.size()));
        QTest::keyClick(said, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), command);
        click(sheet, "existingLoginDone");
    }

    // A naming the access rules refuse (here an enterprise that is not the
    // operator's names no founder logins) reaches the dialog as the
    // database's refusal: the notice says it in French, the dialog stays
    // open and nothing is added.
    void refusedNamingReadsInFrench()
    {
        World w;
        w.store({founder("a", "Awa", 100)});
        w.t.backends.settings.operatorEnterpriseId = QStringLiteral("operateur");
        Page page(w);
        click(page.page.get(), "addFounderButton");
        DialogSheet *s = waitSheet(page.page.get(), "memberDialog");
        QVERIFY(s);
        child<QLineEdit>(s, "memberName")->setText("Binta Fall");
        child<QLineEdit>(s, "memberContact")->setText("77");
        child<QLineEdit>(s, "memberEmail")->setText("binta@taldrin.test");
        click(s, "memberSave");
        QVERIFY2(noticeShown(QStringLiteral("Erreur: action refusée, votre compte n’a pas les droits nécessaires.")),
                 qPrintable(notices().join(" | ")));
        QVERIFY(s->isVisible());
        QCOMPARE(w.people().size(), 1);
        QCOMPARE(w.logins(), 1);
    }

    // Editing: the share shows in its shortest form; an unchanged e-mail
    // makes no login; a changed one makes one for the new address and the
    // old address no longer enters the enterprise. A payout recorded since
    // the page loaded survives the edit.
    void editFounder()
    {
        World w;
        w.store({founder("a", "Awa", 100)});
        Page page(w);
        // Awa gets a login through the dialog.
        page.page->editFounder(page.page->model().founders().first());
        DialogSheet *s = waitSheet(page.page.get(), "memberDialog");
        QVERIFY(s);
        QCOMPARE(child<QLineEdit>(s, "memberShare")->text(), QStringLiteral("100.0"));
        child<QLineEdit>(s, "memberEmail")->setText("awa@taldrin.test");
        click(s, "memberSave");
        click(waitSheet(page.page.get(), "firstPasswordDialog"), "firstPasswordDone");
        QVERIFY(page.reloaded([&] { return w.stored("a")->email == std::optional<QString>("awa@taldrin.test"); }));
        QCOMPARE(w.logins(), 2);

        // A payout made elsewhere after the load.
        const Employee loaded = page.page->model().founders().first();
        await(w.ctx.firestore->recordPayment("a", std::nullopt, *DateTime::local(2025, 3, 6), 1000));
        page.page->editFounder(loaded);
        s = waitSheet(page.page.get(), "memberDialog");
        child<QLineEdit>(s, "memberName")->setText("Awa Ndiaye");
        child<QLineEdit>(s, "memberShare")->setText("12.5");
        click(s, "memberSave");
        QVERIFY2(page.reloaded([&] { return w.stored("a")->fullName == QStringLiteral("Awa Ndiaye"); }),
                 qPrintable(notices().join(" | ")));
        QCOMPARE(w.logins(), 2);
        QCOMPARE(w.stored("a")->payments.size(), 1);
        QCOMPARE(w.stored("a")->sharePercentage, std::optional<double>(12.5));

        // A new address: a new login; the old one is taken off.
        page.page->editFounder(page.page->model().founders().first());
        s = waitSheet(page.page.get(), "memberDialog");
        child<QLineEdit>(s, "memberEmail")->setText("awa.ndiaye@taldrin.test");
        click(s, "memberSave");
        click(waitSheet(page.page.get(), "firstPasswordDialog"), "firstPasswordDone");
        QVERIFY2(page.reloaded([&] {
            return w.stored("a")->email == std::optional<QString>("awa.ndiaye@taldrin.test");
        }),
                 qPrintable(notices().join(" | ")));
        QCOMPARE(w.logins(), 3);
        page.page.reset();
        w.signIn("awa.ndiaye@taldrin.test", kInitialPassword);
        QVERIFY(await(w.ctx.firestore->getEnterpriseData()).has_value());
        await(w.auth->signOut());
        QVERIFY_THROWS_EXCEPTION(std::exception, w.signIn("awa@taldrin.test", kInitialPassword));
    }

    // Removing a founder removes its record and closes its login: signing
    // in as that founder is refused, and its profile names no enterprise.
    void removedFounderCannotEnter()
    {
        World w;
        w.store({founder("a", "Awa", 50), founder("b", "Bakary", 50)});
        await(w.auth->createFounderAccount("bakary@taldrin.test", "ent1"));
        Employee b = *w.stored("b");
        b.email = "bakary@taldrin.test";
        await(w.ctx.firestore->updateEmployee(b));
        // Before: Bakary enters the enterprise.
        w.signIn("bakary@taldrin.test", kInitialPassword);
        QCOMPARE(await(w.ctx.firestore->getEnterpriseData())->id, QStringLiteral("ent1"));
        w.signIn("owner@taldrin.test", "secret-owner");

        Page page(w);
        click(page.card("b"), "deleteButton");
        DialogSheet *s = waitSheet(page.page.get(), "deleteFounderDialog");
        QVERIFY(s);
        click(s, "confirmDelete");
        QVERIFY(page.reloaded([&] { return page.page->model().founders().size() == 1; }));
        QVERIFY(!w.stored("b"));
        page.page.reset();

        bool refused = false;
        try {
            w.signIn("bakary@taldrin.test", kInitialPassword);
        } catch (const std::exception &e) {
            refused = errorText(e) == QStringLiteral("This user account has been disabled.");
        }
        QVERIFY(refused);
        QVERIFY(!w.auth->isSignedIn());
        for (const DocumentSnapshot &d : await(w.t.database->query(Query("Utilisateurs"))))
            if (d.data.value("email") == Value("bakary@taldrin.test"))
                QVERIFY(!d.data.contains("entrepriseId"));
    }

    void formsAreTabStops_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("a founder")
            << "memberDialog"
            << "memberName"
            << QStringList{"Nom complet", "Position", "Contact", "Email (optionnel)", "Pourcentage de parts (%)",
                           "Annuler",     "Ajouter"};
        QTest::newRow("a payout") << "payoutDialog"
                                  << "payoutAmount"
                                  << QStringList{"Montant (F CFA)", "Notes (facultatif)",
                                                 "  Date du paiement   07/03/2025", "Annuler", "Enregistrer"};
    }
    // Tab reaches every field of a founder's form and of a payout (its day
    // among them), in order, then their buttons.
    void formsAreTabStops()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, first);
        QFETCH(QStringList, stops);
        World w;
        w.store(workedFounders(), {workedPartner()});
        Page page(w);
        if (sheet == "memberDialog") {
            click(page.page.get(), "addFounderButton");
        } else {
            page.open("c");
            click(page.card("a"), "payButton");
        }
        DialogSheet *s = waitSheet(page.page.get(), sheet);
        QVERIFY(s);
        QCOMPARE(tabWalk(child<QWidget>(s, first)), stops);
        s->reject();
    }

    void payout()
    {
        World w;
        QList<Employee> team = workedFounders();
        team[0].payments = {ValueMap{{"id", "1"}, {"amount", -15000}, {"isManual", true}},
                            ValueMap{{"id", "2"}, {"amount", -10000}, {"isManual", true}}};
        team[1].payments = {ValueMap{{"id", "3"}, {"amount", "abc"}, {"isManual", true}}};
        w.store(team, {workedPartner()});
        Page page(w);
        QCOMPARE(page.page->model().due("a"), 65250.0);
        page.open("c");
        click(page.card("a"), "payButton");
        DialogSheet *s = waitSheet(page.page.get(), "payoutDialog");
        QVERIFY(s);
        QCOMPARE(child<QLabel>(s, "payoutAvailable")->text(), QStringLiteral("Solde disponible : 40k F CFA"));
        child<QLineEdit>(s, "payoutAmount")->setText("40250.01");
        click(s, "payoutSave");
        QVERIFY(noticeShown(QStringLiteral("Le paiement ne peut pas dépasser le solde disponible de 40k F CFA.")));
        child<QLineEdit>(s, "payoutAmount")->setText("1 500");
        click(s, "payoutSave");
        QVERIFY(noticeShown(QStringLiteral("Entrez un montant valide.")));
        QCOMPARE(w.stored("a")->payments.size(), 2);
        child<QLineEdit>(s, "payoutAmount")->setText("1500,50");
        child<QLineEdit>(s, "payoutNotes")->setText("   ");
        click(s, "payoutSave");
        QVERIFY(page.reloaded([&] { return w.stored("a")->payments.size() == 3; }));
        const ValueMap paid = w.stored("a")->payments.last();
        QCOMPARE(paid.value("amount"), Value(-1500.5));
        QVERIFY(paid.value("notes").isNull());
        QCOMPARE(paid.value("isManual"), Value(true));
        QVERIFY(noticeShown(QStringLiteral("Paiement enregistré avec succès.")));
        // The paid founder's card was built afresh, closed; an unchanged
        // founder's card stays open.
        QVERIFY(!qobject_cast<ExpandableRow *>(page.card("a"))->isExpanded());
        QVERIFY(qobject_cast<ExpandableRow *>(page.card("c"))->isExpanded());
        ExpandableRow *row = page.open("a");
        QCOMPARE(page.text(row, "paidValue"), QStringLiteral("27k F CFA"));

        // A payout stored as text: the card counts it 0 and the dialog
        // does not open but says why.
        QCOMPARE(page.text(page.open("b"), "paidValue"), QStringLiteral("0 F CFA"));
        click(page.card("b"), "payButton");
        QVERIFY(settle([] {
            for (const QString &n : notices())
                if (n.startsWith(QStringLiteral("Erreur: ")))
                    return true;
            return false;
        }));
        drainEvents();
        for (DialogSheet *sheet : page.page->window()->findChildren<DialogSheet *>("payoutDialog"))
            QVERIFY(!sheet->isVisible());
    }

    // The dialog's checks hold for a payout recorded through the model
    // alone: nothing is stored and the dialog's words say why.
    void payoutRefusedWithoutTheDialog_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("error");
        const QString invalid = QStringLiteral("Entrez un montant valide.");
        QTest::newRow("not a number") << std::nan("") << invalid;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << invalid;
        QTest::newRow("negative") << -500.0 << invalid;
        QTest::newRow("zero") << 0.0 << invalid;
        QTest::newRow("above the balance")
            << 65250.01 << QStringLiteral("Le paiement ne peut pas dépasser le solde disponible de 65k F CFA.");
    }
    void payoutRefusedWithoutTheDialog()
    {
        QFETCH(double, amount);
        QFETCH(QString, error);
        World w;
        w.store(workedFounders(), {workedPartner()});
        Page page(w);
        QCOMPARE(page.page->model().due("a"), 65250.0);
        QString said;
        try {
            await(page.page->model().recordPayout("a", amount, "Avance", w.t.clock.now()));
        } catch (const Failure &f) {
            said = f.text();
        }
        QCOMPARE(said, error);
        QVERIFY(w.stored("a")->payments.isEmpty());
    }

    // The model itself, without its dialog: the notes go trimmed with the
    // payout, and the reload that follows shows the paid figure.
    void payoutWithNotesThroughTheModel()
    {
        World w;
        w.store(workedFounders(), {workedPartner()});
        Page page(w);
        FoundersModel &model = page.page->model();
        const DateTime paidOn = *DateTime::local(2025, 3, 6, 9, 30);
        await(model.recordPayout(QStringLiteral("a"), 1250.5, QStringLiteral("  Avance de mars\n"), paidOn));
        await(model.recordPayout(QStringLiteral("a"), 500, QStringLiteral(" \t "), paidOn));
        const RecordList payments = w.stored("a")->payments;
        QCOMPARE(payments.size(), 2);
        QCOMPARE(payments[0].value("notes"), Value(QStringLiteral("Avance de mars")));
        QCOMPARE(payments[0].value("amount"), Value(-1250.5));
        QVERIFY(payments[1].value("notes").isNull());
        QCOMPARE(model.state(), FoundersModel::State::Ready);
        const QList<Employee> shown = model.founders();
        const auto a = std::find_if(shown.begin(), shown.end(), [](const Employee &e) { return e.id == "a"; });
        QVERIFY(a != shown.end());
        QCOMPARE(founders::payoutsTotal(*a), 1750.5);
    }

    void documents()
    {
        World w;
        w.store({founder("a", "Awa", 100)});
        Page page(w);
        const QString pdf = w.writeFile("Statuts.PDF", "%PDF-1.4 statuts");
        page.page->chooseDocument = [pdf] { return pdf; };
        page.open("a");
        click(page.card("a"), "toolDocuments");
        DialogSheet *s = waitSheet(page.page.get(), "documentDialog");
        QVERIFY(s);
        // No file yet, then no name.
        child<QLineEdit>(s, "documentName")->setText("Statuts");
        click(s, "documentSave");
        QVERIFY(noticeShown(QStringLiteral("Veuillez sélectionner un fichier")));
        child<QLineEdit>(s, "documentName")->clear();
        click(s, "documentFile");
        QCOMPARE(child<QLineEdit>(s, "documentName")->text(), QStringLiteral("Statuts.PDF"));
        child<QLineEdit>(s, "documentDescription")->setText("Signés");
        click(s, "documentSave");
        QVERIFY(page.reloaded([&] { return w.stored("a")->documents.size() == 1; }));
        ValueMap doc = w.stored("a")->documents.first();
        QCOMPARE(doc.keys(), (QStringList{"id", "name", "description", "url", "extension", "uploadedAt"}));
        QCOMPARE(doc.value("name").toText(), QStringLiteral("Statuts.PDF"));
        QCOMPARE(doc.value("extension").toText(), QStringLiteral("PDF"));
        const QString key = R2Service::getObjectKeyFromUrl(doc.value("url").toText());
        QVERIFY2(key.startsWith("DocumentsOfficiels/a/") && key.endsWith(".PDF"), qPrintable(key));
        QVERIFY(noticeShown(QStringLiteral("Document ajouté avec succès")));
        ExpandableRow *row = page.open("a");
        QCOMPARE(child<QLabel>(row, "documentsHeading")->text(), QStringLiteral("DOCUMENTS"));
        QCOMPARE(child<QLabel>(row, "documentIcon")->property("iconName").toString(), QStringLiteral("picture_as_pdf"));

        // Viewing: a plain copy with the file's own extension, opened.
        click(row, "documentView");
        QVERIFY2(settle([&] { return w.opened.size() == 1; }), qPrintable(notices().join(" | ")));
        QCOMPARE(QFileInfo(w.opened.first()).dir().path(), page.page->documentFolder);
        QVERIFY(w.opened.first().endsWith(".pdf"));
        QCOMPARE(QFile(w.opened.first()).size(), qint64(16));

        // Renaming keeps the address and the extension.
        t_rename(w, page, doc);

        // A replacement whose upload fails leaves everything as it was.
        doc = w.stored("a")->documents.first();
        page.page->chooseDocument = [&] { return w.t.dir.filePath("missing.pdf"); };
        row = page.open("a");
        click(row, "documentEdit");
        s = waitSheet(page.page.get(), "documentDialog");
        click(s, "documentFile");
        click(s, "documentSave");
        QVERIFY(noticeShown(QStringLiteral("Erreur lors de l'upload")));
        QVERIFY(s->isVisible());
        QCOMPARE(child<QLineEdit>(s, "documentName")->text(), QStringLiteral("Statuts signés"));
        QVERIFY(child<QPushButton>(s, "cancelButton")->isEnabled());
        QCOMPARE(w.stored("a")->documents.first(), doc);
        s->done(2);

        // A record whose type is not offered is never fetched.
        ValueMap odd = doc;
        odd.insert("extension", "exe");
        page.page->viewDocument(odd);
        QVERIFY(noticeShown(QStringLiteral("Ce type de document ne peut pas être ouvert.")));
        QCOMPARE(w.opened.size(), 1);

        // Deletion: the record, then the object.
        row = page.open("a");
        click(row, "documentDelete");
        s = waitSheet(page.page.get(), "deleteDocumentDialog");
        QVERIFY(s);
        click(s, "confirmDelete");
        QVERIFY(page.reloaded([&] { return w.stored("a")->documents.isEmpty(); }));
        QVERIFY(!await(w.t.pages.r2().downloadFile(key, w.t.dir.filePath("gone.pdf"))).has_value());
    }

    void photoByAddressAndUpload()
    {
        World w;
        Employee a = founder("a", "Awa", 100);
        a.profilePhoto = QString();
        w.store({a});
        Page page(w);
        page.open("a");
        click(page.card("a"), "toolPhoto");
        DialogSheet *s = waitSheet(page.page.get(), "photoDialog");
        QVERIFY(s);
        QCOMPARE(child<QLineEdit>(s, "photoAddress")->text(), QString());
        QCOMPARE(child<RemotePicture>(s, "photoPreview")->state(), RemotePicture::State::Empty);
        // An emptied field saves nothing.
        click(s, "photoSave");
        drainEvents();
        QVERIFY(s->isVisible());
        child<QLineEdit>(s, "photoAddress")->setText("https://images.example/awa.png");
        QCOMPARE(child<RemotePicture>(s, "photoPreview")->address(), QStringLiteral("https://images.example/awa.png"));
        click(s, "photoSave");
        QVERIFY(page.reloaded([&] {
            return w.stored("a")->profilePhoto == std::optional<QString>("https://images.example/awa.png");
        }));
        QVERIFY(noticeShown(QStringLiteral("Photo de profil mise à jour avec succès")));

        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString path = w.t.dir.filePath("awa.png");
        image.save(path);
        page.page->chooseImage = [path] { return path; };
        page.open("a");
        click(page.card("a"), "toolPhoto");
        s = waitSheet(page.page.get(), "photoDialog");
        click(s, "photoChoose");
        QVERIFY(noticeShown(QStringLiteral("Image uploadée avec succès")));
        const QString uploaded = child<QLineEdit>(s, "photoAddress")->text();
        QVERIFY(!uploaded.isEmpty() && uploaded != QStringLiteral("https://images.example/awa.png"));
        // Not stored until saved.
        QCOMPARE(w.stored("a")->profilePhoto, std::optional<QString>("https://images.example/awa.png"));
        click(s, "photoSave");
        QVERIFY(page.reloaded([&] { return w.stored("a")->profilePhoto == std::optional<QString>(uploaded); }));
    }

    void details()
    {
        World w;
        Employee a = founder("a", "Awa", 100);
        a.website = "https://awa.example";
        w.store({a});
        Page page(w);
        page.open("a");
        click(page.card("a"), "toolDetails");
        DialogSheet *s = waitSheet(page.page.get(), "detailsDialog");
        QVERIFY(s);
        auto *description = child<QPlainTextEdit>(s, "detailsDescription");
        description->setFocus();
        description->insertPlainText(QString(250, u'x'));
        QCOMPARE(description->toPlainText().size(), 200);
        QCOMPARE(child<QLabel>(s, "detailsCounter")->text(), QStringLiteral("200/200"));
        child<QLineEdit>(s, "detailsWebsite")->clear(); // an emptied website keeps the stored one
        click(s, "detailsSave");
        QVERIFY(page.reloaded([&] {
            return w.stored("a")->description == std::optional<QString>(QString(200, u'x'));
        }));
        QCOMPARE(w.stored("a")->website, std::optional<QString>("https://awa.example"));
        QVERIFY(noticeShown(QStringLiteral("Informations enregistrées avec succès")));

        // The website opens only as a web address; the contact as "tel:".
        ExpandableRow *row = page.open("a");
        click(row, "websiteLink");
        click(row, "contactLink");
        section_open(page, "file:///etc/passwd");
        QCOMPARE(w.opened, (QStringList{"https://awa.example", "tel:+221 77 000 00 00"}));
    }

    void failedFirstLoadOffersRetry()
    {
        World w;
        w.store({founder("a", "Awa", 100)});
        w.db->refusalFor = [](const QString &c) {
            return c == QLatin1String("Entreprises") ? std::optional<Failure>(Failure("unavailable")) : std::nullopt;
        };
        Page page(w);
        QCOMPARE(page.page->model().state(), FoundersModel::State::Failed);
        QVERIFY(child<QLabel>(page.page.get(), "loadError")->isVisible());
        w.db->refusalFor = [](const QString &) { return std::optional<Failure>(); };
        click(page.page.get(), "retryLoad");
        QVERIFY(settle([&] { return page.page->model().state() == FoundersModel::State::Ready; }));
        QVERIFY(page.card("a"));
    }

    void reportThroughThePickers()
    {
        World w;
        w.store(workedFounders(), {workedPartner()});
        const QString exports = w.t.dir.filePath("Downloads");
        QDir().mkpath(exports);
        PdfExportService::overrideFolders(PdfExportService::Folders{exports, w.t.dir.filePath("Documents")});
        PdfExportService::overrideOpener([&](const QString &path) {
            w.opened << path;
            return true;
        });
        Page page(w);
        click(page.page.get(), "reportButton");
        DialogSheet *start = waitSheet(page.page.get(), "datePicker");
        QVERIFY(start);
        QVERIFY([&] {
            for (QPushButton *b : start->findChildren<QPushButton *>())
                if (b->text() == "Continuer") {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return true;
                }
            return false;
        }());
        DialogSheet *end = waitSheet(page.page.get(), "datePicker");
        QVERIFY(end && end != start);
        for (QPushButton *b : end->findChildren<QPushButton *>())
            if (b->text() == "Générer")
                QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(settle([&] { return w.opened.size() == 1; }, 15000));
        QVERIFY(QFileInfo(w.opened.first()).fileName().startsWith("Rapport_Fondateurs_"));
        PdfExportService::overrideFolders(std::nullopt);
        PdfExportService::overrideOpener({});
    }

private:
    void t_rename(World &w, Page &page, const ValueMap &doc)
    {
        w.t.clock.set(*DateTime::local(2025, 3, 8, 11, 0));
        ExpandableRow *row = page.open("a");
        click(row, "documentEdit");
        DialogSheet *s = waitSheet(page.page.get(), "documentDialog");
        QVERIFY(s);
        QCOMPARE(child<QLineEdit>(s, "documentDescription")->text(), QStringLiteral("Signés"));
        child<QLineEdit>(s, "documentName")->setText("Statuts signés");
        click(s, "documentSave");
        QVERIFY(page.reloaded([&] {
            return w.stored("a")->documents.first().value("name").textForm() == "Statuts signés";
        }));
        const ValueMap renamed = w.stored("a")->documents.first();
        QCOMPARE(renamed.value("url"), doc.value("url"));
        QCOMPARE(renamed.value("extension"), doc.value("extension"));
        QCOMPARE(renamed.value("id"), doc.value("id"));
        QVERIFY(renamed.value("uploadedAt") != doc.value("uploadedAt"));
    }
    static void section_open(Page &page, const QString &address);
};

#include "kit/section_chrome.h"
void TestFoundersPage::section_open(Page &page, const QString &address)
{
    section::openAddress(page.page.get(), page.w.ctx.openExternal, address);
}

QTEST_MAIN(TestFoundersPage)
#include "tst_founders_page.moc"
