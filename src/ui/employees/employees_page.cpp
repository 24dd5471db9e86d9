#include "employees/employees_page.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "documents/pdf_export_service.h"
#include "documents/period_reports.h"
#include "employees/employee_form.h"
#include "employees/employee_row.h"
#include "employees/staff_stat_card.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"
#include "services/r2_service.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace salary;

namespace {

const Clock &clockOf(UiContext &ctx) { return ctx.backends && ctx.backends->clock ? *ctx.backends->clock : Clock::system(); }

QLabel *textLabel(const QString &value, int px, QFont::Weight weight, const QColor &color)
{
    auto *l = new QLabel(value);
    l->setFont(theme::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return l;
}

// A dialog whose primary button runs a write: further presses are ignored
// while it runs, a failure leaves it open with its content and shows the
// error on it, a success closes it.
void connectSave(DialogSheet *sheet, QPushButton *save, std::function<QCoro::Task<void>()> write,
                 std::function<bool()> acceptable = {})
{
    auto busy = std::make_shared<bool>(false);
    QObject::connect(save, &QPushButton::clicked, sheet, [sheet, write, acceptable, busy]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        if (*busy || (acceptable && !acceptable()))
            co_return;
        *busy = true;
        guard->setDismissible(false);
        try {
            co_await write();
        } catch (const std::exception &e) {
            if (guard) {
                *busy = false;
                guard->setDismissible(true);
                theme::showSnackBar(guard, QStringLiteral("Erreur: ") + errorText(e), theme::Notice::Error, 5000);
            }
            co_return;
        }
        if (guard)
            guard->done(1);
    });
}

QCoro::Task<void> openQuietly(QPointer<EmployeesPage> page, QString path)
{
    try {
        co_await PdfExportService::open(path);
    } catch (const std::exception &e) {
        if (page)
            theme::showSnackBar(page, QStringLiteral("Erreur: ") + errorText(e), theme::Notice::Error, 5000);
    }
}

} // namespace

