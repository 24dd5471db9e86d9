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
        // across every block at once.
        QBrush brush = m_owner->highlightBrush();
        const QPoint offset = mapTo(m_owner, QPoint(0, 0));
        QTransform shift;
        shift.translate(-offset.x(), -offset.y());
        brush.setTransform(shift);
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        for (const QRectF &r : m_shapes(QSizeF(size())))
            p.drawRoundedRect(r, 6, 6);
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

    // Header: accent bar, caption, title and subtitle, and a button.
    auto *header = new ShimmerBone(this, true, [](const QSizeF &s) {
        const qreal h = s.height();
        const qreal top = (h - 74) / 2;
        return QList<QRectF>{QRectF(24, (h - 72) / 2, 4, 72),
                             QRectF(48, top, 170, 12),
                             QRectF(48, top + 24, 300, 24),
                             QRectF(48, top + 60, 250, 14),
                             QRectF(s.width() - 24 - 92, (h - 38) / 2, 92, 38)};
    });
    header->setObjectName(QStringLiteral("_header"));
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
    contentLayout->addWidget(title);
    for (int i = 0; i < m_rows; ++i) {
        auto *row = new ShimmerBone(this, false, [](const QSizeF &s) {
            const qreal fill = qMax<qreal>(0, s.width() - 42 - 16 - 16 - 90);
            const qreal y = (s.height() - 12) / 2;
            return QList<QRectF>{QRectF(0, 0, 42, 42), QRectF(58, y, fill, 12), QRectF(s.width() - 90, y, 90, 12)};
        });
        row->setObjectName(QStringLiteral("shimmerRow"));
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
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this, column](const QVariant &value) {
        m_phase = value.toReal();
        column->update();
    });
}

PageLoadingShimmer::~PageLoadingShimmer() { m_sweep->stop(); }

bool PageLoadingShimmer::isAnimating() const { return m_sweep->state() == QAbstractAnimation::Running; }

QBrush PageLoadingShimmer::highlightBrush() const
{
    // A band a third of the width wide travels from beyond the left edge to
    // beyond the right edge, slightly slanted.
    const qreal w = qMax(1, width());
    const qreal centre = -0.5 * w + m_phase * 2 * w;
    QLinearGradient gradient(QPointF(centre - 0.5 * w, 0), QPointF(centre + 0.5 * w, 0.15 * w));
    gradient.setColorAt(0.0, kShimmerBase);
    gradient.setColorAt(0.35, kShimmerBase);
    gradient.setColorAt(0.5, kShimmerHighlight);
    gradient.setColorAt(0.65, kShimmerBase);
    gradient.setColorAt(1.0, kShimmerBase);
    return QBrush(gradient);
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
