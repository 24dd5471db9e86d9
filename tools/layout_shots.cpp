// Signs in to a data folder filled by demo_data and saves screenshots of
// the pages whose figures must fit the window, at each window size: the
// dashboard ("Ce mois" with its period list open, "Cette année"), the
// distributions page, the profile, the employees (the first one opened on
// eight documents, then the form with the focus in a field), the expenses
// (the figures band, then the custom range with an end before its start)
// and the sign-out question (then with the focus on its button); then every
// other section of the sidebar (with a founder card's button focused and
// the question of a report's deletion) and, signed out, the sign-in page.
// Run under xvfb-run.
//   layout_shots <data folder> <e-mail> <password> <output folder>
// The sizes come from SHOT_SIZES ("1280x800,1600x1000" when unset).
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_visuals.h"
#include "employees/employee_form.h"
#include "employees/employees_page.h"
#include "finances/custom_range_dialog.h"
#include "finances/finances_page.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "profile/profile_page.h"
#include "reports/reports_page.h"
#include "shell/home_page.h"
#include "tour_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using shots::pause;

template <typename Page>
QCoro::Task<Page *> openSection(MainWindow *window, HomePage *home, QString section)
{
    home->model().navigate(section);
    const std::function<bool()> ready = [home] {
        Page *p = home->findChild<Page *>();
        return p && p->model().state() == std::remove_reference_t<decltype(p->model())>::State::Ready;
    };
    QCoro::Task<bool> waiting = shots::waitFor(ready, 15000);
    if (!co_await std::move(waiting))
        co_return nullptr;
    shots::restPointer(window);
    co_await pause(2500); // the entrance played
    co_return home->findChild<Page *>();
}

// The first employee with eight documents (kept when it has them).
QCoro::Task<void> eightDocuments(EmployeesPage *page)
{
    if (page->model().employees().isEmpty())
        co_return;
    Employee first = page->model().employees().first();
    if (first.documents.size() >= 8)
        co_return;
    const QStringList names{"Contrat de travail signé.pdf", "Pièce d'identité.jpg", "Diplôme de master.pdf",
                            "Attestation CNSS.pdf",         "Fiche de poste.docx",  "Photo badge.png",
                            "Certificat médical.pdf",       "Relevé bancaire.pdf"};
    for (const QString &name : names) {
        const QString extension = name.section(u'.', -1);
        first.documents.append(ValueMap{{"id", name},
                                        {"name", name.section(u'.', 0, -2)},
                                        {"url", QString(QStringLiteral("https://exemple.test/") + name)},
                                        {"extension", extension},
                                        {"uploadedAt", first.updatedAt.toIso8601()}});
    }
    co_await shots::demoContext()->firestore->updateEmployee(first);
    co_await page->model().load();
}

