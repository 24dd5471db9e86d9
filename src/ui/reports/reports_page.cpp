/*
 * Builds the reports page on top of ReportsModel. The constructor sets up a section::States host
 * that shows a loading shimmer, starts the model's load and rebuilds on every changed() signal.
 * rebuild() lets the load state decide what is shown. After the first good load it builds the
 * scrollable content once, then refreshes the four statistic cards, the chip styles and the list
 * of rows from the model. Rows, the create dialog and the export and delete flows all call back
 * into the model. The coroutines hold QPointer guards because the page may be gone when an await
 * returns.
 */
#include "reports/reports_page.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "kit/keyboard_focus.h"
#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/page_loading_shimmer.h"
#include "kit/section_chrome.h"
#include "kit/stat_cards.h"
#include "kit/plain_tip.h"
#include "kit/theme.h"
#include "reports/create_report_dialog.h"
#include "reports/export_result_sheet.h"
#include "rules/report_data.h"

#include <QDebug>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

QPushButton *filledButton(const QString &icon, const QString &label, DialogSheet::ButtonStyle style)
{
    // The icon is drawn white at 16 pixels, and styleButton() applies the requested button style
    // around it.
    auto *b = new QPushButton(theme::icon(icon, 16, Qt::white), label);
    styleButton(b, style);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A report row: under the mouse its background takes a light accent tint.
class HoverableReportCard : public QWidget {
public:
    HoverableReportCard()
    {
        setObjectName(QStringLiteral("reportRow"));
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        m_hover = new QVariantAnimation(this);
        // The hover value runs from 0 to 1 in 180 ms, and tint() turns it into the background's
        // alpha.
        m_hover->setDuration(180);
        m_hover->setStartValue(0.0);
        m_hover->setEndValue(1.0);
        connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { tint(v.toDouble()); });
        // Sets the resting look at once, before any hover, so the bottom border shows from the
        // start.
        tint(0);
    }

protected:
    void enterEvent(QEnterEvent *) override { run(QAbstractAnimation::Forward); }
    void leaveEvent(QEvent *) override { run(QAbstractAnimation::Backward); }

private:
    void tint(double v)
    {
        // The alpha is 255 × 0.05 × v, rounded: 0 at rest and 13 (about 5 % opacity) at full
        // hover. The bottom border stays the same throughout.
        setStyleSheet(QStringLiteral("QWidget#reportRow { background: %1; border-bottom: 1px solid %2; }")
                          .arg(theme::hexAlpha(theme::kAccent, qRound(255 * 0.05 * v)), theme::hex(theme::kSlate100)));
    }
    void run(QAbstractAnimation::Direction d)
    {
        m_hover->setDirection(d);
        // A running animation only has its direction changed, so leaving midway reverses from the
        // current tint instead of jumping to an end. A stopped animation starts afresh in the
        // given direction.
        if (m_hover->state() != QAbstractAnimation::Running)
            m_hover->start();
    }
    QVariantAnimation *m_hover;
};

} // namespace

ReportsPage::ReportsPage(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(*ctx.firestore, ctx.clock(), ctx.imagesFolder())
{
    setObjectName(QStringLiteral("section-reports"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#section-reports { background: white; }"));
    // The content is built at the first load that ends well, where it
    // plays its own entrance.
    m_holder = new QWidget;
    auto *held = new QVBoxLayout(m_holder);
    held->setContentsMargins(0, 0, 0, 0);
    // The States widget wraps m_holder and shows the shimmer until told otherwise. Its retry
    // request restarts the whole load().
    m_states = new section::States(m_holder, QStringLiteral("reportsLoading"));
    auto *shimmer = new PageLoadingShimmer(4, 5);
    shimmer->setObjectName(QStringLiteral("reportsLoading"));
    m_states->setLoadingView(shimmer);
    m_states->setContentEntrance(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_states);
    connect(m_states, &section::States::retryRequested, this, [this] { m_model.load(); });

    // Every model change goes through rebuild(), which first lets the load state choose the view.
    connect(&m_model, &ReportsModel::changed, this, [this] { rebuild(); });
    section::sayLaterFailures(m_model.loadState(), this);
    // The whole page fades in once.
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(600);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant &v) { effect->setOpacity(v.toDouble()); });
    // When the fade ends, the effect is removed, which makes Qt delete it, so the page no longer
    // paints through an opacity effect.
    connect(fade, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // The task is not kept, because load() reports its outcome through changed().
    m_model.load();
}

void ReportsPage::rebuild()
{
    // When showOn() returns false, the load state's own view stays in place and nothing below
    // runs.
    if (!m_model.loadState().showOn(*m_states, QStringLiteral("Impossible de charger les rapports.")))
        return;
    // The content is built only once, at the first rebuild that gets past showOn(). Later rebuilds
    // only refresh values, so the search field keeps its text and the entrance animation plays
    // only once.
    if (!m_content) {
        m_content = buildContent();
        m_holder->layout()->addWidget(m_content);
    }
    m_states->showContent();
    const ReportsModel::Stats s = m_model.stats();
    // These values must come in the same order as the cards added in buildContent(): total, this
    // month, this year, last report.
    const QStringList values{QString::number(s.total), QString::number(s.thisMonth), QString::number(s.thisYear),
                             s.last};
    for (int i = 0; i < m_stats.size(); ++i)
        m_stats[i]->setValue(values[i], theme::kText);
    // The chip index equals the Filter value (0 All, 1 ThisMonth, 2 ThisYear). This holds because
    // buildContent() creates the chips in that order and casts the index back to Filter.
    const int selected = int(m_model.filter());
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool on = i == selected;
        m_chips[i]->setProperty("selected", on);
        m_chips[i]->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                " padding: 8px 16px; font-weight: 600; }")
                     .arg(theme::hex(theme::kAccent))
               : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2;"
                                " padding: 8px 16px; font-weight: 600; }")
                     .arg(theme::hex(theme::kMutedText), theme::hex(theme::kBorder)));
    }
    rebuildList();
}