EmployeesPage::EmployeesPage(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(*ctx.firestore, clockOf(ctx))
{
    setObjectName(QStringLiteral("section-employees"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#section-employees { background: white; }"));
    m_list = new LazyRowList;
    m_list->setObjectName(QStringLiteral("employeesList"));
    m_list->viewport()->setAutoFillBackground(true);
    m_list->viewport()->setPalette(QPalette(Qt::white));
    m_states = new section::States(m_list, QStringLiteral("employeesLoading"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_states);
    connect(m_states, &section::States::retryRequested, this, [this] { m_model.load(); });

    chooseDocument = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Ajouter un document"), QString(),
                                            QStringLiteral("Documents (*.pdf *.doc *.docx *.jpg *.jpeg *.png)"));
    };
    chooseImage = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Photo de profil"), QString(),
                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
    };

    connect(&m_model, &EmployeesModel::changed, this, &EmployeesPage::rebuild);
    m_model.load();
}

void EmployeesPage::showError(const QString &text) { section::showError(this, text); }

QCoro::Task<void> EmployeesPage::attempt(QCoro::Task<void> work)
{
    co_await section::attempt(QPointer<QWidget>(this), std::move(work));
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
    connect(add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    QWidget *bar = section::topBar(QStringLiteral("employeesTopBar"), QStringLiteral("BRIVANE DULMORA  /  EMPLOYÉS"),
                                   QStringLiteral("Employés"), {report, add}, QColor(0x6E, 0xE7, 0xB7));
    col->addWidget(bar);

    const StaffFigures &f = m_model.figures();
    auto *stats = new QWidget;
    stats->setObjectName(QStringLiteral("employeesStats"));
    stats->setAttribute(Qt::WA_StyledBackground);
    stats->setStyleSheet(QStringLiteral("QWidget#employeesStats { background: white; border: 1px solid #E2E8F0; }"));
    auto *statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(0);
    const auto divider = [] {
        auto *line = new QWidget;
        line->setFixedWidth(1);
        line->setStyleSheet(QStringLiteral("background: #E2E8F0;"));
        return line;
    };
    statsRow->addWidget(new StaffStatCard(QStringLiteral("group"), QStringLiteral("Nombre d'employés"), compactAmount(f.count), QString(),
                                          theme::kAccent),
                        1);
    statsRow->addWidget(divider());
    statsRow->addWidget(new StaffStatCard(QStringLiteral("account_balance_wallet"), QStringLiteral("Solde total"),
                                          compactBalanceText(f.totalBalance), QString(),
                                          f.totalBalance >= 0 ? theme::kAccent : theme::kError),
                        1);
    statsRow->addWidget(divider());
    statsRow->addWidget(new StaffStatCard(QStringLiteral("payments"), QStringLiteral("Dernier paiement"),
                                          f.lastManual ? compactAmount(f.lastManual->amount) + QStringLiteral(" XOF") : QStringLiteral("Aucun"),
                                          f.lastManual ? formatDate(f.lastManual->date) + QStringLiteral(" · ") + f.lastManual->employee : QString(),
                                          theme::kAccent),
                        1);
    col->addWidget(stats);

    if (m_model.employees().isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("employeesEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(0, 48, 0, 48);
        e->setSpacing(10);
        auto *icon = new theme::IconLabel(QStringLiteral("business_center"), 36, theme::kAccent);
        icon->setFixedSize(64, 64);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: #ECFDF5;"));
        e->addWidget(icon, 0, Qt::AlignCenter);
        e->addWidget(textLabel(QStringLiteral("Aucun employé"), 18, QFont::Bold, theme::kText), 0, Qt::AlignCenter);
        e->addWidget(textLabel(QStringLiteral("Ajoutez les employés de votre entreprise"), 13, QFont::Normal, theme::kMutedText), 0,
                     Qt::AlignCenter);
        auto *first = section::primaryButton(QStringLiteral("add"), QStringLiteral("Ajouter le premier employé"));
        first->setObjectName(QStringLiteral("addFirstEmployee"));
        connect(first, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
        e->addWidget(first, 0, Qt::AlignCenter);
        col->addWidget(empty);
    } else {
        auto *heads = new QWidget;
        auto *h = new QHBoxLayout(heads);
        h->setContentsMargins(20, 8, 48, 8);
        h->setSpacing(0);
        h->addWidget(textLabel(QStringLiteral("INFORMATIONS"), 11, QFont::Bold, theme::kMutedText), 3);
        h->addSpacing(48);
        h->addWidget(textLabel(QStringLiteral("RÔLE & SALAIRE"), 11, QFont::Bold, theme::kMutedText), 2);
        h->addSpacing(48);
        auto *actions = textLabel(QStringLiteral("ACTIONS"), 11, QFont::Bold, theme::kMutedText);
        actions->setFixedWidth(120);
        h->addWidget(actions);
        col->addWidget(heads);
        auto *line = new QWidget;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: #E2E8F0;"));
        col->addWidget(line);
    }
    return header;
}

void EmployeesPage::rebuild()
{
    switch (m_model.state()) {
    case EmployeesModel::State::Loading:
        m_states->showLoading();
        return;
    case EmployeesModel::State::Failed:
        m_states->showFailed(QStringLiteral("Impossible de charger les employés.\n") + m_model.loadError());
        return;
    case EmployeesModel::State::Ready:
        break;
    }
    m_list->setHeader(buildHeader());
    EmployeeRowActions actions;
    QPointer<EmployeesPage> self(this);
    actions.pay = [self](const Employee &e) { if (self) self->addPayment(e); };
    actions.edit = [self](const Employee &e) { if (self) self->openForm(e); };
    actions.remove = [self](const Employee &e) { if (self) self->deleteEmployee(e); };
    actions.details = [self](const Employee &e) { if (self) self->editDetails(e); };
    actions.photo = [self](const Employee &e) { if (self) self->changePhoto(e); };
    actions.addDocument = [self](const Employee &e) { if (self) self->addDocument(e); };
    actions.editDocument = [self](const Employee &e, const ValueMap &d) { if (self) self->editDocument(e, d); };
    actions.deleteDocument = [self](const Employee &e, const ValueMap &d) { if (self) self->deleteDocument(e, d); };
    actions.openDocument = [self](const Employee &, const ValueMap &d) { if (self) self->openDocument(d); };
    actions.openAddress = [self](const QString &address) { if (self) self->openAddress(address); };

    const DateTime now = m_model.clock().now();
    const QList<Employee> employees = m_model.employees();
    QSet<QString> keys;
    for (const Employee &e : employees)
        keys.insert(EmployeesModel::rowKey(e));
    m_open.intersect(keys);
    m_list->setRows(int(employees.size()), employee_row::kHeaderHeight + 1, [this, employees, now, actions](int i) -> QWidget * {
        ExpandableRow *row = employee_row::make(employees[i], now, actions);
        const QString key = EmployeesModel::rowKey(employees[i]);
        if (m_open.contains(key))
            row->setExpanded(true, false);
        connect(row, &ExpandableRow::expandedChanged, this, [this, key](bool open) {
            if (open)
                m_open.insert(key);
            else
                m_open.remove(key);
        });
        return row;
    });
    m_states->showContent();
}

QCoro::Task<void> EmployeesPage::openForm(std::optional<Employee> employee)
{
    co_await runEmployeeForm(this, m_model, employee, chooseImage);
}

QCoro::Task<void> EmployeesPage::addPayment(Employee employee)
{
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Enregistrer un paiement"), 400);
    sheet->setObjectName(QStringLiteral("paymentDialog"));
    QLineEdit *amount = sheet->addField(QStringLiteral("Montant"), QStringLiteral("payments"));
    amount->setObjectName(QStringLiteral("paymentAmount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QPlainTextEdit *notes = sheet->addTextArea(QStringLiteral("Notes (optionnel)"), QStringLiteral("notes"), 3);
    notes->setObjectName(QStringLiteral("paymentNotes"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("paymentSave"));
    QPointer<EmployeesPage> self(this);
    const QString id = employee.id;
    connectSave(sheet, save, [self, amount, notes, id]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->m_model.addPayment(id, *paymentAmount(amount->text()), notes->toPlainText());
    }, [amount] { return paymentAmount(amount->text()).has_value(); });
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> EmployeesPage::editDetails(Employee employee)
{
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Informations détaillées"), 400);
    sheet->setObjectName(QStringLiteral("detailsDialog"));
    QPlainTextEdit *description = sheet->addTextArea(QStringLiteral("Description"), QStringLiteral("description"), 3,
                                                     employee.description.value_or(QString()));
    description->setObjectName(QStringLiteral("detailsDescription"));
    QLineEdit *website = sheet->addField(QStringLiteral("Site web"), QStringLiteral("language"), employee.website.value_or(QString()));
    website->setObjectName(QStringLiteral("detailsWebsite"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("detailsSave"));
    QPointer<EmployeesPage> self(this);
    const QString id = employee.id;
    connectSave(sheet, save, [self, description, website, id]() -> QCoro::Task<void> {
        if (self)
            co_await self->m_model.saveDetails(id, description->toPlainText(), website->text());
    });
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> EmployeesPage::changePhoto(Employee employee)
{
    const QString file = chooseImage ? chooseImage() : QString();
    if (file.isEmpty())
        co_return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("impossible de lire l’image choisie."));
        co_return;
    }
    QCoro::Task<void> work = m_model.changePhoto(employee.id, f.readAll());
    co_await attempt(std::move(work));
}

QCoro::Task<void> EmployeesPage::addDocument(Employee employee)
{
    const QString file = chooseDocument ? chooseDocument() : QString();
    if (file.isEmpty())
        co_return;
    QCoro::Task<void> work = m_model.addDocument(employee.id, file);
    co_await attempt(std::move(work));
}

QCoro::Task<void> EmployeesPage::editDocument(Employee employee, ValueMap document)
{
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Modifier le document"), 400);
    sheet->setObjectName(QStringLiteral("documentDialog"));
    const Value name = document.value(QStringLiteral("name"));
    QLineEdit *nameEdit = sheet->addField(QStringLiteral("Nom du document"), QStringLiteral("description"),
                                          name.isNull() ? QStringLiteral("Document") : name.textForm());
    nameEdit->setObjectName(QStringLiteral("documentName"));
    QLineEdit *descriptionEdit = sheet->addField(QStringLiteral("Description"), QStringLiteral("notes"),
                                                 document.value(QStringLiteral("description")).textForm());
    descriptionEdit->setObjectName(QStringLiteral("documentDescription"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("documentSave"));
    QPointer<EmployeesPage> self(this);
    const QString id = employee.id;
    const QString documentId = document.value(QStringLiteral("id")).textForm();
    connectSave(sheet, save, [self, nameEdit, descriptionEdit, id, documentId]() -> QCoro::Task<void> {
        if (self)
            co_await self->m_model.editDocument(id, documentId, nameEdit->text(), descriptionEdit->text());
    });
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> EmployeesPage::deleteDocument(Employee employee, ValueMap document)
{
    QPointer<EmployeesPage> self(this);
    const QString name = document.value(QStringLiteral("name")).textForm();
    if (!co_await section::confirmDeletion(this, QStringLiteral("Supprimer le document"),
                                  QStringLiteral("Voulez-vous vraiment supprimer \"") + name + QStringLiteral("\" ?"),
                                  QStringLiteral("deleteDocumentDialog"), false)
        || !self)
        co_return;
    try {
        const bool fileRemoved = co_await m_model.deleteDocument(employee.id, document);
        if (self && !fileRemoved)
            self->showError(QStringLiteral("le fichier du document n’a pas pu être supprimé du stockage."));
    } catch (const std::exception &e) {
        if (self)
            self->showError(errorText(e));
    }
}

QCoro::Task<void> EmployeesPage::openDocument(ValueMap document)
{
    co_await section::openDocument(QPointer<QWidget>(this), m_ctx.openExternal, document.value(QStringLiteral("url")).textForm());
}

void EmployeesPage::openAddress(const QString &address) { section::openAddress(this, m_ctx.openExternal, address); }

QCoro::Task<void> EmployeesPage::deleteEmployee(Employee employee)
{
    QPointer<EmployeesPage> self(this);
    if (!co_await section::confirmDeletion(this, QStringLiteral("Supprimer l'employé ?"),
                                  QStringLiteral("Êtes-vous sûr de vouloir supprimer \"") + employee.fullName + QStringLiteral("\" ?"),
                                  QStringLiteral("deleteEmployeeDialog"), true)
        || !self)
        co_return;
    QCoro::Task<void> work = m_model.deleteEmployee(employee.id);
    co_await attempt(std::move(work));
}

QCoro::Task<void> EmployeesPage::showReportDialog()
{
    QPointer<EmployeesPage> self(this);
    const auto period = co_await pickReportPeriod(this, m_model.clock());
    if (!period || !self)
        co_return;
    try {
        const QString path = co_await m_model.exportReport(period->start, period->end);
        if (!self)
            co_return;
        theme::showSnackBar(self, reports::kEmployeesNotice, theme::Notice::Info, 4000,
                            theme::SnackAction{reports::kOpenAction, [self, path] { openQuietly(self, path); }});
        co_await PdfExportService::open(path);
    } catch (const std::exception &e) {
        if (self)
            theme::showSnackBar(self, reports::kFailurePrefix + errorText(e), theme::Notice::Error, 5000);
    }
}
