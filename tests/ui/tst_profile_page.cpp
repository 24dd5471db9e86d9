// The enterprise profile: the colour codes, the logo's size limit, who may
// change the enterprise, the identity save that clears fields, the official
// documents' add, rename, replace, delete and view over the embedded store,
// and the page's account dialogs.
#include "backends/cloud/s3_object_storage.h"
#include "backends/embedded/folder_image_host.h"
#include "backends/embedded/folder_storage.h"
#include "documents/pdf_export_service.h"
#include "kit/busy_dialog.h"
#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/plain_tip.h"
#include "profile/branding_dialog.h"
#include "profile/document_dialogs.h"
#include "profile/ledger_views.h"
#include "profile/profile_page.h"
#include "rules/enterprise_profile.h"
#include "services/r2_service.h"
#include "support/database_decorator.h"
#include "support/test_backends.h"

#include "kit/remote_picture.h"
#include "kit/theme.h"
#include "support/event_drain.h"
#include "support/tab_walk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Accounts whose deletion and password change can be refused.
class Accounts : public StubAccounts {
public:
    // When set, deleteCurrentUser throws this failure after logging the call, so the signed-in
    // user is kept and no authStateChanged is emitted.
    std::optional<Failure> deleteRefusal;
    // When set, reauthenticate throws this failure after logging the call, so a test can check
    // what the model reports for a refused current password.
    std::optional<Failure> passwordRefusal;
    // Every call in order, as "delete", "reauthenticate <current>", "password <next>" or "name
    // <name>". Tests search these exact strings: a display name of two blanks is logged as "name"
    // followed by three blanks.
    QStringList calls;
    // The call is logged before the refusal is checked, so a refused deletion still shows in
    // calls. On success the user is cleared and authStateChanged tells listeners that nobody is
    // signed in.
    QCoro::Task<void> deleteCurrentUser() override
    {
        calls << QStringLiteral("delete");
        if (deleteRefusal)
            throw *deleteRefusal;
        user.reset();
        Q_EMIT authStateChanged();
        co_return;
    }
    // The first argument is ignored; only the current password is logged, which lets a test see
    // which password was offered.
    QCoro::Task<void> reauthenticate(QString, QString current) override
    {
        calls << QStringLiteral("reauthenticate ") + current;
        if (passwordRefusal)
            throw *passwordRefusal;
        co_return;
    }
    // Never fails: a password change is refused only through passwordRefusal in reauthenticate.
    QCoro::Task<void> updatePassword(QString next) override
    {
        calls << QStringLiteral("password ") + next;
        co_return;
    }
    // Changes the signed-in user's display name only when there is one; with nobody signed in the
    // call is only logged.
    QCoro::Task<void> updateDisplayName(QString name) override
    {
        calls << QStringLiteral("name ") + name;
        if (user)
            user->displayName = name;
        co_return;
    }
};

// Wires one test's backends: the database behind a decorator that can refuse requests, these
// accounts, and a folder-based object store and image host in the test's folder. It seeds the
// enterprise "ent1" and two members, and signs in the given uid.
struct Fixture {
    TestBackends t;
    // Wraps the test database so a test can refuse requests per collection through refusalFor, as
    // firstLoadFailureOffersRetry does.
    DatabaseDecorator db{*t.database};
    Accounts accounts;
    // Owned here and handed to the backends as raw pointers, so they must outlive auth; members
    // are destroyed in reverse order, which destroys auth first.
    std::unique_ptr<FolderStorage> storage;
    std::unique_ptr<FolderImageHost> images;
    std::unique_ptr<AuthService> auth;
    UiContext ctx;
    QTemporaryDir files; // the user's own files and the viewing folder
    // Paths given to the PDF opener, in call order, by the override installed in the constructor.
    QStringList opened;

    // The default uid is the enterprise's owner. An empty uid leaves accounts.user unset, so the
    // page runs with nobody signed in.
    explicit Fixture(const QString &uid = QStringLiteral("owner"))
    {
        // Set before AuthService is built from t.backends, so the service is constructed with the
        // decorator and these accounts rather than the plain test backends.
        t.backends.database = &db;
        t.backends.accounts = &accounts;
        storage = std::make_unique<FolderStorage>(t.dir.path(), QStringLiteral("documents"));
        images = std::make_unique<FolderImageHost>(t.dir.path(), t.clock);
        t.backends.storage = storage.get();
        t.backends.images = images.get();
        auth = std::make_unique<AuthService>(t.backends);
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
        // The enterprise is owned through userId "owner". Its two branding colours are in the
        // upper-case "#RRGGBB" form that colorToHex produces, and its createdAt feeds the date
        // shown and offered by the branding dialog.
        t.put("Entreprises", "ent1",
              ValueMap{{"userId", "owner"},
                       {"name", "kora Services"},
                       {"description", "Conseil"},
                       {"slogan", "Toujours plus loin"},
                       {"brandingColors", QStringList{"#10B981", "#111827"}},
                       {"createdAt", "2024-03-05T10:00:00.000"}});
        t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
        // This member belongs to the same enterprise and has the role "founder" but is not its
        // userId; editRights expects such a member to get no edit rights.
        t.put("Utilisateurs", "fdr", ValueMap{{"entrepriseId", "ent1"}, {"role", "founder"}});
        // The e-mail is the uid followed by a fixed test domain, which accountDialogs checks stays
        // unchanged after a name save.
        if (!uid.isEmpty())
            accounts.user = AuthUser{uid, QString(uid + QStringLiteral("@kora.test")), QStringLiteral("Awa")};
        // The opener records each path and reports success, so viewing a document starts no
        // outside program; the destructor removes it again.
        PdfExportService::overrideOpener([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    // Removes the override, whose lambda captures this, so no later test calls into a destroyed
    // fixture.
    ~Fixture() { PdfExportService::overrideOpener(nullptr); }

    // Writes bytes at a path relative to the temporary folder, creating parent folders first so
    // nested names such as "dossier.v2/Statuts.PDF" work, and returns the absolute path.
    QString file(const QString &relative, const QByteArray &bytes)
    {
        const QString path = files.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Reads the enterprise straight from the store, not from the model, so tests check what was
    // actually written.
    RecordList documents() { return EnterpriseData::fromMap(t.read("Entreprises", "ent1"), "ent1").documents; }
    // Turns a download address back into its object key and then into the store's file; true only
    // while that object's file exists.
    bool stored(const QString &url)
    {
        return QFileInfo::exists(storage->filePath(R2Service::getObjectKeyFromUrl(url)));
    }
};

// Gives an empty string for a missing or non-text value, so comparisons do not depend on the
// value's type.
QString textAt(const ValueMap &m, const QString &key)
{
    return m.value(key).isText() ? m.value(key).toText() : QString();
}

// Collects the model's notices.
struct Notices {
    QStringList texts;
    // The model is the connection's context object, so the connection ends with the model. The
    // notice's form and number are ignored; texts keep emission order.
    explicit Notices(ProfilePageModel &model)
    {
        QObject::connect(&model, &ProfilePageModel::notice, &model,
                         [this](const QString &text, ProfilePageModel::NoticeForm, int) { texts << text; });
    }
};

// Waits, with QTRY_VERIFY's default timeout, until loading is false, then processes pending events
// so work posted at the end of the load has run before the test checks anything.
void settle(ProfilePageModel &model)
{
    // Lets a reload started without waiting reach its end.
    QTRY_VERIFY(!model.loading());
    drainEvents();
}

// The page in a window of 1280 x 720 on screen, loaded.
struct ShownPage {
    // Declared first, so the page, which the layout makes a child of the window, is deleted with
    // it; page is only a borrowed pointer.
    QWidget window;
    ProfilePage *page;
    // Builds the page with no parent, lays it out to fill the window with no margins, shows the
    // window and waits until it is exposed and the first load has ended.
    explicit ShownPage(Fixture &f) : page(new ProfilePage(f.ctx))
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page, 1);
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle(page->model());
    }
};

// Returns the first visible top-level widget of type T whose object name matches, or any such
// widget when name is empty, and nullptr when none is shown. Dialogs open as top-level windows,
// which is how tests find sheets opened by clicks.
template <typename T>
T *shown(const QString &name = QString())
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible() && (name.isEmpty() || d->objectName() == name))
            return d;
    }
    return nullptr;
}

} // namespace

