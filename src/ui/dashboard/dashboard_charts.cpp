/*
 * Paints the dashboard's two charts by hand with QPainter. CashFlowChart maps each day's point (a
 * 1-based day number and an amount) of four series into a plot area inset for the axis labels,
 * then draws the grid, the day labels, the lines and, while the pointer is over a day, a stack of
 * value boxes. OutflowPie draws a ring of up to two slices laid clockwise from the top, enlarges
 * the touched slice and grows in on an entrance animation. Hit-testing works backwards through the
 * same geometry: hoverAt sets m_hovered for readOut and paintEvent to use, and sliceAt feeds
 * report, which keeps m_touched and calls the owner's callback.
 */
#include "dashboard/dashboard_charts.h"

#include "base/formatting.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace {
// Bound by reference to the theme's colours, so both charts use whatever those constants hold.
const QColor &kGreen = theme::kAccent;
const QColor &kRed = theme::kError;
const QColor &kBlack = theme::kText;
const QColor &kGridLine = theme::kHairline;
const QColor &kAxisText = theme::kSlate400;
} // namespace

// ------------------------------------------------------------- cash flow

CashFlowChart::CashFlowChart(dashboard::ChartData data, QWidget *parent) : QWidget(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("cashFlowChart"));
    // The height is fixed at kHeight; only the width follows the layout, so plotArea's height
    // stays the same.
    setFixedHeight(kHeight);
    // Without tracking, mouseMoveEvent would only arrive while a button is held, and hovering
    // would show nothing.
    setMouseTracking(true);
}

QString CashFlowChart::seriesName(int series)
{
    // Indexes follow m_data.series: 0 and 1 are the current inflows and outflows, 2 and 3 the
    // previous period's; value() gives an empty name for any other index.
    static const QStringList names{QStringLiteral("Entrées"), QStringLiteral("Sorties"),
                                   QStringLiteral("Entrées précédentes"), QStringLiteral("Sorties précédentes")};
    return names.value(series);
}

// Series 0 is green, 1 red, and every other index (the previous period's two) black.
QColor CashFlowChart::seriesColour(int series) { return series == 0 ? kGreen : series == 1 ? kRed : kBlack; }

// Used as the divisor for every y position; a maximum of 0 or less becomes 1 so that no division
// by zero happens and all points sit on the bottom edge.
double CashFlowChart::top() const { return m_data.maxValue > 0 ? m_data.maxValue : 1.0; }

QList<double> CashFlowChart::gridValues() const
{
    // Every quarter of the largest value; every 1 when it is 0.
    if (m_data.maxValue <= 0)
        return {0.0, 1.0};
    QList<double> values;
    // With maxValue 800 this gives 0, 200, 400, 600, 800, and the last line lands on the plot's
    // top because top() is also 800.
    for (int i = 0; i <= 4; ++i)
        values.append(m_data.maxValue * i / 4);
    return values;
}

QRectF CashFlowChart::plotArea() const
{
    // Leaves kLeftAxis on the left for the amounts, kBottomAxis below for the days and 8 pixels at
    // the top and right, never less than 10 pixels either way. A 400 × 220 widget gives the
    // rectangle (42, 8, 350, 190).
    return QRectF(kLeftAxis, 8, std::max(10, width() - kLeftAxis - 8), std::max(10, height() - kBottomAxis - 8));
}

QPointF CashFlowChart::toScreen(const QPointF &point) const
{
    const QRectF area = plotArea();
    const int n = int(m_data.series[0].size());
    // A single day stands in the middle.
    const double x = n <= 1 ? area.center().x() : area.left() + (point.x() - 1) / (n - 1) * area.width();
    // An amount equal to top() reaches the area's top; a negative amount lands below the bottom
    // edge, where the clip in paintEvent cuts it off.
    const double y = area.bottom() - point.y() / top() * area.height();
    return QPointF(x, y);
}

void CashFlowChart::hoverAt(const QPointF &position)
{
    const int n = int(m_data.series[0].size());
    int index = -1;
    // The hit zone reaches 8 pixels beyond the plot so the first and last days can be picked near
    // the edges; inside it, only horizontal distance counts.
    if (n > 0 && plotArea().adjusted(-8, -8, 8, 8).contains(position)) {
        // Larger than any pixel distance, so the first day always becomes the first best.
        double best = 1e18;
        for (int i = 0; i < n; ++i) {
            const double d = std::fabs(toScreen(m_data.series[0][i]).x() - position.x());
            // Strictly less, so on a tie between two days the earlier one is kept.
            if (d < best) {
                best = d;
                index = i;
            }
        }
    }
    // Repaints only when the hovered day changes, not on every pointer move.
    if (index != m_hovered) {
        m_hovered = index;
        update();
    }
}

