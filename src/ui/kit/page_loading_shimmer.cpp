#include "kit/page_loading_shimmer.h"

#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>
#include <limits>

namespace {

const QColor &kShimmerBase = theme::kBorder;
const QColor &kShimmerHighlight = theme::kWhite;

using Shapes = std::function<QList<QRectF>(const QSizeF &)>;

// One placeholder block: optionally a white panel, and the shapes that the
// sweeping highlight paints inside it.
class ShimmerBone : public QWidget {
public:
    ShimmerBone(PageLoadingShimmer *owner, bool panel, Shapes shapes, QWidget *parent = nullptr)
        : QWidget(parent), m_owner(owner), m_panel(panel), m_shapes(std::move(shapes))
    {
    }

    // A step of the sweep from one position to the next: only the shapes
    // that the highlight's band covers at either position change, so only
    // they are painted again (with a pixel of their edges' antialiasing
    // around them); the panels and the other shapes stay as they are.
    void sweepMoved(qreal from, qreal to)
    {
        if (!m_shapes)
            return;
        const QPointF offset = mapTo(m_owner, QPoint(0, 0));
        QRegion changed;
        for (const QRectF &r : m_shapes(QSizeF(size()))) {
            const QRectF shown = r.translated(offset);
            if (m_owner->highlightReaches(shown, from) || m_owner->highlightReaches(shown, to))
                changed += r.toAlignedRect().adjusted(-1, -1, 1, 1);
        }
        if (!changed.isEmpty())
            update(changed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_panel) {
            p.setPen(QPen(theme::kBorder, 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        }
        if (!m_shapes)
            return;
        // The gradient belongs to the whole skeleton, so that one sweep runs
        // across every block at once. A shape the band does not reach has
        // the gradient's plain colour, which fills much faster.
        QBrush brush = m_owner->highlightBrush();
        const QPoint offset = mapTo(m_owner, QPoint(0, 0));
        QTransform shift;
        shift.translate(-offset.x(), -offset.y());
        brush.setTransform(shift);
        p.setPen(Qt::NoPen);
        const qreal phase = m_owner->highlightPhase();
        for (const QRectF &r : m_shapes(QSizeF(size()))) {
            if (m_owner->highlightReaches(r.translated(offset), phase))
                p.setBrush(brush);
            else
                p.setBrush(kShimmerBase);
            p.drawRoundedRect(r, 6, 6);
        }
    }

private:
    PageLoadingShimmer *m_owner;
    bool m_panel;
    Shapes m_shapes;
};

} // namespace

PageLoadingShimmer::PageLoadingShimmer(int cards, int rows, QWidget *parent)
    : QWidget(parent), m_cards(qMax(0, cards)), m_rows(qMax(0, rows)), m_sweep(new QVariantAnimation(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("shimmerColumn"));
    column->setAutoFillBackground(true);
    QPalette pal = column->palette();
    pal.setColor(QPalette::Window, theme::kBackground);
    column->setPalette(pal);
    scroll->viewport()->setPalette(pal);
    scroll->viewport()->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);

    // The blocks with shapes, which each step of the sweep paints again.
    QList<ShimmerBone *> bones;

    // Header: accent bar, caption, title and subtitle, and a button.
    auto *header = new ShimmerBone(this, true, [](const QSizeF &s) {
        const qreal h = s.height();
        const qreal top = (h - 74) / 2;
        return QList<QRectF>{QRectF(24, (h - 72) / 2, 4, 72), QRectF(48, top, 170, 12), QRectF(48, top + 24, 300, 24),
                             QRectF(48, top + 60, 250, 14), QRectF(s.width() - 24 - 92, (h - 38) / 2, 92, 38)};
    });
    header->setObjectName(QStringLiteral("_header"));
    bones.append(header);
    header->setFixedHeight(126);
    layout->addWidget(header);

    // Cards of equal width, three lines each.
    auto *cardRow = new QWidget;
    cardRow->setObjectName(QStringLiteral("_cards"));
    auto *cardLayout = new QHBoxLayout(cardRow);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(16);
    for (int i = 0; i < m_cards; ++i) {
        auto *card = new ShimmerBone(this, true, [](const QSizeF &) {
            return QList<QRectF>{QRectF(20, 20, 86, 12), QRectF(20, 46, 120, 22), QRectF(20, 82, 64, 10)};
        });
        card->setObjectName(QStringLiteral("shimmerCard"));
        bones.append(card);
        card->setFixedHeight(112);
        card->setMinimumWidth(60);
        cardLayout->addWidget(card, 1);
    }
    layout->addWidget(cardRow);