// Each private slot is one test function; QtTest runs init before each, and a slot with a _data
// partner runs once per row.
class TestProfilePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears the picture cache so a logo fetched in one test cannot be served to the next from
    // memory.
    void init() { RemotePicture::clearCache(); }
    void dialogsAreSheetsOverTheWindow();
    void fitsTheWindow_data();
    void fitsTheWindow();
    void buttonRestsUnderItsSheet_data();
    void buttonRestsUnderItsSheet();
    void colorCodes_data();
    void colorCodes();
    void pickerAddsEachColourOnce();
    void brandingTabFollowsTheScreen();
    void logoSizeLimit_data();
    void logoSizeLimit();
    void editRights_data();
    void editRights();
    void savingClearsEmptiedFields();
    void logoAndDateThroughTheDialog();
    void logoNoticesStayWithTheirDialog();
    void documentsAddRenameReplaceDelete();
    void documentChangesKeepConcurrentChanges();
    void failedReplacementKeepsTheOldFile();
    void viewWritesAPlainCopyAndOpensIt();
    void expiredCloudAddressStillOpens();
    void localCopyNames_data();
    void localCopyNames();
    void firstLoadFailureOffersRetry();
    void accountDialogs();
    void refusedAccountDeletionSaysSo();
};

// ---------------------------------------------------------------- colours

void TestProfilePage::colorCodes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("added"); // empty: refused
    // Accepted rows: six hex digits with or without "#", in any case, with outer blanks. A
    // three-digit code doubles each digit, so "#1Ab" becomes 1, A, b and then "#11AABB".
    QTest::newRow("lower case with hash") << "#10b981"
                                          << "#10B981";
    QTest::newRow("upper case without hash") << "10B981"
                                             << "#10B981";
    QTest::newRow("blanks around") << " 10b981 "
                                   << "#10B981";
    QTest::newRow("stored form") << "#10B981"
                                 << "#10B981";
    QTest::newRow("three digits") << "fff"
                                  << "#FFFFFF";
    QTest::newRow("three mixed digits") << "#1Ab"
                                        << "#11AABB";
    // A single "#" inside the digits is accepted here too, giving the same colour as "#10b981".
    QTest::newRow("hash inside") << "10#b981"
                                 << "#10B981";
    // Refused rows: a digit count other than three or six, a non-hex digit, a doubled "#", an
    // empty code and an inner blank.
    QTest::newRow("four digits") << "#1234"
                                 << "";
    QTest::newRow("five digits") << "12345"
                                 << "";
    QTest::newRow("seven digits") << "#1234567"
                                  << "";
    QTest::newRow("non-hex") << "#10b98g"
                             << "";
    QTest::newRow("two hashes") << "##10b981"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("inner blank") << "10 b981"
                                 << "";
}

void TestProfilePage::colorCodes()
{
    QFETCH(QString, typed);
    QFETCH(QString, added);
    // parseHexColor gives no value for a refused code; colorToHex turns an accepted one back into
    // upper-case "#RRGGBB", which is what the column holds.
    const auto color = profile_rules::parseHexColor(typed);
    QCOMPARE(color ? profile_rules::colorToHex(*color) : QString(), added);
    // An accepted colour is always opaque: its top byte, the alpha, is 0xFF, e.g. 0xFF10B981 for
    // "#10B981".
    if (color)
        QCOMPARE(*color >> 24, 0xFFu);
}

// The picker over the real branding dialog: a colour already in the list is
// not added again, a chip removes one occurrence, the swatch check follows
// the typed code, and an invalid code keeps the picker open.
void TestProfilePage::pickerAddsEachColourOnce()
{
    Fixture f;
    ProfilePage page(f.ctx);
    settle(page.model());
    // showBrandingDialog returns a plain QDialog pointer; the draft starts from the loaded
    // enterprise, so its colours are the two seeded ones.
    auto *dialog = qobject_cast<BrandingDialog *>(page.showBrandingDialog());
    QVERIFY(dialog);
    QCOMPARE(dialog->draft().colors, (QStringList{"#10B981", "#111827"}));

    ColorPickerDialog *picker = dialog->openColorPicker();
    picker->codeEditor()->setText(QStringLiteral("#10b981"));
    // The swatch check follows the typed code without regard to case once it carries "#".
    QCOMPARE(picker->checkedSwatch(), QStringLiteral("#10B981"));
    picker->codeEditor()->setText(QStringLiteral("10B981"));
    QCOMPARE(picker->checkedSwatch(), QString()); // without "#" no swatch matches
    // "10B981" normalises to "#10B981", already in the list, so adding it leaves the list as it
    // was.
    picker->add();
    QCOMPARE(dialog->draft().colors, (QStringList{"#10B981", "#111827"}));

    picker = dialog->openColorPicker();
    // QPointer becomes null if the picker is deleted, so the check below fails whether a refused
    // code closed or destroyed it.
    QPointer<ColorPickerDialog> guard(picker);
    // Five digits are refused (see colorCodes), so add must keep the picker open and the list
    // unchanged.
    picker->codeEditor()->setText(QStringLiteral("12345"));
    picker->add();
    QVERIFY(guard && guard->isVisible());
    // Outer blanks are trimmed and the code upper-cased, and the new colour goes to the end of the
    // list.
    picker->codeEditor()->setText(QStringLiteral(" 6366f1 "));
    picker->add();
    QCOMPARE(dialog->draft().colors, (QStringList{"#10B981", "#111827", "#6366F1"}));
    // One chip button per colour in the draft, rebuilt after the addition.
    QCOMPARE(dialog->findChildren<QAbstractButton *>(QStringLiteral("colorChip")).size(), 3);

    // Removes that colour only; the remaining ones keep their order.
    dialog->removeColor(QStringLiteral("#111827"));
    QCOMPARE(dialog->draft().colors, (QStringList{"#10B981", "#6366F1"}));
    dialog->reject();
}

// ------------------------------------------------------------------- logo

void TestProfilePage::logoSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<QString>("notice");
    // 5 MiB is 5 × 1024 × 1024 = 5242880 bytes and is accepted exactly; one byte more is refused.
    // A size of -1 leaves the path empty, as when no image is chosen.
    QTest::newRow("exactly 5 MiB") << qint64(5242880) << true << "Logo uploadé avec succès";
    QTest::newRow("one byte more") << qint64(5242881) << false << "L'image est trop grande (max 5MB)";
    QTest::newRow("none chosen") << qint64(-1) << false << "Aucune image sélectionnée";
}

void TestProfilePage::logoSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, uploaded);
    QFETCH(QString, notice);
    Fixture f;
    ProfilePageModel model(f.ctx);
    // Awaited so the enterprise is loaded before the upload; Notices is connected only afterwards,
    // so load notices are not collected.
    await(model.start());
    Notices notices(model);
    QString path;
    if (size >= 0) {
        // The file has exactly size bytes: zeros whose first eight bytes are replaced by eight
        // signature bytes, which keeps the length.
        QByteArray bytes(size, '\0');
        bytes.replace(0, 8, QByteArray::fromHex("89504e470d0a1a0a")); // a PNG's signature
        path = f.file(QStringLiteral("logo.png"), bytes);
    }
    // The address is returned only on success; an empty path or an oversized file gives no value,
    // and the last notice says which.
    const std::optional<QString> address = await(model.uploadLogo(path));
    QCOMPARE(address.has_value(), uploaded);
    QCOMPARE(notices.texts.last(), notice);
    if (uploaded)
        QCOMPARE(QFileInfo(QUrl(*address).toLocalFile()).size(), size);
    // The enterprise changes only when the dialog is saved.
    QVERIFY(!f.t.read("Entreprises", "ent1").contains(QStringLiteral("logoUrl")));
}

