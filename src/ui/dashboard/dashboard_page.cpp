/*
 * Builds the dashboard section: a DashboardShell around a figures grid and four panels, whose
 * contents come from DashboardModel. Choosing a period asks the model to recompute, then swaps in
 * a new figures grid and new flow and outflow contents; the assistant and activity panels stay as
 * built. A failed load from the main page shows a notice with a retry button. A figures error
 * replaces the grid with a notice and the panels' contents with a short "unavailable" text.
 */
#include "dashboard/dashboard_page.h"

#include "base/failure.h"
#include "base/french.h"
#include "base/text.h"
#include "dashboard/dashboard_ai_chat.h"
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_visuals.h"
#include "dashboard/recent_activity.h"
#include "kit/section_chrome.h"
#include "kit/startup_probe.h"
#include "kit/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

namespace {
// The text of a failure notice and the frame of the figures' grid.
const QColor kErrorText(0x99, 0x1B, 0x1B);
// The light border drawn around the figures grid.
const QColor kFiguresFrame(0xEE, 0xF2, 0xF6);
} // namespace

DashboardPage::DashboardPage(UiContext &ctx, HomeData &home, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(home, ctx.clock())
{
    setObjectName(QStringLiteral("section-dashboard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The flow and outflow panels are kept so choosePeriod can replace their contents in place.
    m_flowPanel =
        new DashboardPanel(QStringLiteral("Flux de trésorerie"),
                           QStringLiteral("Encaissements partenaires, dépenses et salaires payés"), makeFlow());
    m_outflowPanel = new DashboardPanel(QStringLiteral("Répartition des sorties"),
                                        QStringLiteral("Ce qui a réellement quitté la trésorerie"), makeOutflow());
    // The assistant is built once over HomeData's lists directly, not over the model's figures,
    // and is not rebuilt on a period change.
    auto *assistant = new DashboardPanel(QString(), QString(),
                                         new DashboardAiChat(ctx, home.enterprise(), home.employees(), home.partners(),
                                                             home.expenses()),
                                         false);
    auto *activity = new DashboardPanel(QStringLiteral("Activité récente"),
                                        QStringLiteral("Derniers mouvements enregistrés"), makeActivity());
    // The period callback goes through choosePeriod; the reload callback only reloads the model's
    // HomeData.
    m_shell = new DashboardShell(
        m_model.title(), m_model.greeting(), m_model.dateText(), m_model.periodLabel(),
        [this](const QString &label) { choosePeriod(label); }, [this] { m_model.reload(); }, makeFigures(), m_flowPanel,
        m_outflowPanel, assistant, activity, this);
    layout->addWidget(m_shell);
    // The notice appears only when the main page's last load failed.
    if (!m_model.loadError().isEmpty())
        m_shell->setNotice(makeErrorNotice(m_model.loadError()));
}

DashboardPage::~DashboardPage() = default;

void DashboardPage::choosePeriod(const QString &label)
{
    // An empty or unchanged period leaves every widget as it is.
    if (!m_model.choosePeriod(label))
        return;
    // Keeps the selector showing the model's period, whichever way this method was reached.
    m_shell->periodSelector()->setCurrentText(m_model.periodLabel());
    // The activity panel is left alone, matching the model, which does not recompute the feed on a
    // period change.
    m_shell->replaceFigures(makeFigures());
    m_flowPanel->setContent(makeFlow());
    m_outflowPanel->setContent(makeOutflow());
}

QWidget *DashboardPage::makeErrorNotice(const QString &text)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("dashboardError"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The ID selector styles only this box, so the frame does not cascade onto the label and
    // button inside it.
    box->setStyleSheet(QStringLiteral("#dashboardError { background: %1; border: 1px solid %2;"
                                      " border-radius: 14px; }")
                           .arg(theme::hex(theme::kError50), theme::hex(theme::kError200)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(18, 14, 18, 14);
    auto *icon = new theme::IconLabel(QStringLiteral("error_outline"), 22, theme::kError, box);
    auto *label = new QLabel(text, box);
    // Plain text keeps an error message from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("dashboardErrorText"));
    label->setWordWrap(true);
    label->setFont(theme::font(14));
    label->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(kErrorText)));
    auto *retry = new QPushButton(QStringLiteral("Réessayer"), box);
    retry->setObjectName(QStringLiteral("dashboardRetry"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                        " border-radius: 8px; padding: 8px 16px; font-weight: 600; }")
                             .arg(theme::hex(theme::kError)));
    // Retry does the same as the shell's reload: it reloads HomeData.
    connect(retry, &QPushButton::clicked, this, [this] { m_model.reload(); });
    row->addWidget(icon);
    row->addWidget(label, 1);
    row->addWidget(retry);
    return box;
}

QWidget *DashboardPage::makeFigures()
{
    // With a figures error, the notice takes the grid's place.
    if (!m_model.figuresError().isEmpty())
        return makeErrorNotice(m_model.figuresError());
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("dashboardFigures"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#dashboardFigures { background: white; border: 1px solid %1;"
                                      " border-radius: 18px; }")
                           .arg(theme::hex(kFiguresFrame)));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(12);
    const auto &rows = m_model.rows();
    // Start-up timing: the figures are on screen once every tile has
    // painted its texts where they show, however faint its entrance.
    const auto shown = StartupProbe::enabled() ? std::make_shared<QSet<const QWidget *>>() : nullptr;
    for (int i = 0; i < rows.size(); ++i) {
        const auto &row = rows.at(i);
        // The number passed grows by 90 per tile: 350, 440, 530 and so on.
        auto *tile = new DashboardMetric(row.label, row.valueText(), row.icon, QColor(row.colour), row.caption,
                                         row.comparison, 350 + 90 * i, box);
        // Four tiles per row: the sixth row entry (i = 5) goes to row 1, column 1.
        grid->addWidget(tile, i / 4, i % 4);
        if (shown) {
            const qsizetype count = rows.size();
            // A tile counts once it has painted with a positive combined opacity; the set ignores
            // its later paints, and the figures are marked painted when every tile is in it.
            connect(tile, &DashboardMetric::painted, box, [tile, box, shown, count](qreal opacity) {
                if (opacity * StartupProbe::shownOpacity(tile) <= 0)
                    return;
                shown->insert(tile);
                if (shown->size() == count)
                    StartupProbe::markPainted(box, "figures");
            });
        }
    }
    // Equal stretch makes the four columns the same width.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    return box;
}

QWidget *DashboardPage::makeFlow()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_model.figuresError().isEmpty()) {
        column->addWidget(section::label(QStringLiteral("Données indisponibles"), 13, QFont::Normal, theme::kMutedText,
                                         content));
        return content;
    }
    // The chart gets its own copy of the model's chart data, since its constructor takes it by
    // value.
    column->addWidget(new CashFlowChart(m_model.chart(), content));
    // The legend's colours are the same theme colours the chart draws with.
    column->addWidget(makeLegend({{theme::kAccent, QStringLiteral("Entrées")},
                                  {theme::kError, QStringLiteral("Sorties")},
                                  {theme::kText, QStringLiteral("Précédente \u00B7 pointillé")}},
                                 content));
    return content;
}