QStringList CashFlowChart::readOut() const
{
    QStringList lines;
    // No hovered day gives an empty list, and paintEvent draws no boxes.
    if (m_hovered < 0)
        return lines;
    for (int s = 0; s < 4; ++s)
        lines.append(seriesName(s) + u'\n' + money(m_data.series[s].value(m_hovered).y()));
    return lines;
}

void CashFlowChart::mouseMoveEvent(QMouseEvent *event) { hoverAt(event->position()); }

void CashFlowChart::leaveEvent(QEvent *)
{
    // Leaving the widget clears the read-out; hoverAt would not, since it gets no more moves.
    m_hovered = -1;
    update();
}

void CashFlowChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = plotArea();
    const int n = int(m_data.series[0].size());

    // Horizontal grid and left labels.
    p.setFont(theme::font(11));
    // Each grid value gets a hairline across the plot and a label right-aligned in the left
    // margin, in a box 16 pixels tall centred on the line.
    for (double v : gridValues()) {
        const double y = area.bottom() - v / top() * area.height();
        p.setPen(QPen(kGridLine, 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(kAxisText);
        p.drawText(QRectF(0, y - 8, kLeftAxis - 6, 16), Qt::AlignRight | Qt::AlignVCenter, compactAxisLabel(v));
    }
    // Bottom labels every 6 days, from the first.
    for (int x = 1; x <= n; x += 6) {
        // With 31 days the labels are 1j, 7j, 13j, 19j, 25j and 31j, each centred in a box 40
        // pixels wide below the plot.
        const QPointF at = toScreen(QPointF(x, 0));
        p.setPen(kAxisText);
        p.drawText(QRectF(at.x() - 20, area.bottom() + 4, 40, kBottomAxis - 4), Qt::AlignCenter,
                   QString::number(x) + u'j');
    }

    // Builds one polyline through the first n points of series s, where n is the length of series
    // 0.
    const auto pathOf = [&](int s) {
        QPainterPath path;
        for (int i = 0; i < n; ++i) {
            const QPointF pt = toScreen(m_data.series[s][i]);
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        return path;
    };
    // The y axis starts at 0: a day below it (a refund booked as a negative
    // expense) leaves the plot at its bottom edge instead of running into
    // the day labels. The clip leaves room for half a line's width.
    p.save();
    // The 4 pixels of room on the left, top and right keep the strokes and dots of points on those
    // edges from being cut.
    p.setClipRect(area.adjusted(-4, -4, 4, 1.5));
    // Drawn last to first so that the current lines lie on top.
    for (int s = 3; s >= 0; --s) {
        const QPainterPath path = pathOf(s);
        // Only the current inflows are filled, and only with two days or more: the path goes down
        // to the baseline at day n, back to day 1 and closes, tinted at 8 % opacity.
        if (s == 0 && n > 1) {
            QPainterPath fill = path;
            fill.lineTo(toScreen(QPointF(n, 0)));
            fill.lineTo(toScreen(QPointF(1, 0)));
            fill.closeSubpath();
            QColor c = kGreen;
            c.setAlphaF(0.08);
            p.fillPath(fill, c);
        }
        QPen pen(seriesColour(s), 2.5);
        if (s >= 2)
            pen.setDashPattern({5 / 2.5, 5 / 2.5}); // in pen widths: 5 pixels on, 5 off
        // Flat caps keep each dash at its 5 pixels; the other cap styles extend a dash past its
        // end.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A single day gives no segment to stroke, so each series shows as a filled dot of radius
        // 3 in its colour at the centre column.
        if (n == 1) {
            p.setBrush(seriesColour(s));
            p.drawEllipse(toScreen(m_data.series[s][0]), 3, 3);
        } else {
            p.drawPath(path);
        }
    }
    // Restoring drops the clip so the read-out boxes, which may reach past the plot, are drawn in
    // full.
    p.restore();

    // The hovered day's read-out: one box per series, in its colour.
    if (m_hovered >= 0 && m_hovered < n) {
        // Days are 1-based on the x axis, while m_hovered counts from 0.
        const QPointF at = toScreen(QPointF(m_hovered + 1, 0));
        p.setPen(QPen(theme::kSlate400, 1, Qt::DotLine));
        p.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        p.setFont(theme::font(11, QFont::Bold));
        const QFontMetrics fm(p.font());
        const QStringList lines = readOut();
        // Every box takes the width of the widest name or amount among all series plus 16 pixels,
        // so the stacked boxes line up.
        double boxWidth = 0;
        for (const QString &line : lines)
            for (const QString &part : line.split(u'\n'))
                boxWidth = std::max<double>(boxWidth, fm.horizontalAdvance(part) + 16);
        const double boxHeight = fm.height() * 2 + 8;
        double x = at.x() + 10;
        // If the boxes would run past the right edge, they move to the other side of the dotted
        // line.
        if (x + boxWidth > width())
            x = at.x() - 10 - boxWidth;
        double y = area.top();
        // Boxes stack down from the plot's top, 2 pixels apart, box s in series s's colour, so the
        // previous period's boxes are black.
        for (int s = 0; s < lines.size(); ++s) {
            const QRectF box(x, y, boxWidth, boxHeight);
            p.fillRect(box, seriesColour(s));
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, lines[s]);
            y += boxHeight + 2;
        }
    }
}

// ------------------------------------------------------------------- pie

OutflowPie::OutflowPie(dashboard::Outflow outflow, int touchedSlice, std::function<void(int)> onTouch, QWidget *parent)
    : QWidget(parent), m_outflow(outflow), m_touched(touchedSlice), m_onTouch(std::move(onTouch))
{
    setObjectName(QStringLiteral("outflowPie"));
    setMouseTracking(true);
    setMinimumHeight(160);
    // Runs from 0 to 1 over 720 ms on an OutCubic curve. Each value is stored in m_entrance and
    // repaints. The widget is its parent, so it goes away with the pie.
    m_entranceAnimation = new QVariantAnimation(this);
    m_entranceAnimation->setStartValue(0.0);
    m_entranceAnimation->setEndValue(1.0);
    m_entranceAnimation->setDuration(720);
    m_entranceAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_entranceAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_entrance = v.toReal();
        update();
    });
    m_entranceAnimation->start();
}