// ----------------------------------------------------------------- rights

void TestProfilePage::editRights_data()
{
    // The owner is the enterprise's userId; "fdr" is a member with the role founder; "stranger"
    // has no user record and so no enterprise.
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("editable");
    QTest::newRow("owner") << "owner" << true;
    QTest::newRow("founder of the enterprise") << "fdr" << false;
    QTest::newRow("account without enterprise") << "stranger" << false;
}

void TestProfilePage::editRights()
{
    QFETCH(QString, uid);
    QFETCH(bool, editable);
    Fixture f(uid);
    // Rewritten with one document, so a document row and its action buttons exist to check their
    // labels and tips.
    f.t.put("Entreprises", "ent1",
            ValueMap{{"userId", "owner"},
                     {"name", "kora Services"},
                     {"documents",
                      ValueList{ValueMap{{"name", "Statuts"}, {"url", "bvstore://local/documents/x/1.pdf"}}}}});
    ProfilePage page(f.ctx);
    page.resize(1200, 900);
    settle(page.model());
    QCOMPARE(page.model().canEditEnterprise(), editable);
    // The page's model and the free rule give the same answer for the same user and enterprise.
    QCOMPARE(profile_rules::canEditEnterprise(f.accounts.user, page.model().enterprise()), editable);

    // Gives the button's label with " (inert)" appended when it has no action, or "missing" when
    // absent, so one comparison checks the text and whether the button does anything.
    auto label = [&](const QString &name) {
        auto *b = page.findChild<ledger::LedgerButton *>(name);
        return b ? b->label() + (b->hasAction() ? "" : " (inert)") : QStringLiteral("missing");
    };
    QCOMPARE(label("brandingButton"), editable ? QStringLiteral("MODIFIER") : QStringLiteral("BLOQUÉ (inert)"));
    QCOMPARE(label("documentsButton"), editable ? QStringLiteral("AJOUTER") : QStringLiteral("BLOQUÉ (inert)"));
    QCOMPARE(label("deleteAccountButton"),
             editable ? QStringLiteral("SUPPRIMER MON COMPTE") : QStringLiteral("SUPPRESSION BLOQUÉE (inert)"));
    auto *top = page.findChild<ledger::HoverableActionButton *>(QStringLiteral("topBarAction"));
    QCOMPARE(top->label(), editable ? QStringLiteral("Modifier") : QStringLiteral("Bloqué"));
    // Tooltips of the document row's actions in child order: view, update, delete. Without the
    // right only "Voir" keeps its meaning; the other two read "Bloqué".
    QStringList tips;
    for (auto *b : page.findChildren<QAbstractButton *>(QStringLiteral("documentAction")))
        tips << b->toolTip();
    // With no enterprise loaded the title falls back to "Entreprise" and there is no document row,
    // so no action tips.
    if (uid == QLatin1String("stranger")) {
        QCOMPARE(page.findChild<QLabel *>("enterpriseTitle")->text(), QStringLiteral("Entreprise"));
        QVERIFY(tips.isEmpty());
    } else {
        QCOMPARE(page.findChild<QLabel *>("enterpriseTitle")->text(), QStringLiteral("kora Services"));
        QCOMPARE(tips, editable ? (QStringList{"Voir", "Mettre à jour", "Supprimer"})
                                : (QStringList{"Voir", "Bloqué", "Bloqué"}));
    }

    // Every entry refuses at once without the right; the name and the
    // password stay open to everybody.
    QCOMPARE(page.showBrandingDialog() != nullptr, editable);
    // Rejects any dialog left open, so the next entry starts with none shown.
    if (auto *d = shown<QDialog>())
        d->reject();
    QCOMPARE(page.showDocumentsDialog() != nullptr, editable);
    if (auto *d = shown<QDialog>())
        d->reject();
    QCOMPARE(page.showDeleteAccountDialog() != nullptr, editable);
    if (auto *d = shown<QDialog>())
        d->reject();
    // The model refuses too, not just the buttons: adding, renaming the enterprise and deleting
    // the account all leave the stored data and the accounts untouched.
    if (!editable) {
        const QString doc = f.file("a.pdf", "x");
        QVERIFY(!await(page.model().addDocument("Autre", "", doc)));
        await(page.model().saveEnterpriseInfo(ProfilePageModel::BrandingDraft{"Pris", "", "", {}, {}, {}}));
        QVERIFY(!await(page.model().deleteAccount()));
        QCOMPARE(f.t.read("Entreprises", "ent1").value("name").toText(), QStringLiteral("kora Services"));
        QCOMPARE(f.documents().size(), 1);
        QVERIFY(!f.accounts.calls.contains("delete"));
    }
    // A name made of two blanks is passed through untrimmed for every uid, including one without
    // an enterprise.
    await(page.model().savePersonalInfo(QStringLiteral("  ")));
    QVERIFY(f.accounts.calls.contains(QStringLiteral("name   ")));
}

// The profile's dialogs are the kit's sheet: over the whole window (dimmed
// behind), the sheet in its middle, and the branding dialog's four actions
// on one row.
void TestProfilePage::fitsTheWindow_data()
{
    // 1024 − 280 = 744 and 1280 − 280 = 1000 pixels, for each of the two uids: four rows.
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("width");
    // The page beside the 280-pixel sidebar of windows 1024 and 1280 wide.
    for (const char *uid : {"owner", "fdr"})
        for (const int window : {1024, 1280})
            QTest::newRow(qPrintable(QStringLiteral("%1, window of %2").arg(QLatin1String(uid)).arg(window)))
                << QString::fromLatin1(uid) << window - 280;
}

