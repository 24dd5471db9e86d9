/*
 * Keeps the animation's time as m_base plus the clock's time since m_runningAt while running, and
 * writes it into the animation on each timer tick. pause folds the running time into m_base,
 * resume takes a new m_runningAt, and stop sets m_base to 0. A time source given by hand stops the
 * timer, so the clock then steps only through stepNow.
 */
#include "kit/frame_clock.h"

#include "kit/motion.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

FrameClock::FrameClock(QVariantAnimation *animation, int frameMs, QObject *parent)
    : QObject(parent), m_animation(animation), m_frameMs(frameMs), m_timer(new QTimer(this))
{
    m_wall.start();
    m_timer->setInterval(frameMs);
    connect(m_timer, &QTimer::timeout, this, &FrameClock::step);
}

qint64 FrameClock::now() const { return m_now ? m_now() : m_wall.elapsed(); }

void FrameClock::setTimeSource(std::function<qint64()> now)
{
    // Read with the old source before it is replaced, so the animation's time carries over
    // unbroken into the new source.
    const qint64 at = elapsed();
    m_now = std::move(now);
    m_base = at;
    m_runningAt = this->now();
    if (m_now)
        m_timer->stop();
}

qint64 FrameClock::elapsed() const
{
    // For example, with m_base 300, m_runningAt 1000 and now() 1250, the result is 550.
    return m_state == QAbstractAnimation::Running ? m_base + now() - m_runningAt : m_base;
}

void FrameClock::start()
{
    stop();
    resume();
}

void FrameClock::pause()
{
    if (m_state != QAbstractAnimation::Running)
        return;
    m_base = elapsed();
    m_state = QAbstractAnimation::Paused;
    m_timer->stop();
}

void FrameClock::resume()
{
    if (m_state == QAbstractAnimation::Running)
        return;
    m_runningAt = now();
    m_state = QAbstractAnimation::Running;
    stepNow();
}

void FrameClock::stop()
{
    m_state = QAbstractAnimation::Stopped;
    m_base = 0;
    m_timer->stop();
}

void FrameClock::stepNow()
{
    if (m_state != QAbstractAnimation::Running)
        return;
    if (!m_now)
        m_timer->start();
    step();
}

void FrameClock::step()
{
    // The time within one loop: the animation's own count of loops is of
    // no use here.
    const qint64 loop = qMax(1, m_animation->duration());
    // For example, a 2000 ms duration at 4500 ms elapsed gives 500; qMax keeps a zero duration
    // from dividing by zero.
    m_animation->setCurrentTime(int(elapsed() % loop));
    Q_EMIT stepped();
}

QObject *FrameClock::runWhileSeen(QWidget *widget)
{
    // The watch may outlive the clock; the guard makes its callback do nothing then.
    QPointer<FrameClock> guard(this);
    return new motion::SeenWatch(widget, [guard](bool seen) {
        if (!guard)
            return;
        if (seen)
            guard->resume();
        else
            guard->pause();
    });
}
