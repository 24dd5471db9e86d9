/*
 * Builds the dashboard's painted widgets: figure tiles drawn wholly in paintEvent with an entrance
 * and a hover animation, panels that paint their own layered shadow behind a layout of title,
 * subtitle and content, a centred legend row, and the shell that stacks a header band, the figures
 * and two rows of panels inside a scroll area. A tile caches its value layout per width, because
 * it repaints on every animation frame. The shell fades in once, on first show, through a veil
 * laid over the viewport. It swaps figure grids by fading out a grabbed picture of the old grid.
 * The period and refresh callbacks come from the caller and are called only when they are
 * non-empty.
 */
#include "dashboard/dashboard_visuals.h"

#include "kit/choice_box.h"
#include "kit/fade_veil.h"
#include "kit/motion.h"
#include "kit/theme.h"
#include "rules/dashboard_figures.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QColor &kGreen = theme::kAccent;
const QColor &kDarkGreen = theme::kAccent700;
const QColor &kRed = theme::kError;
const QColor &kGrey = theme::kMutedText;
// The near-black of the greeting header.
const QColor kHeaderBackground(0x0B, 0x0F, 0x14);
const QColor &kLine = theme::kHairline;
// One layer of a panel's soft shadow.
const QColor kPanelShadowLayer = theme::withAlpha(theme::kText, 5 / 255.0);

} // namespace

// ---------------------------------------------------------------- metric

DashboardMetric::DashboardMetric(const QString &label, const QString &valueText, const QString &icon,
                                 const QColor &colour, const QString &caption, const QString &comparison,
                                 int entranceMs, QWidget *parent)
    : QWidget(parent), m_label(label), m_value(valueText), m_icon(icon), m_colour(colour), m_caption(caption),
      m_comparison(comparison)
{
    setObjectName(QStringLiteral("dashboardMetric"));
    setFixedHeight(kHeight);
    setMinimumWidth(150);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // m_entrance starts at 0, so the tile is invisible until this animation runs; paintEvent uses
    // the value both as the opacity and as the slide offset.
    m_entranceAnimation = motion::animation(this, entranceMs, [this](double v) {
        m_entrance = v;
        update();
    });
    // enterEvent and leaveEvent run this with true and false, and paintEvent reads m_hover for the
    // scale and the shadow depth.
    m_hoverAnimation = motion::animation(
        this, 220,
        [this](double v) {
            m_hover = v;
            update();
        },
        QEasingCurve::Linear);
    m_entranceAnimation->start();
}

DashboardMetric::~DashboardMetric() = default;

// A comparison such as "-3 %" gives red; any other text, including "+3 %" or an empty one, gives
// dark green.
QColor DashboardMetric::chipColour() const { return m_comparison.startsWith(u'-') ? kRed : kDarkGreen; }

void DashboardMetric::enterEvent(QEnterEvent *event)
{
    motion::run(m_hoverAnimation, true);
    QWidget::enterEvent(event);
    // The caption after the pointer has rested a moment.
    QTimer::singleShot(350, this, [this] {
        if (underMouse())
            QToolTip::showText(QCursor::pos(), m_caption, this);
    });
}

void DashboardMetric::leaveEvent(QEvent *event)
{
    motion::run(m_hoverAnimation, false);
    QWidget::leaveEvent(event);
}

bool DashboardMetric::event(QEvent *event)
{
    // The caption shows on the tile's own delay, not the style's.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QWidget::event(event);
}

