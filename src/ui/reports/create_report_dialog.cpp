/*
 * Backs the report creation dialog: CreateReportForm checks the typed name and the two chosen
 * days, builds the Report and stores it, while CreateReportDialog lays out the name field, two
 * DateFields and the buttons and drives the form. A click on a DateField opens ReportDatePicker
 * and writes a confirmed day back into that field. The create button reads the form, refuses an
 * incomplete one with a snack bar, then awaits the store while the button shows a spinner;
 * m_creating blocks a second click in the meantime. On success the page's callback receives the
 * stored report and the dialog closes with result 1.
 */
#include "reports/create_report_dialog.h"

#include "base/failure.h"
#include "kit/keyboard_focus.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "reports/report_date_picker.h"
#include "rules/report_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Reduces a moment to its local calendar day. Tuples compare field by field, so (2024, 2, 28)
// comes before (2024, 3, 1) because the months differ before the days are looked at.
std::tuple<int, int, int> dayOf(const DateTime &d)
{
    const DateTime::Fields f = d.toLocal().fields();
    return {f.year, f.month, f.day};
}

} // namespace

bool CreateReportForm::acceptable() const { return !name.isEmpty() && start && end && dayOf(*end) >= dayOf(*start); }

// start and end are dereferenced without a check; createReport reaches this only after
// acceptable() has passed.
Report CreateReportForm::makeReport(const QString &enterpriseId, const ValueMap &data, const Clock &clock) const
{
    Report r;
    r.enterpriseId = enterpriseId;
    r.name = name;
    r.startDate = *start;
    r.endDate = *end;
    r.selectedMetrics = reportdata::catalogueKeys();
    r.data = data;
    r.createdAt = clock.now();
    r.updatedAt = clock.now();
    return r;
}

QCoro::Task<Report> CreateReportForm::create(FirestoreService &firestore, QString enterpriseId, ReportDataBuilder build,
                                             const Clock &clock) const
{
    // The figures are computed before anything is stored, so if the builder throws, nothing is
    // written and the error reaches createReport's catch.
    const ValueMap data = build(*start, *end);
    Report report = makeReport(enterpriseId, data, clock);
    // The store's answer becomes the id; the report handed back is this local copy with that id
    // added.
    report.id = co_await firestore.createReport(report);
    co_return report;
}

CreateReportDialog::CreateReportDialog(QWidget *parent, FirestoreService &firestore, QString enterpriseId,
                                       ReportDataBuilder build, const Clock &clock,
                                       std::function<void(const Report &)> onReportCreated)
    : DialogSheet(parent, QStringLiteral("Créer un rapport"), 450), m_firestore(firestore),
      m_enterpriseId(std::move(enterpriseId)), m_build(std::move(build)), m_clock(clock),
      m_onCreated(std::move(onReportCreated))
{
    setObjectName(QStringLiteral("createReportDialog"));
    setTitleIcon(QStringLiteral("add"));
    addCloseIcon();
    auto *label = new QLabel(QStringLiteral("Nom du rapport"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(13, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kText)));
    body()->addWidget(label);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("reportName"));
    theme::markFocusWithin(m_name);
    m_name->setPlaceholderText(QStringLiteral("Ex: Rapport mensuel"));
    m_name->setFont(theme::font(14));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; padding: 10px 12px; }"
                                         "QLineEdit[focusWithin=\"true\"] { border: 1px solid %3; }")
                              .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder),
                                   theme::hex(theme::kAccent)));
    body()->addWidget(m_name);
    auto *dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_startField = new DateField(QStringLiteral("Date de début"));
    m_startField->setProperty("role", QStringLiteral("start"));
    m_endField = new DateField(QStringLiteral("Date de fin"));
    m_endField->setProperty("role", QStringLiteral("end"));
    dates->addWidget(m_startField, 1);
    dates->addWidget(m_endField, 1);
    body()->addLayout(dates);
    // Each field opens the picker for itself; the bool tells chooseDate which field to fill.
    connect(m_startField, &QPushButton::clicked, this, [this] { chooseDate(true); });
    connect(m_endField, &QPushButton::clicked, this, [this] { chooseDate(false); });

    // The stretch at index 0 takes the spare width, pushing the two buttons to the right end of
    // the row.
    buttonRow()->insertStretch(0);
    addButton(QStringLiteral("Annuler"), ButtonStyle::Text, 2);
    m_create = addButton(QStringLiteral("Créer le rapport"), ButtonStyle::Filled, -1);
    m_create->setObjectName(QStringLiteral("createReport"));
    // A click starts createReport; the dialog closes only from there, after the store has
    // succeeded.
    connect(m_create, &QPushButton::clicked, this, [this] { createReport(); });
}