// In the smallest window and the default one, for the owner and for a
// member who may not edit: nothing scrolls sideways, the top bar's buttons
// and both columns stay inside the page, and every text shows whole
// (wrapped) or is cut with an ellipsis by a label that keeps it whole in
// its tooltip. Each information row is one line, its label (whole) left of its
// value at the same height, the value cut rather than wrapped or put under
// its label; each button's label is one line.
void TestProfilePage::fitsTheWindow()
{
    QFETCH(QString, uid);
    QFETCH(int, width);
    Fixture f(uid);
    // A long e-mail and an accented name stress the widths of the value labels.
    f.accounts.user = AuthUser{uid, QStringLiteral("gerant@sahel-numerique.test"), QStringLiteral("Mariam Traoré")};
    ShownPage shown(f);
    shown.window.resize(width, 640);
    drainEvents();
    auto *scroll = shown.page->findChild<QScrollArea *>(QStringLiteral("profileScroll"));
    QVERIFY(scroll);
    // Retries until the horizontal range is 0, meaning the content fits the viewport's width after
    // layout.
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    drainEvents();
    QWidget *viewport = scroll->viewport();
    // Each named widget's left edge, mapped into the viewport, must lie inside it and its right
    // edge must not pass the viewport's width.
    for (const char *name :
         {"profileRefresh", "topBarAction", "enterpriseCard", "personalInfoSection", "securitySection", "dangerZone"}) {
        auto *w = shown.page->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(w, name);
        const int left = w->mapTo(viewport, QPoint(0, 0)).x();
        QVERIFY2(
            left >= 0 && left + w->width() <= viewport->width(),
            qPrintable(QStringLiteral("%1: %2 + %3 > %4").arg(name).arg(left).arg(w->width()).arg(viewport->width())));
    }
    // Plain labels only: a wrapped label must be at least as tall as heightForWidth at its width;
    // an unwrapped one must fit its widest line. ElidedLabels are skipped here and checked with
    // the information rows below.
    for (QLabel *l : scroll->widget()->findChildren<QLabel *>()) {
        if (!l->isVisibleTo(scroll->widget()) || l->text().isEmpty() || qobject_cast<ElidedLabel *>(l))
            continue;
        if (l->wordWrap()) {
            QVERIFY2(l->height() >= l->heightForWidth(l->width()), qPrintable(l->text()));
            continue;
        }
        // A multi-line plain label fits when its widest line does, so lines are measured one by
        // one.
        int widest = 0;
        for (const QString &line : l->text().split(u'\n'))
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(line));
        QVERIFY2(widest <= l->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 (%2 > %3)").arg(l->text()).arg(widest).arg(l->contentsRect().width())));
    }
    const auto topLeft = [viewport](QWidget *w) { return w->mapTo(viewport, QPoint(0, 0)); };
    QStringList values, labels;
    qreal firstTracking = 0;
    // Each value shares its parent with one "infoLabel": both start at the same height, the label
    // ends left of the value and is 120 pixels wide.
    for (QLabel *value : scroll->widget()->findChildren<QLabel *>(QStringLiteral("infoValue"))) {
        auto *label = value->parentWidget()->findChild<QLabel *>(QStringLiteral("infoLabel"));
        QVERIFY(label);
        auto *elided = qobject_cast<ElidedLabel *>(value);
        const QString whole = elided ? elided->full() : value->text();
        const QString row = label->text() + QStringLiteral(": ") + whole;
        values << whole;
        QCOMPARE(topLeft(value).y(), topLeft(label).y());
        QVERIFY2(topLeft(label).x() + label->width() <= topLeft(value).x(), qPrintable(row));
        QCOMPARE(label->width(), 120);
        // Letter-spaced as every label: the same spacing for its size.
        const QFont font = label->font();
        // Tracking is spacing per pixel of size, e.g. 1.2 px at 12 px gives 0.1; every label must
        // use absolute spacing, be positive and stay within 0.01 of the first label's.
        const qreal tracking = font.letterSpacing() / font.pixelSize();
        if (labels.isEmpty())
            firstTracking = tracking;
        QVERIFY2(
            font.letterSpacingType() == QFont::AbsoluteSpacing && tracking > 0 && qAbs(tracking - firstTracking) < 0.01,
            qPrintable(
                QStringLiteral("%1: %2 px apart at %3 px").arg(row).arg(font.letterSpacing()).arg(font.pixelSize())));
        labels << label->text();
        // One line means a height under two line spacings, with the whole label text fitting its
        // contents width.
        QVERIFY2(label->height() < 2 * label->fontMetrics().lineSpacing()
                     && label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(row));
        QVERIFY2(value->fontMetrics().horizontalAdvance(value->text()) <= value->contentsRect().width(),
                 qPrintable(row));
        QVERIFY2(value->height() < 2 * value->fontMetrics().lineSpacing(), qPrintable(row));
        // An ElidedLabel that cut its text must carry the whole text as its plain tooltip.
        QVERIFY2(!elided || !elided->isCut() || value->toolTip() == theme::plainTip(whole), qPrintable(row));
    }
    // The whole e-mail is among the values, so the row holding it is present even if its label is
    // cut.
    QVERIFY2(values.contains(QStringLiteral("gerant@sahel-numerique.test")), qPrintable(values.join(u',')));
    // The longest label, whole on its one line.
    QVERIFY2(labels.contains(QStringLiteral("DERNIÈRE CONNEXION")), qPrintable(labels.join(u',')));
    // Each LedgerButton shows one line; when its shown label differs from its text, the tooltip
    // holds the whole text.
    for (ledger::LedgerButton *button : scroll->widget()->findChildren<ledger::LedgerButton *>()) {
        const QString shown = button->shownLabel();
        QVERIFY2(!shown.contains(u'\n'), qPrintable(shown));
        QVERIFY2(shown == button->text() || button->toolTip() == theme::plainTip(button->text()),
                 qPrintable(button->text()));
    }
}

void TestProfilePage::dialogsAreSheetsOverTheWindow()
{
    Fixture f;
    ShownPage onScreen(f);
    QWidget &window = onScreen.window;
    ProfilePage *page = onScreen.page;
    // The window's area in global coordinates, which a sheet dialog, as a top-level window, must
    // cover exactly.
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    for (QDialog *dialog : {page->showBrandingDialog(), page->showDocumentsDialog()}) {
        QVERIFY(qobject_cast<DialogSheet *>(dialog));
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->geometry(), area);
        auto *sheet = dialog->findChild<QFrame *>(QStringLiteral("sheet"));
        QVERIFY(sheet);
        // The sheet frame is centred within one pixel, allowing for integer halving of odd sizes.
        QVERIFY(qAbs(sheet->geometry().center().x() - dialog->width() / 2) <= 1);
        QVERIFY(qAbs(sheet->geometry().center().y() - dialog->height() / 2) <= 1);
        dialog->close();
    }
    // Reopened for the row check, since the loop above closed it.
    auto *branding = page->showBrandingDialog();
    QTRY_VERIFY(branding->isVisible());
    // Their middles on one line.
    const auto middle = [branding](QPushButton *b) { return b->mapTo(branding, b->rect().center()).y(); };
    QList<int> rows;
    // The two actions found by name plus every "ANNULER" button by text; three middles in total
    // also show there is exactly one cancel button.
    for (const char *name : {"changeLogo", "saveBranding"})
        rows << middle(branding->findChild<QPushButton *>(QLatin1String(name)));
    for (QPushButton *b : branding->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("ANNULER"))
            rows << middle(b);
    }
    QCOMPARE(rows.size(), 3);
    QVERIFY(qAbs(rows.at(1) - rows.at(0)) <= 1);
    QVERIFY(qAbs(rows.at(2) - rows.at(0)) <= 1);
    branding->close();
}

void TestProfilePage::buttonRestsUnderItsSheet_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("documents' add") << QStringLiteral("documentsButton");
    QTest::newRow("password change") << QStringLiteral("passwordButton");
    QTest::newRow("name change") << QStringLiteral("personalInfoButton");
}

