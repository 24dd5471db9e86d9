/*
 * Draws a square refresh button, plain or dimmed, with a border, a keyboard-focus ring and the
 * refresh glyph from the icon font, and turns that glyph while busy. A looping QVariantAnimation
 * drives m_turn from 0 to 1 once every kTurnMs, eased on each turn, and every new value repaints.
 * setBusy is the only place that starts turning, on an off-to-on change, and m_turning keeps that
 * request so showEvent can resume the loop after hideEvent stopped it. While busy, the mouse and
 * key handlers swallow or ignore input, and the clicked handler checks m_busy as well.
 */
#include "kit/refresh_button.h"

#include "kit/keyboard_focus.h"
#include "kit/theme.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Ease in and out on each turn, the standard cubic curve (0.42, 0, 0.58, 1).
QEasingCurve easeInOut()
{
    // A BezierSpline curve starts at (0, 0); the segment adds the two control points and the end
    // point (1, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

// Both constructors end in init, which creates m_controller; every other member uses it, so init
// must run before anything else.
RefreshButton::RefreshButton(QWidget *parent) : QAbstractButton(parent) { init(); }

RefreshButton::RefreshButton(std::function<void()> action, bool busy, const QString &tooltip, qreal size,
                             QWidget *parent)
    : QAbstractButton(parent), m_action(std::move(action)), m_busy(busy), m_size(size)
{
    setToolTip(tooltip);
    init();
}

// The looping animation is stopped here, before the QObject destructor deletes it as a child.
RefreshButton::~RefreshButton() { m_controller->stop(); }

void RefreshButton::init()
{
    // Tab moves the keyboard focus here; a mouse click does not take it.
    setFocusPolicy(Qt::TabFocus);
    // Its keyboard mark is drawn inside the white square, where it shows
    // on the light top bars and on the dark band of the partner's home.
    theme::markKeyboardFocus(this);
    setAttribute(Qt::WA_Hover);
    // The side comes from m_size: 48 by default, or the constructor's size.
    setFixedSize(sizeHint());
    m_controller = new QVariantAnimation(this);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(kTurnMs);
    // A loop count of -1 repeats the turn until stop is called.
    m_controller->setLoopCount(-1);
    m_controller->setEasingCurve(easeInOut());
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_turn = value.toReal();
        update();
    });
    // Guards clicks that bypass the event handlers below, such as a call to click() while busy.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && m_action)
            m_action();
    });
    applyLook();
}

QSize RefreshButton::sizeHint() const
{
    // A fractional size is rounded: 36.4 gives a 36-pixel square.
    const int side = qRound(m_size);
    return QSize(side, side);
}

void RefreshButton::setSize(qreal size)
{
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

bool RefreshButton::isTurning() const { return m_controller->state() == QAbstractAnimation::Running; }

void RefreshButton::setBusy(bool busy)
{
    // Repeating the same flag does nothing, so a second setBusy(true) does not restart the turn.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        // Each busy period starts upright; when hidden, only m_turning is recorded and showEvent
        // starts the loop.
        m_turning = true;
        m_controller->stop();
        m_turn = 0;
        if (isVisible())
            m_controller->start();
    } else {
        m_turning = false;
        m_controller->stop();
        m_turn = 0;
        setDown(false);
    }
    applyLook();
}

void RefreshButton::applyLook()
{
    setCursor(m_busy ? Qt::WaitCursor : Qt::PointingHandCursor);
    update();
}

void RefreshButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Inset by half the 1.5-pixel pen so the whole border falls inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);

    // Square corners; the border is 1.5 pixels wide.
    p.fillRect(rect(), m_busy ? theme::withAlpha(theme::kAccent, 0.05) : QColor(Qt::white));
    // A press outweighs a hover; neither tint shows while busy.
    if (!m_busy && isDown())
        p.fillRect(rect(), theme::withAlpha(theme::kAccent, 0.10));
    else if (!m_busy && m_hovered)
        p.fillRect(rect(), theme::withAlpha(theme::kAccent, 0.05));
    p.setPen(QPen(m_busy ? theme::withAlpha(theme::kAccent, 0.30) : theme::kBorder, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (theme::hasKeyboardFocus(this)) {
        p.setPen(QPen(theme::kText, 2));
        // The focus ring is 2 pixels wide, 4 pixels inside the edge.
        p.drawRect(QRectF(rect()).adjusted(4, 4, -4, -4));
    }

    // The icon takes half the side: a 48-pixel button draws a 24-pixel glyph; qMax keeps at least
    // 1 pixel.
    const int iconSide = qMax(1, qRound(m_size / 2));
    // Moving the origin to the centre makes the rotation turn about it: m_turn 0.25 gives 90
    // degrees.
    p.translate(width() / 2.0, height() / 2.0);
    if (m_busy)
        p.rotate(m_turn * 360.0);
    p.setOpacity(m_busy ? 0.6 : 1.0);
    p.setFont(theme::iconFont(iconSide));
    p.setPen(theme::kAccent);
    // The glyph's box is centred on the translated origin.
    p.drawText(QRectF(-iconSide / 2.0, -iconSide / 2.0, iconSide, iconSide), Qt::AlignCenter,
               theme::iconText(QStringLiteral("refresh_rounded")));
}

void RefreshButton::mousePressEvent(QMouseEvent *event)
{
    // While busy the button has no action at all: no splash, no click.
    if (m_busy) {
        // Accepting the press keeps it from reaching the parent widget.
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void RefreshButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_busy) {
        // Any pressed look is cleared, and the release goes no further.
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void RefreshButton::keyPressEvent(QKeyEvent *event)
{
    if (m_busy) {
        // An ignored key goes on to the parent widget, so keys act as if the button were not
        // there.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RefreshButton::keyReleaseEvent(QKeyEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void RefreshButton::enterEvent(QEnterEvent *event)
{
    // m_hovered drives the hover tint in paintEvent.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RefreshButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RefreshButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // Resumes only when busy was turned on after idle; a button created busy has m_turning false
    // and stays still.
    if (m_turning && m_controller->state() != QAbstractAnimation::Running)
        m_controller->start();
}

void RefreshButton::hideEvent(QHideEvent *event)
{
    // No animation runs while the button is hidden.
    m_controller->stop();
    QAbstractButton::hideEvent(event);
}