void DashboardMetric::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Opacity and slide both follow m_entrance, so everything painted below fades in together.
    p.setOpacity(m_entrance);
    // The 6 px inset leaves room for the shadow rings and for the 3% growth on hover.
    const QRectF full = QRectF(rect()).adjusted(6, 6, -6, -6);
    // The tile slides up into place: at m_entrance 0.5 it is drawn 8 px low, and at 1 it is drawn
    // in place.
    p.translate(0, 16 * (1 - m_entrance));
    // Hover: the tile grows from its centre and its shadow deepens.
    const qreal scale = 1 + 0.03 * m_hover;
    // Translating to the centre, scaling and translating back makes the growth even on every side:
    // a 188 px card is 193.64 px wide at full hover.
    p.translate(full.center());
    p.scale(scale, scale);
    p.translate(-full.center());

    QPainterPath card;
    card.addRoundedRect(full, 14, 14);
    // Three rings are drawn, outermost first, each i px larger with radius 14 + i. Their alpha
    // goes from 0.04 to 0.10 and they drop 2 px as m_hover reaches 1. Where rings overlap, the
    // alpha adds up, so the shadow is darkest next to the card.
    for (int i = 3; i >= 1; --i) {
        QColor shadow = m_colour;
        shadow.setAlphaF(0.04 + 0.06 * m_hover);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(full.adjusted(-i, -i + 2 * m_hover, i, i + 2 * m_hover), 14 + i, 14 + i);
    }
    QColor tint = m_colour;
    tint.setAlphaF(0.06);
    // An opaque white fill with the border comes first, then a 6% tint of the tile colour on top,
    // so the card reads as tinted white and does not let the page show through.
    p.setBrush(Qt::white);
    p.setPen(QPen(theme::kBorder, 1));
    p.drawPath(card);
    p.setBrush(tint);
    p.setPen(Qt::NoPen);
    p.drawPath(card);

    const qreal left = full.left() + 14;
    // The short bar and the icon square.
    p.setBrush(m_colour);
    p.drawRoundedRect(QRectF(left, full.top() + 12, 28, 4), 2, 2);
    const QRectF square(left, full.top() + 24, 34, 34);
    p.setBrush(Qt::white);
    p.setPen(QPen(theme::kBorder, 1));
    p.drawRoundedRect(square, 9, 9);
    p.setFont(theme::iconFont(20));
    p.setPen(m_colour);
    p.drawText(square, Qt::AlignCenter, theme::iconText(m_icon));

    // The text room is the card width less 14 px of padding on each side, the same room labelFits
    // measures.
    const qreal width = full.width() - 28;
    // The size is the largest from 11 px down to 9 px that holds the label whole; past that,
    // elidedText cuts it.
    p.setFont(theme::font(labelPixelSize(int(width)), QFont::DemiBold));
    p.setPen(kGrey);
    const QFontMetrics labelMetrics(p.font());
    p.drawText(QRectF(left, full.top() + 64, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
               labelMetrics.elidedText(m_label.toUpper(), Qt::ElideRight, int(width)));

    // The chip at the right of the value; when the value does not fit
    // beside it, the chip goes up beside the icon and the value takes the
    // whole line.
    const ValueLayout fit = valueLayout(int(full.width()));
    p.setFont(theme::font(10, QFont::Bold));
    const qreal chipWidth = fit.chipWidth;
    // Beside the value, the 22 px chip sits at 90 px, inside the 30 px value line that starts at
    // 86. Otherwise it moves to 30 px, beside the icon square that spans 24 to 58.
    const QRectF chip = fit.chipBesideValue ? QRectF(full.right() - 14 - chipWidth, full.top() + 90, chipWidth, 22)
                                            : QRectF(full.right() - 14 - chipWidth, full.top() + 30, chipWidth, 22);
    // The background uses the lighter green at 10% alpha, while the text uses chipColour's darker
    // green for contrast.
    QColor chipBack = m_comparison.startsWith(u'-') ? kRed : kGreen;
    chipBack.setAlphaF(0.10);
    p.setPen(Qt::NoPen);
    p.setBrush(chipBack);
    p.drawRoundedRect(chip, 11, 11);
    p.setPen(chipColour());
    p.drawText(chip, Qt::AlignCenter, m_comparison);

    p.setFont(theme::font(fit.valuePixelSize, QFont::Bold));
    p.setPen(theme::kText);
    const QFontMetrics valueMetrics(p.font());
    p.drawText(QRectF(left, full.top() + 86, fit.valueWidth, 30), Qt::AlignLeft | Qt::AlignVCenter,
               valueMetrics.elidedText(m_value, Qt::ElideRight, fit.valueWidth));
    // Emitted at the end of every paint, so on every animation frame as well, with the entrance
    // progress of that frame.
    Q_EMIT painted(m_entrance);
}

DashboardMetric::ValueLayout DashboardMetric::valueLayout(int cardWidth) const
{
    // Beside the chip at 17 px down to 14 px; else alone on its line from
    // 17 px down to 11 px, cut only when even that does not hold it.
    if (cardWidth == m_fitWidth)
        return m_fit;
    m_fitWidth = cardWidth;
    ValueLayout &fit = m_fit;
    fit = ValueLayout();
    // Chip width is the comparison's advance at 10 px bold plus 12 px, 6 px on each side.
    fit.chipWidth = QFontMetrics(theme::font(10, QFont::Bold)).horizontalAdvance(m_comparison) + 12;
    const int inner = cardWidth - 28;
    const auto widthAt = [this](int px) {
        return QFontMetrics(theme::font(px, QFont::Bold)).horizontalAdvance(m_value);
    };
    // Room beside the chip leaves an 8 px gap. Example: a 188 px card gives inner 160; a 40 px
    // chip gives beside 112. If the value measures 120 px at 17 px and 110 px at 16 px, it is
    // placed at 16 px.
    const int beside = inner - fit.chipWidth - 8;
    for (int px = kValuePixelSize; px >= 14; --px) {
        if (widthAt(px) <= beside) {
            fit.valuePixelSize = px;
            fit.valueWidth = beside;
            return fit;
        }
    }
    // Nothing from 17 px to 14 px fit beside the chip, so the chip moves up and the value takes
    // the whole inner width.
    fit.chipBesideValue = false;
    fit.valueWidth = inner;
    // The loop stops at the first size that fits. If none fits, valuePixelSize stays at 11, the
    // last size tried, and paintEvent elides the value to inner.
    for (int px = kValuePixelSize; px >= 11; --px) {
        fit.valuePixelSize = px;
        if (widthAt(px) <= inner)
            break;
    }
    return fit;
}