OutflowPie::~OutflowPie() = default;

// Slice 0 is the expenses; any other index reads the salaries.
double OutflowPie::value(int slice) const { return slice == 0 ? m_outflow.expenses : m_outflow.salaries; }

// Only slices with a positive value are drawn, always in the order expenses, then salaries.
QList<int> OutflowPie::drawnSlices() const
{
    QList<int> drawn;
    for (int s = 0; s < 2; ++s)
        if (value(s) > 0)
            drawn.append(s);
    return drawn;
}

int OutflowPie::sliceOfDrawn(const dashboard::Outflow &outflow, int drawnIndex)
{
    QList<int> drawn;
    if (outflow.expenses > 0)
        drawn.append(0);
    if (outflow.salaries > 0)
        drawn.append(1);
    // Salaries alone give the list {1}, so position 0 maps to 1 and position 1 to -1.
    return drawnIndex >= 0 && drawnIndex < drawn.size() ? drawn.at(drawnIndex) : -1;
}

void OutflowPie::setTouchedSlice(int slice)
{
    // The same slice again changes nothing and does not repaint.
    if (slice == m_touched)
        return;
    m_touched = slice;
    update();
}

QString OutflowPie::labelOf(int slice) const
{
    const double v = value(slice);
    if (slice == m_touched)
        return compactCfa(v);
    // Untouched slices show their share of m_outflow.total(), rounded to a whole percentage: 300
    // of 1200 becomes 25 followed by %.
    return toFixed(std::round(v / m_outflow.total() * 100), 0) + u'%';
}

double OutflowPie::fit() const
{
    // The touched slice reaches hole + its radius; a smaller widget scales
    // the whole pie down.
    const double room = std::min(width(), height()) / 2.0 - 2;
    // A 200 × 160 widget has 78 pixels of room and 42 + 72 = 114 are needed, so the pie is drawn
    // at 78 / 114 ≈ 0.68. The clamp keeps it between 0.1 and its designed size.
    return std::clamp(room / (kHoleRadius + kTouchedRadius), 0.1, 1.0);
}

double OutflowPie::outerRadius(int slice) const
{
    // 42 + 72 = 114 for the touched slice, 42 + 58 = 100 for the others.
    return kHoleRadius + (slice == m_touched ? kTouchedRadius : kRadius);
}

