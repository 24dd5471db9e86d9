/*
 * Builds the distributions page as one of three views chosen from the model state: a loading
 * shimmer, an error message with a retry button, or a scroll area with the loaded figures. Each
 * changed() signal deletes the current view and builds a new one. The loaded view stacks a dark
 * header, an optional share banner, four figure tiles, the mix and check panels, the global split
 * and the partner section. Partner cards are created in steps through zero-delay timers, and
 * filterChanged() only shows or hides cards already built and updates the count and the empty box.
 * AdaptiveRow regrids tiles and panels by width, and the export and method dialogs are sheets
 * deleted on close.
 */
#include "distributions/distributions_page.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "distributions/distribution_cards.h"
#include "distributions/distribution_charts.h"
#include "distributions/distribution_hover.h"
#include "documents/pdf_export_service.h"
#include "kit/keyboard_focus.h"
#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/gradient_button.h"
#include "kit/page_loading_shimmer.h"
#include "kit/avatar.h"
#include "kit/section_flows.h"
#include "kit/plain_tip.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace distribution;

namespace {

const QColor &kDark = theme::kText;
// The tones of the global position's tiles; the people's part has the
// founders' ring colour.
const QColor kReceivedTone(0x0E, 0xA5, 0xE9);
const QColor &kPeopleTone = theme::kLime;
const QColor kFundTone(0x63, 0x66, 0xF1);

// An amount that shrinks (then is cut) rather than widening the page.
QLabel *amountText(const QString &value, int size, const QColor &colour)
{
    auto *label = new FittedLabel(value, size, size - 4, QFont::Bold);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(colour.name()));
    return label;
}

// A one-line name beside an amount: cut with an ellipsis when narrow.
QLabel *nameText(const QString &value, int size, QFont::Weight weight, const QColor &colour)
{
    return new ElidedLabel(value, size, weight, colour);
}

// The name that begins its line's tooltip: it leaves the tooltip to the
// line, which gives the figures too.
QLabel *lineName(const QString &value, int size, QFont::Weight weight, const QColor &colour)
{
    QLabel *label = nameText(value, size, weight, colour);
    // With an empty tooltip the label ignores tooltip events, so Qt passes them to the parent line
    // widget, whose tooltip carries the name and the figures together.
    label->setToolTip(QString());
    return label;
}

QLabel *captionText(const QString &value, QWidget *parent = nullptr)
{
    QLabel *label = section::label(value, 11, QFont::Bold, theme::kMutedText, parent);
    QFont f = label->font();
    // Captions get one pixel of spacing between their capital letters.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    label->setFont(f);
    return label;
}

// A white rounded panel, or a dark one (on which the keyboard's marks are light).
QWidget *panel(const QString &name, bool dark = false)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    // A plain QWidget paints its style sheet background only with this attribute; without it the
    // rounded panel would not show.
    w->setAttribute(Qt::WA_StyledBackground);
    // The selector is scoped to the object name, so child widgets do not pick up the panel's
    // border and radius.
    w->setStyleSheet(
        dark ? QStringLiteral("QWidget#%1 { background: %2; border-radius: 18px; }").arg(name, theme::hex(theme::kText))
             : QStringLiteral("QWidget#%1 { background: white; border: 1px solid %2; border-radius: 18px; }")
                   .arg(name, theme::hex(theme::kBorder)));
    if (dark)
        theme::markDarkGround(w);
    return w;
}

QLabel *square(const QColor &colour, int side = 12)
{
    auto *s = new QLabel;
    s->setTextFormat(Qt::PlainText);
    s->setFixedSize(side, side);
    // The square's colour comes from its style sheet background; it has no text.
    s->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px; border: none;").arg(colour.name()));
    return s;
}

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kBorder)));
    return line;
}

// A section's caption over its title.
QWidget *sectionHead(const QString &caption, const QString &title)
{
    auto *head = new QWidget;
    auto *column = new QVBoxLayout(head);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(captionText(caption));
    column->addWidget(section::label(title, 18, QFont::Bold, theme::kText));
    return head;
}

// A bar filled to a ratio (0..1) in a colour.
class RatioBar : public QWidget {
public:
    // The ratio is clamped, so 1.3 draws a full bar and a negative ratio an empty track.
    RatioBar(double ratio, const QColor &colour) : m_ratio(qBound(0.0, ratio, 1.0)), m_colour(colour)
    {
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::kSlate100);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        p.setBrush(m_colour);
        // The fill spans width × ratio: a 200-pixel bar at 0.25 fills 50 pixels over the slate
        // track.
        p.drawRoundedRect(QRectF(0, 0, width() * m_ratio, height()), 3, 3);
    }

private:
    double m_ratio;
    QColor m_colour;
};