int DashboardMetric::labelPixelSize(int room) const
{
    // From 11 px down to 9 px, the first size that holds the label whole.
    const QString label = m_label.toUpper();
    // Only 11 px and 10 px are measured; 9 px is returned without measuring, even when the label
    // still overflows.
    for (int px = kLabelPixelSize; px > kSmallestLabelPixelSize; --px) {
        if (QFontMetrics(theme::font(px, QFont::DemiBold)).horizontalAdvance(label) <= room)
            return px;
    }
    return kSmallestLabelPixelSize;
}

bool DashboardMetric::labelFits() const
{
    // Room is the width less the 6 px inset on each side and the 14 px padding on each side,
    // matching paintEvent's width.
    const int room = width() - 12 - 28;
    // False only when even 9 px overflows, which is when the painted label is elided.
    return QFontMetrics(theme::font(labelPixelSize(room), QFont::DemiBold)).horizontalAdvance(m_label.toUpper())
           <= room;
}

bool DashboardMetric::valueFits() const
{
    // width() - 12 equals paintEvent's full.width(), so this reads the same cached layout the last
    // paint used.
    const ValueLayout fit = valueLayout(width() - 12);
    return QFontMetrics(theme::font(fit.valuePixelSize, QFont::Bold)).horizontalAdvance(m_value) <= fit.valueWidth;
}

// ----------------------------------------------------------------- panel

DashboardPanel::DashboardPanel(const QString &title, const QString &subtitle, QWidget *content, bool header,
                               QWidget *parent)
    : QWidget(parent), m_title(title), m_content(content)
{
    setObjectName(QStringLiteral("dashboardPanel"));
    m_column = new QVBoxLayout(this);
    // Room around the card for its painted shadow.
    m_column->setContentsMargins(18 + kShadow, 16 + kShadow, 18 + kShadow, 16 + kShadow + 2);
    m_column->setSpacing(4);
    if (header) {
        auto *heading = new QLabel(title.toUpper(), this);
        // Plain text, so a title containing markup characters shows literally.
        heading->setTextFormat(Qt::PlainText);
        heading->setObjectName(QStringLiteral("panelTitle"));
        QFont f = theme::font(12, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        heading->setFont(f);
        heading->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(theme::kAccent700)));
        auto *sub = new QLabel(subtitle, this);
        sub->setTextFormat(Qt::PlainText);
        sub->setFont(theme::font(13));
        sub->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(theme::kMutedText)));
        m_column->addWidget(heading);
        m_column->addWidget(sub);
        m_column->addSpacing(10);
    }
    // The content goes last, below the header when there is one; the layout reparents it into the
    // panel.
    m_column->addWidget(content);
}

void DashboardPanel::paintEvent(QPaintEvent *)
{
    // A soft shadow of a few translucent layers, then the white card: a
    // blur effect over the whole panel would cost more than the panel.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset by kShadow on each side, plus 2 px at the bottom for the downward shadow
    // offset.
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow - 2);
    p.setPen(Qt::NoPen);
    // With kShadow 4, four same-colour rings are drawn, each shifted 2 px down. Their 5/255 alphas
    // stack, so the shadow is densest where all four overlap next to the card.
    for (int i = kShadow; i >= 1; --i) {
        p.setBrush(kPanelShadowLayer);
        p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 16 + i, 16 + i);
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(theme::kBorder, 1));
    p.drawRoundedRect(card, 16, 16);
}

void DashboardPanel::setContent(QWidget *content)
{
    // The new content takes the old one's place in the column. deleteLater lets the old widget
    // finish any event it is handling before it goes.
    m_column->replaceWidget(m_content, content);
    m_content->deleteLater();
    m_content = content;
}

