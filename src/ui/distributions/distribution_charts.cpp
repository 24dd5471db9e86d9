/*
 * Draws the distributions page's charts from the figures module, reading totals or a payment
 * without changing them. AllocationRing paints one arc per part with an amount above zero. It
 * finds the part under the pointer with ringPartAt, dims the others and rewrites its tooltip.
 * PaymentGraphic lays out a header, a bar of GraphicSegments weighted by barWeight, and a
 * GraphicLegend for every part. On its first show, one entrance animation drives every segment's
 * progress from 0 to 1. Each segment runs its own hover animation through animateTowards from the
 * hover module.
 */
#include "distributions/distribution_charts.h"

#include "distributions/distribution_hover.h"
#include "distributions/distributions_model.h"
#include "base/formatting.h"
#include "kit/theme.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

#include <numbers>

using namespace distribution;

namespace {
// The legend's text.
const QColor &kLegendText = theme::kSlate600;
} // namespace

// ---------------------------------------------------------------- ring

AllocationRing::AllocationRing(const Totals &totals, QWidget *parent) : QWidget(parent), m_totals(totals)
{
    setObjectName(QStringLiteral("allocationRing"));
    // The fixed square matches sizeHint, so the paint geometry can assume kRingSide on both axes.
    setFixedSize(int(kRingSide), int(kRingSide));
    // Mouse tracking delivers moves with no button pressed, which the hover detection needs.
    setMouseTracking(true);
    setToolTip(hoverText());
    // The delay filter swallows Qt's own tooltip event and shows the tooltip after 180 ms instead.
    setTooltipDelay(this, 180);
}

QString AllocationRing::hoverText() const
{
    if (!m_hovered)
        return QStringLiteral("Survolez un segment pour explorer la répartition globale");
    // The amounts are recomputed from the stored totals and indexed by the hovered part.
    const double amount = partAmounts(m_totals)[*m_hovered];
    return ringLabel(*m_hovered) + QStringLiteral(" · ") + distribution::money(amount);
}

void AllocationRing::setHovered(std::optional<int> part)
{
    // Moving within one part changes nothing, so the tooltip and paint are not redone on every
    // move.
    if (part == m_hovered)
        return;
    m_hovered = part;
    setToolTip(hoverText());
    // An already visible tooltip is shown again at the cursor so its text changes at once instead
    // of keeping the previous part.
    if (QToolTip::isVisible() && underMouse())
        QToolTip::showText(QCursor::pos(), hoverText(), this);
    update();
}

void AllocationRing::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    setHovered(ringPartAt(pos.x(), pos.y(), partAmounts(m_totals), m_totals.received));
    QWidget::mouseMoveEvent(event);
}

