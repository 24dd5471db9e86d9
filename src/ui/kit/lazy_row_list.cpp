/*
 * Lays out a long scrolling list that creates row widgets only near the view. relayout turns the
 * scroll position into a range of rows through rowAt, deletes built rows that lie too far outside
 * it, asks the factory for the missing ones, and places every built row by rowTop. Row heights
 * come from one closed height plus m_tall, which holds the rows that measured otherwise; it is
 * filled when a row is built or when a LayoutRequest reaches the viewport. The optional panel is
 * measured from a widget inside the header and painted behind the rows. An entrance animation runs
 * on a 16 ms timer until each row in it has finished.
 */
#include "kit/lazy_row_list.h"
#include "kit/theme.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace {
// One layer of the panel's soft shadow; ten of them darken its edge.
const QColor kShadowLayer = theme::withAlpha(theme::kBlack, 2 / 255.0);
} // namespace

LazyRowList::LazyRowList(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
}

void LazyRowList::setHeader(QWidget *header)
{
    // The old header goes through deleteLater, so it stays valid until the event loop runs again;
    // setSurface must follow, because the panel's top widget belonged to that header.
    if (m_header)
        m_header->deleteLater();
    m_header = header;
    m_surfaceTop = nullptr; // a panel begins in the header it was set with
    if (header) {
        // Parented to the viewport, the header is moved by relayout just as the rows are, to y =
        // -scroll.
        header->setParent(viewport());
        header->show();
    }
    relayout();
}

void LazyRowList::setSurface(QWidget *top, int below)
{
    m_surfaceTop = top;
    m_surfaceBelow = below;
    relayout();
    viewport()->update();
}

QMargins LazyRowList::surfaceMargins() const
{
    if (!m_surfaceTop)
        return {};
    // The panel's inset is top's layout margins when top has a layout, otherwise its own contents
    // margins.
    return m_surfaceTop->layout() ? m_surfaceTop->layout()->contentsMargins() : m_surfaceTop->contentsMargins();
}

QRect LazyRowList::surfaceRect() const
{
    if (!m_surfaceTop || !m_header)
        return {};
    // top is mapped into the header's coordinates, and the header sits at -scroll, so subtracting
    // the scroll value gives viewport coordinates. Example: top at y 120 in the header with scroll
    // 50 starts the panel at viewport y 70.
    const QRect top(m_surfaceTop->mapTo(m_header, QPoint(0, 0)), m_surfaceTop->size());
    // With rows, the panel ends under the last row plus the left margin once more; with none, it
    // ends at top's lower edge.
    const int bottom = m_count > 0 ? rowTop(m_count) + surfaceMargins().left() : top.bottom() + 1;
    return QRect(top.x(), top.y(), top.width(), bottom - top.y()).translated(0, -verticalScrollBar()->value());
}

QPair<int, int> LazyRowList::rowSpan() const
{
    if (!m_surfaceTop || !m_header)
        return {0, viewport()->width()};
    const QMargins m = surfaceMargins();
    const int x = m_surfaceTop->mapTo(m_header, QPoint(0, 0)).x();
    // Example: top at x 24, 600 wide, with margins of 16 puts the rows at x 40, 568 pixels wide.
    return {x + m.left(), m_surfaceTop->width() - m.left() - m.right()};
}

void LazyRowList::setRows(int count, int rowHeight, RowFactory factory)
{
    // Every built row is dropped and the heights and keys are cleared, so each row is built anew
    // when it comes into view.
    for (QWidget *w : std::as_const(m_built))
        w->deleteLater();
    m_built.clear();
    m_tall.clear();
    m_keys.clear();
    m_count = count;
    // The closed height is kept at 1 or more because rowAt divides by it.
    m_rowHeight = qMax(1, rowHeight);
    m_factory = std::move(factory);
    relayout();
}

void LazyRowList::setRows(int count, int rowHeight, RowFactory factory, const KeptAt &keptAt)
{
    // The built rows are taken out whole, so the new m_built holds only the rows that keptAt
    // places.
    const QHash<int, QWidget *> built = std::exchange(m_built, {});
    m_tall.clear();
    m_keys.clear();
    m_count = count;
    m_rowHeight = qMax(1, rowHeight);
    m_factory = std::move(factory);
    for (auto it = built.cbegin(); it != built.cend(); ++it) {
        const int to = keptAt ? keptAt(it.key()) : -1;
        // One row a place: a second row claiming it is built again.
        if (to < 0 || to >= count || m_built.contains(to)) {
            it.value()->deleteLater();
            continue;
        }
        m_built.insert(to, it.value());
        // A kept row is measured again, so an opened row keeps its taller place in m_tall under
        // its new index.
        const int h = it.value()->sizeHint().height();
        if (h != m_rowHeight)
            m_tall.insert(to, h);
    }
    relayout();
}

