/*
 * Computes each column's x and width for a given inner width in columnSpans, and the other members
 * build on that one function or its rules. setGeometry places each item in its span at the full
 * inner height, and heightForWidth asks each item its height at its span's width. minimumSize and
 * sizeHint add up the same columns' widths and gaps directly, without calling columnSpans. Items
 * are matched to columns by index, and the layout owns and deletes them. Every change of items,
 * columns or the default-width callback invalidates the layout, so the spans are computed again.
 */
#include "kit/column_layout.h"

#include <algorithm>

namespace {

// A gap scaled by factor, never below the smaller of its full size and the smallest gap. With
// gapBefore 24 and smallest 8, factor 0.5 gives 12 and factor 0 gives 8, while a gap of 6 stays 6
// at every factor.
int gapAt(const ColumnLayout::Column &c, double factor, int smallest)
{
    return qMax(qMin(c.gapBefore, smallest), int(c.gapBefore * factor));
}

} // namespace

ColumnLayout::ColumnLayout(const QList<Column> &columns, int smallestGap, QWidget *parent)
    : QLayout(parent), m_columns(columns), m_smallestGap(smallestGap)
{
    // The gaps come from the columns alone, so the layout's own spacing is zeroed. Margins set
    // later still count everywhere through contentsMargins.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

ColumnLayout::~ColumnLayout()
{
    // The layout owns its items: each one is taken out and deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ColumnLayout::addColumnLayout(QLayout *layout)
{
    // addChildLayout makes this layout the parent of the nested one, which is then appended as the
    // next column's item.
    addChildLayout(layout);
    addItem(layout);
}

void ColumnLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

void ColumnLayout::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    invalidate();
}

void ColumnLayout::setFullGapsFrom(std::function<int(int width)> widthAtDefault)
{
    m_fullGapsFrom = std::move(widthAtDefault);
    invalidate();
}

QLayoutItem *ColumnLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QPair<int, int>> ColumnLayout::columnSpans(int width) const
{
    const qsizetype n = m_columns.size();
    // Fixed columns count only their width, and shared ones only their share.
    int fixed = 0, shares = 0;
    for (const Column &c : m_columns) {
        fixed += c.share > 0 ? 0 : c.width;
        shares += c.share;
    }
    const auto gapsAt = [&](double factor) {
        int total = 0;
        for (qsizetype i = 1; i < n; ++i)
            total += gapAt(m_columns[i], factor, m_smallestGap);
        return total;
    };
    // What each shared column needs: its smallest width, or what it wants;
    // the gaps give way for it only as far as its share of a row of the
    // default width would give it.
    QList<int> needs(n, 0), gapsGiveWayFor(n, 0);
    // Without the callback, atDefaultShare is the column's full need, so the gaps give way for all
    // of it.
    const int atDefault = m_fullGapsFrom ? m_fullGapsFrom(width) : 0;
    for (qsizetype i = 0; i < n; ++i) {
        const Column &c = m_columns[i];
        if (c.share <= 0)
            continue;
        needs[i] = qMax(c.minimum, c.wanted);
        const int atDefaultShare =
            m_fullGapsFrom ? int(qint64(qMax(0, atDefault - fixed - gapsAt(1))) * c.share / shares) : needs[i];
        gapsGiveWayFor[i] = qMax(c.minimum, qMin(needs[i], atDefaultShare));
    }
    // Whether every shared column gets at its share what the gaps give way
    // for.
    const auto proportionalFits = [&](int space) {
        for (qsizetype i = 0; i < n; ++i)
            if (m_columns[i].share > 0 && qint64(space) * m_columns[i].share / shares < gapsGiveWayFor[i])
                return false;
        return true;
    };
    double factor = 1;
    // The full gaps stay when the row fits. Otherwise 20 halvings of the factor between 0 and 1
    // keep in low the largest tried factor at which every share still fits. When none fits, low
    // stays 0 and every gap is at its smallest.
    if (shares > 0 && !proportionalFits(width - fixed - gapsAt(1))) {
        double low = 0, high = 1;
        for (int step = 0; step < 20; ++step) {
            const double mid = (low + high) / 2;
            (proportionalFits(width - fixed - gapsAt(mid)) ? low : high) = mid;
        }
        factor = low;
    }
    int space = width - fixed - gapsAt(factor);
    // Fixed columns that may narrow cover what the shared ones still lack.
    QList<int> fixedWidths;
    int sharedMinimum = 0, slack = 0;
    for (const Column &c : m_columns) {
        fixedWidths.append(c.width);
        if (c.share > 0)
            sharedMinimum += c.minimum;
        else if (c.minimum > 0 && c.minimum < c.width)
            slack += c.width - c.minimum;
    }
    // Fixed columns give way only when the shared columns lack even their minimums. Only those
    // whose minimum is set and below their width may give.
    if (space < sharedMinimum && slack > 0) {
        const int take = qMin(sharedMinimum - space, slack);
        int taken = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const Column &c = m_columns[i];
            if (c.share > 0 || c.minimum <= 0 || c.minimum >= c.width)
                continue;
            // Each narrowing column gives a part of take in proportion to its slack, plus one
            // pixel to make up the rounding down, capped by its slack and by what is still to
            // take. For example, take 5 over slacks 6 and 4 gives parts 4 and 3, the second capped
            // to 1, 5 in all.
            const int part = qMin(c.width - c.minimum, int(qint64(take) * (c.width - c.minimum) / slack) + 1);
            const int given = qMin(part, take - taken);
            fixedWidths[i] -= given;
            taken += given;
        }
        space += taken;
    }
    // A row narrower than all the minimums leaves no room to share, rather than a negative one.
    space = qMax(0, space);

    // The shared widths: by share, except columns that would get less than
    // they need, which keep it while the others share the rest. A row too
    // narrow for what they want narrows each below it by its part of what
    // is lacking, down to their smallest widths.
    int sharedNeed = 0;
    for (qsizetype i = 0; i < n; ++i)
        sharedNeed += needs[i];
    QList<int> widths(n, 0);
    QList<bool> settled(n, false);
    int left = space, leftShares = shares;
    // With room for every minimum but not for every need, each shared column gets its minimum plus
    // a part of the extra room in proportion to its need above its minimum. Minimums 100 and 50
    // with needs 200 and 150 in 250 px share 100 px over a lack of 200, giving 150 and 100.
    if (space < sharedNeed && space >= sharedMinimum && sharedNeed > sharedMinimum) {
        qsizetype last = -1;
        for (qsizetype i = 0; i < n; ++i) {
            const Column &c = m_columns[i];
            if (c.share <= 0)
                continue;
            widths[i] =
                c.minimum + int(qint64(space - sharedMinimum) * (needs[i] - c.minimum) / (sharedNeed - sharedMinimum));
            settled[i] = true;
            left -= widths[i];
            last = i;
        }
        // last is always set here: sharedNeed above sharedMinimum means at least one shared column
        // exists.
        widths[last] += left; // the rounding's pixels
        left = 0;
        leftShares = 0;
    } else {
        // The floor is each column's need when all needs fit, else its minimum.
        const bool needsFit = space >= sharedNeed;
        for (bool changed = true; changed && leftShares > 0;) {
            changed = false;
            for (qsizetype i = 0; i < n; ++i) {
                const Column &c = m_columns[i];
                const int floor = needsFit ? needs[i] : c.minimum;
                if (c.share <= 0 || settled[i])
                    continue;
                // A column whose share of what is left falls below its floor is settled at the
                // floor and leaves the sharing. The pass repeats because each settled column
                // shrinks the others' shares. A floor larger than what is left is never settled,
                // so that column takes its share instead.
                if (qint64(left) * c.share / leftShares < floor && floor <= left) {
                    widths[i] = floor;
                    settled[i] = true;
                    left -= floor;
                    leftShares -= c.share;
                    changed = true;
                }
            }
        }
    }
    int given = 0, lastShared = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const Column &c = m_columns[i];
        // Fixed columns take their width, narrowed above when shared columns lacked room.
        if (c.share <= 0)
            widths[i] = fixedWidths[i];
        else if (!settled[i]) {
            widths[i] = leftShares > 0 ? int(qint64(left) * c.share / leftShares) : 0;
            given += widths[i];
            lastShared = int(i);
        }
    }
    // The last unsettled column takes the pixels the division rounded away, so the shared widths
    // fill the space exactly.
    if (lastShared >= 0)
        widths[lastShared] += left - given; // the rounding's pixels

    QList<QPair<int, int>> spans;
    int x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            x += gapAt(m_columns[i], factor, m_smallestGap);
        spans.append({x, widths[i]});
        x += widths[i];
    }
    return spans;
}