void AllocationRing::leaveEvent(QEvent *event)
{
    // Leaving clears the hover, so every part returns to full colour and the tooltip to the
    // invitation.
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void AllocationRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = kRingSide;
    const QPointF c(side / 2, side / 2);
    const qreal r = side / 2 - 16;
    // The ring keeps a 16 px margin and a pen 12% of the side. For a side of 190, r = 79 and w =
    // 22.8.
    const qreal w = 0.12 * side;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);

    p.setPen(QPen(theme::kSlate700, w));
    p.setBrush(Qt::NoBrush);
    // The full circle is drawn first as a track, so any share not covered by a part shows in
    // slate.
    p.drawEllipse(circle);

    // With nothing received, the base becomes 1 to avoid dividing by zero.
    const double base = m_totals.received == 0 ? 1.0 : m_totals.received;
    const PartAmounts amounts = partAmounts(m_totals);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a
    // degree; the parts start at the top and turn clockwise.
    double start = 90.0;
    for (int i = 0; i < kPartCount; ++i) {
        // Written as !(x > 0) so zero, negative and NaN amounts are all skipped.
        if (!(amounts[i] > 0))
            continue;
        // 250 of 1000 received gives 90°. Starting at 90 (the top), that arc ends at 0 (three
        // o'clock), where the next part starts.
        const double sweep = 360.0 * amounts[i] / base;
        QColor colour = partColours()[i];
        // While any part is hovered, the others drop to 22% opacity. With none hovered, all keep
        // their full colour.
        if (m_hovered && *m_hovered != i)
            colour.setAlphaF(0.22);
        const bool hovered = m_hovered && *m_hovered == i;
        // The hovered arc is 7 px thicker. The flat cap makes each arc end exactly at its
        // boundary, without rounded overlap.
        p.setPen(QPen(colour, hovered ? w + 7 : w, Qt::SolidLine, Qt::FlatCap));
        // The negative span makes Qt draw clockwise.
        p.drawArc(circle, int(std::lround(start * 16)), -int(std::lround(sweep * 16)));
        start -= sweep;
    }

    QFont centre = theme::font(24, QFont::Bold);
    p.setFont(centre);
    p.setPen(Qt::white);
    const QFontMetricsF fm(centre);
    const QString percent = ringCentreText(m_totals);
    p.drawText(QRectF(0, c.y() - 3 - fm.height() / 2, side, fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, percent);
    QFont word = theme::font(9, QFont::Normal);
    word.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(word);
    p.setPen(theme::kSlate400);
    // A letter-spaced caption placed 24 px below the centre.
    p.drawText(QRectF(0, c.y() + 24, side, QFontMetricsF(word).height()), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("BRIVANE"));
}

// ---------------------------------------------------------------- bar segment

GraphicSegment::GraphicSegment(int part, double amount, double base, QWidget *parent)
    : QWidget(parent), m_colour(partColours()[part]), m_hoverAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("graphicSegment"));
    // A width of at least 1 keeps a tiny but positive part visible.
    setMinimumWidth(1);
    // The percentage is of the payment base to one decimal: 250 of 1000 shows 25 with one decimal
    // place.
    setToolTip(graphicLabel(part) + QStringLiteral(" · ") + toFixed(amount / base * 100.0, 1) + QStringLiteral(" % · ")
               + distribution::money(amount));
    setTooltipDelay(this, 220);
    m_hoverAnimation->setDuration(180);
    // Each animation frame copies its value into m_hover and repaints.
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hover = v.toReal();
        update();
    });
}

void GraphicSegment::setProgress(qreal progress)
{
    m_progress = progress;
    update();
}

// At full progress this is 0.88 unhovered and 1.0 hovered. Halfway through the entrance and
// unhovered, it is 0.44.
qreal GraphicSegment::fillOpacity() const { return m_progress * (0.88 + 0.12 * m_hover); }

void GraphicSegment::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // Starting from the current m_hover lets a quick leave and re-enter reverse mid-way without a
    // jump.
    animateTowards(m_hoverAnimation, m_hover, 1.0);
    QWidget::enterEvent(event);
}

void GraphicSegment::leaveEvent(QEvent *event)
{
    m_hovered = false;
    animateTowards(m_hoverAnimation, m_hover, 0.0);
    QWidget::leaveEvent(event);
}

void GraphicSegment::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Hovered, the segment stands 1 unit in from its neighbours and glows.
    const qreal inset = m_hover;
    // The horizontal inset grows with m_hover, up to 1 px on each side.
    const QRectF box = QRectF(rect()).adjusted(inset, 0, -inset, 0);
    if (m_hover > 0) {
        // Three outlines are drawn from the widest pen inward. Fully hovered and filled, their
        // alphas are 0.125, about 0.167 and 0.25 for rings 3, 2 and 1.
        for (int ring = 3; ring >= 1; --ring) {
            QColor glow = m_colour;
            glow.setAlphaF(0.5 * m_hover * m_progress / (ring + 1));
            p.setPen(QPen(glow, ring * 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(ring, ring, -ring, -ring), 4, 4);
        }
    }
    QColor fill = m_colour;
    // Bounded because setAlphaF accepts only 0 to 1.
    fill.setAlphaF(qBound<qreal>(0, fillOpacity(), 1));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(box);
}

// ---------------------------------------------------------------- legend

