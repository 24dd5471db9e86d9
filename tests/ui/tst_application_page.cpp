// The full-screen application page: the mode's button, the support chat
// text, the left block following the viewer's reports, and closing back.
#include "kit/frame_clock.h"
#include "kit/gradient_button.h"
#include "shell/application_page.h"
#include "shell/main_window.h"
#include "support/test_backends.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariantAnimation>
#include <QTest>
#include <QUrlQuery>

namespace {

struct Fixture {
    TestBackends t;
    std::unique_ptr<AuthService> auth;
    UiContext ctx;
    std::function<void(bool)> report;
    QList<QUrl> opened;

    Fixture()
    {
        // The spaced, plus-prefixed number checks that the chat link keeps only its digits: "+221
        // 77 000 00 00" must come out as the path "/221770000000" further down.
        t.backends.settings.supportPhone = QStringLiteral("+221 77 000 00 00");
        // The auth service is built over the same backends whose accounts.user the support test
        // swaps, so the page sees those changes.
        auth = std::make_unique<AuthService>(t.backends);
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        // Opening a link only records the URL and reports success, so the support button's wa.me
        // address can be read back from opened.
        ctx.openExternal = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        // The viewer ignores the config and is a bare label; the fixture keeps its loading
        // callback in report so a test can play the viewer's "loading" and "loaded" reports.
        // report stays empty until a page asks for its viewer.
        ctx.makeApplicationViewer = [this](const ApplicationConfig &, std::function<void(bool)> onLoading) {
            report = onLoading;
            return new QLabel(QStringLiteral("viewer"));
        };
    }

    // The application's url has no scheme.
    static ApplicationConfig app()
    {
        ApplicationConfig a;
        a.id = QStringLiteral("a1");
        a.name = QStringLiteral("Caisse");
        a.url = QStringLiteral("caisse.example.test");
        return a;
    }
    // Every enterprise gets the same id, "ent1"; only its name varies.
    static EnterpriseData enterprise(const QString &name)
    {
        EnterpriseData e;
        e.id = QStringLiteral("ent1");
        e.name = name;
        return e;
    }
};

} // namespace

class TestApplicationPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The last constructor argument picks the mode: true gives the partner page with only the
    // support button, false the enterprise page with only the assistant button.
    void buttonOfEachMode()
    {
        Fixture f;
        ApplicationFullscreenPage partner(f.ctx, Fixture::app(), Fixture::enterprise("Kora"), true);
        QVERIFY(partner.supportButton() && !partner.assistantButton());
        ApplicationFullscreenPage enterprise(f.ctx, Fixture::app(), Fixture::enterprise("Kora"), false);
        QVERIFY(enterprise.assistantButton() && !enterprise.supportButton());

        // The assistant button sweeps, glows and tilts with the page's 4 s
        // highlight while the page is shown; the support button stands still.
        auto *assistant = qobject_cast<theme::GradientButton *>(enterprise.assistantButton());
        QVERIFY(assistant && assistant->followsHighlight());
        QVERIFY(!qobject_cast<theme::GradientButton *>(partner.supportButton())->followsHighlight());
        QCOMPARE(enterprise.highlight()->duration(), 4000);
        // The highlight's clock runs only while the page is shown, which the checks on either side
        // of show and hide pin down.
        enterprise.show();
        QCOMPARE(enterprise.highlightClock()->state(), QAbstractAnimation::Running);
        const qreal before = assistant->phase();
        // QTRY_VERIFY waits until the running clock has moved the button's phase, proving the
        // button is driven by the page's highlight and not by a clock of its own.
        QTRY_VERIFY(assistant->phase() != before);
        enterprise.hide();
        QCOMPARE(enterprise.highlightClock()->state(), QAbstractAnimation::Stopped);
    }

    void supportChatText()
    {
        Fixture f;
        // No display name and no e-mail: the enterprise's name twice.
        f.t.accounts.user = AuthUser{QStringLiteral("u1"), std::nullopt, std::nullopt};
        ApplicationFullscreenPage page(f.ctx, Fixture::app(), Fixture::enterprise("Kora"), true);
        QCOMPARE(page.model().supportText(),
                 QStringLiteral("Bonjour, je suis Kora de Kora. Mon adresse e-mail est non renseignée. "
                                "Je souhaite obtenir de l'aide concernant mon espace partenaire."));
        // A click opens exactly one external link, to wa.me, whose path is the digits of the
        // backends' support phone.
        qobject_cast<QAbstractButton *>(page.supportButton())->click();
        QCOMPARE(f.opened.size(), 1);
        const QUrl url = f.opened.first();
        QCOMPARE(url.host(), QStringLiteral("wa.me"));
        QCOMPARE(url.path(), QStringLiteral("/221770000000"));
        // The text is read back fully decoded, so spaces, accents and apostrophes in the query
        // round-trip to the model's string unchanged.
        QCOMPARE(QUrlQuery(url).queryItemValue("text", QUrl::FullyDecoded), page.model().supportText());

        // The user is swapped after the page is built and the text follows, so supportText reads
        // the current user on each call rather than keeping the one seen at construction.
        f.t.accounts.user = AuthUser{QStringLiteral("u1"), QStringLiteral("awa@kora.test"), QStringLiteral("Awa")};
        QVERIFY(page.model().supportText().startsWith(
            QStringLiteral("Bonjour, je suis Awa de Kora. Mon adresse e-mail est awa@kora.test.")));
    }

    // On the smallest window the top bar's controls stand side by side; the
    // search field gives up width first.
    void topBarFitsTheSmallestWindow()
    {
        Fixture f;
        // Both modes are checked, because each puts a different button in the bar.
        for (const bool partner : {false, true}) {
            ApplicationFullscreenPage page(f.ctx, Fixture::app(), Fixture::enterprise("Kora"), partner);
            page.resize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
            page.show();
            // Waiting for exposure lets the layout run before any geometry is read.
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QWidget *bar = page.findChild<QWidget *>(QStringLiteral("topBar"));
            QList<QWidget *> controls;
            // Only the bar's direct, visible children count as controls; a control's inner widgets
            // and hidden buttons are left out of the overlap check.
            for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (w->isVisible())
                    controls << w;
            for (QWidget *w : controls) {
                // Each control lies wholly inside the bar and overlaps no other; comparing w with
                // itself is skipped by the w == other test.
                QVERIFY(bar->rect().contains(w->geometry()));
                for (QWidget *other : controls)
                    QVERIFY(w == other || !w->geometry().intersects(other->geometry()));
            }
            QVERIFY(page.searchField()->width() >= 200);
            // After growing the window the field widens to 380; QTRY_COMPARE is needed because the
            // relayout after resize is not immediate.
            page.resize(1600, 900);
            QTRY_COMPARE(page.searchField()->width(), 380);
        }
    }

    void leftBlockFollowsTheViewer()
    {
        Fixture f;
        // The page is built with no enterprise, which the left-block behaviour does not need.
        ApplicationFullscreenPage page(f.ctx, Fixture::app(), std::nullopt, false);
        // Before any report the viewer counts as loading and the block is white; a report of true
        // keeps it white, and only false turns it black.
        QVERIFY(page.model().viewerLoading());
        QVERIFY(page.leftBlock()->styleSheet().contains("white"));
        f.report(true);
        QVERIFY(page.leftBlock()->styleSheet().contains("white"));
        f.report(false);
        QVERIFY(page.leftBlock()->styleSheet().contains("black"));
        // Typing in the search field changes nothing else.
        QTest::keyClicks(page.searchField(), QStringLiteral("facture"));
        QVERIFY(page.leftBlock()->styleSheet().contains("black"));
    }

    void closesBackToTheMainPage()
    {
        Fixture f;
        // The window reads the same context, so a page pushed through ctx becomes its top page.
        MainWindow w(&f.ctx, false);
        QWidget *main = w.topPage();
        auto *page = new ApplicationFullscreenPage(f.ctx, Fixture::app(), std::nullopt, false);
        f.ctx.pushPage(page);
        QCOMPARE(w.topPage(), page);
        // The close button pops the application page and the window returns to the page that was
        // on top before the push.
        qobject_cast<QPushButton *>(page->closeButton())->click();
        QCOMPARE(w.topPage(), main);
    }
};

QTEST_MAIN(TestApplicationPage)
#include "tst_application_page.moc"