void LazyRowList::setKeyedRows(const QStringList &keys, int rowHeight, RowFactory factory)
{
    // The old keys are copied before setRows runs, and m_keys is set only afterwards, because
    // setRows clears it.
    const QStringList old = m_keys;
    setRows(int(keys.size()), rowHeight, std::move(factory),
            [&](int index) { return index < old.size() ? int(keys.indexOf(old.at(index))) : -1; });
    m_keys = keys;
}

int LazyRowList::headerHeight() const
{
    if (!m_header)
        return 0;
    const int w = viewport()->width();
    // A header whose height depends on its width is asked for the viewport's width; any other
    // header gives its size hint.
    return m_header->hasHeightForWidth() ? m_header->heightForWidth(w) : m_header->sizeHint().height();
}

int LazyRowList::rowHeight(int index) const { return m_tall.value(index, m_rowHeight); }

// m_tall is ordered by index, so the loop adds only the rows above index. Example: header 100,
// closed rows 40, row 2 at 90: rowTop(5) = 100 + 200 + 50 = 350.
int LazyRowList::rowTop(int index) const
{
    int extra = 0;
    for (auto it = m_tall.cbegin(); it != m_tall.cend() && it.key() < index; ++it)
        extra += it.value() - m_rowHeight;
    return headerHeight() + index * m_rowHeight + extra;
}

int LazyRowList::rowAt(int y) const
{
    const int top = headerHeight();
    int extra = 0;
    // A y before a differing row falls among the closed rows, and a y inside one returns that row.
    // Example as above: y 300 passes row 2 (180 to 270), extra becomes 50, and (300 - 100 - 50) /
    // 40 = 3.
    for (auto it = m_tall.cbegin(); it != m_tall.cend(); ++it) {
        const int rowStart = top + it.key() * m_rowHeight + extra;
        if (y < rowStart)
            break;
        if (y < rowStart + it.value())
            return it.key();
        extra += it.value() - m_rowHeight;
    }
    // Clamping gives 0 for a y above the rows and the last row for a y past the end.
    return std::clamp((y - top - extra) / m_rowHeight, 0, qMax(0, m_count - 1));
}

int LazyRowList::contentHeight() const
{
    const int rows = m_count > 0 ? rowTop(m_count) : headerHeight();
    if (!m_surfaceTop)
        return rows;
    // The bottom padding and the room below match the bottom of surfaceRect.
    return rows + (m_count > 0 ? surfaceMargins().left() : 0) + m_surfaceBelow;
}