// Its widgets side by side, in the proportions of their stretch factors,
// while it is at least sideBySideFrom pixels wide; narrower, in rows of
// narrowColumns equal columns, so that a small window cuts no figure.
class AdaptiveRow : public QWidget {
public:
    AdaptiveRow(const QString &name, int sideBySideFrom, int narrowColumns, int spacing)
        : m_from(sideBySideFrom), m_narrow(narrowColumns), m_grid(new QGridLayout(this))
    {
        setObjectName(name);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(spacing);
    }
    void add(QWidget *widget, int stretch)
    {
        // Resetting the column count forces place() to regrid even when the count is unchanged,
        // since the new widget still has to be placed.
        m_items.append({widget, stretch});
        m_columns = 0;
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The base handler runs first; the grid is then rechecked against the new width.
        place();
    }

private:
    struct Item {
        QWidget *widget;
        int stretch;
    };
    void place()
    {
        // With four tiles, a from-width of 720 and two narrow columns: at 800 pixels all four sit
        // in one row; at 600 they form a 2×2 grid.
        const bool wide = width() >= m_from;
        const int columns = wide ? int(m_items.size()) : qMin(m_narrow, int(m_items.size()));
        // Resizes that do not cross the threshold leave the grid alone. A row with no items has
        // zero columns and is never gridded.
        if (columns == m_columns || columns == 0)
            return;
        m_columns = columns;
        for (const Item &item : std::as_const(m_items))
            m_grid->removeWidget(item.widget);
        // The grid keeps its old column count after a wide layout, so old stretches are zeroed
        // first; otherwise empty columns would still take width.
        for (int c = 0; c < m_grid->columnCount(); ++c)
            m_grid->setColumnStretch(c, 0);
        for (int i = 0; i < m_items.size(); ++i) {
            // Item i goes to row i / columns and column i % columns: with two columns, item 3
            // lands in row 1, column 1.
            m_grid->addWidget(m_items[i].widget, i / columns, i % columns);
            // Wide rows use each item's stretch, e.g. 5 to 3 for the mix and check panels. Narrow
            // columns all get 1, so they stay equal.
            m_grid->setColumnStretch(i % columns, wide ? m_items[i].stretch : 1);
        }
    }

    int m_from;
    int m_narrow;
    int m_columns = 0;
    QGridLayout *m_grid;
    QList<Item> m_items;
};

// The widths (of the page's column) from which the figure tiles stand in
// one row and the panels of a section side by side.
constexpr int kTilesInOneRowFrom = 720;
constexpr int kPanelsSideBySideFrom = 860;

// An empty name gives "?"; otherwise the first character is uppercased, e.g. "émile" gives "É".
QString initialOf(const QString &name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

// A founder's avatar: the product's mark, a photo (read as RemotePicture
// reads it, with imagesFolder), or an initial.
QWidget *avatar(const Employee &founder, const QString &imagesFolder)
{
    // Founders of the product get its drawn mark instead of a photo or an initial.
    if (isBrivaneFounder(founder)) {
        auto *mark = new QLabel;
        mark->setTextFormat(Qt::PlainText);
        mark->setFixedSize(34, 34);
        // The pixmap is sized in device pixels and tagged with the ratio, so it stays sharp on
        // high-density screens while filling 34 logical pixels.
        QPixmap pm(QSize(34, 34) * mark->devicePixelRatioF());
        pm.setDevicePixelRatio(mark->devicePixelRatioF());
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kDark);
        p.drawRoundedRect(QRectF(0, 0, 34, 34), 10, 10);
        theme::drawBrandMark(p, QRectF(7, 7, 20, 20));
        // The painter must end before the pixmap is handed to the label.
        p.end();
        mark->setPixmap(pm);
        mark->setObjectName(QStringLiteral("productAvatar"));
        return mark;
    }
    const QString name = initialOf(founder.fullName);
    AvatarLook look;
    look.size = 34;
    look.radius = 17;
    look.background = theme::kAccent50;
    look.letterColor = theme::kAccent;
    look.letterSize = 14;
    look.failedLetter = QStringLiteral("?");
    // A founder without a photo passes an empty path, leaving makeAvatar to draw the initial.
    return makeAvatar(imagesFolder, founder.profilePhoto.value_or(QString()), name, look);
}

} // namespace

DistributionsPage::DistributionsPage(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(ctx), m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("distributionsPage"));
    m_root->setContentsMargins(0, 0, 0, 0);
    // Connected before load() runs: load emits changed() before its first wait, so the page
    // switches to the loading view at once.
    connect(&m_model, &DistributionsModel::changed, this, &DistributionsPage::rebuild);
    connect(&m_model, &DistributionsModel::filterChanged, this, &DistributionsPage::applyFilter);
    rebuild();
    // The returned task is not kept; the load runs on its own and reports through changed().
    m_model.load();
}

