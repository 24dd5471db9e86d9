/*
 * Shows an ActivityFeed in a list view whose delegate paints each row from the view's own feed by
 * row number, not from the model's data. The view holds the timing state the delegate reads: an
 * elapsed timer started at construction gives each row its staggered entrance progress, and an
 * animation repaints the viewport for the length of that stagger. Mouse tracking keeps the hovered
 * row and a 0 to 1 highlight level. Tooltips appear on the row's own 350 ms delay, and Qt's
 * default tooltip events are swallowed.
 */
#include "dashboard/recent_activity.h"

#include "dashboard/activity_model.h"
#include "kit/motion.h"
#include "kit/theme.h"
#include "kit/plain_tip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Row i enters over 260 + 70 × i ms; rows past the eighth with the eighth.
constexpr motion::Stagger kEntrance{260, 70};
// entranceOf clamps the row to this index, so every row from index 8 on shares index 8's progress.
constexpr int kEnteringRows = 8;

class ActivityDelegate : public QStyledItemDelegate {
public:
    // Parented to the view, so the delegate is deleted with it; the pointer lets it read the feed,
    // the entrance and the hover state.
    explicit ActivityDelegate(RecentActivity *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Every row is 60 px high; the 200 px width is only a hint, and the view sets uniform item
        // sizes.
        return QSize(200, RecentActivity::kRowHeight);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The event is read from the view's feed by row, so the model's row count has to match the
        // feed's size.
        const dashboard::ActivityEvent e = m_view->feed().at(index.row());
        const qreal entrance = m_view->entranceOf(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setOpacity(entrance);
        QRectF r = QRectF(option.rect).adjusted(0, 3, -4, -3);
        // A row slides in from the right: at entrance 0.5 it is drawn 6 px to the right of its
        // place.
        r.translate(12 * (1 - entrance), 0);
        // Only the hovered row gets the highlight: accent fill with alpha 0 to 0.10 as hoverLevel
        // rises, and a 2 px accent bar inset 6 px top and bottom.
        if (m_view->hoveredRow() == index.row()) {
            QColor back = theme::kAccent;
            back.setAlphaF(0.10 * m_view->hoverLevel());
            p->setPen(Qt::NoPen);
            p->setBrush(back);
            p->drawRoundedRect(r, 10, 10);
            p->setBrush(theme::kAccent);
            p->drawRect(QRectF(r.left(), r.top() + 6, 2, r.height() - 12));
        }
        const QColor colour(e.colour);
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        p->drawEllipse(QPointF(r.left() + 16, r.center().y()), 5, 5);

        p->setFont(theme::font(13, QFont::Bold));
        const QFontMetrics amountMetrics(p->font());
        const QString amount = dashboard::activityAmountText(e.amount);
        // 4 px of slack keeps the right-aligned amount from clipping.
        const qreal amountWidth = amountMetrics.horizontalAdvance(amount) + 4;
        // Positive amounts are drawn in the accent colour; zero and negative amounts in the text
        // colour.
        p->setPen(e.amount > 0 ? theme::kAccent : theme::kText);
        p->drawText(QRectF(r.right() - amountWidth - 10, r.top(), amountWidth, r.height()),
                    Qt::AlignRight | Qt::AlignVCenter, amount);

        const qreal textLeft = r.left() + 32;
        // The title runs from 32 px right of the row's left edge, past the dot, to 20 px before
        // the amount's box.
        const qreal textWidth = r.right() - amountWidth - 20 - textLeft;
        p->setPen(theme::kText);
        // The title uses the same 13 px bold font as the amount, which is still set, so
        // amountMetrics elides it correctly.
        p->drawText(QRectF(textLeft, r.top() + 8, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    amountMetrics.elidedText(e.title, Qt::ElideRight, int(textWidth)));
        p->setFont(theme::font(12));
        const QFontMetrics subMetrics(p->font());
        p->setPen(theme::kMutedText);
        p->drawText(QRectF(textLeft, r.top() + 28, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    subMetrics.elidedText(e.subtitle, Qt::ElideRight, int(textWidth)));
        // save and restore keep this row's opacity, font and pens from leaking into the next row
        // painted.
        p->restore();
    }

private:
    RecentActivity *m_view;
};

} // namespace

RecentActivity::RecentActivity(dashboard::ActivityFeed feed, QWidget *parent)
    : QListView(parent), m_feed(std::move(feed))
{
    setObjectName(QStringLiteral("recentActivity"));
    // The model is parented to the view and built from the view's copy of the feed.
    m_model = new ActivityModel(m_feed, this);
    setModel(m_model);
    setItemDelegate(new ActivityDelegate(this));
    setUniformItemSizes(true);
    // With no selection and no focus, the only highlight is the painted hover.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // Entrance time counts from construction, not from the first show.
    m_shownFor.start();
    // Repaints while the first rows enter; a row i is in place after
    // 260 + 70 × i ms, so only the rows in view need it.
    m_entrance = new QVariantAnimation(this);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    // The repaint runs for the stagger of the first eight rows; rows are painted by time, so this
    // only drives the updates.
    m_entrance->setDuration(kEntrance.durationOf(kEnteringRows));
    connect(m_entrance, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    m_entrance->start();
    m_hoverIn = new QVariantAnimation(this);
    m_hoverIn->setStartValue(0.0);
    m_hoverIn->setEndValue(1.0);
    m_hoverIn->setDuration(180);
    connect(m_hoverIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hoverLevel = v.toReal();
        viewport()->update();
    });
}

RecentActivity::~RecentActivity() = default;

QString RecentActivity::tooltipOf(const dashboard::ActivityEvent &event)
{
    return event.title + QStringLiteral(" \u00B7 ") + event.subtitle;
}

qreal RecentActivity::entranceOf(int row) const
{
    return kEntrance.progress(std::min(row, kEnteringRows), m_shownFor.elapsed());
}

void RecentActivity::mouseMoveEvent(QMouseEvent *event)
{
    // indexAt gives an invalid index, row -1, below the last row.
    const int row = indexAt(event->position().toPoint()).row();
    if (row != m_hovered) {
        m_hovered = row;
        // On each change of row, the level drops to 0 and the highlight grows again for the new
        // row; on -1 the animation stops and is not restarted.
        m_hoverLevel = 0;
        m_hoverIn->stop();
        if (row >= 0)
            m_hoverIn->start();
        viewport()->update();
        if (row >= 0) {
            // The tooltip after the pointer has rested a moment on the row.
            QTimer::singleShot(350, this, [this, row] {
                // The timer captures the row; the tooltip shows only if the pointer is still on
                // that row after 350 ms.
                if (m_hovered == row && row < m_feed.size())
                    QToolTip::showText(QCursor::pos(), theme::plainTip(tooltipOf(m_feed.at(row))), viewport());
            });
        }
    }
    QListView::mouseMoveEvent(event);
}

void RecentActivity::leaveEvent(QEvent *event)
{
    // The level is left as is; the next change of row resets it before any highlight is drawn.
    m_hovered = -1;
    viewport()->update();
    QListView::leaveEvent(event);
}

bool RecentActivity::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return true; // shown on the row's own delay
    return QListView::viewportEvent(event);
}