QWidget *ReportsPage::buildContent()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reportsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("reportsContent"));
    inner->setStyleSheet(QStringLiteral("QWidget#reportsContent { background: white; }"));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(28, 24, 28, 28);
    col->setSpacing(24);

    auto *create =
        filledButton(QStringLiteral("add"), QStringLiteral("Nouveau rapport"), DialogSheet::ButtonStyle::Filled);
    create->setObjectName(QStringLiteral("newReport"));
    connect(create, &QPushButton::clicked, this, [this] { showCreateReportDialog(); });
    col->addWidget(section::topBar(QStringLiteral("pageTitleBar"), QStringLiteral("BRIVANE DULMORA  /  RAPPORTS"),
                                   QStringLiteral("Rapports"), {create}));

    auto *band = new StatBand;
    m_stats = {band->addCard(QStringLiteral("description"), QStringLiteral("Total rapports"), QString(),
                             theme::kAccent),
               band->addCard(QStringLiteral("calendar_month"), QStringLiteral("Ce mois"), QString(), theme::kAccent),
               band->addCard(QStringLiteral("event"), QStringLiteral("Cette année"), QString(), theme::kAccent),
               band->addCard(QStringLiteral("schedule"), QStringLiteral("Dernier rapport"), QString(), theme::kAccent)};
    col->addWidget(band);

    auto *filters = section::whitePanel(QStringLiteral("reportsFilters"));
    auto *f = new QHBoxLayout(filters);
    f->setContentsMargins(16, 14, 16, 14);
    f->setSpacing(10);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("reportSearch"));
    theme::markFocusWithin(m_search);
    m_search->setPlaceholderText(QStringLiteral("Rechercher un rapport..."));
    m_search->addAction(theme::icon(QStringLiteral("search"), 18, theme::kMutedText), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; padding: 9px 10px; }"
                                           "QLineEdit[focusWithin=\"true\"] { border: 1px solid %3; }")
                                .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder),
                                     theme::hex(theme::kAccent)));
    // Each keystroke refilters through setQuery(), which emits changed() and so rebuilds the list.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.setQuery(text); });
    f->addWidget(m_search, 1);
    const QStringList chipLabels{QStringLiteral("Tous"), QStringLiteral("Ce mois"), QStringLiteral("Cette année")};
    for (int i = 0; i < chipLabels.size(); ++i) {
        auto *chip = new QPushButton(chipLabels[i]);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setCursor(Qt::PointingHandCursor);
        // i is captured by value, and ReportsModel::Filter(i) depends on the labels' order
        // matching the enum.
        connect(chip, &QPushButton::clicked, this, [this, i] { m_model.setFilter(ReportsModel::Filter(i)); });
        f->addWidget(chip);
        m_chips.append(chip);
    }
    col->addWidget(filters);

    m_list = section::whitePanel(QStringLiteral("reportsList"));
    m_listBox = new QVBoxLayout(m_list);
    m_listBox->setContentsMargins(24, 20, 24, 20);
    m_listBox->setSpacing(0);
    col->addWidget(m_list);
    col->addStretch();
    scroll->setWidget(inner);

    // The content slides up into place once.
    auto *slide = new QVariantAnimation(inner);
    slide->setDuration(800);
    slide->setStartValue(0.14);
    slide->setEndValue(0.0);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // The top margin goes from 24 + 0.14 × 200 = 52 pixels down to 24 over 800 ms. The animation
    // belongs to inner and is deleted when it stops.
    connect(slide, &QVariantAnimation::valueChanged, inner,
            [col](const QVariant &v) { col->setContentsMargins(28, 24 + qRound(v.toDouble() * 200), 28, 28); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    return scroll;
}

void ReportsPage::rebuildList()
{
    // Every item is taken out of the layout. Widgets are deleted with deleteLater(), after control
    // returns to the event loop, while the layout item itself is deleted at once.
    while (QLayoutItem *item = m_listBox->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QList<Report> &shown = m_model.filtered();
    if (shown.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("reportsEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(0, 40, 0, 40);
        e->setSpacing(12);
        e->addWidget(new theme::IconLabel(QStringLiteral("description"), 56, theme::kSlate300), 0, Qt::AlignCenter);
        // Tells an empty store apart from a search or chip that excludes every stored report.
        auto *text = section::label(m_model.reports().isEmpty() ? QStringLiteral("Aucun rapport créé")
                                                                : QStringLiteral("Aucun résultat trouvé"),
                                    16, QFont::DemiBold, theme::kMutedText);
        text->setObjectName(QStringLiteral("emptyText"));
        e->addWidget(text, 0, Qt::AlignCenter);
        m_listBox->addWidget(empty);
        return;
    }
    auto *heads = new QWidget;
    auto *h = new QHBoxLayout(heads);
    h->setContentsMargins(16, 4, 16, 12);
    h->setSpacing(48);
    // The header's stretches of 3 and 2, its 48 spacing, its 16 side margins and the fixed 120
    // width all mirror buildRow()'s layout, so the titles line up with the row columns.
    h->addWidget(section::label(QStringLiteral("INFORMATIONS"), 11, QFont::Bold, theme::kMutedText), 3);
    h->addWidget(section::label(QStringLiteral("PÉRIODE"), 11, QFont::Bold, theme::kMutedText), 2);
    auto *actions = section::label(QStringLiteral("ACTIONS"), 11, QFont::Bold, theme::kMutedText);
    actions->setFixedWidth(120);
    h->addWidget(actions);
    m_listBox->addWidget(heads);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kBorder)));
    m_listBox->addWidget(line);
    for (int i = 0; i < shown.size(); ++i)
        m_listBox->addWidget(buildRow(shown[i], i));
}