void DistributionsPage::rebuild()
{
    // The cards die with the old view, so their pointers are dropped first; applyFilter() would
    // otherwise reach deleted widgets.
    m_cards.clear();
    if (m_view) {
        m_root->removeWidget(m_view);
        // Deleted at once rather than later, so the old view and the new one never share the
        // layout.
        delete m_view;
    }
    if (m_model.loading()) {
        m_view = new PageLoadingShimmer(4, 5, this);
    } else if (!m_model.error().isEmpty()) {
        auto *view = new QWidget(this);
        view->setObjectName(QStringLiteral("distributionsError"));
        view->setAttribute(Qt::WA_StyledBackground);
        view->setStyleSheet(
            QStringLiteral("QWidget#distributionsError { background: %1; }").arg(theme::hex(theme::kBackground)));
        auto *column = new QVBoxLayout(view);
        column->addStretch();
        auto *message = section::label(m_model.error(), 15, QFont::Medium, theme::kText, view);
        message->setObjectName(QStringLiteral("errorText"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        column->addWidget(message);
        auto *retry =
            new QPushButton(theme::icon(QStringLiteral("refresh"), 18, Qt::white), QStringLiteral("Reessayer"), view);
        retry->setObjectName(QStringLiteral("retryButton"));
        retry->setCursor(Qt::PointingHandCursor);
        retry->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 10px 20px; }")
                .arg(theme::hex(theme::kAccent)));
        // Retrying calls the same load(), whose changed() signal brings back the loading view.
        connect(retry, &QPushButton::clicked, this, [this] { m_model.load(); });
        column->addSpacing(16);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch();
        m_view = view;
    } else {
        m_view = buildLoaded();
    }
    m_root->addWidget(m_view);
}

QWidget *DistributionsPage::buildLoaded()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("distributionsContent"));
    // The content follows the viewport width, which is the width AdaptiveRow measures to decide
    // its grid.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("distributionsColumn"));
    content->setStyleSheet(
        QStringLiteral("QWidget#distributionsColumn { background: %1; }").arg(theme::hex(theme::kBackground)));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 40);
    column->setSpacing(24);

    column->addWidget(buildHeader());
    // Shown only while the founders' shares do not total a complete 100 %.
    if (m_model.showsShareBanner()) {
        auto *banner = panel(QStringLiteral("shareBanner"));
        banner->setStyleSheet(
            QStringLiteral("QWidget#shareBanner { background: %1; border: 1px solid %2; border-radius: 14px; }")
                .arg(theme::hex(theme::kError50), theme::hex(theme::kError200)));
        auto *row = new QHBoxLayout(banner);
        row->setContentsMargins(18, 14, 18, 14);
        row->addWidget(new theme::IconLabel(QStringLiteral("error"), 22, theme::kError600, banner));
        auto *message = section::label(
            QStringLiteral("Erreur de configuration: les parts des fondateurs doivent totaliser exactement 100 %. "
                           "La seconde repartition est suspendue."),
            13, QFont::DemiBold, theme::kError700, banner);
        message->setObjectName(QStringLiteral("shareBannerText"));
        message->setWordWrap(true);
        row->addWidget(message, 1);
        column->addWidget(banner);
    }

    // Global position.
    column->addWidget(captionText(QStringLiteral("POSITION GLOBALE")));
    const Totals &t = m_model.totals();
    // Tiles stand in one row from 720 pixels; narrower, they form a two-column grid.
    auto *metrics = new AdaptiveRow(QStringLiteral("metricTiles"), kTilesInOneRowFrom, 2, 16);
    metrics->add(new MetricTile(QStringLiteral("Paiements recus"), distribution::money(t.received),
                                QStringLiteral("payments"), kReceivedTone),
                 1);
    metrics->add(new MetricTile(QStringLiteral("Part des personnes"), distribution::money(t.people),
                                QStringLiteral("group"), kPeopleTone),
                 1);
    metrics->add(new MetricTile(QStringLiteral("Part Brivane"), distribution::money(t.productShare),
                                QStringLiteral("business"), theme::kAccent),
                 1);
    metrics->add(new MetricTile(QStringLiteral("Fonds entreprise"), distribution::money(t.enterpriseFund),
                                QStringLiteral("account_balance"), kFundTone),
                 1);
    column->addWidget(metrics);

    column->addWidget(buildOverview());
    column->addWidget(buildGrandSplit());
    column->addWidget(buildPartnerSection());
    column->addStretch();
    scroll->setWidget(content);
    // Must come after buildPartnerSection(), which sets m_partnerList, the layout this fills.
    buildPartnerList();

    // The first loaded view fades in.
    if (!m_faded) {
        // Set once and never cleared, so only the first loaded view fades; later reloads appear at
        // once.
        m_faded = true;
        fadeIn(content, 350);
    }
    return scroll;
}

