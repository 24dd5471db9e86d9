/*
 * Builds the employees section on top of ListSection and an EmployeesModel that the page owns.
 * Each rebuild first lets the model's load state decide what the state stack shows. It then builds
 * a fresh header (top bar, three figures, the bordered list surface) and gives the list one keyed
 * row per employee, with each row's buttons calling back into the page. Every action is a
 * coroutine that opens a dialog sheet or picker, awaits it, checks through a QPointer that the
 * page or sheet still exists, and only then writes through the model. Row keys carry which rows
 * stay open from one rebuild to the next.
 */
#include "employees/employees_page.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "documents/period_reports.h"
#include "employees/employee_form.h"
#include "employees/employee_row.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/section_chrome.h"
#include "kit/section_flows.h"
#include "kit/stat_cards.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace salary;

EmployeesPage::EmployeesPage(UiContext &ctx, QWidget *parent)
    : ListSection({QStringLiteral("section-employees"), QStringLiteral("employeesList"),
                   QStringLiteral("employeesLoading"), QStringLiteral("Photo de profil")},
                  parent),
      m_ctx(ctx), m_model(*ctx.firestore, ctx.clock(), ctx.services->imgbb(), ctx.services->attachments())
{
    follow(m_model);
}

QWidget *EmployeesPage::buildHeader()
{
    auto *header = new QWidget;
    auto *col = new QVBoxLayout(header);
    col->setContentsMargins(32, 32, 32, 0);
    col->setSpacing(32);

    auto *report = section::primaryButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Rapport employés"));
    report->setObjectName(QStringLiteral("reportButton"));
    auto *add = section::primaryButton(QStringLiteral("add"), QStringLiteral("Ajouter un employé"));
    add->setObjectName(QStringLiteral("addEmployeeButton"));
    connect(report, &QPushButton::clicked, this, [this] { showReportDialog(); });
    // openForm with no employee opens the form for a new one; rows pass their own employee to edit
    // it.
    connect(add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    QWidget *bar = section::topBar(QStringLiteral("employeesTopBar"), QStringLiteral("BRIVANE DULMORA  /  EMPLOYÉS"),
                                   QStringLiteral("Employés"), {report, add}, theme::kAccent300);
    col->addWidget(bar);

    // The figures are read once per header build and copied into the cards, so a change in the
    // model shows only when rebuild makes a new header.
    const StaffFigures &f = m_model.figures();
    auto *stats = new StatBand;
    stats->addCard(QStringLiteral("group"), QStringLiteral("Nombre d'employés"), compactAmount(f.count),
                   theme::kAccent);
    // Zero counts as a positive balance: only a total below 0, for example -5000, turns both the
    // card's colour and its value text to the error colour.
    const QColor balance = f.totalBalance >= 0 ? theme::kAccent : theme::kError;
    stats->addCard(QStringLiteral("account_balance_wallet"), QStringLiteral("Solde total"), QString(), balance)
        ->setValue(compactBalanceText(f.totalBalance), f.totalBalance >= 0 ? theme::kText : theme::kError);
    // With no manual payment recorded the card reads "Aucun" with an empty subtitle; otherwise it
    // shows the amount followed by XOF, with the date and the employee's name below.
    stats->addCard(QStringLiteral("payments"), QStringLiteral("Dernier paiement"),
                   f.lastManual ? compactAmount(f.lastManual->amount) + QStringLiteral(" XOF")
                                : QStringLiteral("Aucun"),
                   theme::kAccent,
                   f.lastManual ? formatDate(f.lastManual->date) + QStringLiteral(" · ") + f.lastManual->employee
                                : QString());
    col->addWidget(stats);

    // The list's bordered panel: the titles over the rows, or the empty
    // state; the list draws the panel on down to the last row.
    auto *surface = new QWidget;
    surface->setObjectName(QStringLiteral("employeesSurface"));
    auto *inside = new QVBoxLayout(surface);
    inside->setSpacing(0);
    const int padding = 1 + 24;
    // The bottom padding is kept only for the empty state; with rows it is 0, so the column heads
    // meet the first row and the panel carries on into the list.
    inside->setContentsMargins(padding, padding, padding, m_model.employees().isEmpty() ? padding : 0);
    // The empty state offers its own button to the form, so a first employee can be added from
    // inside the panel.
    if (m_model.employees().isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("employeesEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(0, 24, 0, 24);
        e->setSpacing(10);
        auto *icon = new theme::IconLabel(QStringLiteral("business_center"), 36, theme::kAccent);
        icon->setFixedSize(64, 64);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kAccent50)));
        e->addWidget(icon, 0, Qt::AlignCenter);
        e->addWidget(section::label(QStringLiteral("Aucun employé"), 18, QFont::Bold, theme::kText), 0,
                     Qt::AlignCenter);
        e->addWidget(section::label(QStringLiteral("Ajoutez les employés de votre entreprise"), 13, QFont::Normal,
                                    theme::kMutedText),
                     0, Qt::AlignCenter);
        auto *first = section::primaryButton(QStringLiteral("add"), QStringLiteral("Ajouter le premier employé"));
        first->setObjectName(QStringLiteral("addFirstEmployee"));
        connect(first, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
        e->addWidget(first, 0, Qt::AlignCenter);
        inside->addWidget(empty);
    } else {
        // The column heads take their widths, gap, margins and height from employee_row, so they
        // line up with the rows that module builds.
        inside->addWidget(section::columnHeads({QStringLiteral("INFORMATIONS"), QStringLiteral("RÔLE & SALAIRE"),
                                                QStringLiteral("ACTIONS")},
                                               employee_row::columns(), employee_row::kSmallestGap,
                                               employee_row::kLineMargins, employee_row::kHeaderHeight));
    }
    col->addWidget(surface);
    return header;
}