// A button clicked under the pointer opens its sheet: no leave comes while
// the sheet is open, so a button that waited for one would stay lit in the
// window pictured behind the sheet. Under
// the sheet it is at rest.
void TestProfilePage::buttonRestsUnderItsSheet()
{
    QFETCH(QString, button);
    Fixture f;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *page = new ProfilePage(f.ctx);
    column->addWidget(page, 1);
    // A tall window, so every checked button is laid out and visible without scrolling.
    window.resize(1280, 1400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle(page->model());
    // The hovers and the entrances at their ends (the loading skeleton's
    // loop aside).
    const auto settled = [page] {
        // True when no single-run animation is running; looping ones such as the loading
        // skeleton's (loopCount not 1) are ignored, or the wait would never end.
        const auto animations = page->findChildren<QVariantAnimation *>();
        return std::none_of(animations.begin(), animations.end(), [](QVariantAnimation *a) {
            return a->state() == QAbstractAnimation::Running && a->loopCount() == 1;
        });
    };
    QTRY_VERIFY(settled());
    auto *b = page->findChild<ledger::LedgerButton *>(button);
    QVERIFY(b && b->isVisible());
    // The fill at rest, with the pointer away from the button.
    const QColor rest = b->colors().fill;
    QTest::mouseMove(b, b->rect().center());
    // Hovering changes the fill; the wait below lets the hover animation finish, so the button is
    // fully lit when clicked.
    QTRY_VERIFY(b->colors().fill != rest);
    QTRY_VERIFY(settled());
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    QPointer<DialogSheet> lit = qobject_cast<DialogSheet *>(shown<QDialog>());
    QVERIFY(lit);
    // The window as the sheet shows it, dimmed behind it: the button at
    // rest there too, as under a sheet opened with the pointer away.
    const QRect spot(b->mapTo(&window, QPoint(0, 0)), b->size());
    // Grabbed right after the click, from the sheet's picture of the window at the button's place.
    const QImage covered = lit->grab(spot).toImage();
    // The button itself returns to rest while covered, even though no leave event arrives.
    QTRY_COMPARE(b->colors().fill, rest);
    lit->reject();
    QTRY_VERIFY(!lit || !lit->isVisible());
    // Moves the pointer to the window's far corner, away from the button, so the second opening,
    // by click() without hover, gives the calm reference picture.
    QTest::mouseMove(&window, QPoint(window.width() - 4, window.height() - 4));
    QTRY_VERIFY(settled());
    b->click();
    QPointer<DialogSheet> calm = qobject_cast<DialogSheet *>(shown<QDialog>());
    QVERIFY(calm);
    const QImage still = calm->grab(spot).toImage();
    // Its fill, inside the border left of the icon and label (the section's
    // card, grown under the pointer, may have moved the button a few pixels).
    const QPoint fill(12, spot.height() / 2);
    // Equal pixels show the picture taken under the pointer already drew the button at rest.
    QCOMPARE(QColor(covered.pixel(fill)), QColor(still.pixel(fill)));
    calm->reject();
}

// Tab goes through the branding dialog as it reads: the fields, the
// colours and their "+", the date, then the row of buttons left to right;
// the colours made again after a removal keep their place.
void TestProfilePage::brandingTabFollowsTheScreen()
{
    Fixture f;
    ProfilePage page(f.ctx);
    page.resize(1280, 800);
    page.show();
    settle(page.model());
    auto *dialog = qobject_cast<BrandingDialog *>(page.showBrandingDialog());
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // Walks Tab order from the name field and lists what each stop shows, compared with the order
    // the dialog reads on screen.
    const auto walk = [dialog] { return tabWalk(dialog->findChild<QLineEdit *>(QStringLiteral("enterpriseName"))); };
    const QStringList fields{"Nom de l'entreprise", "Slogan", "Description"};
    const QStringList after{"Date de création: 5/3/2024", "CHANGER LE LOGO", "ANNULER", "ENREGISTRER"};
    // Three fields, one chip per stored colour, the add button, then the date button and the three
    // actions left to right.
    QCOMPARE(walk(), (fields + QStringList{"#10B981", "#111827", "addColor"} + after));
    dialog->removeColor(QStringLiteral("#10B981"));
    // Waits until the chips are rebuilt and the add button is visible again, so the walk sees the
    // new widgets.
    QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("addColor"))->isVisible());
    QCOMPARE(walk(), (fields + QStringList{"#111827", "addColor"} + after));
    dialog->reject();
}

// --------------------------------------------------------------- identity

void TestProfilePage::savingClearsEmptiedFields()
{
    Fixture f;
    ProfilePage page(f.ctx);
    settle(page.model());
    Notices notices(page.model());
    auto *dialog = qobject_cast<BrandingDialog *>(page.showBrandingDialog());
    dialog->descriptionEditor()->clear();
    dialog->sloganEditor()->clear();
    dialog->removeColor("#10B981");
    dialog->removeColor("#111827");
    // QPointer because saving may delete the dialog as it closes.
    QPointer<BrandingDialog> guard(dialog);
    await(dialog->save());
    QVERIFY(!guard || !guard->isVisible());
    QCOMPARE(notices.texts, QStringList{"Informations entreprise mises à jour avec succès"});
    const ValueMap stored = f.t.read("Entreprises", "ent1");
    // Emptied fields are written as empty text and an empty colour list rather than left out, so
    // the stored values are actually cleared.
    QCOMPARE(stored.value("description").toText(), QString());
    QCOMPARE(stored.value("slogan").toText(), QString());
    QVERIFY(stored.value("brandingColors").listIf() && stored.value("brandingColors").listIf()->isEmpty());
    QCOMPARE(stored.value("name").toText(), QStringLiteral("kora Services"));
    QCOMPARE(stored.value("createdAt").toText(), QStringLiteral("2024-03-05T10:00:00.000")); // sent unchanged
    // The model updates after its reload, hence the retries; an empty description removes its
    // label and no colour frames remain.
    QTRY_VERIFY(page.model().description().isEmpty() && page.model().brandingColors().isEmpty());
    QTRY_VERIFY(!page.findChild<QLabel *>("enterpriseDescription"));
    QVERIFY(page.findChildren<QFrame *>("brandingColor").isEmpty());
    // The untouched creation date is still shown, as day/month/year without leading zeros.
    QCOMPARE(page.findChild<QLabel *>("enterpriseCreated")->text(), QStringLiteral("Créée le 5/3/2024"));

    // An empty name is refused and nothing is written.
    notices.texts.clear();
    // An empty name is refused before any write: the slogan "s" in this draft would otherwise have
    // replaced the empty slogan just saved.
    await(page.model().saveEnterpriseInfo(ProfilePageModel::BrandingDraft{"", "s", "d", {}, {}, {}}));
    QCOMPARE(notices.texts, QStringList{"Veuillez entrer le nom de l'entreprise"});
    QCOMPARE(f.t.read("Entreprises", "ent1").value("slogan").toText(), QString());
}

// The logo uploaded in a cancelled dialog is not kept; a saved one is, with
// the creation date chosen in the picker.
void TestProfilePage::logoAndDateThroughTheDialog()
{
    Fixture f;
    ProfilePage page(f.ctx);
    settle(page.model());
    const QString image =
        f.file(QStringLiteral("logo.png"), QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(64, 'x'));
    // Static hooks shared by every test; kept here and restored at the end, so other tests get the
    // real choosers.
    const auto chooser = ProfileChoosers::image;
    const auto datePicker = ProfileChoosers::date;
    ProfileChoosers::image = [image](QWidget *) { return image; };
    QList<QDate> offered; // initial, first, last
    // Records the range the dialog offers and answers at once with a fixed date, instead of
    // showing a picker.
    ProfileChoosers::date = [&offered](QWidget *, QDate initial, QDate first,
                                       QDate last) -> QCoro::Task<std::optional<QDate>> {
        offered = {initial, first, last};
        co_return QDate(2018, 7, 14);
    };

    auto *cancelled = qobject_cast<BrandingDialog *>(page.showBrandingDialog());
    // The upload fills only the draft's logo address; the enterprise is written only by save.
    await(cancelled->changeLogo());
    QVERIFY(cancelled->draft().logoUrl.has_value());
    // Rejecting drops the draft, so the uploaded address is never written.
    cancelled->reject();
    drainEvents();
    QVERIFY(!f.t.read("Entreprises", "ent1").contains(QStringLiteral("logoUrl")));

    auto *dialog = qobject_cast<BrandingDialog *>(page.showBrandingDialog());
    await(dialog->changeLogo());
    const QString logo = dialog->draft().logoUrl.value_or(QString());
    QVERIFY(!logo.isEmpty());
    dialog->findChild<QPushButton *>(QStringLiteral("creationDate"))->click();
    // The picker starts at the stored creation date and allows a fixed earliest day up to today.
    QCOMPARE(offered, (QList<QDate>{QDate(2024, 3, 5), QDate(1900, 1, 1), QDate::currentDate()}));
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("creationDate"))->text(),
             QStringLiteral("Date de création: 14/7/2018"));
    await(dialog->save());
    const ValueMap stored = f.t.read("Entreprises", "ent1");
    QCOMPARE(stored.value("logoUrl").toText(), logo);
    // The picked date is stored at midnight in ISO form with milliseconds.
    QCOMPARE(stored.value("createdAt").toText(), QStringLiteral("2018-07-14T00:00:00.000"));
    // The page's logo follows the saved address once the model has reloaded.
    QTRY_COMPARE(page.findChild<RemotePicture *>(QStringLiteral("enterpriseLogo"))->address(), logo);
    ProfileChoosers::image = chooser;
    ProfileChoosers::date = datePicker;
}