QWidget *DistributionsPage::buildHeader()
{
    auto *header = panel(QStringLiteral("distributionsHeader"), true);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(28, 24, 28, 24);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    QLabel *kicker =
        section::label(QStringLiteral("DULMORA FINANCE  /  DISTRIBUTIONS"), 11, QFont::Bold, theme::kAccent);
    titles->addWidget(kicker);
    titles->addWidget(section::label(QStringLiteral("Calcul des parts"), 28, QFont::Bold, theme::kWhite));
    QLabel *subtitle =
        section::label(QStringLiteral("Vue de controle des encaissements et des allocations economiques."), 13,
                       QFont::Normal, theme::kSlate400);
    // Long lines wrap in a narrow window rather than widening the page.
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(10);
    auto *exportButton = new QPushButton(theme::icon(QStringLiteral("picture_as_pdf"), 18, Qt::white),
                                         QStringLiteral("Exporter le rapport"), header);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setCursor(Qt::PointingHandCursor);
    exportButton->setFont(theme::font(13, QFont::DemiBold));
    exportButton->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 10px 18px; }"
            "QPushButton:hover { background: %2; }")
            .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent600)));
    // The export task is not kept; it reports through a snack bar or the report dialog.
    connect(exportButton, &QPushButton::clicked, this, [this] { exportDistributionReport(); });
    actions->addWidget(exportButton);
    auto *icons = new QHBoxLayout;
    icons->addStretch();
    // Each button is created with the header as parent, so all of them die with the header.
    const auto iconButton = [header](const QString &name, const QString &icon, const QString &tip) {
        auto *b = new QToolButton(header);
        b->setObjectName(name);
        b->setIcon(theme::icon(icon, 20, theme::kBorder));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(tip);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: none; border-radius: 10px; padding: 8px; }"
                           "QToolButton:hover { background: %2; }")
                .arg(theme::hex(theme::kSlate800), theme::hex(theme::kSlate700)));
        return b;
    };
    QToolButton *refresh = iconButton(QStringLiteral("refreshButton"), QStringLiteral("refresh"),
                                      QStringLiteral("Actualiser les calculs"));
    QToolButton *info = iconButton(QStringLiteral("methodButton"), QStringLiteral("info_outline"),
                                   QStringLiteral("Comprendre les règles"));
    // Same reload as the error view's retry button.
    connect(refresh, &QToolButton::clicked, this, [this] { m_model.load(); });
    connect(info, &QToolButton::clicked, this, &DistributionsPage::showMethodDialog);
    icons->addWidget(refresh);
    icons->addWidget(info);
    actions->addLayout(icons);
    row->addLayout(actions);
    return header;
}

QWidget *DistributionsPage::buildOverview()
{
    const Totals &t = m_model.totals();
    // The two panels stand side by side from 860 pixels; narrower, they stack in one column.
    auto *row = new AdaptiveRow(QStringLiteral("overviewPanels"), kPanelsSideBySideFrom, 1, 18);

    // Where each franc goes.
    auto *mix = panel(QStringLiteral("allocationPanel"), true);
    auto *mixRow = new QHBoxLayout(mix);
    mixRow->setContentsMargins(24, 22, 24, 22);
    mixRow->setSpacing(20);
    auto *mixTexts = new QVBoxLayout;
    mixTexts->setSpacing(6);
    mixTexts->addWidget(section::label(QStringLiteral("MIX DE DISTRIBUTION"), 11, QFont::Bold, theme::kAccent));
    QLabel *question = section::label(QStringLiteral("Ou va chaque franc ?"), 20, QFont::Bold, theme::kWhite);
    question->setWordWrap(true);
    mixTexts->addWidget(question);
    QLabel *count =
        section::label(QString::number(m_model.paymentCount()) + QStringLiteral(" encaissement(s) analyses"), 12,
                       QFont::Normal, theme::kSlate400);
    count->setObjectName(QStringLiteral("paymentCount"));
    count->setWordWrap(true);
    mixTexts->addWidget(count);
    mixTexts->addSpacing(10);
    // Amounts, colours and labels share one part index, so entry i of each describes the same
    // part.
    const PartAmounts amounts = partAmounts(t);
    for (int i = 0; i < kPartCount; ++i) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("mixLegend"));
        // The tooltip sits on the whole line; lineName gives up its own so this one shows over the
        // name as well.
        line->setToolTip(theme::plainTip(graphicLabel(i) + QStringLiteral(" · ") + distribution::money(amounts[i])));
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 3, 0, 3);
        lineRow->addWidget(square(partColours()[i]));
        lineRow->addWidget(lineName(graphicLabel(i), 13, QFont::Medium, theme::kSlate300), 1);
        lineRow->addWidget(amountText(distribution::money(amounts[i]), 13, theme::kWhite));
        mixTexts->addWidget(line);
    }
    mixTexts->addStretch();
    mixRow->addLayout(mixTexts, 1);
    auto *ringBox = new QWidget;
    // The box fixes the ring's size; the ring fills it through the zero-margin layout.
    ringBox->setFixedSize(int(kRingSide), int(kRingSide));
    ringBox->setToolTip(QStringLiteral("Survolez les segments pour lire les montants globaux"));
    auto *ringLayout = new QVBoxLayout(ringBox);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    ringLayout->addWidget(new AllocationRing(t, ringBox));
    mixRow->addWidget(ringBox, 0, Qt::AlignVCenter);
    // Stretch 5 against the checks' 3: side by side, the mix takes five eighths of the row.
    row->add(new HoverFrame(mix, QStringLiteral("Explorer le mix financier"), QMargins(4, 4, 4, 4)), 5);

    // The checks.
    auto *control = panel(QStringLiteral("controlPanel"));
    auto *controlColumn = new QVBoxLayout(control);
    controlColumn->setContentsMargins(22, 20, 22, 20);
    controlColumn->setSpacing(12);
    controlColumn->addWidget(captionText(QStringLiteral("CONTROLE DE COHERENCE")));
    int index = 0;
    for (const CheckLine &check : m_model.checks()) {
        auto *line = new QWidget;
        // The counter gives each line a distinct name: checkLine0, checkLine1, checkLine2.
        line->setObjectName(QStringLiteral("checkLine%1").arg(index++));
        line->setToolTip(theme::plainTip(check.label + QStringLiteral(" · ") + check.value));
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 2, 0, 2);
        lineRow->addWidget(lineName(check.label, 13, QFont::Medium, theme::kSlate700), 1);
        // One colour drives both the value and the icon: accent when passing, error red when not.
        const QColor colour = check.passes ? theme::kAccent : theme::kError600;
        QLabel *value = amountText(check.value, 13, colour);
        value->setObjectName(QStringLiteral("checkValue"));
        lineRow->addWidget(value);
        auto *icon = new theme::IconLabel(check.passes ? QStringLiteral("check_circle") : QStringLiteral("error"), 18,
                                          QColor(colour));
        icon->setObjectName(check.passes ? QStringLiteral("checkPasses") : QStringLiteral("checkFails"));
        lineRow->addWidget(icon);
        controlColumn->addWidget(line);
    }
    controlColumn->addWidget(divider());
    auto *lock = new QHBoxLayout;
    lock->addWidget(new theme::IconLabel(QStringLiteral("lock"), 16, theme::kMutedText));
    QLabel *local = section::label(QStringLiteral("Calcul local, lecture seule"), 12, QFont::Normal, theme::kMutedText);
    local->setWordWrap(true);
    lock->addWidget(local, 1);
    controlColumn->addLayout(lock);
    controlColumn->addStretch();
    row->add(new HoverFrame(control, QStringLiteral("Contrôles de cohérence"), QMargins(4, 4, 4, 4)), 3);
    return row;
}

