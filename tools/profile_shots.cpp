// Screenshots of the enterprise profile over a temporary embedded store with
// some data: the page in the main frame for the owner and for a founder, the
// branding dialog with its colours and the colour picker, the logo's notices
// at 1280 x 720 and 1024 x 720, and the official documents list. Run under xvfb-run; the first argument is the folder
// that receives the PNG files.
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "kit/theme.h"
#include "profile/branding_dialog.h"
#include "profile/ledger_views.h"
#include "profile/profile_page.h"
#include "shell/home_page.h"
#include "support/database_decorator.h"
#include "support/test_backends.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

namespace {

QString g_out;

// A top-level window is grabbed from the X server by its window id; a child widget, or a window
// whose grab comes back empty, is rendered with QWidget::grab instead.
void save(QWidget *widget, const QString &name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    // A window as the X server shows it; a part of one, rendered.
    QPixmap shot;
    if (widget->isWindow() && widget->screen())
        shot = widget->screen()->grabWindow(widget->winId());
    (shot.isNull() ? widget->grab() : shot).save(path);
    qInfo().noquote() << "saved" << path;
}

// Polls up to 200 times at 50 ms, about 10 s, processing events through qWait; it returns quietly
// on timeout, so the condition may still be false.
void waitUntil(const std::function<bool()> &ready)
{
    for (int i = 0; i < 200 && !ready(); ++i)
        QTest::qWait(50);
}

// A 256 x 256 PNG, used both as the enterprise's stored logo and as the file chosen in the
// logo-change passes.
QByteArray logoBytes()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(QColor(0x11, 0x18, 0x27));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x10, 0xB9, 0x81));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(48, 48, 160, 160));
    p.setBrush(QColor(0xF5, 0x9E, 0x0B));
    p.drawRect(QRectF(108, 20, 40, 216));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One isolated environment per screenshot scene; members are destroyed in reverse order, so ctx,
// the services and the hosts go before the TestBackends they point into.
struct Store {
    TestBackends t;
    std::unique_ptr<FolderStorage> storage;
    std::unique_ptr<FolderImageHost> images;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<ApplicationConfigService> apps;
    UiContext ctx;

