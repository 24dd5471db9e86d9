/*
 * Builds the employee dialog sheet and runs it as a coroutine, returning true only when the sheet
 * ends with 1 after a save. The text fields are prefilled when an employee is given. The start
 * date, photo and a saving flag live in one shared Picks object that the date, photo and save
 * handlers all capture, and one refresh lambda redraws the two choice lines after each pick. The
 * save handler checks the input with checkForm, locks the sheet while saveForm runs, then closes
 * it. Every handler rechecks its QPointer guard after each await, because the sheet may be gone by
 * then.
 */
#include "employees/employee_form.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/keyboard_focus.h"
#include "kit/theme.h"
#include "services/r2_service.h"

#include <cmath>

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A full-width line of the form that is pressed to choose something.
QPushButton *choiceLine(const QString &name)
{
    auto *b = new QPushButton;
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme::font(14, QFont::Medium));
    // Its focus shows as a field's does (its style sheet), from a click
    // too, and no ring over it.
    theme::markKeyboardFocus(b);
    theme::markFocusWithin(b);
    return b;
}

void showChoice(QPushButton *b, const QString &icon, const QString &text, bool highlighted)
{
    // The date line always passes false, so only an added photo is drawn in the accent colour.
    const QColor color = highlighted ? theme::kAccent : theme::kMutedText;
    b->setIcon(theme::icon(icon, 20, color));
    b->setText(text);
    // The focus as a field shows it: a green border 2 px wide.
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: white; border: 1px solid %1; "
                                    "padding: 12px; color: %2; outline: none; }"
                                    "QPushButton[focusWithin=\"true\"] { border: 2px solid %3; padding: 11px; }")
                         .arg(highlighted ? theme::kAccent.name() : theme::hex(theme::kBorder), color.name(),
                              theme::kAccent.name()));
}

} // namespace

namespace {
// The salary as typed: a whole amount without ".0" (450000), another with
// its decimals (450000.5).
QString salaryText(double salary)
{
    // The 1e15 bound keeps the qint64 conversion in range, and isfinite rejects NaN and
    // infinities. For example, 450000.0 gives "450000", while 450000.5 or 1e16 go to
    // shortestDecimal.
    if (std::isfinite(salary) && std::fabs(salary) < 1e15 && std::trunc(salary) == salary)
        return QString::number(qint64(salary));
    return shortestDecimal(salary);
}
} // namespace