QWidget *makeLegend(const QList<std::pair<QColor, QString>> &entries, QWidget *parent)
{
    // Stretches at both ends centre the entries; with no entries the row holds only the stretches.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(16);
    layout->addStretch();
    for (const auto &[colour, text] : entries) {
        auto *dot = new QLabel(row);
        dot->setTextFormat(Qt::PlainText);
        // A 10 px square with a 5 px radius gives a filled circle in the entry's colour.
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px; border: none;").arg(colour.name()));
        auto *label = new QLabel(text, row);
        label->setTextFormat(Qt::PlainText);
        label->setFont(theme::font(12));
        label->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(theme::kMutedText)));
        auto *pair = new QHBoxLayout;
        pair->setSpacing(6);
        pair->addWidget(dot);
        pair->addWidget(label);
        layout->addLayout(pair);
    }
    layout->addStretch();
    return row;
}

// ----------------------------------------------------------------- shell

DashboardShell::DashboardShell(const QString &title, const QString &greeting, const QString &dateText,
                               const QString &periodLabel, std::function<void(const QString &)> onPeriod,
                               std::function<void()> onRefresh, QWidget *figures, DashboardPanel *flow,
                               DashboardPanel *outflow, DashboardPanel *assistant, DashboardPanel *activity,
                               QWidget *parent)
    : QWidget(parent), m_figures(figures)
{
    setObjectName(QStringLiteral("dashboardShell"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // With widgetResizable and no horizontal bar, the body always takes the viewport's width, so
    // the rows shrink rather than scroll sideways.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // Created without a parent; setWidget reparents it into the scroll area's viewport, which
    // showEvent reaches through m_body->parentWidget().
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("dashboardBody"));
    // The id selector limits the white background to the body itself, so its children do not
    // inherit it.
    m_body->setStyleSheet(QStringLiteral("#dashboardBody { background: white; }"));
    scroll->setWidget(m_body);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(20);

    // Header band.
    auto *header = new QWidget(m_body);
    header->setObjectName(QStringLiteral("dashboardHeader"));
    // Without this attribute, a plain QWidget would not paint its stylesheet background.
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(
        QStringLiteral("#dashboardHeader { background: %1; border-radius: 18px; }").arg(theme::hex(kHeaderBackground)));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 22, 24, 22);
    headerRow->setSpacing(16);
    auto *accent = new QLabel(header);
    accent->setTextFormat(Qt::PlainText);
    accent->setFixedSize(5, 64);
    accent->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(theme::hex(theme::kAccent)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *caption = new QLabel(QStringLiteral("TABLEAU DE BORD"), header);
    caption->setTextFormat(Qt::PlainText);
    QFont capFont = theme::font(11, QFont::Bold);
    capFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    caption->setFont(capFont);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kAccent)));
    m_title = new QLabel(title, header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    m_title->setFont(theme::font(28, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    // With no greeting, only the date shows; otherwise the text is greeting, a spaced bullet, then
    // the date.
    m_subtitle = new QLabel(greeting.isEmpty() ? dateText : greeting + QStringLiteral("  \u2022  ") + dateText, header);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(theme::font(14));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kSlate300)));
    texts->addWidget(caption);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_period = new QComboBox(header);
    m_period->setObjectName(QStringLiteral("periodSelector"));
    m_period->addItems(dashboard::periodLabels());
    // On a non-editable combo box, this selects the item only if the label is among periodLabels;
    // otherwise the current item stays.
    m_period->setCurrentText(periodLabel);
    m_period->setCursor(Qt::PointingHandCursor);
    m_period->setMinimumWidth(170);
    m_period->setFont(theme::font(14));
    ChoiceBoxLook look;
    look.background = theme::kGray900;
    look.text = Qt::white;
    look.border = theme::kGray800;
    look.arrow = theme::kSlate300;
    look.radius = 10;
    look.padding = QMargins(12, 8, 10, 8);
    styleChoiceBox(m_period, look);
    // textActivated fires only on a user's choice, never on setCurrentText, so building the shell
    // does not call onPeriod. An empty label or an empty callback is ignored.
    connect(m_period, &QComboBox::textActivated, this, [onPeriod](const QString &label) {
        if (!label.isEmpty() && onPeriod)
            onPeriod(label);
    });
    auto *refresh = new QToolButton(header);
    refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    refresh->setToolTip(QStringLiteral("Actualiser"));
    refresh->setIcon(theme::icon(QStringLiteral("refresh_rounded"), 22, Qt::white));
    refresh->setIconSize(QSize(22, 22));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2;"
                                          " border-radius: 10px; padding: 8px; }"
                                          "QToolButton:hover { background: %2; }")
                               .arg(theme::hex(theme::kGray900), theme::hex(theme::kGray800)));
    connect(refresh, &QToolButton::clicked, this, [onRefresh] {
        if (onRefresh)
            onRefresh();
    });
    m_refresh = refresh;
    headerRow->addWidget(accent);
    // The stretch of 1 on the texts pushes the selector and the button to the right edge.
    headerRow->addLayout(texts, 1);
    headerRow->addWidget(m_period, 0, Qt::AlignVCenter);
    headerRow->addWidget(refresh, 0, Qt::AlignVCenter);
    // The header is the column's item 0 and the figures item 1; setNotice inserts at 1, between
    // them.
    m_column->addWidget(header);

    m_column->addWidget(figures);

    auto *chartsRow = new QHBoxLayout;
    chartsRow->setSpacing(20);
    // With stretch 2 against 1, flow gets about two thirds of the row's width after the 20 px
    // spacing. AlignTop lets each panel keep its own height.
    chartsRow->addWidget(flow, 2, Qt::AlignTop);
    chartsRow->addWidget(outflow, 1, Qt::AlignTop);
    m_column->addLayout(chartsRow);

    auto *lowerRow = new QHBoxLayout;
    lowerRow->setSpacing(20);
    if (assistant)
        lowerRow->addWidget(assistant, 1);
    // With no assistant, activity takes the whole lower row.
    lowerRow->addWidget(activity, 1);
    m_column->addLayout(lowerRow);
    // The trailing stretch keeps the rows at the top when the viewport is taller than the content.
    m_column->addStretch();
}

