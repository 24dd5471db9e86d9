/*
 * Shared hover, tooltip and fade helpers for the distributions widgets. animateTowards restarts an
 * animation from a given current value toward a target, which HoverFrame, MetricTile and
 * GraphicSegment use so hovering in and out reverses smoothly. setTooltipDelay attaches a
 * TooltipDelay filter that swallows Qt's tooltip event and shows the widget's tooltip itself after
 * a timer. fadeIn runs a delayed opacity animation and removes the effect when it ends. HoverFrame
 * paints an accent tint that follows its hover value, and MetricTile animates its drop shadow the
 * same way.
 */
#include "distributions/distribution_hover.h"

#include "kit/elided_label.h"
#include "kit/plain_tip.h"
#include "kit/theme.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QToolTip>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

void animateTowards(QVariantAnimation *controller, qreal from, qreal to)
{
    // Stopping first lets new values replace a running animation. The caller passes the current
    // value as from, so there is no jump.
    controller->stop();
    controller->setStartValue(from);
    controller->setEndValue(to);
    controller->start();
}

QLabel *iconBadge(const QString &icon, int iconSize, const QColor &colour, int side, int radius, int alpha)
{
    // Created without a parent. Each caller adds it to a layout, which reparents it.
    auto *badge = new QLabel;
    badge->setTextFormat(Qt::PlainText);
    badge->setFixedSize(side, side);
    badge->setAlignment(Qt::AlignCenter);
    // The background is the colour at the given alpha, while the icon pixmap uses the full colour.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; border: none;")
                             .arg(theme::hexAlpha(colour, alpha))
                             .arg(radius));
    badge->setPixmap(theme::icon(icon, iconSize, colour).pixmap(iconSize, iconSize));
    return badge;
}

namespace {

class TooltipDelay : public QObject {
public:
    // Parented to the widget, so the filter is destroyed with it and needs no removal.
    TooltipDelay(QWidget *widget, int delayMs) : QObject(widget), m_widget(widget)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(delayMs);
        connect(&m_timer, &QTimer::timeout, this, &TooltipDelay::show);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget)
            return false;
        switch (event->type()) {
        case QEvent::Enter: m_timer.start(); break;
        case QEvent::Leave: m_timer.stop(); break;
        // Swallowing the event stops Qt's immediate tooltip, leaving the timer as the only way it
        // appears.
        case QEvent::ToolTip: return true; // the timer shows it
        default: break;
        }
        return false;
    }

private:
    void show()
    {
        const QPoint pos = QCursor::pos();
        QWidget *under = QApplication::widgetAt(pos);
        // Walks up from the widget under the cursor to the first one with its own tooltip.
        // Hovering a GraphicSegment inside a HoverFrame stops at the segment, so the frame's hint
        // is not shown over the segment's tooltip.
        while (under && under != m_widget && under->toolTip().isEmpty())
            under = under->parentWidget();
        if (under == m_widget && !m_widget->toolTip().isEmpty())
            QToolTip::showText(pos, m_widget->toolTip(), m_widget);
    }

    QWidget *m_widget;
    QTimer m_timer;
};

} // namespace

// The filter's QObject parent is the widget, which owns it.
void setTooltipDelay(QWidget *widget, int delayMs) { new TooltipDelay(widget, delayMs); }

void fadeIn(QWidget *widget, int durationMs, int delayMs)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    // Opacity is set to 0 at once, so the widget stays invisible through the delay.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(durationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Removing the effect after the fade restores plain painting. The widget deletes the effect it
    // replaces.
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    // The timer uses fade as its context, so it is cancelled if the animation is destroyed first.
    // DeleteWhenStopped frees the animation once it ends.
    QTimer::singleShot(delayMs, fade, [fade] { fade->start(QAbstractAnimation::DeleteWhenStopped); });
}