QWidget *DistributionsPage::buildGrandSplit()
{
    const Totals &t = m_model.totals();
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("grandSplit"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        sectionHead(QStringLiteral("GRANDE REPARTITION GLOBALE"),
                    QStringLiteral("Le solde Brivane, puis sa ventilation juridique et operationnelle.")));
    auto *row = new AdaptiveRow(QStringLiteral("grandSplitPanels"), kPanelsSideBySideFrom, 1, 18);

    // The flow of the payments.
    auto *flow = panel(QStringLiteral("flowPanel"));
    auto *flowColumn = new QVBoxLayout(flow);
    flowColumn->setContentsMargins(22, 20, 22, 20);
    flowColumn->setSpacing(12);
    auto *flowHead = new QHBoxLayout;
    flowHead->addWidget(captionText(QStringLiteral("FLUX DU PAIEMENT")), 1);
    flowHead->addWidget(amountText(distribution::money(t.received), 15, theme::kText));
    flowColumn->addLayout(flowHead);
    const PartAmounts amounts = partAmounts(t);
    static const QStringList captions{QStringLiteral("Enveloppe opérationnelle"),
                                      QStringLiteral("Parts directes des membres"),
                                      QStringLiteral("Apporteur du partenaire"), QStringLiteral("Solde de l entité")};
    for (int i = 0; i < kPartCount; ++i) {
        // Nothing received gives a ratio of 0 instead of a division by zero; 250 out of 1000 gives
        // 0.25, shown as "25.0 %".
        const double ratio = t.received == 0 ? 0 : amounts[i] / t.received;
        const QString percent = toFixed(ratio * 100, 1) + QStringLiteral(" %");
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("flowRow"));
        line->setToolTip(theme::plainTip(ringLabel(i) + QStringLiteral(" · ") + percent + QStringLiteral(" · ")
                                         + distribution::money(amounts[i])));
        auto *lineColumn = new QVBoxLayout(line);
        lineColumn->setContentsMargins(0, 2, 0, 2);
        lineColumn->setSpacing(6);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(square(partColours()[i]), 0, Qt::AlignVCenter);
        auto *labels = new QVBoxLayout;
        labels->setSpacing(0);
        // The product-share line is set apart in the darker accent colour, as in its bar and
        // amount.
        const QColor strong = i == ProductShare ? theme::kAccent600 : theme::kText;
        labels->addWidget(lineName(ringLabel(i), 13, QFont::DemiBold, strong));
        labels->addWidget(nameText(captions[i], 11, QFont::Normal, theme::kMutedText));
        top->addLayout(labels, 1);
        top->addWidget(section::label(percent, 12, QFont::Medium, theme::kMutedText));
        top->addSpacing(10);
        top->addWidget(amountText(distribution::money(amounts[i]), 13, strong));
        lineColumn->addLayout(top);
        lineColumn->addWidget(new RatioBar(ratio, partColours()[i]));
        flowColumn->addWidget(line);
    }
    flowColumn->addStretch();
    row->add(new HoverFrame(flow, QStringLiteral("Explorer le flux global"), QMargins(4, 4, 4, 4)), 1);

    // The founders' split of the product share.
    auto *founders = panel(QStringLiteral("founderPanel"));
    auto *founderColumn = new QVBoxLayout(founders);
    founderColumn->setContentsMargins(22, 20, 22, 20);
    founderColumn->setSpacing(10);
    auto *founderHead = new QHBoxLayout;
    founderHead->addWidget(captionText(QStringLiteral("VENTILATION DU SOLDE BRIVANE")), 1);
    founderHead->addWidget(amountText(distribution::money(t.productShare), 15, theme::kAccent600));
    founderColumn->addLayout(founderHead);
    founderColumn->addWidget(section::label(QStringLiteral("Répartition selon les parts des fondateurs"), 12,
                                            QFont::Normal, theme::kMutedText));
    // Shared by the founder rows and the operating and fund rows, so all of them line up alike.
    const auto founderRow = [](QWidget *picture, const QString &name, const QString &caption, double amount) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("founderRow"));
        line->setToolTip(theme::plainTip(name + QStringLiteral(" · ") + distribution::money(amount)));
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 3, 0, 3);
        lineRow->setSpacing(12);
        lineRow->addWidget(picture);
        auto *labels = new QVBoxLayout;
        labels->setSpacing(0);
        labels->addWidget(lineName(name, 13, QFont::DemiBold, theme::kText));
        labels->addWidget(nameText(caption, 11, QFont::Normal, theme::kMutedText));
        lineRow->addLayout(labels, 1);
        QLabel *value = amountText(distribution::money(amount), 13, theme::kText);
        value->setObjectName(QStringLiteral("founderAmount"));
        lineRow->addWidget(value);
        return line;
    };
    // Founders appear in calculation order; their percent is shown without decimals, so 33.4 reads
    // "33 % des parts".
    for (const FounderShare &share : m_model.calculation().founders)
        founderColumn->addWidget(founderRow(avatar(share.founder, m_ctx.imagesFolder()), share.founder.fullName,
                                            toFixed(share.percent, 0) + QStringLiteral(" % des parts"),
                                            share.productPart));
    if (m_model.showsOperatingRows()) {
        founderColumn->addWidget(divider());
        QWidget *logo;
        // An empty logo address falls back to a plain accent square of the same 34-pixel size.
        if (!m_model.logoUrl().isEmpty()) {
            auto *picture = new RemotePicture(m_ctx.imagesFolder());
            picture->setFixedSize(34, 34);
            picture->setCornerRadius(10);
            picture->setFit(RemotePicture::Fit::Contain);
            picture->setBackground(theme::kSlate100);
            // The placeholder ignores the state it receives and always draws the same letter.
            picture->setPlaceholder([](QPainter &p, const QRectF &box, RemotePicture::State) {
                p.setPen(theme::kText);
                p.setFont(theme::font(14, QFont::Bold));
                p.drawText(box, Qt::AlignCenter, QStringLiteral("T"));
            });
            picture->setAddress(m_model.logoUrl());
            logo = picture;
        } else {
            auto *box = new QWidget;
            box->setFixedSize(34, 34);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->addWidget(square(theme::kAccent), 0, Qt::AlignCenter);
            logo = box;
        }
        // The caption is fixed text; the amount sums the operating parts of all founder shares.
        QWidget *operating = founderRow(logo, QStringLiteral("Taldrin LLC"), QStringLiteral("5 % de la part Brivane"),
                                        m_model.operatingCompanyTotal());
        operating->setObjectName(QStringLiteral("operatingRow"));
        founderColumn->addWidget(operating);
        auto *fundBox = new QWidget;
        fundBox->setFixedSize(34, 34);
        auto *fundLayout = new QVBoxLayout(fundBox);
        fundLayout->setContentsMargins(0, 0, 0, 0);
        fundLayout->addWidget(square(theme::kAccent, 10), 0, Qt::AlignCenter);
        QWidget *fund = founderRow(fundBox, QStringLiteral("Fonds propre"),
                                   QStringLiteral("Solde destiné à l entreprise"), t.enterpriseFund);
        fund->setObjectName(QStringLiteral("fundRow"));
        founderColumn->addWidget(fund);
    }
    founderColumn->addStretch();
    row->add(new HoverFrame(founders, QStringLiteral("Explorer la ventilation des fondateurs"), QMargins(4, 4, 4, 4)),
             1);
    column->addWidget(row);
    return section;
}