QCoro::Task<void> tour(MainWindow *window, QString out)
{
    const QString sizes = qEnvironmentVariable("SHOT_SIZES", QStringLiteral("1280x800,1600x1000"));
    for (const QString &size : sizes.split(u',', Qt::SkipEmptyParts)) {
        const QStringList wh = size.split(u'x');
        window->resize(wh.value(0).toInt(), wh.value(1).toInt());
        HomePage *home = shots::screen<HomePage>(window);
        if (!home) {
            qApp->exit(1);
            co_return;
        }
        home->model().navigate(QStringLiteral("dashboard"));
        co_await pause(400);
        auto *dashboard = home->findChild<DashboardPage *>();
        if (!dashboard) {
            qApp->exit(1);
            co_return;
        }
        dashboard->choosePeriod(QStringLiteral("Ce mois"));
        shots::restPointer(window);
        co_await pause(2000);
        shots::shoot(window, out, size + QStringLiteral("-dashboard-ce-mois"));
        QComboBox *selector = dashboard->shell()->periodSelector();
        selector->showPopup();
        co_await pause(500);
        // The open list is a window of its own: the screen's pixels show it.
        const QPixmap screen = window->screen()->grabWindow(0);
        screen.copy(window->frameGeometry()).save(QDir(out).filePath(size + QStringLiteral("-dashboard-liste.png")));
        selector->hidePopup();
        dashboard->choosePeriod(QStringLiteral("Cette année"));
        co_await pause(1600);
        shots::shoot(window, out, size + QStringLiteral("-dashboard-cette-annee"));
        dashboard->choosePeriod(QStringLiteral("Ce mois"));

        home->model().navigate(QStringLiteral("distributions"));
        co_await pause(2500);
        shots::shoot(window, out, size + QStringLiteral("-distributions"));
        if (auto *scroll = home->findChild<QScrollArea *>(QStringLiteral("distributionsContent"))) {
            qInfo().noquote() << size << "distributions: sideways scroll" << scroll->horizontalScrollBar()->maximum()
                              << "px";
            // The overview under the figure tiles.
            scroll->verticalScrollBar()->setValue(330);
            co_await pause(400);
            shots::shoot(window, out, size + QStringLiteral("-distributions-panneaux"));
        }

        home->model().navigate(QStringLiteral("profil"));
        co_await pause(2000);
        for (QScrollArea *scroll : window->findChildren<QScrollArea *>())
            if (scroll->isVisible())
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        co_await pause(600);
        shots::shoot(window, out, size + QStringLiteral("-profil-bas"));
        if (auto *profile = home->findChild<ProfilePage *>()) {
            if (QDialog *branding = profile->showBrandingDialog()) {
                co_await pause(600);
                shots::shoot(window, out, size + QStringLiteral("-profil-modifier"));
                // The dialog is a window of its own: the screen's pixels.
                window->screen()->grabWindow(0).save(
                    QDir(out).filePath(size + QStringLiteral("-profil-modifier-ecran.png")));
                branding->close();
            }
        }

        const QString staffSection = QStringLiteral("employees");
        if (EmployeesPage *employees = co_await openSection<EmployeesPage>(window, home, staffSection)) {
            co_await eightDocuments(employees);
            co_await pause(800);
            shots::shoot(window, out, size + QStringLiteral("-employes"));
            if (auto *row = qobject_cast<ExpandableRow *>(employees->list()->showRow(0))) {
                row->setExpanded(true);
                co_await pause(700);
                employees->list()->verticalScrollBar()->setValue(row->y()
                                                                 + employees->list()->verticalScrollBar()->value() - 8);
                co_await pause(400);
                shots::shoot(window, out, size + QStringLiteral("-employes-documents"));
                row->setExpanded(false);
            }
            // The form with the focus in its second field, typed in.
            QCoro::Task<bool> form = runEmployeeForm(employees, employees->model(), std::nullopt, {});
            const QString formName = QStringLiteral("employeeForm");
            co_await shots::waitForSheet(window, formName);
            for (DialogSheet *sheet : window->findChildren<DialogSheet *>(formName)) {
                if (auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("formPosition"))) {
                    shots::tabTo(field);
                    field->setText(QStringLiteral("Comptable"));
                }
            }
            co_await pause(500);
            shots::shoot(window, out, size + QStringLiteral("-employe-formulaire-focus"));
            for (DialogSheet *sheet : window->findChildren<DialogSheet *>(formName))
                sheet->done(0);
            co_await std::move(form);
        }

        const QString billingSection = QStringLiteral("billing");
        if (FinancesPage *expenses = co_await openSection<FinancesPage>(window, home, billingSection)) {
            shots::shoot(window, out, size + QStringLiteral("-depenses"));
            // An end five days before the start: "Appliquer" is off.
            const QDate today = QDate::currentDate();
            const std::optional<expenses::DayRange> backwards = expenses::DayRange{today, today.addDays(-5)};
            QCoro::Task<std::optional<expenses::DayRange>> asking =
                pickCustomRange(expenses, backwards, expenses->model().clock());
            const QString sheetName = QStringLiteral("customRangeDialog");
            co_await shots::waitForSheet(window, sheetName);
            co_await pause(500);
            shots::shoot(window, out, size + QStringLiteral("-depenses-periode"));
            for (DialogSheet *sheet : window->findChildren<DialogSheet *>(QStringLiteral("customRangeDialog")))
                sheet->done(2);
            co_await std::move(asking);
        }

        QCoro::Task<void> leaving = home->logout();
        const QString sheetName = QStringLiteral("logoutDialog");
        co_await shots::waitForSheet(window, sheetName);
        co_await pause(500);
        shots::shoot(window, out, size + QStringLiteral("-deconnexion"));
        // The keyboard's focus on "Se déconnecter".
        for (DialogSheet *sheet : window->findChildren<DialogSheet *>(QStringLiteral("logoutDialog")))
            if (auto *confirm = sheet->findChild<QPushButton *>(QStringLiteral("confirmLogout")))
                shots::tabTo(confirm);
        co_await pause(300);
        shots::shoot(window, out, size + QStringLiteral("-deconnexion-focus"));
        for (DialogSheet *sheet : window->findChildren<DialogSheet *>(QStringLiteral("logoutDialog")))
            sheet->done(0);
        co_await std::move(leaving);
        home->model().navigate(QStringLiteral("dashboard"));
        co_await pause(300);

        for (const char *id :
             {"partners", "employees", "founder", "billing", "reports", "configs", "website", "notifications"}) {
            home->model().navigate(QString::fromLatin1(id));
            shots::restPointer(window);
            co_await pause(2500);
            shots::shoot(window, out, size + u'-' + QString::fromLatin1(id));
            // A founder card's green button, reached by the keyboard.
            if (QByteArray(id) == "founder") {
                for (QPushButton *b : home->findChildren<QPushButton *>()) {
                    if (b->isVisible() && b->isEnabled() && b->text() == QStringLiteral("Payer")) {
                        shots::tabTo(b);
                        co_await pause(300);
                        shots::shoot(window, out, size + QStringLiteral("-founder-focus"));
                        break;
                    }
                }
            }
            // A short confirmation: the deletion of a report.
            auto *reports = QByteArray(id) == "reports" ? home->findChild<ReportsPage *>() : nullptr;
            if (reports && !reports->model().reports().isEmpty()) {
                QCoro::Task<void> asking = reports->deleteReport(reports->model().reports().first());
                const QString confirmName = QStringLiteral("deleteReportDialog");
                co_await shots::waitForSheet(window, confirmName);
                co_await pause(500);
                shots::shoot(window, out, size + QStringLiteral("-rapport-supprimer"));
                for (DialogSheet *sheet : window->findChildren<DialogSheet *>(confirmName))
                    sheet->done(2);
                co_await std::move(asking);
            }
        }
    }
    co_await shots::demoContext()->auth->signOut();
    co_await pause(1500);
    shots::shoot(window, out, QStringLiteral("connexion"));
    qApp->quit();
}

} // namespace

int main(int argc, char *argv[]) { return shots::runDemoTour(argc, argv, {"layout_shots", tour}); }
