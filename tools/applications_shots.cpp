// Signs in to a data folder filled by demo_data and saves screenshots of
// the applications page (two enterprises, one open), its create dialog and
// icon picker, then of the message board: the operator's side with its
// dialog, and a partner's side.
//   BV_OPERATOR_ID=<operator enterprise id> applications_shots <data folder> <e-mail> <password> <output folder>
// The partner signs in as contact.1@client.test with the same password.
#include "applications/application_config_admin_page.h"
#include "messages/notifications_page.h"
#include "tour_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

using shots::pause;

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    const QString email = QApplication::arguments().at(2);
    const QString password = QApplication::arguments().at(3);
    UiContext *ctx = shots::demoContext();
    // A run that ended signed in as the partner opens its space again.
    if (shots::screen<HomePage>(window)->model().partnerMode()) {
        co_await ctx->auth->signOut();
        const bool again = co_await shots::signIn(window, email, password);
        if (!again)
            co_return;
    }
    shots::screen<HomePage>(window)->model().navigate(QStringLiteral("configs"));
    const std::function<bool()> ready = [window] {
        auto *page = window->findChild<ApplicationConfigAdminPage *>();
        return page && !page->model().loading() && page->model().counts().applications >= 5;
    };
    if (!co_await shots::waitFor(ready, 15000)) {
        qApp->exit(1);
        co_return;
    }
    ApplicationConfigAdminPage *page = window->findChild<ApplicationConfigAdminPage *>();
    shots::restPointer(window);
    co_await pause(1200);
    shots::shoot(window, out, QStringLiteral("01-applications"));

    page->showCreateDialog();
    const QString createName = QStringLiteral("createApplicationDialog");
    co_await shots::waitForSheet(window, createName);
    if (DialogSheet *sheet = window->findChild<DialogSheet *>(QStringLiteral("createApplicationDialog"))) {
        sheet->findChild<QLineEdit *>(QStringLiteral("applicationName"))->setText(QStringLiteral("Facturation"));
        sheet->findChild<QLineEdit *>(QStringLiteral("applicationUrl"))->setText(QStringLiteral("factures.exemple.test"));
        co_await pause(400);
        shots::shoot(window, out, QStringLiteral("02-create-dialog"));
        sheet->findChild<QPushButton *>(QStringLiteral("iconTile"))->click();
        const QString pickerName = QStringLiteral("iconPicker");
        co_await shots::waitForSheet(window, pickerName);
        co_await pause(400);
        shots::shoot(window, out, QStringLiteral("03-icon-picker"));
        if (DialogSheet *picker = window->findChild<DialogSheet *>(QStringLiteral("iconPicker")))
            picker->reject();
        co_await pause(200);
        sheet->reject();
        co_await pause(200);
    }

    shots::screen<HomePage>(window)->model().navigate(QStringLiteral("notifications"));
    const std::function<bool()> board = [window] {
        auto *p = window->findChild<NotificationsPage *>();
        return p && p->model().state() == NotificationsModel::State::Ready;
    };
    if (!co_await shots::waitFor(board, 15000)) {
        qApp->exit(1);
        co_return;
    }
    co_await pause(1200);
    shots::shoot(window, out, QStringLiteral("04-board-operator"));
    NotificationsPage *messages = window->findChild<NotificationsPage *>();
    const std::optional<NotificationMessage> first =
        messages->model().messages().isEmpty() ? std::nullopt : std::optional(messages->model().messages().first());
    messages->showMessageDialog(first);
    const QString dialogName = QStringLiteral("messageDialog");
    co_await shots::waitForSheet(window, dialogName);
    co_await pause(400);
    shots::shoot(window, out, QStringLiteral("05-message-dialog"));
    if (DialogSheet *sheet = window->findChild<DialogSheet *>(QStringLiteral("messageDialog")))
        sheet->reject();
    co_await pause(200);

    // The partner's side: its board, above the partner's main page.
    co_await ctx->auth->signOut();
    const QString partner = QStringLiteral("contact.1@client.test");
    const bool signedIn = co_await shots::signIn(window, partner, password);
    if (!signedIn)
        co_return;
    ctx->pushPage(new NotificationsPage(*ctx));
    const std::function<bool()> partnerBoard = [window] {
        for (auto *p : window->findChildren<NotificationsPage *>())
            if (p->isVisible() && p->model().state() == NotificationsModel::State::Ready && p->model().partnerSide())
                return true;
        return false;
    };
    if (!co_await shots::waitFor(partnerBoard, 15000)) {
        qApp->exit(1);
        co_return;
    }
    co_await pause(1200);
    shots::shoot(window, out, QStringLiteral("06-board-partner"));
    ctx->popPage();
    co_await ctx->auth->signOut();
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[])
{
    return shots::runDemoTour(argc, argv,
                              {"applications_shots", tour, [](InstallationSettings &settings) {
                                   settings.operatorEnterpriseId = qEnvironmentVariable("BV_OPERATOR_ID");
                               }});
}