CreateReportForm CreateReportDialog::form() const
{
    return CreateReportForm{m_name->text(), m_startField->date(), m_endField->date()};
}

void CreateReportDialog::setStart(std::optional<DateTime> date) { m_startField->setDate(date); }
void CreateReportDialog::setEnd(std::optional<DateTime> date) { m_endField->setDate(date); }

QCoro::Task<void> CreateReportDialog::chooseDate(bool start)
{
    // The dialog may be destroyed while the picker is awaited; the guard then stops the write into
    // the field, which is a child of the dialog.
    QPointer<CreateReportDialog> self(this);
    DateField *field = start ? m_startField : m_endField;
    // Choices run from 1 January 2020 to today; a field with no day yet lets the picker open on
    // today.
    const DateTime first = *DateTime::local(2020, 1, 1);
    const std::optional<DateTime> initial = field->date();
    const DateTime last = m_clock.now();
    const std::optional<DateTime> chosen = co_await ReportDatePicker::pick(this, initial, first, last, m_clock);
    // A cancelled picker gives no day, so the field keeps what it had.
    if (self && chosen)
        field->setDate(chosen);
}

void CreateReportDialog::setCreating(bool creating)
{
    m_creating = creating;
    m_create->setEnabled(!creating);
    // A small white ring in place of the label while the report is stored.
    if (creating && !m_busy) {
        // The button's current size is frozen before its text is cleared so it doesn't shrink
        // around the spinner; a 160 by 40 button puts the 18-pixel spinner at (71, 11).
        const QSize size = m_create->size();
        m_create->setFixedSize(size);
        m_busy = new Spinner(m_create, 18, Qt::white, 2);
        m_busy->move((size.width() - 18) / 2, (size.height() - 18) / 2);
    }
    m_create->setText(creating ? QString() : QStringLiteral("Créer le rapport"));
    // The spinner is made once and afterwards only shown or hidden.
    if (m_busy)
        m_busy->setVisible(creating);
}

QCoro::Task<void> CreateReportDialog::createReport()
{
    // A click while a store is under way does nothing, so one press can't create two reports.
    if (m_creating)
        co_return;
    const CreateReportForm input = form();
    if (!input.acceptable()) {
        theme::showSnackBar(this, QStringLiteral("Veuillez remplir tous les champs"), theme::Notice::Error);
        co_return;
    }
    QPointer<CreateReportDialog> self(this);
    setCreating(true);
    try {
        const Report report = co_await input.create(m_firestore, m_enterpriseId, m_build, m_clock);
        if (!self || !self->isVisible())
            co_return; // closed meanwhile: stored, but nothing follows
        QWidget *anchor = parentWidget();
        // The callback and the parent are read into locals before the callback and done(1) run, so
        // what follows uses no member of the dialog.
        auto onCreated = m_onCreated;
        setCreating(false);
        onCreated(report);
        done(1);
        // The success notice goes on the parent, since done(1) has just closed the dialog.
        if (anchor)
            theme::showSnackBar(anchor, QStringLiteral("Rapport créé avec succès"), theme::Notice::Success);
    } catch (const std::exception &error) {
        // As on success, a dialog closed during the store shows nothing; otherwise the button
        // comes back and the error appears in the dialog, so the user can try again.
        if (!self || !self->isVisible())
            co_return;
        setCreating(false);
        theme::showSnackBar(this, QStringLiteral("Erreur: ") + errorText(error), theme::Notice::Error);
    }
}