DashboardShell::~DashboardShell() = default;

QString DashboardShell::title() const { return m_title->text(); }
QString DashboardShell::subtitle() const { return m_subtitle->text(); }

void DashboardShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_shown makes the fade happen on the first show only; later shows just pass through.
    if (m_shown)
        return;
    m_shown = true;
    // Fades in once, when first shown: the body is opaque and the scroll
    // area's background is behind it, so a veil of that background over it
    // thinning out shows what fading the body itself would, without
    // drawing the whole body into an image of the window's size at each
    // step (the first such image alone was about a thousand fresh pages of
    // memory).
    QWidget *viewport = m_body->parentWidget();
    // The veil takes the viewport's own background colour, so fully covered it looks like the
    // empty page.
    auto *veil = new FadeVeil(viewport->palette().color(viewport->backgroundRole()), viewport);
    veil->raise();
    veil->show();
    // The veil is a child of the viewport, so the lambda checks the guard and stops touching the
    // veil once it is deleted.
    QPointer<FadeVeil> guard(veil);
    auto *fade = motion::animation(this, kFadeInMs, [guard](double v) {
        if (guard)
            guard->setCover(1 - v);
    });
    // On finish, both the veil and the animation delete themselves. If the shell is destroyed
    // mid-fade, the animation goes with it as its child.
    connect(fade, &QVariantAnimation::finished, veil, &QObject::deleteLater);
    connect(fade, &QVariantAnimation::finished, fade, &QObject::deleteLater);
    fade->start();
}

void DashboardShell::setNotice(QWidget *notice)
{
    // m_notice is a QPointer, so a notice deleted elsewhere reads as null here and is not removed
    // again.
    if (m_notice) {
        m_column->removeWidget(m_notice);
        m_notice->deleteLater();
    }
    m_notice = notice;
    if (notice)
        m_column->insertWidget(1, notice);
}

void DashboardShell::replaceFigures(QWidget *figures)
{
    QWidget *old = m_figures;
    // The old grid's picture fades out above the new grid as it fades in.
    auto *ghost = new QLabel(m_body);
    ghost->setTextFormat(Qt::PlainText);
    ghost->setPixmap(old->grab());
    ghost->setGeometry(old->geometry());
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The grab above is taken before the swap, and deleteLater removes the old grid only after
    // control returns to the event loop.
    m_column->replaceWidget(old, figures);
    old->deleteLater();
    m_figures = figures;
    auto *ghostEffect = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(ghostEffect);
    ghost->show();
    ghost->raise();
    // The animation is owned by the ghost. Deleting the ghost at the end of the kCrossFadeMs fade
    // also removes the effect and the animation.
    auto *fadeOut = new QPropertyAnimation(ghostEffect, "opacity", ghost);
    fadeOut->setDuration(kCrossFadeMs);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    connect(fadeOut, &QPropertyAnimation::finished, ghost, &QObject::deleteLater);
    fadeOut->start();
}