QSize ColumnLayout::minimumSize() const
{
    int width = 0, height = 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns[i];
        // This is the narrowest width columnSpans works toward. It counts minimums for shared
        // columns and for narrowing fixed ones, the full width for other fixed ones, and each gap
        // as gapAt gives it at factor 0.
        width += (c.share > 0 || c.minimum > 0 ? c.minimum : c.width) + (i > 0 ? qMin(c.gapBefore, m_smallestGap) : 0);
        if (i < m_items.size())
            height = qMax(height, m_items[i]->minimumSize().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize ColumnLayout::sizeHint() const
{
    int width = 0, height = 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns[i];
        const int hint = i < m_items.size() ? m_items[i]->sizeHint().width() : 0;
        // A shared column's hint is the largest of its minimum, what it wants and its item's own
        // hint width; gaps count at full size.
        width += (c.share > 0 ? qMax(qMax(c.minimum, c.wanted), hint) : c.width) + (i > 0 ? c.gapBefore : 0);
        if (i < m_items.size())
            height = qMax(height, m_items[i]->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

bool ColumnLayout::hasHeightForWidth() const
{
    for (QLayoutItem *item : m_items)
        if (item->hasHeightForWidth())
            return true;
    return false;
}

int ColumnLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const QList<QPair<int, int>> spans = columnSpans(width - m.left() - m.right());
    int height = 0;
    for (qsizetype i = 0; i < m_items.size() && i < spans.size(); ++i) {
        QLayoutItem *item = m_items[i];
        // Items without height-for-width answer their size hint's height. Items beyond the column
        // count are not asked.
        height =
            qMax(height, item->hasHeightForWidth() ? item->heightForWidth(spans[i].second) : item->sizeHint().height());
    }
    return height + m.top() + m.bottom();
}

void ColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = contentsRect();
    const QList<QPair<int, int>> spans = columnSpans(inner.width());
    // Items beyond the column count get no span and are not placed.
    for (qsizetype i = 0; i < m_items.size() && i < spans.size(); ++i)
        m_items[i]->setGeometry(QRect(inner.x() + spans[i].first, inner.y(), spans[i].second, inner.height()));
}
