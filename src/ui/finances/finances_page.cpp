/*
 * Shows the expenses page. A stacked layout switches between a loading shimmer and a states widget
 * that holds an error or the lazily built row list. Every changed signal from FinancesModel calls
 * rebuild. rebuild recreates the header (top bar with period selector and buttons, stat cards, the
 * panel's titles or empty state) and hands the list a factory for the filtered rows. Row actions
 * reach the page through callbacks that hold a QPointer to it. Each action coroutine awaits a
 * dialog, rechecks the page and runs the model's task under a BusyDialog. Two sets of row keys
 * carry state across rebuilds: the rows left open and the rows already animated.
 */
#include "finances/finances_page.h"

#include "base/failure.h"
#include "base/text.h"
#include "documents/period_reports.h"
#include "finances/custom_range_dialog.h"
#include "finances/expense_form.h"
#include "finances/expense_row.h"
#include "finances/expense_widgets.h"
#include "kit/busy_dialog.h"
#include "kit/choice_box.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/page_loading_shimmer.h"
#include "kit/section_chrome.h"
#include "kit/section_flows.h"
#include "kit/stat_cards.h"
#include "kit/theme.h"
#include "kit/file_chooser.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace expenses;

namespace {

// The key joins the id and the last update time in milliseconds, so id abc updated at 1000 ms
// gives abc_1000; an edited expense therefore counts as a new row, which animates again and starts
// closed.
QString rowKey(const Expense &e) { return e.id + u'_' + QString::number(e.updatedAt.millisecondsSinceEpoch()); }

// A confirmation on the expenses' frame; true on "Supprimer".
QCoro::Task<bool> confirmRemoval(QWidget *parent, QString title, QString message, QString objectName)
{
    // The sheet is held by a QPointer because it may be destroyed while run is pending; it is then
    // neither used nor deleted here.
    QPointer<DialogSheet> sheet = expense_ui::expenseDialog(parent, title);
    sheet->setObjectName(objectName);
    sheet->addText(message, theme::kText);
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    sheet->addButton(QStringLiteral("Supprimer"), DialogSheet::ButtonStyle::Danger, 1, QStringLiteral("delete"));
    // run gives the role of the pressed button, 1 for Supprimer and 2 for Annuler; any result
    // other than 1 counts as a refusal.
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    co_return result == 1;
}

// The pale box of the document dialog that chooses a replacement file.
class ReplaceBox : public QFrame {
public:
    std::function<void()> tap;
    ReplaceBox()
    {
        setObjectName(QStringLiteral("replaceBox"));
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QFrame#replaceBox { background: %1; border: 1px dashed %2; }")
                          .arg(theme::hex(theme::kAccent50), theme::hex(theme::kAccent)));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        m_icon = new theme::IconLabel(QStringLiteral("upload_file"), 20, theme::kAccent);
        row->addWidget(m_icon);
        m_text =
            section::label(QStringLiteral("Remplacer le fichier (optionnel)"), 13, QFont::DemiBold, theme::kAccent);
        m_text->setObjectName(QStringLiteral("replaceText"));
        row->addWidget(m_text, 1);
    }
    // Shows a check mark and only the part after the last slash, so /tmp/facture.pdf shows
    // facture.pdf.
    void chosen(const QString &path)
    {
        m_icon->setPixmap(theme::icon(QStringLiteral("check_circle"), 20).pixmap(20, 20));
        m_text->setText(path.section(u'/', -1));
    }

protected:
    // Like the chip's name, the box reacts only to a left release inside its rect, and only when
    // tap is set.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tap)
            tap();
    }

private:
    theme::IconLabel *m_icon;
    QLabel *m_text;
};

} // namespace