QWidget *DistributionsPage::buildPartnerSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("partnerSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(sectionHead(QStringLiteral("REPARTITION PAR PARTENAIRE"),
                                  QStringLiteral("Chaque encaissement conserve sa propre base de calcul.")));

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    auto *search = new QLineEdit(section);
    search->setObjectName(QStringLiteral("searchField"));
    theme::markFocusWithin(search);
    search->setPlaceholderText(QStringLiteral("Rechercher un partenaire ou une entreprise"));
    search->setFont(theme::font(13));
    search->setMinimumHeight(40);
    search->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 10px; padding: 0 8px; }"
                       "QLineEdit[focusWithin=\"true\"] { border-color: %2; }")
            .arg(theme::hex(theme::kBorder), theme::hex(theme::kAccent)));
    search->addAction(theme::icon(QStringLiteral("search"), 18, theme::kMutedText), QLineEdit::LeadingPosition);
    // Set before textChanged is connected, so restoring the model's text does not call back into
    // setSearchText.
    search->setText(m_model.searchText());
    auto *clear =
        search->addAction(theme::icon(QStringLiteral("close"), 18, theme::kMutedText), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setToolTip(QStringLiteral("Effacer la recherche"));
    // The clear action is visible only while there is text to clear.
    clear->setVisible(!m_model.searchText().isEmpty());
    // Clearing emits textChanged with an empty value, which hides the action and resets the
    // model's search.
    connect(clear, &QAction::triggered, search, [search] { search->clear(); });
    connect(search, &QLineEdit::textChanged, this, [this, clear](const QString &value) {
        clear->setVisible(!value.isEmpty());
        m_model.setSearchText(value);
    });
    toolbar->addWidget(search, 1);
    m_search = search;

    auto *chip = new QPushButton(theme::icon(QStringLiteral("shield"), 16, theme::kError600),
                                 QStringLiteral("Anomalies"), section);
    chip->setObjectName(QStringLiteral("anomaliesChip"));
    chip->setCheckable(true);
    // Checked before toggled is connected, so restoring the state does not call back into the
    // model.
    chip->setChecked(m_model.anomaliesOnly());
    chip->setCursor(Qt::PointingHandCursor);
    chip->setToolTip(QStringLiteral("Afficher uniquement les distributions invalides"));
    chip->setMinimumHeight(40);
    chip->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: white; border: 1px solid %1; border-radius: 20px; padding: 0 16px; color: %2; }"
            "QPushButton:checked { background: %3; border-color: %4; color: %5; }")
            .arg(theme::hex(theme::kBorder), theme::hex(theme::kSlate700), theme::hex(theme::kError50),
                 theme::hex(theme::kError300), theme::hex(theme::kError700)));
    connect(chip, &QPushButton::toggled, this, [this](bool on) { m_model.setAnomaliesOnly(on); });
    toolbar->addWidget(chip);

    // Left empty here; applyFilter() writes the count once the cards are built.
    auto *count = section::label(QString(), 13, QFont::Bold, theme::kSlate700, section);
    count->setObjectName(QStringLiteral("visibleCount"));
    count->setToolTip(QStringLiteral("Nombre de partenaires affiches"));
    toolbar->addWidget(count);
    m_count = count;
    column->addLayout(toolbar);

    auto *list = new QWidget(section);
    list->setObjectName(QStringLiteral("partnerList"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 6, 0, 0);
    listLayout->setSpacing(12);
    // buildMoreCards() and applyFilter() do nothing until this layout is set.
    m_partnerList = listLayout;
    column->addWidget(list);
    return section;
}