HoverFrame::HoverFrame(QWidget *child, const QString &hint, const QMargins &insets, QWidget *parent)
    : QWidget(parent), m_controller(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("hoverFrame"));
    setCursor(Qt::PointingHandCursor);
    // An empty hint, as HoverFrame::card passes, installs neither tooltip nor delay filter.
    if (!hint.isEmpty()) {
        setToolTip(theme::plainTip(hint));
        setTooltipDelay(this, 350);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(insets);
    layout->addWidget(child);
    m_controller->setDuration(240);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hover = v.toReal();
        update();
    });
}

HoverFrame *HoverFrame::card(QWidget *child, QWidget *parent)
{
    auto *frame = new HoverFrame(child, QString(), QMargins(), parent);
    frame->setObjectName(QStringLiteral("hoverCard"));
    return frame;
}

void HoverFrame::enterEvent(QEnterEvent *event)
{
    animateTowards(m_controller, m_hover, 1.0);
    QWidget::enterEvent(event);
}

void HoverFrame::leaveEvent(QEvent *event)
{
    animateTowards(m_controller, m_hover, 0.0);
    QWidget::leaveEvent(event);
}

void HoverFrame::paintEvent(QPaintEvent *)
{
    // Unhovered, nothing is painted and the frame stays transparent over its child.
    if (m_hover <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = theme::kAccent;
    // The tint reaches at most 5% accent when fully hovered.
    tint.setAlphaF(0.05 * m_hover);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 18, 18);
}

MetricTile::MetricTile(const QString &label, const QString &value, const QString &icon, const QColor &colour,
                       QWidget *parent)
    : QWidget(parent), m_value(value), m_colour(colour), m_shadow(new QGraphicsDropShadowEffect(this)),
      m_controller(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("metricTile"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(theme::plainTip(label + QStringLiteral(" · ") + value));
    setTooltipDelay(this, 350);
    // The value's FittedLabel takes sizes from 20 down to 12.
    setMinimumHeight(140);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto *bar = new QWidget(this);
    bar->setFixedSize(34, 3);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(colour.name()));
    column->addWidget(bar);
    column->addWidget(iconBadge(icon, 18, colour, 34, 9, 31));
    auto *labelText = new QLabel(label.toUpper(), this);
    labelText->setTextFormat(Qt::PlainText);
    labelText->setFont(theme::font(11, QFont::Bold));
    labelText->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kMutedText)));
    column->addWidget(labelText);
    // The amount shrinks rather than widening the page in a narrow window.
    auto *valueText = new FittedLabel(value, 20, 12, QFont::Bold, this);
    valueText->setObjectName(QStringLiteral("metricValue"));
    valueText->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kText)));
    column->addWidget(valueText);

    m_shadow->setOffset(0, 4);
    setGraphicsEffect(m_shadow);
    // Sets the resting shadow and the controller's "at" property before any hover.
    applyHover(0);
    m_controller->setDuration(220);
    connect(m_controller, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { applyHover(v.toReal()); });
}

void MetricTile::applyHover(qreal t)
{
    QColor shadow = m_colour;
    // At t = 0 the shadow has alpha 0.04 and blur 12. At t = 1 it has 0.14 and 26. Halfway it has
    // 0.09 and 19.
    shadow.setAlphaF(0.04 + (0.14 - 0.04) * t);
    m_shadow->setColor(shadow);
    m_shadow->setBlurRadius(12 + (26 - 12) * t);
    // The current t is stored on the controller so enter and leave can read it back as their
    // starting value.
    m_controller->setProperty("at", t);
}

void MetricTile::enterEvent(QEnterEvent *event)
{
    // Starts from the stored value, so entering mid-leave continues from the shadow's current
    // state.
    animateTowards(m_controller, m_controller->property("at").toReal(), 1.0);
    QWidget::enterEvent(event);
}

void MetricTile::leaveEvent(QEvent *event)
{
    animateTowards(m_controller, m_controller->property("at").toReal(), 0.0);
    QWidget::leaveEvent(event);
}

void MetricTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::kBorder, 1));
    p.setBrush(Qt::white);
    // The same half-pixel inset and radius 16 as the partner card frame.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