void LazyRowList::relayout()
{
    // The flag turns a nested call into a no-op. Such a call can come from setRange changing the
    // scroll value, which calls scrollContentsBy.
    if (m_laying)
        return;
    m_laying = true;
    const int viewHeight = viewport()->height();
    const int width = viewport()->width();
    verticalScrollBar()->setPageStep(viewHeight);
    // The range is set first from the heights known so far, so the value read next is within it.
    verticalScrollBar()->setRange(0, qMax(0, contentHeight() - viewHeight));
    const int scroll = verticalScrollBar()->value();
    if (m_header) {
        m_header->setGeometry(0, -scroll, width, headerHeight());
        if (m_surfaceTop && m_header->layout())
            m_header->layout()->activate(); // where the panel begins
    }
    const auto [rowX, rowWidth] = rowSpan();

    int first = 0, last = -1;
    // Rows are wanted only when the view reaches below the header. first is the row at the view's
    // top or at the header's foot, and last is the row at the view's bottom.
    if (m_count > 0 && scroll + viewHeight > headerHeight()) {
        first = rowAt(qMax(scroll, headerHeight()));
        last = rowAt(scroll + viewHeight);
    }
    // Rows out of view go; a row kept open keeps its height.
    for (auto it = m_built.begin(); it != m_built.end();) {
        // Two rows on each side stay built. When no row is in view (first 0, last -1), only rows 0
        // and 1 can stay.
        if (it.key() < first - 2 || it.key() > last + 2) {
            it.value()->deleteLater();
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last && m_factory; ++i) {
        QWidget *row = m_built.value(i);
        if (!row) {
            row = m_factory(i);
            ++m_made;
            row->setParent(viewport());
            m_built.insert(i, row);
            // During an entrance, a row built now joins it only up to m_entranceLast; while that
            // is -1 (the first layout after playEntrance), every row built joins.
            if (m_entering && (m_entranceLast < 0 || i <= m_entranceLast))
                showEntering(i, row);
            row->show();
            // A new row is measured at once, so the placing pass below already uses its height.
            const int h = row->sizeHint().height();
            if (h != m_rowHeight)
                m_tall.insert(i, h);
            else
                m_tall.remove(i);
        }
    }
    // The first layout after playEntrance fixes the entrance's last row; rows built later by
    // scrolling show at once.
    if (m_entering && m_entranceLast < 0)
        m_entranceLast = last;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        it.value()->setGeometry(rowX, rowTop(it.key()) - scroll, rowWidth, rowHeight(it.key()));
    // Set again because rows built in this pass may have changed m_tall, and with it the content
    // height.
    verticalScrollBar()->setRange(0, qMax(0, contentHeight() - viewHeight));
    if (m_surfaceTop)
        viewport()->update();
    m_laying = false;
}

void LazyRowList::playEntrance(motion::Stagger stagger, int rise)
{
    m_stagger = stagger;
    m_rise = rise;
    m_entering = true;
    // Restarting clears m_entranceLast, so the next relayout picks the last row in view afresh.
    m_entranceLast = -1;
    m_entranceClock.start();
    // One timer is made on first use and kept.
    if (!m_entranceTimer) {
        m_entranceTimer = new QTimer(this);
        m_entranceTimer->setInterval(16);
        connect(m_entranceTimer, &QTimer::timeout, this, &LazyRowList::stepEntrance);
    }
    // Rows already built start from transparent too.
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        showEntering(it.key(), it.value());
    m_entranceTimer->start();
    relayout();
}

void LazyRowList::showEntering(int index, QWidget *row)
{
    // The row is drawn lower and fainter than it stands: moving it would
    // leave trails behind a half-transparent widget.
    auto *effect = qobject_cast<motion::EntranceEffect *>(row->graphicsEffect());
    // An EntranceEffect already on the row is reused; otherwise a new one replaces whatever effect
    // the row had.
    if (!effect) {
        effect = new motion::EntranceEffect(row);
        row->setGraphicsEffect(effect);
    }
    // v is the row's progress from 0 to 1. Example: with rise 20 and v 0.25, the row is drawn 15
    // pixels low.
    const double v = m_entering ? m_stagger.progress(index, m_entranceClock.elapsed()) : 1.0;
    effect->set(v, QPoint(0, int(m_rise * (1 - v) + 0.5)));
}

void LazyRowList::stepEntrance()
{
    bool done = true;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        // Rows past the entrance's last row are neither stepped nor waited for.
        if (m_entranceLast >= 0 && it.key() > m_entranceLast)
            continue;
        showEntering(it.key(), it.value());
        if (m_stagger.progress(it.key(), m_entranceClock.elapsed()) < 1)
            done = false;
    }
    if (done) {
        m_entering = false;
        m_entranceTimer->stop();
        // Once done, the entrance effects are removed so the rows paint without one.
        for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
            if (qobject_cast<motion::EntranceEffect *>(it.value()->graphicsEffect()))
                it.value()->setGraphicsEffect(nullptr);
    }
}

QWidget *LazyRowList::showRow(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    const int top = rowTop(index);
    QScrollBar *bar = verticalScrollBar();
    // The list scrolls only when the row is not wholly in view, and then brings its top to the
    // view's top, within the bar's range.
    if (top < bar->value() || top + rowHeight(index) > bar->value() + viewport()->height())
        bar->setValue(top);
    // relayout runs even when nothing scrolled, so a row in view that is not yet built is made
    // before the lookup.
    relayout();
    return m_built.value(index);
}

void LazyRowList::paintEvent(QPaintEvent *)
{
    const QRect panel = surfaceRect();
    if (panel.isEmpty())
        return;
    QPainter p(viewport());
    // A soft shadow, darkest under the edge, 4 pixels lower.
    p.setPen(Qt::NoPen);
    // Ten faint rectangles, each larger than the last and all 4 pixels lower, overlap most near
    // the panel's edge.
    for (int k = 10; k >= 1; --k) {
        p.setBrush(kShadowLayer);
        p.drawRect(panel.adjusted(-k, -k + 4, k, k + 4));
    }
    p.fillRect(panel, Qt::white);
    p.setPen(QPen(theme::kBorder, 1));
    p.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the 1-pixel border inside the panel.
    p.drawRect(panel.adjusted(0, 0, -1, -1));
}

void LazyRowList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Rows are child widgets placed by relayout, so a scroll lays them out again instead of moving the
// viewport's pixels.
void LazyRowList::scrollContentsBy(int, int) { relayout(); }

bool LazyRowList::viewportEvent(QEvent *event)
{
    // A row or the header asking for another height posts its request to
    // the viewport, their parent: measure the built rows again.
    if (event->type() == QEvent::LayoutRequest) {
        // Only built rows are measured again; a deleted row keeps its m_tall entry.
        for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
            const int h = it.value()->sizeHint().height();
            if (h != m_rowHeight)
                m_tall.insert(it.key(), h);
            else
                m_tall.remove(it.key());
        }
        relayout();
    }
    return QAbstractScrollArea::viewportEvent(event);
}