FinancesPage::FinancesPage(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(*ctx.firestore, ctx.clock(), ctx.services->attachments(), ctx.imagesFolder())
{
    setObjectName(QStringLiteral("section-billing"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#section-billing { background: white; }"));
    m_list = new LazyRowList;
    m_list->setObjectName(QStringLiteral("expensesList"));
    m_list->viewport()->setAutoFillBackground(true);
    m_list->viewport()->setPalette(QPalette(Qt::white));
    // The list is wrapped in the states widget, and the shimmer sits beside it in the stack to
    // cover loading.
    m_states = new section::States(m_list, QStringLiteral("expensesLoadingSpinner"));
    m_shimmer = new PageLoadingShimmer(4, 5);
    m_shimmer->setObjectName(QStringLiteral("expensesLoading"));
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(m_shimmer);
    m_stack->addWidget(m_states);
    // A retry shows the shimmer at once instead of waiting for the model's changed signal; the
    // reload is not awaited.
    connect(m_states, &section::States::retryRequested, this, [this] {
        m_stack->setCurrentWidget(m_shimmer);
        m_model.load();
    });

    // Both the expense form and the document dialog choose files through this member; an empty
    // path means nothing was chosen.
    chooseDocument = [this] {
        return chooser::openFile(this, QStringLiteral("Joindre un document"),
                                 QStringLiteral("Documents (*.pdf *.doc *.docx *.jpg *.jpeg *.png)"),
                                 chooser::Kind::Documents);
    };

    // The page slides up into place from its creation (the content fades
    // in when it first shows).
    RowEntrance::slide(this, 800, 0.14);

    // The connection is made before load is started, so every changed emitted by that load reaches
    // rebuild.
    connect(&m_model, &FinancesModel::changed, this, &FinancesPage::rebuild);
    section::sayLaterFailures(m_model.loadState(), this);
    m_model.load();
}

QWidget *FinancesPage::buildHeader(const QList<Expense> &shown)
{
    auto *header = new QWidget;
    auto *col = new QVBoxLayout(header);
    col->setContentsMargins(32, 32, 32, 0);
    col->setSpacing(32);

    auto *report = section::primaryButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Rapport dépenses"));
    report->setObjectName(QStringLiteral("reportButton"));
    auto *add = section::primaryButton(QStringLiteral("add"), QStringLiteral("Ajouter une dépense"));
    add->setObjectName(QStringLiteral("addExpenseButton"));
    connect(report, &QPushButton::clicked, this, [this] { showExpenseReportDialog(); });
    connect(add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    m_period = new QComboBox;
    m_period->setObjectName(QStringLiteral("periodSelector"));
    m_period->setFixedSize(210, 52);
    m_period->setFont(theme::font(14, QFont::DemiBold));
    // White on the black bar, its chevron inside its edge.
    ChoiceBoxLook look;
    look.border = Qt::transparent;
    look.arrow = theme::kText;
    look.padding = QMargins(14, 0, 12, 0);
    styleChoiceBox(m_period, look);
    const QStringList labels = periodLabels();
    const QStringList values = periodValues();
    for (int i = 0; i < labels.size(); ++i)
        m_period->addItem(labels[i], values[i]);
    // The selector shows the model's preset value or the custom marker; indexOf gives -1 for a
    // value not in periodValues, which leaves no item selected.
    m_period->setCurrentIndex(int(values.indexOf(m_model.selectorValue())));
    // activated: only the user's choices, also of the shown item again
    // ("Période personnalisée" asks for a new range).
    connect(m_period, &QComboBox::activated, this, &FinancesPage::periodChosen);
    QWidget *bar = section::topBar(QStringLiteral("expensesTopBar"), QStringLiteral("BRIVANE DULMORA  /  DÉPENSES"),
                                   QStringLiteral("Dépenses"), {m_period, report, add}, theme::kAccent300);
    col->addWidget(bar);

    // The stat cards count only the period-filtered expenses; the largest card's subtitle is that
    // expense's description, or empty when there is none.
    const Figures f = figuresOf(shown);
    auto *stats = new StatBand;
    stats->setObjectName(QStringLiteral("expensesStats"));
    stats->addCard(QStringLiteral("receipt"), QStringLiteral("Dépenses enregistrées"), countText(f), theme::kAccent);
    stats->addCard(QStringLiteral("account_balance_wallet"), QStringLiteral("Montant total"), totalText(f),
                   theme::kAccent);
    stats->addCard(QStringLiteral("trending_up"), QStringLiteral("Plus grosse dépense"), largestText(f), theme::kAccent,
                   f.largest ? f.largest->description : QString());
    col->addWidget(stats);

    // The list's bordered panel: the titles over the rows, or the empty
    // state; the list draws the panel on down to the last row.
    auto *surface = new QWidget;
    surface->setObjectName(QStringLiteral("expensesSurface"));
    auto *inside = new QVBoxLayout(surface);
    inside->setSpacing(0);
    // This is one pixel of border plus 24 of padding. The bottom padding is dropped when rows
    // follow, because the list continues the panel under them.
    const int padding = 1 + 24;
    inside->setContentsMargins(padding, padding, padding, shown.isEmpty() ? padding : 0);
    if (shown.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("expensesEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(0, 24, 0, 24);
        e->setSpacing(10);
        auto *icon = new theme::IconLabel(QStringLiteral("receipt_long"), 40, theme::kAccent);
        icon->setFixedSize(72, 72);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::hex(theme::kAccent50)));
        e->addWidget(icon, 0, Qt::AlignCenter);
        e->addWidget(section::label(QStringLiteral("Aucune dépense"), 18, QFont::Bold, theme::kText), 0,
                     Qt::AlignCenter);
        e->addWidget(section::label(QStringLiteral("Ajoutez votre première dépense pour commencer le suivi"), 13,
                                    QFont::Normal, theme::kMutedText),
                     0, Qt::AlignCenter);
        auto *first = section::primaryButton(QStringLiteral("add"), QStringLiteral("Ajouter la première dépense"));
        first->setObjectName(QStringLiteral("addFirstExpense"));
        connect(first, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
        e->addWidget(first, 0, Qt::AlignCenter);
        inside->addWidget(empty);
    } else {
        // The titles take expense_row's columns, gap, margins and height, so they line up with
        // each row's line.
        inside->addWidget(section::columnHeads({QStringLiteral("DÉPENSE"), QStringLiteral("DATE & DÉPENSEURS"),
                                                QStringLiteral("MONTANT"), QStringLiteral("ACTIONS")},
                                               expense_row::columns(), expense_row::kSmallestGap,
                                               expense_row::kLineMargins, expense_row::kHeaderHeight));
    }
    col->addWidget(surface);
    return header;
}

void FinancesPage::periodChosen(int index)
{
    // A negative index selects nothing and is ignored.
    if (index < 0)
        return;
    const QString value = m_period->itemData(index).toString();
    // The custom entry, even when it is already shown, opens the range dialog instead of changing
    // the model, which changes only if a range is picked.
    if (value == kCustomValue) {
        pickRange();
        return;
    }
    m_model.choosePeriod(value);
}

void FinancesPage::rebuild()
{
    // While loading, only the shimmer is shown; the previous header and rows are left as they are.
    if (m_model.loadState().loading()) {
        m_stack->setCurrentWidget(m_shimmer);
        return;
    }
    m_stack->setCurrentWidget(m_states);
    // When showOn returns false, the states widget keeps what it shows and no header or rows are
    // built.
    if (!m_model.loadState().showOn(*m_states, QStringLiteral("Impossible de charger les dépenses.")))
        return;
    const QList<Expense> shown = m_model.filtered();
    QWidget *header = buildHeader(shown);
    m_list->setHeader(header);
    // The surface is found by its object name, so the list can draw the header's bordered panel on
    // down to the last row.
    m_list->setSurface(header->findChild<QWidget *>(QStringLiteral("expensesSurface")), 32);
    ExpenseRowActions actions;
    // Callbacks reach the page only through a QPointer, so a row action fired after the page is
    // gone does nothing.
    QPointer<FinancesPage> self(this);
    actions.edit = [self](const Expense &e) {
        if (self)
            self->openForm(e);
    };
    actions.remove = [self](const Expense &e) {
        if (self)
            self->confirmDelete(e);
    };
    actions.openDocument = [self](const Expense &, const ValueMap &d) {
        if (self)
            self->openDocumentUrl(d.value(QStringLiteral("url")).textForm());
    };
    actions.editDocument = [self](const Expense &e, const ValueMap &d) {
        if (self)
            self->editDocument(e, d);
    };
    actions.deleteDocument = [self](const Expense &e, const ValueMap &d) {
        if (self)
            self->deleteDocument(e, d);
    };

    QSet<QString> keys;
    for (const Expense &e : shown)
        keys.insert(rowKey(e));
    // Open keys of rows no longer shown, such as rows filtered out or updated since, are dropped.
    m_open.intersect(keys);
    // Rows are built only when the list asks for index i, each one the line's height plus one
    // pixel; the factory copies shown and actions, so it keeps this rebuild's list.
    m_list->setRows(int(shown.size()), expense_row::kHeaderHeight + 1, [this, shown, actions](int i) -> QWidget * {
        ExpandableRow *row = expense_row::make(shown[i], actions);
        const QString key = rowKey(shown[i]);
        if (m_open.contains(key))
            row->setExpanded(true, false);
        // Each key animates only the first time it is built, so scrolling back or rebuilding does
        // not replay the entrance; index 20 uses index 12's duration, 350 + 960 = 1310 ms.
        if (!m_entered.contains(key)) {
            m_entered.insert(key);
            // Rows reached by scrolling far down enter as quickly as the
            // first screen's last ones.
            RowEntrance::play(row, qMin(i, 12));
        }
        // Open rows are tracked by key so that their state survives rebuilds.
        connect(row, &ExpandableRow::expandedChanged, this, [this, key](bool open) {
            if (open)
                m_open.insert(key);
            else
                m_open.remove(key);
        });
        return row;
    });
    m_stack->setCurrentWidget(m_states);
    m_states->showContent();
}

QCoro::Task<void> FinancesPage::openForm(std::optional<Expense> expense)
{
    QPointer<FinancesPage> self(this);
    ExpenseFormPorts ports;
    ports.firestore = m_ctx.firestore;
    ports.clock = &m_model.clock();
    ports.attachments = &m_model.attachments();
    // The form's file chooser goes through the page's member and gives an empty path once the page
    // is gone.
    ports.chooseFile = [self] { return self && self->chooseDocument ? self->chooseDocument() : QString(); };
    ports.openExternal = m_ctx.openExternal;
    const QString enterpriseId = m_model.enterpriseId();
    const QList<Employee> founders = m_model.founders();
    // Only a saved form triggers a reload; a cancelled form leaves the model and the list
    // untouched.
    const bool saved = co_await runExpenseForm(this, ports, std::move(expense), enterpriseId, founders);
    if (self && saved)
        self->m_model.load();
}

QCoro::Task<void> FinancesPage::pickRange()
{
    QPointer<FinancesPage> self(this);
    // The range dialog opens on the current custom range, if any.
    const std::optional<DayRange> &current = m_model.customRange();
    const Clock &clock = m_model.clock();
    const std::optional<DayRange> range = co_await pickCustomRange(this, current, clock);
    if (!self)
        co_return;
    // A picked range replaces the preset in the model, whose changed signal rebuilds the page.
    if (range)
        m_model.setCustomRange(*range);
    else
        rebuild(); // the selector shows the period kept
}

QCoro::Task<void> FinancesPage::confirmDelete(Expense expense)
{
    QPointer<FinancesPage> self(this);
    const QString title = QStringLiteral("Supprimer cette dépense ?");
    const QString question = QStringLiteral("Cette action supprimera définitivement « ") + expense.description
                             + QStringLiteral(" » et ses données associées.");
    const QString dialogName = QStringLiteral("deleteExpenseDialog");
    // The page is rechecked after the answer because it may have been closed while the dialog was
    // open.
    const bool yes = co_await confirmRemoval(this, title, question, dialogName);
    if (!yes || !self)
        co_return;
    // The deletion runs under a busy dialog and is awaited through section::attempt, where an
    // error raised by the model's delete ends up.
    QCoro::Task<void> removal = m_model.deleteExpense(expense);
    QCoro::Task<void> shown = BusyDialog::during(this, std::move(removal));
    const QPointer<QWidget> page(this);
    co_await section::attempt(page, std::move(shown));
}

QCoro::Task<void> FinancesPage::deleteDocument(Expense expense, ValueMap document)
{
    QPointer<FinancesPage> self(this);
    const QString title = QStringLiteral("Supprimer le document ?");
    const QString question =
        QStringLiteral("Voulez-vous supprimer « ") + expense_ui::documentName(document) + QStringLiteral(" » ?");
    const QString dialogName = QStringLiteral("deleteDocumentDialog");
    const bool yes = co_await confirmRemoval(this, title, question, dialogName);
    if (!yes || !self)
        co_return;
    // This is the same chain as the expense deletion: the model writes the expense without the
    // document and then removes the file, all under the busy dialog.
    QCoro::Task<void> removal = m_model.deleteDocument(expense, document);
    QCoro::Task<void> shown = BusyDialog::during(this, std::move(removal));
    const QPointer<QWidget> page(this);
    co_await section::attempt(page, std::move(shown));
}

QCoro::Task<void> FinancesPage::editDocument(Expense expense, ValueMap document)
{
    QPointer<FinancesPage> self(this);
    QPointer<DialogSheet> sheet = expense_ui::expenseDialog(this, QStringLiteral("Modifier le document"));
    sheet->setObjectName(QStringLiteral("documentDialog"));
    auto *name = new QLineEdit(expense_ui::documentName(document));
    name->setObjectName(QStringLiteral("documentName"));
    sheet->body()->addWidget(expense_ui::expenseInput(name, QStringLiteral("Nom du document"),
                                                      QStringLiteral("description")));
    auto *replace = new ReplaceBox;
    sheet->body()->addWidget(replace);
    // The path lives in a shared pointer because the tap callback, owned by the box, and this
    // coroutine both use it; it stays empty unless a file is picked.
    auto chosen = std::make_shared<QString>();
    replace->tap = [self, replace, chosen] {
        // A cancelled file choice gives an empty path, which keeps any earlier choice and the
        // box's text.
        const QString file = self && self->chooseDocument ? self->chooseDocument() : QString();
        if (file.isEmpty())
            return;
        *chosen = file;
        replace->chosen(file);
    };
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save =
        sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, 1, QStringLiteral("save"));
    save->setObjectName(QStringLiteral("documentSave"));
    const int result = co_await sheet->run();
    // If the sheet was destroyed while open, nothing is read from the name field, which belonged
    // to it.
    if (!sheet)
        co_return;
    // The name is read before deleteLater, while the field still exists.
    const QString answer = trimText(name->text());
    sheet->deleteLater();
    // Cancel, a destroyed page or a name that is blank after trimming leaves the document
    // unchanged.
    if (!self || result != 1 || answer.isEmpty())
        co_return;
    try {
        // The model's false result for a failed upload is not looked at here; only a raised
        // exception shows an error.
        QCoro::Task<bool> change = m_model.editDocument(expense, document, answer, *chosen);
        co_await BusyDialog::during(this, std::move(change));
    } catch (const std::exception &e) {
        if (self)
            section::showError(self, errorText(e));
    }
}

QCoro::Task<void> FinancesPage::openDocumentUrl(QString url)
{
    const QPointer<QWidget> page(this);
    R2Service &files = m_ctx.services->r2();
    co_await section::openDocument(page, files, m_ctx.openExternal, url);
}

QCoro::Task<void> FinancesPage::showExpenseReportDialog()
{
    QPointer<FinancesPage> self(this);
    // The report dialog starts from the page's custom range, and a range picked here does not
    // change the page's period.
    std::optional<DayRange> initial = m_model.customRange();
    const Clock &clock = m_model.clock();
    const std::optional<DayRange> range = co_await pickCustomRange(this, initial, clock);
    // Cancelling the range dialog ends without exporting.
    if (!range || !self)
        co_return;
    co_await exportExpenseReport(range->start, range->end);
}

QCoro::Task<void> FinancesPage::exportExpenseReport(QDate start, QDate end)
{
    const QPointer<QWidget> page(this);
    // The model builds the file from every loaded expense in the range, whatever the page's
    // period; finishReport receives the saved path along with the expenses notice.
    QCoro::Task<QString> report = m_model.exportReport(start, end);
    QCoro::Task<QString> work = BusyDialog::during(this, std::move(report));
    co_await section::finishReport(page, std::move(work), reports::kExpensesNotice);
}