QWidget *DashboardPage::makeOutflow()
{
    auto *content = new QWidget;
    content->setFixedHeight(250);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    const dashboard::Outflow outflow = m_model.outflow();
    if (!m_model.figuresError().isEmpty()) {
        column->addWidget(section::label(QStringLiteral("Données indisponibles"), 13, QFont::Normal, theme::kMutedText,
                                         content),
                          0, Qt::AlignCenter);
        return content;
    }
    // Written as "not greater than 0" so a NaN total also takes this branch.
    if (!(outflow.total() > 0)) {
        auto *none = section::label(QStringLiteral("Aucune sortie sur la période"), 13, QFont::Normal,
                                    theme::kMutedText, content);
        none->setObjectName(QStringLiteral("noOutflow"));
        column->addWidget(none, 0, Qt::AlignCenter);
        return content;
    }
    // The pie starts from the touch index stored in HomeData and writes each change back, so a
    // rebuild after a period change keeps the touched slice.
    column->addWidget(new OutflowPie(
                          outflow, m_model.pieTouchIndex(), [this](int slice) { m_model.touchPie(slice); }, content),
                      1);
    column->addWidget(makeLegend({{theme::kError, QStringLiteral("Dépenses")},
                                  {theme::kAccent, QStringLiteral("Paiements salaires")}},
                                 content));
    return content;
}

QWidget *DashboardPage::makeActivity()
{
    auto *content = new QWidget;
    content->setFixedHeight(390);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_model.figuresError().isEmpty()) {
        column->addWidget(section::label(QStringLiteral("Données indisponibles"), 13, QFont::Normal, theme::kMutedText,
                                         content),
                          0, Qt::AlignTop);
        return content;
    }
    // An empty feed gets a short message instead of the list.
    if (m_model.activity().isEmpty()) {
        auto *none =
            section::label(QStringLiteral("Aucune activité récente"), 13, QFont::Normal, theme::kMutedText, content);
        none->setObjectName(QStringLiteral("noActivity"));
        column->addWidget(none, 0, Qt::AlignTop | Qt::AlignLeft);
        return content;
    }
    column->addWidget(new RecentActivity(m_model.activity(), content));
    return content;
}