QCoro::Task<bool> runEmployeeForm(QWidget *parent, EmployeesModel &model, std::optional<Employee> employee,
                                  std::function<QString()> chooseImage)
{
    // Editing picks the title, the prefilled values, the save button's label and the mode passed
    // to checkForm.
    const bool editing = employee.has_value();
    // A QPointer, so the checks after run() see a sheet already destroyed.
    QPointer<DialogSheet> sheet =
        new DialogSheet(parent, editing ? QStringLiteral("Modifier l'employé") : QStringLiteral("Ajouter un employé"),
                        400);
    sheet->setObjectName(QStringLiteral("employeeForm"));
    QLineEdit *name = sheet->addField(QStringLiteral("Nom complet"), QStringLiteral("person"),
                                      editing ? employee->fullName : QString());
    name->setObjectName(QStringLiteral("formName"));
    QLineEdit *position = sheet->addField(QStringLiteral("Position"), QStringLiteral("work"),
                                          editing ? employee->position.value_or(QString()) : QString());
    position->setObjectName(QStringLiteral("formPosition"));
    QLineEdit *contact =
        sheet->addField(QStringLiteral("Contact"), QStringLiteral("phone"), editing ? employee->contact : QString());
    contact->setObjectName(QStringLiteral("formContact"));
    QLineEdit *salaryEdit =
        sheet->addField(QStringLiteral("Salaire mensuel (optionnel)"), QStringLiteral("payments"),
                        editing && employee->monthlySalary ? salaryText(*employee->monthlySalary) : QString());
    salaryEdit->setObjectName(QStringLiteral("formSalary"));
    salaryEdit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    struct Picks {
        std::optional<DateTime> start;
        std::optional<QString> photo;
        bool saving = false;
    };
    // The pointer is shared because the handlers are copied into connections and coroutines that
    // run after this point, and they must all see the same picks.
    auto picks = std::make_shared<Picks>();
    if (editing) {
        picks->start = employee->employmentStartDate;
        picks->photo = employee->profilePhoto;
    }
    QPushButton *dateLine = choiceLine(QStringLiteral("formStartDate"));
    QPushButton *photoLine = choiceLine(QStringLiteral("formPhoto"));
    const auto refresh = [picks, dateLine, photoLine] {
        showChoice(dateLine, QStringLiteral("calendar_today"),
                   picks->start ? QStringLiteral("Début : ") + formatDateUnpadded(*picks->start)
                                : QStringLiteral("Date de début de l'emploi"),
                   false);
        if (picks->photo)
            showChoice(photoLine, QStringLiteral("check_circle"), QStringLiteral("Photo de profil ajoutée"), true);
        else
            showChoice(photoLine, QStringLiteral("add_a_photo"), QStringLiteral("Ajouter une photo de profil"), false);
    };
    refresh();
    sheet->body()->addWidget(dateLine);
    sheet->body()->addWidget(photoLine);

    const Clock &clock = model.clock();
    // The sheet is the context object, so the connection ends when the sheet is destroyed.
    QObject::connect(dateLine, &QPushButton::clicked, sheet, [sheet, picks, refresh, &clock]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        const DateTime now = clock.now();
        // The last choosable day is one year ahead. 365 × 86400 × 1000 = 31,536,000,000 ms, which
        // is over the int range, hence the qint64.
        const DateTime last = now.addMilliseconds(qint64(365) * 86400 * 1000);
        const DateTime initial = picks->start.value_or(now);
        DatePickerOptions o;
        o.first = QDate(2000, 1, 1);
        o.last = QDate(last.year(), last.month(), last.day());
        o.initial = QDate(initial.year(), initial.month(), initial.day());
        o.help = QStringLiteral("Date de début de l'emploi");
        const auto picked = co_await pickDate(guard, o);
        // Both a cancelled picker and a sheet closed while the picker was open leave the date
        // unchanged.
        if (!guard || !picked)
            co_return;
        // Only the chosen day is kept, built as a local date.
        picks->start = DateTime::local(picked->year(), picked->month(), picked->day());
        refresh();
    });
    ImgBBService *images = &model.images();
    QObject::connect(photoLine, &QPushButton::clicked, sheet,
                     [sheet, picks, refresh, chooseImage, images]() -> QCoro::Task<void> {
                         QPointer<DialogSheet> guard(sheet);
                         // Having no chooser behaves like an empty choice: the photo is left as it
                         // was.
                         const QString path = chooseImage ? chooseImage() : QString();
                         if (path.isEmpty())
                             co_return;
                         QFile f(path);
                         if (!f.open(QIODevice::ReadOnly)) {
                             theme::showSnackBar(guard, QStringLiteral("Erreur: impossible de lire l’image choisie."),
                                                 theme::Notice::Error, 5000);
                             co_return;
                         }
                         const QByteArray bytes = f.readAll();
                         // A failed upload gives no address and leaves the previous photo, with no
                         // message shown here.
                         const auto address = co_await images->uploadImageFromBytes(bytes);
                         if (!guard || !address)
                             co_return;
                         picks->photo = *address;
                         refresh();
                     });

    QPushButton *cancel = sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Secondary, 2);
    QPushButton *save = sheet->addButton(editing ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"),
                                         DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("formSave"));
    // Guards the model so that a click after the model is deleted does nothing.
    QPointer<EmployeesModel> owner(&model);
    QObject::connect(
        save, &QPushButton::clicked, sheet,
        [sheet, picks, name, position, contact, salaryEdit, employee, editing, owner, save,
         cancel]() -> QCoro::Task<void> {
            QPointer<DialogSheet> guard(sheet);
            // Drops a second click while a write is still running.
            if (!owner || picks->saving)
                co_return;
            const EmployeesModel::FormInput input{name->text(),       position->text(), contact->text(),
                                                  salaryEdit->text(), picks->start,     picks->photo};
            switch (EmployeesModel::checkForm(input, editing)) {
            case EmployeesModel::FormCheck::Incomplete: co_return; // stays open with what was entered
            // Rejected salary text keeps the sheet open and explains the expected format.
            case EmployeesModel::FormCheck::BadSalary:
                theme::showSnackBar(
                    guard, QStringLiteral("Salaire invalide : saisissez un nombre sans espace, avec un point décimal."),
                    theme::Notice::Error, 5000);
                co_return;
            case EmployeesModel::FormCheck::Ok: break;
            }
            // The buttons wait while the write runs.
            const auto setBusy = [guard, picks, save, cancel](bool busy) {
                picks->saving = busy;
                // The flag is updated even when the sheet is gone, so the shared state stays
                // consistent.
                if (!guard)
                    return;
                guard->setDismissible(!busy);
                save->setEnabled(!busy);
                cancel->setEnabled(!busy);
            };
            setBusy(true);
            try {
                // saveForm gets the original employee, or nullopt when adding.
                co_await owner->saveForm(employee, input);
            } catch (const std::exception &e) {
                if (guard) {
                    // On failure the buttons are enabled again, and the sheet stays open with what
                    // was typed.
                    setBusy(false);
                    theme::showSnackBar(guard, QStringLiteral("Erreur: ") + errorText(e), theme::Notice::Error, 5000);
                }
                co_return;
            }
            // Ending with 1 is what makes run() give the true result below.
            if (guard)
                guard->done(1);
        });
    // Waits until the sheet closes. Dismissing or Annuler gives a value other than 1, so the
    // function returns false.
    const int result = co_await sheet->run();
    // The sheet may already have been destroyed with its parent.
    if (sheet)
        sheet->deleteLater();
    co_return result == 1;
}
