// Signs in to a data folder filled by demo_data and saves screenshots, as
// the X server shows them (dialog windows over the main one included), of
// what a newcomer meets in the default window (BV_SHOT_SIZE, 1280x800 when
// unset). BV_SHOT_MODE chooses the tour:
//   operator: the dashboard, the file chooser, the profile and its
//             "Modifier l'entreprise" and "Ajouter un document" dialogs;
//   partner:  the page the partner lands on (its message board or its home
//             with its applications in the sidebar).
//   default_window_shots <data folder> <e-mail> <password> <output folder>
#include "kit/file_chooser.h"
#include "profile/profile_page.h"
#include "shell/auth_wrapper.h"
#include "shell/home_page.h"
#include "shell/main_window.h"
#include "tour_support.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QScreen>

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