void EmployeesPage::rebuild()
{
    // When showOn returns false, given the message used for a failed load, the header and rows are
    // left as they were and nothing below runs.
    if (!m_model.loadState().showOn(*m_states, QStringLiteral("Impossible de charger les employés.")))
        return;
    QWidget *header = buildHeader();
    // The surface is found in the new header by its object name and handed to the list, which
    // draws the rest of the panel around the rows.
    m_list->setHeader(header);
    m_list->setSurface(header->findChild<QWidget *>(QStringLiteral("employeesSurface")), 32);
    EmployeeRowActions actions;
    actions.imagesFolder = m_ctx.imagesFolder();
    // Each action holds a QPointer instead of this, so an action started after the page is
    // destroyed does nothing instead of reaching freed memory.
    QPointer<EmployeesPage> self(this);
    actions.pay = [self](const Employee &e) {
        if (self)
            self->addPayment(e);
    };
    actions.edit = [self](const Employee &e) {
        if (self)
            self->openForm(e);
    };
    actions.remove = [self](const Employee &e) {
        if (self)
            self->deleteEmployee(e);
    };
    actions.details = [self](const Employee &e) {
        if (self)
            self->editDetails(e);
    };
    actions.photo = [self](const Employee &e) {
        if (self)
            self->changePhoto(e);
    };
    actions.addDocument = [self](const Employee &e) {
        if (self)
            self->addDocument(e);
    };
    actions.editDocument = [self](const Employee &e, const ValueMap &d) {
        if (self)
            self->editDocument(e, d);
    };
    actions.deleteDocument = [self](const Employee &e, const ValueMap &d) {
        if (self)
            self->deleteDocument(e, d);
    };
    // Opening a document does not need the employee; only the document map goes on.
    actions.openDocument = [self](const Employee &, const ValueMap &d) {
        if (self)
            self->openDocument(d);
    };
    actions.openAddress = [self](const QString &address) {
        if (self)
            self->openAddress(address);
    };

    // The time and the employee list are taken once, so the keys, the row identities and every row
    // of this build see the same time and the same list.
    const DateTime now = m_model.clock().now();
    const QList<Employee> employees = m_model.employees();
    QSet<QString> keys;
    for (const Employee &e : employees)
        keys.insert(EmployeesModel::rowKey(e));
    // Open-state entries whose key no longer appears are dropped, so a removed employee, or one
    // whose key changed, is not found open again later.
    m_open.keepOnly(keys);
    // A row that would show the same stays as it is (open or closed); only
    // the others are built again.
    const std::function<QString(const Employee &)> keyOf = &EmployeesModel::rowKey;
    // The factory builds row i from copies captured by value, so it stays usable after rebuild
    // returns; each row it builds is registered with m_open under its key so its open state is
    // remembered.
    m_list->setKeyedRows(m_rows.of(employees, keyOf, now), employee_row::kHeaderHeight + 1,
                         [this, employees, now, actions](int i) -> QWidget * {
                             ExpandableRow *row = employee_row::make(employees[i], now, actions);
                             const QString key = EmployeesModel::rowKey(employees[i]);
                             m_open.follow(row, key, this);
                             return row;
                         });
    // Rows animate in only when showContent returns true.
    if (m_states->showContent())
        m_list->playEntrance(section::kRowEntrance, section::kRowRise);
}

QCoro::Task<void> EmployeesPage::openForm(std::optional<Employee> employee)
{
    co_await runEmployeeForm(this, m_model, employee, chooseImage);
}