QWidget *ReportsPage::buildRow(const Report &report, int position)
{
    auto *row = new HoverableReportCard;
    auto *r = new QHBoxLayout(row);
    r->setContentsMargins(16, 14, 16, 14);
    r->setSpacing(48);
    auto *info = new QHBoxLayout;
    info->setSpacing(14);
    auto *square = new QWidget;
    square->setFixedSize(44, 44);
    square->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hexAlpha(theme::kAccent, 26)));
    auto *sq = new QHBoxLayout(square);
    sq->setContentsMargins(0, 0, 0, 0);
    sq->addWidget(new theme::IconLabel(QStringLiteral("description"), 22, theme::kAccent), 0, Qt::AlignCenter);
    info->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = new ElidedLabel(report.name, 15, QFont::Bold, theme::kText);
    name->setObjectName(QStringLiteral("reportName"));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    // The count is the size of the metric catalogue, which is the same for every row and is not
    // read from the report.
    auto *count =
        section::label(QString::number(reportdata::catalogue().size()) + QStringLiteral(" métriques incluses"), 12,
                       QFont::Normal, theme::kMutedText);
    count->setObjectName(QStringLiteral("reportMetrics"));
    texts->addWidget(count);
    info->addLayout(texts, 1);
    r->addLayout(info, 3);
    auto *period = section::label(formatDateUnpadded(report.startDate.toLocal()) + QStringLiteral(" - ")
                                      + formatDateUnpadded(report.endDate.toLocal()),
                                  13, QFont::Medium, theme::kText);
    period->setObjectName(QStringLiteral("reportPeriod"));
    r->addWidget(period, 2);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    auto *exportButton =
        filledButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Exporter"), DialogSheet::ButtonStyle::Filled);
    exportButton->setObjectName(QStringLiteral("exportReport"));
    exportButton->setFixedWidth(120);
    auto *deleteButton =
        filledButton(QStringLiteral("delete"), QStringLiteral("Supprimer"), DialogSheet::ButtonStyle::Danger);
    deleteButton->setObjectName(QStringLiteral("deleteReport"));
    deleteButton->setFixedWidth(120);
    // Both labels fit the 120-pixel column.
    for (QPushButton *b : {exportButton, deleteButton})
        b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton { padding-left: 4px; padding-right: 4px; }"));
    buttons->addWidget(exportButton);
    buttons->addWidget(deleteButton);
    r->addLayout(buttons);
    // Each lambda holds its own copy of the report, so a click acts on the data the row was built
    // from.
    connect(exportButton, &QPushButton::clicked, this, [this, report] { exportReportPdf(report); });
    connect(deleteButton, &QPushButton::clicked, this, [this, report] { deleteReport(report); });

    // Entrance: 400 ms plus 100 ms per place, rising from 20 pixels lower.
    auto *effect = new QGraphicsOpacityEffect(row);
    effect->setOpacity(0);
    row->setGraphicsEffect(effect);
    auto *enter = new QVariantAnimation(row);
    // Later rows take longer: position 0 lasts 400 ms and position 3 lasts 700 ms, so the rows
    // settle one after another.
    enter->setDuration(400 + 100 * position);
    enter->setStartValue(0.0);
    enter->setEndValue(1.0);
    enter->setEasingCurve(QEasingCurve::OutCubic);
    connect(enter, &QVariantAnimation::valueChanged, row, [row, r, effect](const QVariant &v) {
        const double t = v.toDouble();
        effect->setOpacity(t);
        // At t = 0 the margins are 34 on top and 0 below (14 − 20, clamped at 0). At t = 1 both
        // are 14, so the content rises 20 pixels while the row's total height changes from 34 to
        // 28 pixels of margin.
        r->setContentsMargins(16, 14 + qRound((1 - t) * 20), 16, qMax(0, 14 - qRound((1 - t) * 20)));
    });
    // Removing the effect after the entrance stops the row from painting through an opacity
    // effect.
    connect(enter, &QVariantAnimation::finished, row, [row] { row->setGraphicsEffect(nullptr); });
    enter->start(QAbstractAnimation::DeleteWhenStopped);
    return row;
}