    // uid picks which seeded person becomes the signed-in user at the end of the constructor.
    explicit Store(const QString &uid)
    {
        storage = std::make_unique<FolderStorage>(t.dir.path(), QStringLiteral("documents"));
        images = std::make_unique<FolderImageHost>(t.dir.path(), t.clock);
        // The storage and image host must be wired into the backends before AuthService and
        // ApplicationConfigService are built from them.
        t.backends.storage = storage.get();
        t.backends.images = images.get();
        auth = std::make_unique<AuthService>(t.backends);
        apps = std::make_unique<ApplicationConfigService>(t.backends);
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
        ctx.applicationConfig = apps.get();
        // Page pushes and pops are ignored and external links are reported as not opened.
        ctx.pushPage = [](QWidget *) {};
        ctx.popPage = [] {};
        ctx.openExternal = [](const QUrl &) { return false; };

        // An upload that yields no value leaves the logo address empty.
        const QString logo = await(images->uploadImage(logoBytes())).value_or(QString());
        auto document = [this](const QString &name, const QString &description, const QString &ext) {
            // Keys differ by name length and extension, e.g. "Bilan 2024" (10 characters) with
            // ".xlsx" gives ".../1700000010.xlsx"; two names of equal length with the same
            // extension would share a key.
            const QString key = QStringLiteral("DocumentsOfficiels/ent1/17000000%1%2").arg(name.size()).arg(ext);
            await(storage->put(key, "contenu"));
            ValueMap record{{"name", name},
                            {"url", await(storage->downloadAddress(key))},
                            {"extension", ext},
                            {"createdAt", "2025-01-15T10:00:00.000"}};
            // Only documents with a description get the field, so the registry entry shows the
            // case without one.
            if (!description.isEmpty())
                record.insert("description", description);
            return Value(record);
        };
        // Extensions differ in type and case (".pdf" and ".PDF").
        const ValueList documents{
            document("Statuts de la société", "Statuts signés devant notaire, version 2024", ".pdf"),
            document("Registre du commerce (RCCM)", "", ".PDF"),
            document("Attestation fiscale", "Direction générale des impôts", ".docx"),
            document("Bilan 2024", "Comptes annuels certifiés", ".xlsx"),
            document("Logo vectoriel", "Fichier source du logo", ".svg"),
        };
        t.put("Entreprises", "ent1",
              ValueMap{{"userId", "owner"},
                       {"name", "Kora Services"},
                       {"sector", "Conseil"},
                       {"description", "Cabinet de conseil en organisation et en systèmes d'information pour les PME "
                                       "d'Afrique de l'Ouest, de l'audit à la mise en œuvre."},
                       {"slogan", "Bâtir des entreprises qui durent"},
                       {"logoUrl", logo},
                       {"brandingColors", QStringList{"#10B981", "#111827", "#F59E0B", "#3B82F6", "#EC4899", "#8B5CF6",
                                                      "#EF4444", "#14B8A6"}},
                       {"createdAt", "2019-03-05T10:00:00.000"},
                       {"documents", documents}});
        // A partner company's own enterprise, with no documents yet.
        t.put("Entreprises", "ent2",
              ValueMap{{"userId", "partner"},
                       {"name", "boutique Awale"},
                       {"slogan", ""},
                       {"createdAt", "2024-03-05T10:00:00.000"}});
        // The partner belongs to ent2 with role partner, the owner to ent1 with no role, and fdr
        // to ent1 as founder.
        t.put("Utilisateurs", "partner", ValueMap{{"entrepriseId", "ent2"}, {"role", "partner"}});
        t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
        t.put("Utilisateurs", "fdr", ValueMap{{"entrepriseId", "ent1"}, {"role", "founder"}});
        const QHash<QString, std::pair<QString, QString>> people{
            {"owner", {"awa.kone@kora.ci", "Awa Koné"}},
            {"fdr", {"issa.traore@kora.ci", "Issa Traoré"}},
            {"partner", {"contact@awale.ci", "Fatou Diallo"}},
        };
        // An uid missing from the table yields an empty e-mail and name.
        t.accounts.user = AuthUser{uid, people.value(uid).first, people.value(uid).second};
    }
};

