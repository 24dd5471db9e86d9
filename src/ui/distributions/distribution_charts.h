// The charts of the distributions page: the ring of the global totals, and
// the bar of one payment with its segments and legends. They read the
// calculation and change nothing.
#pragma once

#include "rules/distribution_figures.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// The ring of where each franc goes, in a 190 × 190 square; the part under
// the pointer stands out and names itself in the tooltip.
class AllocationRing : public QWidget {
    Q_OBJECT
public:
    explicit AllocationRing(const distribution::Totals &totals, QWidget *parent = nullptr);

    std::optional<int> hoveredPart() const { return m_hovered; }
    // The tooltip for the hovered part (or the invitation when none).
    QString hoverText() const;

    QSize sizeHint() const override { return {int(distribution::kRingSide), int(distribution::kRingSide)}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(std::optional<int> part);

    distribution::Totals m_totals;
    std::optional<int> m_hovered;
};

// One coloured segment of a payment's bar: it brightens and glows under the
// pointer, and fills in with the bar's entrance.
class GraphicSegment : public QWidget {
    Q_OBJECT
public:
    GraphicSegment(int part, double amount, double base, QWidget *parent = nullptr);

    void setProgress(qreal progress);
    bool isHovered() const { return m_hovered; }
    // The fill's opacity now: 0.88 × progress, up to progress when hovered.
    qreal fillOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_colour;
    qreal m_progress = 0;
    bool m_hovered = false;
    qreal m_hover = 0; // 0 to 1, animated
    QVariantAnimation *m_hoverAnimation;
};

// A legend line under a payment's bar: a colour square, the label and the
// part's percentage of the payment.
class GraphicLegend : public QWidget {
    Q_OBJECT
public:
    GraphicLegend(int part, double amount, double base, QWidget *parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    QString m_text;
};

// The bar graphic of one payment: its header, the bar of the parts above 0
// (widths in proportion), and the four legends.
class PaymentGraphic : public QWidget {
    Q_OBJECT
public:
    explicit PaymentGraphic(const distribution::PaymentDistribution &payment, QWidget *parent = nullptr);

    QList<GraphicSegment *> segments() const { return m_segments; }
    static constexpr int kEntranceMs = 900;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<GraphicSegment *> m_segments;
    QVariantAnimation *m_entrance;
    bool m_started = false;
};