void ReportsPage::showCreateReportDialog()
{
    QPointer<ReportsPage> self(this);
    // The dialog belongs to the window and may outlive the page.
    ReportDataBuilder build = [self](const DateTime &start, const DateTime &end) {
        if (!self)
            throw Failure(QStringLiteral("La page des rapports a été fermée."));
        return self->m_model.buildReportData(start, end);
    };
    auto *dialog = new CreateReportDialog(this, *m_ctx.firestore, m_model.enterpriseId(), build, m_model.clock(),
                                          [self](const Report &report) {
                                              if (!self)
                                                  return;
                                              self->m_model.loadReports();
                                              self->exportReportPdf(report);
                                          });
    // The dialog deletes itself when it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QCoro::Task<void> ReportsPage::exportReportPdf(Report report)
{
    QPointer<ReportsPage> self(this);
    QString path;
    QString error;
    try {
        // Failures become a message instead of being raised. A Failure's text is shown as it is.
        // Any other std::exception is logged and replaced by a general text. Anything else becomes
        // "Erreur inconnue".
        path = co_await m_model.exportReport(report);
    } catch (const Failure &e) {
        // The export's own failures, already in French.
        error = e.message();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Report export failed: ") + errorText(e);
        error = QStringLiteral("Le rapport n'a pas pu être exporté (le détail est dans le journal).");
    } catch (...) {
        error = QStringLiteral("Erreur inconnue");
    }
    // The page may have been destroyed during the export. The result sheet needs the page as its
    // parent, so nothing is shown in that case.
    if (!self)
        co_return;
    // An empty error means success, and path is set only in that case.
    DialogSheet *sheet = error.isEmpty() ? exportSuccessSheet(this, path) : exportFailureSheet(this, error);
    sheet->open();
}

QCoro::Task<void> ReportsPage::deleteReport(Report report)
{
    QPointer<ReportsPage> self(this);
    auto *sheet = new DialogSheet(this, QStringLiteral("Supprimer le rapport ?"), 440);
    sheet->setObjectName(QStringLiteral("deleteReportDialog"));
    sheet->addText(QStringLiteral("Le rapport « ") + report.name + QStringLiteral(" » sera supprimé définitivement."));
    // The stretch at the front pushes both buttons to the right.
    sheet->buttonRow()->insertStretch(0);
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    // Supprimer answers 1 and Annuler answers 2, and only an answer of 1 goes on to the deletion.
    sheet->addButton(QStringLiteral("Supprimer"), DialogSheet::ButtonStyle::Danger, 1);
    // Deleted after its answer, not on closing: the wait for the answer
    // belongs to the sheet.
    QPointer<DialogSheet> guard(sheet);
    const int answer = co_await sheet->run();
    // The sheet is a child of the page and may have been destroyed along with it during the wait,
    // which is why the guard is checked.
    if (guard)
        guard->deleteLater();
    if (!self || answer != 1)
        co_return;
    try {
        // ReportsModel::deleteReport() raises the store's error. The error is shown in a snackbar
        // only if the page still exists.
        co_await m_model.deleteReport(report);
    } catch (const std::exception &e) {
        if (self)
            theme::showSnackBar(self, QStringLiteral("Erreur: ") + errorText(e), theme::Notice::Error);
    }
}
