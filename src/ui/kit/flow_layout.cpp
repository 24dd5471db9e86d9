/*
 * Lays its items out in rows: arrange walks them in order, starting a new line when the next
 * sizeHint no longer fits, and moves each finished line right when the layout is right-aligned.
 * The same walk serves setGeometry, which applies the boxes, and heightForWidth, which only
 * measures the resulting height.
 */
#include "kit/flow_layout.h"

FlowLayout::FlowLayout(int spacing, QWidget *parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // Relies on takeAt returning null once the list is empty.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The largest minimum in each dimension, since any single item may end up alone on its own
    // line.
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    // With Qt::AlignRight (setAlignment) each line ends at the right edge.
    const bool right = alignment() & Qt::AlignRight;
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    QList<std::pair<QLayoutItem *, QRect>> line;
    const auto place = [&] {
        // Shift is the gap between the line's last box and the rect's right edge, e.g. right 299,
        // last box ending at 219, gives 80; qMax keeps an overwide item from moving left.
        const int shift = right && !line.isEmpty() ? rect.right() + 1 - line.last().second.right() - 1 : 0;
        if (apply)
            for (const auto &[item, box] : line)
                item->setGeometry(box.translated(qMax(0, shift), 0));
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        // A hidden widget takes no room, nor spacing.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // A wrap needs an item already on the line, so an item wider than the rect still sits on a
        // line by itself.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            place();
            x = rect.x();
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + m_spacing;
        lineHeight = qMax(lineHeight, hint.height());
    }
    place();
    // Total height used, e.g. two 30 px lines with spacing 8 give 30 + 8 + 30 = 68.
    return y + lineHeight - rect.y();
}