// The logo's notices show over the branding dialog they speak of, and a
// cancel takes them away with it: no success is said after "ANNULER", not
// even by an upload that ends after it. A save's notice stays on the page
// once the dialog has closed.
void TestProfilePage::logoNoticesStayWithTheirDialog()
{
    Fixture f;
    ShownPage onScreen(f);
    QWidget &window = onScreen.window;
    ProfilePage *page = onScreen.page;
    Notices notices(page->model());
    const QString image =
        f.file(QStringLiteral("logo.png"), QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(64, 'x'));
    const auto chooser = ProfileChoosers::image;
    ProfileChoosers::image = [image](QWidget *) { return image; };
    // The notices on screen: each text with the window it is drawn in.
    using Shown = QList<std::pair<QString, QWidget *>>;
    // Collects the visible notice bars that are direct children of each top-level window, with
    // that window, so a notice inside the dialog can be told from one on the page.
    const auto shownNotices = [] {
        Shown out;
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *bar :
                 top->findChildren<QWidget *>(QStringLiteral("profileNotice"), Qt::FindDirectChildrenOnly))
                if (bar->isVisible())
                    out.append({bar->findChild<QLabel *>(QStringLiteral("noticeText"))->text(), bar->window()});
        return out;
    };
    // Clicks "ANNULER" with the mouse, so the dialog's own cancel path runs, not just reject.
    const auto cancel = [](QDialog *dialog) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("ANNULER"))
                QTest::mouseClick(b, Qt::LeftButton);
    };

    QPointer<QDialog> dialog = page->showBrandingDialog();
    QTRY_VERIFY(dialog->isVisible());
    await(qobject_cast<BrandingDialog *>(dialog.data())->changeLogo());
    // After a finished upload, its success notice is drawn inside the dialog and nowhere else.
    QCOMPARE(shownNotices(), (Shown{{QStringLiteral("Logo uploadé avec succès"), dialog.data()}}));
    cancel(dialog);
    QVERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(shownNotices(), Shown{});

    // An upload still under way when the dialog is cancelled.
    dialog = page->showBrandingDialog();
    QTRY_VERIFY(dialog->isVisible());
    // QCoro tasks start as soon as they are called, so the upload is already under way and its
    // progress notice shown when the dialog is cancelled.
    QCoro::Task<void> upload = qobject_cast<BrandingDialog *>(dialog.data())->changeLogo();
    QCOMPARE(shownNotices(), (Shown{{QStringLiteral("Téléchargement du logo en cours..."), dialog.data()}}));
    cancel(dialog);
    notices.texts.clear();
    // Finishes the upload after the cancel; texts were cleared just before, so any notice it
    // emitted would show up here.
    await(std::move(upload));
    drainEvents();
    QCOMPARE(notices.texts, QStringList{});
    QCOMPARE(shownNotices(), Shown{});

    // Saved: the dialog closes and its notice stays, on the page.
    dialog = page->showBrandingDialog();
    QTRY_VERIFY(dialog->isVisible());
    await(qobject_cast<BrandingDialog *>(dialog.data())->save());
    QVERIFY(!dialog || !dialog->isVisible());
    // After a save the notice appears in the page's window, since the dialog it came from is gone.
    QCOMPARE(shownNotices(), (Shown{{QStringLiteral("Informations entreprise mises à jour avec succès"), &window}}));
    ProfileChoosers::image = chooser;
}

// -------------------------------------------------------------- documents

void TestProfilePage::documentsAddRenameReplaceDelete()
{
    Fixture f;
    ProfilePage page(f.ctx);
    page.resize(1200, 900);
    settle(page.model());
    // Before any document, the empty state is shown in place of rows.
    QVERIFY(page.findChild<QWidget *>("documentsEmpty"));

    // Adding through the dialog: the chosen file names the document, its
    // extension comes from the file's name, not from a dotted folder.
    const QString statuts = f.file(QStringLiteral("dossier.v2/Statuts.PDF"), "%PDF statuts");
    const auto chooser = ProfileChoosers::document;
    // The document chooser returns the prepared file without a dialog; restored at the end.
    ProfileChoosers::document = [statuts](QWidget *) { return statuts; };
    auto *add = qobject_cast<DocumentDialog *>(page.showDocumentsDialog());
    add->chooseFile();
    // The name is the chosen file's name with its extension, and the file tile shows the same.
    QCOMPARE(add->nameEditor()->text(), QStringLiteral("Statuts.PDF"));
    QCOMPARE(add->fileTileText(), QStringLiteral("Statuts.PDF"));
    add->descriptionEditor()->setText(QStringLiteral("Statuts signés"));
    QPointer<DocumentDialog> addGuard(add);
    // Awaits the upload and the write; afterwards the dialog is closed and no busy dialog is left
    // on screen.
    await(add->confirm());
    QVERIFY(!addGuard || !addGuard->isVisible());
    QVERIFY(!shown<BusyDialog>());
    RecordList docs = f.documents();
    QCOMPARE(docs.size(), 1);
    const QString firstUrl = textAt(docs[0], "url");
    QCOMPARE(textAt(docs[0], "name"), QStringLiteral("Statuts.PDF"));
    // The extension keeps its case and comes after the last dot of the file name; taken from the
    // whole path it would start in the "dossier.v2" folder.
    QCOMPARE(textAt(docs[0], "extension"), QStringLiteral(".PDF"));
    QCOMPARE(textAt(docs[0], "createdAt"), f.t.clock.now().toIso8601());
    // The object's key keeps the file's extension.
    QVERIFY(R2Service::getObjectKeyFromUrl(firstUrl).endsWith(QStringLiteral(".PDF")));
    QVERIFY(f.stored(firstUrl));
    QTRY_COMPARE(page.findChildren<QWidget *>("documentRow").size(), 1);
    QCOMPARE(page.findChild<QWidget *>("documentRow")->property("fileIcon").toString(),
             QStringLiteral("picture_as_pdf"));

    // Renaming without a new file keeps the file and the creation date.
    f.t.clock.advanceMilliseconds(60000);
    QVERIFY(await(page.model().updateDocument(docs[0], "Statuts 2024", "Version finale", QString())));
    docs = f.documents();
    QCOMPARE(docs.size(), 1);
    QCOMPARE(textAt(docs[0], "name"), QStringLiteral("Statuts 2024"));
    QCOMPARE(textAt(docs[0], "url"), firstUrl);
    QCOMPARE(textAt(docs[0], "extension"), QStringLiteral(".PDF"));
    QCOMPARE(textAt(docs[0], "createdAt"), QStringLiteral("2025-03-10T09:30:00.000"));
    QCOMPARE(textAt(docs[0], "updatedAt"), QStringLiteral("2025-03-10T09:31:00.000"));

    // Replacing the file: the new object is named, the old one removed.
    settle(page.model());
    const QString sheet = f.file(QStringLiteral("Comptes.xlsx"), "sheet");
    // With a new file the record gets a new address and the new file's extension, and the old
    // object is removed.
    QVERIFY(await(page.model().updateDocument(docs[0], "Comptes", "", sheet)));
    docs = f.documents();
    const QString secondUrl = textAt(docs[0], "url");
    QVERIFY(secondUrl != firstUrl);
    QCOMPARE(textAt(docs[0], "extension"), QStringLiteral(".xlsx"));
    QVERIFY(f.stored(secondUrl));
    QVERIFY(!f.stored(firstUrl));

    // Two records sharing one address: an update replaces the first only,
    // a delete removes both and the object.
    ValueMap twin = docs[0];
    twin.insert("name", QStringLiteral("Copie"));
    // Writes both records straight to the store, then reloads the model so it sees them.
    f.t.put("Entreprises", "ent1", [&] {
        ValueMap m = f.t.read("Entreprises", "ent1");
        m.insert("documents", ValueList{docs[0], twin});
        return m;
    }());
    await(page.model().loadUserData());
    // The twin, named "Copie", is passed, yet the first record is renamed: the record is found by
    // its address, first match only.
    QVERIFY(await(page.model().updateDocument(twin, "Premier", "", QString())));
    docs = f.documents();
    QCOMPARE(textAt(docs[0], "name"), QStringLiteral("Premier"));
    QCOMPARE(textAt(docs[1], "name"), QStringLiteral("Copie"));
    settle(page.model());
    // Deleting shows a confirmation dialog whose first label has text; confirming removes every
    // record with that address and the object.
    auto *confirm = qobject_cast<DeleteDocumentDialog *>(page.deleteDocument(docs[1]));
    QCOMPARE(confirm->findChild<QLabel *>()->text().isEmpty(), false);
    await(confirm->confirm());
    QVERIFY(f.documents().isEmpty());
    QVERIFY(!f.stored(secondUrl));
    QTRY_VERIFY(page.findChild<QWidget *>("documentsEmpty"));
    ProfileChoosers::document = chooser;
}