QCoro::Task<void> EmployeesPage::addPayment(Employee employee)
{
    // The sheet is held through a QPointer because it can be destroyed while run is awaited;
    // deleteLater is then called only if it still exists.
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Enregistrer un paiement"), 400);
    sheet->setObjectName(QStringLiteral("paymentDialog"));
    QLineEdit *amount = sheet->addField(QStringLiteral("Montant"), QStringLiteral("payments"));
    amount->setObjectName(QStringLiteral("paymentAmount"));
    // The hint only shapes the on-screen keyboard; the text is still parsed by paymentAmount.
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QPlainTextEdit *notes = sheet->addTextArea(QStringLiteral("Notes (optionnel)"), QStringLiteral("notes"), 3);
    notes->setObjectName(QStringLiteral("paymentNotes"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("paymentSave"));
    QPointer<EmployeesPage> self(this);
    const QString id = employee.id;
    // saveOnPress gets the write and, as its last argument, the check on the amount; the write
    // dereferences paymentAmount's result, so it relies on that check having found a number in the
    // text.
    section::saveOnPress(
        sheet, save,
        [self, amount, notes, id]() -> QCoro::Task<void> {
            // The sheet's widgets are captured as raw pointers; the page check comes first because
            // the write goes through the page's model.
            if (!self)
                co_return;
            const double paid = *paymentAmount(amount->text());
            const QString note = notes->toPlainText();
            co_await self->m_model.addPayment(id, paid, note);
        },
        [amount] { return paymentAmount(amount->text()).has_value(); });
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> EmployeesPage::editDetails(Employee employee)
{
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Informations détaillées"), 400);
    sheet->setObjectName(QStringLiteral("detailsDialog"));
    // A missing description or website prefills as empty text; saveDetails then receives whatever
    // text is in the fields, empty strings included.
    QPlainTextEdit *description = sheet->addTextArea(QStringLiteral("Description"), QStringLiteral("description"), 3,
                                                     employee.description.value_or(QString()));
    description->setObjectName(QStringLiteral("detailsDescription"));
    QLineEdit *website =
        sheet->addField(QStringLiteral("Site web"), QStringLiteral("language"), employee.website.value_or(QString()));
    website->setObjectName(QStringLiteral("detailsWebsite"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("detailsSave"));
    QPointer<EmployeesPage> self(this);
    const QString id = employee.id;
    section::saveOnPress(sheet, save, [self, description, website, id]() -> QCoro::Task<void> {
        if (self) {
            const QString about = description->toPlainText();
            const QString site = website->text();
            co_await self->m_model.saveDetails(id, about, site);
        }
    });
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> EmployeesPage::changePhoto(Employee employee)
{
    // chosenImage gives nothing when no image was picked, and the flow stops without touching the
    // model.
    const std::optional<QByteArray> bytes = section::chosenImage(this, chooseImage);
    if (!bytes)
        co_return;
    QCoro::Task<void> work = m_model.changePhoto(employee.id, *bytes);
    co_await attempt(std::move(work));
}

QCoro::Task<void> EmployeesPage::addDocument(Employee employee)
{
    // chooseDocument may be unset; then, as with a cancelled choice, the empty path ends the flow.
    const QString file = chooseDocument ? chooseDocument() : QString();
    if (file.isEmpty())
        co_return;
    QCoro::Task<void> work = m_model.addDocument(employee.id, file);
    co_await attempt(std::move(work));
}

QCoro::Task<void> EmployeesPage::editDocument(Employee employee, ValueMap document)
{
    // A plain function: the shared flow's task is returned directly, with the document moved into
    // it.
    return editHeldDocument(m_model, employee.id, std::move(document), 400);
}

QCoro::Task<void> EmployeesPage::deleteDocument(Employee employee, ValueMap document)
{
    return deleteHeldDocument(m_model, employee.id, std::move(document));
}

QCoro::Task<void> EmployeesPage::openDocument(ValueMap document)
{
    return openHeldDocument(m_ctx.services->r2(), m_ctx.openExternal, std::move(document));
}

void EmployeesPage::openAddress(const QString &address) { section::openAddress(this, m_ctx.openExternal, address); }

QCoro::Task<void> EmployeesPage::deleteEmployee(Employee employee)
{
    QPointer<EmployeesPage> self(this);
    const QString title = QStringLiteral("Supprimer l'employé ?");
    const QString question =
        QStringLiteral("Êtes-vous sûr de vouloir supprimer \"") + employee.fullName + QStringLiteral("\" ?");
    const QString dialogName = QStringLiteral("deleteEmployeeDialog");
    // The page may be destroyed while the confirmation is open, so self is checked after the
    // answer and before m_model is used.
    if (!co_await section::confirmDeletion(this, title, question, dialogName, true) || !self)
        co_return;
    QCoro::Task<void> work = m_model.deleteEmployee(employee.id);
    co_await attempt(std::move(work));
}

QCoro::Task<void> EmployeesPage::showReportDialog()
{
    QPointer<EmployeesPage> self(this);
    // The report flow calls this with the chosen start and end days; if the page has closed in the
    // meantime it throws a Failure, so the flow sees an error instead of reaching a dead model.
    const std::function<QCoro::Task<QString>(QDate, QDate)> exportReport = [self](QDate start,
                                                                                  QDate end) -> QCoro::Task<QString> {
        if (!self)
            throw Failure(QStringLiteral("la page a été fermée."));
        co_return co_await self->m_model.exportReport(start, end);
    };
    const QPointer<QWidget> page(this);
    const Clock &clock = m_model.clock();
    co_await section::exportPeriodReport(page, clock, exportReport, reports::kEmployeesNotice);
}