    // Content: a title line, then the rows.
    auto *content = new ShimmerBone(this, true, {});
    content->setObjectName(QStringLiteral("_content"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(24, 24, 24, 24);
    contentLayout->setSpacing(18);
    auto *title = new ShimmerBone(this, false, [](const QSizeF &) { return QList<QRectF>{QRectF(0, 0, 180, 18)}; });
    title->setFixedHeight(18);
    bones.append(title);
    contentLayout->addWidget(title);
    for (int i = 0; i < m_rows; ++i) {
        auto *row = new ShimmerBone(this, false, [](const QSizeF &s) {
            const qreal fill = qMax<qreal>(0, s.width() - 42 - 16 - 16 - 90);
            const qreal y = (s.height() - 12) / 2;
            return QList<QRectF>{QRectF(0, 0, 42, 42), QRectF(58, y, fill, 12), QRectF(s.width() - 90, y, 90, 12)};
        });
        row->setObjectName(QStringLiteral("shimmerRow"));
        bones.append(row);
        row->setFixedHeight(42);
        contentLayout->addWidget(row);
    }
    layout->addWidget(content);
    layout->addStretch(1);
    scroll->setWidget(column);

    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(kSweepMs);
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this, bones](const QVariant &value) {
        const qreal from = m_phase;
        m_phase = value.toReal();
        for (ShimmerBone *bone : bones)
            bone->sweepMoved(from, m_phase);
    });
}

PageLoadingShimmer::~PageLoadingShimmer() { m_sweep->stop(); }

bool PageLoadingShimmer::isAnimating() const { return m_sweep->state() == QAbstractAnimation::Running; }

namespace {

// The highlight: a band a third of the width wide that travels from beyond
// the left edge to beyond the right edge, slightly slanted. Its gradient
// runs over the skeleton's width, from one end of the band's surround to
// the other; outside the band it has the plain colour.
constexpr qreal kBandStart = 0.35;
constexpr qreal kBandEnd = 0.65;

struct Sweep {
    QPointF start;
    QPointF end;
};

Sweep sweepAt(int width, qreal phase)
{
    const qreal w = qMax(1, width);
    const qreal centre = -0.5 * w + phase * 2 * w;
    return {QPointF(centre - 0.5 * w, 0), QPointF(centre + 0.5 * w, 0.15 * w)};
}

} // namespace

QBrush PageLoadingShimmer::highlightBrush() const
{
    const Sweep sweep = sweepAt(width(), m_phase);
    QLinearGradient gradient(sweep.start, sweep.end);
    gradient.setColorAt(0.0, kShimmerBase);
    gradient.setColorAt(kBandStart, kShimmerBase);
    gradient.setColorAt(0.5, kShimmerHighlight);
    gradient.setColorAt(kBandEnd, kShimmerBase);
    gradient.setColorAt(1.0, kShimmerBase);
    return QBrush(gradient);
}

bool PageLoadingShimmer::highlightReaches(const QRectF &area, qreal phase) const
{
    // Where the area's corners fall along the gradient (0 at its start, 1 at
    // its end); the gradient's colour table is made of steps of about a
    // thousandth, and the margin keeps the band's first and last steps in.
    const Sweep sweep = sweepAt(width(), phase);
    const QPointF along = sweep.end - sweep.start;
    const qreal length2 = QPointF::dotProduct(along, along);
    qreal low = std::numeric_limits<qreal>::max();
    qreal high = std::numeric_limits<qreal>::lowest();
    const QRectF edges = area.adjusted(-1, -1, 1, 1);
    for (const QPointF &corner : {edges.topLeft(), edges.topRight(), edges.bottomLeft(), edges.bottomRight()}) {
        const qreal t = QPointF::dotProduct(corner - sweep.start, along) / length2;
        low = qMin(low, t);
        high = qMax(high, t);
    }
    constexpr qreal kMargin = 0.01;
    return high > kBandStart - kMargin && low < kBandEnd + kMargin;
}

void PageLoadingShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_sweep->state() != QAbstractAnimation::Running)
        m_sweep->start();
}

void PageLoadingShimmer::hideEvent(QHideEvent *event)
{
    m_sweep->stop();
    QWidget::hideEvent(event);
}
