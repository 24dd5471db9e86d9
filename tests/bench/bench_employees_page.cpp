// The employees page with 200 employees of 24 payments each on the embedded
// store: the time from creating the page to its first paint (load, figures,
// rows in view) when nothing is owed; then, with every employee owed one
// obligation, the time until each is stored once and the page rests, and
// how many rows were built again meanwhile (only rows whose key changed
// are); last, a reload that changes nothing, which builds no row. Run by
// hand:
//   QT_QPA_PLATFORM=offscreen TZ=Europe/Paris build/tests/bench_employees_page
#include "employees/employees_page.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "rules/salary_obligations.h"
#include "services/auth_service.h"
#include "support/record_fixtures.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>

namespace {

// count employees whose start lies `cycles` × 30 days (and ten days) ago,
// each with the 24 first obligations stored.
void putStaff(TestBackends &t, int count, int cycles)
{
    const DateTime now = t.clock.now();
    ValueList elements;
    for (int i = 0; i < count; ++i) {
        Employee e = teamMember(QStringLiteral("e%1").arg(i), QStringLiteral("Employé %1").arg(i), std::nullopt, false);
        e.position = QStringLiteral("Technicien");
        e.monthlySalary = 100000 + i;
        e.employmentStartDate = now.addMicroseconds(-(qint64(cycles) * 30 + 10) * salary::kDayUs);
        for (int k = 1; k <= 24; ++k) {
            const DateTime due = e.employmentStartDate->addMicroseconds(qint64(k) * 30 * salary::kDayUs);
            e.payments.append(ValueMap{{"id", QStringLiteral("p%1").arg(k)},
                                       {"amount", *e.monthlySalary},
                                       {"notes", salary::obligationNote(due)},
                                       {"paymentDate", due.toIso8601()},
                                       {"createdAt", due.toIso8601()},
                                       {"isManual", false}});
        }
        elements.append(employeeElement(e));
    }
    t.put("Entreprises", "ent1", ValueMap{{"userId", "owner"}, {"name", "Taldrin"}, {"employees", elements}});
    t.put("Utilisateurs", "owner", ValueMap{{"entrepriseId", "ent1"}});
    t.accounts.user = AuthUser{"owner", QStringLiteral("owner@taldrin.test"), std::nullopt};
}

int storedPayments(TestBackends &t)
{
    int n = 0;
    const ValueMap enterprise = t.read("Entreprises", "ent1");
    const Value employees = enterprise.value("employees");
    for (const Value &v : employees.toList()) {
        const Value payments = v.toMap().value("payments");
        n += int(payments.toList().size());
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 200;
    for (const int cycles : {24, 25}) {
        TestBackends t;
        putStaff(t, count, cycles);
        AuthService auth(t.backends);
        UiContext ctx;
        ctx.services = &t.pages;
        ctx.auth = &auth;
        ctx.firestore = &auth.firestore();
        int loads = 0;
        QElapsedTimer timer;
        timer.start();
        EmployeesPage page(ctx);
        QObject::connect(&page.model(), &EmployeesModel::changed, [&] { ++loads; });
        page.resize(1280, 860);
        page.show();
        while (page.model().state() != EmployeesModel::State::Ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        page.list()->setGraphicsEffect(nullptr);
        page.repaint();
        const qint64 firstPaint = timer.elapsed();
        const int madeAtPaint = page.list()->rowsMade();
        // Rests: every obligation stored and no load under way for 300 ms.
        const int expected = count * (cycles == 24 ? 24 : 25);
        qint64 stored = -1;
        int lastLoads = -1;
        QElapsedTimer quiet, lastCheck;
        lastCheck.start();
        while (timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (stored < 0 && lastCheck.elapsed() >= 20) {
                lastCheck.restart();
                if (storedPayments(t) == expected)
                    stored = timer.elapsed();
            }
            if (loads != lastLoads) {
                lastLoads = loads;
                quiet.start();
            } else if (stored >= 0 && quiet.elapsed() > 300) {
                break;
            }
        }
        const qint64 rest = timer.elapsed() - 300;
        const int madeToRest = page.list()->rowsMade() - madeAtPaint;
        // A reload that changes nothing keeps every row.
        const int madeBefore = page.list()->rowsMade();
        QElapsedTimer reload;
        reload.start();
        QCoro::waitFor(page.model().load());
        QCoreApplication::processEvents();
        const qint64 reloadMs = reload.elapsed();
        const int madeOnReload = page.list()->rowsMade() - madeBefore;
        qInfo().noquote()
            << QStringLiteral("%1 employees, %2 owed: first paint %3 ms; payments stored %4 of %5 after %6 ms; "
                              "page at rest after %7 ms, %8 loads, %9 rows in view, %10 rows built again on the way; "
                              "a reload without change %11 ms, %12 rows built")
                   .arg(count)
                   .arg(cycles == 24 ? 0 : count)
                   .arg(firstPaint)
                   .arg(storedPayments(t))
                   .arg(expected)
                   .arg(stored)
                   .arg(rest)
                   .arg(loads)
                   .arg(page.list()->builtRowCount())
                   .arg(madeToRest)
                   .arg(reloadMs)
                   .arg(madeOnReload);
    }
    return 0;
}
