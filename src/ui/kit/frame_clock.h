// A repeating animation stepped at a pace of its own. Qt steps all running
// animations together, about sixty times a second, and each of those steps
// wakes the window's thread; a slow decoration drawn at its own pace on top
// of that wakes it again for its frames. A `FrameClock` steps its animation
// (which it never starts: Qt's timer leaves it alone) once every frameMs
// while it runs, so that everything that follows the animation changes in
// one step and is drawn in one frame; paused, it goes on from where it
// stood.
#pragma once

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;
class QVariantAnimation;
class QWidget;

class FrameClock : public QObject {
    Q_OBJECT
public:
    FrameClock(QVariantAnimation *animation, int frameMs, QObject *parent);

    QVariantAnimation *animation() const { return m_animation; }
    int frameMs() const { return m_frameMs; }
    QAbstractAnimation::State state() const { return m_state; }
    // The animation's time, in ms since the clock started, pauses left out.
    qint64 elapsed() const;

    // From the animation's start.
    void start();
    void pause();
    // Runs again from where it stood (from the start when it never ran).
    void resume();
    void stop();
    // Steps now rather than at the next frame, which then counts from now.
    void stepNow();
    // Runs while widget can be seen (motion::SeenWatch): started the first
    // time it is, paused whenever it is not. The watch is a child of
    // widget.
    QObject *runWhileSeen(QWidget *widget);

    // The clock's time in ms; a test gives one that it moves by hand, and
    // the clock then steps only when told (stepNow), never on its own.
    qint64 now() const;
    void setTimeSource(std::function<qint64()> now);

Q_SIGNALS:
    // After each step, once the animation has its new value.
    void stepped();

private:
    void step();

    QVariantAnimation *m_animation;
    int m_frameMs;
    QTimer *m_timer;
    QElapsedTimer m_wall;
    std::function<qint64()> m_now;
    QAbstractAnimation::State m_state = QAbstractAnimation::Stopped;
    qint64 m_base = 0;      // the animation's time when it last began to run
    qint64 m_runningAt = 0; // the clock's time then
};