void DistributionsPage::buildPartnerList()
{
    QWidget *owner = m_partnerList->parentWidget();
    m_cards.clear();
    // Created once per list and added first; cards are inserted before it, so it always stays
    // last.
    auto *empty = new QWidget(owner);
    empty->setObjectName(QStringLiteral("emptyBox"));
    empty->setAttribute(Qt::WA_StyledBackground);
    empty->setStyleSheet(
        QStringLiteral("QWidget#emptyBox { background: white; border: 1px dashed %1; border-radius: 16px; }")
            .arg(theme::hex(theme::kSlate300)));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(24, 32, 24, 32);
    QLabel *message = section::label(QStringLiteral("Aucun partenaire ou paiement enregistre."), 14, QFont::Medium,
                                     theme::kMutedText, empty);
    message->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(message);
    m_partnerList->addWidget(empty);
    m_empty = empty;
    // The first step builds kFirstCards cards; the rest follow in smaller steps.
    buildMoreCards(kFirstCards);
}

void DistributionsPage::buildMoreCards(int count)
{
    if (!m_partnerList)
        return;
    QWidget *owner = m_partnerList->parentWidget();
    const auto &partners = m_model.calculation().partners;
    // The end index is capped by the partner count: with 3 cards built, a step of 20 and 10
    // partners, cards 3 to 9 are built.
    const qsizetype end = qMin(partners.size(), m_cards.size() + count);
    for (qsizetype i = m_cards.size(); i < end; ++i) {
        auto *card = new PartnerCard(partners.at(i), m_model, owner);
        // Each card takes the current filter as it is made, so a search typed between steps
        // applies to later cards too.
        card->setVisible(m_model.isVisible(partners.at(i)));
        // Before the empty box, which stays last.
        m_partnerList->insertWidget(m_partnerList->count() - 1, card);
        m_cards.append(card);
    }
    // Runs after every step, so the count and the empty box keep up as the list grows.
    applyFilter();
    // A long list goes on in steps, so that the window answers meanwhile.
    if (m_cards.size() < partners.size())
        QTimer::singleShot(0, owner, [this] { buildMoreCards(kCardsPerStep); });
}

