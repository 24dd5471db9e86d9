// The decorations of the distributions page: a frame that tints under the
// pointer (with a hint, or without for the partner cards), the figure tiles
// whose shadow deepens, icon badges and the entrance fades.
#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

class QGraphicsDropShadowEffect;
class QLabel;
class QVariantAnimation;

// Runs a controller from where it stands towards `to` (1 under the pointer,
// 0 when it leaves).
void animateTowards(QVariantAnimation *controller, qreal from, qreal to);

// An icon drawn in its colour on a rounded square of the same colour, light
// (alpha out of 255).
QLabel *iconBadge(const QString &icon, int iconSize, const QColor &colour, int side, int radius, int alpha);

// Shows the widget's tooltip after delayMs under the pointer instead of the
// desktop's longer delay; like the desktop, only when no widget nearer the
// pointer has a tooltip of its own.
void setTooltipDelay(QWidget *widget, int delayMs);

// Fades a widget in over durationMs after delayMs, then drops the effect so
// that it costs nothing afterwards.
void fadeIn(QWidget *widget, int durationMs, int delayMs = 0);

// Holds a child inside its insets; under the pointer its background turns
// to a light green tint. The hint is its tooltip (none when empty).
class HoverFrame : public QWidget {
    Q_OBJECT
public:
    HoverFrame(QWidget *child, const QString &hint, const QMargins &insets, QWidget *parent = nullptr);
    // The frame of the partner cards: no hint, no insets.
    static HoverFrame *card(QWidget *child, QWidget *parent = nullptr);

    qreal hover() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    qreal m_hover = 0;
    QVariantAnimation *m_controller;
};

// A figure tile: a bar of its colour, its icon on a light square, the label
// in capitals and the value in large type; its shadow deepens under the
// pointer.
class MetricTile : public QWidget {
    Q_OBJECT
public:
    MetricTile(const QString &label, const QString &value, const QString &icon, const QColor &colour,
               QWidget *parent = nullptr);
    QString value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyHover(qreal t);

    QString m_value;
    QColor m_colour;
    QGraphicsDropShadowEffect *m_shadow;
    QVariantAnimation *m_controller;
};
