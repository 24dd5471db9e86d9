// The dashboard's two charts, painted: the cash-flow lines of the period's
// days and the pie of what left the treasury.
#pragma once

#include "rules/dashboard_figures.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// Four lines: current inflows (green, filled below), current outflows
// (red), and the same days one period earlier (black, dashed). Hovering a
// day shows each series' value there.
class CashFlowChart : public QWidget {
    Q_OBJECT
public:
    explicit CashFlowChart(dashboard::ChartData data, QWidget *parent = nullptr);

    const dashboard::ChartData &data() const { return m_data; }
    // The hovered day's position (0-based), -1 when none.
    int hoveredIndex() const { return m_hovered; }
    void hoverAt(const QPointF &position);
    // The read-out lines of the hovered day: the series' name, a line
    // break and the amount; one per series.
    QStringList readOut() const;
    static QString seriesName(int series);
    static QColor seriesColour(int series);
    // The axis values of the horizontal grid lines, bottom to top.
    QList<double> gridValues() const;

    static constexpr int kHeight = 220;
    static constexpr int kLeftAxis = 42;
    static constexpr int kBottomAxis = 22;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF plotArea() const;
    QPointF toScreen(const QPointF &point) const;
    double top() const;

    dashboard::ChartData m_data;
    int m_hovered = -1;
};

// Two slices, "Dépenses" (red) and "Paiements salaires" (green), with a
// hole in the centre. The touched slice is larger and shows its amount;
// the others show their share. A slice of 0 is not drawn.
class OutflowPie : public QWidget {
    Q_OBJECT
public:
    // touchedSlice is the slice index (0 expenses, 1 salaries, -1 none);
    // onTouch is called with the slice under the pointer when it changes.
    OutflowPie(dashboard::Outflow outflow, int touchedSlice, std::function<void(int)> onTouch,
               QWidget *parent = nullptr);
    ~OutflowPie() override;

    int touchedSlice() const { return m_touched; }
    void setTouchedSlice(int slice);
    // The slice under a point of the widget, -1 when none.
    int sliceAt(const QPointF &position) const;
    // The label a slice shows now: its compact amount when touched, its
    // share otherwise.
    QString labelOf(int slice) const;
    // The drawn slices, in order: their slice indexes.
    QList<int> drawnSlices() const;
    // Maps the pie's report (the position among the drawn slices) to the
    // slice itself: with only salaries drawn, position 0 is the salaries.
    static int sliceOfDrawn(const dashboard::Outflow &outflow, int drawnIndex);

    // The hole's radius, and how far a slice reaches beyond it (touched:
    // further).
    static constexpr int kHoleRadius = 42;
    static constexpr int kRadius = 58;
    static constexpr int kTouchedRadius = 72;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void report(int slice);
    double value(int slice) const;
    double fit() const;
    double outerRadius(int slice) const;

    dashboard::Outflow m_outflow;
    int m_touched;
    std::function<void(int)> m_onTouch;
    qreal m_entrance = 0;
    QVariantAnimation *m_entranceAnimation;
};