void DistributionsPage::applyFilter()
{
    if (!m_partnerList)
        return;
    // The cards stay built (and opened ones stay open); the search and the
    // filter only show and hide them.
    const auto &partners = m_model.calculation().partners;
    // Card i shows partner i because cards are built in order from index 0; the loop stays within
    // both lists.
    for (qsizetype i = 0; i < m_cards.size() && i < partners.size(); ++i)
        m_cards.at(i)->setVisible(m_model.isVisible(partners.at(i)));
    if (m_empty)
        m_empty->setVisible(m_model.visiblePartners().isEmpty());
    if (m_count)
        m_count->setText(m_model.countText());
}

QCoro::Task<void> DistributionsPage::exportDistributionReport()
{
    // The export can outlast the page, so its survival is checked before any widget is touched.
    QPointer<DistributionsPage> self(this);
    QString path;
    try {
        path = co_await m_model.exportReport();
    } catch (const std::exception &e) {
        // The failure notice appears only while the page still exists.
        if (self)
            theme::showSnackBar(this, QStringLiteral("Échec de l export PDF : ") + errorText(e), theme::Notice::Error);
        co_return;
    }
    if (!self)
        co_return;
    auto *dialog = new DialogSheet(this, QStringLiteral("Rapport exporté"), 500);
    dialog->setObjectName(QStringLiteral("reportDialog"));
    // The sheet deletes itself on close, so repeated exports leave no dialogs behind.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLabel *where =
        dialog->addText(QStringLiteral("Le rapport complet a été enregistré ici :\n") + path, theme::kSlate700);
    where->setObjectName(QStringLiteral("reportPath"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton *close =
        dialog->addButton(QStringLiteral("Fermer"), DialogSheet::ButtonStyle::Text, DialogSheet::kDismissed);
    close->setObjectName(QStringLiteral("closeReport"));
    // Opening leaves the dialog up, so the path stays readable.
    // A viewer that does not start is told over the dialog.
    QPushButton *open = dialog->addButton(QStringLiteral("Ouvrir le PDF"), DialogSheet::ButtonStyle::Filled, -1);
    open->setObjectName(QStringLiteral("openReport"));
    const QPointer<QWidget> anchor(dialog);
    // The connection's context is the dialog, so the handler goes away with it.
    connect(open, &QPushButton::clicked, dialog, [anchor, path] { section::openSavedFile(anchor, path); });
    dialog->open();
}

void DistributionsPage::showMethodDialog()
{
    // Opened fresh on each click and deleted on close, like the report dialog.
    auto *dialog = new DialogSheet(this, QStringLiteral("Methode de calcul"), 560);
    dialog->setObjectName(QStringLiteral("methodDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(QStringLiteral("Cette page lit les paiements partenaires et recalcule les allocations en memoire. "
                                   "Aucune donnée n est modifiée."),
                    theme::kSlate700);
    const QList<QStringList> steps{
        {"01", "Base", "Chaque paiement effectivement recu"},
        {"02", "Distribution",
         "20 % realisation, 30 % pour Brivane, 5 % par fondateur, introduction selon le premier paiement"},
        {"03", "Reste", "Tout le solde revient a Brivane"},
        {"04", "Ventilation", "La part Brivane est repartie selon les parts des fondateurs"},
    };
    for (const QStringList &step : steps) {
        auto *line = new QLabel(dialog);
        line->setObjectName(QStringLiteral("methodStep"));
        line->setWordWrap(true);
        line->setTextFormat(Qt::RichText);
        line->setText(
            QStringLiteral("<span style=\"color:%1;font-weight:700\">%2</span>&nbsp;&nbsp;<b>%3</b>&nbsp;&nbsp;%4")
                .arg(theme::hex(theme::kAccent), step[0], step[1].toHtmlEscaped(), step[2].toHtmlEscaped()));
        line->setFont(theme::font(13));
        dialog->body()->addWidget(line);
    }
    // The close button ends the sheet with QDialog::Accepted.
    dialog->addButton(QStringLiteral("Fermer"), DialogSheet::ButtonStyle::Text, QDialog::Accepted)
        ->setObjectName(QStringLiteral("closeMethod"));
    dialog->open();
}
