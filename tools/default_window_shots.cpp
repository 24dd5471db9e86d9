// Signs in to a data folder filled by demo_data and saves screenshots, as
// the X server shows them (dialog windows over the main one included), of
// what a newcomer meets in the default window (BV_SHOT_SIZE, 1280x800 when
// unset). BV_SHOT_MODE chooses the tour:
//   operator: the dashboard, the file chooser, the profile and its
//             "Modifier l'entreprise" and "Ajouter un document" dialogs;
//   partner:  the page the partner lands on (its message board or its home
//             with its applications in the sidebar), and for a partner
//             whose site is published its website page: the preview, the
//             run's first web view, in the window that stays, and the
//             public address.
//   default_window_shots <data folder> <e-mail> <password> <output folder>
#include "kit/file_chooser.h"
#include "profile/profile_page.h"
#include "shell/auth_wrapper.h"
#include "shell/home_page.h"
#include "shell/main_window.h"
#include "tour_support.h"
#include "websites/website_preview.h"
#include "websites/website_screen.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QScreen>
#include <QScrollArea>

namespace {

QString g_out;
MainWindow *g_window = nullptr;
QString g_prefix;

using shots::pause;

// What the screen shows over the window, dialogs included.
void shoot(const QString &name)
{
    const QRect area(g_window->mapToGlobal(QPoint(0, 0)), g_window->size());
    const QPixmap shot = g_window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = QDir(g_out).filePath(g_prefix + name + QStringLiteral(".png"));
    shot.save(path);
    qInfo().noquote() << "saved" << path;
}

HomePage *home() { return shots::screen<HomePage>(g_window); }

QCoro::Task<void> operatorTour()
{
    const std::function<bool()> loaded = [] { return home() && !home()->model().loading(); };
    co_await shots::waitFor(loaded, 15000);
    shots::restPointer(g_window);
    co_await pause(2400);
    shoot(QStringLiteral("01-dashboard"));

    QFileDialog *chooser = chooser::makeOpenDialog(g_window, QStringLiteral("Ajouter un document"),
                                                   QStringLiteral("Documents (*.pdf *.doc *.docx *.jpg *.jpeg *.png)"),
                                                   chooser::Kind::Documents);
    chooser->setDirectory(QDir::homePath());
    chooser->open();
    co_await pause(900);
    shoot(QStringLiteral("02-file-chooser"));
    chooser->reject();
    chooser->deleteLater();

    home()->model().navigate(QStringLiteral("profil"));
    const std::function<bool()> profile = [] { return home() && home()->findChild<ProfilePage *>(); };
    co_await shots::waitFor(profile);
    co_await pause(1500);
    shoot(QStringLiteral("03-profile"));
    auto *page = home()->findChild<ProfilePage *>();
    QDialog *branding = page->showBrandingDialog();
    co_await pause(900);
    shoot(QStringLiteral("04-profile-modifier-entreprise"));
    if (branding)
        branding->reject();
    co_await pause(300);
    QDialog *documents = page->showDocumentsDialog();
    co_await pause(900);
    shoot(QStringLiteral("05-profile-ajouter-document"));
    if (documents)
        documents->reject();
}

QCoro::Task<void> partnerTour()
{
    const std::function<bool()> loaded = [] { return home() && !home()->model().loading(); };
    co_await shots::waitFor(loaded, 15000);
    shots::restPointer(g_window);
    co_await pause(2600);
    shoot(QStringLiteral("01-landing"));
    if (!home()->model().showWebsite())
        co_return;

    // A published site: its preview is the run's first web view, and the
    // window stays the one it was (the same native window).
    const WId shown = g_window->winId();
    home()->model().navigate(QStringLiteral("website"));
    const std::function<bool()> opened = [] { return home() && home()->findChild<PartnerWebsiteScreen *>(); };
    QCoro::Task<bool> opening = shots::waitFor(opened, 15000);
    co_await std::move(opening);
    co_await pause(1500);
    // The launch card's computer: the preview opens.
    home()->findChild<PartnerWebsiteScreen *>()->preview()->model().selectDevice(WebsitePreviewDevice::Desktop);
    const std::function<bool()> previewed = [] {
        auto *page = home() ? home()->findChild<PartnerWebsiteScreen *>() : nullptr;
        return page && page->preview() && page->preview()->model().hasWebView()
               && !page->preview()->model().isLoading();
    };
    QCoro::Task<bool> previewing = shots::waitFor(previewed, 30000);
    const bool drawn = co_await std::move(previewing);
    co_await pause(2500);
    qInfo().noquote() << "website: preview" << (drawn ? "loaded" : "not loaded") << "- window"
                      << (g_window->winId() == shown ? "kept" : "made anew");
    shoot(QStringLiteral("02-website-preview"));
    if (auto *address = home()->findChild<QWidget *>(QStringLiteral("addressPreview")))
        if (auto *scroll = home()->findChild<QScrollArea *>(QStringLiteral("websiteScroll"))) {
            scroll->ensureWidgetVisible(address, 0, 160);
            co_await pause(800);
            shoot(QStringLiteral("03-website-address"));
        }
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    g_window = window;
    g_out = out;
    const QString mode = qEnvironmentVariable("BV_SHOT_MODE", QStringLiteral("operator"));
    g_prefix = mode + QLatin1Char('-') + QString::number(window->width()) + QLatin1Char('x')
               + QString::number(window->height()) + QLatin1Char('-');
    if (mode == QLatin1String("operator"))
        co_await operatorTour();
    else
        co_await partnerTour();
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("BV_SHOT_SIZE"))
        qputenv("BV_SHOT_SIZE", "1280x800");
    return shots::runDemoTour(argc, argv, {"default_window_shots", tour});
}
