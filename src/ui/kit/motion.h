// The motion the pages share. Qt widgets cannot scale their children, so a
// widget "grows" under the pointer by giving back an inset it keeps at
// rest: at rest its content stands inside a margin of half the growth on
// each side, under the pointer the margin goes to nothing (a card that
// grows to 102 % rests at 1/1.02 of its box). The pieces:
// - `animation`: a one-way 0-to-1 eased controller that hands its value on;
// - `Hover`: a controller run forward while the pointer is over a widget
//   and back when it leaves (a tint or a growth that fades out with it);
// - `restInset` / `grownRect`: the margin and the rectangle of a growth;
// - `Stagger`: the entrance of the items of a list, the item at i taking
//   base + step × i ms, so that they arrive one after another;
// - `enter` / `EntranceEffect`: a widget that fades in from transparent
//   while it rises into place, drawn so rather than moved;
// - `SeenWatch` / `runWhileSeen`: what moves only while somebody can see
//   it (its widget shown, its window neither minimised nor unexposed), and
//   goes on from where it stood.
#pragma once

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>

#include <functional>

class QAbstractAnimation;
class QVariantAnimation;
class QWidget;
class QWindow;

namespace motion {

double easeOutCubic(double t);

// A 0-to-1 controller of ms on curve, owned by owner; apply gets each value.
// Not started.
QVariantAnimation *animation(QObject *owner, int ms, std::function<void(double)> apply,
                             QEasingCurve::Type curve = QEasingCurve::OutCubic);

// Runs a controller forward (towards 1) or back from where it stands.
void run(QVariantAnimation *controller, bool forward);

// Follows the pointer over target: apply gets the hover value, 0 at rest,
// 1 under the pointer, eased over ms both ways.
class Hover : public QObject {
public:
    Hover(QWidget *target, int ms, std::function<void(double)> apply);
    double value() const { return m_value; }
    void setDuration(int ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVariantAnimation *m_controller;
    double m_value = 0;
};

// The margin a box of size keeps at hover value v to grow to scale at 1.
QMargins restInset(const QSize &size, double scale, double v);
// box shrunk by that margin.
QRectF grownRect(const QRectF &box, double scale, double v);

struct Stagger {
    int baseMs;
    int stepMs;
    // The eased progress (ease-out cubic) of item index elapsedMs after the
    // entrance began.
    double progress(int index, qint64 elapsedMs) const;
    int durationOf(int index) const { return baseMs + stepMs * index; }
};

// Draws a widget fainter and shifted, without moving it (moving a
// half-transparent widget leaves trails behind it).
class EntranceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit EntranceEffect(QObject *parent = nullptr) : QGraphicsEffect(parent) {}
    void set(double opacity, QPoint shift);
    double opacity() const { return m_opacity; }
    QPoint shift() const { return m_shift; }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;

private:
    double m_opacity = 1;
    QPoint m_shift;
};

// widget fades in from transparent over fadeMs while it comes up from
// offset to its place over moveMs (ease-out cubic).
void enter(QWidget *widget, int fadeMs, int moveMs, QPoint offset);

// Whether widget can be seen: shown, in a window that is neither minimised
// nor unexposed (on another desktop, unmapped) nor wholly covered by other
// windows (kit/window_cover). changed
// gets each new answer, for as long as the watch lives (it is a child of
// widget).
class SeenWatch : public QObject {
public:
    SeenWatch(QWidget *widget, std::function<void(bool)> changed);
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void check();

    QWidget *m_widget;
    QPointer<QWindow> m_window;
    std::function<void(bool)> m_changed;
    bool m_shown;
    bool m_seen = false;
};

// Runs a repeating animation while widget can be seen: started the first
// time it is, paused whenever it is not, resumed where it stood.
SeenWatch *runWhileSeen(QAbstractAnimation *animation, QWidget *widget);

} // namespace motion