GraphicLegend::GraphicLegend(int part, double amount, double base, QWidget *parent)
    : QWidget(parent), m_colour(partColours()[part]),
      m_text(graphicLabel(part) + QStringLiteral(" ") + percentText(amount, base))
{
    setObjectName(QStringLiteral("graphicLegend"));
    // Every legend takes stretch 1 in its row, so the four share the width equally and elide below
    // that.
    setMinimumWidth(20);
    setFixedHeight(18);
    setToolTip(m_text);
}

void GraphicLegend::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    // A 10 px square at y 4 sits centred in the fixed 18 px height.
    p.drawRoundedRect(QRectF(0, 4, 10, 10), 2, 2);
    p.setFont(theme::font(11, QFont::Medium));
    p.setPen(kLegendText);
    // Text starts 16 px in, after the square, and is elided to the remaining width.
    const QRectF textBox(16, 0, width() - 16, height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m_text, Qt::ElideRight, int(textBox.width())));
}

// ---------------------------------------------------------------- payment graphic

PaymentGraphic::PaymentGraphic(const PaymentDistribution &payment, QWidget *parent)
    : QWidget(parent), m_entrance(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("paymentGraphic"));
    // One base for every segment and legend, so their percentages are all of the same figure.
    const double base = baseOf(payment.amount);
    const PartAmounts amounts = partAmounts(payment);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("VISUALISATION DE LA DISTRIBUTION"), this);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(theme::font(10, QFont::Bold));
    caption->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 1px;").arg(theme::hex(theme::kMutedText)));
    auto *whole = new QLabel(QStringLiteral("100 % de l encaissement"), this);
    whole->setTextFormat(Qt::PlainText);
    whole->setObjectName(QStringLiteral("graphicWhole"));
    whole->setFont(theme::font(11, QFont::DemiBold));
    whole->setStyleSheet(
        QStringLiteral("color: %1;").arg(payment.valid ? theme::hex(theme::kAccent) : theme::hex(theme::kError600)));
    header->addWidget(caption);
    header->addStretch();
    header->addWidget(whole);
    column->addLayout(header);

    // The bar: the width there is, up to 620 (so at least 260 whenever the
    // space allows).
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("paymentBar"));
    bar->setFixedHeight(30);
    // The bar's row gives it stretch 1, so it takes the width available up to this maximum.
    bar->setMaximumWidth(620);
    bar->setStyleSheet(
        QStringLiteral("QWidget#paymentBar { background: %1; border-radius: 6px; }").arg(theme::hex(theme::kSlate100)));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *segments = new QHBoxLayout(bar);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // Only parts above zero get a segment, laid out side by side with weights from barWeight.
    for (int i = 0; i < kPartCount; ++i) {
        if (!(amounts[i] > 0))
            continue;
        auto *segment = new GraphicSegment(i, amounts[i], base, bar);
        segments->addWidget(segment, barWeight(amounts[i], base));
        m_segments.append(segment);
    }
    // With no segment, the stretch fills the bar so it shows as an empty track.
    if (m_segments.isEmpty())
        segments->addStretch();
    barRow->addWidget(bar, 1);
    barRow->addStretch(0); // past its widest the bar stays on the left
    column->addLayout(barRow);

    auto *legends = new QHBoxLayout;
    legends->setSpacing(8);
    // Unlike segments, the legends cover every part, zero ones included.
    for (int i = 0; i < kPartCount; ++i)
        legends->addWidget(new GraphicLegend(i, amounts[i], base, this), 1);
    column->addLayout(legends);

    m_entrance->setDuration(kEntranceMs);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    m_entrance->setEasingCurve(QEasingCurve::OutCubic);
    // One entrance value drives every segment, so they fill in together.
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        for (GraphicSegment *segment : std::as_const(m_segments))
            segment->setProgress(v.toReal());
    });
}

void PaymentGraphic::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The entrance plays only on the first show. Closing and reopening a partner card keeps the
    // bars filled.
    if (m_started)
        return;
    m_started = true;
    m_entrance->start();
}