// Waits for the home to load, navigates to "profil", then waits until a ProfilePage exists and its
// model has loaded; page stays nullptr if none appears in time.
ProfilePage *openProfile(HomePage &home)
{
    waitUntil([&] { return !home.model().loading(); });
    home.model().navigate(QStringLiteral("profil"));
    ProfilePage *page = nullptr;
    waitUntil([&] {
        page = home.findChild<ProfilePage *>();
        return page && !page->model().loading();
    });
    QTest::qWait(700); // the fade and the logo
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    theme::install();
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots-profile");
    QDir().mkpath(g_out);
    // Moves the pointer to 0,0, away from the cards.
    QCursor::setPos(0, 0); // no card under the pointer

    {
        Store store(QStringLiteral("owner"));
        HomePage home(store.ctx, false);
        home.resize(1440, 1000);
        home.show();
        ProfilePage *page = openProfile(home);
        save(&home, QStringLiteral("01-profile-owner"));
        // The branding card under the pointer: grown to 102 %, tinted.
        if (auto *card = page->findChildren<ledger::HoverableCard *>().value(1)) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(card, &enter);
            QTest::qWait(400);
            save(&home, QStringLiteral("01b-carte-survolee"));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(card, &leave);
            QTest::qWait(400);
        }

        auto *documents = page->findChild<QWidget *>(QStringLiteral("documentsSection"));
        // Scrolls the page until the documents section shows; the section alone is rendered, then
        // the whole scrolled window is grabbed.
        page->findChild<QScrollArea *>()->ensureWidgetVisible(documents);
        QTest::qWait(200);
        save(documents, QStringLiteral("02-documents-list"));
        save(&home, QStringLiteral("03-profile-owner-scrolled"));

        auto *branding = qobject_cast<BrandingDialog *>(page->showBrandingDialog());
        QTest::qWait(600);
        save(branding, QStringLiteral("04-branding-dialog"));
        ColorPickerDialog *picker = branding->openColorPicker();
        // The typed code is added to the palette, so the next shot shows the dialog with one more
        // colour.
        picker->codeEditor()->setText(QStringLiteral("#6366f1"));
        QTest::qWait(300);
        save(picker, QStringLiteral("05-color-picker"));
        picker->add();
        QTest::qWait(200);
        save(branding, QStringLiteral("06-branding-dialog-color-added"));
        branding->reject();

        QDialog *add = page->showDocumentsDialog();
        QTest::qWait(200);
        save(add, QStringLiteral("07-add-document-dialog"));
        add->reject();
        // A refresh right after closing the dialog; 400 ms later the window shows its notice.
        page->model().refresh();
        QTest::qWait(400);
        save(&home, QStringLiteral("08-refresh-notice"));
    }
    // The logo's notices in the smallest windows: the upload's over the open
    // dialog, nothing after "ANNULER", the save's on the page once the
    // dialog has closed.
    for (const QSize size : {QSize(1280, 720), QSize(1024, 720)}) {
        // A fresh Store for each size, so the previous size's saved logo does not carry over.
        Store store(QStringLiteral("owner"));
        HomePage home(store.ctx, false);
        home.move(0, 0);
        home.resize(size);
        home.show();
        ProfilePage *page = openProfile(home);
        const QString at = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        const QString chosen = store.t.dir.filePath(QStringLiteral("nouveau-logo.png"));
        QFile file(chosen);
        file.open(QIODevice::WriteOnly);
        file.write(logoBytes());
        file.close();
        // The image chooser is replaced so that changeLogo takes the file written just above
        // without a file dialog; the replacement stays in effect for the rest of the run.
        ProfileChoosers::image = [chosen](QWidget *) { return chosen; };
        // Two passes, each on a newly opened dialog: the first uploads then cancels, the second
        // uploads then saves.
        for (const bool saved : {false, true}) {
            // QPointer turns null if the dialog object is destroyed.
            QPointer<BrandingDialog> branding = qobject_cast<BrandingDialog *>(page->showBrandingDialog());
            QTest::qWait(600);
            await(branding->changeLogo());
            QTest::qWait(400);
            if (!saved) {
                save(branding, QStringLiteral("12-logo-uploaded") + at);
                // Clicks every button whose text is exactly "ANNULER".
                for (QPushButton *b : branding->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("ANNULER"))
                        b->click();
                QTest::qWait(400);
                save(&home, QStringLiteral("13-logo-cancelled") + at);
            } else {
                await(branding->save());
                QTest::qWait(600);
                save(&home, QStringLiteral("14-logo-saved") + at);
            }
        }
    }
    // The founder is shown in normal mode; the partner account with HomePage's second argument set
    // to true.
    for (const auto &[uid, partnerMode, name] : {std::tuple{"fdr", false, "09-profile-founder-locked"},
                                                 std::tuple{"partner", true, "10-partner-own-profile"}}) {
        Store store(QString::fromLatin1(uid));
        HomePage home(store.ctx, partnerMode);
        home.resize(1440, 1000);
        home.show();
        openProfile(home);
        save(&home, QString::fromLatin1(name));
    }
    {
        // A first load that the database refuses: the error and the retry.
        Store store(QStringLiteral("owner"));
        // refusalFor answers with the same permission-denied failure whatever string it is given;
        // the wrapper replaces the database in the backends, and a new AuthService built over them
        // is what the page uses, not the Store's own.
        DatabaseDecorator refusing(*store.t.database);
        refusing.refusalFor = [](const QString &) {
            return std::optional<Failure>(Failure::database(QStringLiteral("permission-denied"),
                                                            QStringLiteral("Missing or insufficient permissions.")));
        };
        store.t.backends.database = &refusing;
        AuthService auth(store.t.backends);
        store.ctx.auth = &auth;
        store.ctx.firestore = &auth.firestore();
        // The page stands alone here, outside any HomePage.
        ProfilePage page(store.ctx);
        page.resize(1100, 700);
        page.show();
        // Waits until the model reports a load error.
        waitUntil([&] { return !page.model().loadError().isEmpty(); });
        QTest::qWait(500);
        save(&page, QStringLiteral("11-first-load-failed"));
    }
    // Returns without app.exec: every wait above ran the event loop through qWait and await.
    return 0;
}