// Each change is applied to the stored list in a transaction: a document
// added elsewhere after the page loaded survives.
void TestProfilePage::documentChangesKeepConcurrentChanges()
{
    Fixture f;
    ProfilePageModel model(f.ctx);
    await(model.start());
    // A record pointing to an object that was never uploaded; only RCCM's object is stored in the
    // folder below.
    const ValueMap other{{"name", "Ajouté ailleurs"},
                         {"url", "bvstore://local/documents/DocumentsOfficiels/ent1/9.pdf"}};
    // Written after the model loaded, so the model's own list lacks it; the add must still keep
    // it.
    ValueMap ent = f.t.read("Entreprises", "ent1");
    ent.insert("documents", ValueList{other});
    f.t.put("Entreprises", "ent1", ent);
    // The new document is appended after the record added elsewhere.
    QVERIFY(await(model.addDocument("RCCM", "", f.file("rccm.pdf", "r"))));
    const RecordList docs = f.documents();
    QCOMPARE(docs.size(), 2);
    QCOMPARE(textAt(docs[0], "name"), QStringLiteral("Ajouté ailleurs"));
    QCOMPARE(textAt(docs[1], "name"), QStringLiteral("RCCM"));

    // A failed write (the enterprise is gone meanwhile) is reported and
    // leaves no orphan object behind.
    Notices notices(model);
    // The enterprise is removed, so the document write fails.
    await(f.t.database->remove("Entreprises", "ent1"));
    QVERIFY(!await(model.addDocument("Refusé", "", f.file("refuse.pdf", "r"))));
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts.first().startsWith("Erreur: Failed to update documents: "),
             qPrintable(notices.texts.first()));
    // One file only, RCCM's: the refused document's uploaded object was not left behind.
    QCOMPARE(QDir(f.storage->bucketDir() + "/DocumentsOfficiels/ent1").entryList(QDir::Files).size(), 1);
}

void TestProfilePage::failedReplacementKeepsTheOldFile()
{
    Fixture f;
    ProfilePageModel model(f.ctx);
    await(model.start());
    QVERIFY(await(model.addDocument("Statuts", "", f.file("statuts.pdf", "s"))));
    settle(model);
    const ValueMap record = f.documents().first();
    Notices notices(model);
    // The new file cannot be read: the upload gives no address.
    QVERIFY(await(model.updateDocument(record, "Statuts v2", "Revus", f.files.filePath("absent.pdf"))));
    const ValueMap after = f.documents().first();
    QCOMPARE(textAt(after, "name"), QStringLiteral("Statuts v2"));
    // The old address, extension and object are kept, and one notice says so.
    QCOMPARE(textAt(after, "url"), textAt(record, "url"));
    QCOMPARE(textAt(after, "extension"), QStringLiteral(".pdf"));
    QVERIFY(f.stored(textAt(after, "url")));
    QCOMPARE(notices.texts, QStringList{"Le nouveau fichier n'a pas pu être envoyé : l'ancien fichier est conservé."});
}

void TestProfilePage::viewWritesAPlainCopyAndOpensIt()
{
    Fixture f("fdr"); // every viewer may open
    const QString key = QStringLiteral("DocumentsOfficiels/ent1/1700000000000.pdf");
    // The object is put into the store directly, without any record.
    await(f.storage->put(key, "%PDF contenu"));
    const QString url = await(f.storage->downloadAddress(key));
    ProfilePageModel model(f.ctx);
    const QString folder = f.files.filePath("vues");
    // Set before start, so the model writes its copies in this folder.
    model.setViewFolder(folder);
    await(model.start());
    Notices notices(model);
    await(model.viewDocument(url));
    // The copy is named after the last part of the object key and handed to the opener, which
    // records it.
    QCOMPARE(f.opened, QStringList{QDir(folder).filePath("1700000000000.pdf")});
    QFile copy(f.opened.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("%PDF contenu"));
    QVERIFY(notices.texts.isEmpty());
    // The copy and its folder are the user's only.
    QCOMPARE(QFileInfo(folder).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QFileInfo(copy).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);

    // A missing object, and a refusing opener, each say so.
    await(model.viewDocument(url + QStringLiteral("x")));
    QCOMPARE(notices.texts.last(), QStringLiteral("Erreur lors du téléchargement du fichier"));
    // The opener now refuses; the override lasts until the fixture's destructor removes it.
    PdfExportService::overrideOpener([](const QString &) { return false; });
    await(model.viewDocument(url));
    QCOMPARE(notices.texts.last(), QStringLiteral("Erreur lors de l'ouverture du fichier"));
}

// A cloud address kept in a record runs out after a day; "Voir" still opens
// the document, through its key and the store's own credentials.
void TestProfilePage::expiredCloudAddressStillOpens()
{
    S3rverBucket bucket;
    // Creates a bucket with a name prefix; a non-empty result is the failure text, checked once
    // the endpoint is known to be set.
    const QString failure = bucket.create(QStringLiteral("bv-profile-"));
    if (!bucket.available())
        QSKIP("BV_TEST_S3_ENDPOINT is not set");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    Fixture f("fdr");
    // Points the cloud store at the test endpoint, without TLS.
    InstallationSettings s;
    s.storageEndpointHost = bucket.host;
    s.storageEndpointPort = bucket.port;
    s.storageUseTls = false;
    s.storageAccessKeyId = QStringLiteral("S3RVER");
    s.storageSecretAccessKey = QStringLiteral("9c8cebf90b462f81fb15aa68136c3f969a42fcf2c3cd2682bced634e03248028");
    s.documentsBucket = bucket.name;
    S3ObjectStorage cloud(s);
    f.t.backends.storage = &cloud;
    const QString key = QStringLiteral("DocumentsOfficiels/ent1/1700000000001.pdf");
    await(cloud.put(key, "%PDF nuage"));
    // The address as a record keeps it, signed two days ago.
    QUrl address(await(cloud.downloadAddress(key)));
    QUrlQuery query(address);
    const QDateTime signedAt = QDateTime::currentDateTimeUtc().addDays(-2);
    // Replaces the signing time with one two days back in the "yyyyMMdd'T'HHmmss'Z'" form, so the
    // signed address no longer works and the server answers with a status of 400 or more.
    query.removeQueryItem("X-Amz-Date");
    query.addQueryItem("X-Amz-Date", signedAt.toString("yyyyMMdd'T'HHmmss'Z'"));
    address.setQuery(query);
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(QNetworkRequest(address));
    // Waits up to 10 seconds for the reply.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QVERIFY(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400);
    reply->deleteLater();

    ProfilePageModel model(f.ctx);
    model.setViewFolder(f.files.filePath("vues"));
    await(model.start());
    // The model still opens the document from this failing address, since it reads the object by
    // its key.
    await(model.viewDocument(address.toString()));
    QCOMPARE(f.opened.size(), 1);
    QFile copy(f.opened.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("%PDF nuage"));
    // Removes the object and drops the bucket.
    await(cloud.remove(key));
    bucket.drop();
}