int OutflowPie::sliceAt(const QPointF &position) const
{
    const QPointF c = QRectF(rect()).center();
    // Divides out the fit scale so the distances compare with the unscaled radii that paintEvent
    // uses.
    const QPointF d = (position - c) / fit();
    const double r = std::hypot(d.x(), d.y());
    if (r < kHoleRadius)
        return -1;
    const QList<int> drawn = drawnSlices();
    const double total = m_outflow.total();
    if (drawn.isEmpty() || total <= 0)
        return -1;
    // Angles clockwise from the top, as the slices are laid out.
    double angle = std::atan2(d.x(), -d.y());
    // Moves the angle into 0 to 2π, the range the slices' spans cover.
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    double start = 0;
    for (int k = 0; k < drawn.size(); ++k) {
        const double sweep = value(drawn[k]) / total * 2 * std::numbers::pi;
        if (angle >= start && angle < start + sweep)
            return r <= outerRadius(drawn[k]) ? sliceOfDrawn(m_outflow, k) : -1;
        start += sweep;
    }
    return -1;
}

void OutflowPie::report(int slice)
{
    // Only a real change updates the pie and calls onTouch, so moving within one slice does not
    // call it again.
    if (slice == m_touched)
        return;
    setTouchedSlice(slice);
    if (m_onTouch)
        m_onTouch(slice);
}

// Each pointer move reports the slice under it, or -1 over the hole or outside the ring.
void OutflowPie::mouseMoveEvent(QMouseEvent *event) { report(sliceAt(event->position())); }

// Leaving clears the touch and tells the owner.
void OutflowPie::leaveEvent(QEvent *) { report(-1); }

void OutflowPie::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double total = m_outflow.total();
    // With nothing to share out, nothing is drawn and no division by zero happens.
    if (total <= 0)
        return;
    const QPointF c = QRectF(rect()).center();
    // Entrance: grows from 72 % and turns from 0.12 radians.
    const double grow = (0.72 + 0.28 * m_entrance) * fit();
    const double turn = 0.12 * (1 - m_entrance) * 180 / std::numbers::pi;
    // Translating first puts the origin at the centre, so the turn and the scale both act about
    // the pie's middle.
    p.translate(c);
    p.rotate(turn);
    p.scale(grow, grow);

    const QList<int> drawn = drawnSlices();
    double start = 0; // degrees clockwise from the top
    for (int slice : drawn) {
        // Expenses of 300 and salaries of 900 give sweeps of 90° and 270°.
        const double sweep = value(slice) / total * 360;
        const double radius = outerRadius(slice);
        QPainterPath path;
        const QRectF outer(-radius, -radius, 2 * radius, 2 * radius);
        const QRectF inner(-kHoleRadius, -kHoleRadius, 2 * kHoleRadius, 2 * kHoleRadius);
        // Qt's angles run counter-clockwise from three o'clock.
        const double qtStart = 90 - start;
        // A slice that takes the whole total becomes two circles; a QPainterPath fills with the
        // odd-even rule by default, so the inner circle leaves the hole.
        if (sweep >= 360) {
            path.addEllipse(outer);
            path.addEllipse(inner);
        } else {
            // The outer arc runs clockwise (negative sweep in Qt), arcTo draws the radial edge to
            // the inner arc, which runs back, and closing adds the other edge.
            path.arcMoveTo(outer, qtStart);
            path.arcTo(outer, qtStart, -sweep);
            path.arcTo(inner, qtStart - sweep, sweep);
            path.closeSubpath();
        }
        // The white 2-pixel border only separates slices when there are two of them.
        p.setPen(drawn.size() > 1 ? QPen(Qt::white, 2) : Qt::NoPen);
        p.setBrush(slice == 0 ? kRed : kGreen);
        p.drawPath(path);

        // The label in the middle of the ring.
        const double mid = (start + sweep / 2) * std::numbers::pi / 180;
        // Halfway across the ring: (100 + 42) / 2 = 71 for an untouched slice.
        const double labelRadius = (radius + kHoleRadius) / 2;
        const QPointF at(std::sin(mid) * labelRadius, -std::cos(mid) * labelRadius);
        p.setPen(Qt::white);
        p.setFont(theme::font(slice == m_touched ? 11 : 12, QFont::Bold));
        // Each label is centred in a 90 × 20 box on that point.
        p.drawText(QRectF(at.x() - 45, at.y() - 10, 90, 20), Qt::AlignCenter, labelOf(slice));
        start += sweep;
    }
}
