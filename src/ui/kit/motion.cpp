#include "kit/motion.h"

#include "kit/window_cover.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace motion {

double easeOutCubic(double t)
{
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

QVariantAnimation *animation(QObject *owner, int ms, std::function<void(double)> apply, QEasingCurve::Type curve)
{
    auto *a = new QVariantAnimation(owner);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(ms);
    a->setEasingCurve(curve);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply)](const QVariant &v) { apply(v.toDouble()); });
    return a;
}

void run(QVariantAnimation *controller, bool forward)
{
    controller->setDirection(forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (controller->state() != QAbstractAnimation::Running)
        controller->start();
}

Hover::Hover(QWidget *target, int ms, std::function<void(double)> apply) : QObject(target)
{
    m_controller = animation(this, ms, [this, apply = std::move(apply)](double v) {
        m_value = v;
        apply(v);
    });
    target->installEventFilter(this);
}

void Hover::setDuration(int ms) { m_controller->setDuration(ms); }

bool Hover::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        run(m_controller, true);
    } else if (event->type() == QEvent::Leave) {
        run(m_controller, false);
    } else if (event->type() == QEvent::WindowBlocked && m_value > 0) {
        // A dialog over the window: no leave comes while it is open, and it
        // pictures the window as it is when it opens; at rest at once.
        m_controller->stop();
        m_controller->setCurrentTime(0);
    }
    return false;
}

QMargins restInset(const QSize &size, double scale, double v)
{
    // At rest the box is 1/scale of its full size; the rest is margin.
    const double rest = 1 - 1 / scale;
    const int dx = int(std::lround(size.width() * rest / 2 * (1 - v)));
    const int dy = int(std::lround(size.height() * rest / 2 * (1 - v)));
    return {dx, dy, dx, dy};
}

QRectF grownRect(const QRectF &box, double scale, double v)
{
    const double rest = 1 - 1 / scale;
    const double dx = box.width() * rest / 2 * (1 - v);
    const double dy = box.height() * rest / 2 * (1 - v);
    return box.adjusted(dx, dy, -dx, -dy);
}

double Stagger::progress(int index, qint64 elapsedMs) const
{
    const int ms = durationOf(std::max(0, index));
    return ms <= 0 ? 1.0 : easeOutCubic(double(elapsedMs) / ms);
}

void EntranceEffect::set(double opacity, QPoint shift)
{
    if (opacity == m_opacity && shift == m_shift)
        return;
    m_opacity = opacity;
    m_shift = shift;
    updateBoundingRect();
    update();
}

QRectF EntranceEffect::boundingRectFor(const QRectF &rect) const { return rect.united(rect.translated(m_shift)); }

void EntranceEffect::draw(QPainter *painter)
{
    // A widget's pixels are had in device coordinates.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QPointF shift = painter->worldTransform().map(QPointF(m_shift)) - painter->worldTransform().map(QPointF());
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(QPointF(offset) + shift, pixmap);
    painter->restore();
}

void enter(QWidget *widget, int fadeMs, int moveMs, QPoint offset)
{
    // The effect may be taken off meanwhile (the widget given another one):
    // then nothing more is done.
    QPointer<EntranceEffect> effect = new EntranceEffect(widget);
    effect->set(0, offset);
    widget->setGraphicsEffect(effect);
    // A child that fills its own background counts as opaque: what lies
    // under it would not be painted again and the fading frames would pile
    // up there. They leave their filling to the widget's parent meanwhile.
    QList<QPointer<QWidget>> filled;
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        if (child->autoFillBackground()) {
            child->setAutoFillBackground(false);
            filled.append(child);
        }
    }
    const int longest = std::max(fadeMs, moveMs);
    QPointer<QWidget> guard(widget);
    QVariantAnimation *a = animation(
        widget, longest,
        [effect, fadeMs, moveMs, longest, offset](double t) {
            if (!effect)
                return;
            const double ms = t * longest;
            const double left = 1 - easeOutCubic(moveMs > 0 ? ms / moveMs : 1);
            effect->set(easeOutCubic(fadeMs > 0 ? ms / fadeMs : 1),
                        QPoint(int(std::lround(offset.x() * left)), int(std::lround(offset.y() * left))));
        },
        QEasingCurve::Linear);
    QObject::connect(a, &QVariantAnimation::finished, widget, [guard, effect, filled] {
        for (const QPointer<QWidget> &child : filled)
            if (child)
                child->setAutoFillBackground(true);
        if (guard && effect && guard->graphicsEffect() == effect)
            guard->setGraphicsEffect(nullptr);
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

SeenWatch::SeenWatch(QWidget *widget, std::function<void(bool)> changed)
    : QObject(widget), m_widget(widget), m_changed(std::move(changed)), m_shown(widget->isVisible())
{
    widget->installEventFilter(this);
    follow();
    check();
}

// The window's own exposure arrives at its QWindow, which the widget gets
// once its window is made (shown) and may change when it moves to another.
void SeenWatch::follow()
{
    QWindow *window = m_widget->window()->windowHandle();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

void SeenWatch::check()
{
    const QWidget *top = m_widget->window();
    if (m_window)
        cover::follow(m_window);
    const bool seen =
        m_shown && !top->isMinimized() && m_window && m_window->isExposed() && !cover::isCovered(m_window);
    if (seen == m_seen)
        return;
    m_seen = seen;
    m_changed(seen);
}

bool SeenWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Minimising hides a window's widgets with spontaneous events,
        // which leave isVisible() as it was: the events say it.
        if (watched == m_widget) {
            m_shown = true;
            follow();
            check();
        }
        break;
    case QEvent::Hide:
        if (watched == m_widget) {
            m_shown = false;
            check();
        }
        break;
    case QEvent::ParentChange:
        if (watched == m_widget) {
            follow();
            check();
        }
        break;
    case QEvent::Expose:
        if (watched == m_window)
            check();
        break;
    default:
        if (watched == m_window && event->type() == cover::changedEvent())
            check();
        break;
    }
    return false;
}

SeenWatch *runWhileSeen(QAbstractAnimation *animation, QWidget *widget)
{
    QPointer<QAbstractAnimation> guard(animation);
    return new SeenWatch(widget, [guard](bool seen) {
        if (!guard)
            return;
        if (!seen)
            guard->pause();
        else if (guard->state() == QAbstractAnimation::Paused)
            guard->resume();
        else if (guard->state() == QAbstractAnimation::Stopped)
            guard->start();
    });
}

} // namespace motion