void TestProfilePage::localCopyNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    // The last key part is kept. "..", "." and an empty key give "document".
    QTest::newRow("stored key") << "DocumentsOfficiels/ent1/1700000000000.pdf"
                                << "1700000000000.pdf";
    QTest::newRow("parent part") << "DocumentsOfficiels/ent1/.."
                                 << "document";
    QTest::newRow("dot part") << "DocumentsOfficiels/."
                              << "document";
    // A backslash is a separator too, so only "c.pdf" remains.
    QTest::newRow("backslash") << "a/b\\..\\c.pdf"
                               << "c.pdf";
    // Each reserved character and each control character becomes "_": ':' , '*' , '?' and the tab
    // give "a_b_c__d.pdf".
    QTest::newRow("reserved and control") << "x/a:b*c?\td.pdf"
                                          << "a_b_c__d.pdf";
    QTest::newRow("empty") << ""
                           << "document";
}

void TestProfilePage::localCopyNames()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QCOMPARE(profile_rules::localCopyName(key), name);
}

// ----------------------------------------------------------- page and account

void TestProfilePage::firstLoadFailureOffersRetry()
{
    Fixture f;
    // Refuses only the enterprise collection's requests with permission-denied; other collections
    // pass.
    f.db.refusalFor = [](const QString &c) {
        return c == QLatin1String("Entreprises")
                   ? std::optional<Failure>(Failure::database("permission-denied",
                                                              "Missing or insufficient permissions."))
                   : std::optional<Failure>();
    };
    ProfilePage page(f.ctx);
    // The error is set and the failure view with its retry button is shown, while loading stays
    // true until a load succeeds.
    QTRY_VERIFY(!page.model().loadError().isEmpty());
    QTRY_VERIFY(page.findChild<QWidget *>("profileLoadFailure")
                && page.findChild<QWidget *>("profileLoadFailure")->isVisibleTo(&page));
    QVERIFY(page.model().loading());
    // The refusal is lifted and the retry reloads the page; the title then shows the enterprise's
    // name.
    f.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
    page.findChild<ledger::LedgerButton *>("retryLoad")->click();
    QTRY_VERIFY(!page.model().loading());
    QCOMPARE(page.findChild<QLabel *>("enterpriseTitle")->text(), QStringLiteral("kora Services"));

    // A refresh that fails says so and keeps the page.
    Notices notices(page.model());
    // Now every collection is unavailable: a refresh reports it and keeps the loaded page, with
    // both flags reset.
    f.db.refusalFor = [](const QString &) {
        return std::optional<Failure>(Failure::database("unavailable", "The service is currently unavailable."));
    };
    await(page.model().refresh());
    QVERIFY(notices.texts.last().startsWith(QStringLiteral("Erreur lors de l'actualisation: ")));
    QVERIFY(!page.model().refreshing());
    QVERIFY(!page.model().loading());

    // Two presses in quick succession run one refresh and show one notice.
    f.db.refusalFor = [](const QString &) { return std::optional<Failure>(); };
    notices.texts.clear();
    // Two refreshes started without awaiting; the second joins the first, so one success notice
    // results.
    auto first = page.model().refresh();
    auto second = page.model().refresh();
    await(std::move(second));
    await(std::move(first));
    QCOMPARE(notices.texts, QStringList{"Données actualisées avec succès"});
}

void TestProfilePage::accountDialogs()
{
    Fixture f;
    ProfilePage page(f.ctx);
    settle(page.model());
    Notices notices(page.model());

    // The e-mail is shown, never edited.
    auto *info = page.showPersonalInfoDialog();
    auto *email = info->findChild<QLineEdit *>("email");
    QCOMPARE(email->text(), QStringLiteral("owner@kora.test"));
    QVERIFY(email->isReadOnly());
    info->findChild<QLineEdit *>("displayName")->setText(QStringLiteral("Awa Koné"));
    info->findChild<QPushButton *>("savePersonalInfo")->click();
    QTRY_COMPARE(notices.texts, QStringList{"Informations personnelles mises à jour avec succès"});
    // Saving a new name leaves the account's e-mail as it was.
    QCOMPARE(f.accounts.user->email.value_or(QString()), QStringLiteral("owner@kora.test"));
    QTRY_VERIFY(!shown<QDialog>());

    struct Case {
        QString current, next, confirmation, notice;
    };
    // An empty field, a mismatched confirmation, then valid input: only the last reaches
    // updatePassword.
    const QList<Case> cases{
        {"", "nouveau1", "nouveau1", "Veuillez remplir tous les champs"},
        {"ancien", "nouveau1", "nouveau2", "Les mots de passe ne correspondent pas"},
        {"ancien", "nouveau1", "nouveau1", "Mot de passe changé avec succès"},
    };
    for (const Case &c : cases) {
        notices.texts.clear();
        f.accounts.calls.clear();
        QDialog *dialog = page.showChangePasswordDialog();
        dialog->findChild<QLineEdit *>("currentPassword")->setText(c.current);
        dialog->findChild<QLineEdit *>("newPassword")->setText(c.next);
        dialog->findChild<QLineEdit *>("confirmPassword")->setText(c.confirmation);
        dialog->findChild<QPushButton *>("savePassword")->click();
        QTRY_COMPARE(notices.texts, QStringList{c.notice});
        // The password is changed only when the success notice is shown.
        QCOMPARE(f.accounts.calls.contains("password nouveau1"), c.notice.startsWith("Mot de passe"));
        // The dialog closes after each outcome, refused or not.
        QTRY_VERIFY(!shown<QDialog>());
    }
    // The eye button reveals its own field only.
    QDialog *dialog = page.showChangePasswordDialog();
    // Three eye buttons, one per field in field order; clicking the second shows the new password
    // only.
    const auto eyes = dialog->findChildren<QToolButton *>("eyeButton");
    QCOMPARE(eyes.size(), 3);
    eyes[1]->click();
    QCOMPARE(dialog->findChild<QLineEdit *>("currentPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog->findChild<QLineEdit *>("newPassword")->echoMode(), QLineEdit::Normal);
    dialog->reject();

    // The notice comes from the refusal's code, not its message "x".
    f.accounts.passwordRefusal = Failure::auth("wrong-password", "x");
    notices.texts.clear();
    await(page.model().changePassword("faux", "nouveau1", "nouveau1"));
    QCOMPARE(notices.texts, QStringList{"Erreur: Incorrect password provided."});
}

void TestProfilePage::refusedAccountDeletionSaysSo()
{
    Fixture f;
    ProfilePage page(f.ctx);
    settle(page.model());
    Notices notices(page.model());
    // The first deletion is refused as needing a recent sign-in; the notice starts with "Erreur: "
    // and the user stays signed in.
    f.accounts.deleteRefusal = Failure::auth("requires-recent-login", "Please sign in again.");
    QDialog *dialog = page.showDeleteAccountDialog();
    dialog->findChild<QPushButton *>("confirmDeleteAccount")->click();
    QTRY_COMPARE(notices.texts.size(), 1);
    QVERIFY(notices.texts.first().startsWith(QStringLiteral("Erreur: ")));
    QVERIFY(f.accounts.user.has_value());

    f.accounts.deleteRefusal.reset();
    // Without the refusal the deletion succeeds and the user is cleared.
    QVERIFY(await(page.model().deleteAccount()));
    QVERIFY(!f.accounts.user.has_value());
    // Only the account goes: the enterprise stays.
    QCOMPARE(f.t.read("Entreprises", "ent1").value("name").toText(), QStringLiteral("kora Services"));
}

// Creates the application object the widgets need and runs every private slot of TestProfilePage,
// calling init before each.
QTEST_MAIN(TestProfilePage)
#include "tst_profile_page.moc"
