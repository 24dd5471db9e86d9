// The application viewer and the website preview in a real web view,
// against pages served on the loopback interface: what stays in the view,
// what goes to the external browser, the page script and its channel,
// failed loads, and the preview's frames and reloads.
#include "applications/application_viewer_screen.h"
#include "kit/theme.h"
#include "websites/website_preview.h"
#include "websites/website_screen.h"
#include "services/page_services.h"
#include "support/local_worker_fixture.h"
#include "support/event_drain.h"
#include "support/local_http_server.h"
#include "support/page_waits.h"
#include "support/test_backends.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>
#include <QTextLayout>

#include <cstdio>
#include <memory>

namespace {

const QByteArray kApplicationPage =
    "<!doctype html><html><head><title>CRM</title></head><body>\n"
    "<h1 id=\"title\" style=\"display: inline-block\">CRM</h1>\n"
    "<input id=\"note\" value=\"Relance client\">\n"
    "<iframe src=\"http://localhost:PORT/frame\"></iframe>\n"
    "<a id=\"blank\" href=\"/new-window\" target=\"_blank\">Nouvelle fenêtre</a>\n"
    "<a id=\"inside\" href=\"/second\">Suite</a>\n"
    "<a id=\"mail\" href=\"mailto:contact@crm.example\">Écrire</a>\n"
    "<a id=\"local\" href=\"file:///etc/passwd\">Fichier</a>\n"
    "<a id=\"download\" href=\"/devis.pdf\">Devis</a>\n"
    "<a id=\"void\" href=\"about:blank\">Vide</a>\n"
    "<button id=\"openNothing\" onclick=\"window.lastOpen = String(window.open())\">Rien</button>\n"
    "<button id=\"openGuide\" onclick=\"window.lastOpen = String(window.open('https://docs.example/guide', "
    "'_blank'))\">Guide</button>\n"
    "<button id=\"print\" onclick=\"window.print()\">Imprimer</button>\n"
    "</body></html>";

const QByteArray kSecondPage = "<!doctype html><html><body><h1>Suite</h1>\n"
                               "<button id=\"openSecond\" onclick=\"window.lastOpen = "
                               "String(window.open('https://docs.example/second'))\">Suite</button>\n"
                               "</body></html>";

const QByteArray kOpenAtLoad =
    "<!doctype html><html><body><script>\n"
    "window.openedAtLoad = String(window.open('https://opened.test/at-load'));\n"
    "for (let i = 0; i < 4; ++i) window.open('https://opened.test/' + i);\n"
    "window.print();\n"
    "</script>\n"
    "<button id=\"guide\" onclick=\"window.open('https://docs.example/guide')\">Guide</button>\n"
    "</body></html>";

// A page that counts its loads in the tab's session storage, with the
// user's typing in its field: a page loaded again shows both.
const QByteArray kStatefulPage =
    "<!doctype html><html><head><title>Caisse</title></head><body>\n"
    "<script>sessionStorage.loads = String(Number(sessionStorage.loads || 0) + 1);</script>\n"
    "<input id=\"amount\">\n"
    "<a id=\"void\" href=\"about:blank\">Vide</a>\n"
    "<a id=\"voidWindow\" href=\"about:blank\" target=\"_blank\">Vide ailleurs</a>\n"
    "</body></html>";

CannedAnswer html(const QByteArray &body, int status = 200)
{
    CannedAnswer a{status, "text/html; charset=UTF-8", body};
    a.headers.append(std::make_pair(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")));
    return a;
}

struct ViewerFixture {
    TestBackends t;
    std::unique_ptr<FirestoreService> firestore;
    UiContext ctx;
    QList<QUrl> opened;
    QList<bool> told;
    LocalHttpServer server;

    ViewerFixture()
    {
        t.accounts.signInAs(QStringLiteral("u1"), QStringLiteral("owner@kora.test"));
        firestore = std::make_unique<FirestoreService>(t.backends);
        ctx.services = &t.pages;
        ctx.firestore = firestore.get();
        ctx.openExternal = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        server.setHandler([this](const RecordedRequest &r) {
            const QByteArray path = r.url().path().toUtf8();
            if (path == "/")
                return html(QByteArray(kApplicationPage).replace("PORT", QByteArray::number(server.port())));
            if (path == "/second")
                return html(kSecondPage);
            if (path == "/open-at-load")
                return html(kOpenAtLoad);
            if (path == "/stateful")
                return html(kStatefulPage);
            if (path == "/devis.pdf") {
                CannedAnswer file{200, "application/pdf", "%PDF-1.4\n%%EOF\n"};
                file.headers.append(std::make_pair(QByteArrayLiteral("Content-Disposition"),
                                                   QByteArrayLiteral("attachment; filename=devis.pdf")));
                return file;
            }
            return html("<h1>Introuvable</h1>", 404);
        });
    }
    std::unique_ptr<ApplicationViewerScreen> open(const QString &url, const QString &name = QStringLiteral("CRM"),
                                                  bool blocked = false)
    {
        ApplicationConfig a;
        a.id = QStringLiteral("a1");
        a.name = name;
        a.url = url;
        a.isBlocked = blocked;
        auto viewer = std::make_unique<ApplicationViewerScreen>(ctx, a, [this](bool loading) { told.append(loading); });
        viewer->resize(900, 600);
        viewer->show();
        return viewer;
    }
    int requestsFor(const QString &path) const
    {
        return int(std::count_if(server.requests.begin(), server.requests.end(),
                                 [&](const RecordedRequest &r) { return r.url().path() == path; }));
    }
};

QVariant run(webview::Controller *view, const QString &script) { return runInPage(view, script); }

// A real click of the pointer on an element of the page (a script's click
// does not count as the user's), once the page has drawn; the right
// button opens the view's menu there.
void clickOn(webview::Controller *view, const QString &id, Qt::MouseButton button = Qt::LeftButton)
{
    QVERIFY(waitDrawn(view));
    const QVariantList box =
        run(view, QStringLiteral("(function(){ const r = document.getElementById('%1').getBoundingClientRect();"
                                 " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                      .arg(id))
            .toList();
    const QPoint at(qRound(box.value(0).toDouble()), qRound(box.value(1).toDouble()));
    QTest::mouseClick(inputSurface(view), button, Qt::NoModifier, at);
}

QString textOf(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

// Whether label's text, wrapped as the label wraps it, fits the label and
// the label its box: no line wider than the label, no line below it.
bool wholeIn(QLabel *label, QWidget *box, QString *why)
{
    const QRect room = label->contentsRect();
    QTextLayout layout(label->text(), label->font());
    QTextOption option(label->alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal widest = 0;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        widest = qMax(widest, line.naturalTextWidth());
        height += line.height();
    }
    layout.endLayout();
    const QRect inBox(label->mapTo(box, QPoint(0, 0)), label->size());
    *why = QStringLiteral("widest line %1 in %2, lines %3 high in %4, label at %5..%6 in a box %7 wide")
               .arg(widest)
               .arg(room.width())
               .arg(height)
               .arg(room.height())
               .arg(inBox.left())
               .arg(inBox.right())
               .arg(box->width());
    return widest <= room.width() && height <= room.height() + 1 && box->rect().contains(inBox);
}

} // namespace

class TestWebViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { theme::install(); }

    void viewerKeepsThePageAndSendsTheRestOut()
    {
        ViewerFixture f;
        auto viewer = f.open(f.server.baseUrl() + QStringLiteral("/"));
        ApplicationViewerModel &m = viewer->model();
        QTRY_VERIFY_WITH_TIMEOUT(f.told.contains(false) && m.view() == ApplicationViewerModel::View::WebView, 20000);
        QCOMPARE(f.told.first(), true);
        QCOMPARE(viewer->currentView(), viewer->webView());
        webview::Controller *view = viewer->webView();

        // The frame the page loads stays closed and is not opened.
        QCOMPARE(run(view, QStringLiteral("document.title")).toString(), QStringLiteral("CRM"));
        QVERIFY(f.opened.isEmpty());
        // What the page opens with no click of the user goes nowhere (the
        // next channel message shows it has not been handed out).
        QCOMPARE(run(view, QStringLiteral("String(window.open('https://docs.example/alone'))")).toString(),
                 QStringLiteral("null"));

        // A link with a new-window target goes to the browser.
        clickOn(view, QStringLiteral("blank"));
        QTRY_COMPARE(f.opened, QList<QUrl>{QUrl(f.server.baseUrl() + QStringLiteral("/new-window"))});
        QCOMPARE(view->url().path(), QStringLiteral("/"));
        QCOMPARE(f.requestsFor(QStringLiteral("/new-window")), 0);

        // window.open: nothing without an address, the address otherwise;
        // the page gets null either way. window.print hands out the page.
        clickOn(view, QStringLiteral("openNothing"));
        QTRY_COMPARE(run(view, QStringLiteral("window.lastOpen")).toString(), QStringLiteral("null"));
        QCOMPARE(f.opened.size(), 1);
        clickOn(view, QStringLiteral("openGuide"));
        QTRY_COMPARE(f.opened.size(), 2);
        QCOMPARE(f.opened.last(), QUrl(QStringLiteral("https://docs.example/guide")));
        QCOMPARE(run(view, QStringLiteral("window.lastOpen")).toString(), QStringLiteral("null"));
        clickOn(view, QStringLiteral("print"));
        QTRY_COMPARE(f.opened.size(), 3);
        QCOMPARE(f.opened.last(), QUrl(f.server.baseUrl() + QStringLiteral("/")));

        // A mail link goes out; a local file goes nowhere; the view stays on
        // its page without a failure.
        clickOn(view, QStringLiteral("mail"));
        QTRY_COMPARE(f.opened.size(), 4);
        QCOMPARE(f.opened.last(), QUrl(QStringLiteral("mailto:contact@crm.example")));
        run(view, QStringLiteral("document.getElementById('local').click()"));
        QCOMPARE(view->url().path(), QStringLiteral("/"));
        QCOMPARE(m.view(), ApplicationViewerModel::View::WebView);

        // A download is handed to the browser rather than saved by the view.
        // It is asked after the local file, and reaches the browser only
        // once its page has answered: whatever the file's link led to has
        // come first, and nothing did.
        run(view, QStringLiteral("document.getElementById('download').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(f.opened.size(), 5, 20000);
        QCOMPARE(f.opened.at(3), QUrl(QStringLiteral("mailto:contact@crm.example")));
        QCOMPARE(f.opened.last(), QUrl(f.server.baseUrl() + QStringLiteral("/devis.pdf")));
        QTRY_COMPARE(m.view(), ApplicationViewerModel::View::WebView);
        QVERIFY(m.error() == std::nullopt);
        QCOMPARE(view->url().path(), QStringLiteral("/"));

        // A link inside the application stays in the view, and its page
        // keeps the script.
        run(view, QStringLiteral("document.getElementById('inside').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(view->url().path(), QStringLiteral("/second"), 20000);
        QTRY_COMPARE(m.view(), ApplicationViewerModel::View::WebView);
        clickOn(view, QStringLiteral("openSecond"));
        QTRY_COMPARE(f.opened.size(), 6);
        QCOMPARE(run(view, QStringLiteral("window.lastOpen")).toString(), QStringLiteral("null"));
        QCOMPARE(f.opened.last(), QUrl(QStringLiteral("https://docs.example/second")));
        QCOMPARE(f.requestsFor(QStringLiteral("/frame")), 0);
    }

    // A right click in the view opens a menu in French of what can be done
    // there, and each entry does what it says: no engine's English menu, no
    // saving of the page or view of its source.
    void menuHoldsWhatWorksInFrench()
    {
        ViewerFixture f;
        auto viewer = f.open(f.server.baseUrl() + QStringLiteral("/"));
        QTRY_COMPARE_WITH_TIMEOUT(viewer->model().view(), ApplicationViewerModel::View::WebView, 20000);
        webview::Controller *view = viewer->webView();
        QVERIFY(waitDrawn(view));
        const QStringList french{
            "Copier",    "Couper",  "Coller",    "Tout sélectionner", "Annuler", "Rétablir", "Copier l'adresse du lien",
            "Précédent", "Suivant", "Actualiser"};
        // The entries of the menu a right click on the element opens; the
        // menu stays open for the caller to choose from.
        QMenu *menu = nullptr;
        QStringList seen;
        const auto menuOn = [&](const QString &id) {
            menu = nullptr;
            clickOn(view, id, Qt::RightButton);
            const bool opened = QTest::qWaitFor(
                [&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }, 10000);
            QStringList entries;
            if (opened)
                for (QAction *a : menu->actions())
                    if (!a->isSeparator())
                        entries << a->text();
            seen += entries;
            return entries;
        };
        const auto choose = [&](const QString &entry) {
            for (QAction *a : menu->actions())
                if (a->text() == entry)
                    a->trigger();
            menu->close();
        };
        // Shown again once a load has ended, its title named for the clicks.
        const auto shownAgain = [&] {
            return QTest::qWaitFor([&] { return viewer->currentView() == view; }, 20000) && waitDrawn(view)
                   && run(view, QStringLiteral("(function () { const h = document.querySelector('h1'); h.id = 'title';"
                                               " h.style.display = 'inline-block'; return true; })()"))
                          .toBool();
        };

        QCOMPARE(menuOn(QStringLiteral("title")), QStringList{QStringLiteral("Actualiser")});
        const int loads = f.requestsFor(QStringLiteral("/"));
        choose(QStringLiteral("Actualiser"));
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsFor(QStringLiteral("/")), loads + 1, 20000);
        QVERIFY(shownAgain());

        // A selection: "Copier" copies it.
        run(view, QStringLiteral("getSelection().selectAllChildren(document.getElementById('title')); true"));
        QCOMPARE(menuOn(QStringLiteral("title")), (QStringList{"Copier", "Actualiser"}));
        QGuiApplication::clipboard()->clear();
        choose(QStringLiteral("Copier"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("CRM"));

        // A link: its address; a page behind: the way back.
        run(view, QStringLiteral("getSelection().removeAllRanges(); true"));
        const QStringList onLink = menuOn(QStringLiteral("inside"));
        QCOMPARE(onLink, (QStringList{"Copier l'adresse du lien", "Actualiser"}));
        choose(QStringLiteral("Copier l'adresse du lien"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), f.server.baseUrl() + QStringLiteral("/second"));
        run(view, QStringLiteral("document.getElementById('inside').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(view->url().path(), QStringLiteral("/second"), 20000);
        QVERIFY(shownAgain());
        QCOMPARE(menuOn(QStringLiteral("title")), (QStringList{"Précédent", "Actualiser"}));
        choose(QStringLiteral("Précédent"));
        QTRY_COMPARE_WITH_TIMEOUT(view->url().path(), QStringLiteral("/"), 20000);
        QVERIFY(shownAgain());
        QCOMPARE(menuOn(QStringLiteral("title")), (QStringList{"Suivant", "Actualiser"}));
        menu->close();

        // A field's text: its editing, as the field allows it.
        run(view, QStringLiteral("(function () { const n = document.getElementById('note'); n.focus(); n.select();"
                                 " return true; })()"));
        const QStringList onField = menuOn(QStringLiteral("note"));
        QVERIFY2(onField.contains("Couper") && onField.contains("Copier") && onField.contains("Tout sélectionner"),
                 qPrintable(onField.join(u',')));
        QGuiApplication::clipboard()->clear();
        choose(QStringLiteral("Couper"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Relance client"));
        QTRY_COMPARE(run(view, QStringLiteral("document.getElementById('note').value")).toString(), QString());
        // "Coller" shows while the clipboard holds a text, and pastes it;
        // with the clipboard empty it does not show.
        const QStringList withText = menuOn(QStringLiteral("note"));
        QVERIFY2(withText.contains("Coller"), qPrintable(withText.join(u',')));
        choose(QStringLiteral("Coller"));
        QTRY_COMPARE(run(view, QStringLiteral("document.getElementById('note').value")).toString(),
                     QStringLiteral("Relance client"));
        QGuiApplication::clipboard()->clear();
        const QStringList withNothing = menuOn(QStringLiteral("note"));
        QVERIFY2(!withNothing.contains("Coller") && withNothing.contains("Tout sélectionner"),
                 qPrintable(withNothing.join(u',')));
        menu->close();
        // HTML alone: a field's text takes none of it, a rich text does.
        auto *html = new QMimeData;
        html->setHtml(QStringLiteral("<b>Facture</b> réglée"));
        QGuiApplication::clipboard()->setMimeData(html);
        const QStringList withHtml = menuOn(QStringLiteral("note"));
        QVERIFY2(!withHtml.contains("Coller") && withHtml.contains("Tout sélectionner"),
                 qPrintable(withHtml.join(u',')));
        menu->close();
        run(view, QStringLiteral("(function () { const d = document.createElement('div'); d.id = 'rich';"
                                 " d.contentEditable = 'true'; d.style.cssText = 'display:inline-block;"
                                 " min-width:200px; min-height:40px'; d.textContent = 'Note';"
                                 " document.body.appendChild(d); d.focus(); return true; })()"));
        const QStringList onRich = menuOn(QStringLiteral("rich"));
        QVERIFY2(onRich.contains("Coller"), qPrintable(onRich.join(u',')));
        choose(QStringLiteral("Coller"));
        QTRY_VERIFY(run(view, QStringLiteral("document.getElementById('rich').innerHTML"))
                        .toString()
                        .contains(QStringLiteral("Facture")));
        for (const QString &entry : std::as_const(seen))
            QVERIFY2(french.contains(entry), qPrintable(entry));
    }

    void openAtLoadIsCaught()
    {
        // Five windows and a print request as the page loads, with no click:
        // none reaches the browser; the user's click on the page does.
        ViewerFixture f;
        auto viewer = f.open(f.server.baseUrl() + QStringLiteral("/open-at-load"));
        QTRY_COMPARE_WITH_TIMEOUT(viewer->model().view(), ApplicationViewerModel::View::WebView, 20000);
        webview::Controller *view = viewer->webView();
        // The page's own script may still be running (its print request
        // waits for an answer): its result is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(run(view, QStringLiteral("window.openedAtLoad")).toString(), QStringLiteral("null"),
                                  20000);
        clickOn(view, QStringLiteral("guide"));
        QTRY_VERIFY(!f.opened.isEmpty());
        QCOMPARE(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://docs.example/guide"))});
    }

    void blankLinksLeaveThePageAsItWas()
    {
        // The engine does not ask about "about:blank": a link there is
        // stopped before it leaves the page, which is not loaded again; what
        // the user typed and what its scripts hold stay. A new window there
        // is not made either.
        ViewerFixture f;
        auto viewer = f.open(f.server.baseUrl() + QStringLiteral("/stateful"));
        ApplicationViewerModel &m = viewer->model();
        QTRY_VERIFY_WITH_TIMEOUT(f.told.contains(false) && m.view() == ApplicationViewerModel::View::WebView, 20000);
        webview::Controller *view = viewer->webView();
        run(view, QStringLiteral("window.state = 'saisi'; document.getElementById('amount').value = '25000'; true"));
        const qsizetype loads = f.told.size();

        LogCapture log;
        const auto keptOut = [&] {
            return log.lines()
                .filter(QStringLiteral("Error opening URL in external browser: not a web, mail or telephone address: "
                                       "about:blank"))
                .size();
        };
        const QString state = QStringLiteral("[window.state, document.getElementById('amount').value,"
                                             " sessionStorage.loads, location.pathname].join(' ')");
        const QString asItWas = QStringLiteral("saisi 25000 1 /stateful");
        for (const QString &link : {QStringLiteral("void"), QStringLiteral("voidWindow")}) {
            const qsizetype before = keptOut();
            clickOn(view, link);
            QTRY_VERIFY_WITH_TIMEOUT(keptOut() > before, 20000);
            QCOMPARE(run(view, state).toString(), asItWas);
            QCOMPARE(view->url().path(), QStringLiteral("/stateful"));
        }
        QCOMPARE(f.told.size(), loads);
        QCOMPARE(f.requestsFor(QStringLiteral("/stateful")), 1);
        QCOMPARE(m.view(), ApplicationViewerModel::View::WebView);
        QVERIFY(f.opened.isEmpty());
    }

    void serverErrorPageIsShown()
    {
        ViewerFixture f;
        auto viewer = f.open(f.server.baseUrl() + QStringLiteral("/missing"));
        QTRY_VERIFY_WITH_TIMEOUT(f.told.contains(false), 20000);
        QCOMPARE(viewer->model().view(), ApplicationViewerModel::View::WebView);
        QCOMPARE(run(viewer->webView(), QStringLiteral("document.body.textContent")).toString(),
                 QStringLiteral("Introuvable"));
    }

    void refusedLoadThenRetry()
    {
        ViewerFixture f;
        const quint16 port = LocalHttpServer::closedPort();
        auto viewer = f.open(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QTRY_COMPARE_WITH_TIMEOUT(viewer->model().view(), ApplicationViewerModel::View::LoadError, 20000);
        QCOMPARE(viewer->currentView()->objectName(), QStringLiteral("loadError"));
        QCOMPARE(textOf(viewer->currentView(), QStringLiteral("loadErrorTitle")),
                 QStringLiteral("Erreur de chargement"));
        // Said in French, the engine's code after.
        QCOMPARE(
            textOf(viewer->currentView(), QStringLiteral("loadErrorText")),
            QStringLiteral("Erreur de chargement: le serveur a refusé la connexion (net::ERR_CONNECTION_REFUSED)"));
        QCOMPARE(f.told.last(), false);

        // Something listens there now: "Réessayer" loads the address again.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, port));
        QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&listener] {
            while (QTcpSocket *s = listener.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 12\r\nConnection: "
                             "close\r\n\r\n<h1>CRM</h1>");
                    s->disconnectFromHost();
                });
            }
        });
        auto *retry = viewer->currentView()->findChild<QPushButton *>();
        QVERIFY(retry && retry->text() == QStringLiteral("Réessayer"));
        retry->click();
        QTRY_COMPARE_WITH_TIMEOUT(viewer->model().view(), ApplicationViewerModel::View::WebView, 20000);
        QVERIFY(!viewer->model().error());
    }

    // A name or an address made of one long word wraps inside its notice,
    // both ends and the closing bracket shown.
    void noticesHoldLongWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("label");
        const QString word(77, u'n');
        QTest::newRow("blocked, long name") << word << "https://crm.test" << true << "blockedNoticeText";
        QTest::newRow("blocked, long name with blanks") << QStringLiteral("Gestion ") + word + QStringLiteral(" Dakar")
                                                        << "https://crm.test" << true << "blockedNoticeText";
        QTest::newRow("load error, long address")
            << "CRM" << QStringLiteral("crm ") + QString(90, u'x') << false << "loadErrorText";
    }
    void noticesHoldLongWords()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(bool, blocked);
        QFETCH(QString, label);
        ViewerFixture f;
        auto viewer = f.open(url, name, blocked);
        await(viewer->model().loadConfigs()); // neither case loads a page
        drainEvents();
        QCOMPARE(viewer->model().view(),
                 blocked ? ApplicationViewerModel::View::Blocked : ApplicationViewerModel::View::LoadError);
        auto *text = viewer->currentView()->findChild<QLabel *>(label);
        QVERIFY(text && text->isVisible());
        QString why;
        QVERIFY2(wholeIn(text, text->parentWidget(), &why), qPrintable(why));
        // What is read is the text itself, whatever break points it carries.
        QString read = text->text();
        read.remove(QChar(0x200B));
        QVERIFY(read.contains(blocked ? name : url.mid(4)));
        if (!blocked)
            QVERIFY(read.endsWith(u')'));
    }

    void blockedApplicationIsNotLoaded()
    {
        ViewerFixture f;
        auto viewer = f.open(f.server.baseUrl() + QStringLiteral("/"), QStringLiteral("CRM"), true);
        QTRY_COMPARE(viewer->model().view(), ApplicationViewerModel::View::Blocked);
        QCOMPARE(textOf(viewer->currentView(), QStringLiteral("blockedNoticeText")),
                 QStringLiteral("L'application \"CRM\" a été bloquée par l'administrateur."));
        // The view was never asked to load, once what the decision handed
        // to the event loop has run.
        drainEvents();
        QVERIFY(viewer->webView()->url().isEmpty());
        QVERIFY(f.server.requests.isEmpty());
        QCOMPARE(f.told, QList<bool>{false});
    }

    // An application's sign-in outlives the run, the program quit with the
    // application still shown: a second run sends the cookie the first one
    // received, and the engine took apart no profile whose page still
    // lived.
    void signInSurvivesARestart()
    {
        QTemporaryDir data;
        QByteArray cookieSeen;
        LocalHttpServer server([&](const RecordedRequest &r) {
            if (r.url().path() == QLatin1String("/login")) {
                CannedAnswer a = html("<h1>Connecté</h1>");
                a.headers.append(std::make_pair(QByteArrayLiteral("Set-Cookie"),
                                                QByteArrayLiteral("session=abc123; Max-Age=86400; Path=/")));
                return a;
            }
            if (r.url().path() == QLatin1String("/"))
                cookieSeen = r.headers.value("cookie");
            return html("<h1>CRM</h1>");
        });
        const auto runChild = [&](const QString &path) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("BV_CHILD_DATA"), data.path());
            env.insert(QStringLiteral("BV_CHILD_URL"), server.baseUrl() + path);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("viewerRun")});
            QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 60000);
            const QByteArray said = child.readAllStandardError();
            std::fputs(said.constData(), stderr);
            QCOMPARE(child.exitCode(), 0);
            QVERIFY2(!said.contains("WebEnginePage still not deleted"), "a profile went before its page");
        };
        runChild(QStringLiteral("/login"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(cookieSeen.isEmpty());
        runChild(QStringLiteral("/"));
        QCOMPARE(cookieSeen, QByteArrayLiteral("session=abc123"));
    }

    // One run of the viewer in a process of its own, for the test above.
    void viewerRun()
    {
        if (!qEnvironmentVariableIsSet("BV_CHILD_DATA"))
            QSKIP("run by signInSurvivesARestart");
        auto fixture = std::make_unique<ViewerFixture>();
        ViewerFixture &f = *fixture;
        f.t.backends.settings.embeddedDataDir = qEnvironmentVariable("BV_CHILD_DATA");
        const QString url = qEnvironmentVariable("BV_CHILD_URL");
        auto viewer = f.open(url);
        QTRY_VERIFY_WITH_TIMEOUT(f.told.contains(false), 30000);
        QCOMPARE(viewer->model().view(), ApplicationViewerModel::View::WebView);
        // The run ends once the engine holds the cookie it was given, not
        // merely once the page has loaded: a loaded machine may still be
        // taking it in.
        if (url.endsWith(QLatin1String("/login")))
            QTRY_VERIFY_WITH_TIMEOUT(
                run(viewer->webView(), QStringLiteral("document.cookie")).toString().contains("session=abc123"), 20000);
        // The program quits with the application shown: the viewer and what
        // it stands on stay until the application ends (its own folder
        // goes now; the profile's is the data folder's).
        f.t.dir.remove();
        viewer.release();
        fixture.release();
    }

    void storageIsTheOwnersOnly()
    {
        ViewerFixture f;
        const QString folder = ApplicationViewerScreen::storageFolder(f.ctx);
        QVERIFY(folder.startsWith(f.t.dir.path()));
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    void previewBeforePublication()
    {
        WebsitePreview preview;
        std::unique_ptr<QWidget> toggles(preview.deviceControls(false));
        const auto buttons = toggles->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 3);
        QStringList tips;
        for (QAbstractButton *b : buttons) {
            tips << b->toolTip();
            QVERIFY(!b->isChecked()); // none lit before the first choice
        }
        QCOMPARE(tips, (QStringList{"Aperçu ordinateur", "Aperçu tablette", "Aperçu mobile"}));
        QVERIFY(!preview.isPreviewVisible());

        buttons[1]->click();
        QVERIFY(preview.isPreviewVisible() && buttons[1]->isChecked() && !buttons[0]->isChecked());
        QCOMPARE(preview.titleLabel()->text(), QStringLiteral("Prévisualisation du site"));
        QVERIFY(!preview.placeholder()->isHidden());
        QVERIFY(preview.reloadButton()->isHidden());
        QVERIFY(!preview.hasWebView());
    }

    void previewFramesWithoutReloading()
    {
        // Wide, the site is red; at a phone's width, green.
        LocalHttpServer server([](const RecordedRequest &) {
            return html(
                "<style>body { background: #ff0000; } @media (max-width: 500px) { body { background: #00ff00; } }"
                "</style><h1>Kora</h1>");
        });
        WebsitePreview preview;
        preview.setLiveAddress(server.baseUrl() + QStringLiteral("/"));
        preview.resize(700 + 2 * WebsitePreview::kBodyMargin, 900);
        preview.model().selectDevice(WebsitePreviewDevice::Desktop);
        preview.show();
        QTRY_COMPARE(preview.body()->width(), 700);
        QCOMPARE(preview.frame()->width(), 700);
        QCOMPARE(preview.widthLabel()->text(), QStringLiteral("700 px"));
        QCOMPARE(preview.titleLabel()->text(), QStringLiteral("Affichage ordinateur"));
        QVERIFY(preview.hasWebView());
        QTRY_VERIFY_WITH_TIMEOUT(!preview.model().isLoading(), 20000);
        QVERIFY(preview.loadingLayer()->isHidden() && preview.errorLayer()->isHidden());
        const auto pages = [&] {
            return int(std::count_if(server.requests.begin(), server.requests.end(),
                                     [](const RecordedRequest &r) { return r.url().path() == QLatin1String("/"); }));
        };
        QCOMPARE(pages(), 1);
        webview::Controller *view = preview.webView();

        // What the view draws, in its middle.
        const auto drawn = [&] { return view->grab().toImage().pixelColor(view->width() / 2, view->height() / 2); };
        QTRY_COMPARE_WITH_TIMEOUT(drawn(), QColor(0xff, 0, 0), 10000);

        preview.model().selectDevice(WebsitePreviewDevice::Mobile);
        QCOMPARE(preview.frame()->width(), 390);
        QCOMPARE(preview.widthLabel()->text(), QStringLiteral("390 px"));
        // The page is laid out again at the frame's width, and drawn so: not
        // the wide layout cut to the frame.
        QTRY_COMPARE_WITH_TIMEOUT(run(view, QStringLiteral("innerWidth")).toInt(), view->width(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(drawn(), QColor(0, 0xff, 0), 10000);
        preview.closeButton()->click();
        QVERIFY(!preview.isPreviewVisible() && preview.isHidden());
        preview.model().selectDevice(WebsitePreviewDevice::Tablet);
        QVERIFY(!preview.isHidden());
        // No reload was asked, once what showing it handed to the event loop
        // has run.
        drainEvents();
        QVERIFY(!preview.model().isLoading());
        QCOMPARE(pages(), 1);
        QCOMPARE(preview.webView(), view);

        // The awaited reload hands the request over and the page comes again.
        await(preview.reloadWebsitePreview());
        QVERIFY(preview.model().isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(pages(), 2, 20000);
        QTRY_VERIFY(!preview.model().isLoading());
    }

    // The wheel over the preview scrolls the site while it can scroll, then
    // the page around the preview: a short site hands every turn on at once.
    void previewPassesOnTheWheel_data()
    {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<bool>("siteScrolls");
        QTest::newRow("short site") << QByteArray("<h1>Kora</h1>") << false;
        QTest::newRow("long site") << QByteArray("<h1>Kora</h1><div style=\"height:5000px\"></div>") << true;
    }
    void previewPassesOnTheWheel()
    {
        QFETCH(QByteArray, site);
        QFETCH(bool, siteScrolls);
        LocalHttpServer server([&](const RecordedRequest &) { return html(site); });
        QScrollArea page;
        page.setWidgetResizable(true);
        auto *column = new QWidget;
        auto *rows = new QVBoxLayout(column);
        auto *preview = new WebsitePreview;
        rows->addWidget(preview);
        rows->addSpacing(2000);
        page.setWidget(column);
        preview->setLiveAddress(server.baseUrl() + QStringLiteral("/"));
        preview->model().selectDevice(WebsitePreviewDevice::Mobile);
        page.resize(900, 700);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(preview->hasWebView() && !preview->model().isLoading(), 20000);
        webview::Controller *view = preview->webView();
        QWidget *surface = inputSurface(view);
        QTRY_VERIFY(surface->isVisible() && surface->height() > 100);

        const auto turn = [&] {
            QVERIFY(waitDrawn(view));
            const QPointF at(surface->width() / 2.0, surface->height() / 2.0);
            QWheelEvent down(at, surface->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(surface, &down);
        };
        const auto siteTop = [&] { return run(view, QStringLiteral("window.scrollY")).toDouble(); };
        QScrollBar *bar = page.verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        if (siteScrolls) {
            turn();
            QTRY_VERIFY_WITH_TIMEOUT(siteTop() > 0, 10000);
            QCOMPARE(bar->value(), 0);
            run(view, QStringLiteral("window.scrollTo(0, document.body.scrollHeight)"));
            const double bottom = siteTop();
            QVERIFY(bottom > 0);
        }
        // At its end (or with nothing to scroll) the site hands the turn on.
        // The page tells it on its console, which the engine delivers from
        // a running event loop (not between a poll's sleeps).
        QSignalSpy scrolled(bar, &QScrollBar::valueChanged);
        turn();
        QVERIFY(scrolled.wait(10000));
        QVERIFY(bar->value() > 0);
    }

    // On the website page, a preview just opened on a long site takes the
    // wheel: nothing between the web view and the window draws it through a
    // graphics effect (where the engine composes with the graphics card, a
    // page drawn so showed stale frames and let no wheel turn through), and
    // a turn the window gets over the view scrolls the site.
    void freshPreviewOnThePageTakesTheWheel()
    {
        LocalWorkerFixture f;
        QString story;
        for (int i = 0; i < 40; ++i)
            story += QStringLiteral("Une table face à l'océan, des poissons grillés du jour. ");
        const QString id = f.addEnterprise(QStringLiteral("awa@example.test"), QStringLiteral("Sourire Dentaire"),
                                           ValueMap{{"description", story}});
        f.signIn(QStringLiteral("awa@example.test"));
        PageServices pages(f.backends());
        UiContext ctx;
        ctx.services = &pages;
        PartnerWebsiteScreen page(ctx, id, QStringLiteral("Sourire Dentaire"));
        page.resize(1000, 760);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.model().canPublish(), 20000);
        await(page.model().runDebugTest());
        QVERIFY2(page.model().publishedNow(), qPrintable(page.model().logs().join(u'\n')));

        page.preview()->model().selectDevice(WebsitePreviewDevice::Mobile);
        QTRY_VERIFY_WITH_TIMEOUT(page.preview()->hasWebView() && !page.preview()->model().isLoading(), 20000);
        QVERIFY(!page.preview()->model().error());
        webview::Controller *view = page.preview()->webView();
        for (QWidget *w = view; w; w = w->parentWidget())
            QVERIFY2(!w->graphicsEffect(), qPrintable(w->objectName() + u' ' + w->metaObject()->className()));
        QTRY_VERIFY_WITH_TIMEOUT(
            run(view, QStringLiteral("document.scrollingElement.scrollHeight > innerHeight")).toBool(), 10000);

        // The turn as the window system hands it over: to the window, which
        // finds the widget under the pointer.
        QWindow *window = page.window()->windowHandle();
        QVERIFY(window);
        const QPoint centre = view->mapTo(page.window(), view->rect().center());
        QVERIFY(waitDrawn(view));
        QWheelEvent down(centre, view->mapToGlobal(view->rect().center()), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &down);
        QTRY_VERIFY_WITH_TIMEOUT(run(view, QStringLiteral("window.scrollY")).toDouble() > 0, 10000);
    }

    void previewLoadFailure()
    {
        WebsitePreview preview;
        preview.setLiveAddress(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort()));
        preview.resize(900, 900);
        preview.model().selectDevice(WebsitePreviewDevice::Mobile);
        preview.show();
        QTRY_VERIFY_WITH_TIMEOUT(!preview.errorLayer()->isHidden(), 20000);
        QVERIFY(preview.errorLayer()->findChildren<QLabel *>().size() >= 2);
        bool titled = false;
        for (QLabel *l : preview.errorLayer()->findChildren<QLabel *>())
            titled = titled || l->text() == QStringLiteral("Aperçu momentanément indisponible.");
        QVERIFY(titled);
        QVERIFY(!preview.errorText()->text().isEmpty());

        preview.retryButton()->click();
        QVERIFY(preview.errorLayer()->isHidden());
        QVERIFY(!preview.loadingLayer()->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!preview.errorLayer()->isHidden(), 20000);
    }
};

QTEST_MAIN(TestWebViews)
#include "tst_web_views.moc"
